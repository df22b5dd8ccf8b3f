// The main window's side of the request bridge: it posts requests into the
// window thread's event loop (WM_UIREQUEST), shows the program's message
// boxes, serves the main window's own requests (MainWindowView) and keeps
// the dialogs the main window owns: the operator prompts (70), the
// stabilise note (75), the step dialogs (72, 74) and the manager
// data-logging questions (76, 77). The pages serve their own requests.
#pragma once

#include <QPointer>
#include <memory>

#include "core/bridge/ui_bridge.h"
#include "core/bridge/ui_view_registry.h"
#include "core/bridge/ui_views.h"
#include "main_dlg.h"
#include "gui/repair/manager_backlog_dlg.h"
#include "gui/repair/manager_log_dlg.h"
#include "manual/manual_mode_state.h"
#include "manual/settings/manual_settings_dlg.h"
#include "manual/mobile_info/mobile_info_wnd.h"
#include "manual/tch/tch_stored_settings_dlg.h"
#include "manual/trace/trace_wnd.h"
#include "gui/run/step_dialogs.h"

namespace kestrova {

class CStabiliseWaitDlg;

class CMainDlg::Requests final : public UiWindow, public MessageBoxView, public MainWindowView {
 public:
  explicit Requests(CMainDlg& main);
  ~Requests() override;

  // --- UiWindow ---
  bool PostUiRequest(const UiRequest& request) override;

  // --- MessageBoxView ---
  void ShowBox(UiMessageBoxArgs& args) override;

  // --- MainWindowView ---
  void SelectView(int which) override;
  void MarkManualTabGprs() override { main_.MarkManualTabGprs(); }
  void SetStatusText(int string_id) override { main_.SetStatusText(string_id); }
  void SetRunCounts(int show, int tested, int passed, int failed) override {
    main_.SetRunCounts(show, tested, passed, failed);
  }
  int SetCurrentMobile(const char* text, int imei_kind, int keep_last_run) override {
    return main_.SetCurrentMobile(text, imei_kind, keep_last_run);
  }
  int GetCurrentImei(char* buffer, size_t size) override {
    return main_.GetCurrentImei(buffer, size);
  }
  void SetScriptRunning(int flag) override { main_.SetScriptRunning(flag); }
  void SetControlRunning(int flag) override { main_.SetControlRunning(flag); }
  void SetManualRunning(int flag) override { main_.SetManualRunning(flag); }
  void EnableManualButton() override;
  void EnableImeiButton() override;
  void SetHistoryBusy(int value) override;
  void RefreshView() override;
  void ShowProtocolState(const ProtocolStateReport& report) override {
    // A call's line names its speech mode, which the manual loop keeps.
    main_.status_.SetTchMode(GetWord(ManualState().tchMode));
    main_.ShowProtocolState(report);
  }
  void ShowManualAction(int action) override { main_.ShowManualAction(action); }
  int RunNotesCommand() override;
  void UserAction(int dialog_id) override;
  void SetLinkStatusText(int string_id) override { main_.SetLinkStatusText(string_id); }
  int StabiliseWait(int command) override;
  bool HistoryReceived(void* history) override;
  void SetScriptName(const char* path) override { main_.SetScriptName(path); }
  int IsGoNogoMode() override { return main_.m_bGoNogoMode; }

  // The page shown changed: the Manual Mode Settings window goes with the
  // manual display (hidden, and shown again when it was open).
  void FollowView(bool manual_shown);
  // Its position into cfg::ManSetWindowPos while it is on screen.
  void RecordManualSettingsPosition();
  CManualSettingsDlg& manual_settings() {
    BuildHiddenWindows();
    return *manual_settings_;
  }
  // The popups below, each registering its view; until then their requests
  // get the absent answer (no run can start before the window is shown).
  void BuildHiddenWindows();

  QWidget* stabilise_wait_dialog() const;
  QWidget* user_action_dialog() const;

 private:
  void CloseStabiliseWait();

  CMainDlg& main_;
  QPointer<CStabiliseWaitDlg> wait_dlg_;
  QPointer<CUserActionDlg> user_action_;
  StepDialogViews step_dialogs_;
  ManagerLogPrompt manager_log_;
  ManagerBacklogPrompt manager_backlog_;
  ScopedUiView<MessageBoxView> box_view_{this};
  ScopedUiView<MainWindowView> main_view_{this};
  // Requests 65 and 67 reach these through their own views.
  std::unique_ptr<CMobileInfoWnd> mobile_info_;
  std::unique_ptr<CSmsWnd> sms_;
  // Requests 10-12: created hidden, shown by the loop's trace kind.
  std::unique_ptr<CTraceWnd> trace_;
  // Requests 22, 23, 61, 62, 92 (its part), 121 and 122; 91.
  std::unique_ptr<CManualSettingsDlg> manual_settings_;
  TchSettingsDialogRunner tch_settings_;
};

}  // namespace kestrova
