/*
 * Exercises the machine's operation table and its single operations by assembling tiny programs
 * through the MachineTest fixture, running them from entry 0 and checking the data stack, the
 * output and status panes and how the run ended. Lit carries one operand of any literal kind,
 * PushLit turns it into the matching emit call, and Apply clears the program, emits the operands
 * and then the operation, runs it and returns the one stack entry. Rows under SCOPED_TRACE cover
 * arithmetic, comparison, logic and shifts, while the other tests cover printing, variables,
 * temporaries, dates, the timer, script abort and fatal errors. Most tests emit first and run
 * once, so the program holds every instruction emitted since the last clear or fatal run.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <ctime>

#include "kplatform/clock.h"
#include "ktest/comma_locale.h"
#include "ktest/scoped_env.h"
#include "machine_fixture.h"

namespace headdiag {
namespace {

// One operand of any kind; PushLit reads only the field its type selects: dbl for kDbl, text for
// kStringConst, integer for every other type.
struct Lit {
  int32_t type;
  double dbl = 0;
  int32_t integer = 0;
  const char* text = nullptr;
};
Lit I(int32_t v) { return {kInt, 0, v}; }
// The unsigned bit pattern is kept in the int32_t field, so 4000000000u is stored as a negative
// number but keeps type kUint, which the arithmetic rows show forces doubles.
Lit U(uint32_t v) { return {kUint, 0, static_cast<int32_t>(v)}; }
Lit D(double v) { return {kDbl, v}; }
Lit S(const char* v) { return {kStringConst, 0, 0, v}; }

class Operations : public MachineTest {
 protected:
  // Integer and unsigned literals both go through EmitInt, with the literal's own type as the
  // operand type.
  void PushLit(const Lit& l) {
    if (l.type == kDbl) PushDbl(l.dbl);
    else if (l.type == kStringConst) PushText(l.text);
    else EmitInt(kOpLiteral, l.integer, l.type);
  }
  // Runs `operands` then `op` and returns the one entry left.
  DataEntry Apply(int op, std::initializer_list<Lit> operands) {
    // Without the clear, each row of a loop would append to the previous rows' instructions and
    // run them again.
    ClearProgram();
    for (const Lit& l : operands) PushLit(l);
    Emit(op);
    EXPECT_EQ(RunEntry(0), RunEnd::kCompleted) << status_.text();
    EXPECT_EQ(StackCount(), 1);
    // When the count is wrong, a default entry is returned so the caller's checks fail instead of
    // reading a missing stack slot.
    return StackCount() == 1 ? StackAt(0) : DataEntry{};
  }
  void ExpectInt(int op, std::initializer_list<Lit> operands, int32_t want) {
    DataEntry e = Apply(op, operands);
    EXPECT_EQ(e.type, kInt);
    EXPECT_EQ(e.value.integer, want);
  }
};

TEST_F(Operations, TableKeepsFileOrder) {
  // Positions are identities in stored programs.
  struct Row { int position; const char* name; };
  // Position 66 carries the same name as 34; probing -1 and 88 below shows that handlers exist
  // only for positions 0 to 87.
  const Row kRows[] = {{0, "subroutine"}, {4, "literal"}, {17, "print"}, {32, "shr"},
                       {34, "peek_val"}, {41, "set_output"}, {54, "set_tracing"},
                       {66, "peek_val"}, {68, "return"}, {69, "abort"}, {87, "breakpoint"}};
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.name);
    ASSERT_NE(OpHandler(r.position), nullptr);
    EXPECT_STREQ(OpHandler(r.position)->name, r.name);
  }
  EXPECT_EQ(OpHandler(-1), nullptr);
  EXPECT_EQ(OpHandler(88), nullptr);
  // The alias 66 maps back to 34, and both positions share one run function.
  EXPECT_EQ(CanonicalOperation(66), 34);
  EXPECT_EQ(OpHandler(34)->run, OpHandler(66)->run);
}

TEST_F(Operations, ArithmeticOnIntegersWrapsAndOtherwiseUsesDoubles) {
  struct Row { const char* why; int op; Lit a, b; int32_t type; double want; };
  // Two integers stay integers and wrap as 32-bit two's complement: 65536 * 65536 = 2^32 leaves 0.
  // Any double, text or unsigned operand turns both into doubles, so text "7" + 1 gives 8.0 and
  // 4000000000 + 1 gives exactly 4000000001.0.
  const Row kRows[] = {
      {"7 / 2", kOpDiv, I(7), I(2), kInt, 3},
      {"7.0 / 2", kOpDiv, D(7), I(2), kDbl, 3.5},
      {"text 7 + 1", kOpAdd, S("7"), I(1), kDbl, 8},
      {"-7 / 2 truncates", kOpDiv, I(-7), I(2), kInt, -3},
      {"max + 1 wraps", kOpAdd, I(INT_MAX), I(1), kInt, INT_MIN},
      {"min - 1 wraps", kOpSub, I(INT_MIN), I(1), kInt, INT_MAX},
      {"product wraps", kOpMult, I(65536), I(65536), kInt, 0},
      {"min / -1 wraps", kOpDiv, I(INT_MIN), I(-1), kInt, INT_MIN},
      {"uint forces doubles", kOpAdd, U(4000000000u), I(1), kDbl, 4000000001.0},
      {"double division by zero", kOpDiv, D(1), I(0), kDbl, INFINITY},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.why);
    DataEntry e = Apply(r.op, {r.a, r.b});
    EXPECT_EQ(e.type, r.type);
    // Doubles are compared exactly; INFINITY compares equal to itself.
    EXPECT_EQ(e.type == kInt ? e.value.integer : e.value.dbl, r.want);
  }
  // Negation wraps like division: -INT_MIN has no 32-bit value and comes back as INT_MIN, while
  // text "2.5" is negated as a double.
  DataEntry n = Apply(kOpNeg, {I(INT_MIN)});
  EXPECT_EQ(n.type, kInt);
  EXPECT_EQ(n.value.integer, INT_MIN);
  n = Apply(kOpNeg, {S("2.5")});
  EXPECT_EQ(n.type, kDbl);
  EXPECT_EQ(n.value.dbl, -2.5);
}

// Unlike the double case in the table above, an integer zero divisor is fatal: the run stops
// before PrintTop, nothing is printed, and the program is thrown away.
TEST_F(Operations, Issue42_IntegerDivisionByZeroEndsTheRun) {
  Push(1);
  Push(0);
  Emit(kOpDiv);
  PrintTop();
  EXPECT_EQ(RunEntry(0), RunEnd::kFatal);
  EXPECT_EQ(status_.text(), "Division by zero\n");
  EXPECT_EQ(output_.text(), "");
  EXPECT_EQ(CodeCount(), 0);  // a fatal error discards the program
}

TEST_F(Operations, ComparisonsOfTextsAndNumbers) {
  struct Row { const char* why; int op; Lit a, b; int32_t want; };
  // Two texts compare byte by byte as unsigned values, so "10" < "9" and "B" < "a". A text against
  // a number is also compared as text, and the rows show the number written with six decimals: 2.5
  // matches "2.500000" but not "2.5". NaN is unequal even to itself.
  const Row kRows[] = {
      {"abc < abd", kOpLessThan, S("abc"), S("abd"), 1},
      {"text 10 < text 9", kOpLessThan, S("10"), S("9"), 1},
      {"text 10 < number 9", kOpLessThan, S("10"), I(9), 1},
      {"10 < 9.5", kOpLessThan, I(10), D(9.5), 0},
      {"text 2.5 == 2.5 is false", kOpEqual, S("2.5"), D(2.5), 0},
      {"text 2.500000 == 2.5", kOpEqual, S("2.500000"), D(2.5), 1},
      {"bytes compare unsigned", kOpGtThan, S("\xe9"), S("z"), 1},
      {"case matters", kOpLessThan, S("B"), S("a"), 1},
      {"-1 < 0 as integers", kOpLessThan, I(-1), I(0), 1},
      {"<= equal", kOpLtEqual, I(3), D(3), 1},
      {">= less", kOpGtEqual, I(2), I(3), 0},
      {"!= texts", kOpNotEqual, S("a"), S("a"), 0},
      {"NaN is unequal", kOpNotEqual, D(NAN), D(NAN), 1},
      {"NaN is not equal", kOpEqual, D(NAN), D(NAN), 0},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.why);
    ExpectInt(r.op, {r.a, r.b}, r.want);
  }
}

TEST_F(Operations, LogicAndShifts) {
  struct Row { const char* why; int op; std::initializer_list<Lit> in; int32_t want; };
  // Truth: an empty text is false and any other text is true, even "0"; 0.0 is false and 0.5 is
  // true; an unsigned 0 counts as true. Bitwise operands are made integers, so "12" & 2.9 is 12 &
  // 2 = 0. Shift counts act modulo 32 (1 << 33 = 2, 16 >> 36 = 16 >> 4 = 1, a count of -1 acts as
  // 31), and right shifts keep the sign.
  const Row kRows[] = {
      {"!empty", kOpCnot, {S("")}, 1},
      {"!text 0", kOpCnot, {S("0")}, 0},
      {"!0.0", kOpCnot, {D(0)}, 1},
      {"!uint 0 is 0", kOpCnot, {U(0)}, 0},
      {"empty && 1", kOpCand, {S(""), I(1)}, 0},
      {"ab && 1", kOpCand, {S("ab"), I(1)}, 1},
      {"0.5 && 2", kOpCand, {D(0.5), I(2)}, 1},
      {"0 || 0.0", kOpCor, {I(0), D(0)}, 0},
      {"0 || x", kOpCor, {I(0), S("x")}, 1},
      {"6 & 3", kOpLand, {I(6), I(3)}, 2},
      {"6 | 3", kOpLor, {I(6), I(3)}, 7},
      {"6 ^ 3", kOpLxor, {I(6), I(3)}, 5},
      {"~0", kOpLnot, {I(0)}, -1},
      {"text 12 & 2.9", kOpLand, {S("12"), D(2.9)}, 0},
      {"1 << 33", kOpShl, {I(1), I(33)}, 2},
      {"1 << 31", kOpShl, {I(1), I(31)}, INT_MIN},
      {"-8 >> 1", kOpShr, {I(-8), I(1)}, -4},
      {"-1 >> 31", kOpShr, {I(-1), I(31)}, -1},
      {"16 >> 36", kOpShr, {I(16), I(36)}, 1},
      {"1 << -1", kOpShl, {I(1), I(-1)}, INT_MIN},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.why);
    ExpectInt(r.op, r.in, r.want);
  }
}

// Print adds no separator itself; kOpTab and kOpNl supply them. A double prints as 2.5E+00 or as
// 0.3333333333, an integer plainly, a variable reference as its name, and a message node as its
// name followed by its two parts in parentheses. Set_output 1 moves later prints to the status
// pane.
TEST_F(Operations, PrintWritesEachTypeToTheSelectedPane) {
  SymbolRecord* x = NewVariable("x");
  const DictionaryNode* message = FindMessage("BCCHARFCN");
  ASSERT_NE(message, nullptr);
  EmitInt(kOpSetOutput, 0, kDest);
  PushDbl(2.5);
  Emit(kOpPrint);
  Emit(kOpTab);
  PushDbl(1.0 / 3);
  Emit(kOpPrint);
  Emit(kOpTab);
  EmitInt(kOpLiteral, -5, kDest);
  Emit(kOpPrint);
  Emit(kOpTab);
  EmitRef(kOpLiteral, kVar, x);
  Emit(kOpPrint);
  Emit(kOpTab);
  // CodeSlot is the slot that the next Emit fills, so its operand must be set before Emit; no
  // helper builds a message literal.
  CodeSlot().operand_type = kMessageTyp;
  CodeSlot().operand.node = message;
  Emit(kOpLiteral);
  Emit(kOpPrint);
  Emit(kOpNl);
  EmitInt(kOpSetOutput, 1, kDest);
  PushText("to status");
  Emit(kOpPrint);
  Emit(kOpNl);
  EXPECT_EQ(RunEntry(0), RunEnd::kCompleted);
  EXPECT_EQ(output_.text(), "2.5E+00\t0.3333333333\t-5\tx\tBCCHARFCN(BB)\n");
  EXPECT_EQ(status_.text(), "to status\n");
}

// Loading an empty variable warns once and pushes 0. Assign consumes the reference and the value
// and leaves the stored value on the stack, so each assignment that is not printed is followed by
// a drop.
TEST_F(Operations, VariablesStoreCopiesAndWarnWhenEmpty) {
  SymbolRecord* x = NewVariable("x");
  SymbolRecord* y = NewVariable("y");
  EmitRef(kOpLoad, kVar, x);  // empty: warning and 0
  PrintTop();
  EmitRef(kOpLiteral, kVar, x);
  PushText("one");
  Emit(kOpAssign);
  Emit(kOpDrop);
  EmitRef(kOpLiteral, kVar, y);
  EmitRef(kOpLoad, kVar, x);
  Emit(kOpAssign);  // y gets its own copy of x's text
  Emit(kOpDrop);
  EmitRef(kOpLiteral, kVar, x);
  PushDbl(2.5);
  Emit(kOpAssign);  // x's text is released; y's copy stays
  PrintTop();       // the assignment yields the stored value
  EmitRef(kOpLoad, kVar, y);
  PrintTop();
  EXPECT_EQ(RunEntry(0), RunEnd::kCompleted);
  EXPECT_EQ(output_.text(), "0\n2.5E+00\none\n");
  EXPECT_EQ(status_.text(), "Variable 'x' empty\n");
  EXPECT_EQ(y->type, kStringVar);
}

// Only a variable reference may be assigned to; a number or a constant text as target is fatal
// with the same message.
TEST_F(Operations, FatalErrorsOfVariablesEndTheRun) {
  struct Row { const char* why; int32_t target_type; const char* message; };
  const Row kRows[] = {
      {"assign to a number", kInt, "Assignment to non variable\n"},
      {"assign to a text", kStringConst, "Assignment to non variable\n"},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.why);
    ClearProgram();
    if (r.target_type == kStringConst) PushText("t"); else Push(1);
    Push(2);
    Emit(kOpAssign);
    EXPECT_EQ(RunEntry(0), RunEnd::kFatal);
    // Take empties the pane, so each row sees only its own message.
    EXPECT_EQ(status_.Take(), r.message);
  }
  // Each fatal run discards the program, so this load and the later drop each run alone as a
  // one-instruction program; the drop then finds an empty stack.
  EmitInt(kOpLoad, 7, kInt);
  EXPECT_EQ(RunEntry(0), RunEnd::kFatal);
  EXPECT_EQ(status_.Take(), "Not a variable (type == 335)\n");
  Emit(kOpDrop);
  EXPECT_EQ(RunEntry(0), RunEnd::kFatal);
  EXPECT_EQ(status_.Take(), "Data stack underflow\n");
}

TEST_F(Operations, VariableTextLiteralWarnsAndKeepsItsText) {
  for (int32_t type : {kStringVar, kStringLvar, kStringTmp}) {
    SCOPED_TRACE(type);
    ClearProgram();
    PushText("lit");
    // The program has a single instruction, so CodeAt(0) is the text literal; a variable text type
    // on a literal prints the text with a warning instead of failing.
    CodeAt(0).operand_type = type;  // the instruction still owns the text
    Emit(kOpPrint);
    EXPECT_EQ(RunEntry(0), RunEnd::kCompleted);
    EXPECT_EQ(output_.Take(), "lit");
    EXPECT_EQ(status_.Take(), "Cannot have variable string as parameter\n");
    // The constant type is restored before the next clear, so the program is released with the
    // type its text was emitted under.
    CodeAt(0).operand_type = kStringConst;
  }
}

// Converting a date leaves a temporary text, and dropping it unused warns.
TEST_F(Operations, DropOfATemporaryWarns) {
  Push(0);
  Emit(kOpConvDate);
  Emit(kOpDrop);
  EXPECT_EQ(RunEntry(0), RunEnd::kCompleted);
  EXPECT_EQ(status_.text(), "Expression without effect: Dropping temporary string\n");
}

// Stack trace: ConvTime gives [T]; Dup gives [T, T'] and the print takes T'; Push 5 and Over give
// [T, 5, T'']; the three prints then take T'', 5 and T, which gives the joined output without
// separators.
TEST_F(Operations, DupAndOverCopyTemporaries) {
  Push(0);
  Emit(kOpConvTime);
  Emit(kOpDup);
  Emit(kOpPrint);  // releases the copy only
  Push(5);
  Emit(kOpOver);
  Emit(kOpPrint);
  Emit(kOpPrint);
  Emit(kOpPrint);
  // TZ is set after emitting but before the run, because the conversion happens at run time; epoch
  // 0 then reads as midnight.
  ktest::ScopedEnv tz("TZ", "UTC");
  tzset();
  EXPECT_EQ(RunEntry(0), RunEnd::kCompleted);
  EXPECT_EQ(output_.text(), "00:00:0000:00:00500:00:00");
}

TEST_F(Operations, DateIsEnglishInAnyLocale) {
  ktest::ScopedEnv tz("TZ", "UTC");
  tzset();
  // 1234567890 seconds after the epoch is 23:31:30 on 13 February 2009 in UTC, with the month
  // written as an English abbreviation.
  EXPECT_EQ(FormatDate(0), "01-Jan-1970");
  EXPECT_EQ(FormatTime(0), "00:00:00");
  EXPECT_EQ(FormatDate(1234567890), "13-Feb-2009");
  EXPECT_EQ(FormatTime(1234567890), "23:31:30");
  Push(0);
  Emit(kOpConvDate);
  PrintTop();
  // The run happens after a decimal-comma locale is activated, and the date must still read in
  // English; the test is skipped where no such locale is installed.
  ktest::CommaLocale comma;
  if (!comma.active()) GTEST_SKIP() << "no decimal-comma locale";
  EXPECT_EQ(RunEntry(0), RunEnd::kCompleted);
  EXPECT_EQ(output_.text(), "01-Jan-1970\n");
}

TEST_F(Operations, ElapsedTimeFollowsTheClockSeam) {
  // The fake clock is installed for the whole test, so MarkProgramStart and every timer read use
  // it: 1.5 s after the start the timer reads 1.5.
  kplatform::FakeClock clock;
  kplatform::ScopedClock scoped(&clock);
  MarkProgramStart();
  clock.Advance(std::chrono::milliseconds(1500));
  Emit(kOpReadTimer);
  PrintTop();
  PushDbl(10);
  Emit(kOpWriteTimer);  // the timer reads -10 at once
  PrintTop();
  Emit(kOpReadTimer);
  PrintTop();
  EXPECT_EQ(RunEntry(0), RunEnd::kCompleted);
  // "%.10g" of the formatting engine: 1.5 takes its E form.
  EXPECT_EQ(output_.Take(), "1.5E+00\n10.0000000000\n-10.0000000000\n");
  clock.Advance(std::chrono::milliseconds(10250));
  // Rerunning only the tail reads the timer again: 10.25 s later it reads -10 + 10.25 = 0.25,
  // printed as 2.5E-01.
  EXPECT_EQ(RunEntry(CodeCount() - 4), RunEnd::kCompleted);
  EXPECT_EQ(output_.Take(), "2.5E-01\n");
}

TEST_F(Operations, ScriptAbortReportsAndLeavesItsCode) {
  CurrentPosition() = {InternSourceName("/x/y/prog.vms"), 12};
  Push(7);  // left on the stack before: the abort empties it
  PushText("bad");
  Push(3);
  Emit(kOpAbort);
  PrintTop();  // never reached
  // Resetting the position keeps later emits in this fixture from carrying the script's name.
  CurrentPosition() = {};
  EXPECT_EQ(RunEntry(0), RunEnd::kScriptAbort);
  EXPECT_EQ(status_.text(), "R740Test script 'prog.vms' at line 12 --- User abort code 3 - bad\n");
  EXPECT_EQ(output_.text(), "");
  // After the abort only its code remains on the stack, and unlike a fatal error the program is
  // kept.
  ASSERT_EQ(StackCount(), 1);
  EXPECT_EQ(StackAt(0).type, kInt);
  EXPECT_EQ(StackAt(0).value.integer, 3);
  EXPECT_GT(CodeCount(), 0);  // the program stays
}

TEST_F(Operations, FileOperationWithoutItsArgumentsEndsTheRun) {
  // A raw operation position with no operands on the stack ends the run with an underflow, and
  // file slot 0 stays unopened.
  Emit(72);
  EXPECT_EQ(RunEntry(0), RunEnd::kFatal);
  EXPECT_EQ(status_.text(), "Data stack underflow\n");
  EXPECT_EQ(FileTable()[0], nullptr);
}

}  // namespace
}  // namespace headdiag
