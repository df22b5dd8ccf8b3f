/*
 * Tests BuildTxView and BuildRxView, which turn a display snapshot, a layout kind and a small
 * context into value text, fail flags, limit text and gauge percentages. Measured() supplies one
 * filled transmitter state for the Tx tests. In the layout of their own side, values get limits
 * and gauges; on the other side's layout they keep only their text, with no limits or gauges.
 */
#include "manual/display/manual_display_view.h"

#include <gtest/gtest.h>

#include "core/bridge/core_strings.h"

namespace kestrova {
namespace {

// Every block passes except peak phase (30 over its limit 20); the reported level 5 and timing 0
// match the context {5, 0, ...} most tests pass.
ManualDisplayState Measured() {
  ManualDisplayState s = EmptyManualDisplay();
  s.txPower = {23.4, 10.0, 20.0, kVerdictPass, 2};
  s.profile = {kProfilePassedText, kVerdictPass, 2, 1};
  s.rmsPhase = {1.5, 5.0, kVerdictPass, 2};
  s.peakPhase = {30.0, 20.0, kVerdictFail, 2};
  s.timing = {0.2, -1.0, 1.0, kVerdictPass, 1};
  s.freqError = {-45.0, 90.0, kVerdictPass, 2};
  s.reportedPower = {1, 5, 33.0};
  s.reportedTiming = {1, 0};
  return s;
}

TEST(ManualDisplayView, TxExpandedLayout) {
  TxView v = BuildTxView(Measured(), ManualLayoutKind::kTxExpanded, {5, 0, 0});
  EXPECT_EQ(v.power.value, (ValueShow{"23.4dBm", false}));
  EXPECT_EQ(v.power.lowerText, "10.0");
  // 23.4 is 18.4 into the 20-wide scale, exactly 92%; the expected 91 relies on the floating
  // result falling just under 92 before truncation.
  EXPECT_EQ(v.power.gauge, 91);  // 5..25 scale, truncated
  EXPECT_EQ(v.profile, (ValueShow{"Passed", false}));
  EXPECT_EQ(v.accessBurst, "");
  EXPECT_EQ(v.rmsPhase.value.text, "1.5deg");
  // The one-limit phase gauges fit a 0..2×limit scale: 1.5 of 10 is 15, and peak 30 of 40 is 75.
  EXPECT_EQ(v.rmsPhase.gauge, 15);
  EXPECT_EQ(v.peakPhase.gauge, 75);
  EXPECT_TRUE(v.peakPhase.value.failPicture);
  // Timing has status 1 and is bracketed; the status-2 blocks are not, as with the receiver rows
  // below.
  EXPECT_EQ(v.timing.value.text, "[0.2bit]");
  // 0.2 on a scale of -2..2 (the ±1 limits widened by half their span) is 55; frequency error -45
  // on ±90 is 25.
  EXPECT_EQ(v.timing.gauge, 55);
  EXPECT_EQ(v.freqError.value.text, "-45.0Hz");
  EXPECT_EQ(v.freqError.gauge, 25);
  EXPECT_EQ(v.reportedPower, "5(33.0dBm)");
  EXPECT_EQ(v.reportedTiming, "0");
}

TEST(ManualDisplayView, RxExpandedLayoutShowsTxValuesAsTextOnly) {
  TxView v = BuildTxView(Measured(), ManualLayoutKind::kRxExpanded, {5, 0, 3});
  // On the Rx layout a Tx value gets a trailing asterisk and loses its limits, gauge and reported
  // lines.
  EXPECT_EQ(v.power.value.text, "23.4dBm*");
  EXPECT_EQ(v.power.lowerText, "");
  EXPECT_EQ(v.power.gauge, 0);
  EXPECT_EQ(v.peakPhase.gauge, 0);
  EXPECT_EQ(v.reportedPower, "");
  EXPECT_EQ(v.reportedTiming, "");
}

struct ReportedCase {
  const char* name;
  ManualLayoutKind kind;
  int commandedLevel;
  int commandedTiming;
  bool powerFail;
  bool timingFail;
};

TEST(ManualDisplayView, ReportedValuesThatDifferMarkTheirLine) {
  const ReportedCase cases[] = {
      {"both agree", ManualLayoutKind::kTxExpanded, 5, 0, false, false},
      {"power level differs", ManualLayoutKind::kTxExpanded, 7, 0, true, false},
      {"timing differs", ManualLayoutKind::kTxExpanded, 5, 2, false, true},
      {"power differs, Rx side", ManualLayoutKind::kRxExpanded, 7, 0, true, false},
      {"timing differs, Rx side", ManualLayoutKind::kRxExpanded, 5, 2, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A commanded level or timing that differs from the reported one marks that line failed on
    // either layout.
    TxView v = BuildTxView(Measured(), c.kind, {c.commandedLevel, c.commandedTiming, 0});
    EXPECT_EQ(v.power.value.failPicture, c.powerFail);
    EXPECT_EQ(v.timing.value.failPicture, c.timingFail);
  }
  // Invalid reported values never mark a line, and the reported power text goes empty, even when
  // the commanded values differ.
  ManualDisplayState invalid = Measured();
  invalid.reportedPower.valid = 0;
  invalid.reportedTiming.valid = 0;
  TxView v = BuildTxView(invalid, ManualLayoutKind::kTxExpanded, {7, 2, 0});
  EXPECT_FALSE(v.power.value.failPicture);
  EXPECT_FALSE(v.timing.value.failPicture);
  EXPECT_EQ(v.reportedPower, "");
}

TEST(ManualDisplayView, AccessBurstAndEmptyProfile) {
  ManualDisplayState s = Measured();
  // Only the text, verdict and last field differ from Measured; with these the Tx layout shows the
  // access-burst label and the Rx layout does not.
  s.profile = {kProfileFailedText, kVerdictFail, 2, 0};
  TxView v = BuildTxView(s, ManualLayoutKind::kTxExpanded, {5, 0, 0});
  EXPECT_EQ(v.profile, (ValueShow{"Failed", true}));
  EXPECT_EQ(v.accessBurst, "Access burst");
  EXPECT_EQ(BuildTxView(s, ManualLayoutKind::kRxExpanded, {5, 0, 0}).accessBurst, "");
  // With nothing measured, profile and power show the dashed placeholder.
  TxView empty = BuildTxView(EmptyManualDisplay(), ManualLayoutKind::kTxExpanded, {0, 0, 0});
  EXPECT_EQ(empty.profile.text, "-----   ");
  EXPECT_EQ(empty.accessBurst, "");
  EXPECT_EQ(empty.power.value.text, "-----   ");
}

TEST(ManualDisplayView, RxRowsAndProgress) {
  ManualDisplayState s = EmptyManualDisplay();
  // RxLev 30 gives the range text "(-81..-80dBm)", following the GSM mapping of level n to
  // -111+n..-110+n dBm; 30 is midway between limits 20 and 40, so the gauge is 50.
  s.rxLev = {30, 20, 40, kVerdictPass, 1};
  s.rxQual = {3, 4, kVerdictFail, 1};
  // Row 1 (status 1) is bracketed and shows its progress count 99; 5.0 against limit 2 is over the
  // scale, so the gauge stops at 100.
  s.rxRow1 = {5.0, 2.0, 99, kVerdictFail, 1};
  // Row 2 has status 2, so no progress is shown although its count is 100, and a zero limit fills
  // its gauge.
  s.rxRow2 = {12.5, 0.0, 100, kVerdictFail, 2};
  s.rxRow3 = {1.0, 2.0, 10, kVerdictPass, 2};
  RxView v = BuildRxView(s, ManualLayoutKind::kRxExpanded, {true, true, false});
  EXPECT_EQ(v.rxLev.rangeText, "(-81..-80dBm)");
  EXPECT_EQ(v.rxLev.gauge, 50);
  EXPECT_TRUE(v.rxQual.failPicture);
  EXPECT_EQ(v.rows[0].value.value.text, "[5.000%]");
  EXPECT_EQ(v.rows[0].value.gauge, 100);
  EXPECT_EQ(v.rows[0].progress, (RowProgress{true, 99}));
  EXPECT_EQ(v.rows[1].value.value.text, "12.50%");
  EXPECT_EQ(v.rows[1].value.gauge, 100);  // zero limit
  EXPECT_EQ(v.rows[1].progress, (RowProgress{false, 0}));
  EXPECT_EQ(v.rows[2].progress, (RowProgress{false, 0}));  // hidden row

  // The Tx layout keeps the receiver texts and range text but drops gauges and limit text.
  RxView tx = BuildRxView(s, ManualLayoutKind::kTxExpanded, {true, true, false});
  EXPECT_EQ(tx.rxLev.rangeText, "(-81..-80dBm)");
  EXPECT_EQ(tx.rxLev.gauge, 0);
  EXPECT_EQ(tx.rxLev.lowerText, "");
  EXPECT_EQ(tx.rows[0].value.gauge, 0);
  EXPECT_EQ(tx.rows[0].value.value.text, "[5.000%]");
}

}  // namespace
}  // namespace kestrova
