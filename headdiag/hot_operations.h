// The operations that loops and counters run most (branches, literals,
// loads, assignments, drops, integer arithmetic, comparisons and bit
// operations), inline so that the run loop dispatches them without a call
// (machine.cpp) while the operation table still lists each one
// (operations.cpp). Each keeps its common case here and its rare cases in a
// function of its own, so that the common case needs no frame.
#pragma once

#include <cstdint>
#include <string_view>

#include "machine.h"

namespace headdiag::hot {

inline int Next(int index) { return index + 1; }

// Signed 32-bit arithmetic that wraps: computed unsigned, so no overflow is
// undefined behaviour.
inline int32_t Wrap(uint32_t v) { return static_cast<int32_t>(v); }

// Pops b then a (a was pushed first).
struct Pair {
  DataEntry a;
  DataEntry b;
};
inline Pair PopPair() {
  Pair p;
  p.b = PopEntry();
  p.a = PopEntry();
  return p;
}

// ---- control flow ---------------------------------------------------------

inline int Branch(const VmInstruction& in, int) { return in.operand.integer; }

inline int BranchIfTrue(const VmInstruction& in, int index) {
  return Truth(PopEntry()) ? in.operand.integer : Next(index);
}

inline int BranchIfFalse(const VmInstruction& in, int index) {
  return Truth(PopEntry()) ? Next(index) : in.operand.integer;
}

// ---- data stack and variables ---------------------------------------------

inline bool IsVariableText(int32_t type) {
  return type == kStringVar || type == kStringLvar || type == kStringTmp;
}

int LiteralOfVariableText(const VmInstruction& in, int index);

inline int Literal(const VmInstruction& in, int index) {
  if (IsVariableText(in.operand_type)) [[unlikely]]
    return LiteralOfVariableText(in, index);
  PushTyped(in.operand_type, in.operand);
  return Next(index);
}

// Every load but that of a number variable.
int LoadAny(const VmInstruction& in, int index);

inline int Load(const VmInstruction& in, int index) {
  if (in.operand_type == kVar && in.operand.symbol != nullptr) {
    const SymbolRecord& r = *in.operand.symbol;
    if (!r.waiting_for_text && (r.type == kInt || r.type == kDbl)) {
      PushTyped(r.type, r.value);
      return Next(index);
    }
  }
  return LoadAny(in, index);
}

// A number into a variable that owns no text, as counters and sums are
// assigned: done in place, the value taking the target's place. False when
// the general path must do it.
inline bool AssignNumberInPlace() {
  const int n = StackCount();
  if (n < 2) return false;
  DataEntry& v = StackAt(n - 1);
  DataEntry& t = StackAt(n - 2);
  if (t.type != kVar || t.value.symbol == nullptr || (v.type != kInt && v.type != kDbl))
    return false;
  SymbolRecord& r = *t.value.symbol;
  if (r.type == kStringVar) return false;
  r.type = v.type;
  if (v.type == kInt)
    r.value.integer = v.value.integer;
  else
    r.value.dbl = v.value.dbl;
  r.waiting_for_text = false;
  t = v;
  PopEntry();
  return true;
}

// Every assignment but a number into a variable that owns no text.
int AssignAny(int index);

inline int Assign(const VmInstruction&, int index) {
  if (AssignNumberInPlace()) return Next(index);
  return AssignAny(index);
}

void WarnDroppingTemporary();

inline int Drop(const VmInstruction&, int index) {
  DataEntry& e = PopEntry();
  if (e.type == kStringTmp) [[unlikely]]
    WarnDroppingTemporary();
  ReleaseEntry(e);
  return Next(index);
}

// ---- arithmetic -------------------------------------------------------------

template <char kOp>
[[gnu::noinline]] int ArithmeticOfDoubles(int index) {
  Pair p = PopPair();
  ToDouble(p.a);
  ToDouble(p.b);
  double x = p.a.value.dbl, y = p.b.value.dbl;
  PushDouble(kOp == '*' ? x * y : kOp == '+' ? x + y : kOp == '-' ? x - y : x / y);
  return Next(index);
}

template <char kOp>
int Arithmetic(const VmInstruction&, int index) {
  uint32_t a, b;
  if (PopIntPair(&a, &b)) {
    int32_t r = 0;
    if (kOp == '*') r = Wrap(a * b);
    if (kOp == '+') r = Wrap(a + b);
    if (kOp == '-') r = Wrap(a - b);
    if (kOp == '/') {
      if (b == 0) FatalError("Division by zero\n");
      // The most negative number divided by -1 wraps to itself.
      r = Wrap(b) == -1 ? Wrap(0u - a) : Wrap(a) / Wrap(b);
    }
    PushInt(r);
    return Next(index);
  }
  return ArithmeticOfDoubles<kOp>(index);
}

// ---- comparisons and bit operations ---------------------------------------

inline int Less(int o) { return o == -1; }
inline int Greater(int o) { return o == 1; }
inline int LessEqual(int o) { return o == -1 || o == 0; }
inline int GreaterEqual(int o) { return o == 1 || o == 0; }
inline int Equal(int o) { return o == 0; }
inline int NotEqual(int o) { return o != 0; }

template <int (*kTest)(int)>
[[gnu::noinline]] int CompareAny(int index) {
  Pair p = PopPair();
  int order;
  if (IsText(p.a.type) || IsText(p.b.type)) {
    ToText(p.a);
    ToText(p.b);
    std::string_view a = TextOf(p.a), b = TextOf(p.b);
    int c = a.compare(b);  // char_traits<char> compares as unsigned bytes
    order = c < 0 ? -1 : c > 0;
    ReleaseEntry(p.a);
    ReleaseEntry(p.b);
  } else if (p.a.type == kInt && p.b.type == kInt) {
    order = p.a.value.integer < p.b.value.integer ? -1 : p.a.value.integer > p.b.value.integer;
  } else {
    ToDouble(p.a);
    ToDouble(p.b);
    double a = p.a.value.dbl, b = p.b.value.dbl;
    // Unordered (NaN) values make every test but != false.
    order = a < b ? -1 : a > b ? 1 : a == b ? 0 : 2;
  }
  PushInt(kTest(order));
  return Next(index);
}

template <int (*kTest)(int)>
int Compare(const VmInstruction&, int index) {
  uint32_t ua, ub;
  if (PopIntPair(&ua, &ub)) {
    int32_t a = Wrap(ua), b = Wrap(ub);
    PushInt(kTest(a < b ? -1 : a > b));
    return Next(index);
  }
  return CompareAny<kTest>(index);
}

// Pops b then a, both converted with ToInteger.
void PopIntegers(uint32_t* a, uint32_t* b);

template <char kOp>
int Bitwise(const VmInstruction&, int index) {
  uint32_t a, b;
  if (!PopIntPair(&a, &b)) [[unlikely]]
    PopIntegers(&a, &b);
  int32_t r = 0;
  if (kOp == '&') r = Wrap(a & b);
  if (kOp == '|') r = Wrap(a | b);
  if (kOp == '^') r = Wrap(a ^ b);
  if (kOp == '<') r = Wrap(a << (b & 31u));
  if (kOp == '>') r = Wrap(a) >> (b & 31u);  // arithmetic in C++20
  PushInt(r);
  return Next(index);
}

}  // namespace headdiag::hot
