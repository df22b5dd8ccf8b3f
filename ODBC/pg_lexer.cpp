/*
 * Marks each byte of a statement with the role the PostgreSQL server's reading gives it, in one
 * pass from the start. Run calls Token at each position. Token picks a reader by the first one or
 * two bytes, and each reader marks the span it consumed in roles_ and returns the position after
 * it. roles_ starts all kCode, so plain code needs no marking. At gives 0 past the end, so
 * lookahead needs no bounds checks. Next steps over whole characters of the client encoding, so a
 * byte inside a longer character is never taken for a quote, backslash or line end.
 */
#include "pg_lexer.h"

#include <algorithm>
#include <cstddef>

namespace kxodbc {
namespace {

bool IsPgNameStart(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}
bool IsPgDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsPgNameChar(unsigned char c) { return IsPgNameStart(c) || IsPgDigit(c) || c == '$'; }
bool IsPgBlank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }
bool IsPgLineEnd(char c) { return c == '\n' || c == '\r'; }

class PgLexer {
 public:
  PgLexer(std::string_view text, bool backslash_escapes, PgClientEncoding::Split split)
      : text_(text),
        roles_(text.size(), CharRole::kCode),
        backslash_escapes_(backslash_escapes),
        split_(split) {}

  std::vector<CharRole> Run() {
    // Each reader returns a position past i (Token at least i + 1), so the loop always advances.
    for (size_t i = 0; i < text_.size();) i = Token(i);
    return std::move(roles_);
  }

 private:
  enum class Quoting { kPlain, kBackslash, kBits };

  unsigned char At(size_t i) const {
    return i < text_.size() ? static_cast<unsigned char>(text_[i]) : 0;
  }
  // Where the character after the one at `i` starts.
  size_t Next(size_t i) const {
    if (split_ == PgClientEncoding::Split::kAsciiAlone) return i + 1;
    return i + PgServerCharacterLength(split_, text_, i);
  }
  void Mark(size_t from, size_t to, CharRole role) {
    // The second bound keeps a span end lying past the text from writing outside roles_.
    for (size_t k = from; k < to && k < roles_.size(); ++k) roles_[k] = role;
  }

  size_t Token(size_t i) {
    const unsigned char c = At(i);
    const unsigned char next = At(i + 1);
    if (c == '-' && next == '-') return LineComment(i);
    if (c == '/' && next == '*') return BlockComment(i);
    // Bytes 0x80 and up start a word, so only single ASCII bytes reach the one-byte code step
    // below.
    if (IsPgNameStart(c)) return Word(i);
    if (IsPgDigit(c) || (c == '.' && IsPgDigit(next))) return Number(i);
    if (c == '\'') return Literal(i, 0, backslash_escapes_ ? Quoting::kBackslash : Quoting::kPlain);
    if (c == '"') return QuotedName(i, 0);
    if (c == '$') return Dollar(i);
    return i + 1;  // code
  }

  // A word, or a literal or quoted name with a letter prefix.
  size_t Word(size_t i) {
    // OR-ing 0x20 maps no non-letter onto 'b', 'e', 'n', 'u' or 'x', so only those letters in
    // either case can act as a prefix.
    const unsigned char c = At(i) | 0x20;  // lower case for letters
    const unsigned char next = At(i + 1);
    // A prefix counts only with the quote right after it: "e 'x'" is the word e and a plain
    // literal.
    if (next == '\'') {
      if (c == 'e') return Literal(i, 1, Quoting::kBackslash);
      if (c == 'b' || c == 'x') return Literal(i, 1, Quoting::kBits);
      if (c == 'n') return Literal(i, 1, backslash_escapes_ ? Quoting::kBackslash : Quoting::kPlain);
    }
    if (c == 'u' && next == '&') {
      if (At(i + 2) == '\'') return Literal(i, 2, Quoting::kPlain);
      if (At(i + 2) == '"') return QuotedName(i, 2);
    }
    // A word takes "$" as a name character, so "a$1$" is one word and opens no dollar quote.
    size_t j = Next(i);
    while (j < text_.size() && IsPgNameChar(At(j))) j = Next(j);
    return j;
  }

  size_t Number(size_t i) {
    size_t j = i;
    while (IsPgDigit(At(j))) ++j;
    if (At(j) == '.') {
      ++j;
      while (IsPgDigit(At(j))) ++j;
    }
    // An exponent counts only with a digit after its optional sign. "1e+5" takes all four bytes.
    // In "1e'x'" the number stops at "e", and the next Token reads E'x' as an escaping literal.
    if ((At(j) | 0x20) == 'e') {
      size_t k = j + 1;
      if (At(k) == '+' || At(k) == '-') ++k;
      if (IsPgDigit(At(k))) {
        j = k;
        while (IsPgDigit(At(j))) ++j;
      }
    }
    return j;
  }

  // `prefix` characters before the opening quote at i + prefix.
  size_t Literal(size_t i, size_t prefix, Quoting quoting) {
    const CharRole content =
        quoting == Quoting::kBackslash ? CharRole::kEscapingContent : CharRole::kContent;
    // The prefix and the opening quote are both kOpen.
    Mark(i, i + prefix + 1, CharRole::kOpen);
    size_t j = i + prefix + 1;
    while (j < text_.size()) {
      const unsigned char c = At(j);
      if (c == '\\' && quoting == Quoting::kBackslash) {
        // The backslash and the whole character after it are content, so "\'" does not close the
        // literal.
        const size_t end = Next(j + 1);  // the character it escapes
        Mark(j, end, content);
        j = end;
      } else if (c == '\'' && At(j + 1) == '\'' && quoting != Quoting::kBits) {
        Mark(j, j + 2, content);
        j += 2;
      } else if (c == '\'') {
        Mark(j, j + 1, CharRole::kClose);
        // A quote found by Continuation opens a further part with the same quoting. With 'a', a
        // line feed, then 'b', the first part gets kClose and the third quote gets kOpen.
        const size_t again = Continuation(j + 1);
        if (again == 0) return j + 1;
        Mark(again, again + 1, CharRole::kOpen);
        j = again + 1;
      } else {
        const size_t end = Next(j);
        Mark(j, end, content);
        j = end;
      }
    }
    // With no closing quote, the literal takes the rest of the text.
    return j;
  }

  // The quote that goes on with the literal just closed (blanks holding a
  // line end, or comments ending at one, before it), or 0.
  size_t Continuation(size_t j) const {
    while (IsPgBlank(static_cast<char>(At(j)))) ++j;
    // Blanks alone do not join literals: 'a' 'b' stays two literals.
    if (!IsPgLineEnd(static_cast<char>(At(j)))) return 0;
    for (;;) {
      const char c = static_cast<char>(At(j));
      if (IsPgBlank(c) || IsPgLineEnd(c)) {
        ++j;
      } else if (c == '-' && At(j + 1) == '-') {
        while (j < text_.size() && !IsPgLineEnd(static_cast<char>(At(j)))) j = Next(j);
        if (j == text_.size()) return 0;
      } else {
        break;
      }
    }
    // 0 can mean none, since j is past an opening quote and so above 0. The bytes between the two
    // parts keep kCode.
    return At(j) == '\'' ? j : 0;
  }

  size_t QuotedName(size_t i, size_t prefix) {
    size_t j = i + prefix + 1;
    while (j < text_.size()) {
      if (At(j) == '"') {
        // A doubled quote is part of the name: the first quote is stepped over here and the second
        // by Next below.
        if (At(j + 1) != '"') {
          ++j;
          break;
        }
        ++j;
      }
      j = Next(j);
    }
    // An unclosed name takes the rest of the text; the prefix and the quotes are kName too.
    Mark(i, j, CharRole::kName);
    return j;
  }

  size_t LineComment(size_t i) {
    size_t j = i;
    while (j < text_.size() && !IsPgLineEnd(text_[j])) j = Next(j);
    // Clamps j when the last character's length reaches past the end.
    j = std::min(j, text_.size());
    Mark(i, j, CharRole::kComment);
    return j;
  }

  size_t BlockComment(size_t i) {
    int depth = 1;
    size_t j = i + 2;
    while (j < text_.size() && depth > 0) {
      if (At(j) == '/' && At(j + 1) == '*') {
        ++depth;
        j += 2;
      } else if (At(j) == '*' && At(j + 1) == '/') {
        --depth;
        j += 2;
      } else {
        j = Next(j);
      }
    }
    j = j < text_.size() ? j : text_.size();
    Mark(i, j, CharRole::kComment);
    return j;
  }

  // "$n", or a dollar quote "$tag$ ... $tag$".
  size_t Dollar(size_t i) {
    size_t j = i + 1;
    // "$1" is a parameter and stays code.
    if (IsPgDigit(At(j))) {
      while (IsPgDigit(At(j))) ++j;
      return j;
    }
    if (IsPgNameStart(At(j))) {
      j = Next(j);
      while (j < text_.size() && (IsPgNameStart(At(j)) || IsPgDigit(At(j)))) j = Next(j);
    }
    // Without a "$" closing the tag, the "$" alone is code and reading goes on at the next byte.
    if (At(j) != '$') return i + 1;
    // The tag keeps both dollars, as in "$q$" or "$$".
    const std::string_view tag = text_.substr(i, j + 1 - i);
    size_t end = text_.size();
    // The search steps by whole characters, so the closing tag never starts inside a longer
    // character. An unclosed quote runs to the text's end.
    for (size_t k = j + 1; k < text_.size(); k = Next(k)) {
      if (text_.substr(k, tag.size()) == tag) {
        end = k + tag.size();
        break;
      }
    }
    Mark(i, end, CharRole::kOther);
    return end;
  }

  std::string_view text_;
  std::vector<CharRole> roles_;
  const bool backslash_escapes_;
  const PgClientEncoding::Split split_;
};

}  // namespace

std::vector<CharRole> PgServerRoles(std::string_view text, bool backslash_escapes,
                                    PgClientEncoding::Split split) {
  return PgLexer(text, backslash_escapes, split).Run();
}

}  // namespace kxodbc
