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
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "at_guard_server.h"
#include "generated_statements.h"
#include "kxodbc.h"
#include "pg_characters.h"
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

// Each statement as a script's block line twice: its "?" as "1", and as a
// "$" parameter.
std::vector<std::string> ScriptBodies(const std::vector<DriverStatement>& statements) {
  std::vector<std::string> bodies;
  for (const DriverStatement& statement : statements) {
    std::string with_values, without = statement.text;
    for (const char c : statement.text) {
      with_values += c == '?' ? std::string("$V") : std::string(1, c);
    }
    for (char& c : without) c = c == '?' ? '1' : c;
    bodies.push_back("1: " + without + "\n");
    bodies.push_back("1: " + with_values + "\n");
  }
  return bodies;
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
  ForEachSetting([&](bool backslash_escapes) {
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
  });
  EXPECT_GT(faulting, 100u);  // the shapes that fault it are among them
}

// harden-13: the same statements through the library, as a script's own
// (no value) and with each "?" a "$" parameter: whatever the guard makes
// of them, the driver reads no memory it never set.
TEST_F(AtGuardServer, Harden13_TheGuardHandsTheDriverNoStatementItFaultsOn) {
  if (!RUNNING_ON_VALGRIND) GTEST_SKIP() << "runs under valgrind only";
  server_->Query(kTimestampCallsSchema);
  const std::vector<std::string> bodies = ScriptBodies(DriverStatements());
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

// harden-14: shapes the model cannot read to their end (functions without
// arguments inside another's, clause texts about the driver's 127
// characters), and characters of two bytes whose second is a backslash, a
// brace, a parenthesis or a quote before the clauses the driver faults on
// and beside values, and generated mixes of them.
std::vector<DriverStatement> EncodingStatements() {
  std::vector<DriverStatement> statements;
  const std::string where = "SELECT count(*) FROM t WHERE ";
  for (const char* outer : {"{fn TIMESTAMPADD(SQL_TSI_DAY ", "{fn LCASE(", "{fn CONCAT(x, ",
                            "{fn LOCATE(x, "}) {
    for (const char* inner : {"{fn CURDATE", "{fn CURDATE ", "{fn PI", "{fn f"}) {
      for (const char* after : {")}", ", 1)}", "} )}", "})}"}) {
        statements.push_back({where + outer + inner + after + " IS NULL"});
      }
    }
  }
  for (const char* key : {"d", "t", "ts", "escape"}) {
    for (const size_t length : {126, 127, 128, 129, 130, 200}) {
      const std::string text(length - 2, 'x');
      statements.push_back({std::string("SELECT {") + key + " '" + text + "'}, ?"});
      // The character the driver cuts at, a ")" inside a function's arguments.
      statements.push_back(
          {std::string("SELECT {fn LCASE({") + key + " '" + text + ")')})}, ?"});
    }
  }
  const std::string fault = "{fn TIMESTAMPADD(SQL_TSI_DAY x)}";
  for (const char lead : {'\x95', '\xa5', '\xe5'}) {
    for (const char second : std::string_view("\\{}()'")) {
      const std::string c{lead, second};
      statements.push_back(
          {where + "name <> '" + c + "' AND " + fault + " IS NULL OR name = '--'"});
      statements.push_back({where + "1 = 1 AND " + c + " IS NULL OR " + fault + " IS NULL"});
      statements.push_back({where + "name <> '" + c + "' AND name = ? OR " + fault + " IS NULL"});
      statements.push_back({where + "name = E'\\" + c + "' OR name = ? --'"});
      statements.push_back({"SELECT {fn LCASE(" + c + ")}, ?, {fn LCASE(x)}"});
    }
  }
  const std::vector<std::string> characters = {
      "\x95\x5c", "\x95\x7b", "\x95\x7d", "\x95(", "\x95)", "\x95'", "\xa5\x5c", "\xe5\x7b",
      "\x81\x30", "\x81\x30\x81\x30", "\xc3\xa9", "E'\\"};
  std::vector<std::string_view> pieces = PgMixedPieces();
  for (const std::string& c : characters) pieces.insert(pieces.end(), 3, c);
  for (const std::string& text : GeneratedStatements(pieces, 300)) statements.push_back({text});
  return statements;
}

// The data sources the encoding statements run through: the Unicode
// driver writing values in, and the ANSI driver with each client encoding;
// each with the driver's split.
std::vector<std::pair<std::string, PgDriverCharset>> EncodingSources(
    const ktest::PostgresServer& server) {
  std::vector<std::pair<std::string, PgDriverCharset>> sources = {
      {"kestrova_client", PgDriverCharset::kSingleBytes}};
  const std::vector<std::string> names = server.EncodingDataSources();
  for (const std::string& name : names) {
    PgDriverClient client(name);
    std::vector<int> counts;
    for (const std::string& probe : PgDriverCharsetProbes()) {
      counts.push_back(client.ParametersFound(probe));
    }
    const std::optional<PgDriverCharset> split = PgDriverCharsetOf(counts);
    EXPECT_TRUE(split.has_value()) << name;
    sources.emplace_back(name, split.value_or(PgDriverCharset::kSingleBytes));
  }
  EXPECT_EQ(names.size(), std::size(ktest::PostgresServer::kClientEncodings));
  return sources;
}

// Evenly spread, at most `most` of `all`.
std::vector<size_t> Spread(const std::vector<size_t>& all, size_t most) {
  if (all.size() <= most) return all;
  std::vector<size_t> picked;
  for (size_t k = 0; k < most; ++k) picked.push_back(all[k * all.size() / most]);
  return picked;
}

// harden-14: through the Unicode driver and the ANSI driver with SJIS,
// GBK, BIG5 and GB18030, with either standard_conforming_strings, the
// model knows the statements the driver faults on: each it says faults the
// driver does, in a process of its own (up to a dozen a data source and
// setting, spread over the shapes: each costs up to a second), and none of the
// others it reads to their end does; of those it cannot read to their end,
// a few run alone, to show they may fault (the guard refuses them all).
TEST_F(AtGuardServer, Harden14_TheModelKnowsTheFaultsOfEveryEncoding) {
  if (!RUNNING_ON_VALGRIND) GTEST_SKIP() << "runs under valgrind only";
  server_->Query(kTimestampCallsSchema);
  const std::vector<DriverStatement> statements = EncodingStatements();
  const std::vector<BoundValue> values = ValuesOfEveryType();
  size_t faulting = 0, unknown = 0, clean = 0;
  ForEachSetting([&](bool backslash_escapes) {
    for (const auto& [source, charset] : EncodingSources(*server_)) {
      SCOPED_TRACE(source);
      std::vector<size_t> faults, unknowns;
      {
        PgDriverClient client(source);
        for (size_t i = 0; i < statements.size(); ++i) {
          SCOPED_TRACE(::testing::PrintToString(statements[i].text));
          const PgDriverText::Outcome outcome =
              RewriteAsPostgresDriver(Trace(statements[i].text, {}),
                                      WritingOf(values, backslash_escapes, charset))
                  .outcome;
          if (outcome == PgDriverText::Outcome::kMemoryFault) {
            faults.push_back(i);
          } else if (outcome == PgDriverText::Outcome::kUnknown) {
            unknowns.push_back(i);
          } else {
            ++clean;
            const unsigned before = ValgrindErrors();
            client.Execute(statements[i].text, values);
            ASSERT_EQ(ValgrindErrors(), before) << "the model missed the driver's fault";
          }
        }
      }
      for (const size_t i : Spread(faults, 16)) {
        SCOPED_TRACE(::testing::PrintToString(statements[i].text));
        EXPECT_EQ(RunAlone(source.c_str(), statements[i], values), Seen::kFault)
            << "the driver did not fault";
        ++faulting;
      }
      for (const size_t i : Spread(unknowns, 6)) {
        RunAlone(source.c_str(), statements[i], values);
        ++unknown;
      }
    }
  });
  EXPECT_GT(faulting, 100u);
  EXPECT_GT(unknown, 40u);
  EXPECT_GT(clean, 3000u);
}

// harden-14: the same statements through the library on the same data
// sources, as a script's own and with each "?" a "$" parameter: whatever
// the guard makes of them, the driver reads no memory it never set.
TEST_F(AtGuardServer, Harden14_TheGuardHandsTheDriverNoStatementItFaultsOnInEveryEncoding) {
  if (!RUNNING_ON_VALGRIND) GTEST_SKIP() << "runs under valgrind only";
  server_->Query(kTimestampCallsSchema);
  const std::vector<std::string> bodies = ScriptBodies(EncodingStatements());
  ForEachSetting([&](bool) {
    for (const auto& [source, charset] : EncodingSources(*server_)) {
      SCOPED_TRACE(source);
      const std::string path = dir_.Write(
          source + ".odbc",
          AtGuardBlocks("1 = \"DSN=" + source + ";UID=kestrova;PWD=kestrova\"", bodies));
      for (size_t k = 0; k < bodies.size(); ++k) {
        SCOPED_TRACE(::testing::PrintToString(bodies[k]));
        const unsigned before = ValgrindErrors();
        int count = 0;
        OD_Error error{};
        RunAtGuardBlock(path, "C" + std::to_string(k), "b", "", "C", &count, &error);
        ASSERT_EQ(ValgrindErrors(), before) << "handed the driver a statement it faults on";
      }
      EXPECT_EQ(OD_TidyUpSQL(), 0);
    }
  });
}

}  // namespace
}  // namespace kxodbc::testing
