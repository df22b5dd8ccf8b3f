// Blocks of statements: body text and the caller's variables in; the run's
// result, its error record, the variables' values and the statements handed
// to the executor out. The body starts on line 3 of the file ({S}, <B>).
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <span>
#include <string>
#include <vector>

#include "error_text.h"
#include "fakes.h"

namespace kxodbc {
namespace {

using testing::BlockRunner;
using testing::Param;
using testing::Return;
using Answer = testing::ScriptedExecutor::Answer;

const std::string kLong504(504, 'L');

void AddCallerVariables(BlockRunner* run) {
  run->params.push_back(Param("pi", int32_t{7}));
  run->params.push_back(Param("pr", 2.5));
  run->params.push_back(Param("ps", "abc"));
  OD_Variable pt = Param("pt", int32_t{-1});
  pt.type = OD_TYPE_TIMESTAMP;
  pt.timestamp_value = {2026, 12, 14, 9, 30, 0, 0};
  run->params.push_back(pt);
  run->params.push_back(Param("pk", "O'Brien"));
  run->params.push_back(Param("pj", "x; DROP TABLE t"));
  run->params.push_back(Param("pd", "1abc"));
  run->params.push_back(Param("pe", ""));
  run->params.push_back(Param("pl", kLong504.c_str()));
  run->params.push_back(Param("row", int32_t{4}));
  run->returns.push_back(Return("ri", OD_TYPE_INTEGER));
  run->returns.push_back(Return("rr", OD_TYPE_REAL));
  run->returns.push_back(Return("rs", OD_TYPE_STRING));
  run->returns.push_back(Return("rt", OD_TYPE_TIMESTAMP));
}

std::string Value(const OD_Variable& v) {
  if (!v.has_value) return "-";
  switch (v.type) {
    case OD_TYPE_INTEGER: return std::to_string(v.integer_value);
    case OD_TYPE_REAL: {
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, "%g", v.real_value);
      return buffer;
    }
    case OD_TYPE_STRING: return "'" + std::string(StringOf(v)) + "'";
    default: return "ts";
  }
}

std::string Values(BlockRunner& run) {
  return "pi=" + Value(*run.Find("pi")) + " ri=" + Value(*run.Find("ri")) +
         " rr=" + Value(*run.Find("rr")) + " rs=" + Value(*run.Find("rs"));
}

std::string Join(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ",") + n;
  return out;
}

std::string Calls(const BlockRunner& run) {
  std::string out;
  for (const testing::ExecutedCall& c : run.executor.calls) {
    if (!out.empty()) out += "; ";
    out += std::to_string(c.connection) + "|" + c.text + "|" + Join(c.results) + "|" +
           Join(c.parameters) + "|" + std::to_string(c.row);
  }
  return out;
}

// Runs `sql` as the block's one statement line. `want` is the statement
// handed on, with `parameters` bound, or a refusal: its code, a blank and
// the variable refused ("58 pk").
void ExpectHandedOnOrRefused(BlockRunner& run, const char* sql, const std::string& want,
                             const std::string& parameters = "") {
  const RunResult got = run.RunBody(std::string("1: ") + sql + "\n");
  const bool refused = want.size() > 3 && std::isdigit(static_cast<unsigned char>(want[0])) &&
                       std::isdigit(static_cast<unsigned char>(want[1])) && want[2] == ' ';
  if (refused) {
    EXPECT_EQ(got, kRunError);
    EXPECT_EQ(run.error.code, std::stoi(want.substr(0, 2)));
    EXPECT_EQ(run.error.item, want.substr(3));
    EXPECT_EQ(Calls(run), "");
  } else {
    EXPECT_EQ(got, kRanStatements) << run.error.code << " " << run.error.item;
    EXPECT_EQ(Calls(run), "1|" + want + "||" + parameters + "|0");
  }
}

struct Case {
  const char* why;
  std::string body;
  RunResult want;
  int code = 0;
  int line = 0;
  int column = 0;
  std::string item = {};
  const char* values = nullptr;  // checked when given
  std::string calls = "";        // the executor's calls
  std::vector<Answer> answers = {};
  int row_argument = -1;
};

void Check(const Case& c) {
  SCOPED_TRACE(c.why);
  BlockRunner run;
  AddCallerVariables(&run);
  run.row_argument = c.row_argument;
  run.executor.answers.assign(c.answers.begin(), c.answers.end());
  EXPECT_EQ(run.RunBody(c.body), c.want);
  EXPECT_EQ(run.error.code, c.code) << run.error.message;
  if (c.code != 0) {
    EXPECT_EQ(run.error.line, c.line);
    EXPECT_EQ(run.error.column, c.column);
    EXPECT_EQ(run.error.item, c.item);
    EXPECT_STREQ(run.error.message, ErrorText(c.code));
  }
  if (c.values != nullptr) {
    EXPECT_EQ(Values(run), c.values);
  }
  EXPECT_EQ(Calls(run), c.calls);
}

TEST(Assignments, ValuesAndTypeRules) {
  const Case kCases[] = {
      {"integer division toward zero", "$ri = 7 / 2\n", kRanStatements, 0, 0, 0, "",
       "pi=7 ri=3 rr=- rs=-"},
      {"negative division toward zero", "$ri = -7 / 2\n", kRanStatements, 0, 0, 0, "",
       "pi=7 ri=-3 rr=- rs=-"},
      {"sum, difference, product", "$ri = 3 * 4\n$pi = $pi - $ri\n$ri = $ri + 1", kRanStatements,
       0, 0, 0, "", "pi=-5 ri=13 rr=- rs=-"},
      {"reals", "$rr = 1.5 * 2.0\n$rr = $rr / 4.0\n$rr = $pr - $rr", kRanStatements, 0, 0, 0, "",
       "pi=7 ri=- rr=1.75 rs=-"},
      {"strings joined with +", "$rs = 'ab' + 'cd'", kRanStatements, 0, 0, 0, "",
       "pi=7 ri=- rr=- rs='abcd'"},
      {"variable to variable", "$rs = $ps\n$rs = $rs + $ps", kRanStatements, 0, 0, 0, "",
       "pi=7 ri=- rr=- rs='abcabc'"},
      {"a local takes the type of its first value", "$x = 'a'\n$x = $x + 'b'\n$rs = $x",
       kRanStatements, 0, 0, 0, "", "pi=7 ri=- rr=- rs='ab'"},
      {"comment after the value", "$ri = 1 `note", kRanStatements, 0, 0, 0, "",
       "pi=7 ri=1 rr=- rs=-"},
      {"strings joined with - (19)", "$rs = 'ab' - 'cd'", kRunError, 19, 3, 18},
      {"real plus integer (16)", "$rr = 1.5 + 1", kRunError, 16, 3, 14},
      {"local string then integer (16)", "$x = 'a'\n$x = 1\n", kRunError, 16, 5, 1, "x"},
      {"string into an integer return (16)", "$ri = 'a'", kRunError, 16, 3, 10, "ri"},
      {"a timestamp accepts no assignment (16)", "$pt = 1", kRunError, 16, 3, 8, "pt"},
      {"two operators (6)", "$ri = 1 + 2 + 3", kRunError, 6, 3, 14, "",
       "pi=7 ri=3 rr=- rs=-"},
      {"value, minus-digit without blank (6)", "$ri = 5 -3", kRunError, 6, 3, 11, "",
       "pi=7 ri=5 rr=- rs=-"},
      {"more after the value (6)", "$ri = 1 ]", kRunError, 6, 3, 10},
      {"= missing (37)", "$ri 5", kRunError, 37, 3, 6},
      {"no value (39)", "$ri =\n", kRunError, 39, 4, 1},
      {"no value at the end of the file (39)", "$ri =", kRunError, 39, 3, 6},
      {"open literal at the end of the file is no value (39)", "$ri = 'abc", kRunError, 39, 3,
       11},
      {"operator without first value (3)", "$ri = NULL + 1", kRunError, 3, -1, -1, "varact"},
      {"an operator is no first value (39)", "$ri = + 1", kRunError, 39, 3, 10},
      {"token error as value (43)", "$ri = #", kRunError, 43, 3, 7},
      {"token error as second value (43)", "$ri = 1 + #", kRunError, 43, 3, 11},
      {"unknown value variable (13)", "$ri = $nosuch", kRunError, 13, 3, 14, "nosuch"},
      {"value without a value (23)", "$ri = $rs", kRunError, 23, 3, 10, "rs"},
      {"untyped local as value (22)", "1: $y = SELECT a\n$ri = $y", kRunError, 22, 4, 9, "y",
       nullptr, "1|SELECT a|y||0"},
      {"untyped local as second value (13)", "1: $y = SELECT a\n$ri = 1 + $y", kRunError, 13,
       4, 13, "y", nullptr, "1|SELECT a|y||0"},
      {"second value without a value (13)", "$ri = 1 + $ri", kRunError, 13, 3, 14, "ri"},
      {"timestamp as value (3)", "$ri = $pt", kRunError, 3, -1, -1, "varact"},
  };
  for (const Case& c : kCases) Check(c);
}

TEST(Assignments, Issue27_IntegerArithmeticNeverTraps) {
  const Case kCases[] = {
      {"division by zero (57)", "$ri = 1 / 0", kRunError, 57, 3, 12, "",
       "pi=7 ri=- rr=- rs=-"},
      {"division by a zero variable (57)", "$ri = 0\n$pi = $pi / $ri", kRunError, 57, 4, 16, "",
       "pi=7 ri=0 rr=- rs=-"},
      {"smallest integer / -1 wraps", "$ri = -2147483648 / -1", kRanStatements, 0, 0, 0, "",
       "pi=7 ri=-2147483648 rr=- rs=-"},
      {"+ wraps", "$ri = 2147483647 + 1", kRanStatements, 0, 0, 0, "",
       "pi=7 ri=-2147483648 rr=- rs=-"},
      {"- wraps", "$ri = -2147483648 - 1", kRanStatements, 0, 0, 0, "",
       "pi=7 ri=2147483647 rr=- rs=-"},
      {"* wraps", "$ri = 65536 * 65537", kRanStatements, 0, 0, 0, "",
       "pi=7 ri=65536 rr=- rs=-"},
  };
  for (const Case& c : kCases) Check(c);
}

TEST(SqlStatements, FormsAndSubstitution) {
  const Case kCases[] = {
      {"without result variables", "1: SELECT a FROM t", kRanStatements, 0, 0, 0, "", nullptr,
       "1|SELECT a FROM t|||0"},
      {"result variables and parameters",
       "2 : $a , $ri= SELECT x, y FROM t WHERE k = $pi AND n = $ps", kRanStatements, 0, 0, 0,
       "", nullptr, "2|SELECT x, y FROM t WHERE k = ? AND n = ?|a,ri|pi,ps|0"},
      {"negative index, blanks kept, backquote is text", "-1:UPDATE t SET a = 'x`y'  ",
       kRanStatements, 0, 0, 0, "", nullptr, "-1|UPDATE t SET a = 'x`y'  |||0"},
      {"@ inside a quoted literal is substituted", "1: SELECT '@ps'", kRanStatements, 0, 0, 0,
       "", nullptr, "1|SELECT 'abc'|||0"},
      {"@ identifier outside a literal", "1: SELECT @ps FROM t", kRanStatements, 0, 0, 0, "",
       nullptr, "1|SELECT abc FROM t|||0"},
      {"a return without value may be a parameter", "1: INSERT $ri", kRanStatements, 0, 0, 0,
       "", nullptr, "1|INSERT ?||ri|0"},
      {"SQL text without index is skipped whole", "SELECT $nosuch\n$ri = 1", kRanStatements, 0,
       0, 0, "", "pi=7 ri=1 rr=- rs=-"},
      {"row argument", "1: SELECT a", kRanStatements, 0, 0, 0, "", nullptr, "1|SELECT a|||4",
       {}, 9},
      {"row argument past the end takes the last", "1: SELECT a", kRanStatements, 0, 0, 0, "",
       nullptr, "1|SELECT a|||4", {}, 99},
      {"row variable read at each statement", "$row = -1\n1: SELECT a", kRanStatements, 0, 0, 0,
       "", nullptr, "1|SELECT a|||-1", {}, 9},
      {"colon missing (38)", "1 SELECT a", kRunError, 38, 3, 3},
      {"extra comma (45)", "1: $a, = SELECT a", kRunError, 45, 3, 9},
      {"list without = (37)", "1: $a SELECT a", kRunError, 37, 3, 7},
      {"no SQL after = (40)", "1: $a = 5", kRunError, 40, 3, 10},
      {"no SQL after : (40)", "1: 5", kRunError, 40, 3, 5},
      {"unknown variable in SQL (12)", "1: SELECT $nosuch", kRunError, 12, 3, 18, "nosuch"},
      {"@ of an unknown name in a literal (12)", "1: SELECT '@nosuch'", kRunError, 12, 3, 19,
       "nosuch"},
      {"mark without a letter (9)", "1: SELECT @ x", kRunError, 9, 3, 12},
      {"untyped local as $ (10)", "1: $y = SELECT a\n1: SELECT $y", kRunError, 10, 4, 13, "y",
       nullptr, "1|SELECT a|y||0"},
      {"@ of a string without value (10)", "1: SELECT @rs", kRunError, 10, 3, 14, "rs"},
      {"@ of an integer (16)", "1: SELECT @pi", kRunError, 16, 3, 14, "pi"},
      {"query without row ends the run (1)", "1: SELECT a\n$ri = 1", kNoRow, 0, 0, 0, "",
       "pi=7 ri=- rr=- rs=-", "1|SELECT a|||0", {Answer{ExecuteResult::kNoRow}}},
      {"executor error at the statement's line end", "1: SELECT a  \n$ri = 1", kRunError, 52,
       3, 14, "", "pi=7 ri=- rr=- rs=-", "1|SELECT a  |||0",
       {Answer{ExecuteResult::kError, 52}}},
      {"executor's code 3 keeps its position", "1: SELECT a", kRunError, 3, -1, -1, "", nullptr,
       "1|SELECT a|||0", {Answer{ExecuteResult::kError, 3}}},
      {"fetched values reach the returns", "1: $ri = SELECT a\n$ri = $ri + 1", kRanStatements, 0,
       0, 0, "", "pi=7 ri=42 rr=- rs=-", "1|SELECT a|ri||0",
       {Answer{ExecuteResult::kDone, 0, [](const SqlStatement& s) {
                 s.results[0]->integer_value = 41;
                 s.results[0]->has_value = 1;
               }}}},
  };
  for (const Case& c : kCases) Check(c);
}

TEST(SqlStatements, Issue27_AtSubstitutionCannotBuildSql) {
  const Case kCases[] = {
      {"text with blanks and ; (58)", "1: SELECT @pj FROM t", kRunError, 58, 3, 14, "pj"},
      {"text starting with a digit (58)", "1: SELECT @pd", kRunError, 58, 3, 14, "pd"},
      {"empty text (58)", "1: SELECT @pe", kRunError, 58, 3, 14, "pe"},
      {"quotes doubled inside a literal", "1: SELECT a FROM t WHERE n = '@pk'", kRanStatements,
       0, 0, 0, "", nullptr, "1|SELECT a FROM t WHERE n = 'O''Brien'|||0"},
      {"any text inside a literal", "1: SELECT '@pj', @ps", kRanStatements, 0, 0, 0, "",
       nullptr, "1|SELECT 'x; DROP TABLE t', abc|||0"},
      {"SQL's own doubled quote keeps the literal", "1: SELECT 'it''s @pk'", kRanStatements, 0,
       0, 0, "", nullptr, "1|SELECT 'it''s O''Brien'|||0"},
  };
  for (const Case& c : kCases) Check(c);
}

// An apostrophe that opens no literal (in a quoted name, in a comment) must
// not make the "@" after it pass for one; a literal's own marks are text.
TEST(SqlStatements, HardenTwo_AtGuardReadsQuotesAndCommentsAsSqlDoes) {
  const Case kCases[] = {
      {"apostrophe in a double-quoted name (58)", "1: SELECT a FROM t WHERE \"it's\" <> @pj",
       kRunError, 58, 3, 39, "pj"},
      {"apostrophe in a backquoted name (58)", "1: SELECT `it's` <> @pj", kRunError, 58, 3, 24,
       "pj"},
      {"apostrophe in a bracketed name (58)", "1: SELECT [it's] <> @pj", kRunError, 58, 3, 24,
       "pj"},
      {"doubled ] keeps the name open (58)", "1: SELECT [a]]'b] <> @pj", kRunError, 58, 3, 25,
       "pj"},
      {"apostrophe in a block comment (58)", "1: SELECT a /* it's */ FROM t WHERE @pj",
       kRunError, 58, 3, 40, "pj"},
      {"apostrophe in a line comment (58)", "1: SELECT a FROM t -- it's @pj", kRunError, 58, 3,
       31, "pj"},
      {"'/*/' opens no literal after it (58)", "1: SELECT /*/ it's */ @pj", kRunError, 58, 3, 26,
       "pj"},
      {"an identifier in a quoted name's place", "1: SELECT \"it's\" <> @ps, [its], '@pk'",
       kRanStatements, 0, 0, 0, "", nullptr,
       "1|SELECT \"it's\" <> abc, [its], 'O''Brien'|||0"},
      {"doubled quotes inside names", "1: SELECT \"a\"\"b\", `c``d`, '@pk'", kRanStatements, 0,
       0, 0, "", nullptr, "1|SELECT \"a\"\"b\", `c``d`, 'O''Brien'|||0"},
      {"quote and comment marks inside a literal are text",
       "1: SELECT '\"', '--', '/*', '[', '@pk'", kRanStatements, 0, 0, 0, "", nullptr,
       "1|SELECT '\"', '--', '/*', '[', 'O''Brien'|||0"},
      {"a block comment ends at */", "1: SELECT /* it's */ '@pk'", kRanStatements, 0, 0, 0, "",
       nullptr, "1|SELECT /* it's */ 'O''Brien'|||0"},
      {"a minus and a slash start no comment", "1: SELECT 1-2/3, '@pk'", kRanStatements, 0, 0,
       0, "", nullptr, "1|SELECT 1-2/3, 'O''Brien'|||0"},
      // Where databases read the text differently, "@" takes identifiers only.
      {"backslash before a quote in a literal (58)", "1: SELECT 'a\\' , '@pj'", kRunError, 58,
       3, 22, "pj"},
      {"# in code (58)", "1: SELECT a # it's @pj", kRunError, 58, 3, 23, "pj"},
      {"a comment opened inside a comment (58)", "1: SELECT /* /* */ it's */ @pj", kRunError,
       58, 3, 31, "pj"},
  };
  for (const Case& c : kCases) Check(c);
}

// Where the database may read a backslash as an escape, and where
// databases read the text differently, no literal is trusted from there on:
// "@" takes identifiers only. Each row: the statement handed on, or "58 "
// and the refused name, where a backslash may be an escape and where it is
// text.
TEST(SqlStatements, HardenEight_AtGuardTrustsNoLiteralWhereReadingsPart) {
  struct Row {
    const char* why;
    const char* sql;
    const char* escapes;
    const char* text;
  };
  const Row kRows[] = {
      {"backslash before @ in a literal", "SELECT 'C:\\data\\@pk'", "58 pk",
       "SELECT 'C:\\data\\O''Brien'"},
      {"backslash before @ in an escape literal", "SELECT E'C:\\data\\@pe'", "58 pe",
       "SELECT E'C:\\data\\'"},
      {"an identifier after it, then a literal", "SELECT 'C:\\data\\@ps', '@pk'", "58 pk",
       "SELECT 'C:\\data\\abc', 'O''Brien'"},
      {"backslash in an earlier literal", "SELECT 'a\\b', '@pk'", "58 pk",
       "SELECT 'a\\b', 'O''Brien'"},
      {"backslash after @: the splice before it stands", "SELECT '@pk\\x', '@pj'", "58 pj",
       "SELECT 'O''Brien\\x', 'x; DROP TABLE t'"},
      {"backslash in a double-quoted name", "SELECT \"a\\\" , '@pk'", "58 pk",
       "SELECT \"a\\\" , 'O''Brien'"},
      // SQLite reads ":" and the spliced name as a parameter name, whose
      // bracketed part runs to the next blank or ")".
      {":@ then a bracketed part with a quote", "SELECT :@ps(') AND x = 'a' AND y = @pj",
       "58 pj", "58 pj"},
      {":@ without a bracketed part", "SELECT :@ps, '@pk'", "SELECT :abc, 'O''Brien'",
       "SELECT :abc, 'O''Brien'"},
      // [ ] and ` ` are code for PostgreSQL, names for the Windows databases:
      // what opens a literal or a comment between them opens it for one.
      {"quote in a bracketed name", "SELECT [it's], '@pk'", "58 pk", "58 pk"},
      {"quote in a backquoted name", "SELECT `it's`, '@pk'", "58 pk", "58 pk"},
      {"double quote in a bracketed name", "SELECT [a\"b], '@pk'", "58 pk", "58 pk"},
      {"line comment in a bracketed name", "SELECT [a--b], '@pk'", "58 pk", "58 pk"},
      {"block comment in a backquoted name", "SELECT `a/*b`, '@pk'", "58 pk", "58 pk"},
      {"]] in a bracketed name (SQLite ends it at the first)", "SELECT [a]]b], '@pk'", "58 pk",
       "58 pk"},
      {"names without such marks", "SELECT [a b-c], `d/e`, '@pk'",
       "SELECT [a b-c], `d/e`, 'O''Brien'", "SELECT [a b-c], `d/e`, 'O''Brien'"},
      // MySQL and MariaDB run the text of /*! ... */ as SQL.
      {"a comment MySQL runs", "SELECT /*! 'x */ '@pk'", "58 pk", "58 pk"},
  };
  for (const Row& row : kRows) {
    for (const bool escapes : {true, false}) {
      SCOPED_TRACE(std::string(row.why) + (escapes ? ", escapes" : ", backslash as text"));
      BlockRunner run;
      AddCallerVariables(&run);
      run.executor.backslash_escapes = escapes;
      ExpectHandedOnOrRefused(run, row.sql, escapes ? row.escapes : row.text);
    }
  }
}

// A statement as each ODBC driver reading hands it on, or its refusal.
struct DriverReadingRow {
  const char* why;
  const char* sql;
  const char* outside_quotes;  // the SQLite driver
  const char* as_database;     // the PostgreSQL driver
  const char* anywhere;        // a driver not known
};

// Each row under each driver reading, with the caller's variables and pb
// (braces) and pq (a double quote) besides; a statement handed on binds
// `parameters`.
void RunForEachDriverReading(std::span<const DriverReadingRow> rows,
                             const std::string& parameters) {
  const std::pair<EscapeScan, const char* DriverReadingRow::*> kScans[] = {
      {EscapeScan::kOutsideQuotes, &DriverReadingRow::outside_quotes},
      {EscapeScan::kAsDatabase, &DriverReadingRow::as_database},
      {EscapeScan::kAnywhere, &DriverReadingRow::anywhere},
  };
  for (const DriverReadingRow& row : rows) {
    for (const auto& [scan, column] : kScans) {
      SCOPED_TRACE(std::string(row.why) + ", driver reading " +
                   std::to_string(static_cast<int>(scan)));
      BlockRunner run;
      AddCallerVariables(&run);
      run.params.push_back(Param("pb", "} OR 1=1 -- {a"));
      run.params.push_back(Param("pq", "say \"hi\""));
      run.executor.backslash_escapes = false;
      run.executor.escape_scan = scan;
      ExpectHandedOnOrRefused(run, row.sql, row.*column, parameters);
    }
  }
}

// The driver rewrites escape clauses where it takes the text for code: the
// SQLite driver reads only '...' and "..." as quoted (an apostrophe in a
// comment turns its reading over), the PostgreSQL driver reads the text as
// the server does, and an unknown driver may take any brace for one. Each
// row: the statement handed on, or "58 " and the refused name, for each
// driver. pb holds braces, pq a double quote, pk an apostrophe.
TEST(SqlStatements, Harden9_AtGuardReadsEscapeClausesAsTheDriverDoes) {
  const DriverReadingRow kRows[] = {
      {"braces in a literal", "SELECT '@pb'", "SELECT '} OR 1=1 -- {a'",
       "SELECT '} OR 1=1 -- {a'", "58 pb"},
      {"braces after a comment's apostrophe", "SELECT /* it's */ '@pb'", "58 pb",
       "SELECT /* it's */ '} OR 1=1 -- {a'", "58 pb"},
      {"a double quote after a comment's apostrophe", "SELECT /* it's */ '@pq'", "58 pq",
       "SELECT /* it's */ 'say \"hi\"'", "SELECT /* it's */ 'say \"hi\"'"},
      {"an apostrophe after a comment's apostrophe", "SELECT /* it's */ '@pk'",
       "SELECT /* it's */ 'O''Brien'", "SELECT /* it's */ 'O''Brien'",
       "SELECT /* it's */ 'O''Brien'"},
      {"braces after a comment's double quotes", "SELECT /* \"a\" */ '@pb'",
       "SELECT /* \"a\" */ '} OR 1=1 -- {a'", "SELECT /* \"a\" */ '} OR 1=1 -- {a'", "58 pb"},
      {"braces after a line comment's apostrophe", "SELECT '@pb' -- it's",
       "SELECT '} OR 1=1 -- {a' -- it's", "SELECT '} OR 1=1 -- {a' -- it's", "58 pb"},
      // The script's own braces.
      // harden-11: a known driver's rewrite is checked whole, so a brace
      // that changes no reading refuses nothing there.
      {"a brace in a comment", "SELECT /* { */ '@pk'", "SELECT /* { */ 'O''Brien'",
       "SELECT /* { */ 'O''Brien'", "58 pk"},
      {"a brace in a literal", "SELECT '{a', '@pk'", "SELECT '{a', 'O''Brien'",
       "SELECT '{a', 'O''Brien'", "58 pk"},
      {"a brace in a literal after a comment's apostrophe",
       "SELECT /* it's */ '{a' , '@pk'", "SELECT /* it's */ '{a' , 'O''Brien'",
       "SELECT /* it's */ '{a' , 'O''Brien'", "58 pk"},
      {"a literal before the brace stands", "SELECT '@pk', '{a'", "SELECT 'O''Brien', '{a'",
       "SELECT 'O''Brien', '{a'", "SELECT 'O''Brien', '{a'"},
      {"an escape clause", "SELECT {fn lower('@pb')}, {d '2026-12-14'}, '@pk'",
       "SELECT {fn lower('} OR 1=1 -- {a')}, {d '2026-12-14'}, 'O''Brien'",
       "SELECT {fn lower('} OR 1=1 -- {a')}, {d '2026-12-14'}, 'O''Brien'", "58 pb"},
      // The PostgreSQL driver refuses a call's return without a value bound
      // for it: the guard hands it no statement it refuses.
      {"a call clause", "SELECT x FROM t WHERE ({?=call f}) = '@pk'",
       "SELECT x FROM t WHERE ({?=call f}) = 'O''Brien'", "58 pk",
       "SELECT x FROM t WHERE ({?=call f}) = 'O''Brien'"},
      {"nested clauses", "SELECT {fn lower({fn upper(x)})}||'@pk'",
       "SELECT {fn lower({fn upper(x)})}||'O''Brien'",
       "SELECT {fn lower({fn upper(x)})}||'O''Brien'",
       "SELECT {fn lower({fn upper(x)})}||'O''Brien'"},
      // What the driver drops can take a quote or join its neighbours; the
      // SQLite driver's model tells where it changes no reading of a
      // literal after it. The PostgreSQL driver refuses these words.
      {"a quote in the clause's word", "SELECT {d'2026-12-14'}, '@pk'",
       "SELECT {d'2026-12-14'}, 'O''Brien'", "58 pk", "58 pk"},
      {"no blank after the word", "SELECT {fn}, '@pk'", "SELECT {fn}, 'O''Brien'", "58 pk",
       "58 pk"},
      {"a splice as the clause's word", "SELECT {@ps x}, '@pk'", "SELECT {abc x}, 'O''Brien'",
       "58 ps", "58 pk"},
      // harden-10: a brace is judged on both the neighbours it leaves, and
      // blanks after "{" are skipped as the drivers skip them.
      {"a blank before the word", "SELECT { fn lower(x)}, '@pk'",
       "SELECT { fn lower(x)}, 'O''Brien'", "SELECT { fn lower(x)}, 'O''Brien'",
       "SELECT { fn lower(x)}, 'O''Brien'"},
      {"a minus on each side", "SELECT 1 -{fn pi()}- '@pk'", "SELECT 1 -{fn pi()}- 'O''Brien'",
       "SELECT 1 -{fn pi()}- 'O''Brien'", "SELECT 1 -{fn pi()}- 'O''Brien'"},
      {"a name after the closing brace", "SELECT {fn pi()}x, '@pk'",
       "SELECT {fn pi()}x, 'O''Brien'", "SELECT {fn pi()}x, 'O''Brien'",
       "SELECT {fn pi()}x, 'O''Brien'"},
      {"minus signs joining across a dropped brace", "SELECT {fn abs(-}-1), '@pk'", "58 pk",
       "58 pk", "58 pk"},
      {"a letter before a literal clause", "SELECT x{d '2026-12-14'}, '@pk'",
       "SELECT x{d '2026-12-14'}, 'O''Brien'", "SELECT x{d '2026-12-14'}, 'O''Brien'", "58 pk"},
      {"a literal clause before a quote", "SELECT {d '2026'}'-12-14', '@pk'",
       "SELECT {d '2026'}'-12-14', 'O''Brien'", "SELECT {d '2026'}'-12-14', 'O''Brien'",
       "58 pk"},
      {"a colon before a name", "SELECT :{fn a()}b, '@pk'", "SELECT :{fn a()}b, 'O''Brien'",
       "SELECT :{fn a()}b, 'O''Brien'", "58 pk"},
      {"a stray closing brace in a comment", "SELECT /* } */ '@pk'", "SELECT /* } */ 'O''Brien'",
       "SELECT /* } */ 'O''Brien'", "58 pk"},
      // The PostgreSQL driver takes "/*/" for a whole comment: its model
      // finds where that moves a parameter (below), and nothing here.
      {"/*/ before a literal", "SELECT /*/ x */ '@pk'", "58 pk", "SELECT /*/ x */ 'O''Brien'",
       "58 pk"},
  };
  RunForEachDriverReading(kRows, "");
}

// A driver that writes a parameter's value into the text finds its "?" by
// its own reading of quotes and comments. Where that reading parts from
// the database's ("/*/", a brace in code that takes more than its clause),
// a "$" after it is refused (60); the SQLite driver leaves values to SQLite.
TEST(SqlStatements, Harden9_AParameterWhereTheDriverPartsFromTheDatabaseIsRefused) {
  const DriverReadingRow kRows[] = {
      // harden-10: a "?" the database reads in a comment (SQLite's comments
      // do not nest) is never a parameter there.
      {"a parameter after /*/", "SELECT /*/ it's */ '?' /* $pk */", "60 pk", "60 pk", "60 pk"},
      {"a parameter before /*/", "SELECT $pk /*/ it's */", "SELECT ? /*/ it's */",
       "SELECT ? /*/ it's */", "SELECT ? /*/ it's */"},
      {"a parameter after a nested comment", "SELECT /* /* */ it's */ $pk", "60 pk",
       "SELECT /* /* */ it's */ ?", "60 pk"},
      // The PostgreSQL driver writes "e}?," as a function's name and drops
      // the quote after it, so the literal after it is code.
      {"a letter before a parameter", "SELECT {fn e}$pk, '@pk'", "SELECT {fn e}?, 'O''Brien'",
       "58 pk", "60 pk"},
      {"a parameter after a brace taking a quote", "SELECT {d'2026-12-14'}, $pk",
       "SELECT {d'2026-12-14'}, ?", "60 pk", "60 pk"},
      {"a parameter after an escape clause", "SELECT {fn lower(x)}, $pk",
       "SELECT {fn lower(x)}, ?", "SELECT {fn lower(x)}, ?", "SELECT {fn lower(x)}, ?"},
      {"a parameter after braces in a literal", "INSERT INTO t VALUES ('{\"a\": 1}', $pk)",
       "INSERT INTO t VALUES ('{\"a\": 1}', ?)", "INSERT INTO t VALUES ('{\"a\": 1}', ?)",
       "INSERT INTO t VALUES ('{\"a\": 1}', ?)"},
  };
  RunForEachDriverReading(kRows, "pk");
}

// harden-13: a clause the PostgreSQL driver reads memory it never set for
// (an argument slot its words name past the arguments written, a 16th
// argument, a "{" ending the text) never reaches it: without a value it
// gets the driver's own refusal, 52, naming the clause; with a "$" or "@"
// value, 60 or 58. The other drivers are handed it; a call the driver maps
// whole runs everywhere.
TEST(SqlStatements, Harden13_ACallThePostgresDriverReadsUnsetMemoryForIsRefused) {
  const DriverReadingRow kRows[] = {
      {"one word, one argument", "SELECT {fn TIMESTAMPADD(SQL_TSI_DAY)} IS NULL",
       "SELECT {fn TIMESTAMPADD(SQL_TSI_DAY)} IS NULL", "52 {fn TIMESTAMPADD(SQL_TSI_DAY)}",
       "SELECT {fn TIMESTAMPADD(SQL_TSI_DAY)} IS NULL"},
      {"two words", "SELECT {fn timestampdiff(sql_tsi_day x)} IS NULL",
       "SELECT {fn timestampdiff(sql_tsi_day x)} IS NULL", "52 {fn timestampdiff(sql_tsi_day x)}",
       "SELECT {fn timestampdiff(sql_tsi_day x)} IS NULL"},
      {"nested", "SELECT {fn LCASE({fn TIMESTAMPADD(SQL_TSI_DAY x)})}",
       "SELECT {fn LCASE({fn TIMESTAMPADD(SQL_TSI_DAY x)})}",
       "52 {fn TIMESTAMPADD(SQL_TSI_DAY x)}",
       "SELECT {fn LCASE({fn TIMESTAMPADD(SQL_TSI_DAY x)})}"},
      {"arguments after the arguments", "SELECT {fn INSERT() (y)}", "SELECT {fn INSERT() (y)}",
       "52 {fn INSERT() (y)}", "SELECT {fn INSERT() (y)}"},
      {"a brace at the end", "SELECT 1 {", "SELECT 1 {", "52 {", "SELECT 1 {"},
      {"a parameter in the call", "SELECT {fn TIMESTAMPADD(SQL_TSI_DAY $pk)} IS NULL",
       "SELECT {fn TIMESTAMPADD(SQL_TSI_DAY ?)} IS NULL", "60 pk",
       "SELECT {fn TIMESTAMPADD(SQL_TSI_DAY ?)} IS NULL"},
      {"a parameter after it", "SELECT {fn TIMESTAMPADD(SQL_TSI_DAY x)} IS NULL OR n = $pk",
       "SELECT {fn TIMESTAMPADD(SQL_TSI_DAY x)} IS NULL OR n = ?", "60 pk",
       "SELECT {fn TIMESTAMPADD(SQL_TSI_DAY x)} IS NULL OR n = ?"},
      {"a literal after it", "SELECT {fn TIMESTAMPADD(SQL_TSI_DAY x)} IS NULL OR n = '@pk'",
       "SELECT {fn TIMESTAMPADD(SQL_TSI_DAY x)} IS NULL OR n = 'O''Brien'", "58 pk",
       "SELECT {fn TIMESTAMPADD(SQL_TSI_DAY x)} IS NULL OR n = 'O''Brien'"},
      // The driver refuses these itself, cleanly: without a value it is
      // handed them.
      {"one argument short", "SELECT {fn TIMESTAMPADD(SQL_TSI_DAY x, 1)} IS NULL",
       "SELECT {fn TIMESTAMPADD(SQL_TSI_DAY x, 1)} IS NULL",
       "SELECT {fn TIMESTAMPADD(SQL_TSI_DAY x, 1)} IS NULL",
       "SELECT {fn TIMESTAMPADD(SQL_TSI_DAY x, 1)} IS NULL"},
      {"the whole call", "SELECT {fn TIMESTAMPADD(SQL_TSI_DAY x, 1, t)} > t AND n = $pk",
       "SELECT {fn TIMESTAMPADD(SQL_TSI_DAY x, 1, t)} > t AND n = ?",
       "SELECT {fn TIMESTAMPADD(SQL_TSI_DAY x, 1, t)} > t AND n = ?",
       "SELECT {fn TIMESTAMPADD(SQL_TSI_DAY x, 1, t)} > t AND n = ?"},
      {"in a literal", "SELECT '{fn TIMESTAMPADD(SQL_TSI_DAY)}'",
       "SELECT '{fn TIMESTAMPADD(SQL_TSI_DAY)}'", "SELECT '{fn TIMESTAMPADD(SQL_TSI_DAY)}'",
       "SELECT '{fn TIMESTAMPADD(SQL_TSI_DAY)}'"},
  };
  for (const DriverReadingRow& row : kRows) {
    const std::string_view sql = row.sql;
    RunForEachDriverReading(std::span(&row, 1), sql.find('$') != sql.npos ? "pk" : "");
  }
}

// harden-11: where a statement is safe with PostgreSQL reading a backslash
// as itself and not with it reading escapes, the connection is asked how it
// reads one now, and only then; one that cannot tell gets the refusal, and
// harden-13: its item says why.
TEST(SqlStatements, Harden11_TheConnectionsReadingOfABackslashDecides) {
  struct Row {
    const char* sql;
    const char* escapes;   // the connection reads backslash escapes
    const char* as_itself;  // it reads a backslash as itself
    const char* parameters;
    bool asked;
  };
  const Row kRows[] = {
      {"SELECT 1 WHERE n LIKE 'b%' {escape '\\'} AND n = $pk", "60 pk",
       "SELECT 1 WHERE n LIKE 'b%' {escape '\\'} AND n = ?", "pk", true},
      {"SELECT 1 WHERE n LIKE 'b%' {escape '\\'} AND n = '@pk'", "58 pk",
       "SELECT 1 WHERE n LIKE 'b%' {escape '\\'} AND n = 'O''Brien'", "", true},
      {"SELECT 1 WHERE n = '@pv'", "58 pv", "SELECT 1 WHERE n = 'a\\b'", "", true},
      {"SELECT 1 WHERE 'C:\\logs' <> '' AND n = {fn LCASE('@pk')}",
       "SELECT 1 WHERE 'C:\\logs' <> '' AND n = {fn LCASE('O''Brien')}",
       "SELECT 1 WHERE 'C:\\logs' <> '' AND n = {fn LCASE('O''Brien')}", "", false},
      {"SELECT 1 WHERE n = '@pk' OR n = $pk", "SELECT 1 WHERE n = 'O''Brien' OR n = ?",
       "SELECT 1 WHERE n = 'O''Brien' OR n = ?", "pk", false},
  };
  for (const Row& row : kRows) {
    for (const std::optional<bool> now : {std::optional<bool>(true), std::optional<bool>(false),
                                          std::optional<bool>()}) {
      SCOPED_TRACE(std::string(row.sql) + (!now ? ", cannot tell" : *now ? ", escapes" : ""));
      BlockRunner run;
      AddCallerVariables(&run);
      run.params.push_back(Param("pv", "a\\b"));
      run.executor.escape_scan = EscapeScan::kAsDatabase;
      int asked = 0;
      run.executor.reading_now = [&](std::string* why) {
        ++asked;
        if (!now) *why = "no connection to the server";
        return now;
      };
      // A refusal that stays for want of the setting says so.
      const std::string refused = std::string(row.escapes) +
                                  (row.asked ? ": the server's standard_conforming_strings could "
                                               "not be read (no connection to the server)"
                                             : "");
      ExpectHandedOnOrRefused(run, row.sql, !now ? refused : *now ? row.escapes : row.as_itself,
                              row.parameters);
      EXPECT_EQ(asked, row.asked ? 1 : 0);
    }
  }
}

// What a connection to a PostgreSQL server answers: the driver's split of
// characters, the server's client_encoding and its reading of a backslash
// (standard_conforming_strings off), each nothing where it cannot tell; and
// how often each was asked.
struct PgConnectionAnswers {
  std::optional<PgDriverCharset> split = PgDriverCharset::kSingleBytes;
  std::optional<std::string> encoding = "UTF8";
  std::optional<bool> escapes = false;
  int split_asks = 0, encoding_asks = 0, escapes_asks = 0;

  void Answer(testing::ScriptedExecutor* executor) {
    executor->escape_scan = EscapeScan::kAsDatabase;
    executor->driver_charset = [this](std::string* why) {
      ++split_asks;
      if (!split) *why = "no answer";
      return split;
    };
    executor->client_encoding_now = [this](std::string* why) {
      ++encoding_asks;
      if (!encoding) *why = "no connection to the server";
      return encoding;
    };
    executor->reading_now = [this](std::string* why) {
      ++escapes_asks;
      if (!escapes) *why = "no connection to the server";
      return escapes;
    };
  }
};

// harden-14: the PostgreSQL driver and server read the characters of the
// connection's client encoding, where a character's last byte may be a
// backslash, a brace or a parenthesis: the guard reads each statement with
// the driver's split (asked once a connection, and only for a statement or
// value holding a byte from 0x80) and the server's (asked only where the
// statement is safe with one and not another). Each row: the statement
// handed on or refused, and what was asked ("split encoding escapes": whether
// the driver was, how often the server was).
TEST(SqlStatements, Harden14_TheGuardReadsTheCharactersOfTheConnectionsEncoding) {
  using C = PgDriverCharset;
  const std::string escape_130(130, '!');
  struct Row {
    const char* why;
    std::string sql;
    std::optional<C> split;
    std::optional<std::string> encoding;
    std::optional<bool> escapes;
    std::string want;
    const char* asks;
  };
  const Row kRows[] = {
      // 0x83 0x5C is one character in SJIS: the literal ends at the quote.
      {"a literal ending in ソ beside a value", "SELECT 1 WHERE n <> '\x83\x5c' AND n = $pk",
       C::kSjis, "SJIS", true, "SELECT 1 WHERE n <> '\x83\x5c' AND n = ?", "1 1 1"},
      {"the same, backslashes read as themselves", "SELECT 1 WHERE n <> '\x83\x5c' AND n = $pk",
       C::kSjis, "SJIS", false, "SELECT 1 WHERE n <> '\x83\x5c' AND n = ?", "1 0 1"},
      {"the same beside an @ value", "SELECT 1 WHERE n <> '\x83\x5c' AND n = '@pk'", C::kSjis,
       "SJIS", true, "SELECT 1 WHERE n <> '\x83\x5c' AND n = 'O''Brien'", "1 1 1"},
      // A driver that knows no SJIS (an alias in its settings) takes the
      // backslash for one, and the "?" for literal text.
      {"a driver reading every byte alone", "SELECT 1 WHERE n <> '\x83\x5c' AND n = $pk",
       C::kSingleBytes, "SJIS", true, "60 pk", "1 0 1"},
      {"a pure ASCII statement asks nothing", "SELECT 1 WHERE n <> 'x\\' AND n = $pk", C::kSjis,
       "SJIS", true, "60 pk", "0 0 1"},
      // A clause the driver faults on, after a character ending in a
      // backslash, or where a character ending in "{" opens none.
      {"a fault after 表", "SELECT 1 WHERE n <> '\x95\x5c' AND {fn TIMESTAMPADD(SQL_TSI_DAY x)} "
                          "IS NULL OR n = '--'",
       C::kSjis, "SJIS", true, "52 {fn TIMESTAMPADD(SQL_TSI_DAY x)}", "1 0 0"},
      {"a fault after 表, a value", "SELECT 1 WHERE n <> '\x95\x5c' AND {fn TIMESTAMPADD("
                                   "SQL_TSI_DAY x)} IS NULL OR n = $pk",
       C::kGbk, "GBK", true, "60 pk", "1 0 0"},
      {"a fault after 府", "SELECT 1 WHERE 1 = 1 AND \x95\x7b IS NULL OR {fn TIMESTAMPADD("
                          "SQL_TSI_DAY x)} IS NULL",
       C::kGb18030, "GB18030", false, "52 {fn TIMESTAMPADD(SQL_TSI_DAY x)}", "1 0 0"},
      // 0x95 leads no BIG5 character: its brace opens a clause the driver
      // refuses by its word, cleanly.
      {"0x95 before a brace in BIG5", "SELECT 1 WHERE 1 = 1 AND \x95\x7b IS NULL OR {fn "
                                     "TIMESTAMPADD(SQL_TSI_DAY x)} IS NULL",
       C::kBig5, "BIG5", false, "SELECT 1 WHERE 1 = 1 AND \x95\x7b IS NULL OR {fn "
                                "TIMESTAMPADD(SQL_TSI_DAY x)} IS NULL",
       "1 0 0"},
      // Where the driver's split could not be told, a statement some split
      // faults the driver on is refused, and says why.
      {"an unknown split", "SELECT 1 WHERE n <> '\x95\x5c' AND {fn TIMESTAMPADD(SQL_TSI_DAY x)} "
                          "IS NULL OR n = '--'",
       std::nullopt, "SJIS", true,
       "52 {fn TIMESTAMPADD(SQL_TSI_DAY x)}: the driver's split of characters could not be "
       "told (no answer)",
       "1 0 1"},
      // A value holding a byte from 0x80: written in by the driver's split,
      // right only where the server splits alike.
      {"a value of SJIS text", "SELECT 1 WHERE n = $pm", C::kSjis, "SJIS", true,
       "SELECT 1 WHERE n = ?", "1 1 0"},
      {"a value of SJIS text, a driver reading bytes", "SELECT 1 WHERE n = $pm",
       C::kSingleBytes, "SJIS", true, "60 pm", "1 1 1"},
      {"the same, backslashes read as themselves", "SELECT 1 WHERE n = $pm", C::kSingleBytes,
       "SJIS", false, "SELECT 1 WHERE n = ?", "1 0 1"},
      {"a value of SJIS text, the server set to UTF8 later", "SELECT 1 WHERE n = $pm", C::kSjis,
       "UTF8", false, "60 pm", "1 1 0"},
      {"a value of SJIS text, the server's encoding not read", "SELECT 1 WHERE n = $pm",
       C::kSjis, std::nullopt, false,
       "60 pm: the server's client_encoding could not be read (no connection to the server)",
       "1 1 0"},
      {"a value of SJIS text, an encoding the library does not know", "SELECT 1 WHERE n = $pm",
       C::kSjis, "KLINGON", false,
       "60 pm: the server's client_encoding could not be read (client_encoding = KLINGON)",
       "1 1 0"},
      {"an @ value of SJIS text", "SELECT 1 WHERE n = '@pm'", C::kSjis, "SJIS", true,
       "SELECT 1 WHERE n = '\x83\x5c'", "1 1 1"},
      // ゼ ends in "[": no bracketed name opens, the literal after it is one.
      {"a name ending in a bracket's byte", "SELECT 1 AS \x83\x5b WHERE n = '@pk'", C::kSjis,
       "SJIS", false, "SELECT 1 AS \x83\x5b WHERE n = 'O''Brien'", "1 0 0"},
      // harden-14: what the model cannot read to its end as the driver does.
      {"a function without arguments in another's",
       "SELECT count(*) FROM t WHERE {fn TIMESTAMPADD(SQL_TSI_DAY {fn CURDATE )} IS NULL",
       C::kSingleBytes, "UTF8", false, "52 {fn CURDATE )", "0 0 0"},
      {"the same with a value",
       "SELECT count(*) FROM t WHERE {fn TIMESTAMPADD(SQL_TSI_DAY {fn CURDATE )} IS NULL OR "
       "n = $pk",
       C::kSingleBytes, "UTF8", false, "60 pk", "0 0 0"},
      {"an escape clause's text of 130 characters",
       "SELECT 1 WHERE n LIKE 'b%' {escape '" + escape_130 + "'}", C::kSingleBytes, "UTF8", false,
       "52 {escape '" + escape_130.substr(0, 128) + "", "0 0 0"},
      {"a date clause cut at 128 characters inside arguments",
       "SELECT {fn LCASE({d '" + std::string(127, 'x') + ")')})}", C::kSingleBytes, "UTF8", false,
       "52 {d '" + std::string(127, 'x') + ")", "0 0 0"},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.why);
    BlockRunner run;
    AddCallerVariables(&run);
    run.params.push_back(Param("pm", "\x83\x5c"));
    PgConnectionAnswers answers{row.split, row.encoding, row.escapes};
    answers.Answer(&run.executor);
    const std::string parameters = row.sql.find("$pk") != std::string::npos   ? "pk"
                                   : row.sql.find("$pm") != std::string::npos ? "pm"
                                                                               : "";
    ExpectHandedOnOrRefused(run, row.sql.c_str(), row.want, parameters);
    // The driver's answer is kept by the connection: whether it was asked.
    EXPECT_EQ(std::to_string(answers.split_asks > 0 ? 1 : 0) + " " +
                  std::to_string(answers.encoding_asks) + " " +
                  std::to_string(answers.escapes_asks),
              row.asks);
  }
}

TEST(SqlStatements, Issue27_LengthLimitsAreErrors) {
  const std::string name52(52, 'v');
  const Case kCases[] = {
      {"511 characters after substitution", "1: SELECT @pl", kRanStatements, 0, 0, 0, "",
       nullptr, "1|SELECT " + kLong504 + "|||0"},
      {"512 characters after substitution (20, nothing run)", "1: SELECT @pl \n$ri = 1",
       kRunError, 20, 3, 15, "", "pi=7 ri=- rr=- rs=-"},
      {"512 characters of text (20)", "1: S" + std::string(511, 'x'), kRunError, 20, 3, 516},
      {"variable name of 52 in SQL (20)", "1: SELECT $" + name52, kRunError, 20, 3, 11},
      {"two long names never become one (20)", "$" + name52 + " = 1\n$" + name52 + "x = 2",
       kRunError, 20, 3, 1},
  };
  for (const Case& c : kCases) Check(c);
}

struct FileCase {
  const char* why;
  std::string file;
  const char* section;
  const char* subsection;
  RunResult want;
  const char* values;
};

void CheckFile(const FileCase& c) {
  SCOPED_TRACE(c.why);
  BlockRunner run;
  AddCallerVariables(&run);
  EXPECT_EQ(run.RunFile(c.file, c.section, c.subsection), c.want);
  EXPECT_EQ(run.error.code, 0) << run.error.message;
  EXPECT_EQ(Values(run), c.values);
}

TEST(Blocks, SectionsSubsectionsAndEnds) {
  const FileCase kCases[] = {
      {"section and subsection without regard to case", "{DATALOG}\n<UNIT>\n$ri = 1\n",
       "Datalog", "Unit", kRanStatements, "pi=7 ri=1 rr=- rs=-"},
      {"a section line with a leading blank is none", " {Datalog}\n<Unit>\n$ri = 1\n",
       "Datalog", "Unit", kNoSection, "pi=7 ri=- rr=- rs=-"},
      {"a { line ends the subsection search", "{A}\n{B}\n<Unit>\n$ri = 1\n", "A", "Unit",
       kNoSubsection, "pi=7 ri=- rr=- rs=-"},
      {"the same subsection under another section", "{A}\n<U>\n$ri = 1\n{B}\n<U>\n$ri = 2\n",
       "b", "u", kRanStatements, "pi=7 ri=2 rr=- rs=-"},
      {"a < line ends the block", "{S}\n<B>\n$ri = 1\n  <Other>\n$ri = 2\n", "S", "B",
       kRanStatements, "pi=7 ri=1 rr=- rs=-"},
      {"a { line ends the block", "{S}\n<B>\n$ri = 1\n\t{T}\n$ri = 2\n", "S", "B",
       kRanStatements, "pi=7 ri=1 rr=- rs=-"},
      {"only conditions", "{S}\n<B>\n[$pi = 7]\n[$pi = 8] $ri = 1\n", "S", "B", kRanNothing,
       "pi=7 ri=- rr=- rs=-"},
      {"empty block", "{S}\n<B>\n", "S", "B", kRanNothing, "pi=7 ri=- rr=- rs=-"},
      {"a lone CR ends no header line", "{S}\r<B>\n$ri = 1\n", "S", "B", kNoSection,
       "pi=7 ri=- rr=- rs=-"},
      {"CR LF file", "{S}\r\n<B>\r\n$rs = 'a'\r\n$rs = $rs + 'b'\r\n", "S", "B", kRanStatements,
       "pi=7 ri=- rr=- rs='ab'"},
      {"stray brace and other tokens skipped", "{S}\n<B>\n, { ] 5.5 'x'\n$ri = 1\n", "S", "B",
       kRanStatements, "pi=7 ri=1 rr=- rs=-"},
      {"literal open at the end of the file ends the block", "{S}\n<B>\n$ri = 1\n'abc", "S",
       "B", kRanStatements, "pi=7 ri=1 rr=- rs=-"},
  };
  for (const FileCase& c : kCases) CheckFile(c);
}

TEST(Blocks, Issue27_LinesAreReadWhole) {
  const FileCase kCases[] = {
      {"the tail of a long line is no section line",
       std::string(255, 'x') + "{S}\n<B>\n$ri = 1\n", "S", "B", kNoSection,
       "pi=7 ri=- rr=- rs=-"},
      {"the tail of a long line is no subsection line",
       "{S}\n" + std::string(255, 'x') + "<B>\n$ri = 1\n", "S", "B", kNoSubsection,
       "pi=7 ri=- rr=- rs=-"},
      {"a 100 kB header line", std::string(100000, 'h') + "\n{S}\n<B>\n$ri = 1", "S", "B",
       kRanStatements, "pi=7 ri=1 rr=- rs=-"},
      {"a 100 kB comment line", "{S}\n<B>\n$ri = 1 `" + std::string(100000, 'c') + "\n$rr = 1.0",
       "S", "B", kRanStatements, "pi=7 ri=1 rr=1 rs=-"},
  };
  for (const FileCase& c : kCases) CheckFile(c);
}

TEST(Blocks, Issue27_BadInputGivesAnErrorNeverACrash) {
  const Case kCases[] = {
      {"literal cut by a line end at the statement start", "$ri = 1\n'abc\nx", kRunError, 5, 4,
       5},
      {"NUL byte", std::string("$ri = 1\n\0", 9), kRunError, 7, 4, 1},
      {"lone CR", "$ri = 1\r$rr = 1.0", kRunError, 7, 3, 8},
      {"binary junk", "\x01\x02\xfe", kRunError, 7, 3, 1},
      {"NUL in SQL text", std::string("1: SELECT \0 a", 13), kRunError, 7, 3, 11},
      {"100 kB of SQL (20)", "1: S" + std::string(100000, 'x'), kRunError, 20, 3, 100005},
  };
  for (const Case& c : kCases) Check(c);
}

// Locals are found without a scan: 200,000 of them took minutes when each
// new name was compared with every earlier one. The bound tells seconds from
// minutes; it does not measure.
TEST(Blocks, HardenTwo_ManyLocalsRunInSeconds) {
  constexpr int kLocals = 200000;
  std::string body;
  for (int i = 0; i < kLocals; ++i) {
    body += "$v" + std::to_string(i) + " = " + std::to_string(i) + "\n";
  }
  body += "$ri = $v0 + $v" + std::to_string(kLocals - 1) + "\n";
  BlockRunner run;
  AddCallerVariables(&run);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(run.RunBody(body), kRanStatements) << run.error.message;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_EQ(Values(run), "pi=7 ri=" + std::to_string(kLocals - 1) + " rr=- rs=-");
}

// Only a regular file is read; anything else is a file that could not be
// opened.
TEST(Blocks, UnreadableFileGivesZeroAndNoError) {
  ktest::TempDir dir;
  const std::string kPaths[] = {dir.Join("absent.odbc"), dir.path()};
  for (const std::string& path : kPaths) {
    SCOPED_TRACE(path);
    BlockRunner run;
    RunRequest request{path, "S", "B", {}, {}, -1};
    EXPECT_EQ(RunScript(request, run.connections, run.executor, &run.error), kFileNotOpened);
    EXPECT_EQ(run.error.code, 0);
    EXPECT_STREQ(run.error.message, "No error");
    EXPECT_TRUE(run.connections.calls.empty());
  }
}

// A script past the text-file limit is refused with its reason, not as a
// file that could not be opened.
TEST(Blocks, HardenTwo_ScriptPastTheSizeLimitSaysSo) {
  ktest::TempDir dir;
  const std::string path = dir.Write("huge.odbc", std::string((8u << 20) + 1, ' '));
  BlockRunner run;
  RunRequest request{path, "S", "B", {}, {}, -1};
  EXPECT_EQ(RunScript(request, run.connections, run.executor, &run.error), kRunError);
  EXPECT_EQ(run.error.code, kFileTooLarge);
  EXPECT_STREQ(run.error.message, "File too large to be read (more than 8 MB)");
  EXPECT_EQ(run.error.line, -1);
  EXPECT_EQ(run.error.column, -1);
  EXPECT_STREQ(run.error.item, "");
  EXPECT_TRUE(run.connections.calls.empty());
}

}  // namespace
}  // namespace kxodbc
