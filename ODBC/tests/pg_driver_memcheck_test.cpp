// The PostgreSQL driver under valgrind, which sees its reads of memory it
// never set: the sanitizers cannot (the driver is not built with them, and
// in the sanitizer build the slots it reads happen to hold "not found").
//  - The model of the driver knows every statement the driver faults on:
//    each statement it says faults the driver, in a process of its own
//    (it may kill it), and none of the others does.
//  - The guard hands the driver none of them, with values or without.
// This program is run under valgrind only (ctest's kxodbc_pg_memcheck),
// its tests in the one suite of one server (the driver manager reads its
// data sources once).
#include <gtest/gtest.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <iterator>
#include <string>
#include <vector>

#include "at_guard_server.h"
#include "generated_statements.h"
#include "kxodbc.h"
#include "pg_driver_client.h"
#include "pg_driver_model.h"
#include "timestamp_calls.h"
#include "valgrind_errors.h"

namespace kxodbc::testing {
namespace {

struct DriverStatement {
  std::string text;
  // A 16th argument is written past the driver's table over what it uses
  // next: valgrind sees that only at times, the statement going wrong always.
  bool overflow = false;
};

std::string Arguments(int count) {
  std::string list = "','";
  for (int k = 1; k < count; ++k) list += "," + std::to_string(k);
  return list;
}

// Every shape the model knows the driver by: the TIMESTAMPADD and
// TIMESTAMPDIFF calls, every function the driver maps with arguments of
// every shape, slots after the arguments, nested calls, 15 to 40
// arguments, a clause word never written, generated pieces.
std::vector<DriverStatement> DriverStatements() {
  std::vector<DriverStatement> statements;
  std::vector<std::string> calls;
  for (const TimestampCall& call : TimestampCalls()) {
    std::string text = call.call;
    if (const size_t at = text.find("$V"); at != std::string::npos) text.replace(at, 2, "?");
    if (calls.empty() || calls.back() != text) calls.push_back(text);
  }
  for (const std::string& call : calls) {
    statements.push_back({"SELECT count(*) FROM t WHERE " + call + " IS NULL"});
  }
  for (const std::string& text : FunctionClauseStatements(10)) statements.push_back({text});
  const char* const kShapes[] = {
      "SELECT {fn INSERT() (y)}",
      "SELECT {fn INSERT(name) (y)}",
      "SELECT {fn INSERT(name, 1) (2) (y)}",
      "SELECT {fn CONCAT() (name) (name)}",
      "SELECT {fn LOCATE(name) (name) (1)}",
      "SELECT {fn SPACE( )}, {fn RAND( )}",
      "SELECT {fn LCASE({fn TIMESTAMPADD(SQL_TSI_DAY)})}",
      "SELECT {fn LCASE(name, {fn TIMESTAMPDIFF(SQL_TSI_DAY x)})} FROM t",
      "SELECT {fn UCASE({fn LCASE({fn TIMESTAMPADD(sql_tsi_hour ts, 1)})})} FROM t",
      "SELECT {fn TIMESTAMPADD(SQL_TSI_DAY,)}",
      "SELECT {oj {fn TIMESTAMPDIFF(SQL_TSI_SECOND)}}",
      "SELECT {call {fn TIMESTAMPADD(SQL_TSI_MINUTE x)}}",
      "SELECT 1 {",
      "SELECT 1 {   ",
      "SELECT 1 {?=",
      "SELECT 1 {?=  ",
      "SELECT 1 { ?",
  };
  for (const char* text : kShapes) statements.push_back({text});
  for (const int count : {15, 16, 17, 40}) {
    statements.push_back({"SELECT {fn concat_ws(" + Arguments(count) + ")}", count >= 16});
  }
  for (const std::string& text : GeneratedStatements(PgMixedPieces(), 300)) {
    statements.push_back({text});
  }
  return statements;
}

// The data sources the statements alternate between: the driver binding
// values on the server, and writing them in itself.
constexpr const char* kSources[] = {"kestrova", "kestrova_client"};

bool ModelFaults(const std::string& text, const std::vector<BoundValue>& values,
                 bool backslash_escapes) {
  return RewriteAsPostgresDriver(Trace(text, {}), WritingOf(values, backslash_escapes)).outcome ==
         PgDriverText::Outcome::kMemoryFault;
}

// How a process of its own that ran `statement` ended.
enum class Seen { kClean, kFault, kFailed };

// The child's count of errors before its statement, and its seconds since.
unsigned child_errors_before = 0;
int child_seconds = 0;

// Each second: a fault seen ends the child at once (what follows a read
// of an unset slot may be a copy of gigabytes, for minutes under valgrind);
// a child that neither faults nor ends in a minute is stuck.
void CheckChild(int) {
  if (ValgrindErrors() > child_errors_before) _exit(42);
  if (++child_seconds > 60) _exit(44);
}

Seen RunAlone(const char* source, const DriverStatement& statement,
              const std::vector<BoundValue>& values) {
  const pid_t child = fork();
  if (child == 0) {
    child_errors_before = ValgrindErrors();
    signal(SIGALRM, CheckChild);
    const itimerval second{{1, 0}, {1, 0}};
    setitimer(ITIMER_REAL, &second, nullptr);
    bool ran = false;
    {
      PgDriverClient client(source);
      ran = client.Execute(statement.text, values);
    }
    _exit(ValgrindErrors() > child_errors_before ? 42 : ran ? 0 : 43);
  }
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  if (WIFSIGNALED(status)) return Seen::kFault;  // killed by what it read
  EXPECT_NE(WEXITSTATUS(status), 44) << "stuck";
  if (WEXITSTATUS(status) == 42) return Seen::kFault;
  return WEXITSTATUS(status) == 0 ? Seen::kClean : Seen::kFailed;
}

// Whatever the tests looked for, valgrind saw nothing in this process.
class NoErrorsSeen : public ::testing::Environment {
 public:
  void TearDown() override { EXPECT_EQ(ValgrindErrors(), 0u); }
};
[[maybe_unused]] ::testing::Environment* const kNoErrorsSeen =
    ::testing::AddGlobalTestEnvironment(new NoErrorsSeen);

// harden-13: every statement the model says makes the driver read memory
// it never set does, and no other does: in both settings of
// standard_conforming_strings, through both data sources, with values of
// every type bound.
TEST_F(AtGuardServer, Harden13_TheModelKnowsEveryStatementTheDriverFaultsOn) {
  if (!RUNNING_ON_VALGRIND) GTEST_SKIP() << "runs under valgrind only";
  server_->Query(kTimestampCallsSchema);
  const std::vector<DriverStatement> statements = DriverStatements();
  const std::vector<BoundValue> values = ValuesOfEveryType();
  size_t faulting = 0;
  for (const bool backslash_escapes : {false, true}) {
    SCOPED_TRACE(backslash_escapes ? "standard_conforming_strings off" : "on");
    server_->Query(std::string("ALTER DATABASE postgres SET standard_conforming_strings = ") +
                   (backslash_escapes ? "off" : "on"));
    for (size_t s = 0; s < std::size(kSources); ++s) {
      SCOPED_TRACE(kSources[s]);
      PgDriverClient client(kSources[s]);
      for (size_t i = s; i < statements.size(); i += std::size(kSources)) {
        const DriverStatement& statement = statements[i];
        SCOPED_TRACE(statement.text);
        if (ModelFaults(statement.text, values, backslash_escapes)) {
          ++faulting;
          const Seen seen = RunAlone(kSources[s], statement, values);
          EXPECT_TRUE(seen == Seen::kFault || (statement.overflow && seen == Seen::kFailed))
              << "the driver did not fault";
        } else {
          EXPECT_FALSE(statement.overflow);
          const unsigned before = ValgrindErrors();
          client.Execute(statement.text, values);
          ASSERT_EQ(ValgrindErrors(), before) << "the model missed the driver's fault";
        }
      }
    }
  }
  server_->Query("ALTER DATABASE postgres SET standard_conforming_strings = on");
  EXPECT_GT(faulting, 100u);  // the shapes that fault it are among them
}

// harden-13: the same statements through the library, as a script's own
// (no value) and with each "?" a "$" parameter: whatever the guard makes
// of them, the driver reads no memory it never set.
TEST_F(AtGuardServer, Harden13_TheGuardHandsTheDriverNoStatementItFaultsOn) {
  if (!RUNNING_ON_VALGRIND) GTEST_SKIP() << "runs under valgrind only";
  server_->Query(kTimestampCallsSchema);
  std::vector<std::string> bodies;
  for (const DriverStatement& statement : DriverStatements()) {
    std::string with_values, without = statement.text;
    for (const char c : statement.text) {
      with_values += c == '?' ? std::string("$V") : std::string(1, c);
    }
    for (char& c : without) c = c == '?' ? '1' : c;
    bodies.push_back("1: " + without + "\n");
    bodies.push_back("1: " + with_values + "\n");
  }
  const auto script = [&](const std::string& connection) {
    return AtGuardBlocks(connection, bodies);
  };
  ForEachReading(script, [&](const std::string& path, bool) {
    for (size_t k = 0; k < bodies.size(); ++k) {
      SCOPED_TRACE(bodies[k]);
      const unsigned before = ValgrindErrors();
      int count = 0;
      OD_Error error{};
      RunAtGuardBlock(path, "C" + std::to_string(k), "b", "", "C", &count, &error);
      ASSERT_EQ(ValgrindErrors(), before) << "handed the driver a statement it faults on";
    }
  });
}

}  // namespace
}  // namespace kxodbc::testing
