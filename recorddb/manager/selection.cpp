// Parsing and evaluating the selection description file.
#include "selection.h"

#include <cctype>
#include <cstdlib>
#include <ctime>

#include "engine/krecdb.h"

namespace kdbm {
namespace {

// Cannot equal any byte, because Get and Peek return bytes as unsigned char values from 0 to 255.
constexpr int kEof = -1;

// Tab, line feed, form feed and blank separate tokens; carriage return does
// not, so a CR LF file breaks a chain whose next line starts with "&&".
bool IsGap(int c) { return c == '\t' || c == '\n' || c == '\f' || c == ' '; }

// A recursive-descent parser with one cursor, pos_, into text_. Fail keeps only the first error,
// and the partly built tree is discarded when an error is set. now_ is the reference point for
// ages.
class Parser {
 public:
  Parser(std::string_view text, int64_t now) : text_(text), now_(now) {}

  // The text must start with "(", and nothing after the matching ")" is examined.
  std::unique_ptr<Selection> Parse(std::string* error) {
    std::unique_ptr<Selection> result;
    if (NextToken() != '(') {
      error_ = "\nExpecting '('";
    } else {
      result = AfterParen();
    }
    if (!error_.empty()) {
      *error = error_;
      return nullptr;
    }
    return result;
  }

 private:
  int Get() { return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_++]) : kEof; }
  int Peek() const { return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : kEof; }
  // NextToken consumes gaps and the following character. PeekToken consumes gaps but leaves that
  // character unread. Get and Peek never skip gaps.
  int NextToken() {
    int c = Get();
    while (c != kEof && IsGap(c)) c = Get();
    return c;
  }
  int PeekToken() {
    while (pos_ < text_.size() && IsGap(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    return Peek();
  }
  std::unique_ptr<Selection> Fail(const char* text) {
    if (error_.empty()) error_ = text;
    return nullptr;
  }

  // What follows an opening parenthesis: a comparison and its ")" or a chain.
  std::unique_ptr<Selection> AfterParen() {
    // A second "(" starts a chain, such as "((TIME<1)&&(FLAG==2))". "((TIME<1))" is refused,
    // because a chain needs at least one operator before its ")".
    if (PeekToken() != '(') return Comparison();
    NextToken();
    auto chain = std::make_unique<Selection>();
    auto first = AfterParen();
    if (!first) return nullptr;
    chain->terms.push_back(std::move(first));
    for (;;) {
      const int c = NextToken();
      if (c == ')' && !chain->orOps.empty()) return chain;
      // The second character of the operator is read with Get, so it must follow the first
      // directly: "& &" is refused.
      if ((c != '&' && c != '|') || Get() != c) return Fail("\nExpecting && or ||");
      if (NextToken() != '(') return Fail("\nExpecting (");
      auto term = AfterParen();
      if (!term) return nullptr;
      // Operators of one chain are stored in order, and ChainFrom gives them no precedence.
      chain->orOps.push_back(c == '|');
      chain->terms.push_back(std::move(term));
    }
  }

  std::unique_ptr<Selection> Comparison() {
    auto node = std::make_unique<Selection>();
    int c = PeekToken();
    if (c == kEof) return Fail("\nUnexpected EOF");
    if (!std::isalpha(c)) return Fail("\nKeyword must be alphabetic");
    std::string word;
    while (Peek() != kEof && std::isalpha(Peek())) word.push_back(char(Get()));
    if (word == "TIME") {
      node->keyword = Selection::Keyword::kTime;
    } else if (word == "FLAG") {
      node->keyword = Selection::Keyword::kFlag;
    } else if (word == "STATUS") {
      node->keyword = Selection::Keyword::kStatus;
    } else if (word == "KEY") {
      node->keyword = Selection::Keyword::kKey;
    } else {
      return Fail("\nInvalid keyword");
    }
    if (node->keyword == Selection::Keyword::kFlag && PeekToken() == '[') {
      Get();
      std::string digits;
      // The digits are read with NextToken, so gaps between them are dropped: "[ 3 1 ]" gives bit
      // 31. "[]" and "[x]" fail as non-integral, and "[32]" or "[123]" as illegal.
      for (c = NextToken(); c != ']'; c = NextToken()) {
        if (c == kEof || !std::isdigit(c)) return Fail("\nFlag bit must be integral");
        digits.push_back(char(c));
      }
      if (digits.empty() || digits.size() > 2 || std::atoi(digits.c_str()) > 31) {
        return Fail(digits.empty() ? "\nFlag bit must be integral" : "\nIllegal flag bit");
      }
      node->flagBit = std::atoi(digits.c_str());
    }
    // "==", "!=" and "<>" are two characters with nothing between them, and "<>" also means not
    // equal. A lone "=" is refused, and there is no "<=" or ">=".
    c = NextToken();
    if (c == '=' && Peek() == '=') {
      Get();
      node->op = Selection::Op::kEqual;
    } else if (c == '!' && Peek() == '=') {
      Get();
      node->op = Selection::Op::kNotEqual;
    } else if (c == '<' && Peek() == '>') {
      Get();
      node->op = Selection::Op::kNotEqual;
    } else if (c == '<') {
      node->op = Selection::Op::kLess;
    } else if (c == '>') {
      node->op = Selection::Op::kGreater;
    } else {
      return Fail("\nInvalid operator");
    }
    std::string value;
    // The value runs to the next ")" with every gap dropped. (KEY=="a b") therefore gets the
    // pattern "ab", and no pattern can hold a blank, a tab or ")".
    for (c = NextToken(); c != ')'; c = NextToken()) {
      if (c == kEof) return Fail("\nUnexpected EOF");
      value.push_back(char(c));
    }
    if (!Value(node.get(), value)) return nullptr;
    return node;
  }

  bool Value(Selection* node, const std::string& value) {
    switch (node->keyword) {
      case Selection::Keyword::kTime:
        node->number = TimeValue(value);
        return true;
      case Selection::Keyword::kFlag:
        node->number = uint32_t(std::strtoul(value.c_str(), nullptr, 10));
        return true;
      // "'A" or "'A'" takes the byte after the quote. Anything else goes through strtoul, where
      // text without leading digits gives 0.
      case Selection::Keyword::kStatus:
        node->number = value.size() > 1 && value[0] == '\''
                           ? static_cast<unsigned char>(value[1])
                           : uint32_t(std::strtoul(value.c_str(), nullptr, 10));
        return true;
      case Selection::Keyword::kKey:
        // Only the text between the first two quotes is kept, and anything after the closing quote
        // is dropped.
        if (!value.empty() && value[0] == '"') {
          const size_t end = value.find('"', 1);
          if (end == std::string::npos) {
            Fail("\nMissing \"");
            return false;
          }
          node->pattern = value.substr(1, end - 1);
        } else {
          node->pattern = value;
        }
        return true;
    }
    return false;
  }

  // YYMMDDhhmmss local, or an age d.h.m.s before now.
  uint32_t TimeValue(const std::string& value) const {
    // Twelve characters without a dot are read as a date. Years below 70 are taken as 20xx, so
    // "050101000000" is the start of 2005 and "991231235959" falls in 1999. tm_isdst -1 leaves
    // daylight saving for the conversion to decide.
    if (value.size() == 12 && value.find('.') == std::string::npos) {
      auto two = [&](size_t at) { return std::atoi(value.substr(at, 2).c_str()); };
      struct tm date {};
      const int year = two(0);
      date.tm_year = (year < 70 ? 2000 + year : 1900 + year) - 1900;
      date.tm_mon = two(2) - 1;
      date.tm_mday = two(4);
      date.tm_hour = two(6);
      date.tm_min = two(8);
      date.tm_sec = two(10);
      date.tm_isdst = -1;
      return uint32_t(krecdb::DbDateToTime(date));
    }
    static constexpr int64_t kUnit[] = {86400, 3600, 60, 1};
    int64_t age = 0;
    size_t at = 0;
    // Otherwise the value is an age of at most four dot-separated parts, from days down to
    // seconds. "1.2" is 1 day and 2 hours, 93600 seconds, and "0.0.30" is 30 minutes. Parts after
    // the fourth are ignored.
    for (int part = 0; part < 4 && at <= value.size(); ++part) {
      const size_t dot = value.find('.', at);
      const std::string piece = value.substr(at, dot == std::string::npos ? dot : dot - at);
      age += int64_t(std::strtol(piece.c_str(), nullptr, 10)) * kUnit[part];
      if (dot == std::string::npos) break;
      at = dot + 1;
    }
    // The result is cut to 32 bits and later compared unsigned with the record's time.
    return uint32_t(now_ - age);
  }

  std::string_view text_;
  int64_t now_;
  size_t pos_ = 0;
  std::string error_;
};

// Key against pattern: "?" matches any character that is present; at the
// first difference the smaller character (signed) or the shorter text is less.
int CompareKey(std::string_view key, std::string_view pattern) {
  // For key "abc", pattern "a?c" gives 0, "ab" gives 1 because the key is longer, and "abcd" gives
  // -1. "?" never matches past the end of the key, so "ab?" against "ab" gives -1.
  for (size_t i = 0;; ++i) {
    const bool key_ends = i >= key.size(), pattern_ends = i >= pattern.size();
    if (key_ends || pattern_ends) return key_ends == pattern_ends ? 0 : key_ends ? -1 : 1;
    if (pattern[i] == '?') continue;
    const signed char k = static_cast<signed char>(key[i]);
    const signed char p = static_cast<signed char>(pattern[i]);
    if (k != p) return k < p ? -1 : 1;
  }
}

bool Apply(Selection::Op op, int compared) {
  switch (op) {
    case Selection::Op::kEqual: return compared == 0;
    case Selection::Op::kNotEqual: return compared != 0;
    case Selection::Op::kGreater: return compared > 0;
    case Selection::Op::kLess: return compared < 0;
  }
  return false;
}

int CompareUnsigned(uint32_t a, uint32_t b) { return a < b ? -1 : a > b ? 1 : 0; }

bool ChainFrom(const Selection& chain, size_t i, std::string_view key, uint32_t time,
               uint32_t flags, unsigned char status) {
  // Evaluation runs left to right and stops early, so the rest of the chain groups as one term.
  // For A && B || C it is A && (B || C): a false A gives false even when C is true.
  const bool value = chain.terms[i]->Matches(key, time, flags, status);
  if (i + 1 == chain.terms.size()) return value;
  const bool is_or = chain.orOps[i];
  if (value && is_or) return true;
  if (!value && !is_or) return false;
  return ChainFrom(chain, i + 1, key, time, flags, status);
}

}  // namespace

bool Selection::Matches(std::string_view key, uint32_t time, uint32_t flags,
                        unsigned char status) const {
  // A node with terms is a chain; any other node is a single comparison.
  if (!terms.empty()) return ChainFrom(*this, 0, key, time, flags, status);
  switch (keyword) {
    case Keyword::kTime: return Apply(op, CompareUnsigned(time, number));
    case Keyword::kFlag:
      // Without a bit the whole flags word is compared. With FLAG[3] only bit 3 (0 or 1) is
      // compared, so flags 0x8 match FLAG[3]==1.
      return Apply(op, CompareUnsigned(flagBit < 0 ? flags : (flags >> flagBit) & 1u, number));
    case Keyword::kStatus: return Apply(op, CompareUnsigned(status, number));
    case Keyword::kKey: return Apply(op, CompareKey(key, pattern));
  }
  return false;
}

// On failure this returns null and puts in *error a text that starts with a newline.
std::unique_ptr<Selection> ParseSelection(std::string_view text, int64_t now, std::string* error) {
  return Parser(text, now).Parse(error);
}

}  // namespace kdbm
