// The template language: tokens in their reading contexts, and the grammar
// as a table of templates accepted or refused at a line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "repair/claim/claim_form.h"
#include "repair/claim/claim_lexer.h"

namespace kestrova {
namespace {

using claim::ClaimFormLexer;
using claim::LexContext;
using claim::Tok;

// Lexes the whole text in body context until kEnd, expecting every token to be text, and returns
// their texts in order.
std::vector<std::string> BodyTexts(const std::string& text) {
  ClaimFormLexer lexer(text);
  std::vector<std::string> texts;
  for (claim::Token t = lexer.Lex(LexContext::kBody); t.kind != Tok::kEnd;
       t = lexer.Lex(LexContext::kBody)) {
    EXPECT_EQ(t.kind, Tok::kText) << t.text;
    texts.push_back(t.text);
  }
  return texts;
}

TEST(ClaimFormLex, BodyTextKeepsLoneAngleAndEscapes) {
  // A '<' followed by a blank is no tag; it comes back as its own text token between the texts
  // around it.
  EXPECT_EQ(BodyTexts("a < b"), (std::vector<std::string>{"a ", "<", " b"}));
  EXPECT_EQ(BodyTexts("50\\% off"), (std::vector<std::string>{"50% off"}));
  // A run of blanks, tabs, CR, LF and form feeds reads as a single blank.
  EXPECT_EQ(BodyTexts("x  \t\r\n\f y"), (std::vector<std::string>{"x y"}));
  EXPECT_EQ(BodyTexts("a > b"), (std::vector<std::string>{"a > b"}));
}

TEST(ClaimFormLex, QuotedValues) {
  struct Case {
    const char* why;
    const char* in;  // after the opening quote
    const char* want;
    int line_after;
  };
  // Each input starts after the opening quote, and the string token stops before the closing
  // quote, which the next Lex in kSingle context returns as kQuote. line_after is the lexer's line
  // once it is past the value: a line end inside it gives 2, and CR LF counts once.
  const Case kCases[] = {
      {"leading blank dropped", " x\"", "x", 1},
      {"two lines read with one blank", "a\nb\"", "a b", 2},
      {"CR LF is one line end", "a\r\nb\"", "a b", 2},
      {"escaped quote", "a\\\"b\"", "a\"b", 1},
      {"empty", "\"", "", 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    ClaimFormLexer lexer(c.in);
    claim::Token t = lexer.Lex(LexContext::kString);
    EXPECT_EQ(t.kind, Tok::kString);
    EXPECT_EQ(t.text, c.want);
    EXPECT_EQ(lexer.line(), c.line_after);
    EXPECT_EQ(lexer.Lex(LexContext::kSingle).kind, Tok::kQuote);
  }
}

TEST(ClaimFormLex, WordsMatchWithoutCaseInEveryContext) {
  ClaimFormLexer lexer("<TaBlE BORDER Landscape <x >");
  EXPECT_EQ(lexer.Lex(LexContext::kBody).kind, Tok::kTable);
  EXPECT_EQ(lexer.Lex(LexContext::kKeyword).kind, Tok::kBorder);
  EXPECT_EQ(lexer.Lex(LexContext::kKeyword).kind, Tok::kLandscape);
  claim::Token unknown = lexer.Lex(LexContext::kNumber);  // "<" comes first anywhere
  EXPECT_EQ(unknown.kind, Tok::kText);
  // An unknown tag name is kept as text together with its '<'.
  EXPECT_EQ(unknown.text, "<x");
  EXPECT_EQ(lexer.Lex(LexContext::kKeyword).kind, Tok::kClose);
}

TEST(ClaimFormLex, LoopTagOffsetIsItsAngleAfterBlanks) {
  ClaimFormLexer lexer("ab \n <LOOP");
  lexer.Lex(LexContext::kBody);
  EXPECT_EQ(lexer.Lex(LexContext::kBody).kind, Tok::kLoop);
  // In "ab \n <LOOP" the '<' is at index 5, after the blank, the line end and the blank in front
  // of it, so the offset points at the angle and not at the blanks before it.
  EXPECT_EQ(lexer.loop_tag_offset(), 5u);
}

struct SyntaxCase {
  const char* why;
  std::string text;
  bool accepted;
  // Checked only for refused templates; accepted cases carry 0.
  int line;  // of the refused token
};

TEST(ParseClaimForm, AcceptsAndRefusesTemplates) {
  // Uses every head tag and every itemdef attribute once, so the full-head case checks them
  // together.
  const std::string full_head =
      "<head><associated script=faultyandpassed><title name=\"T\">"
      "<optional fields=%NAME%,$Parts$,#FAX#,$Parts:DESC$>"
      "<itemconfig><itemdef name=\"a\" type=combo value=\"A\",\"a\" value=\"B\",\"b\" "
      "disable=1,\"c\" initindex=0 mandatory lines=3 initfield=%NAME% output=\"y\",\"n\" "
      "text=\"T\" initstring=\"s\"><separator></itemconfig></head>";
  const SyntaxCase kCases[] = {
      {"only a body", "<body></body>", true, 0},
      {"blanks and comments around", "\n<!-- x -->\n<body></body>\n<!-- y -->\n", true, 0},
      {"a full head and every body tag",
       full_head +
           "<body><printer orientation=landscape><printer><draftprinter orientation=portrait "
           "width=40><file width=20 name=\"o.txt\"><font type=large><b><i><u>x</u></i></b>"
           "<hr><p><br><pagebreak><prompt text=\"Q\"><item name=\"a\">%NAME%#FAX#$Fault:t1$"
           "<loop name=\"Fault\"><table cellgutter=1 border=0><tr><td width=5>x</td>"
           "<td width=0></td></tr><tr><td width=2></td></tr></table></loop></body>",
       true, 0},
      {"tags in any case", "<BODY><TABLE BORDER=0><TR><TD WIDTH=5>x</TD></TR></TABLE></BODY>",
       true, 0},
      {"a < b", "<body>a < b</body>", true, 0},
      {"escaped percent", "<body>50\\% off</body>", true, 0},
      {"> inside text", "<body>x > y</body>", true, 0},
      {"quoted value with a leading blank", "<head><title name=\" x\"></head><body></body>",
       true, 0},
      {"quoted value over two lines", "<head><title name=\"a\nb\"></head><body></body>", true,
       0},
      {"comment holding tags and quotes", "<body><!-- <b> \"q\" --></body>", true, 0},
      {"comment holding a -- b", "<body><!-- a -- > <b> --></body>", true, 0},
      {"comment ending in dashes, line end and >", "<body><!-- x --\n>y</body>", true, 0},
      {"bytes beyond ASCII", "<body>\xE9t\xE9 \x80</body>", true, 0},
      {"0xFF ends the input", "<body></body>\xFF<br>", true, 0},
      {"an empty head", "<head></head><body></body>", false, 1},
      {"text after the body", "<body></body>\ntext", false, 1},
      {"a tag after the body", "<body></body><br>", false, 1},
      {"a cell without width", "<body><table><tr><td>x</td></tr></table></body>", false, 1},
      {"a rule with an attribute", "<body><hr noshade></body>", false, 1},
      {"a break with an attribute", "<body>\n<br clear></body>", false, 2},
      {"a separator with an attribute",
       "<head><itemconfig><separator x></itemconfig></head><body></body>", false, 1},
      {"an unknown tag", "<body>\n<x>\n</body>", false, 2},
      {"error after empty lines on the earlier line", "<body><br>\n\n\n</i></body>", false,
       1},
      {"CR LF counts one line", "<body>\r\n<br>\r\n\r\n</i></body>", false, 2},
      {"start line after a comment", "<body><br><!--\n\n-->\n</i></body>", false, 3},
      {"unterminated comment", "<body>\n<!-- x </body>\n", false, 3},
      {"non-digit number", "<body><table border=x>", false, 1},
      {"early end of file", "<body>\ntext", false, 2},
      {"crossed closing tags", "<body><b>x</i></b></body>", false, 1},
      {"a table without rows", "<body><table></table></body>", false, 1},
      {"a row without cells", "<body><table><tr></tr></table></body>", false, 1},
      {"text between rows", "<body><table>x<tr><td width=1></td></tr></table></body>", false,
       1},
      {"a whole section in the body", "<body>$Parts$</body>", false, 1},
      {"a loop without name", "<body><loop></loop></body>", false, 1},
      {"head after the body", "<body></body><head>", false, 1},
      {"an unknown enumerated value", "<head><associated script=some></head><body></body>",
       false, 1},
  };
  for (const SyntaxCase& c : kCases) {
    SCOPED_TRACE(c.why);
    ClaimFormSyntax syntax = CheckClaimFormSyntax(c.text);
    // 0 means accepted and 1 refused.
    EXPECT_EQ(syntax.result, c.accepted ? 0 : 1);
    if (!c.accepted) {
      EXPECT_EQ(syntax.message, "syntax error");
      EXPECT_EQ(syntax.line, c.line);
    }
  }
}

// A body with `depth` nested bold tags around a single "x".
std::string NestedBold(int depth) {
  std::string text = "<body>";
  for (int i = 0; i < depth; ++i) text += "<b>";
  text += "x";
  for (int i = 0; i < depth; ++i) text += "</b>";
  return text + "</body>";
}

// Nesting lives on the heap: deep templates neither crash nor fail, and a
// stack that cannot grow ends the parse with its own message.
TEST(ParseClaimForm, DeepNestingNeverReachesTheProgramStack) {
  // 200000 levels parse without error.
  EXPECT_EQ(CheckClaimFormSyntax(NestedBold(200000)).result, 0);

  // With 150 as the second argument, 200 nested tags don't fit, and the parse ends with the
  // overflow message rather than "syntax error".
  ClaimFormSyntax full = CheckClaimFormSyntax(NestedBold(200), 150);
  EXPECT_EQ(full.result, 1);
  EXPECT_EQ(full.message, "yacc stack overflow");
}

}  // namespace
}  // namespace kestrova
