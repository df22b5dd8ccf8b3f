// The statement layer against the SQLite ODBC driver, where only its own
// counters show what happened: how often a query was executed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fakes.h"
#include "odbc_fixture.h"
#include "script_run.h"
#include "sqlact.h"

namespace kxodbc {
namespace {

using testing::Param;
using testing::Return;

class SqlactTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::Sql("DROP TABLE IF EXISTS w; CREATE TABLE w (k INTEGER, v TEXT);"
                 "INSERT INTO w VALUES (1, 'a'), (1, 'b'), (1, 'c'), (2, 'x'), (2, 'y');");
    params_ = {Param("K", int32_t{1}), Param("ROW", int32_t{0})};
    returns_ = {Return("V", OD_TYPE_STRING)};
    path_ = testing::WriteTestFile(
        "walk.odbc", testing::ScriptOn("1: $V = SELECT v FROM w WHERE k = $K ORDER BY v\n"));
  }
  void TearDown() override {
    testing::FreeStrings(params_);
    testing::FreeStrings(returns_);
  }

  // One run asking for `row` with key `key`; the fetched text.
  std::string Run(int key, int row) {
    params_[0].integer_value = key;
    params_[1].integer_value = row;
    OD_Error error{};
    RunRequest request{path_, "S", "B", params_, returns_, 1};
    const RunResult result = RunScript(request, sqlact_, sqlact_, &error);
    sqlact_.EndRun();
    if (result != kRanStatements) return "result " + std::to_string(result);
    return std::string(StringOf(returns_[0]));
  }

  Sqlact sqlact_;
  std::vector<OD_Variable> params_;
  std::vector<OD_Variable> returns_;
  std::string path_;
};

// harden-10: the SQLite driver writes its rewrite of nested escape clauses
// into the text it is handed; the statement the caller gave stays whole.
TEST_F(SqlactTest, Harden10_TheDriverRewritesNoTextOfTheCallers) {
  ASSERT_EQ(Run(1, 0), "a");  // connects
  const std::string text = "SELECT {fn lower({fn upper(v)})} FROM w WHERE k = 2 ORDER BY v";
  const SqlStatement statement{1, text, {&returns_[0]}, {}};
  OD_Error error{};
  ASSERT_EQ(sqlact_.Execute(statement, 0, &error), ExecuteResult::kDone) << error.item;
  EXPECT_EQ(std::string(StringOf(returns_[0])), "x");
  EXPECT_EQ(statement.text, text);
  sqlact_.EndRun();
}

TEST_F(SqlactTest, WalkingOneQueryExecutesItOnce) {
  EXPECT_EQ(Run(1, 0), "a");
  EXPECT_EQ(Run(1, 1), "b");
  EXPECT_EQ(Run(1, 2), "c");
  EXPECT_EQ(sqlact_.executions(), 1);
  EXPECT_EQ(Run(1, 0), "a");
  EXPECT_EQ(Run(1, 0), "a");
  EXPECT_EQ(sqlact_.executions(), 3) << "row 0 twice executes twice";
}

TEST_F(SqlactTest, Issue28_ChangedParameterExecutesAnew) {
  EXPECT_EQ(Run(1, 0), "a");
  EXPECT_EQ(Run(2, 1), "y");
  EXPECT_EQ(sqlact_.executions(), 2);
  EXPECT_EQ(Run(2, 2), "result 1");
  EXPECT_EQ(sqlact_.executions(), 2) << "the walk of key 2 goes on";
}


// A run of `body` on its own file with K = 1 and the row `row`; what the
// block gave $V and $N, or the run's result when it did not give 2.
class SqlactShapes : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::Sql("DROP TABLE IF EXISTS w; CREATE TABLE w (k INTEGER, v TEXT);"
                 "INSERT INTO w VALUES (1, 'a'), (1, 'b'), (1, 'c');");
  }
  std::string Run(const std::string& file, const std::string& body, int row) {
    std::vector<OD_Variable> params = {Param("K", int32_t{1}), Param("ROW", row)};
    std::vector<OD_Variable> returns = {Return("V", OD_TYPE_STRING),
                                        Return("N", OD_TYPE_INTEGER)};
    OD_Error error{};
    RunRequest request{testing::WriteTestFile(file, testing::ScriptOn(body)), "S", "B", params,
                       returns, 1};
    const RunResult result = RunScript(request, sqlact_, sqlact_, &error);
    sqlact_.EndRun();
    std::string got = "result " + std::to_string(result);
    if (result == kRanStatements) {
      got = std::string(StringOf(returns[0])) + "|" +
            (returns[1].has_value ? std::to_string(returns[1].integer_value) : "-");
    }
    testing::FreeStrings(params);
    testing::FreeStrings(returns);
    return got;
  }
  Sqlact sqlact_;
};

// A continuation binds from the columns described at execution; another
// text is another statement, whose columns are described anew.
TEST_F(SqlactShapes, EachExecutionDescribesItsOwnColumns) {
  struct Step {
    const char* why;
    const char* body;
    int row;
    const char* want;
  };
  const Step kSteps[] = {
      {"a text column", "1: $V = SELECT v FROM w WHERE k = $K ORDER BY v\n", 0, "a|-"},
      {"an integer column types the local", "1: $L = SELECT k FROM w WHERE k = $K ORDER BY v\n"
       "$N = $L\n", 1, "|1"},
      {"two columns", "1: $V, $N = SELECT v, k FROM w WHERE k = $K ORDER BY v\n", 2, "c|1"},
      {"the walk goes on", "1: $V, $N = SELECT v, k FROM w WHERE k = $K ORDER BY v\n", 3,
       "result 1"},
      {"one column again", "1: $V = SELECT v FROM w WHERE k = $K ORDER BY v\n", 1, "b|-"},
  };
  long executions = 0;
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.why);
    EXPECT_EQ(Run(std::string("shape") + std::to_string(executions) + ".odbc", step.body,
                  step.row),
              step.want);
    ++executions;
  }
  EXPECT_EQ(sqlact_.executions(), 4) << "only the walk's second row continued";
}

// The driver is handed only the start of a long text column's buffer; a
// text past it still arrives whole, in a buffer of the column's size + 1
// (or of its own length + 1 past that), whether its row is walked to,
// passed over or the last. The last row is read after every row before it,
// so a longer text on the way leaves its larger buffer.
TEST_F(SqlactShapes, LongTextsArriveWholeInTheColumnsBuffer) {
  const std::string mid(5000, 'm');
  const std::string huge(70000, 'h');
  testing::Sql("DROP TABLE IF EXISTS t; CREATE TABLE t (n INTEGER, v TEXT);"
               "INSERT INTO t VALUES (0, 'short'), (1, '" + mid + "'), (2, '" + huge +
               "'), (3, '" + mid + "');");
  const std::string script = testing::WriteTestFile(
      "long.odbc", testing::ScriptOn("1: $V = SELECT v FROM t ORDER BY n\n"));
  struct Step {
    int row;
    const std::string* want;
    int32_t buffer;  // 0: the column's
  };
  const std::string short_text = "short";
  const int32_t grown = static_cast<int32_t>(huge.size() + 1);
  const Step kSteps[] = {{0, &short_text, 0}, {1, &mid, 0}, {2, &huge, grown}, {3, &mid, 0},
                         {1, &mid, 0},        {3, &mid, 0}, {-1, &mid, grown}, {2, &huge, grown}};
  int32_t column_buffer = 0;
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.row);
    std::vector<OD_Variable> params = {Param("ROW", int32_t{step.row})};
    std::vector<OD_Variable> returns = {Return("V", OD_TYPE_STRING)};
    OD_Error error{};
    RunRequest request{script, "S", "B", params, returns, 0};
    ASSERT_EQ(RunScript(request, sqlact_, sqlact_, &error), kRanStatements) << error.item;
    sqlact_.EndRun();
    const OD_Variable& v = returns[0];
    EXPECT_EQ(StringOf(v), *step.want);
    EXPECT_EQ(v.length_or_indicator, static_cast<int32_t>(step.want->size()));
    if (column_buffer == 0) column_buffer = v.buffer_size;
    EXPECT_EQ(v.buffer_size, step.buffer != 0 ? step.buffer : column_buffer);
    testing::FreeStrings(params);
    testing::FreeStrings(returns);
  }
  EXPECT_GT(column_buffer, 5001) << "the test needs a text between the bound part and the buffer";
}

}  // namespace
}  // namespace kxodbc
