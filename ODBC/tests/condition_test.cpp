// Conditions: what is compared, how a false one skips its line, and the
// errors with their positions. The body starts on line 3.
#include <gtest/gtest.h>

#include <string>

#include "fakes.h"

namespace kxodbc {
namespace {

using testing::BlockRunner;
using testing::Param;
using testing::Return;

// One body and its expected outcome. A code of 0 means no error is expected, and then line, column
// and item are not checked. The defaults let a passing case give only why, body and want, plus the
// executor count when a statement runs.
struct ConditionCase {
  const char* why;
  std::string body;
  RunResult want;
  int code = 0;
  int line = 0;
  int column = 0;
  const char* item = "";
  int executed = 0;  // SQL statements the executor saw
};

// Every case runs against the same variables. pi is integer 7, pr is real 2.5 and ps is string
// "abc". pt holds a value but is typed timestamp. ri and rs have a type and no value. The expected
// outcomes depend on these exact values.
void CheckCondition(const ConditionCase& c) {
  SCOPED_TRACE(c.why);
  BlockRunner run;
  run.params.push_back(Param("pi", int32_t{7}));
  run.params.push_back(Param("pr", 2.5));
  run.params.push_back(Param("ps", "abc"));
  // Built as an integer so it holds a value, then retyped. NULL tests on it work, while comparing
  // it gives error 3.
  OD_Variable pt = Param("pt", int32_t{-1});
  pt.type = OD_TYPE_TIMESTAMP;
  run.params.push_back(pt);
  // Returns have no value. So "$ri = NULL" is true, and using them in a comparison gives errors 26
  // and 29.
  run.returns.push_back(Return("ri", OD_TYPE_INTEGER));
  run.returns.push_back(Return("rs", OD_TYPE_STRING));
  EXPECT_EQ(run.RunBody(c.body), c.want);
  // The message is printed only when the code differs, to show what error was raised instead.
  EXPECT_EQ(run.error.code, c.code) << run.error.message;
  if (c.code != 0) {
    EXPECT_EQ(run.error.line, c.line);
    EXPECT_EQ(run.error.column, c.column);
    EXPECT_STREQ(run.error.item, c.item);
  }
  // Counted even on error. Where a case has "1: $y = SELECT a" before the failing line, that
  // statement has already run, so 1 is expected.
  EXPECT_EQ(static_cast<int>(run.executor.calls.size()), c.executed);
}

// A true condition lets one SQL statement run: the executor's count tells
// true (1) from false (0).
TEST(Conditions, DecideWhetherTheLineRuns) {
  // Strings compare byte by byte as unsigned. The byte 0xE9 (233) sorts above 'z' (122), and a
  // prefix sorts below the longer string. SQL text after a false condition is skipped without
  // being read, so "#", an unknown variable and an open quote there raise nothing. Only the rest
  // of that one line is skipped.
  const ConditionCase kCases[] = {
      {"integer =", "[$pi = 7] 1: SELECT a", kRanStatements, 0, 0, 0, "", 1},
      {"integer !=", "[$pi != 7] 1: SELECT a", kRanNothing},
      {"integer <", "[$pi < 8] 1: SELECT a", kRanStatements, 0, 0, 0, "", 1},
      {"integer >", "[$pi > 7] 1: SELECT a", kRanNothing},
      {"integer <=", "[$pi <= 7] 1: SELECT a", kRanStatements, 0, 0, 0, "", 1},
      {"integer >= a negative literal", "[$pi >= -8] 1: SELECT a", kRanStatements, 0, 0, 0, "",
       1},
      {"real against a real variable", "[$pr = $pr] 1: SELECT a", kRanStatements, 0, 0, 0, "",
       1},
      {"real >", "[$pr > 2.4] 1: SELECT a", kRanStatements, 0, 0, 0, "", 1},
      {"string <", "[$ps < 'abd'] 1: SELECT a", kRanStatements, 0, 0, 0, "", 1},
      {"shorter string with equal beginning is smaller", "[$ps > 'ab'] 1: SELECT a",
       kRanStatements, 0, 0, 0, "", 1},
      {"longer string is larger", "[$ps < 'abcd'] 1: SELECT a", kRanStatements, 0, 0, 0, "", 1},
      {"bytes compare unsigned", "$x = '\xe9'\n[$x > 'z'] 1: SELECT a", kRanStatements, 0, 0, 0,
       "", 1},
      {"NULL = on a return without value", "[$ri = NULL] 1: SELECT a", kRanStatements, 0, 0, 0,
       "", 1},
      {"NULL != on a return without value", "[$rs != NULL] 1: SELECT a", kRanNothing},
      {"NULL != on a parameter", "[$pi != NULL] 1: SELECT a", kRanStatements, 0, 0, 0, "", 1},
      {"NULL test on a timestamp", "[$pt != NULL] 1: SELECT a", kRanStatements, 0, 0, 0, "", 1},
      {"two conditions, both true", "[$pi = 7] [$pr > 2.0] 1: SELECT a", kRanStatements, 0, 0,
       0, "", 1},
      {"two conditions, second false", "[$pi = 7][$pr > 3.0] 1: SELECT a", kRanNothing},
      {"false skips SQL text raw", "[$pi = 8] 1: SELECT # $nosuch @ 'open\n", kRanNothing},
      {"only the rest of the line is skipped", "[$pi = 8] $ri = 1\n1: SELECT a",
       kRanStatements, 0, 0, 0, "", 1},
      {"a true condition alone executes nothing", "[$pi = 7]\n", kRanNothing},
  };
  for (const ConditionCase& c : kCases) CheckCondition(c);
}

TEST(Conditions, ErrorsByCodeAndPosition) {
  const ConditionCase kCases[] = {
      {"not a variable (41)", "[5 = 5]", kRunError, 41, 3, 3},
      {"unknown first variable (24)", "[$nosuch = NULL] $ri = 1", kRunError, 24, 3, 9,
       "nosuch"},
      {"untyped first variable (25)", "1: $y = SELECT a\n[$y = 1]", kRunError, 25, 4, 4, "y", 1},
      {"no comparison operator (42)", "[$pi 7]", kRunError, 42, 3, 7},
      {"no value (43)", "[$pi = ]", kRunError, 43, 3, 9},
      {"token error as value (43)", "[$pi = #]", kRunError, 43, 3, 8},
      {"first variable without value (26)", "[$rs = 'a']", kRunError, 26, 3, 11, "rs"},
      {"unknown value variable (27)", "[$pi = $nosuch]", kRunError, 27, 3, 15, "nosuch"},
      {"untyped value variable (28)", "1: $y = SELECT a\n[$pi = $y]", kRunError, 28, 4, 10,
       "y", 1},
      {"value variable without value (29)", "[$pi = $ri]", kRunError, 29, 3, 11, "ri"},
      {"string variable as value (3)", "[$ps = $ps]", kRunError, 3, -1, -1, "varcon"},
      {"timestamp variable as value (3)", "[$pi = $pt]", kRunError, 3, -1, -1, "varcon"},
      {"timestamp first variable (3 at line 931)", "[$pt = 1]", kRunError, 3, 931, -1,
       "varcon"},
      {"integer and real (30)", "[$pi = 7.0]", kRunError, 30, 3, 11},
      {"integer and real variable (30)", "[$pi = $pr]", kRunError, 30, 3, 11},
      {"integer and string (31)", "[$pi = 'a']", kRunError, 31, 3, 11},
      {"real and integer (32)", "[$pr = 1]", kRunError, 32, 3, 9},
      {"real and string (33)", "[$pr = 'a']", kRunError, 33, 3, 11},
      {"string and integer (34)", "[$ps = 1]", kRunError, 34, 3, 9},
      {"string and real (35)", "[$ps = 1.5]", kRunError, 35, 3, 11},
      {"NULL with < (36)", "[$pi < NULL]", kRunError, 36, 3, 12},
      {"] missing (44)", "[$pi = 7 $ri = 1", kRunError, 44, 3, 13},
      {"false, then an open literal (5)", "[$pi = 8] 'abc\n", kRunError, 5, 3, 15},
      {"false, then a token error (7)", "[$pi = 8] $ri = #", kRunError, 7, 3, 17},
  };
  for (const ConditionCase& c : kCases) CheckCondition(c);
}

}  // namespace
}  // namespace kxodbc
