// Configuration > System Configuration from the main window: the sheet
// opens over the window, an accepted sheet sets the link's port up again
// and a cancelled one leaves it alone, and the window's commands follow
// the stored settings at once.
#include <gtest/gtest.h>

#include <QAbstractButton>

#include "authoring/sysconfig/system_config_sheet.h"
#include "gui/main/model/command_states.h"
#include "core/config/settings.h"
#include "gui/tests/gui_fixture.h"
#include "gui/main/main_dlg.h"

namespace kestrova {
namespace {

using SystemConfigRoute = testing::MainWindowTest;

TEST_F(SystemConfigRoute, Issue22_OnlyAnAcceptedSheetReachesTheLink) {
  struct Case { const char* why; int button; int reconfigures; bool repair_shown; int use_repair; };
  const Case kCases[] = {
      {"Cancel", kui::PSBTN_CANCEL, 0, true, 1},
      {"OK", kui::PSBTN_OK, 1, false, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    cfg::UseRepair = 1;
    auto dlg = StartWindow();
    link_.reconfigures = 0;
    ASSERT_TRUE(dlg->MenuAction(ID_SHOW_REPAIR)->isEnabled());
    int sheet_id = 0;
    ui_.DriveDialog([&](kui::Dialog& dialog) {
      auto* sheet = dynamic_cast<CKestrovaConfigProp*>(&dialog);
      ASSERT_NE(sheet, nullptr);
      sheet_id = sheet->GetPage(0)->GetDialogId();
      ASSERT_TRUE(sheet->SetActivePage(static_cast<int>(ConfigPage::kRepair)));
      auto* use_repair = qobject_cast<QAbstractButton*>(
          sheet->Page(ConfigPage::kRepair)->GetDlgItem(1213));
      ASSERT_NE(use_repair, nullptr);
      use_repair->click();
      sheet->PressButton(c.button);
    });
    dlg->OnMenuCommand(ID_SYSTEM_CONFIGURATION);
    EXPECT_EQ(sheet_id, kDlgTestset);
    EXPECT_EQ(link_.reconfigures, c.reconfigures);
    EXPECT_EQ(cfg::UseRepair, c.use_repair);
    EXPECT_EQ(dlg->MenuAction(ID_SHOW_REPAIR)->isEnabled(), c.repair_shown)
        << "the commands are updated after the sheet";
  }
}

}  // namespace
}  // namespace kestrova
