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
//    dollar quote, unless the last character it read as code ("_" and "$"
//    aside) is a letter, a digit or a byte of a longer character;
//  - a "--" comment ends at a line feed only.
// Bytes it takes for part of a longer character (pg_characters.h) it
// copies without a look, whatever state it is in: after a backslash in a
// literal, the first ASCII byte after such a character is the one escaped.
// Where it reads code, a "?" is a parameter: with server-side prepare the
// driver writes "$n" there, without it the value, by the parameter's type:
// text as a literal with its quotes doubled (and its backslashes too, as
// E'...', where the server reads backslash escapes), an integer as digits
// or, below zero, "(-n)", a real or a timestamp as such a literal with a
// cast. A "{" in code opens an escape clause:
//  - after blanks, "?=" takes a parameter for a call's return;
//  - after blanks, nothing at all makes it read a word it never set;
//  - the first word (up to a blank) picks it: "d", "t", "ts" and "escape"
//    keep their text from after the word's blanks to the next "}" byte as
//    it is, with a cast added ("::date" ...) or "escape " in front; "fn"
//    reads a function name up to "(" or a blank and its arguments as code
//    up to the "}" at the arguments' level, and writes them as
//    pg_driver_functions.h says; "oj" goes on reading code in parentheses,
//    "call" too, after "SELECT * FROM " ("SELECT " for a call's return);
//    any other word is refused;
//  - a "}" read as code closes the clause or becomes ")".
// What the model does not read to its end as the driver does is kUnknown,
// its reading stopped there: such a clause text of 128 characters or more
// (the driver's buffer holds 127: it overruns it or cuts the text and
// reads the rest as code), a function without arguments inside another's
// arguments (the driver loses a character of its name), "@@identity"
// (an expression of the driver's own, from the catalog).
#pragma once

#include <cstdint>
#include <vector>

#include "pg_characters.h"
#include "traced_text.h"

namespace kxodbc {

// How the driver writes a parameter's value in: by its type and, for an
// integer, its sign.
enum class PgValue : uint8_t { kText, kInteger, kNegativeInteger, kReal, kTimestamp };

// What the driver knows when it writes the statement.
struct PgWriting {
  bool backslash_escapes = false;  // the connection reads standard_conforming_strings off
  std::vector<PgValue> values;     // the bound parameters', in order; text past them
  PgDriverCharset charset = PgDriverCharset::kSingleBytes;  // its split of characters
};

struct PgDriverText {
  enum class Outcome {
    kSent,         // `text` goes to the server
    kRefused,      // the driver refuses the statement
    kUnknown,      // the model cannot read a clause to its end as the driver does
    kMemoryFault,  // the driver reads memory it never set, or writes past its own
  } outcome = Outcome::kSent;
  // With kUnknown and kMemoryFault: that clause, as far as the driver reads
  // it, [from, to) of the statement's text as the reader built it. The
  // reading stops there.
  uint32_t clause_from = 0;
  uint32_t clause_to = 0;
  TracedText text;  // each parameter's value written in, traced to its "?"
  // Each "?" that took a parameter, in the order they take them: written
  // in, or taken for a call's return value and written nowhere.
  std::vector<uint32_t> taken;
  // Each value (by its place in `taken`) that, an integer written in,
  // starts CONVERT's value: its sign picks how the driver quotes that value.
  std::vector<size_t> sign_sensitive;
};

PgDriverText RewriteAsPostgresDriver(const TracedText& text, const PgWriting& writing);
// Every parameter text.
PgDriverText RewriteAsPostgresDriver(const TracedText& text, bool backslash_escapes);

}  // namespace kxodbc
