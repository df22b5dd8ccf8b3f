#include "escape_clauses.h"

namespace kxodbc {
namespace {

bool IsKeywordLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool EndsKeyword(char c) { return c == ' ' || c == '\t'; }

// Neighbours of a dropped brace that join with nothing into "--", "/*",
// "*/", a prefixed quote (x'..', E'..'), "::" or a parameter's "(".
bool JoinsNothingBefore(int c) {
  return c < 0 || std::string_view(" \t(,=<>|+;").find(static_cast<char>(c)) != std::string_view::npos;
}
bool JoinsNothingAfter(int c) {
  return c < 0 || c == '\n' ||
         std::string_view(" \t),=<>|+;}").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

bool EscapeClauses::Splice() {
  before_ = '@';
  if (keyword_ != Keyword::kNone) Distrust();  // the word is no longer the script's
  return trusted_;
}

std::string_view EscapeClauses::RefusedInLiteral() const {
  switch (scan_) {
    case EscapeScan::kAsDatabase: return {};
    case EscapeScan::kAnywhere: return "{}";
    case EscapeScan::kOutsideQuotes: return quote_ == Quote::kSingle ? std::string_view() : "{}\"";
  }
  return "{}\"";
}

bool EscapeClauses::FeedMarked(char c, int next, int before, SqlPlace place) {
  if (keyword_ != Keyword::kNone) return ReadKeyword(c);
  if (scan_ == EscapeScan::kOutsideQuotes) {
    // The driver's own quotes, without escapes; a doubled quote reads as
    // two and leaves it where one literal would.
    if (quote_ != Quote::kNone) {
      if (c == (quote_ == Quote::kSingle ? '\'' : '"')) quote_ = Quote::kNone;
      return true;
    }
    if (c == '\'' || c == '"') {
      quote_ = c == '\'' ? Quote::kSingle : Quote::kDouble;
      return true;
    }
  }
  if (c != '{' && c != '}') return true;
  if (scan_ == EscapeScan::kAsDatabase && place != SqlPlace::kCode &&
      place != SqlPlace::kBracketed) {
    return true;  // quoted or commented for the driver as for the database
  }
  if (place != SqlPlace::kCode) return Distrust();
  if (c == '}') return JoinsNothingAfter(next) || Distrust();
  if (!JoinsNothingBefore(before)) return Distrust();
  keyword_ = Keyword::kStart;
  return true;
}

// "{" then "?=" or nothing, letters and a blank: what the driver drops is
// the brace and the word.
bool EscapeClauses::ReadKeyword(char c) {
  switch (keyword_) {
    case Keyword::kStart:
      if (c == '?') {
        keyword_ = Keyword::kEquals;
        return true;
      }
      [[fallthrough]];
    case Keyword::kFirstLetter:
      if (!IsKeywordLetter(c)) break;
      keyword_ = Keyword::kLetters;
      return true;
    case Keyword::kEquals:
      if (c != '=') break;
      keyword_ = Keyword::kFirstLetter;
      return true;
    case Keyword::kLetters:
      if (IsKeywordLetter(c)) return true;
      if (!EndsKeyword(c)) break;
      keyword_ = Keyword::kNone;
      return true;
    case Keyword::kNone: return true;
  }
  keyword_ = Keyword::kNone;
  return Distrust();
}

}  // namespace kxodbc
