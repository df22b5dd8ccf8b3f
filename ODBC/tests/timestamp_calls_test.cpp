// TIMESTAMPADD and TIMESTAMPDIFF calls through the guard to the PostgreSQL
// driver (timestamp_calls.h), through every data source with either
// standard_conforming_strings: the guard's decision for each, and what
// reached the server, by its statement log. Under valgrind (the memcheck
// run of these tests) no call makes the driver read memory it never set.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "at_guard_server.h"
#include "kxodbc.h"
#include "timestamp_calls.h"
#include "valgrind_errors.h"

namespace kxodbc::testing {
namespace {

// harden-13: the driver picks the call's words by the interval's first word
// and reads argument slots the call never set where they name more
// arguments than it has (the station died in some runs). Such a call never
// reaches the driver: without a value it gets the driver's own code, 52,
// naming the call; with one, 60 or 58. A call missing only the argument at
// the end of the driver's table reaches it and it refuses; one it maps
// whole runs with its count, and one it does not map reaches the server.
TEST_F(AtGuardServer, Harden13_TimestampCallsTheDriverReadsUnsetMemoryForNeverReachIt) {
  server_->Query(kTimestampCallsSchema);
  const std::vector<TimestampCall> calls = TimestampCalls();
  std::vector<std::string> bodies;
  for (const TimestampCall& call : calls) bodies.push_back(call.body);
  const auto script = [&](const std::string& connection) {
    return AtGuardBlocks(connection, bodies);
  };
  server_->Query("ALTER DATABASE postgres SET log_statement = 'all'");
  ForEachReading(script, [&](const std::string& path, bool) {
    std::ofstream(server_->LogPath(), std::ios::trunc).close();
    for (size_t k = 0; k < calls.size(); ++k) {
      const TimestampCall& call = calls[k];
      SCOPED_TRACE(call.body);
      const unsigned faults = ValgrindErrors();
      AtGuardRun run;
      run.result =
          RunAtGuardBlock(path, "C" + std::to_string(k), "b", "", "C", &run.rows, &run.error);
      EXPECT_EQ(ValgrindErrors(), faults) << "the driver read memory it never set";
      const std::string item = run.error.item;
      const bool value = call.value != TimestampCall::kNone;
      const char* const valued = call.value == TimestampCall::kLiteralAfter ? "58" : "60";
      const std::string got = std::to_string(run.result) + " " + std::to_string(run.error.code);
      switch (call.driver) {
        case TimestampCall::kRuns:
          EXPECT_EQ(got, "2 0") << item;
          EXPECT_EQ(run.rows, call.count);
          break;
        case TimestampCall::kValueDropped:
          EXPECT_EQ(got, "5 60");
          EXPECT_EQ(item, "V");
          break;
        case TimestampCall::kDriverRefuses:
          EXPECT_EQ(got, std::string("5 ") + (value ? valued : "52"));
          EXPECT_EQ(item, value ? "V" : "param not found");
          break;
        case TimestampCall::kUnsetMemory:
          EXPECT_EQ(got, std::string("5 ") + (value ? valued : "52"));
          EXPECT_EQ(item, value ? "V" : call.call);
          break;
        case TimestampCall::kServerRefuses:
          EXPECT_EQ(got, "5 52");
          EXPECT_EQ(item.rfind("ERROR: ", 0), 0u) << item;
          break;
      }
      if (::testing::Test::HasFailure()) return;
    }
    // What reached the server: the calls it ran or refused, no other.
    const std::string log = ServerLog();
    for (const TimestampCall& call : calls) {
      const bool reached =
          call.driver == TimestampCall::kRuns || call.driver == TimestampCall::kServerRefuses;
      EXPECT_EQ(log.find(call.mark) != std::string::npos, reached) << call.body;
    }
  });
  server_->Query("ALTER DATABASE postgres RESET log_statement");
}

// harden-13: the issue's statements word for word, and harden-11's shapes
// that a script's own statement reached the driver's faults with: with a
// value each is refused (58 or 60), without one it gets 52 naming the call,
// run after run (on 4d7941a the process died in some runs).
TEST_F(AtGuardServer, Harden13_TheIssuesStatementsNeverReachTheDriver) {
  server_->Query(kTimestampCallsSchema);
  struct Row {
    const char* where;
    int code;
    const char* item;
  };
  const Row kRows[] = {
      {"{fn TIMESTAMPADD(SQL_TSI_DAY x)} IS NULL OR name = '@V'", 58, "V"},
      {"{fn TIMESTAMPADD(SQL_TSI_DAY $V)} IS NULL", 60, "V"},
      {"{fn TIMESTAMPDIFF(SQL_TSI_DAY $V)} IS NULL", 60, "V"},
      {"{fn TIMESTAMPADD(SQL_TSI_DAY x)} IS NULL OR name = $V", 60, "V"},
      {"{fn TIMESTAMPADD(SQL_TSI_DAY x)} IS NULL", 52, "{fn TIMESTAMPADD(SQL_TSI_DAY x)}"},
      {"{fn LCASE({fn TIMESTAMPADD(SQL_TSI_DAY)})} IS NULL", 52, "{fn TIMESTAMPADD(SQL_TSI_DAY)}"},
      {"{fn INSERT() (y)} IS NULL", 52, "{fn INSERT() (y)}"},
  };
  const std::vector<std::string> bodies = CountingBodies("t", AtGuardWheres(kRows));
  const auto script = [&](const std::string& connection) {
    return AtGuardBlocks(connection, bodies);
  };
  ForEachReading(script, [&](const std::string& path, bool) {
    for (int round = 0; round < 3; ++round) {
      const std::vector<AtGuardRun> runs = RunStatements(path, bodies.size(), "b");
      for (size_t k = 0; k < runs.size(); ++k) {
        SCOPED_TRACE(kRows[k].where);
        EXPECT_EQ(runs[k].result, OD_RESULT_ERROR) << "counted " << runs[k].rows;
        EXPECT_EQ(runs[k].error.code, kRows[k].code);
        EXPECT_STREQ(runs[k].error.item, kRows[k].item);
      }
    }
  });
}

}  // namespace
}  // namespace kxodbc::testing
