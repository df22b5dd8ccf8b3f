// What the PostgreSQL ODBC driver (psqlodbc) writes for "{fn name(...)}",
// found by sending it each function name its library knows and reading
// the server's statement log:
//  - the arguments are what the driver made of the text from the first
//    "(" on (inner clauses rewritten, parameters' values written in), split
//    at the commas it reads as code at the first level of parentheses; a
//    ")" back at that level ends an argument and a "(" there starts one;
//    blanks stay with them;
//  - a name of its table (any case, the arguments counted where the table
//    says; TIMESTAMPADD and TIMESTAMPDIFF picked by the first word of their
//    first argument, up to a blank, in any case) is replaced by the
//    server's words with the arguments moved, repeated or dropped, and
//    what followed the last ")" dropped;
//  - the driver keeps each argument's place in a table of 16 slots, with
//    an end mark in the slot after the last: the first missing argument
//    its words name makes it refuse the statement where that is the end
//    mark, and makes it read a slot it never set where it lies past it
//    (then it copies from wherever that slot points, or takes garbage
//    for a length); a 16th argument is written past the table;
//  - CONVERT(value, SQL_type) takes exactly two arguments: a value whose
//    first character (blanks aside) is a quote is written as it stands, one
//    starting with a digit or "-" between quotes (so a literal inside it
//    ends the driver's), any other in parentheses with a cast to the type;
//  - any other name is written as it stands, with its text from "(" on.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "traced_text.h"

namespace kxodbc {

// The driver's reading of a function clause after its name.
struct PgFunctionArguments {
  TracedText text;  // from the first "(" to the clause's "}"
  struct Range {
    size_t from;
    size_t to;
  };
  std::vector<Range> each;  // each argument in `text`
  Range all{0, 0};          // from after the first "(" to the last ")"
};

// The driver's table of argument slots holds this many.
inline constexpr size_t kPgArgumentSlots = 16;

enum class PgFunctionWriting : uint8_t {
  kWritten,
  kRefused,      // the driver refuses the statement
  kMemoryFault,  // the driver reads an argument slot it never set
};

// Appends what the driver writes for the function `name` (as written,
// traced) called with `arguments`. `sign_sensitive` gets the position of a
// parameter whose value, written in, starts CONVERT's value: its sign picks
// the driver's quoting.
PgFunctionWriting WritePgFunction(const TracedText& name, const PgFunctionArguments& arguments,
                                  uint32_t at, TracedText* out,
                                  std::vector<uint32_t>* sign_sensitive);

}  // namespace kxodbc
