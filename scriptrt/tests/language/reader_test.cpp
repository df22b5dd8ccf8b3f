// The reader: tokens, record forms, input switching and its two kinds of
// error (the error exit a command catches, and the fatal ones).
#include "language/reader.h"

#include <gtest/gtest.h>

#include <string>

#include "language/errors.h"
#include "language/keywords.h"
#include "language/value_store.h"

namespace kmorv {
namespace {

// A read form as text: (NAME i:1 d:2.5 s:"a\x09b" n:x (SUB ...)).
std::string Show(const CallRecord* record);

// Renders one argument node as a kind prefix and its value, so a whole read form can be compared
// as one string. A call node recurses through Show, and any kind not listed comes out as "?",
// which then shows up in the expected text.
std::string ShowNode(const ValueNode* node) {
  switch (node->kind) {
    case kInteger: return "i:" + std::to_string(node->integer);
    case kDouble: {
      char buf[64];
      // %g drops trailing zeros, so 2.5 prints as "d:2.5" and the token 1e3 as "d:1000", as the
      // cases expect.
      std::snprintf(buf, sizeof buf, "d:%g", node->real);
      return buf;
    }
    case kName: return std::string("n:") + node->text;
    case kString: {
      std::string out = "s:\"";
      for (const char* p = node->text; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // Bytes below 0x20 print as \xNN, so the tab from "\t" shows as \x09 and a line feed as
        // \x0a. Bytes from 0x20 up, including the high bytes of UTF-8, are copied unchanged.
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
      }
      return out + "\"";
    }
    case kCall: return Show(node->call);
    default: return "?";
  }
}

// Walks the record's argument list through each node's next pointer. A null record, which ReadForm
// gives when the text does not start with "(" and a name, shows as "no form".
std::string Show(const CallRecord* record) {
  if (record == nullptr) return "no form";
  std::string out = std::string("(") + record->name;
  for (const ValueNode* n = record->args; n != nullptr; n = n->next) out += " " + ShowNode(n);
  return out + ")";
}

// Reads one form from `text`; a ReaderError shows as "error exit", a fatal
// error as "fatal: <message>".
std::string ReadOne(const std::string& text) {
  // A fresh store and reader for each call, so no pool contents, pushed inputs or line counts pass
  // from one case to the next.
  ValueStore store;
  Reader reader;
  reader.PushText(text);
  try {
    // Show runs inside the try while the store is still alive, since the read nodes live in its
    // main pool and are gone once ReadOne returns.
    return Show(reader.ReadForm(store.main_pool()));
  } catch (const ReaderError&) {
    // ReaderError is the exit a command catches. Any exception type other than these two passes
    // out of ReadOne and fails the test.
    return "error exit";
  } catch (const FatalExit& fatal) {
    // Fatal errors carry their message, so the expectation names which fatal error was raised.
    return "fatal: " + fatal.message;
  }
}

TEST(Reader, ReadsRecordForms) {
  struct Case {
    const char* why;
    std::string in;
    std::string want;
  };
  // Worked values: the character constant 'AB' counts by 16, 65 × 16 + 66 = 1106. 0x1F is 31.
  // "1-2" reads the digits up to the '-', giving 1, and a bare "-" reads as 0. 0xFFFFFFFF wraps to
  // -1 as a 32-bit integer, while decimal text past the range saturates instead.
  const Case kCases[] = {
      {"record with every kind and a nested record", "(REC 1 2.5 \"a\\tb\" (SUB x))",
       "(REC i:1 d:2.5 s:\"a\\x09b\" (SUB n:x))"},
      {"hex, exponent and a name that starts with digits", "(R 0x1F 1e3 12ab)", "(R i:31 d:1000 n:12ab)"},
      {"character constants count by 16", "(R 'AB' 'A' '\\n')", "(R i:1106 i:65 i:10)"},
      {"signs: '-' alone is 0, '1-2' is 1", "(R -5 - 1-2 +3 -x)", "(R i:-5 i:0 i:1 i:3 n:-x)"},
      {"decimal point forms; a leading '.' starts a name", "(R 1.5e 2. 1E2 .5)", "(R d:1.5 d:2 d:100 n:.5)"},
      {"a nested comment is skipped whole", "(R {a {b} c} x)", "(R n:x)"},
      {"escapes, white space after the backslash skipped", "(R \"\\f\\r\\x41\\x6a\\  q\\\"\")",
       "(R s:\"\\x0c\\x0dAjq\"\")"},
      {"line feeds inside a string are kept", "(R \"a\nb\")", "(R s:\"a\\x0ab\")"},
      {"word characters make one name", "(R a.b:c/d?!#$%&*,<=>@\\^_`|~)", "(R n:a.b:c/d?!#$%&*,<=>@\\^_`|~)"},
      {"UTF-8 bytes stay inside a name", "(R h\xc3\xa9llo\xe2\x82\xac)", "(R n:h\xc3\xa9llo\xe2\x82\xac)"},
      {"a hex token with E digits is still hex", "(R 0x1E 0xff)", "(R i:30 i:255)"},
      {"hex wraps at 32 bits", "(R 0xFFFFFFFF)", "(R i:-1)"},
      {"integers saturate like a 32-bit strtol", "(R 99999999999 -99999999999)",
       "(R i:2147483647 i:-2147483648)"},
      {"an apostrophe continues a number token as a word", "(R 1'a)", "(R n:1'a)"},
      {"empty record", "(E)", "(E)"},
      {"not a form: no parenthesis", "x y", "no form"},
      {"not a form: no name after the parenthesis", "(1 2) ", "no form"},
      {"the text ends where a form should begin", "", "error exit"},
      {"not a form: a stray token inside", "(R ;) ", "no form"},
      {"end of text inside a form", "(R 1", "error exit"},
      {"end of text inside a nested form", "(R (S 1)", "error exit"},
      {"a nested form that is no form", "(R (1))", "error exit"},
      {"token over 200 characters", "(R " + std::string(201, 'a') + ")", "error exit"},
      {"string over 200 characters", "(R \"" + std::string(201, 'a') + "\")", "error exit"},
      {"a token of exactly 200 characters is fine", "(R " + std::string(200, 'a') + ")",
       "(R n:" + std::string(200, 'a') + ")"},
      {"character constant over 4 characters", "(R 'ABCDE')", "error exit"},
      {"end of text inside a string", "(R \"abc", "error exit"},
      {"end of text after a backslash", "(R \"abc\\", "error exit"},
      {"comment not closed inside a form", "(R {a\n{b}", "error exit"},
  };
  for (const Case& c : kCases) {
    // SCOPED_TRACE attaches the case's reason to any failure inside this pass, since all cases
    // share one test.
    SCOPED_TRACE(c.why);
    EXPECT_EQ(ReadOne(c.in), c.want);
  }
}

// One damaged record must not end a server: bad hex inside a record form
// takes the error exit, outside one it stays fatal.
TEST(Reader, Issue48_BadHexInAFormTakesTheErrorExit) {
  struct Case {
    const char* why;
    const char* in;
    const char* want;
  };
  // Bad hex found while a record form is being read raises ReaderError, so one damaged record can
  // be dropped. The same faults outside a form, in the next test, are fatal.
  const Case kCases[] = {
      {"bad hex number", "(R 0x1G)", "error exit"},
      {"bad hex number in a nested form", "(R (S 0xZZ))", "error exit"},
      {"bad hex character in a string", "(R \"\\xZ1\")", "error exit"},
      {"bad second hex character", "(R \"\\x1Z\")", "error exit"},
      {"bad hex character in a character constant", "(R '\\xQQ')", "error exit"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(ReadOne(c.in), c.want);
  }
}

// NextToken is called on its own, outside ReadForm, so the reader is not inside a form and
// malformed hex or an open comment ends in FatalExit with a message.
TEST(Reader, MalformedTextOutsideAFormIsFatal) {
  struct Case {
    const char* why;
    const char* in;
    const char* want;
  };
  const Case kCases[] = {
      {"bad hex number", "0x1G", "Bad HEX number"},
      {"bad hex character, with the line", "\n\n\"\\xZZ\"", " On Line 3 NBAD HEX CHARACTER"},
      {"comment not closed, with the line it began on", "\n{a\n{b}", "Comment FROM Line 2 not closed"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    Reader reader;
    reader.PushText(c.in);
    try {
      // The first token is already the malformed one, so one call raises the error.
      reader.NextToken();
      ADD_FAILURE() << "no fatal error";
    } catch (const FatalExit& fatal) {
      EXPECT_EQ(fatal.message, c.want);
    }
  }
}

TEST(Reader, TokensAndPushBack) {
  Reader reader;
  // "a[12]" splits into a name, the bracket, an integer and the closing bracket. Single-character
  // tokens carry the character itself as their type.
  reader.PushText("a[12] \"s\" ; } x");
  struct Want {
    int type;
    const char* text;
  };
  const Want kWant[] = {{kName, "a"}, {'[', ""}, {kInteger, ""}, {']', ""}, {kString, "s"},
                        {';', ""},    {'}', ""}, {kName, "x"},   {kEndOfInput, ""}};
  for (const Want& w : kWant) {
    Token t = reader.NextToken();
    EXPECT_EQ(t.type, w.type);
    if (w.type == kName || w.type == kString) {
      EXPECT_EQ(t.text, w.text);
    }
    // A name that is pushed back must come again before any new input is read, and the sequence
    // then goes on in order.
    if (t.type == kName) {
      // A pushed-back token comes again.
      reader.PushBackToken(t);
      EXPECT_EQ(reader.NextToken().text, w.text);
    }
  }
  // Asking again past the end keeps returning kEndOfInput rather than failing.
  EXPECT_EQ(reader.NextToken().type, kEndOfInput);  // and stays at the end
}

TEST(Reader, CountsLinesPerInput) {
  Reader reader;
  reader.PushText("\n\nouter\nmore ");
  EXPECT_EQ(reader.NextToken().text, "outer");
  EXPECT_EQ(reader.line(), 4);  // the line feed that ended the name is read
  reader.PushText("\ninner ");
  EXPECT_EQ(reader.NextToken().text, "inner");
  EXPECT_EQ(reader.line(), 2);
  // When the inner text runs out, the reader pops to the outer input, and that input's own count
  // of 4 comes back.
  EXPECT_EQ(reader.NextToken().text, "more");  // the inner text ended: back to the outer
  EXPECT_EQ(reader.line(), 4);
  EXPECT_EQ(reader.NextToken().type, kEndOfInput);  // both popped: console, at its end
  // With both texts popped the console is current, and its count starts at 1.
  EXPECT_EQ(reader.line(), 1);
}

TEST(Reader, AnInputEndingAtAFormsStartTakesTheErrorExit) {
  ValueStore store;
  Reader reader;
  reader.PushText("(B 2)");
  // Texts are read last pushed first, so "(A 1)" is read before "(B 2)".
  reader.PushText("(A 1)");
  EXPECT_EQ(Show(reader.ReadForm(store.main_pool())), "(A i:1)");
  // The pop happens while the next form is counted as being read.
  EXPECT_THROW(reader.ReadForm(store.main_pool()), ReaderError);
  EXPECT_EQ(Show(reader.ReadForm(store.main_pool())), "(B i:2)");
}

TEST(Reader, InputSwitchingLimitsAndEnds) {
  Reader reader;
  // kMaxPushedInputs texts are accepted; one more raises FatalExit with the message below.
  for (int i = 0; i < kMaxPushedInputs; ++i) reader.PushText("x");
  try {
    reader.PushText("x");
    ADD_FAILURE() << "a ninth level was taken";
  } catch (const FatalExit& fatal) {
    EXPECT_EQ(fatal.message, " Runtime Too many levels of READ");
  }

  // ResetInput drops the pushed texts, so the pop that follows acts on the console, and popping
  // the console is fatal.
  reader.ResetInput();
  try {
    reader.PopInput(true);
    ADD_FAILURE() << "popping the console went on";
  } catch (const FatalExit& fatal) {
    EXPECT_EQ(fatal.message, "[EOF] on user input");
  }
}

TEST(Reader, ConsoleLineFeedsTheReader) {
  ValueStore store;
  Reader reader;
  reader.SetPendingConsoleLine("(LINE 7)");
  EXPECT_EQ(Show(reader.ReadForm(store.main_pool())), "(LINE i:7)");
  // Once the pending console line is used up, NextChar gives -1 instead of waiting for more.
  EXPECT_EQ(reader.NextChar(), -1);  // nothing more in window mode

  reader.SetPendingConsoleLine(std::string(250, 'c'));
  Token t = reader.NextToken();
  // A 250-character line gives a token of only kConsoleLineLimit characters: the line is cut to
  // that limit before it is read.
  EXPECT_EQ(t.text, std::string(kConsoleLineLimit, 'c'));
}

TEST(Reader, ErrorExitLeavesTheReaderUsable) {
  ValueStore store;
  Reader reader;
  reader.PushText("(A 0xZZ) (B 2)");
  EXPECT_THROW(reader.ReadForm(store.main_pool()), ReaderError);
  // After the error exit the reader no longer counts itself as inside a form, so a later fault
  // outside a form would be fatal again.
  EXPECT_FALSE(reader.in_form());
  // The rest of the damaged record is read as whatever it is.
  Token t = reader.NextToken();
  while (t.type != kEndOfInput && t.type != '(') t = reader.NextToken();
  // Tokens up to the next "(" are skipped and that "(" is pushed back, so ReadForm starts at the B
  // form.
  reader.PushBackToken(t);
  EXPECT_EQ(Show(reader.ReadForm(store.main_pool())), "(B i:2)");
}

TEST(Reader, DeepNestingTakesTheErrorExit) {
  std::string text;
  // The text opens five more forms than kMaxFormDepth and closes none. The expected result is the
  // error exit, not a fatal one.
  for (int i = 0; i < kMaxFormDepth + 5; ++i) text += "(R ";
  EXPECT_EQ(ReadOne(text), "error exit");
}

TEST(LookupKeyword, FindsEveryRowByItsIndexInAnyCase) {
  // Keyword rows run from 1 to kKeywordCount; row 0 is not checked.
  for (int i = 1; i <= kKeywordCount; ++i) {
    SCOPED_TRACE(kKeywordTable[i].name);
    // ASSERT_NE ends the whole test at the first row without a command.
    ASSERT_NE(kKeywordTable[i].command, nullptr);
    EXPECT_EQ(LookupKeyword(kKeywordTable[i].name), i);
    std::string lower = kKeywordTable[i].name;
    // The cast to unsigned char keeps std::tolower defined for bytes above 0x7f.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(LookupKeyword(lower), i);
  }
  struct Case {
    const char* name;
    int want;
  };
  // These rows pin known indexes. "PRIN" and "PRINTS" show that only the whole name matches,
  // neither a prefix nor an extension, and an empty name gives -1.
  const Case kCases[] = {{"?", 1},      {"If", 2},        {"print", 47},     {"TRACE", 60},
                         {"swap_bufs", 109}, {"GRAPHPRINT", 149}, {"PRIN", -1}, {"PRINTS", -1},
                         {"", -1},      {"x", -1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LookupKeyword(c.name), c.want);
  }
}

TEST(TextChecks, IntegerAndFloatTexts) {
  struct Case {
    const char* text;
    bool integer;
    bool real;
  };
  // The cases show both checks stop at a line feed or a control byte: "12\nxyz" counts as integer
  // text, and "1.5\x01junk" as float text. An empty text passes both checks, and a leading space
  // fails both.
  const Case kCases[] = {
      {"123", true, true},      {"-12+3", true, true},  {"1.5", false, true}, {"1e5", false, true},
      {"12x", false, false},    {"12\nxyz", true, true}, {"", true, true},    {" 1", false, false},
      {"1.5\x01junk", false, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsIntegerText(c.text), c.integer);
    EXPECT_EQ(IsFloatText(c.text), c.real);
  }
}

}  // namespace
}  // namespace kmorv
