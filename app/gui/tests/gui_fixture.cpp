#include "gui_fixture.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "about_splash.h"
#include "core/config.h"
#include "core/core_strings.h"
#include "core/language.h"
#include "core/password.h"
#include "core/settings.h"
#include "core/string_table.h"
#include "kui/help.h"
#include "kui/message_box.h"
#include "kui/strings.h"

namespace {

// One QApplication for all tests, offscreen unless the environment names
// another platform.
class GuiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "gui_test";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
  }
  void TearDown() override {
    delete kui::HelpWindow::Instance(false);
    delete app_;
  }

 private:
  QApplication* app_ = nullptr;
};

[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

}  // namespace

namespace kestrova::testing {

GuiTest::GuiTest() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kgui-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  registry_dir_ = pattern;
  if (const char* old = std::getenv("KESTROVA_REGISTRY")) {
    had_registry_ = true;
    old_registry_ = old;
  }
  setenv("KESTROVA_REGISTRY", registry_dir_.c_str(), 1);
  SetProfileName("");
  SetInstallDirectory(KESTROVA_DIST_DIR);
  g_uiLanguage = kLangEnglish;
  g_uiSubLanguage = 2;
  SetInterfaceLanguage(TextLanguage::kEnglish);
  ApplyTableDefaults(ConfigTable());
  ApplyTableDefaults(TestSettingsTable());
  cfg::MainWindowPos = {};
  cfg::GoNogoWindowSize = {};
  kui::SetStringLookup(&LoadStr);
  kui::SetDefaultCaption(QString::fromStdString(LoadStr(kStrKestrova)));
  SetMessageBoxSink(&sink_);
  g_operatorName.clear();
}

GuiTest::~GuiTest() {
  SetMessageBoxSink(nullptr);
  SetInstallDirectory("");
  if (had_registry_) setenv("KESTROVA_REGISTRY", old_registry_.c_str(), 1);
  else unsetenv("KESTROVA_REGISTRY");
  std::error_code ec;
  std::filesystem::remove_all(registry_dir_, ec);
}

MainWindowTest::MainWindowTest() { CSplashWnd::EnableSplashScreen(false); }

MainWindowTest::~MainWindowTest() { CSplashWnd::EnableSplashScreen(true); }

std::unique_ptr<CMainDlg> MainWindowTest::StartWindow(int connect, int gonogo) {
  return StartWindowOn(&link_, connect, gonogo);
}

std::unique_ptr<CMainDlg> MainWindowTest::StartWindowOn(TestSetLink* link, int connect,
                                                        int gonogo) {
  auto dlg = std::make_unique<CMainDlg>(link);
  dlg->m_bConnectAtStart = connect;
  dlg->m_bGoNogoMode = gonogo;
  dlg->OnInitDialog();
  dlg->show();
  EXPECT_TRUE(QTest::qWaitFor([&] { return dlg->StartupTasksDone(); }, 5000));
  return dlg;
}

kplatform::FakeClock& ProcessFakeClock() {
  static auto* clock = new kplatform::FakeClock;
  return *clock;
}

void MainWindowTest::OnWorker(const std::function<void()>& work) {
  std::atomic<bool> done{false};
  std::thread worker([&] {
    work();
    done = true;
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 5000));
  worker.join();
}

}  // namespace kestrova::testing
