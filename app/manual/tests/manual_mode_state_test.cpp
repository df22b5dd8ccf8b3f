/*
 * Exercises the shared manual-mode request block: its program-start values, the reset applied at
 * each manual run, the take-once behaviour of requests and words, the length limits of its
 * fixed-size texts, and the order in which a flag and the data written before it become visible
 * across threads. ResetFlags and ResetWords list the fields the run reset must set to 0 and to -1.
 * FillAsAnOperatorLeftIt gives every field a value that differs from both its reset value and its
 * first-run default, so each expectation can tell a reset field from an untouched one.
 */
#include "manual/manual_mode_state.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/config/run_services.h"

namespace kestrova {
namespace {

// Request flags that ResetForManualRun must clear to 0; the run-start test fills each with 1 and
// checks it comes back 0.
std::vector<std::atomic<int>*> ResetFlags(ManualModeState& s) {
  return {&s.applyRequest,       &s.bcchHandoffRequest, &s.registerClearRequest,
          &s.pageEfrPacketRequest, &s.smsRequest,      &s.tchTestRequest,
          &s.gprsRequest,        &s.showSettingsRequest, &s.runExtAppRequest,
          &s.gprsClassRequest};
}

// Choice words that the run reset sets to -1, the same value TakeWord leaves behind after taking a
// word.
std::vector<std::atomic<int>*> ResetWords(ManualModeState& s) {
  return {&s.tchModeRequest, &s.traceRequest, &s.modulationRequest, &s.codingSchemeRequest,
          &s.gprsClassRequestMode};
}

// Every request and choice set to something an operator could have left.
void FillAsAnOperatorLeftIt(ManualModeState& s) {
  // 1 and 3 differ from the reset values 0 and -1, so a field the reset skipped would show up in
  // the checks.
  for (auto* f : ResetFlags(s)) PutWord(*f, 1);
  for (auto* w : ResetWords(s)) PutWord(*w, 3);
  PutWord(s.storeRequest, 1);
  PutWord(s.groupRequest, 2);
  PutWord(s.configRequest, 4);
  PutWord(s.gprsClassRequestAuto, 1);
  PutWord(s.gprsModeOn, 1);
  ASSERT_TRUE(s.extAppCommand.Set("/opt/tools/run --fast"));
  PutWord(s.extAppAutoRun, 1);
  // These zeros differ from the first-run defaults (wait 1, general 1), so the first-run case can
  // see that the defaults were applied.
  PutWord(s.extAppWait, 0);
  PutWord(s.includeGeneral, 0);
  PutWord(s.includeCable, 1);
  PutWord(s.includeExtApp, 1);
}

TEST(ManualModeState, ProgramStartIsZeroButAverageOn) {
  ManualModeState s;
  EXPECT_EQ(GetWord(s.traceAverage), 1);
  EXPECT_EQ(GetWord(s.storeRequest), 0);
  EXPECT_EQ(GetWord(s.tchModeRequest), 0);  // -1 only once a run starts
  EXPECT_EQ(GetWord(s.extAppWait), 0);      // its default comes with the first run
  EXPECT_TRUE(s.extAppCommand.Empty());
  EXPECT_TRUE(s.bcchText.Empty());
}

TEST(ManualModeState, RunStartResetsRequestsAndFirstRunSetsDefaults) {
  struct Case {
    const char* why;
    bool first;
    std::string command;
    int auto_run, wait, general, cable, ext_app;
  };
  // The first run replaces the external-application and include fields with defaults (empty
  // command, auto-run 0, wait 1, general 1, cable 0, ext app 0); a later run keeps what
  // FillAsAnOperatorLeftIt put there.
  const Case kCases[] = {
      {"first run of the program", true, "", 0, 1, 1, 0, 0},
      {"a later run keeps the operator's choices", false, "/opt/tools/run --fast", 1, 0, 0, 1, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    ManualModeState s;
    FillAsAnOperatorLeftIt(s);
    ResetForManualRun(s, c.first);
    for (auto* f : ResetFlags(s)) EXPECT_EQ(GetWord(*f), 0);
    for (auto* w : ResetWords(s)) EXPECT_EQ(GetWord(*w), -1);
    // Fields in neither list keep the values set before the reset, whichever case runs.
    EXPECT_EQ(GetWord(s.storeRequest), 1) << "a pending store survives";
    EXPECT_EQ(GetWord(s.groupRequest), 2) << "the loop's own start resets it";
    EXPECT_EQ(GetWord(s.configRequest), 4);
    EXPECT_EQ(GetWord(s.gprsClassRequestAuto), 1);
    EXPECT_EQ(GetWord(s.gprsModeOn), 1);
    EXPECT_EQ(s.extAppCommand.Get(), c.command);
    EXPECT_EQ(GetWord(s.extAppAutoRun), c.auto_run);
    EXPECT_EQ(GetWord(s.extAppWait), c.wait);
    EXPECT_EQ(GetWord(s.includeGeneral), c.general);
    EXPECT_EQ(GetWord(s.includeCable), c.cable);
    EXPECT_EQ(GetWord(s.includeExtApp), c.ext_app);
  }
}

TEST(ManualModeState, TheCoreHookResetsTheProcessBlock) {
  // InstallManualStateHooks changes the process-wide hooks, so they are saved here and put back at
  // the end for the tests that follow.
  RunServices saved = RunHooks();
  InstallManualStateHooks();
  ASSERT_TRUE(RunHooks().reset_manual_state);
  ManualModeState& s = ManualState();
  PutWord(s.applyRequest, 1);
  PutWord(s.traceRequest, 5);
  RunHooks().reset_manual_state(true);
  EXPECT_EQ(GetWord(s.applyRequest), 0);
  EXPECT_EQ(GetWord(s.traceRequest), -1);
  // A wait of 1 is the first-run default, which shows that the hook passed its true argument
  // through as a first run.
  EXPECT_EQ(GetWord(s.extAppWait), 1);
  RunHooks() = saved;
}

TEST(ManualModeState, TakingARequestClearsIt) {
  ManualModeState s;
  // TakeRequest returns true once per PostRequest and clears the flag; TakeWord returns the stored
  // value and leaves -1.
  EXPECT_FALSE(TakeRequest(s.applyRequest));
  PostRequest(s.applyRequest);
  EXPECT_TRUE(TakeRequest(s.applyRequest));
  EXPECT_FALSE(TakeRequest(s.applyRequest)) << "taken once only";
  PutWord(s.traceRequest, 4);
  EXPECT_EQ(TakeWord(s.traceRequest), 4);
  EXPECT_EQ(TakeWord(s.traceRequest), -1);
}

TEST(ManualModeState, TextsTooLongForTheirBufferAreRefusedNotCut) {
  ManualModeState s;
  struct Case {
    const char* why;
    SharedText<32>* text;
    std::string value;
    bool taken;
  };
  // A SharedText<32> takes at most 31 characters. A refused Set leaves the earlier "before" in
  // place rather than storing a cut value, and an embedded NUL is refused as well.
  const Case kCases[] = {
      {"31 characters fit", &s.bcchText, std::string(31, '1'), true},
      {"32 do not", &s.bcchText, std::string(32, '2'), false},
      {"an embedded NUL would read back cut", &s.tchText, std::string("12\0" "3", 4), false},
      {"empty clears", &s.tchText, "", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    ASSERT_TRUE(c.text->Set("before"));
    EXPECT_EQ(c.text->Set(c.value), c.taken);
    EXPECT_EQ(c.text->Get(), c.taken ? c.value : "before");
  }
  // The command text accepts 259 characters and refuses 260; the trace title accepts 63 and
  // refuses 64.
  EXPECT_TRUE(s.extAppCommand.Set(std::string(259, 'c')));
  EXPECT_FALSE(s.extAppCommand.Set(std::string(260, 'd')));
  EXPECT_EQ(s.extAppCommand.Get(), std::string(259, 'c'));
  EXPECT_TRUE(s.traceTitle.Set(std::string(63, 't')));
  EXPECT_FALSE(s.traceTitle.Set(std::string(64, 't')));
}

// A window thread posts numbered requests (text, then word, then flag); the
// loop's thread takes each flag and must find the data written before it.
TEST(ManualModeState, AFlagIsNeverSeenBeforeItsData) {
  ManualModeState s;
  constexpr int kRounds = 3000;
  std::atomic<int> taken{0};
  int mismatches = 0;
  // Only this thread writes mismatches, and it is read after join, so it needs no atomic.
  std::thread loop([&] {
    for (int expected = 1; expected <= kRounds;) {
      if (!TakeRequest(s.applyRequest)) {
        std::this_thread::yield();
        continue;
      }
      const std::string text = s.bcchText.Get();
      const int word = TakeWord(s.tchModeRequest);
      if (text != std::to_string(expected) || word != expected) ++mismatches;
      // The release store pairs with the acquire load in the posting loop, so the next round's
      // text and word are written only after this round's were read.
      taken.store(expected++, std::memory_order_release);
    }
  });
  for (int i = 1; i <= kRounds; ++i) {
    ASSERT_TRUE(s.bcchText.Set(std::to_string(i)));
    PutWord(s.tchModeRequest, i);
    PostRequest(s.applyRequest);
    while (taken.load(std::memory_order_acquire) != i) std::this_thread::yield();
  }
  loop.join();
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace kestrova
