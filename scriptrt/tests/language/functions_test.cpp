// Script functions: FUNCTION, the five parameter kinds, results and flow
// signals of a call, FNEXEC, and the binding errors (fatal and soft).
#include <gtest/gtest.h>

#include <string>

#include "tests/run_text.h"

namespace kmorv {
namespace {

// Each row is a name, a script and its printed output. The parameter prefixes are & for by
// reference, ? for optional, ?& for an optional reference, ! for by name through a string, and
// none for by value.
TEST(Functions, CallsBindTheirParameters) {
  ScopedDatabaseDirectory no_libraries;
  // The two soft-failure rows print <NIL> for the call and leave the failure text for TRACE. When
  // an argument fails the body never runs, as no "ran" is printed.
  RunCases({
      {"by reference exchanges the caller's variables",
       R"k((FUNCTION (swap &a &b) (SET t a) (SET a b) (SET b t)) (SET x 1) (SET y "two") (swap x y) (PRINT x "|" y))k",
       "two|1"},
      {"an optional parameter without its argument holds 0",
       R"k((FUNCTION (f ?n) (RETURN n)) (PRINT (f) "|" (f 5) "|" (TYPE (f))))k", "0|5|73"},
      {"an optional reference without its argument holds 0",
       R"k((FUNCTION (f ?&r) (RETURN r)) (PRINT (f)))k", "0"},
      {"an optional reference with its argument shares it",
       R"k((FUNCTION (f ?&r) (SET r 9)) (SET v 1) (f v) (PRINT v))k", "9"},
      {"by value takes a copy",
       R"k((FUNCTION (f n) (SET n 99)) (SET v 1) (f v) (PRINT v))k", "1"},
      {"by name shares the variable the string names",
       R"k((FUNCTION (f !n) (SET n "set")) (SET v 1) (f "v") (PRINT v))k", "set"},
      {"a whole array is shared through a reference",
       R"k((FUNCTION (f &a) (SET a[3] "x") (EXTENT a)) (SET arr 0) (PRINT (f arr) arr[3] (EXTENT arr)))k",
       "3x3"},
      {"the caller's locals are not visible in the callee",
       R"k((FUNCTION (g) (PRINT (TYPE inner))) (FUNCTION (f) (SET inner 1) (g)) (f))k", "63"},
      {"recursion keeps every call's parameters apart",
       R"k((FUNCTION (fact n) (IF (LESS n 2) (RETURN 1)) (RETURN (MUL n (fact (SUB n 1))))) (PRINT (fact 10)))k",
       "3628800"},
      {"a missing plain argument fails the call softly",
       R"k((FUNCTION (f n) 1) (PRINT (f) (TRACE)))k", "<NIL>Function called with bad variable "},
      {"a failing argument fails the call softly",
       R"k((FUNCTION (f n) (PRINT "ran")) (PRINT (f nosuch) (TRACE)))k", "<NIL>Function called with bad variable "},
      {"FUNCTION gives the function's name", R"k((PRINT (FUNCTION (f) 1)))k", "f"},
  });
}

// RETURN ends a call at once, but BREAK reaches the caller's loop only as the body's last result.
// In the LOOP row p prints once and q never, so the first pass is the last.
TEST(Functions, ResultsAndSignals) {
  ScopedDatabaseDirectory no_libraries;
  // FNEXEC takes the function's name as its first argument and passes on the rest, so (FNEXEC "f"
  // 2 3) binds a to 2 and b to 3 and prints 5.
  RunCases({
      {"RETURN without a value gives a failure", R"k((FUNCTION (f) (RETURN)) (PRINT (f)))k", "<NIL>"},
      {"without RETURN: the last statement's result", R"k((FUNCTION (f) 1 "last") (PRINT (f)))k", "last"},
      {"RETURN ends the body", R"k((FUNCTION (f) (RETURN 1) (PRINT "never")) (PRINT (f)))k", "1"},
      {"BREAK does not stop the body",
       R"k((FUNCTION (f) (BREAK) (PRINT "on")) (f))k", "on"},
      {"a body ending in BREAK breaks the caller's loop",
       R"k((FUNCTION (f) (BREAK)) (LOOP 3 (PRINT "p") (f) (PRINT "q")) (PRINT "|"))k", "p|"},
      {"FNEXEC calls by name with the remaining arguments",
       R"k((FUNCTION (f a b) (RETURN (ADD a b))) (PRINT (FNEXEC "f" 2 3)))k", "5"},
      {"FNEXEC of a missing function fails softly",
       R"k((PRINT (FNEXEC "nosuch") (TRACE)))k", "<NIL>No Function "},
      {"FNEXEC without a name", R"k((PRINT (FNEXEC 1) (TRACE)))k", "<NIL>Faulty Argument Number 1"},
  });
}

// These rows add the expected error text and -1. Each error ends the run with nothing printed,
// whether it comes from defining, calling or binding.
TEST(Functions, FormErrorsAreFatal) {
  ScopedDatabaseDirectory no_libraries;
  // A keyword is matched whatever its case, so "print" is reported as PRINT. Too many arguments is
  // a runtime error, while a missing or mismatched reference is a syntax error raised at the call.
  RunCases({
      {"a keyword's name, in any case", R"k((FUNCTION (print) 1))k", "",
       "Conflict with MORV function {PRINT}\n", -1},
      {"a name given twice", R"k((FUNCTION (f) 1) (FUNCTION (f) 2))k", "", "DUPLICATE FUNCTION {f}\n", -1},
      {"no argument", R"k((FUNCTION))k", "", " Syntax Error: FUNCTION what??? \n", -1},
      {"a head that is not a form", R"k((FUNCTION f 1))k", "", " Syntax Error:  Expecting ident(args)\n", -1},
      {"a parameter that is not a name", R"k((FUNCTION (f 1) 1) (f 2))k", "", " Syntax Error: function syntax \n", -1},
      {"? alone", R"k((FUNCTION (f ?) 1) (f))k", "", "Parameter too short\n", -1},
      {"a parameter named twice", R"k((FUNCTION (f a a) 1) (f 1 2))k", "", "Duplicate Parameter name {a}\n", -1},
      {"too many arguments", R"k((FUNCTION (f a) 1) (f 1 2))k", "", " Runtime Too many arguments\n", -1},
      {"a reference without its argument", R"k((FUNCTION (f &a) 1) (f))k", "", " Syntax Error: Missing parameter\n",
       -1},
      {"a reference to an expression", R"k((FUNCTION (f &a) 1) (f (ADD 1 2)))k", "",
       " Syntax Error:  parameter mismatch\n", -1},
      {"a reference to a missing variable", R"k((FUNCTION (f &a) 1) (f nosuch))k", "",
       " Syntax Error:  Parameter doesn't exist\n", -1},
      {"by name with a number", R"k((FUNCTION (f !a) 1) (f 1))k", "", " Syntax Error:  parameter conflict\n", -1},
      {"by name of a missing variable", R"k((FUNCTION (f !a) 1) (f "nosuch"))k", "",
       " Syntax Error:  Parameter doesn't exist\n", -1},
      {"a call of a function that no library holds", R"k((nosuch))k", "",
       " Syntax Error: FUNCTION NOT FOUND{nosuch}\n", -1},
  });
}

// Recursion without end used to overflow the stack and kill the process.
TEST(Functions, Issue49_EndlessNestingEndsThroughTheFatalPath) {
  ScopedDatabaseDirectory no_libraries;
  // The fatal error comes after "a" is printed and before "b". Mutual recursion through an
  // argument expression hits the same limit.
  RunCases({
      {"endless recursion", R"k((PRINT "a") (FUNCTION (f n) (f n)) (f 1) (PRINT "b"))k", "a",
       " Runtime Nesting too deep\n", -1},
      {"mutual recursion through arguments", R"k((FUNCTION (f n) (g (ADD n 1))) (FUNCTION (g n) (f n)) (f 1))k", "",
       " Runtime Nesting too deep\n", -1},
  });
  // Deep but finite recursion is not refused (release builds reach the limit
  // of 20000 calls; the sanitizer build's larger frames about 4000).
  RunCases({{"depth 1000", R"k((FUNCTION (d n) (IF (EQUAL n 0) (RETURN 0)) (RETURN (d (SUB n 1)))) (PRINT (d 1000)))k",
             "0"}});
}

// Calls are counted in and out on every way back, so many calls that end
// early never add up to a depth no script reached.
TEST(Functions, CallsThatEndEarlyLeaveNoDepthBehind) {
  // Each loop makes 25000 calls, more than the 20000-call limit, so a call that left its depth
  // counted would end the run with Nesting too deep instead of the printed result.
  ScopedDatabaseDirectory no_libraries;
  // In the third row f's last result is g's soft failure, so (f) prints <NIL> while (g 3) still
  // gives 1.
  RunCases({
      {"an argument that fails, 25000 times",
       R"k((FUNCTION (f n) 1) (SET i 0) (WHILE (LESS i 25000) (f (LESS 2 1)) (INC i)) (PRINT (f 1)))k", "1"},
      {"a RETURN from a loop, 25000 times",
       R"k((FUNCTION (f) (WHILE 1 (RETURN 2))) (SET i 0) (WHILE (LESS i 25000) (f) (INC i)) (PRINT (f)))k", "2"},
      {"a call that fails inside a call, 25000 times",
       R"k((FUNCTION (g n) 1) (FUNCTION (f) (g (LESS 2 1))) (SET i 0) (WHILE (LESS i 25000) (f) (INC i)) (PRINT (f) (g 3)))k",
       "<NIL>1"},
  });
}

}  // namespace
}  // namespace kmorv
