/*
 * These tests check that the script wizard turns a set of answers into the expected script lines.
 * Each test starts from DefaultWizardAnswers() or from a helper that changes it, and calls
 * BuildWizardSteps. It then compares Lines(steps) with a fixed list and checks BoxCount() for the
 * refusal boxes shown while building. Last, it calls ExpectReadsBack with sink_ so the built steps
 * are also written out and read back. The edge cases are tables of EdgeRow: each row changes a
 * base answer set and checks only a window of the script, from a marker line onward, cut to the
 * expected length. ClearBoxes() must run before each build so that every row's box count starts
 * from zero.
 */
#include "authoring/wizard/wizard_script.h"

#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "authoring/steps/default_test_settings.h"
#include "authoring/wizard/wizard_answers.h"
#include "authoring/tests/script_check.h"
#include "authoring/tests/test_support.h"

namespace kestrova::testing {
namespace {

using Strings = std::vector<std::string>;

// Joins the parts in the order given, so a script can be built from the shared blocks below. An
// empty part adds nothing, and {a, {}, b} gives the same list as {a, b}.
Strings Concat(std::initializer_list<Strings> parts) {
  Strings all;
  // Each part is appended at the end, so lines keep both their order within a part and the order
  // of the parts.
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

// The Tx limit lines that follow the settings. The GPRS script with no call reuses them unchanged
// after kGprsSettings.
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

// The Rx limit lines, the last block before the call section in the default script. The GPRS
// script with no call has none of them.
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

// Declared ahead so that RunGprsRows can take a span of rows before the struct is defined further
// down.
struct EdgeRow;

// Adds only RunGprsRows to ParserTest. Lines, BoxCount, ClearBoxes, ExpectReadsBack and sink_ are
// reached through the base fixture or the included test helpers.
class WizardScriptTest : public ParserTest {
 protected:
  // Each row's change on GprsRxOnly(), its lines from its marker on.
  void RunGprsRows(std::span<const EdgeRow> rows);
};

TEST_F(WizardScriptTest, DefaultPageMobileWizardGivesTheGoldenScript) {
  // With no changes the answers name GSM900, channels 1, 63 and 124, and Page Mobile with clear
  // from the base station, as the golden lines show.
  const ScriptStepList steps = BuildWizardSteps(DefaultWizardAnswers());
  EXPECT_EQ(Lines(steps), kDefaultPageMobileScript);
  // A correct default build must refuse nothing, so no box may appear.
  EXPECT_EQ(BoxCount(), 0u);
  // ExpectReadsBack returns the written file text as well as checking that the steps read back.
  const std::string file = ExpectReadsBack(steps, sink_);
  std::string expected;
  // Each line ends in CR LF, the last one included, so the file must hold exactly the golden
  // lines. A header line or a missing final line break would make it differ.
  for (const std::string& line : kDefaultPageMobileScript) expected += line + "\r\n";
  EXPECT_EQ(file, expected);
}

// Qt sets the locale from the environment; numbers are read and written
// with a point all the same.
TEST_F(WizardScriptTest, GoldenScriptIsTheSameUnderADecimalComma) {
  // The comma locale is held for the whole test. When no such locale is installed, active() is
  // false and the test is skipped, because passing there would prove nothing.
  CommaLocale comma;
  if (!comma.active()) GTEST_SKIP() << "no decimal-comma locale installed";
  const ScriptStepList steps = BuildWizardSteps(DefaultWizardAnswers());
  // Values such as -80.0 and 0.100000 must still be written with a point, or this comparison
  // fails.
  EXPECT_EQ(Lines(steps), kDefaultPageMobileScript);
  EXPECT_EQ(BoxCount(), 0u);
  // Only the read-back check matters here; the file text is already compared in the test above.
  ExpectReadsBack(steps, sink_);
}

// From the first line equal to `marker` to the end.
Strings From(const Strings& lines, const std::string& marker) {
  // A linear scan for the first exact match; a later repeat of the marker line is never the start.
  for (size_t i = 0; i < lines.size(); ++i) {
    // The marker itself is kept as the first line of the result, so each row's expected lines
    // begin with it.
    if (lines[i] == marker) return Strings(lines.begin() + i, lines.end());
  }
  // A missing marker gives one line that names the marker. The comparison then fails with a
  // readable message, and no empty window can match by chance.
  return {"<no line " + marker + ">"};
}

// The default answers with nothing measured: no speech test, no Tx rows,
// no Rx rows, so each row below shows only what it switches on.
WizardAnswers Quiet() {
  // With the speech test, the Tx rows and RBER2 off, the Page Mobile call over three channels only
  // sets the power levels and hands off (see kQuietChannels).
  WizardAnswers a = DefaultWizardAnswers();
  a.page2.speech_quality = 0;
  a.page3.enable_tx = 0;
  a.page4.rber2_sel.row = 0;
  return a;
}

// GPRS on without a call: the call choices page 2 then makes, and GPRS
// page 2's and 4's proposals for a script without a call.
WizardAnswers GprsWithoutCall() {
  // Turning off Page Mobile and both call test groups leaves GPRS as the only measured section.
  WizardAnswers a = DefaultWizardAnswers();
  a.page2.gprs_attach = 1;
  a.page2.page_mobile = 0;
  a.page2.no_tx_tests = 1;
  a.page2.no_rx_tests = 1;
  auto& g2 = a.gprs2;
  // Power is measured at Highest, Middle and Lowest on every channel. The five rows in the loop
  // below are measured only at Highest, though on every channel, as GprsTxChannel shows.
  g2.power_level_sel = {1, {0, 0, 0, 1}, {0, 0, 0, 1}};
  for (WizardMeasureSelection* row : {&g2.power_profile_sel, &g2.timing_sel, &g2.freq_error_sel,
                                      &g2.rms_phase_sel, &g2.peak_phase_sel}) {
    *row = {1, {1, 0, 0, 0}, {0, 0, 0, 1}};
  }
  // BLER is switched on for the CS4 pass on all channels. The golden script shows no CS1 Rx steps
  // and a BLER step on each of the three channels under CS4.
  a.gprs4.bler_sel.cs4 = {0, 0, 0, 1};
  return a;
}

// GPRS Rx alone, nothing chosen yet: each row picks its measurements.
WizardAnswers GprsRxOnly() {
  WizardAnswers a = GprsWithoutCall();
  // Tx is off and no BLER is chosen, so each GPRS row starts from an empty Rx section and adds
  // only what its change selects.
  a.gprs2.enable_tx = 0;
  a.gprs4.bler_sel = {};
  a.gprs4.bler_chosen = 0;
  // A sweep from -60.0 to -70.0 in steps of 10.0 gives two levels: -60.0, then -70.0, which equals
  // the last level, so the sweep stops there. Afterwards the level goes back to -80.0.
  a.gprs5.rxlev_first = "-60.0";
  a.gprs5.rxlev_last = "-70.0";
  a.gprs5.rxlev_increment = "10.0";
  return a;
}

// Compared with kDefaultSettings, this adds GPRS_Network ON, the attach timeout and the RACH
// power. It ends in GPRS_Registration instead of leaving the call to a later block.
const Strings kGprsSettings = {
    "Print_Header",
    "Set_RF_Gen_Level -80.0",
    "Reset",
    "System_Type GSM900",
    "GPRS_Network ON",
    "Set_BCCH_Arfcn 62",
    "Set_MS_Power  9",
    "Set_MS_Timing 0",
    "Set_Authentication_Check ON",
    "Set_IMSI_Attach Allowed",
    "Set_Registration_TimeOut 30",
    "GPRS_Set_Attach_Timeout 30",
    "Set_MS_RACH_Power  2",
    "Set_Protocol_TimeOut 20",
    "Set_TCH_Mode TalkBack",
    "GPRS_Registration",
};

// The same four limit lines appear twice, one group per coding scheme.
const Strings kGprsLimitsBothSchemes = {
    "GPRS_Set_BER_Limit 2.440000",  "GPRS_Set_BER_Samples 20000",
    "GPRS_Set_BLER_Limit 10.000000", "GPRS_Set_BLER_Samples 400",
    "GPRS_Set_BER_Limit 2.440000",  "GPRS_Set_BER_Samples 20000",
    "GPRS_Set_BLER_Limit 10.000000", "GPRS_Set_BLER_Samples 400",
};

// A null handoff stands for the first channel, where the test mode has just started on channel 1,
// so no power reset or hand-off comes first.
Strings GprsTxChannel(const char* handoff) {
  Strings lines;
  // Before each later channel the power goes back to 9 and then the hand-off line follows.
  if (handoff != nullptr) lines = {"Set_MS_Power  9", handoff};
  const Strings per_channel = {
      "Set_MS_Power Highest", "GPRS_Measure_Power", "GPRS_Measure_Power_Profile",
      "GPRS_Measure_Timing",  "GPRS_Measure_Tx_Freq", "GPRS_Measure_RMS_Phase",
      "GPRS_Measure_Peak_Phase", "Set_MS_Power Middle", "GPRS_Measure_Power",
      "Set_MS_Power Lowest",  "GPRS_Measure_Power"};
  lines.insert(lines.end(), per_channel.begin(), per_channel.end());
  return lines;
}

TEST_F(WizardScriptTest, GprsWithoutCallGivesTheGoldenScript) {
  // The GPRS Tx rows run over all three channels under CS1; then the Rx pass runs over them again
  // under CS4.
  const ScriptStepList steps = BuildWizardSteps(GprsWithoutCall());
  const Strings expected = Concat({
      kGprsSettings,
      kDefaultTxLimits,
      kGprsLimitsBothSchemes,
      {"GPRS_Channel_Coding CS1", "GPRS_Set_Test_Mode Auto", "GPRS_Start_Test_Mode 1 1"},
      GprsTxChannel(nullptr),
      GprsTxChannel("GPRS_Handoff 63 1"),
      GprsTxChannel("GPRS_Handoff 124 1"),
      // The CS1 pass has nothing to do; the CS4 pass measures BLER everywhere.
      {
          "Set_MS_Power  9",
          "GPRS_Handoff 1 1",
          "Set_RF_Gen_Level_By_Class -101.0 -99.0",
          "GPRS_Channel_Coding CS4",
          "GPRS_Measure_RxBLER",
          "Set_RF_Gen_Level -80.0",
          "GPRS_Handoff 63 1",
          "Set_RF_Gen_Level_By_Class -101.0 -99.0",
          "GPRS_Measure_RxBLER",
          "Set_RF_Gen_Level -80.0",
          "GPRS_Handoff 124 1",
          "Set_RF_Gen_Level_By_Class -101.0 -99.0",
          "GPRS_Measure_RxBLER",
          "GPRS_Stop_Test_Mode",
          "Print_Summary",
      },
  });
  // The whole script is compared here, not a window, so any extra or missing line fails the test.
  EXPECT_EQ(Lines(steps), expected);
  EXPECT_EQ(BoxCount(), 0u);
  ExpectReadsBack(steps, sink_);
}

// One table-driven case: a change applied to a base answer set and the script window it must
// produce.
struct EdgeRow {
  // Passed to SCOPED_TRACE so a failure names its row.
  const char* name;
  // Applied to a fresh copy of the base answers, so no row's change carries over to the next row.
  std::function<void(WizardAnswers&)> change;
  const char* from;  // the lines compared start at this one
  // Matched against the built lines from the marker on, after those lines are cut to this length.
  // Lines after the window are not checked.
  Strings lines;
  size_t boxes = 0;  // refusals shown while building
};

// What Quiet() gives after Page_Mobile on channels 1, 63 and 124. Each channel only steps through
// the three power levels, and the power goes back to 9 before each hand-off. There are no
// generator resets or TalkBack lines between channels, since nothing is measured.
const Strings kQuietChannels = {
    "Set_MS_Power Highest", "Set_MS_Power Middle", "Set_MS_Power Lowest",
    "Set_MS_Power  9",      "HandOff 63 1",        "Set_MS_Power Highest",
    "Set_MS_Power Middle",  "Set_MS_Power Lowest", "Set_MS_Power  9",
    "HandOff 124 1",        "Set_MS_Power Highest", "Set_MS_Power Middle",
    "Set_MS_Power Lowest",  "Clear_From_BS",        "Print_Summary"};

const EdgeRow kEdgeRows[] = {
    {"empty channel list: settings, registration and SMS only",
     [](WizardAnswers& a) {
       // With no channels and no timeslots, no call line or hand-off is built; only the SMS steps
       // follow registration.
       a.page2.channels.clear();
       a.page2.timeslots.clear();
       a.page2.sms_to_mobile = 1;
       a.page2.sms_from_mobile = 1;
     },
     "Set_Protocol_TimeOut 20",
     {"Set_Protocol_TimeOut 20", "Set_TCH_Mode TalkBack", "Registration",
      "Mobile_Terminated_SMS Confirm", "Mobile_Originated_SMS", "Print_Summary"}},
    {"neither call choice: no call section and no clear-down",
     [](WizardAnswers& a) { a.page2.page_mobile = 0; },
     "Registration",
     {"Registration", "Print_Summary"}},
    {"both clears with place call and page mobile",
     [](WizardAnswers& a) {
       // Both clears are on. The expected lines show the placed call cleared from the mobile
       // before Page_Mobile opens the call that the channel loop uses.
       a.page2.place_call = 1;
       a.page2.clear_from_mobile = 1;
     },
     "Registration",
     Concat({{"Registration", "Place_Call 1 1", "Clear_From_MS", "Page_Mobile 1 1"},
             kQuietChannels})},
    {"place call with clear from mobile alone ends with Clear_From_MS",
     [](WizardAnswers& a) {
       // With only one channel and Page Mobile off, the placed call on timeslot 2 is the only
       // call, and the mobile clears it.
       a.page2.place_call = 1;
       a.page2.page_mobile = 0;
       a.page2.clear_from_land = 0;
       a.page2.clear_from_mobile = 1;
       a.page2.channels = {1};
       a.page2.timeslots = {2};
     },
     "Registration",
     {"Registration", "Place_Call 1 2", "Set_MS_Power Highest", "Set_MS_Power Middle",
      "Set_MS_Power Lowest", "Clear_From_MS", "Print_Summary"}},
    {"two channels have no mid channel; Highest and Lowest no mid level",
     [](WizardAnswers& a) {
       // Read against the expected lines, power is asked on the mid channel only, so with two
       // channels no Measure_Power appears. Timing is asked on the last channel at Lowest, so
       // Measure_Timing follows the Lowest line on channel 124.
       a.page3.enable_tx = 1;
       a.page3.power_level_sel = {1, {0, 1, 0, 0}, {0, 1, 0, 0}};
       a.page3.power_profile_sel.row = 0;
       a.page3.rms_phase_sel.row = 0;
       a.page3.peak_phase_sel.row = 0;
       a.page3.freq_error_sel.row = 0;
       a.page3.timing_sel = {1, {0, 0, 1, 0}, {0, 0, 1, 0}};
       a.page2.channels = {1, 124};
       a.page2.timeslots = {1, 1};
       // These two entries give the lines Set_MS_Power Highest and Set_MS_Power Lowest, with no
       // Middle line between them.
       a.page2.power_levels = {-300, -100};
     },
     "Page_Mobile 1 1",
     {"Page_Mobile 1 1", "Set_MS_Power Highest", "Set_MS_Power Lowest", "Set_MS_Power  9",
      "HandOff 124 1", "Set_MS_Power Highest", "Set_MS_Power Lowest", "Measure_Timing",
      "Clear_From_BS", "Print_Summary"}},
    {"three channels: the mid channel; the Middle entry is the mid level",
     [](WizardAnswers& a) {
       // On three channels the mid channel is 63, so Measure_Power follows Set_MS_Power Middle
       // only after HandOff 63 1. The plain levels 5 and 7 are written in list order as
       // Set_MS_Power  5 and Set_MS_Power  7.
       a.page3.enable_tx = 1;
       a.page3.power_level_sel = {1, {0, 1, 0, 0}, {0, 1, 0, 0}};
       a.page3.power_profile_sel.row = 0;
       a.page3.rms_phase_sel.row = 0;
       a.page3.peak_phase_sel.row = 0;
       a.page3.freq_error_sel.row = 0;
       a.page3.timing_sel.row = 0;
       a.page2.power_levels = {-300, -200, 5, 7, -100};  // Middle before m / 2
     },
     "HandOff 63 1",
     {"HandOff 63 1", "Set_MS_Power Highest", "Set_MS_Power Middle", "Measure_Power",
      "Set_MS_Power  5", "Set_MS_Power  7", "Set_MS_Power Lowest", "Set_MS_Power  9",
      "HandOff 124 1", "Set_MS_Power Highest", "Set_MS_Power Middle", "Set_MS_Power  5",
      "Set_MS_Power  7", "Set_MS_Power Lowest", "Clear_From_BS", "Print_Summary"}},
    {"a Middle entry at the start is First, so Mid picks no level",
     [](WizardAnswers& a) {
       // Power is asked at Middle on every channel, but the list starts with its Middle entry, so
       // the expected lines hold no Measure_Power at all.
       a.page3.enable_tx = 1;
       a.page3.power_level_sel = {1, {0, 1, 0, 0}, {0, 0, 0, 1}};
       a.page3.power_profile_sel.row = 0;
       a.page3.rms_phase_sel.row = 0;
       a.page3.peak_phase_sel.row = 0;
       a.page3.freq_error_sel.row = 0;
       a.page3.timing_sel.row = 0;
       a.page2.power_levels = {-200, 5, -100};
     },
     "Page_Mobile 1 1",
     {"Page_Mobile 1 1", "Set_MS_Power Middle", "Set_MS_Power  5", "Set_MS_Power Lowest",
      "Set_MS_Power  9", "HandOff 63 1"}},
    {"a power list equal to the usual power drops the repeat",
     [](WizardAnswers& a) { a.page2.power_levels = {9}; },
     "Page_Mobile 1 1",
     {"Page_Mobile 1 1", "HandOff 63 1", "HandOff 124 1", "Clear_From_BS", "Print_Summary"}},
    {"the RxLEV sweep of 12.0 dB",
     [](WizardAnswers& a) {
       // A single channel at Highest with RxLEV on. The default sweep steps down 12.0 dB at a
       // time, from -48.5 through -60.5, -72.5, -84.5 and -96.5 to -108.5, six levels in all.
       // After that the generator goes back to -80.0.
       a.page4.rxlev_sel.row = 1;
       a.page2.channels = {1};
       a.page2.timeslots = {1};
       a.page2.power_levels = {-300};
     },
     "Page_Mobile 1 1",
     {"Page_Mobile 1 1", "Set_MS_Power Highest", "Set_RF_Gen_Level -48.5", "Measure_RxLEV",
      "Set_RF_Gen_Level -60.5", "Measure_RxLEV", "Set_RF_Gen_Level -72.5", "Measure_RxLEV",
      "Set_RF_Gen_Level -84.5", "Measure_RxLEV", "Set_RF_Gen_Level -96.5", "Measure_RxLEV",
      "Set_RF_Gen_Level -108.5", "Measure_RxLEV", "Set_RF_Gen_Level -80.0", "Clear_From_BS",
      "Print_Summary"}},
    {"an upward sweep stops before passing its last level",
     [](WizardAnswers& a) {
       a.page4.rxlev_sel.row = 1;
       // With an increment of -10.0 the level climbs: -100.0, then -90.0. The next level, -80.0,
       // would pass -85.0, so the sweep stops after two measurements.
       a.page4a.rxlev_first = "-100.0";
       a.page4a.rxlev_last = "-85.0";
       a.page4a.rxlev_increment = "-10.0";
       a.page2.channels = {1};
       a.page2.timeslots = {1};
       a.page2.power_levels = {-300};
     },
     "Set_MS_Power Highest",
     {"Set_MS_Power Highest", "Set_RF_Gen_Level -100.0", "Measure_RxLEV",
      "Set_RF_Gen_Level -90.0", "Measure_RxLEV", "Set_RF_Gen_Level -80.0", "Clear_From_BS",
      "Print_Summary"}},
    {"a zero increment leaves the sweep out after its box",
     [](WizardAnswers& a) {
       a.page4.rxlev_sel.row = 1;
       // A zero step could never reach the last level. The build shows one box and leaves out
       // every sweep line, but keeps the rest of the channel.
       a.page4a.rxlev_increment = "0.0";
       a.page2.channels = {1};
       a.page2.timeslots = {1};
       a.page2.power_levels = {-300};
     },
     "Set_MS_Power Highest",
     {"Set_MS_Power Highest", "Clear_From_BS", "Print_Summary"},
     1},
    {"an unreadable sweep text leaves the sweep out, once per channel",
     [](WizardAnswers& a) {
       a.page4.rxlev_sel.row = 1;
       // The first level cannot be read as a number, so each of the two channels shows its own box
       // (two in all) and builds no sweep.
       a.page4a.rxlev_first = "loud";
       a.page2.channels = {1, 124};
       a.page2.timeslots = {1, 1};
       a.page2.power_levels = {-300};
     },
     "Set_MS_Power Highest",
     {"Set_MS_Power Highest", "Set_MS_Power  9", "HandOff 124 1", "Set_MS_Power Highest",
      "Clear_From_BS", "Print_Summary"},
     2},
    {"BER on a high-band channel: BER mode and the GSM 1800/1900 levels",
     [](WizardAnswers& a) {
       // The expected lines show that this system type builds Page_Mobile 512 3 and class levels
       // of -100.0 and -102.0. Set_TCH_Mode BER appears where RBER was used on GSM900.
       a.page2.system_type = 3;
       a.page2.channels = {512};
       a.page2.timeslots = {3};
       a.page2.power_levels = {-300};
       a.page4.ber1_sel.row = 1;
     },
     "Page_Mobile 512 3",
     {"Page_Mobile 512 3", "Set_MS_Power Highest", "Set_TCH_Mode BER",
      "Set_RF_Gen_Level_By_Class -100.0 -102.0", "Set_RF_Gen_Level -80.0", "Set_MS_Power  9",
      "Set_RF_Gen_Level_By_Class -100.0 -102.0", "Measure_Rx_BER1", "Set_RF_Gen_Level -80.0",
      "Set_TCH_Mode TalkBack", "Clear_From_BS", "Print_Summary"}},
    {"GSM1800 with cable gain: only the high band",
     [](WizardAnswers& a) {
       a.page2.system_type = 1;
       // Only Set_Hiband_Cable_Gain appears between timing and authentication. The low band
       // offsets are not set here, and no Loband line is expected.
       a.page2.control_channel = "699";
       a.page2a.cable_gain = 1;
       a.page2a.hi_band_tx_offset = "-1.5";
       a.page2a.hi_band_rx_offset = "2.0";
     },
     "Set_MS_Timing 0",
     {"Set_MS_Timing 0", "Set_Hiband_Cable_Gain -1.5 2.0", "Set_Authentication_Check ON"}},
    {"a header of CR LF and LF lines with an empty one",
     [](WizardAnswers& a) {
       a.page1.author = "Ann";
       a.page1.title = "Bench";
       // Both CR LF and LF end a line. The empty line between them gives a line with only the
       // prefix. The final line break adds no further line, since Print_Header comes right after
       // last.
       a.page1.description = "one\r\ntwo\n\nlast\r\n";
     },
     "` \tAuthor:\t\tAnn",
     {"` \tAuthor:\t\tAnn", "` \tTitle:\t\tBench", "` \tDescription:\tone", "` \t\t\ttwo",
      "` \t\t\t", "` \t\t\tlast", "Print_Header"}},
};

TEST_F(WizardScriptTest, EdgeCases) {
  for (const EdgeRow& row : kEdgeRows) {
    SCOPED_TRACE(row.name);
    // Boxes from an earlier row or test must not count toward this row's total.
    ClearBoxes();
    // Each row starts from a fresh Quiet() copy, so the row's change is the only difference from
    // the quiet script.
    WizardAnswers answers = Quiet();
    row.change(answers);
    const ScriptStepList steps = BuildWizardSteps(answers);
    const Strings lines = Lines(steps);
    Strings got = From(lines, row.from);
    // Longer results are cut to the expected length. A shorter result, such as the single
    // missing-marker line, is left as it is and fails on its size.
    if (got.size() > row.lines.size()) got.resize(row.lines.size());
    EXPECT_EQ(got, row.lines);
    EXPECT_EQ(BoxCount(), row.boxes);
    // Cleared again so that the read-back starts with no boxes left over from the build.
    ClearBoxes();
    ExpectReadsBack(steps, sink_);
  }
}

// The two lines that open the GPRS test mode in Auto. The rows below repeat them as the first
// lines of their windows.
const Strings kGprsRxStart = {"GPRS_Set_Test_Mode Auto", "GPRS_Start_Test_Mode 1 1"};

// Rows checking that each GPRS Rx measurement runs after a hand-off to the channel it is logged
// for, whichever pass or loop left the connection elsewhere.
const EdgeRow kIssue60Rows[] = {
    // Issue 60: the RxLEV sweep of channel 63 ran on channel 1, where the
    // test mode started, since BER is chosen there only on the other scheme.
    {"Issue60_RxLevSweepMovesToItsChannelWhenBerIsOnTheOtherScheme",
     [](WizardAnswers& a) {
       // BER is chosen for no channel under CS1 and for every channel under CS4, while the RxLEV
       // sweep is asked on the mid channel. The CS1 pass must still hand off to 63 before
       // sweeping.
       a.gprs4.ber_sel = {1, {0, 0, 0, 0}, {0, 0, 0, 1}};
       a.gprs4.ber_chosen = 1;
       a.gprs4.rxlev_sel = {1, {0, 1, 0, 0}};
       a.gprs4.rxlev_chosen = 1;
     },
     "GPRS_Set_Test_Mode Auto",
     Concat({kGprsRxStart,
             {"GPRS_Handoff 63 1", "Set_RF_Gen_Level -60.0", "GPRS_Measure_RxLev",
              "Set_RF_Gen_Level -70.0", "GPRS_Measure_RxLev",
              // The CS4 pass, unchanged.
              "Set_RF_Gen_Level -80.0", "GPRS_Handoff 1 1",
              "Set_RF_Gen_Level_By_Class -101.0 -99.0", "GPRS_Channel_Coding CS4",
              "GPRS_Measure_RxBER_IF_B", "Set_RF_Gen_Level -80.0", "GPRS_Handoff 63 1",
              "Set_RF_Gen_Level_By_Class -101.0 -99.0", "GPRS_Measure_RxBER_IF_B",
              "Set_RF_Gen_Level -80.0", "GPRS_Handoff 124 1",
              "Set_RF_Gen_Level_By_Class -101.0 -99.0", "GPRS_Measure_RxBER_IF_B",
              "GPRS_Stop_Test_Mode", "Print_Summary"}})},
    // Issue 60: starting on CS4, RxQUAL chosen kept the mid channel's sweep
    // on channel 1. The hand-offs to channels 1 and 124 are as before.
    {"Issue60_InitialCs4SweepMovesToItsChannel",
     [](WizardAnswers& a) {
       // The script starts on CS4, as the GPRS_Channel_Coding CS4 line before the test mode start
       // shows. The mid-channel sweep must still follow GPRS_Handoff 63 1, not channel 1.
       a.gprs1.coding_scheme = 1;
       a.gprs4.rxlev_sel = {1, {0, 1, 0, 0}};
       a.gprs4.rxlev_chosen = 1;
       a.gprs4.rxqual_sel = {1, {0, 1, 0, 0}};
       a.gprs4.rxqual_chosen = 1;
     },
     "Set_RxLEV_Limits 4 6",
     Concat({{"Set_RxLEV_Limits 4 6", "Set_RxQUAL_Limit 4", "GPRS_Channel_Coding CS4"},
             kGprsRxStart,
             {"GPRS_Handoff 1 1", "GPRS_Handoff 63 1", "Set_RF_Gen_Level -60.0",
              "GPRS_Measure_RxLev", "Set_RF_Gen_Level -70.0", "GPRS_Measure_RxLev",
              "GPRS_Handoff 124 1",
              // The CS1 pass moves for RxQUAL without measuring it.
              "Set_RF_Gen_Level -80.0", "GPRS_Handoff 63 1",
              "Set_RF_Gen_Level_By_Class -104.0 -102.0", "GPRS_Stop_Test_Mode",
              "Print_Summary"}})},
    // Issue 60: after the Tx loop the connection is on channel 124; RxQUAL
    // of channel 1 was measured there.
    {"Issue60_RxQualOfTheFirstChannelAfterTheTxLoop",
     [](WizardAnswers& a) {
       a.page2.power_levels = {-300};
       a.gprs2.enable_tx = 1;
       a.gprs2 = {};
       // Power is asked at every level on every channel. With the one-entry power list only
       // Highest is set, so each channel gets a single GPRS_Measure_Power.
       a.gprs2.power_level_sel = {1, {0, 0, 0, 1}, {0, 0, 0, 1}};
       // RxQUAL of the first channel is measured after the Tx loop has ended on 124, so
       // GPRS_Handoff 1 1 must come before GPRS_Measure_RxQual.
       a.gprs4.rxqual_sel = {1, {1, 0, 0, 0}};
       a.gprs4.rxqual_chosen = 1;
     },
     "GPRS_Start_Test_Mode 1 1",
     {"GPRS_Start_Test_Mode 1 1", "Set_MS_Power Highest", "GPRS_Measure_Power",
      "Set_MS_Power  9", "GPRS_Handoff 63 1", "Set_MS_Power Highest", "GPRS_Measure_Power",
      "Set_MS_Power  9", "GPRS_Handoff 124 1", "Set_MS_Power Highest", "GPRS_Measure_Power",
      "Set_RF_Gen_Level_By_Class -104.0 -102.0", "GPRS_Handoff 1 1", "GPRS_Measure_RxQual",
      "GPRS_Handoff 63 1", "GPRS_Handoff 124 1", "Set_RF_Gen_Level_By_Class -101.0 -99.0",
      "GPRS_Channel_Coding CS4", "GPRS_Stop_Test_Mode", "Print_Summary"}},
};

const EdgeRow kGprsRows[] = {
    {"GPRS Tx and Rx both off: no GPRS section",
     [](WizardAnswers& a) { a.gprs4.enable_rx = 0; },
     "GPRS_Registration",
     {"GPRS_Registration", "Print_Summary"}},
    {"GPRS Rx off: Tx limits, start, measurements, stop",
     [](WizardAnswers& a) {
       a.page2.power_levels = {-300};
       a.page2.channels = {1};
       a.page2.timeslots = {1};
       // The reset clears every Tx row first, so only the power row set next is on.
       a.gprs2 = {};
       a.gprs2.power_level_sel = {1, {0, 0, 0, 1}, {0, 0, 0, 1}};
       a.gprs4.enable_rx = 0;
     },
     "Set_TxMeasure_Mode Average",
     {"Set_TxMeasure_Mode Average", "GPRS_Channel_Coding CS1", "GPRS_Set_Test_Mode Auto",
      "GPRS_Start_Test_Mode 1 1", "Set_MS_Power Highest", "GPRS_Measure_Power",
      "GPRS_Stop_Test_Mode", "Print_Summary"}},
    {"test mode B uses the plain BER and BLER steps",
     [](WizardAnswers& a) {
       // In test mode B the BER and BLER steps are the plain ones, with no _IF_ suffix, even
       // though the only-if check is set.
       a.gprs1.test_mode = 1;
       a.gprs4.bler_only_mode_a = 1;
       a.gprs4.ber_sel = {1, {0, 0, 0, 1}, {}};
       a.gprs4.bler_sel = {1, {0, 0, 0, 1}, {}};
       a.gprs4.ber_chosen = a.gprs4.bler_chosen = 1;
       a.page2.channels = {1};
       a.page2.timeslots = {1};
     },
     "GPRS_Set_Test_Mode B",
     {"GPRS_Set_Test_Mode B", "GPRS_Start_Test_Mode 1 1", "GPRS_Handoff 1 1",
      "Set_RF_Gen_Level_By_Class -104.0 -102.0", "GPRS_Measure_RxBER", "GPRS_Measure_RxBLER",
      "GPRS_Stop_Test_Mode", "Print_Summary"}},
    {"Auto with both only-if checks: the conditional steps",
     [](WizardAnswers& a) {
       // Under Auto the same choices give GPRS_Measure_RxBER_IF_B and GPRS_Measure_RxBLER_IF_A.
       a.gprs4.bler_only_mode_a = 1;
       a.gprs4.ber_sel = {1, {0, 0, 0, 1}, {}};
       a.gprs4.bler_sel = {1, {0, 0, 0, 1}, {}};
       a.gprs4.ber_chosen = a.gprs4.bler_chosen = 1;
       a.page2.channels = {1};
       a.page2.timeslots = {1};
     },
     "GPRS_Start_Test_Mode 1 1",
     {"GPRS_Start_Test_Mode 1 1", "GPRS_Handoff 1 1", "Set_RF_Gen_Level_By_Class -104.0 -102.0",
      "GPRS_Measure_RxBER_IF_B", "GPRS_Measure_RxBLER_IF_A", "GPRS_Stop_Test_Mode"}},
    {"an unreadable GPRS level leaves its step out and the rest is built",
     [](WizardAnswers& a) {
       // The class level text cannot be read, so one box is shown and Set_RF_Gen_Level_By_Class is
       // left out. The hand-off and the BER step are still built.
       a.gprs6.cs1_gen_levels.low_band_class45 = "";
       a.gprs4.ber_sel = {1, {0, 0, 0, 1}, {}};
       a.gprs4.ber_chosen = 1;
       a.page2.channels = {1};
       a.page2.timeslots = {1};
     },
     "GPRS_Start_Test_Mode 1 1",
     {"GPRS_Start_Test_Mode 1 1", "GPRS_Handoff 1 1", "GPRS_Measure_RxBER_IF_B",
      "GPRS_Stop_Test_Mode", "Print_Summary"},
     1},
    {"a zero GPRS increment shows its box and the sweep is left out",
     [](WizardAnswers& a) {
       // As with the voice sweep, a zero step shows one box, and the channel keeps only its
       // hand-off.
       a.gprs5.rxlev_increment = "0";
       a.gprs4.rxlev_sel = {1, {0, 0, 0, 1}};
       a.gprs4.rxlev_chosen = 1;
       a.page2.channels = {1};
       a.page2.timeslots = {1};
     },
     "GPRS_Start_Test_Mode 1 1",
     {"GPRS_Start_Test_Mode 1 1", "GPRS_Handoff 1 1", "GPRS_Stop_Test_Mode", "Print_Summary"},
     1},
};

// Runs the same steps as EdgeCases, but each row starts from GprsRxOnly() instead of Quiet().
void WizardScriptTest::RunGprsRows(std::span<const EdgeRow> rows) {
  for (const EdgeRow& row : rows) {
    SCOPED_TRACE(row.name);
    // Box counts are per row, so the count is cleared before each build.
    ClearBoxes();
    // A fresh copy for every row keeps each change apart from the other rows.
    WizardAnswers answers = GprsRxOnly();
    row.change(answers);
    const ScriptStepList steps = BuildWizardSteps(answers);
    const Strings lines = Lines(steps);
    Strings got = From(lines, row.from);
    // Only the window is compared; lines after it may differ freely.
    if (got.size() > row.lines.size()) got.resize(row.lines.size());
    EXPECT_EQ(got, row.lines);
    EXPECT_EQ(BoxCount(), row.boxes);
    ClearBoxes();
    ExpectReadsBack(steps, sink_);
  }
}

// Each row in kGprsRows is checked with its own trace name and box count.
TEST_F(WizardScriptTest, GprsSectionCases) { RunGprsRows(kGprsRows); }

// The GPRS Rx measurements run on the channel they are logged for.
TEST_F(WizardScriptTest, Issue60_GprsRxMeasuresOnItsOwnChannel) { RunGprsRows(kIssue60Rows); }

// Registration only on GSM900/1800 with every set box of page 2a, cable
// gains and SMS both ways.
TEST_F(WizardScriptTest, RegistrationOnlyWithEverySettingGivesTheGoldenScript) {
  // Page 2 asks for registration and SMS only, so every line of the result comes from page 2 and
  // page 2a settings.
  WizardAnswers a = DefaultWizardAnswers();
  // The expected System_Type line shows this value as GSM900/1800, which is why both the Loband
  // and Hiband cable gain lines are written.
  a.page2.system_type = 3;
  a.page2.page_mobile = 0;
  // Both test groups are off and Page Mobile is off, so no call or channel section follows
  // registration.
  a.page2.no_tx_tests = a.page2.no_rx_tests = 1;
  a.page2.use_efr = 1;
  a.page2.sms_to_mobile = 1;
  a.page2.sms_text = "Hello handset";
  a.page2.sms_from_mobile = 1;
  auto& p = a.page2a;
  p.cable_gain = 1;
  p.lo_band_tx_offset = "-1.5";
  p.lo_band_rx_offset = "-2.0";
  p.hi_band_tx_offset = "-3.5";
  p.hi_band_rx_offset = "-4.0";
  p.set_min_rx = 1;
  p.min_rx_level = "-105.0";
  // All four set boxes are on, so Set_MCC, Set_MNC, Set_NCC and Set_BCC each appear. The two MNC3
  // switches add their own ON lines between MCC and MNC.
  p.set_mcc = p.set_mnc = p.set_ncc = p.set_bcc = 1;
  p.mcc = "234";
  p.broadcast_mnc3 = 1;
  p.display_mnc3 = 1;
  p.mnc = "310";
  p.ncc = "3";
  p.bcc = "5";
  // Both switches off give Set_Authentication_Check OFF and Set_IMSI_Attach DisAllowed in place of
  // the default ON and Allowed.
  p.authentication = 0;
  p.imsi_attach = 0;
  // The SMS text is written as it stands in Set_MT_SMS_Message, before the authentication line.
  // The SMS steps themselves come after Registration.
  const ScriptStepList steps = BuildWizardSteps(a);
  const Strings expected = {
      "Print_Header",
      "Set_RF_Gen_Level -80.0",
      "Reset",
      "System_Type GSM900/1800",
      "Set_BCCH_Arfcn 62",
      "Set_MS_Power  9",
      "Set_MS_Timing 0",
      "Set_Loband_Cable_Gain -1.5 -2.0",
      "Set_Hiband_Cable_Gain -3.5 -4.0",
      "Set_Min_Level_for_Access -105.0",
      "Set_MCC 234",
      "Set_Imsi_MNC3 ON",
      "Set_Broadcast_MNC3 ON",
      "Set_MNC 310",
      "Set_NCC 3",
      "Set_BCC 5",
      "Set_Enable_EFR_Codec ON",
      "Set_MT_SMS_Message Hello handset",
      "Set_Authentication_Check OFF",
      "Set_IMSI_Attach DisAllowed",  // the writer's word
      "Set_Registration_TimeOut 30",
      "Set_Protocol_TimeOut 20",
      "Set_TCH_Mode TalkBack",
      "Registration",
      "Mobile_Terminated_SMS Confirm",
      "Mobile_Originated_SMS",
      "Print_Summary",
  };
  // The whole script is compared, so the order of the page 2a lines is checked too.
  EXPECT_EQ(Lines(steps), expected);
  EXPECT_EQ(BoxCount(), 0u);
  ExpectReadsBack(steps, sink_);
}

}  // namespace
}  // namespace kestrova::testing
