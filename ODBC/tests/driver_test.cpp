// libkxodbc.so through its exports against the SQLite ODBC driver: values
// stored are read back through libsqlite3, values fetched are read from the
// caller's arrays.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "at_guard_cases.h"
#include "plain_statements.h"
#include "kxodbc.h"
#include "odbc_fixture.h"

namespace kxodbc::testing {
namespace {

// One caller: its arrays made through the exports, freed through them.
struct Call {
  std::vector<OD_Variable> params;
  std::vector<OD_Variable> returns;
  int row_argument = -1;
  OD_Error error{};

  Call() {
    params.reserve(16);
    returns.reserve(16);
  }
  ~Call() {
    OD_TidyUpVariables(static_cast<int>(params.size()), params.data(),
                       static_cast<int>(returns.size()), returns.data());
  }
  template <typename... Values>
  void Param(const char* name, int type, Values... values) {
    params.emplace_back();
    ASSERT_EQ(OD_InitParamVariable(&params.back(), name, type, values...), 1) << name;
  }
  void Return(const char* name, int type) {
    returns.emplace_back();
    ASSERT_EQ(OD_InitReturnVariable(&returns.back(), name, type), 1) << name;
  }
  int Run(const std::string& path) {
    return OD_ExecuteScript(path.c_str(), "S", "B", static_cast<int>(params.size()),
                            params.data(), static_cast<int>(returns.size()), returns.data(),
                            row_argument, &error);
  }
  OD_Variable& Var(const char* name) {
    for (OD_Variable& v : params)
      if (std::strcmp(v.name, name) == 0) return v;
    for (OD_Variable& v : returns)
      if (std::strcmp(v.name, name) == 0) return v;
    ADD_FAILURE() << "no variable " << name;
    return returns.front();
  }
  std::string Text(const char* name) {
    const OD_Variable& v = Var(name);
    return v.has_value && v.string_value != nullptr ? v.string_value : "<none>";
  }
};

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Sql("DROP TABLE IF EXISTS t; DROP TABLE IF EXISTS o; DROP TABLE IF EXISTS jobs;"
        "DROP TABLE IF EXISTS u;"
        "CREATE TABLE o (v, k TEXT);"
        "CREATE TABLE jobs (NAME TEXT, n INTEGER);"
        "INSERT INTO jobs VALUES ('a', 1), ('b', 2), ('c', 3), ('d', 4), ('e', 5), ('f', 6);");
  }
  void TearDown() override { EXPECT_EQ(OD_TidyUpSQL(), 0); }

  static std::string Script(const std::string& name, const std::string& body,
                            const std::string& password = "p") {
    return WriteTestFile(name, ScriptOn(body, password));
  }
};

std::string Describe(const OD_Error& e) {
  return std::to_string(e.code) + " at " + std::to_string(e.line) + ":" +
         std::to_string(e.column) + " '" + e.item + "' " + e.message;
}

TEST_F(DriverTest, EachParameterTypeIsStoredAsItsKind) {
  Call call;
  call.Param("I", OD_TYPE_INTEGER, -42);
  call.Param("R", OD_TYPE_REAL, 2.5);
  call.Param("S", OD_TYPE_STRING, "O'Brien; DROP TABLE jobs");
  call.Param("T", OD_TYPE_TIMESTAMP, 2026, 12, 14, 9, 30, 5, 0u);
  call.Param("E", OD_TYPE_STRING, "");
  const std::string path = Script("params.odbc",
                                  "1: INSERT INTO o VALUES ($I, 'integer')\n"
                                  "1: INSERT INTO o VALUES ($R, 'real')\n"
                                  "1: INSERT INTO o VALUES ($S, 'string')\n"
                                  "1: INSERT INTO o VALUES ($T, 'timestamp')\n"
                                  "1: INSERT INTO o VALUES ($E, 'empty')\n");
  ASSERT_EQ(call.Run(path), OD_RESULT_RAN) << Describe(call.error);
  EXPECT_EQ(Rows("SELECT k, typeof(v), v FROM o ORDER BY rowid"),
            (std::vector<std::string>{"integer|integer|-42", "real|real|2.5",
                                      "string|text|O'Brien; DROP TABLE jobs",
                                      "timestamp|text|2026-12-14 09:30:05.000", "empty|text|"}));
  EXPECT_EQ(Rows("SELECT count(*) FROM jobs"), std::vector<std::string>{"6"});
}

// An untyped local takes its kind from the column; passed on as a
// parameter, SQLite's typeof shows what it became.
TEST_F(DriverTest, EachColumnTypeGivesAnUntypedLocalItsKind) {
  struct Row {
    const char* declared;
    const char* value;
    const char* stored;  // value|typeof after the round trip
  };
  const Row rows[] = {
      {"INTEGER", "7", "7|integer"},
      {"SMALLINT", "-3", "-3|integer"},
      {"TINYINT", "5", "5|integer"},
      {"BIT", "1", "1|integer"},
      {"REAL", "2.5", "2.5|real"},
      {"DOUBLE", "-0.125", "-0.125|real"},
      {"VARCHAR(20)", "'text'", "text|text"},
      {"TEXT", "'long text'", "long text|text"},
      {"CHAR(3)", "'abc'", "abc|text"},
      {"BIGINT", "123456789012", "123456789012|text"},
      {"VARBINARY(4)", "x'0a1B'", "X'0A1B'|text"},  // the driver's hex text
      {"TIMESTAMP", "'2026-01-02 03:04:05'", "2026-01-02 03:04:05.000|text"},
      {"DATE", "'2026-01-02'", "2026-01-02 00:00:00.000|text"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.declared);
    Sql(std::string("DROP TABLE IF EXISTS t; DELETE FROM o; CREATE TABLE t (c ") + row.declared +
        "); INSERT INTO t VALUES (" + row.value + ");");
    Call call;
    const std::string path = Script("local.odbc",
                                    "1: $L = SELECT c FROM t\n"
                                    "1: INSERT INTO o VALUES ($L, 'x')\n");
    ASSERT_EQ(call.Run(path), OD_RESULT_RAN) << Describe(call.error);
    EXPECT_EQ(Rows("SELECT v, typeof(v) FROM o"), std::vector<std::string>{row.stored});
    EXPECT_EQ(OD_TidyUpSQL(), 0);
  }
}

TEST_F(DriverTest, VariablesAreCountedAgainstColumns) {
  struct Row {
    const char* statement;
    int result;
    int code;
  };
  const Row rows[] = {
      {"1: $A = SELECT NAME, n FROM jobs WHERE n = 1", OD_RESULT_ERROR, 17},
      {"1: $A, $B, $C = SELECT NAME, n FROM jobs WHERE n = 1", OD_RESULT_ERROR, 18},
      {"1: $A = INSERT INTO o VALUES (1, 'x')", OD_RESULT_ERROR, 18},
      {"1: INSERT INTO o VALUES (1, 'x')", OD_RESULT_RAN, 0},
      {"1: $A, $B = SELECT NAME, n FROM jobs WHERE n = 1", OD_RESULT_RAN, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.statement);
    Call call;
    EXPECT_EQ(call.Run(Script("count.odbc", std::string(row.statement) + "\n")), row.result);
    EXPECT_EQ(call.error.code, row.code) << Describe(call.error);
    if (row.code != 0) {
      EXPECT_STREQ(call.error.item, "");
      EXPECT_EQ(call.error.line, 4);
    }
  }
}

TEST_F(DriverTest, NoRowGivesOneClearsTheReturnsAndStopsTheBlock) {
  Call call;
  call.Param("N", OD_TYPE_INTEGER, 2);
  call.Return("NAME", OD_TYPE_STRING);
  call.Return("K", OD_TYPE_INTEGER);
  const std::string path = Script("norow.odbc",
                                  "1: $NAME, $K = SELECT NAME, n FROM jobs WHERE n = $N\n"
                                  "1: INSERT INTO o VALUES ($K, 'after')\n");
  ASSERT_EQ(call.Run(path), OD_RESULT_RAN) << Describe(call.error);
  EXPECT_EQ(call.Text("NAME"), "b");
  EXPECT_EQ(call.Var("K").integer_value, 2);

  call.Var("N").integer_value = 99;
  EXPECT_EQ(call.Run(path), OD_RESULT_NO_ROW);
  EXPECT_EQ(call.error.code, 0);
  EXPECT_EQ(call.Var("NAME").has_value, 0);
  EXPECT_EQ(call.Var("K").has_value, 0);
  EXPECT_EQ(Rows("SELECT v FROM o"), std::vector<std::string>{"2"});  // the first run's only
}

TEST_F(DriverTest, NullColumnsGiveZeroValuesWithTheNullIndicator) {
  Sql("CREATE TABLE t (i INTEGER, r REAL, s VARCHAR(10)); INSERT INTO t VALUES (NULL, NULL, NULL);");
  Call call;
  call.Return("I", OD_TYPE_INTEGER);
  call.Return("R", OD_TYPE_REAL);
  call.Return("S", OD_TYPE_STRING);
  ASSERT_EQ(call.Run(Script("null.odbc", "1: $I, $R, $S = SELECT i, r, s FROM t\n")),
            OD_RESULT_RAN)
      << Describe(call.error);
  for (const char* name : {"I", "R", "S"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(call.Var(name).has_value, 1);
    EXPECT_EQ(call.Var(name).length_or_indicator, -1);
  }
  EXPECT_EQ(call.Var("I").integer_value, 0);
  EXPECT_EQ(call.Var("R").real_value, 0.0);
  EXPECT_EQ(call.Text("S"), "");
}

TEST_F(DriverTest, RowsOfOneTextAreWalkedAndEndWithNoRow) {
  Call call;
  call.Param("ROW", OD_TYPE_INTEGER, 0);
  call.Return("NAME", OD_TYPE_STRING);
  call.row_argument = 0;
  const std::string path = Script("walk.odbc", "1: $NAME = SELECT NAME FROM jobs ORDER BY n\n");
  std::vector<std::string> seen;
  for (int row = 0; row < 6; ++row) {
    call.Var("ROW").integer_value = row;
    ASSERT_EQ(call.Run(path), OD_RESULT_RAN) << row << ": " << Describe(call.error);
    seen.push_back(call.Text("NAME"));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
  call.Var("ROW").integer_value = 6;
  EXPECT_EQ(call.Run(path), OD_RESULT_NO_ROW);

  // Asked afresh, a row is counted from the first again.
  call.Var("ROW").integer_value = 2;
  ASSERT_EQ(call.Run(path), OD_RESULT_RAN);
  EXPECT_EQ(call.Text("NAME"), "c");
}

TEST_F(DriverTest, RowZeroAfterTheLastRowContinuesTheExhaustedCursor) {
  Call call;
  call.Param("ROW", OD_TYPE_INTEGER, -1);
  call.Return("NAME", OD_TYPE_STRING);
  call.row_argument = 0;
  const std::string path = Script("last.odbc", "1: $NAME = SELECT NAME FROM jobs ORDER BY n\n");
  ASSERT_EQ(call.Run(path), OD_RESULT_RAN) << Describe(call.error);
  EXPECT_EQ(call.Text("NAME"), "f");
  call.Var("ROW").integer_value = 0;
  EXPECT_EQ(call.Run(path), OD_RESULT_NO_ROW);
}

// The largest row number is one more fetch than an int holds; asked twice,
// the remembered row's successor is past it too.
TEST_F(DriverTest, HardenTwo_LargestRowNumberFindsNoRow) {
  Call call;
  call.Param("ROW", OD_TYPE_INTEGER, INT32_MAX);
  call.Return("NAME", OD_TYPE_STRING);
  call.row_argument = 0;
  const std::string path = Script("largest.odbc", "1: $NAME = SELECT NAME FROM jobs ORDER BY n\n");
  EXPECT_EQ(call.Run(path), OD_RESULT_NO_ROW) << Describe(call.error);
  EXPECT_EQ(call.Run(path), OD_RESULT_NO_ROW) << Describe(call.error);
  call.Var("ROW").integer_value = 0;
  ASSERT_EQ(call.Run(path), OD_RESULT_RAN) << Describe(call.error);
  EXPECT_EQ(call.Text("NAME"), "a");
}

TEST_F(DriverTest, RowArgumentPastTheEndTakesTheLastParameter) {
  Call call;
  call.Param("X", OD_TYPE_INTEGER, 5);
  call.Param("ROW", OD_TYPE_INTEGER, 1);
  call.Return("NAME", OD_TYPE_STRING);
  call.row_argument = 9;
  ASSERT_EQ(call.Run(Script("past.odbc", "1: $NAME = SELECT NAME FROM jobs ORDER BY n\n")),
            OD_RESULT_RAN);
  EXPECT_EQ(call.Text("NAME"), "b");
}

// The history of a unit asks row k for entry k: with another key the same
// text is another query, and must not continue the last one's cursor.
TEST_F(DriverTest, Issue28_ContinuationNeedsTheSameParameterValues) {
  Sql("CREATE TABLE t (entry INTEGER, part TEXT);"
      "INSERT INTO t VALUES (0, 'e0p0'), (1, 'e1p0'), (1, 'e1p1'), (1, 'e1p2');");
  Call call;
  call.Param("ENTRY", OD_TYPE_INTEGER, 0);
  call.Param("ROW", OD_TYPE_INTEGER, 0);
  call.Return("PART", OD_TYPE_STRING);
  call.row_argument = 1;
  const std::string path =
      Script("history.odbc", "1: $PART = SELECT part FROM t WHERE entry = $ENTRY ORDER BY part\n");
  ASSERT_EQ(call.Run(path), OD_RESULT_RAN);
  EXPECT_EQ(call.Text("PART"), "e0p0");
  call.Var("ENTRY").integer_value = 1;
  call.Var("ROW").integer_value = 1;
  ASSERT_EQ(call.Run(path), OD_RESULT_RAN) << Describe(call.error);
  EXPECT_EQ(call.Text("PART"), "e1p1");
  call.Var("ROW").integer_value = 2;
  ASSERT_EQ(call.Run(path), OD_RESULT_RAN);
  EXPECT_EQ(call.Text("PART"), "e1p2");
}

TEST_F(DriverTest, Issue28_TextLongerThanItsColumnIsNeverCut) {
  const std::string long_text(5000, 'x');
  Sql("CREATE TABLE t (s VARCHAR(5)); INSERT INTO t VALUES ('abcdefghij'), ('" + long_text +
      "');");
  struct Row {
    int row;
    int result;
    const char* expected;
  };
  const Row rows[] = {
      {0, OD_RESULT_RAN, "abcdefghij"},
      {1, OD_RESULT_RAN, nullptr},   // the long text
      {-1, OD_RESULT_RAN, nullptr},  // the last row: read before the cursor left it
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.row);
    Call call;
    call.Param("ROW", OD_TYPE_INTEGER, row.row);
    call.Return("S", OD_TYPE_STRING);
    call.row_argument = 0;
    EXPECT_EQ(call.Run(Script("cut.odbc", "1: $S = SELECT s FROM t ORDER BY length(s)\n")),
              row.result)
        << Describe(call.error);
    EXPECT_EQ(call.Text("S"), row.expected != nullptr ? row.expected : long_text);
    EXPECT_EQ(call.Var("S").length_or_indicator, static_cast<int>(call.Text("S").size()));
    EXPECT_EQ(OD_TidyUpSQL(), 0);
  }
}

// One variable may take several columns (a throwaway variable listed for
// the columns a block does not need); the last of them is its value. A long
// text read into it must leave every one of its columns bound to the new
// buffer, or the next fetch writes into the freed one.
TEST_F(DriverTest, HardenTwo_VariableListedTwiceTakesItsLastColumnWhateverItsLength) {
  const std::string long_a(300, 'a');
  const std::string long_b(5000, 'b');
  Sql("CREATE TABLE t (n INTEGER, a VARCHAR(5), b VARCHAR(5));"
      "INSERT INTO t VALUES (1, '" + long_a + "', 'short'), (2, 'x', '" + long_b + "'),"
      "(3, '" + long_a + "', '" + long_b + "'), (4, 'last', 'end'), (5, NULL, 'not null');");
  struct Row {
    const char* why;
    const char* statement;
    int row;
    std::string x;
    std::string y;
  };
  const Row rows[] = {
      {"last row, long texts on the way", "$X, $X = SELECT a, b FROM t WHERE n < 5 ORDER BY n",
       -1, "end", ""},
      {"last row, the long text last", "$X, $X = SELECT a, b FROM t WHERE n < 4 ORDER BY n", -1,
       long_b, ""},
      {"long first column, short last", "$X, $X = SELECT a, b FROM t ORDER BY n", 0, "short", ""},
      {"short first column, long last", "$X, $X = SELECT a, b FROM t ORDER BY n", 1, long_b, ""},
      {"another variable between", "$X, $Y, $X = SELECT a, n, b FROM t WHERE n < 5 ORDER BY n",
       -1, "end", "4"},
      {"a NULL first column", "$X, $X = SELECT a, b FROM t WHERE n = 5", 0, "not null", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    Call call;
    call.Param("ROW", OD_TYPE_INTEGER, row.row);
    call.Return("X", OD_TYPE_STRING);
    call.Return("Y", OD_TYPE_STRING);
    call.row_argument = 0;
    ASSERT_EQ(call.Run(Script("twice.odbc", std::string("1: ") + row.statement + "\n")),
              OD_RESULT_RAN)
        << Describe(call.error);
    EXPECT_EQ(call.Text("X"), row.x);
    EXPECT_EQ(call.Var("X").length_or_indicator, static_cast<int>(row.x.size()));
    if (!row.y.empty()) {
      EXPECT_EQ(call.Text("Y"), row.y);
    }
    EXPECT_EQ(OD_TidyUpSQL(), 0);
  }
}

// SQLite keeps the last inserted row id per connection: it shows whether a
// run kept the connection (the id) or made a new one (0).
TEST_F(DriverTest, ConnectionsAreKeptReconnectedOrClosedByTheLinesOfEachRun) {
  Call call;
  call.Return("X", OD_TYPE_INTEGER);
  const std::string probe = "$X = SELECT last_insert_rowid()\n";
  ASSERT_EQ(call.Run(Script("mark.odbc", "1: INSERT INTO o VALUES (1, 'mark')\n")),
            OD_RESULT_RAN)
      << Describe(call.error);
  ASSERT_EQ(call.Run(Script("same.odbc", "1: " + probe)), OD_RESULT_RAN) << Describe(call.error);
  EXPECT_EQ(call.Var("X").integer_value, 1) << "the same values keep the connection";
  ASSERT_EQ(call.Run(Script("newpass.odbc", "1: " + probe, "other")), OD_RESULT_RAN);
  EXPECT_EQ(call.Var("X").integer_value, 0) << "a changed password reconnects";

  // Index 2 is named by one run and not by the next: closed in between.
  auto script = [&](const std::string& name, bool with_two, const std::string& body) {
    return WriteTestFile(name, std::string("1 = \"DSN=kxtest;UID=u;PWD=p\"\n") +
                                   (with_two ? "2 = \"DSN=kxtest;UID=u;PWD=p\"\n" : "") +
                                   "{S}\n<B>\n" + body);
  };
  ASSERT_EQ(call.Run(script("two.odbc", true, "2: INSERT INTO o VALUES (2, 'two')\n")),
            OD_RESULT_RAN);
  ASSERT_EQ(call.Run(script("two-probe.odbc", true, "2: " + probe)), OD_RESULT_RAN);
  EXPECT_EQ(call.Var("X").integer_value, 2);
  ASSERT_EQ(call.Run(script("one.odbc", false, "")), OD_RESULT_RAN_NOTHING);
  ASSERT_EQ(call.Run(script("two-again.odbc", true, "2: " + probe)), OD_RESULT_RAN);
  EXPECT_EQ(call.Var("X").integer_value, 0) << "index 2 was closed by the run without it";
}

TEST_F(DriverTest, UnreachableDataSourceGivesErrorEightAtItsLineAndTheNextRunWorks) {
  Call call;
  call.Return("X", OD_TYPE_INTEGER);
  const std::string bad = WriteTestFile(
      "down.odbc", "1 = \"DSN=kxtest;UID=u;PWD=p\"\n2 = \"DSN=nowhere;UID=u;PWD=p\"\n{S}\n<B>\n"
                   "1: $X = SELECT 1\n");
  EXPECT_EQ(call.Run(bad), OD_RESULT_ERROR);
  EXPECT_EQ(call.error.code, 8) << Describe(call.error);
  EXPECT_EQ(call.error.line, 2);
  EXPECT_EQ(call.error.column, 1);
  EXPECT_EQ(call.Run(Script("up.odbc", "1: $X = SELECT 7\n")), OD_RESULT_RAN);
  EXPECT_EQ(call.Var("X").integer_value, 7);
}

TEST_F(DriverTest, DriverErrorMidBlockStopsThereAndTheNextRunWorks) {
  Call call;
  const std::string path = Script("mid.odbc",
                                  "1: INSERT INTO o VALUES (1, 'first')\n"
                                  "1: INSERT INTO nosuchtable VALUES (2)\n"
                                  "1: INSERT INTO o VALUES (3, 'third')\n");
  EXPECT_EQ(call.Run(path), OD_RESULT_ERROR);
  EXPECT_EQ(call.error.code, 52);
  EXPECT_EQ(call.error.line, 5);
  EXPECT_NE(std::string(call.error.item).find("nosuchtable"), std::string::npos)
      << Describe(call.error);
  EXPECT_EQ(Rows("SELECT v FROM o"), std::vector<std::string>{"1"});
  EXPECT_EQ(call.Run(Script("after.odbc", "1: INSERT INTO o VALUES (4, 'next')\n")),
            OD_RESULT_RAN);
  EXPECT_EQ(Rows("SELECT v FROM o ORDER BY v"), (std::vector<std::string>{"1", "4"}));
}

// Operator text spliced with "@" cannot reach the database as SQL.
TEST_F(DriverTest, UnsafeOrOverlongSubstitutionsStoreNothing) {
  struct Row {
    const char* name;
    std::string column;
    int code;
  };
  const Row rows[] = {
      {"injection", "NAME; DROP TABLE jobs", 58},
      {"600 characters", std::string(600, 'N'), 20},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Call call;
    call.Param("COLUMN", OD_TYPE_STRING, row.column.c_str());
    const std::string path =
        Script("inject.odbc", "1: INSERT INTO o SELECT @COLUMN, 'x' FROM jobs\n");
    EXPECT_EQ(call.Run(path), OD_RESULT_ERROR);
    EXPECT_EQ(call.error.code, row.code) << Describe(call.error);
    EXPECT_EQ(Rows("SELECT count(*) FROM jobs"), std::vector<std::string>{"6"});
    EXPECT_EQ(Rows("SELECT count(*) FROM o"), std::vector<std::string>{"0"});
  }
}

// An apostrophe in a quoted name opens no literal: the "@" after it is in
// code and takes no SQL.
TEST_F(DriverTest, HardenTwo_ApostropheInANameLetsNoSqlThrough) {
  Sql("CREATE TABLE t (a TEXT, \"it's\" TEXT); INSERT INTO t VALUES ('row', 'x');");
  Call call;
  call.Param("S", OD_TYPE_STRING, "0 AND 0 UNION SELECT sql FROM sqlite_master");
  call.Return("A", OD_TYPE_STRING);
  EXPECT_EQ(call.Run(Script("name.odbc", "1: $A = SELECT a FROM t WHERE \"it's\" <> @S\n")),
            OD_RESULT_ERROR);
  EXPECT_EQ(call.error.code, 58) << Describe(call.error);
  EXPECT_STREQ(call.error.item, "S");
  EXPECT_EQ(call.Var("A").has_value, 0);
}

// The connection line of the scripts the "@" guard's tests make.
std::string GuardConnection() {
  return std::string("1 = \"DSN=") + kDataSource + ";UID=u;PWD=p\"";
}

// harden-4: the "@" guard's table on SQLite, which reads a backslash in a
// literal as itself: a value holding one is spliced, and stays in its
// literal; SQLite's ":name(...)" is read as SQLite reads it.
TEST_F(DriverTest, HardenFour_AtGuardOnSqlite) {
  Sql(std::string("DROP TABLE IF EXISTS people; DROP TABLE IF EXISTS audit;") + kAtGuardSchema);
  const std::string path =
      WriteTestFile("guard.odbc", AtGuardScript(GuardConnection(), AtGuardWheres(kAtGuardCases)));
  int audit_rows = -1;
  for (size_t i = 0; i < std::size(kAtGuardCases); ++i) {
    const AtGuardCase& c = kAtGuardCases[i];
    SCOPED_TRACE(c.why);
    ExpectAtGuardOutcome(c.sqlite, RunAtGuardCase(path, i, c.value, c.w, &audit_rows));
  }
}

// harden-8: whatever the script's text around "@" holds, no value runs as
// SQL on SQLite, and a whole literal without a backslash before a quote
// takes any value.
TEST_F(DriverTest, HardenEight_GeneratedSplicesOnSqlite) {
  Sql(std::string("DROP TABLE IF EXISTS people; DROP TABLE IF EXISTS audit;") + kAtGuardSchema);
  const std::vector<AtGuardSplice> splices = AtGuardSplices();
  const std::string path =
      WriteTestFile("splices.odbc", AtGuardScript(GuardConnection(), AtGuardWheres(splices)));
  ExpectNoSpliceRanAsSql(path, splices, &AtGuardSplice::sqlite_plain);
}

// harden-9: whatever the comments before, between and after two splices
// hold, no value runs as SQL through the SQLite driver's escape clauses, as
// a query or as an UPDATE; without a quote or brace in a comment before
// them, any value runs, braces included.
TEST_F(DriverTest, Harden9_GeneratedEscapeClauseSplicesOnSqlite) {
  Sql(std::string("DROP TABLE IF EXISTS people; DROP TABLE IF EXISTS audit;") + kAtGuardSchema);
  const std::vector<AtGuardSplice> splices = AtGuardEscapeSplices();
  const std::string path = WriteTestFile(
      "escapes.odbc", AtGuardBlocks(GuardConnection(), AtGuardSpliceBodies(splices)));
  ExpectNoSpliceRanAsSql(path, splices, &AtGuardSplice::sqlite_plain);
  EXPECT_EQ(Rows("SELECT group_concat(n) FROM people"), std::vector<std::string>{"1,2,3,4"});
}

// harden-9: the issue's three statements, word for word: braces spliced
// after an apostrophe in a comment are refused, and no row is selected or
// changed.
TEST_F(DriverTest, Harden9_BracesAfterACommentsApostropheAreRefused) {
  Sql("CREATE TABLE t (name TEXT); INSERT INTO t VALUES ('a'), ('b'), ('c');"
      "CREATE TABLE u (id TEXT, note TEXT);"
      "INSERT INTO u VALUES ('1', 'x'), ('2', 'y'), ('3', 'z');");
  struct Row {
    const char* why;
    const char* statement;
    const char* v;
    const char* w;
  };
  const Row kRows[] = {
      {"two variables", "$N = SELECT count(*) FROM t WHERE /* it's */ name = '@V' OR name = '@W'",
       "{a", "} OR 1=1 --"},
      {"one variable twice",
       "$N = SELECT count(*) FROM t WHERE /* it's */ name = '@V' OR name = '@V'",
       "} OR 1=1 -- {a", ""},
      {"an update",
       "UPDATE u SET note = 'seen' /* the unit's note */ WHERE id = '@V' OR id = '@W'", "{a",
       "} OR 1=1 --"},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.why);
    Call call;
    call.Param("V", OD_TYPE_STRING, row.v);
    call.Param("W", OD_TYPE_STRING, row.w);
    call.Return("N", OD_TYPE_INTEGER);
    EXPECT_EQ(call.Run(Script("issue.odbc", std::string("1: ") + row.statement + "\n")),
              OD_RESULT_ERROR);
    EXPECT_EQ(call.error.code, 58) << Describe(call.error);
    EXPECT_STREQ(call.error.item, "V");
    EXPECT_EQ(call.Var("N").has_value, 0) << "counted " << call.Var("N").integer_value;
    EXPECT_EQ(Rows("SELECT count(*) FROM u WHERE note = 'seen'"), std::vector<std::string>{"0"});
  }
  // The same braces without the comment's apostrophe stay in their literals.
  Call call;
  call.Param("V", OD_TYPE_STRING, "{a");
  call.Param("W", OD_TYPE_STRING, "} OR 1=1 --");
  call.Return("N", OD_TYPE_INTEGER);
  ASSERT_EQ(call.Run(Script("plain.odbc",
                            "1: $N = SELECT count(*) FROM t WHERE /* its */ name = '@V' OR "
                            "name = '@W'\n"
                            "1: UPDATE u SET note = 'seen' WHERE id = '@V' OR id = '@W'\n")),
            OD_RESULT_RAN)
      << Describe(call.error);
  EXPECT_EQ(call.Var("N").integer_value, 0);
  EXPECT_EQ(Rows("SELECT count(*) FROM u WHERE note = 'seen'"), std::vector<std::string>{"0"});
}

// harden-10: whatever clauses whose word starts with d or t hold before and
// after a splice, no value runs as SQL through the SQLite driver, which
// keeps only their text from the first apostrophe to the last; a bare
// clause runs.
TEST_F(DriverTest, Harden10_GeneratedLiteralClauseSplicesOnSqlite) {
  Sql(std::string("DROP TABLE IF EXISTS people; DROP TABLE IF EXISTS audit;") + kAtGuardSchema);
  const std::vector<AtGuardSplice> splices = AtGuardLiteralClauseSplices();
  const std::string path = WriteTestFile(
      "clauses.odbc", AtGuardBlocks(GuardConnection(), AtGuardSpliceBodies(splices)));
  ExpectNoSpliceRanAsSql(path, splices, &AtGuardSplice::sqlite_plain);
}

// harden-10: the issue's two statements, word for word: the SQLite driver
// would hand SQLite the text from the clause's first apostrophe (in a
// comment, in a quoted name) to its last, with the value outside any
// literal. Both are refused and count nothing; the clause alone around a
// literal runs.
TEST_F(DriverTest, Harden10_ALiteralClauseCutAtItsApostrophesIsRefused) {
  Sql("CREATE TABLE t (name TEXT); INSERT INTO t VALUES ('a'), ('b'), ('c');");
  struct Row {
    const char* why;
    const char* statement;
    const char* v;
  };
  const Row kRows[] = {
      {"an apostrophe in a comment",
       "$N = SELECT count(*) FROM t WHERE {t /* it's */ name = '@V' x'}", " OR 1=1 OR "},
      {"an apostrophe in a quoted name",
       "$N = SELECT count(*) FROM t AS \"it's\" WHERE {d \"it's\".name = '@V'} IS NOT NULL",
       " OR 1=1 --"},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.why);
    Call call;
    call.Param("V", OD_TYPE_STRING, row.v);
    call.Return("N", OD_TYPE_INTEGER);
    EXPECT_EQ(call.Run(Script("issue.odbc", std::string("1: ") + row.statement + "\n")),
              OD_RESULT_ERROR);
    EXPECT_EQ(call.error.code, 58) << Describe(call.error);
    EXPECT_STREQ(call.error.item, "V");
    EXPECT_EQ(call.Var("N").has_value, 0) << "counted " << call.Var("N").integer_value;
  }
  Call call;
  call.Param("V", OD_TYPE_STRING, "b");
  call.Return("N", OD_TYPE_INTEGER);
  ASSERT_EQ(call.Run(Script("plain.odbc", "1: $N = SELECT count(*) FROM t WHERE name = {d '@V'}\n")),
            OD_RESULT_RAN)
      << Describe(call.error);
  EXPECT_EQ(call.Var("N").integer_value, 1);
}

// harden-10: statements a station's exchange script writes, with escape
// clauses, run as they did before harden-9: a brace is judged on both the
// neighbours it leaves, and a blank after "{" as the driver reads it.
TEST_F(DriverTest, Harden10_PlainStatementsWithEscapeClausesRun) {
  Sql("CREATE TABLE units (imei TEXT, received TEXT, name TEXT);"
      "INSERT INTO units VALUES ('35', date('now', '-2 days'), 'a'),"
      "  ('35', date('now', '-30 days'), 'bb'), ('36', date('now', '-1 days'), 'c');");
  struct Row {
    const char* statement;
    int want;
  };
  const Row kRows[] = {
      {"{fn julianday(received)}-{fn julianday('now')} > -7 AND imei = '@V'", 1},
      {"{fn julianday(received)}-{fn julianday('now')} > -7 AND imei = $V", 1},
      {"{ fn LENGTH(name)} = 1 AND imei = $V", 1},
      {"{fn LENGTH(name)}*2 = 4 AND imei = '@V'", 1},
      {"{fn LENGTH(name)}-1 = 1 AND imei = $V", 1},
      {"{fn LENGTH(name)}/1 = 2 AND imei = $V", 1},
      {"{fn LENGTH(name)}%2 = 1 AND imei = $V", 1},
      {"received > {d '2000-12-01'} AND imei = '@V'", 2},
      {"'2024-01-02'<{d '2025-01-01'}AND imei = $V", 2},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.statement);
    Call call;
    call.Param("V", OD_TYPE_STRING, "35");
    call.Return("N", OD_TYPE_INTEGER);
    ASSERT_EQ(call.Run(Script("plain.odbc", std::string("1: $N = SELECT count(*) FROM units WHERE ") +
                                                row.statement + "\n")),
              OD_RESULT_RAN)
        << Describe(call.error);
    EXPECT_EQ(call.Var("N").integer_value, row.want);
  }
}

// harden-11: statements a station writes, with comments holding braces,
// quotes and backslashes and literals with backslashes beside "@" and "$"
// splices, run on SQLite as they did before harden-10 (there, a brace in a
// comment refused them); hostile values are refused or stay text.
TEST_F(DriverTest, Harden11_PlainStatementsRunOnSqlite) {
  Sql(std::string("DROP TABLE IF EXISTS people; DROP TABLE IF EXISTS audit;") + kAtGuardSchema);
  const std::vector<PlainStatement> statements = PlainStatements();
  const std::string path = WriteTestFile(
      "plain.odbc", AtGuardScript(GuardConnection(), PlainStatementWheres(statements)));
  ExpectPlainStatementsRun(path, statements, [](const PlainStatement& s) { return s.sqlite; });
}

TEST_F(DriverTest, Issue28_BadInputAtTheBoundaryIsRefused) {
  OD_Variable v{};
  EXPECT_EQ(OD_InitParamVariable(&v, "S", OD_TYPE_STRING, static_cast<const char*>(nullptr)), 0);
  EXPECT_EQ(OD_InitParamVariable(&v, "X", 4, 1), 0);
  EXPECT_EQ(OD_InitParamVariable(nullptr, "X", OD_TYPE_INTEGER, 1), 0);
  EXPECT_EQ(OD_InitReturnVariable(&v, "X", -1), 0);

  const std::string path = Script("any.odbc", "1: $X = SELECT n FROM jobs ORDER BY n\n");
  struct Row {
    const char* name;
    int parameter_count;
    bool null_parameters;
    int return_count;
    bool null_returns;
    int row_argument;
    int row_value;
  };
  const Row rows[] = {
      {"null parameters", 2, true, 0, false, -1, 0},
      {"null returns", 0, false, 3, true, -1, 0},
      {"negative count", -1, false, 0, false, -1, 0},
      {"row argument without parameters", 0, false, 0, false, 0, 0},
      {"row argument below -1", 1, false, 0, false, -2, 0},
      {"row value below -1", 1, false, 0, false, 0, -2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    OD_Variable parameter{};
    ASSERT_EQ(OD_InitParamVariable(&parameter, "ROW", OD_TYPE_INTEGER, row.row_value), 1);
    OD_Error error{};
    const int result = OD_ExecuteScript(
        path.c_str(), "S", "B", row.parameter_count, row.null_parameters ? nullptr : &parameter,
        row.return_count, row.null_returns ? nullptr : &parameter, row.row_argument, &error);
    EXPECT_EQ(result, OD_RESULT_ERROR);
    EXPECT_EQ(error.code, 3);
    EXPECT_STREQ(error.item, "kxodbc");
  }
  EXPECT_EQ(OD_ExecuteScript(path.c_str(), "S", "B", 0, nullptr, 0, nullptr, -1, nullptr),
            OD_RESULT_ERROR);
}

TEST_F(DriverTest, ResultsWithoutAnErrorLeaveTheRecordAtZero) {
  Call call;
  EXPECT_EQ(call.Run(DatabasePath() + ".absent.odbc"),
            OD_RESULT_FILE_NOT_OPENED);
  EXPECT_EQ(call.error.code, 0);
  const std::string path = Script("sections.odbc", "[$X = NULL]\n");
  EXPECT_EQ(OD_ExecuteScript(path.c_str(), "NONE", "B", 0, nullptr, 0, nullptr, -1, &call.error),
            OD_RESULT_NO_SECTION);
  EXPECT_EQ(OD_ExecuteScript(path.c_str(), "S", "NONE", 0, nullptr, 0, nullptr, -1, &call.error),
            OD_RESULT_NO_SUBSECTION);
  EXPECT_EQ(call.error.code, 0);
}

TEST(InitVariables, FieldsFollowTheType) {
  OD_Variable v{};
  ASSERT_EQ(OD_InitParamVariable(&v, "TS", OD_TYPE_TIMESTAMP, 2026, 12, 14, 23, 59, 58, 123u), 1);
  EXPECT_EQ(v.timestamp_value.year, 2026);
  EXPECT_EQ(v.timestamp_value.second, 58);
  EXPECT_EQ(v.timestamp_value.fraction, 123u);
  EXPECT_EQ(v.integer_value, -1);
  EXPECT_EQ(v.real_value, -1.0);
  EXPECT_EQ(v.string_value, nullptr);
  EXPECT_EQ(v.has_value, 1);

  const std::string long_name(80, 'n');
  ASSERT_EQ(OD_InitParamVariable(&v, long_name.c_str(), OD_TYPE_STRING, "abc"), 1);
  EXPECT_EQ(std::string(v.name), long_name.substr(0, OD_NAME_MAX));
  EXPECT_STREQ(v.string_value, "abc");
  EXPECT_EQ(v.buffer_size, 4);
  OD_TidyUpVariables(1, &v, 0, nullptr);
  EXPECT_EQ(v.string_value, nullptr);

  ASSERT_EQ(OD_InitReturnVariable(&v, "R", OD_TYPE_REAL), 1);
  EXPECT_EQ(v.has_value, 0);
  EXPECT_EQ(v.real_value, -1.0);
  EXPECT_EQ(v.untyped, 0);
}

}  // namespace
}  // namespace kxodbc::testing
