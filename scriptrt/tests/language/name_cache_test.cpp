// Names resolved once: a name, an element or a call remembers what its last
// lookup found. These cases change the answer between two evaluations of the
// same node: recursion (a new scope each time), NEW (functions and
// variables gone, then defined again) and a library function loaded again.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "language/compiler.h"
#include "language/errors.h"
#include "ktest/scoped_env.h"
#include "library_writer.h"
#include "tests/run_text.h"
#include "language/runtime.h"

namespace kmorv {
namespace {

TEST(NameCache, RecursionKeepsEachCallsVariables) {
  ScopedDatabaseDirectory no_libraries;
  RunCases({
      {"a local of the same name in every call, and one at the top level",
       R"k((SET x "top")
           (FUNCTION (r n) (IF (LESS n 1) (RETURN (IF (FAILS x) "none" "seen")))
                           (SET x n) (SET inner (r (SUB n 1))) (RETURN (ADD "" x "," inner)))
           (PRINT (r 3) "|" x))k",
       "3,2,1,none|top"},
      {"a parameter read after the deeper calls returned",
       R"k((FUNCTION (p x) (IF (LESS x 1) (RETURN 0)) (RETURN (ADD x (p (SUB x 1)) x))) (SET x 100) (PRINT (p 3) "|" x))k",
       "12|100"},
      {"an element of a local array in each call",
       R"k((FUNCTION (r n) (SET a[2] n) (IF (LESS 0 n) (r (SUB n 1))) (RETURN a[2])) (PRINT (r 4)))k", "4"},
      {"a reference passed down the recursion",
       R"k((FUNCTION (acc &t n) (IF (LESS n 1) (RETURN t)) (INC t n) (acc t (SUB n 1))) (SET tot 0) (PRINT (acc tot 4) tot))k",
       "1010"},
      {"each function sees only its own static of one name",
       R"k((FUNCTION (f) (STATIC c 0) (INC c)) (FUNCTION (g) (STATIC c 100) (INC c)) (PRINT (f) (g) (f) (g)))k",
       "11012102"},
      {"a name that found nothing finds the variable made later",
       R"k((LOOP 3 (IF (FAILS y) (SET y 1) (INC y))) (PRINT y))k", "3"},
  });
}

// Compiles forms into the program pool, which NEW leaves alone, so the same
// nodes are evaluated before and after a restart.
class NameCacheAcrossNew : public ::testing::Test {
 protected:
  ValueNode* Compile(const std::string& text) {
    ValueNode* forms = nullptr;
    CompileError error;
    EXPECT_TRUE(CompileScript(text, rt_.store().program_pool(), &forms, &error)) << error.message;
    return forms;
  }
  std::string Run(ValueNode* form) {
    const int r = rt_.Evaluate(form);
    if (r == kString) return rt_.result().text;
    if (r == kInteger) return std::to_string(rt_.result().integer);
    return "<fails: " + rt_.failure_text() + ">";
  }
  void Define(const std::string& text) {
    for (ValueNode* form = Compile(text); form != nullptr; form = form->next) rt_.Evaluate(form);
  }

  ScopedDatabaseDirectory db_;
  ktest::ScopedEnv user_{"KMORVUSER", std::optional<std::string>()};
  ktest::ScopedEnv cust_{"KMORVCUST", std::optional<std::string>()};
  ktest::ScopedEnv lib_{"KMORVLIB", std::optional<std::string>()};
  Runtime rt_;
};

TEST_F(NameCacheAcrossNew, AFunctionDefinedAgainIsTheOneCalled) {
  ValueNode* call = Compile("(greet)");
  Define(R"k((FUNCTION (greet) (RETURN "one")))k");
  EXPECT_EQ(Run(call), "one");
  EXPECT_EQ(Run(call), "one");
  rt_.ResetForNew();
  Define(R"k((FUNCTION (other) 1) (FUNCTION (greet) (RETURN "two")))k");
  EXPECT_EQ(Run(call), "two");
  rt_.ResetForNew();
  try {
    Run(call);
    ADD_FAILURE() << "a call of a function that NEW removed ran";
  } catch (const FatalExit& fatal) {
    EXPECT_NE(fatal.message.find("FUNCTION NOT FOUND"), std::string::npos) << fatal.message;
  }
}

TEST_F(NameCacheAcrossNew, ALibraryFunctionLoadedAgainIsTheOneCalled) {
  ASSERT_EQ(WriteLibraryFunctions("kmorvlib", R"k((FUNCTION (lib) (RETURN "first")))k", "lib.kmv").error, "");
  ValueNode* call = Compile("(lib)");
  EXPECT_EQ(Run(call), "first");
  rt_.ResetForNew();
  // Storage the first load took is reused by what comes now.
  Define(R"k((SET filler "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx") (FUNCTION (pad a b c) (RETURN 0)))k");
  ASSERT_EQ(WriteLibraryFunctions("kmorvlib", R"k((FUNCTION (lib) (RETURN "second")))k", "lib.kmv").error, "");
  EXPECT_EQ(Run(call), "second");
}

TEST_F(NameCacheAcrossNew, VariablesGoneAfterNewAreNotFound) {
  ValueNode* read = Compile("v");
  ValueNode* element = Compile("a[1]");
  Define("(SET v 5) (SET a[1] 7)");
  EXPECT_EQ(Run(read), "5");
  EXPECT_EQ(Run(element), "7");
  rt_.ResetForNew();
  EXPECT_EQ(Run(read), "<fails: Undefined Variable >");
  EXPECT_EQ(Run(element), "<fails: Faulty Argument Number 1-No such variable>");
  Define("(SET a[1] 8) (SET v 6)");
  EXPECT_EQ(Run(read), "6");
  EXPECT_EQ(Run(element), "8");
}

}  // namespace
}  // namespace kmorv
