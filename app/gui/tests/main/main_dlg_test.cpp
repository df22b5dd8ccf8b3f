/*
 * Checks what the main window shows and how it answers. Most tests start the window over the
 * fixture's recording FakeLink, then call the Ui* request functions from a second thread through
 * OnWorker. Each request then crosses to the window thread and is served while the test waits.
 * Boxes and dialogs are answered by the fixture's scripted UI in ui_, whose record the tests read
 * back. Other tests cover the splash window, the about box and the registry of UI views, which
 * must be empty again once the window is destroyed.
 */
#include "gui/main/main_dlg.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <atomic>
#include <thread>

#include "gui/main/about_splash.h"
#include "gui/main/main_windows.h"
#include "core/bridge/message_box.h"
#include "core/bridge/ui_view_registry.h"
#include "core/bridge/ui_views.h"
#include "gui/results/auto_results_page.h"
#include "gui/results/details_page.h"
#include "gui/gonogo/gonogo_dlg.h"
#include "gui/main/model/product_version.h"
#include "core/config/password.h"
#include "core/results/results_store.h"
#include "manual/manual_mode_state.h"
#include "core/config/settings.h"
#include "core/bridge/ui_requests.h"
#include "gui/tests/gui_fixture.h"
#include "kplatform/user.h"

namespace kestrova {
namespace {

using MainDlgTest = testing::MainWindowTest;

TEST_F(MainDlgTest, StartupShowsOperatorIdleAndOpensTheTestSet) {
  // The default arguments (connect 1, Go/NoGo 0) make the window open the test set during
  // start-up.
  auto dlg = StartWindow();
  const std::string user = kplatform::UserName();
  ASSERT_FALSE(user.empty());
  EXPECT_EQ(TheStation().operator_name, user);
  EXPECT_EQ(dlg->windowTitle().toStdString(), "Kestrova [" + user + "]");
  EXPECT_EQ(dlg->GetDlgItemText(IDC_STATUS1), "Idle");
  EXPECT_EQ(dlg->GetDlgItemText(IDC_STATUS2), "");
  EXPECT_EQ(link_.opens, 1);
  EXPECT_TRUE(link_.last_forced);
  EXPECT_FALSE(link_.last_report);  // the silent open
  EXPECT_EQ(dlg->SelectedTab(), kTabAutoResults);
  EXPECT_EQ(dlg->m_firstShowState, 1);
  // Outside Go/NoGo mode the advanced main window is the owner for other windows.
  EXPECT_EQ(OwnerWindow(), dlg.get());
  EXPECT_TRUE(ui_.boxes().empty());
  EXPECT_TRUE(ui_.dialogs().empty());
}

// ux-1 item 8: the menus showed no keys although the keys worked.
TEST_F(MainDlgTest, MenuItemsShowTheKeysThatRunThem) {
  struct Case {
    int id;
    const char* shown;  // right of the item, as the menu spells it
    QKeyCombination keys;
    bool pressed;  // F4 needs a unit: the Done tests press it
  };
  const Case kCases[] = {
      {ID_DONE, "F4", Qt::Key_F4, false},
      {ID_RUN_SCRIPT, "F5", Qt::Key_F5, true},
      {ID_CONTINUE_SCRIPT, "F6", Qt::Key_F6, true},
      {ID_ABORT_SCRIPT, "ESC", Qt::Key_Escape, true},
      {ID_RUN_CONTROL_SCRIPTS, "Ctrl-F5", Qt::CTRL | Qt::Key_F5, true},
      {ID_MANUAL_MODE, "F7", Qt::Key_F7, true},
      {ID_EXIT_MANUAL_MODE, "F8", Qt::Key_F8, true},
      {ID_SHOW_REPAIR, "F9", Qt::Key_F9, true},
      {ID_SHOW_DETAILS, "F10", Qt::Key_F10, true},
      {ID_SHOW_AUTO_RESULTS, "F11", Qt::Key_F11, true},
      {ID_SHOW_MANUAL_DISPLAY, "F12", Qt::Key_F12, true},
  };
  auto dlg = StartWindow();
  std::vector<int> ran;
  // Each handler records only its own id, so a key that runs the wrong command, or more than one,
  // shows up in `ran`.
  for (const Case& c : kCases) dlg->SetMenuHandler(c.id, [&ran, id = c.id] { ran.push_back(id); });
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.shown);
    QAction* action = dlg->MenuAction(c.id);
    ASSERT_NE(action, nullptr);
    // Qt menus show a shortcut as the text after a tab, so the label must end with a tab followed
    // by the key name.
    EXPECT_TRUE(action->text().endsWith(QStringLiteral("\t") + QString::fromLatin1(c.shown)))
        << action->text().toStdString();
    // Items marked not pressed are checked only for their label.
    if (!c.pressed) continue;
    ran.clear();
    // The combination is split into key and modifiers, so Ctrl-F5 arrives as F5 with Ctrl held.
    QTest::keyClick(dlg.get(), c.keys.key(), c.keys.keyboardModifiers());
    EXPECT_EQ(ran, std::vector<int>{c.id});
  }
}

TEST_F(MainDlgTest, NoCommsKeepsTheTestSetClosed) {
  // With connect 0 the link is never opened, so halting communications has nothing to act on.
  auto dlg = StartWindow(0);
  EXPECT_EQ(link_.opens, 0);
  EXPECT_EQ(dlg->windowTitle().toStdString(), "Kestrova [" + TheStation().operator_name + "]");
  EXPECT_FALSE(dlg->MenuAction(ID_HALT_COMMUNICATIONS)->isEnabled());
}

TEST_F(MainDlgTest, GoNogoAtStartAsksNoPassword) {
  StoreUiPassword("pw", 1);
  // Starting directly in Go/NoGo mode skips the password prompt even though a password is stored,
  // so no dialog is recorded.
  auto dlg = StartWindow(1, 1);
  EXPECT_EQ(dlg->m_bGoNogoMode, 1);
  EXPECT_TRUE(dlg->gonogo_window()->isVisible());
  EXPECT_EQ(OwnerWindow(), dlg->gonogo_window());
  EXPECT_TRUE(ui_.dialogs().empty());
}

TEST_F(MainDlgTest, CancelledStartupPasswordGivesGoNogoMode) {
  StoreUiPassword("pw", 1);
  // The scripted dialog is cancelled as soon as it runs, which stands for an operator dismissing
  // the start-up password prompt.
  ui_.DriveDialog([](kui::Dialog& dlg) { dlg.OnCommand(kui::IDCANCEL); });
  auto dlg = StartWindow();
  ASSERT_EQ(ui_.dialogs().size(), 1u);
  EXPECT_EQ(ui_.dialogs()[0].dialog_id, 101);
  EXPECT_EQ(dlg->m_bGoNogoMode, 1);
  // Leaving Go/NoGo mode hands ownership back to the main window and hides the Go/NoGo window.
  dlg->EnterAdvancedMode();
  EXPECT_EQ(OwnerWindow(), dlg.get());
  EXPECT_FALSE(dlg->gonogo_window()->isVisible());
}

TEST_F(MainDlgTest, WorkerMessageBoxComesThroughTheBridge) {
  auto dlg = StartWindow();
  // The queued No answers the box that the worker raises, so the test needs no operator.
  ui_.AnswerBoxes({kIdNo});
  int answer = 0;
  OnWorker([&] {
    // Called away from the window thread, the box is passed across the bridge and its answer is
    // returned to the worker.
    answer = ShowMessageBox("Replace the battery ?", "Kestrova", kMbYesNo | kMbIconQuestion, 0);
  });
  EXPECT_EQ(answer, kIdNo);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.last_box().text, "Replace the battery ?");
  EXPECT_EQ(ui_.last_box().caption, "Kestrova");
  EXPECT_EQ(ui_.last_box().flags, unsigned(kMbYesNo | kMbIconQuestion));
  EXPECT_EQ(dlg->m_msgBoxHelpContext, 0);
}

TEST_F(MainDlgTest, RunStateRequestsFollowTheRules) {
  auto dlg = StartWindow();
  EXPECT_TRUE(dlg->MenuAction(ID_RUN_SCRIPT)->isEnabled());
  EXPECT_FALSE(dlg->MenuAction(ID_ABORT_SCRIPT)->isEnabled());
  EXPECT_TRUE(dlg->MenuAction(ID_HALT_COMMUNICATIONS)->isEnabled());

  // The run-state request comes from another thread, as it does from a running script, and the
  // window updates its button text and menu states.
  OnWorker([] { UiScriptRunning(1); });
  EXPECT_EQ(dlg->GetDlgItemText(IDC_RUN_SCRIPT), "Abort Script");
  EXPECT_FALSE(dlg->MenuAction(ID_RUN_SCRIPT)->isEnabled());
  EXPECT_TRUE(dlg->MenuAction(ID_ABORT_SCRIPT)->isEnabled());
  EXPECT_FALSE(dlg->MenuAction(ID_USE_GONOGO_MODE)->isEnabled());
  // A command whose rule no longer holds is dropped.
  dlg->OnMenuCommand(ID_USE_GONOGO_MODE);
  // The mode stays 0 because the command's enabling rule fails while a script runs.
  EXPECT_EQ(dlg->m_bGoNogoMode, 0);

  OnWorker([] { UiScriptRunning(0); });
  EXPECT_EQ(dlg->GetDlgItemText(IDC_RUN_SCRIPT), "Run Script");
  EXPECT_TRUE(dlg->MenuAction(ID_RUN_SCRIPT)->isEnabled());

  OnWorker([] { UiManualModeRunning(1); });
  // Entering manual mode adds the manual tab and selects it.
  EXPECT_TRUE(dlg->ManualTabPresent());
  EXPECT_EQ(dlg->SelectedTab(), kTabManual);
  EXPECT_EQ(dlg->GetDlgItemText(IDC_MANUAL_MODE), "Exit Manual");
  EXPECT_TRUE(dlg->MenuAction(ID_EXIT_MANUAL_MODE)->isEnabled());
  // Showing the auto results changes only the selected tab; manual mode stays on.
  OnWorker([] { UiShowAutoResults(); });
  EXPECT_EQ(dlg->SelectedTab(), kTabAutoResults);
  OnWorker([] { UiManualModeRunning(0); });
  // Leaving manual mode removes the tab again.
  EXPECT_FALSE(dlg->ManualTabPresent());
  EXPECT_EQ(dlg->GetDlgItemText(IDC_MANUAL_MODE), "Manual Mode");
}

TEST_F(MainDlgTest, StatusUnitAndModeRequests) {
  auto dlg = StartWindow();
  int gonogo = -1;
  // The buffer starts as "x", so an empty result shows that the request really wrote to it.
  char imei[kUiImeiBufferBytes] = "x";
  int got = -1;
  OnWorker([&] {
    UiStatusText(27308);
    UiRunCounts(1, 2, 1, 1);
    UiLinkStatusText(27304);
    UiScriptName("/srv/scripts/GSM 900 Phase 2.seq");
    gonogo = UiIsGoNogoMode();
    got = UiGetCurrentImei(imei);
  });
  EXPECT_EQ(dlg->GetDlgItemText(IDC_STATUS1), "Timed Out");
  EXPECT_EQ(dlg->GetDlgItemText(IDC_STATUS2), "Tested: 2   Passed: 1   Failed: 1  ");
  EXPECT_EQ(dlg->GetDlgItemText(IDC_LINK_STATUS), "Idle");
  // Only the file-name part of the script path is shown.
  EXPECT_EQ(dlg->GetDlgItemText(IDC_SCRIPT_NAME), "GSM 900 Phase 2.seq");
  EXPECT_EQ(gonogo, 0);
  EXPECT_EQ(got, 0);
  // With no mobile set, the request returns 0 and leaves an empty string.
  EXPECT_STREQ(imei, "");

  // Setting a mobile returns 1 and adds a " - " suffix after the operator part of the title.
  OnWorker([&] { got = UiSetCurrentMobile("35209900176148", -1, 1); });
  EXPECT_EQ(got, 1);
  EXPECT_FALSE(dlg->GetDlgItemText(IDC_IMEI).isEmpty());
  EXPECT_TRUE(dlg->windowTitle().startsWith("Kestrova [" + QString::fromStdString(TheStation().operator_name) +
                                            "] - "));
  OnWorker([&] { got = UiGetCurrentImei(imei); });
  EXPECT_EQ(got, 1);
  // Only the first 14 characters, the length of the IMEI given, are compared.
  EXPECT_EQ(std::string(imei).substr(0, 14), "35209900176148");
}

TEST_F(MainDlgTest, GoNogoModeQuestionSizeAndOwner) {
  auto dlg = StartWindow();
  const QSize advanced = dlg->size();
  // Unsaved results: answering No leaves everything as it was.
  TestRuns().StartRun("x.seq", RunIdentity{});
  ui_.AnswerBoxes({kIdNo});
  dlg->OnMenuCommand(ID_USE_GONOGO_MODE);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.last_box().text,
            "Warning: Unsaved test results and/or repair data may be lost - Are you sure ?");
  // The question's default button is the second one, so pressing Enter keeps the current mode.
  EXPECT_EQ(ui_.last_box().flags & kui::MB_DEFMASK, kui::MB_DEFBUTTON2);
  EXPECT_EQ(dlg->m_bGoNogoMode, 0);
  EXPECT_EQ(OwnerWindow(), dlg.get());

  ui_.AnswerBoxes({kIdYes});
  dlg->OnMenuCommand(ID_USE_GONOGO_MODE);
  // The run is removed after the switch so that it leaves no unsaved results behind.
  TestRuns().DeleteAllRuns(nullptr, false);
  EXPECT_EQ(dlg->m_bGoNogoMode, 1);
  EXPECT_EQ(OwnerWindow(), dlg->gonogo_window());
  // Go/NoGo mode may grow up to the size that shows the advanced window's
  // contents (the first size, unless the screen is smaller), no further.
  EXPECT_GE(dlg->maximumWidth(), advanced.width());
  EXPECT_GE(dlg->maximumHeight(), advanced.height());
  EXPECT_LT(dlg->maximumWidth(), QWIDGETSIZE_MAX);
  EXPECT_LT(dlg->maximumHeight(), QWIDGETSIZE_MAX);
  EXPECT_LT(dlg->minimumWidth(), advanced.width());
  // The new size is smaller than the advanced size by 40 x 30, which stays within the Go/NoGo
  // minimum checked above.
  dlg->resize(advanced.width() - 40, advanced.height() - 30);
  // The short wait lets the resize events be handled before the size is read back.
  QTest::qWait(1);
  dlg->SaveWindowPositions();
  EXPECT_EQ(cfg::GoNogoWindowSize.valid, 1);
  EXPECT_EQ(cfg::GoNogoWindowSize.width, advanced.width() - 40);
  EXPECT_EQ(cfg::GoNogoWindowSize.height, advanced.height() - 30);
  dlg->EnterAdvancedMode();
  // Returning to advanced mode restores the first size, makes it the minimum again and lifts the
  // maximum.
  EXPECT_EQ(dlg->size(), advanced);
  EXPECT_EQ(dlg->minimumSize(), advanced);
  EXPECT_EQ(dlg->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

// Results and repair entries were cut in a window of one fixed size: it
// now comes up inside the screen and may grow, its lists with it.
TEST_F(MainDlgTest, AdvancedWindowGrowsAndItsListsFollow) {
  auto dlg = StartWindow();
  const QRect area = dlg->screen()->availableGeometry();
  // The window's whole rectangle, at its own size, must lie inside the screen's available area.
  EXPECT_TRUE(area.contains(QRect(dlg->pos(), dlg->size()))) << "starts off the screen";
  EXPECT_EQ(dlg->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
  QWidget* frame = dlg->GetDlgItem(IDC_PAGE_FRAME);
  QWidget* tree = dlg->GetDlgItem(IDC_REPAIR_TREE);
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(tree, nullptr);
  // The test screen is smaller than the window's contents: start from them.
  dlg->resize(dlg->sizeHint());
  QTest::qWait(1);
  const QSize frame_before = frame->size();
  const int tree_before = tree->width();
  const int results_before = dlg->auto_results_page().width();
  // Growing by 300 x 200 must widen the page frame, the repair tree and the results page with the
  // window.
  dlg->resize(dlg->width() + 300, dlg->height() + 200);
  QTest::qWait(1);
  EXPECT_GT(frame->width(), frame_before.width());
  EXPECT_GT(frame->height(), frame_before.height());
  EXPECT_GT(tree->width(), tree_before);
  EXPECT_GT(dlg->auto_results_page().width(), results_before);
}

TEST_F(MainDlgTest, GprsStateMarksTheManualTab) {
  auto dlg = StartWindow();
  OnWorker([] {
    UiManualModeRunning(1);
    UiSetManualGprsState(0);
  });
  auto* tabs = dlg->GetDlgItemAs<QTabBar>(IDC_TABS);
  ASSERT_NE(tabs, nullptr);
  // After the GPRS state request, the manual tab's text keeps its "Manual Display - " start and
  // ends with " [GPRS]".
  EXPECT_TRUE(tabs->tabText(kTabManual).startsWith("Manual Display - "));
  EXPECT_TRUE(tabs->tabText(kTabManual).endsWith(" [GPRS]"));
  // Manual mode is left again so that its tab goes away before the window is destroyed.
  OnWorker([] { UiManualModeRunning(0); });
}

TEST_F(MainDlgTest, SplashClosesAtTheFirstKeyAndSwallowsIt) {
  // MainWindowTest turns the splash off, so tests of the splash switch it back on first.
  CSplashWnd::EnableSplashScreen(true);
  QWidget target;
  target.show();
  CSplashWnd::ShowSplashScreen(nullptr);
  ASSERT_NE(CSplashWnd::Instance(), nullptr);
  CSplashWnd* first = CSplashWnd::Instance();
  CSplashWnd::ShowSplashScreen(nullptr);  // never two
  EXPECT_EQ(CSplashWnd::Instance(), first);
  // The filter only counts key presses that reach the target; returning false lets them through
  // unchanged.
  struct KeyCounter : QObject {
    int keys = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::KeyPress) ++keys;
      return false;
    }
  } counter;
  target.installEventFilter(&counter);
  // The first key closes the splash and is consumed, so the counter stays at 0; the second key
  // reaches the target.
  QTest::keyClick(&target, Qt::Key_A);
  EXPECT_EQ(CSplashWnd::Instance(), nullptr);
  EXPECT_EQ(counter.keys, 0);
  QTest::keyClick(&target, Qt::Key_A);
  EXPECT_EQ(counter.keys, 1);
}

}  // namespace
}  // namespace kestrova

namespace kestrova {
namespace {

TEST_F(MainDlgTest, StabiliseWaitShowsPollsAndCancels) {
  auto dlg = StartWindow();
  int cancelled = -1;
  // The first wait request opens the wait dialog, disables the main window and reports no cancel.
  OnWorker([&] { cancelled = UiStabiliseWait(0); });
  EXPECT_EQ(cancelled, 0);
  QPointer<QWidget> wait = dlg->stabilise_wait_dialog();
  ASSERT_FALSE(wait.isNull());
  EXPECT_TRUE(wait->isVisible());
  EXPECT_TRUE(wait->isEnabled());
  EXPECT_FALSE(dlg->isEnabled());
  OnWorker([&] { cancelled = UiStabiliseWait(0); });  // a poll only
  EXPECT_EQ(cancelled, 0);
  EXPECT_EQ(dlg->stabilise_wait_dialog(), wait.data());

  // Cancel is sent through the dialog's own command handler, as its button would send it.
  static_cast<kui::Dialog*>(wait.data())->OnCommand(kui::IDCANCEL);
  EXPECT_TRUE(wait->isVisible());  // Cancel leaves it open until the next poll
  // The next poll reports the cancel with 1 and deletes the dialog, which the QPointer then shows
  // as null.
  OnWorker([&] { cancelled = UiStabiliseWait(0); });
  EXPECT_EQ(cancelled, 1);
  EXPECT_TRUE(wait.isNull());
  EXPECT_TRUE(dlg->isEnabled());

  dlg->setEnabled(false);
  // With -1 and no dialog open, the request only enables the main window again.
  OnWorker([&] { cancelled = UiStabiliseWait(-1); });  // none open: re-enables only
  EXPECT_EQ(cancelled, 0);
  EXPECT_TRUE(dlg->isEnabled());
}

// The connection's boxes are put up on the window thread just before it
// blocks in the test set's opening: each must hold its text by then, not
// come up blank and be painted only when the work is over.
TEST_F(MainDlgTest, StartupBoxesHoldTheirTextWhenShown) {
  // Records the text of every label at the moment it is painted; installed on qApp, it sees paint
  // events for all widgets.
  struct PaintedTexts : QObject {
    QStringList texts;
    bool eventFilter(QObject* object, QEvent* event) override {
      if (event->type() == QEvent::Paint) {
        if (auto* label = qobject_cast<QLabel*>(object)) texts << label->text();
      }
      return false;
    }
  };
  const std::pair<int, const char*> kBoxes[] = {
      {238, "Starting Communications ..."},
      {239, "Initialising Test Set ..."},
      {248, "Using Simulated Test Set ..."},
  };
  auto dlg = StartWindow();
  for (const auto& [id, text] : kBoxes) {
    SCOPED_TRACE(text);
    PaintedTexts painted;
    qApp->installEventFilter(&painted);
    (void)UiUserAction(id);  // on the window thread: served at once
    qApp->removeEventFilter(&painted);
    ASSERT_NE(dlg->user_action_dialog(), nullptr);
    EXPECT_TRUE(dlg->user_action_dialog()->isVisible());
    // The text must have been painted while UiUserAction ran, that is, before it returned.
    EXPECT_TRUE(painted.texts.contains(QString::fromUtf8(text)));
    (void)UiUserAction(-1);
  }
}

}  // namespace
}  // namespace kestrova

namespace kestrova {
namespace {

// DoModal returns 7 without showing anything, so the test can see that UiDoModal passes the
// dialog's own result back.
struct SevenDialog final : UiModalDialog {
  int DoModal() override { return 7; }
};

// The requests whose windows are not open back out: nobody saw them,
// so nothing goes on as if an operator had answered.
TEST_F(MainDlgTest, RequestsOfMissingWindowsBackOut) {
  auto dlg = StartWindow();
  int backlog = -1, log = -1, import = -1, modal = -1, unknown = -1;
  // Preset values show which requests leave their out-arguments alone (key stays "k") and which
  // overwrite them (table becomes empty).
  std::string imei = "35209900176148", key = "k", value = "v", table = "x";
  SevenDialog seven;
  OnWorker([&] {
    backlog = UiManagerBacklogPrompt();
    log = UiManagerLogPrompt(&imei);
    int kind = 1;
    import = UiImportJobDetails(&kind, &key, &value);
    modal = UiDoModal(&seven);
    table = UiGetGoNogoCableTable();
    // A code that no request uses still gets an answer, 1, so the worker does not block.
    unknown = SendUiRequest(static_cast<UiRequestCode>(999), 5);
  });
  EXPECT_EQ(backlog, 3);  // Ignore
  EXPECT_EQ(log, 4);      // Ignore
  EXPECT_EQ(import, kui::IDCANCEL);
  EXPECT_EQ(key, "k");
  EXPECT_EQ(modal, 7);
  EXPECT_EQ(table, "");
  EXPECT_EQ(unknown, 1);
  // None of the requests put up a box or left the window disabled.
  EXPECT_TRUE(ui_.boxes().empty());
  EXPECT_TRUE(dlg->isEnabled());
}

}  // namespace
}  // namespace kestrova

namespace kestrova {
namespace {

TEST_F(MainDlgTest, ProtocolStateAndManualActionThroughTheBridge) {
  auto dlg = StartWindow();
  OnWorker([] {
    // After these two protocol states, the status lines read "BCCH" and "Registered".
    UiShowProtocolState(3, 1, 0, 0, 0, "");
    UiShowProtocolState(3, 0, 0, 0, 1, "");
  });
  EXPECT_EQ(dlg->GetDlgItemText(IDC_STATUS1), "BCCH");
  EXPECT_EQ(dlg->GetDlgItemText(IDC_STATUS2), "Registered");
  // The manual action adds " - Clearing Down" to the first status line and clears the second.
  OnWorker([] { UiShowManualAction(3); });
  EXPECT_EQ(dlg->GetDlgItemText(IDC_STATUS1), "BCCH - Clearing Down");
  EXPECT_EQ(dlg->GetDlgItemText(IDC_STATUS2), "");
}

TEST_F(MainDlgTest, ClosingAsksAboutResultsAndSavesThePosition) {
  auto dlg = StartWindow();
  // A started run leaves unsaved results, so closing must ask first.
  TestRuns().StartRun("x.seq", RunIdentity{});
  ui_.AnswerBoxes({kIdNo});
  dlg->OnCancel();
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.last_box().text, "Exit without saving/printing test results and/or repair data ?");
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(cfg::MainWindowPos.valid, 0);  // No: nothing written

  // With the runs removed, the next close asks nothing and goes ahead.
  TestRuns().DeleteAllRuns(nullptr, false);
  // Moving the window gives a known position that the saved entry can be compared against; the
  // comparison uses the frame geometry.
  dlg->move(70, 80);
  dlg->OnCancel();
  EXPECT_EQ(ui_.boxes().size(), 1u);  // nothing to ask now
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(cfg::MainWindowPos.valid, 1);
  EXPECT_EQ(cfg::MainWindowPos.x, dlg->frameGeometry().x());
}

TEST_F(MainDlgTest, AboutBoxAndSplashPlacement) {
  CAboutDlg about;
  // The about box shows the same version string that GetProductVersion returns.
  EXPECT_EQ(about.GetDlgItemText(IDC_VERSION).toStdString(), GetProductVersion());

  CSplashWnd::EnableSplashScreen(true);
  // A valid stored main-window position makes the splash place itself relative to that position.
  cfg::MainWindowPos = {1, 100, 50, 0, 0};
  QWidget owner;
  CSplashWnd::ShowSplashScreen(&owner);
  ASSERT_NE(CSplashWnd::Instance(), nullptr);
  EXPECT_EQ(CSplashWnd::Instance()->pos(), QPoint(473, 115));
  // Hiding the splash clears the single instance.
  CSplashWnd::HideSplashScreen();
  EXPECT_EQ(CSplashWnd::Instance(), nullptr);
}

// ux-2: the splash was mapped under the main window, which the window
// manager stacks on top when it maps it after the splash, so nobody saw it.
// It asks to stay above while it lasts, and stays a window of its owner.
TEST_F(MainDlgTest, UX2_SplashStaysAboveTheMainWindowWhileItLasts) {
  CSplashWnd::EnableSplashScreen(true);
  QWidget owner;
  CSplashWnd::ShowSplashScreen(&owner);
  owner.show();
  CSplashWnd* splash = CSplashWnd::Instance();
  ASSERT_NE(splash, nullptr);
  EXPECT_TRUE(splash->isVisible());
  // The stay-on-top flag keeps the splash above the owner that is shown after it.
  EXPECT_TRUE(splash->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(splash->parentWidget(), &owner);
  CSplashWnd::HideSplashScreen();
}

using MainWindowsStateTest = testing::GuiTest;

TEST_F(MainWindowsStateTest, ResetTakesTheSplashDownAndForgetsTheOwner) {
  CSplashWnd::EnableSplashScreen(true);
  QWidget owner;
  // The owner is set directly, so the test checks that Reset clears it along with the splash.
  TheMainWindows().owner = &owner;
  CSplashWnd::ShowSplashScreen(&owner);
  ASSERT_NE(CSplashWnd::Instance(), nullptr);
  TheMainWindows().Reset();
  EXPECT_EQ(CSplashWnd::Instance(), nullptr);
  EXPECT_EQ(OwnerWindow(), nullptr);
}

}  // namespace
}  // namespace kestrova

namespace kestrova {
namespace {

// Each window serves its own requests while it exists: the main window, its
// pages and the dialogs it owns register their views, and none is left
// behind (to be called on a freed window) once the main window is gone.
TEST_F(MainDlgTest, Issue59_WindowsServeTheirOwnRequestsWhileTheyExist) {
  auto dlg = StartWindow();
  // While the window exists, each view is registered; the pages and the Go/NoGo part register as
  // the very objects the window holds.
  EXPECT_NE(FindUiView<MainWindowView>(), nullptr);
  EXPECT_NE(FindUiView<MessageBoxView>(), nullptr);
  EXPECT_EQ(FindUiView<AutoResultsView>(), static_cast<AutoResultsView*>(&dlg->auto_results_page()));
  EXPECT_EQ(FindUiView<DetailsView>(), static_cast<DetailsView*>(&dlg->details_page()));
  EXPECT_NE(FindUiView<ExecutionWarningView>(), nullptr);
  EXPECT_NE(FindUiView<HandoffView>(), nullptr);
  EXPECT_NE(FindUiView<ManagerLogView>(), nullptr);

  EXPECT_EQ(FindUiView<GoNogoView>(), static_cast<GoNogoView*>(&dlg->gonogo()));

  // The trace window is created hidden and serves its own requests.
  TraceView* trace = FindUiView<TraceView>();
  ASSERT_NE(trace, nullptr);
  auto* trace_window = dynamic_cast<QWidget*>(trace);
  ASSERT_NE(trace_window, nullptr);
  EXPECT_FALSE(trace_window->isVisible());
  std::vector<std::string> traced;
  // The sink collects any trace lines; none is expected, because the trace window serves the close
  // request itself.
  SetUiTraceSink([&](const std::string& line) { traced.push_back(line); });
  int sent = -1;
  OnWorker([&] { sent = UiCloseTrace(); });
  SetUiTraceSink(nullptr);
  EXPECT_EQ(sent, 1);
  EXPECT_EQ(traced, std::vector<std::string>{}) << "no longer answered as absent";

  // Destroying the window must deregister every view, so no request can reach a freed widget.
  dlg.reset();
  EXPECT_EQ(FindUiView<MainWindowView>(), nullptr);
  EXPECT_EQ(FindUiView<MessageBoxView>(), nullptr);
  EXPECT_EQ(FindUiView<AutoResultsView>(), nullptr);
  EXPECT_EQ(FindUiView<DetailsView>(), nullptr);
  EXPECT_EQ(FindUiView<ExecutionWarningView>(), nullptr);
  EXPECT_EQ(FindUiView<HandoffView>(), nullptr);
  EXPECT_EQ(FindUiView<ManagerLogView>(), nullptr);
  EXPECT_EQ(FindUiView<GoNogoView>(), nullptr);
  EXPECT_EQ(FindUiView<TraceView>(), nullptr);
}

}  // namespace
}  // namespace kestrova

namespace kestrova {
namespace {

TEST_F(MainDlgTest, CallStatusLineFollowsTheManualTchMode) {
  auto dlg = StartWindow();
  struct Row {
    int tch_mode;
    const char* line;
  };
  for (const Row& row : {Row{3, "TCH (Silence)"}, Row{4, "TCH (TestTone)"}, Row{0, "TCH (Talkback)"}}) {
    SCOPED_TRACE(row.line);
    // The manual TCH mode is set before each request, and the call status line then names that
    // mode.
    PutWord(ManualState().tchMode, row.tch_mode);
    OnWorker([] { UiShowProtocolState(4, 0, 0, 0, 1, ""); });
    EXPECT_EQ(dlg->GetDlgItemText(IDC_STATUS1), row.line);
  }
  // The mode is set back to 0 so that later tests start from that mode.
  PutWord(ManualState().tchMode, 0);
}

}  // namespace
}  // namespace kestrova
