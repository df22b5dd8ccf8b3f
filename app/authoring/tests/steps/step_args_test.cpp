// Every keyword's argument parser on a good argument list and on the usual
// bad ones (missing, extra, out of range), read the way the loader reads a
// line: keyword up to the first white space, arguments after the blanks.
#include <cstring>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "authoring/steps/step_syntax.h"
#include "authoring/steps/value_scan.h"
#include "authoring/tests/test_support.h"

namespace kestrova::testing {
namespace {

// Expected params for an accepted line: the values go into slots in order from index 0, and the
// later slots keep their default-built value. For example Slots({62, 3}) sets slots[0] to 62 and
// slots[1] to 3. The list must not be longer than slots.
ScriptStepParams Slots(std::initializer_list<int32_t> values) {
  ScriptStepParams p;
  int i = 0;
  for (int32_t v : values) p.slots[i++] = v;
  return p;
}

// Expected params for a one-real limit. SetDouble(0, ...) fills slots 0 and 1, so Run compares the
// double through its raw slot words.
ScriptStepParams Real(double value) {
  ScriptStepParams p;
  p.SetDouble(0, value);
  return p;
}

// Expected params for a text step. Only text is set, so Run also checks that the parser left every
// slot at its default.
ScriptStepParams Text(const char* text) {
  ScriptStepParams p;
  p.text = text;
  return p;
}

// Expected params for Set_TxPower_Limits: the range code goes in slot 0 and slot 1 keeps its
// default. The low limit goes in slots 2 and 3 and the high limit in slots 4 and 5. For example
// "High -2.0 2.0" gives PowerLimits(0, -2.0, 2.0) and "low -1.5 1.5" gives PowerLimits(3, -1.5,
// 1.5).
ScriptStepParams PowerLimits(int range, double low, double high) {
  ScriptStepParams p;
  p.slots[0] = range;
  p.SetDouble(2, low);
  p.SetDouble(4, high);
  return p;
}

// Reads one line as the loader does; the row found or nullptr.
const StepSyntax* ReadLine(const char* line, ScriptStepParams& params, bool* accepted) {
  std::string buffer = line;
  // Leading blanks are skipped. The keyword then runs up to the first character IsScriptBlank
  // accepts, or to the end of the line.
  char* p = SkipBlanks(buffer.data());
  char* end = p;
  while (*end != '\0' && !IsScriptBlank(*end)) ++end;
  // The keyword is looked up without regard to letter case, as the lower-case lines below show; a
  // keyword not in the table gives nullptr.
  const StepSyntax* row = FindStepSyntax(std::string_view(p, static_cast<size_t>(end - p)));
  // The argument text starts right at the keyword's end, blanks included. That is why the box for
  // 'HandOff 62 8' ends in ' 8' with its leading blank. *accepted is written only when a row was
  // found.
  if (row != nullptr) *accepted = ParseStepArgs(*row, end, params);
  return row;
}

// One row for Run: the line as typed and the params an accepted line must give. want is nullopt
// when the line must be refused, and box must then hold the exact message.
struct Case {
  const char* line;
  std::optional<ScriptStepParams> want;  // nullopt: refused
  const char* box = nullptr;             // the refusal's box text
};

class StepArgsTest : public ParserTest {
 protected:
  // Each case starts with no boxes and fresh default params, so no message or slot carries over
  // from the one before. An accepted case must match slots and text exactly and raise no box. A
  // refused case is checked by its box text only, not by what it left in the params.
  void Run(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string("line '") + c.line + "'");
      ClearBoxes();
      ScriptStepParams params;
      bool accepted = false;
      const StepSyntax* row = ReadLine(c.line, params, &accepted);
      // ASSERT returns from Run, so a keyword missing from the table stops the rest of that call's
      // cases.
      ASSERT_NE(row, nullptr);
      if (c.want) {
        EXPECT_TRUE(accepted);
        EXPECT_EQ(params.slots, c.want->slots);
        EXPECT_EQ(params.text, c.want->text);
        EXPECT_EQ(BoxCount(), 0u);
      } else {
        EXPECT_FALSE(accepted);
        EXPECT_EQ(OnlyBoxText(), c.box);
      }
    }
  }
};

// Levels and gains are kept in tenths: -3.5 is stored as -35 and -80.5 as -805. A missing second
// gain takes the first one, and a gain step with no argument stores 0 and 0. Words after the last
// argument are ignored. The power words become fixed codes (Highest -300, Middle -200, Lowest
// -100), while a plain number such as 7 is kept as it is.
TEST_F(StepArgsTest, ChannelsAndLevels) {
  Run({
      {"System_Type GSM1800", Slots({1})},
      {"system_type gsm850/1900 trailing", Slots({6})},
      {"System_Type", std::nullopt, "Parameter does not exist :- "},
      {"System_Type GSM9000", std::nullopt, "Invalid System type:- GSM9000"},
      {"Set_RF_Cable_Gain -3.5", Slots({-35, -35})},
      {"Set_RF_Cable_Gain -3.5 -4", Slots({-35, -40})},
      {"Set_RF_Cable_Gain", Slots({0, 0})},
      {"Set_Loband_Cable_Gain 1.5 2.5", Slots({15, 25})},
      {"Set_Hiband_Cable_Gain -60", std::nullopt, "Invalid RF Offset value :- -60"},
      {"Set_Hiband_Cable_Gain 1,5", std::nullopt, "Invalid Rf level :- 1,5"},
      {"HandOff 62 3", Slots({62, 3})},
      {"HandOff 62 3 and more words", Slots({62, 3})},
      {"HandOff 62", std::nullopt, "Invalid Time Slot range is 0 to 7 :- "},
      {"HandOff 62 ", std::nullopt, "Invalid Time Slot range is 0 to 7 :- "},
      {"HandOff", std::nullopt, "ARFCN value is invalid :- "},
      {"HandOff 125 3", std::nullopt, "ARFCN value is invalid :- 125 3"},
      {"HandOff 62 8", std::nullopt, "Invalid Time Slot range is 0 to 7 :-  8"},
      {"HandOff 62x 3", std::nullopt, "ARFCN value is invalid :- 62x 3"},
      {"Page_Mobile 975 0", Slots({975, 0})},
      {"Place_Call 512 7", Slots({512, 7})},
      {"Set_TCH_Arfcn 885 1", Slots({885, 1})},
      {"GPRS_Handoff 30 2", Slots({30, 2})},
      {"GPRS_Start_Test_Mode 1023 4", Slots({1023, 4})},
      {"Set_BCCH_Arfcn 20", Slots({20})},
      {"Set_BCCH_Arfcn 0", std::nullopt, "ARFCN value is invalid :- 0"},
      {"Set_BCCH_Arfcn", std::nullopt, "ARFCN value is invalid :- "},
      {"Set_RF_Gen_Level -80.5", Slots({-805})},
      {"Set_RF_Gen_Level -30", std::nullopt, "Invalid Rf level :- -30"},
      {"Set_RF_Gen_Level", std::nullopt, "Invalid Rf level :- "},
      {"Set_RF_Gen_Level_By_Class -80 -90.5", Slots({-800, -905})},
      {"Set_RF_Gen_Level_By_Class -80", std::nullopt, "Invalid Rf level :- "},
      {"Set_RF_Gen_Level_By_Class -80 -130", std::nullopt, "Invalid Rf level :-  -130"},
      {"Set_Min_Level_for_Access -104.5", Slots({-1045})},
      {"Set_Min_Level_for_Access -40", std::nullopt, "Invalid Min Access Lev Value :- -40"},
      {"Set_MS_Power Highest 2", Slots({-300})},
      {"Set_MS_Power  7", Slots({7})},
      {"Set_MS_Power lowest 3", Slots({-100})},
      {"Set_MS_Power 32", std::nullopt, "Invalid MS Power :- 32"},
      {"Set_MS_Power", std::nullopt, "Invalid MS Power :- "},
      {"Set_MS_RACH_Power Middle", Slots({-200})},
      {"Set_MS_RACH_Power 31", Slots({31})},
      {"Set_MS_Timing 63", Slots({63})},
      {"Set_MS_Timing 64", std::nullopt, "Invalid MS Timing :- 64"},
  });
}

// The highest ARFCN HandOff accepts depends on the tester type SetTester selects: 128 passes with
// type 0 and is refused with type 1.
TEST_F(StepArgsTest, ChannelStepFollowsTheTesterType) {
  SetTester(0);
  Run({{"HandOff 128 2", Slots({128, 2})}});
  SetTester(1);
  Run({{"HandOff 128 2", std::nullopt, "ARFCN value is invalid :- 128 2"}});
}

// The authentication steps read hex words as 32-bit patterns into int32 slots, so ffffffff becomes
// -1. Bounds show as pairs on either side: for RxRBER2, 14040000 samples is accepted and 14040001
// refused. The challenge needs four words, so three are refused with nothing after ':-'.
TEST_F(StepArgsTest, CountsCodesAndTimeouts) {
  Run({
      {"Wait 5 seconds", Slots({5})},
      {"Wait 601", std::nullopt, "Time out value not in the expect range :- 601"},
      {"Wait", std::nullopt, "Time out value not in the expect range :- "},
      {"Set_RxBER1_Samples 32760000", Slots({32760000})},
      {"Set_RxBER2_Samples 14040000", Slots({14040000})},
      {"Set_RxRBER2_Samples 14040000", Slots({14040000})},
      {"Set_RxRBER2_Samples 14040001", std::nullopt,
       "Invalid RxBER RxFER sample values :- 14040001"},
      {"Set_RxRBER1b_Samples 23760000", Slots({23760000})},
      {"Set_RxFER_Samples 180000", Slots({180000})},
      {"Set_RxFER_Samples 0", std::nullopt, "Invalid RxBER RxFER sample values :- 0"},
      {"Set_LAC 65535", Slots({65535})},
      {"Set_BCC 7", Slots({7})},
      {"Set_NCC 8", std::nullopt, "Invalid Network Colour Code:- 8"},
      {"Set_MNC 999", Slots({999})},
      {"Set_MCC 1000", std::nullopt, "Invalid Mobile Country Code:- 1000"},
      {"Set_TchTsc 5", Slots({5})},
      {"Set_RxQUAL_Limit 4", Slots({4})},
      {"Set_RxLEV_Limits 6 8", Slots({6, 8})},
      {"Set_RxLEV_Limits 6", std::nullopt, "Invalid RxLEV Limit :- "},
      {"Set_RxLEV_Limits 6 64", std::nullopt, "Invalid RxLEV Limit :-  64"},
      {"Set_TxFreq_Bursts 255", Slots({255})},
      {"Set_RMSPhase_Bursts 0", std::nullopt, "Invalid RMS Phase Burst Value :- 0"},
      {"Set_PeakPhase_Bursts 10", Slots({10})},
      {"Set_Registration_TimeOut 30", Slots({30})},
      {"Set_Protocol_TimeOut 1001", std::nullopt, "Invalid Protocol TimeOut Value :- 1001"},
      {"GPRS_Set_RaCode 255", Slots({255})},
      {"GPRS_Set_RaColour 8", std::nullopt, "Invalid GPRS Routing Area Colour:- 8"},
      {"GPRS_Set_Attach_Timeout 1001", std::nullopt, "Iinvalid GPRS Attach Timeout Value:- 1001"},
      {"GPRS_Set_Attach_Timeout 60", Slots({60})},
      {"GPRS_Set_BER_Samples 10000000", Slots({10000000})},
      {"GPRS_Set_BLER_Samples 30001", std::nullopt, "Invalid GPRS RxBLER Samples:- 30001"},
      {"Set_Authentication_Challenge 1 a2 ffffffff 0", Slots({1, 0xa2, -1, 0})},
      {"Set_Authentication_Challenge 1 2 3", std::nullopt, "Invalid Authentication Challenge:- "},
      {"Set_Authentication_Challenge 1 2 3 123456789", std::nullopt,
       "Invalid Authentication Challenge:- 123456789"},
      {"Set_Authentication_Response deadbeef", Slots({static_cast<int32_t>(0xdeadbeefu)})},
      {"Set_Authentication_Response", std::nullopt, "Invalid Authentication Response:- "},
  });
}

// Setting words are matched without regard to case and stored as codes, for example Test-Tone as 4
// and CS4 as 1. Some refusals for a missing word have no ':-' part.
TEST_F(StepArgsTest, Words) {
  Run({
      {"Mobile_Terminated_SMS Confirm", Slots({1})},
      {"Mobile_Terminated_SMS", std::nullopt, "Invalid Mobile Terminated SMS Setting"},
      {"Set_TCH_Mode Test-Tone", Slots({4})},
      {"Set_TCH_Mode", std::nullopt, "Parameter does not exist "},
      {"Set_IMSI_Attach DisAllowed", Slots({0})},
      {"Set_TxMeasure_Mode Average", Slots({1})},
      {"Set_TxMeasure_Mode -1", std::nullopt, "Invalid Tx Meas Mode Value :- -1"},
      {"Set_Authentication_Check ON", Slots({1})},
      {"Set_Broadcast_MNC3 off", Slots({0})},
      {"Set_Imsi_MNC3 ON", Slots({1})},
      {"Set_Enable_EFR_Codec maybe", std::nullopt, "Invalid Enable EFR Codec Setting:- maybe"},
      {"GPRS_Network ON", Slots({1})},
      {"GPRS_Set_Test_Mode Auto", Slots({2})},
      {"GPRS_Set_Test_Mode", std::nullopt, "Invalid GPRS Test Mode"},
      {"GPRS_Channel_Coding CS4", Slots({1})},
  });
}

// Set_TxPower_Limits takes a range word, then a low and a high limit, each read as a double.
// 'Highest' is a power word elsewhere but not a range word here. The other limits are kept as
// doubles, not tenths, and 'inf' is refused.
TEST_F(StepArgsTest, Limits) {
  Run({
      {"Set_TxPower_Limits High -2.0 2.0", PowerLimits(0, -2.0, 2.0)},
      {"Set_TxPower_Limits low -1.5 1.5 ignored", PowerLimits(3, -1.5, 1.5)},
      {"Set_TxPower_Limits Low 1 2", std::nullopt, "Invalid Tx Power Limit:-  1 2"},
      {"Set_TxPower_Limits High -2.0", std::nullopt, "Invalid Tx Power Limit:- "},
      {"Set_TxPower_Limits Highest -2 2", std::nullopt, "Invalid Tx Power Range:- Highest"},
      {"Set_TxPower_Limits", std::nullopt, "Invalid Tx Power Range:- "},
      {"Set_TxTiming_Limit 2.5", Real(2.5)},
      {"Set_TxTiming_Limit -1", std::nullopt, "Tx Time is not within range :- -1"},
      {"Set_RMSPhase_Limit 5", Real(5.0)},
      {"Set_PeakPhase_Limit 20", Real(20.0)},
      {"Set_TxFreq_Limit 0.1", Real(0.1)},
      {"Set_TxFreq_Limit inf", std::nullopt, "Invalid Tx Frequency Limit :- inf"},
      {"Set_FER_Limit 100", Real(100.0)},
      {"Set_BER1_Limit 2.44", Real(2.44)},
      {"Set_BER2_Limit 101", std::nullopt, "Invalid BER2 Limit Setting :- 101"},
      {"Set_RBER1b_Limit 0.5", Real(0.5)},
      {"Set_RBER2_Limit 8", Real(8.0)},
      {"GPRS_Set_BER_Limit 2", Real(2.0)},
      {"GPRS_Set_BLER_Limit", std::nullopt, "Invalid GPRS RxBLER Limit:- "},
  });
}

// What loads must save: a value no script line can hold, and a text with a
// line end inside, are refused on loading with the parser's message.
TEST_F(StepArgsTest, Issue53_WhatCouldNotBeSavedIsRefusedAtLoad) {
  // The largest value accepted, 1e92, is the one whose plain text from RealText is exactly
  // kMaxRealTextChars long in the format tests. 1e93 is one character longer and is refused, so
  // what loads can be written back. A carriage return or line feed inside a text is refused, and
  // the box shows the text up to the break, which keeps one loaded line from being saved as two.
  Run({
      {"Set_TxFreq_Limit 1e250", std::nullopt, "Invalid Tx Frequency Limit :- 1e250"},
      {"Set_TxFreq_Limit 1e93", std::nullopt, "Invalid Tx Frequency Limit :- 1e93"},
      {"Set_TxFreq_Limit 1e92", Real(1e92)},
      {"Set_TxTiming_Limit 1e-300", std::nullopt, "Tx Time is not within range :- 1e-300"},
      {"Set_TxTiming_Limit 4e-324", std::nullopt, "Tx Time is not within range :- 4e-324"},
      {"Set_RMSPhase_Limit 1.5e200", std::nullopt, "RMS Phase limit outside range :- 1.5e200"},
      {"Set_TxPower_Limits High -1e200 2", std::nullopt,
       "Invalid Tx Power Limit:-  -1e200 2"},
      {"Set_TxPower_Limits High -2 1e200", std::nullopt, "Invalid Tx Power Limit:-  1e200"},
      {"Prompt a\rb", std::nullopt, "Text holds a line break :- a"},
      {"Prompt a\nb", std::nullopt, "Text holds a line break :- a"},
      {"Prompt abc\r", std::nullopt, "Text holds a line break :- abc"},
      {"` note\r\nPrompt", std::nullopt, "Text holds a line break :- note"},
      {"Set_MT_SMS_Message Hello\rthere", std::nullopt, "Text holds a line break :- Hello"},
      {"Call_Script sub\rscript.seq", std::nullopt, "Text holds a line break :- sub"},
      // A line end at the end of a name is white space, trimmed as before.
      {"Exec_Script next.seq\r", Text("next.seq")},
  });
}

// A refused line is not rolled back. For 'Mid -1.0 x', the range code 2 and the low limit -1.0 are
// already in their slots, while slot 1 and the high limit's slots 4 and 5 keep -1. accepted starts
// true so the test proves ReadLine set it false.
TEST_F(StepArgsTest, PartlyFilledSlotsStayAfterARefusal) {
  ScriptStepParams params;
  bool accepted = true;
  ReadLine("Set_TxPower_Limits Mid -1.0 x", params, &accepted);
  EXPECT_FALSE(accepted);
  EXPECT_EQ(params.slots[0], 2);
  EXPECT_EQ(params.slots[1], -1);
  EXPECT_EQ(params.Double(2), -1.0);
  EXPECT_EQ(params.slots[4], -1);
  EXPECT_EQ(params.slots[5], -1);
}

// Each text step keeps a different amount of blank space. Prompt drops leading blanks but keeps
// trailing ones, and Call_Script trims both ends. A step with no text gives an empty text rather
// than none. Set_Default_Imsi drops the dashes of its first word and ignores the rest.
TEST_F(StepArgsTest, Texts) {
  Run({
      {"Prompt Connect the handset, then press OK", Text("Connect the handset, then press OK")},
      {"Prompt   trailing blanks stay  ", Text("trailing blanks stay  ")},
      {"Prompt", Text("")},
      {"` A comment", Text("A comment")},
      {"` ", Text("")},
      {"Set_MT_SMS_Message Hello world", Text("Hello world")},
      {"Application /usr/bin/true --flag", Text("/usr/bin/true --flag")},
      {"Set_CallingPartyNumber 01234 567", Text("01234 567")},
      {"Lookup_Cable_Gain table1", Text("table1")},
      {"Enable_Auto_Cable_Gain table1", Text("table1")},
      {"Disable_Auto_Cable_Gain", Text("")},
      {"Lookup_Script types", Text("types")},
      {"Call_Script   sub script.seq  ", Text("sub script.seq")},
      {"Exec_Script next.seq", Text("next.seq")},
      {"Set_Default_Imsi 001-01-0123456789 extra", Text("001010123456789")},
  });
}

// Steps that take no arguments leave the params exactly as default-built, whatever follows the
// keyword.
TEST_F(StepArgsTest, StepsWithoutArgumentsIgnoreTheRest) {
  Run({
      {"Reset", ScriptStepParams{}},
      {"Measure_Power now please", ScriptStepParams{}},
      {"GPRS_Stop_Test_Mode 1 2 3", ScriptStepParams{}},
  });
}

// Checks the table as a whole: 122 rows with no repeated id or keyword, a formatter on each, and
// 78 with a parser. Both lookups must return the row's own address, so the table has to refer to
// the same rows the lookups use. Ids do not follow row order (row 6 has id 19). Only whole
// keywords match, so 'Rese', an empty name, a grave accent joined to text and id 122 all find
// nothing.
TEST(StepSyntaxTable, RowsAndLookups) {
  const auto table = StepSyntaxTable();
  ASSERT_EQ(table.size(), 122u);
  std::set<int> ids;
  std::set<std::string> keywords;
  int with_parser = 0;
  for (const StepSyntax& row : table) {
    SCOPED_TRACE(row.keyword);
    EXPECT_TRUE(ids.insert(row.step_id).second);
    EXPECT_TRUE(keywords.insert(row.keyword).second);
    EXPECT_NE(row.formatter, nullptr);
    EXPECT_EQ(FindStepSyntax(row.keyword), &row);
    EXPECT_EQ(FindStepSyntaxById(row.step_id), &row);
    if (row.parser != nullptr) ++with_parser;
  }
  EXPECT_EQ(with_parser, 78);
  EXPECT_STREQ(table[6].keyword, "Clear_From_BS");
  EXPECT_EQ(table[6].step_id, 19);
  EXPECT_EQ(FindStepSyntax("RESET"), &table[0]);
  EXPECT_EQ(FindStepSyntax("set_ms_rach_power")->step_id, 121);
  EXPECT_EQ(FindStepSyntaxById(kComment)->keyword, std::string("`"));
  EXPECT_EQ(FindStepSyntax("`comment"), nullptr);  // a grave accent joined to text
  EXPECT_EQ(FindStepSyntax("Rese"), nullptr);
  EXPECT_EQ(FindStepSyntax(""), nullptr);
  EXPECT_EQ(FindStepSyntaxById(122), nullptr);
}

}  // namespace
}  // namespace kestrova::testing
