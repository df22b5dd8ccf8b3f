/*
 * Checks the order in which the startup, exit and startup-task sequences call their action
 * interfaces. Recorder implements all three interfaces and logs each call as a short string, so
 * every test compares one vector of strings with the expected call order. The InitInstanceOrder
 * test parses a command line into CAppCommandLineInfo and runs the sequence with it. The
 * StartupTasks test sets the recorder's two password flags to steer the password branch. The last
 * test confirms that GuiStartupState::Reset restores the values a fresh program starts with.
 */
#include "gui/main/model/startup_sequence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrova {
namespace {

class Recorder final : public StartupActions, public ExitActions, public StartupTaskActions {
 public:
  // Every recorded call in order, each with its arguments rendered as text, e.g.
  // SelectLanguage(12, 1) becomes "language 12/1".
  std::vector<std::string> calls;
  // Returned as is by StartupPasswordWanted, which records nothing, so only a following prompt
  // shows up in calls.
  bool password_wanted = false;
  // The answer AskStartupPassword gives after recording "password prompt"; false stands for a
  // cancelled or wrong password.
  bool password_ok = false;

  void EnableSplashScreen(int flag) override { Add("splash " + std::to_string(flag)); }
  void RecordUiThread() override { Add("ui thread"); }
  void SetProfileName(const std::string& name) override { Add("profile " + name); }
  void SelectLanguage(int l, int s) override {
    Add("language " + std::to_string(l) + "/" + std::to_string(s));
  }
  void SetHelpFile() override { Add("help file"); }
  void SetCommandLineValues(int v, int f) override {
    Add("values " + std::to_string(v) + " " + std::to_string(f));
  }
  void LoadStartupConfig() override { Add("config"); }
  void OpenDebugLog() override { Add("debug log"); }
  void RunMainWindow(int c, int g) override {
    Add("main window " + std::to_string(c) + " " + std::to_string(g));
  }

  void FreeRepairConfig() override { Add("free repair"); }
  void FreeConfiguration() override { Add("free configuration"); }
  void FreeCurrentScript() override { Add("free script"); }
  void DeleteAllRuns() override { Add("delete runs"); }
  void CloseExchange() override { Add("close exchange"); }

  void GetOperatorName() override { Add("operator"); }
  void UpdateTitle() override { Add("title"); }
  void LoadCustomerLibrary() override { Add("customer library"); }
  void OpenTestSet() override { Add("open test set"); }
  bool StartupPasswordWanted() override { return password_wanted; }
  bool AskStartupPassword() override {
    Add("password prompt");
    return password_ok;
  }
  void SetGoNogoFlag() override { Add("gonogo flag"); }
  void EnterGoNogoMode() override { Add("gonogo mode"); }
  void LoadRepairConfig() override { Add("repair config"); }
  void UpdateCommandStates() override { Add("command states"); }

 private:
  void Add(std::string call) { calls.push_back(std::move(call)); }
};

using Calls = std::vector<std::string>;

TEST(StartupSequence, InitInstanceOrder) {
  struct Case {
    std::vector<std::string> params;
    Calls want;
  };
  // With no parameters the defaults show: splash on, language -1/-1, values 0 1, main window 1 0
  // and no profile or debug-log call. The second case changes each of these, adds "profile Bench"
  // from the word after /KEY, and adds "debug log" just before the main window.
  const Case kCases[] = {
      {{},
       {"splash 1", "ui thread", "language -1/-1", "help file", "values 0 1", "config",
        "main window 1 0"}},
      {{"/NOSPLASH", "/KEY", "Bench", "/LF", "/LOG", "/NOVCHK", "/NOFFT", "/NOCOMMS", "/GONOGO"},
       {"splash 0", "ui thread", "profile Bench", "language 12/1", "help file", "values 1 0",
        "config", "debug log", "main window 0 1"}},
  };
  for (const Case& c : kCases) {
    // Labels each case by its parameter count, 0 or 9.
    SCOPED_TRACE(c.params.size());
    CAppCommandLineInfo info;
    info.Parse(c.params);
    Recorder r;
    // Both cases expect RunStartupSequence to return false, with the whole call list still
    // produced.
    EXPECT_FALSE(RunStartupSequence(info, r));
    EXPECT_EQ(r.calls, c.want);
  }
}

TEST(StartupSequence, ExitInstanceOrder) {
  Recorder r;
  RunExitSequence(r);
  EXPECT_EQ(r.calls, (Calls{"free repair", "free configuration", "free script", "delete runs",
                            "close exchange"}));
}

TEST(StartupSequence, StartupTasks) {
  struct Case {
    const char* why;
    bool connect, gonogo, password_wanted, password_ok;
    Calls want;
  };
  // Without connect, "open test set" is left out. With gonogo, the password is not asked even when
  // wanted. A refused prompt sets the Go/NoGo flag before entering that mode. Every path ends with
  // "repair config" then "command states".
  const Case kCases[] = {
      {"plain start", true, false, false, false,
       {"operator", "title", "customer library", "open test set", "repair config",
        "command states"}},
      {"NOCOMMS", false, false, false, false,
       {"operator", "title", "customer library", "repair config", "command states"}},
      {"GONOGO skips the password", true, true, true, false,
       {"operator", "title", "customer library", "open test set", "gonogo mode",
        "repair config", "command states"}},
      {"right password", true, false, true, true,
       {"operator", "title", "customer library", "open test set", "password prompt",
        "repair config", "command states"}},
      {"cancelled password gives Go/NoGo", true, false, true, false,
       {"operator", "title", "customer library", "open test set", "password prompt",
        "gonogo flag", "gonogo mode", "repair config", "command states"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    Recorder r;
    r.password_wanted = c.password_wanted;
    r.password_ok = c.password_ok;
    RunStartupTasks(c.connect, c.gonogo, r);
    EXPECT_EQ(r.calls, c.want);
  }
}

TEST(GuiStartupState, ResetGivesTheValuesOfAFreshProgram) {
  // Changes made through this reference stay in the object it names until Reset, so this test puts
  // back every value it alters.
  GuiStartupState& state = TheGuiStartup();
  state.no_version_check = 1;
  state.fft_traces_allowed = 0;
  state.splash_enabled = false;
  state.help_file_path = "/opt/KESTROVA_GR.HLP";
  state.ui_thread_id = 42;
  state.customer_library_loaded = 1;
  state.Reset();
  EXPECT_EQ(state.no_version_check, 0);
  EXPECT_EQ(state.fft_traces_allowed, 1);
  EXPECT_TRUE(state.splash_enabled);
  EXPECT_EQ(state.help_file_path, "");
  EXPECT_EQ(state.ui_thread_id, 0u);
  EXPECT_EQ(state.customer_library_loaded, 0);
}

}  // namespace
}  // namespace kestrova
