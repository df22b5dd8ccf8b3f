// Variable scopes and call frames: what a function sees, what vanishes at
// its return, and what of a caller's lives on after a callee's release.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/compiler.h"
#include "language/runtime.h"

namespace kmorv {
namespace {

class Frames : public ::testing::Test {
 protected:
  // Compiles `text` and evaluates its forms in the current scope; the result
  // of the last one.
  int Eval(const std::string& text) {
    ValueNode* forms = nullptr;
    CompileError error;
    EXPECT_TRUE(CompileScript(text, rt_.store().program_pool(), &forms, &error)) << error.message;
    int r = kFailed;
    for (ValueNode* form = forms; form != nullptr; form = form->next) r = rt_.Evaluate(form);
    return r;
  }
  std::string Text(const std::string& text) {
    return Eval(text) == kString ? rt_.result().text : "<fails: " + rt_.failure_text() + ">";
  }
  std::string Int(const std::string& text) {
    return Eval(text) == kInteger ? std::to_string(rt_.result().integer) : "<fails: " + rt_.failure_text() + ">";
  }

  Runtime rt_;
  const int function_f_ = 0;  // stand-ins for two function definitions
  const int function_g_ = 0;
};

TEST_F(Frames, LocalsVanishAtReturnAndTopLevelNamesAreHidden) {
  Eval("(SET x 1)");
  CallFrame call = rt_.BeginCall();
  rt_.EnterCall(call, &function_f_);
  EXPECT_EQ(Int("x"), "<fails: Undefined Variable >");
  EXPECT_EQ(Int("(SET x 2) x"), "2");
  rt_.EndCall(call);
  EXPECT_EQ(Int("x"), "1");
}

// One name node read in calls whose parameter lists differ, one after the
// other: it remembers where it last found a parameter, and that place must
// not answer for a parameter of another name, a missing one, or a local.
TEST_F(Frames, ANameFindsTheRunningCallsParameterWhereverItStands) {
  ValueNode* n = nullptr;
  CompileError error;
  ASSERT_TRUE(CompileScript("n", rt_.store().program_pool(), &n, &error)) << error.message;
  auto read_n = [&] {
    return rt_.Evaluate(n) == kString ? rt_.result().text : "<fails: " + rt_.failure_text() + ">";
  };
  struct Row {
    const char* why;
    std::vector<const char*> params;  // in the order a definition names them
    const char* local_n;              // nullptr: no local n
    const char* want;
  };
  const Row kRows[] = {
      {"the only parameter", {"n"}, nullptr, "param n"},
      {"the first of two", {"n", "m"}, nullptr, "param n"},
      {"the second of two", {"m", "n"}, nullptr, "param n"},
      {"another parameter at the remembered place", {"m", "k"}, nullptr, "<fails: Undefined Variable >"},
      {"fewer parameters than the remembered place", {"m"}, "local", "local"},
      {"the third of three", {"a", "b", "n"}, nullptr, "param n"},
      {"a local, no parameters", {}, "local", "local"},
  };
  Eval("(SET n \"global\")");
  EXPECT_EQ(read_n(), "global");
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.why);
    CallFrame call = rt_.BeginCall();
    ScriptVariable* params = nullptr;
    for (const char* name : row.params) {
      ScriptVariable* v = rt_.NewFrameVariable(name, &params);
      rt_.result().text = std::string("param ") + name;
      rt_.StoreResult(*v->values, kString, v);
    }
    rt_.EnterCall(call, &function_f_, params);
    if (row.local_n != nullptr) Eval(std::string("(SET n \"") + row.local_n + "\")");
    EXPECT_EQ(read_n(), row.want);
    EXPECT_EQ(read_n(), row.want);  // again, remembered
    rt_.EndCall(call);
  }
  EXPECT_EQ(read_n(), "global");
}

TEST_F(Frames, StaticsLiveBetweenCallsOfTheirFunctionOnly) {
  for (int i = 0; i < 2; ++i) {
    CallFrame call = rt_.BeginCall();
    rt_.EnterCall(call, &function_f_);
    const int r = Eval("(STATIC count 0)");
    EXPECT_EQ(r, i == 0 ? kInteger : kFailed) << "call " << i;
    EXPECT_EQ(Int("(INC count) count"), std::to_string(i + 1));
    rt_.EndCall(call);
  }
  EXPECT_EQ(Int("count"), "<fails: Undefined Variable >");
  CallFrame other = rt_.BeginCall();
  rt_.EnterCall(other, &function_g_);
  EXPECT_EQ(Int("count"), "<fails: Undefined Variable >");
  rt_.EndCall(other);
}

TEST_F(Frames, SdimInsideAFunctionMakesAStatic) {
  for (int i = 0; i < 2; ++i) {
    CallFrame call = rt_.BeginCall();
    rt_.EnterCall(call, &function_f_);
    Eval("(SDIM tbl 5 6)");
    EXPECT_EQ(Int("tbl[1]"), "6");
    rt_.EndCall(call);
  }
  EXPECT_EQ(Int("tbl[1]"), "<fails: Faulty Argument Number 1-No such variable>");
}

TEST_F(Frames, AParameterNamedTwiceIsRefused) {
  CallFrame call = rt_.BeginCall();
  rt_.EnterCall(call, &function_f_);
  EXPECT_NE(rt_.FindVariable("p", FindMode::kParameter), nullptr);
  EXPECT_EQ(rt_.FindVariable("p", FindMode::kParameter), nullptr);
  EXPECT_NE(rt_.FindVariable("q", FindMode::kParameter), nullptr);
  rt_.EndCall(call);
}

TEST_F(Frames, ALocalsStringCellIsFreedAtReturn) {
  CallFrame call = rt_.BeginCall();
  rt_.EnterCall(call, &function_f_);
  Eval("(SET s \"local text\")");  // 11 bytes: size class 2
  EXPECT_EQ(rt_.store().FreeCellsInClass(2), 0u);
  rt_.EndCall(call);
  EXPECT_EQ(rt_.store().FreeCellsInClass(2), 1u);
}

// A number stored over a string gives the string's cell back.
TEST(ElementValues, ANumberOverAStringFreesItsCell) {
  struct Row {
    const char* why;
    const char* script;
    const char* read;
    const char* want;
    size_t freed;  // cells of 9..15 characters
  };
  const Row kRows[] = {
      {"a string, then an integer", "(SET s \"local text\") (SET s 5)", "s", "5", 1},
      {"an integer, then an integer", "(SET s 5) (SET s 6)", "s", "6", 0},
      {"a string, then a double", "(SET s \"local text\") (SET s 2.5)", "(ADD s 0)", "2.5", 1},
      {"an element", "(SET a[3] \"local text\") (SET a[3] 7)", "a[3]", "7", 1},
      {"a parameter", "(FUNCTION (f n) (SET n \"local text\") (SET n 8) n) (SET r (f 1))", "r", "8", 1},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.why);
    Runtime rt;
    ValueNode* forms = nullptr;
    CompileError error;
    const std::string text = std::string(row.script) + " (ADD \"\" " + row.read + ")";
    ASSERT_TRUE(CompileScript(text, rt.store().program_pool(), &forms, &error)) << error.message;
    int r = kFailed;
    for (ValueNode* form = forms; form != nullptr; form = form->next) r = rt.Evaluate(form);
    ASSERT_EQ(r, kString) << rt.failure_text();
    EXPECT_EQ(rt.result().text, row.want);
    EXPECT_EQ(rt.store().FreeCellsInClass(2), row.freed);
  }
}

// The caller's frame list grew while the arguments were evaluated: its new
// variable is the caller's, so the callee's release takes only the callee's
// own (its cell is freed, and its storage goes back to the next call).
TEST_F(Frames, CallerVariablesMadeDuringTheArgumentsSurviveTheCall) {
  CallFrame outer = rt_.BeginCall();
  rt_.EnterCall(outer, &function_f_);

  CallFrame inner = rt_.BeginCall();
  const PoolPosition at_inner = inner.mark->position;
  Eval("(SET y \"caller's\")");  // an argument expression with a SET in it
  rt_.EnterCall(inner, &function_g_);
  Eval("(SET z \"callee's\")");
  rt_.EndCall(inner);

  EXPECT_EQ(rt_.store().FreeCellsInClass(2), 1u);  // z's; y's stays in use
  EXPECT_EQ(rt_.store().frame_pool().position().block, at_inner.block);
  EXPECT_EQ(rt_.store().frame_pool().position().offset, at_inner.offset);
  // What the released frame held is written over now; y is not in it.
  Eval("(SET w \"" + std::string(100, 'w') + "\") (SET v[30] \"" + std::string(10, 'v') + "\")");
  EXPECT_EQ(Text("y"), "caller's");
  EXPECT_EQ(Text("(SET y[40] \"grown\") y[40]"), "grown");
  rt_.EndCall(outer);
  // v[30] took z's cell; the caller's release gives back v[30]'s and y's.
  EXPECT_EQ(rt_.store().FreeCellsInClass(2), 2u);
}

// An array of the caller that grows through a by-reference parameter gets
// its elements where the caller's variable lives, not in the callee's
// frame, which is released as any other.
TEST_F(Frames, AnArrayGrownThroughAnAliasSurvivesTheCall) {
  Eval("(SET a 0)");
  ScriptVariable* caller = rt_.FindVariable("a", FindMode::kFind);
  CallFrame call = rt_.BeginCall();
  const PoolPosition at_begin = call.mark->position;
  rt_.EnterCall(call, &function_f_);
  ScriptVariable* p = rt_.FindVariable("p", FindMode::kParameter);
  Runtime::ShareVariable(p, caller);
  Eval("(SET p[5] \"grown\")");
  rt_.EndCall(call);
  EXPECT_EQ(rt_.store().frame_pool().position().block, at_begin.block);
  EXPECT_EQ(rt_.store().frame_pool().position().offset, at_begin.offset);

  // A later call reuses released frame storage; the kept one is not reused.
  CallFrame next = rt_.BeginCall();
  rt_.EnterCall(next, &function_g_);
  Eval("(SET junk[20] \"" + std::string(50, 'j') + "\")");
  rt_.EndCall(next);
  EXPECT_EQ(Text("a[5]"), "grown");
  EXPECT_EQ(Int("(EXTENT a)"), "5");
}

TEST_F(Frames, WithoutAnAliasTheFrameIsReleased) {
  Eval("(SET before 1)");
  const PoolPosition at_begin = rt_.store().frame_pool().position();
  CallFrame call = rt_.BeginCall();
  rt_.EnterCall(call, &function_f_);
  Eval("(SET local[5] 1)");
  rt_.EndCall(call);
  EXPECT_EQ(rt_.store().frame_pool().position().block, at_begin.block);
  EXPECT_EQ(rt_.store().frame_pool().position().offset, at_begin.offset);
}

}  // namespace
}  // namespace kmorv
