// The main window's commands: the menu items and buttons whose work the run
// control, the test-set connection and the script files carry out, the
// function keys, and the hooks through which the core reaches the window's
// dialogs (file dialogs, the timeout and cable gain dialogs).
#include <QFileDialog>
#include <QKeyEvent>
#include <QTreeWidget>

#include "authoring/wizard/script_wizard_sheet.h"
#include "authoring/settings/settings_sheet.h"
#include "authoring/settings/settings_steps.h"
#include "authoring/sysconfig/system_config_sheet.h"
#include "gui/results/auto_results_page.h"
#include "gui/run/cable_gain_dlg.h"
#include "cdlib.h"
#include "core/config/config.h"
#include "core/bridge/core_strings.h"
#include "core/run/current_script.h"
#include "core/unit/current_unit.h"
#include "core/bridge/message_box.h"
#include "core/results/results_store.h"
#include "core/config/run_services.h"
#include "core/run/script_engine.h"
#include "core/config/services.h"
#include "core/config/settings.h"
#include "core/run/step_failure.h"
#include "gui/results/details_page.h"
#include "gui/gonogo/gonogo_dlg.h"
#include "gui/results/hints_wnd.h"
#include "main_dlg.h"
#include "gui/repair/repair_tree_ctrl.h"
#include "manual/manual_loop.h"
#include "manual/manual_mode_state.h"
#include "gui/service/password_dlg.h"
#include "gui/main/repair_hooks.h"
#include "gui/service/service_windows.h"
#include "gui/run/step_dialogs.h"
#include "gui/unit/unit_commands.h"
#include "repair/printing/report_print.h"

namespace kestrova {

namespace {

// The core's file dialog request as a Qt file dialog over the owner window.
bool RunFileDialog(const FileDialogRequest& request, std::string* path) {
  // The dialog opens on request.initial_dir under request.title, parented to the owner window;
  // exec() below keeps it modal over that window until the operator closes it.
  QFileDialog dialog(OwnerWindow(), QString::fromStdString(request.title),
                     QString::fromStdString(request.initial_dir));
  QStringList filters;
  // Each filter pair becomes one Qt filter "name (patterns)"; for example, a name of Scripts with
  // the pattern "*.a;*.b" becomes "Scripts (*.a *.b)".
  for (const auto& [name, pattern] : request.filters) {
    // Patterns are listed with ';', Qt separates them with blanks.
    filters << QString::fromStdString(name) + " (" +
                   QString::fromStdString(pattern).replace(';', ' ') + ")";
  }
  dialog.setNameFilters(filters);
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // A save, or an open that does not insist on an existing file, accepts any typed name; only an
  // open with must_exist limits the choice to files that are already there.
  dialog.setFileMode(request.save || !request.must_exist ? QFileDialog::AnyFile
                                                         : QFileDialog::ExistingFile);
  if (!request.default_ext.empty()) dialog.setDefaultSuffix(QString::fromStdString(request.default_ext));
  if (!request.file.empty()) dialog.selectFile(QString::fromStdString(request.file));
  // Qt's own overwrite question is switched off unless the request asks for the prompt.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwrite_prompt);
  // A cancelled dialog, or one with nothing selected, returns false and leaves *path untouched;
  // otherwise the first selected file is written to *path.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  *path = dialog.selectedFiles().front().toStdString();
  return true;
}

}  // namespace

// Fills the core's global hook slots with lambdas that mostly capture this; RemoveCoreHooks
// empties most of them again, and a slot still set after the window is gone would call into a
// destroyed object.
void CMainDlg::InstallCoreHooks() {
  Services().ask_user_name = [] { return AskUserName(OwnerWindow()); };
  // The run store keeps a pointer to the member results_observer_ until RemoveCoreHooks sets it
  // back to null.
  TestRuns().SetObserver(&results_observer_);
  InstallScriptEngine();
  InstallSettingsFileBuilder();
  InstallScriptWizard(this);
  ScriptServices().file_dialog = RunFileDialog;
  TestTimeoutDialogHook() = [](const std::string& message) {
    CTestTimeoutDlg dialog(message, OwnerWindow());
    return dialog.Ask();
  };
  // The function OwnerWindow itself is passed rather than its current result, so each cable gain
  // dialog looks up its parent when it opens.
  InstallCableGainDialogs(OwnerWindow);
  FunctionKeyHook() = [this](QKeyEvent* event) { return HandleFunctionKey(event); };
  // Request 80's lists are DatalogLists made with new.
  RunHooks().free_history = [](void* history) { delete static_cast<DatalogList*>(history); };
  // The job import of a new unit: the history thread fetches, the page's
  // state changes on this thread, and only while that unit is current.
  RunHooks().import_job_details = [this](const std::string& imei, bool typed_in) {
    ImportJobDetailsFromWorker(unit_services_, imei, typed_in);
  };
  unit_services_.run_notes_command = [] { (void)TheCurrentUnit().RunNotesCommand(); };
  unit_services_.print_run_report = [](const RunRecord& run, int ask_printer, int progress) {
    (void)PrintRunReport(run, ask_printer != 0, progress != 0);
  };
  repair_hooks_ = std::make_unique<RepairHooks>(unit_services_);
  // The hints window is created only on the first install; a later call keeps the existing one.
  // Its callback refreshes the command states.
  if (hints_wnd_ == nullptr) hints_wnd_ = new CHintsWnd([this] { UpdateCommandStates(); }, this);
  repair_hooks_->show_hints_window = [this](HintList hints, RunChain failures,
                                            const std::string& imei_text,
                                            const std::string& row_text) {
    // ShowHints takes the failures first and the hints second, the reverse of this hook's
    // parameters; the hook reports true every time.
    hints_wnd_->ShowHints(std::move(failures), std::move(hints), imei_text, row_text);
    return true;
  };
  // Hiding the hints means showing a null failure chain with no hints and empty IMEI and row
  // texts.
  unit_services_.hide_hints = [this] { hints_wnd_->ShowHints(nullptr, {}, "", ""); };
  InstallManualStateHooks();
  InstallServiceWindowHooks(this, [this] { UpdateCommandStates(); });
  InstallManualModeLoop();
  // An accepted sheet sets the port up again through the window's link.
  AppHooks().system_configuration_sheet = [this] {
    TestSetApplyHooks hooks;
    // The result of Reconfigure is discarded; the sheet only asks for the port to be set up again.
    hooks.reconfigure_port = [this] { (void)link_->Reconfigure(); };
    (void)RunSystemConfiguration(OwnerWindow(), TheGuiStartup().customer_library_loaded != 0, std::move(hooks));
  };
  // The Initial sheet stays available during a run; its list refill then
  // keeps off the test set, which the run's thread is using.
  AppHooks().initial_settings_sheet = [this] {
    // run_control_ is read when the sheet opens, not when the hook is installed, so the run state
    // passed is the one current at that moment.
    const RunControl& run = *run_control_;
    (void)RunInitialSettings(OwnerWindow(), run.RunActive() || run.ManualRunning());
  };
  AppHooks().current_settings_sheet = [] { (void)RunCurrentSettings(OwnerWindow()); };
}

// Undoes InstallCoreHooks: each slot is reset to null or to an empty value, and the observer
// pointer is cleared, so the core cannot call back into this window.
void CMainDlg::RemoveCoreHooks() {
  Services().ask_user_name = nullptr;
  TestRuns().SetObserver(nullptr);
  ScriptServices().file_dialog = nullptr;
  ScriptServices().build_settings_steps = nullptr;
  ScriptServices().run_script_wizard = nullptr;
  TestTimeoutDialogHook() = nullptr;
  LookupDialogHooks() = LookupDialogs{};
  FunctionKeyHook() = nullptr;
  RunHooks().free_history = nullptr;
  RunHooks().import_job_details = nullptr;
  // Destroying repair_hooks_ also drops the show_hints_window lambda that was installed on it.
  repair_hooks_.reset();
  unit_services_.hide_hints = nullptr;
  unit_services_.print_run_report = nullptr;
  RunHooks().reset_manual_state = nullptr;
  RemoveServiceWindowHooks();
  RunHooks().manual_mode_loop = nullptr;
  AppHooks().system_configuration_sheet = nullptr;
  AppHooks().initial_settings_sheet = nullptr;
  AppHooks().current_settings_sheet = nullptr;
}

// Maps menu ids to handlers in menu_handlers_; RunCommandHandler and HandleFunctionKey look them
// up there, so an id with no entry does nothing. Handlers without a this capture call free
// functions.
void CMainDlg::WireCommands() {
  menu_handlers_[ID_RUN_SCRIPT] = [this] { OnRunScript(); };
  menu_handlers_[ID_CONTINUE_SCRIPT] = [this] { OnContinueScript(); };
  menu_handlers_[ID_ABORT_SCRIPT] = [this] { OnAbortScript(); };
  menu_handlers_[ID_RUN_CONTROL_SCRIPTS] = [this] { OnRunControlScripts(); };
  menu_handlers_[ID_MANUAL_MODE] = [this] { OnManualMode(); };
  menu_handlers_[ID_EXIT_MANUAL_MODE] = [this] { OnExitManualMode(); };
  menu_handlers_[ID_NEW_SCRIPT] = [this] { OnNewScript(); };
  menu_handlers_[ID_LOAD_SCRIPT] = [this] { OnLoadScript(); };
  menu_handlers_[ID_SAVE_SCRIPT] = [this] { OnSaveScript(false); };
  menu_handlers_[ID_SAVE_SCRIPT_AS] = [this] { OnSaveScript(true); };
  menu_handlers_[ID_ENTER_IMEI] = [this] { OnEnterImei(); };
  menu_handlers_[ID_SELECT_MOBILE_TYPE] = [this] { OnSelectMobileType(); };
  menu_handlers_[ID_RELOAD_REPAIR_CONFIG] = [this] { OnReloadRepairConfig(); };
  menu_handlers_[ID_SET_ADVANCED_PASSWORD] = [this] { OnSetAdvancedPassword(); };
  menu_handlers_[ID_LOAD_SETTINGS_FILE] = [] { ChooseAndLoadSettingsFile(); };
  menu_handlers_[ID_SAVE_SETTINGS_FILE] = [] { SaveSettingsFile(); };
  menu_handlers_[ID_INITIALISE_TEST_SET] = [this] { OnInitialiseTestSet(); };
  menu_handlers_[ID_HALT_COMMUNICATIONS] = [this] { OnHaltCommunications(); };
  menu_handlers_[ID_USE_SIMULATED_TESTSET] = [this] { OnUseSimulatedTestSet(); };
  menu_handlers_[ID_CLEAR_ALL_RESULTS] = [this] {
    // "Are you sure you wish to clear all data for this mobile ?"
    if (ShowMessage(27462, kStrKestrova, kMbYesNo | kMbIconExclamation | kMbDefButton2, 0) ==
        kIdYes) {
      ClearUnit();
    }
  };
  // The sheet and dialog open only on an open test set; opening reports
  // its own failure.
  menu_handlers_[ID_CURRENT_SETTINGS] = [this] {
    // When the settings sheet hook is empty, nothing opens, but the command states are still
    // refreshed.
    if (link_->Open(false, true) && AppHooks().current_settings_sheet) {
      AppHooks().current_settings_sheet();
    }
    UpdateCommandStates();
  };
  menu_handlers_[ID_INITIAL_SETTINGS] = [this] {
    if (AppHooks().initial_settings_sheet) AppHooks().initial_settings_sheet();
    UpdateCommandStates();
  };
  menu_handlers_[ID_SHOW_HINTS] = [this] {
    if (hints_wnd_ != nullptr) hints_wnd_->Restore();
  };
  menu_handlers_[ID_TEST_SET_INFORMATION] = [this] {
    // Works like Current settings: it needs the test set open and a hook that is set. Unlike that
    // command, it does not refresh the command states itself.
    if (link_->Open(false, true) && AppHooks().test_set_information) {
      AppHooks().test_set_information();
    }
  };
  // Only an accepted sheet touches the link (its Test set page does);
  // whatever the result, the settings may have changed what is enabled.
  menu_handlers_[ID_SYSTEM_CONFIGURATION] = [this] {
    if (AppHooks().system_configuration_sheet) AppHooks().system_configuration_sheet();
    // The go/no-go view is told about the configuration whether or not the sheet was present or
    // accepted.
    gonogo_->OnConfigurationChanged();
    UpdateCommandStates();
  };
}

// --- run commands ----------------------------------------------------------

void CMainDlg::OnRunScript() {
  // Does nothing while a run is active. Otherwise the manual run is ended first, and if manual
  // mode still reports that it is running, it is told to stop before the automatic test starts.
  RunControl& run = *run_control_;
  if (run.RunActive()) return;
  run.EndManualRun();
  if (run.ManualRunning()) run.SignalStop();
  run.StartAutoTest(1);
  UpdateCommandStates();
}

void CMainDlg::OnContinueScript() {
  (void)run_control_->ContinueScript();
  UpdateCommandStates();
}

// Acts only while a run is active: it ends the manual run and signals stop. The command states are
// not refreshed here; when the call comes from the menu, RunCommandHandler refreshes them
// afterwards.
void CMainDlg::OnAbortScript() {
  RunControl& run = *run_control_;
  if (!run.RunActive()) return;
  run.EndManualRun();
  run.SignalStop();
}

// The same guard and order as OnRunScript, but starting the control scripts instead of the
// automatic test.
void CMainDlg::OnRunControlScripts() {
  RunControl& run = *run_control_;
  if (run.RunActive()) return;
  run.EndManualRun();
  if (run.ManualRunning()) run.SignalStop();
  run.StartControlScripts(1);
  UpdateCommandStates();
}

// Toggles the control scripts: a run that is active is told to stop, otherwise they start.
// EndManualRun comes before the check, so even a stop ends the manual run.
void CMainDlg::StartOrAbortControlScripts() {
  RunControl& run = *run_control_;
  run.EndManualRun();
  if (run.RunActive()) {
    run.SignalStop();
    return;
  }
  if (run.ManualRunning()) run.SignalStop();
  run.StartControlScripts(1);
  UpdateCommandStates();
}

// Clears the go/no-go script and type texts and shows the testing state; a new run (new_run
// nonzero) in go/no-go mode also drops the current mobile.
void CMainDlg::PrepareControlRun(int new_run) {
  gonogo_->SetScriptText(QString());
  gonogo_->SetTypeText(QString());
  gonogo_->SetGoNogoState(kGoNogoTesting);
  if (new_run != 0 && m_bGoNogoMode != 0) SetCurrentMobile(nullptr, 0, 0);
  UpdateCommandStates();
}

// The command states are refreshed even when the id has no entry or its handler is empty.
void CMainDlg::RunCommandHandler(int id) {
  auto it = menu_handlers_.find(id);
  if (it != menu_handlers_.end() && it->second) it->second();
  UpdateCommandStates();
}

// Does nothing while manual mode is already running; StartManualMode's result is discarded.
void CMainDlg::OnManualMode() {
  RunControl& run = *run_control_;
  if (run.ManualRunning()) return;
  run.EndManualRun();
  (void)run.StartManualMode();
  UpdateCommandStates();
}

// Acts only while manual mode is running: it ends the manual run and signals stop, with no state
// refresh here.
void CMainDlg::OnExitManualMode() {
  RunControl& run = *run_control_;
  if (!run.ManualRunning()) return;
  run.EndManualRun();
  run.SignalStop();
}

// The button toggles: with a run active it stops it, whereas the menu's OnRunScript returns
// without acting in that case.
void CMainDlg::OnRunScriptButton() {
  RunControl& run = *run_control_;
  run.EndManualRun();
  if (run.RunActive()) {
    run.SignalStop();
    return;
  }
  if (run.ManualRunning()) run.SignalStop();
  run.StartAutoTest(1);
  UpdateCommandStates();
}

// Toggles manual mode: it stops manual mode when it is running and starts it otherwise, then
// refreshes the states.
void CMainDlg::OnManualModeButton() {
  RunControl& run = *run_control_;
  run.EndManualRun();
  if (run.ManualRunning()) {
    run.SignalStop();
  } else {
    (void)run.StartManualMode();
  }
  UpdateCommandStates();
}

// --- script files ----------------------------------------------------------

void CMainDlg::OnNewScript() {
  // A wizard result of 1 replaces the script, shown without a file name. Any other result keeps
  // the old name unless the script has no steps left, and then the name is cleared too. Both
  // branches end the manual run.
  if (NewScriptWizard() == 1) {
    run_control_->EndManualRun();
    SetScriptName(nullptr);  // "(Script Wizard)"
  } else if (TheScript().steps.empty()) {
    run_control_->EndManualRun();
    SetScriptName(nullptr);
  }
  UpdateCommandStates();
}

void CMainDlg::OnLoadScript() {
  // A result of 1 shows the loaded script's path as its name. A failed load that leaves no steps
  // clears the name, as in OnNewScript.
  if (LoadScriptFile(std::nullopt) == 1) {
    run_control_->EndManualRun();
    SetScriptName(TheScript().path.c_str());
  } else if (TheScript().steps.empty()) {
    run_control_->EndManualRun();
    SetScriptName(nullptr);
  }
  UpdateCommandStates();
}

void CMainDlg::OnSaveScript(bool save_as) {
  // save_as picks SaveScriptAs; the shown name is updated only when the save returns 1, so it
  // follows a new path after Save As.
  if ((save_as ? SaveScriptAs() : SaveScript()) == 1) SetScriptName(TheScript().path.c_str());
}

// --- the unit ------------------------------------------------------------

void CMainDlg::OnEnterImei() {
  // The button and the menu item share the rule; either may arrive after
  // a run has started.
  if (!MainCommandEnabled(ID_ENTER_IMEI, CurrentInputs())) return;
  // No digits means the IMEI dialog produced nothing, and the unit stays as it was.
  const std::optional<std::string> digits = AskImei(OwnerWindow(), unit_services_);
  if (!digits) return;
  // The dialog flag is set to 1 before SetCurrentMobile and put back to 0 only when that call
  // returns 0, so it stays 1 after an IMEI that was accepted.
  run_control_->SetImeiFromDialog(1);
  if (SetCurrentMobile(digits->c_str(), -1, 0) == 0) run_control_->SetImeiFromDialog(0);
}

void CMainDlg::OnSelectMobileType() {
  if (!MainCommandEnabled(ID_SELECT_MOBILE_TYPE, CurrentInputs())) return;
  CurrentUnit& unit = TheCurrentUnit();
  // The reference counts as writable only when the hook is set and it returns true.
  const bool writable = unit_services_.is_imei_ref_writable && unit_services_.is_imei_ref_writable();
  const std::optional<MobileTypeChoice> choice = AskMobileType(
      OwnerWindow(), unit_services_, unit.imei_text(), unit.manufacturer(), unit.type(), writable);
  if (!choice) return;
  unit.SetManufacturerType(choice->manufacturer, choice->type);
  // The mobile type is shown only when an IMEI is present; the repair tree is reloaded either way,
  // since the maker may have changed.
  if (!unit.imei_text().empty()) ShowMobileType();
  ReloadRepairTree();
  // The reference is appended only when the choice asks for it and the hook is installed.
  if (choice->append_reference && unit_services_.append_imei_ref) {
    unit_services_.append_imei_ref(choice->type_approval_code, choice->manufacturer, choice->type);
  }
  UpdateCommandStates();
}

void CMainDlg::OnReloadRepairConfig() {
  if (!MainCommandEnabled(ID_RELOAD_REPAIR_CONFIG, CurrentInputs())) return;
  // The tree borrows the configuration's sections: it lets go of them
  // before they are freed.
  repair_tree_->LoadUnit(nullptr, true);
  // Both hooks are optional; with neither set, the tree is left empty.
  if (AppHooks().free_repair_config) AppHooks().free_repair_config();
  if (AppHooks().load_repair_config) AppHooks().load_repair_config();
  CurrentUnit& unit = TheCurrentUnit();
  // Without an IMEI the tree stays unloaded from above, and the states are not refreshed here.
  if (unit.imei_text().empty()) return;
  // Looked up as a new unit is: a TAC no longer listed leaves no maker.
  const std::optional<ImeiRefMatch> match = FindImeiRef(unit.CurrentImeiDigits());
  // With no match, the maker and type become empty strings.
  unit.SetManufacturerType(match ? match->manufacturer : std::string(),
                           match ? match->type : std::string());
  ReloadRepairTree();
  ShowMobileType();
  UpdateCommandStates();
}

void CMainDlg::OnSetAdvancedPassword() { (void)ChangeAdvancedPassword(OwnerWindow()); }

// --- test set --------------------------------------------------------------

void CMainDlg::OnInitialiseTestSet() {
  (void)link_->Open(true, true);
  UpdateCommandStates();
}

void CMainDlg::OnHaltCommunications() {
  link_->Close();
  UpdateCommandStates();
}

void CMainDlg::ClearUnit() {
  SetCurrentMobile(nullptr, 0, 0);
  UpdateCommandStates();
  run_control_->EndManualRun();
}

void CMainDlg::OnUseSimulatedTestSet() {
  // Results of one test set must not be mixed with those of the other.
  if (repair_tree_->data_item_count() > 0 || TestRuns().first_run() != nullptr) {
    ShowMessage(27854, kStrKestrova, kMbOk | kMbIconExclamation, 0);
    return;
  }
  // An open link is closed before the mode changes, so it is not left open in the other mode.
  if (link_->IsOpen()) link_->Close();
  // Flips between 0 and 1, and any nonzero value becomes 0. The new mode is then applied and
  // saved.
  cfg::SoftMode = cfg::SoftMode != 0 ? 0 : 1;
  SetSimulationMode(cfg::SoftMode);
  SaveSoftMode();
  UpdateCommandStates();
}

// --- function keys ---------------------------------------------------------

bool CMainDlg::HandleFunctionKey(QKeyEvent* event) {
  // Esc maps to kKeyEsc and F1–F12 map to 1–12, so F4 gives 4. Every other key returns false, so
  // the event is passed on.
  int key = -1;
  if (event->key() == Qt::Key_Escape) {
    key = kKeyEsc;
  } else if (event->key() >= Qt::Key_F1 && event->key() <= Qt::Key_F12) {
    key = event->key() - Qt::Key_F1 + 1;
  }
  if (key < 0) return false;
  const Qt::KeyboardModifiers mods = event->modifiers();
  // FunctionKeyCommand picks the action from the key, the Shift, Ctrl and Alt state, the go/no-go
  // mode and the current inputs.
  const FunctionKeyAction action =
      FunctionKeyCommand(key, mods & Qt::ShiftModifier, mods & Qt::ControlModifier,
                         mods & Qt::AltModifier, m_bGoNogoMode != 0, CurrentInputs());
  if (!action.handled) return false;
  std::function<void()> handler;
  switch (action.command) {
    // Command 0 means the key is taken with no command: only the states are refreshed and true is
    // returned.
    case 0:
      break;
    // The debug log commands come from AppHooks slots, which may be empty.
    case kCmdOpenDebugLog:
      handler = AppHooks().open_debug_log;
      break;
    case kCmdCloseDebugLog:
      handler = AppHooks().close_debug_log;
      break;
    case kCmdShowDebugWindow:
      handler = AppHooks().show_debug_window;
      break;
    default:
      // No second look at the menu rule: each handler has its own guard.
      if (auto it = menu_handlers_.find(action.command); it != menu_handlers_.end()) {
        handler = it->second;
      }
      break;
  }
  // An empty handler is skipped, but the key still counts as consumed.
  if (handler) handler();
  UpdateCommandStates();
  return true;
}

}  // namespace kestrova
