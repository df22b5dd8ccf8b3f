// Arithmetic, comparison, logic and conversion on the three value kinds.
// Integers are 32 bits and wrap around; the C conversions ("%ld", "%g",
// atol, atof) go through the platform's locale-free number functions, so a
// desktop with a decimal comma computes what any other does.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "language/keywords.h"
#include "kplatform/numbers.h"
#include "language/runtime.h"

namespace kmorv {
namespace {

constexpr size_t kAddLimit = 200;

int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }
std::string IntText(int32_t v) { return std::to_string(v); }
std::string DoubleText(double v) { return kplatform::FormatShort(v, 6); }
double CFloat(const std::string& s) { return kplatform::LeadingDouble(s); }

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
  int kind = kFailed;
  std::string text;
  int32_t integer = 0;
  double real = 0;
};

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

// One argument of ADD into `acc`; false when the string grew past the limit.
bool AddStep(Value& acc, const Value& v) {
  switch (acc.kind) {
    case kString:
      acc.text += v.kind == kString ? v.text : v.kind == kInteger ? IntText(v.integer) : DoubleText(v.real);
      return acc.text.size() <= kAddLimit;
    case kInteger: {
      const int32_t n = v.kind == kString ? CInteger(v.text.c_str())
                        : v.kind == kInteger ? v.integer
                                             : TruncateToInt32(v.real);
      acc.integer = Wrap(int64_t{acc.integer} + n);
      return true;
    }
    default:
      acc.real += v.kind == kString ? CFloat(v.text) : v.kind == kInteger ? v.integer : v.real;
      return true;
  }
}

Value IntegerValue(int32_t n) {
  Value v;
  v.kind = kInteger;
  v.integer = n;
  return v;
}

// ADD from the argument `arg` on, `acc` holding the sum of those before it.
int AddFrom(Runtime& rt, Value acc, ValueNode* arg) {
  for (; arg != nullptr; arg = arg->next) {
    const Value v = EvaluateArg(rt, arg);
    if (!Succeeded(v.kind)) return rt.Fail("#1");
    if (!AddStep(acc, v)) return rt.Fail("Overflow");
  }
  if (acc.kind == kString) return String(rt, acc.text);
  return acc.kind == kInteger ? Integer(rt, acc.integer) : Double(rt, acc.real);
}

// ADD whose first argument, of kind `first` in the cell, is no integer.
// Not inline, here and below: the Values would make every integer ADD pay
// for a larger frame.
[[gnu::noinline]] int AddOther(Runtime& rt, ValueNode* args, int first) {
  const Value acc = Take(rt, first);
  if (!Succeeded(acc.kind)) return rt.Fail("#1");
  return AddFrom(rt, acc, args->next);
}

// ADD after the integer sum `sum` met a value of kind `r`, in the cell.
[[gnu::noinline]] int AddMixed(Runtime& rt, int32_t sum, int r, ValueNode* rest) {
  Value acc = IntegerValue(sum);
  const Value v = Take(rt, r);
  if (!Succeeded(v.kind)) return rt.Fail("#1");
  AddStep(acc, v);  // an integer sum cannot overflow the string limit
  return AddFrom(rt, acc, rest);
}

// Integers, by far the most common, are summed without a Value; the first
// argument of another kind hands the sum so far to AddFrom.
int Add(Runtime& rt, ValueNode* args) {
  const int first = args == nullptr ? kFailed : rt.Evaluate(args);
  if (first != kInteger) return AddOther(rt, args, first);
  int32_t sum = rt.result().integer;
  for (ValueNode* arg = args->next; arg != nullptr; arg = arg->next) {
    const int r = rt.Evaluate(arg);
    if (r != kInteger) return AddMixed(rt, sum, r, arg->next);
    sum = Wrap(int64_t{sum} + rt.result().integer);
  }
  return Integer(rt, sum);
}

enum ArithOp { kSub = 1, kMul, kDiv, kMod };

// One step of SUB, MUL, DIV or MOD on an integer accumulator with an integer
// operand; nullptr, or the failure reason.
inline const char* IntegerStep(int op, int32_t* acc, int32_t n) {
  switch (op) {
    case kSub: *acc = Wrap(int64_t{*acc} - n); break;
    case kMul: *acc = Wrap(int64_t{*acc} * n); break;
    case kMod:
      if (n == 0) return "Operand failed";
      *acc = n == -1 ? 0 : *acc % n;  // INT32_MIN % -1 would trap
      break;
    default:
      if (n == 0) return "Divide by 0";
      *acc = Wrap(int64_t{*acc} / n);  // INT32_MIN / -1 wraps to INT32_MIN
      break;
  }
  return nullptr;
}

// The same with an integer or double operand.
const char* IntegerStep(int op, int32_t* acc, const Value& v) {
  if (v.kind == kInteger) return IntegerStep(op, acc, v.integer);
  if (op == kMod) {
    if (v.real == 0) return "Operand failed";
    *acc = TruncateToInt32(std::fmod(*acc, v.real));
    return nullptr;
  }
  if (op == kDiv && v.real == 0) return "Divide by 0.0";
  const int32_t n = TruncateToInt32(v.real);
  if (op != kSub && op != kMul && n == 0) return "Effective divide by zero";
  return IntegerStep(op, acc, n);
}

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

// One operand of SUB, MUL, DIV or MOD; nullptr, or the failure reason.
const char* ArithStep(int op, Value& acc, const Value& v) {
  if ((v.kind != kInteger && v.kind != kDouble) || acc.kind == kString) return "Operand failed";
  return acc.kind == kInteger ? IntegerStep(op, &acc.integer, v) : DoubleStep(op, &acc.real, v);
}

int ArithFrom(Runtime& rt, Value acc, ValueNode* arg, int op) {
  for (; arg != nullptr; arg = arg->next) {
    if (const char* why = ArithStep(op, acc, EvaluateArg(rt, arg))) return rt.Fail(why);
  }
  if (acc.kind == kString) return String(rt, acc.text);
  return acc.kind == kInteger ? Integer(rt, acc.integer) : Double(rt, acc.real);
}

// SUB, MUL, DIV or MOD whose first argument, of kind `first` in the cell,
// is no integer.
[[gnu::noinline]] int ArithOther(Runtime& rt, ValueNode* args, int op, int first) {
  const Value acc = Take(rt, first);
  if (!Succeeded(acc.kind)) return rt.Fail("Operand failed");
  return ArithFrom(rt, acc, args->next, op);
}

// The same after the integer result `acc` met a value of kind `r`.
[[gnu::noinline]] int ArithMixed(Runtime& rt, int op, int32_t acc, int r, ValueNode* rest) {
  Value value = IntegerValue(acc);
  if (const char* why = ArithStep(op, value, Take(rt, r))) return rt.Fail(why);
  return ArithFrom(rt, value, rest, op);
}

// As Add: integers without a Value, anything else through ArithFrom.
int Arith(Runtime& rt, ValueNode* args, int op) {
  const int first = args == nullptr ? kFailed : rt.Evaluate(args);
  if (first != kInteger) return ArithOther(rt, args, op, first);
  int32_t acc = rt.result().integer;
  for (ValueNode* arg = args->next; arg != nullptr; arg = arg->next) {
    const int r = rt.Evaluate(arg);
    if (r != kInteger) return ArithMixed(rt, op, acc, r, arg->next);
    if (const char* why = IntegerStep(op, &acc, rt.result().integer)) return rt.Fail(why);
  }
  return Integer(rt, acc);
}

int32_t AsInteger(const Value& v) { return v.kind == kInteger ? v.integer : TruncateToInt32(v.real); }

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
  switch (a.kind) {
    case kString: {
      const int c = std::strcmp(a.text.c_str(), b.text.c_str());
      return (c > 0) - (c < 0);
    }
    case kInteger: return (a.integer > b.integer) - (a.integer < b.integer);
    default: return (a.real > b.real) - (a.real < b.real);
  }
}

enum CompareOp { kLess = 1, kEqual, kGreater, kNequal, kInrange, kPower };

int Verdict(Runtime& rt, int op, int c) {
  const bool holds = op == kLess ? c < 0 : op == kEqual ? c == 0 : op == kGreater ? c > 0 : c != 0;
  if (!holds) return rt.Fail(nullptr);
  rt.result().text.clear();  // success is the empty string
  return kString;
}

// An integer `x` against a second value of kind `second`, in the cell.
[[gnu::noinline]] int CompareInteger(Runtime& rt, int op, int32_t x, int second) {
  const Value a = IntegerValue(x);
  Value b = Take(rt, second);
  if (!Succeeded(b.kind)) b = IntegerValue(0);
  return Verdict(rt, op, Compare(a, ConvertTo(kInteger, b)));
}

// A first value of kind `first`, in the cell, that is not an integer with a
// second argument after it.
[[gnu::noinline]] int CompareOther(Runtime& rt, ValueNode* args, int op, int first) {
  Value a = Take(rt, first);
  if (!Succeeded(a.kind)) return rt.Fail("#1");
  Value b = args->next == nullptr ? Value{} : EvaluateArg(rt, args->next);
  if (!Succeeded(b.kind)) {
    b = Value{};
    b.kind = a.kind == kString ? kInteger : a.kind;
  }
  return Verdict(rt, op, Compare(a, ConvertTo(a.kind, b)));
}

// Two integers are compared without a Value (and with no string to build or
// drop); any other pair is converted to the kind of the first.
int Comparison(Runtime& rt, ValueNode* args, int op) {
  const int first = args == nullptr ? kFailed : rt.Evaluate(args);
  if (first == kInteger && args->next != nullptr) {
    const int32_t x = rt.result().integer;
    const int second = rt.Evaluate(args->next);
    if (second == kInteger) {
      const int32_t y = rt.result().integer;
      return Verdict(rt, op, (x > y) - (x < y));
    }
    return CompareInteger(rt, op, x, second);
  }
  return CompareOther(rt, args, op, first);
}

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

int CmdAdd(Runtime& rt, ValueNode* args, int /*op*/) { return Add(rt, args); }
int CmdArith(Runtime& rt, ValueNode* args, int op) { return Arith(rt, args, op); }
int CmdAnd(Runtime& rt, ValueNode* args, int /*op*/) { return And(rt, args); }
int CmdOr(Runtime& rt, ValueNode* args, int /*op*/) { return Or(rt, args); }

int CmdCompare(Runtime& rt, ValueNode* args, int op) {
  if (op == kInrange) return Inrange(rt, args);
  if (op == kPower) return Power(rt, args);
  return Comparison(rt, args, op);
}

int CmdComparison(Runtime& rt, ValueNode* args, int op) { return Comparison(rt, args, op); }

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
  std::string copy;
  char letter = 0;
  for (const char c : s) {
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
  if (op == kType) {
    return Integer(rt, x.kind == kInteger ? 73 : x.kind == kDouble ? 70 : x.kind == kString ? 83 : 63);
  }
  if (!Succeeded(x.kind)) return rt.Fail("#0");
  switch (op) {
    case kInt:
      if (x.kind != kString) return Integer(rt, AsInteger(x));
      if (!PlainNumber(x.text, "+-0123456789")) return rt.Fail("NOT INTEGER");
      return Integer(rt, CInteger(x.text.c_str()));
    case kFloat:
      if (x.kind != kString) return Double(rt, x.kind == kInteger ? x.integer : x.real);
      if (PlainNumber(x.text, "+-0123456789.Ee")) return Double(rt, CFloat(x.text));
      return Double(rt, EngineeringValue(x.text));
    default:
      return String(rt, ConvertTo(kString, x).text);
  }
}

// The C library's generator: seed 1, seed * 214013 + 2531011, bits 16-30.
int CmdRandom(Runtime& rt, ValueNode* args, int /*op*/) {
  uint32_t& seed = rt.random_seed();
  auto next = [&seed] {
    seed = seed * 214013u + 2531011u;
    return static_cast<int32_t>((seed >> 16) & 0x7FFF);
  };
  const Value n = EvaluateArg(rt, args);
  if (n.kind == kString) {
    seed = static_cast<uint32_t>(CInteger(n.text.c_str()));
    return Integer(rt, static_cast<int32_t>(seed));
  }
  if (n.kind != kInteger || n.integer == 0) return Integer(rt, next());
  const Value m = EvaluateArg(rt, args->next);
  if (m.kind == kInteger && m.integer != 0) {
    const int32_t range = Wrap(int64_t{m.integer} - n.integer);
    if (range == 0) return rt.Fail("Divide by 0");
    return Integer(rt, Wrap(int64_t{n.integer} + next() % range));
  }
  return Integer(rt, next() % n.integer);
}

}  // namespace kmorv
