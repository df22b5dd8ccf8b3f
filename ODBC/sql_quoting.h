// The database's reading of SQL text as the "@" guard trusts it: which
// characters stand in a literal, a quoted name, a comment or code.
#pragma once

#include "escape_clauses.h"

namespace kxodbc {

inline bool IsSqlNameStart(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool IsSqlNameChar(int c) {
  return IsSqlNameStart(c) || (c >= '0' && c <= '9') || c == '_';
}
// SQLite's characters of a name: letters, digits, "_", "$" and every byte
// from 0x80.
inline bool IsSqliteNameChar(int c) { return IsSqlNameChar(c) || c == '$' || c >= 0x80; }

// Where SQL text stands as the database reads it, character by character,
// for the "@" guard: only inside a single-quoted literal may "@" splice any
// text (its quotes doubled). An apostrophe in a quoted name or a comment
// must not pass for a literal's start, or the text after it would splice
// unchecked. Quoted names take "..." (standard), `...` and [...] (the
// Windows databases'). Where databases disagree, from there on no place
// counts as a literal, so "@" takes identifiers only:
//  - a backslash before a quote in a literal (it ends the literal for
//    some, not for others);
//  - where the database may read escapes, a backslash anywhere in quoted
//    text: it takes the next character, a quote or a backslash too, so the
//    quotes after it pair differently for the rest of the statement;
//  - a "#" in code (a comment for some), "/*" inside a comment (nested for
//    some), "!" inside one (MySQL and MariaDB run /*! ... */ as SQL) and
//    "/*/" (a whole comment to the PostgreSQL driver, which then reads the
//    rest's quotes otherwise);
//  - inside [...] and `...`, anything that opens a literal, a quoted name
//    or a comment: PostgreSQL reads both brackets as code, so it opens
//    there; and "]]", which SQLite reads as the name's end and a stray "]";
//  - SQLite's parameter names of the form ":name(...)", whose bracketed
//    part runs to the next blank or ")" whatever it holds (a quote is part
//    of the name for SQLite, a literal's start for the others). The name
//    may be spliced: "@" after ":" puts an identifier there.
//
// Where the driver's and the database's readings of the whole statement
// are modelled (splice_check.h), the marks of doubt are left to that:
// `modelled` trusts every literal this reading finds, and the driver to
// find the parameters there.
class SqlQuoting {
 public:
  explicit SqlQuoting(bool backslash_escapes, bool modelled = false)
      : backslash_escapes_(backslash_escapes), modelled_(modelled) {}

  // The next character of the text, with the one after it (or -1); "@"
  // stands for a splice.
  // Called for every character of every statement: kept inline in the
  // reader's loop.
  [[gnu::always_inline]] void Feed(char c, int next) {
    if (skip_next_) {
      skip_next_ = false;
      return;
    }
    switch (state_) {
      case State::kCode: return FeedCode(c, next);
      case State::kParameterName: return FeedParameterName(c, next);
      case State::kParameterArgument:
        if (c == ')' || c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\r') {
          state_ = State::kCode;
        } else if (!IsSqliteNameChar(static_cast<unsigned char>(c))) {
          unsure_ = true;
        }
        return;
      case State::kLiteral:
        if (c == '\\' && (backslash_escapes_ || next == '\'')) unsure_ = true;
        return FeedQuoted(c, next);
      case State::kQuotedName:
        if (c == '\\' && backslash_escapes_) unsure_ = true;
        if (closing_ != '"' && OpensQuotingInName(c, next)) unsure_ = true;
        return FeedQuoted(c, next);
      case State::kLineComment: return;  // the text ends at the line end
      case State::kCommentStart:
        if (c == '/') DriverPartsFromHere();
        state_ = State::kBlockComment;
        [[fallthrough]];
      case State::kBlockComment:
        if ((c == '/' && next == '*') || c == '!') unsure_ = true;
        if (c == '*' && next == '/') Enter(State::kCode, true);
        return;
    }
  }
  bool InLiteral() const { return state_ == State::kLiteral && (modelled_ || !unsure_); }
  SqlPlace Place() const {
    switch (state_) {
      case State::kCode:
      case State::kParameterName: return SqlPlace::kCode;
      case State::kLiteral: return SqlPlace::kLiteral;
      case State::kQuotedName: return closing_ == '"' ? SqlPlace::kQuotedName : SqlPlace::kBracketed;
      case State::kLineComment:
      case State::kCommentStart:
      case State::kBlockComment: return SqlPlace::kComment;
      case State::kParameterArgument: return SqlPlace::kBracketed;
    }
    return SqlPlace::kBracketed;
  }
  // Another reader of the text may take it otherwise from here on.
  void Distrust() { unsure_ = true; }
  // The ODBC driver may take the text otherwise from here on: no literal
  // is trusted, and a parameter's "?" may be where the database reads
  // something else.
  void DriverPartsFromHere() {
    unsure_ = true;
    driver_parts_ = true;
  }
  bool DriverParted() const { return driver_parts_ && !modelled_; }

 private:
  enum class State {
    kCode,
    kLiteral,
    kQuotedName,
    kLineComment,
    kCommentStart,  // the first character after "/*"
    kBlockComment,
    kParameterName,      // after ":" and a name character
    kParameterArgument,  // SQLite's ":name(" up to the next blank or ")"
  };

  // Inside [...] or `...`: what would open quoting or a comment in code.
  bool OpensQuotingInName(char c, int next) const {
    switch (c) {
      case '\'': case '"': case '#': return true;
      case '`': return closing_ == ']';
      case '[': return closing_ == '`';
      case '-': return next == '-';
      case '/': return next == '*';
      case ']': return closing_ == ']' && next == ']';
      default: return false;
    }
  }

  void FeedCode(char c, int next) {
    switch (c) {
      case ':':
        // A splice outside a literal is an identifier, so "@" brings a
        // name's first character.
        if (next >= 0 && (IsSqliteNameChar(next) || next == '@')) {
          Enter(State::kParameterName, false);
        }
        return;
      case '\'': closing_ = '\''; return Enter(State::kLiteral, false);
      case '"': closing_ = '"'; return Enter(State::kQuotedName, false);
      case '`': closing_ = '`'; return Enter(State::kQuotedName, false);
      case '[': closing_ = ']'; return Enter(State::kQuotedName, false);
      case '-':
        if (next == '-') Enter(State::kLineComment, true);
        return;
      case '/':
        if (next == '*') Enter(State::kCommentStart, true);
        return;
      case '#': unsure_ = true; return;
      default: return;
    }
  }
  // In a name after ":": "(" opens its bracketed part, "::" goes on with
  // the name; any other character ends it and is code.
  void FeedParameterName(char c, int next) {
    if (IsSqliteNameChar(static_cast<unsigned char>(c))) return;
    if (c == '(') {
      state_ = State::kParameterArgument;
      return;
    }
    if (c == ':' && next == ':') {
      skip_next_ = true;
      return;
    }
    state_ = State::kCode;
    FeedCode(c, next);
  }
  // A doubled closing quote stands for itself and keeps the quote open.
  void FeedQuoted(char c, int next) {
    if (c != closing_) return;
    if (next == closing_) {
      skip_next_ = true;
      return;
    }
    Enter(State::kCode, false);
  }
  void Enter(State state, bool skip_next) {
    state_ = state;
    skip_next_ = skip_next;
  }

  const bool backslash_escapes_;
  const bool modelled_;
  State state_ = State::kCode;
  char closing_ = 0;
  bool skip_next_ = false;
  bool unsure_ = false;
  bool driver_parts_ = false;
};

}  // namespace kxodbc
