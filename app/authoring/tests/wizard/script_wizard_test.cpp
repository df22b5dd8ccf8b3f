// The script wizard's windows offscreen: the New Script command opens it,
// Next walks pages 0 to 2a with their defaults, the pages' questions and
// warnings, and the Add dialogs' refusals. Boxes of the program's message
// helpers are recorded by the core's recorder, kui's own prompts and the
// modal dialogs by kui's scripted mode.
#include "authoring/wizard/script_wizard_sheet.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "authoring/wizard/wizard_add_dialogs.h"
#include "authoring/wizard/wizard_answers.h"
#include "authoring/wizard/wizard_script.h"
#include "authoring/wizard/wizard_shared.h"
#include "core/run/current_script.h"
#include "core/run/script_file.h"
#include "core/bridge/message_box_recorder.h"
#include "core/config/settings.h"
#include "core/bridge/string_table.h"
#include "kui/message_box.h"
#include "kui/strings.h"
#include "kui/test_mode.h"
#include "kui/testkit/app_environment.h"
#include "ktest/temp_dir.h"

namespace kestrova {
namespace {

[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new kui::testing::AppEnvironment("authoring_wizard_test"));

using Lines = std::vector<std::string>;

class ScriptWizardTest : public ::testing::Test {
 protected:
  // Order matters: kui's text lookup is set to LoadStr before any window exists so every kui text
  // resolves through the program's string table, the wizard defaults are reset, and
  // InstallScriptWizard(nullptr) is run; the destructor undoes it by nulling
  // ScriptServices().run_script_wizard.
  ScriptWizardTest() {
    kui::SetStringLookup(&LoadStr);
    TheWizardDefaults().Reset();
    InstallScriptWizard(nullptr);
  }
  // Clears the wizard hook and resets the defaults, so a test that leaves a source or system type
  // in TheWizardDefaults cannot change what the next test's pages show first.
  ~ScriptWizardTest() override {
    ScriptServices().run_script_wizard = nullptr;
    TheWizardDefaults().Reset();
  }

  // Runs New Script with `script` driving the sheet.
  int NewScript(std::function<void(CScriptWizardSheet&)> script) {
    // The driver is queued before NewScriptWizard runs, so it fires once the sheet's modal loop
    // starts. If the dialog is not a CScriptWizardSheet, ASSERT_NE fails the test and returns from
    // this lambda only, so `script` never runs.
    ui_.DriveDialog([script](kui::Dialog& dialog) {
      auto* sheet = dynamic_cast<CScriptWizardSheet*>(&dialog);
      ASSERT_NE(sheet, nullptr);
      script(*sheet);
    });
    // Returns New Script's result: the tests expect 1 after Finish and 0 after Cancel or after the
    // save question is cancelled.
    return NewScriptWizard();
  }

  // Pages are told apart by their dialog ids, which the tests compare with the kWizard...
  // constants.
  static int Active(const CScriptWizardSheet& sheet) {
    return sheet.GetActivePage()->GetDialogId();
  }
  // Collects every row in display order, so the expectations check order and duplicates as well as
  // content.
  static Lines ListLines(kui::PropertyPage& page, int id) {
    Lines lines;
    auto* list = page.GetDlgItemAs<QListWidget>(id);
    for (int i = 0; i < list->count(); ++i) lines.push_back(list->item(i)->text().toStdString());
    return lines;
  }
  // Types the way an operator would. For an editable combo the keys go to its line edit. selectAll
  // and del clear the old text first, so the control ends up holding exactly `text`. Typing into a
  // greyed control fails the test rather than quietly changing a value the operator could not
  // reach.
  static void Type(kui::ControlHost& host, int id, const QString& text) {
    QWidget* control = host.GetDlgItem(id);
    if (auto* combo = qobject_cast<QComboBox*>(control)) control = combo->lineEdit();
    auto* edit = qobject_cast<QLineEdit*>(control);
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->isEnabled()) << "typing into a greyed control " << id;
    edit->selectAll();
    edit->del();
    QTest::keyClicks(edit, text);
  }
  // setCurrentIndex alone does not emit QComboBox::activated, which Qt emits only for user
  // choices, so the signal is emitted by hand to make the page react as it would to a real
  // selection.
  static void Choose(kui::ControlHost& host, int id, int index) {
    auto* combo = host.GetDlgItemAs<QComboBox>(id);
    combo->setCurrentIndex(index);
    Q_EMIT combo->activated(index);
  }
  // A click as the operator makes it: a greyed control takes none.
  static void Click(kui::ControlHost& host, int id) {
    auto* button = qobject_cast<QAbstractButton*>(host.GetDlgItem(id));
    ASSERT_NE(button, nullptr);
    if (button->isEnabled()) button->click();
  }

  // ui_ drives the modal dialogs and records kui's own prompts; boxes_ records the program's
  // message boxes and answers them from the queue given to Answer, in order.
  kui::ScriptedUi ui_;
  MessageBoxRecorder boxes_;
};

// Intro is the first page: Back is greyed and Help is off there, and Help comes on at General.
// Cancel returns 0, drives exactly one dialog, shows no box and leaves the current script's path
// and modified flag as they were.
TEST_F(ScriptWizardTest, NewScriptOpensTheWizardAndCancelChangesNothing) {
  TheScript().path = "/scripts/old.seq";
  TheScript().modified = 1;
  QString title;
  bool help_on_intro = true;
  int pages = 0;
  EXPECT_EQ(NewScript([&](CScriptWizardSheet& sheet) {
              pages = sheet.GetPageCount();
              EXPECT_EQ(Active(sheet), kWizardIntro);
              title = sheet.windowTitle();
              help_on_intro = sheet.Button(kui::IDHELP)->isEnabled();
              EXPECT_FALSE(sheet.Button(kui::ID_WIZBACK)->isEnabled());
              sheet.PressButton(kui::PSBTN_NEXT);
              EXPECT_EQ(Active(sheet), kWizardGeneral);
              EXPECT_TRUE(sheet.Button(kui::IDHELP)->isEnabled());
              sheet.PressButton(kui::PSBTN_CANCEL);
            }),
            0);
  EXPECT_EQ(pages, 15);
  EXPECT_EQ(title, "New Script Wizard (Introduction)");
  EXPECT_FALSE(help_on_intro);
  ASSERT_EQ(ui_.dialogs().size(), 1u);
  EXPECT_EQ(TheScript().path, "/scripts/old.seq");
  EXPECT_EQ(TheScript().modified, 1);
  EXPECT_EQ(boxes_.count(), 0u);
  // TheScript() is shared by all tests, so its path and flag are cleared again here.
  TheScript().path.clear();
  TheScript().modified = 0;
}

TEST_F(ScriptWizardTest, NextWalksTheFirstPagesWithTheirDefaults) {
  NewScript([&](CScriptWizardSheet& sheet) {
    sheet.PressButton(kui::PSBTN_NEXT);
    Type(sheet.page1, 1241, QStringLiteral("Bench check"));
    sheet.PressButton(kui::PSBTN_NEXT);
    ASSERT_EQ(Active(sheet), kWizardProtocol);
    CScriptWizardPage2& p2 = sheet.page2;
    // GSM900 defaults: three channel/timeslot rows zero-padded to three digits, three power words,
    // and Page Mobile ticked with 1668 enabled.
    EXPECT_EQ(p2.GetDlgItemAs<QComboBox>(1151)->currentText(), "GSM900");
    EXPECT_EQ(p2.GetDlgItemText(1073), "62");
    EXPECT_EQ(ListLines(p2, 1248), (Lines{"001/1", "063/1", "124/1"}));
    EXPECT_EQ(ListLines(p2, 1249), (Lines{"Highest", "Middle", "Lowest"}));
    EXPECT_EQ(p2.GetDlgItemText(1063), "SMS Test Message");
    EXPECT_EQ(p2.IsDlgButtonChecked(1245), 1);  // Page Mobile
    EXPECT_TRUE(p2.IsControlEnabled(1668));

    // The type change right after the first showing asks nothing.
    Choose(p2, 1151, 5);
    // Index 5 replaces both the channel rows and 1073's value with that type's own defaults, 128/1
    // 190/1 251/1 and 189, without any question because nothing has been edited yet.
    EXPECT_EQ(ListLines(p2, 1248), (Lines{"128/1", "190/1", "251/1"}));
    EXPECT_EQ(p2.GetDlgItemText(1073), "189");
    Choose(p2, 1151, 1);
    EXPECT_EQ(boxes_.count(), 0u);

    sheet.PressButton(kui::PSBTN_NEXT);
    ASSERT_EQ(Active(sheet), kWizardSettings);
    // Leaving page 2 stores the combo's index, 1 here, as the defaults' system type; the comment
    // on 1573 below names that type GSM1800.
    EXPECT_EQ(TheWizardDefaults().system_type, 1);
    CScriptWizardPage2a& p2a = sheet.page2a;
    EXPECT_EQ(p2a.GetDlgItemText(1079), "5");
    EXPECT_EQ(p2a.GetDlgItemText(1060), "-80.0");
    EXPECT_EQ(p2a.GetDlgItemText(1195), "-110.0");
    EXPECT_EQ(p2a.GetDlgItemText(1154), "001");
    EXPECT_EQ(p2a.GetDlgItemText(1197), "01");
    EXPECT_EQ(p2a.GetDlgItemText(1147), "30");
    EXPECT_EQ(p2a.GetDlgItemText(1148), "20");
    EXPECT_EQ(p2a.GetDlgItemText(1068), "0");
    EXPECT_EQ(p2a.GetDlgItemText(1611), "0.0");
    // The combo at 1079 offers four entries and shows "5" on first display.
    EXPECT_EQ(p2a.GetDlgItemAs<QComboBox>(1079)->count(), 4);  // 0, 5, 10, 15
    EXPECT_FALSE(p2a.IsControlEnabled(1574));                   // cable gain off
    EXPECT_FALSE(p2a.IsControlEnabled(1154));                   // MCC box off
    // Ticking 1488 enables 1574, but 1573 stays greyed because the type chosen on page 2 has no
    // low band.
    Click(p2a, 1488);
    EXPECT_TRUE(p2a.IsControlEnabled(1574));
    EXPECT_FALSE(p2a.IsControlEnabled(1573));  // GSM1800 has no low band
    // Clicking 1626 changes the text of 1197 from "01" to "001".
    Click(p2a, 1626);
    EXPECT_EQ(p2a.GetDlgItemText(1197), "001");

    sheet.PressButton(kui::PSBTN_NEXT);
    EXPECT_EQ(Active(sheet), kWizardTx);
    // Back does not re-initialise a page that has already been shown, so the "001" set above
    // survives.
    sheet.PressButton(kui::PSBTN_BACK);
    EXPECT_EQ(Active(sheet), kWizardSettings);
    EXPECT_EQ(p2a.GetDlgItemText(1197), "001");  // the page kept its values
    sheet.PressButton(kui::PSBTN_CANCEL);
  });
  EXPECT_EQ(boxes_.count(), 0u);
}

TEST_F(ScriptWizardTest, ChangingTheSourceAfterGoingBackWarnsAndShownPagesKeepTheirValues) {
  // Global config values are set before the run so that a source other than "Default settings"
  // would give page 2 different values.
  cfg::SystemType = 1;
  cfg::BCCH = 700;
  NewScript([&](CScriptWizardSheet& sheet) {
    sheet.PressButton(kui::PSBTN_NEXT);
    sheet.PressButton(kui::PSBTN_NEXT);  // "Default settings"
    ASSERT_EQ(Active(sheet), kWizardProtocol);
    sheet.PressButton(kui::PSBTN_BACK);
    // Picking another source on page 1 after page 2 has been shown causes the one warning; Next
    // still moves on to page 2.
    Choose(sheet.page1, 1443, 1);
    sheet.PressButton(kui::PSBTN_NEXT);
    EXPECT_EQ(Active(sheet), kWizardProtocol);
    EXPECT_EQ(sheet.page2.GetDlgItemText(1073), "62");  // shown already: kept
    sheet.PressButton(kui::PSBTN_BACK);
    // Going Back and then Next with the source unchanged shows no second warning, which is why
    // exactly one box is expected.
    sheet.PressButton(kui::PSBTN_NEXT);  // the same source again
    sheet.PressButton(kui::PSBTN_CANCEL);
  });
  // The globals are restored before the ASSERT below, because a failing ASSERT returns at once and
  // would otherwise leave them changed for the tests that follow.
  cfg::SystemType = 0;
  cfg::BCCH = 62;
  ASSERT_EQ(boxes_.count(), 1u);
  EXPECT_EQ(boxes_.last().text,
            "Warning: Pages which have already been displayed/modified will not be re-initialised "
            "using new default values.");
  EXPECT_EQ(boxes_.last().caption, "Kestrova");
  // Although the source stays 1 in the defaults, the next run's combo shows index 0, as checked
  // below.
  EXPECT_EQ(TheWizardDefaults().source, 1);  // kept for the next run

  // The next run starts with "Default settings" shown.
  int shown = -1;
  NewScript([&](CScriptWizardSheet& sheet) {
    sheet.PressButton(kui::PSBTN_NEXT);
    shown = sheet.page1.GetDlgItemAs<QComboBox>(1443)->currentIndex();
    sheet.PressButton(kui::PSBTN_CANCEL);
  });
  EXPECT_EQ(shown, 0);
}

TEST_F(ScriptWizardTest, ProtocolQuestionsAreAskedAndNoStays) {
  // Three answers are queued in the order the questions come: No to the first warning, Yes to the
  // second, Yes to the clear-down question.
  boxes_.Answer({kIdNo, kIdYes, kIdYes});
  NewScript([&](CScriptWizardSheet& sheet) {
    sheet.PressButton(kui::PSBTN_NEXT);
    sheet.PressButton(kui::PSBTN_NEXT);
    CScriptWizardPage2& p2 = sheet.page2;
    // With Page Mobile off and neither Registration with GPRS attach nor Place Call ticked, Next
    // asks the first question; the No answer keeps page 2 active.
    Click(p2, 1245);  // Page Mobile off: nothing can be measured
    sheet.PressButton(kui::PSBTN_NEXT);
    EXPECT_EQ(Active(sheet), kWizardProtocol);
    sheet.PressButton(kui::PSBTN_NEXT);  // Yes
    ASSERT_EQ(Active(sheet), kWizardSettings);
    // With nothing to measure, page 2a's Next skips every Tx and Rx page and goes straight to
    // Finish, and Back from Finish returns to 2a the same way.
    sheet.PressButton(kui::PSBTN_NEXT);  // registration only: straight to Finish
    EXPECT_EQ(Active(sheet), kWizardFinish);
    EXPECT_FALSE(sheet.Button(kui::ID_WIZFINISH)->isHidden());
    EXPECT_FALSE(sheet.Button(kui::IDHELP)->isEnabled());
    sheet.PressButton(kui::PSBTN_BACK);
    EXPECT_EQ(Active(sheet), kWizardSettings);
    sheet.PressButton(kui::PSBTN_BACK);
    // Unticking 1242 greys 1668. Place Call is then ticked with no clear-down choice, so Next asks
    // the clear-down question; Yes moves on to 2a.
    Click(p2, 1242);  // Registration off: GPRS attach greyed
    EXPECT_FALSE(p2.IsControlEnabled(1668));
    Click(p2, 1243);  // Place Call on, no clear-down
    Click(p2, 1246);
    sheet.PressButton(kui::PSBTN_NEXT);  // 27470: Yes
    EXPECT_EQ(Active(sheet), kWizardSettings);
    sheet.PressButton(kui::PSBTN_CANCEL);
  });
  // Takes a copy of all recorded boxes so that each one can be indexed.
  const std::vector<RecordedBox> boxes = boxes_.boxes();
  ASSERT_EQ(boxes.size(), 3u);
  const std::string k27467 =
      "You have not selected either Registration with GPRS attach, Place Call, or Page Mobile "
      "tests.\n\nThe selected traffic channels/power levels cannot be tested.\n\nContinue ?";
  EXPECT_EQ(boxes[0].text, k27467);
  EXPECT_EQ(boxes[0].caption, "Kestrova");
  // The first question is asked twice, once for each Next pressed while Page Mobile was off.
  EXPECT_EQ(boxes[1].text, k27467);
  EXPECT_EQ(boxes[2].text,
            "Clear from Mobile/Clear from Land not selected.\n\nClear from Land will be used.\n\n"
            "Continue ?");
}

TEST_F(ScriptWizardTest, TheAddDialogsFillThePagesLists) {
  NewScript([&](CScriptWizardSheet& sheet) {
    sheet.PressButton(kui::PSBTN_NEXT);
    sheet.PressButton(kui::PSBTN_NEXT);
    CScriptWizardPage2& p2 = sheet.page2;
    // The driver is queued before the click that opens the Add dialog. Auto-increment is ticked
    // first because the last-channel and increment edits are greyed without it, and Type would
    // fail on them.
    ui_.DriveDialog([](kui::Dialog& dialog) {
      Click(dialog, IDC_AUTO_INCREMENT);
      Type(dialog, IDC_TCH_FIRST, "1");
      Type(dialog, IDC_TCH_LAST, "124");
      Type(dialog, IDC_TCH_INCREMENT, "60");
      Type(dialog, IDC_TS_INCREMENT, "3");
      dialog.OnCommand(kui::IDOK);
    });
    Click(p2, 1311);
    // Worked example: first 1, last 124, channel step 60 gives 1, 61, 121 (181 would pass 124),
    // and timeslot step 3 gives timeslots 1, 4, 7. These merge with the existing rows into text
    // order: 001/1, 061/4, 063/1, 121/7, 124/1.
    EXPECT_EQ(ListLines(p2, 1248), (Lines{"001/1", "061/4", "063/1", "121/7", "124/1"}));
    ui_.DriveDialog([](kui::Dialog& dialog) {
      auto* first = dialog.GetDlgItemAs<QComboBox>(IDC_LEVEL_FIRST);
      first->setCurrentIndex(first->findText("Middle"));
      Q_EMIT first->activated(first->currentIndex());
      // Choosing a word level greys auto-increment in the power dialog.
      EXPECT_FALSE(dialog.IsControlEnabled(IDC_AUTO_INCREMENT));
      dialog.OnCommand(kui::IDOK);
    });
    Click(p2, 1313);  // "Middle" again: only selected
    // Adding a level the list already holds adds no row; the existing row is selected instead.
    EXPECT_EQ(ListLines(p2, 1249), (Lines{"Highest", "Middle", "Lowest"}));
    EXPECT_EQ(p2.GetDlgItemAs<QListWidget>(1249)->currentRow(), 1);
    Click(p2, 1314);  // remove it
    EXPECT_EQ(ListLines(p2, 1249), (Lines{"Highest", "Lowest"}));

    // Once the channel list has been edited, changing the type asks a question with the caption
    // "Warning"; No puts the combo back to GSM900 and keeps all five rows.
    boxes_.Answer({kIdNo});
    Choose(p2, 1151, 1);  // edited channels: 27425, No keeps GSM900
    EXPECT_EQ(p2.GetDlgItemAs<QComboBox>(1151)->currentIndex(), 0);
    EXPECT_EQ(ListLines(p2, 1248).size(), 5u);
    sheet.PressButton(kui::PSBTN_CANCEL);
  });
  ASSERT_EQ(boxes_.count(), 1u);
  EXPECT_EQ(boxes_.last().caption, "Warning");
}

TEST_F(ScriptWizardTest, GeneralSettingsRefusalsKeepThePageWithItsValues) {
  NewScript([&](CScriptWizardSheet& sheet) {
    sheet.PressButton(kui::PSBTN_NEXT);
    sheet.PressButton(kui::PSBTN_NEXT);
    sheet.PressButton(kui::PSBTN_NEXT);
    ASSERT_EQ(Active(sheet), kWizardSettings);
    CScriptWizardPage2a& p2a = sheet.page2a;
    // 1495 enables the BCC edit 1161 so that 9 can be typed into it.
    Click(p2a, 1495);
    Type(p2a, 1161, "9");
    // The BCC is checked even while its box is off, so the 9 refuses Next with a "Syntax Error
    // ..." box and stays in the page.
    Click(p2a, 1495);  // the box off again: the BCC is checked all the same
    sheet.PressButton(kui::PSBTN_NEXT);
    EXPECT_EQ(Active(sheet), kWizardSettings);
    EXPECT_EQ(p2a.GetDlgItemText(1161), "9");
    Click(p2a, 1495);
    Type(p2a, 1161, "3");
    Type(p2a, 1147, "x");
    // kui's prompt; reading stopped before the BCC edit, so the checks run
    // on the 9 read last time.
    sheet.PressButton(kui::PSBTN_NEXT);
    EXPECT_EQ(Active(sheet), kWizardSettings);
    // With the BCC now read as 3, the zero in 1147 is what gets refused, as the registration
    // timeout box shows; 45 is accepted and Next reaches the Tx page.
    Type(p2a, 1147, "0");
    sheet.PressButton(kui::PSBTN_NEXT);
    EXPECT_EQ(Active(sheet), kWizardSettings);
    Type(p2a, 1147, "45");
    sheet.PressButton(kui::PSBTN_NEXT);
    EXPECT_EQ(Active(sheet), kWizardTx);
    sheet.PressButton(kui::PSBTN_CANCEL);
  });
  const std::vector<RecordedBox> boxes = boxes_.boxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, "Invalid Base Colour Code:- 9");
  EXPECT_EQ(boxes[0].caption, "Syntax Error ...");
  EXPECT_EQ(boxes[1].text, "Invalid Base Colour Code:- 9");
  EXPECT_EQ(boxes[2].text, "Invalid Registration TimeOut  Value ");
  // The non-integer "x" raises kui's own prompt, which ui_ records instead of the program's
  // recorder.
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.last_box().text, "Please enter an integer.");
}

TEST_F(ScriptWizardTest, TxPagesEnableByTheGridAndCheckEveryLimit) {
  NewScript([&](CScriptWizardSheet& sheet) {
    // Four Nexts go Intro → General → Protocol → Settings → Tx.
    for (int i = 0; i < 4; ++i) sheet.PressButton(kui::PSBTN_NEXT);
    ASSERT_EQ(Active(sheet), kWizardTx);
    CScriptWizardPage3& p3 = sheet.page3;
    EXPECT_TRUE(p3.IsControlEnabled(1251));
    // A row's per-level boxes are greyed while that row's "All" is ticked; the Timing row has no
    // "All" for channels, so its 1361 box is enabled.
    EXPECT_FALSE(p3.IsControlEnabled(1258));  // Power Level's levels: All on
    EXPECT_TRUE(p3.IsControlEnabled(1320));
    EXPECT_TRUE(p3.IsControlEnabled(1361));   // Timing's channels: no All
    Click(p3, 1257);                          // Timing off
    // Unticking a test greys that row's boxes but keeps their ticks, so ticking the test again
    // brings 1361 back as it was.
    EXPECT_FALSE(p3.IsControlEnabled(1361));
    EXPECT_EQ(p3.IsDlgButtonChecked(1361), 1);  // the tick stays
    Click(p3, 1253);                            // Freq. Error off
    Click(p3, 1257);                            // Timing on again
    EXPECT_TRUE(p3.IsControlEnabled(1361));

    sheet.PressButton(kui::PSBTN_NEXT);
    ASSERT_EQ(Active(sheet), kWizardTxLimits);
    CScriptWizardPage3a& p3a = sheet.page3a;
    EXPECT_EQ(p3a.GetDlgItemText(1179), "20");
    EXPECT_EQ(p3a.GetDlgItemText(1155), "-2");
    EXPECT_EQ(p3a.GetDlgItemAs<QComboBox>(1062)->currentText(), "Average");
    // Page 3a greys the Freq. Error burst count because the test is off on page 3, while the
    // phase-error choice 1062 stays enabled.
    EXPECT_FALSE(p3a.IsControlEnabled(1179));  // Freq. Error is off
    EXPECT_TRUE(p3a.IsControlEnabled(1062));   // the phase errors are on
    sheet.PressButton(kui::PSBTN_BACK);
    Click(p3, 1253);  // Freq. Error on: its bursts can be typed
    sheet.PressButton(kui::PSBTN_NEXT);
    Type(p3a, 1179, "0");
    sheet.PressButton(kui::PSBTN_BACK);
    // The burst count is checked whether or not its test is on, so the 0 typed while it was on
    // still refuses Next from 3a with the Tx Freq Burst box.
    Click(p3, 1253);  // and off again: the 0 still stops Next
    sheet.PressButton(kui::PSBTN_NEXT);
    sheet.PressButton(kui::PSBTN_NEXT);
    EXPECT_EQ(Active(sheet), kWizardTxLimits);
    EXPECT_EQ(p3a.GetDlgItemText(1179), "0");

    sheet.PressButton(kui::PSBTN_BACK);
    sheet.PressButton(kui::PSBTN_BACK);
    sheet.PressButton(kui::PSBTN_BACK);  // page 2: no power level left
    // Row 0 is selected and removed three times, which empties the three-word power list.
    for (int i = 0; i < 3; ++i) {
      sheet.page2.GetDlgItemAs<QListWidget>(1249)->setCurrentRow(0);
      Click(sheet.page2, 1314);
    }
    boxes_.Answer({kIdYes});
    // The first Next asks the no-power-levels question, answered Yes; the second goes from 2a
    // straight to Rx because no Tx page applies.
    sheet.PressButton(kui::PSBTN_NEXT);
    sheet.PressButton(kui::PSBTN_NEXT);
    EXPECT_EQ(Active(sheet), kWizardRx);  // 2a goes past the Tx pages
    sheet.PressButton(kui::PSBTN_BACK);
    EXPECT_EQ(Active(sheet), kWizardSettings);
    sheet.PressButton(kui::PSBTN_CANCEL);
  });
  const std::vector<RecordedBox> boxes = boxes_.boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "Invalid Tx Freq Burst Value ");
  EXPECT_EQ(boxes[1].text,
            "You have not selected any power levels..\n\nNo Tx measurements will be made.\n\n"
            "Continue ?");
}

TEST_F(ScriptWizardTest, TxPageWithoutATxTestCannotBeSwitchedOn) {
  // Yes answers the no-power-levels question that page 2's Next asks.
  boxes_.Answer({kIdYes});
  NewScript([&](CScriptWizardSheet& sheet) {
    sheet.PressButton(kui::PSBTN_NEXT);
    sheet.PressButton(kui::PSBTN_NEXT);
    for (int i = 0; i < 3; ++i) {
      sheet.page2.GetDlgItemAs<QListWidget>(1249)->setCurrentRow(0);
      Click(sheet.page2, 1314);
    }
    sheet.PressButton(kui::PSBTN_NEXT);
    // The Tx page is reached only by Back from page 3a's neighbours; show
    // it directly to see its rule.
    sheet.SetActivePage(&sheet.page3);
    // Without a power level, page 3 shows its first test unticked and greyed, and 1079 is greyed
    // too; its Next then goes on to Rx.
    EXPECT_EQ(sheet.page3.IsDlgButtonChecked(1251), 0);
    EXPECT_FALSE(sheet.page3.IsControlEnabled(1251));
    EXPECT_FALSE(sheet.page3.IsControlEnabled(1079));
    sheet.PressButton(kui::PSBTN_NEXT);
    EXPECT_EQ(Active(sheet), kWizardRx);
    sheet.PressButton(kui::PSBTN_CANCEL);
  });
}

// Scripts are compared as lists of formatted text lines, walking the linked list from head through
// each step's next pointer.
Lines ScriptLines(const ScriptStepList& steps) {
  Lines lines;
  for (const ScriptStep* step = steps.head(); step != nullptr; step = step->next) {
    lines.push_back(FormatScriptStep(*step));
  }
  return lines;
}

TEST_F(ScriptWizardTest, TheDefaultWizardFinishesWithTheDefaultScript) {
  // The current script is freed first so the run starts from an empty script; boxes_ staying at
  // zero below shows Finish asked nothing.
  FreeCurrentScript();
  std::vector<int> path;
  EXPECT_EQ(NewScript([&](CScriptWizardSheet& sheet) {
              path.push_back(Active(sheet));
              while (Active(sheet) != kWizardFinish) {
                sheet.PressButton(kui::PSBTN_NEXT);
                path.push_back(Active(sheet));
                // Breaks after 21 entries if Next stops moving, so the test fails instead of
                // looping forever.
                if (path.size() > 20) break;
              }
              EXPECT_FALSE(sheet.Button(kui::IDHELP)->isEnabled());
              sheet.PressButton(kui::PSBTN_FINISH);
            }),
            1);
  EXPECT_EQ(path, (std::vector<int>{kWizardIntro, kWizardGeneral, kWizardProtocol,
                                    kWizardSettings, kWizardTx, kWizardTxLimits, kWizardRx,
                                    kWizardRxLimits, kWizardFinish}));
  // The steps built by the sheet must match, line for line, those that BuildWizardSteps makes from
  // DefaultWizardAnswers; the new script is marked modified and has no path yet.
  EXPECT_EQ(ScriptLines(TheScript().steps), ScriptLines(BuildWizardSteps(DefaultWizardAnswers())));
  EXPECT_EQ(TheScript().modified, 1);
  EXPECT_TRUE(TheScript().path.empty());
  EXPECT_EQ(boxes_.count(), 0u);
  FreeCurrentScript();
}

TEST_F(ScriptWizardTest, FinishOverAModifiedScriptWithCancelKeepsTheOldOne) {
  // A one-step script with a path and the modified flag stands in for unsaved work, so Finish asks
  // whether to save it.
  ASSERT_TRUE(ParseScript("Registration\n", &TheScript().steps));
  TheScript().path = "/scripts/old.seq";
  TheScript().modified = 1;
  boxes_.Answer({kIdCancel});
  EXPECT_EQ(NewScript([&](CScriptWizardSheet& sheet) {
              // Eight Nexts reach Finish on the default path: Intro, General, Protocol, Settings,
              // Tx, Tx limits, Rx, Rx limits, Finish.
              for (int i = 0; i < 8; ++i) sheet.PressButton(kui::PSBTN_NEXT);
              ASSERT_EQ(Active(sheet), kWizardFinish);
              sheet.PressButton(kui::PSBTN_FINISH);
            }),
            0);
  ASSERT_EQ(boxes_.count(), 1u);
  EXPECT_EQ(boxes_.last().text,
            "Current Script File has not been saved and will be lost.  Do you wish to save the "
            "file now ?");
  // Cancel on the save question makes New Script return 0 and leaves the old steps, path and flag
  // exactly as they were.
  EXPECT_EQ(ScriptLines(TheScript().steps), (Lines{"Registration"}));
  EXPECT_EQ(TheScript().path, "/scripts/old.seq");
  EXPECT_EQ(TheScript().modified, 1);
  FreeCurrentScript();
}

// The answers a GPRS wizard without a call gives when every page keeps
// what it proposes: page 2 with Page Mobile off and GPRS attach on, no GSM
// Tx or Rx page, GPRS page 2's ticks for no call, BLER on CS4 everywhere.
WizardAnswers GprsWithoutCallAnswers() {
  // Starts from the default answers and changes only what the GPRS path without a call leaves
  // different.
  WizardAnswers a = DefaultWizardAnswers();
  a.page2.gprs_attach = 1;
  a.page2.page_mobile = 0;
  a.page2.no_tx_tests = 1;
  a.page2.no_rx_tests = 1;
  auto& g2 = a.gprs2;
  g2.power_level_sel = {1, {0, 0, 0, 1}, {0, 0, 0, 1}};
  // The same proposed selection is copied into each of the five measurement rows.
  for (WizardMeasureSelection* row : {&g2.power_profile_sel, &g2.timing_sel, &g2.freq_error_sel,
                                      &g2.rms_phase_sel, &g2.peak_phase_sel}) {
    *row = {1, {1, 0, 0, 0}, {0, 0, 0, 1}};
  }
  a.gprs4.bler_sel.cs4 = {0, 0, 0, 1};
  return a;
}

// Page 2 with Page Mobile off and GPRS attach on, the question answered
// Yes, then page 2a, whose Next shows GPRS page 1 unless `stop_at_2a`.
void ToGprsWithoutCall(CScriptWizardSheet& sheet, MessageBoxRecorder& boxes,
                       bool stop_at_2a = false) {
  sheet.PressButton(kui::PSBTN_NEXT);
  sheet.PressButton(kui::PSBTN_NEXT);
  // The buttons are clicked directly, not through Click, so no enabled check is made on these two.
  sheet.page2.GetDlgItemAs<QAbstractButton>(1245)->click();  // Page Mobile off
  sheet.page2.GetDlgItemAs<QAbstractButton>(1668)->click();  // Include GPRS Attach
  // Queued before Next so that page 2's question about Page Mobile being off is answered Yes and
  // the wizard moves on to 2a.
  boxes.Answer({kIdYes});
  sheet.PressButton(kui::PSBTN_NEXT);
  // stop_at_2a lets a caller change the wizard defaults before GPRS page 1 is shown for the first
  // time.
  if (!stop_at_2a) sheet.PressButton(kui::PSBTN_NEXT);
}

QStringList LabelTexts(QWidget& page) {
  QStringList texts;
  // findChildren searches the whole widget tree under the page, so the check does not depend on
  // which label holds the text.
  for (QLabel* label : page.findChildren<QLabel*>()) texts << label->text();
  return texts;
}

TEST_F(ScriptWizardTest, AGprsWizardWithoutACallFinishesWithItsScript) {
  FreeCurrentScript();
  std::vector<int> path;
  EXPECT_EQ(NewScript([&](CScriptWizardSheet& sheet) {
              ToGprsWithoutCall(sheet, boxes_);
              ASSERT_EQ(Active(sheet), kWizardGprsGeneral);
              CScriptWizardGprsPage1& g1 = sheet.gprs1;
              EXPECT_EQ(g1.GetDlgItemText(1660), "30");
              EXPECT_EQ(g1.GetDlgItemAs<QComboBox>(1661)->currentText(), "Auto");
              EXPECT_EQ(g1.GetDlgItemAs<QComboBox>(1734)->currentText(), "CS1");
              EXPECT_EQ(g1.GetDlgItemAs<QComboBox>(1666)->currentText(), "0");
              EXPECT_EQ(g1.GetDlgItemAs<QComboBox>(1672)->currentText(), "0");
              // Back from GPRS page 1 goes to Settings, skipping the GSM Tx and Rx pages that this
              // path leaves out.
              sheet.PressButton(kui::PSBTN_BACK);  // no GSM Tx or Rx page
              EXPECT_EQ(Active(sheet), kWizardSettings);
              sheet.PressButton(kui::PSBTN_NEXT);
              while (Active(sheet) != kWizardFinish && path.size() < 20) {
                path.push_back(Active(sheet));
                sheet.PressButton(kui::PSBTN_NEXT);
                // A Next that does not change the page ends the walk; path then holds the stuck
                // page and the comparison below fails.
                if (path.back() == Active(sheet)) break;
                if (Active(sheet) == kWizardGprsTx) {
                  CScriptWizardGprsPage2& g2 = sheet.gprs2;
                  EXPECT_EQ(g2.IsDlgButtonChecked(1320), 1);  // Power Level: All levels
                  EXPECT_FALSE(g2.IsControlEnabled(1258));
                  EXPECT_EQ(g2.IsDlgButtonChecked(1333), 1);  // Freq. Error: first level
                  EXPECT_EQ(g2.IsDlgButtonChecked(1360), 1);  // ... on all channels
                  EXPECT_TRUE(g2.IsControlEnabled(1334));
                }
                if (Active(sheet) == kWizardGprsRx) {
                  CScriptWizardGprsPage4& g4 = sheet.gprs4;
                  EXPECT_FALSE(g4.GetDlgItem(1730)->isHidden());  // Auto
                  EXPECT_FALSE(g4.IsControlEnabled(1730));        // BER row off
                  EXPECT_TRUE(g4.IsControlEnabled(1731));         // BLER row on
                  EXPECT_EQ(g4.IsDlgButtonChecked(1754), 1);      // BLER CS4 All
                  EXPECT_FALSE(g4.IsControlEnabled(1750));
                }
                if (Active(sheet) == kWizardGprsRxSchemes) {
                  CScriptWizardGprsPage6& g6 = sheet.gprs6;
                  EXPECT_EQ(g6.GetDlgItemText(1697), "-99");  // GSM900
                  EXPECT_EQ(g6.GetDlgItemText(1698), "2.44");
                  EXPECT_EQ(g6.GetDlgItemText(1700), "10.00");
                  EXPECT_EQ(g6.GetDlgItemText(1705), "400");
                  EXPECT_FALSE(g6.IsControlEnabled(1698));  // BER row off
                  EXPECT_TRUE(g6.IsControlEnabled(1704));
                  EXPECT_TRUE(g6.IsControlEnabled(1690));
                  EXPECT_FALSE(g6.IsControlEnabled(1692));  // no high band on GSM900
                }
              }
              ASSERT_EQ(Active(sheet), kWizardFinish);
              EXPECT_TRUE(LabelTexts(sheet.page5).contains(
                  "To review and/or modify your settings, press Back"));
              sheet.PressButton(kui::PSBTN_BACK);
              EXPECT_EQ(Active(sheet), kWizardGprsRxSchemes);
              sheet.PressButton(kui::PSBTN_NEXT);
              sheet.PressButton(kui::PSBTN_FINISH);
            }),
            1);
  // GPRS Rx limits is missing from the path because neither RxLEV nor RxQUAL is ticked on GPRS
  // page 4.
  EXPECT_EQ(path, (std::vector<int>{kWizardGprsGeneral, kWizardGprsTx, kWizardGprsTxLimits,
                                    kWizardGprsRx, kWizardGprsRxSchemes}));
  const Lines lines = ScriptLines(TheScript().steps);
  EXPECT_EQ(lines, ScriptLines(BuildWizardSteps(GprsWithoutCallAnswers())));
  for (const char* line : {"GPRS_Set_Attach_Timeout 30", "GPRS_Set_Test_Mode Auto",
                           "GPRS_Channel_Coding CS4", "GPRS_Measure_RxBLER"}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
  }
  EXPECT_EQ(TheScript().modified, 1);
  EXPECT_TRUE(TheScript().path.empty());
  // The recorder saw only page 2's question, so none of the GPRS pages asked or refused anything.
  ASSERT_EQ(boxes_.count(), 1u);  // page 2's question alone
  FreeCurrentScript();
}

TEST_F(ScriptWizardTest, TheWizardsScriptSavesWithCrLfAndLoadsBack) {
  FreeCurrentScript();
  ASSERT_EQ(NewScript([&](CScriptWizardSheet& sheet) {
              for (int i = 0; i < 8; ++i) sheet.PressButton(kui::PSBTN_NEXT);
              sheet.PressButton(kui::PSBTN_FINISH);
            }),
            1);
  ktest::TempDir dir;
  const std::string path = dir.Join("wizard.seq");
  // The file dialog hook answers with the temporary path. It is cleared right after saving,
  // because it captures a local that would no longer exist for later tests.
  ScriptServices().file_dialog = [&path](const FileDialogRequest&, std::string* chosen) {
    *chosen = path;
    return true;
  };
  EXPECT_EQ(SaveScriptAs(), 1);
  ScriptServices().file_dialog = nullptr;
  std::string expected;
  const Lines lines = ScriptLines(BuildWizardSteps(DefaultWizardAnswers()));
  // Every line ends with CR LF, the last one included.
  for (const std::string& line : lines) expected += line + "\r\n";
  EXPECT_EQ(ktest::ReadFile(path), expected);
  // Worked count: "Print_Header\r\n" is 14 characters and "Set_RF_Gen_Level -80.0\r\n" is 24, so
  // the first 38 characters hold exactly the first two lines.
  EXPECT_EQ(expected.substr(0, 38), "Print_Header\r\nSet_RF_Gen_Level -80.0\r\n");
  // Saving clears the modified flag; loading the file back gives the same lines.
  EXPECT_EQ(TheScript().modified, 0);
  FreeCurrentScript();
  ASSERT_EQ(LoadScriptFile(path), 1);
  EXPECT_EQ(ScriptLines(TheScript().steps), lines);
  EXPECT_EQ(boxes_.count(), 0u);
  FreeCurrentScript();
}

// GPRS pages 1, 3, 5 and 6 took any number, and the saved script did not
// load back.
TEST_F(ScriptWizardTest, Issue21_GprsPagesRefuseValuesAScriptCannotHold) {
  FreeCurrentScript();
  EXPECT_EQ(NewScript([&](CScriptWizardSheet& sheet) {
              ToGprsWithoutCall(sheet, boxes_);
              ASSERT_EQ(Active(sheet), kWizardGprsGeneral);
              Type(sheet.gprs1, 1660, "0");
              // An attach timeout of 0 refuses Next and leaves the 0 in the edit.
              sheet.PressButton(kui::PSBTN_NEXT);
              EXPECT_EQ(Active(sheet), kWizardGprsGeneral);
              EXPECT_EQ(sheet.gprs1.GetDlgItemText(1660), "0");
              // "x" raises only kui's integer prompt, which is why the recorder has no box for it
              // between the timeout and RMS boxes.
              Type(sheet.gprs1, 1660, "x");  // kui's prompt
              sheet.PressButton(kui::PSBTN_NEXT);
              EXPECT_EQ(Active(sheet), kWizardGprsGeneral);
              Type(sheet.gprs1, 1660, "45");
              sheet.PressButton(kui::PSBTN_NEXT);
              sheet.PressButton(kui::PSBTN_NEXT);
              ASSERT_EQ(Active(sheet), kWizardGprsTxLimits);
              Type(sheet.gprs3, 1223, "-20");
              sheet.PressButton(kui::PSBTN_NEXT);
              EXPECT_EQ(Active(sheet), kWizardGprsTxLimits);
              Type(sheet.gprs3, 1223, "20");
              sheet.PressButton(kui::PSBTN_NEXT);
              ASSERT_EQ(Active(sheet), kWizardGprsRx);
              // Ticking RxLEV on GPRS page 4 adds the GPRS Rx limits page to the path.
              Click(sheet.gprs4, 1674);  // RxLEV on: page 5 shows
              sheet.PressButton(kui::PSBTN_NEXT);
              ASSERT_EQ(Active(sheet), kWizardGprsRxLimits);
              EXPECT_TRUE(sheet.gprs5.IsControlEnabled(1446));
              EXPECT_FALSE(sheet.gprs5.IsControlEnabled(1102));  // RxQUAL row off
              Type(sheet.gprs5, 1446, "0");
              sheet.PressButton(kui::PSBTN_NEXT);
              EXPECT_EQ(Active(sheet), kWizardGprsRxLimits);
              Type(sheet.gprs5, 1446, "-12.0");
              sheet.PressButton(kui::PSBTN_NEXT);
              ASSERT_EQ(Active(sheet), kWizardGprsRxSchemes);
              Type(sheet.gprs6, 1690, "-45.25");
              sheet.PressButton(kui::PSBTN_NEXT);
              EXPECT_EQ(Active(sheet), kWizardGprsRxSchemes);
              // The refused level stays in the edit so the operator can correct it.
              EXPECT_EQ(sheet.gprs6.GetDlgItemText(1690), "-45.25");
              Type(sheet.gprs6, 1690, "-40");
              sheet.PressButton(kui::PSBTN_NEXT);
              ASSERT_EQ(Active(sheet), kWizardFinish);
              sheet.PressButton(kui::PSBTN_FINISH);
            }),
            1);
  const std::vector<RecordedBox> boxes = boxes_.boxes();
  // Five boxes are expected: page 2's question, then one refusal each from GPRS pages 1, 3, 5 and
  // 6.
  ASSERT_EQ(boxes.size(), 5u);  // page 2's question first
  EXPECT_EQ(boxes[1].text, "Iinvalid GPRS Attach Timeout Value");
  EXPECT_EQ(boxes[1].caption, "Syntax Error ...");
  EXPECT_EQ(boxes[2].text, "Invalid RMS Phase Burst Value ");
  EXPECT_EQ(boxes[3].text, "Invalid Gen Level Increment:- 0");
  EXPECT_EQ(boxes[4].text, "Invalid Rf level :- 45.25");
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.last_box().text, "Please enter an integer.");
  const Lines lines = ScriptLines(TheScript().steps);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "GPRS_Set_Attach_Timeout 45"), lines.end());
  // Saved, it loads back as the same steps.
  ktest::TempDir dir;
  const std::string path = dir.Join("gprs.seq");
  // Writes the steps straight to a file and loads them back, checking that the values the pages
  // accepted make a script that loads as the same lines.
  ASSERT_EQ(WriteScriptFile(TheScript().steps, path), 1);
  FreeCurrentScript();
  ASSERT_EQ(LoadScriptFile(path), 1);
  EXPECT_EQ(ScriptLines(TheScript().steps), lines);
  FreeCurrentScript();
}

TEST_F(ScriptWizardTest, GprsRxPageInModeAGreysBerAndHidesTheModeBoxes) {
  NewScript([&](CScriptWizardSheet& sheet) {
    ToGprsWithoutCall(sheet, boxes_);
    ASSERT_EQ(Active(sheet), kWizardGprsGeneral);
    // Index 0 of the mode combo 1661 is mode A, as this test's name says.
    Choose(sheet.gprs1, 1661, 0);  // mode A
    sheet.PressButton(kui::PSBTN_NEXT);
    // Unticking GPRS Tx greys 1079 but keeps its tick, and Next then skips the GPRS Tx limits
    // page.
    Click(sheet.gprs2, 1251);  // GPRS Tx off: the limits page is passed
    EXPECT_FALSE(sheet.gprs2.IsControlEnabled(1079));
    EXPECT_EQ(sheet.gprs2.IsDlgButtonChecked(1079), 1);  // the tick stays
    sheet.PressButton(kui::PSBTN_NEXT);
    ASSERT_EQ(Active(sheet), kWizardGprsRx);
    CScriptWizardGprsPage4& g4 = sheet.gprs4;
    // In mode A page 4 hides both mode boxes and greys 1675 while leaving 1674 usable; Back
    // returns to GPRS Tx, skipping the limits page again.
    EXPECT_TRUE(g4.GetDlgItem(1730)->isHidden());
    EXPECT_TRUE(g4.GetDlgItem(1731)->isHidden());
    EXPECT_FALSE(g4.IsControlEnabled(1675));
    EXPECT_TRUE(g4.IsControlEnabled(1674));
    sheet.PressButton(kui::PSBTN_BACK);
    EXPECT_EQ(Active(sheet), kWizardGprsTx);
    sheet.PressButton(kui::PSBTN_CANCEL);
  });
}

// GPRS page 5 shows its built-in values whatever the source of page 1.
TEST_F(ScriptWizardTest, CancelOnGprsPage5ChangesNothing) {
  ASSERT_TRUE(ParseScript("Registration\n", &TheScript().steps));
  TheScript().path = "/scripts/old.seq";
  TheScript().modified = 1;
  // Config values are set so that GPRS page 1, with the initial-settings source, shows 50; the
  // RxLevLo value is not picked up by GPRS page 5.
  cfg::GPRS_AttachTimeout = 50;
  cfg::RxLevLo = 9;
  EXPECT_EQ(NewScript([&](CScriptWizardSheet& sheet) {
              ToGprsWithoutCall(sheet, boxes_, true);
              // The pages not shown yet take the stored initial settings.
              TheWizardDefaults().source = kWizardSourceInitial;
              sheet.PressButton(kui::PSBTN_NEXT);
              ASSERT_EQ(Active(sheet), kWizardGprsGeneral);
              EXPECT_EQ(sheet.gprs1.GetDlgItemText(1660), "50");
              // Typing text that matches no combo entry leaves the model's index at -1 once the
              // page is read.
              Type(sheet.gprs1, 1666, "33");  // no entry shows it
              for (int i = 0; i < 3; ++i) sheet.PressButton(kui::PSBTN_NEXT);
              ASSERT_EQ(Active(sheet), kWizardGprsRx);
              EXPECT_EQ(sheet.gprs1.model.values.ra_code_index, -1);
              Click(sheet.gprs4, 1677);  // RxQUAL on
              sheet.PressButton(kui::PSBTN_NEXT);
              ASSERT_EQ(Active(sheet), kWizardGprsRxLimits);
              // Page 5 shows its own 4 and -48.5; the RxLEV row is greyed because only RxQUAL was
              // ticked.
              EXPECT_EQ(sheet.gprs5.GetDlgItemText(1157), "4");
              EXPECT_EQ(sheet.gprs5.GetDlgItemText(1444), "-48.5");
              EXPECT_FALSE(sheet.gprs5.IsControlEnabled(1444));  // RxLEV row off
              EXPECT_TRUE(sheet.gprs5.IsControlEnabled(1102));
              sheet.PressButton(kui::PSBTN_CANCEL);
            }),
            0);
  // Restored before the checks below, which may return early, so other tests see the usual config
  // values.
  cfg::GPRS_AttachTimeout = 30;
  cfg::RxLevLo = 4;
  EXPECT_EQ(ScriptLines(TheScript().steps), (Lines{"Registration"}));
  EXPECT_EQ(TheScript().path, "/scripts/old.seq");
  EXPECT_EQ(TheScript().modified, 1);
  // Cancel returns 0 and leaves the old script untouched; the one box is page 2's question from
  // ToGprsWithoutCall.
  EXPECT_EQ(boxes_.count(), 1u);  // page 2's question alone
  FreeCurrentScript();
}

TEST_F(ScriptWizardTest, CancelOnTheFinishPageChangesNothing) {
  ASSERT_TRUE(ParseScript("Registration\n", &TheScript().steps));
  TheScript().path = "/scripts/old.seq";
  TheScript().modified = 0;
  EXPECT_EQ(NewScript([&](CScriptWizardSheet& sheet) {
              for (int i = 0; i < 8; ++i) sheet.PressButton(kui::PSBTN_NEXT);
              ASSERT_EQ(Active(sheet), kWizardFinish);
              // On Finish, Next is either hidden or greyed; either one passes.
              EXPECT_TRUE(sheet.Button(kui::ID_WIZNEXT)->isHidden() ||
                          !sheet.Button(kui::ID_WIZNEXT)->isEnabled());
              sheet.PressButton(kui::PSBTN_CANCEL);
            }),
            0);
  EXPECT_EQ(ScriptLines(TheScript().steps), (Lines{"Registration"}));
  EXPECT_EQ(TheScript().path, "/scripts/old.seq");
  EXPECT_EQ(TheScript().modified, 0);
  EXPECT_EQ(boxes_.count(), 0u);
  FreeCurrentScript();
}

// Same fixture under its own name: it keeps ui_ and boxes_, but these tests build the Add dialogs
// directly and run DoModal themselves.
class AddDialogTest : public ScriptWizardTest {};

TEST_F(AddDialogTest, ChannelDialogOffersByTypeAndRefusesAChannelOutsideTheType) {
  struct Case {
    int type;
    const char* first;
    const char* last;
    int items;
    int increment_low;
  };
  // Each case gives a system type, the first and last channel texts shown, the number of entries
  // in the last-channel combo, and the spin's low bound. Type 9 shows 1 and 124 with an empty
  // list.
  const Case kCases[] = {
      {2, "512", "810", 3, 1}, {5, "128", "251", 3, 128}, {6, "512", "810", 6, 128},
      {9, "1", "124", 0, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.type);
    CAddTrafficChannelDlg dialog;
    dialog.m_nSystemType = c.type;
    // The driver ignores its argument and uses the test's own `dialog`, which it captures by
    // reference.
    ui_.DriveDialog([&](kui::Dialog&) {
      EXPECT_EQ(dialog.GetDlgItemText(IDC_TCH_FIRST), c.first);
      EXPECT_EQ(dialog.GetDlgItemText(IDC_TCH_LAST), c.last);
      EXPECT_EQ(dialog.GetDlgItemAs<QComboBox>(IDC_TCH_LAST)->count(), c.items);
      EXPECT_EQ(dialog.channel_spin()->low(), c.increment_low);
      EXPECT_EQ(dialog.GetDlgItemText(IDC_TCH_INCREMENT), "1");
      EXPECT_FALSE(dialog.IsControlEnabled(IDC_TCH_LAST));
      dialog.OnCommand(kui::IDCANCEL);
    });
    // Each case closes through IDCANCEL, which DoModal returns.
    EXPECT_EQ(dialog.DoModal(), kui::IDCANCEL);
  }

  CAddTrafficChannelDlg dialog;
  dialog.m_nSystemType = 0;
  bool still_open = false;
  ui_.DriveDialog([&](kui::Dialog&) {
    Type(dialog, IDC_TCH_FIRST, "1");
    Click(dialog, IDC_AUTO_INCREMENT);
    // The last-channel edit is greyed until auto-increment is ticked, so it is ticked first to be
    // able to type 512.
    Type(dialog, IDC_TCH_LAST, "512");
    Click(dialog, IDC_AUTO_INCREMENT);  // off again: the last channel is still checked
    dialog.OnCommand(kui::IDOK);
    // IsRunning still true after IDOK means the refusal kept the dialog open, with the refused 512
    // still in the edit.
    still_open = dialog.IsRunning();
    EXPECT_EQ(dialog.GetDlgItemText(IDC_TCH_LAST), "512");
    dialog.OnCommand(kui::IDCANCEL);
  });
  dialog.DoModal();
  EXPECT_TRUE(still_open);
  ASSERT_EQ(boxes_.count(), 1u);
  EXPECT_EQ(boxes_.last().caption, "Syntax Error ...");
  EXPECT_EQ(boxes_.last().text, "Invalid traffic channel for System:- 512");
}

TEST_F(AddDialogTest, UntickingAutoIncrementResetsBothIncrements) {
  CAddTrafficChannelDlg dialog;
  ui_.DriveDialog([&](kui::Dialog&) {
    // The increment edits become usable only with auto-increment ticked; unticking puts both back
    // to 1.
    Click(dialog, IDC_AUTO_INCREMENT);
    EXPECT_TRUE(dialog.IsControlEnabled(IDC_TCH_INCREMENT));
    Type(dialog, IDC_TCH_INCREMENT, "7");
    Type(dialog, IDC_TS_INCREMENT, "2");
    Click(dialog, IDC_AUTO_INCREMENT);
    EXPECT_EQ(dialog.GetDlgItemText(IDC_TCH_INCREMENT), "1");
    EXPECT_EQ(dialog.GetDlgItemText(IDC_TS_INCREMENT), "1");
    dialog.OnCommand(kui::IDCANCEL);
  });
  dialog.DoModal();
}

TEST_F(AddDialogTest, PowerDialogRefusesALastLevelTheTypeLacks) {
  CAddPowerLevelDlg dialog;
  // With system type 1 the first-level combo offers the three words and then 0, 5, 10, 15.
  dialog.m_nSystemType = 1;
  bool still_open = false;
  QStringList offered;
  ui_.DriveDialog([&](kui::Dialog&) {
    auto* first = dialog.GetDlgItemAs<QComboBox>(IDC_LEVEL_FIRST);
    for (int i = 0; i < first->count(); ++i) offered << first->itemText(i);
    Click(dialog, IDC_AUTO_INCREMENT);
    Type(dialog, IDC_LEVEL_FIRST, "5");
    Type(dialog, IDC_LEVEL_LAST, "19");
    // 19 is not among that type's levels, so OK shows "Invalid MS Power :- 19" and the dialog
    // stays open.
    dialog.OnCommand(kui::IDOK);
    still_open = dialog.IsRunning();
    dialog.OnCommand(kui::IDCANCEL);
  });
  dialog.DoModal();
  EXPECT_EQ(offered, (QStringList{"Highest", "Middle", "Lowest", "0", "5", "10", "15"}));
  EXPECT_TRUE(still_open);
  ASSERT_EQ(boxes_.count(), 1u);
  EXPECT_EQ(boxes_.last().text, "Invalid MS Power :- 19");
}

TEST_F(AddDialogTest, PowerDialogWithAWordClosesWithTheEnglishWordAndNoAutoIncrement) {
  CAddPowerLevelDlg dialog;
  ui_.DriveDialog([&](kui::Dialog&) {
    Click(dialog, IDC_AUTO_INCREMENT);  // ticked while the level is a number
    Type(dialog, IDC_LEVEL_FIRST, "Middle");
    // A word level greys both auto-increment and the last level, and closing with OK stores the
    // word and clears the auto-increment that was ticked earlier.
    EXPECT_FALSE(dialog.IsControlEnabled(IDC_AUTO_INCREMENT));
    EXPECT_FALSE(dialog.IsControlEnabled(IDC_LEVEL_LAST));
    dialog.OnCommand(kui::IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), kui::IDOK);
  EXPECT_EQ(dialog.m_strFirst, "Middle");
  EXPECT_EQ(dialog.m_bAutoIncrement, 0);
}

TEST_F(AddDialogTest, AnIncrementThatIsNoNumberGetsKuisPrompt) {
  CAddTrafficChannelDlg dialog;
  ui_.DriveDialog([&](kui::Dialog&) {
    Click(dialog, IDC_AUTO_INCREMENT);
    Type(dialog, IDC_TCH_INCREMENT, "x");
    // A non-integer increment stops OK with kui's prompt only; the recorder gets no box and the
    // dialog stays open until it is cancelled.
    dialog.OnCommand(kui::IDOK);
    EXPECT_TRUE(dialog.IsRunning());
    dialog.OnCommand(kui::IDCANCEL);
  });
  dialog.DoModal();
  EXPECT_EQ(boxes_.count(), 0u);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.last_box().text, "Please enter an integer.");
}

}  // namespace
}  // namespace kestrova
