// CMainDlg (dialog 102): the main window. It owns the pages, the run
// control and the test-set link, serves the request bridge on the window
// thread (its own requests and the dialogs it owns; the pages serve theirs),
// and has two faces: advanced mode (menus, tabs, repair tree) and Go/NoGo
// mode, in which the Go/NoGo window covers it.
//
// Life: constructed (bridge attached, run control with its events and the
// repair-alarm thread) -> OnInitDialog -> first showing (pages laid out,
// default script, WM_STARTUP_TASKS posted) -> start-up tasks -> in use ->
// OnCancel (the run control's close sequence) -> ended.
#pragma once

#include <QPointer>
#include <QSize>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gui/main/model/command_states.h"
#include "core/unit/current_unit.h"
#include "core/run/run_control.h"
#include "core/bridge/ui_requests.h"
#include "core/results/bridge_results_observer.h"
#include "gui/gonogo/gonogo_host.h"
#include "kui/dialog.h"
#include "gui/main/model/startup_sequence.h"
#include "gui/main/model/status_lines.h"
#include "gui/main/model/testset_link.h"
#include "gui/unit/unit_services.h"

class QAction;
class QKeyEvent;
class QLabel;
class QMenuBar;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QTreeWidget;

namespace kestrova {

class CDetailsDlg;
class CRepairTreeCtrl;
class MainCompletion;
class RepairHooks;
class CHintsWnd;
class CTestResultsDlg;
class CGoNogoDlg;
class CManualDisplays;

inline constexpr int IDD_MAIN = 102;
inline constexpr int IDC_IMEI = 1000;
inline constexpr int IDC_MOBILE_TYPE = 1001;
inline constexpr int IDC_SCRIPT_NAME = 1003;
inline constexpr int IDC_STATUS2 = 1004;
inline constexpr int IDC_REPAIR_TREE = 1005;
inline constexpr int IDC_ENTER_IMEI = 1019;
inline constexpr int IDC_TABS = 1022;
inline constexpr int IDC_DONE = 1024;
inline constexpr int IDC_PAGE_FRAME = 1030;
inline constexpr int IDC_STATUS1 = 1032;
inline constexpr int IDC_RUN_SCRIPT = 1071;
inline constexpr int IDC_MANUAL_MODE = 1125;
inline constexpr int IDC_LINK_STATUS = 1415;

// Tab indexes.
inline constexpr int kTabDetails = 0;
inline constexpr int kTabAutoResults = 1;
inline constexpr int kTabManual = 2;

// The window that owns every dialog and message box (TheMainWindows()): the
// main window in advanced mode, the Go/NoGo window in Go/NoGo mode.
QWidget* OwnerWindow();

class CMainDlg : public kui::Dialog,
                 public RunControlWindow,
                 public CurrentUnitView,
                 public GoNogoHost,
                 private StartupTaskActions {
  Q_OBJECT

 public:
  // `link`: the test-set connection (nullptr: the core's session).
  explicit CMainDlg(TestSetLink* link = nullptr, QWidget* parent = nullptr);
  ~CMainDlg() override;

  // Set by the application object from the command line.
  int m_bConnectAtStart = 1;
  int m_bGoNogoMode = 0;
  int m_bTxLayout = 1;
  int m_firstShowState = -1;
  int m_msgBoxHelpContext = 0;

  bool OnInitDialog() override;
  void OnOK() override {}  // Enter does not close the window
  void OnCancel() override;
  using kui::Dialog::EndDialog;

  // --- RunControlWindow ---
  bool AskExitQuestion(bool run_active) override;
  void SaveWindowPositions() override;
  void EndDialog() override { kui::Dialog::EndDialog(kui::IDCANCEL); }
  void PostClose() override;
  void UpdateCommandStates() override;
  bool ManualButtonEnabled() override;
  void DisableRunButtons() override;
  void LoadScriptCommand() override { OnLoadScript(); }
  void PrepareControlRun(int new_run) override;

  // --- GoNogoHost (its commands are among those below) ---
  bool InGoNogoMode() const override { return m_bGoNogoMode != 0; }
  QWidget* DialogOwner() const override { return OwnerWindow(); }

  // The stabilise note of request 75 while it is open (tests).
  QWidget* stabilise_wait_dialog() const;
  // The operator prompt of request 70 while it is shown (tests).
  QWidget* user_action_dialog() const;

  // The function keys (F4 to F12, Esc, with their modifiers): true when the
  // key was handled and is to be consumed.
  bool HandleFunctionKey(QKeyEvent* event) override;

  // --- commands (each checks its own guard) ---
  void OnRunScript();
  void OnContinueScript();
  void OnAbortScript();
  void OnRunControlScripts();
  void OnManualMode();
  void OnExitManualMode();
  void OnRunScriptButton();
  void OnManualModeButton();
  void OnNewScript();
  void OnLoadScript();
  void OnSaveScript(bool save_as);
  void OnInitialiseTestSet();
  void OnHaltCommunications();
  void OnUseSimulatedTestSet();
  // The Go/NoGo window's action button in its ready and testing states:
  // stops an active run, else starts the control scripts.
  void StartOrAbortControlScripts() override;
  // Runs the handler of `id` without the main menu's rule (the Go/NoGo
  // window has checked its own).
  void RunCommandHandler(int id) override;
  // The unit, its runs and its repair data are dropped.
  void ClearUnit() override;

  // --- layout and state ---
  void ShowView(int index);
  int SelectedTab() const;
  void ShowManualRxLayout();
  void ShowManualTxLayout();
  void AddManualTab();
  void RemoveManualTab();
  // Request 24: the Manual Display tab is marked " [GPRS]".
  void MarkManualTabGprs();
  bool ManualTabPresent() const { return manual_tab_present_; }
  void EnterGoNogoMode();
  void EnterAdvancedMode() override;
  void SetStatusText(int string_id);
  void SetRunCounts(int show, int tested, int passed, int failed);
  void ShowProtocolState(const ProtocolStateReport& report);
  void ShowManualAction(int action);
  void UpdateTitle(const std::string& imei);
  void SetLinkStatusText(int string_id);
  void SetScriptName(const char* path);
  // The current unit (TheCurrentUnit() decides, this window shows it).
  int SetCurrentMobile(const char* text, int imei_kind, int keep_last_run);
  int GetCurrentImei(char* buffer, size_t size) const;
  // The type line: manufacturer, " (type)" when known, else "(Unknown)".
  void ShowMobileType();

  // --- unit commands (each checks its own rule) ---
  void OnEnterImei();
  void OnSelectMobileType();
  // Reload Repair Configuration Files (25813): refused while a run, manual
  // mode, a history fetch or entered repair data would see it change.
  void OnReloadRepairConfig();
  void OnSetAdvancedPassword();

  // --- CurrentUnitView ---
  bool RepairDataPresent() override;
  void DiscardLastRun() override;
  void UnitStarted(const std::string& formatted, const std::string& digits, bool had_unit,
                   bool keep_last_run) override;
  void UnitRewritten(const std::string& formatted) override;
  void ShowUnit(const std::string& formatted) override;
  void UnitCleared(bool keep_last_run) override;
  bool TakeHistory(void* history) override;
  void StartHistory(const std::string& digits) override;

  CTestResultsDlg& auto_results_page() const { return *auto_results_; }
  CRepairTreeCtrl& repair_tree() const { return *repair_tree_; }
  MainCompletion& completion() const { return *completion_; }
  // Done (F4, button 1024) with the dialog; request 104 without it.
  void CompleteUnit(int with_dialog);
  CDetailsDlg& details_page() const { return *details_; }
  // What the unit dialogs and pages reach the later subsystems through;
  // set it before the window shows them.
  UnitServices& unit_services() { return unit_services_; }

  // The state the enabling rules read.
  CommandInputs CurrentInputs() const override;
  QAction* MenuAction(int id) const;
  // Runs a menu command when its rule holds at this moment.
  void OnMenuCommand(int id);
  // A handler for a menu command that a later module carries out.
  void SetMenuHandler(int id, std::function<void()> handler);

  RunControl& run_control() { return *run_control_; }
  CManualDisplays& manual_displays() {
    BuildHiddenWindows();
    return *manual_displays_;
  }
  // The manual displays, the Go/NoGo window's pictures and the popups of
  // the request bridge: built after the window is first on the screen (or
  // when one is wanted earlier), so the window comes up sooner.
  void BuildHiddenWindows();
  TestSetLink& test_set_link() { return *link_; }
  CHintsWnd* hints_window() { return hints_wnd_; }
  QWidget* gonogo_window() const;
  CGoNogoDlg& gonogo() const { return *gonogo_; }
  bool StartupTasksDone() const { return startup_tasks_done_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // --- StartupTaskActions ---
  void GetOperatorName() override;
  void UpdateTitle() override { UpdateTitle(imei_text_); }
  void LoadCustomerLibrary() override;
  void OpenTestSet() override;
  bool StartupPasswordWanted() override;
  bool AskStartupPassword() override;
  void SetGoNogoFlag() override { m_bGoNogoMode = 1; }
  void LoadRepairConfig() override;
  void Repaint() override;

  void BuildControls();
  void BuildMenu();
  void OnFirstShow();
  void OnStartupTasks();
  // Moves the window to its saved position when that is usable, kept
  // whole on the screen; false when there is none.
  bool PlaceSavedPosition();
  // Keeps the window whole on the screen after it grew.
  void KeepPlaceAfterGrowing();
  void UseAdvancedSizeLimits();
  // Hides or shows again what the Go/NoGo window covers.
  void ShowAdvancedFace(bool shown);
  void SetScriptRunning(int flag);
  void SetControlRunning(int flag);
  void SetManualRunning(int flag);
  void ShowStatusLines();
  QString ManualTabTitle() const;
  void InstallCoreHooks();
  void RemoveCoreHooks();
  void WireCommands();
  void WireRepairTree();
  // LoadUnit with keep-mode for the current unit (none without one).
  void ReloadRepairTree();
  friend class MainCompletion;

  // Before the pages, which keep a reference.
  UnitServices unit_services_;
  std::unique_ptr<RepairHooks> repair_hooks_;  // fills unit_services_ and the core's hooks
  CHintsWnd* hints_wnd_ = nullptr;             // a child top-level window, hidden at first
  std::unique_ptr<TestSetLink> own_link_;
  TestSetLink* link_ = nullptr;
  std::unique_ptr<RunControl> run_control_;
  std::map<int, QAction*> actions_;
  std::map<int, std::function<void()>> menu_handlers_;
  QMenuBar* menu_bar_ = nullptr;
  QTabBar* tabs_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  CRepairTreeCtrl* repair_tree_ = nullptr;
  std::unique_ptr<MainCompletion> completion_;
  CDetailsDlg* details_ = nullptr;
  CTestResultsDlg* auto_results_ = nullptr;
  CManualDisplays* manual_displays_ = nullptr;  // the Manual Display page
  CGoNogoDlg* gonogo_ = nullptr;
  // The window side of the request bridge (main_dlg_requests.cpp): this
  // window's view and the dialogs it owns.
  class Requests;
  std::unique_ptr<Requests> requests_;
  BridgeResultsObserver results_observer_;
  StatusLineModel status_;
  std::string imei_text_;
  bool manual_tab_present_ = false;
  bool imei_button_enabled_ = true;
  bool startup_tasks_done_ = false;
  bool placed_as_first_window_ = false;  // no saved position: placed by the first-window rule
  QSize advanced_size_;       // what shows the contents: the smallest advanced size
  QSize advanced_last_size_;  // the advanced size before Go/NoGo mode
  QSize gonogo_size_;
  std::vector<QPointer<QWidget>> hidden_face_;  // hidden for Go/NoGo mode
  QPointer<QWidget> advanced_focus_;            // its focus then, given back after
};

}  // namespace kestrova
