/*
 * Ties the application object to the start-up and exit sequences. Run calls InitInstance, which
 * sets up string lookup, the message-box sink and the repair hooks and parses the command line.
 * RunStartupSequence then calls back the private StartupActions overrides. ExitInstance runs the
 * exit sequence, which calls the ExitActions overrides, and only then removes the hooks and the
 * sink. Most overrides forward to core functions or to optional AppHooks entries.
 */
#include "kestrova_app.h"

#include <QApplication>
#include <QThread>
#include <cstdio>
#include <filesystem>

#include "about_splash.h"
#include "core/config/config.h"
#include "core/bridge/core_strings.h"
#include "core/run/current_script.h"
#include "core/config/language.h"
#include "core/results/results_store.h"
#include "core/bridge/string_table.h"
#include "core/connection/testset_session.h"
#include "kplatform/module.h"
#include "kplatform/paths.h"
#include "kplatform/registry.h"
#include "kplatform/sync.h"
#include "kui/help.h"
#include "kui/message_box.h"
#include "kui/strings.h"
#include "main_dlg.h"
#include "gui/main/model/product_version.h"
#include "gui/main/repair_hooks.h"

namespace kestrova {


void QtMessageBoxSink::Show(UiMessageBoxArgs& args) {
  // Off the window thread no box is shown. The text goes to stderr, and the result is the button
  // BackOutButton derives from the flags.
  if (QThread::currentThread() != qApp->thread()) {
    std::fprintf(stderr, "%s: %s\n", args.caption.c_str(), args.text.c_str());
    args.result = BackOutButton(args.flags);
    return;
  }
  args.result = kui::MessageBox(OwnerWindow(), QString::fromStdString(args.text),
                                QString::fromStdString(args.caption),
                                static_cast<unsigned>(args.flags), args.help_id);
}

std::string MachineInstallDir() {
  kplatform::RegKey key;
  if (kplatform::RegKey::Open(kplatform::Hive::kLocalMachine, kInstallKeyPath, &key) !=
      kplatform::kErrorSuccess) {
    // An empty result means the key is missing, its InstallDir value is missing, or the value does
    // not name a directory.
    return {};
  }
  std::string dir;
  if (key.QueryString("InstallDir", &dir) != kplatform::kErrorSuccess) return {};
  std::error_code ec;
  // The error_code overload keeps a bad path from throwing.
  return std::filesystem::is_directory(dir, ec) ? dir : std::string();
}

void UseInstallTree() {
  const std::string dir = MachineInstallDir();
  if (!dir.empty()) SetInstallDirectory(dir);
  // The help directory is set even when the registry gave nothing, using whatever
  // InstallDirectory() already holds.
  kui::SetHelpDirectory(QString::fromStdString(kplatform::JoinPath(InstallDirectory(), "help")));
}

int CKestrovaApp::Run(const std::vector<std::string>& params) {
  // ExitInstance runs whatever InitInstance returned, and the exit code is 0 in every case.
  InitInstance(params);
  ExitInstance();
  return 0;
}

bool CKestrovaApp::InitInstance(const std::vector<std::string>& params) {
  // String lookup and the sink are set before the start-up sequence runs, so its texts and boxes
  // go through them.
  kui::SetStringLookup(&LoadStr);
  SetMessageBoxSink(&sink_);
  InstallRepairConfigHooks();
  info_ = CAppCommandLineInfo();
  info_.Parse(params);
  return RunStartupSequence(info_, *this);
}

void CKestrovaApp::ExitInstance() {
  RunExitSequence(*this);
  RemoveRepairConfigHooks();
  // The sink is removed last, so boxes raised during the exit sequence are still shown.
  SetMessageBoxSink(nullptr);
}

void CKestrovaApp::EnableSplashScreen(int flag) { CSplashWnd::EnableSplashScreen(flag != 0); }

void CKestrovaApp::RecordUiThread() {
  TheGuiStartup().ui_thread_id = kplatform::CurrentThreadId();
}

void CKestrovaApp::SetProfileName(const std::string& name) { kestrova::SetProfileName(name); }

void CKestrovaApp::SelectLanguage(int language, int sub_language) {
  kestrova::SelectLanguage(language, sub_language);
  // The default caption is reloaded after the language changes, so boxes take the product string
  // in the new language.
  kui::SetDefaultCaption(QString::fromStdString(LoadStr(kStrKestrova)));
}

void CKestrovaApp::SetHelpFile() {
  TheGuiStartup().help_file_path =
      HelpFileName(kplatform::JoinPath(InstallDirectory(), "KESTROVA.HLP"));
}

void CKestrovaApp::SetCommandLineValues(int no_version_check, int fft_traces_allowed) {
  TheGuiStartup().no_version_check = no_version_check;
  TheGuiStartup().fft_traces_allowed = fft_traces_allowed;
  // The connection's version rule and port name need both; the run threads
  // open the test set and name their run records through it.
  SetTestSetProgramInfo(GetProductVersion(), TheGuiStartup().no_version_check);
  InstallTestSetSession();
}

void CKestrovaApp::LoadStartupConfig() {
  UseInstallTree();
  kestrova::LoadStartupConfig();
}

void CKestrovaApp::OpenDebugLog() {
  // Each hook call is skipped when that hook is unset.
  if (AppHooks().open_debug_log) AppHooks().open_debug_log();
}

void CKestrovaApp::RunMainWindow(int connect_at_start, int gonogo_mode) {
  CMainDlg dlg(link_);
  dlg.m_bConnectAtStart = connect_at_start;
  dlg.m_bGoNogoMode = gonogo_mode;
  // Blocks until the main window closes; the dialog is destroyed on return.
  dlg.DoModal();
}

void CKestrovaApp::FreeRepairConfig() {
  if (AppHooks().free_repair_config) AppHooks().free_repair_config();
}

void CKestrovaApp::FreeConfiguration() { kestrova::FreeConfiguration(); }

void CKestrovaApp::FreeCurrentScript() { kestrova::FreeCurrentScript(); }

void CKestrovaApp::DeleteAllRuns() { TestRuns().DeleteAllRuns(nullptr, false); }

void CKestrovaApp::CloseExchange() {
  if (AppHooks().close_exchange) AppHooks().close_exchange();
}

}  // namespace kestrova
