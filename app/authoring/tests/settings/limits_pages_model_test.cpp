// The Tx and Rx limits pages of the settings sheets without windows: what
// each twin copies, the order of its checks, what the Initial twin stores,
// what the Current twin sends to the simulated test set (changed values
// only, each refusal one box, the rest still sent) and the defaults.
#include "authoring/settings/limits_pages_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "authoring/steps/authoring_strings.h"
#include "cdlib.h"
#include "core/bridge/core_strings.h"
#include "core/bridge/message_box_recorder.h"
#include "core/config/settings.h"
#include "core/bridge/string_table.h"
#include "core/testkit/sim_test_set.h"
#include "core/connection/testset_session.h"
#include "authoring/tests/settings_page_fakes.h"

namespace kestrova {
namespace {

using Strings = std::vector<std::string>;

// A page's window: reading the controls runs `read` (the operator's entries)
// and may be refused.

// The test set's setters as sent, "Name(args)" in order; the calls go
// through unless named in `fail`, which answer error 1.

class LimitsPages : public ::testing::Test {
 protected:
  // Each test starts from the table defaults, so the cfg values written here do not reach the next
  // test.
  LimitsPages() { ApplyTableDefaults(TestSettingsTable()); }
  ~LimitsPages() override { ApplyTableDefaults(TestSettingsTable()); }

  // The texts of all boxes shown, in the order they were shown.
  Strings BoxTexts() const {
    Strings out;
    for (const RecordedBox& b : boxes_.boxes()) out.push_back(b.text);
    return out;
  }

  MessageBoxRecorder boxes_;
  FakeHost host_;
};

// --- Initial twins ----------------------------------------------------------

TEST_F(LimitsPages, InitialTxCopiesAndStoresEveryValueInItsRow) {
  // Set before the page is built, because the Initial twin copies the stored settings when it is
  // constructed.
  cfg::TopPowerLo = -1.5;
  cfg::MidPowerHi = 3.5;
  cfg::LowPowerLo = -6.0;
  cfg::PeakBursts = 30;
  cfg::Average = 0;
  InitialTxLimitsPage page;
  // Rows map to stored names: High to TopPower, Mid to MidPower, Low to LowPower, Normal to
  // StdPower.
  EXPECT_EQ(page.values.power_lo[kTxPowerHigh], -1.5);
  EXPECT_EQ(page.values.power_hi[kTxPowerMid], 3.5);
  EXPECT_EQ(page.values.power_lo[kTxPowerLow], -6.0);
  EXPECT_EQ(page.values.peak_bursts, 30);
  // 20 is the table default, as the RMS burst count was not set.
  EXPECT_EQ(page.values.rms_bursts, 20);
  EXPECT_EQ(page.values.meas_mode, 0);

  page.values.power_hi[kTxPowerNormal] = 2.25;
  page.values.rms_bursts = 40;
  page.values.timing_limit = 0.5;
  // The page was never marked created, so Apply stores values straight without reading controls.
  page.Apply(host_);
  EXPECT_EQ(host_.reads, 0) << "a page never opened touches no control";
  EXPECT_EQ(cfg::StdPowerHi, 2.25);
  // The unedited Normal low limit, -3.0 by default, is stored as the page held it.
  EXPECT_EQ(cfg::StdPowerLo, -3.0);
  EXPECT_EQ(cfg::RMSBursts, 40);
  EXPECT_EQ(cfg::PeakBursts, 30);
  EXPECT_EQ(cfg::TimingLimit, 0.5);
  EXPECT_EQ(cfg::TopPowerLo, -1.5);
  EXPECT_EQ(cfg::Average, 0);
}

// Once the page is marked created, Apply reads the controls first, and that read brings in the
// operator's entries.
TEST_F(LimitsPages, InitialRxStoresTheControlsOfAnOpenedPage) {
  cfg::Rber2Samples = 9000;
  cfg::RxLevHi = 7;
  InitialRxLimitsPage page;
  EXPECT_EQ(page.values.rber2_samples, 9000);
  EXPECT_EQ(page.values.rxlev_hi, 7);
  EXPECT_EQ(page.values.rxlev_lo, 4);

  page.SetCreated();
  // Runs when the controls are read; its two changes must be what gets stored.
  host_.read = [&page] {
    page.values.fer_limit = 0.3;
    page.values.rxlev_lo = 3;
  };
  page.Apply(host_);
  EXPECT_EQ(host_.reads, 1);
  EXPECT_EQ(cfg::FerLim, 0.3);
  EXPECT_EQ(cfg::RxLevLo, 3);
  // Values the read did not touch keep what the page copied.
  EXPECT_EQ(cfg::RxLevHi, 7);
  EXPECT_EQ(cfg::Rber2Samples, 9000);
}

// --- Checks -----------------------------------------------------------------

TEST_F(LimitsPages, TxChecksRefuseInOrderAndTheFirstWins) {
  struct Case {
    const char* why;
    std::function<void(TxLimitsValues&)> edit;
    int message;  // 0: passes
  };
  // Each row starts from the defaults and changes one or two values; the first failed check names
  // the message.
  const Case kCases[] = {
      {"defaults pass", [](TxLimitsValues&) {}, 0},
      {"0 passes both power limits",
       [](TxLimitsValues& v) { v.power_lo[kTxPowerMid] = v.power_hi[kTxPowerMid] = 0; }, 0},
      {"freq bursts 0", [](TxLimitsValues& v) { v.freq_bursts = 0; }, kMsgInvalidTxFreqBursts},
      {"peak bursts 256", [](TxLimitsValues& v) { v.peak_bursts = 256; },
       kMsgInvalidPeakPhaseBursts},
      {"rms bursts 0", [](TxLimitsValues& v) { v.rms_bursts = 0; }, kMsgInvalidRmsPhaseBursts},
      {"bursts before limits",
       [](TxLimitsValues& v) {
         // Both values are bad, but the burst counts are checked before any limit, so the RMS
         // burst message wins.
         v.freq_limit = -1;
         v.rms_bursts = 256;
       },
       kMsgInvalidRmsPhaseBursts},
      {"freq limit before peak",
       [](TxLimitsValues& v) {
         // The frequency limit's check runs before the peak limit's.
         v.peak_limit = -1;
         v.freq_limit = -0.1;
       },
       kMsgInvalidTxFreqLimit},
      {"rms before timing",
       [](TxLimitsValues& v) {
         // The RMS limit is checked before the timing limit.
         v.timing_limit = -1;
         v.rms_limit = -1;
       },
       kMsgInvalidRmsPhaseLimit},
      {"timing before power",
       [](TxLimitsValues& v) {
         // A low limit of 1 is refused too, yet the timing message shows because timing is checked
         // before power.
         v.power_lo[kTxPowerLow] = 1;
         v.timing_limit = -1;
       },
       kMsgInvalidTxTimingLimit},
      {"low limit 0.5", [](TxLimitsValues& v) { v.power_lo[kTxPowerHigh] = 0.5; },
       kMsgInvalidTxPowerLimit},
      {"high limit -0.5", [](TxLimitsValues& v) { v.power_hi[kTxPowerNormal] = -0.5; },
       kMsgInvalidTxPowerLimit},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    boxes_.Clear();
    InitialTxLimitsPage page;
    c.edit(page.values);
    EXPECT_EQ(page.Validate(host_), c.message == 0);
    if (c.message == 0) {
      EXPECT_EQ(boxes_.count(), 0u);
    } else {
      ASSERT_EQ(boxes_.count(), 1u);
      // A failed check's box is captioned with the syntax-error string; refused setters below use
      // another caption.
      EXPECT_EQ(boxes_.last().caption, LoadStr(kStrSyntaxError));
      EXPECT_EQ(boxes_.last().text.find(LoadStr(c.message)), 0u) << boxes_.last().text;
    }
  }
}

TEST_F(LimitsPages, RxChecksRefuseInOrderAndTheFirstWins) {
  struct Case {
    const char* why;
    std::function<void(RxLimitsValues&)> edit;
    int message;  // 0: passes
  };
  // The RBER2 count may reach 14040000, the BER2 ceiling; one more is refused.
  const Case kCases[] = {
      {"defaults pass", [](RxLimitsValues&) {}, 0},
      {"RBER2 at the BER2 ceiling", [](RxLimitsValues& v) { v.rber2_samples = 14040000; }, 0},
      {"RBER2 above the BER2 ceiling", [](RxLimitsValues& v) { v.rber2_samples = 14040001; },
       kMsgInvalidSamples},
      {"samples before limits",
       [](RxLimitsValues& v) {
         // The FER count of 0 is refused before the BER1 limit of 101.
         v.ber1_limit = 101;
         v.fer_samples = 0;
       },
       kMsgInvalidSamples},
      {"BER2 limit before FER",
       [](RxLimitsValues& v) {
         // The BER2 limit is checked before the FER limit.
         v.fer_limit = -1;
         v.ber2_limit = 100.5;
       },
       kMsgInvalidBer2Limit},
      {"RBER2 limit", [](RxLimitsValues& v) { v.rber2_limit = -0.1; }, kMsgInvalidRber2Limit},
      {"limits before RxLEV",
       [](RxLimitsValues& v) {
         // The FER limit of 100.1 is refused before the RxLEV high of 64.
         v.rxlev_hi = 64;
         v.fer_limit = 100.1;
       },
       kMsgInvalidFerLimit},
      {"RxLEV low 64", [](RxLimitsValues& v) { v.rxlev_lo = 64; }, kMsgInvalidRxLevLimit},
      {"RxLEV before RxQUAL",
       [](RxLimitsValues& v) {
         // RxLEV is checked before RxQUAL.
         v.rxqual_limit = 8;
         v.rxlev_hi = -1;
       },
       kMsgInvalidRxLevLimit},
      {"RxQUAL 8", [](RxLimitsValues& v) { v.rxqual_limit = 8; }, kMsgInvalidRxQualLimit},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    boxes_.Clear();
    InitialRxLimitsPage page;
    c.edit(page.values);
    EXPECT_EQ(page.Validate(host_), c.message == 0);
    if (c.message == 0) {
      EXPECT_EQ(boxes_.count(), 0u);
    } else {
      ASSERT_EQ(boxes_.count(), 1u);
      EXPECT_EQ(boxes_.last().text.find(LoadStr(c.message)), 0u) << boxes_.last().text;
    }
  }
}

TEST_F(LimitsPages, AnOpenedPageChecksItsControlsAndARefusedEntryFailsQuietly) {
  InitialTxLimitsPage page;
  page.SetCreated();
  // The read sets a bad burst count, so the refusal proves Validate checks what the controls held.
  host_.read = [&page] { page.values.freq_bursts = 0; };
  EXPECT_FALSE(page.Validate(host_));
  EXPECT_EQ(boxes_.count(), 1u) << "the operator's entry is what is checked";

  boxes_.Clear();
  InitialTxLimitsPage refused;
  refused.SetCreated();
  FakeHost refusing;
  refusing.refuse = true;
  // A refused control read makes Validate fail with no box from the page itself.
  EXPECT_FALSE(refused.Validate(refusing));
  EXPECT_EQ(boxes_.count(), 0u) << "the prompt of the refused entry is the window's";
}

// A reset only changes the page's values; nothing reaches the stored settings until OK.
TEST_F(LimitsPages, ResetToDefaultsTouchesControlsOnlyOfAnOpenedPage) {
  cfg::RMSLimit = 7.0;
  cfg::LowPowerHi = 6.0;
  {
    InitialTxLimitsPage page;
    page.ResetToDefaults(host_);
    // Unopened: the values become the defaults with no control read or write.
    EXPECT_EQ(page.values, DefaultTxLimits());
    EXPECT_EQ(host_.reads + host_.writes, 0);
  }
  {
    InitialTxLimitsPage page;
    page.SetCreated();
    page.ResetToDefaults(host_);
    // The 7.0 copied from the stored RMS limit is replaced by the default 5.0.
    EXPECT_EQ(page.values.rms_limit, 5.0);
    EXPECT_EQ(page.values.power_hi[kTxPowerLow], 5.0);
    EXPECT_EQ(host_.writes, 1);
  }
  {
    InitialRxLimitsPage page;
    page.SetCreated();
    FakeHost refusing;
    refusing.refuse = true;
    page.values.rxqual_limit = 6;
    // An opened page's reset reads the controls first; when that read is refused, the values stay
    // as they were and nothing is written.
    page.ResetToDefaults(refusing);
    EXPECT_EQ(page.values.rxqual_limit, 6) << "a refused entry stops the reset";
    EXPECT_EQ(refusing.writes, 0);
  }
  EXPECT_EQ(cfg::RMSLimit, 7.0) << "nothing is stored before OK";
}

TEST_F(LimitsPages, DefaultsAreTheBuiltInSettings) {
  const TxLimitsValues tx = DefaultTxLimits();
  // SetTxPowerLimits takes the row, the high limit and the low one, as the sends below show: the
  // High row is 0 with defaults 2 and -2, and Low is 3 with 5 and -5.
  EXPECT_EQ(tx.power_lo, (std::array<double, 4>{-2.0, -3.0, -4.0, -5.0}));
  EXPECT_EQ(tx.power_hi, (std::array<double, 4>{2.0, 3.0, 4.0, 5.0}));
  EXPECT_EQ(tx.freq_limit, 0.1);
  EXPECT_EQ(tx.peak_limit, 20.0);
  EXPECT_EQ(tx.meas_mode, 1);
  const RxLimitsValues rx = DefaultRxLimits();
  EXPECT_EQ(rx.ber1_samples, 45500);
  EXPECT_EQ(rx.rber1b_samples, 33000);
  EXPECT_EQ(rx.rber2_limit, 2.439);
  EXPECT_EQ(rx.rxlev_lo, 4);
  EXPECT_EQ(rx.rxlev_hi, 6);
  EXPECT_EQ(rx.rxqual_limit, 4);
}

// --- Current twins against the simulated test set ---------------------------

class CurrentLimitsPages : public LimitsPages {
 protected:
  // The Current twins need an open session to read and send.
  CurrentLimitsPages() { EXPECT_EQ(OpenTestSet(0, 1), 1); }

  // A member, so it exists before the constructor body opens the test set.
  testing::SimulatedTestSet sim_;
};

// Right after the open, the test set holds the stored defaults, and reading the values back sends
// no setter.
TEST_F(CurrentLimitsPages, ReadsWhatTheTestSetHolds) {
  RecordedSends calls;
  CurrentTxLimitsPage tx;
  CurrentRxLimitsPage rx;
  EXPECT_EQ(tx.values, DefaultTxLimits()) << "the download sent the stored defaults";
  EXPECT_EQ(rx.values, DefaultRxLimits());
  EXPECT_EQ(tx.read(), tx.values);
  EXPECT_EQ(calls.sends, Strings{});
}

TEST_F(CurrentLimitsPages, TxSendsOnlyTheChangedValuesInOrder) {
  struct Case {
    const char* why;
    std::function<void(TxLimitsValues&)> edit;
    Strings sends;
  };
  const Case kCases[] = {
      {"no changes", [](TxLimitsValues&) {}, {}},
      {"Normal high limit alone", [](TxLimitsValues& v) { v.power_hi[kTxPowerNormal] = 2.5; },
       {"SetTxPowerLimits(1,2.5,-3)"}},
      {"Low low limit alone", [](TxLimitsValues& v) { v.power_lo[kTxPowerLow] = -4.5; },
       {"SetTxPowerLimits(3,5,-4.5)"}},
      {"everything, in the page's send order",
       [](TxLimitsValues& v) {
         // Edited in roughly the reverse of the expected sends, so the order comes from Apply.
         v.meas_mode = 0;
         v.power_lo[kTxPowerHigh] = -1;
         v.power_hi[kTxPowerMid] = 3;
         v.rms_limit = 6;
         v.peak_limit = 15;
         v.timing_limit = 0.5;
         v.freq_limit = 0.2;
         v.rms_bursts = 30;
         v.peak_bursts = 40;
         v.freq_bursts = 50;
       },
       {"SetTxFreqBursts(50)", "SetTxPeakPhaseBursts(40)", "SetTxRmsPhaseBursts(30)",
        "SetTxFreqLimits(0.2)", "SetTxTimingLimit(0.5)", "SetPeakPhaseLimits(15)",
        "SetRmsPhaseLimits(6)", "SetTxPowerLimits(0,2,-1)", "SetTxPowerLimits(2,3,-4)",
        "SetTxMeasMode(0)"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    ASSERT_EQ(OpenTestSet(1, 1), 1);  // the stored settings again, as each row expects
    CurrentTxLimitsPage page;
    c.edit(page.values);
    // Made after the page is built, so only Apply's sends are recorded.
    RecordedSends calls;
    ASSERT_TRUE(page.Validate(host_));
    page.Apply(host_);
    EXPECT_EQ(calls.sends, c.sends);
    EXPECT_EQ(boxes_.count(), 0u);
  }
}

// Power limits travel as a whole row per call, and RxLEV both ways in one call, low first.
TEST_F(CurrentLimitsPages, RxSendsOnlyTheChangedValuesInOrder) {
  struct Case {
    const char* why;
    std::function<void(RxLimitsValues&)> edit;
    Strings sends;
  };
  const Case kCases[] = {
      {"no changes", [](RxLimitsValues&) {}, {}},
      {"RxLEV high alone: both, the low-level one first",
       [](RxLimitsValues& v) { v.rxlev_hi = 7; }, {"SetRxLevLimits(4,7)"}},
      {"everything, in the page's send order",
       [](RxLimitsValues& v) {
         // Twelve edits, each sent once, in the page's own order.
         v.rber2_samples = 9000;
         v.rber1b_samples = 30000;
         v.fer_samples = 600;
         v.ber2_samples = 9000;
         v.ber1_samples = 40000;
         v.rber2_limit = 2.5;
         v.rber1b_limit = 0.5;
         v.fer_limit = 0.3;
         v.ber2_limit = 2.5;
         v.ber1_limit = 0.5;
         v.rxqual_limit = 3;
         v.rxlev_lo = 5;
       },
       {"SetRxLevLimits(5,6)", "SetRxQualLimits(3)", "SetRxber1Limits(0.5)",
        "SetRxber2Limits(2.5)", "SetRxferLimits(0.3)", "SetRxrber1bLimits(0.5)",
        "SetRxrber2Limits(2.5)", "SetRxber1Samples(40000)", "SetRxber2Samples(9000)",
        "SetRxferSamples(600)", "SetRxrber1bSamples(30000)", "SetRxrber2Samples(9000)"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // Rows change the simulated set, so each row reopens it from the stored settings.
    ASSERT_EQ(OpenTestSet(1, 1), 1);  // the stored settings again, as each row expects
    CurrentRxLimitsPage page;
    c.edit(page.values);
    RecordedSends calls;
    ASSERT_TRUE(page.Validate(host_));
    page.Apply(host_);
    EXPECT_EQ(calls.sends, c.sends);
    EXPECT_EQ(boxes_.count(), 0u);
  }
}

// Apply runs without Validate; each failing setter gives one box and the later values are still
// sent.
TEST_F(CurrentLimitsPages, EachRefusalIsOneBoxAndTheRestIsStillSent) {
  CurrentTxLimitsPage page;
  page.values.freq_bursts = 30;
  page.values.power_hi[kTxPowerHigh] = 1.5;
  page.values.power_hi[kTxPowerLow] = 4.5;
  page.values.meas_mode = 0;
  // Every SetTxPowerLimits call fails, so both edited power rows give a box.
  RecordedSends calls({"SetTxFreqBursts", "SetTxPowerLimits"});
  page.Apply(host_);
  EXPECT_EQ(calls.sends, (Strings{"SetTxFreqBursts(30)", "SetTxPowerLimits(0,1.5,-2)",
                                  "SetTxPowerLimits(3,4.5,-5)", "SetTxMeasMode(0)"}));
  const Strings texts = BoxTexts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].find(LoadStr(kStrTxFreqBurstsError) + " - "), 0u) << texts[0];
  EXPECT_EQ(texts[1].find(LoadStr(kStrTxPowerLimitsError) + " - "), 0u) << texts[1];
  // Both power rows fail with the same text.
  EXPECT_EQ(texts[2], texts[1]);
  // Refused setters are captioned with the program's name, not the syntax-error string.
  EXPECT_EQ(boxes_.last().caption, LoadStr(kStrKestrova));
}

// After a reset, Apply still compares with the test set, so only defaults it did not hold are
// sent.
TEST_F(CurrentLimitsPages, ResetThenOkSendsOnlyDefaultsTheTestSetDidNotHold) {
  {
    CurrentTxLimitsPage page;
    RecordedSends calls;
    page.ResetToDefaults(host_);
    page.Apply(host_);
    EXPECT_EQ(calls.sends, Strings{}) << "the test set already held the defaults";
  }
  // What a script step left in the test set.
  ASSERT_EQ(SetPeakPhaseLimits(15.0), 0);
  // Changed in the test set behind the pages, as a script step would; the pages built next copy 15
  // and 6.
  ASSERT_EQ(SetRxQualLimits(6), 0);
  CurrentTxLimitsPage tx;
  CurrentRxLimitsPage rx;
  EXPECT_EQ(tx.values.peak_limit, 15.0);
  EXPECT_EQ(rx.values.rxqual_limit, 6);
  RecordedSends calls;
  tx.ResetToDefaults(host_);
  rx.ResetToDefaults(host_);
  tx.Apply(host_);
  rx.Apply(host_);
  // Only these two differ from the defaults, and each page sends its own.
  EXPECT_EQ(calls.sends, (Strings{"SetPeakPhaseLimits(20)", "SetRxQualLimits(4)"}));
}

}  // namespace
}  // namespace kestrova
