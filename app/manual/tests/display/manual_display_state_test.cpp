/*
 * Tests the record of manual-mode display values. A fresh ManualDisplayRecord snapshots as a
 * value-initialised ManualDisplayState, while EmptyManualDisplay gives a different empty state
 * with its own profile defaults. Each global setter writes its arguments into exactly one block,
 * which the test checks by comparing ManualDisplaySnapshot against an expected copy after
 * ManualDisplay().Reset has made every case start from the same state. A reader thread's snapshots
 * are never torn while another thread writes, because setters and snapshots share one lock.
 */
#include "manual/display/manual_display_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace kestrova {
namespace {

TEST(ManualDisplayState, ZeroAtProgramStartAndTheEmptyStateAtEachStart) {
  // A fresh record holds all zeros, unlike EmptyManualDisplay below.
  ManualDisplayRecord record;
  EXPECT_EQ(record.Snapshot(), ManualDisplayState{});

  // The empty state is not all zero: its profile has text id 27204 and trafficBurst 1, and every
  // verdict is kVerdictNone.
  const ManualDisplayState empty = EmptyManualDisplay();
  // Eleven blocks carry a verdict; reportedPower and reportedTiming are not checked here.
  for (int verdict : {empty.txPower.verdict, empty.profile.verdict, empty.rmsPhase.verdict,
                      empty.peakPhase.verdict, empty.timing.verdict, empty.freqError.verdict,
                      empty.rxLev.verdict, empty.rxQual.verdict, empty.rxRow1.verdict,
                      empty.rxRow2.verdict, empty.rxRow3.verdict}) {
    EXPECT_EQ(verdict, kVerdictNone);
  }
  EXPECT_EQ(empty.profile.textId, 27204);
  EXPECT_EQ(empty.profile.trafficBurst, 1);
  EXPECT_EQ(empty.profile.status, 0);
  EXPECT_EQ(empty.txPower.value, 0);
  EXPECT_EQ(empty.rxLev.valid, 0);
  EXPECT_EQ(empty.txShown, 0);
  EXPECT_EQ(empty.rxShown, 0);
}

// Each setter with distinct arguments: every argument lands in its own
// field (their order differs from the fields'), and nothing else changes.
TEST(ManualDisplayState, EachSetterPutsEachArgumentInItsField) {
  // Each case pairs a setter call with the change it should make to an otherwise unchanged
  // expected state.
  struct Case {
    const char* why;
    std::function<void()> call;
    std::function<void(ManualDisplayState&)> want;
  };
  // Setters take the value, then verdict and status, then limits, while blocks store value,
  // limits, verdict, status: SetManualTxPowerState(1.5, 1, 2, 3.5, 4.5) must give {1.5, 3.5, 4.5,
  // 1, 2}. All arguments are distinct, so any swap shows.
  const Case kCases[] = {
      {"Tx power", [] { SetManualTxPowerState(1.5, 1, 2, 3.5, 4.5); },
       [](ManualDisplayState& s) { s.txPower = {1.5, 3.5, 4.5, 1, 2}; }},
      {"timing", [] { SetManualTimingState(-0.25, 0, 1, -1.5, 2.5); },
       [](ManualDisplayState& s) { s.timing = {-0.25, -1.5, 2.5, 0, 1}; }},
      {"profile", [] { SetManualProfileState(27205, 1, 2, 0); },
       [](ManualDisplayState& s) { s.profile = {27205, 1, 2, 0}; }},
      {"RMS phase", [] { SetManualRmsPhaseState(3.25, 1, 2, 5.5); },
       [](ManualDisplayState& s) { s.rmsPhase = {3.25, 5.5, 1, 2}; }},
      {"peak phase", [] { SetManualPeakPhaseState(12.5, 0, 1, 20.5); },
       [](ManualDisplayState& s) { s.peakPhase = {12.5, 20.5, 0, 1}; }},
      {"frequency error", [] { SetManualFreqErrorState(-45.5, 1, 2, 90.5); },
       [](ManualDisplayState& s) { s.freqError = {-45.5, 90.5, 1, 2}; }},
      {"reported power", [] { SetManualReportedPowerState(1, 7, 29.5); },
       [](ManualDisplayState& s) { s.reportedPower = {1, 7, 29.5}; }},
      {"reported timing", [] { SetManualReportedTimingState(1, 33); },
       [](ManualDisplayState& s) { s.reportedTiming = {1, 33}; }},
      {"RxLev", [] { SetManualRxLevState(40, 1, 2, 30, 50); },
       [](ManualDisplayState& s) { s.rxLev = {40, 30, 50, 1, 2}; }},
      {"RxQual", [] { SetManualRxQualState(3, 1, 2, 4); },
       [](ManualDisplayState& s) { s.rxQual = {3, 4, 1, 2}; }},
      {"row 1", [] { SetManualRxRow1State(0.5, 60, 1, 2, 2.5); },
       [](ManualDisplayState& s) { s.rxRow1 = {0.5, 2.5, 60, 1, 2}; }},
      {"row 2", [] { SetManualRxRow2State(1.25, 70, 0, 1, 3.25); },
       [](ManualDisplayState& s) { s.rxRow2 = {1.25, 3.25, 70, 0, 1}; }},
      {"row 3", [] { SetManualRxRow3State(2.75, 80, 1, 2, 4.75); },
       [](ManualDisplayState& s) { s.rxRow3 = {2.75, 4.75, 80, 1, 2}; }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    ManualDisplayState want = EmptyManualDisplay();
    // Both shown flags start at 1, so the comparison holds whether a setter leaves them alone or
    // raises them to 1.
    want.txShown = 1;
    want.rxShown = 1;
    // Resetting the global display before each call keeps one case's write from showing up in the
    // next.
    ManualDisplay().Reset(want);
    c.call();
    c.want(want);
    EXPECT_EQ(ManualDisplaySnapshot(), want);
  }
}

// A snapshot taken while the loop's thread writes never shows a block half
// written: the setters and the snapshot share the lock.
TEST(ManualDisplayState, SnapshotNeverSeesAHalfWrittenBlock) {
  // A local record, so this test leaves the global display alone.
  ManualDisplayRecord record;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    // Every write puts the same number i in all five fields; a snapshot whose fields disagree was
    // taken mid-write.
    for (int i = 1; i <= 20000; ++i) record.SetTxPower(i, i, i, i, i);
    done = true;
  });
  int torn = 0;
  // If the writer finishes first, the reader may take no snapshot at all and the test still
  // passes.
  while (!done) {
    const RangeValueBlock b = record.Snapshot().txPower;
    if (b.value != b.lowerLimit || b.value != b.upperLimit || b.verdict != b.status ||
        b.value != b.verdict) {
      ++torn;
    }
  }
  writer.join();
  EXPECT_EQ(torn, 0);
  // After the join the last write, 20000, must be visible.
  EXPECT_EQ(record.Snapshot().txPower.value, 20000);
}

}  // namespace
}  // namespace kestrova
