// The "@" guard's model of the ODBC driver's escape clauses. Before the
// database reads a statement, the driver rewrites "{keyword ...}" where it
// takes the text for code: the brace, the word after it and the matching
// brace are dropped (or the whole clause turned into the database's own
// words). Where all of that is code to the database, the statement keeps
// its meaning. Where the driver and the database part (the SQLite driver
// takes an apostrophe in a comment for a quote, so it reads the next
// literal as code), a brace there can swallow a literal's closing quote and
// turn spliced text into SQL.
//
// Two rules keep spliced text text:
//  1. A value spliced into a literal holds nothing that makes the driver
//     read the text differently (RefusedInLiteral): no brace where the
//     driver may take the place for code, and, for a driver that reads
//     double quotes, no double quote there either, which would turn its
//     reading of the rest over. Outside literals "@" splices identifiers
//     only, and a "$" parameter is a "?", so no spliced text changes where
//     the driver stands: the text before a place tells it.
//  2. A brace of the script's own text that the driver may take for escape
//     syntax keeps literals trusted only where it stands in code, as the
//     "{" of "{keyword " (blanks after the brace are skipped, as the
//     drivers skip them) or as a "}", where what the driver drops leaves
//     two neighbours that cannot join into a comment mark, a quote with
//     its prefix, "::" or a parameter's name (BraceKeepsReading). After
//     any other brace no literal is trusted; the text before it keeps its
//     meaning whatever the driver drops from the brace on.
//  3. A clause whose word starts with d or t may keep only the text from
//     its first apostrophe to its last: for a driver not known, it keeps
//     literals trusted only as "{d 'text'}", blanks aside
//     (KeepsOnlyItsLiteral).
// The two known drivers are modelled whole besides (splice_check.h), and
// for them the model alone judges their braces.
// Nothing here runs for a character that is not a brace, nor for a value
// without a brace or a double quote: the statements' own cost stays.
#pragma once

#include <string_view>

#include "statement.h"

namespace kxodbc {

// Where the database reads a character of the text.
enum class SqlPlace {
  kCode,
  kLiteral,     // '...'
  kQuotedName,  // "..."
  kComment,
  kBracketed,  // [...], `...` and SQLite's ":name(...)": code to some databases
};

// Whether the driver may take a brace at `place`, after `before` (the
// statement's text so far), for escape syntax.
bool DriverMayTakeBrace(EscapeScan scan, SqlPlace place, std::string_view before);

// Whether a brace the driver may take for escape syntax leaves the
// database's reading of what follows as it is: `before` is the character
// before it (-1 for none), `after` the script's text after it.
bool BraceKeepsReading(char brace, SqlPlace place, int before, std::string_view after);

// Whether a clause opening at `after` (the text after its "{") is of the
// kind some drivers cut down to the text between its apostrophes.
bool IsLiteralClause(std::string_view after);

// Whether such a clause holds just a literal: "{d 'text'}", blanks aside.
bool KeepsOnlyItsLiteral(std::string_view after);

// Whether two characters become one token, or open a comment or a
// literal, when the driver drops what stood between them.
bool JoinsIntoOne(int before, int after);

// What a value spliced into a database literal after `before` must not
// hold.
std::string_view RefusedInLiteral(EscapeScan scan, std::string_view before);

}  // namespace kxodbc
