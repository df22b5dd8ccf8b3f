// Script and settings files: the step table, reading, writing and the
// refusals with their exact texts and lines.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "authoring/steps/step_syntax.h"
#include "authoring/steps/validators.h"
#include "core/config/config.h"
#include "core/run/script_file.h"
#include "core/run/script_step.h"
#include "core/config/settings.h"
#include "core/tests/test_registry.h"

namespace kestrova::testing {
namespace {

using ktest::ReadFile;
using ktest::WriteFile;

// Ends every line with CR LF, the last one too, which is the form the writer produces.
std::string JoinCrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Each row: how a line may be typed, and how the program writes it back.
struct Statement {
  // How the line may be typed: any letter case, tabs or extra blanks, or a short form of the
  // arguments.
  const char* typed;
  // How the writer puts the line back. For example, some limits get six decimals, Set_MS_Power
  // with a number gets two blanks, and a hex response is written in lower case without 0x.
  const char* written;
};

// At least one statement per keyword, with other spellings of several.
const Statement kStatements[] = {
    {"reset", "Reset"},
    {"System_Type\tGSM900/1800", "System_Type GSM900/1800"},
    {"Set_RF_Cable_Gain -3.5", "Set_RF_Cable_Gain -3.5 -3.5"},
    {"REGISTRATION", "Registration"},
    {"HandOff 62 3", "HandOff 62 3"},
    {"Clear_From_MS", "Clear_From_MS"},
    {"Clear_From_BS", "Clear_From_BS"},
    {"Measure_All_Tx", "Measure_All_Tx"},
    {"Measure_All_BER", "Measure_All_BER"},
    {"Measure_All_RBER", "Measure_All_RBER"},
    {"Measure_Power", "Measure_Power"},
    {"Measure_Power_Profile", "Measure_Power_Profile"},
    {"Measure_Timing", "Measure_Timing"},
    {"Measure_RMS_Phase", "Measure_RMS_Phase"},
    {"Measure_Peak_Phase", "Measure_Peak_Phase"},
    {"Measure_Tx_Freq", "Measure_Tx_Freq"},
    {"Measure_Rx_BER1", "Measure_Rx_BER1"},
    {"Measure_Rx_BER2", "Measure_Rx_BER2"},
    {"Measure_Rx_RBER1b", "Measure_Rx_RBER1b"},
    {"Measure_Rx_RBER2", "Measure_Rx_RBER2"},
    {"Measure_Rx_FER", "Measure_Rx_FER"},
    {"Test_Speech_Quality", "Test_Speech_Quality"},
    {"Wait   5", "Wait 5"},
    {"Page_Mobile 975 0", "Page_Mobile 975 0"},
    {"Place_Call 512 7", "Place_Call 512 7"},
    {"Set_MT_SMS_Message Hello from the test set  ", "Set_MT_SMS_Message Hello from the test set  "},
    {"Mobile_Terminated_SMS Confirm", "Mobile_Terminated_SMS Confirm"},
    {"Mobile_Originated_SMS", "Mobile_Originated_SMS"},
    {"  Prompt Connect the handset, then press OK", "Prompt Connect the handset, then press OK"},
    {"Application /usr/bin/true --flag", "Application /usr/bin/true --flag"},
    {"Print_Header", "Print_Header"},
    {"Print_Summary", "Print_Summary"},
    {"` Title: final test", "` Title: final test"},
    {"`", "` "},
    {"Set_BCCH_Arfcn 20", "Set_BCCH_Arfcn 20"},
    {"Set_TCH_Arfcn 885 1", "Set_TCH_Arfcn 885 1"},
    {"Set_RF_Gen_Level -80.5", "Set_RF_Gen_Level -80.5"},
    {"Set_TCH_Mode Test-Tone", "Set_TCH_Mode Test-Tone"},
    {"Set_MS_Power 7", "Set_MS_Power  7"},
    {"Set_MS_Power Highest", "Set_MS_Power Highest"},
    {"Set_MS_Power lowest 3", "Set_MS_Power Lowest"},
    {"Set_MS_Timing 63", "Set_MS_Timing 63"},
    {"Set_RxBER1_Samples 32760000", "Set_RxBER1_Samples 32760000"},
    {"Set_RxBER2_Samples 14040000", "Set_RxBER2_Samples 14040000"},
    {"Set_RxRBER1b_Samples 23760000", "Set_RxRBER1b_Samples 23760000"},
    {"Set_RxRBER2_Samples 10000", "Set_RxRBER2_Samples 10000"},
    {"Set_RxFER_Samples 180000", "Set_RxFER_Samples 180000"},
    {"Set_LAC 65535", "Set_LAC 65535"},
    {"Set_BCC 7", "Set_BCC 7"},
    {"Set_NCC 0", "Set_NCC 0"},
    {"Set_MNC 999", "Set_MNC 999"},
    {"Set_MCC 234", "Set_MCC 234"},
    {"Set_CallingPartyNumber 01234567", "Set_CallingPartyNumber 01234567"},
    {"Set_IMSI_Attach Allowed", "Set_IMSI_Attach Allowed"},
    {"Measure_RxLEV", "Measure_RxLEV"},
    {"Measure_RxQUAL", "Measure_RxQUAL"},
    {"Set_TxPower_Limits HIGH -2.0 2.0", "Set_TxPower_Limits HIGH -2.0 2.0"},
    {"Set_TxPower_Limits low -1.5 1.5", "Set_TxPower_Limits LOW -1.5 1.5"},
    {"Set_TxTiming_Limit 2.5", "Set_TxTiming_Limit 2.500000"},
    {"Set_RMSPhase_Limit 5", "Set_RMSPhase_Limit 5.000000"},
    {"Set_PeakPhase_Limit 20.000000", "Set_PeakPhase_Limit 20.000000"},
    {"Set_TxFreq_Limit 0.1", "Set_TxFreq_Limit 0.100000"},
    {"Set_RxLEV_Limits 6 8", "Set_RxLEV_Limits 6 8"},
    {"Set_RxQUAL_Limit 4", "Set_RxQUAL_Limit 4"},
    {"Set_FER_Limit 100", "Set_FER_Limit 100.000000"},
    {"Set_BER1_Limit 2.44", "Set_BER1_Limit 2.440000"},
    {"Set_BER2_Limit 0", "Set_BER2_Limit 0.000000"},
    {"Set_RBER1b_Limit 0.5", "Set_RBER1b_Limit 0.500000"},
    {"Set_RBER2_Limit 8", "Set_RBER2_Limit 8.000000"},
    {"Set_TxFreq_Bursts 255", "Set_TxFreq_Bursts 255"},
    {"Set_RMSPhase_Bursts 1", "Set_RMSPhase_Bursts 1"},
    {"Set_PeakPhase_Bursts 10", "Set_PeakPhase_Bursts 10"},
    {"Set_TxMeasure_Mode Average", "Set_TxMeasure_Mode Average"},
    {"Set_Min_Level_for_Access -104.5", "Set_Min_Level_for_Access -104.5"},
    {"Set_Authentication_Check OFF", "Set_Authentication_Check OFF"},
    {"Set_Broadcast_MNC3 ON", "Set_Broadcast_MNC3 ON"},
    {"Set_Imsi_MNC3 OFF", "Set_Imsi_MNC3 OFF"},
    {"Set_Enable_EFR_Codec ON", "Set_Enable_EFR_Codec ON"},
    {"Set_Registration_TimeOut 30", "Set_Registration_TimeOut 30"},
    {"Set_Protocol_TimeOut 1000", "Set_Protocol_TimeOut 1000"},
    {"Call_Script  sub script.seq  ", "Call_Script sub script.seq"},
    {"Exec_Script next.seq", "Exec_Script next.seq"},
    {"Set_Default_Imsi 001010123456789", "Set_Default_Imsi 001010123456789"},
    {"Set_TchTsc 5", "Set_TchTsc 5"},
    {"Set_Authentication_Challenge 1 a2 ffffffff 0", "Set_Authentication_Challenge 1 a2 ffffffff 0"},
    {"Set_Authentication_Response 0xBEEF", "Set_Authentication_Response beef"},
    {"Set_RF_Gen_Level_By_Class -80 -90.5", "Set_RF_Gen_Level_By_Class -80.0 -90.5"},
    {"Disable_Register", "Disable_Register"},
    {"Enable_Register", "Enable_Register"},
    {"Disable_Header", "Disable_Header"},
    {"Enable_Header", "Enable_Header"},
    {"Set_Loband_Cable_Gain 0.0 -50.0", "Set_Loband_Cable_Gain 0.0 -50.0"},
    {"Set_Hiband_Cable_Gain 20.0 -0.5", "Set_Hiband_Cable_Gain 20.0 -0.5"},
    {"Lookup_Cable_Gain table1", "Lookup_Cable_Gain table1"},
    {"Enable_Auto_Cable_Gain table1", "Enable_Auto_Cable_Gain table1"},
    {"Disable_Auto_Cable_Gain", "Disable_Auto_Cable_Gain "},
    {"Lookup_Script types", "Lookup_Script types"},
    {"GPRS_Network ON", "GPRS_Network ON"},
    {"GPRS_Registration", "GPRS_Registration"},
    {"GPRS_Attach", "GPRS_Attach"},
    {"GPRS_Handoff 30 2", "GPRS_Handoff 30 2"},
    {"GPRS_Measure_All_Tx", "GPRS_Measure_All_Tx"},
    {"GPRS_Measure_Power", "GPRS_Measure_Power"},
    {"GPRS_Measure_Power_Profile", "GPRS_Measure_Power_Profile"},
    {"GPRS_Measure_Timing", "GPRS_Measure_Timing"},
    {"GPRS_Measure_RMS_Phase", "GPRS_Measure_RMS_Phase"},
    {"GPRS_Measure_Peak_Phase", "GPRS_Measure_Peak_Phase"},
    {"GPRS_Measure_Tx_Freq", "GPRS_Measure_Tx_Freq"},
    {"GPRS_Measure_RxLev", "GPRS_Measure_RxLev"},
    {"GPRS_Measure_RxQual", "GPRS_Measure_RxQual"},
    {"GPRS_Measure_RxBER", "GPRS_Measure_RxBER"},
    {"GPRS_Measure_RxBLER", "GPRS_Measure_RxBLER"},
    {"GPRS_Measure_RxBER_IF_B", "GPRS_Measure_RxBER_IF_B"},
    {"GPRS_Measure_RxBLER_IF_A", "GPRS_Measure_RxBLER_IF_A"},
    {"GPRS_Set_Test_Mode Auto", "GPRS_Set_Test_Mode Auto"},
    {"GPRS_Set_RaCode 255", "GPRS_Set_RaCode 255"},
    {"GPRS_Set_RaColour 7", "GPRS_Set_RaColour 7"},
    {"GPRS_Set_BER_Limit 2", "GPRS_Set_BER_Limit 2.000000"},
    {"GPRS_Set_BLER_Limit 10", "GPRS_Set_BLER_Limit 10.000000"},
    {"GPRS_Set_Attach_Timeout 60", "GPRS_Set_Attach_Timeout 60"},
    {"GPRS_Set_BER_Samples 10000000", "GPRS_Set_BER_Samples 10000000"},
    {"GPRS_Set_BLER_Samples 30000", "GPRS_Set_BLER_Samples 30000"},
    {"GPRS_Start_Test_Mode 1023 4", "GPRS_Start_Test_Mode 1023 4"},
    {"GPRS_Stop_Test_Mode", "GPRS_Stop_Test_Mode"},
    {"GPRS_Channel_Coding CS4", "GPRS_Channel_Coding CS4"},
    {"Set_MS_RACH_Power Middle", "Set_MS_RACH_Power Middle"},
    {"Set_MS_RACH_Power 0", "Set_MS_RACH_Power  0"},
};

// The constructor and destructor both reset the tester type source, so a source set by one test
// cannot reach the next.
class ScriptFileTest : public CoreTest {
 protected:
  ScriptFileTest() { SetTesterTypeSource(nullptr); }
  ~ScriptFileTest() override { SetTesterTypeSource(nullptr); }

  // Parses `text`; on success no box may have been shown.
  int Parse(const std::string& text, ScriptStepList* steps, int* line = nullptr) {
    return ParseScript(text, steps, line);
  }

  // A temporary folder per test for the files the writer creates.
  TempDir dir_;
};

// The step table and the syntax table must agree row for row on the keyword, the id, the parser
// and the formatter, so they cannot drift apart.
TEST(ScriptStepTable, FollowsTheSyntaxTableRowForRow) {
  const auto table = ScriptStepTable();
  const auto syntax = StepSyntaxTable();
  ASSERT_EQ(table.size(), kScriptStepRowCount);
  ASSERT_EQ(syntax.size(), kScriptStepRowCount);
  for (size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(table[i].keyword);
    EXPECT_STREQ(table[i].keyword, syntax[i].keyword);
    EXPECT_EQ(table[i].step_id, syntax[i].step_id);
    EXPECT_EQ(table[i].parser, syntax[i].parser);
    EXPECT_EQ(table[i].formatter, syntax[i].formatter);
  }
  // The grave accent is the comment statement, and it has no executor because a comment does
  // nothing when run.
  const ScriptStepDef* comment = FindScriptStepDef("`");
  ASSERT_NE(comment, nullptr);
  EXPECT_EQ(comment->step_id, kComment);
  EXPECT_EQ(comment->executor, nullptr);
}

TEST(ScriptStepTable, LooksUpKeywordsWithoutCaseAndStepIds) {
  // Keywords are matched whole and without regard to case. Id 19 is in row 6, so ids are not row
  // numbers. Id 121 is in row 121, and the first id past it, 122, finds nothing.
  EXPECT_EQ(FindScriptStepDef("clear_from_bs"), &ScriptStepTable()[6]);
  EXPECT_EQ(FindScriptStepDefById(19), &ScriptStepTable()[6]);
  EXPECT_EQ(FindScriptStepDefById(121), &ScriptStepTable()[121]);
  EXPECT_EQ(FindScriptStepDef("Clear_From"), nullptr);
  EXPECT_EQ(FindScriptStepDef(""), nullptr);
  EXPECT_EQ(FindScriptStepDefById(122), nullptr);
}

// Parses one line per statement, checks that every table row is used at least once, writes the
// file, compares it with the written forms, then reads it back and compares the steps.
TEST_F(ScriptFileTest, EveryKeywordRoundTrips) {
  std::vector<std::string> typed, written;
  for (const Statement& s : kStatements) {
    typed.push_back(s.typed);
    written.push_back(s.written);
  }
  ScriptStepList first;
  ASSERT_EQ(Parse(JoinCrLf(typed), &first), 1) << boxes_.last().text;
  ASSERT_EQ(first.size(), std::size(kStatements));

  std::set<const ScriptStepDef*> covered;
  // Steps are matched to table rows by the address of their definition, so a row missing from the
  // statements is named by its keyword.
  for (const ScriptStep* step = first.head(); step != nullptr; step = step->next) {
    covered.insert(step->def);
  }
  for (const ScriptStepDef& def : ScriptStepTable()) {
    EXPECT_TRUE(covered.contains(&def)) << "no statement for " << def.keyword;
  }

  const std::string path = dir_.Join("all.seq");
  ASSERT_EQ(WriteScriptFile(first, path), 1);
  EXPECT_EQ(ReadFile(path), JoinCrLf(written));

  ScriptStepList second;
  std::string saved;
  ASSERT_TRUE(ReadScriptText(path, &saved));
  ASSERT_EQ(Parse(saved, &second), 1);
  EXPECT_TRUE(SameSteps(first, second));
  // Every step line by line, to name the one that differs.
  const ScriptStep* b = second.head();
  // SameSteps only says whether the lists differ. This walk names the first step whose definition
  // or parameters differ.
  for (const ScriptStep* a = first.head(); a != nullptr && b != nullptr; a = a->next, b = b->next) {
    SCOPED_TRACE(FormatScriptStep(*a));
    EXPECT_EQ(a->def, b->def);
    EXPECT_EQ(a->params, b->params);
  }
  EXPECT_EQ(boxes_.count(), 0u);
}

// The list is linked both ways: the head has no previous, the tail has no next, and the middle
// links back to both ends.
TEST_F(ScriptFileTest, ListIsLinkedBothWays) {
  ScriptStepList steps;
  ASSERT_EQ(Parse("Reset\r\nWait 2\r\nRegistration\r\n", &steps), 1);
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps.head()->previous, nullptr);
  EXPECT_EQ(steps.head()->next->next, steps.tail());
  EXPECT_EQ(steps.tail()->previous->previous, steps.head());
  EXPECT_EQ(steps.tail()->next, nullptr);
  // Wait 2 keeps its value in the first slot, while Reset keeps the default parameters.
  EXPECT_EQ(steps.head()->next->params.slots[0], 2);
  EXPECT_EQ(steps.head()->params, ScriptStepParams{}) << "a step without arguments keeps -1";
}

// The same seven lines are written with different line ends. The blank line and the line of blanks
// and a tab give no step, so five steps remain.
TEST_F(ScriptFileTest, LineEndsReadAlike) {
  const std::vector<std::string> lines = {"Reset", "Set_RF_Cable_Gain -3.5", "Prompt ready?",
                                          "", "  \t ", "Set_TCH_Arfcn 62 1", "` done"};
  std::string lf, crlf, mixed, cr;
  for (size_t i = 0; i < lines.size(); ++i) {
    lf += lines[i] + "\n";
    cr += lines[i] + "\r";
    crlf += lines[i] + "\r\n";
    mixed += lines[i] + (i % 2 ? "\n" : "\r\n");
  }
  struct Case {
    const char* why;
    std::string text;
  };
  const Case kCases[] = {
      {"LF", lf},
      {"CR LF", crlf},
      {"mixed", mixed},
      {"no line end after the last line", crlf.substr(0, crlf.size() - 2)},
      {"end-of-file mark", crlf + "\x1a"},
      {"Issue53 lone CR", cr},
  };
  ScriptStepList reference;
  ASSERT_EQ(Parse(crlf, &reference), 1);
  ASSERT_EQ(reference.size(), 5u);
  // A cable gain of -3.5 is kept as -35 in the first slot. The CR LF is removed before the number
  // is read, so the value is not refused.
  EXPECT_EQ(reference.head()->next->params.slots[0], -35) << "no CR left to refuse";
  EXPECT_EQ(*reference.head()->next->next->params.text, "ready?");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    ScriptStepList steps;
    EXPECT_EQ(Parse(c.text, &steps), 1);
    EXPECT_TRUE(SameSteps(steps, reference));
  }
  EXPECT_EQ(boxes_.count(), 0u);
}

// prompt300 is 300 characters. Lines are read in pieces of 254, so the first piece is "Prompt "
// plus 247 'a', and the rest, "Reset" with 41 'b' joined on, is refused as a statement.
TEST_F(ScriptFileTest, RefusedStatementsGiveTheirTextAndLine) {
  const std::string prompt300 = "Prompt " + std::string(247, 'a') + "Reset" + std::string(41, 'b');
  struct Case {
    const char* why;
    std::string text;
    std::string box;
    int line;
  };
  // The string lengths are given for the NUL cases so that std::string keeps the NUL and the bytes
  // after it.
  const Case kCases[] = {
      {"unknown keyword", "Reset\r\nWait 5\r\nFoo bar\r\nReset\r\n",
       "Statement not recognised: :- Foo", 3},
      {"unknown keyword, LF file", "Reset\nWait 5\nFoo bar\n", "Statement not recognised: :- Foo",
       3},
      {"blank lines count", "\r\n\r\n   \r\nRegistrationX\r\n",
       "Statement not recognised: :- RegistrationX", 4},
      {"grave accent joined to its text", "Reset\r\n`comment\r\n",
       "Statement not recognised: :- `comment", 2},
      {"argument refused", "Reset\r\nWait 601\r\n", "Time out value not in the expect range :- 601",
       2},
      {"argument missing", "HandOff 62\r\n", "Invalid Time Slot range is 0 to 7 :- ", 1},
      {"keyword of a longer one", "Measure\r\n", "Statement not recognised: :- Measure", 1},
      // The second piece of an over-long line is a statement of its own.
      {"over-long line", "Reset\r\n" + prompt300 + "\r\n",
       "Statement not recognised: :- Reset" + std::string(41, 'b'), 2},
      {"Issue53 NUL inside a line", std::string("Reset\r\nPrompt abc\0def\r\nReset\r\n", 28),
       "Line holds a NUL character and cannot be read:- line 2", 2},
      {"Issue53 NUL in a blank line", std::string("Reset\n\n \0\n", 10),
       "Line holds a NUL character and cannot be read:- line 3", 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    boxes_.Clear();
    ScriptStepList steps;
    int line = -1;
    // A refusal returns 0, gives the 1-based line in the file and empties the list. It also shows
    // exactly one box with the syntax-error caption.
    EXPECT_EQ(Parse(c.text, &steps, &line), 0);
    EXPECT_EQ(line, c.line);
    EXPECT_TRUE(steps.empty()) << "no partial script is left";
    ASSERT_EQ(boxes_.count(), 1u);
    EXPECT_EQ(boxes_.last().caption, "Syntax Error ...");
    EXPECT_EQ(boxes_.last().text, c.box);
  }
}

TEST_F(ScriptFileTest, LongLinesAreReadInPiecesOf254) {
  struct Case {
    const char* why;
    std::string line;
    size_t steps;
    size_t first_text;  // length of the first step's text
  };
  // Traced: "` " plus 252 is one 254 piece. At 255 the second piece is a single blank, which is
  // skipped. A megabyte of comments is built from 254-character chunks until it reaches at least
  // 1048576, which takes 4129 chunks, so 4129 steps, which is (1<<20)/254+1.
  const Case kCases[] = {
      {"254 characters: one statement", "` " + std::string(252, 'x'), 1, 252},
      {"255: a second piece of one blank", "` " + std::string(252, 'x') + " ", 1, 252},
      {"300: the rest is a comment of its own",
       "` " + std::string(252, 'x') + "` " + std::string(44, 'y'), 2, 252},
      {"a megabyte of blanks", std::string(1 << 20, ' '), 0, 0},
      {"a megabyte of comments", [] {
         std::string s;
         while (s.size() < (1u << 20)) s += "` " + std::string(252, 'z');
         return s;
       }(), (1u << 20) / 254 + 1, 252},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    ScriptStepList steps;
    ASSERT_EQ(Parse(c.line + "\r\n", &steps), 1) << boxes_.last().text;
    EXPECT_EQ(steps.size(), c.steps);
    if (c.steps > 0) { EXPECT_EQ(steps.head()->params.text->size(), c.first_text); }
  }
  // The specified 300-character Prompt: 247 characters of text, then 46 more
  // that fail as a statement.
  ScriptStepList steps;
  // "Prompt " plus 293 'p' is 300 characters. The first piece keeps 247 'p' as the text, and the
  // last 46 are refused as a statement of their own.
  EXPECT_EQ(Parse("Prompt " + std::string(293, 'p') + "\r\n", &steps), 0);
  EXPECT_EQ(boxes_.last().text, "Statement not recognised: :- " + std::string(46, 'p'));
}

// The writer refuses a Prompt whose line would be longer than 254 characters ("Prompt " is 7, plus
// 247) or would hold a line break or a NUL.
TEST_F(ScriptFileTest, WriterRefusesStepsThatWouldNotLoadBack) {
  const ScriptStepDef& prompt = *FindScriptStepDef("Prompt");
  const ScriptStepDef& reset = *FindScriptStepDef("Reset");
  struct Case {
    const char* why;
    std::string text;
    bool fits;
  };
  const Case kCases[] = {
      {"247 characters fill a line", std::string(247, 't'), true},
      {"248 characters do not", std::string(248, 't'), false},
      {"a line feed", "first\nsecond", false},
      {"a carriage return", "first\rsecond", false},
      {"a NUL", std::string("first\0second", 12), false},
  };
  const std::string path = dir_.Join("refused.seq");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // The known old content is put back before each case, so a refused write can be shown to leave
    // the file untouched.
    WriteFile(path, "Reset\r\n");
    boxes_.Clear();
    ScriptStepParams params;
    params.text = c.text;
    ScriptStepList steps;
    steps.Append(reset, {});
    const ScriptStep* step = steps.Append(prompt, params);
    EXPECT_EQ(StepFitsOnLine(*step), c.fits);
    EXPECT_EQ(WriteScriptFile(steps, path), c.fits ? 1 : 0);
    if (c.fits) {
      ScriptStepList back;
      ASSERT_EQ(Parse(ReadFile(path), &back), 1);
      EXPECT_TRUE(SameSteps(steps, back));
      EXPECT_EQ(boxes_.count(), 0u);
    } else {
      // A refused write leaves the file as it was, and the box names the keyword and the step's
      // 1-based position in the list.
      EXPECT_EQ(ReadFile(path), "Reset\r\n") << "the old file stays whole";
      ASSERT_EQ(boxes_.count(), 1u);
      EXPECT_EQ(boxes_.last().caption, "Error While saving: ");
      EXPECT_EQ(boxes_.last().text,
                "This step cannot be saved: its line would be longer than 254 characters or "
                "would hold a line break:- Prompt (step 2)");
    }
  }
}

// Limits that six decimals would change are saved with the decimals they
// need, and a limit no line could hold is refused when the file loads.
TEST_F(ScriptFileTest, Issue53_SavedLimitsLoadBackTheSame) {
  // 0.0000004 and 0.1234567 would change with six decimals, so they are written with the decimals
  // they need, while 2.5 gets the usual six.
  ScriptStepList first;
  ASSERT_EQ(Parse("Set_BER1_Limit 0.0000004\r\nSet_TxTiming_Limit 0.1234567\r\n"
                  "Set_TxPower_Limits HIGH -2.25 0.05\r\nSet_TxFreq_Limit 2.5\r\n",
                  &first),
            1);
  const std::string path = dir_.Join("limits.stg");
  ASSERT_EQ(WriteScriptFile(first, path), 1);
  EXPECT_EQ(ReadFile(path),
            "Set_BER1_Limit 0.0000004\r\nSet_TxTiming_Limit 0.1234567\r\n"
            "Set_TxPower_Limits HIGH -2.25 0.05\r\nSet_TxFreq_Limit 2.500000\r\n");
  ScriptStepList second;
  ASSERT_EQ(Parse(ReadFile(path), &second), 1);
  EXPECT_TRUE(SameSteps(first, second));

  ScriptStepList refused;
  int line = 0;
  EXPECT_EQ(Parse("Reset\r\nSet_TxFreq_Limit 1e250\r\n", &refused, &line), 0);
  EXPECT_EQ(line, 2);
  EXPECT_EQ(boxes_.last().text, "Invalid Tx Frequency Limit :- 1e250");
}

// The folder does not exist, so creating the file fails. The writer returns 0 and shows a box with
// the full path.
TEST_F(ScriptFileTest, FileThatCannotBeWrittenIsReported) {
  ScriptStepList steps;
  steps.Append(*FindScriptStepDef("Reset"), {});
  const std::string path = dir_.Join("missing-folder/x.seq");
  EXPECT_EQ(WriteScriptFile(steps, path), 0);
  ASSERT_EQ(boxes_.count(), 1u);
  EXPECT_EQ(boxes_.last().caption, "Error While saving: ");
  EXPECT_EQ(boxes_.last().text, "Can not create File:- " + path);
}

// Saving to bench.seq overwrites the Bench.SEQ already there instead of adding a second file.
// Reading also finds a file regardless of case, but refuses a missing name and a directory.
TEST_F(ScriptFileTest, SavingReplacesTheFileFoundWithoutCase) {
  WriteFile(dir_.Join("Bench.SEQ"), "Reset\r\n");
  ScriptStepList steps;
  ASSERT_EQ(Parse("Registration\n", &steps), 1);
  ASSERT_EQ(WriteScriptFile(steps, dir_.Join("bench.seq")), 1);
  EXPECT_EQ(ReadFile(dir_.Join("Bench.SEQ")), "Registration\r\n");
  std::string text;
  EXPECT_TRUE(ReadScriptText(dir_.Join("BENCH.seq"), &text));
  EXPECT_FALSE(ReadScriptText(dir_.Join("none.seq"), &text));
  EXPECT_FALSE(ReadScriptText(dir_.path(), &text)) << "a directory is no script";
}

// With the source cleared by the fixture, CurrentTesterType follows cfg::TesterType. Type 0
// accepts HandOff 130 and type 1 refuses it with the ARFCN box.
TEST_F(ScriptFileTest, ValueChecksFollowTheConfiguredTesterType) {
  LoadStartupConfig();
  // ARFCN 130 (GSM 850) exists on the test head only.
  const std::string text = "HandOff 130 1\r\n";
  for (int tester : {0, 1}) {
    SCOPED_TRACE(tester);
    cfg::TesterType = tester;
    EXPECT_EQ(CurrentTesterType(), tester);
    boxes_.Clear();
    ScriptStepList steps;
    EXPECT_EQ(Parse(text, &steps), tester == 0 ? 1 : 0);
    if (tester == 1) { EXPECT_EQ(boxes_.last().text, "ARFCN value is invalid :- 130 1"); }
  }
}

}  // namespace
}  // namespace kestrova::testing
