// The model of the PostgreSQL driver's rewrite that the "@" and "$" guard
// checks statements through, against the driver itself: generated
// statements through the driver, the server's statement log against what
// the model sends, with either standard_conforming_strings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "at_guard_server.h"
#include "generated_statements.h"
#include "pg_driver_client.h"
#include "pg_driver_model.h"

namespace kxodbc::testing {
namespace {

constexpr const char* kMemoryFault = "<memory fault>";

// The model's text with each parameter's value as the driver writes it
// in, or "<refused>".
std::string ModelSends(const std::string& text, const std::vector<BoundValue>& values,
                       bool backslash_escapes) {
  const PgDriverText sent =
      RewriteAsPostgresDriver(Trace(text, {}), WritingOf(values, backslash_escapes));
  if (sent.outcome == PgDriverText::Outcome::kMemoryFault) return kMemoryFault;
  if (sent.outcome == PgDriverText::Outcome::kUnknown) return "<unknown>";
  if (sent.outcome == PgDriverText::Outcome::kRefused || sent.taken.size() > values.size()) {
    return "<refused>";
  }
  const auto bound_here = [&](size_t i) {
    return i < sent.text.size() && (sent.text[i].source == TextSource::kBoundQuote ||
                                    sent.text[i].source == TextSource::kBoundText ||
                                    sent.text[i].source == TextSource::kBoundCode);
  };
  std::string out;
  for (size_t i = 0; i < sent.text.size(); ++i) {
    if (!bound_here(i)) {
      out.push_back(sent.text[i].c);
    } else if (!bound_here(i + 1) || sent.text[i + 1].at != sent.text[i].at) {
      // At the value's last character: the value that "?" took.
      const size_t k = static_cast<size_t>(
          std::find(sent.taken.begin(), sent.taken.end(), sent.text[i].at) - sent.taken.begin());
      out += values[k].Written(backslash_escapes);
    }
  }
  return out;
}

// Runs `statements` through the data source "kestrova_client", each with
// `values` bound as the library binds them (an empty one is left out);
// what the server's log shows it got, by the number after "SELECT ",
// logged as a statement or, when the server could not parse it, with its
// error.
std::map<size_t, std::string> SentThroughTheDriver(const ktest::PostgresServer& server,
                                                   const std::vector<std::string>& statements,
                                                   const std::vector<BoundValue>& values) {
  {
    PgDriverClient client("kestrova_client");
    for (const std::string& text : statements) {
      if (!text.empty()) client.Execute(text, values);
    }
  }
  std::map<size_t, std::string> logged;
  std::ifstream log(server.LogPath());
  for (std::string line; std::getline(log, line);) {
    for (const std::string mark : {"LOG:  statement: ", "STATEMENT:  "}) {
      const size_t at = line.find(mark + "SELECT ");
      if (at == std::string::npos) continue;
      const std::string text = line.substr(at + mark.size());
      size_t number = 0;
      if (std::sscanf(text.c_str(), "SELECT %zu ", &number) == 1 && number < statements.size() &&
          text.rfind("SELECT " + std::to_string(number) + " ", 0) == 0) {
        logged[number] = text;
      }
    }
  }
  return logged;
}

std::string CallsAlike(std::string text) {
  for (size_t at = 0; (at = text.find("(SELECT * FROM ", at)) != std::string::npos;) {
    text.erase(at + 8, 7);
  }
  return text;
}

// What the driver sent for each of `statements`, with each setting of
// standard_conforming_strings, is what the model sends.
// At least `least_logged` of them must have reached the log.
void ExpectTheModelSendsWhatTheDriverSends(const ktest::PostgresServer& server,
                                           const std::vector<std::string>& statements,
                                           const std::vector<BoundValue>& values,
                                           size_t least_logged) {
  for (const bool backslash_escapes : {false, true}) {
    SCOPED_TRACE(backslash_escapes ? "standard_conforming_strings off" : "on");
    server.Query(std::string("ALTER DATABASE postgres SET standard_conforming_strings = ") +
                 (backslash_escapes ? "off" : "on"));
    server.Query("ALTER DATABASE postgres SET log_statement = 'all'");
    std::ofstream(server.LogPath(), std::ios::trunc).close();
    // A statement the driver reads memory it never set for may kill this
    // process: the valgrind check sends those one at a time.
    std::vector<std::string> sendable = statements;
    for (std::string& text : sendable) {
      if (ModelSends(text, values, backslash_escapes) == kMemoryFault) text.clear();
    }
    const std::map<size_t, std::string> logged = SentThroughTheDriver(server, sendable, values);
    server.Query("ALTER DATABASE postgres RESET log_statement");
    ASSERT_GE(logged.size(), least_logged) << "see " << server.LogPath();
    // What the driver sent, the model must send too: the guard takes a
    // statement the model says the driver refuses for one nothing comes
    // of. (The driver refuses some more than the model does, which only
    // makes the guard look at statements that never run.)
    for (const auto& [number, sent] : logged) {
      const std::string model = ModelSends(statements[number], values, backslash_escapes);
      if (model == "<unknown>") continue;  // the guard refuses what it cannot tell
      // Which words a call starts with ("SELECT * FROM " or "SELECT ") the
      // driver picks by its count of parameters; neither changes a reading.
      EXPECT_EQ(CallsAlike(model), CallsAlike(sent)) << statements[number];
      if (::testing::Test::HasFailure()) break;
    }
  }
  server.Query("ALTER DATABASE postgres SET standard_conforming_strings = on");
}

// harden-10: the model of the PostgreSQL driver that the guard checks
// statements through sends the server what the driver itself sends, as
// the server's log shows it, for each of 2,000 generated statements of
// escape clauses, quotes, comments and parameters that the driver sends
// (writing values in, standard_conforming_strings on).
TEST_F(AtGuardServer, Harden10_TheDriverModelSendsWhatTheDriverSends) {
  ExpectTheModelSendsWhatTheDriverSends(*server_, GeneratedStatements(kPgDriverPieces, 2000, true),
                                        TextValues(8), 1000);
}

// harden-11: the driver rewrites "{fn ...}" by its own table: CONVERT puts
// a value starting with a digit or "-" between quotes, other names move,
// repeat or drop their arguments. The model writes what the driver writes
// for every function name the driver knows, CONVERT's every type and
// TIMESTAMPADD's every interval, with arguments of every shape and
// parameters of every type the library binds, and for its call clauses
// and other clause words, as the server's log shows it.
TEST_F(AtGuardServer, Harden11_TheDriverModelWritesEveryFunctionAsTheDriverDoes) {
  ExpectTheModelSendsWhatTheDriverSends(*server_, FunctionClauseStatements(40),
                                        ValuesOfEveryType(), 900);
  ExpectTheModelSendsWhatTheDriverSends(*server_, GeneratedStatements(kPgClausePieces, 1500, true),
                                        ValuesOfEveryType(), 500);
  ExpectTheModelSendsWhatTheDriverSends(*server_, GeneratedStatements(PgMixedPieces(), 4000, true),
                                        ValuesOfEveryType(), 1500);
}

}  // namespace
}  // namespace kxodbc::testing

// For a few statements it then refuses ("{fn INSERT() (y)}"), the
// PostgreSQL driver asks for a buffer of many gigabytes, and it drops a
// buffer on some of its own errors: the sanitizer build hands it the
// failure a plain one does, and leaves its leaks to it.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
  return "allocator_may_return_null=1";
}
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:psqlodbcw.so\nleak:psqlodbca.so\n";
}
