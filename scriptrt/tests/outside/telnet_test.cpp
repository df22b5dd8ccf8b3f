// The telnet console's bytes without a socket: markup to VT100, key
// decoding and the answers to the client's negotiation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/console.h"
#include "outside/telnet.h"

namespace kmorv {
namespace {

const std::string E = "\x1b";

// One row variable is shared across the texts, so a row remembered from one call is used in the
// next: "@;9^" after "@1;5^" goes to row 1.
std::string Translate(const std::vector<std::string>& texts) {
  int row = 1;
  std::string out;
  for (const std::string& t : texts) TranslateMarkup(t.c_str(), &row, &out);
  return out;
}

TEST(TelnetMarkup, GivesTheVt100Bytes) {
  // These are the VT100 sequences for saving the cursor, restoring it and moving down one line.
  // Each row of a frame or line is drawn between a save and a restore, then the cursor moves down.
  const std::string kSave = E + "7", kRestore = E + "8", kDown = E + "[B";
  struct Case {
    const char* why;
    std::vector<std::string> texts;
    std::string want;
  };
  const Case kCases[] = {
      {"plain text and a line feed stay", {"a\nb"}, "a\nb"},
      {"@@ is one @", {"x@@y"}, "x@y"},
      {"cursor off and on", {"@-@+"}, E + "[?25l" + E + "[?25h"},
      {"row and column", {"@1;5^"}, E + "[1;5H"},
      {"a first number of 0 keeps the remembered row", {"@1;5^", "@;9^"}, E + "[1;5H" + E + "[1;9H"},
      {"one number sets the row alone", {"@7^", "@0;3^"}, E + "[7H" + E + "[7;3H"},
      {"line longer than 80 draws nothing", {"@81."}, ""},
      {"short line", {"@3."}, E + "(0qqq" + E + "(B"},
      {"vertical line", {"@2|"}, E + "(0" + kSave + "x" + kRestore + kDown + kSave + "x" + kRestore + kDown + E + "(B"},
      {"blank frame 4 by 3",
       {"@2;1W"},
       E + "(0" + kSave + "lqqk" + kRestore + kDown + kSave + "x  x" + kRestore + kDown + "mqqj" + E + "(B"},
      {"open frame moves over its inside",
       {"@2;1O"},
       E + "(0" + kSave + "lqqk" + kRestore + kDown + kSave + "x" + E + "[2Cx" + kRestore + kDown + "mqqj" + E + "(B"},
      {"blank box", {"@1;0A"}, kSave + "   " + kRestore + kDown + kSave + "   " + kRestore + kDown},
      {"repeat a character", {"@3,x"}, "xxx"},
      {"repeat none still takes the character", {"@0,xy"}, "y"},
      {"repeat at the end of the text", {"@3,"}, ""},
      {"skip the next character", {"@_ab"}, "b"},
      {"window-only markup arrives as itself", {"@>@<@*"}, "><*"},
      {"nothing commands", {"@D@M@P@V@a@z"}, ""},
      {"clear screen", {"@C"}, E + "[2J" + E + "[1H"},
      {"attributes", {"@H@R@B@U@$@N@Z"},
       E + "[1m" + E + "[7m" + E + "[5m" + E + "[4m" + E + "[4m" + E + "[0m" + E + "[0m"},
      {"erasing", {"@E@L@T"}, E + "[J" + E + "[K" + E + "[1J"},
      {"scroll region", {"@1;24S"}, E + "[1;24r"},
      {"insert lines", {"@Y@3Y"}, E + "[1L" + E + "[3L"},
      {"save and restore", {"@#@!"}, kSave + kRestore},
      {"DC4 and DC2", {"@[@]"}, "\x14\x12"},
      {"text ending after @", {"ab@"}, "ab"},
      {"eight semicolons end the text", {"a@;;;;;;;;b"}, "a"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(Translate(c.texts), c.want);
  }
}

// Decodes every key of `bytes`; a byte of -1 ends the input.
std::vector<int> Keys(const std::string& bytes) {
  size_t at = 0;
  auto next = [&]() { return at < bytes.size() ? static_cast<unsigned char>(bytes[at++]) : -1; };
  std::vector<int> keys;
  while (at < bytes.size()) keys.push_back(DecodeKey(next));
  return keys;
}

// A sequence that does not fit is dropped up to the byte that breaks it, and that byte becomes the
// key: ESC [ 2 x gives only 'x'. ESC [ 5 ~ gives '5' and '~' because 5 starts no known number.
TEST(TelnetKeys, DecodesVt100AndVt220Sequences) {
  struct Case {
    const char* why;
    std::string bytes;
    std::vector<int> want;
  };
  const Case kCases[] = {
      {"plain letters", "ab", {'a', 'b'}},
      {"CR and LF are Enter", "\r\n", {kKeyEnter, kKeyEnter}},
      {"DEL is backspace", "\x7f", {kKeyBackspace}},
      {"cursor keys", E + "[A" + E + "[B" + E + "[C" + E + "[D", {131, 132, 130, 129}},
      {"F10", E + "[21~", {142}},
      {"F6 and F20", E + "[17~" + E + "[34~", {138, 152}},
      {"Help and Do", E + "[28~" + E + "[29~", {133, 148}},
      {"an unknown number is ~", E + "[22~", {126}},
      {"5 starts no number: two keys", E + "[5~", {'5', '~'}},
      {"ESC O P: two keys", E + "OP", {'O', 'P'}},
      {"a second digit missing", E + "[2x", {'x'}},
      {"no closing ~", E + "[21x", {'x'}},
      {"an unknown letter after ESC [", E + "[Z", {'Z'}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(Keys(c.bytes), c.want);
  }
}

struct Received {
  std::string data;
  std::string answers;
};

// Take returns a negative value for every byte the protocol uses up. Only data bytes are kept, and
// each answer is appended to r.answers.
Received Feed(TelnetReceiver& receiver, const std::string& bytes) {
  Received r;
  for (char c : bytes) {
    const int data = receiver.Take(static_cast<uint8_t>(c), &r.answers);
    if (data >= 0) r.data.push_back(static_cast<char>(data));
  }
  return r;
}

std::string Cmd(uint8_t verb, uint8_t option) { return {'\xff', static_cast<char>(verb), static_cast<char>(option)}; }

// Each option's state lives in the receiver, so a request that changes nothing gets no answer: a
// second DO SGA is silent. DONT ECHO is answered with WILL ECHO again. A subnegotiation is skipped
// up to IAC SE, and an IAC IAC inside it does not end it.
TEST(TelnetReceiver, AnswersOnlyWhatTheTablesAsk) {
  struct Case {
    const char* why;
    std::string in;
    std::string data;
    std::string answers;
  };
  const Case kCases[] = {
      {"IAC IAC is the byte 255", "a\xff\xff" "b", "a\xff" "b", ""},
      {"DO ECHO", Cmd(kDo, 1), "", Cmd(kWill, 1)},
      {"WILL ECHO", Cmd(kWill, 1), "", Cmd(kDont, 1) + Cmd(kWill, 1)},
      {"WILL ECHO after DO ECHO states ours again", Cmd(kDo, 1) + Cmd(kWill, 1), "",
       Cmd(kWill, 1) + Cmd(kWill, 1) + Cmd(kDont, 1)},
      {"DO terminal type", Cmd(kDo, 24), "", Cmd(kWont, 24)},
      {"WILL terminal type", Cmd(kWill, 24), "", Cmd(kDont, 24) + Cmd(kWont, 24)},
      {"DO SGA twice answers once", Cmd(kDo, 3) + Cmd(kDo, 3), "", Cmd(kWill, 3)},
      {"WILL BINARY then WONT BINARY", Cmd(kWill, 0) + Cmd(kWont, 0), "",
       Cmd(kDo, 0) + Cmd(kWill, 0) + Cmd(kDont, 0) + Cmd(kWont, 0)},
      {"DONT ECHO keeps echoing", Cmd(kDo, 1) + Cmd(kDont, 1), "", Cmd(kWill, 1) + Cmd(kWill, 1)},
      {"DONT what was never agreed", Cmd(kDont, 5), "", ""},
      {"subnegotiation skipped", "x\xff\xfa\x18\x01\xff\xff\xff\xf0y", "xy", ""},
      {"other commands dropped", "a\xff\xf1\xff\xf3" "b", "ab", ""},
      {"NUL and DEL are data", std::string("\0\x7f", 2), std::string("\0\x7f", 2), ""},
      {"a subnegotiation never closed eats the rest", "\xff\xfa\x18" "abc\r\n", "", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // A fresh receiver for each case keeps one case's agreed options from affecting the next.
    TelnetReceiver receiver;
    const Received r = Feed(receiver, c.in);
    EXPECT_EQ(r.data, c.data);
    EXPECT_EQ(r.answers, c.answers);
  }
}

}  // namespace
}  // namespace kmorv
