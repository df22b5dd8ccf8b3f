/*
 * Turns script source text into tokens for the compiler. The scanner keeps a stack of sources:
 * OpenSource and OpenText reset it and push the first, IncludeSource pushes nested ones, and Lex
 * reads from the top, popping finished includes and reporting the end only when the outermost is
 * exhausted. Lex tries, in order, two-character operators, words (keywords, identifiers, skipped
 * EXTERN lines), numbers, quoted constants, blanks and comments, and line ends, and otherwise
 * returns a single character as itself. Lexeme texts point into the scanner's own buffers,
 * text_value_ or the identifier ring, and stay valid only until those are reused. An open block
 * comment and a pending #define persist from one Lex call to the next.
 */
#include "scanner.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kplatform/paths.h"
#include "kplatform/textfile.h"
#include "machine.h"

namespace headdiag {
namespace {

struct Keyword {
  const char* text;
  int token;
};

// In the order the Windows scanner tried them; only whole words match, so
// the order never decides between two of them.
constexpr Keyword kKeywords[] = {
    {"SIN", kTokSin}, {"TITLE", kTokTitle}, {"PRINT", kTokPrint}, {"ERROR", kTokError},
    {"DEBUG", kTokDebug}, {"TRACING", kTokTracing}, {"IF", kTokIf}, {"ELSE", kTokElse},
    {"LOAD", kTokLoad}, {"SAVE", kTokSave}, {"DUMP", kTokDump}, {"SEND", kTokSend},
    {"RCVD", kTokRcvd}, {"VTOS", kTokVtos}, {"VAL", kTokVal}, {"ASC", kTokAsc},
    {"CHRINDEX", kTokChrIndex}, {"STRINDEX", kTokStrIndex}, {"GRPINDEX", kTokGrpIndex},
    {"STRREPLACE", kTokStrReplace}, {"STRTRANSLATE", kTokStrTranslate}, {"STRLEN", kTokStrlen},
    {"SPRINTF", kTokSprintf}, {"MESSAGES", kTokMessages}, {"RUN", kTokRun}, {"NEW", kTokNew},
    {"FOR", kTokFor}, {"IMMEDIATE", kTokImmediate}, {"NOW", kTokNow},
    {"ELAPSEDTIME", kTokElapsedTime}, {"DATE", kTokDate}, {"TIME", kTokTime},
    {"EDITSTRING", kTokEditString}, {"EDITDEC", kTokEditDec}, {"EDITHEX", kTokEditHex},
    {"SELECTONE", kTokSelectOne}, {"SELECTMULTIPLE", kTokSelectMultiple},
    {"MESSAGEBOX", kTokMessageBox}, {"FUNCTION", kTokFunction}, {"RETURN", kTokReturn},
    {"ABORT", kTokAbort}, {"BREAK", kTokBreak}, {"#DEFINE", kTokDefine},
    {"CONTINUE", kTokContinue}, {"BREAKPOINT", kTokBreakpoint}, {"PEEKVAL", kTokPeekVal},
    {"POKEVAL", kTokPokeVal}, {"VALSIZE", kTokValSize}, {"CLRRCVSTATUS", kTokClrRcvStatus},
    {"OPEN", kTokOpen}, {"CLOSE", kTokClose}, {"SEEK", kTokSeek}, {"PUTS", kTokPuts},
    {"WRITECHAR", kTokWriteChar}, {"WRITEINT", kTokWriteInt}, {"WRITESTRING", kTokWriteString},
    {"GETS", kTokGets}, {"READSTRING", kTokReadString}, {"READINT", kTokReadInt},
    {"READCHAR", kTokReadChar}, {"READFLOAT", kTokReadFloat}, {"WRITEFLOAT", kTokWriteFloat},
    {"STRERROR", kTokStrError}, {"ERRNO", kTokErrno}, {"FEOF", kTokFeof},
    {"FERROR", kTokFerror},
};

struct Operator {
  char first, second;
  int token;
};
// Two-character operators are tried before any other rule, so "<=" never lexes as '<' then '='.
constexpr Operator kOperators[] = {
    {':', '=', kTokAssign}, {'.', '.', kTokDotDot}, {'=', '=', kTokEq}, {'<', '=', kTokLe},
    {'>', '=', kTokGe},     {'!', '=', kTokNe},     {'&', '&', kTokCand}, {'|', '|', kTokCor},
    {'>', '>', kTokShr},    {'<', '<', kTokShl},
};

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsWord(char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsOctal(char c) { return c >= '0' && c <= '7'; }
// c | 0x20 lowers a letter, so 'F' and 'f' both give 15. Callers pass only decimal or hex digits.
int HexValue(char c) { return IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

// One character of a constant, an escape applied. `numeric` tells a named or
// numeric escape (0 to 255) from a plain or merely escaped character.
struct Decoded {
  int value;
  size_t length;
  bool numeric;
};

Decoded DecodeOne(std::string_view s, size_t at) {
  // A plain character goes through signed char, so a byte 0xE9 yields -23.
  auto plain = [](char c, size_t length) { return Decoded{static_cast<signed char>(c), length, false}; };
  // A backslash as the last character is taken as itself.
  if (s[at] != '\\' || at + 1 >= s.size()) return plain(s[at], 1);
  char c = s[at + 1];
  switch (c) {
    case 'a': return {7, 2, true};
    case 'b': return {8, 2, true};
    case 'f': return {12, 2, true};
    case 'n': return {10, 2, true};
    case 'r': return {13, 2, true};
    case 't': return {9, 2, true};
    default: break;
  }
  // \x needs exactly two hex digits; \x4 alone falls through and yields 'x'.
  if (c == 'x' && at + 3 < s.size() && IsHex(s[at + 2]) && IsHex(s[at + 3]))
    return {HexValue(s[at + 2]) * 16 + HexValue(s[at + 3]), 4, true};
  // Octal needs three digits led by 0 to 3, so the largest is \377, which is 255, and \101 gives
  // 65. \0 alone gives 0, while \1 alone falls through to the character '1'.
  if (c >= '0' && c <= '3') {
    if (at + 3 < s.size() && IsOctal(s[at + 2]) && IsOctal(s[at + 3]))
      return {(c - '0') * 64 + (s[at + 2] - '0') * 8 + (s[at + 3] - '0'), 4, true};
    if (c == '0') return {0, 2, true};
  }
  // Any other escaped character stands for itself and is two bytes long: \q gives 'q', and a
  // backslash before a quote gives the quote.
  return plain(c, 2);
}

// The longest quoted constant at `start`: quote, then characters other than
// the quote and a line end (backslash-quote counting as one), then the quote.
// Returns the length, 0 when there is none.
size_t QuotedLength(std::string_view s, size_t start, char quote) {
  // reach[j] marks the offsets from the opening quote that the scan can stand on. A backslash
  // before a quote reaches both that quote and the character after it, so a constant may end on an
  // escaped quote or run past it; best keeps the last closing quote reached. For the six
  // characters quote, a, backslash, quote, b, quote, the escaped quote first gives 4 and the final
  // one gives 6. With no closing quote before the line end the result stays 0.
  size_t best = 0;
  std::vector<bool> reach;
  size_t end = s.find('\n', start);
  if (end == std::string_view::npos) end = s.size();
  // Two spare slots let reach[i + 2 - start] be set for the last character.
  reach.assign(end - start + 2, false);
  reach[1] = true;
  for (size_t i = start + 1; i < end; ++i) {
    if (!reach[i - start]) continue;
    if (s[i] == quote) {
      best = i + 1 - start;
      continue;
    }
    reach[i + 1 - start] = true;
    if (s[i] == '\\' && i + 1 < end && s[i + 1] == quote) reach[i + 2 - start] = true;
  }
  return best;
}

// strtoul of the Windows C library: 32 bits, saturating; `overflow` tells
// a saturated value from 4294967295 itself.
uint32_t ToUnsigned(std::string_view digits, int base, bool* overflow) {
  // Stops at the first digit that takes the value past 32 bits. "4294967296" gives 4294967295 with
  // overflow set, while "4294967295" gives the same value without it.
  uint64_t value = 0;
  *overflow = false;
  for (char c : digits) {
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(HexValue(c));
    if (value > 0xffffffffu) {
      *overflow = true;
      return 0xffffffffu;
    }
  }
  return static_cast<uint32_t>(value);
}

}  // namespace

// Names tokens for messages. Keywords and operators show their own spelling, lexeme classes their
// class name, and a single character below 256 is shown quoted.
std::string TokenName(int token) {
  if (token == kTokEnd) return "end of input";
  if (token == kTokLineEnd) return "end of line";
  if (token == kTokStrayNul) return "NUL";
  for (const Keyword& k : kKeywords)
    if (k.token == token) return k.text;
  for (const Operator& o : kOperators)
    if (o.token == token) return std::string{o.first, o.second};
  switch (token) {
    case kTokDbl: return "DBL";
    case kTokUint: return "UINT";
    case kTokStringConst: return "STRING_CONST";
    case kTokId: return "ID";
    default: break;
  }
  if (token < 256) return std::string("'") + static_cast<char>(token) + "'";
  return "token " + std::to_string(token);
}

Scanner& SourceScanner() {
  // One scanner shared by the whole process.
  static Scanner scanner;
  return scanner;
}

// The identifier ring and text_value_ are left as they are; only the source stack and the state
// carried between calls are cleared.
void Scanner::Reset() {
  sources_.clear();
  in_comment_ = false;
  define_pending_ = false;
  token_column_ = 0;
  token_line_ = 0;
}

bool Scanner::ReadFile(const std::string& path, std::string* text, int* error) {
  *error = kplatform::ReadWholeFile(path, text);
  // A file that opened but could not be read, or not held in memory, ends the
  // program as it did on Windows; the caller reports the rest as unopened.
  if (*error == EIO || *error == ENOMEM || *error == EFBIG) {
    // Exit status 2. Other errors, such as a missing file, return false with *error left for the
    // caller's message.
    std::fprintf(stderr, "R740Test: error reading %s - %s\n", path.c_str(), std::strerror(*error));
    std::exit(2);
  }
  return *error == 0;
}

void Scanner::Push(const std::string& name, std::string raw) {
  Source s;
  s.name = InternSourceName(name);
  // Text mode: the CR of a CR LF and a closing 0x1A never reach the scanner.
  s.text.reserve(raw.size());
  // A CR is dropped only when an LF follows it; a lone CR stays in the text.
  for (size_t i = 0; i < raw.size(); ++i)
    if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')) s.text.push_back(raw[i]);
  // Only one 0x1A is removed, and only as the very last byte.
  if (!s.text.empty() && s.text.back() == '\x1a') s.text.pop_back();
  sources_.push_back(std::move(s));
  // Positions now refer to the new source, starting at its first line.
  CurrentPosition().file = sources_.back().name;
  CurrentPosition().line = 1;
}

bool Scanner::OpenSource(const std::string& path) {
  // Reset discards any sources still stacked, along with an open comment or pending #define from
  // an earlier run.
  Reset();
  std::string text;
  int error = 0;
  if (!ReadFile(path, &text, &error)) {
    ReportScriptError("Couldn't open file %s for reading - %s\n", {path, std::strerror(error)});
    return false;
  }
  Push(path, std::move(text));
  return true;
}

void Scanner::OpenText(const std::string& name, std::string text) {
  Reset();
  Push(name, std::move(text));
}

Scanner::Include Scanner::IncludeSource(const std::string& path) {
  if (depth() > kMaxLoadLevels) {
    ReportScriptError("Loads nested too deep, ignoring\n");
    return Include::kTooDeep;
  }
  // A file counts as loaded only if some generated instruction carries its name, compared as text.
  // The same file named by another path, or one that has produced no code yet, is read again.
  for (int i = 0; i < CodeCount(); ++i) {
    const char* name = CodeAt(i).source_name;
    if (name != nullptr && path == name) {
      ReportScriptError("Warning - file %s already loaded - not loading again\n", {path});
      return Include::kAlreadyLoaded;
    }
  }
  std::string text;
  int error = 0;
  if (!ReadFile(path, &text, &error)) {
    ReportScriptError("Couldn't open file %s for reading - %s\n", {path, std::strerror(error)});
    return Include::kCannotOpen;
  }
  Push(path, std::move(text));
  return Include::kOpened;
}

void Scanner::CountLine(Source& s) {
  // The position reports the line just ended, and then the source moves to the next line. Lex
  // refreshes the position from s.line at the start of its next call.
  CurrentPosition().line = s.line;
  ++s.line;
  s.line_start = s.pos;
}

// Newlines inside the comment are counted so line numbers stay right after it.
size_t Scanner::SkipBlockComment(Source& s) {
  const std::string& t = s.text;
  while (s.pos < t.size()) {
    if (t[s.pos] == '*' && s.pos + 1 < t.size() && t[s.pos + 1] == '/') {
      s.pos += 2;
      in_comment_ = false;
      return s.pos;
    }
    ++s.pos;
    if (t[s.pos - 1] == '\n') CountLine(s);
  }
  in_comment_ = false;  // the end of the file ends the comment
  return s.pos;
}

int Scanner::Character(Source& s, size_t start, size_t end, TokenValue* value) {
  // body excludes both quotes. end - start is at least 2 because QuotedLength found a closing
  // quote.
  std::string_view body(s.text.data() + start + 1, end - start - 2);
  // An empty constant reads its own closing quote, as the Windows scanner did.
  Decoded d = body.empty() ? Decoded{'\'', 1, false} : DecodeOne(body, 0);
  // Only the first character is kept: 'ab' warns and gives 97.
  if (d.length != body.size()) ReportScriptError("Warning - trailing junk in character constant ignored\n");
  // The signed value widens to 32 bits, so a byte 0xE9 gives 0xFFFFFFE9.
  value->uint = static_cast<uint32_t>(d.value);
  return kTokUint;
}

int Scanner::Text(Source& s, size_t start, size_t end, TokenValue* value) {
  std::string_view body(s.text.data() + start + 1, end - start - 2);
  // text_value_ is reused, so the returned pointer is valid only until the next text constant or
  // out-of-range number.
  text_value_.clear();
  for (size_t i = 0; i < body.size();) {
    Decoded d = DecodeOne(body, i);
    text_value_.push_back(static_cast<char>(d.value));
    i += d.length;
  }
  // A zero byte ends the text where it stands.
  text_value_.resize(std::strlen(text_value_.c_str()));
  value->text = text_value_.c_str();
  return kTokStringConst;
}

// Emulates a longest-match lexer with four rules: exponent form, decimal point, plain decimal and
// hex. The first two rules also need one following character that is not '.', and that look-ahead
// counts toward their match length though it is not consumed; on a tie the earlier rule wins.
// "1e5;" takes 3 characters as a double and "12.5;" takes 4. "1..5" finds no point form because a
// '.' follows the point, so it yields the integer 1 and leaves ".." for the operator.
int Scanner::Number(Source& s, TokenValue* value) {
  const std::string& t = s.text;
  const size_t p = s.pos;
  auto at = [&](size_t i) { return i < t.size() ? t[i] : '\0'; };
  auto exists = [&](size_t i) { return i < t.size(); };
  size_t d = 0;
  while (IsDigit(at(p + d))) ++d;

  // Each candidate: the length it consumes and the length matched with its
  // look-ahead, which is what longest match compares.
  size_t exp_len = 0, point_len = 0;
  {  // digits [. digits] E [sign] digits, look-ahead not '.'
    size_t m = d;
    if (at(p + m) == '.') {
      size_t f = 0;
      while (IsDigit(at(p + m + 1 + f))) ++f;
      // A fraction counts only when an exponent follows it, which makes "1.5e3" one exponent
      // candidate.
      if (at(p + m + 1 + f) == 'e' || at(p + m + 1 + f) == 'E') m += 1 + f;
    }
    if (at(p + m) == 'e' || at(p + m) == 'E') {
      size_t q = m + 1;
      if (at(p + q) == '+' || at(p + q) == '-') ++q;
      size_t e = 0;
      while (IsDigit(at(p + q + e))) ++e;
      // Backs off from the longest digit run until a character exists after it and is not '.'.
      for (size_t j = e; j >= 1; --j)
        if (exists(p + q + j) && at(p + q + j) != '.') {
          exp_len = q + j;
          break;
        }
    }
  }
  if (at(p + d) == '.') {  // digits . digits, look-ahead not '.'
    size_t f = 0;
    while (IsDigit(at(p + d + 1 + f))) ++f;
    // k starts one past the digits, so "12." followed by a space still matches, point included, as
    // 3 characters.
    for (size_t k = f + 1; k >= 1; --k)
      if (exists(p + d + k) && at(p + d + k) != '.') {
        point_len = d + k;
        break;
      }
  }
  size_t hex_len = 0;
  if (t[p] == '0' && (at(p + 1) == 'x' || at(p + 1) == 'X')) {
    size_t h = 0;
    while (IsHex(at(p + 2 + h))) ++h;
    // "0x" without a hex digit is no hex candidate, so it lexes as the integer 0 followed by an
    // identifier.
    if (h > 0) hex_len = 2 + h;
  }

  // The +1 adds the look-ahead of the two floating rules, and the strict > keeps the earlier rule
  // on a tie.
  size_t matched[4] = {exp_len ? exp_len + 1 : 0, point_len ? point_len + 1 : 0, d, hex_len};
  int rule = 0;
  for (int r = 1; r < 4; ++r)
    if (matched[r] > matched[rule]) rule = r;
  const size_t length = rule == 0 ? exp_len : rule == 1 ? point_len : rule == 2 ? d : hex_len;
  int token = kTokUint;
  if (rule <= 1) {
    double v = 0;
    // from_chars stops before a trailing point; the value is the same. It
    // reports both an overflow and a non-zero value that underflows to 0.
    auto [end, error] =
        std::from_chars(t.data() + p, t.data() + p + length, v, std::chars_format::general);
    (void)end;
    value->dbl = v;
    value->out_of_range = error == std::errc::result_out_of_range;
    token = kTokDbl;
  } else if (rule == 2) {
    value->uint = ToUnsigned(std::string_view(t).substr(p, d), 10, &value->out_of_range);
  } else {
    value->uint = ToUnsigned(std::string_view(t).substr(p + 2, hex_len - 2), 16, &value->out_of_range);
  }
  // An out-of-range lexeme is copied as written so the caller can quote it; 99999999999, for
  // example, sets out_of_range.
  if (value->out_of_range) {
    text_value_.assign(t, p, length);
    value->text = text_value_.c_str();
  }
  s.pos += length;
  return token;
}

int Scanner::Lex(TokenValue* value) {
  *value = TokenValue{};
  // Each call first reports the line the top source stands on.
  if (!sources_.empty()) CurrentPosition().line = sources_.back().line;
  for (;;) {
    if (sources_.empty()) return kTokEnd;
    Source& s = sources_.back();
    const std::string& t = s.text;
    if (in_comment_) SkipBlockComment(s);
    if (s.pos >= t.size()) {
      // Only the outermost source ends the input. It stays on the stack, so later calls keep
      // returning kTokEnd. A finished include is popped, and the position goes back to its
      // includer's file and line.
      if (sources_.size() == 1) {
        token_column_ = static_cast<int>(s.pos - s.line_start) + 1;
        token_line_ = s.line;
        return kTokEnd;
      }
      sources_.pop_back();
      CurrentPosition().file = sources_.back().name;
      CurrentPosition().line = sources_.back().line;
      continue;
    }
    const size_t p = s.pos;
    const char c = t[p];
    const char next = p + 1 < t.size() ? t[p + 1] : '\0';
    token_column_ = static_cast<int>(p - s.line_start) + 1;
    token_line_ = s.line;

    for (const Operator& o : kOperators)
      if (c == o.first && next == o.second && p + 1 < t.size()) {
        s.pos += 2;
        return o.token;
      }
    if (IsLetter(c) || c == '#') {
      // '#' starts a word only so that #DEFINE can match. Any other '#' word falls through, and
      // '#' comes back as a single character.
      size_t w = c == '#' ? 1 : 0;
      while (p + w < t.size() && IsWord(t[p + w])) ++w;
      std::string_view word(t.data() + p, w);
      // "EXTERN " in the first column: the line is skipped.
      if (p == s.line_start && w == 6 && p + 6 < t.size() && t[p + 6] == ' ' &&
          kplatform::EqualNoCase(word, "EXTERN")) {
        size_t eol = t.find('\n', p);
        // Stops at the newline rather than past it, so the line is still counted.
        s.pos = eol == std::string::npos ? t.size() : eol;
        continue;
      }
      if (p + w < t.size()) {  // a keyword needs a character after it
        for (const Keyword& k : kKeywords)
          if (kplatform::EqualNoCase(word, k.text)) {
            s.pos += w;
            // The newline ending a #define line is then returned as kTokLineEnd instead of being
            // skipped.
            if (k.token == kTokDefine) define_pending_ = true;
            return k.token;
          }
      }
      if (c != '#') {
        // Identifiers go into a ring of kRingSlots fixed buffers, cut to kRingSlotBytes - 1
        // characters, so each returned pointer survives the next kRingSlots - 1 identifiers.
        char* slot = ring_[static_cast<size_t>(ring_next_)].data();
        ring_next_ = (ring_next_ + 1) % kRingSlots;
        size_t kept = std::min<size_t>(w, kRingSlotBytes - 1);
        std::memcpy(slot, word.data(), kept);
        slot[kept] = '\0';
        value->text = slot;
        s.pos += w;
        return kTokId;
      }
    }
    if (IsDigit(c)) return Number(s, value);
    if (c == '\'' || c == '"') {
      size_t length = QuotedLength(t, p, c);
      // A quote without a closing one on its line is not a constant; it falls through and comes
      // back as a single character.
      if (length > 0) {
        s.pos += length;
        return c == '\'' ? Character(s, p, p + length, value) : Text(s, p, p + length, value);
      }
    }
    if (c == ' ' || c == '\t') {
      ++s.pos;
      continue;
    }
    if (c == '/' && next == '*') {
      s.pos += 2;
      in_comment_ = true;
      continue;
    }
    if (c == '/' && next == '/') {
      size_t eol = t.find('\n', p);
      s.pos = eol == std::string::npos ? t.size() : eol;
      continue;
    }
    // Backslash-newline joins lines: the line is counted, but no token results, not even a
    // #define's kTokLineEnd.
    if (c == '\\' && next == '\n') {
      s.pos += 2;
      CountLine(s);
      continue;
    }
    if (c == '\n') {
      ++s.pos;
      CountLine(s);
      if (define_pending_) {
        define_pending_ = false;
        return kTokLineEnd;
      }
      continue;
    }
    ++s.pos;
    // NUL has its own token. Every other character is returned as its signed value, so bytes above
    // 127 come back negative.
    if (c == '\0') return kTokStrayNul;
    return static_cast<signed char>(c);
  }
}

}  // namespace headdiag
