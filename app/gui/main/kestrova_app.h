// CKestrovaApp: the application object of kestrova. Reads the command line,
// runs the start-up sequence, runs the main window modally and ends the
// program when it ends. Also the program's message-box sink (boxes on the
// owner window through kui) and its start-up wiring of kui.
#pragma once

#include <QString>
#include <string>
#include <vector>

#include "gui/main/model/command_line.h"
#include "core/bridge/message_box.h"
#include "gui/main/model/startup_sequence.h"

namespace kestrova {

class TestSetLink;

// Every box of the program, shown with kui::MessageBox on the owner window.
// On the window thread only: a box from another thread without a window
// (none can reach here through the bridge) is written to stderr and backed
// out of.
class QtMessageBoxSink final : public MessageBoxSink {
 public:
  void Show(UiMessageBoxArgs& args) override;
};

// The installation tree: the directory the machine's InstallDir names, when
// it is one, else the program's directory. The computed defaults (Config,
// Scripts, help) are based on it.
std::string MachineInstallDir();
void UseInstallTree();

class CKestrovaApp final : private StartupActions, private ExitActions {
 public:
  // The program: InitInstance, then ExitInstance; returns the exit code.
  int Run(const std::vector<std::string>& params);

  // Whether the main window is to use this connection (tests); nullptr: its own.
  void SetTestSetLink(TestSetLink* link) { link_ = link; }
  const CAppCommandLineInfo& command_line() const { return info_; }

  bool InitInstance(const std::vector<std::string>& params);
  void ExitInstance();

 private:
  void EnableSplashScreen(int flag) override;
  void RecordUiThread() override;
  void SetProfileName(const std::string& name) override;
  void SelectLanguage(int language, int sub_language) override;
  void SetHelpFile() override;
  void SetCommandLineValues(int no_version_check, int fft_traces_allowed) override;
  void LoadStartupConfig() override;
  void OpenDebugLog() override;
  void RunMainWindow(int connect_at_start, int gonogo_mode) override;

  void FreeRepairConfig() override;
  void FreeConfiguration() override;
  void FreeCurrentScript() override;
  void DeleteAllRuns() override;
  void CloseExchange() override;

  CAppCommandLineInfo info_;
  TestSetLink* link_ = nullptr;
  QtMessageBoxSink sink_;
};

}  // namespace kestrova
