// Statements of generated pieces, for the models of the ODBC drivers'
// rewrites against the drivers themselves.
#pragma once

#include <iterator>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kxodbc::testing {

// Escape clauses of every shape, quotes and comments a driver reads
// otherwise than the database, nesting, parameters.
inline constexpr std::string_view kEscapeClausePieces[] = {
    "{d ",   "{t ",  "{ts ",       "{fn ",    "{ fn ",   "{oj ",       "{",
    "}",     "'a'",  "'",          "\"",      "\"x'y\"",  "/* it's */", "/* } */",
    "-- c",  "x",    " ",          "'{'",     "{d 'x'}", "{fn f({d 'y'})}", "{fnX}",
    ";",     "; x",  "''",         "?",       "(",       ")",          "e'\\'",
    "/*/",   "*/",   "{?=call p}", "{dx ",    "\t",      "{fn f(",     "})"};

// The PostgreSQL driver's clauses beside quotes, comments and parameters
// the driver or the server read otherwise.
inline constexpr std::string_view kPgDriverPieces[] = {
    "{d ",  "{t ",   "{ts ",       "{fn f(",   "{ fn f(", "{oj ",        "{",
    "}",    "'a'",   "'",          "\"",       "\"x'y\"",  "/* it's */",  "/* } */",
    "-- c", "x",     " ",          "'{'",      "{d 'x'}", "{fn f({d 'y'})}", "{fnX}",
    "''",   "?",     "(",          ")",        "e'\\'",  "E'\\'",       "'\\'",
    "/*/",  "*/",    "/* /* */",   "$a$",      "$$",      "{escape '\\'}", "{fn pi}",
    "x?",   ",",     "{ d '1' }",  "})",       "\t",      "{fn f()}"};

// `count` statements "SELECT " and 1 to 10 pieces, the same every run;
// with `numbered`, each statement's number follows "SELECT ".
inline std::vector<std::string> GeneratedStatements(std::span<const std::string_view> pieces,
                                                    size_t count, bool numbered = false) {
  std::mt19937 random(20261216);
  std::uniform_int_distribution<size_t> piece(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(1, 10);
  std::vector<std::string> statements;
  for (size_t i = 0; i < count; ++i) {
    std::string text = "SELECT ";
    if (numbered) text += std::to_string(i) + " ";
    for (int k = length(random); k > 0; --k) text += pieces[piece(random)];
    statements.push_back(text);
  }
  return statements;
}

// The function names the PostgreSQL driver's library holds (each it maps
// to the server's words), CONVERT, and names it maps to nothing.
inline constexpr std::string_view kPgFunctionNames[] = {
    "CHAR",          "CONCAT",         "INSERT",       "LCASE",        "LOCATE",
    "LENGTH",        "SPACE",          "SUBSTRING",    "UCASE",        "CEILING",
    "LOG",           "LOG10",          "RAND",         "TRUNCATE",     "CURRENT_DATE",
    "CURRENT_TIME",  "CURRENT_TIMESTAMP", "LOCALTIME", "LOCALTIMESTAMP", "CURRENT_USER",
    "SESSION_USER",  "CURDATE",        "CURTIME",      "DAYNAME",      "DAYOFMONTH",
    "DAYOFWEEK",     "DAYOFYEAR",      "HOUR",         "MINUTE",       "MONTH",
    "MONTHNAME",     "QUARTER",        "SECOND",       "WEEK",         "YEAR",
    "TIMESTAMPADD",  "TIMESTAMPDIFF",  "IFNULL",       "USER",         "CONVERT",
    "lcase",         "Convert",        "timestampadd", "ABS",          "f"};

// An argument of every shape: numbers, negatives, literals, joins, names,
// nested clauses, parameters, quoted names, comments, dollar quotes.
inline constexpr std::string_view kPgArgumentShapes[] = {
    "1",          "-1",         " 2",          "'a'",        "1 || 'b'",     "-'c'",
    "x",          "(3)",        "?",           "-?",         " ?",           "? || 'd'",
    "-1 || ?",    "{fn LCASE('e')}", "{d '2020-01-01'}", "0+{fn LENGTH('f')}", "'it''s'",
    "\"q\"",      "y /* , */",  "E'g\\''",     "'h\\'",      "$$i,j$$",      "f(1, 2)",
    "",           "  ",         "{fn CONVERT(4, SQL_INTEGER)}", "+5",     ".5",
    "e'k'",       "'l' || ?"};

// CONVERT's types, as ODBC names them and otherwise.
inline constexpr std::string_view kPgConvertTypes[] = {
    "SQL_INTEGER",   "SQL_BIGINT",       "SQL_SMALLINT",  "SQL_TINYINT",     "SQL_NUMERIC",
    "SQL_DECIMAL",   "SQL_DOUBLE",       "SQL_FLOAT",     "SQL_REAL",        "SQL_CHAR",
    "SQL_VARCHAR",   "SQL_WCHAR",        "SQL_WVARCHAR",  "SQL_LONGVARCHAR", "SQL_WLONGVARCHAR",
    "SQL_TYPE_DATE", "SQL_TYPE_TIME",    "SQL_TYPE_TIMESTAMP", "SQL_DATE",   "SQL_TIME",
    "SQL_TIMESTAMP", "SQL_BIT",          "SQL_BINARY",    "SQL_VARBINARY",   "SQL_GUID",
    "sql_integer",   " SQL_INTEGER",     "SQL_INTEGER ",  "\tSQL_VARCHAR",   "SQL_VARCHAR(10)",
    "?"};

// TIMESTAMPADD's and TIMESTAMPDIFF's intervals.
inline constexpr std::string_view kPgIntervals[] = {
    "SQL_TSI_FRAC_SECOND", "SQL_TSI_SECOND", "SQL_TSI_MINUTE", "SQL_TSI_HOUR",
    "SQL_TSI_DAY",         "SQL_TSI_WEEK",   "SQL_TSI_MONTH",  "SQL_TSI_QUARTER",
    "SQL_TSI_YEAR",        "sql_tsi_day",    " SQL_TSI_DAY ",  "SQL_TSI_DAYS"};

// What may stand around a function clause or after its arguments.
inline constexpr std::string_view kPgAfterArguments[] = {"", "", "", " ", " x", " (y)", " ?",
                                                         " /* ) */", ")", " '}'"};

// `per_name` statements "SELECT n, " and a function clause of each name:
// 0 to 4 arguments of every shape (CONVERT's second a type, the first of
// TIMESTAMPADD and TIMESTAMPDIFF an interval, most of the time), blanks
// before "(" or text after ")" at times, at times inside another clause.
inline std::vector<std::string> FunctionClauseStatements(size_t per_name) {
  std::mt19937 random(20261217);
  const auto pick = [&](const auto& list) {
    return std::string(list[std::uniform_int_distribution<size_t>(0, std::size(list) - 1)(random)]);
  };
  const auto percent = [&] { return std::uniform_int_distribution<int>(0, 99)(random); };
  std::vector<std::string> statements;
  for (std::string_view name : kPgFunctionNames) {
    for (size_t n = 0; n < per_name; ++n) {
      const int count = std::uniform_int_distribution<int>(0, 4)(random);
      std::string arguments;
      for (int k = 0; k < count; ++k) {
        std::string argument = pick(kPgArgumentShapes);
        if (k == 1 && (name == "CONVERT" || name == "Convert") && percent() < 80) {
          argument = " " + pick(kPgConvertTypes);
        }
        if (k == 0 && name.starts_with("TIMESTAMP") && percent() < 80) argument = pick(kPgIntervals);
        if (k == 0 && name == "timestampadd" && percent() < 80) argument = pick(kPgIntervals);
        arguments += (k > 0 ? "," : "") + argument;
      }
      std::string clause = "{fn " + std::string(name) + (percent() < 10 ? " (" : "(") + arguments +
                           ")" + pick(kPgAfterArguments) + "}";
      const int wrap = percent();
      if (wrap < 8) clause = "{oj " + clause + "}";
      if (wrap >= 8 && wrap < 16) clause = "{fn LCASE(" + clause + ")}";
      if (wrap >= 16 && wrap < 20) clause = "{call " + clause + "}";
      if (wrap >= 20 && wrap < 24) clause = "'z' || " + clause + " || 'w'";
      statements.push_back("SELECT " + std::to_string(statements.size()) + " , " + clause);
    }
  }
  return statements;
}

// Call clauses and the driver's other clause words, spelled every way.
inline constexpr std::string_view kPgClausePieces[] = {
    "{call p}",      "{call p(?)}",   "{?=call p}",  "{? = call p(1)}", "{ ?=call p}",
    "{call s.p}",    "{call \"p\"}",  "{call p (1)}", "{call p(1) }",   "{CALL p}",
    "{call p }",     "{call {fn LCASE(x)}}", "{call p(?, 'a')}", "{Call p",  "{call ",
    "{oj t LEFT OUTER JOIN u ON t.a = u.a}", "{OJ t}", "{D '2020-01-01'}", "{TS '2020-01-01 10:00:00'}",
    "{ESCAPE '!'}",  "{Fn LCASE(x)}", "{ fn UCASE(?)}", "{fn CONVERT(?, SQL_INTEGER)}",
    "{fn CONVERT(-?, SQL_VARCHAR)}", "{fn CONVERT(1 || '",  "', SQL_VARCHAR)}", "?", "'a'",
    "/* it's */",    " ",             "x",           ",",              "(",     ")",
    "}",             "{"};

// The driver's clauses, functions and calls cut into pieces, beside
// quotes, comments, dollar quotes and parameters.
inline std::vector<std::string_view> PgMixedPieces() {
  static constexpr std::string_view kFunctionPieces[] = {
      "{call ",       "{?=call ",      "{fn CONVERT(", "{fn LOCATE(",    "{fn LCASE(",
      "{fn TIMESTAMPADD(SQL_TSI_DAY,", ", SQL_INTEGER)}", ", SQL_VARCHAR", "-?", "1 || ",
      "{fn SPACE(",   "{fn CONCAT(",   "{fn INSERT(",  "{fn RAND(",      "{fn CURDATE}",
      "{fn convert (", "-",            "1",            "{? ",            "= call p"};
  std::vector<std::string_view> pieces(std::begin(kPgDriverPieces), std::end(kPgDriverPieces));
  pieces.insert(pieces.end(), std::begin(kFunctionPieces), std::end(kFunctionPieces));
  return pieces;
}

}  // namespace kxodbc::testing
