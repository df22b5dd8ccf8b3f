// The main window's routes to the Manual Mode Settings window and the
// stored TCH settings dialog, offscreen.
#include <QComboBox>
#include <QTabBar>

#include "core/settings.h"
#include "core/ui_requests.h"
#include "gui_fixture.h"
#include "manual/manual_mode_state.h"
#include "manual/manual_settings_dlg.h"
#include "manual/tch_stored_settings_dlg.h"

namespace kestrova {
namespace {

using MainWindowManualTest = testing::MainWindowTest;

// Returns the first top-level widget that is a CManualSettingsDlg, or nullptr if there is none;
// the window exists from StartWindow on but stays hidden until it is asked for.
CManualSettingsDlg* SettingsWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* dlg = dynamic_cast<CManualSettingsDlg*>(widget)) return dlg;
  }
  return nullptr;
}

TEST_F(MainWindowManualTest, SettingsRequestsReachTheWindowAndItFollowsTheView) {
  auto dlg = StartWindow();
  CManualSettingsDlg* settings = SettingsWindow();
  ASSERT_NE(settings, nullptr);
  EXPECT_FALSE(settings->isVisible());
  ManualModeState& s = ManualState();
  // The level -805 is displayed in item 1060 as "-80.5*", which is what the expectation below
  // checks.
  PutWord(s.rfGenLevel, -805);
  PutWord(s.currentRxOffset, 20);
  PutWord(s.storedConfig, 0);
  // The requests are issued through OnWorker, and the window's state is checked only after that
  // call returns.
  OnWorker([] {
    UiManualModeRunning(1);
    UiSetManualSystemType(1);
    UiSetManualProtocolLayout(9, 1);
    UiRefreshManualSettings(0);
    UiShowManualSettings();
  });
  EXPECT_TRUE(settings->isVisible());
  EXPECT_EQ(settings->general().GetDlgItemText(1060), "-80.5*");
  auto* levels = settings->general().GetDlgItemAs<QComboBox>(1088);
  ASSERT_NE(levels, nullptr);
  // With system type 1, combo 1088 lists four levels, as the message says.
  EXPECT_EQ(levels->count(), 4) << "the GSM 1800 levels";
  EXPECT_TRUE(settings->IsControlEnabled(1591)) << "Store in TCH test mode";

  // Disabling the settings turns OK off, and UiEnableManualControls turns it back on.
  OnWorker([] { UiEnableManualSettings(0); });
  EXPECT_FALSE(settings->IsControlEnabled(kui::IDOK));
  OnWorker([] { UiEnableManualControls(); });
  EXPECT_TRUE(settings->IsControlEnabled(kui::IDOK));

  // Another page hides it; the manual display brings it back.
  dlg->ShowView(kTabAutoResults);
  EXPECT_FALSE(settings->isVisible());
  dlg->ShowView(kTabManual);
  EXPECT_TRUE(settings->isVisible());
  // Once the operator cancels, switching back to the manual view no longer brings the window back.
  settings->OnCancel();
  dlg->ShowView(kTabAutoResults);
  dlg->ShowView(kTabManual);
  EXPECT_FALSE(settings->isVisible()) << "closed by the operator: stays closed";
  // Ends the manual mode that UiManualModeRunning(1) started above.
  OnWorker([] { UiManualModeRunning(0); });
}

TEST_F(MainWindowManualTest, StoredSettingsRequestRunsDialog253) {
  ktest::TempDir store;
  cfg::TchTestDir = store.path();
  auto dlg = StartWindow();
  PutWord(ManualState().storedGroup, 0);
  PutWord(ManualState().storedConfig, 0);
  int system_label_seen = 0;
  // The driver expects dialog 253, counts each time its item 1519 reads "GSM 900", and cancels. A
  // count of one afterwards shows the dialog ran exactly once.
  ui_.DriveDialog([&](kui::Dialog& dialog) {
    EXPECT_EQ(dialog.GetDialogId(), 253);
    if (dialog.GetDlgItemText(1519) == "GSM 900") ++system_label_seen;
    dialog.EndDialog(kui::IDCANCEL);
  });
  OnWorker([] { UiTchSettingsDialog(0); });
  EXPECT_EQ(system_label_seen, 1);
  // Cancelling leaves the stored group and config at their starting 0.
  EXPECT_EQ(GetWord(ManualState().storedGroup), 0);
  EXPECT_EQ(GetWord(ManualState().storedConfig), 0);
}

}  // namespace
}  // namespace kestrova
