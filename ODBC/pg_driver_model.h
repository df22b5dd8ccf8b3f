// What the PostgreSQL ODBC driver (psqlodbc) sends the server for a
// statement's text, found by trying it (the server's statement log shows
// what it gets). The driver reads the text once, character by character,
// by its own rules, which are the server's but for these:
//  - only an upper-case E right before a quote makes the literal read
//    backslash escapes (the server takes e too, and only where it starts
//    a word); with standard_conforming_strings off every literal does;
//  - "/*" counts one level of comment without taking the "*", so "/*/"
//    opens and closes one;
//  - "$", followed by anything but blanks up to the next "$", opens a
//    dollar quote, unless a letter, a digit or a byte of a longer
//    character stands before it;
//  - a "--" comment ends at a line feed only.
// Where it reads code, a "?" is a parameter: with server-side prepare the
// driver writes "$n" there, without it the value as a literal, its quotes
// doubled (and its backslashes too, as E'...', where the server reads
// backslash escapes). A "{" in code opens an escape clause:
//  - after blanks, "?=" takes a parameter for a call's return;
//  - the first word (up to a blank) picks it: "d", "t", "ts" and "escape"
//    keep their text from after the word's blanks to the next "}" as it is
//    (at most 128 characters), with a cast added ("::date" ...) or
//    "escape " in front; "fn" reads a function name up to "(" or a blank
//    and its arguments as code up to the "}" at the arguments' level;
//    "oj" and "call" go on reading code; any other word is refused;
//  - a "}" read as code closes the clause or becomes ")".
// Function names are mapped to the server's, which moves the arguments
// but keeps each whole and in code: they are kept here as written.
#pragma once

#include <cstdint>
#include <vector>

#include "traced_text.h"

namespace kxodbc {

struct PgDriverText {
  enum class Outcome {
    kSent,     // `text` goes to the server
    kRefused,  // the driver refuses the statement
    kUnknown,  // the driver's reading is not known (a stack overrun, say)
  } outcome = Outcome::kSent;
  TracedText text;  // each parameter as a literal, traced to its "?"
  // Each "?" that took a parameter, in the order they take them: written
  // in, or taken for a call's return value and written nowhere.
  std::vector<uint32_t> taken;
};

// `backslash_escapes`: the connection reads standard_conforming_strings
// off.
PgDriverText RewriteAsPostgresDriver(const TracedText& text, bool backslash_escapes);

}  // namespace kxodbc
