// The reader: turns parenthesised text (the record notation of the record
// databases, and script text through compiler.h) into tokens and node forms.
//
// Inputs form a stack: the console line at the bottom, then up to 8 pushed
// texts (a file's bytes). A pushed text that ends is popped and reading goes
// on below it. The reader's error exit is a ReaderError exception, caught by
// the command that started the read; malformed input never ends the process
// while a record form is being read, since one damaged record in a database
// or a file must not end a server.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "language/node.h"

namespace kmorv {

class ValuePool;

// A token: a NodeKind (kName, kString, kInteger, kDouble), one of the
// characters ( ) ; [ ] } as itself, or kEndOfInput.
constexpr int kEndOfInput = -1;

struct Token {
  int type = kEndOfInput;
  std::string text;      // kName, kString
  int32_t integer = 0;   // kInteger
  double real = 0;       // kDouble
};

constexpr size_t kTokenLimit = 200;
constexpr size_t kConsoleLineLimit = 199;
constexpr int kMaxPushedInputs = 8;
constexpr int kMaxFormDepth = 400;  // deeper nesting takes the error exit

class Reader {
 public:
  Reader();

  // Input switching.
  void ResetInput();                    // every pushed text dropped; console, line 1
  void PushText(std::string bytes);     // fatal "%RToo many levels of READ" past 8
  void PopInput(bool close);            // the end-of-input rules
  // The console keeps one pending line of at most 199 characters.
  void SetPendingConsoleLine(std::string line);
  int line() const { return current_.line; }

  int NextChar();                       // 0-255, or -1 at the end of the console
  void PushBackChar(int c) { pushed_char_ = c; has_pushed_char_ = true; }
  Token NextToken();
  void PushBackToken(Token token) { pushed_token_ = std::move(token); has_pushed_token_ = true; }

  // One record form; nullptr is "no form". Nodes and texts go into `pool`.
  CallRecord* ReadForm(ValuePool& pool);

  // Script text may hold strings longer than a record's 200-character tokens.
  void set_token_limit(size_t limit) { token_limit_ = limit; }
  bool in_form() const { return form_depth_ > 0; }

 private:
  struct Input {
    std::string bytes;
    size_t pos = 0;
    int line = 1;
  };

  void Restore();
  [[noreturn]] void ErrorExit(const char* why);
  // A malformed number or escape: the error exit inside a form, else fatal.
  [[noreturn]] void BadInput(const char* templ);
  void AppendToken(std::string& text, int c);
  int ReadEscape();
  void SkipComment();
  Token ReadWord(int first);
  Token ReadNumber(int first);
  Token ReadQuoted(int quote);

  Input current_;
  bool current_is_console_ = true;
  std::vector<Input> saved_;            // the inputs below the current one
  std::vector<bool> saved_is_console_;
  std::string console_line_;
  size_t console_pos_ = 0;
  bool has_pushed_char_ = false;
  int pushed_char_ = 0;
  bool has_pushed_token_ = false;
  Token pushed_token_;
  int form_depth_ = 0;
  int comment_depth_ = 0;
  int comment_line_ = 0;
  size_t token_limit_ = kTokenLimit;
};

// Text checks of the conversions: every character before the first one with
// code 10 or lower is a number-start character (+ - digit), or for a float
// text a number or decimal-point character (+ - digit . E e).
bool IsIntegerText(const char* text);
bool IsFloatText(const char* text);

}  // namespace kmorv
