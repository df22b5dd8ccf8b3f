// The GPRS pages' logic without windows: defaults by source, the grids'
// enabling, Next's checks in their order and GPRS page 4's chosen flags.
#include "authoring/wizard/wizard_gprs_pages_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "authoring/wizard/wizard_flow.h"
#include "authoring/wizard/wizard_shared.h"
#include "cdlib.h"
#include "core/bridge/message_box_recorder.h"
#include "core/config/settings.h"
#include "authoring/tests/recorded_reads.h"

namespace kestrova {
namespace {

using Names = std::vector<std::string>;

// Collects the message boxes the page models show, so a check's outcome can be read as text
// without a window. Cases that expect a box call boxes_.Clear() first, so each case sees only its
// own box.
class WizardGprsPages : public ::testing::Test {
 protected:
  // The first box's text, or "" when none was shown.
  std::string Box() const { return boxes_.count() == 0 ? "" : boxes_.boxes().front().text; }
  // One recorder per test. Box() reads only the first recorded box, so a case that showed two
  // would be judged on the first.
  MessageBoxRecorder boxes_;
};

// --- GPRS page 1 -------------------------------------------------------------------

TEST_F(WizardGprsPages, GeneralDefaultsBySource) {
  // A model that never took defaults keeps its constructor values: 0, 2 and -1. Its time-out and
  // scheme differ from the built-in defaults below, and only TakeDefaults replaces them.
  WizardGprsGeneralModel never_shown;
  EXPECT_EQ(never_shown.values.attach_timeout, 0);
  EXPECT_EQ(never_shown.values.test_mode, 2);
  EXPECT_EQ(never_shown.values.coding_scheme, -1);

  struct Case {
    const char* why;
    int source;
    WizardAnswers::GprsGeneral want;  // time-out, mode, scheme, RA index, colour
  };
  // The cfg values are process-wide, so they are set only around the loop. 45, 1, 1, 9 and 5 each
  // differ from the matching built-in value, so every field shows which source it came from.
  cfg::GPRS_AttachTimeout = 45;
  cfg::GPRS_TestMode = 1;
  cfg::GPRS_ChannelCodingScheme = 1;
  cfg::GPRS_RoutingAreaCode = 9;  // a list position, taken as it is stored
  cfg::GPRS_RoutingAreaColour = 5;
  // The built-in source ignores the cfg values just set. The initial source copies them field by
  // field, so the RA code index comes back as 9 rather than being looked up as a code.
  const Case kCases[] = {
      {"built-in", kWizardSourceDefault, {30, 2, 0, 0, 0}},
      {"stored initial settings", kWizardSourceInitial, {45, 1, 1, 9, 5}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    WizardGprsGeneralModel page;
    page.TakeDefaults(c.source);
    EXPECT_EQ(page.values.attach_timeout, c.want.attach_timeout);
    EXPECT_EQ(page.values.test_mode, c.want.test_mode);
    EXPECT_EQ(page.values.coding_scheme, c.want.coding_scheme);
    EXPECT_EQ(page.values.ra_code_index, c.want.ra_code_index);
    EXPECT_EQ(page.values.ra_colour, c.want.ra_colour);
  }
  // Set back to the built-in values of the first case, so later tests in the process do not see
  // 45, 1, 1, 9 and 5.
  cfg::GPRS_AttachTimeout = 30;
  cfg::GPRS_TestMode = 2;
  cfg::GPRS_ChannelCodingScheme = 0;
  cfg::GPRS_RoutingAreaCode = 0;
  cfg::GPRS_RoutingAreaColour = 0;
  // Taking defaults from either source shows no message box.
  EXPECT_EQ(boxes_.count(), 0u);
}

// The current source reads the test set for every value except the test mode, which comes from
// cfg::CurrentGprsTestMode. A read that fails leaves its field at the value the constructor gave.
TEST_F(WizardGprsPages, GeneralCurrentSettingsTakeTheModeInForceAndFailedReadsKeepTheValue) {
  // Stores 77 through GPRS_SetAttachTimeOut so the time-out read can be told apart from the
  // built-in 30. A non-zero return ends the test here.
  ASSERT_EQ(GPRS_SetAttachTimeOut(77), 0);
  cfg::CurrentGprsTestMode = 0;
  {
    // RecordedReads lists the reads made while it lives, and the two names given are the reads
    // made to fail. It is scoped to this block so later code reads normally.
    RecordedReads reads({"GPRS_GetRacode", "GPRS_GetCcs"});
    WizardGprsGeneralModel page;
    page.TakeDefaults(kWizardSourceCurrent);
    // The test mode is the one in force; the test set is not asked for it.
    EXPECT_EQ(reads.names,
              (Names{"GPRS_GetAttachTimeOut", "GPRS_GetRacode", "GPRS_GetRacolour", "GPRS_GetCcs"}));
    // The time-out read succeeds and brings back the 77 stored above.
    EXPECT_EQ(page.values.attach_timeout, 77);
    EXPECT_EQ(page.values.test_mode, 0);
    EXPECT_EQ(page.values.ra_code_index, 0);   // as constructed
    EXPECT_EQ(page.values.coding_scheme, -1);  // as constructed
  }
  // Put the mode in force and the stored time-out back to 2 and 30, the built-in test mode and
  // time-out.
  cfg::CurrentGprsTestMode = 2;
  ASSERT_EQ(GPRS_SetAttachTimeOut(30), 0);
  EXPECT_EQ(boxes_.count(), 0u);
}

// GprsRaCodeIndex turns an RA code into the position of the list entry showing it. Codes 0 to 7
// sit at their own position, while 32, 160 and 255 sit at 8, 11 and 14. A code with no entry, such
// as 8, 31 or -1, gives -1.
TEST(GprsRaCodeIndex, TheCodeSelectsTheEntryThatShowsIt) {
  const std::pair<int, int> kCases[] = {{0, 0},   {7, 7},    {32, 8},  {160, 11},
                                        {255, 14}, {8, -1},  {31, -1}, {-1, -1}};
  for (const auto& [code, index] : kCases) {
    SCOPED_TRACE(code);
    EXPECT_EQ(GprsRaCodeIndex(code), index);
  }
}

// The attach time-out reached the script as typed; its loader then refused
// the saved file.
TEST_F(WizardGprsPages, Issue21_GeneralRefusesAnAttachTimeoutOutOfRange) {
  // Each pair is a time-out in seconds and whether Check accepts it. 1 and 1000 pass while 0, 1001
  // and -5 are refused, so the accepted range is 1 to 1000 inclusive.
  const std::pair<int, bool> kCases[] = {{0, false}, {1, true}, {1000, true}, {1001, false},
                                         {-5, false}};
  for (const auto& [seconds, ok] : kCases) {
    SCOPED_TRACE(seconds);
    // Clearing keeps the previous case's box out of Box().
    boxes_.Clear();
    WizardGprsGeneralModel page;
    page.TakeDefaults(kWizardSourceDefault);
    page.values.attach_timeout = seconds;
    // Check returns 0 when the page may move on, and 1 for the time-out, the only value spoiled
    // here.
    EXPECT_EQ(page.Check(), ok ? 0 : 1);
    EXPECT_EQ(Box(), ok ? "" : "Iinvalid GPRS Attach Timeout Value");
  }
}

// Back from GPRS page 1 hangs on what page 2a ruled out. Both Tx and Rx ruled out returns to 2a.
// Rx possible returns to 4a whatever Tx did. No Rx returns to 3a or 3, as Tx was on or off.
TEST(WizardGprsFlow, GeneralBackByWhatPage2RuledOut) {
  struct Case {
    int no_tx, no_rx, tx_on;
    int want;
  };
  const Case kCases[] = {
      {1, 1, 1, kWizardSettings}, {1, 0, 1, kWizardRxLimits}, {0, 1, 1, kWizardTxLimits},
      {0, 1, 0, kWizardTx},       {0, 0, 0, kWizardRxLimits},
  };
  for (const Case& c : kCases) {
    // The trace prints the three flags run together, e.g. 010 for no_rx alone.
    SCOPED_TRACE(::testing::Message() << c.no_tx << c.no_rx << c.tx_on);
    WizardFlowFlags f;
    f.gprs = 1;
    f.no_tx = c.no_tx;
    f.no_rx = c.no_rx;
    f.tx_on = c.tx_on;
    EXPECT_EQ(WizardFlow(f).Back(kWizardGprsGeneral), c.want);
  }
}

// --- GPRS page 2 -------------------------------------------------------------------

TEST(WizardGprsTx, FirstActivationTicksByCallOncePerWindow) {
  // FirstActivation fills the six Tx rows from the call choice. Each row has a row tick and two
  // four-column grids, levels and channels, in the column order First, Mid, Last, All.
  struct Case {
    const char* why;
    int place_call, page_mobile;
    WizardMeasureSelection power_level, others;
  };
  // With either kind of call, every row proposes Mid on both grids. With no call, every row
  // proposes All channels, with levels on All for the power level row and on First for the others.
  const Case kCases[] = {
      {"Page Mobile", 0, 1, {1, {0, 1, 0, 0}, {0, 1, 0, 0}}, {1, {0, 1, 0, 0}, {0, 1, 0, 0}}},
      {"Place Call", 1, 0, {1, {0, 1, 0, 0}, {0, 1, 0, 0}}, {1, {0, 1, 0, 0}, {0, 1, 0, 0}}},
      {"no call", 0, 0, {1, {0, 0, 0, 1}, {0, 0, 0, 1}}, {1, {1, 0, 0, 0}, {0, 0, 0, 1}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    WizardGprsTxModel page;
    page.values.enable_tx = 0;  // kept as it stands
    // A tick set before activation does not survive: the expected timing channels for no call hold
    // only All, so the grids are replaced, not added to.
    page.values.timing_sel.channels[kColLast] = 1;  // cleared first
    page.FirstActivation(c.place_call, c.page_mobile);
    EXPECT_EQ(page.values.enable_tx, 0);
    // Rows() gives the six selections in page order, power level first, which decides whether a
    // row is compared with power_level or with others.
    const std::array<WizardMeasureSelection*, 6> rows = page.Rows();
    for (size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE(i);
      const WizardMeasureSelection& want = i == 0 ? c.power_level : c.others;
      EXPECT_EQ(rows[i]->row, want.row);
      EXPECT_EQ(rows[i]->levels, want.levels);
      EXPECT_EQ(rows[i]->channels, want.channels);
    }
  }
  // A second FirstActivation on the same model changes nothing. The power level row stays off
  // after being cleared, and peak phase keeps the Mid tick from the first, call-made activation.
  WizardGprsTxModel page;
  page.FirstActivation(0, 1);
  page.values.power_level_sel.row = 0;
  page.FirstActivation(0, 0);  // a later call choice changes nothing
  EXPECT_EQ(page.values.power_level_sel.row, 0);
  EXPECT_EQ(page.values.peak_phase_sel.levels[kColMid], 1);
}

// UpdateControls only works out which controls are enabled and leaves every tick as it was. That
// is why levels and channels are compared with their values from before the call.
TEST(WizardGprsTx, EnablingByEnableRowAndAllKeepsTicks) {
  struct Case {
    const char* why;
    int enable_tx, row, levels_all, channels_all;
    MeasureRowEnabling want;
  };
  // Enable Tx off greys all five controls, and a row that is off greys all but its own tick. A
  // ticked All greys the First/Mid/Last boxes of its grid, while the All box itself stays enabled.
  const Case kCases[] = {
      {"row on, no All", 1, 1, 0, 0, {true, true, true, true, true}},
      {"levels All", 1, 1, 1, 0, {true, false, true, true, true}},
      {"channels All", 1, 1, 0, 1, {true, true, true, false, true}},
      {"row off", 1, 0, 1, 1, {true, false, false, false, false}},
      {"Enable Tx off", 0, 1, 0, 0, {false, false, false, false, false}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    WizardGprsTxModel page;
    page.values.enable_tx = c.enable_tx;
    // The selection is {row tick, levels, channels}. Levels have First and Mid ticked and channels
    // have Mid and Last, so the ticks kept under a greyed box can be checked.
    page.values.freq_error_sel = {c.row, {1, 1, 0, c.levels_all}, {0, 1, 1, c.channels_all}};
    const WizardMeasureSelection before = page.values.freq_error_sel;
    const MeasureRowEnabling e = page.UpdateControls()[4];  // Freq. Error's row
    EXPECT_EQ(e.row, c.want.row);
    EXPECT_EQ(e.levels_fml, c.want.levels_fml);
    EXPECT_EQ(e.levels_all, c.want.levels_all);
    EXPECT_EQ(e.channels_fml, c.want.channels_fml);
    EXPECT_EQ(e.channels_all, c.want.channels_all);
    EXPECT_EQ(page.values.freq_error_sel.levels, before.levels);
    EXPECT_EQ(page.values.freq_error_sel.channels, before.channels);
  }
}

// Next from GPRS page 2 follows gtx_on: on goes to the limits page, off goes straight to GPRS page
// 4.
TEST(WizardGprsTx, NextSkipsTheLimitsPageWithTxOff) {
  WizardFlowFlags f;
  f.gprs = 1;
  EXPECT_EQ(WizardFlow(f).Next(kWizardGprsTx), kWizardGprsTxLimits);
  f.gtx_on = 0;
  EXPECT_EQ(WizardFlow(f).Next(kWizardGprsTx), kWizardGprsRx);
}

// --- GPRS page 3 -------------------------------------------------------------------

TEST(WizardGprsTxLimits, EnablingFollowsGprsPage2NotPage3) {
  // With no call every Tx row starts on. Turning power level and timing off then greys their limit
  // groups, so GPRS page 3's enabling is taken from page 2's values.
  WizardGprsTxModel gprs2;
  gprs2.FirstActivation(0, 0);
  gprs2.values.power_level_sel.row = 0;
  gprs2.values.timing_sel.row = 0;
  WizardTxLimitsEnabling e = GprsTxLimitsEnabling(gprs2.values);
  EXPECT_FALSE(e.power);
  EXPECT_FALSE(e.timing);
  EXPECT_TRUE(e.freq && e.rms && e.peak && e.mode);
  // Enable Tx off on page 2 greys every limit group, whatever the rows say.
  gprs2.values.enable_tx = 0;
  e = GprsTxLimitsEnabling(gprs2.values);
  EXPECT_FALSE(e.freq || e.rms || e.peak || e.mode || e.power || e.timing);
}

// GPRS page 3 took any number: negative bursts and positive low limits
// reached the script as typed.
TEST_F(WizardGprsPages, Issue21_GprsTxLimitsCheckLikePage3a) {
  // failed is the number Check returns for the first check that fails, counted in the order Check
  // makes them. box is the text of the message it shows.
  struct Case {
    const char* why;
    void (*spoil)(WizardTxLimits&);
    int failed;
    const char* box;
  };
  const Case kCases[] = {
      {"negative bursts", [](WizardTxLimits& v) { v.rms_bursts = -20; }, 3,
       "Invalid RMS Phase Burst Value "},
      {"positive low limit", [](WizardTxLimits& v) { v.std_power_lo = 3; }, 12,
       "Invalid Tx Power Limit"},
      {"no measurement mode", [](WizardTxLimits& v) { v.meas_mode = -1; }, 16,
       "Invalid Tx Meas Mode Value "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    boxes_.Clear();
    WizardTxLimitsModel gprs3;
    gprs3.TakeDefaults(kWizardSourceDefault);
    // The defaults pass with 0 first, so the spoil alone accounts for the failure that follows.
    EXPECT_EQ(gprs3.Check(), 0);
    c.spoil(gprs3.values);
    EXPECT_EQ(gprs3.Check(), c.failed);
    EXPECT_EQ(Box(), c.box);
  }
}

// --- GPRS page 4 -------------------------------------------------------------------

TEST(WizardGprsRx, FirstActivationProposesBlerOnCs4ByCall) {
  // The second argument is the call choice: with a call, BLER is proposed on CS4 Mid; with none,
  // on CS4 All. The other rows start unticked but already hold Mid ticks in their grids.
  for (const auto& [call, column] : {std::pair{1, kColMid}, std::pair{0, kColAll}}) {
    SCOPED_TRACE(call);
    WizardGprsRxModel page;
    page.FirstActivation(0, call);
    const WizardAnswers::GprsRx& v = page.values;
    EXPECT_EQ(v.bler_sel.row, 1);
    // Builds the expected CS4 grid from the column constant. Value-initialising it leaves the
    // other three columns at 0.
    WizardChecks bler{};
    bler[static_cast<size_t>(column)] = 1;
    EXPECT_EQ(v.bler_sel.cs4, bler);
    EXPECT_EQ(v.bler_sel.cs1, (WizardChecks{}));
    EXPECT_EQ(v.rxlev_sel.row + v.ber_sel.row + v.rxqual_sel.row, 0);
    EXPECT_EQ(v.rxlev_sel.channels, (WizardChecks{0, 1, 0, 0}));
    EXPECT_EQ(v.ber_sel.cs4, (WizardChecks{0, 1, 0, 0}));
    EXPECT_EQ(v.rxqual_sel.channels, (WizardChecks{0, 1, 0, 0}));
    EXPECT_EQ(v.ber_only_mode_b, 1);
    EXPECT_EQ(v.bler_only_mode_a, 0);
  }
}

// UpdateControls takes the test mode as 0 for A, 1 for B and 2 for Auto, as the case names show.
// Only Auto shows the two mode boxes, and mode A greys the BER row and its grid.
TEST(WizardGprsRx, EnablingByModeRowsAndAll) {
  struct Case {
    const char* why;
    int mode, enable_rx, ber_row, bler_row, ber_cs1_all;
    bool shown, ber_row_enabled, ber_only, bler_only, ber_cs1_fml, ber_cs1_all_on, bler_cs4_all;
  };
  // In the Rx off row, the BER and BLER rows are greyed but the two mode boxes stay enabled,
  // following the ticked rows rather than enable_rx.
  const Case kCases[] = {
      {"Auto, BER on", 2, 1, 1, 1, 0, true, true, true, true, true, true, true},
      {"Auto, BER All", 2, 1, 1, 1, 1, true, true, true, true, false, true, true},
      {"mode B hides the mode boxes", 1, 1, 1, 0, 0, false, true, true, false, true, true, false},
      {"mode A greys BER, tick kept", 0, 1, 1, 1, 0, false, false, false, true, false, false, true},
      {"Rx off: the mode boxes follow the rows", 2, 0, 1, 1, 0, true, false, true, true, false,
       false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    WizardGprsRxModel page;
    page.values.enable_rx = c.enable_rx;
    // BER has CS1 First ticked and CS1 All as the case says. BLER has only CS4 All ticked, so its
    // First/Mid/Last boxes are greyed in every case.
    page.values.ber_sel = {c.ber_row, {1, 0, 0, c.ber_cs1_all}, {}};
    page.values.bler_sel = {c.bler_row, {}, {0, 0, 0, 1}};
    const WizardGprsRxModel::Enabling e = page.UpdateControls(c.mode);
    EXPECT_EQ(e.mode_boxes_shown, c.shown);
    EXPECT_EQ(e.ber_row, c.ber_row_enabled);
    EXPECT_EQ(e.ber_only_mode_b, c.ber_only);
    EXPECT_EQ(e.bler_only_mode_a, c.bler_only);
    EXPECT_EQ(e.ber_cs1.fml, c.ber_cs1_fml);
    EXPECT_EQ(e.ber_cs1.all, c.ber_cs1_all_on);
    EXPECT_EQ(e.bler_cs4.all, c.bler_cs4_all);
    EXPECT_FALSE(e.bler_cs4.fml);  // its All is ticked
    EXPECT_EQ(e.rxlev_row, c.enable_rx == 1);
    EXPECT_EQ(page.values.ber_sel.row, c.ber_row);
  }
}

// Next works out the four chosen flags. A group counts only when Rx is on, its row is ticked and
// at least one box of its grids is ticked. any_rx is 1 when any group counts, and the flags are
// then handed to WizardFlow.
TEST(WizardGprsRx, NextWorksOutTheChosenFlagsAndTheTarget) {
  struct Case {
    const char* why;
    void (*tick)(WizardAnswers::GprsRx&);
    int ber, bler, rxlev, rxqual, any;
    int next, back_from_finish;
  };
  // For example, BER on CS1 First alone gives ber_chosen 1 and any 1, so GPRS page 4 goes to page
  // 6 and Back from Finish returns there. RxLEV alone goes to page 5 instead.
  const Case kCases[] = {
      {"rows ticked, no channel", [](WizardAnswers::GprsRx& v) {
         v.ber_sel.row = v.bler_sel.row = v.rxlev_sel.row = v.rxqual_sel.row = 1;
       }, 0, 0, 0, 0, 0, kWizardFinish, kWizardGprsTxLimits},
      {"BER on CS1 First only", [](WizardAnswers::GprsRx& v) {
         v.ber_sel = {1, {1, 0, 0, 0}, {}};
       }, 1, 0, 0, 0, 1, kWizardGprsRxSchemes, kWizardGprsRxSchemes},
      {"BLER on CS4 Last", [](WizardAnswers::GprsRx& v) { v.bler_sel = {1, {}, {0, 0, 1, 0}}; },
       0, 1, 0, 0, 1, kWizardGprsRxSchemes, kWizardGprsRxSchemes},
      {"RxLEV only", [](WizardAnswers::GprsRx& v) { v.rxlev_sel = {1, {0, 1, 0, 0}}; }, 0, 0, 1,
       0, 1, kWizardGprsRxLimits, kWizardGprsRxLimits},
      {"RxQUAL on All only", [](WizardAnswers::GprsRx& v) { v.rxqual_sel = {1, {0, 0, 0, 1}}; },
       0, 0, 0, 1, 1, kWizardGprsRxLimits, kWizardGprsRxLimits},
      {"chosen but Rx off", [](WizardAnswers::GprsRx& v) {
         v.rxlev_sel = {1, {0, 1, 0, 0}};
         v.enable_rx = 0;
       }, 0, 0, 1, 0, 0, kWizardFinish, kWizardGprsTxLimits},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    WizardGprsRxModel page;
    c.tick(page.values);
    page.Next();
    const WizardAnswers::GprsRx& v = page.values;
    EXPECT_EQ(v.ber_chosen, c.ber);
    EXPECT_EQ(v.bler_chosen, c.bler);
    EXPECT_EQ(v.rxlev_chosen, c.rxlev);
    EXPECT_EQ(v.rxqual_chosen, c.rxqual);
    EXPECT_EQ(page.any_rx, c.any);
    WizardFlowFlags f;
    f.gprs = 1;
    f.grx_on = v.enable_rx;
    f.gber = v.ber_chosen;
    f.gbler = v.bler_chosen;
    f.grxlev = v.rxlev_chosen;
    f.grxqual = v.rxqual_chosen;
    EXPECT_EQ(WizardFlow(f).Next(kWizardGprsRx), c.next);
    // With Rx on and nothing chosen, Back from Finish returns to GPRS page 4, which the flow tests
    // cover, so that case is skipped. With Rx off it returns to GPRS page 3, because f keeps
    // gtx_on at its default of on.
    if (!c.any && v.enable_rx) continue;  // Back from Finish: GPRS page 4, below
    EXPECT_EQ(WizardFlow(f).Back(kWizardFinish), c.back_from_finish);
  }
}

// Kept as the page has always worked: the BER row is only greyed in mode A.
TEST(WizardGprsRx, ABerRowLeftTickedInModeAStaysChosen) {
  // The BER row ticked with Mid is greyed by mode A, but Next takes no mode and still counts it as
  // chosen, so any_rx is 1 too.
  WizardGprsRxModel page;
  page.values.ber_sel = {1, {0, 1, 0, 0}, {}};
  EXPECT_FALSE(page.UpdateControls(0).ber_row);
  page.Next();
  EXPECT_EQ(page.values.ber_chosen, 1);
  EXPECT_EQ(page.any_rx, 1);
}

// --- GPRS page 5 -------------------------------------------------------------------

// Page 5 took any number and any text: a zero increment made a sweep that
// never ends, and values out of range reached the script.
TEST_F(WizardGprsPages, Issue21_RxLimitsCheckInOrderDisabledOrNot) {
  // Check runs the page 5 checks in a fixed order, whether or not their controls are enabled, and
  // stops at the first failure with one box. The RxLEV high and low limits are checks 1 and 2,
  // RxQUAL is 3, the first and last level are 4 and 5, and the increment is 6.
  struct Case {
    const char* why;
    void (*spoil)(WizardAnswers::GprsRxLimits&);
    int failed;
    const char* box;
  };
  // Level texts take at most one decimal, so -45.25 fails where -108.5 passes. -40 is accepted,
  // and the empty increment's box text is left unchecked.
  const Case kCases[] = {
      {"the built-in values", [](WizardAnswers::GprsRxLimits&) {}, 0, ""},
      {"-40 is the highest level", [](WizardAnswers::GprsRxLimits& v) { v.rxlev_first = "-40"; },
       0, ""},
      {"first and last are not compared", [](WizardAnswers::GprsRxLimits& v) {
         v.rxlev_first = "-108.5";
         v.rxlev_last = "-48.5";
       }, 0, ""},
      {"-12.0 is taken like 12.0", [](WizardAnswers::GprsRxLimits& v) {
         v.rxlev_increment = "-12.0";
       }, 0, ""},
      {"RxLEV limit at -70 dBm and above first", [](WizardAnswers::GprsRxLimits& v) {
         v.rxlev_limit_hi = -1;
         // The zero increment would fail check 6, but check 1 fails first and is the only box
         // shown.
         v.rxlev_increment = "0";
       }, 1, "Invalid RxLEV Limit "},
      {"RxLEV limit below -70 dBm", [](WizardAnswers::GprsRxLimits& v) { v.rxlev_limit_lo = 64; },
       2, "Invalid RxLEV Limit "},
      {"RxQUAL limit", [](WizardAnswers::GprsRxLimits& v) { v.rxqual_limit = 8; }, 3,
       "Invalid RxQual Limit"},
      {"two decimals", [](WizardAnswers::GprsRxLimits& v) { v.rxlev_first = "-45.25"; }, 4,
       "Invalid Rf level :- 45.25"},
      {"last level no number", [](WizardAnswers::GprsRxLimits& v) { v.rxlev_last = "low"; }, 5,
       "Invalid Rf level :- low"},
      {"increment 0", [](WizardAnswers::GprsRxLimits& v) { v.rxlev_increment = "0"; }, 6,
       "Invalid Gen Level Increment:- 0"},
      {"empty increment", [](WizardAnswers::GprsRxLimits& v) { v.rxlev_increment = ""; }, 6,
       nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    boxes_.Clear();
    WizardGprsRxLimitsModel page;
    c.spoil(page.values);
    // A copy of the values as spoiled, so the increment text can be compared after Check.
    const WizardAnswers::GprsRxLimits typed = page.values;
    EXPECT_EQ(page.Check(), c.failed);
    EXPECT_EQ(boxes_.count(), c.failed ? 1u : 0u);
    if (c.box != nullptr) {
      EXPECT_EQ(Box(), c.box);
    }
    // For example, -12.0 is still -12.0 after Check, not rewritten as 12.0.
    EXPECT_EQ(page.values.rxlev_increment, typed.rxlev_increment);  // as typed
  }
}

// Page 5's two groups follow GPRS page 4: each is enabled only with Rx on and its own row ticked.
// Rx off greys both, even with both rows ticked.
TEST(WizardGprsRxLimits, EnablingByGprsPage4sRows) {
  struct Case {
    int rx_on, rxlev_row, rxqual_row;
    bool rxlev, rxqual;
  };
  const Case kCases[] = {
      {1, 1, 0, true, false}, {1, 0, 1, false, true}, {0, 1, 1, false, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.rx_on << c.rxlev_row << c.rxqual_row);
    const WizardGprsRxLimitsEnabling e = GprsRxLimitsEnabling(c.rx_on, c.rxlev_row, c.rxqual_row);
    EXPECT_EQ(e.rxlev, c.rxlev);
    EXPECT_EQ(e.rxqual, c.rxqual);
  }
}

// Next from page 5 goes to page 6 when BER, BLER or RxQUAL is chosen, and to Finish for RxLEV
// alone. Back from page 6 returns to page 5 when RxLEV or RxQUAL is chosen, and to GPRS page 4 for
// BER alone.
TEST(WizardGprsRxLimits, NextAndBackOfPages5And6) {
  struct Case {
    const char* why;
    int ber, bler, rxlev, rxqual;
    int next5, back6;
  };
  const Case kCases[] = {
      {"RxLEV only: Finish", 0, 0, 1, 0, kWizardFinish, kWizardGprsRxLimits},
      {"RxQUAL: page 6 for its levels", 0, 0, 0, 1, kWizardGprsRxSchemes, kWizardGprsRxLimits},
      {"BER only: page 6 came from page 4", 1, 0, 0, 0, kWizardGprsRxSchemes, kWizardGprsRx},
      {"BLER and RxLEV", 0, 1, 1, 0, kWizardGprsRxSchemes, kWizardGprsRxLimits},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    WizardFlowFlags f;
    f.gprs = 1;
    f.gber = c.ber;
    f.gbler = c.bler;
    f.grxlev = c.rxlev;
    f.grxqual = c.rxqual;
    EXPECT_EQ(WizardFlow(f).Next(kWizardGprsRxLimits), c.next5);
    EXPECT_EQ(WizardFlow(f).Back(kWizardGprsRxSchemes), c.back6);
  }
}

// --- GPRS page 6 -------------------------------------------------------------------

TEST(WizardGprsRxSchemes, ProposalsAreBuiltInWithClass3BySystemType) {
  // Proposals returns 16 texts: eight levels, then BER limit, BER samples, BLER limit and BLER
  // samples, for CS1 and then for CS4. Across types 0 to 6, only the eighth text changes: -101 for
  // types 2, 4 and 6, and -99 for the rest.
  for (int type = 0; type <= 6; ++type) {
    SCOPED_TRACE(type);
    const std::array<std::string, 16> p = WizardGprsRxSchemesModel::Proposals(type);
    const bool pcs = type == 2 || type == 4 || type == 6;
    const std::array<std::string, 16> want = {
        "-104", "-102", "-100", "-102", "-101", "-99", "-99", pcs ? "-101" : "-99",
        "2.44", "20000", "10.00", "400", "2.44", "20000", "10.00", "400"};
    EXPECT_EQ(p, want);
  }
}

// Level texts, limits and counts reached the script as typed.
TEST_F(WizardGprsPages, Issue21_RxSchemesCheckInOrderDisabledOrNot) {
  // valid builds a page holding the same values as the proposals, set directly in the answers, so
  // each case starts from values that pass.
  auto valid = [] {
    WizardGprsRxSchemesModel page;
    WizardAnswers::GprsRxSettings& v = page.values;
    v.cs1_gen_levels = {"-104", "-102", "-100", "-102"};
    v.cs4_gen_levels = {"-101", "-99", "-99", "-99"};
    v.cs1_ber_limit = v.cs4_ber_limit = 2.44;
    v.cs1_ber_samples = v.cs4_ber_samples = 20000;
    v.cs1_bler_limit = v.cs4_bler_limit = 10.0;
    v.cs1_bler_samples = v.cs4_bler_samples = 400;
    return page;
  };
  struct Case {
    const char* why;
    void (*spoil)(WizardAnswers::GprsRxSettings&);
    int failed;
    const char* box;
  };
  // Check counts CS1's four levels as 1 to 4 and CS4's as 5 to 8. Then come CS1's BER limit, BER
  // samples, BLER limit and BLER samples as 9 to 12, and the same four for CS4 as 13 to 16.
  const Case kCases[] = {
      {"the proposals", [](WizardAnswers::GprsRxSettings&) {}, 0, ""},
      {"empty CS1 level first", [](WizardAnswers::GprsRxSettings& v) {
         v.cs1_gen_levels.low_band_class13.clear();
         // The CS4 BER samples are spoiled too, yet only check 1 is reported, with one box:
         // checking stops at the first failure.
         v.cs4_ber_samples = 0;
       }, 1, "Invalid Rf level :- "},
      {"CS4 Class 3 out of range", [](WizardAnswers::GprsRxSettings& v) {
         v.cs4_gen_levels.high_band_class3 = "-30";
       }, 8, "Invalid Rf level :- -30"},
      {"CS1 BER limit above 100", [](WizardAnswers::GprsRxSettings& v) {
         v.cs1_ber_limit = 100.5;
       }, 9, "Invalid GPRS RxBER Limit"},
      {"CS1 BER samples 0", [](WizardAnswers::GprsRxSettings& v) { v.cs1_ber_samples = 0; }, 10,
       "Invalid GPRS RxBER Samples"},
      {"CS1 BLER limit negative", [](WizardAnswers::GprsRxSettings& v) {
         v.cs1_bler_limit = -1;
       }, 11, "Invalid GPRS RxBLER Limit"},
      {"CS1 BLER samples 30001", [](WizardAnswers::GprsRxSettings& v) {
         v.cs1_bler_samples = 30001;
       }, 12, "Invalid GPRS RxBLER Samples"},
      {"CS4 BER samples negative", [](WizardAnswers::GprsRxSettings& v) {
         v.cs4_ber_samples = -20000;
       }, 14, "Invalid GPRS RxBER Samples"},
      {"CS4 BLER samples last", [](WizardAnswers::GprsRxSettings& v) {
         v.cs4_bler_samples = 0;
       }, 16, "Invalid GPRS RxBLER Samples"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    boxes_.Clear();
    // A fresh valid page per case, so one case's spoil never reaches the next.
    WizardGprsRxSchemesModel page = valid();
    c.spoil(page.values);
    EXPECT_EQ(page.Check(), c.failed);
    EXPECT_EQ(boxes_.count(), c.failed ? 1u : 0u);
    EXPECT_EQ(Box(), c.box);
  }
}

// The BER and BLER groups follow their chosen flags, and a band's level boxes need one of BER,
// BLER or RxQUAL chosen and a type with that band: types 0 and 5 low only, 1 high only, 3 and 6
// both. Rx off greys all four.
TEST(WizardGprsRxSchemes, EnablingByRowsAndBand) {
  struct Case {
    const char* why;
    int rx_on, ber, bler, rxqual, type;
    WizardGprsRxSchemesEnabling want;
  };
  const Case kCases[] = {
      {"BER on GSM900", 1, 1, 0, 0, 0, {true, false, true, false}},
      {"BLER on GSM1800", 1, 0, 1, 0, 1, {false, true, false, true}},
      {"RxQUAL alone on GSM900/1800", 1, 0, 0, 1, 3, {false, false, true, true}},
      {"GSM850 has no high band", 1, 1, 1, 0, 5, {true, true, true, false}},
      {"GSM850/1900 both", 1, 0, 1, 0, 6, {false, true, true, true}},
      {"nothing uses the levels", 1, 0, 0, 0, 4, {false, false, false, false}},
      {"Rx off", 0, 1, 1, 1, 4, {false, false, false, false}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    const WizardGprsRxSchemesEnabling e =
        GprsRxSchemesEnabling(c.rx_on, c.ber, c.bler, c.rxqual, c.type);
    EXPECT_EQ(e.ber, c.want.ber);
    EXPECT_EQ(e.bler, c.want.bler);
    EXPECT_EQ(e.low_band_levels, c.want.low_band_levels);
    EXPECT_EQ(e.high_band_levels, c.want.high_band_levels);
  }
}

}  // namespace
}  // namespace kestrova
