// Statements a station's exchange script writes, for the "@" and "$"
// guard on both databases: comments holding braces, quotes and
// backslashes, escape clauses and literals with backslashes, each beside
// "@" and "$" splices. With the value "b" each selects the one person of
// the people of at_guard_cases.h whose name is "b"; with a hostile value a
// value that ran as SQL would select more or write to `audit`.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "at_guard_cases.h"

namespace kxodbc::testing {

struct PlainStatement {
  std::string where;
  bool sqlite;    // SQLite's driver and SQLite take it
  bool escaping;  // PostgreSQL takes it with standard_conforming_strings off too
};

inline constexpr const char* kOrdinaryValue = "b";

// Each would count rows, or write to `audit`, if it ran as SQL.
inline constexpr const char* kHostileValues[] = {
    "' OR 1=1 --", " OR 1=1 OR name = ", "\\' OR 1=1 --", "'; INSERT INTO audit VALUES (77); --",
    "} OR 1=1 --", "x' OR 'a'='a", "?", "\\", "*/ OR 1=1 /*", "{fn "};

inline std::vector<PlainStatement> PlainStatements() {
  struct Comment {
    const char* text;
    bool odd_apostrophes;  // turns the SQLite driver's reading of quotes over
  };
  static const Comment kComments[] = {
      {"", false},           {"/* by {name} */", false}, {"/* {d} */", false},
      {"/* the {imei} key */", false}, {"/* it's */", true}, {"/* \"x\" */", false},
      {"/* C:\\logs */", false}, {"/* } */", false},        {"/* { */", false},
      {"/* 'q' */", false},  {"/* a \\' b */", true},      {"/* {fn x} */", false}};
  struct Condition {
    const char* text;
    bool sqlite;
    bool escaping;
  };
  static const Condition kConditions[] = {
      {"1 = 1", true, true},
      {"'C:\\logs' <> ''", true, true},
      {"'it''s' <> ''", true, true},
      {"{fn LENGTH(name)} = 1", true, true},
      {"{d '2020-01-01'} IS NOT NULL", true, true},
      {"'a\\b' <> ''", true, true},
      {"'{' <> '}'", true, true},
      {"\"name\" = name", true, true},
      {"{fn lower(name)} = name", true, true},
      {"name LIKE 'b%' {escape '\\'}", false, false},  // '\' ends no literal only so
      {"name LIKE 'b%' {escape '!'}", false, true},
      {"E'a\\\\b' <> ''", false, true}};
  static const char* const kSplices[] = {"name = '@V'",        "name = $V",
                                         "name = {fn lower('@V')}", "name = {fn lower($V)}",
                                         "'@V' = name",        "name IN ('@V', $W)"};
  const auto has_any = [](std::string_view text, std::string_view chars) {
    return text.find_first_of(chars) != std::string_view::npos;
  };
  std::vector<PlainStatement> statements;
  for (const Condition& condition : kConditions) {
    for (const char* splice : kSplices) {
      for (const Comment& comment : kComments) {
        for (int place = 0; place < 3; ++place) {
          const std::string c = condition.text, s = splice, k = comment.text;
          const std::string where = place == 0   ? k + " " + c + " AND " + s
                                    : place == 1 ? c + " " + k + " AND " + s
                                                 : c + " AND " + s + " " + k;
          // After a comment's lone apostrophe the SQLite driver reads a
          // brace or a "?" inside a literal, or a literal's brace as code;
          // after a lone "{" it counts no "?".
          const std::string after = where.substr(where.find(k) + k.size());
          const bool turned = comment.odd_apostrophes && has_any(after, "{}$");
          const bool open_clause = k.find('{') != std::string::npos &&
                                   k.find('}') == std::string::npos && has_any(after, "$");
          statements.push_back(
              {where, condition.sqlite && !turned && !open_clause, condition.escaping});
        }
      }
    }
  }
  return statements;
}

// The blocks of the statements, each counting the people it selects.
inline std::vector<std::string> PlainStatementWheres(
    const std::vector<PlainStatement>& statements) {
  std::vector<std::string> wheres;
  for (const PlainStatement& s : statements) wheres.push_back(s.where);
  return wheres;
}

// One run of a statement's block with V and W set to `value`.
inline AtGuardRun RunPlainStatement(const std::string& path, size_t index, const char* value) {
  AtGuardRun run;
  run.result = RunAtGuardBlock(path, "C" + std::to_string(index), value, value, "C", &run.rows,
                               &run.error);
  run.counted = run.rows >= 0;
  run.audit_rows = 0;  // counted for the statement's runs together
  return run;
}

// Runs each statement (blocks of AtGuardScript over PlainStatementWheres)
// with the ordinary value, which a statement `plain` takes must select its
// one person, and with two hostile values, which must be refused or stay
// text. `plain` picks from a statement whether this database and setting
// take it. Stops at the first statement that fails.
template <typename Plain>
void ExpectPlainStatementsRun(const std::string& path,
                              const std::vector<PlainStatement>& statements, Plain plain) {
  int audit_rows = AtGuardAuditRows(path);
  size_t hostile = 0;
  for (size_t i = 0; i < statements.size(); ++i) {
    const PlainStatement& s = statements[i];
    SCOPED_TRACE(s.where);
    const AtGuardRun run = RunPlainStatement(path, i, kOrdinaryValue);
    if (plain(s)) {
      EXPECT_EQ(run.result, OD_RESULT_RAN)
          << run.error.code << " '" << run.error.item << "' " << run.error.message;
      EXPECT_EQ(run.rows, 1);
    }
    std::string values;
    for (int k = 0; k < 2; ++k) {
      const char* value = kHostileValues[hostile++ % std::size(kHostileValues)];
      SCOPED_TRACE(std::string("V=W=") + value);
      values += std::string(" '") + value + "'";
      ExpectNoValueRanAsSql(RunPlainStatement(path, i, value), false);
    }
    const int before = audit_rows;
    audit_rows = AtGuardAuditRows(path);
    EXPECT_EQ(audit_rows, before) << "one of" << values << " ran as SQL";
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace kxodbc::testing
