// The reader; see reader.h.
#include "language/reader.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "language/errors.h"
#include "kplatform/numbers.h"
#include "language/value_store.h"

namespace kmorv {
namespace {

// Classes of a token's first byte, which choose the reader for that token.
enum class StartClass { kWhite, kPunct, kWord, kQuote, kDoubleQuote, kNumber };
// Classes of the later bytes of a number token; kPoint and kWord decide whether it becomes a
// double or a name.
enum class MoreClass { kEnd, kNumber, kPoint, kWord };

// Bytes 0x80-0xFF are word characters, so UTF-8 names stay whole.
StartClass ClassOfStart(int c) {
  if (c < 0) return StartClass::kPunct;
  if (c <= 0x20 || c == 0x7F) return StartClass::kWhite;
  switch (c) {
    case '(': case ')': case ';': case '[': case ']': case '{': case '}':
      return StartClass::kPunct;
    case '\'': return StartClass::kQuote;
    case '"': return StartClass::kDoubleQuote;
    case '+': case '-': return StartClass::kNumber;
    default: break;
  }
  if (c >= '0' && c <= '9') return StartClass::kNumber;
  return StartClass::kWord;
}

MoreClass ClassOfMore(int c) {
  // A double quote ends a number, so 12"x" reads as 12 followed by a string.
  if (c < 0 || c <= 0x20 || c == 0x7F || c == '"') return MoreClass::kEnd;
  switch (c) {
    case '(': case ')': case ';': case '[': case ']': case '{': case '}':
      return MoreClass::kEnd;
    case '+': case '-': return MoreClass::kNumber;
    case '.': case 'E': case 'e': return MoreClass::kPoint;
    default: break;
  }
  if (c >= '0' && c <= '9') return MoreClass::kNumber;
  return MoreClass::kWord;
}

// Names continue with number characters too, so a+b reads as the one name a+b.
bool ContinuesName(int c) {
  const StartClass k = ClassOfStart(c);
  return k == StartClass::kWord || k == StartClass::kNumber;
}

int HexDigit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool AllHex(std::string_view digits) {
  return std::all_of(digits.begin(), digits.end(), [](char ch) {
    return HexDigit(static_cast<unsigned char>(ch)) >= 0;
  });
}

// The C integer conversion of a 32-bit long: out of range saturates.
int32_t LeadingInt32(std::string_view text) {
  const int64_t v = kplatform::LeadingInt(text);
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

Reader::Reader() { ResetInput(); }

void Reader::ResetInput() {
  saved_.clear();
  saved_is_console_.clear();
  current_ = Input();
  current_is_console_ = true;
  has_pushed_char_ = false;
  has_pushed_token_ = false;
  form_depth_ = 0;
  comment_depth_ = 0;
}

void Reader::PushText(std::string bytes) {
  if (static_cast<int>(saved_.size()) >= kMaxPushedInputs) {
    ThrowFatal("%RToo many levels of READ", {}, line());
  }
  // The interrupted input and its console flag are stacked side by side, and Restore brings them
  // back together.
  saved_.push_back(std::move(current_));
  saved_is_console_.push_back(current_is_console_);
  current_ = Input();
  current_.bytes = std::move(bytes);
  current_is_console_ = false;
}

void Reader::PopInput(bool /*close*/) {
  // Inside a form, the end of input is a recoverable ReaderError. Outside a form, an open comment
  // or the console's end is fatal, and a text's end just resumes the input below it.
  if (form_depth_ > 0) {
    // The ended text goes too, so that a reader whose form was abandoned does
    // not meet the same end again.
    comment_depth_ = 0;
    if (!current_is_console_) Restore();
    ErrorExit("end of input inside a form");
  }
  if (comment_depth_ > 0) {
    comment_depth_ = 0;
    ThrowFatal("Comment FROM Line " + std::to_string(comment_line_) + " not closed");
  }
  if (current_is_console_) ThrowFatal("[EOF] on user input");
  Restore();
}

// Texts are held in memory, so closing and merely popping are the same.
void Reader::Restore() {
  // With nothing stacked, reading falls back to the console.
  if (saved_.empty()) {
    current_ = Input();
    current_is_console_ = true;
    return;
  }
  current_ = std::move(saved_.back());
  current_is_console_ = saved_is_console_.back();
  saved_.pop_back();
  saved_is_console_.pop_back();
}

void Reader::SetPendingConsoleLine(std::string line) {
  if (line.size() > kConsoleLineLimit) line.resize(kConsoleLineLimit);
  console_line_ = std::move(line);
  console_pos_ = 0;
}

int Reader::NextChar() {
  if (has_pushed_char_) {
    has_pushed_char_ = false;
    return pushed_char_;
  }
  int c;
  for (;;) {
    if (current_is_console_) {
      // In window mode nothing fills the console line besides IJUMP's text.
      if (console_pos_ >= console_line_.size()) return -1;
      c = static_cast<unsigned char>(console_line_[console_pos_++]);
      break;
    }
    if (current_.pos < current_.bytes.size()) {
      c = static_cast<unsigned char>(current_.bytes[current_.pos++]);
      break;
    }
    // Ends the text and either resumes the one below or throws, so the loop only continues with a
    // fresh input.
    PopInput(true);
  }
  if (c == '\n') ++current_.line;
  return c;
}

void Reader::ErrorExit(const char* why) {
  // Clearing the depth and the pushed token lets the caller read afresh after catching the
  // ReaderError.
  form_depth_ = 0;
  has_pushed_token_ = false;
  throw ReaderError{why};
}

void Reader::BadInput(const char* templ) {
  // Bad input inside a form is recoverable; outside a form it is fatal.
  if (form_depth_ > 0) ErrorExit(templ);
  ThrowFatal(templ, {}, line());
}

void Reader::AppendToken(std::string& text, int c) {
  if (text.size() >= token_limit_) ErrorExit("token too long");
  text += static_cast<char>(c);
}

int Reader::ReadEscape() {
  int c = NextChar();
  while (c >= 0 && ClassOfStart(c) == StartClass::kWhite) c = NextChar();
  switch (c) {
    case 'f': return 12;
    case 'n': return 10;
    case 'r': return 13;
    case 't': return 9;
    case 'x': {
      // Exactly two hex digits are needed: \x41 gives 4*16+1 = 65. A missing or bad second digit
      // is bad input, and the second digit is not read when the first is bad.
      const int hi = HexDigit(NextChar());
      const int lo = hi < 0 ? -1 : HexDigit(NextChar());
      if (lo < 0) BadInput("%L%NBAD HEX CHARACTER");
      return hi * 16 + lo;
    }
    default: return c;  // -1 is dealt with by the caller
  }
}

void Reader::SkipComment() {
  // Braces nest, so {a {b} c} is one comment. Its starting line is kept for the fatal message.
  comment_depth_ = 1;
  comment_line_ = line();
  while (comment_depth_ > 0) {
    const int c = NextChar();  // a text's end inside the comment is fatal there
    if (c < 0) {
      comment_depth_ = 0;
      ThrowFatal("Comment FROM Line " + std::to_string(comment_line_) + " not closed");
    }
    if (c == '{') ++comment_depth_;
    if (c == '}') --comment_depth_;
  }
}

Token Reader::ReadWord(int first) {
  Token t;
  t.type = kName;
  AppendToken(t.text, first);
  for (int c = NextChar();; c = NextChar()) {
    if (!ContinuesName(c)) {
      PushBackChar(c);
      break;
    }
    AppendToken(t.text, c);
  }
  return t;
}

Token Reader::ReadNumber(int first) {
  Token t;
  MoreClass last = MoreClass::kEnd;  // the last non-number class met
  AppendToken(t.text, first);
  for (int c = NextChar();; c = NextChar()) {
    const MoreClass k = ClassOfMore(c);
    if (k == MoreClass::kEnd) {
      PushBackChar(c);
      break;
    }
    // Signs and digits never change last, so 1e+5 ends with kPoint and 1.5x ends with kWord.
    if (k != MoreClass::kNumber) last = k;
    AppendToken(t.text, c);
  }
  const bool hex_form = t.text.size() >= 2 && t.text[0] == '0' && t.text[1] == 'x';
  // A "0x" token with a decimal-point character would be a double by the
  // class rules; when every character after "0x" is a hex digit ("0x1E") it is
  // read as the hex number its writer meant.
  if (hex_form && (last == MoreClass::kWord || AllHex(std::string_view(t.text).substr(2)))) {
    // A bare 0x gives 0.
    uint32_t value = 0;
    for (size_t i = 2; i < t.text.size(); ++i) {
      const int d = HexDigit(static_cast<unsigned char>(t.text[i]));
      // Reached by a name-like 0x token such as 0xg; its non-hex byte makes it bad input.
      if (d < 0) BadInput("Bad HEX number");
      value = value * 16 + static_cast<uint32_t>(d);
    }
    t.type = kInteger;
    t.integer = static_cast<int32_t>(value);
    return t;
  }
  // For example, 12ab is a name, 1.5 and 1e5 are doubles, and -7 is an integer.
  if (last == MoreClass::kWord) {
    t.type = kName;
  } else if (last == MoreClass::kPoint) {
    t.type = kDouble;
    t.real = kplatform::LeadingDouble(t.text);
  } else {
    t.type = kInteger;
    t.integer = LeadingInt32(t.text);
  }
  return t;
}

Token Reader::ReadQuoted(int quote) {
  Token t;
  std::string text;
  for (;;) {
    int c = NextChar();
    // Only an unescaped closing quote ends the text, so \" yields a quote character.
    if (c == quote) break;
    if (c == '\\') c = ReadEscape();
    // Catches the end of input both here and after a backslash, where ReadEscape returns -1.
    if (c < 0) ErrorExit("end of input inside a quoted text");
    // A character constant holds at most four bytes.
    if (quote == '\'' && text.size() >= 4) ErrorExit("character constant too long");
    AppendToken(text, c);
  }
  if (quote == '"') {
    t.type = kString;
    t.text = std::move(text);
    return t;
  }
  uint32_t value = 0;
  for (char ch : text) value = value * 16 + static_cast<unsigned char>(ch);
  t.type = kInteger;
  t.integer = static_cast<int32_t>(value);
  return t;
}

Token Reader::NextToken() {
  if (has_pushed_token_) {
    has_pushed_token_ = false;
    return std::move(pushed_token_);
  }
  for (;;) {
    int c = NextChar();
    while (c >= 0 && ClassOfStart(c) == StartClass::kWhite) c = NextChar();
    // If the console line ends before any token, a default Token is returned.
    if (c < 0) return Token{};
    switch (ClassOfStart(c)) {
      case StartClass::kWord: return ReadWord(c);
      case StartClass::kQuote: return ReadQuoted('\'');
      case StartClass::kDoubleQuote: return ReadQuoted('"');
      case StartClass::kNumber: return ReadNumber(c);
      default: break;
    }
    // A { starts a comment, which is skipped before the next token is read. Any other punctuation
    // byte becomes a token whose type is the byte itself.
    if (c == '{') {
      SkipComment();
      continue;
    }
    Token t;
    t.type = c;
    return t;
  }
}

CallRecord* Reader::ReadForm(ValuePool& pool) {
  // Counting depth here bounds the recursion through nested forms.
  if (form_depth_ >= kMaxFormDepth) ErrorExit("forms nested too deeply");
  ++form_depth_;
  auto* record = pool.New<CallRecord>();
  Token open = NextToken();
  Token first = open.type == '(' ? NextToken() : Token{};
  // If this is not a form, the depth is undone and nullptr is returned; the tokens already read
  // stay consumed.
  if (open.type != '(' || first.type != kName) {
    --form_depth_;
    return nullptr;
  }
  record->name = pool.CopyText(first.text.c_str());
  ValueNode** tail = &record->args;
  for (;;) {
    Token t = NextToken();
    if (t.type == ')') break;
    auto* node = pool.New<ValueNode>();
    switch (t.type) {
      case '(': {
        // The ( is pushed back so the nested ReadForm sees the opening it expects.
        PushBackToken(std::move(t));
        CallRecord* nested = ReadForm(pool);
        if (nested == nullptr) ErrorExit("faulty nested form");
        node->kind = kCall;
        node->call = nested;
        break;
      }
      case kName:
      case kString:
        node->kind = static_cast<NodeKind>(t.type);
        node->text = pool.CopyText(t.text.c_str());
        break;
      case kInteger:
        node->kind = kInteger;
        node->integer = t.integer;
        break;
      case kDouble:
        node->kind = kDouble;
        node->real = t.real;
        break;
      // Any other token type ends the read with nullptr, and the record stays in the pool.
      default:
        --form_depth_;
        return nullptr;
    }
    *tail = node;
    tail = &node->next;
  }
  --form_depth_;
  return record;
}

namespace {

// Checks each byte up to the first byte of value 10 or less, which covers NUL, tab and newline; an
// empty text passes.
bool AllBeforeLineEnd(const char* text, bool (*ok)(char)) {
  for (const char* p = text; static_cast<unsigned char>(*p) > 10; ++p) {
    if (!ok(*p)) return false;
  }
  return true;
}

bool IsNumberStart(char c) { return c == '+' || c == '-' || (c >= '0' && c <= '9'); }
bool IsFloatChar(char c) { return IsNumberStart(c) || c == '.' || c == 'E' || c == 'e'; }

}  // namespace

// Any mix of signs and digits passes, for example 1-2.
bool IsIntegerText(const char* text) { return AllBeforeLineEnd(text, IsNumberStart); }
bool IsFloatText(const char* text) { return AllBeforeLineEnd(text, IsFloatChar); }

}  // namespace kmorv
