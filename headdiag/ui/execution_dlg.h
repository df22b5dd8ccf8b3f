// The execution window (dialog 129): runs one program file (or compiles
// one source) on a worker thread, shows what it writes in the Output and
// Status panes, and answers its dialog, trace and stop requests on the
// window thread.
//
//   opened ──► running ──(the 40 ms timer sees the worker's end)──► ended
//                 ▲   │ Abort (Yes): the abort flag; the worker stops at   │
//                 │   │ its next instruction or wait                       │
//                 └───┴──────────────────── Run ◄───────────────────────────┘
//
// NOTES ON THE DESIGN
//  1. Only the worker runs the script machine; it reaches the window only
//     through Perform (requests 1 to 8) and the panes, each a request on the
//     window's own request bridge (kui/request_bridge.h) that the window
//     thread's event loop carries out while the worker waits. The window
//     thread never blocks on the worker: it polls for the worker's end.
//  2. Close, the close box and a second Run act only once the worker has
//     ended, so no worker writes to destroyed panes and no two run at once.
//     A close asked for while the worker runs aborts it and closes when the
//     timer sees the end.
//  3. A request that finds the window closing answers at once as cancelled:
//     the window shuts its bridge down before it waits for the worker.
#pragma once

#include <QString>
#include <QTimer>
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "kui/dialog.h"
#include "kui/request_bridge.h"
#include "machine.h"
#include "script_requests.h"

class QTextEdit;
class QCheckBox;
class QMenuBar;

namespace headdiag::ui {

class TextPane;

enum : int {
  kOutputPane = 1007,
  kStatusPane = 1008,
  kRunButton = 1011,
  kAbortButton = 1013,
  kCloseButton = 3,
  kTracingGroup = 1050,
  kFlowCheck = 1047,
  kStackCheck = 1048,
  kProgramGroup = 1049,
  kStopCheck = 1046,
  kStepButton = 1043,
  kSaveOutputCommand = 32771,
  kClearOutputCommand = 1009,
  kClearStatusCommand = 1010,
};

class CExecutionDlg : public kui::Dialog, public RequestHost, public MachineWindow {
  Q_OBJECT

 public:
  enum class Mode { kCompile = 0, kRun = 1 };

  // `show_hidden` shows the tracing and program-control groups.
  CExecutionDlg(std::string path, Mode mode, bool show_hidden = false, QWidget* parent = nullptr);
  ~CExecutionDlg() override;

  bool OnInitDialog() override;
  bool OnCommand(int id) override;
  void OnCancel() override;  // the close box and Esc

  bool Running() const { return worker_.joinable(); }
  // Saves the Output pane's text to `path` (the Save command after its
  // dialog); a file that cannot be made is reported in a box.
  void SaveOutput(const std::string& path);
  QTextEdit* output() const { return output_; }
  QTextEdit* status() const { return status_; }

  // Worker side.
  void Perform(WindowRequest code, void* record) override;
  void ShowTraceFlags(int flags) override;
  void ShowStopped() override;

  // Set by the first Abort of the process, never cleared.
  static bool AbortedOnce();

 private:
  // Abort: the machine stops at its next instruction, the message layer's
  // waits (a reply wait without time-out included) at their next poll.
  void AbortRun();
  void StartRun();
  void Poll();
  void EndOfRun();
  void SetRunningControls(bool running);
  // Runs `work` on the window thread and returns when it has run; false
  // (work not run) when the window is closing.
  bool OnWindowThread(const std::function<void()>& work);

  std::string path_;
  Mode mode_;
  QTextEdit* output_;
  QTextEdit* status_;
  QMenuBar* menu_;
  QCheckBox* flow_;
  QCheckBox* stack_;
  QCheckBox* stop_;
  std::unique_ptr<TextPane> output_pane_;
  std::unique_ptr<TextPane> status_pane_;
  QTimer timer_;
  std::thread worker_;
  std::atomic<bool> worker_done_{false};
  std::atomic<bool> abort_waits_{false};
  kui::RequestBridge bridge_;
  bool close_when_ended_ = false;
};

}  // namespace headdiag::ui
