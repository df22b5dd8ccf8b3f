// Run control: the headless half of the main window's run machinery. The
// five run-control events, the run threads (auto test, control scripts,
// manual mode) and their run bodies, Abort, pause and Continue, the close
// sequence with its deferred close, the repair-alarm thread and the history
// thread. The main window owns one RunControl, calls its operations on the
// window thread and implements RunControlWindow for the window work they
// need; the run flags follow the requests 52 to 54 that the window carries
// out (SetScriptRunning and its siblings).
//
// NOTES ON THE DESIGN
//
//   idle ──StartAutoTest/StartControlScripts──> running ──body ends──> idle
//                                                  │ result 2
//                                                  v
//                      paused (manual session, run record open)
//                        │ Continue              │ any other way out
//                        v                       v
//                     running               idle (run closed as aborted)
//
// 1. Taking the run is one atomic wait-and-reset of the idle event, so at
//    most one run thread is past that point; the thread that took it resets
//    the stop event, and nothing else does.
// 2. Quit (StopAll, Shutdown) and the stop it signals are set under the same
//    lock under which a thread takes the run and resets the stop event, so a
//    thread that takes the run after quit gives it straight back and a stop
//    signalled at exit is never lost.
// 3. The window thread never waits for a worker. The deferred close waits
//    for the idle event on a thread of its own and then asks the window to
//    close again.
// 4. Exiting during a run never frees the current script: the run thread is
//    still walking it. It is freed when the program ends.
// 5. A pausing run hands the test set to a manual session that waits for
//    the idle event. A run or session started in that gap wins: the manual
//    session of the pause then gives the run straight back.
// 6. Shutdown refuses new bridge requests, signals quit and stop, and joins
//    every thread this class started; none of them can then be left waiting
//    on a window that is gone. It must not be called from inside a request's
//    handler.
//
// The test-set connection, the manual-mode loop and the history fetch come
// through RunHooks() (run_services.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/results/step_result.h"
#include "kplatform/sync.h"

namespace kplatform {
class Thread;
}

namespace kestrova {

// The window work that the run operations need, implemented by the main
// window. All are called on the window thread except PostClose.
class RunControlWindow {
 public:
  virtual ~RunControlWindow() = default;
  // The exit question that fits the window's state (test in progress,
  // results not printed or saved ...); true to go on (Yes, or nothing to
  // ask), false to stay.
  virtual bool AskExitQuestion(bool run_active) = 0;
  // Records and writes the window positions (a failure is shown there).
  virtual void SaveWindowPositions() = 0;
  // Ends the main dialog (IDCANCEL); the program then ends.
  virtual void EndDialog() = 0;
  // Called on the deferred-close thread: sends WM_CLOSE to the main window,
  // which comes back to OnCancel on the window thread.
  virtual void PostClose() = 0;
  // The Load Script command (Run Script with no script loaded).
  virtual void LoadScriptCommand() {}
  // Before a control-script run: the Go/NoGo window's script and type texts
  // cleared and its state set to testing; for a new run in Go/NoGo mode the
  // current unit cleared.
  virtual void PrepareControlRun(int /*new_run*/) {}
  // Disables the Manual Mode and Enter IMEI buttons.
  virtual void DisableRunButtons() {}
  virtual bool ManualButtonEnabled() { return true; }
  virtual void UpdateCommandStates() {}
};

// The run bodies: open the test set, run, and keep the window's run state.
StepResult RunAutoTestSession(kplatform::Event& stop, int new_run);
StepResult RunControlScriptSession(kplatform::Event& stop, int new_run);
void RunManualSession(kplatform::Event& stop);

class RunControl {
 public:
  // Creates the five events and starts the repair-alarm thread.
  explicit RunControl(RunControlWindow* window);
  // Shutdown().
  ~RunControl();
  RunControl(const RunControl&) = delete;
  RunControl& operator=(const RunControl&) = delete;

  // The five run-control events (manual reset, never closed).
  kplatform::Event& idle_event() { return idle_; }
  kplatform::Event& stop_event() { return stop_; }
  kplatform::Event& unit_started_event() { return unit_started_; }
  kplatform::Event& unit_cleared_event() { return unit_cleared_; }
  kplatform::Event& quit_event() { return quit_; }

  // --- window thread: what requests 52, 53, 54 and 57 set ---
  void SetScriptRunning(int flag) { script_running_ = flag; }
  void SetControlRunning(int flag) { control_running_ = flag; }
  void SetManualRunning(int flag) { manual_running_ = flag; }
  void SetHistoryBusy(int value) { history_busy_ = value; }

  bool RunActive() const { return script_running_ != 0 || control_running_ != 0; }
  bool ManualRunning() const { return manual_running_ != 0; }
  bool ManualFromScript() const { return manual_from_script_ != 0; }
  bool ManualFromControl() const { return manual_from_control_ != 0; }
  int HistoryBusy() const { return history_busy_; }
  void SetImeiFromDialog(int flag) { imei_from_dialog_ = flag; }
  bool Closing() const { return closing_; }

  // --- window thread: starting, stopping, pausing ---
  void StartAutoTest(int new_run);
  void StartControlScripts(int new_run);
  // 0 when the Manual Mode button is disabled.
  int StartManualMode();
  // Continue Script (F6): acts only when a script is loaded, manual mode is
  // on after a paused script run and no run is active.
  bool ContinueScript();
  void SignalStop();
  // Closes a run left open by a pause (recorded as aborted).
  void EndManualRun();
  void StopAll();

  // --- window thread: closing ---
  // The exit question, then the save question of a modified script; 0 to
  // stay. The script is released only when no run thread exists.
  int ConfirmExit(int free_script);
  void OnCancel();
  // The end of the desktop session: 0 refuses it (the script stays loaded).
  int OnQueryEndSession();
  // When the session really ends the window positions are written.
  void OnEndSession(int ending);

  // --- the current unit (SetCurrentMobile) ---
  // A new unit: its history is fetched on a thread of its own and the
  // repair alarm starts counting.
  void UnitStarted(const std::string& imei_digits);
  // The unit is gone: the repair alarm stops and the cable table chosen for
  // it is forgotten (ForgetCableTableChoice).
  void UnitCleared();
  // True while the repair alarm counts down for the current unit.
  bool RepairAlarmArmed() const { return alarm_armed_; }

  // Refuses new requests and stops and joins every thread started here.
  void Shutdown();

 private:
  bool StartThread(std::function<void()> body);
  bool TakeRun();
  void RunAutoTestThread(int new_run, uint64_t start);
  void RunControlScriptThread(int new_run, uint64_t start);
  void HandOverToManualMode(int origin, uint64_t start);
  void RunManualModeThread(int origin, uint64_t start);
  void RepairAlarmLoop();
  void CloseWhenIdle();
  void HistoryThread(const std::string& imei);

  RunControlWindow* window_;
  kplatform::Event idle_{true, true};
  kplatform::Event stop_{true, false};
  kplatform::Event unit_started_{true, false};
  kplatform::Event unit_cleared_{true, false};
  kplatform::Event quit_{true, false};

  std::atomic<int> script_running_{0};
  std::atomic<int> control_running_{0};
  std::atomic<int> manual_running_{0};
  std::atomic<int> manual_from_script_{0};
  std::atomic<int> manual_from_control_{0};
  std::atomic<int> history_busy_{0};
  std::atomic<int> imei_from_dialog_{0};
  std::atomic<bool> alarm_armed_{false};
  std::atomic<uint64_t> starts_{0};          // start operations so far (window thread)
  bool closing_ = false;                     // window thread only
  std::atomic<bool> close_deferred_{false};  // a deferred close is waiting
  bool first_manual_session_ = true;

  std::mutex take_mu_;  // taking the run against quit and stop
  std::mutex threads_mu_;
  bool shut_down_ = false;  // guarded by threads_mu_
  std::vector<std::shared_ptr<kplatform::Thread>> threads_;
};

}  // namespace kestrova
