// The item dialog offscreen: initial states, rules as the operator
// changes choices, mandatory fields and the values handed back.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "gui/repair/claim_item_dlg.h"
#include "core/bridge/message_box_recorder.h"

namespace kestrova {
namespace {

std::vector<ClaimFormItemDef> Defs() {
  ClaimFormItemDef combo;
  combo.name = "Return";
  combo.label = "Return by";
  combo.kind = 2;
  combo.choices = {{"Post", "POST"}, {"Courier", "COURIER"}};
  combo.initial_index = 2;
  combo.disable_rules = {{1, "note"}};
  ClaimFormItemDef separator;
  separator.kind = 4;
  ClaimFormItemDef check;
  check.name = "Informed";
  check.label = "Customer informed";
  check.kind = 3;
  check.initial_index = 1;
  check.ticked_output = "Yes";
  check.unticked_output = "No";
  ClaimFormItemDef note;
  note.name = "Note";
  note.kind = 1;
  note.mandatory = true;
  return {combo, separator, check, note};
}

// The separator makes no control, so control(0..2) are the combo, the check box and the note. The
// combo's initial_index 2 is one-based and picks Courier, choice index 1, and its disable rule {1,
// "note"} then turns the note off. The check box's initial_index 1 starts it ticked.
TEST(ItemConfigDialog, InitialStatesAndRules) {
  MessageBoxRecorder boxes;
  CItemConfigDlg dlg(Defs(), nullptr);
  EXPECT_EQ(dlg.windowTitle(), "Warranty Claim Form Configuration");
  auto* combo = qobject_cast<QComboBox*>(dlg.control(0));
  auto* check = qobject_cast<QCheckBox*>(dlg.control(1));
  auto* note = qobject_cast<QLineEdit*>(dlg.control(2));
  ASSERT_TRUE(combo && check && note);
  EXPECT_EQ(dlg.findChild<QWidget*>("1005"), note) << "item i owns control 1001 + 2i";
  EXPECT_EQ(combo->currentIndex(), 1) << "initindex 2: the second entry";
  EXPECT_TRUE(check->isChecked());
  EXPECT_EQ(check->text(), "Customer informed");
  EXPECT_FALSE(note->isEnabled()) << "Courier disables the note";
  EXPECT_GT(check->x(), combo->x() + combo->width()) << "the separator starts a column";

  // Courier: the disabled mandatory note prints empty without a complaint.
  dlg.show();
  // The push button object-named "1" is the one that accepts; "2" is the other button checked
  // under the combo in the layout test.
  QTest::mouseClick(dlg.findChild<QPushButton*>("1"), Qt::LeftButton);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(boxes.count(), 0u);
  EXPECT_EQ(dlg.names(), (std::vector<std::string>{"Return", "Informed", "Note"}));
  // A combo hands back the second string of its chosen pair (COURIER, not Courier), and a ticked
  // box its ticked_output. The disabled note still holds its place in names() and values(), as an
  // empty string.
  EXPECT_EQ(dlg.values(), (std::vector<std::string>{"COURIER", "Yes", ""}));
}

// Key_Up moves the combo from Courier (1) to Post (0), which no disable rule names, so the
// mandatory note is enabled while still empty. Unticking the box switches its output to
// unticked_output.
TEST(ItemConfigDialog, MandatoryFieldKeepsTheDialogOpen) {
  MessageBoxRecorder boxes;
  CItemConfigDlg dlg(Defs(), nullptr);
  dlg.show();
  auto* combo = qobject_cast<QComboBox*>(dlg.control(0));
  auto* check = qobject_cast<QCheckBox*>(dlg.control(1));
  auto* note = qobject_cast<QLineEdit*>(dlg.control(2));
  combo->setFocus();
  QTest::keyClick(combo, Qt::Key_Up);
  EXPECT_EQ(combo->currentIndex(), 0);
  EXPECT_TRUE(note->isEnabled()) << "Post enables the note at once";
  QTest::mouseClick(check, Qt::LeftButton);
  EXPECT_FALSE(check->isChecked());

  QTest::mouseClick(dlg.findChild<QPushButton*>("1"), Qt::LeftButton);
  ASSERT_EQ(boxes.count(), 1u);
  EXPECT_EQ(boxes.last().text, "One or more mandatory fields have no text");
  EXPECT_EQ(boxes.last().caption, "Validation Error");
  EXPECT_TRUE(dlg.isVisible()) << "the dialog stays open";
  // After the complaint the focus is moved to the empty mandatory field, so the operator can type
  // straight into it.
  EXPECT_EQ(dlg.focusWidget(), note);

  QTest::keyClicks(note, "Left at door");
  QTest::mouseClick(dlg.findChild<QPushButton*>("1"), Qt::LeftButton);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  // The second OK passes validation once the note has text, and each value follows the last
  // choice: POST, No, and the typed note.
  EXPECT_EQ(dlg.values(), (std::vector<std::string>{"POST", "No", "Left at door"}));
}

// The layout's combo height is its dropped list's (as on Windows); the
// closed box is one line high and leaves the rows under it and the buttons
// free, as the shipped form's two items (a combo, then an edit) show.
TEST(ItemConfigDialog, Issue58_AComboLeavesTheRowsAndButtonsUnderItFree) {
  ClaimFormItemDef combo;
  combo.name = "Return";
  combo.label = "Return by";
  combo.kind = 2;
  combo.choices = {{"Courier", "COURIER"}, {"Post", "POST"}};
  ClaimFormItemDef reference;
  reference.name = "Reference";
  reference.label = "Claim reference";
  reference.kind = 1;
  reference.mandatory = true;
  // Two layouts: the combo with a row under it, and the combo alone, where only the buttons lie
  // beneath it. The closed combo must overlap neither.
  for (const auto& defs : {std::vector<ClaimFormItemDef>{combo, reference}, std::vector<ClaimFormItemDef>{combo}}) {
    SCOPED_TRACE(defs.size());
    CItemConfigDlg dlg(defs, nullptr);
    // This is the geometry of the closed box, read before the dialog is shown.
    const QRect box = dlg.control(0)->geometry();
    for (const char* below : {"1", "2"}) {
      EXPECT_FALSE(box.intersects(dlg.findChild<QPushButton*>(below)->geometry())) << "button " << below;
    }
    if (defs.size() > 1) {
      EXPECT_FALSE(box.intersects(dlg.control(1)->geometry()));
    }
    EXPECT_LE(box.bottom(), dlg.height());
  }
}

}  // namespace
}  // namespace kestrova
