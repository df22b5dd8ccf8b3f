// What the SQLite ODBC driver (sqlite3odbc) hands SQLite for a statement's
// text, found by trying it (its trace shows the text it prepares):
//  - outside '...' and "..." (each ending at its next quote that is not
//    doubled; comments are text to it) a "{" opens an escape clause. The
//    clause runs to its "}", found past '...' and "..." (again not
//    comments) and past the clauses inside it;
//  - blanks after the "{" are skipped. A clause whose first character is
//    not d, D, t or T becomes its text from the first blank after its first
//    word (so the word and the braces go); one that is becomes its text from
//    its first apostrophe to its last one, wherever those stand. A clause
//    of neither shape, or without its "}", stays as written;
//  - a clause inside a clause is rewritten first, together with all the
//    text after it, and the outer search then goes on over what that made,
//    skipping its first character;
//  - a ";" outside quotes followed by more than blanks and ";" makes the
//    driver refuse the statement (unless it began with a word of schema
//    or transaction work).
#pragma once

#include "traced_text.h"

namespace kxodbc {

struct SqliteDriverText {
  enum class Outcome {
    kSent,     // `text` goes to SQLite
    kRefused,  // the driver refuses the statement
    kUnknown,  // too long to work out: the driver's search for nested
               // clauses can take time that doubles with each brace
  } outcome = Outcome::kSent;
  TracedText text;
};

SqliteDriverText RewriteAsSqliteDriver(TracedText text);

}  // namespace kxodbc
