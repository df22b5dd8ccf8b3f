// The scanner of R740Test's script language: source text to tokens.
//
// Tokens are numbered as the machine's type tags are (machine.h), since the
// same numbers are stored in program files; single characters are their own
// (signed) code, and 0 is the end of the outermost source.
//
// NOTES ON THE DESIGN
//  1. Longest match counts the one character of look-ahead that keywords and
//     the two point-numbers require. A keyword with nothing after it (the end
//     of the file) is therefore an identifier, and "1.5..2" reads as 1. then
//     5, "..", 2. These are the Windows program's own results, kept on purpose.
//  2. A source file is read whole, with the CR of each CR LF dropped as the
//     Windows program's text-mode reads did.
//  3. The scanner is process-wide, like the compiler it serves, and belongs
//     to the compiling thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace headdiag {

enum TokenNumber : int {
  kTokEnd = 0,
  kTokLineEnd = 10,
  kTokDebug = 258,
  kTokLoad, kTokNew, kTokRun, kTokDump, kTokImmediate, kTokPrint, kTokIf, kTokElse, kTokFor,
  kTokMessages, kTokSend, kTokError, kTokSave, kTokDotDot, kTokTracing, kTokBreak,
  kTokContinue, kTokAbort, kTokDefine, kTokTitle, kTokFunction, kTokReturn, kTokSin,
  kTokAssign, kTokRcvd, kTokAsc, kTokStrlen, kTokElapsedTime, kTokVal, kTokNow, kTokPeekVal,
  kTokClrRcvStatus, kTokPokeVal, kTokValSize, kTokChrIndex, kTokStrIndex, kTokGrpIndex,
  kTokStrReplace, kTokStrTranslate, kTokOpen, kTokClose, kTokSeek, kTokPuts, kTokWriteChar,
  kTokWriteInt, kTokWriteFloat, kTokWriteString, kTokGets, kTokReadString, kTokReadInt,
  kTokReadChar, kTokReadFloat, kTokStrError, kTokErrno, kTokFeof, kTokFerror,
  kTokBreakpoint, kTokEditDec, kTokEditHex, kTokSelectOne, kTokSelectMultiple,
  kTokMessageBox, kTokDbl, kTokVar, kTokFnct, kTokLsym, kTokStringConst, kTokId, kTokVtos,
  kTokStringVar, kTokStringLvar, kTokStringTmp, kTokDate, kTokTime, kTokEditString,
  kTokSprintf, kTokInt, kTokLe, kTokGe, kTokEq, kTokNe, kTokCand, kTokCor, kTokShl, kTokShr,
  kTokUint, kTokDest, kTokMessageTyp, kTokValueTyp, kTokFnptr, kTokNot, kTokUminus,
};
static_assert(kTokUminus == 350);
static_assert(kTokId == 326 && kTokUint == 344 && kTokDefine == 277);
static_assert(kTokDbl == 321 && kTokInt == 335 && kTokMessageBox == 320);

// A NUL byte in a source: not the end of input, a character no rule takes.
inline constexpr int kTokStrayNul = 351;

// The name a trace shows for a token ("ID", "';'", "end of input").
std::string TokenName(int token);

struct TokenValue {
  double dbl = 0;
  uint32_t uint = 0;
  // ID: into the ring; STRING_CONST, and a number out of range (its
  // spelling): until the next token.
  const char* text = nullptr;
  // A UINT past 32 bits (the value saturates) or a DBL that overflows or
  // underflows to zero: the compiler refuses it rather than use a wrong value.
  bool out_of_range = false;
};

inline constexpr int kMaxLoadLevels = 10;
inline constexpr int kRingSlots = 4;
inline constexpr int kRingSlotBytes = 128;

class Scanner {
 public:
  // Forgets every source; the next Lex returns 0.
  void Reset();
  // Opens a file as the outermost source; reports and returns false when it
  // cannot be opened.
  bool OpenSource(const std::string& path);
  // A source held in memory, as if read from a file of that name (tests).
  void OpenText(const std::string& name, std::string text);
  // The LOAD command: nests `path` above the current source.
  enum class Include { kOpened, kTooDeep, kAlreadyLoaded, kCannotOpen };
  Include IncludeSource(const std::string& path);

  int Lex(TokenValue* value);

  // The column (from 1) and line of the first character of the last token.
  int token_column() const { return token_column_; }
  int token_line() const { return token_line_; }
  int depth() const { return static_cast<int>(sources_.size()); }

 private:
  struct Source {
    const char* name = nullptr;  // interned: instructions record it
    std::string text;
    size_t pos = 0;
    size_t line_start = 0;
    int line = 1;
  };

  bool ReadFile(const std::string& path, std::string* text, int* error);
  void Push(const std::string& name, std::string raw);
  void CountLine(Source& s);
  int Character(Source& s, size_t start, size_t end, TokenValue* value);
  int Text(Source& s, size_t start, size_t end, TokenValue* value);
  int Number(Source& s, TokenValue* value);
  size_t SkipBlockComment(Source& s);

  std::vector<Source> sources_;
  bool in_comment_ = false;
  bool define_pending_ = false;
  int token_column_ = 0;
  int token_line_ = 0;
  std::string text_value_;
  std::array<std::array<char, kRingSlotBytes>, kRingSlots> ring_{};
  int ring_next_ = 0;
};

// The compiler's one scanner.
Scanner& SourceScanner();

}  // namespace headdiag
