// Test > Initial Settings and Test > Current Settings from the main window
// on the simulated test set: each opens its sheet over the window, the
// Initial sheet's OK stores the settings, the Current sheet's OK sends the
// changed values, and the window's commands are updated after either.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QLineEdit>
#include <QTest>

#include "authoring/settings/settings_sheet.h"
#include "cdlib.h"
#include "gui/main/model/command_states.h"
#include "core/config/settings.h"
#include "core/testkit/sim_test_set.h"
#include "core/connection/testset_session.h"
#include "gui/tests/gui_fixture.h"
#include "gui/main/main_dlg.h"

namespace kestrova {
namespace {

using SettingsSheetsRoute = testing::MainWindowTest;

void TypeTimeslot(CSettingsSheetBase& sheet, const char* text) {
  ASSERT_TRUE(sheet.SetActivePage(sheet.Page(CSettingsSheetBase::kTestSettings)));
  auto* combo = sheet.Page(CSettingsSheetBase::kTestSettings)->GetDlgItemAs<QComboBox>(1076);
  ASSERT_NE(combo, nullptr);
  combo->lineEdit()->selectAll();
  combo->lineEdit()->del();
  QTest::keyClicks(combo->lineEdit(), text);
}

TEST_F(SettingsSheetsRoute, TheTestMenuOpensBothSheets) {
  testing::SimulatedTestSet sim;
  const int saved_tn = cfg::TN;
  auto dlg = StartWindowOn(nullptr);
  ASSERT_EQ(IsTestSetOpen(), 1);
  EXPECT_TRUE(dlg->MenuAction(ID_INITIAL_SETTINGS)->isEnabled());
  EXPECT_TRUE(dlg->MenuAction(ID_CURRENT_SETTINGS)->isEnabled());

  QString title;
  ui_.DriveDialog([&](kui::Dialog& dialog) {
    auto* sheet = dynamic_cast<CKestrovaInitialProp*>(&dialog);
    ASSERT_NE(sheet, nullptr);
    title = sheet->windowTitle();
    TypeTimeslot(*sheet, "5");
    // The Reset question is the program's box, answered No here.
    ui_.AnswerBoxes({kui::IDNO});
    ASSERT_NE(sheet->ResetButton(), nullptr);
    sheet->ResetButton()->click();
    sheet->PressButton(kui::PSBTN_OK);
  });
  dlg->OnMenuCommand(ID_INITIAL_SETTINGS);
  EXPECT_EQ(title, "Kestrova Initial Settings");
  EXPECT_EQ(cfg::TN, 5) << "No kept the typed timeslot";
  const kui::BoxRecord question = ui_.last_box();
  EXPECT_EQ(question.caption, "Kestrova");
  EXPECT_EQ(question.text,
            "All settings (on all pages) will be reset to default values - are you sure ?");
  EXPECT_EQ(question.answer, kui::IDNO);

  // Halted, the command opens the set again before its sheet.
  dlg->OnMenuCommand(ID_HALT_COMMUNICATIONS);
  ASSERT_FALSE(dlg->MenuAction(ID_HALT_COMMUNICATIONS)->isEnabled());
  int type = 0, timeslot = 0;
  ui_.DriveDialog([&](kui::Dialog& dialog) {
    auto* sheet = dynamic_cast<CKestrovaCurrentProp*>(&dialog);
    ASSERT_NE(sheet, nullptr);
    title = sheet->windowTitle();
    TypeTimeslot(*sheet, "6");
    sheet->PressButton(kui::PSBTN_OK);
  });
  dlg->OnMenuCommand(ID_CURRENT_SETTINGS);
  EXPECT_EQ(title, "Kestrova Current Settings");
  GetSystemType(&type);
  GetTchTn(type, &timeslot);
  EXPECT_EQ(timeslot, 6) << "the changed timeslot reached the test set";
  EXPECT_EQ(cfg::TN, 5) << "the Current sheet stores nothing";
  ASSERT_EQ(ui_.dialogs().size(), 2u);
  EXPECT_TRUE(dlg->MenuAction(ID_HALT_COMMUNICATIONS)->isEnabled())
      << "the commands follow the link the command opened";

  dlg.reset();
  CloseTestSet();
  cfg::TN = saved_tn;
}

}  // namespace
}  // namespace kestrova
