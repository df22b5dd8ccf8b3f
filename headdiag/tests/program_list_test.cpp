// The program list, offscreen: what a folder lists, the warnings for files
// that cannot be read and their OK and Cancel, loading, About and Exit.
#include "ui/program_list_dlg.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "kui/help.h"
#include "kui/test_mode.h"
#include "kui/testkit/layout_check.h"
#include "kui/testkit/other_programs.h"
#include "ktest/fifo_trap.h"
#include "ktest/temp_dir.h"
#include "machine.h"
#include "program_file.h"

namespace headdiag::ui {
namespace {

// The sample program that every test copies into its folder. Each listed copy shows the
// description "Hello", and the expected rows below rely on that.
const std::string kGoodProgram = std::string(HEADDIAG_SAMPLES) + "/hello.vmd";

// Flattens the dialog's top-level rows into "name|description" strings, keeping their order, so
// one expectation can compare the whole list. For example, a folder holding a.vmd and c.vmd gives
// {"a.vmd|Hello", "c.vmd|Hello"}.
QStringList Listed(const CProgramListDlg& dialog) {
  QStringList rows;
  for (int i = 0; i < dialog.list()->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = dialog.list()->topLevelItem(i);
    rows << item->text(0) + "|" + item->text(1);
  }
  return rows;
}

// Gives each test a fresh temporary folder and a loader that only records the paths the dialog
// asks to load. Tests then check loading by comparing loaded_ with the full paths they expect.
class ProgramList : public ::testing::Test {
 protected:
  ktest::TempDir dir_;
  std::vector<std::string> loaded_;
  // The lambda captures this, so every dialog built with it must die before the fixture does. Each
  // test keeps its dialogs as locals in its own body, which keeps that order.
  CProgramListDlg::Loader loader_ = [this](const std::string& path) { loaded_.push_back(path); };
};

// A folder whose only file is not named .vmd lists nothing and raises no warning. The header texts
// and the placeholder in the selected-file field are set even when the list is empty.
TEST_F(ProgramList, AnEmptyFolderListsNothingAndSaysNothing) {
  // While it lives, ScriptedUi records every message box raised, so an empty boxes() shows that no
  // warning appeared.
  kui::ScriptedUi ui;
  dir_.Write("notes.txt", "not a program");
  CProgramListDlg dialog(dir_.path(), loader_);
  dialog.OnInitDialog();
  EXPECT_TRUE(Listed(dialog).isEmpty());
  EXPECT_TRUE(ui.boxes().empty());
  EXPECT_EQ(static_cast<QLineEdit*>(dialog.GetDlgItem(kSelectedFileEdit))->text(),
            "No File Selected.");
  EXPECT_EQ(static_cast<QLineEdit*>(dialog.GetDlgItem(kCurrentDirectoryEdit))->text(),
            QString::fromStdString(dir_.path()));
  EXPECT_FALSE(dialog.GetDlgItem(kLoadButton)->isEnabled());
  EXPECT_TRUE(dialog.GetDlgItem(kLoadSourceButton)->isHidden());
  EXPECT_EQ(dialog.list()->headerItem()->text(0), "File Name");
  EXPECT_EQ(dialog.list()->headerItem()->text(1), "Description");
}

// A very long name and a one-letter name test both ends of the name column's width. show() and
// processEvents() let the layout run before LayoutProblems measures it.
TEST_F(ProgramList, NamesTitlesAndFolderShowWholeAtTheFirstSize) {
  kui::ScriptedUi ui;
  dir_.Copy(kGoodProgram, "headtest_receiver_calibration_all_bands.vmd");
  dir_.Copy(kGoodProgram, "h.vmd");
  CProgramListDlg dialog(dir_.path(), loader_);
  dialog.OnInitDialog();
  dialog.show();
  QCoreApplication::processEvents();
  EXPECT_THAT(kui::testing::LayoutProblems(&dialog), ::testing::IsEmpty());
  EXPECT_EQ(Listed(dialog).size(), 2);
}

// B.vmd sits between the two good files in reading order, as the Cancel row proves by listing
// a.vmd alone. The answer to its warning therefore decides whether c.vmd is read.
TEST_F(ProgramList, UnreadableFilesAreReportedOneByOne) {
  dir_.Copy(kGoodProgram, "a.vmd");
  dir_.Write("B.vmd", "R740vmX! this is no program file at all");
  dir_.Copy(kGoodProgram, "c.vmd");
  struct Row { const char* why; int answer; QStringList listed; };
  const Row kRows[] = {
      {"OK goes on", kui::IDOK, {"a.vmd|Hello", "c.vmd|Hello"}},
      {"Cancel stops", kui::IDCANCEL, {"a.vmd|Hello"}},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.why);
    // Each row gets a fresh ScriptedUi, so boxes() counts only this row's warnings. The queued
    // answer is given to the one warning box.
    kui::ScriptedUi ui;
    ui.AnswerBoxes({r.answer});
    CProgramListDlg dialog(dir_.path(), loader_);
    dialog.OnInitDialog();
    EXPECT_EQ(Listed(dialog), r.listed);
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.last_box().caption, "R740Test");
    EXPECT_EQ(ui.last_box().flags, kui::MB_OKCANCEL | kui::MB_ICONEXCLAMATION);
    // The warning names the file by its full path and ends with the shared tail of two CR LF pairs
    // and the OK/Cancel instructions.
    EXPECT_EQ(ui.last_box().text,
              "Bad Magic Number in " + QString::fromStdString(dir_.Join("B.vmd")) +
                  "\r\n\r\nPress OK to continue with remaining files, Press Cancel to abort");
  }
}

// A FIFO named like a program once hung the list while it filled, so the
// window never opened. What is not a file is not listed; a large file is
// read only as far as its title.
TEST_F(ProgramList, Harden6_FifosAndDevicesAreNotListedAndLargeFilesAreQuick) {
  dir_.Copy(kGoodProgram, "a.vmd");
  // A reader that opened this FIFO would block. Release reports whether one did, and none may.
  ktest::FifoTrap fifo(dir_.Join("b.vmd"));
  // A link to a device must not be listed or read. A device that never ends would otherwise stall
  // the fill.
  ASSERT_EQ(::symlink("/dev/zero", dir_.Join("c.vmd").c_str()), 0);
  const std::string large = dir_.Copy(kGoodProgram, "d.vmd");
  // Grows the copy to 600 MiB (600 << 20 bytes) while keeping its header. It still lists as
  // "Hello" without slowing the fill, so only the start of the file is read.
  ASSERT_EQ(::truncate(large.c_str(), off_t{600} << 20), 0);
  // A link to a regular program is listed under the link's own name, so links are judged by what
  // they point to.
  ASSERT_EQ(::symlink("a.vmd", dir_.Join("e.vmd").c_str()), 0);
  kui::ScriptedUi ui;
  CProgramListDlg dialog(dir_.path(), loader_);
  dialog.OnInitDialog();
  EXPECT_EQ(Listed(dialog), (QStringList{"a.vmd|Hello", "d.vmd|Hello", "e.vmd|Hello"}));
  EXPECT_TRUE(ui.boxes().empty());
  EXPECT_FALSE(fifo.Release()) << "filling the list blocked on the FIFO";
}

// UnreadableProgramText turns each reader result code into its first sentence, naming the file,
// and then adds the same OK/Cancel tail that the folder warnings carry.
TEST(ProgramListTexts, EachReaderResultHasItsWarning) {
  struct Row { int result; const char* text; };
  const Row kRows[] = {{1, "Failed to open file: /p/x.vmd"},
                       {2, "Bad Magic Number in /p/x.vmd"},
                       {3, "/p/x.vmd was compiled with an incompatible version of R740Test"},
                       {4, "Error reading file: /p/x.vmd"}};
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.result);
    EXPECT_EQ(UnreadableProgramText(r.result, "/p/x.vmd"),
              QString(r.text) +
                  "\r\n\r\nPress OK to continue with remaining files, Press Cancel to abort");
  }
}

// show() comes first and the test waits for exposure, so visualItemRect returns real geometry. The
// empty-rect assertion stops the test from clicking outside any row.
TEST_F(ProgramList, AClickSelectsADoubleClickLoads) {
  dir_.Copy(kGoodProgram, "a.vmd");
  dir_.Copy(kGoodProgram, "b.vmd");
  CProgramListDlg dialog(dir_.path(), loader_);
  dialog.show();
  dialog.OnInitDialog();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QCoreApplication::processEvents();
  QTreeWidget* list = dialog.list();
  const QRect second = list->visualItemRect(list->topLevelItem(1));
  ASSERT_FALSE(second.isEmpty());
  // In the name column: the description column reaches past the viewport.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, {5, second.center().y()});
  EXPECT_EQ(static_cast<QLineEdit*>(dialog.GetDlgItem(kSelectedFileEdit))->text(), "b.vmd");
  EXPECT_TRUE(dialog.GetDlgItem(kLoadButton)->isEnabled());
  // A single click only selects: the field and Load button follow it, but the loader is not
  // called.
  EXPECT_TRUE(loaded_.empty());
  // Load passes the selected b.vmd to the loader. The click and double click that follow on a.vmd
  // load it as the second entry.
  QTest::mouseClick(static_cast<QPushButton*>(dialog.GetDlgItem(kLoadButton)), Qt::LeftButton);
  const QRect first = list->visualItemRect(list->topLevelItem(0));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, {5, first.center().y()});
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, {5, first.center().y()});
  // The loader always receives the name joined to the dialog's folder, never the bare name shown
  // in the list.
  EXPECT_EQ(loaded_, (std::vector<std::string>{dir_.Join("b.vmd"), dir_.Join("a.vmd")}));
}

// Choosing with the arrow keys left the file-name field as it was: it
// follows the chosen program as a click does, and Load loads that one.
TEST_F(ProgramList, Issue85_TheArrowKeysChooseAsTheMouseDoes) {
  // keys are pressed in order on the list. chosen is the text the selected-file field must show
  // afterwards.
  struct Case {
    const char* why;
    std::vector<Qt::Key> keys;
    QString chosen;
  };
  const Case kCases[] = {
      {"focus alone chooses nothing", {}, "No File Selected."},
      // ux-3: the first Down went past the item the focus marks to b.vmd.
      {"down chooses the first, which the focus marks", {Qt::Key_Down}, "a.vmd"},
      {"down again the next", {Qt::Key_Down, Qt::Key_Down}, "b.vmd"},
      {"down past the end", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}, "c.vmd"},
      {"down past the end and back up",
       {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}, "b.vmd"},
      {"home", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Home}, "a.vmd"},
      {"end", {Qt::Key_End}, "c.vmd"},
  };
  // The files are made once. Each case builds a new dialog, so its selection starts empty whatever
  // the case before it did.
  for (const char* name : {"a.vmd", "b.vmd", "c.vmd"}) dir_.Copy(kGoodProgram, name);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    loaded_.clear();
    CProgramListDlg dialog(dir_.path(), loader_);
    dialog.show();
    dialog.OnInitDialog();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Focus goes to the list so the key clicks reach it. Focus alone must leave the placeholder
    // text.
    dialog.list()->setFocus();
    QCoreApplication::processEvents();
    for (Qt::Key key : c.keys) QTest::keyClick(dialog.list(), key);
    EXPECT_EQ(static_cast<QLineEdit*>(dialog.GetDlgItem(kSelectedFileEdit))->text().toStdString(),
              c.chosen.toStdString());
    // Only a real choice ends in .vmd, so the same column decides whether Load must be enabled and
    // whether loading is checked.
    const bool chosen = c.chosen.endsWith(".vmd");
    EXPECT_EQ(dialog.GetDlgItem(kLoadButton)->isEnabled(), chosen);
    if (!chosen) continue;
    QTest::mouseClick(static_cast<QPushButton*>(dialog.GetDlgItem(kLoadButton)), Qt::LeftButton);
    EXPECT_EQ(loaded_, std::vector<std::string>{dir_.Join(c.chosen.toStdString())});
  }
}

// ux-3: with one program in the folder, Down, Up and Home left "No File
// Selected." and Load disabled. Each of them chooses it, and Enter loads
// the chosen program as a double click does.
TEST_F(ProgramList, UX3_OneProgramIsChosenByAnyMoveKeyAndEnterLoadsIt) {
  dir_.Copy(kGoodProgram, "only.vmd");
  // Every move key, including Space and Up from the top, must choose the single program.
  for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Home, Qt::Key_End, Qt::Key_Space}) {
    SCOPED_TRACE(key);
    loaded_.clear();
    CProgramListDlg dialog(dir_.path(), loader_);
    dialog.show();
    dialog.OnInitDialog();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.list()->setFocus();
    QCoreApplication::processEvents();
    // Return before any choice must not reach the loader.
    QTest::keyClick(dialog.list(), Qt::Key_Return);
    EXPECT_TRUE(loaded_.empty()) << "Enter with nothing chosen loads nothing";
    QTest::keyClick(dialog.list(), key);
    EXPECT_EQ(static_cast<QLineEdit*>(dialog.GetDlgItem(kSelectedFileEdit))->text(), "only.vmd");
    EXPECT_TRUE(dialog.GetDlgItem(kLoadButton)->isEnabled());
    // Once a program is chosen, Return loads it just as a double click does.
    QTest::keyClick(dialog.list(), Qt::Key_Return);
    EXPECT_EQ(loaded_, std::vector<std::string>{dir_.Join("only.vmd")});
  }
}

// ux-3: the list opened in the middle of the screen, where Qt centres a
// window of default position, over a dialog program standing there. As the
// program's first window it opens where Windows puts one, at the top left,
// stepped clear of other programs' title and menu bars, at its size with
// the programs listed.
TEST_F(ProgramList, UX3_OpensInsideTheScreenClearOfOtherProgramsMenus) {
  // A long name makes the first size wide, so the placement check covers a dialog sized for its
  // rows.
  dir_.Copy(kGoodProgram, "headtest_receiver_calibration_all_bands.vmd");
  // For each arrangement of other programs' windows in the rows, FirstDialogProblems must report
  // nothing for this dialog's first opening.
  for (const kui::testing::OtherProgramsRow& row : kui::testing::ProgramsUpBeforeATool()) {
    SCOPED_TRACE(row.why);
    kui::testing::OtherPrograms others(row.heads);
    CProgramListDlg dialog(dir_.path(), loader_);
    EXPECT_THAT(kui::testing::FirstDialogProblems(dialog, row.heads), ::testing::IsEmpty());
  }
}

// SetFolder after initialisation replaces the list and the shown directory. Because the old
// selection is cleared, Load starts disabled again.
TEST_F(ProgramList, AnotherFolderIsListedWithNothingSelected) {
  ktest::TempDir other;
  other.Copy(kGoodProgram, "z.vmd");
  CProgramListDlg dialog(dir_.path(), loader_);
  dialog.OnInitDialog();
  dialog.SetFolder(other.path());
  EXPECT_EQ(Listed(dialog), QStringList{"z.vmd|Hello"});
  EXPECT_EQ(static_cast<QLineEdit*>(dialog.GetDlgItem(kCurrentDirectoryEdit))->text(),
            QString::fromStdString(other.path()));
  EXPECT_FALSE(dialog.GetDlgItem(kLoadButton)->isEnabled());
}

TEST_F(ProgramList, AboutShowsTheVersion) {
  kui::ScriptedUi ui;
  QString caption, version;
  // The callback runs on the dialog that About opens. It reads the title and version, then ends
  // that dialog with IDOK so OnCommand can return.
  ui.DriveDialog([&](kui::Dialog& d) {
    caption = d.windowTitle();
    version = static_cast<QLineEdit*>(d.GetDlgItem(kAboutVersionEdit))->text();
    d.OnCommand(kui::IDOK);
  });
  CProgramListDlg dialog(dir_.path(), loader_);
  dialog.OnInitDialog();
  dialog.OnCommand(kAboutButton);
  ASSERT_EQ(ui.dialogs().size(), 1u);
  EXPECT_EQ(ui.dialogs()[0].dialog_id, 100);
  EXPECT_EQ(caption, "About R740Test");
  EXPECT_EQ(version, "Version 1.1");
}

// The global help directory is pointed at an empty folder and put back at the end, so later tests
// see the directory they had before.
TEST_F(ProgramList, HelpIsOfferedOnlyWithItsPage) {
  const QString before = kui::HelpDirectory();
  ktest::TempDir help;
  kui::SetHelpDirectory(QString::fromStdString(help.path()));
  {
    CProgramListDlg without(dir_.path(), loader_);
    EXPECT_TRUE(without.GetDlgItem(kHelpButton)->isHidden());
  }
  // The page is named after the topic number that the Help button then opens.
  help.Write("102.html", "<p>The program list</p>");
  CProgramListDlg with(dir_.path(), loader_);
  EXPECT_FALSE(with.GetDlgItem(kHelpButton)->isHidden());
  with.OnCommand(kHelpButton);
  ASSERT_NE(kui::HelpWindow::Instance(false), nullptr);
  EXPECT_EQ(kui::HelpWindow::Instance(false)->CurrentTopic(), 102);
  EXPECT_TRUE(kui::HelpWindow::Instance(false)->TopicFound());
  // Closes the single help window so it does not carry into other tests.
  kui::HelpWindow::Instance(false)->close();
  kui::SetHelpDirectory(before);
}

TEST_F(ProgramList, ExitDiscardsTheProgram) {
  // The sample is loaded into the shared program state first, so a code count of zero afterwards
  // can only come from Exit.
  ASSERT_EQ(LoadProgram(kGoodProgram), 0);
  ASSERT_GT(CodeCount(), 0);
  CProgramListDlg dialog(dir_.path(), loader_);
  dialog.OnInitDialog();
  dialog.OnCommand(kExitButton);
  EXPECT_EQ(CodeCount(), 0);
}

}  // namespace
}  // namespace headdiag::ui
