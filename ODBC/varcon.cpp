/*
 * Runs one condition of a block body. RunCondition reads a first variable, a comparison and a
 * value, and checks the variable's presence, type and value. ReadOperand turns the value into an
 * Operand, taken from a literal, from NULL or from an integer or real variable. MismatchCode
 * refuses pairs of different kinds before Evaluate compares them through Holds, and strings
 * through CompareBytes. A comparison with NULL tests only whether the first variable has a value,
 * and a false result drops the rest of the line with SkipLine.
 */
#include "varcon.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "error_text.h"

namespace kxodbc {
namespace {

constexpr std::string_view kModule = "varcon";
// Where a comparison meets a first variable of an unexpected type, code 3
// reports this line: callers have long told the two code-3 cases apart by it.
constexpr int kComparisonTypeLine = 931;

enum class Kind { kInteger, kReal, kString, kNull };

struct Operand {
  Kind kind = Kind::kNull;
  int32_t integer = 0;
  double real = 0.0;
  std::string text;
};

void Fail(const Reader& reader, OD_Error* error, int code, std::string_view item = {}) {
  SetError(error, code, reader.line(), reader.column(), item);
}

bool IsComparison(Token kind) {
  return kind == Token::kEquals || kind == Token::kNotEqual || kind == Token::kLess ||
         kind == Token::kGreater || kind == Token::kLessEqual || kind == Token::kGreaterEqual;
}

bool ReadOperand(Reader& reader, RunVariables& variables, Operand* out, OD_Error* error) {
  TokenValue token;
  // A token error here is reported as kExpectedValueOrVariable at the reader's position.
  if (!reader.NextToken(&token, error)) {
    Fail(reader, error, kExpectedValueOrVariable);
    return false;
  }
  switch (token.kind) {
    case Token::kInteger:
      out->kind = Kind::kInteger;
      out->integer = token.integer;
      return true;
    case Token::kReal:
      out->kind = Kind::kReal;
      out->real = token.real;
      return true;
    case Token::kString:
      out->kind = Kind::kString;
      out->text = std::move(token.text);
      return true;
    case Token::kNull:
      out->kind = Kind::kNull;
      return true;
    case Token::kVariable:
      break;
    default:
      Fail(reader, error, kExpectedValueOrVariable);
      return false;
  }
  const FoundVariable found = variables.Find(token.text);
  if (!found) {
    Fail(reader, error, kSecondCmpUnknown, token.text);
    return false;
  }
  const OD_Variable& v = *found.variable;
  if (v.untyped) {
    Fail(reader, error, kSecondCmpUndefined, token.text);
    return false;
  }
  if (!v.has_value) {
    Fail(reader, error, kSecondCmpNoValue, token.text);
    return false;
  }
  if (v.type == OD_TYPE_INTEGER) {
    out->kind = Kind::kInteger;
    out->integer = v.integer_value;
    return true;
  }
  if (v.type == OD_TYPE_REAL) {
    out->kind = Kind::kReal;
    out->real = v.real_value;
    return true;
  }
  SetProgramError(error, kModule);  // a string or timestamp as compared value
  return false;
}

// 30 to 35 by the pair (first variable's type, value's kind); 0 when they fit.
int MismatchCode(int type, Kind kind) {
  // Rows follow the first variable's type and columns the value's kind: a real variable against an
  // integer value gives 32. NULL has no column, because the caller handles it before calling.
  static constexpr int kCodes[3][3] = {
      // value: integer, real, string
      {0, 30, 31},  // integer variable
      {32, 0, 33},  // real variable
      {34, 35, 0},  // string variable
  };
  return kCodes[type][static_cast<int>(kind)];
}

template <typename T>
bool Holds(Token op, const T& a, const T& b) {
  // Only the six comparison tokens arrive here, so the default stands for ">=".
  switch (op) {
    case Token::kEquals: return a == b;
    case Token::kNotEqual: return a != b;
    case Token::kLess: return a < b;
    case Token::kGreater: return a > b;
    case Token::kLessEqual: return a <= b;
    default: return a >= b;
  }
}

// Byte-wise as unsigned characters; of two texts with equal beginnings the
// shorter is the smaller.
int CompareBytes(std::string_view a, std::string_view b) {
  // memcmp orders bytes as unsigned characters; "ab" against "abc" matches on both bytes, and then
  // the shorter comes first, giving -1.
  const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  if (c != 0) return c < 0 ? -1 : 1;
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool Evaluate(Token op, const OD_Variable& v, const Operand& value) {
  switch (value.kind) {
    case Kind::kInteger: return Holds(op, v.integer_value, value.integer);
    case Kind::kReal: return Holds(op, v.real_value, value.real);
    // Strings are reduced to -1, 0 or 1, and that result is held against 0 with the same operator:
    // "abc" < "abd" becomes -1 < 0, which holds.
    default: return Holds(op, CompareBytes(StringOf(v), value.text), 0);
  }
}

// Reading and dropping tokens keeps a token error on the skipped line an
// error; SQL text is skipped raw, since its characters are no tokens.
bool SkipLine(Reader& reader, OD_Error* error) {
  for (TokenValue token;;) {
    if (!reader.NextToken(&token, error)) return false;
    // The line end is consumed, so the caller goes on with the next line.
    if (token.kind == Token::kEndOfLine || token.kind == Token::kEndOfFile) return true;
    if (token.kind == Token::kSqlStart) reader.SkipRestOfLine();
  }
}

}  // namespace

bool RunCondition(Reader& reader, RunVariables& variables, OD_Error* error) {
  TokenValue token;
  if (!reader.NextToken(&token, error)) return false;
  if (token.kind != Token::kVariable) {
    Fail(reader, error, kExpectedVariable);
    return false;
  }
  const FoundVariable found = variables.Find(token.text);
  if (!found) {
    Fail(reader, error, kFirstCmpUnknown, token.text);
    return false;
  }
  const OD_Variable& first = *found.variable;
  if (first.untyped) {
    Fail(reader, error, kFirstCmpUndefined, token.text);
    return false;
  }
  // The name is copied because token is reused for the next reads, and the name is still wanted
  // for kFirstCmpNoValue.
  const std::string first_name = token.text;
  if (!reader.NextToken(&token, error)) return false;
  if (!IsComparison(token.kind)) {
    Fail(reader, error, kExpectedComparison);
    return false;
  }
  const Token op = token.kind;
  Operand value;
  if (!ReadOperand(reader, variables, &value, error)) return false;
  bool holds;
  if (value.kind == Kind::kNull) {
    if (op != Token::kEquals && op != Token::kNotEqual) {
      Fail(reader, error, kBadNullOperator);
      return false;
    }
    // "= NULL" holds for a variable without a value and "!= NULL" for one with a value: with "="
    // and has_value 0, true != false gives true. The variable must still be typed, as checked
    // above.
    holds = (op == Token::kEquals) != (first.has_value != 0);
  } else {
    // A value is needed only to compare against something other than NULL.
    if (!first.has_value) {
      Fail(reader, error, kFirstCmpNoValue, first_name);
      return false;
    }
    // The range check keeps MismatchCode's table index within its three rows.
    if (first.type < OD_TYPE_INTEGER || first.type > OD_TYPE_STRING) {
      SetProgramError(error, kModule, kComparisonTypeLine);
      return false;
    }
    if (const int code = MismatchCode(first.type, value.kind); code != 0) {
      Fail(reader, error, code);
      return false;
    }
    holds = Evaluate(op, first, value);
  }
  if (!reader.NextToken(&token, error)) return false;
  if (token.kind != Token::kCloseBracket) {
    Fail(reader, error, kExpectedCloseBracket);
    return false;
  }
  // A true condition leaves the reader just after "]" for the caller to run the rest of the line.
  // A false one returns SkipLine's result, which is false only on a token error.
  return holds || SkipLine(reader, error);
}

}  // namespace kxodbc
