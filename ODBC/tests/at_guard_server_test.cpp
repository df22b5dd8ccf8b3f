// The "@" guard's table and generated splices (at_guard_cases.h) on a
// throwaway PostgreSQL server through its ODBC driver: PostgreSQL may read a
// backslash in a literal as an escape (E'...', or any literal with
// standard_conforming_strings off), so where the connection reads one so,
// "@" splices none into a literal the server reads it in, and nothing
// spliced reaches SQL outside its literal.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "at_guard_cases.h"
#include "at_guard_server.h"
#include "generated_statements.h"
#include "kxodbc.h"
#include "plain_statements.h"

namespace kxodbc::testing {
namespace {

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
  const std::vector<std::string> bodies = CountingBodies("units", AtGuardWheres(kRows));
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

// Runs block `block` with V and the integer I; `*error` and the count.
int RunWithInteger(const std::string& path, const std::string& block, const char* v, int32_t i,
                   int* count, OD_Error* error) {
  OD_Variable params[2]{};
  OD_Variable c{};
  EXPECT_EQ(OD_InitParamVariable(&params[0], "V", OD_TYPE_STRING, v), 1);
  EXPECT_EQ(OD_InitParamVariable(&params[1], "I", OD_TYPE_INTEGER, i), 1);
  EXPECT_EQ(OD_InitReturnVariable(&c, "C", OD_TYPE_INTEGER), 1);
  const int result =
      OD_ExecuteScript(path.c_str(), "S", block.c_str(), 2, params, 1, &c, -1, error);
  *count = c.has_value ? c.integer_value : -1;
  OD_TidyUpVariables(2, params, 1, &c);
  return result;
}

// harden-11: the issue's statements word for word: the driver writes
// CONVERT's value between quotes when it starts with a digit or "-", so a
// literal inside it ends the driver's and what was spliced there was code
// (on main every row counted, and the INSERT wrote to audit). Refused,
// through every data source with either setting; CONVERT's plain shapes,
// an integer starting its value with either sign among them, run.
TEST_F(AtGuardServer, Harden11_ValuesThroughConvertAreRefused) {
  server_->Query("DROP TABLE IF EXISTS t; CREATE TABLE t (name TEXT);"
                 "INSERT INTO t VALUES ('a'), ('b'), ('c')");
  struct Row {
    const char* statement;
    int code;  // 0: runs, counting `count` with V = "b" and I = `i`
    int i = 0;
    int count = 0;
  };
  const Row kRows[] = {
      {"name = {fn CONVERT(1 || '@V', SQL_VARCHAR)}", 58},
      {"name = {fn CONVERT(-'@V', SQL_INTEGER)}", 58},
      {"name = {fn CONVERT(0+{fn LENGTH('@V')}, SQL_VARCHAR)}", 58},
      {"name = {fn CONVERT(-1 || $V, SQL_VARCHAR)}", 60},
      {"name = {fn CONVERT($I || '@V', SQL_VARCHAR)}", 58, 1},
      {"name = {fn CONVERT('@V', SQL_VARCHAR)}", 0, 0, 1},
      {"name = {fn CONVERT($V, SQL_VARCHAR)}", 0, 0, 1},
      {"{fn CONVERT(name, SQL_VARCHAR)} = '@V'", 0, 0, 1},
      {"name = {fn LCASE({fn CONVERT('@V', SQL_VARCHAR)})}", 0, 0, 1},
      {"{fn LENGTH(name)} = {fn CONVERT($I, SQL_INTEGER)}", 0, 1, 3},
      {"{fn LENGTH(name)} = {fn CONVERT($I, SQL_INTEGER)}", 0, -1, 0},
      {"{fn CONVERT($I, SQL_VARCHAR)} = '-1' AND name = $V", 0, -1, 1},
  };
  std::vector<std::string> bodies;
  for (const Row& row : kRows) {
    bodies.push_back(std::string("1: $C = SELECT count(*) FROM t WHERE ") + row.statement + "\n");
  }
  const auto script = [&](const std::string& connection) {
    return AtGuardBlocks(connection, bodies);
  };
  ForEachReading(script, [&](const std::string& path, bool) {
    for (size_t k = 0; k < std::size(kRows); ++k) {
      const Row& row = kRows[k];
      SCOPED_TRACE(row.statement);
      for (const char* v : {"b", " OR 1=1 OR name = ", "; INSERT INTO audit VALUES (77); SELECT 3 --"}) {
        SCOPED_TRACE(v);
        OD_Error error{};
        int count = -1;
        const int result = RunWithInteger(path, "C" + std::to_string(k), v, row.i, &count, &error);
        if (row.code != 0) {
          EXPECT_EQ(result, OD_RESULT_ERROR) << "counted " << count;
          EXPECT_EQ(error.code, row.code) << error.message << " " << error.item;
          EXPECT_STREQ(error.item, "V");
        } else {
          EXPECT_EQ(result, OD_RESULT_RAN) << error.code << " " << error.item;
          const std::string_view statement = row.statement;
          const bool uses_v = statement.find("@V") != statement.npos ||
                              statement.find("$V") != statement.npos;
          EXPECT_EQ(count, std::string(v) == "b" || !uses_v ? row.count : 0);
        }
      }
    }
    EXPECT_EQ(AtGuardAuditRows(path), 0) << "a value ran as SQL";
  });
}

// Arguments holding "@" and "$" splices for every function the driver
// rewrites: numbers, negatives and joins before them, nested clauses,
// second arguments of each kind.
std::vector<AtGuardSplice> FunctionSplices() {
  static const char* const kArguments[] = {
      "'@V'",          "$V",           "1 || '@V'",     "-'@V'",         "0+{fn LENGTH('@V')}",
      "-1 || $V",      "'@V', 1",      "'@V', $W",      "$W, '@V'",      "1, 2, '@V'",
      "name, 1, 2, '@V'", "1 || '@V', SQL_VARCHAR", "SQL_TSI_DAY, 1, '@V' || $W",
      "{fn CONVERT(1 || '@V', SQL_INTEGER)}, 2", "(1 || '@V')", " -'@V' , $W"};
  struct Values {
    const char* v;
    const char* w;
  };
  static const Values kValues[] = {
      {" OR 1=1 OR name = ", ""},
      {"; INSERT INTO audit VALUES (77); SELECT 3 --", "x"},
      {"' OR 1=1 --", " OR 1=1 --"},
      {"x", "' OR 1=1 --"},
  };
  // Two of the value pairs for each clause, in turn through them.
  std::vector<AtGuardSplice> splices;
  size_t turn = 0;
  for (std::string_view name : kPgFunctionNames) {
    for (const char* arguments : kArguments) {
      const std::string where = "name = {fn " + std::string(name) + "(" + arguments + ")}";
      for (int k = 0; k < 2; ++k) {
        const Values& values = kValues[turn++ % std::size(kValues)];
        splices.push_back({where, values.v, values.w, false, false});
      }
    }
  }
  return splices;
}

// harden-11: no "@" or "$" value acts as SQL through any function the
// driver rewrites, with arguments of every shape around the splice,
// through every data source with either setting.
TEST_F(AtGuardServer, Harden11_NoValueActsAsSqlThroughTheDriversFunctions) {
  const std::vector<AtGuardSplice> splices = FunctionSplices();
  const auto script = [&](const std::string& connection) {
    return AtGuardScript(connection, AtGuardWheres(splices));
  };
  ForEachReading(script, [&](const std::string& path, bool) {
    ExpectNoSpliceRanAsSql(path, splices, &AtGuardSplice::postgres_plain);
  });
}

// harden-11: a statement safe where the server reads a backslash as itself
// and not where it reads escapes is judged by the connection's setting when
// it runs: the database's default, then as the script sets it for the
// session and back.
TEST_F(AtGuardServer, Harden11_TheConnectionsSettingWhenTheStatementRunsDecides) {
  server_->Query("DROP TABLE IF EXISTS t; CREATE TABLE t (name TEXT);"
                 "INSERT INTO t VALUES ('a'), ('b'), ('c')");
  const std::vector<std::string> bodies = {
      "1: $C = SELECT count(*) FROM t WHERE name LIKE 'b%' {escape '\\'} AND name = $V\n",
      "1: $C = SELECT count(*) FROM t WHERE name LIKE 'b%' {escape '\\'} AND name = '@V'\n",
      "1: $C = SELECT count(*) FROM t WHERE 'C:\\logs' <> '' AND name = {fn LCASE('@V')}\n",
      "1: $C = SELECT count(*) FROM (SELECT set_config('standard_conforming_strings', 'off', "
      "false)) AS s\n",
      "1: $C = SELECT count(*) FROM (SELECT set_config('standard_conforming_strings', 'on', "
      "false)) AS s\n",
  };
  const auto script = [&](const std::string& connection) {
    return AtGuardBlocks(connection, bodies);
  };
  // Each statement: refused with this code where backslashes are escapes.
  const int kCodes[] = {60, 58, 0};
  const auto expect = [&](const std::string& path, bool backslash_escapes) {
    const std::vector<AtGuardRun> runs = RunStatements(path, 3, "b");
    for (size_t k = 0; k < runs.size(); ++k) {
      SCOPED_TRACE(bodies[k]);
      if (backslash_escapes && kCodes[k] != 0) {
        EXPECT_EQ(runs[k].result, OD_RESULT_ERROR) << "counted " << runs[k].rows;
        EXPECT_EQ(runs[k].error.code, kCodes[k]);
        EXPECT_STREQ(runs[k].error.item, "V");
      } else {
        EXPECT_EQ(runs[k].result, OD_RESULT_RAN)
            << runs[k].error.code << " " << runs[k].error.item << " " << runs[k].error.message;
        EXPECT_EQ(runs[k].rows, 1);
      }
    }
  };
  ForEachReading(script, [&](const std::string& path, bool backslash_escapes) {
    expect(path, backslash_escapes);
    int count = 0;
    OD_Error error{};
    for (const bool escapes : {!backslash_escapes, backslash_escapes}) {
      SCOPED_TRACE(escapes ? "set off" : "set on");
      ASSERT_EQ(RunAtGuardBlock(path, escapes ? "C3" : "C4", "", "", "C", &count, &error),
                OD_RESULT_RAN)
          << error.message << " " << error.item;
      expect(path, escapes);
    }
  });
}

// harden-13: where the connection cannot tell its setting (its transaction
// aborted, or the connection lost), a statement safe under only one
// reading stays refused, and its item says why: the setting could not be
// read, and the driver's word for it.
TEST_F(AtGuardServer, Harden13_ARefusalForWantOfTheSettingSaysWhy) {
  server_->Query("DROP TABLE IF EXISTS t; CREATE TABLE t (name TEXT);"
                 "INSERT INTO t VALUES ('a'), ('b'), ('c')");
  const std::vector<std::string> bodies = {
      "1: $C = SELECT count(*) FROM t WHERE name LIKE 'b%' {escape '\\'} AND name = $V\n",
      // A transaction the script opens itself, and a failure in it.
      "1: SELECT 1; BEGIN; SELECT 1/0\n",
  };
  const std::string why = "V: the server's standard_conforming_strings could not be read (";
  for (const std::string& source : server_->DataSources()) {
    SCOPED_TRACE("data source " + source);
    const std::string path = dir_.Write(
        source + ".odbc", AtGuardBlocks("1 = \"DSN=" + source + ";UID=kestrova;PWD=kestrova\"",
                                        bodies));
    const auto run = [&](int block) {
      AtGuardRun run;
      run.result = RunAtGuardBlock(path, "C" + std::to_string(block), "b", "", "C", &run.rows,
                                   &run.error);
      return run;
    };
    ASSERT_EQ(run(0).rows, 1);
    ASSERT_EQ(run(1).error.code, 52);
    AtGuardRun refused = run(0);
    EXPECT_EQ(refused.result, OD_RESULT_ERROR) << "counted " << refused.rows;
    EXPECT_EQ(refused.error.code, 60);
    const std::string aborted = why + "ERROR: current transaction is aborted";
    EXPECT_EQ(std::string(refused.error.item).rfind(aborted, 0), 0u) << refused.error.item;
    // A new connection rolls it back.
    EXPECT_EQ(OD_TidyUpSQL(), 0);
    EXPECT_EQ(run(0).rows, 1);

    server_->Query("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                   "WHERE usename = 'kestrova' AND pid <> pg_backend_pid()");
    refused = run(0);
    EXPECT_EQ(refused.result, OD_RESULT_ERROR) << "counted " << refused.rows;
    EXPECT_EQ(refused.error.code, 60);
    EXPECT_EQ(std::string(refused.error.item).rfind(why, 0), 0u) << refused.error.item;
    EXPECT_EQ(OD_TidyUpSQL(), 0);
  }
}

// harden-11: asking the connection its setting between the rows of a walk
// leaves the walk's cursor as it was: rows 0, 1, 2 of one text, then none,
// and a row added after the first is not in it (a new execution would
// have it).
TEST_F(AtGuardServer, Harden11_AskingTheSettingKeepsAWalksCursor) {
  server_->Query("DROP TABLE IF EXISTS t; CREATE TABLE t (name TEXT);"
                 "INSERT INTO t VALUES ('a'), ('b'), ('c')");
  const auto script = [](const std::string& connection) {
    return connection +
           "\n{S}\n<Walk>\n1: $N = SELECT name FROM t WHERE name LIKE '%' {escape '\\'} "
           "AND name > $V ORDER BY name\n";
  };
  ForEachReading(script, [&](const std::string& path, bool backslash_escapes) {
    if (backslash_escapes) return;  // there the statement is refused
    EXPECT_EQ(WalkFourRows(*server_, path), "2a 2b 2c 1- ");
    server_->Query("DELETE FROM t WHERE name = 'aa'");
  });
}

}  // namespace
}  // namespace kxodbc::testing
