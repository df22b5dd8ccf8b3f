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

}  // namespace
}  // namespace kxodbc::testing
