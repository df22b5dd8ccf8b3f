// Reading claim-form templates (".wcf"): the bytes of one template, the line
// counter, and the tokens of the template language in the six reading
// contexts the grammar switches between. The parser (claim_parser.h) says
// which context each token is read in; the lexer never guesses.
//
// The whole template is held in memory, so returning to a recorded offset
// (loops) is a plain seek. Offsets are those of the file's bytes (less any
// NUL bytes, which are dropped); a CR LF pair reads as one newline, as text
// mode gives it on Windows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace kestrova::claim {

enum class Tok {
  kEnd,    // end of the file, or a byte 0xFF
  kError,  // an unterminated comment, or a non-digit where a number must be
  kText,   // body text, or a word that is no keyword
  kName,   // a field name
  kString, // a quoted value without its quotes
  kNumber,
  kClose,  // ">"
  kPercent, kHash, kDollar, kColon, kComma, kEquals, kQuote,
  // Tag words.
  kHead, kHeadEnd, kAssociated, kOptional, kTitle, kItemConfig, kItemConfigEnd, kItemDef,
  kSeparator, kBody, kBodyEnd, kBold, kBoldEnd, kItalic, kItalicEnd, kUnder, kUnderEnd,
  kPrinter, kDraftPrinter, kFile, kFont, kHr, kTable, kTableEnd, kTr, kTrEnd, kTd, kTdEnd,
  kP, kBr, kPageBreak, kLoop, kLoopEnd, kPrompt, kItem,
  // Attribute words.
  kType, kNameAttr, kFields, kWidth, kBorder, kCellGutter, kOrientation, kScript, kTextAttr,
  kInitString, kInitField, kInitIndex, kLines, kValue, kOutput, kDisable, kMandatory,
  // Enumerated values.
  kPortrait, kLandscape, kSmall, kMain, kLarge, kNone, kAll, kFaulty, kPassed,
  kFaultyAndPassed, kEdit, kCombo, kCheck,
};

enum class LexContext {
  kBody,     // outside tags
  kKeyword,  // inside a tag where an attribute, an enumerated value or ">" may come
  kSingle,   // single characters inside a tag: > % # $ : , = "
  kString,   // after the opening quote of a value
  kNumber,
  kField,    // after the %, # or $ that opens a field reference
};

struct Token {
  Tok kind = Tok::kEnd;
  std::string text;    // words, texts, names, values and numbers
  long number = 0;     // kNumber
  int start_line = 1;  // the line counter before anything was read
};

class ClaimFormLexer {
 public:
  // A NUL byte is no character of the language (the template is text): it
  // is dropped wherever it stands, so no text, value or file name holds one.
  // Offsets are those of the bytes that remain.
  explicit ClaimFormLexer(std::string bytes) : owned_(std::move(bytes)) {
    DropNulBytes(&owned_);
    bytes_ = owned_;
  }
  // Reads `bytes` where they lie: the caller keeps them alive and has
  // dropped their NUL bytes (DropNulBytes). The passes of one print share
  // one read of the template this way.
  struct Borrowed {};
  ClaimFormLexer(std::string_view bytes, Borrowed) : bytes_(bytes) {}
  ClaimFormLexer(const ClaimFormLexer&) = delete;
  ClaimFormLexer& operator=(const ClaimFormLexer&) = delete;

  static void DropNulBytes(std::string* bytes) { std::erase(*bytes, '\0'); }

  Token Lex(LexContext context);

  int line() const { return line_; }
  void set_line(int line) { line_ = line; }
  size_t offset() const { return pos_; }
  // Moves reading to a recorded offset, with the line recorded with it.
  void Seek(size_t offset, int line) {
    pos_ = offset < bytes_.size() ? offset : bytes_.size();
    line_ = line;
  }
  // The offset of the "<" of the last "<loop" or "</loop" tag word read.
  size_t loop_tag_offset() const { return loop_tag_offset_; }

 private:
  static constexpr int kEof = -1;
  int Peek(size_t ahead = 0) const;
  int Get();
  bool SkipBlanks();  // true when any blank was skipped
  bool SkipComment();  // at "<!--"; false at the end of the file
  Token TagWord(size_t at);
  Token KeywordWord();
  void ReadText(Token& token, bool blank_first);

  std::string owned_;       // empty when the bytes are borrowed
  std::string_view bytes_;  // what is read: owned_, or the caller's
  size_t pos_ = 0;
  int line_ = 1;
  size_t loop_tag_offset_ = 0;
};

// Tag and keyword spellings for messages and tests ("<td", "width").
const char* TokenSpelling(Tok kind);

}  // namespace kestrova::claim
