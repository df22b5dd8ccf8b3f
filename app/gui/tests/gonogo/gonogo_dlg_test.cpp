// The Go/NoGo window on the main window: its cycle on the simulated test
// set, the states the run side sets through the bridge, the cable table
// list, the layout files, the menu and its password, the keys.
#include "gui/gonogo/gonogo_dlg.h"

#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <atomic>
#include <filesystem>

#include "cdlib.h"
#include "gui/main/model/command_states.h"
#include "core/config/config_dirs.h"
#include "core/run/current_script.h"
#include "core/unit/current_unit.h"
#include "core/bridge/message_box.h"
#include "gui/service/debug_trace.h"
#include "gui/service/service_windows.h"
#include "core/config/password.h"
#include "core/results/results_store.h"
#include "core/config/run_services.h"
#include "core/run/script_engine.h"
#include "core/config/settings.h"
#include "core/bridge/string_table.h"
#include "core/connection/testset_session.h"
#include "core/bridge/ui_requests.h"
#include "gui/tests/gui_fixture.h"
#include "gui/main/main_dlg_repair.h"
#include "kui/help.h"
#include "gui/service/password_dlg.h"
#include "gui/gonogo/status_animation.h"

namespace kestrova {
namespace {

using GoNogoWindow = testing::MainWindowTest;

QString Str(int id) { return QString::fromStdString(LoadStr(id)); }

bool Shown(CGoNogoDlg& g, int id) { return g.GetDlgItem(id)->isVisibleTo(&g); }

// A run of the current unit with these counts, closed.
void AddRun(int failed, int aborted) {
  TestRuns().StartRun("x.seq", RunIdentity{});
  TestRuns().EndRun(aborted != 0 ? kStepAbort : kStepGoOn, 0);
  RunRecord* run = TestRuns().GetRun(TestRuns().last_run_index());
  run->failed = failed;
  run->aborted = aborted;
}

TEST_F(GoNogoWindow, RunSideSetsStatesThroughTheBridge) {
  auto dlg = StartWindow(1, 1);
  CGoNogoDlg& g = dlg->gonogo();
  ASSERT_TRUE(g.isVisible());
  EXPECT_EQ(g.GetState(), kGoNogoReady);
  EXPECT_EQ(g.GetDlgItemText(IDC_GONOGO_ACTION), Str(30023));
  EXPECT_EQ(g.status_picture().state(), kPictureIdle);
  EXPECT_FALSE(Shown(g, IDC_GONOGO_RESULT));
  EXPECT_FALSE(Shown(g, IDC_GONOGO_SCRIPT));

  struct Case {
    const char* why;
    int failed, aborted, print_fail, save_fail;
    int want_state, want_action, want_status, want_result, want_picture;
  };
  const Case kCases[] = {
      {"failed, print and save", 2, 0, 1, 1, kGoNogoResult, 30035, 30038, 30026, kPictureFail},
      {"failed, save only", 1, 0, 0, 1, kGoNogoResult, 30034, 30037, 30026, kPictureFail},
      {"failed, nothing to do: Clear", 1, 0, 0, 0, kGoNogoClear, 30018, 30019, 30026, kPictureFail},
      {"aborted with print on: Clear", 0, 1, 1, 1, kGoNogoClear, 30018, 30019, 30027, kPictureAbort},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    TestRuns().DeleteAllRuns(nullptr, false);
    AddRun(c.failed, c.aborted);
    cfg::PrintResultsFail = c.print_fail;
    cfg::LogResultsFail = c.save_fail;
    OnWorker([] {
      UiShowLastRunStatus();
      UiSetGoNogoState(kGoNogoResult);
    });
    EXPECT_EQ(g.GetState(), c.want_state);
    EXPECT_EQ(g.GetDlgItemText(IDC_GONOGO_ACTION), Str(c.want_action));
    EXPECT_EQ(g.GetDlgItemText(IDC_GONOGO_STATUS), Str(c.want_status));
    EXPECT_EQ(g.GetDlgItemText(IDC_GONOGO_RESULT), Str(c.want_result));
    EXPECT_EQ(g.status_picture().state(), c.want_picture);
    EXPECT_TRUE(Shown(g, IDC_GONOGO_RESULT));
    EXPECT_TRUE(g.IsControlEnabled(IDC_GONOGO_ACTION));
    // Only the ready state lets the operator start or reconfigure.
    EXPECT_FALSE(g.MenuAction(ID_RUN_CONTROL_SCRIPTS)->isEnabled());
    EXPECT_FALSE(g.MenuAction(ID_SYSTEM_CONFIGURATION)->isEnabled());
    EXPECT_TRUE(g.MenuAction(ID_USE_ADVANCED_MODE)->isEnabled());
  }

  // Busy: no text, disabled, the result stays; the picture is kept.
  OnWorker([] { UiSetGoNogoState(kGoNogoBusy); });
  EXPECT_EQ(g.GetDlgItemText(IDC_GONOGO_ACTION), "");
  EXPECT_FALSE(g.IsControlEnabled(IDC_GONOGO_ACTION));
  EXPECT_EQ(g.GetDlgItemText(IDC_GONOGO_RESULT), Str(30027));
  EXPECT_EQ(g.status_picture().state(), kPictureAbort);

  OnWorker([] { UiScriptName("/somewhere/GSM 900 Quick Test.seq"); });
  EXPECT_EQ(g.GetDlgItemText(IDC_GONOGO_SCRIPT), "GSM 900 Quick Test.seq");
  TestRuns().DeleteAllRuns(nullptr, false);
}

TEST_F(GoNogoWindow, Issue19_ARunLeftOpenShowsAsFailed) {
  auto dlg = StartWindow(1, 1);
  CGoNogoDlg& g = dlg->gonogo();
  TestRuns().StartRun("x.seq", RunIdentity{});  // never ended
  OnWorker([] {
    UiShowLastRunStatus();
    UiSetGoNogoState(kGoNogoResult);
  });
  EXPECT_EQ(g.outcome(), kOutcomeFailed);
  EXPECT_EQ(g.GetDlgItemText(IDC_GONOGO_RESULT), Str(30026));
  EXPECT_EQ(g.status_picture().state(), kPictureFail);
  TestRuns().DeleteAllRuns(nullptr, false);
}

TEST_F(GoNogoWindow, ShowingOrHidingResetsToReady) {
  auto dlg = StartWindow(1, 1);
  CGoNogoDlg& g = dlg->gonogo();
  g.SetGoNogoState(kGoNogoClear);
  ASSERT_EQ(g.GetState(), kGoNogoClear);
  dlg->EnterAdvancedMode();
  EXPECT_EQ(g.GetState(), kGoNogoReady);
  g.SetGoNogoState(kGoNogoTesting);
  dlg->OnMenuCommand(ID_USE_GONOGO_MODE);
  EXPECT_TRUE(g.isVisible());
  EXPECT_EQ(g.GetState(), kGoNogoReady);
  // It covers the main window whatever size the operator gives that.
  dlg->resize(dlg->maximumWidth() - 50, dlg->maximumHeight() - 40);
  EXPECT_EQ(g.size(), dlg->size());
  EXPECT_GE(dlg->minimumWidth(), g.recorded_minimum().width());
}

TEST_F(GoNogoWindow, CableTablesFromTheIndexFile) {
  ktest::TempDir config;
  std::filesystem::create_directories(config.Join("English/Custom"));
  config.Write("English/Custom/CableOffset.index",
               "[TABLES]\r\nBench 1=<Bench1.tab,%x,?>\r\nDirect Lead=<DirectLead.tab,%x,?>\r\n");
  cfg::Configdir = config.path();
  auto dlg = StartWindow(1, 1);
  CGoNogoDlg& g = dlg->gonogo();
  auto* combo = g.GetDlgItemAs<QComboBox>(IDC_GONOGO_TABLE);
  ASSERT_EQ(combo->count(), 2);
  EXPECT_TRUE(Shown(g, IDC_GONOGO_TABLE));
  EXPECT_TRUE(combo->isEnabled());
  combo->setCurrentIndex(1);
  std::string table;
  OnWorker([&] { table = UiGetGoNogoCableTable(); });
  EXPECT_EQ(table, "Direct Lead");
  // A refill keeps the choice; testing locks it.
  g.SetGoNogoState(kGoNogoTesting);
  EXPECT_FALSE(combo->isEnabled());
  g.SetGoNogoState(kGoNogoReady);
  EXPECT_EQ(combo->currentText(), "Direct Lead");

  // Lookup method 1 uses no table: the list is empty and hidden.
  cfg::CableLookupMethod1 = 1;
  g.FillCableTableCombo();
  g.UpdateControls();
  EXPECT_FALSE(Shown(g, IDC_GONOGO_TABLE));
  OnWorker([&] { table = UiGetGoNogoCableTable(); });
  EXPECT_EQ(table, "");
}

TEST_F(GoNogoWindow, OneCableTableIsHiddenYetUsed) {
  ktest::TempDir config;
  const std::string custom = config.Join("English/Custom");
  std::filesystem::create_directories(custom);
  config.Write("English/Custom/CableOffset.index", "[TABLES]\r\nOnly Bench=<Bench1.tab,%x,?>\r\n");
  cfg::Configdir = config.path();
  auto dlg = StartWindow(1, 1);
  CGoNogoDlg& g = dlg->gonogo();
  EXPECT_FALSE(Shown(g, IDC_GONOGO_TABLE));
  std::string table;
  OnWorker([&] { table = UiGetGoNogoCableTable(); });
  EXPECT_EQ(table, "Only Bench");
}

// An 8-bit picture as the layout files name them, with the full colour
// table the reader asks for.
void WriteBmp(const std::string& path, QColor colour) {
  QImage image(12, 8, QImage::Format_Indexed8);
  QList<QRgb> table(256, qRgb(0, 0, 0));
  table[0] = colour.rgb();
  image.setColorTable(table);
  image.fill(0);
  ASSERT_TRUE(image.save(QString::fromStdString(path), "BMP"));
}

TEST_F(GoNogoWindow, LayoutFilesGiveTilesFramesAndMessages) {
  ktest::TempDir config;
  const std::string custom = config.Join("English/Custom");
  std::filesystem::create_directories(custom);
  WriteBmp(custom + "/red.bmp", Qt::red);
  WriteBmp(custom + "/f1.bmp", Qt::green);
  WriteBmp(custom + "/f2.bmp", Qt::blue);
  config.Write("English/Custom/broken.bmp", "BM not a picture");
  config.Write("English/Custom/BITMAPS.INFO",
               "[nofile]\r\nXpos=3\r\n[red]\r\nFilename=red.bmp\r\nWidth=50.0\r\nXpos=-6\r\n"
               "[broken]\r\nFilename=broken.bmp\r\n");
  config.Write("English/Custom/ZORVIKLOGO.INFO", "[one]\r\nXpos=0\r\nYpos=0\r\n[two]\r\nXpos=0\r\n");
  config.Write("English/Custom/STATUS.INFO",
               "[IDLE]\r\n1=f1.bmp\r\n2=f2.bmp\r\nInterval=20\r\n[RUN]\r\n1=gone.bmp\r\n");
  auto dlg = StartWindow(1, 1);
  CGoNogoDlg& g = dlg->gonogo();
  cfg::Configdir = config.path();
  ui_.Clear();
  g.status_picture().LoadStatusImages(GetCustomConfigDir(0), GetStandardConfigDir(0));
  g.LoadLayouts();

  ASSERT_EQ(g.tiles().size(), 3u) << ui_.last_box().text.toStdString();
  EXPECT_EQ(g.tiles()[0].filename, "red.bmp");
  EXPECT_EQ(g.tiles()[0].width, 6);
  EXPECT_EQ(g.tiles()[0].x, -6);
  EXPECT_EQ(g.tiles()[0].y, -8);
  // Two logo sections: the built-in logo twice, half size.
  const QImage logo = BuiltinLogo();
  EXPECT_EQ(g.tiles()[1].x, 0);
  EXPECT_EQ(g.tiles()[1].width, logo.width() / 2);
  EXPECT_EQ(g.tiles()[2].x, 0);
  EXPECT_EQ(g.tiles()[2].y, -logo.height() / 2);

  // Idle from the files, its interval raised to the floor; running falls
  // back to the built-in frames.
  CStatusAnimation& picture = g.status_picture();
  EXPECT_EQ(picture.frame_count(kPictureIdle), 2);
  EXPECT_EQ(picture.interval_ms(kPictureIdle), 100);
  EXPECT_EQ(picture.frame_count(kPictureRun), 16);
  EXPECT_EQ(picture.interval_ms(kPictureRun), 150);
  ASSERT_EQ(picture.state(), kPictureIdle);
  EXPECT_EQ(QColor(picture.CurrentFrame().pixel(1, 1)), QColor(Qt::green));
  picture.OnTimer();
  EXPECT_EQ(QColor(picture.CurrentFrame().pixel(1, 1)), QColor(Qt::blue));
  picture.OnTimer();
  EXPECT_EQ(picture.frame(), 0);

  std::vector<std::string> texts;
  for (const kui::BoxRecord& box : ui_.boxes()) {
    EXPECT_EQ(box.caption, "Kestrova");
    texts.push_back(box.text.toStdString());
  }
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "Error - Failed to open bitmap file gone.bmp",
                       "Error - No bitmap filename defined in section nofile",
                       "Error reading bitmap file broken.bmp"}));

  // The tiles are painted in the client corners they name.
  g.resize(400, 300);
  const QImage shot = g.grab().toImage();
  EXPECT_EQ(QColor(shot.pixel(400 - 3, 300 - 2)), QColor(Qt::red));
}

TEST_F(GoNogoWindow, MenuCommandsBehindThePassword) {
  StoreUiPassword("pw", 0);
  auto dlg = StartWindow(1, 1);
  CGoNogoDlg& g = dlg->gonogo();
  const int soft = cfg::SoftMode;

  // Cancel at the prompt: the simulated test set is not switched.
  ui_.DriveDialog([](kui::Dialog& d) { d.OnCommand(kui::IDCANCEL); });
  g.OnMenuCommand(ID_USE_SIMULATED_TESTSET);
  ASSERT_EQ(ui_.dialogs().size(), 1u);
  EXPECT_EQ(ui_.dialogs()[0].dialog_id, IDD_PASSWORD_PROMPT);
  EXPECT_EQ(cfg::SoftMode, soft);

  // An unguarded command runs at once.
  const int closes = link_.closes;
  g.OnMenuCommand(ID_HALT_COMMUNICATIONS);
  EXPECT_EQ(link_.closes, closes + 1);
  EXPECT_EQ(ui_.dialogs().size(), 1u);

  // Use Advanced Mode: the wrong password keeps Go/NoGo mode, the right one
  // leaves it.
  ui_.DriveDialog([](kui::Dialog& d) { d.OnCommand(kui::IDCANCEL); });
  g.MenuAction(ID_USE_ADVANCED_MODE)->trigger();
  EXPECT_EQ(dlg->m_bGoNogoMode, 1);
  ui_.DriveDialog([](kui::Dialog& d) {
    EXPECT_EQ(d.GetDlgItemText(IDC_PROMPT_TEXT), Str(30011));
    d.GetDlgItemAs<QLineEdit>(IDC_PASSWORD)->setText("pw");
    d.OnCommand(kui::IDOK);
  });
  g.MenuAction(ID_USE_ADVANCED_MODE)->trigger();
  EXPECT_EQ(dlg->m_bGoNogoMode, 0);
  EXPECT_FALSE(g.isVisible());
}

// The bundled quick test, run as the one control script on the simulated
// test set: Start, the run, its result, then Clear or the completion.
class GoNogoCycle : public testing::MainWindowTest {
 protected:
  // Start pressed; true when the run has ended and the window shows its
  // result.
  bool RunOnce(CMainDlg& dlg) {
    CGoNogoDlg& g = dlg.gonogo();
    QTest::mouseClick(g.GetDlgItemAs<QPushButton>(IDC_GONOGO_ACTION), Qt::LeftButton);
    EXPECT_EQ(g.GetState(), kGoNogoTesting);
    EXPECT_EQ(g.status_picture().state(), kPictureRun);
    return QTest::qWaitFor([&] { return g.GetState() != kGoNogoTesting; }, 20000) &&
           QTest::qWaitFor([&] { return dlg.run_control().idle_event().IsSet(); }, 5000);
  }
};

TEST_F(GoNogoCycle, StartRunResultClearOnTheSimulatedTestSet) {
  testing::SimulatedTestSet sim(testing::SimulatedTestSet::Time::kTicking);
  const RunServices saved = RunHooks();
  InstallTestSetSession();
  auto dlg = StartWindowOn(nullptr, 1, 1);
  ASSERT_TRUE(dlg->test_set_link().IsOpen());
  // The test registry names no configuration directory; the run looks its
  // files up in the bundled one.
  cfg::Configdir = std::string(KESTROVA_DIST_DIR) + "/Config";
  ui_.Clear();
  cfg::ControlScripts = std::string(KESTROVA_DIST_DIR) + "/Scripts/GSM 900 Quick Test.seq";
  CGoNogoDlg& g = dlg->gonogo();
  ASSERT_EQ(g.GetState(), kGoNogoReady);

  // Nothing to print or save: the result asks for Clear. (The simulated
  // levels move with the process's clock, so the run may pass or fail; it
  // is never left aborted.)
  cfg::PrintResultsPass = cfg::PrintWarrantyFormPass = cfg::PrintLocalFormPass = 0;
  cfg::PrintResultsFail = cfg::PrintWarrantyFormFail = cfg::PrintLocalFormFail = 0;
  cfg::LogResultsPass = cfg::LogResultsFail = 0;
  ASSERT_TRUE(RunOnce(*dlg));
  const bool passed = g.outcome() == kOutcomePassed;
  ASSERT_TRUE(passed || g.outcome() == kOutcomeFailed) << g.outcome();
  EXPECT_EQ(g.GetState(), kGoNogoClear);
  EXPECT_EQ(g.GetDlgItemText(IDC_GONOGO_ACTION), Str(30018));
  EXPECT_EQ(g.GetDlgItemText(IDC_GONOGO_RESULT), Str(passed ? 30025 : 30026));
  EXPECT_EQ(g.status_picture().state(), passed ? kPicturePass : kPictureFail);
  EXPECT_TRUE(Shown(g, IDC_GONOGO_SCRIPT));
  EXPECT_NE(TestRuns().first_run(), nullptr);
  std::vector<std::string> texts;
  for (const kui::BoxRecord& box : ui_.boxes()) texts.push_back(box.text.toStdString());
  EXPECT_EQ(texts, std::vector<std::string>{});

  QTest::mouseClick(g.GetDlgItemAs<QPushButton>(IDC_GONOGO_ACTION), Qt::LeftButton);
  EXPECT_EQ(g.GetState(), kGoNogoReady);
  EXPECT_EQ(g.status_picture().state(), kPictureIdle);

  // Printing: the result asks for Print, which sends the unit's completion
  // and shows the window ready again once it has ended.
  cfg::PrintResultsPass = cfg::PrintResultsFail = 1;
  ASSERT_TRUE(RunOnce(*dlg));
  EXPECT_EQ(g.GetState(), kGoNogoResult);
  EXPECT_EQ(g.GetDlgItemText(IDC_GONOGO_ACTION), Str(30033));
  EXPECT_EQ(g.GetDlgItemText(IDC_GONOGO_STATUS), Str(30036));
  int reports = 0;
  dlg->completion().services().print_run_report = [&](const RunRecord&, bool, bool) {
    ++reports;
    return true;
  };
  QTest::mouseClick(g.GetDlgItemAs<QPushButton>(IDC_GONOGO_ACTION), Qt::LeftButton);
  EXPECT_EQ(g.GetState(), kGoNogoReady);
  EXPECT_EQ(reports, 1) << "the completion prints the run's report";
  EXPECT_TRUE(ui_.dialogs().empty()) << "Go/NoGo completes without dialog 163";

  dlg.reset();
  RunHooks() = saved;
  TestRuns().DeleteAllRuns(nullptr, false);
}

TEST_F(GoNogoWindow, KeysGoToTheFunctionKeysFirst) {
  auto dlg = StartWindow(1, 1);
  CGoNogoDlg& g = dlg->gonogo();
  // F5 outside the ready state is taken and does nothing; Enter and Esc
  // never close the window.
  g.SetGoNogoState(kGoNogoClear);
  QTest::keyClick(&g, Qt::Key_F5);
  EXPECT_FALSE(dlg->run_control().RunActive());
  QTest::keyClick(&g, Qt::Key_Escape);
  QTest::keyClick(&g, Qt::Key_Return);
  auto topic = [] {
    kui::HelpWindow* help = kui::HelpWindow::Instance(false);
    return help != nullptr && help->isVisible() ? help->CurrentTopic() : -2;
  };
  const int before = topic();
  QTest::keyClick(&g, Qt::Key_F1);
  EXPECT_EQ(topic(), before) << "no help in Go/NoGo mode";
  EXPECT_TRUE(g.isVisible());
  EXPECT_EQ(g.GetState(), kGoNogoClear);
}

// `w` is `window` or lies within it, popup menus of its menu bar included.
bool Within(const QWidget* w, const QWidget* window) {
  for (; w != nullptr; w = w->parentWidget()) {
    if (w == window) return true;
  }
  return false;
}

// harden-4: Go/NoGo mode is the locked face of the main window. With a
// password stored, every Alt+letter or digit, function key (with every
// holding of Shift, Ctrl and Alt but the three together, the comms trace
// keys of both modes), Ctrl+letter and Tab opens no menu of the advanced
// face and runs none of its commands or buttons: only menu 260 opens, and
// the focus stays in the Go/NoGo window.
TEST_F(GoNogoWindow, Harden4_NoKeyReachesTheAdvancedFace) {
  StoreUiPassword("pw", 0);
  auto dlg = StartWindow(1, 1);
  CGoNogoDlg& g = dlg->gonogo();
  ASSERT_EQ(dlg->m_bGoNogoMode, 1);
  dlg->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
  // Not ready, so that F5 starts no run; every other key does the same in
  // any state.
  g.SetGoNogoState(kGoNogoClear);
  std::vector<int> ran;
  for (const MenuItemSpec& item : MainMenuItems()) {
    dlg->SetMenuHandler(item.id, [&ran, id = item.id] { ran.push_back(id); });
  }
  struct Key {
    std::string name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  std::vector<Key> keys;
  for (char c = 'A'; c <= 'Z'; ++c) {
    for (Qt::KeyboardModifiers m : {Qt::KeyboardModifiers(Qt::AltModifier),
                                    Qt::KeyboardModifiers(Qt::ControlModifier)}) {
      keys.push_back({std::string(m == Qt::AltModifier ? "Alt+" : "Ctrl+") + c,
                      static_cast<Qt::Key>(Qt::Key_A + (c - 'A')), m});
    }
  }
  for (char c = '0'; c <= '9'; ++c) {
    keys.push_back({std::string("Alt+") + c, static_cast<Qt::Key>(Qt::Key_0 + (c - '0')),
                    Qt::AltModifier});
  }
  const Qt::KeyboardModifiers kHeld[] = {
      Qt::NoModifier,
      Qt::ShiftModifier,
      Qt::ControlModifier,
      Qt::AltModifier,
      Qt::ControlModifier | Qt::AltModifier,
      Qt::ControlModifier | Qt::ShiftModifier,
      Qt::ShiftModifier | Qt::AltModifier,
  };
  for (int f = 1; f <= 12; ++f) {
    for (Qt::KeyboardModifiers m : kHeld) {
      keys.push_back({"F" + std::to_string(f) + " held " + std::to_string(m.toInt()),
                      static_cast<Qt::Key>(Qt::Key_F1 + f - 1), m});
    }
  }
  for (int i = 0; i < 40; ++i) keys.push_back({"Tab " + std::to_string(i), Qt::Key_Tab, {}});
  keys.push_back({"Alt alone", Qt::Key_Alt, Qt::AltModifier});

  ui_.Clear();  // the start-up's boxes
  int gonogo_menus = 0;
  for (const Key& k : keys) {
    SCOPED_TRACE(k.name);
    QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &g;
    QTest::keyClick(target, k.key, k.modifiers);
    QApplication::processEvents();
    if (QWidget* popup = QApplication::activePopupWidget()) {
      EXPECT_TRUE(Within(popup, &g)) << "a menu of the advanced face opened";
      gonogo_menus += Within(popup, &g) ? 1 : 0;
      popup->close();
      QApplication::processEvents();
    }
    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(focus == nullptr || Within(focus, &g))
        << "the focus went to " << focus->metaObject()->className();
    EXPECT_EQ(ran, std::vector<int>{});
    EXPECT_TRUE(ui_.dialogs().empty()) << ui_.dialogs().front().title.toStdString();
    EXPECT_TRUE(ui_.boxes().empty()) << ui_.boxes().front().text.toStdString();
    EXPECT_FALSE(dlg->run_control().RunActive());
    ASSERT_EQ(dlg->m_bGoNogoMode, 1);
    ASSERT_TRUE(g.isVisible());
    ran.clear();
    ui_.Clear();
  }
  EXPECT_EQ(gonogo_menus, 4) << "Alt+F, Alt+T, Alt+C and Alt+H open menu 260";

  // Menu 260 still works, and back in advanced mode the face answers its
  // keys again.
  ui_.DriveDialog([](kui::Dialog& d) {
    d.GetDlgItemAs<QLineEdit>(IDC_PASSWORD)->setText("pw");
    d.OnCommand(kui::IDOK);
  });
  g.MenuAction(ID_USE_ADVANCED_MODE)->trigger();
  ASSERT_EQ(dlg->m_bGoNogoMode, 0);
  dlg->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
  // The menu bar shown again is laid out by the event loop first.
  QWidget* popup = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget()
                                                           : static_cast<QWidget*>(dlg.get()),
                    Qt::Key_M, Qt::AltModifier);
    popup = QApplication::activePopupWidget();
    return popup != nullptr;
  }, 2000)) << "Alt+M opens the Mobile menu";
  EXPECT_FALSE(Within(popup, &g));
  popup->close();
}

TEST_F(GoNogoWindow, F5StartsTheControlScriptsOnlyWhenReady) {
  auto dlg = StartWindow(1, 1);
  CGoNogoDlg& g = dlg->gonogo();
  const RunServices saved = RunHooks();
  std::atomic<int> opens{0};
  // The test set refuses: the run ends at once, aborted.
  RunHooks().open_test_set = [&] {
    ++opens;
    return false;
  };
  ASSERT_EQ(dlg->SetCurrentMobile("352099001761481", -1, 0), 1);
  QTest::keyClick(&g, Qt::Key_F5);
  EXPECT_TRUE(dlg->GetCurrentImei(nullptr, 0) == 0 && TheCurrentUnit().imei_text().empty())
      << "a new run in Go/NoGo mode starts without a unit";
  ASSERT_TRUE(QTest::qWaitFor([&] { return g.GetState() == kGoNogoClear; }, 5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return dlg->run_control().idle_event().IsSet(); }, 5000));
  EXPECT_EQ(opens.load(), 1);
  EXPECT_EQ(g.GetDlgItemText(IDC_GONOGO_RESULT), Str(30027));
  EXPECT_EQ(g.status_picture().state(), kPictureAbort);
  EXPECT_FALSE(g.status_picture().timer_running());

  // Not ready: F5 is taken and starts nothing.
  QTest::keyClick(&g, Qt::Key_F5);
  QTest::qWait(50);
  EXPECT_EQ(opens.load(), 1);
  EXPECT_EQ(g.GetState(), kGoNogoClear);
  RunHooks() = saved;
  TestRuns().DeleteAllRuns(nullptr, false);
}

TEST_F(GoNogoWindow, NotesButtonFontAndAnimation) {
  cfg::UseGoNogoNotes = 0;
  auto dlg = StartWindow(1, 1);
  CGoNogoDlg& g = dlg->gonogo();
  EXPECT_FALSE(Shown(g, IDC_GONOGO_NOTES));
  cfg::UseGoNogoNotes = 1;
  cfg::NotesTitle = "Job &Sheet";
  g.OnConfigurationChanged();
  EXPECT_TRUE(Shown(g, IDC_GONOGO_NOTES));
  EXPECT_EQ(g.GetDlgItemText(IDC_GONOGO_NOTES), "Job &Sheet");

  // The instruction line and the button are larger and heavier than the
  // other lines.
  const QFont big = g.GetDlgItem(IDC_GONOGO_STATUS)->font();
  const QFont plain = g.GetDlgItem(IDC_GONOGO_TYPE)->font();
  EXPECT_GT(big.pointSizeF(), plain.pointSizeF());
  EXPECT_GT(big.weight(), plain.weight());
  EXPECT_EQ(g.GetDlgItem(IDC_GONOGO_ACTION)->font(), big);

  // Idle has two frames and steps them; a result has one and stands.
  CStatusAnimation& picture = g.status_picture();
  EXPECT_EQ(picture.state(), kPictureIdle);
  EXPECT_TRUE(picture.timer_running());
  g.SetGoNogoState(kGoNogoTesting);
  EXPECT_EQ(picture.frame_count(kPictureRun), 16);
  EXPECT_TRUE(picture.timer_running());
  picture.OnTimer();
  EXPECT_EQ(picture.frame(), 1);
  EXPECT_NE(picture.CurrentFrame(), BuiltinStatusFrames(kPictureRun).frames[0]);
  g.SetGoNogoState(kGoNogoClear);
  EXPECT_EQ(picture.frame(), 0);
  EXPECT_FALSE(picture.timer_running());
}

TEST_F(GoNogoWindow, ExitAsksByTheWindowsState) {
  auto dlg = StartWindow(1, 1);
  CGoNogoDlg& g = dlg->gonogo();
  ui_.Clear();  // the test registry names no configuration directory
  // Runs on the page ask nothing in Go/NoGo mode while the window is ready
  // or cleared.
  AddRun(1, 0);
  EXPECT_TRUE(dlg->AskExitQuestion(false));
  EXPECT_TRUE(ui_.boxes().empty());
  cfg::PrintResultsFail = 1;
  g.TakeLastRunOutcome();
  g.SetGoNogoState(kGoNogoResult);  // failed, to be printed
  ASSERT_EQ(g.GetState(), kGoNogoResult);
  ui_.AnswerBoxes({kIdNo});
  EXPECT_FALSE(dlg->AskExitQuestion(false));
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.last_box().text, Str(30071));
  g.SetGoNogoState(kGoNogoBusy);
  ui_.AnswerBoxes({kIdYes});
  EXPECT_TRUE(dlg->AskExitQuestion(false));
  EXPECT_EQ(ui_.last_box().text, Str(30072));
  TestRuns().DeleteAllRuns(nullptr, false);
}

TEST_F(GoNogoWindow, HiddenCommandShowsTheTraceWindow) {
  InstallTraceHooks();  // as the program does at its start
  auto dlg = StartWindow(1, 1);
  ASSERT_EQ(CurrentDebugWindow(), nullptr);
  dlg->OnMenuCommand(ID_SHOW_DEBUG_WINDOW);
  ASSERT_NE(CurrentDebugWindow(), nullptr);
  EXPECT_TRUE(CurrentDebugWindow()->isVisible());
  delete CurrentDebugWindow();
  RemoveTraceHooks();
}

// The window on a host of its own: all it asks of the window it covers
// goes through GoNogoHost.
class RecordingHost final : public GoNogoHost {
 public:
  bool InGoNogoMode() const override { return true; }
  CommandInputs CurrentInputs() const override { return inputs; }
  QWidget* DialogOwner() const override { return nullptr; }
  void ClearUnit() override { asked.push_back("clear"); }
  void StartOrAbortControlScripts() override { asked.push_back("start"); }
  void UpdateCommandStates() override { asked.push_back("states"); }
  void EnterAdvancedMode() override { asked.push_back("advanced"); }
  void RunCommandHandler(int id) override { asked.push_back("run " + std::to_string(id)); }
  bool HandleFunctionKey(QKeyEvent* event) override {
    asked.push_back("key " + std::to_string(event->key()));
    return event->key() == Qt::Key_F5;
  }

  CommandInputs inputs;
  std::vector<std::string> asked;
};

using GoNogoOwnHost = testing::GuiTest;

TEST_F(GoNogoOwnHost, ButtonMenuAndKeysGoToTheHost) {
  RecordingHost host;
  QWidget parent;
  CGoNogoDlg g(host, &parent);
  g.OnInitDialog();
  auto press = [&] { QTest::mouseClick(g.GetDlgItemAs<QPushButton>(IDC_GONOGO_ACTION), Qt::LeftButton); };
  using Asked = std::vector<std::string>;

  host.asked.clear();
  press();
  EXPECT_EQ(host.asked, (Asked{"start", "states"}));

  g.SetGoNogoState(kGoNogoClear);
  host.asked.clear();
  press();
  EXPECT_EQ(host.asked, (Asked{"clear", "states"}));
  EXPECT_EQ(g.GetState(), kGoNogoReady);

  // A forwarded command runs only when the host's state allows it.
  host.asked.clear();
  g.OnMenuCommand(ID_HALT_COMMUNICATIONS);
  host.inputs.testset_open = true;
  g.OnMenuCommand(ID_HALT_COMMUNICATIONS);
  g.OnMenuCommand(ID_USE_ADVANCED_MODE);  // no password stored
  EXPECT_EQ(host.asked, (Asked{"run " + std::to_string(ID_HALT_COMMUNICATIONS), "advanced"}));

  // The host's function keys come first; Enter is never the action button.
  host.asked.clear();
  QTest::keyClick(&g, Qt::Key_F5);
  QTest::keyClick(&g, Qt::Key_Return);
  EXPECT_EQ(host.asked, (Asked{"key " + std::to_string(Qt::Key_F5), "key " + std::to_string(Qt::Key_Return)}));
}

}  // namespace
}  // namespace kestrova
