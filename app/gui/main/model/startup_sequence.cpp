/*
 * Holds the program-wide start-up state and service hooks as function-local objects, and runs the
 * start, exit and main-window start-up steps in fixed order through the action interfaces, so
 * tests can record each call.
 */
#include "startup_sequence.h"

namespace kestrova {

GuiStartupState& TheGuiStartup() {
  static GuiStartupState state;
  return state;
}

AppServices& AppHooks() {
  static AppServices services;
  return services;
}

bool RunStartupSequence(const CAppCommandLineInfo& info, StartupActions& actions) {
  actions.EnableSplashScreen(info.show_splash);
  actions.RecordUiThread();
  // An empty profile name leaves the profile untouched.
  if (!info.profile_name.empty()) actions.SetProfileName(info.profile_name);
  actions.SelectLanguage(info.language, info.sub_language);
  actions.SetHelpFile();
  actions.SetCommandLineValues(info.no_version_check, info.fft_traces_allowed);
  actions.LoadStartupConfig();
  if (info.comms_trace_file != 0) actions.OpenDebugLog();
  actions.RunMainWindow(info.connect_at_start, info.gonogo_at_start);
  return false;
}

void RunExitSequence(ExitActions& actions) {
  actions.FreeRepairConfig();
  actions.FreeConfiguration();
  actions.FreeCurrentScript();
  actions.DeleteAllRuns();
  actions.CloseExchange();
}

void RunStartupTasks(bool connect_at_start, bool gonogo_mode, StartupTaskActions& actions) {
  actions.GetOperatorName();
  actions.UpdateTitle();
  actions.Repaint();
  actions.LoadCustomerLibrary();
  actions.Repaint();
  if (connect_at_start) {
    actions.OpenTestSet();
    actions.Repaint();
  }
  // A Go/NoGo start skips the password; otherwise a wanted password prompt that does not end in OK
  // sets the Go/NoGo flag and then enters that mode.
  if (gonogo_mode) {
    actions.EnterGoNogoMode();
  } else if (actions.StartupPasswordWanted() && !actions.AskStartupPassword()) {
    actions.SetGoNogoFlag();
    actions.EnterGoNogoMode();
  }
  actions.Repaint();
  // Repair configuration loads only after the mode is settled, and command states are refreshed
  // last so that they reflect every step before.
  actions.LoadRepairConfig();
  actions.UpdateCommandStates();
}

}  // namespace kestrova
