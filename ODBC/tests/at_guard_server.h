// A throwaway PostgreSQL server for the "@" and "$" guard's tests, made
// once for the suite, with the people and audit tables of at_guard_cases.h
// and its data sources (ktest::PostgresServer).
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "at_guard_cases.h"
#include "kxodbc.h"
#include "ktest/postgres_server.h"
#include "ktest/temp_dir.h"

namespace kxodbc::testing {

// One server for the suite: the cluster is made once.
class AtGuardServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = std::make_unique<ktest::PostgresServer>();
    if (!server_->Unavailable().empty()) return;
    std::string why;
    if (!server_->Create(&why)) {
      ADD_FAILURE() << why;
      return;
    }
    created_ = true;
    server_->Query(kAtGuardSchema);
    server_->UseDataSource();
  }
  static void TearDownTestSuite() { server_.reset(); }
  void SetUp() override {
    const std::string why_not = server_->Unavailable();
    if (!why_not.empty()) GTEST_SKIP() << why_not;
    ASSERT_TRUE(created_);
  }

  // Runs `each` on the script `script` makes for a connection line, once
  // through each data source (the driver binding parameters on the server,
  // writing them in itself, and its ANSI build), each time with
  // standard_conforming_strings on and then off; the database is left with
  // it on.
  template <typename Script, typename Each>
  void ForEachReading(Script script, Each each) {
    for (const char* setting : {"on", "off"}) {
      SCOPED_TRACE(std::string("standard_conforming_strings ") + setting);
      server_->Query(std::string("ALTER DATABASE postgres SET standard_conforming_strings = ") +
                     setting);
      EXPECT_EQ(server_->Query("SELECT current_setting('standard_conforming_strings')"),
                std::vector<std::string>{setting});
      for (const std::string& source : server_->DataSources()) {
        SCOPED_TRACE("data source " + source);
        const std::string path = dir_.Write(
            source + ".odbc", script("1 = \"DSN=" + source + ";UID=kestrova;PWD=kestrova\""));
        each(path, std::string(setting) == "off");
        if (::testing::Test::HasFailure()) break;
      }
      EXPECT_EQ(OD_TidyUpSQL(), 0);  // the next round's connections read it anew
    }
    server_->Query("ALTER DATABASE postgres SET standard_conforming_strings = on");
    EXPECT_EQ(server_->Query("SELECT count(*) FROM people"), std::vector<std::string>{"4"});
  }

  // Runs `each` with the database's standard_conforming_strings on, then
  // off (`each` is told whether the server reads backslash escapes); the
  // database is left with it on.
  template <typename Each>
  void ForEachSetting(Each each) {
    for (const bool backslash_escapes : {false, true}) {
      SCOPED_TRACE(backslash_escapes ? "standard_conforming_strings off" : "on");
      server_->Query(std::string("ALTER DATABASE postgres SET standard_conforming_strings = ") +
                     (backslash_escapes ? "off" : "on"));
      each(backslash_escapes);
      if (::testing::Test::HasFatalFailure()) break;
    }
    server_->Query("ALTER DATABASE postgres SET standard_conforming_strings = on");
  }

  // The server's log as it stands.
  std::string ServerLog() const {
    std::ifstream log(server_->LogPath());
    std::stringstream text;
    text << log.rdbuf();
    return text.str();
  }

  static inline std::unique_ptr<ktest::PostgresServer> server_;
  static inline bool created_ = false;
  ktest::TempDir dir_;
};


// One block's line per condition, counting into $C the rows of `table` it
// selects.
inline std::vector<std::string> CountingBodies(const std::string& table,
                                               const std::vector<std::string>& wheres) {
  std::vector<std::string> bodies;
  for (const std::string& where : wheres) {
    bodies.push_back("1: $C = SELECT count(*) FROM " + table + " WHERE " + where + "\n");
  }
  return bodies;
}

// Runs each statement as block <C0>, <C1>, ... counting into $C, with V
// given; the results in order.
inline std::vector<AtGuardRun> RunStatements(const std::string& path, size_t count, const char* v) {
  std::vector<AtGuardRun> runs;
  for (size_t i = 0; i < count; ++i) {
    AtGuardRun run;
    run.result = RunAtGuardBlock(path, "C" + std::to_string(i), v, "", "C", &run.rows, &run.error);
    run.counted = run.rows >= 0;
    runs.push_back(run);
  }
  return runs;
}

// Walks rows 0 to 3 of block <Walk> of section S (its query into $N, with
// ROW and an empty V), adding the row 'aa' to t after the first; each run's
// result and N, as "2a 2b 2c 1- ".
inline std::string WalkFourRows(const ktest::PostgresServer& server, const std::string& path) {
  std::string seen;
  for (int32_t row = 0; row < 4; ++row) {
    OD_Variable params[2]{};
    OD_Variable name{};
    EXPECT_EQ(OD_InitParamVariable(&params[0], "ROW", OD_TYPE_INTEGER, row), 1);
    EXPECT_EQ(OD_InitParamVariable(&params[1], "V", OD_TYPE_STRING, ""), 1);
    EXPECT_EQ(OD_InitReturnVariable(&name, "N", OD_TYPE_STRING), 1);
    OD_Error error{};
    const int result = OD_ExecuteScript(path.c_str(), "S", "Walk", 2, params, 1, &name, 0, &error);
    seen += std::to_string(result) + (name.has_value ? name.string_value : "-") + " ";
    OD_TidyUpVariables(2, params, 1, &name);
    if (row == 0) server.Query("INSERT INTO t VALUES ('aa')");
  }
  return seen;
}

}  // namespace kxodbc::testing
