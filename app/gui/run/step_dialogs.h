// The dialogs a run shows around its steps, on the window thread through the
// request bridge:
//   CTestExecutionWarningDlg (144)  a failed step: Abort, Retry, Continue,
//                                   Manual Mode (request 72)
//   CTestTimeoutDlg (267)           a timed-out call procedure in Go/NoGo mode
//   CUserActionDlg                  the modeless operator prompts (request 70)
//   CHandoffDlg (160)               the traffic channel of a handoff (request 74)
// Which buttons the warning offers and what the handoff accepts are the
// core's rules (step_failure.h); the dialogs only show them. StepDialogViews
// is the window side of requests 72 and 74.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/run/step_failure.h"
#include "core/bridge/ui_view_registry.h"
#include "core/bridge/ui_views.h"
#include "kui/dialog.h"

class QKeyEvent;

namespace kestrova {

inline constexpr int IDD_EXECUTION_WARNING = 144;
inline constexpr int IDC_WARN_ABORT = 1120;
inline constexpr int IDC_WARN_RETRY = 1121;
inline constexpr int IDC_WARN_CONTINUE = 1122;
inline constexpr int IDC_WARN_HELP = 1123;
inline constexpr int IDC_WARN_TEXT = 1124;
inline constexpr int IDC_WARN_MANUAL = 1125;

inline constexpr int IDD_TEST_TIMEOUT = 267;
inline constexpr int IDC_TIMEOUT_TEXT = 1576;

inline constexpr int IDD_HANDOFF = 160;
inline constexpr int IDC_HANDOFF_CHANNEL = 1085;
inline constexpr int IDC_HANDOFF_TIMESLOT = 1086;

// The answer a button of the warning dialog gives (kWarnAbort ...), none for
// any other id (Help).
std::optional<int> ExecutionWarningAnswer(int button_id);

class CTestExecutionWarningDlg : public kui::Dialog {
  Q_OBJECT

 public:
  CTestExecutionWarningDlg(const std::string& message, WarningButtons buttons,
                           QWidget* parent = nullptr);
  bool OnInitDialog() override;
  bool OnCommand(int id) override;
  void OnOK() override {}
  // Esc and the close box do not end it: the operator must choose.
  void OnCancel() override {}
  // The button's answer; none when the dialog ended without one (its end
  // value alone cannot tell: Continue and Manual Mode are 1 and 2, as OK
  // and Cancel are).
  std::optional<int> answer() const { return answer_; }

 private:
  WarningButtons buttons_;
  std::optional<int> answer_;
};

class CTestTimeoutDlg : public kui::Dialog {
  Q_OBJECT

 public:
  explicit CTestTimeoutDlg(const std::string& message, QWidget* parent = nullptr);
  // Runs it modally: kTimeoutFaultyMobile or kTimeoutExecutionError.
  int Ask();
};

// The operator prompts by template id: caption and the two lines.
struct UserActionTexts {
  int id;
  const char* caption;
  const char* title;
  const char* prompt;
};
const UserActionTexts* FindUserActionTexts(int template_id);

// The main window's function keys, for the windows that pass their key
// presses on first (true: handled, the key is consumed). Unset: none.
std::function<bool(QKeyEvent*)>& FunctionKeyHook();

class CUserActionDlg : public kui::Dialog {
  Q_OBJECT

 public:
  explicit CUserActionDlg(int template_id, QWidget* parent = nullptr);
  // Only the request closes it.
  void OnOK() override {}
  void OnCancel() override {}

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

class CHandoffDlg : public kui::Dialog {
  Q_OBJECT

 public:
  CHandoffDlg(int channel, int timeslot, int system_type, QWidget* parent = nullptr);
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  int channel() const { return channel_; }
  int timeslot() const { return timeslot_; }

 private:
  int system_type_;
  int channel_;
  int timeslot_;
};

// Requests 72 and 74: the warning and the handoff dialog over the owner
// window, registered for this object's life (the main window keeps one).
class StepDialogViews final : public ExecutionWarningView, public HandoffView {
 public:
  // `owner`: the window that owns the dialogs; `gonogo`: whether the main
  // window is in Go/NoGo mode, which offers fewer buttons.
  StepDialogViews(std::function<QWidget*()> owner, std::function<bool()> gonogo);

  int ExecutionWarning(int text_id, const char* detail, const char* second_line,
                       int kind) override;
  int HandoffPrompt(int* channel, int* timeslot) override;

 private:
  std::function<QWidget*()> owner_;
  std::function<bool()> gonogo_;
  ScopedUiView<ExecutionWarningView> warning_view_{this};
  ScopedUiView<HandoffView> handoff_view_{this};
};

}  // namespace kestrova
