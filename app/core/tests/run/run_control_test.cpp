// Run control with a test window thread: runs on their own threads, abort,
// pause and continue, manual mode, exit during a run, shutdown, the repair
// alarm (on the fake clock) and the history thread.
#include "core/run/run_control.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/run/current_script.h"
#include "core/results/results_store.h"
#include "core/config/run_services.h"
#include "core/config/settings.h"
#include "core/bridge/test_window.h"
#include "core/bridge/ui_absent_views.h"
#include "core/bridge/ui_bridge.h"
#include "core/bridge/ui_view_registry.h"
#include "core/tests/engine_fixture.h"
#include "kplatform/clock.h"
#include "ktest/eventually.h"

namespace kestrova::testing {
namespace {

using Names = std::vector<std::string>;

using ktest::Eventually;

// Tests RunControl against a test window thread: the fixture stands in for the main window view
// and the RunControlWindow, so run, manual and history threads send their requests to that thread,
// which records each one it handles with its code, argument and thread id. The main window
// overrides pass the running and busy flags straight back to control_. Tests start commands on the
// window thread through OnWindow and wait for background threads with Eventually, RunThreadsEnded
// or the engine fixture's long-step event. RepairAlarmTest drives the repair alarm on a fake clock
// with no window, so its box goes straight to the recorder.
class RunControlTest : public EngineTest,
                       public RunControlWindow,
                       public AbsentMainWindowView,
                       public AbsentAutoResultsView {
 protected:
  // Hooks are cleared first so no service from an earlier test leaks in; the window thread is
  // created before control_, and the destructor deletes control_ before ending that thread.
  RunControlTest() {
    RunHooks() = RunServices{};
    RunHooks().open_test_set = [this] { return test_set_opens_.load(); };
    window_ = std::make_unique<TestWindowThread>([this](const UiRequest& r) {
      if (also_) also_(r);
    });
    control_ = new RunControl(this);
  }
  ~RunControlTest() override {
    delete control_;
    window_.reset();
    RunHooks() = RunServices{};
  }

  // The main window's side of the requests that run control depends on.
  void SetScriptRunning(int flag) override { control_->SetScriptRunning(flag); }
  void SetControlRunning(int flag) override { control_->SetControlRunning(flag); }
  void SetManualRunning(int flag) override { control_->SetManualRunning(flag); }
  void SetHistoryBusy(int value) override { control_->SetHistoryBusy(value); }
  // Only the int overload feeds control_; this bool overload does nothing here.
  void SetHistoryBusy(bool) override {}
  // A discarded run removes its record, which is why two control scripts leave only run index 0.
  void OnRunDiscarded() override { TestRuns().DeleteLastRun(); }

  // RunControlWindow
  bool AskExitQuestion(bool run_active) override {
    questions_.push_back(run_active);
    return answer_exit_;
  }
  void SaveWindowPositions() override { ++positions_saved_; }
  void EndDialog() override { ++dialog_ended_; }
  // The close is posted as a task, so OnCancel runs again later on the window thread; the
  // exit-during-run test depends on this deferred pass to end the dialog.
  void PostClose() override {
    window_->PostTask([this] { control_->OnCancel(); });
  }

  // Tests read what the task set right after this returns, so they rely on the task having run by
  // then.
  void OnWindow(const std::function<void()>& task) { window_->RunOnWindowThread(task); }

  // Every request carried out with this code and argument.
  size_t Sent(UiRequestCode code, intptr_t arg) const {
    size_t n = 0;
    for (const HandledRequest& h : window_->handled()) n += h.code == code && h.arg == arg;
    return n;
  }
  // The run thread has ended: it sends 57 last, then sets the idle event.
  bool RunThreadsEnded(size_t runs) {
    return Eventually([&] { return window_->count(UIREQ_SET_HISTORY_BUSY) >= runs; }) &&
           kplatform::WaitForSingle(control_->idle_event(), 10000) == kplatform::kWaitObject0;
  }

  // Runs on the window thread after each request (set before the run).
  std::function<void(const UiRequest&)> also_;
  std::atomic<bool> test_set_opens_{true};
  ScopedUiView<MainWindowView> main_view_{this};
  ScopedUiView<AutoResultsView> results_view_{this};
  std::unique_ptr<TestWindowThread> window_;
  RunControl* control_ = nullptr;
  // questions_ is written only on the window thread and read after OnWindow returns, while the
  // atomics are changed or read on other threads as the test polls.
  std::vector<bool> questions_;  // window thread only
  bool answer_exit_ = true;
  int positions_saved_ = 0;
  std::atomic<int> dialog_ended_{0};
};

TEST_F(RunControlTest, ScriptRunsOnItsOwnThreadAndTellsTheWindow) {
  LoadCurrent("a.seq", "Prompt a 1 pass\r\n");
  OnWindow([&] { control_->StartAutoTest(1); });
  ASSERT_TRUE(RunThreadsEnded(1));
  EXPECT_EQ(Trace(), (Names{"a"}));
  EXPECT_EQ(TestRuns().last_run()->complete, 1);
  EXPECT_EQ(TestRuns().last_run()->aborted, 0);
  EXPECT_EQ(Sent(UIREQ_SCRIPT_RUNNING, 1), 1u);
  EXPECT_EQ(Sent(UIREQ_SCRIPT_RUNNING, 0), 1u);
  EXPECT_EQ(Sent(UIREQ_STATUS_TEXT, 27303), 1u);
  EXPECT_EQ(Sent(UIREQ_STATUS_TEXT, 27304), 1u);
  EXPECT_EQ(Sent(UIREQ_SELECT_VIEW, 2), 1u);
  EXPECT_EQ(window_->count(UIREQ_ENABLE_MANUAL_BUTTON), 1u);
  EXPECT_EQ(window_->count(UIREQ_ENABLE_IMEI_BUTTON), 1u);
  EXPECT_FALSE(control_->RunActive());
  // Every request, including those sent from the run thread, must have been handled on the window
  // thread.
  for (const HandledRequest& h : window_->handled()) EXPECT_EQ(h.thread_id, window_->thread_id());
}

TEST_F(RunControlTest, TestSetThatDoesNotOpenEndsTheRunAtOnce) {
  // With the test set failing to open, no step runs and no run record is made, yet the manual
  // button is still re-enabled once.
  test_set_opens_ = false;
  LoadCurrent("a.seq", "Prompt a 1\r\n");
  OnWindow([&] { control_->StartAutoTest(1); });
  ASSERT_TRUE(RunThreadsEnded(1));
  EXPECT_TRUE(Trace().empty());
  EXPECT_EQ(TestRuns().last_run(), nullptr);
  EXPECT_EQ(window_->count(UIREQ_ENABLE_MANUAL_BUTTON), 1u);
}

TEST_F(RunControlTest, RunScriptWithoutAScriptLoaded) {
  OnWindow([&] { control_->StartAutoTest(0); });
  // With no script, only the no-script box appears and no script is ever reported as running.
  EXPECT_EQ(boxes_.last().text, "Cannot run script as no script loaded.");
  EXPECT_EQ(window_->count(UIREQ_SCRIPT_RUNNING), 0u);
}

TEST_F(RunControlTest, AbortDuringALongStep) {
  LoadCurrent("long.seq", "Prompt a 1 pass\r\nWait 600\r\nPrompt never 1\r\n");
  OnWindow([&] { control_->StartAutoTest(1); });
  // The engine fixture signals when the Wait step begins, so the stop arrives during that step and
  // the last prompt never runs.
  ASSERT_EQ(kplatform::WaitForSingle(LongStepStarted(), 10000), kplatform::kWaitObject0);
  OnWindow([&] { control_->SignalStop(); });
  ASSERT_TRUE(RunThreadsEnded(1));
  EXPECT_EQ(Trace(), (Names{"a", "wait", "waited 600"}));
  EXPECT_EQ(TestRuns().last_run()->aborted, 1);
  EXPECT_EQ(Sent(UIREQ_STATUS_TEXT, 27304), 1u);
  EXPECT_TRUE(control_->stop_event().IsSet()) << "until the next run takes over";
}

TEST_F(RunControlTest, PauseIntoManualModeThenContinue) {
  LoadCurrent("pause.seq", "Prompt a 2 fail\r\nPrompt b 1 pass\r\n");
  OnWindow([&] { control_->StartAutoTest(1); });
  // The test waits for the status text the pause sends and a manual session marked as coming from
  // the script, while the record stays incomplete.
  ASSERT_TRUE(Eventually([&] { return Sent(UIREQ_STATUS_TEXT, 27305) == 1; }));
  EXPECT_TRUE(control_->ManualRunning());
  EXPECT_TRUE(control_->ManualFromScript());
  EXPECT_EQ(window_->count(UIREQ_ENABLE_MANUAL_BUTTON), 0u) << "not re-enabled on a pause";
  EXPECT_EQ(TestRuns().last_run()->complete, 0);

  bool continued = false;
  // ContinueScript resumes in the same run record, so the counts cover both prompts and the
  // history-busy count reaches 2.
  OnWindow([&] { continued = control_->ContinueScript(); });
  EXPECT_TRUE(continued);
  ASSERT_TRUE(RunThreadsEnded(2));
  EXPECT_EQ(Trace(), (Names{"a", "b"}));
  EXPECT_EQ(TestRuns().last_run_index(), 0) << "the same run record";
  EXPECT_EQ(TestRuns().last_run()->complete, 1);
  EXPECT_EQ(TestRuns().last_run()->aborted, 0);
  EXPECT_EQ(TestRuns().last_run()->failed, 1);
  EXPECT_EQ(TestRuns().last_run()->passed, 1);
  EXPECT_FALSE(control_->ManualRunning());
  EXPECT_FALSE(control_->ManualFromScript());
}

TEST_F(RunControlTest, LeavingAPauseAnyOtherWayClosesTheRunAsAborted) {
  LoadCurrent("pause.seq", "Prompt a 2\r\nPrompt b 1\r\n");
  OnWindow([&] { control_->StartAutoTest(1); });
  ASSERT_TRUE(Eventually([&] { return Sent(UIREQ_STATUS_TEXT, 27305) == 1; }));
  // Ending the manual session and stopping closes the paused record as complete and aborted, after
  // which ContinueScript has nothing to resume.
  OnWindow([&] {
    control_->EndManualRun();
    control_->SignalStop();
  });
  ASSERT_TRUE(Eventually([&] { return window_->count(UIREQ_REFRESH_VIEW) == 1; }));
  EXPECT_EQ(TestRuns().last_run()->complete, 1);
  EXPECT_EQ(TestRuns().last_run()->aborted, 1);
  bool continued = true;
  OnWindow([&] { continued = control_->ContinueScript(); });
  EXPECT_FALSE(continued);
  // A new run starts a new record (and pauses again).
  OnWindow([&] { control_->StartAutoTest(1); });
  ASSERT_TRUE(Eventually([&] { return Sent(UIREQ_STATUS_TEXT, 27305) == 2; }));
  EXPECT_EQ(TestRuns().last_run_index(), 1);
  EXPECT_EQ(Trace(), (Names{"a", "a"}));
  OnWindow([&] { control_->SignalStop(); });
}

// Run Script pressed after a pause but before its manual session has taken
// the test set: the paused run is closed, the new run runs, and the stale
// manual session never starts.
TEST_F(RunControlTest, NewRunInThePauseHandOverDropsTheStaleManualSession) {
  LoadCurrent("pause.seq", "Prompt a 2\r\n");
  bool pressed = false;
  // also_ runs on the window thread as each request is handled; pressed makes it act only on the
  // first history-busy request.
  also_ = [&](const UiRequest& request) {
    // The paused run's thread sends 57 after starting the manual session
    // and before giving up the run: the command arrives in that gap.
    if (request.code != UIREQ_SET_HISTORY_BUSY || pressed) return;
    pressed = true;
    EXPECT_TRUE(control_->ManualFromScript());
    control_->EndManualRun();
    control_->StartAutoTest(1);
  };
  OnWindow([&] { control_->StartAutoTest(1); });
  // The second run pauses too; its own manual session does start.
  ASSERT_TRUE(Eventually([&] { return Sent(UIREQ_STATUS_TEXT, 27305) == 1; }));
  // Both runs ran the first prompt; run 0 is closed as aborted and run 1 is the one now paused.
  EXPECT_EQ(Trace(), (Names{"a", "a"}));
  EXPECT_EQ(window_->count(UIREQ_SCRIPT_RUNNING), 4u);
  ASSERT_EQ(TestRuns().last_run_index(), 1);
  EXPECT_EQ(TestRuns().GetRun(0)->complete, 1);
  EXPECT_EQ(TestRuns().GetRun(0)->aborted, 1);
  EXPECT_EQ(TestRuns().GetRun(1)->complete, 0);
  OnWindow([&] { control_->SignalStop(); });
  ASSERT_TRUE(Eventually([&] { return window_->count(UIREQ_REFRESH_VIEW) == 1; }));
  EXPECT_EQ(Sent(UIREQ_STATUS_TEXT, 27305), 1u) << "one manual session in all";
}

TEST_F(RunControlTest, RunScriptWhileManualModeIsOnStopsItFirst) {
  int entered = 0;
  // First calls add 10 and later ones 1, so a total of 10 shows exactly one call, made as the
  // first session.
  RunHooks().reset_manual_state = [&](bool first) { entered += first ? 10 : 1; };
  int started = 0;
  OnWindow([&] { started = control_->StartManualMode(); });
  EXPECT_EQ(started, 1);
  ASSERT_TRUE(Eventually([&] { return control_->ManualRunning(); }));
  EXPECT_FALSE(control_->ManualFromScript());
  LoadCurrent("a.seq", "Prompt a 1\r\n");
  OnWindow([&] { control_->StartAutoTest(1); });
  ASSERT_TRUE(RunThreadsEnded(1));
  EXPECT_EQ(Trace(), (Names{"a"}));
  EXPECT_EQ(entered, 10) << "the first manual session sets the defaults";
  // The manual session ended before the run began.
  auto codes = window_->handled();
  // The loop keeps the last index of each request, so the check shows manual mode was reported off
  // before the script was reported on.
  size_t manual_off = 0, script_on = 0;
  for (size_t i = 0; i < codes.size(); ++i) {
    if (codes[i].code == UIREQ_MANUAL_RUNNING && codes[i].arg == 0) manual_off = i;
    if (codes[i].code == UIREQ_SCRIPT_RUNNING && codes[i].arg == 1) script_on = i;
  }
  EXPECT_LT(manual_off, script_on);
}

TEST_F(RunControlTest, ControlScriptRunOnItsThread) {
  // Control scripts are listed in one setting separated by '|' and run in that order.
  cfg::ControlScripts =
      Script("gsm.seq", "Prompt gsm 4\r\n") + "|" + Script("dcs.seq", "Prompt dcs 1 pass\r\n");
  OnWindow([&] { control_->StartControlScripts(1); });
  ASSERT_TRUE(RunThreadsEnded(1));
  EXPECT_EQ(Trace(), (Names{"gsm", "dcs"}));
  // Two control scripts leave one discarded run record and index 0 remaining, with a single
  // go/no-go result for the last run.
  EXPECT_EQ(window_->count(UIREQ_RUN_DISCARDED), 1u);
  EXPECT_EQ(TestRuns().last_run_index(), 0);
  EXPECT_EQ(Sent(UIREQ_CONTROL_RUNNING, 1), 1u);
  EXPECT_EQ(Sent(UIREQ_SCRIPT_NAME, 0), 1u) << "the script line is cleared at the end";
  EXPECT_EQ(window_->count(UIREQ_GONOGO_LAST_RUN), 1u);
  EXPECT_EQ(Sent(UIREQ_GONOGO_STATE, 2), 1u);
}

TEST_F(RunControlTest, ControlScriptsFailingEveryScriptClearTheGoNogoState) {
  cfg::ControlScripts = Script("gsm.seq", "Prompt gsm 4\r\n");
  OnWindow([&] { control_->StartControlScripts(1); });
  ASSERT_TRUE(RunThreadsEnded(1));
  // With the one control script failing, the expected go/no-go state is 3 and the run counts as
  // failed and aborted.
  EXPECT_EQ(Sent(UIREQ_GONOGO_STATE, 3), 1u);
  EXPECT_EQ(TestRuns().last_run()->failed_and_aborted, 1);
}

TEST_F(RunControlTest, PausedControlScriptRunIsNotContinued) {
  LoadCurrent("a.seq", "Prompt a 1\r\n");
  cfg::ControlScripts = Script("gsm.seq", "Prompt gsm 2\r\n");
  OnWindow([&] { control_->StartControlScripts(1); });
  ASSERT_TRUE(Eventually([&] { return Sent(UIREQ_STATUS_TEXT, 27305) == 1; }));
  // A paused control run is marked as manual from control, and ContinueScript refuses it; ending
  // the session and stopping then aborts it.
  EXPECT_TRUE(control_->ManualFromControl());
  EXPECT_EQ(Sent(UIREQ_GONOGO_STATE, 3), 1u);
  bool continued = true;
  OnWindow([&] { continued = control_->ContinueScript(); });
  EXPECT_FALSE(continued);
  OnWindow([&] {
    control_->EndManualRun();
    control_->SignalStop();
  });
  ASSERT_TRUE(Eventually([&] { return window_->count(UIREQ_REFRESH_VIEW) == 1; }));
  EXPECT_EQ(TestRuns().last_run()->aborted, 1);
  EXPECT_EQ(Trace(), (Names{"gsm"}));
}

TEST_F(RunControlTest, ClosingWhenIdleEndsAtOnceAndReleasesTheScript) {
  LoadCurrent("a.seq", "Prompt a 1\r\n");
  OnWindow([&] { control_->OnCancel(); });
  // When idle, one exit question is asked with no run active, then positions are saved, the dialog
  // ends, the quit event is set and the current script is freed.
  EXPECT_EQ(questions_, (std::vector<bool>{false}));
  EXPECT_EQ(positions_saved_, 1);
  EXPECT_EQ(dialog_ended_.load(), 1);
  EXPECT_TRUE(control_->quit_event().IsSet());
  EXPECT_TRUE(TheScript().steps.empty());
}

TEST_F(RunControlTest, ExitQuestionAnsweredNoLeavesEverythingRunning) {
  answer_exit_ = false;
  LoadCurrent("a.seq", "Prompt a 1\r\n");
  OnWindow([&] { control_->OnCancel(); });
  // Answering no undoes none of this: nothing is saved or ended and the script stays loaded.
  EXPECT_EQ(positions_saved_, 0);
  EXPECT_EQ(dialog_ended_.load(), 0);
  EXPECT_FALSE(control_->Closing());
  EXPECT_FALSE(control_->quit_event().IsSet());
  EXPECT_FALSE(TheScript().steps.empty());
}

TEST_F(RunControlTest, EndOfTheSessionAsksButKeepsTheScript) {
  LoadCurrent("a.seq", "Prompt a 1\r\n");
  int answer = -1;
  answer_exit_ = false;
  // OnQueryEndSession returns the exit answer as 0 or 1 and never frees the script; only
  // OnEndSession with a nonzero argument saves window positions.
  OnWindow([&] { answer = control_->OnQueryEndSession(); });
  EXPECT_EQ(answer, 0);
  answer_exit_ = true;
  OnWindow([&] { answer = control_->OnQueryEndSession(); });
  EXPECT_EQ(answer, 1);
  EXPECT_FALSE(TheScript().steps.empty());
  OnWindow([&] { control_->OnEndSession(0); });
  EXPECT_EQ(positions_saved_, 0);
  OnWindow([&] { control_->OnEndSession(1); });
  EXPECT_EQ(positions_saved_, 1);
}

// Closing during a run freed the current script while the run thread was
// still inside one of its steps.
TEST_F(RunControlTest, Issue10_ExitDuringRunKeepsScript) {
  LoadCurrent("long.seq", "Prompt a 1\r\nWait 600\r\nPrompt never 1\r\n");
  const std::string path = TheScript().path;
  OnWindow([&] { control_->StartAutoTest(1); });
  ASSERT_EQ(kplatform::WaitForSingle(LongStepStarted(), 10000), kplatform::kWaitObject0);
  // The first close is refused and the second accepted while the Wait step still runs; the run is
  // aborted, and the deferred close ends the dialog afterwards without asking again, keeping the
  // script.
  answer_exit_ = false;
  OnWindow([&] { control_->OnCancel(); });
  answer_exit_ = true;
  OnWindow([&] { control_->OnCancel(); });
  // The dialog ends through the deferred close, once the run has ended.
  ASSERT_TRUE(Eventually([&] { return dialog_ended_.load() == 1; }));
  EXPECT_EQ(Trace(), (Names{"a", "wait", "waited 600"}));
  EXPECT_EQ(questions_, (std::vector<bool>{true, true})) << "the second pass asks nothing";
  EXPECT_EQ(positions_saved_, 1);
  EXPECT_EQ(TestRuns().last_run()->aborted, 1);
  EXPECT_FALSE(TheScript().steps.empty());
  EXPECT_EQ(TheScript().path, path);
}

TEST_F(RunControlTest, ShutdownStopsAndJoinsTheThreadsAndRefusesRequests) {
  OnWindow([&] { control_->StartManualMode(); });
  ASSERT_TRUE(Eventually([&] { return control_->ManualRunning(); }));
  // After Shutdown the manual thread is gone and the UI bridge is closed, so its final manual-off
  // request is never handled and later commands start no thread, leaving the idle event set.
  OnWindow([&] { control_->Shutdown(); });
  // The manual thread has ended: its last requests were refused.
  EXPECT_EQ(Sent(UIREQ_MANUAL_RUNNING, 0), 0u);
  EXPECT_FALSE(UiBridgeOpen());
  LoadCurrent("a.seq", "Prompt a 1\r\n");
  OnWindow([&] { control_->StartAutoTest(1); });
  EXPECT_TRUE(control_->idle_event().IsSet());
  EXPECT_TRUE(Trace().empty()) << "no thread starts after shutdown";
}

TEST_F(RunControlTest, HistoryIsFetchedOnItsOwnThreadAndHandedToTheWindow) {
  // The fetch hook returns this static int's address, so the history-received request can be
  // matched by that pointer as its argument.
  static int history_list = 0;
  std::string fetched_for;
  std::string imported_for;
  RunHooks().fetch_history = [&](const std::string& imei) -> void* {
    fetched_for = imei;
    return &history_list;
  };
  RunHooks().import_job_details = [&](const std::string& imei, bool from_dialog) {
    imported_for = imei + (from_dialog ? " typed" : "");
  };
  OnWindow([&] {
    // A dialog-entered IMEI reaches the import hook with from_dialog true; history busy is sent
    // once as 1 and once as 0 and ends at 0.
    control_->SetImeiFromDialog(1);
    control_->UnitStarted("490154203237518");
  });
  ASSERT_TRUE(Eventually([&] { return Sent(UIREQ_SET_HISTORY_BUSY, 0) == 1; }));
  EXPECT_EQ(fetched_for, "490154203237518");
  EXPECT_EQ(imported_for, "490154203237518 typed");
  EXPECT_EQ(Sent(UIREQ_HISTORY_RECEIVED, reinterpret_cast<intptr_t>(&history_list)), 1u);
  EXPECT_EQ(Sent(UIREQ_SET_HISTORY_BUSY, 1), 1u);
  EXPECT_EQ(control_->HistoryBusy(), 0);
}

// The repair alarm on the fake clock, with no window: its box goes straight
// to the recorder.
class RepairAlarmTest : public CoreTest, public RunControlWindow {
 protected:
  // The alarm is on with an alarm time of 1, and the beep hook counts sounds instead of playing
  // one.
  RepairAlarmTest() {
    cfg::UseAlarm = 1;
    cfg::AlarmTime = 1;
    RunHooks() = RunServices{};
    RunHooks().beep = [this] { ++beeps_; };
  }
  ~RepairAlarmTest() override {
    control_.Shutdown();  // its threads read the hooks
    RunHooks() = RunServices{};
  }

  bool AskExitQuestion(bool) override { return true; }
  void SaveWindowPositions() override {}
  void EndDialog() override {}
  void PostClose() override {}

  // Moves the clock a minute at a time until the alarm shows (or gives up).
  bool AlarmAfterMinutes() {
    // Each poll moves the clock on a minute, so the alarm fires once enough fake time has passed.
    return Eventually([&] {
      clock_.Advance(std::chrono::minutes(1));
      return boxes_.count() > 0;
    });
  }

  // Members are built in declaration order, so the fake clock is installed before control_ starts
  // its threads and removed only after control_ is destroyed.
  kplatform::FakeClock clock_;
  kplatform::ScopedClock scoped_clock_{&clock_};
  std::atomic<int> beeps_{0};
  RunControl control_{this};
};

TEST_F(RepairAlarmTest, SoundsOncePerUntouchedUnit) {
  control_.UnitStarted("490154203237518");
  // UnitStarted hands the unit to another thread, so the test waits for the alarm to be armed
  // before moving the clock.
  ASSERT_TRUE(Eventually([&] { return control_.RepairAlarmArmed(); }));
  ASSERT_TRUE(AlarmAfterMinutes());
  EXPECT_EQ(boxes_.last().text, "Repair Alarm timed out.");
  EXPECT_EQ(boxes_.last().caption, "Kestrova Message");
  EXPECT_EQ(boxes_.last().flags, kMbIconExclamation);
  // One box and one beep; afterwards the alarm is disarmed, and a further hour brings no second
  // alarm for the same unit.
  EXPECT_EQ(beeps_.load(), 1);
  ASSERT_TRUE(Eventually([&] { return !control_.RepairAlarmArmed(); }));
  clock_.Advance(std::chrono::hours(1));
  EXPECT_EQ(boxes_.count(), 1u);
}

TEST_F(RepairAlarmTest, ClearedUnitGivesNoAlarm) {
  control_.UnitStarted("490154203237518");
  ASSERT_TRUE(Eventually([&] { return control_.RepairAlarmArmed(); }));
  // Clearing the unit disarms the alarm, so an hour passes with no box; the next unit arms it
  // again and does alarm.
  control_.UnitCleared();
  ASSERT_TRUE(Eventually([&] { return !control_.RepairAlarmArmed(); }));
  clock_.Advance(std::chrono::hours(1));
  // A later unit is timed afresh.
  control_.UnitStarted("356938035643809");
  ASSERT_TRUE(Eventually([&] { return control_.RepairAlarmArmed(); }));
  EXPECT_EQ(boxes_.count(), 0u);
  ASSERT_TRUE(AlarmAfterMinutes());
}

TEST_F(RepairAlarmTest, NoAlarmWhenTheTimeIsZero) {
  cfg::AlarmTime = 0;
  control_.UnitStarted("490154203237518");
  // With an alarm time of zero the unit-started event is taken and reset but the alarm is never
  // armed, so an hour brings nothing.
  ASSERT_TRUE(Eventually([&] { return !control_.unit_started_event().IsSet(); }));
  clock_.Advance(std::chrono::hours(1));
  EXPECT_FALSE(control_.RepairAlarmArmed());
  EXPECT_EQ(boxes_.count(), 0u);
}

}  // namespace
}  // namespace kestrova::testing
