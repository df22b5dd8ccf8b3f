// The typing table of result columns, for every SQL type a driver may
// report, also those no test driver produces (DECIMAL, the wide types).
#include <gtest/gtest.h>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <optional>

#include "column_types.h"
#include "kxodbc.h"

namespace kxodbc {
namespace {

// Each row pairs a reported SQL type with the kind an untyped local takes. std::nullopt means
// VariableTypeFor must give no kind at all. BIGINT and the binary types read as strings. The ODBC
// 2 codes SQL_DATE, SQL_TIME and SQL_TIMESTAMP give no kind, unlike their SQL_TYPE_ forms.
TEST(ColumnTypes, UntypedLocalsTakeTheKindOfTheColumn) {
  struct Row {
    int sql_type;
    std::optional<int32_t> kind;
  };
  const Row rows[] = {
      {SQL_CHAR, OD_TYPE_STRING},          {SQL_VARCHAR, OD_TYPE_STRING},
      {SQL_LONGVARCHAR, OD_TYPE_STRING},   {SQL_WCHAR, OD_TYPE_STRING},
      {SQL_WVARCHAR, OD_TYPE_STRING},      {SQL_WLONGVARCHAR, OD_TYPE_STRING},
      {SQL_INTEGER, OD_TYPE_INTEGER},      {SQL_SMALLINT, OD_TYPE_INTEGER},
      {SQL_BIT, OD_TYPE_INTEGER},          {SQL_TINYINT, OD_TYPE_INTEGER},
      {SQL_FLOAT, OD_TYPE_REAL},           {SQL_REAL, OD_TYPE_REAL},
      {SQL_DOUBLE, OD_TYPE_REAL},          {SQL_TYPE_DATE, OD_TYPE_TIMESTAMP},
      {SQL_TYPE_TIME, OD_TYPE_TIMESTAMP},  {SQL_TYPE_TIMESTAMP, OD_TYPE_TIMESTAMP},
      {SQL_BIGINT, OD_TYPE_STRING},        {SQL_BINARY, OD_TYPE_STRING},
      {SQL_VARBINARY, OD_TYPE_STRING},     {SQL_LONGVARBINARY, OD_TYPE_STRING},
      {SQL_DECIMAL, std::nullopt},         {SQL_NUMERIC, std::nullopt},
      {SQL_DATE, std::nullopt},            {SQL_TIME, std::nullopt},
      {SQL_TIMESTAMP, std::nullopt},       {SQL_GUID, std::nullopt},
      {SQL_UNKNOWN_TYPE, std::nullopt},
  };
  for (const Row& row : rows) {
    // Prints the numeric type, so a failing row can be told apart in the loop.
    SCOPED_TRACE(row.sql_type);
    EXPECT_EQ(VariableTypeFor(row.sql_type), row.kind);
  }
}

// Rows show how the size is turned into bytes. Character types take size plus one (VARCHAR 5 gives
// 6). VARBINARY takes two per byte plus one (4 gives 9). BIGINT and INTEGER get 65 whatever their
// size. Large sizes are held to kMaxColumnBuffer, even 2^40, which no int32_t can hold.
TEST(ColumnTypes, StringBuffersFollowTheColumnAndAreCapped) {
  struct Row {
    int sql_type;
    uint64_t size;
    int32_t bytes;
  };
  const Row rows[] = {
      {SQL_VARCHAR, 5, 6},
      {SQL_WVARCHAR, 10, 11},
      {SQL_CHAR, 0, 2},  // unknown size: the smallest buffer, read whole on fetch
      {SQL_VARBINARY, 4, 9},
      {SQL_BIGINT, 20, 65},
      {SQL_INTEGER, 10, 65},
      {SQL_LONGVARCHAR, 65536, static_cast<int32_t>(kMaxColumnBuffer)},
      {SQL_LONGVARCHAR, uint64_t{1} << 40, static_cast<int32_t>(kMaxColumnBuffer)},
      {SQL_LONGVARBINARY, 40000, static_cast<int32_t>(kMaxColumnBuffer)},
  };
  for (const Row& row : rows) {
    // The size is part of the trace because two rows share SQL_LONGVARCHAR.
    SCOPED_TRACE(std::to_string(row.sql_type) + " size " + std::to_string(row.size));
    EXPECT_EQ(StringBufferFor(row.sql_type, row.size), row.bytes);
  }
}

}  // namespace
}  // namespace kxodbc
