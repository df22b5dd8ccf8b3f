// The Rx measurement and Rx limits pages' logic without windows.
#include "authoring/wizard/wizard_rx_pages_model.h"

#include <gtest/gtest.h>

#include <string>

#include "authoring/wizard/wizard_shared.h"
#include "core/bridge/message_box_recorder.h"
#include "core/config/settings.h"

namespace kestrova {
namespace {

// Row 3 is the RBER2 row. Its row box needs Enable Rx on and an Rx test possible, its All box also
// needs the row ticked, and the FML boxes need All unticked. UpdateControls never changes the
// channel ticks, and it clears Enable Rx when no Rx test is possible.
TEST(WizardPage4, EnablingByRowAndAllKeepsTicks) {
  struct Case {
    const char* why;
    int no_rx, enable_rx, row, all;
    bool enable_box, row_enabled, fml, all_enabled;
  };
  const Case kCases[] = {
      {"RBER2 as proposed", 0, 1, 1, 1, true, true, false, true},
      {"All off", 0, 1, 1, 0, true, true, true, true},
      {"row off", 0, 1, 0, 0, true, true, false, false},
      {"Enable Rx off", 0, 0, 1, 0, true, false, false, false},
      {"no Rx test possible", 1, 1, 1, 0, false, false, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    WizardPage4Model page;
    page.values.enable_rx = c.enable_rx;
    // The fourth of the channel ticks is All; the other three stay 1, 0, 1 throughout so any
    // change by UpdateControls would show.
    page.values.rber2_sel = {c.row, {1, 0, 1, c.all}};
    const WizardPage4Model::Enabling e = page.UpdateControls(c.no_rx);
    EXPECT_EQ(e.enable_box, c.enable_box);
    EXPECT_EQ(e.rows[3].row, c.row_enabled);
    EXPECT_EQ(e.rows[3].channels_fml, c.fml);
    EXPECT_EQ(e.rows[3].channels_all, c.all_enabled);
    EXPECT_EQ(page.values.rber2_sel.channels, (WizardChecks{1, 0, 1, c.all}));
    EXPECT_EQ(page.values.enable_rx, c.no_rx ? 0 : c.enable_rx);
  }
}

// The Rx limits tests only need the message box recorder, not the shared defaults reset.
class WizardRxLimits4a : public ::testing::Test {
 protected:
  MessageBoxRecorder boxes_;
};

TEST_F(WizardRxLimits4a, DefaultsBySourceAndTheFixedTexts) {
  // Only the initial source takes the configured RBER2 samples and RxQual limit; the default
  // source gives 8200 and 4, and every other value is the same for both sources.
  cfg::Rber2Samples = 9000;
  cfg::RxQualLim = 3;
  for (int source : {kWizardSourceDefault, kWizardSourceInitial}) {
    SCOPED_TRACE(source);
    WizardRxLimitsModel page;
    page.TakeDefaults(source);
    EXPECT_EQ(page.values.ber1_samples, 45500);
    EXPECT_EQ(page.values.rber2_samples, source == kWizardSourceDefault ? 8200 : 9000);
    EXPECT_EQ(page.values.rxqual_limit, source == kWizardSourceDefault ? 4 : 3);
    EXPECT_EQ(page.values.ber2_limit, 2.439);
    EXPECT_EQ(page.values.rx_gen_levels.low_band_class13, "-104");
    EXPECT_EQ(page.values.rx_gen_levels.low_band_class45, "-102");
    EXPECT_EQ(page.values.rx_gen_levels.high_band_class12, "-100");
    EXPECT_EQ(page.values.rx_gen_levels.high_band_class3, "-102");
    EXPECT_EQ(page.values.rxlev_first, "-48.5");
    EXPECT_EQ(page.values.rxlev_last, "-108.5");
    EXPECT_EQ(page.values.rxlev_increment, "12.0");
  }
  // Restored to the values the default source gives, since the globals are shared.
  cfg::Rber2Samples = 8200;
  cfg::RxQualLim = 4;
}

TEST_F(WizardRxLimits4a, ChecksInOrderEveryFieldEnabledOrNot) {
  struct Case {
    const char* why;
    void (*spoil)(WizardAnswers::RxLimits&);
    int failed;
    const char* box;
  };
  // As on page 2a, Check returns the number of the first failed field and shows one box; fields
  // are checked whether enabled or not. -40 is accepted as the top RxLEV level and -39.9 refused,
  // a negative increment is accepted but 0 is not, and a level with two decimals is refused.
  // RBER1b accepts a sample count above RBER2's ceiling.
  const Case kCases[] = {
      {"all good; -40 and -12.0 accepted",
       [](WizardAnswers::RxLimits& v) { v.rxlev_first = "-40", v.rxlev_increment = "-12.0"; }, 0,
       nullptr},
      {"BER1 samples first", [](WizardAnswers::RxLimits& v) { v.ber1_samples = 0, v.fer_limit = -1; },
       1, "Invalid RxBER RxFER sample values "},
      {"RBER2 samples above BER2's ceiling",
       [](WizardAnswers::RxLimits& v) { v.rber2_samples = 14040001; }, 4,
       "Invalid RxBER RxFER sample values "},
      {"RBER1b takes more", [](WizardAnswers::RxLimits& v) { v.rber1b_samples = 23760000; }, 0,
       nullptr},
      {"FER samples", [](WizardAnswers::RxLimits& v) { v.fer_samples = 180001; }, 5,
       "Invalid RxBER RxFER sample values "},
      {"BER2 limit", [](WizardAnswers::RxLimits& v) { v.ber2_limit = 100.1; }, 7,
       "Invalid BER2 Limit Setting "},
      {"FER limit", [](WizardAnswers::RxLimits& v) { v.fer_limit = -0.1; }, 10, "Invalid FER Limit "},
      {"RxLEV high before low",
       [](WizardAnswers::RxLimits& v) { v.rxlev_limit_hi = 64, v.rxlev_limit_lo = -1; }, 11,
       "Invalid RxLEV Limit "},
      {"RxQUAL", [](WizardAnswers::RxLimits& v) { v.rxqual_limit = 8; }, 13, "Invalid RxQual Limit"},
      {"a level with two decimals",
       [](WizardAnswers::RxLimits& v) { v.rx_gen_levels.high_band_class3 = "-45.25"; }, 17,
       "Invalid Rf level "},
      {"-39.9 above the range", [](WizardAnswers::RxLimits& v) { v.rxlev_last = "-39.9"; }, 19,
       "Invalid Rf level "},
      {"an increment of 0", [](WizardAnswers::RxLimits& v) { v.rxlev_increment = "0"; }, 20,
       nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    boxes_.Clear();
    WizardRxLimitsModel page;
    page.TakeDefaults(kWizardSourceDefault);
    c.spoil(page.values);
    EXPECT_EQ(page.Check(), c.failed);
    EXPECT_EQ(boxes_.count(), c.failed ? 1u : 0u);
    if (c.box) {
      // rfind at position 0 checks only that the box starts with the expected text, since the box
      // can go on with details after it.
      EXPECT_EQ(boxes_.last().text.rfind(c.box, 0), 0u) << boxes_.last().text;
    }
  }
}

TEST(WizardRxLimitsEnabling, ByRowAndBand) {
  // A default measurements record has only the RBER2 row ticked, so only RBER2's limits are
  // enabled, with generator levels for each band the type uses: types 0 and 5 low, 1 and 2 high, 3
  // and 6 both.
  WizardAnswers::RxMeasurements rx;  // RBER2 only
  struct Case {
    int type;
    bool low, high;
  };
  const Case kCases[] = {{0, true, false}, {5, true, false}, {1, false, true},
                         {2, false, true}, {3, true, true},  {6, true, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.type);
    const WizardRxLimitsEnabling e = RxLimitsEnabling(rx, c.type);
    EXPECT_EQ(e.low_band_levels, c.low);
    EXPECT_EQ(e.high_band_levels, c.high);
    EXPECT_TRUE(e.rber2);
    EXPECT_FALSE(e.ber1 || e.rxlev || e.rxqual);
  }
  rx.rber2_sel.row = 0;
  rx.rxlev_sel.row = 1;  // RxLEV sweeps on its own: no generator level
  const WizardRxLimitsEnabling e = RxLimitsEnabling(rx, 3);
  EXPECT_TRUE(e.rxlev);
  EXPECT_FALSE(e.low_band_levels || e.high_band_levels);
  // With Enable Rx off, even a ticked RxLEV row has its limits disabled.
  rx.enable_rx = 0;
  EXPECT_FALSE(RxLimitsEnabling(rx, 3).rxlev);
}

}  // namespace
}  // namespace kestrova
