// The block body's tokens: text in, the token list or the error with its
// position out. Positions are the look-ahead's: line from 1, column from 1,
// a line end at the line's length plus one.
#include <gtest/gtest.h>
#include "ktest/comma_locale.h"

#include <clocale>
#include <string>

#include "error_text.h"
#include "parser.h"

namespace kxodbc {
namespace {

// Turns one token into the short tag the expected strings use: a variable as "$" and its name, a
// string in single quotes with its text as read, an integer as "i" and its decimal value, and a
// real as "r" and its "%g" form.
std::string Describe(const TokenValue& t) {
  switch (t.kind) {
    case Token::kEndOfFile: return "eof";
    case Token::kEndOfLine: return "eol";
    case Token::kVariable: return "$" + t.text;
    case Token::kString: return "'" + t.text + "'";
    case Token::kInteger: return "i" + std::to_string(t.integer);
    case Token::kReal: {
      char buffer[64];
      // "%g" keeps six significant digits, so 4.25 prints as r4.25 but 99999999999.5 prints as
      // r1e+11.
      std::snprintf(buffer, sizeof buffer, "r%g", t.real);
      return buffer;
    }
    case Token::kPlus: return "+";
    case Token::kMinus: return "-";
    case Token::kTimes: return "*";
    case Token::kDivide: return "/";
    case Token::kComma: return ",";
    case Token::kColon: return ":";
    case Token::kOpenBracket: return "[";
    case Token::kCloseBracket: return "]";
    case Token::kEquals: return "=";
    case Token::kNotEqual: return "!=";
    case Token::kLess: return "<";
    case Token::kGreater: return ">";
    case Token::kLessEqual: return "<=";
    case Token::kGreaterEqual: return ">=";
    case Token::kEndOfBlock: return "end-block";
    case Token::kStrayBrace: return "{";
    case Token::kNull: return "NULL";
    case Token::kSqlStart: return "sql";
  }
  return "?";
}

// All tokens up to the end of the file or the block, or the error as
// "error <code> at <line>:<column>".
std::string Tokens(const std::string& text) {
  Reader reader(text);
  std::string out;
  // The cap of 1000 tokens turns a reader that never reaches an end into a trailing "..." instead
  // of a hang.
  for (int n = 0; n < 1000; ++n) {
    TokenValue token;
    OD_Error error{};
    // On failure the tokens read so far stay in front, so "1 #" gives "i1 error 7 at 1:3".
    if (!reader.NextToken(&token, &error)) {
      return out + "error " + std::to_string(error.code) + " at " + std::to_string(error.line) +
             ":" + std::to_string(error.column);
    }
    out += Describe(token);
    // Both ends stop the run; the end-block token is the last one read, even when more text
    // follows it.
    if (token.kind == Token::kEndOfFile || token.kind == Token::kEndOfBlock) return out;
    // The blank is added only when another token follows, so the result never ends in a space.
    out += " ";
    // The SQL text after its starting letter is no tokens, so the rest of its line is skipped raw.
    // The line end itself is still read next, which is why "1:INSERT x\nSELECT y" gives "i1 : sql
    // eol sql".
    if (token.kind == Token::kSqlStart) reader.SkipRestOfLine();
  }
  return out + "...";
}

TEST(Tokens, EveryTokenOfTheTable) {
  struct Case {
    const char* why;
    const char* text;
    const char* want;
  };
  // Cases sit on each side of a limit: a name of 51 characters and the integer 2147483647 pass
  // here, while 52 characters and 2147483648 fail in the limits test below.
  const Case kCases[] = {
      {"blanks and tabs separate", " \t$a\t=  1", "$a = i1 eof"},
      {"variable names keep case, digits and _", "$Ab_9x", "$Ab_9x eof"},
      {"name of 51 characters",
       "$a23456789012345678901234567890123456789012345678901",
       "$a23456789012345678901234567890123456789012345678901 eof"},
      {"string literal", "'a b'", "'a b' eof"},
      {"backslash quote holds the quote", R"('it\'s')", "'it's' eof"},
      {"backslash backslash", R"('a\\b')", R"('a\b' eof)"},
      {"escaped line end is text", "'a\\\nb'", "'a\nb' eof"},
      {"backquote in a literal is text", "'a`b'", "'a`b' eof"},
      {"backquote starts a comment", "$a `note $b\n1", "$a eol i1 eof"},
      {"integer", "42", "i42 eof"},
      {"real", "4.25", "r4.25 eof"},
      {"real without integer part", ".5", "r0.5 eof"},
      {"negative number", "-7 -.5", "i-7 r-0.5 eof"},
      {"minus before blank is an operator", "1 - 2", "i1 - i2 eof"},
      {"minus before tab or line end", "-\t-\n", "- - eol eof"},
      {"minus before anything else reads as 0", "-$a", "i0 $a eof"},
      {"smallest integer", "-2147483648", "i-2147483648 eof"},
      {"largest integer", "2147483647", "i2147483647 eof"},
      {"operators", "+ * /", "+ * / eof"},
      {"punctuation", ", : [ ] =", ", : [ ] = eof"},
      {"comparisons", "$a != <= >= < > =", "$a != <= >= < > = eof"},
      {"comparisons without blanks", "$a<=1", "$a <= i1 eof"},
      {"NULL", "NULL", "NULL eof"},
      {"SQL starts at I, S or U", "1:INSERT x\nSELECT y\nUPDATE z",
       "i1 : sql eol sql eol sql eof"},
      {"< first on a line ends the block", "1\n  <next>", "i1 eol end-block"},
      {"{ first on a line ends the block", "\t{X}", "end-block"},
      {"{ elsewhere is a stray brace", "$a {", "$a { eof"},
      {"CR LF is one line end", "1\r\n2", "i1 eol i2 eof"},
      {"open literal at the end of the file ends it", "'abc", "eof"},
      {"escape at the end of the file ends it", "'abc\\", "eof"},
      {"final minus ends the file", "1 -", "i1 eof"},
      {"trailing end-of-file mark dropped", "1\x1a", "i1 eof"},
  };
  for (const Case& c : kCases) {
    // The case's why is attached to any failure, since one test runs the whole table.
    SCOPED_TRACE(c.why);
    EXPECT_EQ(Tokens(c.text), c.want);
  }
}

TEST(Tokens, ErrorsCarryTheLookAheadPosition) {
  struct Case {
    const char* why;
    std::string text;
    const char* want;
  };
  // Positions follow the look-ahead. In "!x" the error points at the x, column 2. A literal cut at
  // the end of "$a = 'abc" points at the line end, the line's length 9 plus one. In the literal of
  // 1000 characters the quote is column 1 and the thousandth a is column 1001, where the error
  // points.
  const Case kCases[] = {
      {"unknown character", "1 #", "i1 error 7 at 1:3"},
      {"lone CR is an unknown token", "1\r2", "i1 error 7 at 1:2"},
      {"letter that starts nothing", "\nx", "eol error 7 at 2:1"},
      {"! without =", "!x", "error 7 at 1:2"},
      {"N not followed by ULL", "NUL", "error 7 at 1:4"},
      {"lower-case null", "null", "error 7 at 1:1"},
      {"$ without a letter", "$_a", "error 9 at 1:2"},
      {"$ before a digit", "$1", "error 9 at 1:2"},
      {"literal cut by a line end", "$a = 'abc\nx", "$a = error 5 at 1:10"},
      {"literal cut by CR LF", "'ab\r\n", "error 5 at 1:4"},
      {"dot without a digit", "5.", "error 15 at 1:3"},
      {"dot before a letter", "5.x", "error 15 at 1:3"},
      {"literal of 1000 characters", "'" + std::string(1000, 'a') + "'",
       "error 20 at 1:1001"},
      {"NUL byte", std::string("1 \0", 3), "i1 error 7 at 1:3"},
      {"NUL in a literal", std::string("'a\0'", 4), "error 7 at 1:3"},
      {"binary junk", "\x80\xff", "error 7 at 1:1"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(Tokens(c.text), c.want);
  }
}

// Qt sets the process locale from the environment; a German desktop must
// still read "4.25" as four and a quarter.
TEST(Tokens, RealsIgnoreACommaLocale) {
  // The reads are done inside the block where the comma locale is in force; the checks run after
  // it ends.
  bool read = false;
  TokenValue a, b;
  {
    ktest::CommaLocale comma;
    // Skipped rather than failed where the system offers no such locale.
    if (!comma.active()) GTEST_SKIP() << "no locale with a decimal comma could be made";
    Reader reader("4.25 -0.5");
    OD_Error error{};
    read = reader.NextToken(&a, &error) && reader.NextToken(&b, &error);
  }
  ASSERT_TRUE(read);
  // Exact equality is sound here, because 4.25 and -0.5 are exact in binary.
  EXPECT_EQ(a.real, 4.25);
  EXPECT_EQ(b.real, -0.5);
}

// With the 1000-character case in the error test, this pins the literal limit between 999 and 1000
// characters.
TEST(Tokens, LiteralOf999CharactersIsAccepted) {
  const std::string text = "'" + std::string(999, 'q') + "'";
  EXPECT_EQ(Tokens(text), text + " eof");
}

// Limits give an error, never a cut or a wrap.
TEST(Tokens, Issue27_LimitsAreErrorsAtTheTokensPosition) {
  struct Case {
    const char* why;
    std::string text;
    const char* want;
  };
  // Unlike the look-ahead positions above, these errors point at where the token starts: the "$"
  // after two blanks at column 3, and the digit run after one blank at column 2.
  const Case kCases[] = {
      {"name of 52 characters", "  $" + std::string(52, 'n'), "error 20 at 1:3"},
      {"integer one past the largest", "2147483648", "error 7 at 1:1"},
      {"integer beyond 32 bits", "1 4294967296", "i1 error 7 at 1:3"},
      {"negative integer one below the smallest", "-2147483649", "error 7 at 1:1"},
      {"long digit run", " " + std::string(40, '9'), "error 7 at 1:2"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(Tokens(c.text), c.want);
  }
  // A real of many digits has no 32-bit limit.
  EXPECT_EQ(Tokens("99999999999.5"), "r1e+11 eof");
}

}  // namespace
}  // namespace kxodbc
