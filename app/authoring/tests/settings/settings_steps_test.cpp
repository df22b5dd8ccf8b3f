/*
 * Tests how the settings file is built, saved and loaded. BuildSettingsSteps reads the simulated
 * test set into 78 script lines with a fixed keyword order. Each line must carry the values last
 * set. A failed read must stop both the build and the save, leaving an existing file as it was.
 * SaveSettingsFile followed by LoadSettingsFile must give the same settings back. The fixture
 * opens the simulated set and keeps the SMS text globals, putting them back afterwards. Each test
 * swaps the file dialog or step runner through ScriptServices(), and TearDown resets those hooks.
 */
#include "authoring/settings/settings_steps.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cdlib.h"
#include "core/run/current_script.h"
#include "core/run/script_engine.h"
#include "core/config/settings.h"
#include "core/testkit/sim_test_set.h"
#include "core/connection/testset_session.h"
#include "ktest/temp_dir.h"
#include "authoring/tests/script_check.h"
#include "authoring/tests/test_support.h"

namespace kestrova::testing {
namespace {

// Line i+1 of a build must start with entry i. The repeats are meant: for example
// Set_TxPower_Limits appears four times in the GSM block and four more in the GPRS block. The
// table must hold at least as many entries as the 78 lines compared.
const std::vector<std::string> kKeywordsInOrder = {
    "Set_Authentication_Check", "Set_IMSI_Attach", "System_Type", "Set_BCCH_Arfcn",
    "Set_TCH_Arfcn", "Set_MS_Power", "Set_MS_RACH_Power", "Set_MS_Timing", "Set_RF_Gen_Level",
    "Set_Loband_Cable_Gain", "Set_Hiband_Cable_Gain", "Set_Registration_TimeOut",
    "Set_Protocol_TimeOut", "Set_TxMeasure_Mode", "Set_Min_Level_for_Access",
    "Set_TxFreq_Bursts", "Set_PeakPhase_Bursts", "Set_RMSPhase_Bursts", "Set_TxFreq_Limit",
    "Set_TxTiming_Limit", "Set_PeakPhase_Limit", "Set_RMSPhase_Limit", "Set_TxPower_Limits",
    "Set_TxPower_Limits", "Set_TxPower_Limits", "Set_TxPower_Limits", "Set_RxLEV_Limits",
    "Set_RxQUAL_Limit", "Set_BER1_Limit", "Set_BER2_Limit", "Set_FER_Limit", "Set_RBER1b_Limit",
    "Set_RBER2_Limit", "Set_RxBER1_Samples", "Set_RxBER2_Samples", "Set_RxFER_Samples",
    "Set_RxRBER1b_Samples", "Set_RxRBER2_Samples", "Set_MCC", "Set_NCC", "Set_LAC", "Set_BCC",
    "Set_Imsi_MNC3", "Set_Enable_EFR_Codec", "Set_MT_SMS_Message", "Set_Broadcast_MNC3",
    "Set_MNC", "Set_TchTsc", "Set_Default_Imsi", "Set_Authentication_Challenge",
    "Set_Authentication_Response", "GPRS_Network", "GPRS_Set_Attach_Timeout",
    "GPRS_Channel_Coding", "GPRS_Set_RaCode", "GPRS_Set_RaColour", "GPRS_Set_Test_Mode",
    "Set_TxPower_Limits", "Set_TxPower_Limits", "Set_TxPower_Limits", "Set_TxPower_Limits",
    "Set_TxTiming_Limit", "Set_TxFreq_Limit", "Set_RMSPhase_Limit", "Set_PeakPhase_Limit",
    "Set_TxFreq_Bursts", "Set_RMSPhase_Bursts", "Set_PeakPhase_Bursts", "Set_RxLEV_Limits",
    "Set_RxQUAL_Limit", "GPRS_Set_BER_Limit", "GPRS_Set_BER_Samples", "GPRS_Set_BLER_Limit",
    "GPRS_Set_BLER_Samples", "GPRS_Set_BER_Limit", "GPRS_Set_BER_Samples",
    "GPRS_Set_BLER_Limit", "GPRS_Set_BLER_Samples"};

// find gives npos for a line with no space, and substr(0, npos) keeps the whole line, so a bare
// "GPRS_Network" comes back unchanged.
std::string Keyword(const std::string& line) { return line.substr(0, line.find(' ')); }

// Makes the named library call give `result` instead of running.
class FailingCall final : public TestSetCallObserver {
 public:
  FailingCall(std::string name, int result) : name_(std::move(name)), result_(result) {}
  // Only an exact name match is intercepted; nullopt lets every other call run on the simulated
  // set.
  std::optional<int> BeforeCall(std::string_view name, std::string_view) override {
    if (name == name_) return result_;
    return std::nullopt;
  }

 private:
  std::string name_;
  int result_;
};

class SettingsStepsTest : public ParserTest {
 protected:
  // Simulation mode is set before the set is opened, and the ASSERT stops the test if OpenTestSet
  // does not give 1. The script's SMS text is emptied so the SMS line falls back to
  // cfg::CurrentSmsText. Boxes left from opening are cleared so tests count only their own.
  void SetUp() override {
    ParserTest::SetUp();
    SetSimulationMode(1);
    ASSERT_EQ(OpenTestSet(1, 0), 1);
    saved_sms_ = TheRun().mt_sms_text;
    saved_current_sms_ = cfg::CurrentSmsText;
    TheRun().mt_sms_text.clear();
    cfg::CurrentSmsText = "Hello there";
    ClearBoxes();
  }
  void TearDown() override {
    // The observer is cleared first, so a pointer to an observer declared inside a test body is
    // never used after the test ends.
    SetTestSetCallObserver(nullptr);
    TheRun().mt_sms_text = saved_sms_;
    cfg::CurrentSmsText = saved_current_sms_;
    // Dialog and runner lambdas capture test locals by reference, so default hooks are restored
    // before those locals go away.
    ScriptServices() = ScriptFileServices{};
    ParserTest::TearDown();
  }

  std::vector<std::string> Build() {
    ScriptStepList steps;
    // EXPECT rather than ASSERT, so the lines are still returned and the caller's size check
    // reports the failure.
    EXPECT_TRUE(BuildSettingsSteps(&steps));
    return Lines(steps);
  }

  // A member is constructed before SetUp runs, so it exists for the whole test, the OpenTestSet
  // call included.
  SimulatedTestSet sim_{SimulatedTestSet::Time::kTicking};
  std::string saved_sms_;
  std::string saved_current_sms_;
};

TEST_F(SettingsStepsTest, FileHoldsTheSeventyEightSettingsInOrder) {
  const std::vector<std::string> lines = Build();
  ASSERT_EQ(lines.size(), 78u);
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i + 1) + ": " + lines[i]);
    EXPECT_EQ(Keyword(lines[i]), kKeywordsInOrder[i]);
  }
  // A normal build must show no message box.
  EXPECT_EQ(BoxCount(), 0u);
}

TEST_F(SettingsStepsTest, LinesCarryTheValuesLastSet) {
  // Sent values are in tenths where the line shows a decimal: -855 appears as "-85.5", and the
  // offsets -15 and -25 as "-1.5 -2.5".
  ASSERT_EQ(SetBcchArfcn(70), 0);
  ASSERT_EQ(SetTchArfcn(80, 3), 0);
  ASSERT_EQ(SetMsPower(7), 0);
  ASSERT_EQ(SetMsTiming(12), 0);
  ASSERT_EQ(SetLoBandRfOffset(-15, -25), 0);
  ASSERT_EQ(SetRfgenLevel(-855), 0);
  ASSERT_EQ(SetMcc(234), 0);
  ASSERT_EQ(SetMnc(15), 0);
  ASSERT_EQ(SetLac(1234), 0);
  // The line reads "MID -2.25 1.5": the two limits are written in the opposite order to these
  // arguments, and -2.25 keeps both decimals.
  ASSERT_EQ(SetTxPowerLimits(2, 1.5, -2.25), 0);
  ASSERT_EQ(SetAuthentChallenge(0x1234abcdu, 1, 2, 0xffffffffu), 0);
  // A setting of 1 is written as a word: 1 becomes ON for Imsi_MNC3 and B for the GPRS test mode.
  cfg::CurrentImsiMNC3 = 1;
  cfg::CurrentGprsTestMode = 1;

  const std::vector<std::string> lines = Build();
  ASSERT_EQ(lines.size(), 78u);
  // Numbers are 1-based line positions, hence number - 1 below. The challenge words appear as
  // lower-case hex with no prefix, and the MS power line has two spaces.
  const std::pair<int, const char*> expected[] = {
      {4, "Set_BCCH_Arfcn 70"},
      {5, "Set_TCH_Arfcn 80 3"},
      {6, "Set_MS_Power  7"},
      {8, "Set_MS_Timing 12"},
      {9, "Set_RF_Gen_Level -85.5"},
      {10, "Set_Loband_Cable_Gain -1.5 -2.5"},
      {25, "Set_TxPower_Limits MID -2.25 1.5"},  // the writer keeps what one decimal would lose
      {39, "Set_MCC 234"},
      {41, "Set_LAC 1234"},
      {43, "Set_Imsi_MNC3 ON"},
      {45, "Set_MT_SMS_Message Hello there"},
      {47, "Set_MNC 15"},
      {50, "Set_Authentication_Challenge 1234abcd 1 2 ffffffff"},
      {57, "GPRS_Set_Test_Mode B"},
      {60, "Set_TxPower_Limits MID -2.25 1.5"},
  };
  for (const auto& [number, line] : expected) {
    SCOPED_TRACE(line);
    EXPECT_EQ(lines[number - 1], line);
  }
}

TEST_F(SettingsStepsTest, SmsLineWritesTheTextAStepSetElseTheCurrentOne) {
  EXPECT_EQ(Build()[44], "Set_MT_SMS_Message Hello there");
  TheRun().mt_sms_text = "From the script";
  EXPECT_EQ(Build()[44], "Set_MT_SMS_Message From the script");
}

TEST_F(SettingsStepsTest, TwoSavesAreIdenticalAndReadBack) {
  ScriptStepList first, second;
  ASSERT_TRUE(BuildSettingsSteps(&first));
  ASSERT_TRUE(BuildSettingsSteps(&second));
  // Both lists must read back through the parser and give the same text, so one build leaves
  // nothing behind that changes the next.
  const std::string a = ExpectReadsBack(first, sink_);
  const std::string b = ExpectReadsBack(second, sink_);
  EXPECT_EQ(a, b);
  EXPECT_EQ(BoxCount(), 0u);
}

// Issue 60: a failing read used to be written all the same, stale or
// uninitialised; now the first one stops the save and names the setting.
TEST_F(SettingsStepsTest, Issue60_FailingGetterWritesNothing) {
  // Each row fails one getter with the given result and gives the start of the expected box. For
  // GetImsi a result of 0 counts as failure, and the box ends at the keyword. The other rows
  // continue after " - ", so only the prefix is compared.
  const struct {
    const char* call;
    int result;
    const char* box;
  } rows[] = {
      {"GetAuthentCheck", 5, "Settings file not saved: the test set did not give the setting "
                             "Set_Authentication_Check - "},
      {"GetLac", 5, "Settings file not saved: the test set did not give the setting Set_LAC - "},
      {"GetImsi", 0, "Settings file not saved: the test set did not give the setting "
                     "Set_Default_Imsi"},
      {"GPRS_GetRxblerSamples", 27, "Settings file not saved: the test set did not give the "
                                    "setting GPRS_Set_BLER_Samples - "},
  };
  ktest::TempDir dir;
  // An existing file with known content, used to show that a refused save does not touch it.
  const std::string path = dir.Write("kept.stg", "Set_MCC 1\r\n");
  ScriptServices().file_dialog = [&](const FileDialogRequest&, std::string* chosen) {
    *chosen = path;
    return true;
  };
  // The builder must be installed before SaveSettingsFile can write anything.
  InstallSettingsFileBuilder();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.call);
    ClearBoxes();
    // The observer lives for one pass of the loop and is unregistered before the pass ends.
    FailingCall failing(row.call, row.result);
    SetTestSetCallObserver(&failing);
    ScriptStepList steps;
    EXPECT_FALSE(BuildSettingsSteps(&steps));
    // A failed build must leave the list empty, not partly filled.
    EXPECT_TRUE(steps.empty());
    SaveSettingsFile();
    SetTestSetCallObserver(nullptr);

    // One box comes from the direct BuildSettingsSteps call and one from SaveSettingsFile.
    ASSERT_EQ(BoxCount(), 2u);  // one per attempt
    for (const Box& box : sink_.boxes) {
      EXPECT_EQ(box.caption, "Kestrova");
      EXPECT_EQ(box.text.substr(0, std::string(row.box).size()), row.box);
    }
    std::string text;
    ASSERT_TRUE(ReadScriptText(path, &text));
    // The file still holds its original line with the CRLF ending.
    EXPECT_EQ(text, "Set_MCC 1\r\n");
  }
}

TEST_F(SettingsStepsTest, SaveSettingsFileWritesTheLinesThatLoadBack) {
  ktest::TempDir dir;
  const std::string path = dir.Join("saved.stg");
  ScriptServices().file_dialog = [&](const FileDialogRequest&, std::string* chosen) {
    *chosen = path;
    return true;
  };
  InstallSettingsFileBuilder();
  ASSERT_EQ(SetMcc(321), 0);
  SaveSettingsFile();
  // MCC is changed after the save, so a loaded 321 can only come from the file.
  ASSERT_EQ(SetMcc(1), 0);

  std::vector<std::string> ran;
  // The runner only records the lines, so the load's steps are not executed.
  ScriptServices().run_step_list = [&ran](ScriptStepList& steps) { ran = Lines(steps); };
  ASSERT_EQ(LoadSettingsFile(path), 1);
  EXPECT_EQ(ran.size(), 78u);
  EXPECT_EQ(ran.at(38), "Set_MCC 321");
  EXPECT_EQ(BoxCount(), 0u);
}

// The whole round: saved from the simulated set, changed, loaded and run by
// the engine, saved again: the same file.
TEST_F(SettingsStepsTest, LoadingASavedFileRestoresTheSettings) {
  ktest::TempDir dir;
  std::string path = dir.Join("first.stg");
  ScriptServices().file_dialog = [&](const FileDialogRequest&, std::string* chosen) {
    *chosen = path;
    return true;
  };
  InstallSettingsFileBuilder();
  // With the real engine installed, loading actually runs each step against the simulated set.
  InstallScriptEngine();
  ASSERT_EQ(SetMcc(321), 0);
  ASSERT_EQ(SetMsTiming(9), 0);
  SaveSettingsFile();
  ASSERT_EQ(SetMcc(1), 0);
  ASSERT_EQ(SetMsTiming(0), 0);

  ASSERT_EQ(LoadSettingsFile(path), 1);
  EXPECT_EQ(BoxCount(), 0u) << (BoxCount() ? sink_.boxes.front().text : "");
  // The dialog lambda captures path by reference, so this reassignment makes the next save write
  // second.stg.
  path = dir.Join("second.stg");
  SaveSettingsFile();
  std::string first, second;
  ASSERT_TRUE(ReadScriptText(dir.Join("first.stg"), &first));
  ASSERT_TRUE(ReadScriptText(path, &second));
  EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace kestrova::testing
