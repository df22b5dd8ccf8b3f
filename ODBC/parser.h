// The exchange script reader: connection lines at the top, the search for a
// {section} and its <subsection>, then the block body token by token with
// one character of look-ahead, and SQL text with its substitutions.
//
// The file, read whole (ScriptText, with its connection lines and header
// lines found once), is walked here byte by byte. CR LF and LF each end a
// line, and one trailing 0x1A is dropped, as everywhere in the suite; but a
// lone CR does not end a line as the platform's line splitter would: Windows
// read these files in text mode, where a lone CR is an ordinary character,
// and here it is an unknown token. Header lines are taken whole, however
// long, so the tail of a long line can never pose as a section line.
//
// Positions are those of the look-ahead character: line from 1, column from
// 1, a line end at its line's length plus one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kxodbc.h"
#include "script_text.h"
#include "sql_quoting.h"
#include "statement.h"
#include "traced_text.h"
#include "variables.h"

namespace kxodbc {

enum class Token {
  kEndOfFile,
  kEndOfLine,  // also a comment, which runs to the line end
  kVariable,   // text: the name after "$"
  kString,     // text: the literal's characters
  kInteger,    // integer
  kReal,       // real
  kPlus,
  kMinus,  // only when white space follows; else it signs a number
  kTimes,
  kDivide,
  kComma,
  kColon,
  kOpenBracket,
  kCloseBracket,
  kEquals,
  kNotEqual,
  kLess,
  kGreater,
  kLessEqual,
  kGreaterEqual,
  kEndOfBlock,  // "<" or "{" as a line's first non-blank character
  kStrayBrace,  // "{" elsewhere
  kNull,
  kSqlStart,  // "I", "S" or "U", not consumed: ReadSqlText or SkipRestOfLine follows
};

struct TokenValue {
  Token kind = Token::kEndOfFile;
  int32_t integer = 0;
  double real = 0.0;
  std::string text;
};

inline constexpr size_t kMaxLiteral = 999;

class Reader {
 public:
  // `text`: the file's bytes.
  explicit Reader(std::string text);
  // A script read before; the reader keeps it while it walks it.
  explicit Reader(std::shared_ptr<const ScriptText> script);

  // Hands each connection line at the top of the file to `connections`
  // (between BeginLines and EndLines) and stops at the first line that is
  // not one, leaving it to be read again. False, with error 8 at the failed
  // line and every connection closed, when a connection cannot be made.
  bool ReadConnectionLines(ConnectionList& connections, OD_Error* error);
  // The line "{name}", without regard to case.
  bool FindSection(std::string_view name);
  // The line "<name>", without regard to case; a line beginning with "{"
  // ends the search. The body starts on the next line.
  bool FindSubsection(std::string_view name);

  // The next token of the body; false with `error` filled on a token error.
  // The end of the file inside a token (an open literal, a final "-") reads
  // as the end of the file.
  bool NextToken(TokenValue* token, OD_Error* error);
  // After kSqlStart: the text to the line end (excluded) with "$name" made
  // "?" and its variable appended to `parameters`, and "@name" made the
  // variable's text. Where the database may read a backslash in a literal
  // as an escape, "@" puts none into one, and takes no quoted text after
  // one in the statement for a literal; where the driver may rewrite escape
  // clauses, "@" puts nothing into a literal that it could take for one,
  // and takes no quoted text for a literal after a brace that could change
  // the database's reading. A known driver's rewrite of the whole text is
  // then checked (splice_check.h), which takes over what it models: the
  // SQLite driver's braces, and for the PostgreSQL driver every reading of
  // the text (backslashes with the connection's own setting). False with
  // `error` filled.
  bool ReadSqlText(RunVariables& variables, const SqlReaders& readers, std::string* sql,
                   std::vector<OD_Variable*>* parameters, OD_Error* error);
  // Drops raw characters up to the line end, which stays to be read.
  void SkipRestOfLine();

  int line() const { return line_; }
  int column() const { return column_; }

 private:
  static constexpr int kEof = -1;

  int Peek() const;  // kEof, '\n' for any line end, else the byte
  void Advance();
  // Goes on after `header`, at the start of the next line.
  void ResumeAfter(const ScriptText::HeaderLine& header);
  void Fail(OD_Error* error, int code, std::string_view item = {}) const;
  bool ReadName(std::string* name, OD_Error* error);
  bool ReadNumber(bool negative, int start_line, int start_column, TokenValue* token,
                  OD_Error* error);
  bool ReadLiteral(TokenValue* token, OD_Error* error);
  bool Substitute(char mark, const SqlQuoting& quoting, const SqlReaders& readers,
                  RunVariables& variables, std::string* sql,
                  std::vector<OD_Variable*>* parameters, std::vector<Splice>* splices,
                  OD_Error* error);

  std::shared_ptr<const ScriptText> script_;
  std::string_view text_;
  size_t pos_ = 0;
  int line_ = 1;
  int column_ = 1;
  bool line_has_token_ = false;
  std::vector<Splice> splices_;  // of the statement being read
};

}  // namespace kxodbc
