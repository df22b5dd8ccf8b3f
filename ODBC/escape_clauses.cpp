#include "escape_clauses.h"

namespace kxodbc {
namespace {

bool IsKeywordLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Neighbours of a dropped brace that join with nothing into "--", "/*",
// "*/", a prefixed quote (x'..', E'..'), "::" or a parameter's "(".
bool JoinsNothingBefore(int c) {
  return c < 0 || std::string_view(" \t(,=<>|+;").find(static_cast<char>(c)) !=
                      std::string_view::npos;
}
bool JoinsNothingAfter(std::string_view after) {
  if (after.empty() || after[0] == '\n' || after.starts_with("\r\n")) return true;
  return std::string_view(" \t),=<>|+;}").find(after[0]) != std::string_view::npos;
}

// "?=" or nothing, letters and a blank: the driver then drops only the
// brace and the word.
bool StartsWithKeyword(std::string_view after) {
  if (after.starts_with("?=")) after.remove_prefix(2);
  size_t letters = 0;
  while (letters < after.size() && IsKeywordLetter(after[letters])) ++letters;
  return letters > 0 && letters < after.size() && (after[letters] == ' ' || after[letters] == '\t');
}

enum class Quote { kNone, kSingle, kDouble };

// Where the SQLite driver stands after `text`: its quotes have no escapes,
// and a doubled quote reads as two, which leaves it where one would.
Quote SqliteDriverQuoteAfter(std::string_view text) {
  Quote quote = Quote::kNone;
  for (char c : text) {
    if (c == '\'' && quote != Quote::kDouble) {
      quote = quote == Quote::kNone ? Quote::kSingle : Quote::kNone;
    } else if (c == '"' && quote != Quote::kSingle) {
      quote = quote == Quote::kNone ? Quote::kDouble : Quote::kNone;
    }
  }
  return quote;
}

}  // namespace

bool DriverMayTakeBrace(EscapeScan scan, SqlPlace place, std::string_view before) {
  switch (scan) {
    case EscapeScan::kAnywhere: return true;
    case EscapeScan::kAsDatabase: return place == SqlPlace::kCode || place == SqlPlace::kBracketed;
    case EscapeScan::kOutsideQuotes: return SqliteDriverQuoteAfter(before) == Quote::kNone;
  }
  return true;
}

bool BraceKeepsReading(char brace, SqlPlace place, int before, std::string_view after) {
  if (place != SqlPlace::kCode) return false;
  if (brace == '}') return JoinsNothingAfter(after);
  return JoinsNothingBefore(before) && StartsWithKeyword(after);
}

std::string_view RefusedInLiteral(EscapeScan scan, std::string_view before) {
  switch (scan) {
    case EscapeScan::kAsDatabase: return {};
    case EscapeScan::kAnywhere: return "{}";
    case EscapeScan::kOutsideQuotes:
      return SqliteDriverQuoteAfter(before) == Quote::kSingle ? std::string_view() : "{}\"";
  }
  return "{}\"";
}

}  // namespace kxodbc
