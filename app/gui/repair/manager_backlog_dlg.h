// Kestrova-Manager Data Logging (dialog 251): the manager spool sender asks
// through the request bridge what to do with the units still waiting in
// the spool file. Only its four buttons end it; Enter and Esc do nothing.
#pragma once

#include <functional>

#include "core/bridge/ui_view_registry.h"
#include "core/bridge/ui_views.h"
#include "kui/dialog.h"

namespace kestrova {

inline constexpr int IDD_MANAGER_BACKLOG = 251;
inline constexpr int IDC_BACKLOG_LOG_ALL = 1503;
inline constexpr int IDC_BACKLOG_PROMPT = 1423;
inline constexpr int IDC_BACKLOG_SKIP_ALL = 1504;
inline constexpr int IDC_BACKLOG_IGNORE = 1505;

// The answers, as the spool sender numbers them.
enum ManagerBacklogChoice : int {
  kBacklogAnswerLogAll = 0,
  kBacklogAnswerPrompt = 1,
  kBacklogAnswerSkipAll = 2,
  kBacklogAnswerIgnore = 3,
};

class CManagerBacklogDlg : public kui::Dialog {
  Q_OBJECT

 public:
  explicit CManagerBacklogDlg(QWidget* parent = nullptr);

  // The button pressed; -1 while none was.
  int choice() const { return choice_; }

  void OnOK() override {}
  void OnCancel() override {}

 private:
  int choice_ = -1;
};

// Request 76: the dialog over `owner`; 0 to 3. A dialog that ends without
// a button (the close box, its owner going away at shutdown) answers
// Ignore, so no waiting unit is dropped unasked.
int AskManagerBacklogChoice(QWidget* owner);

// The window side of request 76, registered for this object's life (the
// main window keeps one).
class ManagerBacklogPrompt final : public ManagerBacklogView {
 public:
  explicit ManagerBacklogPrompt(std::function<QWidget*()> owner) : owner_(std::move(owner)) {}
  int AskBacklogChoice() override { return AskManagerBacklogChoice(owner_()); }

 private:
  std::function<QWidget*()> owner_;
  ScopedUiView<ManagerBacklogView> view_{this};
};

}  // namespace kestrova
