/*
 * Maps a result column's SQL data type and size to the buffer a string variable gets and to the
 * type an untyped local takes. Both public functions share the two private predicates that sort
 * types into text and binary.
 */
#include "column_types.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>

#include "kxodbc.h"

namespace kxodbc {
namespace {

bool IsText(int sql_type) {
  switch (sql_type) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
      return true;
    default:
      return false;
  }
}

bool IsBinary(int sql_type) {
  return sql_type == SQL_BINARY || sql_type == SQL_VARBINARY || sql_type == SQL_LONGVARBINARY;
}

}  // namespace

int32_t StringBufferFor(int sql_type, uint64_t column_size) {
  // Capping first keeps 2 x size from overflowing. Binary of 65536 gives 131073, clamped back to
  // 65536; text of size 0 gives 1, raised to 2.
  const uint64_t size = std::min<uint64_t>(column_size, kMaxColumnBuffer);
  uint64_t bytes = 65;
  if (IsText(sql_type)) {
    bytes = size + 1;
  } else if (IsBinary(sql_type)) {
    bytes = 2 * size + 1;
  }
  return static_cast<int32_t>(std::clamp<uint64_t>(bytes, 2, kMaxColumnBuffer));
}

std::optional<int32_t> VariableTypeFor(int sql_type) {
  // BIGINT is fetched as a string, not into the 32-bit integer field.
  if (IsText(sql_type) || IsBinary(sql_type) || sql_type == SQL_BIGINT) return OD_TYPE_STRING;
  switch (sql_type) {
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_BIT:
    case SQL_TINYINT:
      return OD_TYPE_INTEGER;
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE:
      return OD_TYPE_REAL;
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TYPE_TIMESTAMP:
      return OD_TYPE_TIMESTAMP;
    default:
      return std::nullopt;
  }
}

}  // namespace kxodbc
