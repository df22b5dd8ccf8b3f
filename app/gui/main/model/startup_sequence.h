// The orders in which the program starts and ends, apart from the windows
// that carry them out, so that tests can record them:
//   RunStartupSequence   CKestrovaApp::InitInstance
//   RunExitSequence      CKestrovaApp::ExitInstance
//   RunStartupTasks      CMainDlg::OnStartupTasks (WM_STARTUP_TASKS)
// and the services of later subsystems that these steps call (repair,
// exchange, customer library, comms trace), each a no-op while unset.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "command_line.h"

namespace kestrova {

// What InitInstance does, step by step. The platform's ActiveX hosting, 3D
// controls and rich-edit library load have no counterpart here.
class StartupActions {
 public:
  virtual ~StartupActions() = default;
  virtual void EnableSplashScreen(int flag) = 0;
  virtual void RecordUiThread() = 0;  // TheGuiStartup().ui_thread_id
  virtual void SetProfileName(const std::string& name) = 0;
  virtual void SelectLanguage(int language, int sub_language) = 0;
  virtual void SetHelpFile() = 0;  // HelpFileName of the current help path
  virtual void SetCommandLineValues(int no_version_check, int fft_traces_allowed) = 0;
  virtual void LoadStartupConfig() = 0;
  virtual void OpenDebugLog() = 0;
  // Builds CMainDlg with the two start flags and runs it modally.
  virtual void RunMainWindow(int connect_at_start, int gonogo_mode) = 0;
};

// InitInstance after the command line was parsed; returns false, so the
// program ends when the main window has ended.
bool RunStartupSequence(const CAppCommandLineInfo& info, StartupActions& actions);

class ExitActions {
 public:
  virtual ~ExitActions() = default;
  virtual void FreeRepairConfig() = 0;
  virtual void FreeConfiguration() = 0;
  virtual void FreeCurrentScript() = 0;
  virtual void DeleteAllRuns() = 0;
  virtual void CloseExchange() = 0;
};
void RunExitSequence(ExitActions& actions);

// The main window's start-up tasks.
class StartupTaskActions {
 public:
  virtual ~StartupTaskActions() = default;
  virtual void GetOperatorName() = 0;
  virtual void UpdateTitle() = 0;
  virtual void LoadCustomerLibrary() = 0;
  virtual void OpenTestSet() = 0;  // forced, silent
  // StartupPasswd is on and a UIFPassword is stored.
  virtual bool StartupPasswordWanted() = 0;
  // The Advanced Mode Password prompt with text kStrPasswordPromptStartup;
  // true for OK.
  virtual bool AskStartupPassword() = 0;
  virtual void SetGoNogoFlag() = 0;
  virtual void EnterGoNogoMode() = 0;
  virtual void LoadRepairConfig() = 0;
  virtual void UpdateCommandStates() = 0;
  // The window repaints between the steps.
  virtual void Repaint() {}
};
void RunStartupTasks(bool connect_at_start, bool gonogo_mode, StartupTaskActions& actions);

// Services of the repair, exchange and trace subsystems that start-up and
// exit call. Installed by those subsystems; unset hooks do nothing.
struct AppServices {
  std::function<int()> load_customer_library;  // 1 when loaded
  std::function<void()> load_repair_config;
  std::function<void()> free_repair_config;
  std::function<void()> close_exchange;
  std::function<void()> open_debug_log;
  std::function<void()> close_debug_log;
  std::function<void()> show_debug_window;
  std::function<void()> check_gonogo_printers;
  // The windows that menu commands open, each modal over the owner window.
  std::function<void()> current_settings_sheet;
  std::function<void()> test_set_information;
  std::function<void()> system_configuration_sheet;
  std::function<void()> initial_settings_sheet;
};
AppServices& AppHooks();

// What the start-up decides for the rest of the run: the command line's
// NOVCHK and NOFFT, the splash switch (NOSPLASH), the language's help file,
// the window thread, and whether the customer extension library loaded.
// Set on the window thread during start-up, read-only afterwards. One per
// program; Reset gives what a fresh program has (the fixtures call it).
struct GuiStartupState {
  int no_version_check = 0;
  int fft_traces_allowed = 1;
  bool splash_enabled = true;
  // HelpFileName of the language, kept for the help commands.
  std::string help_file_path;
  // The thread that ran the start-up sequence.
  uint64_t ui_thread_id = 0;
  int customer_library_loaded = 0;

  void Reset() { *this = GuiStartupState(); }
};
GuiStartupState& TheGuiStartup();

}  // namespace kestrova
