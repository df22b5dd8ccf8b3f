// Script dialogs under the offscreen platform: scripts run with the Qt pump
// and the window side; the person's keys and clicks come from timers that
// fire while the script waits in its dialog or in CHECKDIALOG.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "windows/qt_pump.h"
#include "windows/qt_script_windows.h"
#include "run_with_windows.h"

namespace kmorv {
namespace {

// Goes through all top-level widgets and returns the first one that is visible, has the object
// name the window side gives its script dialogs, and has a "dialog_id" property equal to `id`. The
// cast to QDialog relies on that object name. It returns nullptr while no such dialog is shown,
// and the caller then polls again.
QDialog* ShownDialog(int id) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == "kmorv_script_dialog" && w->isVisible() && w->property("dialog_id").toInt() == id) {
      return static_cast<QDialog*>(w);
    }
  }
  return nullptr;
}

// Runs `act` on dialog `id` as soon as it shows; gives up after a bound.
void WhenDialog(int id, std::function<void(QDialog*)> act, int tries = 500) {
  // Each poll waits 5 ms, and it fires only while something serves the event queue, such as the
  // script waiting in its dialog. Once the dialog is found, `act` runs a single time and polling
  // stops. Otherwise the poll schedules itself again with one try fewer. With the default 500
  // tries it gives up after about 501 polls (about 2.5 s of timer time) without running `act`,
  // which the tests notice through their `acted` and `inside` flags.
  QTimer::singleShot(5, [id, act = std::move(act), tries]() mutable {
    if (QDialog* d = ShownDialog(id)) return act(d);
    if (tries > 0) WhenDialog(id, std::move(act), tries - 1);
  });
}

template <typename T = QWidget>
T* Control(QDialog* d, int id) {
  // Controls are found by an object name equal to their number. In kDialog, "ok", "chk" and "lst"
  // are 301, 302 and 303, which is 300 plus their index in the description arrays. The result is
  // nullptr when no child has that name and type.
  return d->findChild<T*>(QString::number(id));
}

// A push button "ok", a check box "chk" (initial value from iv) and a list
// box "lst" (items from items); results into r1, r2, r3. A source element
// that is not a text means none (an empty text would name a variable).
const std::string kDialog = R"k(
(SDIM t 0 66 67 76) (SDIM n "Arial:10" "ok" "chk" "lst") (SDIM x 0 5 5 5) (SDIM y 0 5 20 35)
(SDIM w 200 40 60 80) (SDIM h 100 14 10 40) (SDIM o "" "" "" "") (SDIM c "Caption" "OK" "Check" "")
(SDIM i 0 0 "iv" 0) (SDIM iv 1) (SDIM l 0 0 0 "items") (SDIM items "a" "b")
(SDIM r 0 "r1" "r2" "r3") (SET r1 9) (SET r2 9) (SET r3 9)
)k";
// Shows the three-control dialog with the initial-values array `i`, the list-source array `l` and
// the result-variable array `r`.
const std::string kShow = R"k((DIALOG 3 "h:extra" t n x y w h o c i l r))k";
// Prints the first element of each result variable and then r3's extent. For example, "|1100"
// reads as r1 1, r2 1, r3 0 and extent 0. The multi-line edit row below shows that the extent is
// the last index, so 0 means one element.
const std::string kResults = R"k((PRINT "|" r1[0] r2[0] r3[0] (EXTENT r3)))k";

// Each expected output holds the handler's own prints, then DIALOG's result (5, 0 or <NIL>), then
// kResults.
TEST(ScriptDialog, ModalDialogEdgeCases) {
  struct Case {
    const char* why;
    std::string handler;
    std::function<void(QDialog*)> act;
    std::string out;
  };
  // In the first row, event 73 comes with index 0 and no name when the dialog opens, and event 49
  // comes with the button's name and index 1. Returning 5 on that event ends the dialog.
  const Case kCases[] = {
      {"a handler returning 5 on the button's event ends the dialog; that button reads 1",
       R"k((FUNCTION (h ev id name idx) (PRINT "[" ev "," id "," name "," idx "]") (IF (EQUAL ev 49) (RETURN 5) (RETURN))))k",
       [](QDialog* d) { Control<QPushButton>(d, 301)->click(); }, "[73,1,,0][49,1,ok,1]5|1100"},
      {"Escape fails DIALOG; the results are stored and no push button counts",
       R"k((FUNCTION (h ev id name idx) (PRINT "[" ev "]") (RETURN)))k",
       [](QDialog* d) {
         // The click reaches the handler, which prints [49] but returns nothing, so the dialog
         // stays open until Escape.
         Control<QPushButton>(d, 301)->click();
         QTest::keyClick(d, Qt::Key_Escape);
       },
       "[73][49]<NIL>|0100"},
      {"the close box cancels as Escape does, without the handler",
       R"k((FUNCTION (h ev id name idx) (PRINT "[" ev "]") (RETURN)))k", [](QDialog* d) { d->close(); },
       "[73]<NIL>|0100"},
      {"a selected item and a cleared check box are stored", R"k((FUNCTION (h ev id name idx) (RETURN)))k",
       [](QDialog* d) {
         // The list gets row 1 ("b") and the check box, which starts checked from `iv`, is
         // cleared. Escape still stores both, giving "00b0".
         Control<QListWidget>(d, 303)->setCurrentRow(1);
         Control<QCheckBox>(d, 302)->click();
         QTest::keyClick(d, Qt::Key_Escape);
       },
       "<NIL>|00b0"},
      {"ux-3: Down on the focused list box selects its first item, not the second",
       R"k((FUNCTION (h ev id name idx) (RETURN)))k",
       [](QDialog* d) {
         // Keys reach the focused control only in the active window, so the test waits for
         // activation before giving the list box focus and pressing Down.
         d->activateWindow();
         ASSERT_TRUE(QTest::qWaitForWindowActive(d));
         Control<QListWidget>(d, 303)->setFocus(Qt::TabFocusReason);
         QTest::keyClick(Control(d, 303), Qt::Key_Down);
         QTest::keyClick(d, Qt::Key_Escape);
       },
       "<NIL>|01a0"},
      {"a modal dialog cannot be destroyed from its handler",
       R"k((FUNCTION (h ev id name idx) (PRINT (SETDIALOGITEM id -1) (TRACE)) (RETURN 0)))k", nullptr,
       "<NIL>Cannot destroy a modal dialog box while active 0|0100"},
      {"the handler's focus and state requests reach the controls",
       R"k((FUNCTION (h ev id name idx) (SETDIALOGSTATE id "lst" 45) (SETDIALOGSTATE id 2 78) (RETURN)))k",
       [](QDialog* d) {
         // These checks run after the handler has already served the opening event: its state
         // requests leave the list disabled and the check box hidden, while the dialog itself
         // stays enabled.
         EXPECT_FALSE(Control(d, 303)->isEnabled());
         EXPECT_TRUE(Control(d, 302)->isHidden());
         EXPECT_TRUE(d->isEnabled());
         QTest::keyClick(d, Qt::Key_Escape);
       },
       "<NIL>|0100"},
  };
  // Every case gets a fresh window side, so dialog ids start again at 1 and no dialog carries over
  // between cases.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    QtScriptWindows windows;
    // A case without an action needs no person, because its handler returns 0 on the opening event
    // and ends the dialog itself.
    bool acted = c.act == nullptr;
    if (c.act) {
      // The lambda captures `c` and `acted` by reference. This is sound only because RunWith
      // returns after the dialog, and so after the timer chain, has finished.
      WhenDialog(1, [&](QDialog* d) {
        acted = true;
        c.act(d);
      });
    }
    EXPECT_EQ(RunWith(kDialog + c.handler + "(PRINT " + kShow + ")" + kResults, windows), c.out);
    EXPECT_TRUE(acted);
    // Whatever ended the dialog, the window side must have no dialog left open afterwards.
    EXPECT_TRUE(windows.dialogs().OpenIds().empty());
  }
}

TEST(ScriptDialog, FontCaptionAndControlsFollowTheDescription) {
  QtScriptWindows windows;
  WhenDialog(1, [](QDialog* d) {
    EXPECT_EQ(d->font().family(), "Arial");
    EXPECT_EQ(d->font().pointSize(), 10);
    EXPECT_EQ(d->windowTitle(), "Caption");
    // This QtScriptWindows has no main window, so no window can own the dialog.
    EXPECT_EQ(d->windowModality(), Qt::ApplicationModal) << "no main window: modal to the application";
    EXPECT_EQ(Control<QPushButton>(d, 301)->text(), "OK");
    EXPECT_TRUE(Control<QCheckBox>(d, 302)->isChecked()) << "from the initial-values variable";
    ASSERT_EQ(Control<QListWidget>(d, 303)->count(), 2);
    EXPECT_EQ(Control<QListWidget>(d, 303)->item(1)->text(), "b");
    // Dialog units scale with the font: the dialog is five times the button's width.
    EXPECT_NEAR(d->width(), 5 * Control(d, 301)->width(), 5);
    QTest::keyClick(d, Qt::Key_Escape);
  });
  // Printing n[0] after the dialog shows that DIALOG left the font text in the names array as it
  // was.
  EXPECT_EQ(RunWith(kDialog + R"k((SET n[1] "ok") (PRINT )k" + kShow + R"k( n[0]))k", windows), "<NIL>Arial:10");
}

// The script's place is kept, but a dialog placed past the screen's edge
// opens inside it.
TEST(ScriptDialog, APlacePastTheScreenComesBackInsideIt) {
  QtScriptWindows windows;
  bool inside = false;
  WhenDialog(1, [&](QDialog* d) {
    // frameGeometry includes the title bar, so the whole window must fit in the available area
    // even though the script asked for 3000, 3000.
    inside = d->screen()->availableGeometry().contains(d->frameGeometry());
    QTest::keyClick(d, Qt::Key_Escape);
  });
  RunWith(kDialog + R"k((SET x[0] 3000) (SET y[0] 3000) )k" + kShow, windows);
  EXPECT_TRUE(inside);
}

// Arial 8 when the font text has no size.
TEST(ScriptDialog, FontWithoutSizeIsEightPoints) {
  QtScriptWindows windows;
  int size = 0;
  WhenDialog(1, [&size](QDialog* d) {
    size = d->font().pointSize();
    QTest::keyClick(d, Qt::Key_Escape);
  });
  // The font text names a family with no ":size" part.
  RunWith(kDialog + R"k((SET n[0] "Arial") )k" + kShow, windows);
  EXPECT_EQ(size, 8);
}

TEST(ScriptDialog, ModalDialogOpenedFromAHandler) {
  QtScriptWindows windows;
  bool inner_checked = false;
  // The inner wait is armed only once dialog 1 shows. The outer click then enters the outer
  // handler, which waits inside the inner dialog, and the inner timer fires in that wait.
  WhenDialog(1, [&](QDialog* outer) {
    WhenDialog(2, [&, outer](QDialog* inner) {
      EXPECT_EQ(inner->parentWidget(), outer) << "the newest modal dialog owns the next one";
      EXPECT_EQ(inner->windowModality(), Qt::WindowModal);
      // The outer handler is still running: the outer dialog refuses input.
      QTest::mouseClick(Control(outer, 301), Qt::LeftButton);
      inner_checked = true;
      Control<QPushButton>(inner, 301)->click();
    });
    Control<QPushButton>(outer, 301)->click();
  });
  const std::string script = kDialog + R"k(
(FUNCTION (inner ev id name idx) (IF (EQUAL ev 49) (RETURN 7) (RETURN)))
(FUNCTION (inner_dialog)
  (SDIM t 0 66) (SDIM n "" "b") (SDIM x 0 1) (SDIM y 0 1) (SDIM w 50 20) (SDIM h 30 10) (SDIM o "" "") (SDIM c "Inner" "B")
  (DIALOG 1 "inner" t n x y w h o c 0 0 0))
(FUNCTION (h ev id name idx) (PRINT "[" ev "]") (IF (EQUAL ev 49) (RETURN (ADD 1 (inner_dialog))) (RETURN)))
(PRINT )k" + kShow + ")";
  // The outer handler returns 1 plus the inner dialog's 7, which gives 8. Had the mouse click on
  // the busy outer dialog gone through, a second "[49]" would appear.
  EXPECT_EQ(RunWith(script, windows), "[73][49]8") << "the click on the busy outer dialog was refused";
  EXPECT_TRUE(inner_checked);
}

// Modeless: the script goes on, and CHECKDIALOG serves the dialog's events.
TEST(ScriptDialog, CheckDialogServesAModelessDialog) {
  QtScriptWindows windows;
  // No initial-values array is passed here, so the check box starts at 0 and this click is what
  // ends the script's WHILE loop.
  WhenDialog(1, [](QDialog* d) { Control<QCheckBox>(d, 302)->click(); });
  const std::string script = kDialog + R"k(
(SET o[0] "B")
(FUNCTION (h ev id name idx) (PRINT "[" ev "," name "]") (RETURN))
(SET d (DIALOG 3 "h" t n x y w h o c 0 l r))
(PRINT "open" d)
(SET v 0)
(WHILE (EQUAL v[0] 0) (CHECKDIALOG d 1) (GETDIALOGITEM d "chk" v))
(PRINT (GETDIALOGITEM d "chk" v) v[0] (EXTENT v))
(PRINT (GETDIALOGITEM d 3 v) v[0])
(PRINT (SETDIALOGITEM d -1) (CHECKDIALOG d) (TRACE)))k";
  // Reading the output: "[73,]" comes when the dialog opens, "open1" is its id, and CHECKDIALOG
  // serves "[49,chk]". The check box then reads 1, 1, extent 0, the unselected list reads 1, 0,
  // and destroying the modeless dialog returns 0. The later CHECKDIALOG gives <NIL> because the id
  // is gone.
  EXPECT_EQ(RunWith(script, windows), "[73,]open1[49,chk]110100<NIL>Cannot locate dialog box id ");
  EXPECT_TRUE(windows.dialogs().OpenIds().empty());
}

// Every control type's SETDIALOGITEM, SETDIALOGLIST and GETDIALOGITEM on a
// modeless dialog, one fresh dialog per row.
TEST(ScriptDialog, ItemsAndListsOfEveryControlType) {
  // Control indices 1 to 12 follow the order of the names array, so 13 is past the last control
  // and 0 is the dialog itself.
  const std::string prefix = R"k(
(SDIM t 0 66 67 82 82 69 69 84 76 76 76 76 71)
(SDIM n "" "push" "chk" "r1" "r2" "ed" "multi" "label" "list" "many" "drop" "combo" "grp")
(SDIM x 0 0 0 0 0 0 0 0 0 0 0 0 0) (SDIM y 0 0 0 0 0 0 0 0 0 0 0 0 0)
(SDIM w 100 9 9 9 9 9 9 9 9 9 9 9 9) (SDIM h 100 9 9 9 9 9 9 9 9 9 9 9 9)
(SDIM o "B" "" "" "G" "" "" "M" "" "" "M" "CL" "C" "")
(SDIM c "cap" "Push" "Check" "One" "Two" "" "" "Label" "" "" "" "" "Group")
(SDIM arr "x" "y") (SDIM v 0)
(SET d (DIALOG 12 "" t n x y w h o c 0 0 0))
)k";
  struct Case {
    const char* why;
    std::string script;
    std::string out;
  };
  const Case kCases[] = {
      {"a check box", R"k((SETDIALOGITEM d "chk" 5) (PRINT (GETDIALOGITEM d 2 v) v[0]))k", "11"},
      {"a check box takes integers only", R"k((PRINT (SETDIALOGITEM d 2 "1") (TRACE)))k",
       "<NIL>Faulty Argument Number 3"},
      {"radio buttons are set one by one", R"k((SETDIALOGITEM d 3 1) (SETDIALOGITEM d 4 1) (GETDIALOGITEM d 3 v) (PRINT v[0]))k",
       "1"},
      {"a push button that did not end the dialog", R"k((SETDIALOGITEM d 1 1) (PRINT (GETDIALOGITEM d 1 v) v[0]))k", "10"},
      {"an edit takes texts and arrays", R"k((SETDIALOGITEM d "ed" "a" arr "b") (PRINT (GETDIALOGITEM d 5 v) v[0]))k",
       "1axyb"},
      {"a multi-line edit puts a line break between pieces",
       R"k((SETDIALOGITEM d 6 "a" arr) (PRINT (GETDIALOGITEM d 6 v) v[0] v[2] (EXTENT v)))k", "3ay2"},
      {"an edit refuses numbers", R"k((PRINT (SETDIALOGITEM d 5 1) (TRACE)))k", "<NIL>Edit control requires STRING data "},
      {"an edit refuses unknown names", R"k((PRINT (SETDIALOGITEM d 5 nosuch) (TRACE)))k", "<NIL>No such variable "},
      {"a static text", R"k((SETDIALOGITEM d "label" "New") (PRINT (GETDIALOGITEM d 7 v) v[0]))k", "1New"},
      {"a group box is static", R"k((PRINT (GETDIALOGITEM d "grp" v) v[0]))k", "1Group"},
      {"an empty single-selection list stores one 0", R"k((SET v "x") (PRINT (GETDIALOGITEM d 8 v) v[0] (TYPE v)))k",
       "1073"},
      {"a list's items and selection", R"k((SETDIALOGLIST d 8 arr "z") (SETDIALOGITEM d 8 "z") (PRINT (GETDIALOGITEM d 8 v) v[0]))k",
       "1z"},
      {"a new list keeps the selection when its text stays",
       R"k((SETDIALOGLIST d 8 arr) (SETDIALOGITEM d 8 "y") (SETDIALOGLIST d 8 "q" "y") (GETDIALOGITEM d 8 v) (PRINT v[0]))k",
       "y"},
      {"selecting a text that is not an item fails silently",
       R"k((SETDIALOGLIST d 8 arr) (PRINT (SETDIALOGITEM d 8 "none") "|" (TRACE) "|"))k", "<NIL>||"},
      {"a multiple-selection list adds to its selection",
       R"k((SETDIALOGLIST d 9 "a" "b" "c") (SETDIALOGITEM d 9 "a") (SETDIALOGITEM d 9 "c") (PRINT (GETDIALOGITEM d 9 v) v[0] v[1]))k",
       "2ac"},
      {"no value clears the selection",
       R"k((SETDIALOGLIST d 9 "a") (SETDIALOGITEM d 9 "a") (SETDIALOGITEM d 9) (PRINT (GETDIALOGITEM d 9 v) v[0]))k", "10"},
      {"a list refuses numbers", R"k((PRINT (SETDIALOGLIST d 8 1) (TRACE)))k", "<NIL>List box requires STRING data "},
      {"SETDIALOGLIST on a button fails silently", R"k((PRINT (SETDIALOGLIST d 1 "a") "|" (TRACE) "|"))k", "<NIL>||"},
      {"a drop-down list selects items only",
       R"k((SETDIALOGLIST d 10 arr) (SETDIALOGITEM d 10 "y") (PRINT (GETDIALOGITEM d 10 v) v[0] (SETDIALOGITEM d 10 "q")))k",
       "1y<NIL>"},
      {"an editable combo box takes any text", R"k((SETDIALOGITEM d 11 "typed") (PRINT (GETDIALOGITEM d "combo" v) v[0]))k",
       "1typed"},
      {"index 0 is the caption", R"k((PRINT (SETDIALOGITEM d 0 "New caption")))k", "0"},
      {"a control past the last", R"k((PRINT (SETDIALOGITEM d 13 1) (TRACE)))k", "<NIL>Cannot locate dialog control ID "},
      {"an unknown control name", R"k((PRINT (GETDIALOGITEM d "nosuch" v) (TRACE)))k", "<NIL>Cannot locate dialog control ID "},
      {"GETDIALOGITEM needs an existing variable", R"k((PRINT (GETDIALOGITEM d 1 nosuch) (TRACE)))k", "<NIL>No such variable "},
      {"GETDIALOGITEM of the dialog itself", R"k((PRINT (GETDIALOGITEM d 0 v) (TRACE)))k", "<NIL>Cannot locate dialog control ID "},
      {"texts are cut to 199 characters",
       "(SETDIALOGITEM d 7 \"" + std::string(250, 'x') + R"k(") (GETDIALOGITEM d 7 v) (PRINT (LENS v[0])))k", "199"},
  };
  // Each row runs against a fresh window side and a freshly created dialog, so no row sees values
  // set by an earlier row.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    QtScriptWindows windows;
    EXPECT_EQ(RunWith(prefix + c.script, windows), c.out);
  }
}

}  // namespace
}  // namespace kmorv
