// Arithmetic, comparison, logic and conversion on the three value kinds.
// Integers are 32 bits and wrap around; the C conversions ("%ld", "%g",
// atol, atof) go through the platform's locale-free number functions, so a
// desktop with a decimal comma computes what any other does.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "keywords.h"
#include "kplatform/numbers.h"
#include "runtime.h"

namespace kmorv {
namespace {

// ADD fails with "Overflow" once a string total passes 200 characters. The check runs after each
// append, so the text that crossed the limit is never returned.
constexpr size_t kAddLimit = 200;

// Keeps the low 32 bits of a 64-bit result in two's complement, so INT32_MAX + 1 becomes INT32_MIN
// instead of overflowing.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }
std::string IntText(int32_t v) { return std::to_string(v); }
std::string DoubleText(double v) { return kplatform::FormatShort(v, 6); }
double CFloat(const std::string& s) { return kplatform::LeadingDouble(s); }

// Each result helper writes only its own field of the result cell and returns the kind code, which
// is what every command returns. The cell's other fields keep their old contents.
int Integer(Runtime& rt, int32_t v) {
  rt.result().integer = v;
  return kInteger;
}
int Double(Runtime& rt, double v) {
  rt.result().real = v;
  return kDouble;
}
int String(Runtime& rt, std::string v) {
  rt.result().text = std::move(v);
  return kString;
}

// A value of one of the three kinds, kept apart from the result cell.
struct Value {
  // kFailed is also what EvaluateArg gives for a missing argument, so a short argument list fails
  // the Succeeded checks.
  int kind = kFailed;
  std::string text;
  int32_t integer = 0;
  double real = 0;
};

// The value is copied out at once because the next Evaluate reuses the same result cell.
Value Take(Runtime& rt, int kind) {
  Value v;
  v.kind = kind;
  if (kind == kString) v.text = rt.result().text;
  if (kind == kInteger) v.integer = rt.result().integer;
  if (kind == kDouble) v.real = rt.result().real;
  return v;
}

Value EvaluateArg(Runtime& rt, ValueNode* node) {
  return node == nullptr ? Value{} : Take(rt, rt.Evaluate(node));
}

// The first argument's kind fixes the kind of the whole sum, and each later argument is converted
// to it. For example, ADD(1, "7") gives the integer 8, while ADD("a", 1) joins the texts into
// "a1".
int Add(Runtime& rt, ValueNode* args) {
  Value acc = EvaluateArg(rt, args);
  // With no arguments, EvaluateArg gives kFailed, so the call ends here before args->next is read.
  if (!Succeeded(acc.kind)) return rt.Fail("#1");
  for (ValueNode* arg = args->next; arg != nullptr; arg = arg->next) {
    const Value v = EvaluateArg(rt, arg);
    if (!Succeeded(v.kind)) return rt.Fail("#1");
    switch (acc.kind) {
      case kString:
        acc.text += v.kind == kString ? v.text : v.kind == kInteger ? IntText(v.integer) : DoubleText(v.real);
        if (acc.text.size() > kAddLimit) return rt.Fail("Overflow");
        break;
      case kInteger: {
        const int32_t n = v.kind == kString ? CInteger(v.text.c_str())
                          : v.kind == kInteger ? v.integer
                                               : TruncateToInt32(v.real);
        acc.integer = Wrap(int64_t{acc.integer} + n);
        break;
      }
      default:
        // The default branch is the double accumulator. Strings are read with CFloat and integers
        // are widened.
        acc.real += v.kind == kString ? CFloat(v.text) : v.kind == kInteger ? v.integer : v.real;
        break;
    }
  }
  if (acc.kind == kString) return String(rt, acc.text);
  return acc.kind == kInteger ? Integer(rt, acc.integer) : Double(rt, acc.real);
}

enum ArithOp { kSub = 1, kMul, kDiv, kMod };

// One step of SUB, MUL, DIV or MOD on an integer accumulator; nullptr, or
// the failure reason.
const char* IntegerStep(int op, int32_t* acc, const Value& v) {
  // For MOD, an integer divisor of -1 gives 0 directly. A double divisor keeps the accumulator an
  // integer: MOD(7, 2.5) takes fmod(7, 2.5) = 2 and truncates it back, giving 2.
  if (op == kMod) {
    if (v.kind == kInteger) {
      if (v.integer == 0) return "Operand failed";
      *acc = v.integer == -1 ? 0 : *acc % v.integer;  // INT32_MIN % -1 would trap
    } else {
      if (v.real == 0) return "Operand failed";
      *acc = TruncateToInt32(std::fmod(*acc, v.real));
    }
    return nullptr;
  }
  // The zero checks before truncation give messages naming the divisor's kind. A double such as
  // 0.5 passes them but truncates to 0, and it fails later with "Effective divide by zero".
  if (op == kDiv) {
    if (v.kind == kInteger && v.integer == 0) return "Divide by 0";
    if (v.kind == kDouble && v.real == 0) return "Divide by 0.0";
  }
  // On an integer accumulator, a double operand is truncated first, so SUB(10, 2.9) gives 8.
  const int32_t n = v.kind == kInteger ? v.integer : TruncateToInt32(v.real);
  switch (op) {
    case kSub: *acc = Wrap(int64_t{*acc} - n); break;
    case kMul: *acc = Wrap(int64_t{*acc} * n); break;
    default:
      if (n == 0) return "Effective divide by zero";
      *acc = Wrap(int64_t{*acc} / n);  // INT32_MIN / -1 wraps to INT32_MIN
      break;
  }
  return nullptr;
}

// On a double accumulator, integer operands are widened. The zero message follows the operand's
// kind, as in the integer path.
const char* DoubleStep(int op, double* acc, const Value& v) {
  const double n = v.kind == kInteger ? v.integer : v.real;
  switch (op) {
    case kSub: *acc -= n; break;
    case kMul: *acc *= n; break;
    case kDiv:
      if (n == 0) return v.kind == kInteger ? "Divide by 0" : "Divide by 0.0";
      *acc /= n;
      break;
    default:
      if (n == 0) return "Operand failed";
      *acc = std::fmod(*acc, n);
      break;
  }
  return nullptr;
}

// Only the first argument may be a string, and any later argument must be a number. SUB("x")
// returns "x" unchanged, but SUB("x", 1) fails with "Operand failed" at the first step.
int Arith(Runtime& rt, ValueNode* args, int op) {
  Value acc = EvaluateArg(rt, args);
  if (!Succeeded(acc.kind)) return rt.Fail("Operand failed");
  for (ValueNode* arg = args->next; arg != nullptr; arg = arg->next) {
    const Value v = EvaluateArg(rt, arg);
    if ((v.kind != kInteger && v.kind != kDouble) || acc.kind == kString) return rt.Fail("Operand failed");
    const char* why = acc.kind == kInteger ? IntegerStep(op, &acc.integer, v) : DoubleStep(op, &acc.real, v);
    if (why != nullptr) return rt.Fail(why);
  }
  // Only a string first argument with no further arguments reaches this line as a string.
  if (acc.kind == kString) return String(rt, acc.text);
  return acc.kind == kInteger ? Integer(rt, acc.integer) : Double(rt, acc.real);
}

// This is called only on numeric values. Doubles are truncated to 32 bits.
int32_t AsInteger(const Value& v) { return v.kind == kInteger ? v.integer : TruncateToInt32(v.real); }

// Numbers are combined bitwise, and any string forces the result to 1. AND(6, 3) gives 2, AND(6,
// "x", 3) gives 1, and AND with no arguments gives 0. A failed argument fails the whole call.
int And(Runtime& rt, ValueNode* args) {
  int32_t value = 0;
  bool any_number = false, any_string = false;
  for (ValueNode* arg = args; arg != nullptr; arg = arg->next) {
    const Value v = EvaluateArg(rt, arg);
    if (!Succeeded(v.kind)) return rt.Fail("AND FAIL");
    if (v.kind == kString) {
      any_string = true;
      continue;
    }
    value = any_number ? value & AsInteger(v) : AsInteger(v);
    any_number = true;
  }
  return Integer(rt, any_string ? 1 : value);
}

// A string returns 1 at once, and the remaining arguments are not evaluated. Failed arguments are
// tolerated: a number after a failure returns 1, and a failure after numbers also gives 1. Only
// failures fail the call. OR(4, 1) gives 5.
int Or(Runtime& rt, ValueNode* args) {
  int32_t value = 0;
  bool any_number = false, failed = false;
  for (ValueNode* arg = args; arg != nullptr; arg = arg->next) {
    const Value v = EvaluateArg(rt, arg);
    if (v.kind == kString) return Integer(rt, 1);
    if (v.kind == kInteger || v.kind == kDouble) {
      if (failed) return Integer(rt, 1);
      value |= AsInteger(v);
      any_number = true;
    } else {
      failed = true;
    }
  }
  if (failed) return any_number ? Integer(rt, 1) : rt.Fail("OR FAILED");
  return Integer(rt, value);
}

// `b` in the kind of `a`.
Value ConvertTo(int kind, const Value& b) {
  // Any target kind other than string or integer gives a double. A string source is read with
  // CInteger or CFloat, and a double becomes an integer by truncation.
  Value out;
  out.kind = kind;
  switch (kind) {
    case kString: out.text = b.kind == kString ? b.text : b.kind == kInteger ? IntText(b.integer) : DoubleText(b.real); break;
    case kInteger: out.integer = b.kind == kString ? CInteger(b.text.c_str()) : AsInteger(b); break;
    default: out.real = b.kind == kString ? CFloat(b.text) : b.kind == kInteger ? b.integer : b.real; break;
  }
  return out;
}

// -1, 0, 1 for two values of the same kind.
int Compare(const Value& a, const Value& b) {
  // Strings compare bytewise through strcmp, up to the first NUL. The (x > y) - (x < y) form maps
  // every result to -1, 0 or 1, and a NaN on either side gives 0.
  switch (a.kind) {
    case kString: {
      const int c = std::strcmp(a.text.c_str(), b.text.c_str());
      return (c > 0) - (c < 0);
    }
    case kInteger: return (a.integer > b.integer) - (a.integer < b.integer);
    default: return (a.real > b.real) - (a.real < b.real);
  }
}

// INRANGE and POWER are routed off in CmdCompare, so Comparison sees only 1 to 4. Any op other
// than LESS, EQUAL or GREATER tests inequality.
enum CompareOp { kLess = 1, kEqual, kGreater, kNequal, kInrange, kPower };

// The second argument is converted to the first's kind. LESS("10", 9) therefore compares "10" with
// "9" as text and holds. A missing or failed second argument becomes zero of the first's kind; for
// a string it becomes integer 0 and so the text "0". A test that holds returns an empty string.
int Comparison(Runtime& rt, ValueNode* args, int op) {
  const Value a = EvaluateArg(rt, args);
  if (!Succeeded(a.kind)) return rt.Fail("#1");
  Value b = args->next == nullptr ? Value{} : EvaluateArg(rt, args->next);
  if (!Succeeded(b.kind)) {
    b = Value{};
    b.kind = a.kind == kString ? kInteger : a.kind;
  }
  const int c = Compare(a, ConvertTo(a.kind, b));
  const bool holds = op == kLess ? c < 0 : op == kEqual ? c == 0 : op == kGreater ? c > 0 : c != 0;
  if (!holds) return rt.Fail(nullptr);
  return String(rt, "");
}

// No conversion happens here: all three values must share a kind. The bounds may come in either
// order, so INRANGE(5, 9, 1) holds. A missing second argument fails with "#2" before
// args->next->next is read.
int Inrange(Runtime& rt, ValueNode* args) {
  const Value a = EvaluateArg(rt, args);
  if (!Succeeded(a.kind)) return rt.Fail("#1");
  const Value b = EvaluateArg(rt, args->next);
  if (!Succeeded(b.kind)) return rt.Fail("#2");
  if (args->next->next == nullptr) return rt.Fail("#3");
  const Value c = EvaluateArg(rt, args->next->next);
  if (b.kind != a.kind || c.kind != a.kind) return rt.Fail("Mismatch");
  const bool low_first = Compare(b, c) <= 0;
  const Value& low = low_first ? b : c;
  const Value& high = low_first ? c : b;
  if (Compare(a, low) < 0 || Compare(a, high) > 0) return rt.Fail(nullptr);
  return Integer(rt, 1);
}

bool ToDouble(const Value& v, double* out) {
  switch (v.kind) {
    case kString: *out = CFloat(v.text); return true;
    case kInteger: *out = v.integer; return true;
    case kDouble: *out = v.real; return true;
    default: return false;
  }
}

// Both operands must already be numbers, and the result is always a double: POWER(2, 10) gives
// 1024.0.
int Power(Runtime& rt, ValueNode* args) {
  const Value a = EvaluateArg(rt, args);
  if (a.kind != kInteger && a.kind != kDouble) return rt.Fail("#1");
  const Value b = args == nullptr ? Value{} : EvaluateArg(rt, args->next);
  if (b.kind != kInteger && b.kind != kDouble) return rt.Fail("#2");
  double x = 0, y = 0;
  (void)ToDouble(a, &x);
  (void)ToDouble(b, &y);
  return Double(rt, std::pow(x, y));
}

}  // namespace

// The op code is ignored by these four commands.
int CmdAdd(Runtime& rt, ValueNode* args, int /*op*/) { return Add(rt, args); }
int CmdArith(Runtime& rt, ValueNode* args, int op) { return Arith(rt, args, op); }
int CmdAnd(Runtime& rt, ValueNode* args, int /*op*/) { return And(rt, args); }
int CmdOr(Runtime& rt, ValueNode* args, int /*op*/) { return Or(rt, args); }

int CmdCompare(Runtime& rt, ValueNode* args, int op) {
  if (op == kInrange) return Inrange(rt, args);
  if (op == kPower) return Power(rt, args);
  return Comparison(rt, args, op);
}

// The argument is taken as a double, with a string read by CFloat, and angles are in radians. Ops
// 1 to 8 pick the functions listed, and any other op gives log10.
int CmdMaths(Runtime& rt, ValueNode* args, int op) {
  double x = 0;
  if (!ToDouble(EvaluateArg(rt, args), &x)) return rt.Fail("#1");
  switch (op) {
    case 1: return Double(rt, std::sin(x));
    case 2: return Double(rt, std::cos(x));
    case 3: return Double(rt, std::tan(x));
    case 4: return Double(rt, std::asin(x));
    case 5: return Double(rt, std::acos(x));
    case 6: return Double(rt, std::atan(x));
    case 7: return Double(rt, std::exp(x));
    case 8: return Double(rt, std::log(x));
    default: return Double(rt, std::log10(x));
  }
}

namespace {

// The characters before the first one with code 10 or lower are all in `allowed`.
bool PlainNumber(const std::string& s, const char* allowed) {
  for (const unsigned char c : s) {
    if (c <= 10) break;
    if (std::strchr(allowed, c) == nullptr) return false;
  }
  return true;
}

// K and k both mean thousand, and m means milli while M means mega. Any other letter leaves the
// value unscaled.
double ScaleOf(char letter) {
  switch (letter) {
    case 'T': return 1e12;
    case 'G': return 1e9;
    case 'M': return 1e6;
    case 'K': case 'k': return 1e3;
    case 'm': return 1e-3;
    case 'u': return 1e-6;
    case 'n': return 1e-9;
    case 'p': return 1e-12;
    case 'f': return 1e-15;
    case 'a': return 1e-18;
    default: return 1;
  }
}

// Engineering notation: "4k7" is 4.7e3, "2.2u" 2.2e-6.
double EngineeringValue(const std::string& s) {
  // The first non-number character becomes the decimal point and picks the scale, and a second one
  // ends the scan. For "4k7" the copy grows "4", "4.", "4.7", then "4.70", which gives 4.7 * 1e3 =
  // 4700. "4k" becomes "4.0", which gives 4000.
  std::string copy;
  char letter = 0;
  for (const char c : s) {
    // The test c != '\0' is needed because strchr finds the terminator when it is given '\0'.
    if (std::strchr(".Ee+-0123456789", c) != nullptr && c != '\0') {
      copy += c;
    } else if (letter == 0) {
      letter = c;
      copy += '.';
    } else {
      break;
    }
  }
  copy += '0';
  return CFloat(copy) * ScaleOf(letter);
}

enum ConvertOp { kInt = 1, kFloat, kToString, kType };

}  // namespace

int CmdConvert(Runtime& rt, ValueNode* args, int op) {
  const Value x = EvaluateArg(rt, args);
  // TYPE answers even for a failed argument, with the fourth code.
  if (op == kType) {
    return Integer(rt, x.kind == kInteger ? 73 : x.kind == kDouble ? 70 : x.kind == kString ? 83 : 63);
  }
  if (!Succeeded(x.kind)) return rt.Fail("#0");
  switch (op) {
    // INT truncates numbers. A string must hold only signs and digits before any control
    // character: "12" gives 12, while "1.5" fails with "NOT INTEGER".
    case kInt:
      if (x.kind != kString) return Integer(rt, AsInteger(x));
      if (!PlainNumber(x.text, "+-0123456789")) return rt.Fail("NOT INTEGER");
      return Integer(rt, CInteger(x.text.c_str()));
    case kFloat:
      if (x.kind != kString) return Double(rt, x.kind == kInteger ? x.integer : x.real);
      // FLOAT reads a plain decimal or exponent form directly, and anything else goes through
      // engineering notation.
      if (PlainNumber(x.text, "+-0123456789.Ee")) return Double(rt, CFloat(x.text));
      return Double(rt, EngineeringValue(x.text));
    default:
      return String(rt, ConvertTo(kString, x).text);
  }
}

// The C library's generator: seed 1, seed * 214013 + 2531011, bits 16-30.
int CmdRandom(Runtime& rt, ValueNode* args, int /*op*/) {
  // The seed lives in the runtime, so the sequence continues from one call to the next.
  uint32_t& seed = rt.random_seed();
  auto next = [&seed] {
    seed = seed * 214013u + 2531011u;
    return static_cast<int32_t>((seed >> 16) & 0x7FFF);
  };
  const Value n = EvaluateArg(rt, args);
  // A string argument reseeds the generator and returns the new seed. No argument, a non-integer
  // or 0 gives a raw value from 0 to 32767.
  if (n.kind == kString) {
    seed = static_cast<uint32_t>(CInteger(n.text.c_str()));
    return Integer(rt, static_cast<int32_t>(seed));
  }
  if (n.kind != kInteger || n.integer == 0) return Integer(rt, next());
  const Value m = EvaluateArg(rt, args->next);
  if (m.kind == kInteger && m.integer != 0) {
    // The range is wrapped so that extreme bounds cannot overflow. RANDOM(10, 20) gives 10 + r %
    // 10, which is 10 to 19.
    const int32_t range = Wrap(int64_t{m.integer} - n.integer);
    if (range == 0) return rt.Fail("Divide by 0");
    return Integer(rt, Wrap(int64_t{n.integer} + next() % range));
  }
  // The draw is never negative, so % keeps the sign of the draw. RANDOM(6) gives 0 to 5.
  return Integer(rt, next() % n.integer);
}

}  // namespace kmorv
