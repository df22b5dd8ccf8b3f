// Statements of generated pieces, for the models of the ODBC drivers'
// rewrites against the drivers themselves.
#pragma once

#include <iterator>
#include <random>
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
template <size_t N>
std::vector<std::string> GeneratedStatements(const std::string_view (&pieces)[N], size_t count,
                                             bool numbered = false) {
  std::mt19937 random(20261216);
  std::uniform_int_distribution<size_t> piece(0, N - 1);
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

}  // namespace kxodbc::testing
