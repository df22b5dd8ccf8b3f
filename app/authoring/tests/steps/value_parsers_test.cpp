// One table per quantity: valid, boundary and refused texts, and for each
// refusal the exact text of the box ("Syntax Error ..." is the caption).
#include "authoring/steps/value_parsers.h"

#include <climits>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "authoring/steps/authoring_strings.h"
#include "core/bridge/string_table.h"
#include "authoring/tests/test_support.h"

namespace kestrova::testing {
namespace {

// Wraps a parser taking const char* in the std::function form the tables hold. The parser is a
// template argument, so the lambda captures nothing and converts each char* on the call.
template <bool (*Parse)(const char*, int*)>
std::function<bool(char*, int*)> Int() {
  return [](char* text, int* value) { return Parse(text, value); };
}

// Each quantity pairs a name and a parser with cases of text, expected value and expected box,
// where a null box means the text must be accepted.
class QuantityTest : public ParserTest {
 protected:
  using IntQuantity = IntReader;
};

// Reading stops at a blank, so " 3 and more" gives 3, while text glued to the number ("7x", "5.0")
// is refused. Boxes repeat the input after ":- ". MsPower takes a word by its prefix in any case
// and maps Highest, Middle and Lowest to -300, -200 and -100. It ignores what follows the word and
// refuses "High", which matches none of the three. Its box drops leading blanks, so "  32" shows
// as "32".
TEST_F(QuantityTest, IntegerQuantities) {
  const IntQuantity kQuantities[] = {
      {"Timeslot",
       Int<ParseTimeslot>(),
       {{"0", 0, nullptr},
        {"7", 7, nullptr},
        {" 3 and more", 3, nullptr},
        {"+5", 5, nullptr},
        {"8", 0, "Invalid Time Slot range is 0 to 7 :- 8"},
        {"-1", 0, "Invalid Time Slot range is 0 to 7 :- -1"},
        {"7x", 0, "Invalid Time Slot range is 0 to 7 :- 7x"},
        {"x7", 0, "Invalid Time Slot range is 0 to 7 :- x7"},
        {"5.0", 0, "Invalid Time Slot range is 0 to 7 :- 5.0"},
        {"", 0, "Invalid Time Slot range is 0 to 7 :- "}}},
      {"WaitTime",
       Int<ParseWaitTime>(),
       {{"0", 0, nullptr},
        {"600", 600, nullptr},
        {"601", 0, "Time out value not in the expect range :- 601"},
        {"-1", 0, "Time out value not in the expect range :- -1"}}},
      {"MsTiming",
       Int<ParseMsTiming>(),
       {{"0", 0, nullptr}, {"63", 63, nullptr}, {"64", 0, "Invalid MS Timing :- 64"}}},
      {"Ber1Samples",
       Int<ParseBer1Samples>(),
       {{"1", 1, nullptr},
        {"32760000", 32760000, nullptr},
        {"32760001", 0, "Invalid RxBER RxFER sample values :- 32760001"},
        {"0", 0, "Invalid RxBER RxFER sample values :- 0"},
        // Saturates at the 32-bit limit, then fails the range check.
        {"99999999999", 0, "Invalid RxBER RxFER sample values :- 99999999999"}}},
      {"Ber2Samples",
       Int<ParseBer2Samples>(),
       {{"14040000", 14040000, nullptr},
        {"14040001", 0, "Invalid RxBER RxFER sample values :- 14040001"}}},
      {"Rber1bSamples",
       Int<ParseRber1bSamples>(),
       {{"23760000", 23760000, nullptr},
        {"23760001", 0, "Invalid RxBER RxFER sample values :- 23760001"}}},
      {"FerSamples",
       Int<ParseFerSamples>(),
       {{"1", 1, nullptr},
        {"180000", 180000, nullptr},
        {"180001", 0, "Invalid RxBER RxFER sample values :- 180001"}}},
      {"Lac",
       Int<ParseLac>(),
       {{"0", 0, nullptr},
        {"65535", 65535, nullptr},
        {"65536", 0, "Invalid Location Area Code:- 65536"}}},
      {"Bcc", Int<ParseBcc>(), {{"7", 7, nullptr}, {"8", 0, "Invalid Base Colour Code:- 8"}}},
      {"Ncc", Int<ParseNcc>(), {{"0", 0, nullptr}, {"8", 0, "Invalid Network Colour Code:- 8"}}},
      {"Mcc",
       Int<ParseMcc>(),
       {{"0", 0, nullptr},
        {"999", 999, nullptr},
        {"1000", 0, "Invalid Mobile Country Code:- 1000"}}},
      {"Mnc2Digit",
       Int<ParseMnc2Digit>(),
       {{"99", 99, nullptr}, {"100", 0, "Invalid Mobile Network Code:- 100"}}},
      {"TchTsc",
       Int<ParseTchTsc>(),
       {{"7", 7, nullptr}, {"8", 0, "Invalid Tch Training Sequence Code:- 8"}}},
      {"RxQualLimit",
       Int<ParseRxQualLimit>(),
       {{"7", 7, nullptr}, {"8", 0, "Invalid RxQual Limit:- 8"}}},
      {"TxFreqBursts",
       Int<ParseTxFreqBursts>(),
       {{"1", 1, nullptr},
        {"255", 255, nullptr},
        {"0", 0, "Invalid Tx Freq Burst Value :- 0"},
        {"256", 0, "Invalid Tx Freq Burst Value :- 256"}}},
      {"RmsPhaseBursts",
       Int<ParseRmsPhaseBursts>(),
       {{"255", 255, nullptr}, {"0", 0, "Invalid RMS Phase Burst Value :- 0"}}},
      {"PeakPhaseBursts",
       Int<ParsePeakPhaseBursts>(),
       {{"1", 1, nullptr}, {"256", 0, "Invalid Peak Phase Burst Value :- 256"}}},
      {"RegistrationTimeout",
       Int<ParseRegistrationTimeout>(),
       {{"1", 1, nullptr},
        {"1000", 1000, nullptr},
        {"0", 0, "Invalid Registration TimeOut  Value :- 0"},
        {"1001", 0, "Invalid Registration TimeOut  Value :- 1001"}}},
      {"ProtocolTimeout",
       Int<ParseProtocolTimeout>(),
       {{"1000", 1000, nullptr}, {"0", 0, "Invalid Protocol TimeOut Value :- 0"}}},
      {"GprsRaCode",
       Int<ParseGprsRaCode>(),
       {{"0", 0, nullptr},
        {"255", 255, nullptr},
        {"256", 0, "Invalid GPRS Routing Area Code:- 256"}}},
      {"GprsRaColour",
       Int<ParseGprsRaColour>(),
       {{"7", 7, nullptr}, {"8", 0, "Invalid GPRS Routing Area Colour:- 8"}}},
      {"GprsAttachTimeout",
       Int<ParseGprsAttachTimeout>(),
       {{"1", 1, nullptr},
        {"1000", 1000, nullptr},
        {"0", 0, "Iinvalid GPRS Attach Timeout Value:- 0"},
        {"1001", 0, "Iinvalid GPRS Attach Timeout Value:- 1001"},
        {"ten", 0, "Iinvalid GPRS Attach Timeout Value:- ten"}}},
      {"GprsBerSamples",
       Int<ParseGprsBerSamples>(),
       {{"10000000", 10000000, nullptr}, {"10000001", 0, "Invalid GPRS RxBER Samples:- 10000001"}}},
      {"GprsBlerSamples",
       Int<ParseGprsBlerSamples>(),
       {{"30000", 30000, nullptr}, {"0", 0, "Invalid GPRS RxBLER Samples:- 0"}}},
      {"BcchArfcn",
       Int<ParseBcchArfcn>(),
       {{"1", 1, nullptr},
        {"124", 124, nullptr},
        {"128", 128, nullptr},
        {"251", 251, nullptr},
        {"512", 512, nullptr},
        {"885", 885, nullptr},
        {"0", 0, "ARFCN value is invalid :- 0"},  // never a control channel
        {"125", 0, "ARFCN value is invalid :- 125"},
        {"886", 0, "ARFCN value is invalid :- 886"},
        {"975", 0, "ARFCN value is invalid :- 975"}}},
      {"MsPower",
       Int<ParseMsPower>(),
       {{"Highest", -300, nullptr},
        {"highest 2", -300, nullptr},  // the number after the word is not read
        {"HIGHESTLEVEL", -300, nullptr},
        {"Middle", -200, nullptr},
        {"lowest 3", -100, nullptr},
        {"0", 0, nullptr},
        {"31", 31, nullptr},
        {"32", 0, "Invalid MS Power :- 32"},
        {"  32", 0, "Invalid MS Power :- 32"},
        {"-1", 0, "Invalid MS Power :- -1"},
        {"High", 0, "Invalid MS Power :- High"}}},
      {"RachPower",
       Int<ParseRachPower>(),
       {{"Lowest", -100, nullptr}, {"32", 0, "Invalid MS Power :- 32"}}},
  };
  // Every table is handed to Run, so one table can hold any number of quantities and cases.
  for (const IntQuantity& q : kQuantities) Run(q);
}

// These texts are dB values with at most one decimal, stored in tenths: "-62.5" gives -625 and
// "120" gives 1200. A second decimal is refused, and that box shows the text without its minus.
// For RfOffset and RfLevelIncrement, unreadable text gets the Rf level message, while in-range
// checks use their own message.
TEST_F(QuantityTest, TenthsQuantities) {
  const IntQuantity kQuantities[] = {
      {"RfLevel",
       Int<ParseRfLevel>(),
       {{"-120.0", -1200, nullptr},
        {"-40", -400, nullptr},
        {"-62.5", -625, nullptr},
        {"-39.9", 0, "Invalid Rf level :- -39.9"},
        {"-120.1", 0, "Invalid Rf level :- -120.1"},
        {"-62.55", 0, "Invalid Rf level :- 62.55"},
        {"", 0, "Invalid Rf level :- "}}},  // reads as 0, out of range
      {"RfOffset",
       Int<ParseRfOffset>(),
       {{"-50.0", -500, nullptr},
        {"20", 200, nullptr},
        {"", 0, nullptr},  // an empty offset is 0 dB
        {"-50.1", 0, "Invalid RF Offset value :- -50.1"},
        {"20.1", 0, "Invalid RF Offset value :- 20.1"},
        {"abc", 0, "Invalid Rf level :- abc"}}},
      {"RfLevelIncrement",
       Int<ParseRfLevelIncrement>(),
       {{"120", 1200, nullptr},
        {"-120.0", -1200, nullptr},
        {"0.1", 1, nullptr},
        {"0", 0, "Invalid Gen Level Increment:- 0"},
        {"120.1", 0, "Invalid Gen Level Increment:- 120.1"},
        {"x", 0, "Invalid Rf level :- x"}}},
      {"MinAccessLevel",
       Int<ParseMinAccessLevel>(),
       {{"-110.9", -1109, nullptr},
        {"-47", -470, nullptr},
        {"-111", 0, "Invalid Min Access Lev Value :- -111"},
        {"-46.9", 0, "Invalid Min Access Lev Value :- -46.9"},
        {"-47.x", 0, "Invalid Min Access Lev Value :- 47.x"}}},
  };
  // Passed to Run like the integer tables, with values compared as tenths.
  for (const IntQuantity& q : kQuantities) Run(q);
}

// One text for a real-valued parser, with the expected value and either a null box for acceptance
// or the exact refusal text.
struct RealCase {
  const char* text;
  double value;
  const char* box;
};

// The real-valued form of a quantity: a plain function pointer, since these parsers already take
// const char*.
struct RealQuantity {
  const char* name;
  bool (*parse)(const char*, double*);
  std::vector<RealCase> cases;
};

// ParseTxPowerLimitLow takes an extra middle argument; passing null there lets it fit the
// two-argument slot of RealQuantity.
bool TxPowerLimitLow(const char* text, double* value) {
  return ParseTxPowerLimitLow(text, nullptr, value);
}

// Non-finite results are refused: "-1e999" overflows and "inf" and "nan" parse as non-finite. A
// comma is not a decimal point, so "2,44" fails. TxTimingLimit also refuses "+1" and ".5", which
// have in-range values, so its text must start with a digit.
TEST_F(QuantityTest, RealQuantities) {
  const RealQuantity kQuantities[] = {
      {"TxPowerLimitLow",
       TxPowerLimitLow,
       {{"0", 0.0, nullptr},
        {"-2.5", -2.5, nullptr},
        {"-.5", -0.5, nullptr},
        {"0.1", 0, "Invalid Tx Power Limit:- 0.1"},
        {"-1e999", 0, "Invalid Tx Power Limit:- -1e999"}}},
      {"TxPowerLimitHigh",
       ParseTxPowerLimitHigh,
       {{"0", 0.0, nullptr}, {"2.5", 2.5, nullptr}, {"-0.1", 0, "Invalid Tx Power Limit:- -0.1"}}},
      {"TxTimingLimit",
       ParseTxTimingLimit,
       {{"0", 0.0, nullptr},
        {"1e2", 100.0, nullptr},
        {"-0.5", 0, "Tx Time is not within range :- -0.5"},
        {"+1", 0, "Tx Time is not within range :- +1"},
        {".5", 0, "Tx Time is not within range :- .5"}}},
      {"RmsPhaseLimit",
       ParseRmsPhaseLimit,
       {{"5", 5.0, nullptr}, {"-1", 0, "RMS Phase limit outside range :- -1"}}},
      {"PeakPhaseLimit",
       ParsePeakPhaseLimit,
       {{"20", 20.0, nullptr}, {"inf", 0, "Peak Phase is out of range :- inf"}}},
      {"TxFreqLimit",
       ParseTxFreqLimit,
       {{"0.1", 0.1, nullptr},
        {"1e999", 0, "Invalid Tx Frequency Limit :- 1e999"},
        {"-0.1", 0, "Invalid Tx Frequency Limit :- -0.1"}}},
      {"FerLimit",
       ParseFerLimit,
       {{"0", 0.0, nullptr},
        {"100", 100.0, nullptr},
        {"100.0001", 0, "Invalid FER Limit :- 100.0001"}}},
      {"Ber1Limit",
       ParseBer1Limit,
       {{"2.44", 2.44, nullptr}, {"-1", 0, "Invalid BER1 Limit Setting :- -1"}}},
      {"Ber2Limit",
       ParseBer2Limit,
       {{"100", 100.0, nullptr}, {"101", 0, "Invalid BER2 Limit Setting :- 101"}}},
      {"Rber1bLimit",
       ParseRber1bLimit,
       {{"0.5", 0.5, nullptr}, {"2,44", 0, "Invalid RBER1b Limit Setting :- 2,44"}}},
      {"Rber2Limit",
       ParseRber2Limit,
       {{"8", 8.0, nullptr}, {"nan", 0, "Invalid RBER2 Limit Setting :- nan"}}},
      // The GPRS limits show one message for unreadable and out-of-range
      // texts alike.
      {"GprsBerLimit",
       ParseGprsBerLimit,
       {{"2", 2.0, nullptr},
        {"abc", 0, "Invalid GPRS RxBER Limit:- abc"},
        {"100.5", 0, "Invalid GPRS RxBER Limit:- 100.5"}}},
      {"GprsBlerLimit",
       ParseGprsBlerLimit,
       {{"10", 10.0, nullptr},
        {"abc", 0, "Invalid GPRS RxBLER Limit:- abc"},
        {"-1", 0, "Invalid GPRS RxBLER Limit:- -1"}}},
  };
  // Each case gets its own trace, cleared boxes and fresh value, so a failure names the quantity
  // and the text.
  for (const RealQuantity& q : kQuantities) {
    for (const RealCase& c : q.cases) {
      SCOPED_TRACE(std::string(q.name) + " of '" + c.text + "'");
      ClearBoxes();
      // A sentinel far from every expected value, so a parser that returns true without writing
      // its output fails the value check.
      double value = -12345.0;
      const bool ok = q.parse(c.text, &value);
      // On acceptance no box may appear; on refusal only the message is checked, not what was
      // written to value.
      if (c.box == nullptr) {
        EXPECT_TRUE(ok);
        EXPECT_DOUBLE_EQ(value, c.value);
        EXPECT_EQ(BoxCount(), 0u);
      } else {
        EXPECT_FALSE(ok);
        EXPECT_EQ(OnlyBoxText(), c.box);
      }
    }
  }
}

// The authentication response takes up to eight hex digits with an optional "0x". "123456789" is
// refused as nine digits, and so is empty text.
TEST_F(QuantityTest, HexQuantities) {
  struct Case {
    const char* text;
    uint32_t value;
    const char* box;
  };
  const Case kResponse[] = {
      {"ffffffff", 0xffffffffu, nullptr},
      {"0x1234", 0x1234u, nullptr},
      {"123456789", 0, "Invalid Authentication Response:- 123456789"},
      {"", 0, "Invalid Authentication Response:- "},
  };
  for (const Case& c : kResponse) {
    SCOPED_TRACE(c.text);
    ClearBoxes();
    uint32_t value = 0;
    const bool ok = ParseAuthResponse(c.text, &value);
    EXPECT_EQ(ok, c.box == nullptr);
    if (ok) {
      EXPECT_EQ(value, c.value);
    } else {
      EXPECT_EQ(OnlyBoxText(), c.box);
    }
  }
  // The challenge word reads one hex token and points rest at what follows it, so "abc 1" gives
  // 0xabc with " 1" left for the next word.
  ClearBoxes();
  uint32_t word = 0;
  const char* rest = nullptr;
  EXPECT_TRUE(ParseAuthChallengeWord("abc 1", &rest, &word));
  EXPECT_EQ(word, 0xabcu);
  EXPECT_STREQ(rest, " 1");
  // A null rest pointer is accepted on a refused call, and the box shows the unreadable token.
  EXPECT_FALSE(ParseAuthChallengeWord("xyz", nullptr, &word));
  EXPECT_EQ(OnlyBoxText(), "Invalid Authentication Challenge:- xyz");
}

// The range message shows the parser's whole input, so for a channel the
// ARFCN, the blank and the timeslot.
TEST_F(QuantityTest, RangeDetailIsTheWholeInput) {
  int value = 0;
  const char* rest = nullptr;
  // 125 is refused as a range failure, and the message detail keeps the timeslot that follows the
  // ARFCN.
  EXPECT_FALSE(ParseArfcn("125 3", &rest, &value));
  EXPECT_EQ(OnlyBoxText(), "ARFCN value is invalid :- 125 3");
  EXPECT_EQ(value, 125);  // the refused number is left in the out value
}

// Tester 0 accepts 0..124, 128..251, 512..885 and 955..1023. Tester 1 accepts 0..124, 512..885 and
// 975..1023, so it refuses 128 and 955. Tester 2 refuses 128 like tester 1. Negative numbers and
// 1024 are refused for all testers.
TEST_F(QuantityTest, ArfcnDependsOnTesterType) {
  struct Case {
    int tester;
    const char* text;
    bool ok;
  };
  const Case kCases[] = {
      {0, "0", true},     {0, "124", true},  {0, "125", false},
      {0, "127", false},  {0, "128", true},  {0, "251", true},
      {0, "252", false},  {0, "511", false}, {0, "512", true},
      {0, "885", true},   {0, "886", false}, {0, "954", false},
      {0, "955", true},   {0, "960", true},  {0, "1023", true},
      {0, "1024", false}, {0, "-1", false},  {1, "0", true},
      {1, "124", true},   {1, "128", false}, {1, "251", false},
      {1, "512", true},   {1, "885", true},  {1, "955", false},
      {1, "974", false},  {1, "975", true},  {1, "1023", true},
      {2, "128", false},  // any other type is a text-command set
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string("tester ") + std::to_string(c.tester) + " arfcn " + c.text);
    // The tester is set before each case; the parser does not keep a value from an earlier case.
    SetTester(c.tester);
    ClearBoxes();
    int value = 0;
    EXPECT_EQ(ParseArfcn(c.text, nullptr, &value), c.ok);
    if (!c.ok) {
      EXPECT_EQ(OnlyBoxText(), std::string("ARFCN value is invalid :- ") + c.text);
    }
  }
}

// Each SetTester changes the next verdict at once. Tester 0 allows an RF offset of -45.0, a
// three-digit MNC of 100 and TCH 960 for system 0. Tester 1 refuses all three but accepts -40.0,
// 99 and 980.
TEST_F(QuantityTest, TesterTypeIsReadAtEveryCall) {
  int value = 0;
  SetTester(0);
  EXPECT_TRUE(ParseRfOffset("-45.0", &value));
  EXPECT_TRUE(ParseMnc("100", &value));
  EXPECT_TRUE(ParseTchArfcnForSystem("960", nullptr, 0, &value, true));
  SetTester(1);
  EXPECT_FALSE(ParseRfOffset("-45.0", &value));
  EXPECT_EQ(OnlyBoxText(), "Invalid RF Offset value :- -45.0");
  ClearBoxes();
  EXPECT_TRUE(ParseRfOffset("-40.0", &value));
  EXPECT_FALSE(ParseMnc("100", &value));
  EXPECT_EQ(OnlyBoxText(), "Invalid Mobile Network Code:- 100");
  ClearBoxes();
  EXPECT_TRUE(ParseMnc("99", &value));
  EXPECT_FALSE(ParseTchArfcnForSystem("960", nullptr, 0, &value, true));
  EXPECT_EQ(OnlyBoxText(), "Invalid traffic channel for System:- 960");
  ClearBoxes();
  EXPECT_TRUE(ParseTchArfcnForSystem("980", nullptr, 0, &value, true));
}

// One value fills both outputs, and a blank with nothing after it gives 0 as the second value.
// Text past the second token is ignored. An unreadable token shows only that token, while a range
// failure on either value shows the whole text.
TEST_F(QuantityTest, RfOffsetPair) {
  struct Case {
    const char* text;
    int first;
    int second;
    const char* box;
  };
  const Case kCases[] = {
      {"-3.5", -35, -35, nullptr},  // a single value is both
      {"-3.5 -4", -35, -40, nullptr},
      {"-3.5 ", -35, 0, nullptr},  // an empty second token is 0
      {"2 -50 ignored", 20, -500, nullptr},
      {"-3.5 x", 0, 0, "Invalid Rf level :- x"},
      {"-60 1", 0, 0, "Invalid RF Offset value :- -60 1"},
      {"1 -60", 0, 0, "Invalid RF Offset value :- 1 -60"},  // the detail is the whole text
      {"1x", 0, 0, "Invalid Rf level :- 1x"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    ClearBoxes();
    // Sentinels that no case expects, so an output left unwritten on acceptance shows up as 99.
    int first = 99, second = 99;
    const bool ok = ParseRfOffsetPair(c.text, &first, &second);
    EXPECT_EQ(ok, c.box == nullptr);
    if (ok) {
      EXPECT_EQ(first, c.first);
      EXPECT_EQ(second, c.second);
      EXPECT_EQ(BoxCount(), 0u);
    } else {
      EXPECT_EQ(OnlyBoxText(), c.box);
    }
  }
}

// rest points just after the level, so a caller can read the next value from " -90". A null rest
// is allowed when nothing follows.
TEST_F(QuantityTest, RfLevelAndRest) {
  int value = 0;
  const char* rest = nullptr;
  EXPECT_TRUE(ParseRfLevelAndRest("-80.5 -90", &rest, &value));
  EXPECT_EQ(value, -805);
  EXPECT_STREQ(rest, " -90");
  EXPECT_TRUE(ParseRfLevelAndRest("-80.5", nullptr, &value));
}

// Each system type has its own power levels. System 0 accepts 19 but not 20. System 1 accepts 15
// and 29..31 but refuses 16, 18 and 28. Types 7 and -2 refuse even 0.
TEST_F(QuantityTest, MsPowerBySystemType) {
  struct Case {
    int system;
    const char* text;
    bool ok;
  };
  const Case kCases[] = {
      {0, "18", true},  {0, "19", true},  {0, "20", false}, {0, "30", false}, {1, "15", true},
      {1, "16", false}, {1, "18", false}, {1, "28", false}, {1, "29", true},  {1, "31", true},
      {2, "15", true},  {2, "29", false}, {2, "30", true},  {2, "31", true},  {3, "19", true},
      {3, "29", true},  {3, "28", false}, {4, "19", true},  {4, "29", false}, {4, "30", true},
      {5, "19", true},  {5, "30", false}, {6, "19", true},  {6, "30", true},  {6, "29", false},
      {7, "0", false},  {-2, "0", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string("system ") + std::to_string(c.system) + " level " + c.text);
    ClearBoxes();
    int value = 0;
    EXPECT_EQ(ParseMsPowerForSystem(c.text, c.system, &value), c.ok);
    if (!c.ok) {
      EXPECT_EQ(OnlyBoxText(), std::string("Invalid MS Power :- ") + c.text);
    }
    ClearBoxes();
    // The RACH power parser gives the same verdict for every case; its box is not compared.
    EXPECT_EQ(ParseRachPowerForSystem(c.text, c.system, &value), c.ok);
  }
  // Power words pass whatever the system type, so "  middle" on system 1 gives -200. With type -1,
  // 40 is refused as outside the plain range.
  int value = 0;
  EXPECT_TRUE(ParseMsPowerForSystem("  middle", 1, &value));
  EXPECT_EQ(value, -200);
  EXPECT_FALSE(ParseMsPowerForSystem("40", -1, &value));
  ClearBoxes();
  EXPECT_TRUE(ParseMsPowerForSystem("31", -1, &value));  // -1: no system type, 0..31
}

// Report is off here, so only the return value is checked. Tester 0 widens the TCH range for some
// systems: system 0 channel 955 passes with tester 0 but fails with tester 1. A BCCH verdict does
// not depend on the tester, and system 0 accepts channel 0 as a TCH but not as a BCCH.
TEST_F(QuantityTest, ChannelsBySystemType) {
  struct Case {
    int system;
    int arfcn;
    bool tch_head;  // TCH with tester type 0
    bool tch_text;  // TCH with another tester type
    bool bcch;
  };
  const Case kCases[] = {
      {0, 0, true, true, false},     {0, 1, true, true, true},      {0, 124, true, true, true},
      {0, 125, false, false, false}, {0, 955, true, false, false},  {0, 974, true, false, false},
      {0, 975, true, true, false},   {0, 1023, true, true, false},  {0, 512, false, false, false},
      {1, 512, true, true, true},    {1, 885, true, true, true},    {1, 886, false, false, false},
      {1, 10, false, false, false},  {2, 810, true, true, true},    {2, 811, false, false, false},
      {3, 0, true, true, false},     {3, 885, true, true, true},    {3, 960, true, false, false},
      {4, 810, true, true, true},    {4, 885, false, false, false}, {4, 124, true, true, true},
      {5, 128, true, true, true},    {5, 251, true, true, true},    {5, 124, false, false, false},
      {6, 128, true, true, true},    {6, 810, true, true, true},    {6, 885, false, false, false},
      {6, 10, false, false, false},  {7, 10, false, false, false},  {-1, 10, false, false, false},
  };
  // Both testers run for every case, so each row checks that the BCCH verdict stays the same while
  // the TCH verdict may change.
  for (const Case& c : kCases) {
    SCOPED_TRACE("system " + std::to_string(c.system) + " arfcn " + std::to_string(c.arfcn));
    SetTester(0);
    EXPECT_EQ(ValidateTchArfcnForSystem(c.arfcn, c.system, "d", false), c.tch_head);
    EXPECT_EQ(ValidateBcchArfcnForSystem(c.arfcn, c.system, "d", false), c.bcch);
    SetTester(1);
    EXPECT_EQ(ValidateTchArfcnForSystem(c.arfcn, c.system, "d", false), c.tch_text);
    EXPECT_EQ(ValidateBcchArfcnForSystem(c.arfcn, c.system, "d", false), c.bcch);
  }
  EXPECT_EQ(BoxCount(), 0u);  // report off: silent
}

// A BCCH refusal uses the control channel message, and the same text "0" still passes as a TCH.
// With the report flag false, a range failure ("900" on system 2) shows no box.
TEST_F(QuantityTest, SystemChannelMessages) {
  int value = 0;
  EXPECT_FALSE(ParseBcchArfcnForSystem("0", 0, &value, true));
  EXPECT_EQ(OnlyBoxText(), "Invalid Control Channel for System:- 0");
  ClearBoxes();
  EXPECT_TRUE(ParseTchArfcnForSystem("0", nullptr, 0, &value, true));  // but a valid TCH
  EXPECT_FALSE(ParseTchArfcnForSystem("900", nullptr, 2, &value, false));
  EXPECT_EQ(BoxCount(), 0u);
  // Unreadable text is reported whatever the report flag says.
  EXPECT_FALSE(ParseTchArfcnForSystem("6x", nullptr, 2, &value, false));
  EXPECT_EQ(OnlyBoxText(), "ARFCN value is invalid :- 6x");
  ClearBoxes();
  EXPECT_FALSE(ParseBcchArfcnForSystem("x", 1, &value, false));
  EXPECT_EQ(OnlyBoxText(), "ARFCN value is invalid :- x");
}

// Tester 0 allows system types up to 6 and tester 1 up to 4, refusing 5, 6 and -1. Boxes are not
// cleared between those three refusals, so each leaves its own box and the count is 3. Coding
// scheme 1 and test modes -1 and 2 pass, while scheme 2 and mode 3 are refused.
TEST_F(QuantityTest, ValidatorsWithoutParser) {
  SetTester(0);
  EXPECT_TRUE(ValidateSystemTypeForTester(6, "6"));
  EXPECT_FALSE(ValidateSystemTypeForTester(7, "7"));
  EXPECT_EQ(OnlyBoxText(), "Invalid System type:- 7");
  ClearBoxes();
  SetTester(1);
  EXPECT_TRUE(ValidateSystemTypeForTester(4, "4"));
  EXPECT_FALSE(ValidateSystemTypeForTester(5, "5"));
  EXPECT_FALSE(ValidateSystemTypeForTester(6, "6"));
  EXPECT_FALSE(ValidateSystemTypeForTester(-1, "-1"));
  EXPECT_EQ(BoxCount(), 3u);
  ClearBoxes();
  EXPECT_TRUE(ValidateGprsCodingScheme(1, "1"));
  EXPECT_FALSE(ValidateGprsCodingScheme(2, "2"));
  EXPECT_EQ(OnlyBoxText(), "Invalid GPRS Channel Coding Scheme:- 2");
  ClearBoxes();
  EXPECT_TRUE(ValidateGprsTestMode(-1, "-1"));
  EXPECT_TRUE(ValidateGprsTestMode(2, "2"));
  EXPECT_FALSE(ValidateGprsTestMode(3, "3"));
  EXPECT_EQ(OnlyBoxText(), "Invalid GPRS Test Mode:- 3");
}

// With a null detail the ":- " part and the detail are dropped, leaving the message with its
// trailing blank.
TEST_F(QuantityTest, NullDetailShowsTheMessageAlone) {
  EXPECT_FALSE(ValidateTimeslot(9, nullptr));
  EXPECT_EQ(OnlyBoxText(), "Invalid Time Slot range is 0 to 7 ");
}

// Infinities and NaN fail each real validator, and each refusal shows one box even with a null
// detail, four in all.
TEST_F(QuantityTest, RealValidatorsRefuseValuesThatAreNotFinite) {
  const double kInf = std::numeric_limits<double>::infinity();
  const double kNan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(ValidateTxPowerLimitLow(-kInf, nullptr));
  EXPECT_FALSE(ValidateTxPowerLimitHigh(kInf, nullptr));
  EXPECT_FALSE(ValidateTxTimingLimit(kNan, nullptr));
  EXPECT_FALSE(ValidateFerLimit(kNan, nullptr));
  EXPECT_EQ(BoxCount(), 4u);
}

// The block went into the program's table beside the core's blocks: no id
// of ours is taken by another subsystem.
TEST(AuthoringStrings, RegisteredBesideTheCore) {
  // Registration must succeed before LoadStr can return texts by id. The loaded texts must match
  // the box texts above exactly, including the doubled blank after "Error".
  EXPECT_TRUE(RegisterAuthoringStrings());
  EXPECT_EQ(LoadStr(kMsgSyntaxErrorCaption), "Syntax Error ...");
  EXPECT_EQ(LoadStr(kMsgInvalidGprsAttachTimeout), "Iinvalid GPRS Attach Timeout Value");
  EXPECT_EQ(LoadStr(kMsgMemoryAllocation), "Memory Allocation Error  ");
  EXPECT_EQ(LoadStr(kMsgInvalidGprsNetwork), "Invalid GPRS Network Setting");
}

}  // namespace
}  // namespace kestrova::testing
