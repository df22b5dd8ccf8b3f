#include "escape_clauses.h"

namespace kxodbc {
namespace {

bool IsKeywordLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsClauseBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool IsTokenNameChar(int c) {
  return IsKeywordLetter(static_cast<char>(c)) || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || c >= 0x80;
}

size_t SkipClauseBlanks(std::string_view text, size_t at) {
  while (at < text.size() && IsClauseBlank(text[at])) ++at;
  return at;
}

// Where the clause's word ends, after "{" and its blanks and an optional
// "?=": letters followed by a blank; npos when the clause has no such word.
size_t KeywordEnd(std::string_view after) {
  size_t at = SkipClauseBlanks(after, 0);
  if (after.substr(at).starts_with("?=")) at += 2;
  const size_t letters = at;
  while (at < after.size() && IsKeywordLetter(after[at])) ++at;
  if (at == letters || at == after.size() || !IsClauseBlank(after[at])) return std::string_view::npos;
  return at;
}

// The first character of a splice stands for what it brings: "@" an
// identifier, "$" a quote (a driver may write the value in as a literal).
int FirstCharacter(std::string_view text) {
  if (text.empty() || text[0] == '\n' || text.starts_with("\r\n")) return -1;
  if (text[0] == '@') return 'a';
  if (text[0] == '$') return '\'';
  return static_cast<unsigned char>(text[0]);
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

bool JoinsIntoOne(int before, int after) {
  if (before < 0 || after < 0) return false;
  const char pair[] = {static_cast<char>(before), static_cast<char>(after), '\0'};
  for (std::string_view mark : {"--", "/*", "*/", "::"}) {
    if (mark == pair) return true;
  }
  if (after == '\'' || after == '"') {
    return before == after || before == '&' || IsTokenNameChar(before);
  }
  return before == ':' && IsTokenNameChar(after);  // SQLite's ":name"
}

bool IsLiteralClause(std::string_view after) {
  const size_t at = SkipClauseBlanks(after, 0);
  return at < after.size() && std::string_view("dDtT").find(after[at]) != std::string_view::npos;
}

bool KeepsOnlyItsLiteral(std::string_view after) {
  size_t at = KeywordEnd(after);
  if (at == std::string_view::npos) return false;
  at = SkipClauseBlanks(after, at);
  if (at == after.size() || after[at] != '\'') return false;
  for (++at; at < after.size(); ++at) {
    if (after[at] != '\'') continue;
    if (at + 1 < after.size() && after[at + 1] == '\'') {
      ++at;
      continue;
    }
    at = SkipClauseBlanks(after, at + 1);
    return at < after.size() && after[at] == '}';
  }
  return false;
}

bool BraceKeepsReading(char brace, SqlPlace place, int before, std::string_view after) {
  if (place != SqlPlace::kCode) return false;
  if (brace == '}') return !JoinsIntoOne(before, FirstCharacter(after));
  const size_t keyword_end = KeywordEnd(after);
  if (keyword_end == std::string_view::npos) return false;
  // The driver drops the brace and the word, or keeps a literal clause's
  // text from its apostrophe: what it keeps first meets `before`.
  return !JoinsIntoOne(before, FirstCharacter(after.substr(SkipClauseBlanks(after, keyword_end))));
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
