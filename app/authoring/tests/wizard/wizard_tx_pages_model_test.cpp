// The Tx measurement and Tx limits pages' logic without windows.
#include "authoring/wizard/wizard_tx_pages_model.h"

#include <gtest/gtest.h>

#include <string>

#include "authoring/wizard/wizard_shared.h"
#include "core/bridge/message_box_recorder.h"
#include "core/config/settings.h"

namespace kestrova {
namespace {

// UpdateControls(0) on construction values, with rows[0], rows[1] and rows[5] being Power Level,
// Power Profile and Timing as the comments below name them. A ticked All box greys that
// dimension's First/Mid/Last but stays enabled itself.
TEST(WizardPage3, FirstShowingEnablesByRowAndAll) {
  WizardPage3Model page;
  const WizardPage3Model::Enabling e = page.UpdateControls(0);
  EXPECT_TRUE(e.enable_box);
  // Power Level: both All boxes on, so its First/Mid/Last are greyed.
  EXPECT_TRUE(e.rows[0].row);
  EXPECT_FALSE(e.rows[0].levels_fml);
  EXPECT_TRUE(e.rows[0].levels_all);
  EXPECT_FALSE(e.rows[0].channels_fml);
  // Timing: no All, so its channel First/Mid/Last are enabled.
  EXPECT_TRUE(e.rows[5].channels_fml);
  EXPECT_TRUE(e.rows[5].levels_fml);
  EXPECT_FALSE(e.rows[1].channels_fml);  // Power Profile's channels: All on
}

// Each case sets Enable Tx, the Power Level row tick and its levels All box, then checks that
// row's enabling and that UpdateControls leaves the selection ticks untouched.
TEST(WizardPage3, EnablingKeepsTicks) {
  struct Case {
    const char* why;
    int no_tx;
    int enable_tx;
    int power_row;
    int power_levels_all;
    MeasureRowEnabling want;  // Power Level's row
    bool enable_box;
  };
  // The last two cases show the overrides: Enable Tx off greys the whole row but keeps the Enable
  // box, while no_tx set also greys the Enable box.
  const Case kCases[] = {
      {"all on", 0, 1, 1, 1, {true, false, true, false, true}, true},
      {"All of the levels off", 0, 1, 1, 0, {true, true, true, false, true}, true},
      {"row off", 0, 1, 0, 1, {true, false, false, false, false}, true},
      {"Enable Tx off", 0, 0, 1, 1, {false, false, false, false, false}, true},
      {"no Tx test possible", 1, 1, 1, 1, {false, false, false, false, false}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    WizardPage3Model page;
    page.values.enable_tx = c.enable_tx;
    page.values.power_level_sel.row = c.power_row;
    page.values.power_level_sel.levels[kColAll] = c.power_levels_all;
    const WizardMeasureSelection before = page.values.power_level_sel;
    const WizardPage3Model::Enabling e = page.UpdateControls(c.no_tx);
    EXPECT_EQ(e.enable_box, c.enable_box);
    EXPECT_EQ(e.rows[0].row, c.want.row);
    EXPECT_EQ(e.rows[0].levels_fml, c.want.levels_fml);
    EXPECT_EQ(e.rows[0].levels_all, c.want.levels_all);
    EXPECT_EQ(e.rows[0].channels_fml, c.want.channels_fml);
    EXPECT_EQ(e.rows[0].channels_all, c.want.channels_all);
    // Greying must never clear a tick, so a row that is disabled and later re-enabled shows its
    // earlier choice again.
    EXPECT_EQ(page.values.power_level_sel.row, before.row);
    EXPECT_EQ(page.values.power_level_sel.levels, before.levels);
    // The one value UpdateControls may change: with no_tx set, enable_tx is forced to 0, even
    // though the last case starts it at 1.
    EXPECT_EQ(page.values.enable_tx, c.no_tx ? 0 : c.enable_tx);
  }
}

// The recorder collects the message boxes that Check raises, and the tests count and read them
// through boxes_.
class WizardTxLimits3a : public ::testing::Test {
 protected:
  MessageBoxRecorder boxes_;
};

// A model never given defaults keeps meas_mode -1 and zero frequency bursts; the Default source
// gives built-in values, and the Initial source reads the cfg settings.
TEST_F(WizardTxLimits3a, DefaultsBySource) {
  WizardTxLimitsModel never_shown;
  EXPECT_EQ(never_shown.values.meas_mode, -1);
  EXPECT_EQ(never_shown.values.freq_bursts, 0);

  WizardTxLimitsModel built_in;
  built_in.TakeDefaults(kWizardSourceDefault);
  EXPECT_EQ(built_in.values.freq_bursts, 20);
  EXPECT_EQ(built_in.values.top_power_lo, -2.0);
  EXPECT_EQ(built_in.values.low_power_hi, 5.0);
  EXPECT_EQ(built_in.values.peak_limit, 20.0);
  EXPECT_EQ(built_in.values.meas_mode, 1);

  // These cfg values are globals, so they are put back at the end; a failing EXPECT does not
  // return early, so the restore still runs.
  cfg::RMSBursts = 33;
  cfg::MidPowerHi = 4.5;
  cfg::Average = 0;
  WizardTxLimitsModel stored;
  stored.TakeDefaults(kWizardSourceInitial);
  EXPECT_EQ(stored.values.rms_bursts, 33);
  EXPECT_EQ(stored.values.mid_power_hi, 4.5);
  // Average 0 gives meas_mode 0, where the built-in defaults give 1.
  EXPECT_EQ(stored.values.meas_mode, 0);
  cfg::RMSBursts = 20;
  cfg::MidPowerHi = 4.0;
  cfg::Average = 1;
}

// Check returns the number of the first failing check and raises exactly one box with that check's
// text, or returns 0 with no box. Two-field cases show that the earlier check wins: freq_bursts 0
// reports 1 although peak_limit -1 alone reports 5, and low_power_lo 0.5 reports 8 before
// top_power_hi's 15.
TEST_F(WizardTxLimits3a, ChecksInOrderWithTheMessageAlone) {
  struct Case {
    const char* why;
    void (*spoil)(WizardTxLimits&);
    int failed;
    const char* box;
  };
  // The first case shows that power limits of exactly 0 pass.
  const Case kCases[] = {
      {"all good, power limits of exactly 0", [](WizardTxLimits& v) { v.top_power_lo = 0, v.top_power_hi = 0; }, 0, nullptr},
      {"frequency bursts 0 before everything", [](WizardTxLimits& v) { v.freq_bursts = 0, v.peak_limit = -1; }, 1,
       "Invalid Tx Freq Burst Value "},
      {"peak bursts", [](WizardTxLimits& v) { v.peak_bursts = 256; }, 2, "Invalid Peak Phase Burst Value "},
      {"RMS bursts", [](WizardTxLimits& v) { v.rms_bursts = 0; }, 3, "Invalid RMS Phase Burst Value "},
      {"frequency limit", [](WizardTxLimits& v) { v.freq_limit = -0.1; }, 4, "Invalid Tx Frequency Limit "},
      {"peak limit", [](WizardTxLimits& v) { v.peak_limit = -1; }, 5, "Peak Phase is out of range "},
      {"RMS limit", [](WizardTxLimits& v) { v.rms_limit = -1; }, 6, "RMS Phase limit outside range "},
      {"timing limit", [](WizardTxLimits& v) { v.timing_limit = -1; }, 7, "Tx Time is not within range "},
      {"low band low limit above 0", [](WizardTxLimits& v) { v.low_power_lo = 0.5, v.top_power_hi = -1; }, 8,
       "Invalid Tx Power Limit"},
      {"top high limit last", [](WizardTxLimits& v) { v.top_power_hi = -1; }, 15, "Invalid Tx Power Limit"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    boxes_.Clear();
    WizardTxLimitsModel page;
    page.TakeDefaults(kWizardSourceDefault);
    c.spoil(page.values);
    EXPECT_EQ(page.Check(), c.failed);
    // One box per failed Check, and none on success.
    EXPECT_EQ(boxes_.count(), c.failed ? 1u : 0u);
    if (c.box) {
      EXPECT_EQ(boxes_.last().text, c.box);
      // Every failure message uses the same caption.
      EXPECT_EQ(boxes_.last().caption, "Syntax Error ...");
    }
  }
}

// A mode with no selection reached the script's formatter out of its word
// table.
TEST_F(WizardTxLimits3a, Issue21_RefusesAMeasurementModeWithNoSelection) {
  // meas_mode -1, the never-shown value, makes Check fail with 16 and its own message.
  WizardTxLimitsModel page;
  page.TakeDefaults(kWizardSourceDefault);
  page.values.meas_mode = -1;
  EXPECT_EQ(page.Check(), 16);
  ASSERT_EQ(boxes_.count(), 1u);
  EXPECT_EQ(boxes_.last().text, "Invalid Tx Meas Mode Value ");
}

// The three calls pin results only: with a leading 0, every group is disabled whatever the other
// five arguments are.
TEST(WizardTxLimitsEnabling, FollowsTheChosenMeasurements) {
  WizardTxLimitsEnabling e = TxLimitsEnabling(1, 1, 0, 0, 1, 0);
  EXPECT_TRUE(e.power);
  EXPECT_TRUE(e.peak);
  EXPECT_TRUE(e.mode);
  EXPECT_FALSE(e.freq || e.rms || e.timing);
  e = TxLimitsEnabling(1, 0, 0, 0, 0, 1);
  EXPECT_TRUE(e.timing);
  EXPECT_FALSE(e.mode || e.power);
  e = TxLimitsEnabling(0, 1, 1, 1, 1, 1);
  EXPECT_FALSE(e.power || e.freq || e.rms || e.peak || e.timing || e.mode);
}

}  // namespace
}  // namespace kestrova
