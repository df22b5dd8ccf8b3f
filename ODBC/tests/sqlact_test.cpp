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

}  // namespace
}  // namespace kxodbc
