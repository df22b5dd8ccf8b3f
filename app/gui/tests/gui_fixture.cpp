/*
 * Sets up and clears the shared program state that every GUI test relies on. It also gives the
 * main-window tests helpers to bring the window up and to run code away from the window thread.
 * The constructor resets the station, the seams, the start-up and the language state. It then
 * loads table defaults, clears the stored window placement and connects the string lookup and the
 * message-box sink. The destructor resets the main windows before it detaches the sink.
 */
#include "gui_fixture.h"

#include <atomic>
#include <thread>

#include "core/run/script_engine.h"
#include "gui/main/about_splash.h"
#include "gui/main/main_windows.h"
#include "core/config/config.h"
#include "core/bridge/core_strings.h"
#include "core/config/language.h"
#include "core/config/password.h"
#include "core/config/settings.h"
#include "core/config/station.h"
#include "core/bridge/string_table.h"
#include "core/bridge/test_seams.h"
#include "kplatform/sync.h"
#include "kui/message_box.h"
#include "kui/strings.h"
#include "kui/testkit/app_environment.h"

namespace {

// A test program may ask for the screen of a display it stands for.
#if defined(GUI_TEST_SCREEN_WIDTH) && defined(GUI_TEST_SCREEN_HEIGHT)
constexpr QSize kScreen(GUI_TEST_SCREEN_WIDTH, GUI_TEST_SCREEN_HEIGHT);
#else
constexpr QSize kScreen;
#endif

// Registered while statics are set up, so the application environment exists before any test runs;
// gtest takes ownership of the environment object.
[[maybe_unused]] const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new kui::testing::AppEnvironment("gui_test", {}, kScreen));

}  // namespace

namespace kestrova::testing {

GuiTest::GuiTest() {
  TheStation().Reset();
  TestSeams().Reset();
  TheGuiStartup().Reset();
  SetInstallDirectory(KESTROVA_DIST_DIR);
  TheLanguage().Reset();
  TheLanguage().sub = 2;
  SetInterfaceLanguage(TextLanguage::kEnglish);
  // Both tables go back to their defaults before each test, so values that an earlier test stored
  // do not leak into the next one.
  ApplyTableDefaults(ConfigTable());
  ApplyTableDefaults(TestSettingsTable());
  // Empty placements let tests check that a save writes them, since their valid flag starts out
  // clear.
  cfg::MainWindowPos = {};
  cfg::GoNogoWindowSize = {};
  kui::SetStringLookup(&LoadStr);
  kui::SetDefaultCaption(QString::fromStdString(LoadStr(kStrKestrova)));
  SetMessageBoxSink(&sink_);
}

GuiTest::~GuiTest() {
  // Main windows are reset while the sink is still attached, so anything shown during that
  // teardown still goes to the sink.
  TheMainWindows().Reset();
  // sink_ is a member that is destroyed after this body, so the pointer to it is cleared here to
  // leave nothing aimed at it.
  SetMessageBoxSink(nullptr);
  TheStation().Reset();
  TestSeams().Reset();
  TheGuiStartup().Reset();
}

MainWindowTest::MainWindowTest() { CSplashWnd::EnableSplashScreen(false); }

MainWindowTest::~MainWindowTest() = default;  // GuiTest resets the splash switch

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
  // qWaitFor keeps the Qt event loop running for up to 5000 ms; if the start-up tasks never
  // finish, the failure is recorded and the dialog is still returned.
  EXPECT_TRUE(QTest::qWaitFor([&] { return dlg->StartupTasksDone(); }, 5000));
  return dlg;
}

void MainWindowTest::OnWorker(const std::function<void()>& work) {
  std::atomic<bool> done{false};
  // The lambda captures `work` and `done` by reference, so the thread must be joined before this
  // frame ends.
  std::thread worker([&] {
    work();
    done = true;
  });
  // Spinning the event loop here lets the window thread serve the worker's requests; if the wait
  // times out, join still blocks until `work` returns.
  EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 5000));
  worker.join();
}

StepResult WaitForStop(ScriptStep&) {
  // The wait result is ignored: the step goes on whether the event was set or 5 s passed, and it
  // does not wait at all when no stop event exists.
  if (TheRun().stop_event != nullptr) (void)kplatform::WaitForSingle(*TheRun().stop_event, 5000);
  return kStepGoOn;
}

}  // namespace kestrova::testing
