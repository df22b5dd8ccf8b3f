/*
 * Checks the source scanner by giving it texts and comparing the tokens it returns. The Lex helper
 * opens a text on the shared SourceScanner, reads tokens until kTokEnd, spells each as a short
 * word, and resets the scanner so the next text starts fresh. The tests cover the token rules at
 * their edges, numbers marked out of range, names cut short and the four-slot name ring. They also
 * cover line positions across comments and the process exit on a read error. Warnings reach the
 * status_ text that MachineTest provides.
 */
#include "scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine_fixture.h"

namespace headdiag {
namespace {

// Tokens of a text as short words: "ID printer", "UINT 5", "DBL 1.5",
// "TEXT a|b", "'('", "EOL", and the keyword and operator names.
std::vector<std::string> Lex(const std::string& text) {
  // SourceScanner hands back one shared scanner, so every use here ends with Reset.
  Scanner& s = SourceScanner();
  s.OpenText("t.vms", text);
  std::vector<std::string> out;
  // The guard caps a run at 1000 tokens, so a scanner that never returns kTokEnd fails on its
  // output instead of hanging.
  for (int guard = 0; guard < 1000; ++guard) {
    TokenValue v;
    int token = s.Lex(&v);
    if (token == kTokEnd) break;
    switch (token) {
      case kTokId: out.push_back(std::string("ID ") + v.text); break;
      case kTokUint: out.push_back("UINT " + std::to_string(v.uint)); break;
      case kTokDbl: {
        char number[32];
        // %g prints 1.e3 as 1000 and 25E-1 as 2.5, the forms the expected rows use.
        std::snprintf(number, sizeof number, "DBL %g", v.dbl);
        out.push_back(number);
        break;
      }
      case kTokStringConst: out.push_back(std::string("TEXT ") + v.text); break;
      case kTokLineEnd: out.push_back("EOL"); break;
      // All other tokens use their TokenName, such as PRINT, "'('" or ":=".
      default: out.push_back(TokenName(token));
    }
  }
  s.Reset();
  return out;
}

using Tokens = std::vector<std::string>;

class ScannerTest : public MachineTest {};

TEST_F(ScannerTest, TokensOfTheLanguageEdges) {
  struct Row {
    const char* why;
    std::string text;
    Tokens tokens;
  };
  // In the signed-character row, byte 0xE9 read as a signed char is -23, which stored as 32 bits
  // becomes 4294967296 - 23 = 4294967273. The octal escape \351 gives a plain 233.
  const Row kRows[] = {
      {"keyword before a bracket", "print(", {"PRINT", "'('"}},
      {"keyword inside a longer name", "printer ", {"ID printer"}},
      {"keywords ignore case", "Print PRINT pRiNt;", {"PRINT", "PRINT", "PRINT", "';'"}},
      {"keyword at the very end is a name", "x PRINT", {"ID x", "ID PRINT"}},
      {"keyword followed by underscore", "IF_1 ", {"ID IF_1"}},
      {"reserved word", "sin(", {"SIN", "'('"}},
      {"define is a keyword with its hash", "#DEFINE x\n", {"#DEFINE", "ID x", "EOL"}},
      {"a lone hash", "#x ", {"'#'", "ID x"}},
      {"range of integers", "1..5 ", {"UINT 1", "..", "UINT 5"}},
      {"point number", "1.5 ", {"DBL 1.5"}},
      {"point and exponent", "1.e3 ", {"DBL 1000"}},
      {"exponent with sign", "25E-1;", {"DBL 2.5", "';'"}},
      {"leading zeros stay decimal", "007 ", {"UINT 7"}},
      {"hexadecimal", "0x1F 0XaB ", {"UINT 31", "UINT 171"}},
      {"0x without digits", "0x ", {"UINT 0", "ID x"}},
      {"look-ahead counted in the longest match", "1.5..2 ",
       {"DBL 1", "UINT 5", "..", "UINT 2"}},
      {"point number at the end of the file", "1.5", {"DBL 1", "UINT 5"}},
      {"too big for 32 bits saturates", "99999999999 ", {"UINT 4294967295"}},
      {"two-character operators", "a:=b==c<=d>=e!=f&&g||h>>i<<j",
       {"ID a", ":=", "ID b", "==", "ID c", "<=", "ID d", ">=", "ID e", "!=", "ID f", "&&",
        "ID g", "||", "ID h", ">>", "ID i", "<<", "ID j"}},
      {"character", "'A' ", {"UINT 65"}},
      {"hexadecimal escape", "'\\x41' ", {"UINT 65"}},
      {"octal escape", "'\\101' ", {"UINT 65"}},
      {"zero escape", "'\\0' ", {"UINT 0"}},
      {"named escape", "'\\t' '\\n' '\\a' ", {"UINT 9", "UINT 10", "UINT 7"}},
      {"no v escape", "'\\v' ", {"UINT 118"}},
      {"escaped quote", "'\\'' ", {"UINT 39"}},
      {"high plain character is signed", "'\xe9' ", {"UINT 4294967273"}},
      {"high numeric escape is not", "'\\351' ", {"UINT 233"}},
      {"escape x without two digits", "'\\xg' ", {"UINT 120"}},
      {"text with a tab", "\"a\\tb\" ", {"TEXT a\tb"}},
      {"unknown escape is the character", "\"\\q\" ", {"TEXT q"}},
      {"backslash 12 is two characters", "\"\\12\" ", {"TEXT 12"}},
      {"backslash 7 is the digit", "\"\\7\" ", {"TEXT 7"}},
      {"zero escape ends the text", "\"ab\\0cd\" ", {"TEXT ab"}},
      {"escaped double quote", "\"say \\\"hi\\\"\" ", {"TEXT say \"hi\""}},
      {"no raw line end in a text", "\"ab\ncd\" ", {"'\"'", "ID ab", "ID cd", "'\"'"}},
      {"extern line in column 1", "extern int a;\nb ", {"ID b"}},
      {"extern line indented", " extern int a;", {"ID extern", "ID int", "ID a", "';'"}},
      {"EXTERN needs exactly a blank", "EXTERN;\n", {"ID EXTERN", "';'"}},
      {"define line end is a token once", "#define N 5\nx\ny ",
       {"#DEFINE", "ID N", "UINT 5", "EOL", "ID x", "ID y"}},
      {"definition over two lines without backslash", "#define N 5 +\n3\n",
       {"#DEFINE", "ID N", "UINT 5", "'+'", "EOL", "UINT 3"}},
      {"continuation keeps the definition going", "#define N 5 +\\\n3\n",
       {"#DEFINE", "ID N", "UINT 5", "'+'", "UINT 3", "EOL"}},
      {"comments", "a /* x\n y */ b // c\n d ", {"ID a", "ID b", "ID d"}},
      {"comment left open at the end", "a /* b ", {"ID a"}},
      {"CR LF read as a line end", "#define N 1\r\nx ", {"#DEFINE", "ID N", "UINT 1", "EOL", "ID x"}},
      {"stray CR is a character", "a\rb ", {"ID a", "'\r'", "ID b"}},
      {"NUL is not the end", std::string("a\0b ", 4), {"ID a", "NUL", "ID b"}},
  };
  // Lex opens each row's text afresh, so rows do not share scanner state.
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.why);
    EXPECT_EQ(Lex(r.text), r.tokens);
  }
}

// harden-3: a number that does not fit its token's type is marked, with its
// spelling, so that the compiler can refuse it; the limits themselves pass.
TEST_F(ScannerTest, NumbersPastTheirTypeAreMarkedOutOfRange) {
  struct Row {
    const char* why;
    std::string text;
    int token;
    bool out_of_range;
  };
  // A 1 followed by 400 zeros and ".5" lies past the largest double, about 1.8e308.
  const std::string kHugePoint = "1" + std::string(400, '0') + ".5";
  const Row kRows[] = {
      {"largest 32-bit decimal", "4294967295 ", kTokUint, false},
      {"one past it", "4294967296 ", kTokUint, true},
      {"far past it", "99999999999999999999999 ", kTokUint, true},
      {"leading zeros do not count", "000000000004294967295 ", kTokUint, false},
      {"largest hexadecimal", "0xFFFFFFFF ", kTokUint, false},
      {"hexadecimal one past it", "0x100000000 ", kTokUint, true},
      {"hexadecimal with leading zeros", "0x000000000001 ", kTokUint, false},
      {"largest double", "1.7976931348623157e308 ", kTokDbl, false},
      {"exponent past the doubles", "1.8e308 ", kTokDbl, true},
      {"float overflow", "1e400 ", kTokDbl, true},
      {"point number past the doubles", kHugePoint + " ", kTokDbl, true},
      {"smallest denormal", "4.9e-324 ", kTokDbl, false},
      {"underflow to zero", "1e-400 ", kTokDbl, true},
      {"zero with a huge exponent is zero", "0e99999 ", kTokDbl, false},
      {"highest octal character", "'\\377' ", kTokUint, false},
  };
  // Each row must scan to exactly one token. An out-of-range token still carries its spelling in
  // v.text, and adding back the trailing blank must give the row's text.
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.why);
    Scanner& s = SourceScanner();
    s.OpenText("t.vms", r.text);
    TokenValue v;
    EXPECT_EQ(s.Lex(&v), r.token);
    EXPECT_EQ(v.out_of_range, r.out_of_range);
    if (r.out_of_range) {
      EXPECT_EQ(std::string(v.text) + " ", r.text);
    }
    TokenValue after;
    EXPECT_EQ(s.Lex(&after), kTokEnd);  // the whole number was one token
    s.Reset();
  }
}

// Of 'AB' only A (65) is kept. The warning names the script and its line in the status text.
TEST_F(ScannerTest, CharacterConstantWithTrailingJunkWarnsAndKeepsTheFirst) {
  EXPECT_EQ(Lex("'AB' "), Tokens{"UINT 65"});
  EXPECT_EQ(status_.text(),
            "R740Test script 't.vms' at line 1 --- Warning - trailing junk in character constant "
            "ignored\n");
}

// The characters at indexes 126 ('b') and 127 ('c') show that the cut keeps exactly 127
// characters, ending with the 'b'.
TEST_F(ScannerTest, LongIdentifierKeepsItsFirst127Characters) {
  std::string name(200, 'a');
  name[126] = 'b';
  name[127] = 'c';
  EXPECT_EQ(Lex(name + " "), Tokens{"ID " + name.substr(0, 127)});
}

// A name's text points into one of four slots used in turn. After four more names, "five" has
// overwritten "one", so a caller must copy a name before lexing four more.
TEST_F(ScannerTest, NamesLiveInARingOfFourSlots) {
  Scanner& s = SourceScanner();
  s.OpenText("t.vms", "one two three four five ");
  TokenValue first;
  ASSERT_EQ(s.Lex(&first), kTokId);
  TokenValue v;
  for (int i = 0; i < 3; ++i) s.Lex(&v);
  EXPECT_STREQ(first.text, "one");  // still there after three more
  s.Lex(&v);
  EXPECT_STREQ(first.text, "five");  // the fifth took its slot
  s.Reset();
}

TEST_F(ScannerTest, PositionIsTheLineEndedLastUntilTheNextTokenRequest) {
  Scanner& s = SourceScanner();
  s.OpenText("dir/t.vms", "a\n/* two\nthree */\n  b");
  TokenValue v;
  ASSERT_EQ(s.Lex(&v), kTokId);
  EXPECT_EQ(CurrentPosition().line, 1);
  ASSERT_EQ(s.Lex(&v), kTokId);
  // The comment's and the blank line's ends were counted after the request
  // started: the position shows the last line ended, the token its own.
  EXPECT_EQ(CurrentPosition().line, 3);
  // The text's fourth line is "  b", so its two blanks put b in column 3; columns count from 1.
  EXPECT_EQ(s.token_line(), 4);
  EXPECT_EQ(s.token_column(), 3);
  s.Reset();
}

// The scanner ends the whole process with status 2 instead of returning, so the test runs it in
// EXPECT_EXIT's child process and matches the message it writes to stderr.
TEST_F(ScannerTest, ReadErrorEndsTheProgramWithStatus2) {
  // Opens as a regular file and fails its read with EIO.
  EXPECT_EXIT(SourceScanner().OpenSource("/proc/self/mem"), testing::ExitedWithCode(2),
              "R740Test: error reading /proc/self/mem - Input/output error");
}

}  // namespace
}  // namespace headdiag
