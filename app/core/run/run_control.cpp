// Run control: run threads, events, stop and exit.
#include "core/run/run_control.h"

#include <utility>

#include "core/bridge/core_strings.h"
#include "core/run/current_script.h"
#include "core/unit/lookup_files.h"
#include "core/bridge/message_box.h"
#include "core/unit/current_unit.h"
#include "core/config/run_services.h"
#include "core/run/script_engine.h"
#include "core/config/settings.h"
#include "core/bridge/ui_requests.h"
#include "kplatform/thread.h"

namespace kestrova {
namespace {

inline constexpr int kStrRepairAlarm = 27403;
inline constexpr int kStrKestrovaMessage = 27404;
inline constexpr int kStrStartingAutoTest = 27303;
inline constexpr int kStrManualMode = 27305;

// The origin picks which paused-run flag the hand-over sets; a menu session skips the check that
// drops stale hand-overs.
inline constexpr int kOriginMenu = 0;
inline constexpr int kOriginScript = 1;
inline constexpr int kOriginControl = 2;

bool ScriptLoaded() { return !TheScript().steps.empty() || !TheScript().path.empty(); }

bool OpenTestSetForRun() {
  const auto& open = RunHooks().open_test_set;
  // An unset hook counts as a test set that would not open, and the run bodies then return
  // kStepAbort without running.
  return open && open();
}

}  // namespace

StepResult RunAutoTestSession(kplatform::Event& stop, int new_run) {
  UiScriptRunning(1);
  if (new_run) {
    UiStatusText(kStrStartingAutoTest);
    UiRunCounts(1, 0, 0, 0);
  }
  StepResult result = kStepAbort;
  if (OpenTestSetForRun()) {
    UiShowAutoResults();
    result = RunScript(&stop, new_run);
  }
  UiStatusText(kStrIdle);
  UiScriptRunning(0);
  UiEnableImeiButton();
  // After kStepPause the Manual button is left as it is, because the caller hands the run over to
  // a manual session.
  if (result != kStepPause) UiEnableManualButton();
  return result;
}

StepResult RunControlScriptSession(kplatform::Event& stop, int new_run) {
  UiControlScriptRunning(1);
  if (new_run) {
    UiStatusText(kStrStartingAutoTest);
    UiRunCounts(1, 0, 0, 0);
  }
  StepResult result = kStepAbort;
  if (OpenTestSetForRun()) {
    UiShowAutoResults();
    result = RunControlScripts(&stop, new_run, 1);
  }
  UiStatusText(kStrIdle);
  UiControlScriptRunning(0);
  UiEnableImeiButton();
  if (result != kStepPause) UiEnableManualButton();
  UiScriptName(nullptr);
  UiShowLastRunStatus();
  // Go/NoGo state 2 for kStepGoOn or kStepFailedStopped, and 3 for every other result, including a
  // pause or a test set that did not open.
  UiSetGoNogoState(result == kStepGoOn || result == kStepFailedStopped ? 2 : 3);
  return result;
}

void RunManualSession(kplatform::Event& stop) {
  if (!OpenTestSetForRun()) return;
  UiManualModeRunning(1);
  UiStatusText(kStrManualMode);
  UiRunCounts(0, 0, 0, 0);
  if (const auto& loop = RunHooks().manual_mode_loop) {
    loop(stop);
  } else {
    kplatform::WaitForSingle(stop, kplatform::kInfinite);
  }
  UiStatusText(kStrIdle);
  UiManualModeRunning(0);
}

RunControl::RunControl(RunControlWindow* window) : window_(window) {
  StartThread([this] { RepairAlarmLoop(); });
}

RunControl::~RunControl() { Shutdown(); }

// Returns false after Shutdown or when no thread could be started; UnitStarted and OnCancel then
// undo the flag they set.
bool RunControl::StartThread(std::function<void()> body) {
  std::lock_guard lock(threads_mu_);
  if (shut_down_) return false;
  // Reap the threads that have ended, so the list stays short.
  std::erase_if(threads_, [](const std::shared_ptr<kplatform::Thread>& t) {
    return t->Finished() && t->Join(0) == kplatform::kWaitObject0;
  });
  auto thread = kplatform::Thread::Start(std::move(body));
  if (thread == nullptr) return false;
  threads_.push_back(std::move(thread));
  return true;
}

bool RunControl::TakeRun() {
  // The first thread to pass WaitAndReset holds the run until it sets idle_ again. A quit seen
  // here gives the run straight back, so a deferred close or another taker wakes.
  kplatform::WaitAndReset(idle_, kplatform::kInfinite);
  std::lock_guard lock(take_mu_);
  if (quit_.IsSet()) {
    idle_.Set();
    return false;
  }
  // A stop signalled before the take was meant for the previous holder (StartAutoTest stops a
  // manual session this way), so it is cleared here.
  stop_.Reset();
  return true;
}

void RunControl::RunAutoTestThread(int new_run, uint64_t start) {
  if (!TakeRun()) return;
  const StepResult result = RunAutoTestSession(stop_, new_run);
  // On a pause the manual-session thread is started before idle_ is set, and it waits in TakeRun
  // until this thread gives the run back.
  if (result == kStepPause) HandOverToManualMode(kOriginScript, start);
  UiSetHistoryBusy(history_busy_);
  idle_.Set();
}

void RunControl::RunControlScriptThread(int new_run, uint64_t start) {
  if (!TakeRun()) return;
  const StepResult result = RunControlScriptSession(stop_, new_run);
  if (result == kStepPause) HandOverToManualMode(kOriginControl, start);
  UiSetHistoryBusy(history_busy_);
  idle_.Set();
}

void RunControl::HandOverToManualMode(int origin, uint64_t start) {
  // The pause is visible before the run is given up, so a command in the
  // hand-over gap closes the paused run first (EndManualRun).
  (origin == kOriginScript ? manual_from_script_ : manual_from_control_) = 1;
  StartThread([this, origin, start] { RunManualModeThread(origin, start); });
}

void RunControl::RunManualModeThread(int origin, uint64_t start) {
  if (!TakeRun()) return;
  // A run or session started while this one waited to take over replaces
  // it: a stale manual session would follow the newer run.
  if (origin != kOriginMenu && starts_ != start) {
    idle_.Set();
    return;
  }
  // The flag is set again once the run is taken. A menu session sets neither flag, so
  // ContinueScript and EndManualRun do nothing for it.
  if (origin == kOriginScript) manual_from_script_ = 1;
  if (origin == kOriginControl) manual_from_control_ = 1;
  if (const auto& reset = RunHooks().reset_manual_state) reset(first_manual_session_);
  first_manual_session_ = false;
  RunManualSession(stop_);
  manual_from_script_ = 0;
  manual_from_control_ = 0;
  UiRefreshView();
  idle_.Set();
}

void RunControl::StartAutoTest(int new_run) {
  if (new_run && !ScriptLoaded()) {
    window_->LoadScriptCommand();
    // With a new run and no script the Load Script command is offered; if that still leaves none,
    // nothing starts and no message is shown.
    if (!ScriptLoaded()) return;
  }
  // A paused run stays open: Continue resumes it.
  manual_from_script_ = 0;
  manual_from_control_ = 0;
  if (!ScriptLoaded()) {
    ShowMessage(kStrNoScriptLoaded, kStrKestrova, kMbOk, 0);
    return;
  }
  // A running manual session is stopped, and the new run thread waits in TakeRun until that
  // session sets idle_.
  if (manual_running_) SignalStop();
  window_->DisableRunButtons();
  window_->UpdateCommandStates();
  // Each start counts up. A hand-over recorded with start 3 finds starts_ at 4 after this and
  // gives the run back without a session.
  const uint64_t start = ++starts_;
  StartThread([this, new_run, start] { RunAutoTestThread(new_run, start); });
}

void RunControl::StartControlScripts(int new_run) {
  manual_from_script_ = 0;
  manual_from_control_ = 0;
  window_->PrepareControlRun(new_run);
  if (manual_running_) SignalStop();
  window_->DisableRunButtons();
  const uint64_t start = ++starts_;
  StartThread([this, new_run, start] { RunControlScriptThread(new_run, start); });
}

int RunControl::StartManualMode() {
  if (!window_->ManualButtonEnabled()) return 0;
  manual_from_script_ = 0;
  manual_from_control_ = 0;
  const uint64_t start = ++starts_;
  return StartThread([this, start] { RunManualModeThread(kOriginMenu, start); }) ? 1 : 0;
}

bool RunControl::ContinueScript() {
  if (!ScriptLoaded() || !manual_running_ || RunActive() || !manual_from_script_) return false;
  // Stops the paused manual session and starts a continuation (new_run 0), which takes the run
  // once that session has set idle_.
  SignalStop();
  StartAutoTest(0);
  return true;
}

void RunControl::SignalStop() { stop_.Set(); }

void RunControl::EndManualRun() {
  if (!manual_from_script_ && !manual_from_control_) return;
  CloseCurrentRun(kStepAbort);
  manual_from_script_ = 0;
  manual_from_control_ = 0;
  window_->UpdateCommandStates();
}

void RunControl::StopAll() {
  std::lock_guard lock(take_mu_);
  // Quit is set under take_mu_, so a thread taking the run either sees it or has already reset
  // stop before the stop signalled here.
  quit_.Set();
  if (RunActive()) SignalStop();
  if (manual_running_) SignalStop();
}

int RunControl::ConfirmExit(int free_script) {
  if (!window_->AskExitQuestion(RunActive())) return 0;
  // A run thread may be walking the current script (or about to take the
  // run): it is not freed under it.
  const bool run_thread_alive = RunActive() || !idle_.IsSet();
  return CloseScript(run_thread_alive ? 0 : free_script);
}

void RunControl::OnCancel() {
  // The first close asks the exit question; the WM_CLOSE that CloseWhenIdle posts comes back with
  // closing_ set and skips it.
  if (!closing_) {
    if (!ConfirmExit(1)) return;
    window_->SaveWindowPositions();
  }
  closing_ = true;
  StopAll();
  if (idle_.IsSet()) {
    window_->EndDialog();
    return;
  }
  // One deferred close at a time; a later close request meanwhile only
  // signals the stop again.
  if (close_deferred_.exchange(true)) return;
  if (!StartThread([this] { CloseWhenIdle(); })) close_deferred_ = false;
}

int RunControl::OnQueryEndSession() { return ConfirmExit(0); }

void RunControl::OnEndSession(int ending) {
  if (ending) window_->SaveWindowPositions();
}

void RunControl::CloseWhenIdle() {
  kplatform::WaitForSingle(idle_, kplatform::kInfinite);
  close_deferred_ = false;
  {
    std::lock_guard lock(threads_mu_);
    if (shut_down_) return;
  }
  window_->PostClose();
}

void RunControl::UnitStarted(const std::string& imei_digits) {
  unit_started_.Set();
  // The busy flag is set before the thread starts and cleared again if it cannot start;
  // unit_started_ restarts the repair-alarm count.
  history_busy_ = 1;
  UiSetHistoryBusy(1);
  // The thread keeps its own copy of the IMEI.
  if (!StartThread([this, imei = imei_digits] { HistoryThread(imei); })) history_busy_ = 0;
}

void RunControl::UnitCleared() {
  // The cable table chosen for the unit is offered again for the next one.
  ForgetCableTableChoice();
  unit_cleared_.Set();
}

void RunControl::HistoryThread(const std::string& imei) {
  const RunServices& hooks = RunHooks();
  if (hooks.fetch_history) {
    if (void* history = hooks.fetch_history(imei)) {
      // The window keeps the list only while this unit is still current.
      TagHistory(history, imei);
      if (!UiHistoryReceived(history)) {
        // Refused at shutdown, or no window to take it: still ours.
        TakeHistoryTag(history);
        if (hooks.free_history) hooks.free_history(history);
      }
    }
  }
  if (hooks.import_job_details) hooks.import_job_details(imei, imei_from_dialog_ != 0);
  imei_from_dialog_ = 0;
  history_busy_ = 0;
  UiSetHistoryBusy(0);
}

// Two waits: first for a unit to start, then for the alarm time while that unit stays current.
// Quit is first in both lists and ends the loop.
void RunControl::RepairAlarmLoop() {
  for (;;) {
    kplatform::Waitable* const idle_waits[] = {&quit_, &unit_started_};
    if (kplatform::WaitForMultiple(idle_waits, false, kplatform::kInfinite) ==
        kplatform::kWaitObject0) {
      return;
    }
    // Both events are reset before counting, so a clear left over from an earlier unit does not
    // end the new count at once.
    unit_started_.Reset();
    unit_cleared_.Reset();
    if (cfg::UseAlarm == 0 || cfg::AlarmTime <= 0) continue;
    // Minutes to milliseconds: an AlarmTime of 5 gives 300000 ms.
    const auto ms = static_cast<uint32_t>(cfg::AlarmTime) * 60000u;
    kplatform::Waitable* const unit_waits[] = {&quit_, &unit_started_, &unit_cleared_};
    alarm_armed_ = true;
    const int woke = kplatform::WaitForMultiple(unit_waits, false, ms);
    alarm_armed_ = false;
    if (woke == kplatform::kWaitObject0) return;
    if (woke == kplatform::kWaitObject0 + 1) continue;  // a newer unit: count again
    if (woke == kplatform::kWaitObject0 + 2) {
      unit_cleared_.Reset();
      continue;
    }
    // Any other return, which is the timeout, beeps and shows the alarm message from this thread.
    if (const auto& beep = RunHooks().beep) beep();
    ShowMessage(kStrRepairAlarm, kStrKestrovaMessage, kMbIconExclamation, 0);
  }
}

void RunControl::Shutdown() {
  // New bridge requests are refused before anything is joined, so no thread is left waiting on the
  // window during the joins.
  ShutdownUiBridge();
  {
    std::lock_guard lock(take_mu_);
    quit_.Set();
    stop_.Set();
  }
  std::vector<std::shared_ptr<kplatform::Thread>> threads;
  {
    std::lock_guard lock(threads_mu_);
    shut_down_ = true;
    // The list is taken out under the lock and joined outside it, so a thread that calls
    // StartThread meanwhile gets false instead of blocking on threads_mu_.
    threads.swap(threads_);
  }
  for (const auto& thread : threads) thread->Join();
}

}  // namespace kestrova
