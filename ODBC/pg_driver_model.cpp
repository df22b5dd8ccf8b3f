#include "pg_driver_model.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "pg_driver_functions.h"

namespace kxodbc {
namespace {

bool IsCBlank(char c) { return std::string_view(" \t\n\v\f\r").find(c) != std::string_view::npos && c != 0; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiAlnum(char c) { return IsAsciiLetter(c) || (c >= '0' && c <= '9'); }

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The driver's escape clauses keep at most this many characters of a
// literal's text.
constexpr size_t kRawClauseLimit = 128;
// The driver writes at most this many characters of a function's name.
constexpr size_t kFunctionNameLimit = 64;

class PsqlodbcReading {
 public:
  PsqlodbcReading(const TracedText& text, const PgWriting& writing)
      : text_(text),
        writing_(writing),
        backslash_escapes_(writing.backslash_escapes),
        chars_(writing.charset) {}

  PgDriverText Run() {
    Builder top;
    for (size_t i = 0; At(i) != '\0'; ++i) {
      if (!Token(i, top)) break;
    }
    PgDriverText result;
    // What is not known of the driver's reading may be what it sends.
    result.outcome = memory_fault_ ? PgDriverText::Outcome::kMemoryFault
                     : unknown_    ? PgDriverText::Outcome::kUnknown
                     : refused_    ? PgDriverText::Outcome::kRefused
                                   : PgDriverText::Outcome::kSent;
    result.clause_from = clause_from_;
    result.clause_to = clause_to_;
    result.text = std::move(top.out);
    result.taken = std::move(taken_);
    for (const uint32_t at : sign_sensitive_) {
      const auto taken = std::find(result.taken.begin(), result.taken.end(), at);
      if (taken != result.taken.end()) {
        result.sign_sensitive.push_back(static_cast<size_t>(taken - result.taken.begin()));
      }
    }
    return result;
  }

 private:
  // What the driver writes, with its brace bookkeeping: a clause that
  // opens a level may write "(" and its "}" ")".
  struct Builder {
    TracedText out;
    int brace_level = 0;
    bool parenthesize_first = false;
  };

  char At(size_t i) const { return i < text_.size() ? text_[i].c : '\0'; }
  // Where the character at `i` came from; at the text's end, just past it
  // (a clause cut there still gets the driver's words).
  uint32_t PositionOf(size_t i) const {
    if (i < text_.size()) return text_[i].at;
    return text_.empty() ? 0 : text_.back().at + 1;
  }
  void Emit(Builder& b, size_t i) const { b.out.push_back(text_[i]); }
  void EmitRange(Builder& b, size_t from, size_t to) const {
    for (size_t k = from; k < to; ++k) Emit(b, k);
  }
  void EmitDriver(Builder& b, std::string_view words, size_t i) const {
    for (char c : words) b.out.push_back({c, TextSource::kDriver, PositionOf(i)});
  }

  // One byte in the driver's reading (it may take a few more); false when
  // the driver refuses the statement or the model cannot follow it.
  bool Token(size_t& i, Builder& b) {
    const char c = At(i);
    part_of_character_ = chars_.PartOfCharacter(static_cast<unsigned char>(c));
    if (part_of_character_) {
      // Copied without a look; in code it goes on a word.
      if (ReadsCode()) word_before_ = kCharacterByte;
      Emit(b, i);
      return true;
    }
    if (in_escape_) {
      in_escape_ = false;
    } else if (in_dollar_quote_) {
      if (c == '$' && Slice(i, dollar_tag_.size()) == dollar_tag_) {
        EmitRange(b, i, i + dollar_tag_.size());
        i += dollar_tag_.size() - 1;
        in_dollar_quote_ = in_literal_ = false;
        return true;
      }
    } else if (in_literal_) {
      if (escape_char_ != '\0' && c == escape_char_) {
        in_escape_ = true;
      } else if (c == '\'') {
        in_literal_ = false;
      }
    } else if (in_identifier_) {
      if (c == '"') in_identifier_ = false;
    } else if (comment_level_ > 0) {
      if ((c == '/' && At(i + 1) == '*') || (c == '*' && At(i + 1) == '/')) {
        comment_level_ += c == '/' ? 1 : -1;
        Emit(b, i++);
      }
    } else if (in_line_comment_) {
      if (c == '\n') in_line_comment_ = false;
    } else {
      return Code(i, b);
    }
    Emit(b, i);
    return true;
  }

  bool Code(size_t& i, Builder& b) {
    const char c = At(i);
    // What a "$" stands after: the last character read as code, "_" and
    // "$" aside.
    const char before = word_before_;
    if (c != '_' && c != '$') word_before_ = c;
    switch (c) {
      case '{': return Clause(i, b);
      case '}': EndBrace(b, i); return true;
      case '?': Bind(b, i); return true;
      case '$': {
        // Not after a letter, a digit or a byte of a longer character.
        const size_t tag =
            IsAsciiAlnum(before) || (before & 0x80) != 0 ? 0 : DollarTagLength(i);
        if (tag > 0) {
          in_literal_ = in_dollar_quote_ = true;
          dollar_tag_ = Slice(i, tag);
          EmitRange(b, i, i + tag);
          i += tag - 1;
          return true;
        }
        break;
      }
      case '\'':
        in_literal_ = true;
        escape_char_ = backslash_escapes_ || (i > 0 && At(i - 1) == 'E') ? '\\' : '\0';
        break;
      case '"': in_identifier_ = true; break;
      case '/':
        if (At(i + 1) == '*') ++comment_level_;
        break;
      case '-':
        if (At(i + 1) == '-') in_line_comment_ = true;
        break;
      case '@':
        // "@@identity" becomes an expression of the driver's own.
        if (SameWord(Slice(i, 10), "@@identity")) return Unknown(i, i + 9);
        break;
      default: break;
    }
    Emit(b, i);
    return true;
  }

  std::string Slice(size_t i, size_t length) const {
    std::string slice;
    for (size_t k = i; k < i + length && At(k) != '\0'; ++k) slice.push_back(At(k));
    return slice;
  }

  // Its search for the tag's end reads characters afresh.
  size_t DollarTagLength(size_t i) const {
    PgDriverChars tag(writing_.charset);
    for (size_t k = i + 1; At(k) != '\0'; ++k) {
      if (tag.PartOfCharacter(static_cast<unsigned char>(At(k)))) continue;
      if (At(k) == '$') return k - i + 1;
      if (IsCBlank(At(k))) break;
    }
    return 0;
  }

  // A parameter's value as the driver writes it in, by its type: text
  // holding a backslash and a quote, numbers and timestamps of digits.
  void Bind(Builder& b, size_t i) {
    const uint32_t at = text_[i].at;
    const size_t k = taken_.size();
    taken_.push_back(at);
    const PgValue value = k < writing_.values.size() ? writing_.values[k] : PgValue::kText;
    const auto put = [&](std::string_view chars, TextSource source) {
      for (char c : chars) b.out.push_back({c, source, at});
    };
    const std::string_view quote = backslash_escapes_ ? "E'" : "'";
    switch (value) {
      case PgValue::kText:
        put(quote, TextSource::kBoundQuote);
        put(backslash_escapes_ ? "\\\\''" : "\\''", TextSource::kBoundText);
        put("'", TextSource::kBoundQuote);
        return;
      case PgValue::kInteger: put("0", TextSource::kBoundCode); return;
      case PgValue::kNegativeInteger: put("(-1)", TextSource::kBoundCode); return;
      case PgValue::kReal:
      case PgValue::kTimestamp:
        put(quote, TextSource::kBoundQuote);
        put("0", TextSource::kBoundText);
        put("'", TextSource::kBoundQuote);
        put(value == PgValue::kReal ? "::float8" : "::timestamp", TextSource::kBoundCode);
        return;
    }
  }

  void StartBrace(Builder& b, size_t i) const {
    bool parenthesis = true;
    if (b.brace_level == 0) {
      b.parenthesize_first = !b.out.empty();
      parenthesis = b.parenthesize_first;
    }
    if (parenthesis) EmitDriver(b, "(", i);
    ++b.brace_level;
  }
  void EndBrace(Builder& b, size_t i) const {
    if (!(b.brace_level <= 1 && !b.parenthesize_first)) EmitDriver(b, ")", i);
    --b.brace_level;
  }

  void SkipBlanks(size_t& i) const {
    while (IsCBlank(At(i))) ++i;
  }

  // The driver faults on the clause from the "{" at `brace` to the
  // character at `end` (or the text's end); the reading stops there.
  bool Fault(size_t brace, size_t end) {
    memory_fault_ = true;
    return StopAt(brace, end);
  }
  // The model cannot follow the driver's reading of that clause.
  bool Unknown(size_t brace, size_t end) {
    unknown_ = true;
    return StopAt(brace, end);
  }
  bool StopAt(size_t brace, size_t end) {
    clause_from_ = PositionOf(brace);
    clause_to_ = end < text_.size() ? text_[end].at + 1 : PositionOf(text_.size());
    return false;
  }

  // At a "{" read as code; leaves `i` where the driver's own loop goes on
  // from, less one.
  bool Clause(size_t& i, Builder& b) {
    const size_t brace = i;
    ++i;
    SkipBlanks(i);
    bool returns = false;
    if (At(i) == '?') {
      // A call's return value: that parameter is not written anywhere.
      taken_.push_back(text_[i].at);
      returns = returned_ = true;
      do ++i; while (IsCBlank(At(i)));
      if (At(i) != '=') {
        --i;
        return true;
      }
      do ++i; while (IsCBlank(At(i)));
    }
    if (At(i) == '\0') return Fault(brace, i);  // it reads a word it never set
    std::string key;
    for (size_t k = i; At(k) != '\0' && !IsCBlank(At(k)) && key.size() < 32; ++k) key.push_back(At(k));
    while (At(i) != '\0' && !IsCBlank(At(i))) ++i;
    SkipBlanks(i);
    if (SameWord(key, "d")) return Raw(brace, i, b, "", "::date");
    if (SameWord(key, "t")) return Raw(brace, i, b, "", "::time");
    if (SameWord(key, "ts")) return Raw(brace, i, b, "", "::timestamp");
    if (SameWord(key, "escape")) return Raw(brace, i, b, key + " ", "");  // the word as written
    if (SameWord(key, "fn")) return Function(brace, i, b);
    if (SameWord(key, "oj")) {
      StartBrace(b, brace);
      --i;
      return true;
    }
    if (SameWord(key, "call")) return Call(i, b, returns);
    refused_ = true;
    return false;
  }

  // The clause's text kept as it stands up to the next "}" byte.
  bool Raw(size_t brace, size_t& i, Builder& b, std::string_view before, std::string_view cast) {
    const size_t from = i;
    while (At(i) != '\0' && At(i) != '}' && i - from < kRawClauseLimit) ++i;
    // The driver's buffer takes 127: a longer text overruns it, and one of
    // 129 or more is cut, its next character dropped and the rest read as
    // code.
    if (i - from >= kRawClauseLimit) return Unknown(brace, i);
    if (At(i) == '\0') {
      refused_ = true;
      return false;
    }
    EmitDriver(b, before, from);
    EmitRange(b, from, i);
    EmitDriver(b, cast, i);
    if (At(i) == '}') {
      const char next = At(i + 1);
      if (IsAsciiAlnum(next) || next == '_' || next == '$' || (next & 0x80) != 0) {
        EmitDriver(b, " ", i);
      }
    }
    return true;
  }

  bool Function(size_t brace, size_t& i, Builder& b) {
    const size_t name_from = i;
    while (At(i) != '\0' && At(i) != '(' && !IsCBlank(At(i))) ++i;
    // The driver keeps the name's first 64 characters.
    const size_t name_to = std::min(i, name_from + kFunctionNameLimit);
    SkipBlanks(i);
    if (At(i) != '(') {
      // A function without arguments: its name is written, and the
      // character after its blanks is dropped. Inside another function's
      // arguments the driver loses a character of the name instead.
      if (arguments_depth_ > 0) return Unknown(brace, i);
      EmitRange(b, name_from, name_to);
      return true;
    }
    Builder arguments;
    arguments.brace_level = b.brace_level;
    arguments.parenthesize_first = b.parenthesize_first;
    PgFunctionArguments scan;
    int depth = 0;
    size_t argument_from = 0;
    ++arguments_depth_;
    for (; At(i) != '\0'; ++i) {
      const char c = At(i);
      const bool code = ReadsCode();
      const size_t at = arguments.out.size();
      if (!Token(i, arguments)) return false;
      // Part of a longer character, a "(" or "," is none.
      if (!code || part_of_character_) continue;
      const size_t slots = scan.each.size();
      if (c == '(') {
        if (depth++ == 0) argument_from = at + 1;
      } else if (c == ')') {
        if (--depth == 0) scan.each.push_back({argument_from, at});
        if (depth <= 0) scan.all.to = at;
      } else if (c == ',' && depth == 1) {
        scan.each.push_back({argument_from, at});
        argument_from = at + 1;
      }
      // Each argument read marks the next slot: the 16th is past the table.
      if (scan.each.size() > slots && scan.each.size() >= kPgArgumentSlots) {
        --arguments_depth_;
        return Fault(brace, i);
      }
      // A "}" back at the clause's level ends it, and so does the one an
      // inner clause ended at: the driver reads that one again.
      if ((c == '}' || (c == '{' && At(i) == '}')) && depth == 0) break;
    }
    --arguments_depth_;
    if (depth > 0) {
      refused_ = true;  // "closing ) not found"
      return false;
    }
    scan.all.from = 1;
    scan.text = std::move(arguments.out);
    TracedText name;
    for (size_t k = name_from; k < name_to; ++k) name.push_back(text_[k]);
    switch (WritePgFunction(name, scan, PositionOf(name_from), &b.out, &sign_sensitive_)) {
      case PgFunctionWriting::kWritten: return true;
      case PgFunctionWriting::kRefused: refused_ = true; return false;
      case PgFunctionWriting::kMemoryFault: return Fault(brace, i);
    }
    return false;
  }

  // Whether the character the reading stands on now is read as code.
  bool ReadsCode() const {
    return !in_escape_ && !in_dollar_quote_ && !in_literal_ && !in_identifier_ &&
           comment_level_ == 0 && !in_line_comment_;
  }

  // `returns`: this clause takes a parameter for the call's return. After
  // one, calls write their value, not their rows. (The driver's count of
  // parameters may make it write that for every call; either way its
  // words change no reading of the text.)
  bool Call(size_t& i, Builder& b, bool returns) {
    StartBrace(b, i);
    EmitDriver(b, returns || returned_ ? "SELECT " : "SELECT * FROM ", i);
    size_t next = 0;
    const size_t length = IdentifierLength(i, &next);
    if (next != kNoPosition && At(next) == '}') {
      EmitRange(b, i, i + length);
      EmitDriver(b, "()", i);
      EndBrace(b, i);
      i = next;
      return true;
    }
    --i;
    return true;
  }

  static constexpr size_t kNoPosition = static_cast<size_t>(-1);

  // The name a call clause starts with (quoted or not) and where the
  // character after it stands; the driver reads its characters afresh, a
  // byte of a longer one as part of the name.
  size_t IdentifierLength(size_t from, size_t* next) const {
    *next = kNoPosition;
    PgDriverChars chars(writing_.charset);
    size_t length = 0;
    bool quoted = false;
    size_t p = from;
    for (; At(p) != '\0'; ++p) {
      const char c = At(p);
      if (chars.PartOfCharacter(static_cast<unsigned char>(c))) continue;
      if (p == from) {
        quoted = c == '"';
        if (quoted) continue;
        if (!IsAsciiLetter(c)) {
          if (!IsCBlank(c)) *next = p;
          break;
        }
      }
      if (quoted) {
        if (c != '"') continue;
        if (At(p + 1) == '"') {
          chars.PartOfCharacter(static_cast<unsigned char>(At(++p)));
          continue;
        }
        length = p - from + 1;
        ++p;
        break;
      }
      if (IsAsciiAlnum(c) || c == '_' || c == '$') continue;
      length = p - from;
      if (!IsCBlank(c)) *next = p;
      break;
    }
    if (*next == kNoPosition) {
      for (; At(p) != '\0'; ++p) {
        if (!IsCBlank(At(p))) {
          *next = p;
          break;
        }
      }
    }
    return length;
  }

  // What the reading keeps as the last character read as code for a byte
  // of a longer character.
  static constexpr char kCharacterByte = static_cast<char>(0x80);

  const TracedText& text_;
  const PgWriting& writing_;
  const bool backslash_escapes_;
  PgDriverChars chars_;            // the driver's split, at the byte last read
  bool part_of_character_ = false;  // that byte is part of a longer character
  bool in_escape_ = false;
  bool in_dollar_quote_ = false;
  bool in_literal_ = false;
  bool in_identifier_ = false;
  bool in_line_comment_ = false;
  int comment_level_ = 0;
  char escape_char_ = '\0';
  std::string dollar_tag_;
  std::vector<uint32_t> taken_;
  std::vector<uint32_t> sign_sensitive_;
  int arguments_depth_ = 0;  // functions whose arguments are being read
  bool returned_ = false;    // a call's return was read
  char word_before_ = ' ';
  bool refused_ = false;
  bool unknown_ = false;
  bool memory_fault_ = false;
  uint32_t clause_from_ = 0;
  uint32_t clause_to_ = 0;
};

}  // namespace

PgDriverText RewriteAsPostgresDriver(const TracedText& text, const PgWriting& writing) {
  return PsqlodbcReading(text, writing).Run();
}

PgDriverText RewriteAsPostgresDriver(const TracedText& text, bool backslash_escapes) {
  return RewriteAsPostgresDriver(text, PgWriting{backslash_escapes, {}});
}

}  // namespace kxodbc
