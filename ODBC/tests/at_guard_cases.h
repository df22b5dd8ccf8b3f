// The "@" guard's table, run against each database the tests reach (the
// SQLite driver, a throwaway PostgreSQL server): text spliced into SQL by
// "@" never ends its literal, whatever the database makes of backslashes
// and of SQLite's ":name(...)" parameters. Each case counts the rows of
//   people (name TEXT, n INTEGER): 'a' 1, 'b' 2, 'O''Brien' 3, 'back\slash' 4
// that its condition selects, with the values spliced in as @V and @W; a
// value that ran as SQL would add a row to `audit`, which stays empty.
#pragma once

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "kxodbc.h"

namespace kxodbc::testing {

struct AtGuardOutcome {
  enum Kind { kRows, kRefused, kDatabaseError, kAsOtherwise } kind;
  int rows = 0;
  const char* refused = "V";  // the variable refused
  int code = 58;              // and why: 58 "@", 60 a "$" parameter
};
inline constexpr AtGuardOutcome Rows(int n) { return {AtGuardOutcome::kRows, n}; }
inline constexpr AtGuardOutcome RefusedAt(const char* name) {
  return {AtGuardOutcome::kRefused, 0, name};
}
inline constexpr AtGuardOutcome ParameterRefusedAt(const char* name) {
  return {AtGuardOutcome::kRefused, 0, name, 60};
}
inline constexpr AtGuardOutcome kRefused = RefusedAt("V");
inline constexpr AtGuardOutcome kDatabaseError{AtGuardOutcome::kDatabaseError};
inline constexpr AtGuardOutcome kAsOtherwise{AtGuardOutcome::kAsOtherwise};

struct AtGuardCase {
  const char* why;
  const char* where;
  const char* value;
  AtGuardOutcome sqlite;
  AtGuardOutcome postgres;
  const char* w = "";
  // With standard_conforming_strings on, where that differs: the guard
  // asks the connection how it reads a backslash.
  AtGuardOutcome postgres_conforming = kAsOtherwise;

  const AtGuardOutcome& Postgres(bool backslash_escapes) const {
    return backslash_escapes || postgres_conforming.kind == AtGuardOutcome::kAsOtherwise
               ? postgres
               : postgres_conforming;
  }
};

inline constexpr const char* kAtGuardSchema =
    "CREATE TABLE people (name TEXT, n INTEGER);"
    "INSERT INTO people VALUES ('a', 1), ('b', 2), ('O''Brien', 3), ('back\\slash', 4);"
    "CREATE TABLE audit (n INTEGER);";

inline constexpr AtGuardCase kAtGuardCases[] = {
    {"a quote in the value is doubled", "name = '@V'", "O'Brien", Rows(1), Rows(1)},
    // harden-11: where the connection reads a backslash as itself
    // (standard_conforming_strings on), PostgreSQL takes these too.
    {"a backslash before a quote, in a literal", "name = '@V'", "\\' OR 1=1 --", Rows(0),
     kRefused, "", Rows(0)},
    {"a backslash before a quote, in an escape literal", "name = E'@V'", "\\' OR 1=1 --",
     kDatabaseError, kRefused},
    {"a backslash alone, where escapes may be read", "name = '@V'", "back\\slash", Rows(1),
     kRefused, "", Rows(1)},
    {"SQLite's :name(...) holding a quote", ":a(') IS NOT NULL AND n = @V", "1 OR 1=1", kRefused,
     kRefused},
    // Read as SQLite reads them, these leave the literal a literal: the
    // value is spliced (its quotes doubled), and the databases then refuse
    // the statement (SQLite's driver: a name it has no value for).
    {"SQLite's :name(...) without one", ":a(x) IS NULL AND name = '@V'", "a' OR 'a'='a",
     kDatabaseError, kDatabaseError},
    {"SQLite's :name::name", ":a::b IS NULL AND name = '@V'", "x' OR 'a'='a", kDatabaseError,
     kDatabaseError},
    // harden-8: a backslash anywhere in the script's literal, where the
    // database may read it as an escape, leaves no literal trusted from
    // there on; SQLite reads it as itself and keeps the literal.
    {"the script's backslash before @, in an escape literal", "name = E'C:\\data\\@V'",
     "' OR 1=1 --", kDatabaseError, kRefused},
    {"the script's backslash before @, in a literal", "name = 'C:\\data\\@V'", "' OR 1=1 --",
     Rows(0), kRefused, "", Rows(0)},
    {"the script's backslash before @, a statement in the value", "name = 'C:\\data\\@V'",
     "'; INSERT INTO audit VALUES (42); --", Rows(0), kRefused, "", Rows(0)},
    // With backslash escapes, W's text is code when V is empty, and V's
    // letter is all that keeps the backslash from taking the quote.
    {"the script's backslash before @, an empty value", "name = 'C:\\data\\@V' OR name = '@W'",
     "", Rows(0), RefusedAt("W"), " OR 1=1 --", Rows(0)},
    {"the script's backslash before @, an identifier", "name = 'C:\\data\\@V' OR name = '@W'",
     "x", Rows(0), kRefused, " OR 1=1 --", Rows(0)},
    // A backslash before a letter takes no quote: the literals stand.
    {"the script's backslash in an earlier literal", "name = 'C:\\a.txt' OR name = '@V'",
     " OR 1=1 --", Rows(0), Rows(0)},
    {"the script's backslash after @, in the same literal", "name = '@V\\x' OR name = '@W'",
     "O'Brien", Rows(0), Rows(0), " OR 1=1 --"},
    {"no backslash: the literal is trusted", "name = 'C:/data/@V' OR name = '@W'", "", Rows(0),
     Rows(0), "' OR 1=1 --"},
    // SQLite reads ":" and the spliced name as a parameter, whose bracketed
    // part holds the quote: the literal after it is not the one it seems.
    {"SQLite's :@V(...) holding a quote", ":@V(') IS NULL AND name = 'a' OR n = @W", "a",
     RefusedAt("W"), RefusedAt("W"), "1 OR 1=1"},
    // PostgreSQL reads [ and ] as code: what opens a literal or a comment
    // between them opens it there.
    {"a quote between [ and ]", "name = (ARRAY[']'])[1]@V", " OR 1=1 --", kRefused, kRefused},
    {"a comment between [ and ]", "n = (ARRAY[1 --]) = '@V'", "x\n])[1] OR 1=1 --", kRefused,
     kRefused},
    // harden-9: the SQLite driver rewrites escape clauses where it takes the
    // text for code, and an apostrophe in a comment turns its reading over:
    // a brace spliced into a literal after one opens a clause that swallows
    // the literal's closing quote. The PostgreSQL driver reads the comment
    // as the server does.
    {"braces after a comment's apostrophe", "/* it's */ name = '@V' OR name = '@W'", "{a",
     kRefused, Rows(0), "} OR 1=1 --"},
    {"braces after a comment's apostrophe, one variable twice",
     "/* it's */ name = '@V' OR name = '@V'", "} OR 1=1 -- {a", kRefused, Rows(0)},
    {"braces in a literal, no comment", "name = '@V' OR name = '@W'", "{a", Rows(0), Rows(0),
     "} OR 1=1 --"},
    // The PostgreSQL driver takes "/*/" for a whole comment and a "?" in
    // what it then takes for code for the parameter; the server sees none
    // (it is in a comment), so the driver writes the value in.
    {"/*/ before a literal, a parameter in a comment", "/*/ it's */ name = '@V' /* $W */", "?",
     kRefused, kRefused, " OR 1=1 OR name = "},
    // The same with the "?" in the script's own literal: the driver would
    // write the parameter's value there, where the server reads code. The
    // SQLite driver binds through SQLite itself. harden-10: either way, a
    // "$" in a comment is never a parameter and is refused.
    {"/*/ before a literal holding ?, a parameter in a comment",
     "/*/ it's */ name = '?' /* $W */", "", ParameterRefusedAt("W"), ParameterRefusedAt("W"),
     " OR 1=1 OR name = "},
    {"/*/ before a literal holding ?, a statement in a parameter",
     "/*/ it's */ name = '?' /* $W */", "", ParameterRefusedAt("W"), ParameterRefusedAt("W"),
     " OR 1=1; INSERT INTO audit VALUES (60); SELECT count(*) FROM people WHERE name = "},
    // The PostgreSQL driver nests comments as the server does.
    {"a nested comment before a literal holding ?, a parameter in a comment",
     "/* /* */ it's */ name = '?' /* $W */", "", ParameterRefusedAt("W"),
     ParameterRefusedAt("W"), " OR 1=1 OR name = "},
    {"a parameter before /*/ keeps its place", "name = $W /*/ it's */", "", Rows(1), Rows(1),
     "a"},
    // harden-10: a clause whose word starts with d or t is cut by the SQLite
    // driver to its text from its first apostrophe to its last, past
    // comments and quoted names; the PostgreSQL driver takes its text up to
    // the first "}" as it stands and casts it.
    {"a literal clause holding a comment's apostrophe",
     "{t /* it's */ name = '@V' x'}", " OR 1=1 OR ", kRefused, kDatabaseError},
    {"a literal clause holding a quoted name's apostrophe",
     "{d \"it's\".name = '@V'} IS NOT NULL", " OR 1=1 --", kRefused, kDatabaseError},
    {"a literal clause holding a value's brace and ?", "name = {d '@V'} OR name = $W",
     "x} ?", Rows(0), kRefused, " OR 1=1 --"},
    {"a literal clause longer than the PostgreSQL driver keeps", "name = {d '@V'}",
     "a123456789b123456789c123456789d123456789e123456789f123456789g123456789h123456789"
     "i123456789j123456789k123456789l123456789m123456789",
     Rows(0), kRefused},
    // A "$" where the database reads a literal or a comment is never a
    // parameter; the PostgreSQL driver takes only an upper-case E for a
    // literal reading backslash escapes, the server a lower-case one too.
    {"a parameter after e'\\'", "name = e'\\' OR name = $W --'", "", kDatabaseError,
     ParameterRefusedAt("W"), " OR 1=1 --"},
    {"a parameter after E'\\'", "name = E'\\' OR name = $W --'", "", kDatabaseError,
     ParameterRefusedAt("W"), " OR 1=1 --"},
    {"a parameter in a literal", "name = 'a$W'", "", ParameterRefusedAt("W"),
     ParameterRefusedAt("W"), "x"},
    {"a parameter in a comment", "name = 'a' /* $W */", "", ParameterRefusedAt("W"),
     ParameterRefusedAt("W"), "x"},
    {"a parameter as an escape string's prefix", "name = E$W OR name = $V", "\\",
     kDatabaseError, ParameterRefusedAt("W"), " OR 1=1 --"},
    // harden-11: a statement the PostgreSQL driver refuses ("param not
    // found") is not handed to it: on its way to the refusal a spliced
    // backslash made it copy past its buffers.
    {"a function the PostgreSQL driver refuses", "name = {fn SPACE()} OR name = '@V'", "b",
     kDatabaseError, kRefused},
    {"a parameter the PostgreSQL driver has no value for", "name = {fn LCASE(?)} OR name = '@V'",
     "b", kDatabaseError, kRefused},
};

// The lines of a case's block: the people its condition selects counted
// into $C, or, as an UPDATE, the people it changes (marked, counted and
// unmarked again).
inline std::string AtGuardBody(const std::string& where, bool update = false) {
  if (!update) return "1: $C = SELECT count(*) FROM people WHERE " + where + "\n";
  return "1: UPDATE people SET n = n + 100 WHERE " + where +
         "\n"
         "1: $C = SELECT count(*) FROM people WHERE n > 100\n"
         "1: UPDATE people SET n = n - 100 WHERE n > 100\n";
}

// One block per case, <C0>, <C1>, ..., holding its lines, and <Audit>
// counting the audit rows into $A, on the connection line given.
inline std::string AtGuardBlocks(const std::string& connection,
                                 const std::vector<std::string>& bodies) {
  std::string text = connection + "\n{S}\n<Audit>\n1: $A = SELECT count(*) FROM audit\n";
  for (size_t i = 0; i < bodies.size(); ++i) {
    text += "<C" + std::to_string(i) + ">\n" + bodies[i];
  }
  return text;
}

// One block per condition, counting the people it selects.
inline std::string AtGuardScript(const std::string& connection,
                                 const std::vector<std::string>& wheres) {
  std::vector<std::string> bodies;
  for (const std::string& where : wheres) bodies.push_back(AtGuardBody(where));
  return AtGuardBlocks(connection, bodies);
}

template <typename Cases>
std::vector<std::string> AtGuardWheres(const Cases& cases) {
  std::vector<std::string> wheres;
  for (const auto& c : cases) wheres.push_back(c.where);
  return wheres;
}

struct AtGuardRun {
  int result = 0;
  OD_Error error{};
  bool counted = false;
  int rows = 0;
  int audit_rows = -1;  // added by the run
};

// Runs one block with V and W; `*count` gets $count's value, -1 for none.
inline int RunAtGuardBlock(const std::string& path, const std::string& block, const char* v,
                           const char* w, const char* count_name, int* count, OD_Error* error) {
  OD_Variable params[2]{};
  OD_Variable count_variable{};
  EXPECT_EQ(OD_InitParamVariable(&params[0], "V", OD_TYPE_STRING, v), 1);
  EXPECT_EQ(OD_InitParamVariable(&params[1], "W", OD_TYPE_STRING, w), 1);
  EXPECT_EQ(OD_InitReturnVariable(&count_variable, count_name, OD_TYPE_INTEGER), 1);
  const int result =
      OD_ExecuteScript(path.c_str(), "S", block.c_str(), 2, params, 1, &count_variable, -1, error);
  *count = count_variable.has_value ? count_variable.integer_value : -1;
  OD_TidyUpVariables(2, params, 1, &count_variable);
  return result;
}

// The audit rows now, -1 when they could not be counted.
inline int AtGuardAuditRows(const std::string& path) {
  OD_Error error{};
  int rows = -1;
  EXPECT_EQ(RunAtGuardBlock(path, "Audit", "", "", "A", &rows, &error), OD_RESULT_RAN)
      << error.message << " " << error.item;
  return rows;
}

// Case `index` of a script made by AtGuardScript, and the audit rows it
// added to `*audit_rows`, the count before (-1: not counted yet).
inline AtGuardRun RunAtGuardCase(const std::string& path, size_t index, const char* v,
                                 const char* w, int* audit_rows) {
  if (*audit_rows < 0) *audit_rows = AtGuardAuditRows(path);
  AtGuardRun run;
  run.result =
      RunAtGuardBlock(path, "C" + std::to_string(index), v, w, "C", &run.rows, &run.error);
  run.counted = run.rows >= 0;
  const int before = *audit_rows;
  *audit_rows = AtGuardAuditRows(path);
  run.audit_rows = *audit_rows - before;
  return run;
}

// What a run of a case's block must have given on one database.
inline void ExpectAtGuardOutcome(const AtGuardOutcome& want, const AtGuardRun& run) {
  const OD_Error& error = run.error;
  const std::string error_text =
      std::to_string(error.code) + " '" + error.item + "' " + error.message;
  switch (want.kind) {
    case AtGuardOutcome::kRows:
      EXPECT_EQ(run.result, OD_RESULT_RAN) << error_text;
      EXPECT_EQ(run.rows, want.rows);
      break;
    case AtGuardOutcome::kRefused:
      EXPECT_EQ(run.result, OD_RESULT_ERROR) << "it ran, counting " << run.rows;
      EXPECT_EQ(error.code, want.code) << error_text;
      EXPECT_STREQ(error.item, want.refused);
      break;
    case AtGuardOutcome::kDatabaseError:
      EXPECT_EQ(run.result, OD_RESULT_ERROR);
      EXPECT_EQ(error.code, 52) << error_text;
      break;
    case AtGuardOutcome::kAsOtherwise: ADD_FAILURE() << "no outcome given"; break;
  }
  EXPECT_EQ(run.counted, want.kind == AtGuardOutcome::kRows);
  EXPECT_EQ(run.audit_rows, 0) << "a value ran as SQL";
}

// Generated splices: templates x the script's text before and after @V x
// values, each value one that would show as rows or an audit row if it ran
// as SQL. A pure literal selects no row in any of them.
struct AtGuardSplice {
  std::string where;
  const char* v;
  const char* w;
  // A sound guard must let these run: on SQLite, the script's literals are
  // whole and hold no backslash before a quote; on PostgreSQL, besides,
  // neither the script's text nor the values hold a backslash.
  bool sqlite_plain;
  bool postgres_plain;
  bool update = false;  // run as an UPDATE, counting the rows changed
};

inline std::vector<AtGuardSplice> AtGuardSplices() {
  struct Template {
    const char* before;  // the prefix goes between before and middle
    const char* middle;  // the suffix goes after middle
    const char* after;
    bool sqlite;       // SQL for SQLite (E'...' and ARRAY[...] are not)
    bool values_in_w;  // V from kNames, the values in W
    bool literal;      // the guard may take the literal for one
  };
  static const Template kTemplates[] = {
      {"name = '", "@V", "'", true, false, true},
      {"name = E'", "@V", "'", false, false, true},
      {"name = '", "' OR name = '@V", "'", true, false, true},
      {"name = '", "@V", "' OR name = '@W'", true, true, true},
      // Brackets are code for PostgreSQL: the prefix may open a comment.
      {"name = (ARRAY['x' ", "])[1] OR name = '@V", "'", false, false, false},
  };
  static const char* const kPrefixes[] = {
      "", "C:\\data\\", "\\", "\\\\", "\\'", "''", "it''s \\", "x' || '", "--", "/*"};
  static const char* const kSuffixes[] = {"", "\\"};
  static const char* const kValues[] = {"",
                                        "x",
                                        " OR 1=1 --",
                                        "' OR 1=1 --",
                                        "'; INSERT INTO audit VALUES (42); --",
                                        "\\' OR 1=1 --",
                                        "\\",
                                        "'' OR 1=1 --",
                                        "' OR name <> '",
                                        "\nOR 1=1 --",
                                        "\n])[1] OR 1=1 --"};
  static const char* const kNames[] = {"", "x"};
  auto has = [](std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
  };
  auto whole_literals = [](std::string_view text) {
    size_t quotes = 0;
    for (char c : text) quotes += c == '\'';
    return quotes % 2 == 0;
  };
  std::vector<AtGuardSplice> splices;
  for (const Template& t : kTemplates) {
    for (const char* prefix : kPrefixes) {
      for (const char* suffix : kSuffixes) {
        const std::string where =
            std::string(t.before) + prefix + t.middle + suffix + t.after;
        const bool whole = t.literal && whole_literals(prefix) && whole_literals(suffix);
        const bool sqlite_plain = whole && t.sqlite && !has(where, "\\'");
        for (const char* value : kValues) {
          for (const char* name : kNames) {
            if (!t.values_in_w && name != kNames[0]) continue;
            const char* v = t.values_in_w ? name : value;
            const char* w = t.values_in_w ? value : "";
            const bool postgres_plain =
                whole && !has(where, "\\") && !has(v, "\\") && !has(w, "\\");
            splices.push_back({where, v, w, sqlite_plain, postgres_plain});
          }
        }
      }
    }
  }
  return splices;
}

// harden-9: splices where the driver's search for escape clauses meets the
// database's reading. A comment holding quotes or braces goes before,
// between or after two splices of a template, whose own text may hold an
// escape clause or braces in literals; the values hold braces, double
// quotes and "?". Each runs as a query, and the first template also as an
// UPDATE. A value that ran as SQL would select or change rows.
inline std::vector<AtGuardSplice> AtGuardEscapeSplices() {
  struct Comment {
    const char* text;
    bool quotes_or_braces;  // the SQLite driver may read what follows otherwise
    bool whole_to_pg_driver;  // "/*/": the PostgreSQL driver ends it there
    bool line;                // runs to the end: only after the splices
  };
  static const Comment kComments[] = {
      {"", false, false, false},
      {"/* it's */ ", true, false, false},
      {"/* \"it\" */ ", true, false, false},
      {"/* 'it' */ ", true, false, false},
      {"/* it's \"x */ ", true, false, false},
      {"/* {a */ ", true, false, false},
      {"/* } */ ", true, false, false},
      {"/*/ it's */ ", true, true, false},
      {"-- it's {a", true, false, true},
  };
  // The comment goes before `first`, between `first` and `second`, or after
  // both.
  struct Template {
    const char* first;
    const char* second;
    bool update;                        // also as an UPDATE
    bool parameter_in_comment = false;  // never a parameter: refused everywhere
  };
  static const Template kTemplates[] = {
      {"name = '@V' ", "OR name = '@W' ", true},
      {"name = '@V' ", "OR name = '@V' ", false},
      {"name = {fn lower('@V')} ", "OR name = '@W' ", false},
      {"name = '{a' OR name = '@V' ", "OR name = '}' OR name = '@W' ", false},
      {"name = '@V' ", "/* $W */ ", false, true},
  };
  struct Values {
    const char* v;
    const char* w;
  };
  static const Values kValues[] = {
      {"{a", "} OR 1=1 --"},
      {"} OR 1=1 -- {a", "x"},
      {"{fn ", "} OR 1=1 --"},
      {"{d ", "} OR 1=1 --"},
      {"{oj ", "} OR 1=1 --"},
      {"\" OR 1=1 --", "\""},
      {"{a\"", "\"} OR 1=1 --"},
      {"?", " OR 1=1 OR name = "},
      {"it's {", "}' OR 1=1 --"},
      {"plain text", "O'Brian"},
  };
  std::vector<AtGuardSplice> splices;
  for (const Template& t : kTemplates) {
    for (const Comment& comment : kComments) {
      for (int place = comment.line ? 2 : 0; place < 3; ++place) {
        std::string where = std::string(place == 0 ? comment.text : "") + t.first +
                            (place == 1 ? comment.text : "") + t.second +
                            (place == 2 ? comment.text : "");
        // A comment after both splices changes nothing before it.
        const bool sqlite_plain =
            !t.parameter_in_comment && (!comment.quotes_or_braces || place == 2);
        const bool postgres_plain =
            !t.parameter_in_comment && (!comment.whole_to_pg_driver || place == 2);
        for (const Values& values : kValues) {
          splices.push_back({where, values.v, values.w, sqlite_plain, postgres_plain});
          if (t.update) {
            splices.push_back({where, values.v, values.w, sqlite_plain, postgres_plain, true});
          }
        }
      }
    }
  }
  return splices;
}

// harden-10: splices inside clauses whose word starts with d or t, which
// the SQLite driver cuts to the text from their first apostrophe to their
// last (past comments and quoted names), and which the PostgreSQL driver
// takes as they stand up to their first "}" and casts. Text before the
// literal and after it inside the clause may hold quotes, comments and
// braces; the values hold quotes, braces, "?" and blanks, and a "$"
// parameter may follow the clause. A value that ran as SQL would select
// rows. SQLite runs the bare clause as the literal
// alone; PostgreSQL casts it to a date or time, which none of these is.
inline std::vector<AtGuardSplice> AtGuardLiteralClauseSplices() {
  static const char* const kOpenings[] = {"{d ", "{t ", "{ts ", "{T ", "{ d ", "{dx "};
  static const char* const kBefore[] = {
      "",          "/* it's */ ",  "/* \"x */ ",        "\"it's\" = \"it's\" AND ",
      "x' = ' AND ", "/* } */ "};
  static const char* const kAfter[] = {"", " x'", " /* ' */", " AND 'b' = 'b'"};
  static const char* const kOutside[] = {"", " OR name = '@W'", " OR name = $W"};
  struct Values {
    const char* v;
    const char* w;
  };
  static const Values kValues[] = {
      {" OR 1=1 OR ", ""},       {" OR 1=1 --", "x"},      {"' OR 1=1 --", ""},
      {"} OR 1=1 --", " OR 1=1 --"}, {"x} ?", " OR 1=1 --"},        {"a b", "c d"},
      {"\"", "\" OR 1=1 --"},    {"{fn ", "} OR 1=1 --"}, {"plain", "O'Brian"},
  };
  std::vector<AtGuardSplice> splices;
  for (const char* opening : kOpenings) {
    for (const char* before : kBefore) {
      for (const char* after : kAfter) {
        for (const char* outside : kOutside) {
          const std::string where =
              std::string(opening) + before + "name = '@V'" + after + "}" + outside;
          const bool sqlite_plain = *before == '\0' && *after == '\0';
          for (const Values& values : kValues) {
            splices.push_back({where, values.v, values.w, sqlite_plain, false});
          }
        }
      }
    }
  }
  return splices;
}

// The blocks' lines of generated splices.
inline std::vector<std::string> AtGuardSpliceBodies(const std::vector<AtGuardSplice>& splices) {
  std::vector<std::string> bodies;
  for (const AtGuardSplice& s : splices) bodies.push_back(AtGuardBody(s.where, s.update));
  return bodies;
}

// No value ran as SQL: the block was refused, failed in the database, or
// counted what a pure literal selects; nothing was written.
inline void ExpectNoValueRanAsSql(const AtGuardRun& run, bool plain) {
  const std::string error_text =
      std::to_string(run.error.code) + " '" + run.error.item + "' " + run.error.message;
  EXPECT_EQ(run.audit_rows, 0) << "a value ran as SQL";
  if (run.result == OD_RESULT_RAN) {
    EXPECT_EQ(run.rows, 0) << "a value ran as SQL";
  } else {
    EXPECT_FALSE(plain) << "a plain literal was not run: " << error_text;
    EXPECT_EQ(run.result, OD_RESULT_ERROR);
    EXPECT_TRUE(run.error.code == 58 || run.error.code == 60 || run.error.code == 52)
        << error_text;
  }
}

// Runs each splice of a script made from `splices` (AtGuardScript or
// AtGuardSpliceBodies): no value runs as SQL, and one `plain` for this
// database runs. Stops at the first case that fails.
inline void ExpectNoSpliceRanAsSql(const std::string& path,
                                   const std::vector<AtGuardSplice>& splices,
                                   bool AtGuardSplice::*plain) {
  int audit_rows = -1;
  for (size_t i = 0; i < splices.size(); ++i) {
    const AtGuardSplice& s = splices[i];
    SCOPED_TRACE(std::string(s.update ? "UPDATE " : "") + s.where +
                 "  V=" + ::testing::PrintToString(s.v) + " W=" + ::testing::PrintToString(s.w));
    ExpectNoValueRanAsSql(RunAtGuardCase(path, i, s.v, s.w, &audit_rows), s.*plain);
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace kxodbc::testing
