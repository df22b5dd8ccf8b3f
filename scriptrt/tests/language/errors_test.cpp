// Failure texts and the fatal-error templates.
#include "language/errors.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "language/compiler.h"
#include "language/runtime.h"

namespace kmorv {
namespace {

// A reason starting "#N" becomes "Faulty Argument Number N" plus the rest of the reason. "#0"
// instead gives "Requires arguments" and drops the rest. Any other reason, even an empty one, gets
// one trailing space.
TEST(FailureText, HashTextsNameTheArgument) {
  struct Case {
    const char* reason;
    const char* want;
  };
  const Case kCases[] = {
      {"#2", "Faulty Argument Number 2"},
      {"#1 - bad evaluation", "Faulty Argument Number 1 - bad evaluation"},
      {"#0", "Requires arguments"},
      {"#0 and more", "Requires arguments"},
      {"#", "Faulty Argument Number "},
      {"No parameters", "No parameters "},
      {"", " "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.reason);
    EXPECT_EQ(FailureTextFor(c.reason), c.want);
  }
}

TEST(FatalTemplate, ExpandsEveryCode) {
  struct Case {
    const char* templ;
    const char* arg;
    int line;
    const char* want;
  };
  // Letter codes expand to fixed phrases, and %G puts the argument in braces. %T plus a letter
  // names an operation kind, with an unknown letter standing for itself. %% gives one percent
  // sign, an unknown code keeps its letter, and a lone final % stays as it is.
  const Case kCases[] = {
      {"%SFUNCTION NOT FOUND%G", "f", 0, " Syntax Error: FUNCTION NOT FOUND{f}"},
      {"%L%NBAD HEX CHARACTER", "", 12, " On Line 12 NBAD HEX CHARACTER"},
      {"%RToo many levels of READ", "", 0, " Runtime Too many levels of READ"},
      {"%Ifn(control)", "x", 0, " INTERNAL ERROR:x\nfn(control)"},
      {"%+%A%E%M%W%[", "", 0,
       " Too many arguments supplied:  No access to  Expecting  Memory allocation error: "
       " what???  Not allowed inside a FUNCTION - "},
      {"%TB%TE%TF%TI%TO%TP%TU%Tz", "", 0,
       "Type mismatch: Binary maths op #Type mismatch: Database access #Type mismatch: Function op #"
       "Type mismatch: Input op #Type mismatch: Output file op #Type mismatch: Print routine op #"
       "Type mismatch: Unary maths op #Type mismatch: z#"},
      {"100%% sure%q", "", 0, "100% sureq"},
      {"ends in %", "", 0, "ends in %"},
      {"$3", "", 0, "$3"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.templ);
    EXPECT_EQ(ExpandFatalTemplate(c.templ, c.arg, c.line), c.want);
  }
}

TEST(FailureText, KeepsAtMost255Characters) {
  Runtime rt;
  // Fail returns kFailed so a caller can pass it straight on. A 300-character reason keeps only
  // its first 255, and a null reason clears the text.
  EXPECT_EQ(rt.Fail(std::string(300, 'x').c_str()), kFailed);
  EXPECT_EQ(rt.failure_text(), std::string(255, 'x'));
  rt.Fail(nullptr);
  EXPECT_EQ(rt.failure_text(), "");
}

// Without an INTERRUPT function an interrupt ends the run before the next
// keyword runs.
TEST(Interrupt, EndsTheRunWithoutAHandler) {
  Runtime rt;
  ValueNode* forms = nullptr;
  CompileError error;
  ASSERT_TRUE(CompileScript("(SET a 1) (SET b 2)", rt.store().program_pool(), &forms, &error));
  // The interrupt is requested before RunTopLevel starts, so it returns -1 and writes the abort
  // text before the SET of a runs, which leaves a undefined.
  rt.RequestInterrupt();
  char* buf = nullptr;
  size_t len = 0;
  std::FILE* err = open_memstream(&buf, &len);
  EXPECT_EQ(rt.RunTopLevel(forms, err), -1);
  std::fclose(err);
  EXPECT_EQ(std::string(buf, len), "ABORTED BY USER\n");
  std::free(buf);
  EXPECT_EQ(rt.FindVariable("a", FindMode::kFind), nullptr);
}

}  // namespace
}  // namespace kmorv
