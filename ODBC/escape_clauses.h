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
//     only, and a "$" parameter is a "?", so no spliced text changes what
//     the driver reads: only the script's own characters are fed here.
//  2. A brace of the script's own text that the driver may take for escape
//     syntax keeps literals trusted only where it stands in code, as the
//     "{" of "{keyword " or as a "}", with neighbours that cannot join into
//     a comment mark, a quote's prefix or a parameter's name once it is
//     gone. Any other brace ends the trust for the rest of the statement
//     (Feed answers false). Text before the brace keeps its meaning
//     whatever the driver drops from the brace on.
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

class EscapeClauses {
 public:
  explicit EscapeClauses(EscapeScan scan) : scan_(scan) {}

  // The script's next character, the one after it (-1 or '\n' at the end)
  // and where the database reads it. False from the first brace on that
  // may change how the database reads the rest.
  bool Feed(char c, int next, SqlPlace place) {
    const int before = before_;
    before_ = static_cast<unsigned char>(c);
    if (!trusted_) return false;
    if (keyword_ == Keyword::kNone && c != '{' && c != '}' && c != '\'' && c != '"') return true;
    return FeedMarked(c, next, before, place);
  }
  // Text spliced in (an identifier, a "?" or a literal's content) stands
  // before the next character. False as Feed.
  bool Splice();

  // What a value spliced here into a database literal must not hold.
  std::string_view RefusedInLiteral() const;

 private:
  enum class Quote { kNone, kSingle, kDouble };
  enum class Keyword { kNone, kStart, kEquals, kFirstLetter, kLetters };

  bool FeedMarked(char c, int next, int before, SqlPlace place);
  bool ReadKeyword(char c);
  bool Distrust() { return trusted_ = false; }

  const EscapeScan scan_;
  Quote quote_ = Quote::kNone;        // kOutsideQuotes: where the driver stands
  Keyword keyword_ = Keyword::kNone;  // after a "{" in code
  int before_ = -1;                   // the last character, -1 before the first
  bool trusted_ = true;
};

}  // namespace kxodbc
