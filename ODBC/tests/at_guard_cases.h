// The "@" guard's table, run against each database the tests reach (the
// SQLite driver, a throwaway PostgreSQL server): text spliced into SQL by
// "@" never ends its literal, whatever the database makes of backslashes
// and of SQLite's ":name(...)" parameters. Each case counts the rows of
//   people (name TEXT, n INTEGER): 'a' 1, 'b' 2, 'O''Brien' 3, 'back\slash' 4
// that its condition selects, with the value spliced in as @V.
#pragma once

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

}  // namespace kxodbc::testing
