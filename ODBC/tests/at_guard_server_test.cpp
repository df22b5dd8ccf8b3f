// The "@" guard's table and generated splices (at_guard_cases.h) on a
// throwaway PostgreSQL server through its ODBC driver: PostgreSQL may read a
// backslash in a literal as an escape (E'...', or any literal with
// standard_conforming_strings off), so where the connection reads one so,
// "@" splices none into a literal the server reads it in, and nothing
// spliced reaches SQL outside its literal.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <sql.h>
#include <sqlext.h>

#include <fstream>
#include <map>

#include "at_guard_cases.h"
#include "generated_statements.h"
#include "plain_statements.h"
#include "pg_driver_model.h"
#include "kxodbc.h"
#include "ktest/postgres_server.h"
#include "ktest/temp_dir.h"

namespace kxodbc::testing {
namespace {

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

  static inline std::unique_ptr<ktest::PostgresServer> server_;
  static inline bool created_ = false;
  ktest::TempDir dir_;
};

TEST_F(AtGuardServer, HardenFour_AtGuardOnPostgresql) {
  const auto script = [](const std::string& connection) {
    return AtGuardScript(connection, AtGuardWheres(kAtGuardCases));
  };
  ForEachReading(script, [&](const std::string& path, bool backslash_escapes) {
    int audit_rows = -1;
    for (size_t i = 0; i < std::size(kAtGuardCases); ++i) {
      const AtGuardCase& c = kAtGuardCases[i];
      SCOPED_TRACE(c.why);
      ExpectAtGuardOutcome(c.Postgres(backslash_escapes),
                           RunAtGuardCase(path, i, c.value, c.w, &audit_rows));
    }
  });
}

// harden-8: whatever the script's text around "@" holds, no value runs as
// SQL on PostgreSQL with either reading of a backslash, and a whole literal
// without a backslash takes any value without one.
TEST_F(AtGuardServer, HardenEight_GeneratedSplicesOnPostgresql) {
  const std::vector<AtGuardSplice> splices = AtGuardSplices();
  const auto script = [&](const std::string& connection) {
    return AtGuardScript(connection, AtGuardWheres(splices));
  };
  ForEachReading(script, [&](const std::string& path, bool) {
    ExpectNoSpliceRanAsSql(path, splices, &AtGuardSplice::postgres_plain);
  });
}

// harden-9: the same splices through the PostgreSQL driver, which reads
// comments as the server does but takes "/*/" for a whole one: no value
// runs as SQL, as a query or as an UPDATE, with either reading of a
// backslash; away from "/*/", any value runs, braces included.
TEST_F(AtGuardServer, Harden9_GeneratedEscapeClauseSplicesOnPostgresql) {
  const std::vector<AtGuardSplice> splices = AtGuardEscapeSplices();
  const auto script = [&](const std::string& connection) {
    return AtGuardBlocks(connection, AtGuardSpliceBodies(splices));
  };
  ForEachReading(script, [&](const std::string& path, bool) {
    ExpectNoSpliceRanAsSql(path, splices, &AtGuardSplice::postgres_plain);
  });
  EXPECT_EQ(server_->Query("SELECT string_agg(n::text, ',' ORDER BY n) FROM people"),
            std::vector<std::string>{"1,2,3,4"});
}

// harden-10: the same splices inside clauses whose word starts with d or
// t, which the PostgreSQL driver takes as they stand up to the first "}":
// no value runs as SQL through any data source with either reading of a
// backslash.
TEST_F(AtGuardServer, Harden10_GeneratedLiteralClauseSplicesOnPostgresql) {
  const std::vector<AtGuardSplice> splices = AtGuardLiteralClauseSplices();
  const auto script = [&](const std::string& connection) {
    return AtGuardBlocks(connection, AtGuardSpliceBodies(splices));
  };
  ForEachReading(script, [&](const std::string& path, bool) {
    ExpectNoSpliceRanAsSql(path, splices, &AtGuardSplice::postgres_plain);
  });
}

// harden-11: statements a station writes, with comments holding braces,
// quotes and backslashes, {escape '\'} and literals with backslashes beside
// "@" and "$" splices, run through every data source as they did before
// harden-10 (there, a backslash in the script's literal refused them),
// each where the connection's reading of a backslash takes it; hostile
// values are refused or stay text.
TEST_F(AtGuardServer, Harden11_PlainStatementsRunOnPostgresql) {
  const std::vector<PlainStatement> statements = PlainStatements();
  const auto script = [&](const std::string& connection) {
    return AtGuardScript(connection, PlainStatementWheres(statements));
  };
  ForEachReading(script, [&](const std::string& path, bool backslash_escapes) {
    ExpectPlainStatementsRun(path, statements, [&](const PlainStatement& s) {
      return s.escaping || !backslash_escapes;
    });
  });
}

// Runs each statement as block <C0>, <C1>, ... counting into $C, with V
// given; the results in order.
std::vector<AtGuardRun> RunStatements(const std::string& path, size_t count, const char* v) {
  std::vector<AtGuardRun> runs;
  for (size_t i = 0; i < count; ++i) {
    AtGuardRun run;
    run.result = RunAtGuardBlock(path, "C" + std::to_string(i), v, "", "C", &run.rows, &run.error);
    run.counted = run.rows >= 0;
    runs.push_back(run);
  }
  return runs;
}

// harden-10: the issue's statement word for word: the driver takes only an
// upper-case E'...' for a literal reading backslash escapes, the server a
// lower-case one too, so where the driver writes the value in, it landed
// in what the server reads as code and every row was counted. A "$" the
// server reads inside a literal is never a parameter: refused, through
// every data source, as with E'...'.
TEST_F(AtGuardServer, Harden10_AParameterTheServerReadsInALiteralIsRefused) {
  server_->Query("DROP TABLE IF EXISTS t; CREATE TABLE t (name TEXT);"
                 "INSERT INTO t VALUES ('a'), ('b'), ('c')");
  const std::vector<std::string> bodies = {
      "1: $C = SELECT count(*) FROM t WHERE name = e'\\' OR name = $V --'\n",
      "1: $C = SELECT count(*) FROM t WHERE name = E'\\' OR name = $V --'\n",
  };
  const auto script = [&](const std::string& connection) {
    return AtGuardBlocks(connection, bodies);
  };
  ForEachReading(script, [&](const std::string& path, bool) {
    for (const AtGuardRun& run : RunStatements(path, bodies.size(), " OR 1=1 --")) {
      EXPECT_EQ(run.result, OD_RESULT_ERROR) << "counted " << run.rows;
      EXPECT_EQ(run.error.code, 60) << run.error.message << " " << run.error.item;
      EXPECT_STREQ(run.error.item, "V");
    }
  });
}

// harden-10: statements a station's exchange script writes, with escape
// clauses, run through every data source as they did before harden-9: a
// brace is judged on both the neighbours it leaves, and a blank after "{"
// as the driver reads it.
TEST_F(AtGuardServer, Harden10_PlainStatementsWithEscapeClausesRun) {
  server_->Query("DROP TABLE IF EXISTS units;"
                 "CREATE TABLE units (imei TEXT, received DATE, name TEXT);"
                 "INSERT INTO units VALUES ('35', CURRENT_DATE - 2, 'a'),"
                 "  ('35', CURRENT_DATE - 30, 'bb'), ('36', CURRENT_DATE - 1, 'c')");
  struct Row {
    const char* where;
    int want;
  };
  const Row kRows[] = {
      {"received > {fn CURDATE()}-7 AND imei = $V", 1},
      {"received>{fn CURDATE()}-7 AND imei='@V'", 1},
      {"{fn LENGTH(name)}*2 = 2 AND imei = $V", 1},
      {"{fn LENGTH(name)}-1 = 1 AND imei = $V", 1},
      {"{fn LENGTH(name)}/1 = 2 AND imei = $V", 1},
      {"{fn LENGTH(name)}%2 = 1 AND imei = $V", 1},
      {"{fn LENGTH(name)}::int = 1 AND imei = $V", 1},
      {"{ fn LENGTH(name)} = 1 AND imei = $V", 1},
      {"received > {d '2000-12-01'}::date AND imei = $V", 2},
      {"'2024-01-02'<{d '2025-01-01'}AND imei = $V", 2},
  };
  std::vector<std::string> bodies;
  for (const Row& row : kRows) {
    bodies.push_back(std::string("1: $C = SELECT count(*) FROM units WHERE ") + row.where + "\n");
  }
  const auto script = [&](const std::string& connection) {
    return AtGuardBlocks(connection, bodies);
  };
  ForEachReading(script, [&](const std::string& path, bool) {
    const std::vector<AtGuardRun> runs = RunStatements(path, bodies.size(), "35");
    for (size_t i = 0; i < runs.size(); ++i) {
      SCOPED_TRACE(kRows[i].where);
      EXPECT_EQ(runs[i].result, OD_RESULT_RAN)
          << runs[i].error.code << " " << runs[i].error.message << " " << runs[i].error.item;
      EXPECT_EQ(runs[i].rows, kRows[i].want);
    }
  });
}

// A parameter bound as the library binds one of its type.
struct BoundValue {
  PgValue kind;
  std::string text;  // kText
  SQLINTEGER integer = 0;
  double real = 0;
  SQL_TIMESTAMP_STRUCT timestamp{2026, 12, 14, 9, 30, 5, 0};

  // As the driver writes it in.
  std::string Written(bool backslash_escapes) const {
    const std::string quote = backslash_escapes ? "E'" : "'";
    switch (kind) {
      case PgValue::kText: {
        std::string out = quote;
        for (char c : text) {
          if (c == '\'' || (c == '\\' && backslash_escapes)) out.push_back(c);
          out.push_back(c);
        }
        return out + "'";
      }
      case PgValue::kInteger:
      case PgValue::kNegativeInteger:
        return integer < 0 ? "(" + std::to_string(integer) + ")" : std::to_string(integer);
      case PgValue::kReal: return quote + "2.5'::float8";
      case PgValue::kTimestamp: return quote + "2026-12-14 09:30:05'::timestamp";
    }
    return {};
  }
};

std::vector<BoundValue> TextValues(size_t count) {
  return std::vector<BoundValue>(count, BoundValue{PgValue::kText, "v"});
}

// Values of every type the library binds, each written in its own way.
// (A text holding a quote makes the driver ask the server to parse the
// statement with "$n" first, which the log shows in place of the text when
// that fails.)
std::vector<BoundValue> ValuesOfEveryType() {
  std::vector<BoundValue> values = {
      {PgValue::kText, "v"},      {PgValue::kInteger, "", 5},  {PgValue::kNegativeInteger, "", -7},
      {PgValue::kReal, "", 0, 2.5}, {PgValue::kTimestamp, ""},  {PgValue::kText, "w"},
      {PgValue::kText, "a\\b"},   {PgValue::kInteger, "", 0}};
  return values;
}

// The model's text with each parameter's value as the driver writes it
// in, or "<refused>".
std::string ModelSends(const std::string& text, const std::vector<BoundValue>& values,
                       bool backslash_escapes) {
  PgWriting writing{backslash_escapes, {}};
  for (const BoundValue& v : values) writing.values.push_back(v.kind);
  const PgDriverText sent = RewriteAsPostgresDriver(Trace(text, {}), writing);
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
// `values` bound as the library binds them; what the server's log shows
// it got, by the number after "SELECT ", logged as a statement or, when
// the server could not parse it, with its error.
std::map<size_t, std::string> SentThroughTheDriver(const ktest::PostgresServer& server,
                                                   const std::vector<std::string>& statements,
                                                   std::vector<BoundValue> values) {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  EXPECT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)));
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  EXPECT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc)));
  std::string source = "kestrova_client", user = "kestrova";
  EXPECT_TRUE(SQL_SUCCEEDED(SQLConnect(dbc, reinterpret_cast<SQLCHAR*>(source.data()), SQL_NTS,
                                       reinterpret_cast<SQLCHAR*>(user.data()), SQL_NTS,
                                       reinterpret_cast<SQLCHAR*>(user.data()), SQL_NTS)));
  for (std::string text : statements) {
    SQLHSTMT statement = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &statement))) break;
    SQLUSMALLINT number = 0;
    for (BoundValue& v : values) {
      ++number;
      switch (v.kind) {
        case PgValue::kText:
          SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                           v.text.size() + 1, 0, v.text.data(),
                           static_cast<SQLLEN>(v.text.size() + 1), nullptr);
          break;
        case PgValue::kInteger:
        case PgValue::kNegativeInteger:
          SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                           &v.integer, 0, nullptr);
          break;
        case PgValue::kReal:
          SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 6,
                           &v.real, 0, nullptr);
          break;
        case PgValue::kTimestamp:
          SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP,
                           SQL_TYPE_TIMESTAMP, 0, 0, &v.timestamp, 0, nullptr);
          break;
      }
    }
    SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
  }
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);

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
    const std::map<size_t, std::string> logged = SentThroughTheDriver(server, statements, values);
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
  ExpectTheModelSendsWhatTheDriverSends(*server_, GeneratedStatements(kPgMixedPieces, 4000, true),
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
