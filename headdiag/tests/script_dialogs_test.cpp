// The operator dialogs of scripts, offscreen: what each shows, what OK and
// Cancel give back, and what OK refuses.
#include "ui/script_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <cstring>
#include <vector>

#include "kui/testkit/app_environment.h"
#include "kui/test_mode.h"

namespace headdiag::ui {
namespace {

// gtest sets up each registered environment before the first test and tears it down after the
// last, so every dialog test in this binary shares it; only the registration matters, which is why
// the pointer is marked unused.
[[maybe_unused]] const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new kui::testing::AppEnvironment("R740Test"));

// The select requests keep a pointer to this list, so it must outlive every request; a
// namespace-level constant does.
const std::vector<std::string> kItems{"alpha", "beta", "gamma"};

// Runs request `code` with `record`, the dialog driven by `script`.
void Perform(WindowRequest code, void* record, kui::ScriptedUi::DialogScript script) {
  kui::ScriptedUi ui;
  ui.DriveDialog(std::move(script));
  PerformScriptRequest(nullptr, code, record);
}

// Ok and Cancel send the standard command ids straight to OnCommand instead of clicking a button,
// and the tests then read the request record.
void Ok(kui::Dialog& d) { d.OnCommand(kui::IDOK); }
void Cancel(kui::Dialog& d) { d.OnCommand(kui::IDCANCEL); }

// The keys pressed on the dialog's list, focused as Tab focuses it.
void PressOnList(kui::Dialog& d, QAbstractItemView* list, std::initializer_list<Qt::Key> keys) {
  // Keys only reach a widget whose window is active, so activation is awaited first; a failed
  // ASSERT here returns from this helper only, not from the test.
  d.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
  // Tab as the reason makes the list take the focus as it does when the operator tabs to it, which
  // decides where the first Down lands.
  list->setFocus(Qt::TabFocusReason);
  for (Qt::Key key : keys) QTest::keyClick(list, key);
}

// The result is the chosen row plus one, and 0 means none: initial 2 with OK gives 2, initial 4 is
// past the three items and gives 0, Cancel gives 0, and a double click on row index 2 gives 3.
TEST(ScriptDialogs, SelectOneGivesThePositionOfTheChoice) {
  struct Row {
    const char* why;
    int32_t initial;
    std::function<void(CSelectOneDlg&)> act;
    int32_t want;
  };
  const Row kRows[] = {
      {"no initial choice, OK", 0, [](CSelectOneDlg& d) { Ok(d); }, 0},
      {"initial 2, OK", 2, [](CSelectOneDlg& d) { Ok(d); }, 2},
      {"initial past the list", 4, [](CSelectOneDlg& d) { Ok(d); }, 0},
      {"initial 2, Cancel", 2, [](CSelectOneDlg& d) { Cancel(d); }, 0},
      {"a double click closes with its item", 1,
       [](CSelectOneDlg& d) {
         QListWidget* list = d.list();
         // The rectangle of an item is only laid out once the window is exposed; an empty
         // rectangle would leave nowhere to click.
         ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
         const QRect at = list->visualItemRect(list->item(2));
         ASSERT_FALSE(at.isEmpty());
         // A real double click starts with a first click.
         QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at.center());
         // The double click lands on index 2, "gamma", so the expected result is 3.
         QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at.center());
       },
       3},
      // ux-3: the first Down went past the item the focus marks.
      {"no initial choice, Down and Enter take the first", 0,
       [](CSelectOneDlg& d) { PressOnList(d, d.list(), {Qt::Key_Down, Qt::Key_Return}); }, 1},
      {"initial 2, Down and Enter take the third", 2,
       [](CSelectOneDlg& d) { PressOnList(d, d.list(), {Qt::Key_Down, Qt::Key_Return}); }, 3},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.why);
    // The result starts at -1, so a dialog that never wrote it cannot pass for a result of 0.
    SelectRequest request{"Pick", "Which one?", r.initial, &kItems, -1};
    Perform(WindowRequest::kSelectOne, &request, [&](kui::Dialog& d) {
      // A reference dynamic_cast throws std::bad_cast if the request opened another kind of
      // dialog.
      auto& dialog = dynamic_cast<CSelectOneDlg&>(d);
      EXPECT_EQ(dialog.windowTitle(), "Pick");
      // An ASSERT inside the lambda only returns from the lambda, and the result is still checked
      // below.
      ASSERT_EQ(dialog.list()->count(), 3);
      EXPECT_EQ(dialog.list()->item(2)->text(), "gamma");
      r.act(dialog);
    });
    EXPECT_EQ(request.result, r.want);
  }
}

// Here the initial value and the result are bit masks over the items: 5 sets bits 0 and 2, so
// alpha and gamma start selected, and picking only beta (bit 1) gives 2.
TEST(ScriptDialogs, SelectMultipleGivesTheBitsOfTheChoices) {
  SelectRequest request{"Pick", "Which ones?", 5, &kItems, -1};
  std::vector<bool> shown;
  Perform(WindowRequest::kSelectMultiple, &request, [&](kui::Dialog& d) {
    auto& dialog = dynamic_cast<CSelectMultipleDlg&>(d);
    for (int i = 0; i < 3; ++i) shown.push_back(dialog.list()->item(i)->isSelected());
    dialog.list()->clearSelection();
    dialog.list()->item(1)->setSelected(true);
    Ok(d);
  });
  EXPECT_EQ(shown, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(request.result, 2);

  // The reset to -1 shows that Cancel writes 0 rather than leaving the earlier 2.
  request.result = -1;
  // Cancel has the dialog-script signature, so it is passed as the whole script.
  Perform(WindowRequest::kSelectMultiple, &request, Cancel);
  EXPECT_EQ(request.result, 0);

  // ux-3: with nothing selected the first Down went past the first item.
  SelectRequest none{"Pick", "Which ones?", 0, &kItems, -1};
  // With nothing selected, one Down selects the first item, bit 0, so the result is 1.
  Perform(WindowRequest::kSelectMultiple, &none, [](kui::Dialog& d) {
    PressOnList(d, dynamic_cast<CSelectMultipleDlg&>(d).list(), {Qt::Key_Down});
    Ok(d);
  });
  EXPECT_EQ(none.result, 1);
}

// ux-4: both list dialogs opened with the focus on OK, so Down did nothing
// until two Tabs reached the list. The list has the focus when the dialog
// opens, and keys alone choose.
TEST(ScriptDialogs, UX4_TheListHasTheFocusSoKeysAloneChoose) {
  struct Row {
    const char* why;
    WindowRequest code;
    int32_t initial;
    std::vector<Qt::Key> keys;
    int32_t want;
  };
  // Worked rows: with the second item chosen, Up, Up stays on the first item at the top and Down
  // returns to the second, giving 2; with several items and nothing chosen, three Downs end on the
  // third item, bit 2, giving 4.
  const Row kRows[] = {
      {"one of a list, nothing chosen: Down, Enter", WindowRequest::kSelectOne, 0,
       {Qt::Key_Down, Qt::Key_Return}, 1},
      {"one of a list, the second chosen: Up, Up, Down, Enter", WindowRequest::kSelectOne, 2,
       {Qt::Key_Up, Qt::Key_Up, Qt::Key_Down, Qt::Key_Return}, 2},
      {"several, nothing chosen: Down, Enter", WindowRequest::kSelectMultiple, 0,
       {Qt::Key_Down, Qt::Key_Return}, 1},
      {"several, nothing chosen: Down, Down, Down, Enter", WindowRequest::kSelectMultiple, 0,
       {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, 4},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.why);
    SelectRequest request{"Pick", "Which one?", r.initial, &kItems, -1};
    Perform(r.code, &request, [&](kui::Dialog& d) {
      d.activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
      // findChild finds the list without the accessor of either dialog class, so the same lambda
      // serves both request kinds.
      const auto* list = d.findChild<QListWidget*>();
      ASSERT_NE(list, nullptr);
      QWidget* focus = QApplication::focusWidget();
      ASSERT_NE(focus, nullptr);
      // On failure the message names the class and the "text" property of whatever widget has the
      // focus, so the report shows where the focus went.
      EXPECT_EQ(focus, list) << "the focus is on a " << focus->metaObject()->className() << " "
                             << focus->property("text").toString().toStdString();
      for (Qt::Key key : r.keys) {
        // Enter closes the dialog, so keys are only sent while it is still visible.
        if (!d.isVisible()) break;
        // Keys go to the widget that really has the focus rather than to the list, so the test
        // fails if the focus is elsewhere.
        QTest::keyClick(QApplication::focusWidget(), key);
      }
      EXPECT_FALSE(d.IsRunning()) << "Enter left the dialog open";
    });
    EXPECT_EQ(request.result, r.want);
  }
}

// Typed text is read as hex and clamped: "2000" is 8192, above 4095, so 4095 is stored; "0x1A" is
// 26; "ffffff00" as 32 bits is -256, below -16, so -16; Cancel leaves 255.
TEST(ScriptDialogs, HexShowsLowerCaseAndClampsWhatItReads) {
  struct Row {
    const char* why;
    int32_t value, minimum, maximum;
    const char* typed;  // nullptr: cancel
    int32_t want;
  };
  const Row kRows[] = {
      {"above the maximum", 255, 0, 4095, "2000", 4095},
      {"with 0x", 255, 0, 4095, "0x1A", 26},
      {"below a negative minimum", 5, -16, 16, "ffffff00", -16},
      {"cancel keeps the value", 255, 0, 4095, nullptr, 255},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.why);
    NumberRequest request{"Hex", "Value?", r.value, r.minimum, r.maximum, 0};
    QString shown;
    Perform(WindowRequest::kEditHex, &request, [&](kui::Dialog& d) {
      auto& dialog = dynamic_cast<CEditHexDlg&>(d);
      shown = dialog.edit()->text();
      // Cancel returns void, so `return Cancel(d)` both cancels and ends the lambda.
      if (r.typed == nullptr) return Cancel(d);
      dialog.edit()->setText(QString::fromLatin1(r.typed));
      Ok(d);
    });
    // The cast to uint32_t makes a negative value show its 32-bit two's-complement digits rather
    // than a minus sign; 255 shows as "0xff".
    EXPECT_EQ(shown, "0x" + QString::number(static_cast<uint32_t>(r.value), 16));
    EXPECT_EQ(request.value, r.want);
    EXPECT_EQ(request.result, 0);  // the hex request sets none
  }
}

// "0x0000001" is nine characters, one over the limit of eight, so OK is refused with a box and the
// value stays at 1.
TEST(ScriptDialogs, HexRefusesMoreThanEightCharacters) {
  NumberRequest request{"Hex", "Value?", 1, 0, 100, 0};
  // The ScriptedUi is kept here rather than inside Perform so that its boxes can still be read
  // after the request returns.
  kui::ScriptedUi ui;
  ui.DriveDialog([](kui::Dialog& d) {
    dynamic_cast<CEditHexDlg&>(d).edit()->setText("0x0000001");
    Ok(d);
  });
  PerformScriptRequest(nullptr, WindowRequest::kEditHex, &request);
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.last_box().text, "Please enter no more than 8 characters.");
  EXPECT_EQ(request.value, 1);
}

// Typing 11, outside 1 to 10, makes OK show a box and leave the dialog running; the script must
// then cancel, so the value stays 5 and the result goes from -1 to 0.
TEST(ScriptDialogs, DecimalRefusesOutOfRangeAndCancelKeepsTheValue) {
  NumberRequest request{"Dec", "Value?", 5, 1, 10, -1};
  kui::ScriptedUi ui;
  bool still_open = false;
  ui.DriveDialog([&](kui::Dialog& d) {
    auto& dialog = dynamic_cast<CEditDecDlg&>(d);
    EXPECT_EQ(dialog.edit()->text(), "5");
    dialog.edit()->setText("11");
    Ok(d);
    still_open = d.IsRunning();
    Cancel(d);
  });
  PerformScriptRequest(nullptr, WindowRequest::kEditDecimal, &request);
  EXPECT_TRUE(still_open);
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.last_box().text, "Please enter an integer between 1 and 10.");
  EXPECT_EQ(request.value, 5);
  EXPECT_EQ(request.result, 0);

  // "-3" is below the minimum of 1, so this OK is refused too and the value is still 5.
  Perform(WindowRequest::kEditDecimal, &request, [](kui::Dialog& d) {
    dynamic_cast<CEditDecDlg&>(d).edit()->setText("-3");
    Ok(d);
  });
  EXPECT_EQ(request.value, 5) << "outside 1 .. 10 again";
}

TEST(ScriptDialogs, UpDownStepsOverTheFull32BitRange) {
  // The minimum is written as -2147483647 - 1 because the literal 2147483648 does not fit an int,
  // so negating it would not give an int32_t.
  NumberRequest request{"Dec", "Value?", 2147483646, -2147483647 - 1, 2147483647, 0};
  Perform(WindowRequest::kEditDecimal, &request, [](kui::Dialog& d) {
    auto& dialog = dynamic_cast<CEditDecDlg&>(d);
    // From 2147483646 the first Up reaches the maximum and the second stays there instead of
    // wrapping to the minimum.
    QTest::mouseClick(dialog.up(), Qt::LeftButton);
    QTest::mouseClick(dialog.up(), Qt::LeftButton);  // stays at the maximum
    EXPECT_EQ(dialog.edit()->text(), "2147483647");
    Ok(d);
  });
  EXPECT_EQ(request.value, 2147483647);
  EXPECT_EQ(request.result, 1);

  // One Down from 0x10000 gives 0xffff, shown in lower case with its 0x.
  NumberRequest hex{"Hex", "Value?", 0x10000, 0, 0x7fffffff, 0};
  Perform(WindowRequest::kEditHex, &hex, [](kui::Dialog& d) {
    auto& dialog = dynamic_cast<CEditHexDlg&>(d);
    QTest::mouseClick(dialog.down(), Qt::LeftButton);
    EXPECT_EQ(dialog.edit()->text(), "0xffff");
    Ok(d);
  });
  EXPECT_EQ(hex.value, 0xffff);
}

TEST(ScriptDialogs, StringShowsItsTextLiterallyAndTakesAtMost28) {
  // The percent sign must appear as typed, so the starting text is not used as a format.
  char buffer[kEditStringCapacity] = "100% sure";
  StringRequest request{"Text", "Say", buffer, kEditStringCapacity, -1};
  kui::ScriptedUi ui;
  ui.DriveDialog([](kui::Dialog& d) {
    auto& dialog = dynamic_cast<CEditStringDlg&>(d);
    EXPECT_EQ(dialog.edit()->text(), "100% sure");
    // Twenty-nine characters are refused with a box and the dialog keeps running; twenty-eight are
    // accepted, copied into the buffer, and give result 1.
    dialog.edit()->setText(QString(29, 'x'));
    Ok(d);
    EXPECT_TRUE(d.IsRunning());
    dialog.edit()->setText(QString(28, 'y'));
    Ok(d);
  });
  PerformScriptRequest(nullptr, WindowRequest::kEditString, &request);
  EXPECT_EQ(ui.last_box().text, "Please enter no more than 28 characters.");
  EXPECT_EQ(request.result, 1);
  EXPECT_EQ(std::string(buffer), std::string(28, 'y'));

  // Cancel gives result 0 and leaves the buffer as the accepted text.
  Perform(WindowRequest::kEditString, &request, Cancel);
  EXPECT_EQ(request.result, 0);
  EXPECT_EQ(std::string(buffer), std::string(28, 'y'));
}

// The style and icon characters choose the box flags, and the button pressed maps to a result
// counted by position in that style: in 'N' style Yes, No and Cancel give 1, 2 and 3, while in 'C'
// style Cancel is the second button and gives 2.
TEST(ScriptDialogs, MessageBoxResultsAndLook) {
  struct Row {
    char style, icon;
    int button;
    unsigned flags;
    int32_t want;
  };
  const Row kRows[] = {
      {'N', '?', kui::IDYES, kui::MB_YESNOCANCEL | kui::MB_ICONQUESTION, 1},
      {'N', '!', kui::IDNO, kui::MB_YESNOCANCEL | kui::MB_ICONEXCLAMATION, 2},
      {'N', 'X', kui::IDCANCEL, kui::MB_YESNOCANCEL | kui::MB_ICONSTOP, 3},
      {'C', 'i', kui::IDCANCEL, kui::MB_OKCANCEL | kui::MB_ICONINFORMATION, 2},
      {'C', 'i', kui::IDOK, kui::MB_OKCANCEL | kui::MB_ICONINFORMATION, 1},
      {'Y', '?', kui::IDNO, kui::MB_YESNO | kui::MB_ICONQUESTION, 2},
      {'R', '!', kui::IDRETRY, kui::MB_RETRYCANCEL | kui::MB_ICONEXCLAMATION, 1},
      {'O', 'i', kui::IDOK, kui::MB_OK | kui::MB_ICONINFORMATION, 1},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(std::string(1, r.style) + " " + std::to_string(r.button));
    // A fresh ScriptedUi for each row makes last_box the box of this row alone, answered with the
    // row's button.
    kui::ScriptedUi ui;
    ui.AnswerBoxes({r.button});
    MessageBoxRequest request{"Title", "Text", 0, r.icon, r.style, 0};
    PerformScriptRequest(nullptr, WindowRequest::kMessageBox, &request);
    EXPECT_EQ(request.result, r.want);
    EXPECT_EQ(ui.last_box().flags, r.flags);
    EXPECT_EQ(ui.last_box().caption, "Title");
    EXPECT_TRUE(ui.last_box().valid);
  }
}

}  // namespace
}  // namespace headdiag::ui
