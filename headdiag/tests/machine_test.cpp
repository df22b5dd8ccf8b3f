/*
 * Tests the script machine through code emitted by hand with the MachineTest fixture: value
 * conversions, trace lines on the status pane, recursive calls and who owns the texts passed to
 * them, data stack limits, run control from a window or another thread, and the compile stacks.
 * Each test emits instructions into the current program, runs from a code index with RunEntry, and
 * checks the RunEnd, the captured output and status text, and what remains of the program and the
 * stack. The fixture clears the program and the control and trace flags before and after each
 * test, so nothing carries over between tests.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include "ktest/eventually.h"
#include "ktest/scoped_env.h"
#include "machine_fixture.h"

namespace headdiag {
namespace {

using Machine = MachineTest;

TEST_F(Machine, ConversionsInPlace) {
  struct Row { const char* why; DataEntry in; int32_t integer; double dbl; const char* text; };
  auto Int = [](int32_t v) { DataEntry e; e.type = kInt; e.value.integer = v; return e; };
  auto Dbl = [](double v) { DataEntry e; e.type = kDbl; e.value.dbl = v; return e; };
  auto Uint = [](uint32_t v) { DataEntry e; e.type = kUint; e.value.unsigned_integer = v; return e; };
  auto Text = [](const char* v) {
    DataEntry e;
    e.type = kStringConst;
    e.value.text = const_cast<char*>(v);
    return e;
  };
  // Each row is converted three ways, each time from a fresh copy, and the type must change in
  // place. Worked rows: -2.75 truncates to -2; 4000000000 read as an int32 wraps to 4000000000 -
  // 4294967296 = -294967296; 1e12 saturates at INT32_MAX; text is read as a leading number, so "
  // -17xyz" gives -17, and "2.5e1" gives 2 as an integer but 25 as a double.
  const Row kRows[] = {
      {"int", Int(-42), -42, -42, "-42"},
      {"double truncates toward zero", Dbl(-2.75), -2, -2.75, "-2.750000"},
      {"huge double", Dbl(1e12), INT32_MAX, 1e12, nullptr},
      {"uint", Uint(4000000000u), -294967296, 4000000000.0, "4000000000"},
      {"text with blanks and sign", Text("  -17xyz"), -17, -17, "  -17xyz"},
      {"text without digits", Text("abc"), 0, 0, "abc"},
      {"text with a fraction", Text("2.5e1"), 2, 25, "2.5e1"},
      {"empty text", Text(""), 0, 0, ""},
      // Its text once came from memcpy with a null source.
      {"Harden6: no type, as a damaged file's literal pushed", DataEntry{}, 0, 0, ""},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.why);
    DataEntry e = r.in;
    ToInteger(e);
    EXPECT_EQ(e.type, kInt);
    EXPECT_EQ(e.value.integer, r.integer);
    e = r.in;
    ToDouble(e);
    EXPECT_EQ(e.type, kDbl);
    EXPECT_EQ(e.value.dbl, r.dbl);
    e = r.in;
    ToText(e);
    EXPECT_TRUE(IsText(e.type));
    // A null text in a row skips only the text comparison; the type check above still applies.
    if (r.text != nullptr) {
      EXPECT_EQ(TextOf(e), r.text);
    }
    // The entry may now hold a text made by ToText, so it is released before the next row.
    ReleaseEntry(e);
  }
}

// With no code the run meets the stop slot at index 0 at once, and flow tracing still prints one
// line for it with an empty operation name.
TEST_F(Machine, EmptyCodeEndsAtOnceWithOneFlowLine) {
  TraceFlags().store(kTraceFlow);
  EXPECT_EQ(RunEntry(0), RunEnd::kCompleted);
  EXPECT_EQ(status_.text(), "[    0] Function: 00000000 (                ) \n");
}

TEST_F(Machine, FlowAndStackTraceLines) {
  SymbolRecord* x = NewVariable("x");
  PushDbl(1.5);
  PushText("hi");
  EmitRef(kOpLiteral, kVar, x);
  EmitInt(kOpLiteral, 7, kDest);
  TraceFlags().store(kTraceFlow | kTraceStack);
  // Starting at index 3 runs only the DEST literal and the stop slot: flow tracing prints each
  // instruction, stack tracing the stack after it, and the stop slot at index 4 gets a flow line
  // but no stack line.
  EXPECT_EQ(RunEntry(3), RunEnd::kCompleted);
  TraceFlags().store(kTraceFlow);
  EXPECT_EQ(status_.Take(),
            "[    3] Function: 00000005 (literal         ) Data type 345: (dest             ) 7\n"
            "        <    0> Data type 345: (dest             ) 7\n"
            "[    4] Function: 00000000 (                ) \n");
  EXPECT_EQ(RunEntry(0), RunEnd::kCompleted);
  std::string trace = status_.Take();
  // The full run's trace holds more lines, so the literal forms for dbl, string and var are found
  // by search rather than compared whole.
  EXPECT_NE(trace.find("[    0] Function: 00000005 (literal         ) Data type 321: "
                       "(dbl              ) 1.5E+00\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("[    1] Function: 00000005 (literal         ) Data type 325: "
                       "(string  p) \"hi\"\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("[    2] Function: 00000005 (literal         ) Data type 322: "
                       "(var              ) x\n"), std::string::npos) << trace;
  TraceFlags().store(kTraceStack);
  // With only stack tracing the stop slot alone prints nothing.
  EXPECT_EQ(RunEntry(4), RunEnd::kCompleted);  // the stop slot: stack is empty
  EXPECT_EQ(status_.Take(), "");
}

// Emits one breakpoint with each operand form and traces it without running, checking the start of
// its line: a null function prints as <outer>, and a parameter shows its offset, -1 for the first
// of two since the last declared has offset 0.
TEST_F(Machine, FlowTraceOperandForms) {
  FunctionRecord* f = NewFunction("f", {"m", "n"});
  const DictionaryNode* message = FindMessage("BCCHARFCN");
  struct Row { int32_t type; Value value; const char* want; };
  Value v{};
  std::vector<Row> rows;
  v.integer = -5;
  rows.push_back({kInt, v, "Data type 335: (int              ) -5"});
  v.unsigned_integer = 4000000000u;
  rows.push_back({kUint, v, "Data type 344: (uint             ) 4000000000"});
  v.node = message;
  rows.push_back({kMessageTyp, v, "Data type 346: (message) BCCHARFCN (BB)"});
  v.node = FindValue(message, "value");
  rows.push_back({kValueTyp, v, "Data type 347: (value            ) \""});
  v.function = nullptr;
  rows.push_back({kFnptr, v, "Data type 348: (funcptr          ) <outer>"});
  v.function = f;
  rows.push_back({kFnptr, v, "Data type 348: (funcptr          ) f"});
  v.parameter = Param(f, "m");
  rows.push_back({kLsym, v, "Data type 324: (lsym             ) m (offset -1)"});
  for (const Row& r : rows) {
    SCOPED_TRACE(r.want);
    TruncateCode(0);
    CodeSlot().operand_type = r.type;
    CodeSlot().operand = r.value;
    Emit(kOpBreakpoint);
    TraceInstruction(0);
    EXPECT_EQ(status_.Take().rfind(std::string("[    0] Function: 00000058 (breakpoint      ) ") +
                                   r.want, 0), 0u);
  }
  // Stack lines show texts without quotes.
  TruncateCode(0);
  Push(0);
  Emit(kOpConvDate);
  ktest::ScopedEnv tz("TZ", "UTC");
  // tzset makes the C library take up the changed TZ before the date conversion runs, so DATE(0)
  // has a fixed text.
  tzset();
  TraceFlags().store(kTraceStack);
  EXPECT_EQ(RunEntry(0), RunEnd::kCompleted);
  EXPECT_NE(status_.Take().find("        <    0> Data type 330: (stringT p) 01-Jan-1970\n"),
            std::string::npos);
}

// The compiler's code for
//   FUNCTION fact(n) { IF (n <= 1) RETURN 1; RETURN n * fact(n - 1); }
//   PRINT(fact(10));
TEST_F(Machine, RecursiveFactorial) {
  // The branch skips the function body so the run starts at the call site; its target is patched
  // once the end of the body is known.
  int skip = EmitInt(kOpBranch, 0, kDest);
  FunctionRecord* fact = NewFunction("fact", {"n"});
  ParameterRecord* n = Param(fact, "n");
  EmitRef(kOpLoad, kLsym, n);
  Push(1);
  Emit(kOpLtEqual);
  // A forward branch over RETURN 1, patched to the next free index once that code is emitted.
  int test = EmitInt(kOpBranchIfFalse, 0, kDest);
  Push(1);
  Emit(kOpReturn);
  Patch(test, CodeCount());
  EmitRef(kOpLoad, kLsym, n);
  EmitRef(kOpLoad, kLsym, n);
  Push(1);
  Emit(kOpSub);
  // The recursive call takes n - 1 from above the first copy of n, and the result is multiplied
  // with that copy.
  EmitRef(kOpSubroutine, kFnptr, fact);
  Emit(kOpMult);
  Emit(kOpReturn);
  // Both paths of the IF have already returned, so the compiler's closing DEST 0 and return are
  // never reached here.
  EndFunction();
  Patch(skip, CodeCount());
  Push(10);
  EmitRef(kOpSubroutine, kFnptr, fact);
  PrintTop();
  EXPECT_EQ(RunEntry(0), RunEnd::kCompleted);
  // 10! = 3628800, and the empty stack afterwards shows each call removed its argument and frame.
  EXPECT_EQ(output_.text(), "3628800\n");
  EXPECT_EQ(status_.text(), "");
  EXPECT_EQ(StackCount(), 0);
}

// FUNCTION r(a, b) { IF (a) RETURN r(a - 1, b); RETURN b; }
void EmitCountdown(FunctionRecord** out) {
  // Each call passes b unchanged and a one less, so a depth of d makes d + 1 nested calls with two
  // arguments each before b comes back.
  int skip = MachineTest::EmitInt(kOpBranch, 0, kDest);
  FunctionRecord* r = MachineTest::NewFunction("r", {"a", "b"});
  MachineTest::EmitRef(kOpLoad, kLsym, MachineTest::Param(r, "a"));
  int test = MachineTest::EmitInt(kOpBranchIfFalse, 0, kDest);
  MachineTest::EmitRef(kOpLoad, kLsym, MachineTest::Param(r, "a"));
  MachineTest::Push(1);
  MachineTest::Emit(kOpSub);
  MachineTest::EmitRef(kOpLoad, kLsym, MachineTest::Param(r, "b"));
  MachineTest::EmitRef(kOpSubroutine, kFnptr, r);
  MachineTest::Emit(kOpReturn);
  MachineTest::Patch(test, CodeCount());
  MachineTest::EmitRef(kOpLoad, kLsym, MachineTest::Param(r, "b"));
  MachineTest::Emit(kOpReturn);
  MachineTest::EndFunction();
  MachineTest::Patch(skip, CodeCount());
  *out = r;
}

// A countdown of 20 fits the data stack and 30 overflows it; the overflow is fatal, so PRINT never
// runs and the output of that row stays empty.
TEST_F(Machine, RecursionDepthIsBoundByTheDataStack) {
  struct Row { int depth; RunEnd end; const char* output; const char* status; };
  const Row kRows[] = {
      {20, RunEnd::kCompleted, "keep\n", ""},
      {30, RunEnd::kFatal, "", "Data stack overflow\n"},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.depth);
    // Each row needs an empty program, since the earlier row's code would otherwise still be
    // there.
    ClearProgram();
    FunctionRecord* r;
    EmitCountdown(&r);
    Push(row.depth);
    PushText("keep");
    EmitRef(kOpSubroutine, kFnptr, r);
    PrintTop();
    EXPECT_EQ(RunEntry(0), row.end);
    EXPECT_EQ(output_.Take(), row.output);
    EXPECT_EQ(status_.Take(), row.status);
  }
  EXPECT_EQ(CodeCount(), 0);  // the overflow discarded the program
  EXPECT_EQ(CurrentProgram().functions, nullptr);
}

// FUNCTION id(a) RETURN a;
FunctionRecord* EmitIdentity() {
  int skip = MachineTest::EmitInt(kOpBranch, 0, kDest);
  FunctionRecord* f = MachineTest::NewFunction("id", {"a"});
  MachineTest::EmitRef(kOpLoad, kLsym, MachineTest::Param(f, "a"));
  MachineTest::Emit(kOpReturn);
  MachineTest::EndFunction();
  MachineTest::Patch(skip, CodeCount());
  return f;
}

// DATE(0) leaves a computed text in id's argument slot, and id returns that parameter, so the text
// must pass to the result rather than be freed with the slot.
TEST_F(Machine, Issue42_ReturnedParameterTextIsHandedOverNotFreed) {
  // id(DATE(0)): the argument slot owns a computed text.
  FunctionRecord* id = EmitIdentity();
  Push(0);
  Emit(kOpConvDate);
  EmitRef(kOpSubroutine, kFnptr, id);
  PrintTop();
  // id(id(DATE(0))) through a wrapper that passes its own parameter on:
  // FUNCTION w(p) RETURN id(p); the inner result refers to w's slot and
  // must come back owned exactly once.
  int skip = EmitInt(kOpBranch, 0, kDest);
  FunctionRecord* w = NewFunction("w", {"p"});
  EmitRef(kOpLoad, kLsym, Param(w, "p"));
  EmitRef(kOpSubroutine, kFnptr, id);
  Emit(kOpReturn);
  EndFunction();
  Patch(skip, CodeCount());
  Push(86400);
  Emit(kOpConvDate);
  EmitRef(kOpSubroutine, kFnptr, w);
  PrintTop();
  EXPECT_EQ(RunEntry(0), RunEnd::kCompleted);
  // Two date texts of 11 characters, each followed by a line end, make 24 characters; index 2 is
  // the dash after the day.
  EXPECT_EQ(output_.text().size(), 24u) << output_.text();
  EXPECT_EQ(output_.text()[2], '-');
  EXPECT_EQ(status_.text(), "");
  EXPECT_EQ(StackCount(), 0);
}

// a := b copies b's computed text into a, then b is rebound to g and g changed. The last line
// being global shows b took its own copy of g's old text, and the colon at index 2 shows a kept
// the time text.
TEST_F(Machine, Issue42_AssignedParameterKeepsItsOwnCopy) {
  // FUNCTION f(a, b) { a := b; b := g; g := "changed"; PRINT(a); PRINT(b); }
  SymbolRecord* g = NewVariable("g");
  int skip = EmitInt(kOpBranch, 0, kDest);
  FunctionRecord* f = NewFunction("f", {"a", "b"});
  EmitRef(kOpLiteral, kLsym, Param(f, "a"));
  EmitRef(kOpLoad, kLsym, Param(f, "b"));
  Emit(kOpAssign);
  // Each assignment statement is followed by a drop of the value it leaves on the stack.
  Emit(kOpDrop);
  EmitRef(kOpLiteral, kLsym, Param(f, "b"));
  EmitRef(kOpLoad, kVar, g);
  Emit(kOpAssign);
  Emit(kOpDrop);
  EmitRef(kOpLiteral, kVar, g);
  PushText("changed");
  Emit(kOpAssign);
  Emit(kOpDrop);
  EmitRef(kOpLoad, kLsym, Param(f, "a"));
  PrintTop();
  EmitRef(kOpLoad, kLsym, Param(f, "b"));
  PrintTop();
  EndFunction();
  Patch(skip, CodeCount());
  EmitRef(kOpLiteral, kVar, g);
  PushText("global");
  Emit(kOpAssign);
  Emit(kOpDrop);
  Push(0);
  Emit(kOpConvDate);  // both arguments own computed texts
  Push(0);
  Emit(kOpConvTime);
  EmitRef(kOpSubroutine, kFnptr, f);
  // The function's DEST 0 result is dropped.
  Emit(kOpDrop);
  EXPECT_EQ(RunEntry(0), RunEnd::kCompleted);
  std::string out = output_.text();
  EXPECT_EQ(out.substr(out.size() - 7), "global\n") << out;
  EXPECT_EQ(out.substr(2, 1), ":") << out;  // a holds b's time text
  EXPECT_EQ(status_.text(), "");
}

// Only one of the two arguments is on the stack, so the call is expected to end the run fatally
// with an underflow report.
TEST_F(Machine, Issue42_SubroutineChecksItsArgumentsAreThere) {
  FunctionRecord* r;
  EmitCountdown(&r);
  Push(1);  // one argument where two are needed
  EmitRef(kOpSubroutine, kFnptr, r);
  EXPECT_EQ(RunEntry(0), RunEnd::kFatal);
  EXPECT_EQ(status_.text(), "Data stack underflow\n");
}

// While the run is stopped it calls ShowStopped before each instruction; this window records the
// output so far, steps once for the first two calls and aborts on the third.
class StepWindow : public MachineWindow {
 public:
  void ShowTraceFlags(int flags) override { trace_requests.push_back(flags); }
  void ShowStopped() override {
    seen.push_back(output->text());
    if (seen.size() == 3) RequestAbort(); else StepOnce();
  }
  PaneText* output = nullptr;
  std::vector<std::string> seen;
  std::vector<int> trace_requests;
};

// Code is push 1, print, push 2, print, push 3, print. The first ask comes before anything runs,
// the second after the push, the third after the first PRINT, so only "1" is printed before the
// abort.
TEST_F(Machine, StopAndStepRunOneInstructionPerStep) {
  StepWindow window;
  window.output = &output_;
  SetMachineWindow(&window);
  for (int i = 1; i <= 3; ++i) {
    Push(i);
    Emit(kOpPrint);
  }
  SetStopped(true);
  EXPECT_EQ(RunEntry(0), RunEnd::kUserAbort);
  // Before each instruction the window is asked; nothing ran before Step.
  EXPECT_EQ(window.seen, (std::vector<std::string>{"", "", "1"}));
  EXPECT_EQ(output_.text(), "1");
  EXPECT_EQ(status_.text(), "Script aborted by user\n");
  // A user abort is expected to leave all 6 instructions in place, unlike the fatal overflow
  // above, which discarded the program.
  EXPECT_EQ(CodeCount(), 6);  // a user abort keeps the program
}

// Run control and tracing share one word that the run loop reads once per
// instruction: a change to one field never touches the other.
TEST_F(Machine, ControlAndTraceFlagsKeepToTheirOwnFields) {
  struct Step {
    const char* why;
    void (*act)();
    int control;
    int trace;
  };
  // Each step acts on the shared word and checks both fields. Unchecking Stop clears step and
  // abort with it, and TRACING of -1 keeps only the trace field's 0xff while the control field
  // stays 0.
  const Step kSteps[] = {
      {"trace on", [] { TraceFlags().store(kTraceFlow | kTraceStack); }, 0,
       kTraceFlow | kTraceStack},
      {"stop", [] { SetStopped(true); }, kControlStopped, kTraceFlow | kTraceStack},
      {"step", [] { StepOnce(); }, kControlStopped | kControlStep, kTraceFlow | kTraceStack},
      {"flow off", [] { TraceFlags().store(kTraceStack); }, kControlStopped | kControlStep,
       kTraceStack},
      {"abort", [] { RequestAbort(); }, kControlAbort | kControlStopped | kControlStep,
       kTraceStack},
      {"uncheck stop clears control only", [] { SetStopped(false); }, 0, kTraceStack},
      {"a script's TRACING of -1 keeps to its field", [] { TraceFlags().store(-1); }, 0, 0xff},
      {"control cleared for the next run", [] { ClearControl(); }, 0, 0xff},
  };
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.why);
    step.act();
    EXPECT_EQ(ControlFlags().load(), step.control);
    EXPECT_EQ(TraceFlags().load(), step.trace);
  }
}

// Abort from the window's thread ends a loop that never stops by itself.
TEST_F(Machine, AbortFromAnotherThreadEndsARunningLoop) {
  // A breakpoint followed by a branch back to index 0 loops forever, so only RequestAbort can end
  // the run.
  Emit(kOpBreakpoint);
  EmitInt(kOpBranch, 0, kDest);
  RunEnd end = RunEnd::kCompleted;
  std::thread worker([&] { end = RunEntry(0); });
  // Called from the test thread while the worker's run is looping.
  RequestAbort();
  worker.join();
  EXPECT_EQ(end, RunEnd::kUserAbort);
  EXPECT_EQ(status_.text(), "Script aborted by user\n");
}

TEST_F(Machine, StoppedRunWaitsUntilReleased) {
  Push(1);
  Emit(kOpPrint);
  SetStopped(true);
  RunEnd end = RunEnd::kFatal;
  // Eventually is expected to time out after 50 ms with no output, showing the stopped run had not
  // printed yet.
  std::thread worker([&] { end = RunEntry(0); });
  // The worker blocks on the control event; unchecking Stop lets it run.
  EXPECT_FALSE(ktest::Eventually([&] { return !output_.text().empty(); },
                                 std::chrono::milliseconds(50)));
  SetStopped(false);
  worker.join();
  EXPECT_EQ(end, RunEnd::kCompleted);
  EXPECT_EQ(output_.text(), "1");
}

// Each SET_TRACING passes its operand to the window, in order; the status text is expected to hold
// a trace line naming the operation.
TEST_F(Machine, SetTracingAsksTheWindow) {
  StepWindow window;
  SetMachineWindow(&window);
  Push(3);
  Emit(kOpSetTracing);
  Push(0);
  Emit(kOpSetTracing);
  EXPECT_EQ(RunEntry(0), RunEnd::kCompleted);
  EXPECT_EQ(window.trace_requests, (std::vector<int>{3, 0}));
  EXPECT_NE(status_.text().find("(set_tracing     )"), std::string::npos);
}

TEST_F(Machine, FilesAreClosedAfterARun) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  // A file left in slot 5 before the run; every slot of the table is expected to be null after it.
  FileTable()[5] = file;
  Push(1);
  Emit(kOpDrop);
  EXPECT_EQ(RunEntry(0), RunEnd::kCompleted);
  for (std::FILE* slot : FileTable()) EXPECT_EQ(slot, nullptr);
}

// 5000 pushes grow the code array, and the slot after the last instruction is the stop slot with
// operation -1. Truncating to 10 clears the slot at the new end, and a PRINT emitted there prints
// the text pushed at index 9.
TEST_F(Machine, CodeArrayGrowsAndTruncatesTexts) {
  for (int i = 0; i < 5000; ++i) PushText("t");
  EXPECT_EQ(CodeCount(), 5000);
  EXPECT_EQ(CodeAt(5000).operation, -1);  // the stop slot
  TruncateCode(10);
  EXPECT_EQ(CodeCount(), 10);
  EXPECT_EQ(CodeAt(10).operand_type, kNoType);
  Emit(kOpPrint);
  EXPECT_EQ(RunEntry(9), RunEnd::kCompleted);
  EXPECT_EQ(output_.text(), "t");
}

// The IF/ELSE stack holds 100 entries and ResetMachine empties it. Outside a run, the 101st FOR
// push reports an overflow, discards the program, including the literal pushed just before, and
// empties the FOR stack. Popping an empty IF/ELSE stack gives 0 with an underflow report, and
// popping an empty data stack gives an entry of no type.
TEST_F(Machine, CompileStackLimits) {
  for (int i = 0; i < 100; ++i) IfElseStack().Push(i);
  EXPECT_EQ(IfElseStack().Pop(), 99);
  ResetMachine();
  EXPECT_EQ(IfElseStack().Size(), 0);
  // Outside a run the compiler goes on with an empty program.
  Push(1);
  for (int i = 0; i < 101; ++i) ForStack().Push(i);
  EXPECT_EQ(status_.Take(), "FOR stack - Nesting overflow\n");
  EXPECT_EQ(CodeCount(), 0);
  EXPECT_EQ(ForStack().Size(), 0);
  EXPECT_EQ(IfElseStack().Pop(), 0);
  EXPECT_EQ(status_.Take(), "IF/ELSE stack - Nesting underflow\n");
  EXPECT_EQ(PopEntry().type, kNoType);
  EXPECT_EQ(status_.Take(), "Data stack underflow\n");
}

}  // namespace
}  // namespace headdiag
