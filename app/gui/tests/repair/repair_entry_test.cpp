// The repair entry dialogs and the repair tree control, offscreen: the
// value dialogs that Escape cannot leave, Selection with Back, a typed code,
// the parts list sorted and chosen from, and the control's menus, keys and
// commands over a small code set.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

#include "core/config/settings.h"
#include "ktest/temp_dir.h"
#include "kui/help.h"
#include "gui/repair/repair_entry_dlgs.h"
#include "gui/repair/repair_tree_ctrl.h"
#include "gui/tests/unit_pages_fixture.h"
#include "kui/testkit/layout_check.h"

namespace kestrova {
namespace {

// Fixture for the entry dialogs. It builds code definitions from text in a temporary directory and
// pins cfg::PartEntry, the part key field, which the parts dialogs read when they are built.
class RepairEntryTest : public testing::UnitPagesTest {
 protected:
  // The constructor and destructor both reset the global to 2, the Local Stockcode field. A test
  // that changes it, such as the label loop, cannot then leak its value into later tests, and the
  // parts tests that expect "Enter Local Stockcode:" keep their default.
  RepairEntryTest() { cfg::PartEntry = 2; }
  ~RepairEntryTest() override { cfg::PartEntry = 2; }

  // Prepends the "[OPTIONS]" header, writes the text to codes.txt and parses it back. A message
  // box at this point would mean the definition text itself was refused, so none may be shown yet.
  RepairCodeFile Codes(const std::string& text) {
    RepairCodeFile file = ReadCodeDefinition(dir_.Write("codes.txt", "[OPTIONS]\n" + text));
    EXPECT_EQ(boxes_.count(), 0u);
    return file;
  }
  // Reads the items in row order, so a list's whole contents compare against one QStringList.
  static QStringList Lines(QListWidget* list) {
    QStringList lines;
    for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
    return lines;
  }

  ktest::TempDir dir_;
};

// Each value dialog must ignore both the Escape key and an explicit Cancel command. It must stay
// open on every refused OK and close only on the last entry.
TEST_F(RepairEntryTest, ValueDialogsKeepTheirValueUntilItIsValid) {
  struct Case {
    const char* why;
    const char* code;
    int dialog_id;
    std::vector<const char*> tries;  // typed before each OK; the last one is taken
    const char* value;
    size_t refusals;  // boxes of refused entries
  };
  // For RANGE 1..5, "9" lies above the top and "0" below the bottom. Each is refused with one box
  // and the dialog stays open. "5" and "1" are then taken, so both ends count as inside the range.
  // An empty TEXT is taken on the first OK, with no box.
  const Case kCases[] = {
      {"NUMBER takes 7", "N = Count, $NUMBER$\n", IDD_ENTER_INTEGER_DATA, {"x", "7"}, "7", 1},
      {"RANGE refuses 9 and takes 5", "R = Level, $RANGE,1,5$\n", IDD_ENTER_INTEGER, {"9", "5"},
       "5", 1},
      {"RANGE takes its low end", "R = Level, $RANGE,1,5$\n", IDD_ENTER_INTEGER, {"0", "1"}, "1",
       1},
      {"TEXT takes an empty text", "T = Note, $TEXT$\n", IDD_ENTER_TEXT, {""}, "", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    const RepairCodeFile file = Codes(std::string("[Main]\n") + c.code);
    ASSERT_EQ(file.main_codes.size(), 1u);
    int id = 0;
    bool open_after_escape = false, only_ok = false;
    std::vector<bool> open_after_ok;
    // Cleared for each case, because the box count compared with c.refusals after the call must
    // belong to this case alone.
    ui_.Clear();
    // The callback runs once the dialog is up modally. Everything it records is checked only after
    // EnterRepairValue returns.
    ui_.DriveDialog([&](kui::Dialog& d) {
      id = d.GetDialogId();
      only_ok = d.GetDlgItem(kui::IDCANCEL) == nullptr && d.GetDlgItem(kui::IDOK) != nullptr;
      QTest::keyClick(&d, Qt::Key_Escape);
      d.OnCommand(kui::IDCANCEL);
      open_after_escape = d.IsRunning();
      // Each of the three value dialogs has its own edit control, so the id to type into follows
      // from the dialog id.
      const int edit = c.dialog_id == IDD_ENTER_TEXT          ? IDC_VALUE_TEXT
                       : c.dialog_id == IDD_ENTER_INTEGER_DATA ? IDC_VALUE_INTEGER_DATA
                                                               : IDC_VALUE_INTEGER;
      // The number dialogs start at "0" and the text dialog starts empty, before anything is
      // typed.
      EXPECT_EQ(d.GetDlgItemText(edit), c.dialog_id == IDD_ENTER_TEXT ? "" : "0");
      for (const char* typed : c.tries) {
        d.SetDlgItemText(edit, QString::fromUtf8(typed));
        d.OnCommand(kui::IDOK);
        open_after_ok.push_back(d.IsRunning());
      }
    });
    // The value starts as a sentinel so the check can see it overwritten, even when the empty TEXT
    // case writes "".
    std::string value = "untouched";
    EXPECT_TRUE(EnterRepairValue(file.main_codes[0], &value, nullptr));
    EXPECT_EQ(id, c.dialog_id);
    EXPECT_TRUE(only_ok);
    EXPECT_TRUE(open_after_escape);
    EXPECT_EQ(value, c.value);
    ASSERT_FALSE(open_after_ok.empty());
    EXPECT_FALSE(open_after_ok.back());
    // Every OK but the last must leave the dialog running; only the final one closes it.
    for (size_t i = 0; i + 1 < open_after_ok.size(); ++i) EXPECT_TRUE(open_after_ok[i]) << i;
    EXPECT_EQ(ui_.boxes().size(), c.refusals);
  }
}

// ux-2: typing 3 into the starting 0 gave "03". The number dialogs open
// with the value's text selected, so what is typed replaces it.
TEST_F(RepairEntryTest, UX2_TheNumberDialogsOpenWithTheirValueSelected) {
  struct Case { const char* why; const char* code; int edit; };
  const Case kCases[] = {
      {"Enter Integer Data", "N = Count, $NUMBER$\n", IDC_VALUE_INTEGER_DATA},
      {"Enter Integer", "R = Level, $RANGE,1,5$\n", IDC_VALUE_INTEGER},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    const RepairCodeFile file = Codes(std::string("[Main]\n") + c.code);
    QString selected, typed;
    ui_.Clear();
    // The window is activated and events are processed so that focus and the initial selection are
    // in place before they are read. The "3" then goes to whatever widget has focus, as an
    // operator's typing would.
    ui_.DriveDialog([&](kui::Dialog& d) {
      d.activateWindow();
      QCoreApplication::processEvents();
      auto* edit = d.GetDlgItemAs<QLineEdit>(c.edit);
      ASSERT_NE(edit, nullptr);
      selected = edit->selectedText();
      QTest::keyClicks(QApplication::focusWidget(), "3");
      typed = edit->text();
      d.OnCommand(kui::IDOK);
    });
    std::string value;
    EXPECT_TRUE(EnterRepairValue(file.main_codes.at(0), &value, nullptr));
    // "0" is selected on entry, so the typed "3" replaces it rather than joining it.
    EXPECT_EQ(selected, "0");
    EXPECT_EQ(typed, "3");
    EXPECT_EQ(value, "3");
  }
}

// With no $...$ value spec, EnterRepairValue returns false, opens no dialog and leaves the
// caller's string alone.
TEST_F(RepairEntryTest, ACodeWithoutValueAsksNothing) {
  const RepairCodeFile file = Codes("[Main]\nP = Plain\n");
  std::string value = "untouched";
  EXPECT_FALSE(EnterRepairValue(file.main_codes[0], &value, nullptr));
  EXPECT_EQ(value, "untouched");
  EXPECT_TRUE(ui_.dialogs().empty());
}

// Main holds A, which leads to section SA, and B, a plain code. SA holds X and Y, and only Y asks
// for a NUMBER.
TEST_F(RepairEntryTest, SelectionGoesDownAndBackAndNumbersTheLeaf) {
  const RepairCodeFile file =
      Codes("[Main]\nA = Display, SA\nB = No power\n[SA]\nX = Dim\nY = Cracked, $NUMBER$\n");
  std::vector<std::string> asked;
  // The asker records which code it is asked about and always answers "3". Only a code with a
  // value spec reaches it.
  const auto ask = [&](const RepairCodeDef& code) {
    asked.push_back(code.code);
    return std::string("3");
  };
  CSelectionDlg dlg(file, ask);
  ui_.DriveDialog([&](kui::Dialog&) {
    auto* list = dlg.GetDlgItemAs<QListWidget>(IDC_SELECTION_LIST);
    // A line whose code leads to a sub-section is shown with " >>" after its name.
    EXPECT_EQ(Lines(list), (QStringList{"Display >>", "No power"}));
    EXPECT_FALSE(dlg.IsControlEnabled(kui::IDOK)) << "no line chosen yet";
    list->setCurrentRow(0);
    EXPECT_TRUE(dlg.IsControlEnabled(kui::IDOK));
    // OK on a line with a sub-section descends into it instead of closing. The list is refilled
    // with SA's lines, and OK is disabled again until a line is chosen there.
    dlg.OnCommand(kui::IDOK);
    EXPECT_EQ(Lines(list), (QStringList{"Dim", "Cracked"}));
    EXPECT_FALSE(dlg.IsControlEnabled(kui::IDOK));
    dlg.OnCommand(IDC_SELECTION_BACK);
    EXPECT_EQ(Lines(list), (QStringList{"Display >>", "No power"}));
    // A second Back at the top level is ignored and the depth stays at 0.
    dlg.OnCommand(IDC_SELECTION_BACK);  // nothing to go back to
    EXPECT_EQ(dlg.depth(), 0u);
    // Choose(0) descends into Display and Choose(1) takes Cracked. Cracked has a value, so the
    // asker is called, and the names are joined with "/" and followed by ": 3".
    dlg.Choose(0);
    dlg.Choose(1);
  });
  EXPECT_EQ(dlg.DoModal(), kui::IDOK);
  EXPECT_EQ(dlg.selection_text, "Display/Cracked: 3");
  // The expected leaf numbers fit a count of leaves in depth-first order: Dim 0, Cracked 1, No
  // power 2. The Repair Data check gets 2 by the same count (Both 0, Black 1, Cracked 2).
  EXPECT_EQ(dlg.leaf, 1);
  EXPECT_EQ(asked, (std::vector<std::string>{"Y"}));
}

// The typed text is matched code by code down the levels. "A1" goes through A to SA and then to
// code 1 (Cracked), whose RANGE value comes from the asker as "4". "A9" finds no 9 in SA, so it is
// refused with one box naming the section, and the dialog stays open with the text kept.
TEST_F(RepairEntryTest, RepairDataMatchesTheTypedCodeOrStaysOpen) {
  RepairIndexNode section;
  section.name = "Symptom";
  section.codes = Codes("[Main]\nAB = Both\nA = Display, SA\n[SA]\nB = Black\n1 = Cracked, "
                        "$RANGE,1,5$\n");
  std::vector<std::string> asked;
  CRepairCodeDlg dlg(section, [&](const RepairCodeDef& code) {
    asked.push_back(code.code);
    return std::string("4");
  });
  bool open_after_miss = false;
  QString label, kept;
  ui_.DriveDialog([&](kui::Dialog& d) {
    label = d.GetDlgItemText(IDC_CODE_TEXT);
    d.SetDlgItemText(IDC_VALUE_TEXT, "A9");
    d.OnCommand(kui::IDOK);
    open_after_miss = d.IsRunning();
    kept = d.GetDlgItemText(IDC_VALUE_TEXT);
    d.SetDlgItemText(IDC_VALUE_TEXT, "A1");
    d.OnCommand(kui::IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), kui::IDOK);
  EXPECT_EQ(label, "Enter Symptom:");
  EXPECT_TRUE(open_after_miss);
  EXPECT_EQ(kept, "A9");
  ASSERT_EQ(boxes_.count(), 1u);
  EXPECT_EQ(boxes_.last().text, "Cannot match against allowed values for Symptom");
  EXPECT_EQ(dlg.leaf, 2);
  EXPECT_EQ(dlg.path_text, "Display/Cracked: 4");
  EXPECT_EQ(asked, (std::vector<std::string>{"1"}));
}

// The key field is 2, the third part field (L-1, l-10, L-3). Typed letters are upper-cased, and
// the first row whose key begins with the text is chosen. Clearing the field chooses nothing and
// disables OK.
TEST_F(RepairEntryTest, PartsSelectionSortsAndStillReturnsTheListPosition) {
  const std::vector<PartRecord> parts = {{"P1", "M-1", "L-1", "9.99", "LCD", "Panel"},
                                         {"P2", "M-2", "l-10", "1.00", "KEY", "Keys"},
                                         {"P3", "M-3", "L-3", "5.00", "BAT", "Battery"}};
  CPartsSelectDlg dlg(parts);
  QString label;
  std::vector<int> after_sort;
  bool ok_when_cleared = true;
  ui_.DriveDialog([&](kui::Dialog& d) {
    label = d.GetDlgItemText(IDC_PART_ENTRY_LABEL);
    auto* entry = d.GetDlgItemAs<QLineEdit>(IDC_PART_ENTRY);
    EXPECT_FALSE(d.IsControlEnabled(kui::IDOK));
    QTest::keyClicks(entry, "l-1");
    EXPECT_EQ(entry->text(), "L-1") << "typed letters become capitals";
    EXPECT_EQ(dlg.chosen(), std::optional<int>(0)) << "the first row whose key begins so";
    EXPECT_TRUE(d.IsControlEnabled(kui::IDOK));
    entry->clear();
    ok_when_cleared = d.IsControlEnabled(kui::IDOK);
    EXPECT_FALSE(dlg.chosen().has_value());
    // Sorting by Cost (1.00, 5.00, 9.99) orders the parts 1, 2, 0. So row 0 now holds part 1, and
    // position reports 1, not the row number.
    dlg.SortByColumn(3);  // Cost
    after_sort = dlg.rows();
    dlg.ClickRow(0);
    d.OnCommand(kui::IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), kui::IDOK);
  EXPECT_EQ(label, "Enter Local Stockcode:");
  EXPECT_FALSE(ok_when_cleared);
  EXPECT_EQ(after_sort, (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(dlg.position, 1) << "the part's place in the list, not its row";
  // part_text joins all six fields with "/" as they were given, so "l-10" keeps its lower case.
  EXPECT_EQ(dlg.part_text, "P2/M-2/l-10/1.00/KEY/Keys");
}

// The dialog's window active and its list focused by Tab from the control
// before it, as the operator reaches it.
void TabIntoList(kui::Dialog& d, QWidget* before, QAbstractItemView* list) {
  // Keyboard focus only moves inside the active window, so the test waits for activation before it
  // tabs.
  d.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
  // Focus is placed on the control before the list, and a real Tab is sent. The list therefore
  // gains focus through the tab chain, not by a direct setFocus.
  before->setFocus(Qt::TabFocusReason);
  QTest::keyClick(before, Qt::Key_Tab);
  ASSERT_TRUE(list->hasFocus());
}

// Clicks the centre of the row's rectangle on the viewport, which is the widget that receives an
// item view's mouse events.
void ClickListRow(QAbstractItemView* list, int row) {
  const QRect rect = list->visualRect(list->model()->index(row, 0));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

// ux-3: Tab into the parts list and Down highlighted a part but chose
// nothing: the entry field stayed empty and OK disabled, and Enter and
// Space did nothing; a click filled in "L-102" and enabled OK. The keys now
// choose as the click does, and Enter takes the chosen part as a double
// click does.
TEST_F(RepairEntryTest, UX3_PartsSelectionKeysChooseAsAClickAndEnterTakes) {
  // With the list freshly tabbed into, the first Down or Space chooses row 0, a second Down
  // chooses row 1, and End chooses the last row. Each choice must fill the entry field with that
  // row's key and enable OK, just as a click does.
  const std::vector<PartRecord> parts = {{"P101", "M-101", "L-101", "1.00", "KEY", "Keys"},
                                         {"P102", "M-102", "L-102", "2.00", "LCD", "Panel"},
                                         {"P103", "M-103", "L-103", "3.00", "BAT", "Battery"}};
  struct Case {
    const char* why;
    std::vector<Qt::Key> keys;  // none: a click on `row`
    int row;
  };
  const Case kCases[] = {
      {"a click", {}, 1},
      {"down chooses the first", {Qt::Key_Down}, 0},
      {"down twice the second", {Qt::Key_Down, Qt::Key_Down}, 1},
      {"space the first", {Qt::Key_Space}, 0},
      {"end the last", {Qt::Key_End}, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    CPartsSelectDlg dlg(parts);
    QString entered;
    bool ok_enabled = false;
    ui_.DriveDialog([&](kui::Dialog& d) {
      auto* list = d.GetDlgItemAs<QTreeWidget>(IDC_PARTS_LIST);
      TabIntoList(d, d.GetDlgItem(IDC_PART_ENTRY), list);
      if (c.keys.empty()) ClickListRow(list, c.row);
      for (Qt::Key key : c.keys) QTest::keyClick(list, key);
      entered = d.GetDlgItemText(IDC_PART_ENTRY);
      ok_enabled = d.IsControlEnabled(kui::IDOK);
      // Return goes to the list, not to the OK button, so the dialog must take Enter in the list
      // as taking the chosen part.
      QTest::keyClick(list, Qt::Key_Return);
    });
    EXPECT_EQ(dlg.DoModal(), kui::IDOK);
    const PartRecord& part = parts[static_cast<size_t>(c.row)];
    EXPECT_EQ(entered.toStdString(), part.user_stock_code);
    EXPECT_TRUE(ok_enabled);
    EXPECT_EQ(dlg.position, c.row);
    EXPECT_EQ(dlg.part_text, PartItemText(part));
  }
}

// A part typed into the entry field is chosen without taking the field
// over: its row is selected, the typed text stays.
TEST_F(RepairEntryTest, UX3_PartsSelectionTypedKeyIsNotReplacedByItsRow) {
  // "l-10" becomes "L-10", which begins "L-101" and "L-102". Row 0 is the first that matches and
  // is chosen, while the field keeps the partial text instead of being overwritten with "L-101".
  const std::vector<PartRecord> parts = {{"P101", "M-101", "L-101", "1.00", "KEY", "Keys"},
                                         {"P102", "M-102", "L-102", "2.00", "LCD", "Panel"}};
  CPartsSelectDlg dlg(parts);
  QString entered;
  ui_.DriveDialog([&](kui::Dialog& d) {
    QTest::keyClicks(d.GetDlgItem(IDC_PART_ENTRY), "l-10");
    entered = d.GetDlgItemText(IDC_PART_ENTRY);
    d.OnCommand(kui::IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), kui::IDOK);
  EXPECT_EQ(entered, "L-10");
  EXPECT_EQ(dlg.position, 0);
}

// ux-3: the Selection list enabled OK for the line that the focus only
// marks, and Down then skipped it. A line chosen by the keys is chosen as a
// click chooses it, OK stands for a selected line only, and Enter takes it
// as a double click (a code with a sub-section opens its list).
TEST_F(RepairEntryTest, UX3_SelectionKeysChooseAsAClickAndEnterTakes) {
  // The four cases: focus alone leaves OK disabled. One Down chooses Display; Enter opens its
  // list, where Down and Enter take Dim. End or two Downs choose No power, a leaf, which the first
  // Enter takes.
  const RepairCodeFile file =
      Codes("[Main]\nA = Display, SA\nB = No power\n[SA]\nX = Dim\nY = Cracked\n");
  struct Case {
    const char* why;
    std::vector<Qt::Key> keys;
    bool ok_after_keys;
    const char* result;  // after Enter, and Enter again in the level shown then
  };
  const Case kCases[] = {
      {"the focus alone", {}, false, ""},
      {"down: Display, then its first line", {Qt::Key_Down}, true, "Display/Dim"},
      {"end: No power", {Qt::Key_End}, true, "No power"},
      {"down twice: No power", {Qt::Key_Down, Qt::Key_Down}, true, "No power"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // No code here has a value spec, so no asker is given.
    CSelectionDlg dlg(file, nullptr);
    bool ok = false;
    ui_.DriveDialog([&](kui::Dialog& d) {
      auto* list = d.GetDlgItemAs<QListWidget>(IDC_SELECTION_LIST);
      TabIntoList(d, d.GetDlgItem(IDC_SELECTION_BACK), list);
      for (Qt::Key key : c.keys) QTest::keyClick(list, key);
      ok = d.IsControlEnabled(kui::IDOK);
      QTest::keyClick(list, Qt::Key_Return);
      // When the first Enter took a leaf, the dialog has already closed and the second Down and
      // Enter are skipped.
      if (!d.IsRunning()) return;
      QTest::keyClick(list, Qt::Key_Down);
      QTest::keyClick(list, Qt::Key_Return);
    });
    dlg.DoModal();
    EXPECT_EQ(ok, c.ok_after_keys);
    EXPECT_EQ(dlg.selection_text, c.result);
  }
}

// The label follows cfg::PartEntry. The column headings stay the same six, whichever field is the
// key.
TEST_F(RepairEntryTest, PartsSelectionLabelAndColumnsFollowTheKeyField) {
  const std::vector<PartRecord> parts = {{"P1", "M-1", "L-1", "9.99", "LCD", "Panel"}};
  const std::pair<int, const char*> kLabels[] = {{0, "Enter Component Identifier:"},
                                                 {1, "Enter Manufacturers Stockcode:"},
                                                 {3, "Enter Component Type:"},
                                                 {4, "Enter Component Description:"}};
  for (const auto& [field, text] : kLabels) {
    SCOPED_TRACE(field);
    // The global is changed inside the loop and reset by the fixture's destructor.
    cfg::PartEntry = field;
    CPartsSelectDlg dlg(parts);
    QStringList headings;
    ui_.DriveDialog([&](kui::Dialog& d) {
      EXPECT_EQ(d.GetDlgItemText(IDC_PART_ENTRY_LABEL), text);
      auto* list = d.GetDlgItemAs<QTreeWidget>(IDC_PARTS_LIST);
      for (int c = 0; c < list->columnCount(); ++c) headings << list->headerItem()->text(c);
      dlg.ClickRow(0);
      d.OnCommand(kui::IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), kui::IDOK);
    EXPECT_EQ(dlg.position, 0);
    EXPECT_EQ(headings, (QStringList{"Identifier", "Man. StockCode", "Local StockCode", "Cost",
                                     "Type", "Description"}));
  }
}

// ux-1 item 3: the columns came out a few pixels wide ("P...", "T...").
TEST_F(RepairEntryTest, PartsSelectionColumnsShowTheirHeadingsAndTextsAtTheFirstSize) {
  // Long values such as "Display panel" and "1234.99" make each column need more than a minimal
  // width. The events are processed first so the layout has settled before it is inspected.
  const std::vector<PartRecord> parts = {
      {"P1", "MAN-0001", "LOC-0001", "1234.99", "LCD-ASSY", "Display panel"},
      {"P200", "M-2", "L-2", "1.00", "KEY", "Keypad"}};
  CPartsSelectDlg dlg(parts);
  std::vector<std::string> problems;
  ui_.DriveDialog([&](kui::Dialog& d) {
    QCoreApplication::processEvents();
    problems = kui::testing::LayoutProblems(&d);
  });
  dlg.DoModal();
  EXPECT_THAT(problems, ::testing::IsEmpty());
}

// An OK with nothing typed is taken, and the six empty fields join into five "/" separators.
TEST_F(RepairEntryTest, PartInformationTakesSixEmptyFields) {
  CPartInfoDlg dlg;
  ui_.DriveDialog([](kui::Dialog& d) { d.OnCommand(kui::IDOK); });
  EXPECT_EQ(dlg.DoModal(), kui::IDOK);
  EXPECT_EQ(PartItemText(dlg.part), "/////");
}

// ux-1: the count of "Resoldered joints, $RANGE, 1, 20$" came up in a box
// with OK alone. Every entry dialog has Help, on the dialog's own topic; the
// value dialogs keep their start value 0 and have no Cancel.
TEST_F(RepairEntryTest, UX1_EveryEntryDialogHasHelpAndTheValueDialogsNoCancel) {
  // The range written with spaces, "$RANGE, 1, 20$", must parse like the unspaced form. The code
  // at index 0 feeds all three value dialogs.
  RepairIndexNode section;
  section.name = "Repair Action";
  section.codes = Codes("[Main]\nR01 = Resoldered joints, $RANGE, 1, 20$\n");
  const RepairCodeDef& count = section.codes.main_codes.at(0);
  const std::vector<PartRecord> parts = {{"P1", "M-1", "L-1", "9.99", "LCD", "Panel"}};
  struct Case {
    const char* why;
    // A factory per case, so each dialog is built, inspected and destroyed inside its own
    // iteration.
    std::function<std::unique_ptr<kui::Dialog>()> make;
    bool has_cancel;
  };
  const Case kCases[] = {
      {"Enter Text", [&] { return std::make_unique<CEnterTextDlg>(count.text); }, false},
      {"Enter Integer Data", [&] { return std::make_unique<CEnterIntegerDataDlg>(count.text); },
       false},
      {"Enter Integer",
       [&] { return std::make_unique<CEnterIntegerDlg>(count.text, 1, 20); }, false},
      {"Selection",
       [&] { return std::make_unique<CSelectionDlg>(section.codes, DialogValueAsker(nullptr)); },
       true},
      {"Repair Data",
       [&] { return std::make_unique<CRepairCodeDlg>(section, DialogValueAsker(nullptr)); },
       true},
      {"Parts Selection", [&] { return std::make_unique<CPartsSelectDlg>(parts); }, true},
      {"Enter Part information", [] { return std::make_unique<CPartInfoDlg>(); }, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    std::unique_ptr<kui::Dialog> dlg = c.make();
    EXPECT_NE(dlg->GetDlgItem(kui::IDOK), nullptr);
    EXPECT_EQ(dlg->GetDlgItem(kui::IDCANCEL) != nullptr, c.has_cancel);
    auto* help = qobject_cast<QPushButton*>(dlg->GetDlgItem(kui::IDHELP));
    ASSERT_NE(help, nullptr);
    dlg->show();
    // A click on Help must bring up the help window on this dialog's topic, and that topic is
    // HID_BASE_RESOURCE plus the dialog id.
    help->click();
    kui::HelpWindow* window = kui::HelpWindow::Instance(false);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->CurrentTopic(), dlg->HelpContext());
    EXPECT_EQ(dlg->HelpContext(), kui::HID_BASE_RESOURCE + dlg->GetDialogId());
    window->close();
  }
  // The range's count starts at 0, which OK refuses with the range's box.
  ui_.Clear();
  QString start;
  bool open_after_ok = false;
  // The starting "0" is below 1, so OK is refused with one box and the dialog stays open. "20",
  // the top of the range, is then taken.
  ui_.DriveDialog([&](kui::Dialog& d) {
    start = d.GetDlgItemText(IDC_VALUE_INTEGER);
    d.OnCommand(kui::IDOK);
    open_after_ok = d.IsRunning();
    d.SetDlgItemText(IDC_VALUE_INTEGER, "20");
    d.OnCommand(kui::IDOK);
  });
  std::string value;
  EXPECT_TRUE(EnterRepairValue(count, &value, nullptr));
  EXPECT_EQ(start, "0");
  EXPECT_TRUE(open_after_ok);
  EXPECT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(value, "20");
}

// --- the control -------------------------------------------------------------

class RepairTreeCtrlTest : public RepairEntryTest {
 protected:
  // Fixture for the tree control over three sections. Symptom holds A, which leads to SUB and its
  // ranged code C, and B. Repair is a List holding R. Parts has no code file. The index's last
  // field is M or S, and the S section's single entry greys Add Data.
  RepairTreeCtrlTest() {
    cfg::LocalCodes = 0;
    dir_.Write("sym.txt", "[OPTIONS]\n[Main]\nA = Display, SUB\nB = No power\n"
                          "[SUB]\nC = Cracked, $RANGE,1,5$\n");
    dir_.Write("rep.txt", "[OPTIONS]\nTYPE=List\n[Main]\nR = Resoldered\n");
    tree_ = *ReadCodeIndex(dir_.Write("Index", "C,SYM,Symptom,sym.txt,M\n"
                                               "C,REP,Repair,rep.txt,S\n"
                                               "P,HAND,Parts,none,M\n"));
    // ReadCodeIndex returns the nodes only, so each node's codes are read from its file and
    // attached in index order: 0 Symptom, 1 Repair.
    tree_[0].codes = ReadCodeDefinition(dir_.Join("sym.txt"));
    tree_[1].codes = ReadCodeDefinition(dir_.Join("rep.txt"));
    // The provider always writes "Forms". It returns the tree only for the warranty set and
    // nullptr otherwise, which is why switching to non-warranty codes leaves no sections.
    ctrl_ = std::make_unique<CRepairTreeCtrl>(
        [this](bool warranty, const std::string&, std::string* forms) -> const RepairIndexTree* {
          *forms = "Forms";
          return warranty ? &tree_ : nullptr;
        });
    ctrl_->CreateImageList();
    // Replaces the popup, so no real menu blocks the thread. It records the action texts and
    // returns menu_answer_ as the command chosen.
    ctrl_->run_menu = [this](QMenu& menu, const QPoint&) {
      for (QAction* a : menu.actions()) menu_texts_ << a->text();
      return menu_answer_;
    };
    const std::string imei = "490154203237518";
    ctrl_->LoadUnit(&imei, false);
    ctrl_->show();
  }
  ~RepairTreeCtrlTest() override { cfg::LocalCodes = 0; }

  // Sections are the children of the single root, in index order.
  QTreeWidgetItem* Section(int i) { return ctrl_->topLevelItem(0)->child(i); }

  RepairIndexTree tree_;
  std::unique_ptr<CRepairTreeCtrl> ctrl_;
  QStringList menu_texts_;
  int menu_answer_ = 0;
};

TEST_F(RepairTreeCtrlTest, ShowsTheModelAndEntersDataFromItsMenus) {
  ASSERT_EQ(ctrl_->topLevelItemCount(), 1);
  EXPECT_EQ(ctrl_->topLevelItem(0)->text(0), "IMEI: 490154203237518 (Warranty Codes)");
  ASSERT_EQ(ctrl_->topLevelItem(0)->childCount(), 3);

  // An option of the menu: leaf 1 (No power), no value.
  ASSERT_TRUE(ctrl_->OpenMenu(Section(0)).has_value());
  // Options are numbered from kFirstOptionCommand, so +1 is Main's second code, B ("No power").
  // The command applies to the section whose menu was just opened, so each OnMenuCommand follows
  // its OpenMenu.
  ctrl_->OnMenuCommand(kFirstOptionCommand + 1);
  // Select of a list section, through dialog 120.
  ASSERT_TRUE(ctrl_->OpenMenu(Section(1)).has_value());
  // The dialog callback is queued before the command that opens the Selection dialog. Choose(0)
  // takes R, "Resoldered".
  ui_.DriveDialog([](kui::Dialog& d) { static_cast<CSelectionDlg&>(d).Choose(0); });
  ctrl_->OnMenuCommand(ID_SELECT_CODE);
  // A parts section without a list: the part is entered by hand (229).
  ASSERT_TRUE(ctrl_->OpenMenu(Section(2)).has_value());
  // The parts section has no list, so the command opens the hand-entry dialog. Only the id and the
  // cost are filled in.
  ui_.DriveDialog([](kui::Dialog& d) {
    d.SetDlgItemText(IDC_PART_ID, "X1");
    d.SetDlgItemText(IDC_PART_COST, "2.50");
    d.OnCommand(kui::IDOK);
  });
  ctrl_->OnMenuCommand(ID_ADD_PART_CODE);

  EXPECT_EQ(ctrl_->data_item_count(), 3);
  ASSERT_EQ(Section(0)->childCount(), 1);
  EXPECT_EQ(Section(0)->child(0)->text(0), "No power");
  ASSERT_EQ(Section(1)->childCount(), 1);
  EXPECT_EQ(Section(1)->child(0)->text(0), "Resoldered");
  ASSERT_EQ(Section(2)->childCount(), 1);
  // The item text joins id, manufacturer's code, local code, cost, type and description, so only
  // X1 and 2.50 appear between the slashes.
  EXPECT_EQ(Section(2)->child(0)->text(0), "X1///2.50//");
  EXPECT_EQ(ctrl_->ModelItem(Section(2)->child(0))->data, kHandPartData);

  // A single section with its item: Add Data is greyed in the Qt menu too.
  const std::optional<RepairMenu> single = ctrl_->OpenMenu(Section(1));
  ASSERT_TRUE(single.has_value());
  std::unique_ptr<QMenu> menu(CRepairTreeCtrl::BuildMenu(*single, nullptr));
  ASSERT_EQ(menu->actions().size(), 2);
  EXPECT_FALSE(menu->actions()[0]->isEnabled());
  EXPECT_TRUE(menu->actions()[1]->isEnabled());

  // Delete through the item's menu.
  menu_answer_ = ID_DELETE_ITEM;
  ctrl_->setCurrentItem(Section(0)->child(0));
  // Shift+F10 on a data item opens that item's menu through run_menu, which answers
  // ID_DELETE_ITEM.
  QTest::keyClick(ctrl_.get(), Qt::Key_F10, Qt::ShiftModifier);
  EXPECT_EQ(menu_texts_, QStringList{"&Delete"});
  EXPECT_EQ(ctrl_->data_item_count(), 2);
  EXPECT_EQ(Section(0)->childCount(), 0);
}

TEST_F(RepairTreeCtrlTest, TheRootMenuGoesThroughTheWindow) {
  std::vector<int> forwarded;
  // Root menu commands leave the control through window_command. The hook hands them straight back
  // to OnWindowCommand, as the window would.
  ctrl_->window_command = [&](int id) {
    forwarded.push_back(id);
    ctrl_->OnWindowCommand(id);
  };
  menu_answer_ = ID_USE_NON_WARRANTY_CODES;
  ctrl_->setCurrentItem(ctrl_->topLevelItem(0));
  QTest::keyClick(ctrl_.get(), Qt::Key_F9, Qt::ShiftModifier);
  EXPECT_EQ(menu_texts_, (QStringList{"Use &Non-Warranty Codes", "&Clear All Data"}));
  EXPECT_EQ(forwarded, std::vector<int>{ID_USE_NON_WARRANTY_CODES});
  ASSERT_EQ(ctrl_->topLevelItemCount(), 1);
  EXPECT_EQ(ctrl_->topLevelItem(0)->text(0), "IMEI: 490154203237518 (Non-Warranty Codes)");
  // After the switch, the provider returns nullptr for the non-warranty set, so the root is
  // rebuilt with no sections.
  EXPECT_EQ(ctrl_->topLevelItem(0)->childCount(), 0) << "this unit has no non-warranty set";
}

TEST_F(RepairTreeCtrlTest, KeysWithoutASelectionOpenNothingAndFunctionKeysGoToTheWindow) {
  // With no current item, Shift+F10 opens no menu at all.
  ctrl_->setCurrentItem(nullptr);
  QTest::keyClick(ctrl_.get(), Qt::Key_F10, Qt::ShiftModifier);
  EXPECT_TRUE(menu_texts_.isEmpty());
  std::vector<int> keys;
  // Function keys are offered to the hook first. Returning true for F4 marks it handled, so no
  // menu follows.
  ctrl_->function_keys = [&](QKeyEvent* e) {
    keys.push_back(e->key());
    return e->key() == Qt::Key_F4;
  };
  QTest::keyClick(ctrl_.get(), Qt::Key_F4);
  EXPECT_EQ(keys, std::vector<int>{Qt::Key_F4});
  EXPECT_TRUE(menu_texts_.isEmpty());
}

// ItemAtRow looks rows up by their y position alone, so a right click anywhere across a row's
// width finds it. A y below the last row finds nothing.
TEST_F(RepairTreeCtrlTest, ARightClickOpensTheMenuOfTheRowAcrossTheWholeWidth) {
  QTreeWidgetItem* section = Section(0);
  const QRect row = ctrl_->visualItemRect(section);
  ASSERT_TRUE(row.isValid());
  EXPECT_EQ(ctrl_->ItemAtRow(row.center().y()), section);
  EXPECT_EQ(ctrl_->ItemAtRow(ctrl_->viewport()->height() + 50), nullptr);
}

TEST_F(RepairTreeCtrlTest, UnloadingEmptiesTheControl) {
  ASSERT_TRUE(ctrl_->OpenMenu(Section(0)).has_value());
  ctrl_->OnMenuCommand(kFirstOptionCommand + 1);
  ASSERT_EQ(ctrl_->data_item_count(), 1);
  // Passing nullptr unloads the unit. It returns 1 here, with the one data item entered, and then
  // no root, no data and no menu remain.
  EXPECT_EQ(ctrl_->LoadUnit(nullptr, false), 1);
  EXPECT_EQ(ctrl_->topLevelItemCount(), 0);
  EXPECT_EQ(ctrl_->data_item_count(), 0);
  EXPECT_FALSE(ctrl_->OpenMenu(nullptr).has_value());
}


// ux-2: entries were cut to the width of the control ("P102/GEN-BAT-01/L-1...")
// with no horizontal scroll bar, even with the window maximised. The column
// takes the widest entry and the control scrolls to it.
TEST_F(RepairTreeCtrlTest, UX2_LongEntriesScrollInsteadOfBeingCut) {
  // A 180-pixel width is far narrower than the long part entry, so the entry must widen the column
  // and the horizontal scroll bar must get a range.
  ctrl_->resize(180, 240);
  ASSERT_TRUE(ctrl_->OpenMenu(Section(2)).has_value());
  ui_.DriveDialog([](kui::Dialog& d) {
    d.SetDlgItemText(IDC_PART_ID, "P102");
    d.SetDlgItemText(IDC_PART_MAN_STOCK, "GEN-BAT-01");
    d.SetDlgItemText(IDC_PART_USER_STOCK, "L-1");
    d.SetDlgItemText(IDC_PART_DESC, "Li-ion battery 900 mAh, with its cover");
    d.OnCommand(kui::IDOK);
  });
  ctrl_->OnMenuCommand(ID_ADD_PART_CODE);
  ASSERT_EQ(Section(2)->childCount(), 1);
  QCoreApplication::processEvents();
  EXPECT_THAT(kui::testing::LayoutProblems(ctrl_.get()), ::testing::IsEmpty());
  EXPECT_GT(ctrl_->horizontalScrollBar()->maximum(), 0);
  // Rows still answer a right click across the control's whole width.
  const QRect row = ctrl_->visualItemRect(Section(0));
  EXPECT_EQ(ctrl_->ItemAtRow(row.center().y()), Section(0));
}

// ux-4: choosing a row wrote its key into the entry field, and the field
// then chose the first part whose key began with it. With L-10 listed after
// L-100, Down onto L-10 jumped back to L-100, a click on it did the same,
// and Enter or OK put TV-LCD-200 in the tree. The row chosen, by keys or a
// click, and the key typed in full, are the part taken.
TEST_F(RepairTreeCtrlTest, UX4_ThePartChosenIsThePartTakenWhenOneKeyBeginsAnother) {
  // Row 3's key "L-10" begins the keys of the three rows above it. Four Downs, End, End-Up-Down
  // and a click on row 3 all land on P103. The fully typed "L-10" must also pick the row whose key
  // equals it rather than the first row it begins.
  const std::vector<PartRecord> parts = {
      {"P100", "TV-LCD-200", "L-100", "12.50", "LCD", "Colour display unit"},
      {"P101", "TV-HSG-200", "L-101", "4.75", "HOUSING", "Front housing, silver"},
      {"P102", "GEN-BAT-01", "L-102", "8.00", "BATTERY", "Li-ion battery 900 mAh"},
      {"P103", "GEN-BAT-02", "L-10", "9.00", "BATTERY", "Li-ion battery 1200 mAh"}};
  // The parts section now lists these parts, so the Parts Selection dialog replaces hand entry.
  // The tree keeps only a pointer, and the vector lives until the test ends.
  tree_[2].parts = &parts;
  enum class How { kKeys, kClick, kTyped };
  enum class Take { kEnter, kOkButton };
  struct Case {
    const char* why;
    How how;
    std::vector<Qt::Key> keys;
    Take take;
  };
  const Case kCases[] = {
      {"down onto the row, Enter", How::kKeys, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down,
                                                Qt::Key_Down}, Take::kEnter},
      {"down onto the row, OK", How::kKeys, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down,
                                             Qt::Key_Down}, Take::kOkButton},
      {"end, Enter", How::kKeys, {Qt::Key_End}, Take::kEnter},
      {"up from below, back down", How::kKeys, {Qt::Key_End, Qt::Key_Up, Qt::Key_Down},
       Take::kEnter},
      {"a click, OK", How::kClick, {}, Take::kOkButton},
      {"a click, Enter", How::kClick, {}, Take::kEnter},
      {"its key typed, Enter", How::kTyped, {}, Take::kEnter},
  };
  const std::string imei = "490154203237518";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // Reloading empties the Parts section, so the single child checked after the command is this
    // case's own part.
    ctrl_->LoadUnit(&imei, false);
    ASSERT_TRUE(ctrl_->OpenMenu(Section(2)).has_value());
    std::string entered, selected_id;
    bool ok_enabled = false;
    ui_.DriveDialog([&](kui::Dialog& d) {
      auto* list = d.GetDlgItemAs<QTreeWidget>(IDC_PARTS_LIST);
      auto* entry = d.GetDlgItemAs<QLineEdit>(IDC_PART_ENTRY);
      TabIntoList(d, entry, list);
      switch (c.how) {
        case How::kKeys:
          for (Qt::Key key : c.keys) QTest::keyClick(list, key);
          break;
        case How::kClick:
          ClickListRow(list, 3);
          break;
        case How::kTyped:
          entry->setFocus(Qt::TabFocusReason);
          QTest::keyClicks(entry, "l-10");
          break;
      }
      entered = entry->text().toStdString();
      ok_enabled = d.IsControlEnabled(kui::IDOK);
      const QList<QTreeWidgetItem*> selected = list->selectedItems();
      if (selected.size() == 1) selected_id = selected.front()->text(0).toStdString();
      if (c.take == Take::kOkButton) {
        auto* ok = d.GetDlgItemAs<QPushButton>(kui::IDOK);
        QTest::mouseClick(ok, Qt::LeftButton);
      } else {
        // Return goes to whichever widget has focus: the list for keys and clicks, or the entry
        // field for a typed key.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      }
      // A dialog still open here is cancelled so the command returns, and the missing child then
      // fails the assertion instead of hanging.
      if (d.IsRunning()) d.OnCommand(kui::IDCANCEL);
    });
    ctrl_->OnMenuCommand(ID_ADD_PART_CODE);
    EXPECT_EQ(entered, "L-10");
    EXPECT_TRUE(ok_enabled);
    EXPECT_EQ(selected_id, "P103") << "the row stays chosen";
    ASSERT_EQ(Section(2)->childCount(), 1) << "the dialog took a part";
    EXPECT_EQ(Section(2)->child(0)->text(0).toStdString(), PartItemText(parts[3]));
    // The stored data must carry row 3's part as well, so its manufacturer's code is GEN-BAT-02.
    const std::vector<RepairSection> data = ctrl_->GetRepairData();
    ASSERT_EQ(data.size(), 3u);
    ASSERT_EQ(data[2].entries.size(), 1u);
    ASSERT_TRUE(data[2].entries[0].path.at(0).part.has_value());
    EXPECT_EQ(data[2].entries[0].path[0].part->man_stock_code, "GEN-BAT-02");
  }
}

}  // namespace
}  // namespace kestrova
