// The main window's side of the request bridge.
#include "main_dlg_requests.h"

#include <QApplication>

#include "gui/results/auto_results_page.h"
#include "core/config/config.h"
#include "core/unit/current_unit.h"
#include "core/bridge/message_box.h"
#include "core/config/settings.h"
#include "gui/run/stabilise_wait_dlg.h"
#include "gui/unit/unit_commands.h"
#include "kui/window_fit.h"

namespace kestrova {

CMainDlg::Requests::Requests(CMainDlg& main)
    : main_(main),
      step_dialogs_(OwnerWindow, [&main] { return main.m_bGoNogoMode != 0; }),
      manager_log_(OwnerWindow),
      manager_backlog_(OwnerWindow),
      tch_settings_(OwnerWindow, AskTchGroupName) {}

void CMainDlg::Requests::BuildHiddenWindows() {
  if (manual_settings_ != nullptr) return;
  mobile_info_ = std::make_unique<CMobileInfoWnd>();
  sms_ = std::make_unique<CSmsWnd>();
  trace_ = std::make_unique<CTraceWnd>();
  manual_settings_ = std::make_unique<CManualSettingsDlg>();
  manual_settings_->SetFunctionKeyHandler([this](QKeyEvent* key) {
    return main_.HandleFunctionKey(key);
  });
}

CMainDlg::Requests::~Requests() {
  delete wait_dlg_.data();
  delete user_action_.data();
}

bool CMainDlg::Requests::PostUiRequest(const UiRequest& request) {
  // The request runs in whatever loop the window thread runs, modal ones
  // included.
  return QMetaObject::invokeMethod(
      &main_, [serial = request.serial] { OnUiRequest(serial); }, Qt::QueuedConnection);
}

void CMainDlg::Requests::ShowBox(UiMessageBoxArgs& args) {
  // Kept for the Help command while the box is open.
  main_.m_msgBoxHelpContext = args.help_id;
  ShowMessageBoxHere(args);
  main_.m_msgBoxHelpContext = 0;
  main_.update();
  if (QWidget* gonogo = main_.gonogo_window()) gonogo->update();
}

void CMainDlg::Requests::SelectView(int which) {
  if (which == 0) main_.ShowManualRxLayout();
  else if (which == 1) main_.ShowManualTxLayout();
  else if (which == 2) main_.ShowView(kTabAutoResults);
}

void CMainDlg::Requests::EnableManualButton() { main_.EnableControl(IDC_MANUAL_MODE, true); }

void CMainDlg::Requests::EnableImeiButton() {
  main_.imei_button_enabled_ = true;
  main_.UpdateCommandStates();
}

void CMainDlg::Requests::SetHistoryBusy(int value) {
  main_.run_control().SetHistoryBusy(value);
  main_.UpdateCommandStates();
}

void CMainDlg::Requests::RefreshView() {
  main_.ShowView(-1);
  main_.ShowView(main_.SelectedTab());
}

void CMainDlg::Requests::FollowView(bool manual_shown) {
  if (manual_settings_ == nullptr) return;
  if (manual_shown) {
    manual_settings_->ReshowIfOpen();
  } else {
    manual_settings_->hide();
  }
}

void CMainDlg::Requests::RecordManualSettingsPosition() {
  if (manual_settings_ == nullptr || !manual_settings_->isVisible()) return;
  const QRect frame = manual_settings_->frameGeometry();
  RecordWindowPosition(&cfg::ManSetWindowPos, frame.x(), frame.y(), manual_settings_->width(),
                       manual_settings_->height());
}

int CMainDlg::Requests::RunNotesCommand() { return TheCurrentUnit().RunNotesCommand(); }

bool CMainDlg::Requests::HistoryReceived(void* history) {
  // Ownership came with the request; a list fetched for a unit that is no
  // longer current is freed there, never shown.
  (void)TheCurrentUnit().OnHistoryReceived(history);
  return true;
}

// --- the stabilise note (75) -------------------------------------------------

QWidget* CMainDlg::Requests::stabilise_wait_dialog() const { return wait_dlg_.data(); }

void CMainDlg::Requests::CloseStabiliseWait() {
  delete wait_dlg_.data();
  main_.setEnabled(true);
  main_.activateWindow();
}

int CMainDlg::Requests::StabiliseWait(int command) {
  if (command == -1) {
    CloseStabiliseWait();
    return 0;
  }
  if (command != 0) return 0;
  if (wait_dlg_.isNull()) {
    main_.setEnabled(false);
    // No parent: a child window would be disabled with the main window.
    wait_dlg_ = new CStabiliseWaitDlg(nullptr);
    wait_dlg_->CreateModeless();
    if (QWidget* owner = OwnerWindow()) {
      wait_dlg_->move(owner->frameGeometry().center() - wait_dlg_->rect().center());
    }
  }
  // The operator's Cancel arrives through the window thread's own events.
  QApplication::processEvents();
  if (!wait_dlg_->cancelled()) return 0;
  CloseStabiliseWait();
  return 1;
}

// --- the operator prompts (70) ----------------------------------------------

QWidget* CMainDlg::Requests::user_action_dialog() const { return user_action_.data(); }

void CMainDlg::Requests::UserAction(int template_id) {
  delete user_action_.data();
  if (template_id < 0) return;
  QWidget* owner = OwnerWindow();
  // Owned by the owner window, so it stays above it. It takes no input, so
  // it may be disabled with the window while the stabilise note holds it.
  user_action_ = new CUserActionDlg(template_id & 0xFFFF, owner);
  user_action_->CreateModeless();
  user_action_->adjustSize();
  if (owner != nullptr) {
    user_action_->move(owner->frameGeometry().center() - user_action_->rect().center());
  }
  // The window thread may block right after this (opening the test set at
  // start-up): both windows are painted before the work begins.
  kui::PaintNow(&main_);
  kui::PaintNow(user_action_);
  if (template_id >= 179 && template_id <= 182) QApplication::beep();
}

// --- CMainDlg --------------------------------------------------------------

QWidget* CMainDlg::stabilise_wait_dialog() const { return requests_->stabilise_wait_dialog(); }

QWidget* CMainDlg::user_action_dialog() const { return requests_->user_action_dialog(); }

}  // namespace kestrova
