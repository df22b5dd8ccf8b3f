// String, array and MATCHES commands as kmorv-run transcripts.
#include <gtest/gtest.h>

#include <string>

#include "ktest/comma_locale.h"
#include "tests/run_text.h"

namespace kmorv {
namespace {

// The leading (SET) leaves "No parameters " as the last failure text. An empty TRACE afterwards
// therefore proves the command's own failure replaced it with an empty text.
TEST(Strings, Access) {
  // MIDS takes a 0-based start and a length: (MIDS "abcdef" 2 3) gives "cde", and a start equal to
  // the length gives "". A length past the end is clipped, so 4 9 gives "ef". VALS reads a byte as
  // a signed char, so 0xE9 gives 233 - 256 = -23. ASCII 321 prints the same character as 65, which
  // is 256 below it.
  RunCases({
      {"MIDS", R"k((PRINT (MIDS "abcdef" 2 3) "|" (MIDS "abc" 3 1) "|" (MIDS "abcdef" 4 9)))k", "cde||ef"},
      {"MIDS past the end", R"k((SET) (PRINT (MIDS "abc" 4 1) "|" (TRACE) "|"))k", "<NIL>||"},
      {"MIDS arguments", R"k((PRINT (MIDS "abc") (TRACE) (MIDS "abc" "1" 1) (TRACE) (MIDS "abc" 1) (TRACE) (MIDS "abc" 1 "x") (TRACE)))k",
       "<NIL>Faulty Argument Number 1<NIL>Faulty Argument Number 2<NIL>Faulty Argument Number 3"
       "<NIL>Faulty Argument Number 4"},
      {"MIDS takes the first 198 characters", "(PRINT (MIDS \"" + std::string(198, 'a') + "b\" 197 5))", "a"},
      {"not a string", R"k((PRINT (LENS 1) (TRACE)))k", "<NIL>Arg #1 "},
      {"LENS", R"k((PRINT (LENS "") (LENS "abc")))k", "03"},
      {"LOCS", R"k((PRINT (LOCS "abc" "c") (LOCS "abc" 98)))k", "21"},
      {"LOCS not found", R"k((SET) (PRINT (LOCS "abc" 120) "|" (TRACE) "|"))k", "<NIL>||"},
      {"LOCS arguments", R"k((PRINT (LOCS "abc") (TRACE) (LOCS "abc" 1.5) (TRACE)))k",
       "<NIL>Faulty Argument Number 1<NIL>Faulty Argument Number 2"},
      {"VALS", "(PRINT (VALS \"a\" 0) \"|\" (VALS \"\xE9\" 0))", "97|-23"},
      {"VALS out of range", R"k((PRINT (VALS "a" 1) (TRACE) (VALS "a" -1) (TRACE)))k",
       "<NIL>Off limits <NIL>Off limits "},
      {"ASCII", R"k((PRINT (ASCII "xyz") (ASCII 65) (ASCII 321) "|" (ASCII 0) "|" (ASCII 1.5) (TRACE)))k",
       "xAA||<NIL>Faulty Argument Number 1"},
  });
}

// A negative start or length read outside the string.
TEST(Strings, Issue49_MidsWithANegativeStartOrLengthFails) {
  // Both cases fail with an empty failure text rather than returning any part of the string.
  RunCases({
      {"negative start", R"k((SET) (PRINT (MIDS "abc" -1 2) "|" (TRACE) "|"))k", "<NIL>||"},
      {"negative length", R"k((SET) (PRINT (MIDS "abc" 1 -2) "|" (TRACE) "|"))k", "<NIL>||"},
  });
}

TEST(Strings, FormatSubstrResize) {
  // FORMAT converts a string value to a double, so "2" prints as 2.000000e+00. RESIZE pads with
  // spaces or cuts to the length, and with two strings joins them first, so "ab" "cd" 3 gives
  // "abc". A numeric length over 200 is capped at 200, while a joined text of 150 + 51 = 201
  // characters fails with "Too big".
  RunCases({
      {"FORMAT", R"k((PRINT "[" (FORMAT "%8.3f" 3.14159) "]" (FORMAT "%e" "2") "|" (FORMAT "%g%%" 50)))k",
       "[   3.142]2.000000e+00|50%"},
      {"FORMAT of a failure", R"k((PRINT (FORMAT "%f" nosuch) (TRACE)))k", "<NIL>Faulty Argument Number 2"},
      {"SUBSTR in place", R"k((SET s "abc") (SUBSTR s 85) (PRINT s "|" (SUBSTR "ABC" 108)))k", "ABC|abc"},
      {"SUBSTR of an element in place", R"k((SET a[1] "xy") (SUBSTR a[1] 117) (PRINT a[1]))k", "XY"},
      {"SUBSTR replaces one character", R"k((PRINT (SUBSTR "a-b-c" 45 43)))k", "a+b+c"},
      {"SUBSTR blanks", "(PRINT (SUBSTR \"a(b)\") \"|\" (SUBSTR \"'q\\\"\\t\"))", "a{b}| q  "},
      {"SUBSTR with an unknown code", R"k((PRINT (SUBSTR "a" 1) (TRACE)))k", "<NIL>Faulty Argument Number 2"},
      {"RESIZE", R"k((PRINT "[" (RESIZE "ab" 5) "]" (RESIZE "abc" 1) "|" (RESIZE "ab" "cd" 3)))k", "[ab   ]a|abc"},
      {"RESIZE of a variable in place", R"k((SET v "ab") (RESIZE v "cd") (PRINT v))k", "abcd"},
      {"RESIZE errors",
       "(SET n 1) (PRINT (RESIZE nosuch 1) (TRACE) (RESIZE n 1) (TRACE) (RESIZE \"a\" -1) (TRACE) (RESIZE \"a\" 1.5) "
       "(TRACE) (RESIZE \"" + std::string(150, 'a') + "\" \"" + std::string(51, 'b') + "\") (TRACE))",
       "<NIL>No variable <NIL>Type mismatch <NIL>-Ve resize <NIL>One of parameters <NIL>Too big "},
      {"RESIZE caps at 200", R"k((PRINT (LENS (RESIZE "a" 500))))k", "200"},
  });
}

// A template with "%s" or "%n" read or wrote memory that was never passed.
TEST(Strings, Issue49_FormatAcceptsOneFloatingConversionOnly) {
  struct Row {
    const char* templ;
    const char* out;
  };
  // Only a template with exactly one floating conversion passes. Flags, a width, a precision and
  // an l modifier are allowed, and "%%" prints "%". A "*" width or precision, L, integer and
  // string conversions, no conversion, two conversions or a bare "%" all fail. A width of 500
  // fails where 99 is accepted.
  const Row kRows[] = {
      {"%s", "<NIL>Faulty Argument Number 1"},
      {"%n", "<NIL>Faulty Argument Number 1"},
      {"%d", "<NIL>Faulty Argument Number 1"},
      {"%f %f", "<NIL>Faulty Argument Number 1"},
      {"no conversion", "<NIL>Faulty Argument Number 1"},
      {"%*f", "<NIL>Faulty Argument Number 1"},
      {"%.*f", "<NIL>Faulty Argument Number 1"},
      {"%500f", "<NIL>Faulty Argument Number 1"},
      {"%Lf", "<NIL>Faulty Argument Number 1"},
      {"%", "<NIL>Faulty Argument Number 1"},
      {"%-+08.2f", "+1.50   "},
      {"%lf", "1.500000"},
      {"%%%.1f%%", "%1.5%"},
      {"%99.0f", nullptr},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.templ);
    const Transcript t = RunText(std::string("(PRINT (FORMAT \"") + row.templ + "\" 1.5) (TRACE))");
    // A null row checks only the length: a field of width 99 prints 99 characters.
    if (row.out == nullptr) {
      EXPECT_EQ(t.out.size(), 99u);
    } else {
      EXPECT_EQ(t.out, row.out);
    }
    // Code 0 shows that a rejected template is an ordinary command failure, not the end of the
    // run.
    EXPECT_EQ(t.code, 0);
  }
}

TEST(Strings, FormatIgnoresACommaLocale) {
  // CommaLocale switches to a locale with a decimal comma for the test's scope; FORMAT must still
  // print a point.
  ktest::CommaLocale comma;
  if (!comma.active()) GTEST_SKIP() << "no comma locale installed";
  RunCases({{"FORMAT", R"k((PRINT (FORMAT "%.2f" 2.5)))k", "2.50"}});
}

TEST(Strings, Matches) {
  // A plain pattern finds a substring and gives the text from it on, and "^" asks for a prefix.
  // "!" marks a regular expression, whose match gives the whole text. "!" alone reuses the last
  // compiled expression, and a failed compile forgets it. A plain miss leaves the previous failure
  // text in place.
  RunCases({
      {"a substring", R"k((PRINT (MATCHES "b" "abc")))k", "bc"},
      {"a prefix", R"k((PRINT (MATCHES "^ab" "abc")))k", "abc"},
      {"an empty pattern", R"k((PRINT (MATCHES "" "abc")))k", "abc"},
      {"no prefix keeps the text", R"k((FAILS 1) (SET) (PRINT (MATCHES "^b" "abc") (TRACE)))k", "<NIL>No parameters "},
      {"no substring keeps the text", R"k((SET) (PRINT (MATCHES "z" "abc") (TRACE)))k", "<NIL>No parameters "},
      {"an expression", R"k((PRINT (MATCHES "!a.c$" "xabc")))k", "xabc"},
      {"no match", R"k((PRINT (MATCHES "!^b" "abc") (TRACE)))k", "<NIL>NO regular Match "},
      {"a compile error", R"k((PRINT (MATCHES "![a" "x") (TRACE)))k", "<NIL>missing ] "},
      {"the last expression again", R"k((MATCHES "!^a" "a") (PRINT (MATCHES "!" "ab") (MATCHES "!" "b") (TRACE)))k",
       "ab<NIL>NO regular Match "},
      {"no last expression", R"k((PRINT (MATCHES "!" "ab") (TRACE)))k", "<NIL>No previous regular expression "},
      {"a failed compile forgets the last expression",
       R"k((MATCHES "!a" "a") (MATCHES "!\\(" "a") (PRINT (MATCHES "!" "a") (TRACE)))k",
       "<NIL>No previous regular expression "},
      {"arguments", R"k((PRINT (MATCHES 1 "a") (TRACE) (MATCHES "a" 1) (TRACE)))k",
       "<NIL>Faulty Argument Number 1<NIL>Faulty Argument Number 2"},
  });
}

TEST(Arrays, InlistAndSort) {
  // INLIST gives the index of an element of the same kind, so 2 finds index 3, not the string "2"
  // at index 1. SORT with a group size sorts whole groups by their first element, so six elements
  // in groups of 4 are badly grouped. Mixed kinds are compared after conversion, giving 2.5, 9,
  // 10.
  RunCases({
      {"INLIST", R"k((SDIM a 1 "2" 3.0 2) (PRINT (INLIST a 2) (INLIST a "2") (INLIST a 3.0)))k", "312"},
      {"INLIST misses", R"k((SDIM a 1 2) (PRINT (INLIST a 3) (TRACE) (INLIST nosuch 1) (TRACE) (INLIST a nosuch) (TRACE)))k",
       "<NIL>Not Inlist <NIL>No variable <NIL>Faulty Argument Number 2"},
      {"RSORT", R"k((SDIM a 1 3 2) (RSORT a) (PRINT a[0] a[1] a[2]))k", "321"},
      {"SORT", R"k((SDIM a 5 1 4 2 3) (PRINT (SORT a) ":" a[0] a[1] a[2] a[3] a[4]))k", "1:12345"},
      {"LSORT by length first", R"k((SDIM a "bb" "a" "ccc") (LSORT a) (PRINT a[0] "," a[1] "," a[2]))k", "a,bb,ccc"},
      {"SORT of strings", R"k((SDIM a "bb" "a" "ccc" "b") (SORT a) (PRINT a[0] "," a[1] "," a[2] "," a[3]))k",
       "a,b,bb,ccc"},
      {"groups stay together",
       R"k((SDIM a 3 "c" 1 "a" 2 "b") (SORT a 2) (PRINT a[0] a[1] a[2] a[3] a[4] a[5]))k", "1a2b3c"},
      {"badly grouped", R"k((SDIM a 3 "c" 1 "a" 2 "b") (PRINT (SORT a 4) (TRACE)))k", "<NIL>Array badly grouped "},
      {"mixed kinds compare by conversion", R"k((SDIM a "10" 9 2.5) (SORT a) (PRINT a[0] "," a[1] "," a[2]))k",
       "2.5,9,10"},
      {"an element without a value", R"k((SDIM b 1 nosuch) (PRINT (EXTENT b) (SORT b) (TRACE)))k",
       "1<NIL>Bad variable in list "},
      {"the chain beyond the extent is kept",
       R"k((SET a[3] 9) (SET a[0] 5) (SET a[1] 4) (SET a[2] 3) (RESET a) (SET a 8) (SORT a) (SET a[1] 0) (PRINT a[0]))k",
       "8"},
      {"errors", R"k((SDIM a 1 2) (PRINT (SORT nosuch) (TRACE) (SORT a "2") (TRACE) (SORT a 0) (TRACE)))k",
       "<NIL>No such variable <NIL>Faulty Argument Number 2<NIL>Faulty Argument Number 2 = 0??"},
  });
}

}  // namespace
}  // namespace kmorv
