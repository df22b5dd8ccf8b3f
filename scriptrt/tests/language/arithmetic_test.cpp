// Arithmetic, comparison, logic and conversion as kmorv-run transcripts.
#include <gtest/gtest.h>

#include <string>

#include "ktest/comma_locale.h"
#include "tests/run_text.h"

namespace kmorv {
namespace {

TEST(Arithmetic, AddSubMulDivMod) {
  // Each case is a name, a script and its exact output. <NIL> is how PRINT shows a failed value,
  // and (TRACE) then prints that failure's text. The 200-character limit is inclusive: 150+50
  // fits, while 150+51 fails with Overflow.
  RunCases({
      {"ADD of a string concatenates", R"k((PRINT (ADD "a" 1 2.5)))k", "a12.5"},
      {"ADD of an integer converts and truncates", R"k((PRINT (ADD 1 "2" 3.9)))k", "6"},
      {"ADD of a double", R"k((PRINT (ADD 1.5 2)))k", "3.5"},
      {"ADD wraps around", R"k((PRINT (ADD 2147483647 1)))k", "-2147483648"},
      {"ADD of a string longer than 200", "(PRINT (ADD \"" + std::string(150, 'x') + "\" \"" +
                                              std::string(51, 'y') + "\") (TRACE))",
       "<NIL>Overflow "},
      {"ADD of a string of exactly 200", "(PRINT (LENS (ADD \"" + std::string(150, 'x') + "\" \"" +
                                             std::string(50, 'y') + "\")))",
       "200"},
      {"ADD with a failing argument", R"k((PRINT (ADD 1 nosuch) (TRACE)))k", "<NIL>Faulty Argument Number 1"},
      {"ADD of nothing", R"k((PRINT (ADD) (TRACE)))k", "<NIL>Faulty Argument Number 1"},
      {"SUB truncates a double operand", R"k((PRINT (SUB 10 2.9) "|" (SUB 10.5 2)))k", "8|8.5"},
      {"MUL wraps around", R"k((PRINT (MUL 65536 65536) "|" (MUL 3 2.5)))k", "0|6"},
      {"DIV truncates toward zero", R"k((PRINT (DIV 7 2) "|" (DIV -7 2)))k", "3|-3"},
      {"DIV by an effective zero", R"k((PRINT (DIV 7 0.4) (TRACE)))k", "<NIL>Effective divide by zero "},
      {"DIV by integer 0", R"k((PRINT (DIV 7.0 0) (TRACE)))k", "<NIL>Divide by 0 "},
      {"DIV by 0.0", R"k((PRINT (DIV 7 0.0) (TRACE)))k", "<NIL>Divide by 0.0 "},
      {"DIV of doubles", R"k((PRINT (DIV 1.0 4)))k", "0.25"},
      {"MOD takes the dividend's sign", R"k((PRINT (MOD -7 3) "|" (MOD 7.5 2) "|" (MOD 7 2.5)))k", "-1|1.5|2"},
      {"MOD by zero", R"k((PRINT (MOD 7 0) (TRACE) (MOD 7 0.0) (TRACE)))k", "<NIL>Operand failed <NIL>Operand failed "},
      {"an operand that is a string", R"k((PRINT (SUB 7 "1") (TRACE)))k", "<NIL>Operand failed "},
      {"a string accumulator with an operand", R"k((PRINT (SUB "7" 1) (TRACE)))k", "<NIL>Operand failed "},
      {"a failing accumulator", R"k((PRINT (MUL nosuch 1) (TRACE)))k", "<NIL>Operand failed "},
  });
}

// The smallest integer over -1 trapped the processor and killed the run.
TEST(Arithmetic, Issue49_SmallestIntegerOverMinusOneWraps) {
  // The quotient wraps to -2147483648 and the remainder is 0. Under an integer dividend the double
  // -1.0 is truncated to -1, so it must give the same wrapped quotient.
  RunCases({
      {"DIV", R"k((PRINT (DIV -2147483648 -1)))k", "-2147483648"},
      {"MOD", R"k((PRINT (MOD -2147483648 -1)))k", "0"},
      {"DIV by a double -1", R"k((PRINT (DIV -2147483648 -1.0)))k", "-2147483648"},
  });
}

// Integer operands take a shorter road than the other kinds; at the 32-bit
// limits, and where an argument of another kind turns up part way through a
// list, the answers must not depend on the road.
TEST(Arithmetic, IntegerLimitsAndMixedKindsGiveTheSameAnswers) {
  // Worked through: ADD 1 2 "3x" 4.9 is 1+2+3+4 = 10, reading the string's leading number and
  // truncating the double. ADD 1 2 3.7 2147483647 reaches 6 and then wraps to -2147483643. 46341
  // squared is 2147488281, which less 2^32 is -2147479015. In MUL 3 2 0.5 7 the 0.5 truncates to
  // 0, so the product stays 0.
  RunCases({
      {"ADD wraps both ways", R"k((PRINT (ADD -2147483648 -1) "|" (ADD 2147483647 2147483647 2)))k", "2147483647|0"},
      {"SUB wraps both ways", R"k((PRINT (SUB -2147483648 1) "|" (SUB 2147483647 -1) "|" (SUB 0 -2147483648)))k",
       "2147483647|-2147483648|-2147483648"},
      {"MUL keeps the low 32 bits",
       R"k((PRINT (MUL 2147483647 2) "|" (MUL -2147483648 -1) "|" (MUL 65536 32768) "|" (MUL 46341 46341)))k",
       "-2|-2147483648|-2147483648|-2147479015"},
      {"DIV and MOD of negatives", R"k((PRINT (DIV -7 2) "|" (MOD -7 2) "|" (MOD 7 -2)))k", "-3|-1|1"},
      {"ADD: a string or double after integers",
       R"k((PRINT (ADD 1 2 "3x" 4.9) "|" (ADD 1 2.5 3) "|" (ADD 1 "a") "|" (ADD 2147483647 "1")))k",
       "10|6|1|-2147483648"},
      {"ADD: integers again after a double", R"k((PRINT (ADD 2147483647 1.5) "|" (ADD 1 2 3.7 2147483647)))k",
       "-2147483648|-2147483643"},
      {"SUB MUL DIV MOD: a double part way",
       R"k((PRINT (SUB 10 1 2.9 1) "|" (MUL 3 2 0.5 7) "|" (DIV 100 2 2.5 3) "|" (MOD 100 7 2.5)))k", "6|0|8|2"},
      {"a bad operand after integers",
       R"k((PRINT (SUB 10 1 "2") (TRACE) "|" (DIV 10 2 0) (TRACE) "|" (DIV 10 2 0.0) (TRACE) "|" (DIV 10 2 0.5) (TRACE)))k",
       "<NIL>Operand failed |<NIL>Divide by 0 |<NIL>Divide by 0.0 |<NIL>Effective divide by zero "},
      {"MOD by zero after integers", R"k((PRINT (MOD 10 3 0) (TRACE) "|" (MOD 10 3 0.0) (TRACE)))k",
       "<NIL>Operand failed |<NIL>Operand failed "},
      {"a failing argument after integers", R"k((PRINT (ADD 1 2 nosuch) (TRACE) "|" (SUB 1 2 nosuch) (TRACE)))k",
       "<NIL>Faulty Argument Number 1|<NIL>Operand failed "},
      {"integer comparisons at the limits",
       R"k((PRINT (TYPE (LESS 1 2)) (TYPE (LESS 2 1)) (TYPE (LESS -2147483648 2147483647)) (TYPE (GREATER -2147483648 2147483647)) (TYPE (EQUAL 5 5)) (TYPE (NEQUAL 5 5))))k",
       "836383638363"},
      {"an integer against another kind",
       R"k((PRINT (TYPE (LESS 1 "2")) (TYPE (LESS 3 "2")) (TYPE (LESS 1 1.5)) (TYPE (EQUAL 1 1.9))))k", "83636383"},
      {"an integer against a failure is against zero",
       R"k((PRINT (TYPE (LESS 1 nosuch)) (TYPE (GREATER 1 nosuch)) (TYPE (LESS -1 nosuch))))k", "638383"},
      {"a comparison of integers leaves the empty string", R"k((SET t "x") (SET r (LESS 1 2)) (PRINT "[" r "]" (TYPE r)))k",
       "[]83"},
      {"a failing second argument's text stays when the comparison holds",
       R"k((PRINT (LESS 1 nosuch) "|" (TRACE) "|" (GREATER 1 nosuch) "|" (TRACE) "|"))k",
       "<NIL>|||Undefined Variable |"},
  });
}

// Comparisons succeed or fail rather than yield a number. By the TYPE case in Conversions, 83 is
// the type of a string, which the empty success value is, and 63 is that of a failure.
TEST(Arithmetic, ComparisonsAndRanges) {
  // Against an integer, a string is compared by its leading number, so 10 equals "10abc". Two
  // strings compare as unsigned bytes, so a byte over 127 sorts above z. INRANGE takes its bounds
  // in either order but fails with Mismatch when their kinds differ.
  RunCases({
      {"a string against the integer's text", R"k((PRINT (TYPE (EQUAL "10" 10))))k", "83"},
      {"an integer against a string's leading number", R"k((PRINT (TYPE (EQUAL 10 "10abc"))))k", "83"},
      {"strings byte by byte", R"k((PRINT (TYPE (LESS "abc" "abd"))))k", "83"},
      {"bytes compare unsigned", "(PRINT (TYPE (GREATER \"\xE9\" \"z\")))", "83"},
      {"the success value is the empty string", R"k((PRINT "[" (EQUAL 1 1) "]"))k", "[]"},
      {"a lone number is compared with zero", R"k((PRINT (TYPE (EQUAL 0)) (TYPE (GREATER 0.5))))k", "8383"},
      {"a lone string is compared with the text 0", R"k((PRINT (TYPE (EQUAL "x")) (TYPE (EQUAL "0"))))k", "6383"},
      {"a failing comparison has an empty text", R"k((SET) (PRINT (LESS 2 1) "|" (TRACE) "|"))k", "<NIL>||"},
      {"a double against an integer", R"k((PRINT (TYPE (GREATER 2.5 2)) (TYPE (NEQUAL 2 2.9))))k", "8363"},
      {"a failing first argument", R"k((PRINT (EQUAL nosuch 1) (TRACE)))k", "<NIL>Faulty Argument Number 1"},
      {"INRANGE in either order", R"k((PRINT (INRANGE 5 10 1) (INRANGE 5 1 10) (INRANGE 1 1 10)))k", "111"},
      {"INRANGE outside", R"k((SET) (PRINT (INRANGE 11 1 10) "|" (TRACE) "|"))k", "<NIL>||"},
      {"INRANGE of mixed kinds", R"k((PRINT (INRANGE 5 1 "10") (TRACE)))k", "<NIL>Mismatch "},
      {"INRANGE without its bounds", R"k((PRINT (INRANGE 5 nosuch 1) (TRACE) (INRANGE 5 1) (TRACE)))k",
       "<NIL>Faulty Argument Number 2<NIL>Faulty Argument Number 3"},
  });
}

// AND and OR work bitwise on integers after truncating doubles. 12 is 1100 and 10 is 1010, so AND
// gives 1000 = 8, and OR 12 3 gives 1111 = 15. With no arguments, each gives 0.
TEST(Arithmetic, LogicAndMathematics) {
  // A string ends OR at once, so the PRINT after it never runs and the result is 1. AND with a
  // failing argument fails with AND FAIL, while OR fails when its sole argument fails.
  RunCases({
      {"AND of integers", R"k((PRINT (AND 12 10) "|" (AND 12.9 10)))k", "8|8"},
      {"AND with a string", R"k((PRINT (AND 12 "s")))k", "1"},
      {"AND of nothing", R"k((PRINT (AND)))k", "0"},
      {"AND with a failure", R"k((PRINT (AND 1 (EQUAL 1 2)) (TRACE)))k", "<NIL>AND FAIL "},
      {"OR of a number and a failure", R"k((PRINT (OR 1 (EQUAL 1 2))))k", "1"},
      {"OR of a failure alone", R"k((PRINT (OR (EQUAL 1 2)) (TRACE)))k", "<NIL>OR FAILED "},
      {"OR of integers", R"k((PRINT (OR 12 3) "|" (OR)))k", "15|0"},
      {"OR: a number after a failure", R"k((PRINT (OR (EQUAL 1 2) 4)))k", "1"},
      {"OR: a string ends at once", R"k((PRINT (OR 4 "s" (PRINT "never"))))k", "1"},
      {"POWER", R"k((PRINT (POWER 2 10) "|" (POWER 2 0.5) "|" (POWER 2) (TRACE)))k",
       "1024|1.41421|<NIL>Faulty Argument Number 2"},
      {"unary functions", R"k((PRINT (SIN 0) (COS 0) "|" (EXP 1) "|" (LOG10 "1000") "|" (ATAN 1)))k",
       "01|2.71828|3|0.785398"},
      {"a unary function of a failure", R"k((PRINT (LOG nosuch) (TRACE)))k", "<NIL>Faulty Argument Number 1"},
  });
}

// FLOAT reads an engineering suffix as a power of ten that also stands for the decimal point when
// digits follow it. So "4k7" is 4.7 × 1000 = 4700, "2.2u" is 2.2e-6, and an unknown letter such as
// the x in "3x" just ends the number.
TEST(Arithmetic, Conversions) {
  // INT is stricter than FLOAT: trailing text makes it fail with NOT INTEGER. A line end still
  // closes the number, so "-12\nx" gives -12. A double truncates toward zero, so -2.9 becomes -2.
  RunCases({
      {"engineering notation", R"k((PRINT (FLOAT "4k7") "|" (FLOAT "2.2u") "|" (FLOAT "1M") "|" (FLOAT "3x")))k",
       "4700|2.2e-06|1e+06|3"},
      {"a plain number", R"k((PRINT (FLOAT "1.5e3") "|" (FLOAT 3) "|" (TYPE (FLOAT 3))))k", "1500|3|70"},
      {"INT of a string that is not a number", R"k((PRINT (INT "12a") (TRACE)))k", "<NIL>NOT INTEGER "},
      {"INT stops at a line end", "(PRINT (INT \"-12\\nx\") \"|\" (INT -2.9))", "-12|-2"},
      {"INT of a failure", R"k((PRINT (INT nosuch) (TRACE)))k", "<NIL>Requires arguments"},
      {"STRING", R"k((PRINT (STRING 5) (TYPE (STRING 5)) "|" (STRING 0.1)))k", "583|0.1"},
      {"TYPE", R"k((PRINT (TYPE 1) (TYPE 1.0) (TYPE "s") (TYPE (EQUAL 1 2))))k", "73708363"},
  });
}

// The C library's generator, seeded 1 in every process.
TEST(Arithmetic, RandomFollowsTheCLibrarysGenerator) {
  // A bound keeps the remainder of the next draw: 41 % 10 = 1, then 18467 % 10 = 7. RANDOM 100 110
  // adds 41 % (110 - 100) to 100, giving 101. After seeding with 1 again, the next draw is 41, the
  // start of the sequence.
  RunCases({
      {"the first three numbers", R"k((PRINT (RANDOM) " " (RANDOM) " " (RANDOM)))k", "41 18467 6334"},
      {"a bound", R"k((PRINT (RANDOM 10) " " (RANDOM 10)))k", "1 7"},
      {"a range", R"k((PRINT (RANDOM 100 110)))k", "101"},
      {"seeded again", R"k((RANDOM 1) (RANDOM) (RANDOM "1") (PRINT (RANDOM)))k", "41"},
  });
}

// An empty range divided by zero and killed the process.
TEST(Arithmetic, Issue49_RandomOfAnEmptyRangeFails) {
  // Equal low and high make the width 5 - 5 = 0. The draw must then fail with the same Divide by 0
  // text as DIV by an integer zero.
  RunCases({{"(RANDOM 5 5)", R"k((PRINT (RANDOM 5 5) (TRACE)))k", "<NIL>Divide by 0 "}});
}

// Number text must use a dot whatever the process locale says, both when a double is printed and
// when a string is read as a number.
TEST(Arithmetic, NumbersIgnoreACommaLocale) {
  // Held for the whole test so every case runs under the comma locale. When no such locale could
  // be installed, active() is false and the test is skipped.
  ktest::CommaLocale comma;
  if (!comma.active()) GTEST_SKIP() << "no comma locale installed";
  // ADD "" 2.5 turns the double into text through a string accumulator. ADD 0.5 "1.25" must parse
  // the whole string, giving 1.75. Under the comma locale, %g would print 2,5, and the C
  // conversions would stop reading at the dot.
  RunCases({{"%g and the C conversions", R"k((PRINT (ADD "" 2.5) "|" (FLOAT "1.5") "|" (ADD 0.5 "1.25")))k",
             "2.5|1.5|1.75"}});
}

}  // namespace
}  // namespace kmorv
