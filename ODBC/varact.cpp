/*
 * Runs one assignment of a block body. RunAssignment finds or makes the target and wants "=". It
 * reads a first value through ReadValue and, after an operator, a second one, then folds the two
 * with Combine. Store writes the result into the target before the line end is checked. Values
 * travel as a local Value holding a kind and one of an integer, a real or a text; a token that is
 * no value leaves the kind kNone. Each error is set at the reader's current line and column
 * through Fail.
 */
#include "varact.h"

#include <cstdint>
#include <string>

#include "error_text.h"

namespace kxodbc {
namespace {

constexpr std::string_view kModule = "varact";

enum class Kind { kNone, kInteger, kReal, kString };

struct Value {
  Kind kind = Kind::kNone;
  int32_t integer = 0;
  double real = 0.0;
  std::string text;
};

void Fail(const Reader& reader, OD_Error* error, int code, std::string_view item = {}) {
  SetError(error, code, reader.line(), reader.column(), item);
}

// Reads one value. A variable must exist and have a type and a value; the
// first value and the second report those faults with different codes.
bool ReadValue(Reader& reader, RunVariables& variables, bool second, Value* out,
               OD_Error* error) {
  TokenValue token;
  // A token error here is reported as kExpectedValueOrVariable at the reader's position.
  if (!reader.NextToken(&token, error)) {
    Fail(reader, error, kExpectedValueOrVariable);
    return false;
  }
  *out = Value{};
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
    case Token::kVariable:
      break;
    default:
      // The token is still consumed; RunAssignment reports the kNone result as kExpectedValue when
      // no operator follows.
      return true;  // no value: the caller decides what that means
  }
  const FoundVariable found = variables.Find(token.text);
  if (!found) {
    Fail(reader, error, kUndefinedVariable, token.text);
    return false;
  }
  const OD_Variable& v = *found.variable;
  if (v.untyped) {
    Fail(reader, error, second ? kUndefinedVariable : kSecondUndefined, token.text);
    return false;
  }
  if (!v.has_value) {
    Fail(reader, error, second ? kUndefinedVariable : kSecondNoValue, token.text);
    return false;
  }
  switch (v.type) {
    case OD_TYPE_INTEGER:
      out->kind = Kind::kInteger;
      out->integer = v.integer_value;
      return true;
    case OD_TYPE_REAL:
      out->kind = Kind::kReal;
      out->real = v.real_value;
      return true;
    case OD_TYPE_STRING:
      out->kind = Kind::kString;
      out->text = StringOf(v);
      return true;
    default:
      SetProgramError(error, kModule);
      return false;
  }
}

// 32-bit two's complement, without the undefined behaviour of signed
// overflow: INT_MIN / -1 gives INT_MIN, as the sum and product wrap.
int32_t Wrap(uint32_t bits) { return static_cast<int32_t>(bits); }

bool Combine(Token op, const Value& b, Value* a, const Reader& reader, OD_Error* error) {
  if (a->kind == Kind::kInteger) {
    // Sum, difference and product are done on unsigned copies, which wrap modulo 2^32 without
    // undefined behaviour: 2147483647 + 1 gives 0x80000000, which Wrap turns into -2147483648.
    const uint32_t x = static_cast<uint32_t>(a->integer);
    const uint32_t y = static_cast<uint32_t>(b.integer);
    switch (op) {
      case Token::kPlus: a->integer = Wrap(x + y); break;
      case Token::kMinus: a->integer = Wrap(x - y); break;
      case Token::kTimes: a->integer = Wrap(x * y); break;
      default:
        if (b.integer == 0) {
          Fail(reader, error, kDivisionByZero);
          return false;
        }
        // Only INT32_MIN / -1 would overflow, so it is answered with INT32_MIN; other quotients
        // truncate toward zero, as -7 / 2 gives -3.
        a->integer = (a->integer == INT32_MIN && b.integer == -1) ? INT32_MIN
                                                                  : a->integer / b.integer;
    }
    return true;
  }
  if (a->kind == Kind::kReal) {
    switch (op) {
      case Token::kPlus: a->real += b.real; break;
      case Token::kMinus: a->real -= b.real; break;
      case Token::kTimes: a->real *= b.real; break;
      default: a->real /= b.real;
    }
    return true;
  }
  // Reached only for strings, because the caller has already matched the two kinds and refused
  // kNone.
  if (op != Token::kPlus) {
    Fail(reader, error, kBadOperator);
    return false;
  }
  a->text += b.text;
  return true;
}

int TypeOf(Kind kind) {
  switch (kind) {
    case Kind::kInteger: return OD_TYPE_INTEGER;
    case Kind::kReal: return OD_TYPE_REAL;
    default: return OD_TYPE_STRING;
  }
}

bool Store(const Value& value, OD_Variable* target, const Reader& reader, OD_Error* error) {
  const int type = TypeOf(value.kind);
  // An untyped target, such as a fresh local, takes the value's type; a typed one keeps it, so
  // after $s = 'x' the assignment $s = 1 fails with kTypeMismatch.
  if (!target->untyped && target->type != type) {
    Fail(reader, error, kTypeMismatch, NameOf(*target));
    return false;
  }
  // The text is stored before any other field changes, so an out-of-memory failure leaves the
  // target as it was.
  if (value.kind == Kind::kString && !StoreString(target, value.text)) {
    Fail(reader, error, kMemory, NameOf(*target));
    return false;
  }
  if (value.kind == Kind::kInteger) target->integer_value = value.integer;
  if (value.kind == Kind::kReal) target->real_value = value.real;
  target->type = type;
  target->untyped = 0;
  target->has_value = 1;
  return true;
}

bool IsOperator(Token kind) {
  return kind == Token::kPlus || kind == Token::kMinus || kind == Token::kTimes ||
         kind == Token::kDivide;
}

}  // namespace

bool RunAssignment(Reader& reader, RunVariables& variables, std::string_view target_name,
                   OD_Error* error) {
  // Nothing comes back for an empty name, a name longer than OD_NAME_MAX or a failed allocation.
  const FoundVariable target = variables.FindOrMake(target_name);
  if (!target) {
    Fail(reader, error, kGeneralProblem, target_name);
    return false;
  }
  TokenValue token;
  if (!reader.NextToken(&token, error)) return false;
  if (token.kind != Token::kEquals) {
    Fail(reader, error, kExpectedEquals);
    return false;
  }
  Value result;
  if (!ReadValue(reader, variables, false, &result, error)) return false;
  // After the first value comes either an operator or what must be the statement's end, checked
  // last.
  if (!reader.NextToken(&token, error)) return false;
  if (IsOperator(token.kind)) {
    const Token op = token.kind;
    Value second;
    if (!ReadValue(reader, variables, true, &second, error)) return false;
    if (result.kind == Kind::kNone) {
      SetProgramError(error, kModule);
      return false;
    }
    // There is no conversion between kinds: 1 + 2.5 is a type mismatch.
    if (second.kind != result.kind) {
      Fail(reader, error, kTypeMismatch);
      return false;
    }
    if (!Combine(op, second, &result, reader, error)) return false;
    if (!reader.NextToken(&token, error)) return false;
  }
  if (result.kind == Kind::kNone) {
    Fail(reader, error, kExpectedValue);
    return false;
  }
  if (!Store(result, target.variable, reader, error)) return false;
  // The end of the file also ends the statement, so a last line without a line end still runs.
  if (token.kind != Token::kEndOfLine && token.kind != Token::kEndOfFile) {
    Fail(reader, error, kExpectedEndOfLine);
    return false;
  }
  return true;
}

}  // namespace kxodbc
