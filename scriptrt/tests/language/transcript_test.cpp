// kmorv-run transcripts of the control forms, variables, printing and the
// fatal path (run_text.h).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ktest/scoped_env.h"
#include "ktest/temp_dir.h"
#include "language/compiler.h"
#include "language/errors.h"
#include "language/keywords.h"
#include "tests/run_text.h"
#include "runner.h"

namespace kmorv {
namespace {

// "(FAILS 1)" fails with an empty failure text; an undefined name fails with
// "Undefined Variable ".
TEST(Transcript, ControlForms) {
  // IF takes the else branch on a failed condition, and the integer 0 counts as success. WHILE
  // repeats while its condition succeeds, so indexing past a[3] ends the loop after printing 0123.
  // BREAK ends a loop with a failure, CONTINUE starts the next pass, and RETURN leaves every
  // enclosing loop at once.
  RunCases({
      {"IF takes else on a failure", R"k((IF (FAILS 1) (PRINT "a") (PRINT "b")))k", "b"},
      {"the integer 0 is a success", R"k((IF 0 (PRINT "a")))k", "a"},
      {"IF without else gives 0, the condition's text kept",
       R"k((SET) (PRINT (IF nosuch (PRINT "a")) "|" (TRACE) "|"))k", "<NIL>|Undefined Variable |"},
      {"IF with one argument", R"k((IF 1) (PRINT (TRACE)))k", "Faulty Argument Number 1,2"},
      {"a flow signal passes out of IF's condition", R"k((LOOP 3 (PRINT "p") (IF (BREAK) (PRINT "t"))))k", "p"},
      {"WHILE left by BREAK fails with an empty text",
       R"k((SET) (PRINT (WHILE 1 (BREAK)) "|" (TRACE) "|"))k", "<NIL>||"},
      {"WHILE runs while its condition succeeds",
       R"k((SET a[3] 0) (SET i 0) (WHILE a[i] (PRINT i) (INC i)) (PRINT "|" (TRACE) "|"))k", "0123||"},
      {"WHILE without arguments", R"k((WHILE) (PRINT (TRACE)))k", "Faulty Argument Number 1"},
      {"CONTINUE starts the next pass of WHILE",
       R"k((SET a[3] 0) (SET i 0) (WHILE a[(INC i)] (PRINT "c") (CONTINUE) (PRINT "never")))k", "ccc"},
      {"RETURN leaves WHILE at once", R"k((SET i 0) (WHILE 1 (INC i) (RETURN 1) (PRINT "never")) (PRINT i))k",
       "1"},
      {"LOOP runs its count", R"k((LOOP 3 (PRINT "x")))k", "xxx"},
      {"LOOP 0 does nothing and gives 0", R"k((PRINT (LOOP 0 (PRINT "y"))))k", "<NIL>"},
      {"LOOP gives its last statement's result", R"k((PRINT (LOOP 2 5)))k", "5"},
      {"LOOP counts from a string or a double", R"k((LOOP "2" (PRINT "s")) (LOOP 2.9 (PRINT "d")))k", "ssdd"},
      {"LOOP with a failing count", R"k((LOOP nosuch (PRINT "x")) (PRINT (TRACE)))k",
       "Faulty Argument Number 1"},
      {"BREAK ends LOOP with a failure", R"k((SET) (PRINT (LOOP 5 (PRINT "b") (BREAK)) "|" (TRACE) "|"))k",
       "b<NIL>||"},
      {"CONTINUE ends a LOOP pass", R"k((LOOP 3 (PRINT "c") (CONTINUE) (PRINT "never")))k", "ccc"},
      {"RETURN leaves every enclosing loop",
       R"k((LOOP 3 (PRINT "p") (WHILE 1 (PRINT "w") (RETURN 7))) (PRINT "|next"))k", "pw|next"},
      {"CASE matches a later candidate", R"k((CASE "b" "a" (PRINT 1) "b" "c" (PRINT 2)))k", "2"},
      {"CASE with nothing fitting", R"k((CASE 5 "a" (PRINT 1)) (PRINT (TRACE)))k", "Nothing fitted "},
      {"CASE: several candidates share one action",
       R"k((CASE 2 1 2 (PRINT "one or two") 3 (PRINT "three")))k", "one or two"},
      {"CASE falls to ELSE", R"k((CASE 9 1 (PRINT "one") (ELSE (PRINT "other") (PRINT "!"))))k", "other!"},
      {"CASE compares kinds too", R"k((CASE 1 "1" (PRINT "s") 1.0 (PRINT "d") 1 (PRINT "i")))k", "i"},
      {"CASE on a double", R"k((CASE 2.5 2.5 (PRINT "d")))k", "d"},
      {"CASE: a candidate without an action", R"k((CASE 1 1) (PRINT (TRACE)))k", "No function "},
      {"CASE: a candidate that fails", R"k((CASE 1 nosuch (PRINT 1)) (PRINT (TRACE)))k", "Condition failed "},
      {"CASE with a failing key", R"k((SET) (CASE nosuch 1 (PRINT 1)) (PRINT "|" (TRACE) "|"))k",
       "||"},
      {"THEN gives its last result", R"k((PRINT (THEN 1 2 "three")))k", "three"},
      {"FAILS succeeds on a failure", R"k((PRINT (FAILS (FAILS 1))))k", "1"},
      {"FAILS fails on a success", R"k((SET) (PRINT (FAILS 1) "|" (TRACE) "|"))k", "<NIL>||"},
      {"PIPE fails", R"k((PIPE) (PRINT (TRACE)))k", "Pipe not supported in this version "},
      {"a failing form does not stop the file", R"k((SET) (PRINT "after"))k", "after"},
  });
}

TEST(Transcript, ExitNewAndIjump) {
  // The fourth and fifth fields are the expected standard error and exit code. EXIT with a string
  // ends with 0, and NEW naming a function that no library holds is fatal with -1.
  RunCases({
      {"EXIT ends with its code", R"k((PRINT "a") (EXIT 3) (PRINT "b"))k", "a", "", 3},
      {"EXIT with a string ends with 0", R"k((EXIT "7") (PRINT "b"))k", "", "", 0},
      {"EXIT with no argument", "(EXIT)", "", "", 0},
      {"EXIT with a negative code", "(EXIT -2)", "", "", -2},
      {"NEW drops every variable", R"k((SET v 1) (NEW "") (PRINT v (TRACE)))k", "<NIL>Undefined Variable "},
      {"NEW names a function that no library holds", R"k((NEW "start"))k", "",
       "Library/Function missing\n", -1},
      {"IJUMP goes to the top level, keeping variables",
       R"k((SET v 1) (PRINT "a" (IJUMP) "b") (PRINT v))k", "1"},
      {"IJUMP with a text", R"k((IJUMP "(X)") (PRINT "next"))k", "next"},
  });
}

TEST(Transcript, FatalErrors) {
  // A fatal error stops the run with code -1 and a message on standard error, and output already
  // printed stays, as "a" before READ shows. Compile errors stop the run before anything prints
  // and name the script t.kmv and the line.
  RunCases({
      {"READ", "(PRINT \"a\") (READ) (PRINT \"b\")", "a", "READ UNSUPPORTED\n", -1},
      {"LIST", "(LIST)", "", "LIST UNSUPPORTED\n", -1},
      {"EDIT", "(EDIT)", "", "minimorv: EDIT UNSUPPORTED\n", -1},
      {"MAKELIB", "(MAKELIB)", "", "MAKELIB UNSUPPORTED\n", -1},
      {"MOUSE", "(MOUSE)", "", "No Mouse available in this version\n", -1},
      {"TRACE with a level", "(TRACE 1)", "", "TRACE LEVELS UNSUPPORTED\n", -1},
      {"a script function that no library holds", "(PRINT (myfunc 1))", "",
       " Syntax Error: FUNCTION NOT FOUND{myfunc}\n", -1},
      {"a script that does not compile", "(PRINT \"a\")\n(PRINT", "",
       "t.kmv:2: missing \")\" for the form opened here\n", -1},
      {"a form that does not start with a name", "(1 2)", "",
       "t.kmv:1: a form must begin with a name, not a number\n", -1},
      {"bad hex in script text", "\n(PRINT 0x1G)", "", "t.kmv:2: Bad HEX number\n", -1},
      {"an index without its bracket", "(PRINT a[1)", "", "t.kmv:1: missing \"]\" after the index of a\n", -1},
  });
}

// Every keyword whose command comes with a later step ends the run naming
// itself: never a silent success.
TEST(Transcript, KeywordsOfLaterStepsEndTheRunNamingThemselves) {
  // Counts the keyword rows still bound to CmdNotYet and runs each one as a command between two
  // prints. Each must print the first "a", give its "not available" message and end with -1.
  int later = 0;
  for (int i = 1; i <= kKeywordCount; ++i) {
    if (kKeywordTable[i].command != CmdNotYet) continue;
    ++later;
    const std::string name = kKeywordTable[i].name;
    SCOPED_TRACE(name);
    const Transcript t = RunText("(PRINT \"a\") (" + name + " 1 \"x\") (PRINT \"b\")");
    EXPECT_EQ(t.out, "a");
    EXPECT_EQ(t.err, name + " not available in this version\n");
    EXPECT_EQ(t.code, -1);
  }
  // The count must be zero, so the loop body only runs if a row is bound to CmdNotYet again.
  EXPECT_EQ(later, 0);  // every keyword has its command now
}

TEST(Transcript, TraceShowsTheLastFailure) {
  // A TRACE with no argument sets no failure text itself, so a second TRACE shows the same text as
  // the first.
  RunCases({
      {"after a failure with no text", "(SET) (FAILS 1) (PRINT \"|\" (TRACE) \"|\")", "||"},
      {"after SET without arguments", "(SET) (PRINT (TRACE))", "No parameters "},
      {"# texts name the argument", "(SET s \"x\") (INC s) (PRINT (TRACE))", "Faulty Argument Number 1"},
      {"#0 reads Requires arguments: none made here, so the text stays",
       "(SET) (TRACE) (PRINT (TRACE))", "No parameters "},
  });
}

TEST(Transcript, Variables) {
  // SET of an element fills the elements before it with 0, and EXTENT gives the highest index, so
  // a[3] gives "000x" and 3. An index from a string or a double is converted, the double
  // truncated: t["2"] reads 12 and t[1.9] reads 11.
  RunCases({
      {"SET of an element fills the elements before it",
       R"k((SET a[3] "x") (PRINT a[0] a[1] a[2] a[3] "|" (EXTENT a)))k", "000x|3"},
      {"past the extent", R"k((SET a[3] "x") (PRINT a[4] (TRACE)))k", "<NIL>Out of range "},
      {"a negative index is past the extent", R"k((SET a[3] "x") (PRINT a[-1] (TRACE)))k", "<NIL>Out of range "},
      {"an index from a string or a double", R"k((SDIM t 10 11 12) (PRINT t["2"] t[1.9]))k", "1211"},
      {"an index that fails", R"k((SET a 1) (PRINT a[nosuch] (TRACE)))k", "<NIL>Bad Array INDEX "},
      {"an element of no variable", R"k((PRINT z[0] (TRACE)))k", "<NIL>Faulty Argument Number 1-No such variable"},
      {"an undefined name", R"k((PRINT zz (TRACE)))k", "<NIL>Undefined Variable "},
      {"names are case-sensitive", R"k((SET v 1) (SET V 2) (PRINT v V))k", "12"},
      {"SET gives the stored kind", R"k((PRINT (SET v 2.5) (SET w "s")))k", "2.5s"},
      {"SET replaces a string by a number and back", R"k((SET v "s") (SET v 4) (SET v "t") (PRINT v))k", "t"},
      {"SET of a value that fails", R"k((SET v nosuch) (PRINT (TRACE)))k", "Faulty Argument Number 1"},
      {"SET of a computed name", R"k((SET (THEN "name") 5) (PRINT name))k", "5"},
      {"SET of a computed name that is no string", R"k((SET (THEN 5) 1) (PRINT (TRACE)))k",
       "Faulty Argument Number 1 - bad evaluation"},
      {"SET of a number", R"k((SET 5 1) (PRINT (TRACE)))k", "Bad variable name "},
      {"SET of an element whose index fails", R"k((SET a[nosuch] 1) (PRINT (TRACE)))k", "Bad Index "},
  });
}

// One SET reaches as far as filling one element at a time does, and a step
// further is "Bad Index", in the main pool and in a call's frame, fresh or
// with elements in place; as a run with all the heap a program has
// (4,055,040 there) would, in a run given 64 pool blocks.
TEST(Transcript, Issue84_OneSetReachesWhatThePoolsHold) {
  // With 64 pool blocks the pools run out after some thousands of elements, so each fill run stays
  // short.
  const auto small_pools = [](ScriptRun& run) { run.pool_blocks = 64; };
  struct Row {
    const char* why;
    std::string open, close;  // around the growth, the same in every run
    // The reach each fill must pass; the by-reference row sets a lower one, 6800.
    int at_least = 7000;      // the fill's reach
  };
  const Row kRows[] = {
      {"a global, fresh", "(SET i 0) (SET x 0) ", ""},
      {"a global with elements", "(SET i 0) (SET x[500] 1) ", ""},
      {"a local", "(FUNCTION (f) (SET i 0) (SET x 0) ", ") (f)"},
      // In a side pool of f's call, beside the frame pool's block of calls.
      {"a caller's local, through a by-reference parameter", "(FUNCTION (g &x) (SET i 0) ",
       ") (FUNCTION (f) (SET x 0) (g x)) (f)", 6800},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.why);
    // The last index that one SET at a time stores before the pools run out.
    const Transcript fill =
        RunText(row.open + "(WHILE 1 (SET x[i] 0) (PRINT i \"\n\") (INC i))" + row.close, {}, small_pools);
    ASSERT_EQ(fill.err, "No more memory left\n");
    // The output ends with a line feed, so the search starts before it and finds the one before
    // the last index. For "...7122\n7123\n", atoi reads 7123, the last index stored, since PRINT
    // runs only after its SET succeeds.
    const size_t last_line = fill.out.rfind('\n', fill.out.size() - 2);
    const int reach = std::atoi(fill.out.c_str() + (last_line == std::string::npos ? 0 : last_line + 1));
    ASSERT_GT(reach, row.at_least);
    // Each call runs a fresh program that stores x[n] with one SET, then prints the failure text,
    // a bar and the extent.
    auto set = [&](int n) {
      const std::string k = std::to_string(n);
      return RunText(row.open + "(SET x[" + k + "] 5) (PRINT (TRACE) \"|\" (EXTENT x))" + row.close, {},
                     small_pools).out;
    };
    // At the fill's reach one SET succeeds: the failure text is empty and the extent is the index
    // itself.
    EXPECT_EQ(set(reach), "|" + std::to_string(reach));
    // One index further, the SET fails with "Bad Index". Only that prefix and the bar are
    // compared.
    EXPECT_EQ(set(reach + 1).substr(0, 11), "Bad Index |");
  }
}

// A server session can end inside a call (the client goes away, EXIT): the
// run-time is then at the top level, with no call and no frame of the
// session left, and what runs next on it reads and calls as at the start.
TEST(Transcript, Issue84_ASessionEndedInsideACallLeavesNoCallBehind) {
  ScopedDatabaseDirectory no_libraries;
  char* buf = nullptr;
  size_t len = 0;
  // open_memstream gathers the error stream and the console output into one growing buffer; buf
  // and len are complete only after fclose.
  std::FILE* out = open_memstream(&buf, &len);
  RunOptions options;
  // In server mode, the EXIT inside the program comes out of RunTopLevel as the SessionEnded
  // exception the test expects.
  options.server_mode = true;
  options.error_stream = out;
  Runtime rt(options);
  StreamConsole console(out, stdin);
  rt.console().set_server_row(console.Driver());
  // Compiles a script into the run-time's program pool and reports the compile error's message if
  // it fails.
  auto forms = [&rt](const std::string& text) {
    ValueNode* compiled = nullptr;
    CompileError error;
    EXPECT_TRUE(CompileScript(text, rt.store().program_pool(), &compiled, &error)) << error.message;
    return compiled;
  };
  // serve calls sink with the result of leave. leave grows serve's array through a by-reference
  // parameter, makes a local string and then EXITs, so the session ends two calls deep with both
  // frames open.
  EXPECT_THROW(rt.RunTopLevel(forms(R"k(
      (FUNCTION (sink ?a) 1)
      (FUNCTION (leave &a) (SET a[40] "grown") (SET mine "a local string") (EXIT))
      (FUNCTION (serve) (SET arr 0) (sink (leave arr)) (PRINT "never"))
      (serve))k"), out),
               SessionEnded);
  // After the exception the run-time is back at the top level: no call depth, no function and no
  // frame.
  EXPECT_EQ(rt.call_depth(), 0);
  EXPECT_FALSE(rt.in_function());
  EXPECT_EQ(rt.store().top_frame(), nullptr);
  // A second program on the same run-time must define, call and print as at the start: twice gives
  // 2 × 2 = 4, n stays 2, and the code is 0.
  EXPECT_EQ(rt.RunTopLevel(forms(R"k((SET n 2) (FUNCTION (twice k) (SET l[5] (MUL k 2)) l[5])
                                     (PRINT (twice n) " " n))k"),
                           out),
            0);
  // fclose flushes the stream, after which buf holds all the output and must be released with
  // free.
  std::fclose(out);
  EXPECT_EQ(std::string(buf, len), "4 2");
  std::free(buf);
}

// harden-3: an index below zero, or past what the pools can hold, used to walk
// toward four billion elements until "No more memory left" ended the run
// (and a one-session server with it). It fails the command at once.
TEST(Transcript, Harden3_AbsurdElementIndexesFailAtOnce) {
  // Negative indexes, and indexes past what the pools can hold, fail the command with "Bad Index"
  // and leave the extent as it was. A literal negative index creates no variable, so FAILS y
  // succeeds. 200000 still fits, printing extent 200000, then 0 and 5. INC truncates a double
  // amount, so 1 + 2 = 3. It reads a leading number from a string, so "4x" adds 4, and it wraps at
  // 32 bits.
  RunCases({
      {"a negative index from a variable",
       R"k((SET x[2] 1) (SET i -1) (SET x[i] 5) (PRINT (TRACE) (EXTENT x) "|next"))k", "Bad Index 2|next"},
      {"a negative literal index leaves no variable behind",
       R"k((SET y[-1] 5) (PRINT (TRACE) (FAILS y)))k", "Bad Index 1"},
      {"a negative index from a double or a string",
       R"k((SET x[-1.5] 5) (PRINT (TRACE)) (SET x["-3"] 5) (PRINT (TRACE)))k", "Bad Index Bad Index "},
      {"a double past 32 bits", R"k((SET x[1e12] 5) (PRINT (TRACE)))k", "Bad Index "},
      {"the largest index", R"k((SET x[2147483647] 5) (PRINT (TRACE) (EXTENT x)))k", "Bad Index 0"},
      {"past what the pools hold", R"k((SET x[100000000] 5) (PRINT (TRACE) (EXTENT x)))k", "Bad Index 0"},
      {"INC and DEC of a negative element",
       R"k((SET x 1) (INC x[-1]) (PRINT (TRACE)) (DEC x[-2147483648]) (PRINT (TRACE) x))k",
       "Bad Index Bad Index 1"},
      {"a large index that fits", R"k((SET x[200000] 5) (PRINT (EXTENT x) x[199999] x[200000]))k", "20000005"},
      {"STATIC makes a variable once", R"k((SET) (STATIC c 0) (PRINT (STATIC c 1) "|" (TRACE) "|" c))k",
       "<NIL>||0"},
      {"SDIM fills three kinds", R"k((SDIM tbl 1 "two" 3.0) (PRINT (EXTENT tbl) tbl[0] tbl[1] tbl[2]))k", "21two3"},
      {"SDIM of an existing name", R"k((SET tbl 1) (SDIM tbl 1) (PRINT (TRACE)))k", "SDIM already initialised "},
      {"SDIM without values", R"k((SDIM tbl) (PRINT (TRACE)))k", "Nothing to DIMENSION "},
      {"SDIM of a string", R"k((SDIM "tbl" 1) (PRINT (TRACE)))k", "Bad variable name "},
      {"SDIM keeps what it stored before a failing value",
       R"k((SDIM t 1 nosuch 3) (PRINT (TRACE) (EXTENT t) t[0] t[1] (TRACE)))k",
       "Faulty Argument Number 111<NIL>NIL variable "},
      {"INC of a string", R"k((SET s "a") (INC s) (PRINT (TRACE)))k", "Faulty Argument Number 1"},
      {"INC truncates the amount for an integer", R"k((SET i 1) (PRINT (INC i 2.7) i))k", "33"},
      {"INC and DEC of a double", R"k((SET d 1.5) (INC d) (DEC d 0.25) (PRINT d))k", "2.25"},
      {"INC by a string amount", R"k((SET i 1) (INC i "4x") (PRINT i))k", "5"},
      {"DEC by default one", R"k((SET i 1) (DEC i) (DEC i) (PRINT i))k", "-1"},
      {"INC wraps at 32 bits", R"k((SET i 2147483647) (INC i) (PRINT i))k", "-2147483648"},
      {"INC of an element", R"k((SET a[2] 5) (INC a[2]) (PRINT a[2] a[1]))k", "60"},
      {"INC with a failing amount", R"k((SET i 1) (INC i nosuch) (PRINT (TRACE)))k", "Faulty Argument Number 2"},
      {"INC of no variable", R"k((INC nosuch) (PRINT (TRACE)))k", "No such variable "},
      {"RESET shrinks to one element",
       R"k((SET r[2] 5) (RESET r 7) (PRINT (EXTENT r) r[0] r[2] (TRACE)))k", "07<NIL>Out of range "},
      {"RESET without a name", R"k((RESET) (PRINT (TRACE)))k", "No variable "},
      {"RESET of a string", R"k((RESET "r" 1) (PRINT (TRACE)))k", "Faulty Argument Number 1 Type mismatch"},
      {"RESET of no variable", R"k((RESET r 1) (PRINT (TRACE)))k", "Can't reset - no variable "},
      {"EXTENT of no variable", R"k((EXTENT q) (PRINT (TRACE)))k", "No such variable "},
      {"EXTENT of a string", R"k((EXTENT "q") (PRINT (TRACE)))k", "Faulty Argument Number 1"},
  });
}

TEST(Transcript, SpecialNames) {
  // Each ScopedEnv sets, clears or fills one environment variable for the test's scope, so the %%
  // names read known values.
  ktest::ScopedEnv set("KMORV_TEST_SET", "value");
  ktest::ScopedEnv unset("KMORV_TEST_UNSET", nullptr);
  ktest::ScopedEnv long_value("KMORV_TEST_LONG", std::string(300, 'v'));
  // The second argument gives the scripts' own arguments, read as %1 and %2. %+ steps through them
  // from after the last one named, and fails past the end.
  RunCases(
      {
          {"arguments by number", "(PRINT %2 %1)", "twoone"},
          {"%0 is no argument", "(PRINT %0 (TRACE))", "<NIL>bad %arg "},
          {"past the last argument", "(PRINT %3 (TRACE))", "<NIL>bad %arg "},
          {"%+ walks the arguments", "(PRINT %+ %+ %+ (TRACE))", "onetwo<NIL>bad %arg "},
          {"%+ goes on after the last one named", "(PRINT %1 %+)", "onetwo"},
          {"an environment variable", "(PRINT %%KMORV_TEST_SET)", "value"},
          {"an environment variable keeps its first 199 characters", "(PRINT %%KMORV_TEST_LONG)",
           std::string(199, 'v')},
          {"an unset environment variable fails", "(SET) (PRINT %%KMORV_TEST_UNSET \"|\" (TRACE) \"|\")",
           "<NIL>||"},
          {"run-time facts", "(PRINT %S %M %W %X %Y)", "WINDOWS1100"},
          {"names that fail", "(PRINT %F %R %U)", "<NIL><NIL><NIL>"},
          {"%B counts whole blocks", "(SET b %B) (IF (FAILS (CASE b 0 (THEN 1))) (PRINT \"nonzero\"))", "nonzero"},
      },
      {"one", "two"});
}

TEST(Transcript, Printing) {
  // PRINT writes values side by side, doubles in %g form, and reads "@" markup in strings: "@@"
  // prints "@" and other commands print nothing. A carriage return is dropped, and the text ends
  // early at eight semicolons, at a trailing "@" or at an include with no closing bracket.
  RunCases({
      {"values side by side", R"k((PRINT "a" 1 2.5))k", "a12.5"},
      {"a failing value prints <NIL> and fails",
       R"k((IF (PRINT (FAILS 1)) 0 (PRINT "|failed")))k", "<NIL>|failed"},
      {"? prints too", R"k((? "q" -3))k", "q-3"},
      {"%g forms", R"k((PRINT 1e20 " " 0.1 " " 0.333333333 " " 100000.0 " " 1000000.0))k",
       "1e+20 0.1 0.333333 100000 1e+06"},
      {"EPRINT goes to standard error", R"k((EPRINT "e" 1) (PRINT "o"))k", "o", "e1"},
      {"markup: @@ shows @", R"k((PRINT "a@@b"))k", "a@b"},
      {"markup: other commands show nothing", R"k((PRINT "@3>x@<@*@;5^y@C"))k", "xy"},
      {"CR is dropped, LF ends lines", "(PRINT \"a\\r\\nb\\n\")", "a\nb\n"},
      {"eight semicolons end the text", R"k((PRINT "a@1;2;3;4;5;6;7;8;xb") (PRINT "c"))k", "ac"},
      {"a text ending after @", R"k((PRINT "a@") (PRINT "b"))k", "ab"},
      {"an include without its bracket ends the text", R"k((PRINT "a@[name") (PRINT "b"))k", "ab"},
      {"an include of no file adds nothing", R"k((PRINT "a@[/nonexistent/file]b"))k", "ab"},
  });
}

TEST(Transcript, IncludesAFileThroughMarkup) {
  ktest::TempDir dir;
  // The expected text shows the form feed printed as a line feed, the carriage return dropped, and
  // nothing from the 0xff byte on.
  const std::string path = dir.Write("inc.txt", std::string("one\ftwo\r\n\xffgone"));
  const Transcript t = RunText("(PRINT \"<@[" + path + "]>\")");
  EXPECT_EQ(t.out, "<one\ntwo\n>");
}

TEST(Transcript, PrintsDoublesWithoutTheLocale) {
  // setlocale changes the whole process, so it is put back to "C" right after the run, before the
  // check.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE.UTF-8 locale";
  const Transcript t = RunText("(PRINT 2.5)");
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(t.out, "2.5");
}

// Strings are never cut to a fixed result area: through a literal, a
// variable, an element, RETURN's cell and the print buffer.
TEST(Transcript, Issue48_LongStringsPassWhole) {
  const std::string s300(300, 'x');
  // 700 characters pass the print buffer. The two halves differ, so a lost or repeated piece would
  // show.
  const std::string s700 = std::string(350, 'a') + std::string(350, 'b');
  // Strings pass whole everywhere except a CASE key, which keeps its first 200 characters, so a
  // 300-character key equals a 200-character candidate.
  RunCases({
      {"a literal", "(PRINT \"" + s300 + "\")", s300},
      {"a variable", "(SET v \"" + s300 + "\") (PRINT v)", s300},
      {"an element", "(SET v[2] \"" + s300 + "\") (PRINT v[2])", s300},
      {"past the print buffer", "(PRINT \"" + s700 + "\" \"|\")", s700 + "|"},
      {"a CASE key keeps its first 200 characters",
       "(CASE \"" + s300 + "\" \"" + std::string(200, 'x') + "\" (PRINT \"cut\") (ELSE (PRINT \"whole\")))",
       "cut"},
  });
}

// The program itself: exit codes as the shell sees them.
TEST(KmorvRun, ExitCodesAndArguments) {
  // Runs the built kmorv-run program through the shell, with standard output redirected to a file
  // and standard error discarded.
  ktest::TempDir dir;
  struct Case {
    const char* why;
    const char* script;
    const char* args;
    const char* out;
    int code;
  };
  // The args text is appended right after the script path, so each non-empty one starts with a
  // space. Exit codes are the low 8 bits the shell sees, so EXIT -1 and the fatal errors read 255.
  const Case kCases[] = {
      {"normal end", "(PRINT %1 \"\\n\")", " hello", "hello\n", 0},
      {"EXIT's code", "(EXIT 3)", "", "", 3},
      {"a fatal error", "(READ)", "", "", 255},
      {"a text that does not compile", "(PRINT", "", "", 255},
      {"EXIT -1", "(EXIT -1)", "", "", 255},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    const std::string script = dir.Write("s.kmv", c.script);
    const std::string out = dir.Join("out.txt");
    const std::string command = std::string(KMORV_RUN_PATH) + " " + script + c.args + " >" + out + " 2>/dev/null";
    const int status = std::system(command.c_str());
    // ASSERT ends the case's checks unless the program exited normally, since WEXITSTATUS only
    // means something then.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.code);
    EXPECT_EQ(ktest::ReadFile(out), c.out);
  }
}

}  // namespace
}  // namespace kmorv
