/*
 * Golden test for the script generator: it builds the step list from DefaultWizardAnswers,
 * compares its text lines with a fixed GSM900 Page Mobile script, and then checks that the written
 * file is those same lines, each ended by CR LF. The expected script is put together by Concat
 * from separate blocks: the settings block, the Tx limits, the Rx limits, and then the call flow
 * over three channels. The fixture's helpers come from ParserTest.
 */
#include "authoring/wizard_script.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "authoring/default_test_settings.h"
#include "authoring/wizard_answers.h"
#include "script_check.h"
#include "test_support.h"

namespace kestrova::testing {
namespace {

using Strings = std::vector<std::string>;

// Joins the blocks in argument order and keeps any duplicates, so a line that appears in two
// blocks is expected twice; an empty list gives an empty vector.
Strings Concat(std::initializer_list<Strings> parts) {
  Strings all;
  for (const Strings& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The lines every default GSM900 script starts with, up to the Rx limits.
const Strings kDefaultSettings = {
    "Print_Header",
    "Set_RF_Gen_Level -80.0",
    "Reset",
    "System_Type GSM900",
    "Set_BCCH_Arfcn 62",
    "Set_MS_Power  9",  // the writer puts an empty class word before a plain level
    "Set_MS_Timing 0",
    "Set_Authentication_Check ON",
    "Set_IMSI_Attach Allowed",
    "Set_Registration_TimeOut 30",
    "Set_Protocol_TimeOut 20",
};

// The power limits print with one decimal and the other limits with six, so each expected string
// must match the writer's number format character for character.
const Strings kDefaultTxLimits = {
    "Set_TxPower_Limits HIGH -2.0 2.0",
    "Set_TxPower_Limits NORMAL -3.0 3.0",
    "Set_TxPower_Limits MID -4.0 4.0",
    "Set_TxPower_Limits LOW -5.0 5.0",
    "Set_TxTiming_Limit 1.000000",
    "Set_TxFreq_Limit 0.100000",
    "Set_RMSPhase_Limit 5.000000",
    "Set_PeakPhase_Limit 20.000000",
    "Set_TxFreq_Bursts 20",
    "Set_RMSPhase_Bursts 20",
    "Set_PeakPhase_Bursts 20",
    "Set_TxMeasure_Mode Average",
};

// Sample counts print as plain integers and limits with six decimals, following the same rule as
// the Tx block.
const Strings kDefaultRxLimits = {
    "Set_RxLEV_Limits 4 6",
    "Set_RxQUAL_Limit 4",
    "Set_RxBER1_Samples 45500",
    "Set_BER1_Limit 0.410000",
    "Set_RxBER2_Samples 8200",
    "Set_BER2_Limit 2.439000",
    "Set_RxRBER1b_Samples 33000",
    "Set_RBER1b_Limit 0.410000",
    "Set_RxRBER2_Samples 8200",
    "Set_RBER2_Limit 2.439000",
    "Set_RxFER_Samples 500",
    "Set_FER_Limit 0.200000",
};

// The default Page Mobile wizard on GSM900: three channels; Highest,
// Middle, Lowest; RBER2 on every channel; the six Tx rows as proposed.
const Strings kDefaultPageMobileScript = Concat({
    kDefaultSettings,
    kDefaultTxLimits,
    kDefaultRxLimits,
    {
        "Set_TCH_Mode TalkBack",
        "Registration",
        "Page_Mobile 1 1",
        // Channel 1 (first).
        "Set_MS_Power Highest",
        "Test_Speech_Quality",
        "Set_TCH_Mode RBER",
        "Set_RF_Gen_Level_By_Class -104.0 -102.0",
        "Measure_Power",
        "Measure_Power_Profile",
        "Measure_Timing",
        "Measure_Tx_Freq",
        "Measure_RMS_Phase",
        "Measure_Peak_Phase",
        "Set_MS_Power Middle",
        "Measure_Power",
        "Set_MS_Power Lowest",
        "Measure_Power",
        "Measure_Rx_RBER2",
        // Channel 63 (mid): Timing is for the first channel only.
        "Set_RF_Gen_Level -80.0",
        "Set_MS_Power  9",
        "Set_TCH_Mode TalkBack",
        "HandOff 63 1",
        "Set_MS_Power Highest",
        "Set_TCH_Mode RBER",
        "Set_RF_Gen_Level_By_Class -104.0 -102.0",
        "Measure_Power",
        "Measure_Power_Profile",
        "Measure_Tx_Freq",
        "Measure_RMS_Phase",
        "Measure_Peak_Phase",
        "Set_MS_Power Middle",
        "Measure_Power",
        "Set_MS_Power Lowest",
        "Measure_Power",
        "Measure_Rx_RBER2",
        // Channel 124 (last).
        "Set_RF_Gen_Level -80.0",
        "Set_MS_Power  9",
        "Set_TCH_Mode TalkBack",
        "HandOff 124 1",
        "Set_MS_Power Highest",
        "Set_TCH_Mode RBER",
        "Set_RF_Gen_Level_By_Class -104.0 -102.0",
        "Measure_Power",
        "Measure_Power_Profile",
        "Measure_Tx_Freq",
        "Measure_RMS_Phase",
        "Measure_Peak_Phase",
        "Set_MS_Power Middle",
        "Measure_Power",
        "Set_MS_Power Lowest",
        "Measure_Power",
        "Measure_Rx_RBER2",
        // Clear-down.
        "Set_RF_Gen_Level -80.0",
        "Set_TCH_Mode TalkBack",
        "Clear_From_BS",
        "Print_Summary",
    },
});

// Gives the test ParserTest's helpers, among them BoxCount and the sink_ the file is written to.
class WizardScriptTest : public ParserTest {};

TEST_F(WizardScriptTest, DefaultPageMobileWizardGivesTheGoldenScript) {
  // The answers a never-shown wizard would give, so this test pins the script the default choices
  // produce.
  const ScriptStepList steps = BuildWizardSteps(DefaultWizardAnswers());
  EXPECT_EQ(Lines(steps), kDefaultPageMobileScript);
  // Building the default script must raise no message box.
  EXPECT_EQ(BoxCount(), 0u);
  // The returned file text must be the golden lines joined with CR LF after each; for example, the
  // first line becomes "Print_Header\r\n".
  const std::string file = ExpectReadsBack(steps, sink_);
  std::string expected;
  // Builds the expected file with a terminator after the last line as well, not only between
  // lines.
  for (const std::string& line : kDefaultPageMobileScript) expected += line + "\r\n";
  EXPECT_EQ(file, expected);
}

}  // namespace
}  // namespace kestrova::testing
