// CMainDlg::HandleUiRequest: the window side of the request bridge. Requests
// whose window is not built yet (trace, manual display, popups, the
// dialogs of later modules) are answered with the result that backs out
// (Cancel, Ignore, values unchanged) so that no sender waits or goes on
// with a value nobody entered.
#include <QApplication>

#include "auto_results_page.h"
#include "core/current_unit.h"
#include "core/message_box.h"
#include "core/results_store.h"
#include "core/run_services.h"
#include "core/ui_requests.h"
#include "kui/win_ids.h"
#include "main_dlg.h"
#include "manager_log_dlg.h"
#include "stabilise_wait_dlg.h"
#include "step_dialogs.h"
#include "cdlib.h"

namespace kestrova {

bool CMainDlg::PostUiRequest(const UiRequest& request) {
  // The request runs in whatever loop the window thread runs, modal ones
  // included.
  return QMetaObject::invokeMethod(this, [request] { OnUiRequest(request); },
                                   Qt::QueuedConnection);
}

void CMainDlg::ShowBoxRequest(const UiRequest& request) {
  auto* args = request.block<UiMessageBoxArgs>();
  m_msgBoxHelpContext = args->help_id;
  ShowMessageBoxHere(*args);
  m_msgBoxHelpContext = 0;
  update();
  if (QWidget* gonogo = gonogo_window()) gonogo->update();
}

void CMainDlg::CloseStabiliseWait() {
  delete wait_dlg_.data();
  setEnabled(true);
  activateWindow();
}

void CMainDlg::StabiliseWait(UiStabiliseArgs& args) {
  if (args.command == -1) {
    CloseStabiliseWait();
    args.cancelled = 0;
    return;
  }
  if (args.command != 0) return;
  if (wait_dlg_.isNull()) {
    setEnabled(false);
    // No parent: a child window would be disabled with the main window.
    wait_dlg_ = new CStabiliseWaitDlg(nullptr);
    wait_dlg_->CreateModeless();
    if (QWidget* owner = OwnerWindow()) {
      wait_dlg_->move(owner->frameGeometry().center() - wait_dlg_->rect().center());
    }
  }
  // The operator's Cancel arrives through the window thread's own events.
  QApplication::processEvents();
  if (wait_dlg_->cancelled()) {
    CloseStabiliseWait();
    args.cancelled = 1;
  } else {
    args.cancelled = 0;
  }
}

QWidget* CMainDlg::user_action_dialog() const { return user_action_.data(); }

void CMainDlg::UserAction(int template_id) {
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
  update();
  if (QWidget* gonogo = gonogo_window()) gonogo->update();
  if (template_id >= 179 && template_id <= 182) QApplication::beep();
}

void CMainDlg::ExecutionWarning(UiExecutionWarningArgs& args) {
  const std::string message =
      ExecutionWarningMessage(args.text_id, args.detail, args.second_line);
  CTestExecutionWarningDlg dialog(message, ExecutionWarningButtons(args.kind, m_bGoNogoMode != 0),
                                  OwnerWindow());
  (void)dialog.DoModal();
  // A dialog that ended without an answer aborts: the run never goes on
  // past a failure nobody answered.
  args.result = dialog.answer().value_or(kWarnAbort);
}

void CMainDlg::HandoffPrompt(UiHandoffArgs& args) {
  int system_type = 0;
  GetSystemType(&system_type);
  CHandoffDlg dialog(args.channel, args.timeslot, system_type, OwnerWindow());
  if (dialog.DoModal() == kui::IDOK) {
    args.channel = dialog.channel();
    args.timeslot = dialog.timeslot();
    args.result = 1;
  } else {
    args.result = 0;
  }
}

int CMainDlg::HandleUiRequest(const UiRequest& request) {
  switch (request.code) {
    case UIREQ_SELECT_VIEW:
      if (request.arg == 0) ShowManualRxLayout();
      else if (request.arg == 1) ShowManualTxLayout();
      else if (request.arg == 2) ShowView(kTabAutoResults);
      break;
    case UIREQ_MANUAL_GPRS_STATE:
      MarkManualTabGprs();
      break;
    case UIREQ_STATUS_TEXT:
      SetStatusText(static_cast<int>(request.arg));
      break;
    case UIREQ_RUN_COUNTS: {
      const auto* a = request.block<UiRunCountsArgs>();
      SetRunCounts(a->show, a->tested, a->passed, a->failed);
      break;
    }
    case UIREQ_SET_MOBILE: {
      auto* a = request.block<UiSetMobileArgs>();
      a->result = SetCurrentMobile(a->imei, a->imei_kind, a->keep_last_run);
      break;
    }
    case UIREQ_GET_IMEI: {
      auto* a = request.block<UiGetImeiArgs>();
      a->result = GetCurrentImei(a->buffer, kUiImeiBufferBytes);
      break;
    }
    case UIREQ_SCRIPT_RUNNING:
      SetScriptRunning(static_cast<int>(request.arg));
      break;
    case UIREQ_CONTROL_RUNNING:
      SetControlRunning(static_cast<int>(request.arg));
      break;
    case UIREQ_MANUAL_RUNNING:
      SetManualRunning(static_cast<int>(request.arg));
      break;
    case UIREQ_ENABLE_MANUAL_BUTTON:
      EnableControl(IDC_MANUAL_MODE, true);
      break;
    case UIREQ_ENABLE_IMEI_BUTTON:
      imei_button_enabled_ = true;
      UpdateCommandStates();
      break;
    case UIREQ_SET_HISTORY_BUSY:
      run_control().SetHistoryBusy(static_cast<int>(request.arg));
      auto_results_->SetHistoryBusy(request.arg != 0);
      UpdateCommandStates();
      break;
    case UIREQ_REFRESH_VIEW:
      ShowView(-1);
      ShowView(SelectedTab());
      break;
    case UIREQ_PROTOCOL_STATE: {
      const auto* a = request.block<UiProtocolStateArgs>();
      ShowProtocolState({a->state, a->event, a->detail, a->no_bursts, a->registered,
                         a->digits != nullptr ? a->digits : ""});
      break;
    }
    case UIREQ_MANUAL_ACTION:
      ShowManualAction(static_cast<int>(request.arg));
      break;
    case UIREQ_MESSAGE_BOX:
      ShowBoxRequest(request);
      break;
    case UIREQ_USER_ACTION:
      UserAction(static_cast<int>(request.arg));
      break;
    case UIREQ_EXECUTION_WARNING:
      ExecutionWarning(*request.block<UiExecutionWarningArgs>());
      break;
    case UIREQ_LINK_STATUS:
      SetLinkStatusText(static_cast<int>(request.arg));
      break;
    case UIREQ_HANDOFF_PROMPT:
      HandoffPrompt(*request.block<UiHandoffArgs>());
      break;
    case UIREQ_STABILISE_WAIT:
      StabiliseWait(*request.block<UiStabiliseArgs>());
      break;
    case UIREQ_MANAGER_BACKLOG:
      request.block<UiResultArgs>()->result = 3;  // Ignore
      break;
    case UIREQ_MANAGER_LOG_PROMPT: {
      auto* a = request.block<UiManagerLogArgs>();
      a->result = AskManagerLogChoice(OwnerWindow(), a->imei != nullptr ? *a->imei : std::string());
      break;
    }
    case UIREQ_RUN_NOTES_COMMAND:
      return TheCurrentUnit().RunNotesCommand();
    case UIREQ_RUNS_INSERTED:
      auto_results_->OnRunsInserted(static_cast<int>(request.arg));
      break;
    case UIREQ_RUN_STARTED:
      auto_results_->OnRunStarted(static_cast<int>(request.arg));
      break;
    case UIREQ_RUN_ENDED:
      auto_results_->OnRunEnded(static_cast<int>(request.arg));
      break;
    case UIREQ_RESULT_ADDED: {
      const auto* a = request.block<UiResultAddedArgs>();
      auto_results_->OnResultAdded(a->run, a->result);
      break;
    }
    case UIREQ_RUN_RENAMED:
      auto_results_->OnRunRenamed(static_cast<int>(request.arg));
      break;
    case UIREQ_DO_MODAL: {
      auto* a = request.block<UiDoModalArgs>();
      a->result = a->dialog != nullptr ? a->dialog->DoModal() : kui::IDCANCEL;
      break;
    }
    case UIREQ_IMPORT_JOB_DETAILS:
      request.block<UiImportJobArgs>()->result = kui::IDCANCEL;
      break;
    case UIREQ_SCRIPT_NAME:
      SetScriptName(reinterpret_cast<const char*>(request.arg));
      break;
    case UIREQ_IS_GONOGO:
      request.block<UiResultArgs>()->result = m_bGoNogoMode;
      break;
    case UIREQ_RUN_DISCARDED:
      DiscardLastRun();
      break;
    case UIREQ_HISTORY_RECEIVED:
      // Ownership came with the request; a list fetched for a unit that is
      // no longer current is freed there, never shown.
      (void)TheCurrentUnit().OnHistoryReceived(reinterpret_cast<void*>(request.arg));
      break;
    case UIREQ_GONOGO_CABLE_TABLE:
      request.block<UiCableTableArgs>()->table->clear();
      break;
    default:
      // Trace window, manual display and settings, popups and Go/NoGo
      // window requests: their windows are not built yet, and none of them
      // has a result to give.
      break;
  }
  return 1;
}

}  // namespace kestrova
