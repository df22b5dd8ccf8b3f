// The "@" guard's table, run against each database the tests reach (the
// SQLite driver, a throwaway PostgreSQL server): text spliced into SQL by
// "@" never ends its literal, whatever the database makes of backslashes
// and of SQLite's ":name(...)" parameters. Each case counts the rows of
//   people (name TEXT, n INTEGER): 'a' 1, 'b' 2, 'O''Brien' 3, 'back\slash' 4
// that its condition selects, with the value spliced in as @V.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "kxodbc.h"

namespace kxodbc::testing {

struct AtGuardOutcome {
  enum Kind { kRows, kRefused, kDatabaseError } kind;
  int rows = 0;
};
inline constexpr AtGuardOutcome Rows(int n) { return {AtGuardOutcome::kRows, n}; }
inline constexpr AtGuardOutcome kRefused{AtGuardOutcome::kRefused};
inline constexpr AtGuardOutcome kDatabaseError{AtGuardOutcome::kDatabaseError};

struct AtGuardCase {
  const char* why;
  const char* where;
  const char* value;
  AtGuardOutcome sqlite;
  AtGuardOutcome postgres;
};

inline constexpr const char* kAtGuardSchema =
    "CREATE TABLE people (name TEXT, n INTEGER);"
    "INSERT INTO people VALUES ('a', 1), ('b', 2), ('O''Brien', 3), ('back\\slash', 4);";

inline constexpr AtGuardCase kAtGuardCases[] = {
    {"a quote in the value is doubled", "name = '@V'", "O'Brien", Rows(1), Rows(1)},
    {"a backslash before a quote, in a literal", "name = '@V'", "\\' OR 1=1 --", Rows(0),
     kRefused},
    {"a backslash before a quote, in an escape literal", "name = E'@V'", "\\' OR 1=1 --",
     kDatabaseError, kRefused},
    {"a backslash alone, where escapes may be read", "name = '@V'", "back\\slash", Rows(1),
     kRefused},
    {"SQLite's :name(...) holding a quote", ":a(') IS NOT NULL AND n = @V", "1 OR 1=1", kRefused,
     kRefused},
    // Read as SQLite reads them, these leave the literal a literal: the
    // value is spliced (its quotes doubled), and the databases then refuse
    // the statement (SQLite's driver: a name it has no value for).
    {"SQLite's :name(...) without one", ":a(x) IS NULL AND name = '@V'", "a' OR 'a'='a",
     kDatabaseError, kDatabaseError},
    {"SQLite's :name::name", ":a::b IS NULL AND name = '@V'", "x' OR 'a'='a", kDatabaseError,
     kDatabaseError},
};

// What a run of a case's script must have given on one database.
inline void ExpectAtGuardOutcome(const AtGuardOutcome& want, int result, const OD_Error& error,
                                 const OD_Variable& count) {
  const std::string error_text =
      std::to_string(error.code) + " '" + error.item + "' " + error.message;
  switch (want.kind) {
    case AtGuardOutcome::kRows:
      EXPECT_EQ(result, OD_RESULT_RAN) << error_text;
      EXPECT_EQ(count.integer_value, want.rows);
      break;
    case AtGuardOutcome::kRefused:
      EXPECT_EQ(result, OD_RESULT_ERROR);
      EXPECT_EQ(error.code, 58) << error_text;
      EXPECT_STREQ(error.item, "V");
      break;
    case AtGuardOutcome::kDatabaseError:
      EXPECT_EQ(result, OD_RESULT_ERROR);
      EXPECT_EQ(error.code, 52) << error_text;
      break;
  }
  EXPECT_EQ(count.has_value, want.kind == AtGuardOutcome::kRows ? 1 : 0);
}

}  // namespace kxodbc::testing
