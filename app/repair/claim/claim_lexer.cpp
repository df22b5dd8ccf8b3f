// The lexical rules of the claim-form template language.
#include "repair/claim/claim_lexer.h"

#include <cctype>
#include <climits>

#include "kplatform/paths.h"

namespace kestrova::claim {
namespace {

struct Word {
  const char* text;
  Tok kind;
};

// Matched case-blind against the whole word read, so "<TD" is kTd but "<tdx" stays text.
constexpr Word kTagWords[] = {
    {"<head", Tok::kHead}, {"</head", Tok::kHeadEnd}, {"<associated", Tok::kAssociated},
    {"<optional", Tok::kOptional}, {"<title", Tok::kTitle}, {"<itemconfig", Tok::kItemConfig},
    {"</itemconfig", Tok::kItemConfigEnd}, {"<itemdef", Tok::kItemDef},
    {"<separator", Tok::kSeparator}, {"<body", Tok::kBody}, {"</body", Tok::kBodyEnd},
    {"<b", Tok::kBold}, {"</b", Tok::kBoldEnd}, {"<i", Tok::kItalic}, {"</i", Tok::kItalicEnd},
    {"<u", Tok::kUnder}, {"</u", Tok::kUnderEnd}, {"<printer", Tok::kPrinter},
    {"<draftprinter", Tok::kDraftPrinter}, {"<file", Tok::kFile}, {"<font", Tok::kFont},
    {"<hr", Tok::kHr}, {"<table", Tok::kTable}, {"</table", Tok::kTableEnd}, {"<tr", Tok::kTr},
    {"</tr", Tok::kTrEnd}, {"<td", Tok::kTd}, {"</td", Tok::kTdEnd}, {"<p", Tok::kP},
    {"<br", Tok::kBr}, {"<pagebreak", Tok::kPageBreak}, {"<loop", Tok::kLoop},
    {"</loop", Tok::kLoopEnd}, {"<prompt", Tok::kPrompt}, {"<item", Tok::kItem},
};

// Keywords are matched the same way, against a whole run of letters.
constexpr Word kKeywords[] = {
    {"type", Tok::kType}, {"name", Tok::kNameAttr}, {"fields", Tok::kFields},
    {"width", Tok::kWidth}, {"border", Tok::kBorder}, {"cellgutter", Tok::kCellGutter},
    {"orientation", Tok::kOrientation}, {"script", Tok::kScript}, {"text", Tok::kTextAttr},
    {"initstring", Tok::kInitString}, {"initfield", Tok::kInitField},
    {"initindex", Tok::kInitIndex}, {"lines", Tok::kLines}, {"value", Tok::kValue},
    {"output", Tok::kOutput}, {"disable", Tok::kDisable}, {"mandatory", Tok::kMandatory},
    {"portrait", Tok::kPortrait}, {"landscape", Tok::kLandscape}, {"small", Tok::kSmall},
    {"main", Tok::kMain}, {"large", Tok::kLarge}, {"none", Tok::kNone}, {"all", Tok::kAll},
    {"faulty", Tok::kFaulty}, {"passed", Tok::kPassed},
    {"faultyandpassed", Tok::kFaultyAndPassed}, {"edit", Tok::kEdit}, {"combo", Tok::kCombo},
    {"check", Tok::kCheck},
};

// Letters are ASCII letters only: bytes beyond ASCII are ordinary characters.
bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Blanks skipped between tokens. A lone CR is not one; only CR LF, folded into '\n' by Peek,
// counts as a newline. IsWhite also takes CR, FF and VT when text is collapsed.
bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\n'; }
bool IsWhite(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

Tok SingleChar(int c) {
  switch (c) {
    case '>': return Tok::kClose;
    case '%': return Tok::kPercent;
    case '#': return Tok::kHash;
    case '$': return Tok::kDollar;
    case ':': return Tok::kColon;
    case ',': return Tok::kComma;
    case '=': return Tok::kEquals;
    case '"': return Tok::kQuote;
    default: return Tok::kText;
  }
}

}  // namespace

// Tag words are searched first. Kinds without a spelling, such as kText or kClose, give "".
const char* TokenSpelling(Tok kind) {
  for (const Word& w : kTagWords) {
    if (w.kind == kind) return w.text;
  }
  for (const Word& w : kKeywords) {
    if (w.kind == kind) return w.text;
  }
  return "";
}

// A 0xFF byte reads as the end, so nothing after it is ever reached. A CR LF pair reads as one
// '\n' at the CR.
int ClaimFormLexer::Peek(size_t ahead) const {
  size_t at = pos_ + ahead;
  if (at >= bytes_.size()) return kEof;
  unsigned char c = static_cast<unsigned char>(bytes_[at]);
  if (c == 0xFF) return kEof;
  if (c == '\r' && at + 1 < bytes_.size() && bytes_[at + 1] == '\n') return '\n';
  return c;
}

int ClaimFormLexer::Get() {
  int c = Peek();
  if (c == kEof) return c;
  // The position skips both bytes of CR LF, so offsets stay byte offsets for Seek. A lone CR does
  // not advance the line.
  pos_ += (bytes_[pos_] == '\r' && c == '\n') ? 2 : 1;
  if (c == '\n') ++line_;
  return c;
}

bool ClaimFormLexer::SkipBlanks() {
  bool skipped = false;
  while (IsBlank(Peek())) {
    Get();
    skipped = true;
  }
  return skipped;
}

// A comment ends at the first ">" seen while two dashes have come since the
// last character other than "-", ">" and newline, so "a -- b -->" ends at
// its final dashes only.
bool ClaimFormLexer::SkipComment() {
  // Expects the caller to have checked the four bytes of "<!--". On an unterminated comment the
  // reading is left at the end.
  pos_ += 4;  // "<!--"
  int dashes = 0;
  for (;;) {
    int c = Get();
    if (c == kEof) return false;
    if (c == '-') {
      ++dashes;
    } else if (c == '>') {
      if (dashes >= 2) return true;
    } else if (c != '\n') {
      dashes = 0;
    }
  }
}

// Reads "<" plus any letters and slashes. A "<" followed by a digit is the text "<", and "<B" is
// kBold.
Token ClaimFormLexer::TagWord(size_t at) {
  Token token;
  token.text.push_back(static_cast<char>(Get()));  // "<"
  while (IsLetter(Peek()) || Peek() == '/') token.text.push_back(static_cast<char>(Get()));
  token.kind = Tok::kText;
  for (const Word& w : kTagWords) {
    if (kplatform::EqualNoCase(token.text, w.text)) {
      token.kind = w.kind;
      break;
    }
  }
  // at is the offset of the "<" after blanks were skipped, so seeking there rereads the loop tag
  // itself.
  if (token.kind == Tok::kLoop || token.kind == Tok::kLoopEnd) loop_tag_offset_ = at;
  return token;
}

// The first byte is taken even when it is not a letter, so "=" comes back as the text "=".
Token ClaimFormLexer::KeywordWord() {
  Token token;
  token.text.push_back(static_cast<char>(Get()));
  while (IsLetter(Peek())) token.text.push_back(static_cast<char>(Get()));
  token.kind = Tok::kText;
  for (const Word& w : kKeywords) {
    if (kplatform::EqualNoCase(token.text, w.text)) {
      token.kind = w.kind;
      break;
    }
  }
  return token;
}

// Stops before < % # $ without consuming them. Each run of whitespace becomes one space. A
// backslash takes the next character as it is, so "a\<b" gives "a<b"; a backslash at the end is
// dropped. blank_first keeps the space between "x" and "<b> y" in front of "y".
void ClaimFormLexer::ReadText(Token& token, bool blank_first) {
  token.kind = Tok::kText;
  if (blank_first) token.text.push_back(' ');
  for (;;) {
    int c = Peek();
    if (c == kEof || c == '<' || c == '%' || c == '#' || c == '$') return;
    if (IsWhite(c)) {
      while (IsWhite(Peek())) Get();
      token.text.push_back(' ');
      continue;
    }
    Get();
    if (c == '\\') {
      c = Get();
      if (c == kEof) return;
    }
    token.text.push_back(static_cast<char>(c));
  }
}

Token ClaimFormLexer::Lex(LexContext context) {
  // start_line is taken before blanks are skipped, so a token after blank lines reports the
  // earlier line. After a comment it restarts at the comment's end line.
  int start_line = line_;
  bool skipped = false;
  for (;;) {
    skipped = SkipBlanks() || skipped;
    if (Peek() == '<' && Peek(1) == '!' && Peek(2) == '-' && Peek(3) == '-') {
      bool closed = SkipComment();
      start_line = line_;
      if (!closed) return Token{Tok::kError, "", 0, start_line};
      continue;
    }
    break;
  }
  size_t at = pos_;
  int c = Peek();
  Token token;
  if (c == kEof) {
    token.kind = Tok::kEnd;
  } else if (c == '<') {
    token = TagWord(at);
  } else {
    switch (context) {
      case LexContext::kKeyword:
        if (c == '>') {
          Get();
          token.kind = Tok::kClose;
        } else {
          token = KeywordWord();
        }
        break;
      // Reading stops before the closing quote, which stays unread. Newlines become spaces and a
      // backslash escapes the next character. Without a closing quote the value runs to the end of
      // the file.
      case LexContext::kString:
        token.kind = Tok::kString;
        while ((c = Peek()) != kEof && c != '"') {
          Get();
          if (c == '\n') c = ' ';
          if (c == '\\') {
            c = Get();
            if (c == kEof) break;
          }
          token.text.push_back(static_cast<char>(c));
        }
        break;
      // Digits are read while they last, so "12x" gives 12 and leaves "x". For example,
      // "99999999999" gives INT_MAX.
      case LexContext::kNumber:
        if (!std::isdigit(c)) {
          token.kind = Tok::kError;
          break;
        }
        token.kind = Tok::kNumber;
        // A number past INT_MAX reads as INT_MAX, which every bound refuses.
        while (std::isdigit(Peek())) {
          token.text.push_back(static_cast<char>(Get()));
          const int digit = token.text.back() - '0';
          token.number =
              token.number > (INT_MAX - digit) / 10 ? INT_MAX : token.number * 10 + digit;
        }
        break;
      case LexContext::kField:
        if (c == ':') {
          Get();
          token.kind = Tok::kColon;
          break;
        }
        token.kind = Tok::kName;
        // A name runs up to % # $ : or the end, so it may hold spaces, "<" or newlines.
        while ((c = Peek()) != kEof && c != '%' && c != '#' && c != '$' && c != ':') {
          token.text.push_back(static_cast<char>(Get()));
        }
        break;
      case LexContext::kSingle:
      case LexContext::kBody: {
        Tok single = SingleChar(c);
        bool body_single = single == Tok::kClose || single == Tok::kPercent ||
                           single == Tok::kHash || single == Tok::kDollar;
        // In kSingle any of the eight characters is a token. In kBody only > % # $ are, so "=" or
        // ":" in body text are read as text.
        if (context == LexContext::kSingle ? single != Tok::kText : body_single) {
          Get();
          token.kind = single;
        } else {
          ReadText(token, skipped);
        }
        break;
      }
    }
  }
  token.start_line = start_line;
  return token;
}

}  // namespace kestrova::claim
