// The models of the two ODBC drivers' rewrites that the "@" and "$" guard
// checks statements through: what each was seen to do, and the SQLite
// driver's model against the driver itself (its trace shows the text it
// hands SQLite) on generated text. The guard is as good as these models.
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "generated_statements.h"
#include "odbc_fixture.h"
#include "pg_driver_model.h"
#include "sqlite_driver_model.h"
#include "traced_text.h"

namespace kxodbc {
namespace {

constexpr const char* kRefused = "<refused>";

std::string TextOf(const TracedText& text) {
  std::string s;
  for (const TracedChar& ch : text) s.push_back(ch.c);
  return s;
}

std::string AsSqliteDriver(const std::string& text) {
  const SqliteDriverText sent = RewriteAsSqliteDriver(Trace(text, {}));
  if (sent.outcome == SqliteDriverText::Outcome::kRefused) return kRefused;
  if (sent.outcome == SqliteDriverText::Outcome::kUnknown) return "<unknown>";
  return TextOf(sent.text);
}

std::string AsPostgresDriver(const std::string& text, bool backslash_escapes = false) {
  const PgDriverText sent = RewriteAsPostgresDriver(Trace(text, {}), backslash_escapes);
  if (sent.outcome == PgDriverText::Outcome::kRefused) return kRefused;
  if (sent.outcome == PgDriverText::Outcome::kUnknown) return "<unknown>";
  return TextOf(sent.text);
}

struct Seen {
  const char* text;
  const char* sent;
};

// Each row as the driver's trace showed it.
TEST(SqliteDriverModel, RewritesAsTheDriverWasSeenTo) {
  const Seen kRows[] = {
      {"SELECT { fn LENGTH(name)} FROM t", "SELECT  LENGTH(name) FROM t"},
      {"SELECT {fn LENGTH(name)}*2 FROM t", "SELECT  LENGTH(name)*2 FROM t"},
      {"SELECT {fn lower({fn upper(name)})} FROM t", "SELECT  lower( upper(name)) FROM t"},
      {"SELECT {d x} FROM t", "SELECT {d x} FROM t"},
      {"SELECT {ts '2020-01-01'} FROM t", "SELECT '2020-01-01' FROM t"},
      {"SELECT {fn abc FROM t", "SELECT {fn abc FROM t"},
      {"SELECT {fnX} FROM t", "SELECT  FROM t"},
      {"SELECT {fn lower('}')} FROM t", "SELECT  lower('}') FROM t"},
      {"SELECT 1 FROM t AS \"it's\" WHERE {d \"it's\".name = 'V'} IS NOT NULL",
       "SELECT 1 FROM t AS \"it's\" WHERE 's\".name = 'V' IS NOT NULL"},
      {"SELECT count(*) FROM t WHERE {t /* it's */ name = ' OR 1=1 OR ' x'}",
       "SELECT count(*) FROM t WHERE 's */ name = ' OR 1=1 OR ' x'"},
      {"SELECT {d 'x} FROM t", "SELECT {d 'x} FROM t"},
      {"SELECT {\tfn\tx} FROM t", "SELECT \tx FROM t"},
      {"SELECT {dummy a'b'c} FROM t", "SELECT 'b' FROM t"},
      {"SELECT {Tx 'a' 'b'} FROM t", "SELECT 'a' 'b' FROM t"},
      {"SELECT {oj t2 x} FROM t", "SELECT  t2 x FROM t"},
      {"SELECT {?=call x} FROM t", "SELECT  x FROM t"},
      {"SELECT {fn a \"}\" } FROM t", "SELECT  a \"}\"  FROM t"},
      {"SELECT {fn a /* } */ b} FROM t", "SELECT  a /*  */ b} FROM t"},
      {"SELECT 1; SELECT 2", kRefused},
      {"SELECT 1; ;", "SELECT 1; ;"},
      {"SELECT '{fn x}'", "SELECT '{fn x}'"},
  };
  for (const Seen& row : kRows) EXPECT_EQ(AsSqliteDriver(row.text), row.sent) << row.text;
}

// Each row as the server's statement log showed it (the driver writing
// values in, standard_conforming_strings on); function names the driver
// maps to the server's are kept as written, which changes no quoting.
TEST(PgDriverModel, RewritesAsTheDriverWasSeenTo) {
  const Seen kRows[] = {
      {"SELECT {fn f(name)}*2 FROM t", "SELECT f(name)*2 FROM t"},
      {"SELECT { fn f(name)} FROM t", "SELECT f(name) FROM t"},
      {"SELECT {fn lower({fn f(name)})} FROM t", "SELECT lower(f(name)) FROM t"},
      {"SELECT {fn lower('}')} FROM t", "SELECT lower('}') FROM t"},
      {"SELECT {fnX} FROM t", kRefused},
      {"WHERE received > {d '2026-12-01'}::date", "WHERE received > '2026-12-01'::date::date"},
      {"WHERE '2024-01-02'<{d '2025-01-01'}AND name = 'a'",
       "WHERE '2024-01-02'<'2025-01-01'::date AND name = 'a'"},
      {"SELECT {d x} FROM t", "SELECT x::date FROM t"},
      {"SELECT {t '10:00:00'}, {ts '2020-01-01 10:00:00'} FROM t",
       "SELECT '10:00:00'::time, '2020-01-01 10:00:00'::timestamp FROM t"},
      {"SELECT {oj t} FROM t", "SELECT (t) FROM t"},
      {"SELECT {d 'a}b'} FROM t", "SELECT 'a::date b'} FROM t"},
      // A parameter's value as the driver writes it: here "\'".
      {"WHERE name = e'\\' OR name = ? --'", "WHERE name = e'\\' OR name = '\\''' --'"},
      {"WHERE name = E'\\' OR name = ? --'", "WHERE name = E'\\' OR name = ? --'"},
      {"WHERE /*/ it's */ name = ?", "WHERE /*/ it's */ name = ?"},
      {"WHERE /*/ x */ name = ?", "WHERE /*/ x */ name = '\\'''"},
      {"WHERE name = $a$ ? $a$ OR n = ?", "WHERE name = $a$ ? $a$ OR n = '\\'''"},
      {"WHERE x$a$ ? $a$ OR n = ?", "WHERE x$a$ '\\''' $a$ OR n = ?"},
      // A function's name is cut to 64 characters.
      {"SELECT {fn f23456789a123456789b123456789c123456789d123456789e123456789f123456789'(x)}, 'a'",
       "SELECT f23456789a123456789b123456789c123456789d123456789e123456789f1234(x), 'a'"},
  };
  for (const Seen& row : kRows) EXPECT_EQ(AsPostgresDriver(row.text), row.sent) << row.text;
  // With standard_conforming_strings off, every literal reads backslash
  // escapes and the driver writes values as E'...' with theirs doubled.
  EXPECT_EQ(AsPostgresDriver("WHERE name = 'a\\' OR name = ? --'", true),
            "WHERE name = 'a\\' OR name = ? --'");
  EXPECT_EQ(AsPostgresDriver("WHERE name = ?", true), "WHERE name = E'\\\\'''");
}

// What the driver last handed SQLite, from its trace; kRefused when it
// prepared nothing.
std::string LastPrepared() {
  std::ifstream trace(testing::DriverTracePath());
  const std::string mark = "-- sqlite3_prepare_v2: ";
  std::string line, last = kRefused;
  while (std::getline(trace, line)) {
    if (line.rfind(mark, 0) == 0) last = line.substr(mark.size());
  }
  return last;
}

class SqliteDriverTrace : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_)));
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_)));
    ASSERT_TRUE(SQL_SUCCEEDED(SQLConnect(dbc_, Chars(testing::kTracedDataSource), SQL_NTS,
                                         nullptr, 0, nullptr, 0)));
  }
  void TearDown() override {
    SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
  }
  static SQLCHAR* Chars(const char* text) {
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text));
  }

  // The text the driver hands SQLite for `text`.
  std::string Prepared(std::string text) {
    std::ofstream(testing::DriverTracePath(), std::ios::trunc).close();
    SQLHSTMT statement = SQL_NULL_HSTMT;
    EXPECT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &statement)));
    SQLPrepare(statement, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    return LastPrepared();
  }

  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
};

TEST_F(SqliteDriverTrace, TheModelHandsSqliteWhatTheDriverDoes) {
  ASSERT_EQ(Prepared("SELECT {fn lower({fn upper(x)})}"), "SELECT  lower( upper(x))");
  for (const std::string& text : testing::GeneratedStatements(testing::kEscapeClausePieces, 3000)) {
    ASSERT_EQ(AsSqliteDriver(text), Prepared(text)) << text;
  }
}

}  // namespace
}  // namespace kxodbc
