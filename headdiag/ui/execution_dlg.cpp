/*
 * Builds the window that runs or compiles one script file on a worker thread, with an Output pane,
 * a Status pane and tracing and stop controls shown only on request. StartRun installs the panes,
 * the request host, the machine window and the abort flag, then starts the worker and a 40 ms
 * timer. Poll joins the worker once it has flagged its end, and EndOfRun removes every
 * installation again. Writes and requests from the worker reach the widgets through
 * OnWindowThread. When the window is closed during a run, the run is aborted and the window closes
 * when the run ends.
 */
#include "execution_dlg.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "compiler.h"
#include "kplatform/sync.h"
#include "kui/message_box.h"
#include "program_file.h"
#include "script_dialogs.h"
#include "text_pane.h"
#include "timers.h"

namespace headdiag::ui {
namespace {

// Process-wide, and never cleared here: once the operator confirms an abort in any window,
// AbortedOnce stays true.
std::atomic<bool> g_aborted_once{false};

QTextEdit* NewPane(QWidget* parent) {
  auto* pane = new QTextEdit(parent);
  pane->setReadOnly(true);
  return pane;
}

}  // namespace

bool CExecutionDlg::AbortedOnce() { return g_aborted_once; }

CExecutionDlg::CExecutionDlg(std::string path, Mode mode, bool show_hidden, QWidget* parent)
    : kui::Dialog(129, parent),
      path_(std::move(path)),
      mode_(mode),
      output_(NewPane(this)),
      status_(NewPane(this)),
      menu_(new QMenuBar(this)),
      flow_(new QCheckBox(QStringLiteral("&Flow"), this)),
      stack_(new QCheckBox(QStringLiteral("St&ack"), this)),
      stop_(new QCheckBox(QStringLiteral("S&top"), this)) {
  // The constructing thread is recorded as the one IsUiThread tests against, so the window must be
  // built on its own window thread.
  bridge_.Attach(kplatform::CurrentThreadId());
  RegisterControl(kOutputPane, output_);
  RegisterControl(kStatusPane, status_);
  RegisterControl(kFlowCheck, flow_);
  RegisterControl(kStackCheck, stack_);
  RegisterControl(kStopCheck, stop_);
  // Both panes pass their inserts through OnWindowThread, so text the worker prints is put into
  // the widgets on the window thread.
  const auto runner = [this](const std::function<void()>& work) { OnWindowThread(work); };
  output_pane_ = std::make_unique<TextPane>(output_, runner);
  status_pane_ = std::make_unique<TextPane>(status_, runner);

  auto command = [this](QMenu* menu, const QString& text, int id) {
    QAction* action = menu->addAction(text);
    action->setData(id);
    connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
  };
  QMenu* output_menu = menu_->addMenu(QStringLiteral("&Output"));
  command(output_menu, QStringLiteral("&Save Window Contents"), kSaveOutputCommand);
  command(output_menu, QStringLiteral("&Clear Window"), kClearOutputCommand);
  command(menu_->addMenu(QStringLiteral("&Status")), QStringLiteral("&Clear Window"),
          kClearStatusCommand);

  auto* tracing = new QGroupBox(QStringLiteral("Tracing Control"), this);
  auto* tracing_row = new QHBoxLayout(tracing);
  tracing_row->addWidget(flow_);
  tracing_row->addWidget(stack_);
  RegisterControl(kTracingGroup, tracing);
  auto* program = new QGroupBox(QStringLiteral("Program Control"), this);
  auto* program_row = new QHBoxLayout(program);
  program_row->addWidget(stop_);
  program_row->addWidget(MakeButton(kStepButton, QStringLiteral("St&ep")));
  RegisterControl(kProgramGroup, program);
  // Each box sets or clears only its own bit of the shared trace flags.
  connect(flow_, &QCheckBox::toggled, this, [](bool on) {
    TraceFlags().store(on ? (TraceFlags() | kTraceFlow) : (TraceFlags() & ~kTraceFlow));
  });
  connect(stack_, &QCheckBox::toggled, this, [](bool on) {
    TraceFlags().store(on ? (TraceFlags() | kTraceStack) : (TraceFlags() & ~kTraceStack));
  });
  // Step is enabled only while Stop is checked.
  connect(stop_, &QCheckBox::toggled, this, [this](bool on) {
    SetStopped(on);
    EnableControl(kStepButton, on);
  });

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(MakeButton(kRunButton, mode_ == Mode::kRun ? QStringLiteral("Run")
                                                                : QStringLiteral("Compile")));
  buttons->addWidget(MakeButton(kAbortButton, QStringLiteral("&Abort")));
  buttons->addWidget(MakeButton(kCloseButton, QStringLiteral("&Close")));
  buttons->addStretch();
  buttons->addWidget(tracing);
  buttons->addWidget(program);
  auto* column = new QVBoxLayout(this);
  column->setMenuBar(menu_);
  // Output takes three parts of the height to the Status pane's one.
  column->addWidget(output_, 3);
  column->addWidget(status_, 1);
  column->addLayout(buttons);
  // The tracing and program groups appear only when show_hidden is set.
  ShowControl(kTracingGroup, show_hidden);
  ShowControl(kProgramGroup, show_hidden);
  EnableControl(kStepButton, false);
  setWindowTitle(QStringLiteral("R740Test  ---  ") + QString::fromLocal8Bit(path_.c_str()) +
                 (mode_ == Mode::kRun ? QStringLiteral("          Execution Window")
                                      : QStringLiteral("          Compilation Window")));
  // Poll checks every 40 ms whether the worker has finished.
  timer_.setInterval(40);
  connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
  resize(720, 520);
}

CExecutionDlg::~CExecutionDlg() {
  // A request the worker posted but the window has not started is given up
  // (answered as cancelled), and every later one is refused, so the worker
  // reaches its end without the window's loop.
  bridge_.Shutdown();
  // A run still going is aborted and joined, and EndOfRun removes the panes, host and flag, so no
  // global is left pointing at this window.
  if (worker_.joinable()) {
    AbortRun();
    worker_.join();
    EndOfRun();
  }
}

bool CExecutionDlg::OnInitDialog() {
  StartRun();
  return true;
}

void CExecutionDlg::AbortRun() {
  // abort_waits_ is the flag installed with SetRunAbortFlag, so RunAborted turns true in every
  // wait of the link.
  abort_waits_ = true;
  RequestAbort();
}

void CExecutionDlg::StartRun() {
  // A second Run during a run is ignored.
  if (Running()) return;
  ClearControl();
  // The flag is cleared before it is published, so a new run does not start out aborted.
  abort_waits_ = false;
  SetRunAbortFlag(&abort_waits_);
  SetPane(Stream::kOutput, output_pane_.get());
  SetPane(Stream::kStatus, status_pane_.get());
  SetRequestHost(this);
  SetMachineWindow(this);
  SetRunningControls(true);
  worker_done_ = false;
  // Path and mode are captured by value; worker_done_ is set only after the work returns, so Poll
  // never joins a thread that is still working.
  worker_ = std::thread([this, path = path_, mode = mode_] {
    if (mode == Mode::kRun)
      RunProgramFile(path);
    else
      CompileSource(path);
    worker_done_ = true;
  });
  timer_.start();
}

void CExecutionDlg::Poll() {
  if (!worker_done_) return;
  worker_.join();
  EndOfRun();
  // close_when_ended_ is set by OnCancel when the operator asked to close during the run.
  if (close_when_ended_) EndDialog(kui::IDCANCEL);
}

void CExecutionDlg::EndOfRun() {
  // The timer stops first, so Poll cannot run again and join a thread that has already been
  // joined.
  timer_.stop();
  SetPane(Stream::kOutput, nullptr);
  SetPane(Stream::kStatus, nullptr);
  SetRequestHost(nullptr);
  SetMachineWindow(nullptr);
  SetRunAbortFlag(nullptr);
  SetRunningControls(false);
}

// During a run Run, Close and every menu item are disabled and only Abort is enabled; afterwards
// it is the reverse.
void CExecutionDlg::SetRunningControls(bool running) {
  EnableControl(kRunButton, !running);
  EnableControl(kCloseButton, !running);
  EnableControl(kAbortButton, running);
  for (QAction* menu : menu_->actions())
    for (QAction* action : menu->menu()->actions()) action->setEnabled(!running);
}

bool CExecutionDlg::OnWindowThread(const std::function<void()>& work) {
  // On the window thread the work runs at once and the call returns true.
  if (bridge_.IsUiThread()) {
    work();
    return true;
  }
  // Otherwise the post function queues bridge_.Serve for the given serial on this window's thread,
  // and the result comes from bridge_.Send.
  return bridge_.Send(work, [this](uint64_t serial) {
    return QMetaObject::invokeMethod(
        this, [this, serial] { bridge_.Serve(serial); }, Qt::QueuedConnection);
  });
}

void CExecutionDlg::Perform(WindowRequest code, void* record) {
  // The record starts out cancelled, and PerformScriptRequest runs on it only if the window
  // actually serves the request.
  AnswerCancelled(code, record);  // what stands when the window is gone
  OnWindowThread([&] { PerformScriptRequest(this, code, record); });
}

void CExecutionDlg::ShowTraceFlags(int flags) {
  OnWindowThread([&] {
    // The blockers stop the toggled handlers, so showing the script's flags does not write them
    // back into TraceFlags.
    const QSignalBlocker flow_blocker(flow_), stack_blocker(stack_);
    flow_->setChecked((flags & kTraceFlow) != 0);
    stack_->setChecked((flags & kTraceStack) != 0);
  });
}

void CExecutionDlg::ShowStopped() {
  OnWindowThread([&] {
    // The stop flag is read again when this runs on the window thread; if the run is no longer
    // stopped, nothing changes.
    if ((ControlFlags() & kControlStopped) == 0) return;
    const QSignalBlocker blocker(stop_);
    stop_->setChecked(true);
    EnableControl(kStepButton, true);
  });
}

bool CExecutionDlg::OnCommand(int id) {
  switch (id) {
    case kRunButton:
      StartRun();
      return true;
    case kAbortButton:
      // The question is asked only during a run, and only a YES answer aborts and marks
      // AbortedOnce.
      if (Running() &&
          kui::MessageBox(this,
                          QStringLiteral("Clicking on YES will abort current execution.\nAre you sure ?"),
                          QStringLiteral("Abort Run"), kui::MB_YESNO | kui::MB_ICONQUESTION) ==
              kui::IDYES) {
        AbortRun();
        g_aborted_once = true;
      }
      return true;
    case kCloseButton:
      // Close does nothing during a run.
      if (!Running()) EndDialog(kui::IDCANCEL);
      return true;
    case kStepButton:
      StepOnce();
      return true;
    case kSaveOutputCommand: {
      const QString path = QFileDialog::getSaveFileName(
          this, QStringLiteral("Save Results Window"), QString(),
          QStringLiteral("All Files(*.*) (*.*)"));
      // An empty path means the save dialog was cancelled.
      if (!path.isEmpty()) SaveOutput(path.toLocal8Bit().toStdString());
      return true;
    }
    case kClearOutputCommand:
      output_->clear();
      return true;
    case kClearStatusCommand:
      status_->clear();
      return true;
    default:
      return kui::Dialog::OnCommand(id);
  }
}

void CExecutionDlg::OnCancel() {
  if (close_when_ended_) return;  // already asked; closes at the run's end
  const int answer = kui::MessageBox(
      this,
      QStringLiteral("Clicking on YES will abort current execution and Exits this window.\n"
                     "Are you sure ?"),
      QStringLiteral("Abort Run"), kui::MB_YESNO | kui::MB_ICONQUESTION);
  if (answer != kui::IDYES) return;
  // A running script is aborted and the window is left open; Poll closes it when the worker ends.
  if (Running()) {
    AbortRun();
    close_when_ended_ = true;
    return;
  }
  // The loaded program is cleared on exit unless an abort has happened in this process.
  if (!AbortedOnce()) ClearProgram();
  EndDialog(kui::IDCANCEL);
}

void CExecutionDlg::SaveOutput(const std::string& path) {
  // SaveAsWindowsText fails, for example, when the chosen folder does not exist; the operator then
  // gets a message box.
  if (!SaveAsWindowsText(output_->toPlainText(), path))
    kui::MessageBox(this, QStringLiteral("Failed to create output file"),
                    QStringLiteral("File Save Error"), kui::MB_OK | kui::MB_ICONEXCLAMATION);
}

}  // namespace headdiag::ui
