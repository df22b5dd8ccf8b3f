// The main window's routes to the Manual Mode Settings window and the
// stored TCH settings dialog, offscreen.
#include <QComboBox>
#include <QPushButton>
#include <QTabBar>

#include "core/config/run_services.h"
#include "core/config/settings.h"
#include "core/connection/testset_session.h"
#include "core/bridge/ui_requests.h"
#include "gui/tests/gui_fixture.h"
#include "manual/display/manual_displays.h"
#include "manual/manual_mode_state.h"
#include "manual/settings/manual_settings_dlg.h"
#include "manual/tch/tch_stored_settings_dlg.h"

namespace kestrova {
namespace {

using MainWindowManualTest = testing::MainWindowTest;

// Searches the application's top-level widgets with dynamic_cast and returns the first settings
// window found, or nullptr when there is none; the main window creates it hidden, before any
// request arrives.
CManualSettingsDlg* SettingsWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* dlg = dynamic_cast<CManualSettingsDlg*>(widget)) return dlg;
  }
  return nullptr;
}

// Each Ui* request is sent from OnWorker, as the run thread would send it; the window's visibility
// then follows the selected view until the operator cancels it.
TEST_F(MainWindowManualTest, SettingsRequestsReachTheWindowAndItFollowsTheView) {
  auto dlg = StartWindow();
  CManualSettingsDlg* settings = SettingsWindow();
  ASSERT_NE(settings, nullptr);
  EXPECT_FALSE(settings->isVisible());
  ManualModeState& s = ManualState();
  // The level is held in tenths: -805 appears on control 1060 as "-80.5".
  PutWord(s.rfGenLevel, -805);
  PutWord(s.currentRxOffset, 20);
  PutWord(s.storedConfig, 0);
  // The order matches a real run: the running flag, system type and layout are set before the
  // refresh and show requests read them.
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
  EXPECT_EQ(levels->count(), 4) << "the GSM 1800 levels";
  EXPECT_TRUE(settings->IsControlEnabled(1591)) << "Store in TCH test mode";

  // Disabling the settings greys out OK; enabling the manual controls enables it again.
  OnWorker([] { UiEnableManualSettings(0); });
  EXPECT_FALSE(settings->IsControlEnabled(kui::IDOK));
  OnWorker([] { UiEnableManualControls(); });
  EXPECT_TRUE(settings->IsControlEnabled(kui::IDOK));

  // Another page hides it; the manual display brings it back.
  dlg->ShowView(kTabAutoResults);
  EXPECT_FALSE(settings->isVisible());
  dlg->ShowView(kTabManual);
  EXPECT_TRUE(settings->isVisible());
  // Once the operator cancels, switching away and back to the manual view does not show the window
  // again.
  settings->OnCancel();
  dlg->ShowView(kTabAutoResults);
  dlg->ShowView(kTabManual);
  EXPECT_FALSE(settings->isVisible()) << "closed by the operator: stays closed";
  OnWorker([] { UiManualModeRunning(0); });
}

// The DriveDialog script is installed before the request, so it handles dialog 253 as soon as the
// dialog opens, and then cancels it.
TEST_F(MainWindowManualTest, StoredSettingsRequestRunsDialog253) {
  ktest::TempDir store;
  cfg::TchTestDir = store.path();
  auto dlg = StartWindow();
  PutWord(ManualState().storedGroup, 0);
  PutWord(ManualState().storedConfig, 0);
  int system_label_seen = 0;
  ui_.DriveDialog([&](kui::Dialog& dialog) {
    EXPECT_EQ(dialog.GetDialogId(), 253);
    // A final count of 1 shows that the dialog ran exactly once and showed the GSM 900 label.
    if (dialog.GetDlgItemText(1519) == "GSM 900") ++system_label_seen;
    dialog.EndDialog(kui::IDCANCEL);
  });
  OnWorker([] { UiTchSettingsDialog(0); });
  EXPECT_EQ(system_label_seen, 1);
  // Cancelling writes nothing back, so both stored words stay 0.
  EXPECT_EQ(GetWord(ManualState().storedGroup), 0);
  EXPECT_EQ(GetWord(ManualState().storedConfig), 0);
}


TEST_F(MainWindowManualTest, ManualModeShowsTheLayoutsOnTheSimulatedTestSet) {
  testing::SimulatedTestSet sim(testing::SimulatedTestSet::Time::kTicking);
  // InstallTestSetSession replaces the run hooks; the copy saved here is put back at the end of
  // the test.
  const RunServices saved = RunHooks();
  InstallTestSetSession();
  auto dlg = StartWindowOn(nullptr);
  ASSERT_TRUE(dlg->test_set_link().IsOpen());
  CManualDisplays& page = dlg->manual_displays();
  CManualDisplayDlg& tx = page.tx();
  CManualDisplayDlg& rx = page.rx();
  // Reports whether control `id` on display `d` is currently shown.
  auto shown = [](CManualDisplayDlg& d, int id) { return d.GetDlgItem(id)->isVisible(); };

  // The manual loop runs asynchronously, so each later check waits up to 10 s for the loop to lay
  // out the page.
  dlg->OnManualMode();
  // Idle on the control channel: the loop lays the page out and fills the
  // settings row.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return dlg->ManualTabPresent() && tx.GetDlgItemText(1020) == "Register"; }, 10000));
  EXPECT_EQ(dlg->SelectedTab(), kTabManual);
  EXPECT_TRUE(tx.isVisible());
  EXPECT_FALSE(rx.isVisible());
  EXPECT_EQ(tx.GetDlgItemText(1015), "BCCH");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !tx.GetDlgItemText(1073).isEmpty(); }, 5000));

  // Button 1077 switches to the Rx layout, which clears m_bTxLayout and carries the settings row
  // across.
  QTest::mouseClick(tx.GetDlgItemAs<QPushButton>(1077), Qt::LeftButton);
  EXPECT_EQ(dlg->m_bTxLayout, 0);
  EXPECT_TRUE(rx.isVisible());
  EXPECT_FALSE(tx.isVisible());
  EXPECT_EQ(rx.GetDlgItemText(1073), tx.GetDlgItemText(1073)) << "settings row on the switch";

  // A mode button's request reaches the loop, and the layouts follow the
  // state it brings.
  QTest::mouseClick(rx.GetDlgItemAs<QPushButton>(1023), Qt::LeftButton);
  // Button 1023 requests TCH test mode; control 1509 appears and Register (1020) is hidden.
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(rx, 1509); }, 10000)) << "TCH test mode";
  EXPECT_FALSE(shown(rx, 1020));
  QTest::mouseClick(rx.GetDlgItemAs<QPushButton>(1015), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(rx, 1020); }, 10000)) << "back on the BCCH";

  // Button 1042 switches back to the Tx layout.
  QTest::mouseClick(rx.GetDlgItemAs<QPushButton>(1042), Qt::LeftButton);
  EXPECT_EQ(dlg->m_bTxLayout, 1);
  EXPECT_TRUE(tx.isVisible());

  // Register, page: in the call the Tx side shows measured values.
  QTest::mouseClick(tx.GetDlgItemAs<QPushButton>(1020), Qt::LeftButton);
  // registerClearRequest returning to 0 means the loop has taken the Register request.
  ASSERT_TRUE(QTest::qWaitFor([&] { return ManualState().registerClearRequest.load() == 0; },
                              10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(tx, 1474); }, 10000));
  // Paging puts the unit in a call: 1015 then reads "Handoff" and 1020 reads "Clear Down".
  QTest::mouseClick(tx.GetDlgItemAs<QPushButton>(1474), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return tx.GetDlgItemText(1015) == "Handoff"; }, 10000));
  EXPECT_EQ(tx.GetDlgItemText(1020), "Clear Down");
  ASSERT_TRUE(QTest::qWaitFor([&] { return tx.GetDlgItemText(1035).endsWith("dBm"); }, 10000))
      << tx.GetDlgItemText(1035).toStdString();
  EXPECT_FALSE(tx.GetDlgItemText(1009).isEmpty()) << "the power window's limits";
  // Clear Down ends the call and 1020 reads "Register" again.
  QTest::mouseClick(tx.GetDlgItemAs<QPushButton>(1020), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return tx.GetDlgItemText(1020) == "Register"; }, 10000));

  // The test waits for the tab to disappear and the idle event to be set, so the window is not
  // destroyed while the loop is still working.
  dlg->OnExitManualMode();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return !dlg->ManualTabPresent() && dlg->run_control().idle_event().IsSet(); }, 10000));
  dlg.reset();
  RunHooks() = saved;
}

}  // namespace
}  // namespace kestrova
