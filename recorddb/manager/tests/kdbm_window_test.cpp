// kdbm's window offscreen: the menu, the menu actions over a fixture
// directory, the dialogs' refusals and the progress display.
#include "main_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <filesystem>
#include <fstream>

#include "kdbm_fixture.h"
#include "kplatform/clock.h"
#include "ktest/eventually.h"
#include "kui/help.h"
#include "kui/test_mode.h"
#include "kui/testkit/app_environment.h"
#include "kui/testkit/layout_check.h"
#include "kui/testkit/other_programs.h"
#include "progress.h"
#include "window_state.h"

namespace kdbm::test {
namespace {

// Registers the app environment for the whole test binary; gtest takes ownership of the
// environment object, and the pointer is kept only so that the registration runs during static
// initialisation.
[[maybe_unused]] const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new kui::testing::AppEnvironment("kdbm_window_test"));

// The window side as a fresh program has it, before the fixture's window is
// made and after it is gone.
struct FreshWindowSide {
  // Resets the window side before the fixture's window is made, so each test starts from a fresh
  // program's state.
  FreshWindowSide() { TheWindowSide().Reset(); }
  // Resets again once the window is gone, so nothing one test left behind reaches the next test.
  ~FreshWindowSide() { TheWindowSide().Reset(); }
};

// Base classes are built in the order they are declared, and members after them, so ManagerTest
// comes first, then FreshWindowSide's reset, then ui_ and window_. Destruction runs in reverse, so
// the second reset follows the window's destruction.
class WindowTest : public ManagerTest, private FreshWindowSide {
 protected:
  // Sends listings to the window's pane, which Pane() reads back as text.
  WindowTest() { window_.UseWindowOutput(); }

  std::string Pane() const { return window_.pane()->toPlainText().toStdString(); }
  // Checks for the name inside the fixture directory through Path(), not in the working directory.
  bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }

  // Chooses `names` in the next selection dialog and presses OK.
  void ChooseNext(std::vector<QString> names, QStringList* listed = nullptr) {
    // Queues a callback for the next dialog the ui opens. Call it before the menu command that
    // opens that dialog.
    ui_.DriveDialog([names, listed](kui::Dialog& d) {
      auto& dialog = static_cast<SelDatabaseDialog&>(d);
      QListWidget* list = dialog.list();
      if (listed != nullptr) {
        // Records every entry in the order the dialog lists it, before anything is selected.
        for (int i = 0; i < list->count(); ++i) *listed << list->item(i)->text();
      }
      for (const QString& n : names) {
        const auto found = list->findItems(n, Qt::MatchExactly);
        // A name that is missing, or listed twice, fails here. The ASSERT returns from the lambda
        // only, so OnOK is then never pressed.
        ASSERT_EQ(found.size(), 1) << n.toStdString();
        found[0]->setSelected(true);
      }
      dialog.OnOK();
    });
  }

  // Declared before window_, so it is built before the window and outlives it.
  kui::ScriptedUi ui_;
  KdbmWindow window_;
};

// --- the menu ------------------------------------------------------------------

TEST_F(WindowTest, MenuHasEveryItemInItsPopupAndOrder) {
  // Each string is a top-level title, then its items separated by '|'. An item is its numeric id
  // and its text, and "-" stands for a separator; for example "114 &Create database..." is the
  // first File item.
  const std::vector<std::string> expected = {
      "&File:114 &Create database...|115 &Delete database...|-|110 &General Info|"
      "116 &List contents...|-|125 Load Description &file...|121 C&hange database directory...|"
      "-|101 E&xit",
      "&Database:118 &Export...|119 &Reconstitute...|-|112 &Archive...|113 &Unarchive...|-|"
      "117 &Optimise...|120 Reor&der...|-|111 E&xtract...",
      "&Options:126 Display &errors|128 Display &general messages|124 &Confirm actions|-|"
      "122 Log to &display|123 Log to &file...|-|127 &Progress indicator...",
      "&Help:102 &Help Topics...|100 &About KDBM...",
  };
  std::vector<std::string> shown;
  for (QAction* top : window_.menuBar()->actions()) {
    std::string line = top->text().toStdString() + ":";
    bool first = true;
    for (QAction* a : top->menu()->actions()) {
      if (!first) line += "|";
      first = false;
      // An item's id is read from the action's data, so a wrong id fails the test even when its
      // text is right.
      line += a->isSeparator() ? "-" : std::to_string(a->data().toInt()) + " " + a->text().toStdString();
    }
    shown.push_back(line);
  }
  // Comparing the whole vector checks the order of the popups as well as the order of the items
  // inside each one.
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(window_.windowTitle(), "KDBM");
}

TEST_F(WindowTest, CheckMarksFollowTheCommandLineAndEachToggle) {
  bool has_command = true;
  // The "-b" switch on its own returns 0 and counts as no command. The six checkable actions must
  // then all start unchecked.
  ASSERT_EQ(window_.RunCommandLine({"-b"}, false, &has_command), 0);
  EXPECT_FALSE(has_command);
  for (int id : {kIdLogToDisplay, kIdLogToFile, kIdConfirm, kIdDescriptionFile, kIdShowErrors,
                 kIdShowMessages}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(window_.Action(id)->isCheckable());
    EXPECT_FALSE(window_.Action(id)->isChecked());
  }
  struct Row {
    int id;
    // A pointer to member lets one loop check all four boolean settings against their actions.
    bool Settings::*setting;
  };
  const Row rows[] = {{kIdShowErrors, &Settings::showErrors},
                      {kIdShowMessages, &Settings::showMessages},
                      {kIdConfirm, &Settings::confirm},
                      {kIdLogToDisplay, &Settings::listToWindow}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    // Triggering once turns both the setting and the check mark on. Triggering again turns them
    // both off, so the action really toggles and does not just set.
    window_.Action(row.id)->trigger();
    EXPECT_TRUE(Manager().settings.*row.setting);
    EXPECT_TRUE(window_.Action(row.id)->isChecked());
    window_.Action(row.id)->trigger();
    EXPECT_FALSE(Manager().settings.*row.setting);
    EXPECT_FALSE(window_.Action(row.id)->isChecked());
  }
}

// --- selection actions -----------------------------------------------------------

TEST_F(WindowTest, ListOfThreeChosenDatabasesFillsTheClearedPaneInOrder) {
  Write("gamma", "g1", "(g)");
  Write("alpha", "a1", "(a)");
  Write("beta", "b1", "(b)");
  // An .xpt file in the same directory must not appear among the .fti entries.
  ktest::WriteFile(Path("other.xpt"), "");
  // Text placed in the pane beforehand proves that the listing clears the pane first.
  window_.pane()->setPlainText("old text");
  QStringList listed;
  ChooseNext({"alpha.fti", "beta.fti", "gamma.fti"}, &listed);
  ASSERT_TRUE(window_.RunMenuCommand(kIdList));
  EXPECT_EQ(listed, QStringList({"alpha.fti", "beta.fti", "gamma.fti"}));
  const std::string pane = Pane();
  EXPECT_EQ(pane.find("old text"), std::string::npos);
  const size_t a = pane.find("LISTING FOR DATABASE alpha"), b = pane.find("LISTING FOR DATABASE beta"),
               g = pane.find("LISTING FOR DATABASE gamma");
  ASSERT_NE(a, std::string::npos) << pane;
  ASSERT_NE(b, std::string::npos) << pane;
  ASSERT_NE(g, std::string::npos) << pane;
  // Each header must come before its key, and each key before the next header. This shows the
  // databases are listed one after another in the chosen order.
  EXPECT_LT(a, pane.find("a1"));
  EXPECT_LT(pane.find("a1"), b);
  EXPECT_LT(b, pane.find("b1"));
  EXPECT_LT(pane.find("b1"), g);
  EXPECT_NE(pane.find("g1"), std::string::npos);
  EXPECT_TRUE(window_.pane()->isVisibleTo(&window_));
  // The progress dialog is hidden again once the command ends.
  EXPECT_FALSE(window_.progressDialog()->isVisible());
}

// ux-2: Enter on the entry with the focus but without the selection did
// nothing. Enter on the list takes that entry; OK pressed with the mouse on
// an unselected list still lists nothing.
TEST_F(WindowTest, UX2_EnterOnTheListTakesTheFocusedEntry) {
  Write("alpha", "a1", "(a)");
  Write("beta", "b1", "(b)");
  // In one case Enter is pressed on the list, in the other OK is clicked with the mouse. Only
  // Enter is expected to list something, and then only beta.
  struct Case { const char* why; bool enter_on_list; const char* listed; };
  const Case kCases[] = {{"Enter on the list", true, "LISTING FOR DATABASE beta"},
                         {"OK with the mouse", false, nullptr}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    window_.pane()->clear();
    ui_.DriveDialog([&](kui::Dialog& d) {
      QListWidget* list = static_cast<SelDatabaseDialog&>(d).list();
      d.activateWindow();
      list->setFocus();
      // Moves the current row to index 1, which is beta, without selecting it.
      list->setCurrentRow(1, QItemSelectionModel::NoUpdate);
      QCoreApplication::processEvents();
      // A precondition for both cases: the list has a current row but no selection.
      ASSERT_TRUE(list->selectedItems().isEmpty());
      if (c.enter_on_list) {
        QTest::keyClick(list, Qt::Key_Return);
      } else {
        QTest::mouseClick(qobject_cast<QPushButton*>(d.GetDlgItem(kui::IDOK)), Qt::LeftButton);
      }
      // The dialog closes in both cases, even when nothing was chosen.
      EXPECT_FALSE(d.IsRunning());
    });
    ASSERT_TRUE(window_.RunMenuCommand(kIdList));
    const std::string pane = Pane();
    if (c.listed != nullptr) {
      EXPECT_NE(pane.find(c.listed), std::string::npos) << pane;
      // Alpha's absence shows that only the entry with the focus was taken.
      EXPECT_EQ(pane.find("alpha"), std::string::npos) << pane;
    } else {
      EXPECT_EQ(pane.find("LISTING FOR DATABASE"), std::string::npos) << pane;
    }
  }
}

// ux-3: with the list focused and nothing selected, the first Down went
// past the entry the focus marks. It selects that entry, and Enter takes it.
TEST_F(WindowTest, UX3_TheFirstDownSelectsTheEntryTheFocusMarks) {
  Write("alpha", "a1", "(a)");
  Write("beta", "b1", "(b)");
  ui_.DriveDialog([&](kui::Dialog& d) {
    QListWidget* list = static_cast<SelDatabaseDialog&>(d).list();
    d.activateWindow();
    // Waits until the dialog is active, so the key clicks reach it and not another window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    // Gives the list focus with nothing selected. The first Down must select the entry the focus
    // marks, which is alpha, rather than move on to beta.
    list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(d.IsRunning());
  });
  window_.pane()->clear();
  ASSERT_TRUE(window_.RunMenuCommand(kIdList));
  const std::string pane = Pane();
  EXPECT_NE(pane.find("LISTING FOR DATABASE alpha"), std::string::npos) << pane;
  EXPECT_EQ(pane.find("beta"), std::string::npos) << pane;
}

TEST_F(WindowTest, CancelDuringAnExportAsksAndExportsNoFurtherDatabase) {
  for (const char* db : {"one", "two"}) {
    // Writes five keys into each of the two databases so that the export makes several progress
    // steps.
    for (int k = 0; k < 5; ++k) Write(db, "k" + std::to_string(k), "(x)");
  }
  // An interval of 1 makes progress due at every tick, so the event loop runs during the export.
  window_.counter().SetInterval(1);
  bool shown_with_box = true;
  // Records whether the progress dialog was still visible when the confirmation box came up, then
  // answers Yes to abort.
  ui_.SetBoxAnswerer([&](const kui::BoxRecord&) {
    shown_with_box = window_.progressDialog()->isVisible();
    return kui::IDYES;
  });
  ChooseNext({"one.fti", "two.fti"});
  bool shown_during = false;
  // A zero-delay single shot runs once the export spins the event loop. It checks that progress is
  // shown and the menu is disabled, then clicks Cancel.
  QTimer::singleShot(0, &window_, [&] {
    ProgressDialog* progress = window_.progressDialog();
    shown_during = progress->isVisible();
    EXPECT_FALSE(window_.menuBar()->isEnabled());
    QTest::mouseClick(progress->GetDlgItemAs<QPushButton>(kui::IDCANCEL), Qt::LeftButton);
  });
  window_.RunMenuCommand(kIdExport);
  EXPECT_TRUE(shown_during);
  // The progress dialog has to be hidden before the confirmation box is shown.
  EXPECT_FALSE(shown_with_box);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text.toStdString(),
            "Partial export file for one may exist. Are you sure you want to abort ?");
  // With the abort confirmed, the second database is never exported.
  EXPECT_FALSE(Exists("two.xpt"));
  EXPECT_FALSE(window_.progressDialog()->isVisible());
  // The menu bar is enabled again after the aborted command.
  EXPECT_TRUE(window_.menuBar()->isEnabled());
}

TEST_F(WindowTest, UncheckingTheDescriptionFileLetsEveryEntryPass) {
  Write("d", "keep", "(k)");
  Write("d", "drop", "(x)");
  // The description file lets only the entry whose key is "keep" pass.
  ktest::WriteFile(Path("only.sel"), "(KEY == keep)");
  ui_.DriveDialog([&](kui::Dialog& d) {
    d.CheckDlgButton(kIdcUseDescription, 1);
    d.SetDlgItemText(kIdcDescriptionName, QString::fromStdString(Path("only.sel")));
    d.OnOK();
  });
  window_.RunMenuCommand(kIdDescriptionFile);
  // Accepting the dialog with the box checked also checks the menu item.
  EXPECT_TRUE(window_.Action(kIdDescriptionFile)->isChecked());
  ChooseNext({"d.fti"});
  window_.RunMenuCommand(kIdList);
  EXPECT_NE(Pane().find("keep"), std::string::npos);
  EXPECT_EQ(Pane().find("drop"), std::string::npos);

  ui_.DriveDialog([](kui::Dialog& d) {
    // The dialog reopens with the box still checked, so the earlier choice is kept.
    EXPECT_EQ(d.IsDlgButtonChecked(kIdcUseDescription), 1);
    d.CheckDlgButton(kIdcUseDescription, 0);
    d.OnOK();
  });
  window_.RunMenuCommand(kIdDescriptionFile);
  EXPECT_FALSE(window_.Action(kIdDescriptionFile)->isChecked());
  ChooseNext({"d.fti"});
  window_.RunMenuCommand(kIdList);
  EXPECT_NE(Pane().find("keep"), std::string::npos);
  // With the box cleared, both entries are listed again.
  EXPECT_NE(Pane().find("drop"), std::string::npos);
}

TEST_F(WindowTest, ADoubleClickChoosesAndDeleteShowsNoExtras) {
  Write("a", "k", "(x)");
  Write("b", "k", "(x)");
  // Confirmation is off, so the delete goes ahead without a question box.
  Manager().settings.confirm = false;
  ui_.DriveDialog([](kui::Dialog& d) {
    auto& dialog = static_cast<SelDatabaseDialog&>(d);
    EXPECT_EQ(dialog.windowTitle(), "Delete Database(s)");
    // The delete dialog builds none of the optional controls, so looking any of them up returns
    // null.
    for (int id : {kIdcDeleteArchive, kIdcStatusLabel, kIdcStatuses, kIdcDetails}) {
      EXPECT_EQ(d.GetDlgItem(id), nullptr) << id;
    }
    QListWidget* list = dialog.list();
    list->item(1)->setSelected(true);
    // Emits the double-click signal directly. Item 1 is b.fti because the list is sorted, and the
    // double click alone must choose it and close the dialog.
    emit list->itemDoubleClicked(list->item(1));
    EXPECT_FALSE(d.IsRunning());
  });
  window_.RunMenuCommand(kIdDelete);
  EXPECT_TRUE(Exists("a.fti"));
  EXPECT_FALSE(Exists("b.fti"));
}

TEST_F(WindowTest, LoadingCommandsFlushAfterWritesOnlyAroundTheirSelection) {
  // Each row gives the flushForLoad setting and the flushAfterWrite value expected while the
  // selection dialog is open. For example, Reconstitute with the setting on sees 1, but List sees
  // 0 even with the setting on.
  const struct {
    int id;
    bool flushForLoad;
    int during;
  } rows[] = {{kIdReconstitute, true, 1}, {kIdReconstitute, false, 0}, {kIdUnarchive, true, 1},
              {kIdList, true, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.id);
    Manager().settings.flushForLoad = row.flushForLoad;
    // Resets the engine flag before each row, so the value seen comes from the command alone.
    krecdb::DbSetFlush(0);
    int during = -1;
    ui_.DriveDialog([&](kui::Dialog& d) {
      during = krecdb::EngineState().flushAfterWrite;
      // Cancelling means no database is loaded; only the flag around the selection is observed.
      d.OnCancel();
    });
    window_.RunMenuCommand(row.id);
    EXPECT_EQ(during, row.during);
    // Whatever was seen during the dialog, the flag is back to 0 once the command returns.
    EXPECT_EQ(krecdb::EngineState().flushAfterWrite, 0);
  }
}

// --- dialogs ---------------------------------------------------------------------

TEST_F(WindowTest, ProgressIntervalRefusesEmptyZeroAndNonDigits) {
  // Empty text, zero written any way, non-digits and signs are all refused; "1" and "250" are
  // accepted.
  const struct {
    const char* text;
    bool accepted;
  } rows[] = {{"", false}, {"0", false}, {"00", false}, {"1a", false}, {"-1", false},
              {"1", true}, {"250", true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    // Resetting to 50 makes each row's dialog open showing "50".
    window_.counter().SetInterval(50);
    const int beeps = BeepCount();
    bool running = false;
    QString shown;
    ui_.DriveDialog([&](kui::Dialog& d) {
      EXPECT_EQ(d.GetDlgItemText(kIdcInterval), "50");
      d.SetDlgItemText(kIdcInterval, QString::fromLatin1(row.text));
      d.OnOK();
      // A refused OK leaves the dialog running. The field is read back here to see what it shows
      // after the refusal.
      running = d.IsRunning();
      shown = d.GetDlgItemText(kIdcInterval);
    });
    window_.RunMenuCommand(kIdProgressInterval);
    EXPECT_EQ(running, !row.accepted);
    // Each refusal beeps exactly once, and an accepted value does not beep.
    EXPECT_EQ(BeepCount() - beeps, row.accepted ? 0 : 1);
    if (row.accepted) {
      EXPECT_EQ(window_.counter().interval(), unsigned(std::atoi(row.text)));
    } else {
      EXPECT_EQ(window_.counter().interval(), 50u);
      // After a refusal the field shows the old value again, and the interval stays unchanged.
      EXPECT_EQ(shown, "50");
    }
  }
}

TEST_F(WindowTest, ExtractRefusesIncompleteOrBadInput) {
  Write("orders", "K", "(first)");
  // The extract writes a file named after the key in the working directory.
  const auto cwd = std::filesystem::current_path();
  // Switched to the fixture directory here and switched back at the end of the test.
  std::filesystem::current_path(dir_.path());
  const struct {
    const char* database;
    const char* key;
    const char* instance;
    bool accepted;
  } rows[] = {{"", "K", "1", false},         {"orders.fti", "", "1", false},
              {"orders.fti", "K", "", false}, {"orders.fti", "K", "-", false},
              {"orders.fti", "K", "1x", false}, {"orders.fti", "K", "-1-", false},
              {"orders.fti", "K", "+1", false}, {"orders.fti", "K", "-1", true},
              {"orders.fti", "K", "1", true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.database) + "|" + row.key + "|" + row.instance);
    const int beeps = BeepCount();
    // Removes the extract file left by the previous row, so its existence reflects this row alone.
    std::filesystem::remove("K");
    bool running = false;
    ui_.DriveDialog([&](kui::Dialog& d) {
      // The database is typed into the combo's edit field, not chosen from its list.
      d.GetDlgItemAs<QComboBox>(kIdcDatabaseList)->setEditText(QString::fromLatin1(row.database));
      d.SetDlgItemText(kIdcKey, QString::fromLatin1(row.key));
      d.SetDlgItemText(kIdcInstance, QString::fromLatin1(row.instance));
      d.OnOK();
      running = d.IsRunning();
    });
    window_.RunMenuCommand(kIdExtract);
    EXPECT_EQ(running, !row.accepted);
    EXPECT_EQ(BeepCount() - beeps, row.accepted ? 0 : 1);
    EXPECT_EQ(std::filesystem::exists("K"), row.accepted);
  }
  std::filesystem::current_path(cwd);
}

TEST_F(WindowTest, CreateRefusesAnEmptyNameAndMakesANamedDatabase) {
  const int beeps = BeepCount();
  ui_.DriveDialog([](kui::Dialog& d) {
    d.OnOK();
    EXPECT_TRUE(d.IsRunning());
    d.SetDlgItemText(kIdcCreateName, "fresh");
    d.OnOK();
    // A named database closes the dialog and creates fresh.fti.
    EXPECT_FALSE(d.IsRunning());
  });
  window_.RunMenuCommand(kIdCreate);
  EXPECT_EQ(BeepCount() - beeps, 1);
  EXPECT_TRUE(Exists("fresh.fti"));
}

TEST_F(WindowTest, ALogFileThatCannotBeOpenedIsReportedAndLoggingStops) {
  // The setting is turned on beforehand, yet the dialog must open with "no log" checked and the
  // name field disabled.
  Manager().settings.listToFile = true;
  ui_.DriveDialog([&](kui::Dialog& d) {
    EXPECT_EQ(d.IsDlgButtonChecked(kIdcNoLog), 1);
    EXPECT_FALSE(d.IsControlEnabled(kIdcLogName));
    // Checking "create log" is what enables the name field.
    d.CheckDlgButton(kIdcCreateLog, 1);
    EXPECT_TRUE(d.IsControlEnabled(kIdcLogName));
    // The directory does not exist, so the log file cannot be opened.
    d.SetDlgItemText(kIdcLogName, QString::fromStdString(Path("missing/dir/log.txt")));
    d.OnOK();
  });
  window_.RunMenuCommand(kIdLogToFile);
  // The failure turns the setting and the check mark off and reports it in exactly one box.
  EXPECT_FALSE(Manager().settings.listToFile);
  EXPECT_FALSE(window_.Action(kIdLogToFile)->isChecked());
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_NE(ui_.boxes()[0].text.indexOf("Failed to open log file"), -1);

  ui_.DriveDialog([&](kui::Dialog& d) {
    d.CheckDlgButton(kIdcCreateLog, 1);
    // A name inside the fixture directory opens, and logging turns on.
    d.SetDlgItemText(kIdcLogName, QString::fromStdString(Path("log.txt")));
    d.OnOK();
  });
  window_.RunMenuCommand(kIdLogToFile);
  EXPECT_TRUE(Manager().settings.listToFile);
  EXPECT_TRUE(window_.Action(kIdLogToFile)->isChecked());
}

TEST_F(WindowTest, ChangeDirectoryStartsInTheCurrentOneAndTakesTheChoice) {
  const std::string other = Path("sub");
  std::filesystem::create_directory(other);
  QString title, start;
  // Stands in for the directory chooser. It records the title and the starting directory, then
  // returns the subdirectory.
  window_.SetDirectoryChooser([&](QWidget*, const QString& t, const QString& s) {
    title = t;
    start = s;
    return QString::fromStdString(other);
  });
  window_.RunMenuCommand(kIdChangeDirectory);
  EXPECT_EQ(title, "Change database directory");
  EXPECT_EQ(start.toStdString(), dir_.path());
  // The engine's directory afterwards is the chosen subdirectory.
  EXPECT_EQ(std::string(krecdb::DbDirectory(nullptr)), other);
}

TEST_F(WindowTest, HelpTopicsOpensTheManagersTopic) {
  // Points help at the directory given by the build.
  kui::SetHelpDirectory(QStringLiteral(KDBM_HELP_DIR));
  window_.RunMenuCommand(kIdHelpTopics);
  kui::HelpWindow* help = kui::HelpWindow::Instance(false);
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->CurrentTopic(), kKdbmHelpTopic);
  EXPECT_TRUE(help->TopicFound());
  // Closes the help window so later tests do not find it open.
  help->close();
}

// ux-2: F1 in a dialog asked for a topic of its own, of which there is none
// ("There is no help topic for context ..."). Every dialog of the manager
// opens its one page.
TEST_F(WindowTest, UX2_F1InEveryDialogOpensTheManagersPage) {
  kui::SetHelpDirectory(QStringLiteral(KDBM_HELP_DIR));
  using Extra = SelDatabaseDialog::Extra;
  // The dialogs are built directly, not through the menu, so F1 is tested on each one.
  SelDatabaseDialog list(&window_, "List Database(s)", "*.fti", Extra::kDetails);
  ExtractDialog extract(&window_);
  CreateDatabaseDialog create(&window_);
  LogFileDialog log(&window_);
  DescriptionFileDialog description(&window_);
  ProgressIntervalDialog interval(&window_, &window_.counter());
  AboutDialog about(&window_);
  ProgressDialog progress(&window_);
  const std::pair<const char*, kui::Dialog*> kDialogs[] = {
      {"list", &list},   {"extract", &extract},         {"create", &create},
      {"log file", &log}, {"description", &description}, {"interval", &interval},
      {"about", &about}, {"progress", &progress},
  };
  for (const auto& [why, dialog] : kDialogs) {
    SCOPED_TRACE(why);
    dialog->show();
    QTest::keyClick(dialog, Qt::Key_F1);
    kui::HelpWindow* help = kui::HelpWindow::Instance(false);
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->CurrentTopic(), kKdbmHelpTopic);
    EXPECT_TRUE(help->TopicFound());
    // Deleting the help window makes the next iteration find only the window that its own F1
    // opened.
    delete help;
    dialog->hide();
  }
}

// --- command line and waits -------------------------------------------------------

// --- first sizes ------------------------------------------------------------------

// Shows `w` at its first size after its OnInitDialog and names what is cut.
std::vector<std::string> ProblemsOf(QWidget* w) {
  // Only kui dialogs get OnInitDialog, so their controls are filled before they are measured; the
  // main window is shown as it is.
  if (auto* dialog = dynamic_cast<kui::Dialog*>(w)) dialog->OnInitDialog();
  w->show();
  // Lets the layout settle before it is measured.
  QCoreApplication::processEvents();
  std::vector<std::string> problems = kui::testing::LayoutProblems(w);
  // Hidden again, so the next check starts from a hidden widget.
  w->hide();
  return problems;
}

TEST_F(WindowTest, WindowShowsAListingLineAndEveryMenuAtItsFirstSize) {
  Write("orders", "A", "(a)");
  EXPECT_THAT(ProblemsOf(&window_), ::testing::IsEmpty());
  const QFontMetrics metrics(window_.pane()->font());
  // The pane must fit at least 80 'M' widths and 20 lines.
  EXPECT_GE(window_.pane()->viewport()->width(), 80 * metrics.horizontalAdvance(QLatin1Char('M')));
  EXPECT_GE(window_.pane()->viewport()->height(), 20 * metrics.lineSpacing());
}

TEST_F(WindowTest, EveryDialogShowsItsTextsAtItsFirstSize) {
  // A long database name checks that the list is wide enough.
  Write("a_database_with_a_rather_long_name_for_the_list", "A", "(a)");
  using Extra = SelDatabaseDialog::Extra;
  SelDatabaseDialog archive(&window_, "Archive Database(s)", "*.fti", Extra::kStatuses);
  SelDatabaseDialog unarchive(&window_, "Unarchive", "*.acv", Extra::kDeleteArchive);
  SelDatabaseDialog list(&window_, "List Database(s)", "*.fti", Extra::kDetails);
  ExtractDialog extract(&window_);
  CreateDatabaseDialog create(&window_);
  LogFileDialog log(&window_);
  DescriptionFileDialog description(&window_);
  ProgressIntervalDialog interval(&window_, &window_.counter());
  AboutDialog about(&window_);
  const std::pair<const char*, QWidget*> kDialogs[] = {
      {"archive", &archive}, {"unarchive", &unarchive}, {"list", &list},
      {"extract", &extract}, {"create", &create},       {"log file", &log},
      {"description", &description}, {"interval", &interval}, {"about", &about},
  };
  for (const auto& [why, dialog] : kDialogs) {
    SCOPED_TRACE(why);
    EXPECT_THAT(ProblemsOf(dialog), ::testing::IsEmpty());
  }
}

// ux-3: the window of default position opened at the bottom left, down to
// the screen's edge, where the window manager put it. It opens at the top
// left as Windows' default place, stepped clear of another program's menu
// bar (the station's across the top), at its size for 80 x 25 characters.
TEST(KdbmFirstWindow, UX3_OpensInsideTheScreenClearOfOtherProgramsMenus) {
  // The first case runs with no other program on screen. The second has another program's menu bar
  // across the top.
  for (const std::vector<QRect>& heads :
       {std::vector<QRect>{}, std::vector<QRect>{kui::testing::StationHead()}}) {
    SCOPED_TRACE(heads.empty() ? "alone on the screen" : "the station up");
    kui::testing::OtherPrograms others(heads);
    // Built before the window, so the window sees the reset state. Locals are destroyed in reverse
    // order, so the reset runs again after the window is gone.
    FreshWindowSide fresh;
    KdbmWindow window;
    EXPECT_THAT(kui::testing::FirstWindowProblems(window, heads), ::testing::IsEmpty());
  }
}

TEST_F(WindowTest, CommandLineListShowsThePaneOnlyWhileItRuns) {
  Write("orders", "A", "(a)");
  window_.counter().SetInterval(1);
  bool window_shown = false, pane_shown = true;
  // Runs while the command works and records what is visible at that moment.
  QTimer::singleShot(0, &window_, [&] {
    window_shown = window_.isVisible();
    pane_shown = window_.pane()->isVisible();
  });
  bool has_command = false;
  EXPECT_EQ(window_.RunCommandLine({"-l", "orders"}, true, &has_command), 0);
  EXPECT_TRUE(has_command);
  EXPECT_TRUE(window_shown);
  // The window is visible during the run while the pane stays hidden until the end.
  EXPECT_FALSE(pane_shown);  // filled while hidden, shown at the end
  // After the command the window is hidden again, but the listing remains in the pane.
  EXPECT_FALSE(window_.isVisible());
  EXPECT_NE(Pane().find("LISTING FOR DATABASE orders"), std::string::npos);
}

TEST_F(WindowTest, TwoCommandsRunNothing) {
  Write("orders", "A", "(a)");
  bool has_command = true;
  // Two commands together return -1 and run neither of them, so no export file appears.
  EXPECT_EQ(window_.RunCommandLine({"-l", "-x", "orders"}, true, &has_command), -1);
  EXPECT_FALSE(has_command);
  EXPECT_FALSE(Exists("orders.xpt"));
}

TEST_F(WindowTest, WaitSecondsTakesOneSecondPerWaitOnTheClockAndServesTimers) {
  kplatform::FakeClock clock;
  // Installs the fake clock for this scope, so time moves only through the code under test.
  kplatform::ScopedClock scoped(&clock);
  int timer_ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++timer_ticks; });
  // A zero-interval timer ticks only if waiting processes events.
  timer.start(0);
  const auto start = clock.Now();
  krecdb::WaitSeconds(3);
  timer.stop();
  // Three waits advance the fake clock by exactly 3000 ms.
  EXPECT_EQ(clock.Now() - start, std::chrono::milliseconds(3000));
  EXPECT_GE(timer_ticks, 1);
}

// Real time: another process holds the lock until its input closes.
TEST_F(WindowTest, ALockHeldElsewhereWaitsOneSecondPerRetry) {
  Write("db", "k", "(x)");
  const std::string out = Path("held.txt");
  // The helper is started with the fixture directory and the "hold" request, and its output is
  // redirected into held.txt.
  const std::string cmd = std::string(KRECDB_HELPER) + " " + dir_.path() + " hold db k >" + out;
  // Opening the pipe for writing keeps the helper's input open, so it keeps holding the lock.
  FILE* holder = ::popen(cmd.c_str(), "w");
  ASSERT_NE(holder, nullptr);
  // Waits until the helper reports "held 0", which means the lock is taken before this test tries
  // for it.
  ASSERT_TRUE(ktest::Eventually([&] {
    std::ifstream file(out);
    std::string line;
    return std::getline(file, line) && line == "held 0";
  }));
  {
    kplatform::FakeClock clock;
    kplatform::ScopedClock scoped(&clock);
    const auto start = clock.Now();
    krecdb::DatabaseSlot* slot = krecdb::DbOpen("db", 1);
    ASSERT_NE(slot, nullptr);
    // The lock is held elsewhere, so this call retries. With 3 as the third argument it spends
    // 3000 ms on the fake clock, one second per retry.
    EXPECT_EQ(krecdb::DbLock(slot, 1, 3, "k"), 1);
    EXPECT_EQ(clock.Now() - start, std::chrono::milliseconds(3000));
    krecdb::DbClose(nullptr);
  }
  ::pclose(holder);
}

// --- progress counters (no window) -----------------------------------------------

TEST(ProgressCounterTest, TextsForKindsTotalsAndPasses) {
  // Worked examples, each traced through the code. A key total of 10 gives "3 of 10". A total of
  // 0, or no total flag, drops the "of". Entries with the total flag still show no total. Buckets
  // show "of 512" even with a total of 0. NextPass(true) after 4 ticks gives "Pass 2: Processed 0
  // of 4".
  const struct {
    ProgressKind kind;
    unsigned flags;
    uint32_t keys;
    int ticks;
    bool next_pass;
    const char* text;
  } rows[] = {
      {ProgressKind::kKeys, kProgressTotal, 10, 3, false, "Processed 3 of 10 keys"},
      {ProgressKind::kKeys, kProgressTotal, 0, 3, false, "Processed 3 keys"},
      {ProgressKind::kKeys, 0, 10, 3, false, "Processed 3 keys"},
      {ProgressKind::kEntries, kProgressTotal, 10, 2, false, "Processed 2 entries"},
      {ProgressKind::kBuckets, kProgressTotal, 0, 7, false, "Processed 7 of 512 entries"},
      {ProgressKind::kEntries, kProgressPasses, 0, 4, false, "Pass 1: Processed 4 entries"},
      {ProgressKind::kEntries, kProgressPasses, 0, 4, true, "Pass 2: Processed 0 of 4 entries"},
      {ProgressKind::kKeys, kProgressTotal | kProgressPasses, 9, 5, false,
       "Pass 1: Processed 5 of 9 keys"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    // A fresh counter for each row, so no count carries over between rows.
    ProgressCounter counter;
    counter.Start(row.kind, row.flags, row.keys);
    for (int i = 0; i < row.ticks; ++i) counter.Tick();
    if (row.next_pass) counter.NextPass(true);
    EXPECT_EQ(counter.Text(), row.text);
  }
}

TEST(ProgressCounterTest, DueAtEachIntervalAndAtTheTotal) {
  ProgressCounter counter;
  // With the starting interval, progress falls due at 50 and 100, and again at the total of 120.
  counter.Start(ProgressKind::kKeys, kProgressTotal, 120);
  std::vector<uint32_t> due;
  for (int i = 0; i < 120; ++i) {
    // Tick() returns true when progress is due, and counter() gives the count at that tick.
    if (counter.Tick()) due.push_back(counter.counter());
  }
  EXPECT_EQ(due, (std::vector<uint32_t>{50, 100, 120}));

  // An interval of 1 makes every tick due, even when there is no total.
  counter.SetInterval(1);
  counter.Start(ProgressKind::kEntries, 0, 0);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(counter.Tick());

  // An interval of 0 is stored as 1.
  counter.SetInterval(0);  // never divides by zero
  EXPECT_EQ(counter.interval(), 1u);
}

}  // namespace
}  // namespace kdbm::test
