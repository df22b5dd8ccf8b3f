// Word and text readers: the word lists, the empty-text rules, and what each
// reader leaves in the caller's text.
#include <cstring>
#include <string>
#include <vector>

#include "authoring/steps/value_parsers.h"
#include "authoring/tests/test_support.h"

namespace kestrova::testing {
namespace {

// Wraps ParseSystemType with no rest pointer and empty text not allowed, so it takes the same
// (text, value) pair as ParseTchMode and the other readers in the table. Blank text is then
// refused with the "Parameter does not exist" box.
bool SystemTypeRequired(char* text, int* value) {
  return ParseSystemType(text, nullptr, value, false);
}
// Drops the rest pointer in the same way, so ParseTxPowerRange fits the table's (text, value)
// shape.
bool TxPowerRange(char* text, int* value) { return ParseTxPowerRange(text, nullptr, value); }

using WordTest = ParserTest;

// Each reader gets its cases of text, expected value and expected box text, where nullptr means
// accepted. Run from the test support checks them. Matching ignores ASCII case ("gsm1800" is 1),
// and reading stops at the first blank: "Gsm850/1900 more" is accepted, and "GSM 900" is refused
// naming only "GSM". The empty-text wording differs per reader, with or without a trailing ":- ",
// so each one is pinned here.
TEST_F(WordTest, WordLists) {
  const IntReader kReaders[] = {
      {"SystemType",
       SystemTypeRequired,
       {{"GSM900", 0, nullptr},
        {"gsm1800", 1, nullptr},
        {"GSM1900", 2, nullptr},
        {"gsm900/1800", 3, nullptr},
        {"GSM900/1900", 4, nullptr},
        {"GSM850", 5, nullptr},
        {"Gsm850/1900 more", 6, nullptr},
        {"GSM9000", 0, "Invalid System type:- GSM9000"},
        {"GSM 900", 0, "Invalid System type:- GSM"},
        {"", 0, "Parameter does not exist :- "},
        {"  ", 0, "Parameter does not exist :- "}}},
      {"TchMode",
       ParseTchMode,
       {{"TalkBack", 0, nullptr},
        {"ber", 1, nullptr},
        {"RBER", 2, nullptr},
        {"silence", 3, nullptr},
        {"TEST-TONE", 4, nullptr},
        {"talk", 0, "Invalid TCH Mode :- talk"},
        {"", 0, "Parameter does not exist "}}},
      {"TxPowerRange",
       TxPowerRange,
       {{"High", 0, nullptr},
        {"normal", 1, nullptr},
        {"MID", 2, nullptr},
        {"low", 3, nullptr},
        {"Highest", 0, "Invalid Tx Power Range:- Highest"},
        {"", 0, "Invalid Tx Power Range:- "}}},
      {"ImsiAttach",
       ParseImsiAttach,
       {{"Allowed", 1, nullptr},
        {"DisAllowed", 0, nullptr},
        {"maybe", 0, "Invalid IMSI type :- maybe"},
        {"", 0, "Invalid IMSI type "}}},
      {"MtSmsConfirm",
       ParseMtSmsConfirm,
       {{"confirm", 1, nullptr},
        {"NoConfirm", 0, nullptr},
        {"No", 0, "Invalid Mobile Terminated SMS Setting:- No"},
        {"", 0, "Invalid Mobile Terminated SMS Setting"}}},
      {"TxMeasMode",
       ParseTxMeasMode,
       {{"Average", 1, nullptr},
        {"worst", 0, nullptr},
        {"best", 0, "Invalid Tx Meas Mode Value :- best"},
        {"", 0, "Invalid Tx Meas Mode Value "}}},
      {"AuthCheck",
       ParseAuthCheck,
       {{"ON", 1, nullptr},
        {"off", 0, nullptr},
        {"1", 0, "Invalid Authentication Setting :- 1"},
        {"", 0, "Invalid Authentication Setting "}}},
      {"GprsNetwork",
       ParseGprsNetwork,
       {{"on", 1, nullptr}, {"OFF", 0, nullptr}, {"yes", 0, "Invalid GPRS Network Setting:- yes"}}},
      {"BroadcastMnc3",
       ParseBroadcastMnc3,
       {{"On", 1, nullptr}, {"", 0, "Invalid Broadcast 3-digit MNC Setting"}}},
      {"ImsiMnc3",
       ParseImsiMnc3,
       {{"OFF", 0, nullptr}, {"of", 0, "Invalid IMSI 3-digit MNC Setting:- of"}}},
      {"EfrCodec",
       ParseEfrCodec,
       {{"ON", 1, nullptr}, {"ONN", 0, "Invalid Enable EFR Codec Setting:- ONN"}}},
      {"GprsTestMode",
       ParseGprsTestMode,
       {{"A", 0, nullptr},
        {"b", 1, nullptr},
        {"AUTO", 2, nullptr},
        {"C", 0, "Invalid GPRS Test Mode:- C"},
        {"", 0, "Invalid GPRS Test Mode"}}},
      {"GprsCodingScheme",
       ParseGprsCodingScheme,
       {{"CS1", 0, nullptr},
        {"cs4", 1, nullptr},
        {"CS2", 0, "Invalid GPRS Channel Coding Scheme:- CS2"},
        {"", 0, "Invalid GPRS Channel Coding Scheme"}}},
  };
  for (const IntReader& r : kReaders) Run(r);
}

// The word is cut out to be matched and the cut character is put back afterwards. The caller's
// text is whole again and rest points at the blank after the word, " next" here.
TEST_F(WordTest, SystemTypeRestoresTheTextAndHandsBackTheRest) {
  char text[] = "gsm900/1800 next";
  char* rest = nullptr;
  int value = -1;
  ASSERT_TRUE(ParseSystemType(text, &rest, &value, false));
  EXPECT_EQ(value, 3);
  EXPECT_STREQ(text, "gsm900/1800 next");
  EXPECT_STREQ(rest, " next");
}

// With allow-empty set, blank-only text is accepted with no box. The value keeps its 42 because
// nothing is stored, and rest points at the terminator after the three blanks.
TEST_F(WordTest, SystemTypeMayAllowEmpty) {
  char text[] = "   ";
  int value = 42;
  char* rest = nullptr;
  EXPECT_TRUE(ParseSystemType(text, &rest, &value, true));
  EXPECT_EQ(value, 42);  // nothing stored
  EXPECT_EQ(BoxCount(), 0u);
  EXPECT_EQ(*rest, '\0');
}

// Unlike ParseSystemType, ParseTchMode leaves its cut in place: the blank after "ber" at index 3
// becomes '\0', so the untouched tail starts at index 4.
TEST_F(WordTest, OtherReadersLeaveTheirCut) {
  char text[] = "ber and more";
  int value = -1;
  ASSERT_TRUE(ParseTchMode(text, &value));
  EXPECT_EQ(value, 1);
  EXPECT_EQ(text[3], '\0');
  EXPECT_STREQ(text + 4, "and more");
}

// A refusal also leaves the cut at index 7, the blank after "GSM9000", and leaves the value at -1.
TEST_F(WordTest, RefusalLeavesTheCut) {
  char text[] = "GSM9000 x";
  int value = -1;
  EXPECT_FALSE(ParseSystemType(text, nullptr, &value, false));
  EXPECT_EQ(text[7], '\0');
  EXPECT_EQ(value, -1);
}

// The text is restored so the caller can go on to read the limits "-2.0 2.0" from rest.
TEST_F(WordTest, TxPowerRangeRestoresForTheLimits) {
  char text[] = "High -2.0 2.0";
  char* rest = nullptr;
  int value = -1;
  ASSERT_TRUE(ParseTxPowerRange(text, &rest, &value));
  EXPECT_EQ(value, 0);
  EXPECT_STREQ(text, "High -2.0 2.0");
  EXPECT_STREQ(rest, " -2.0 2.0");
}

// The whole text is copied, leading and trailing blanks included. Empty text is accepted and
// clears the old output.
TEST_F(WordTest, ParseTextKeepsEverything) {
  std::string out = "old";
  EXPECT_TRUE(ParseText("  Press OK when ready  ", &out));
  EXPECT_EQ(out, "  Press OK when ready  ");
  EXPECT_TRUE(ParseText("", &out));
  EXPECT_EQ(out, "");
  // Bytes of another code page pass through unchanged.
  EXPECT_TRUE(
      ParseText("Pr\xfc"
                "fen",
                &out));
  EXPECT_EQ(out,
            "Pr\xfc"
            "fen");
}

// A terminator is written behind the last non-blank, so the trailing blanks are cut from the
// caller's buffer. The leading blanks stay in the buffer but are left out of the output.
TEST_F(WordTest, ParseTrimmedText) {
  char text[] = " \t sub script.seq \t ";
  std::string out;
  ASSERT_TRUE(ParseTrimmedText(text, &out));
  EXPECT_EQ(out, "sub script.seq");
  EXPECT_STREQ(text, " \t sub script.seq");  // cut behind the last non-blank

  // Blank-only and empty text are both accepted and give an empty result.
  char blank[] = "   ";
  ASSERT_TRUE(ParseTrimmedText(blank, &out));
  EXPECT_EQ(out, "");
  char empty[] = "";
  ASSERT_TRUE(ParseTrimmedText(empty, &out));
  EXPECT_EQ(out, "");
}

// Only the digits of the first word are kept: dashes and letters are dropped, and a leading blank
// makes the first word empty. Every case is accepted with no box.
TEST_F(WordTest, ParseImsi) {
  struct Case {
    const char* text;
    const char* digits;
  };
  const Case kCases[] = {
      {"001-01-0123456789", "001010123456789"},
      {"234 15 999", "234"},  // the first word only
      {"12a34\tx", "1234"},
      {" 1234", ""},  // leading blanks are not skipped
      {"", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    // ParseImsi takes a writable char*, so each case reads its own copy of the literal.
    std::string buffer = c.text;
    std::string out = "old";
    ASSERT_TRUE(ParseImsi(buffer.data(), &out));
    EXPECT_EQ(out, c.digits);
  }
  EXPECT_EQ(BoxCount(), 0u);
}

}  // namespace
}  // namespace kestrova::testing
