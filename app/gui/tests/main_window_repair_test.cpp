// The main window over the repair configuration: loaded with the start-up
// tasks, reloaded by its command (which a history fetch refuses), and the
// unit's maker and type looked up again.
#include <filesystem>

#include "core/config_dirs.h"
#include "core/current_unit.h"
#include "core/run_services.h"
#include "core/settings.h"
#include "gui_fixture.h"
#include "kplatform/sync.h"
#include "ktest/temp_dir.h"
#include "main_dlg.h"
#include "repair/repair_config.h"
#include "repair_hooks.h"

namespace kestrova {
namespace {

// Saves the run hooks and builds a temporary config directory whose Imei.Ref maps TAC 490154 to a
// maker and type. It points cfg::Configdir there and installs the repair-config hooks. The
// destructor undoes all of this.
class RepairConfigWindow : public testing::MainWindowTest {
 protected:
  RepairConfigWindow() {
    saved_hooks_ = RunHooks();
    std::filesystem::create_directories(config_.Join("English/Custom"));
    WriteImeiRef("490154 Telvaro T-200 Classic\r\n");
    cfg::Configdir = config_.path();
    ResetConfigDirWarnings();
    InstallRepairConfigHooks();
  }
  ~RepairConfigWindow() override {
    // The window is destroyed first, before the hooks are restored and the repair configuration is
    // freed.
    dlg_.reset();
    RunHooks() = saved_hooks_;
    RemoveRepairConfigHooks();
    FreeRepairConfig();
  }
  // Overwrites Imei.Ref. Each line is a TAC followed by the maker and the type, so "490154 Telvaro
  // T-200 Classic" displays as "Telvaro (T-200 Classic)".
  void WriteImeiRef(const std::string& text) {
    std::filesystem::create_directories(config_.Join("English/Standard"));
    config_.Write("English/Standard/Imei.Ref", text);
  }

  ktest::TempDir config_;
  RunServices saved_hooks_;
  std::unique_ptr<CMainDlg> dlg_;
};

// The first six digits, 490154, are the TAC that Imei.Ref lists.
constexpr char kImei[] = "490154203237518";

TEST_F(RepairConfigWindow, ReloadLooksTheUnitUpAgain) {
  dlg_ = StartWindow();
  EXPECT_TRUE(TheRepairConfig().loaded) << "a start-up task";
  ASSERT_EQ(dlg_->SetCurrentMobile(kImei, -1, 0), 1);
  EXPECT_EQ(dlg_->GetDlgItemText(IDC_MOBILE_TYPE), "Telvaro (T-200 Classic)");
  // Waits up to 5000 ms for the history fetch started by SetCurrentMobile to finish, because a
  // reload is refused while a fetch is running.
  ASSERT_TRUE(QTest::qWaitFor([&] { return dlg_->run_control().HistoryBusy() == 0; }, 5000));

  WriteImeiRef("490154 Mobrik M5 GPRS\r\n");
  dlg_->OnMenuCommand(ID_RELOAD_REPAIR_CONFIG);
  EXPECT_EQ(TheCurrentUnit().manufacturer(), "Mobrik");
  EXPECT_EQ(dlg_->GetDlgItemText(IDC_MOBILE_TYPE), "Mobrik (M5 GPRS)");

  // TAC 111111 no longer matches the unit, so the manufacturer is cleared, and no message box
  // appears.
  WriteImeiRef("111111 Other O\r\n");
  dlg_->OnMenuCommand(ID_RELOAD_REPAIR_CONFIG);
  EXPECT_EQ(TheCurrentUnit().manufacturer(), "") << "a TAC no longer listed";
  EXPECT_TRUE(ui_.boxes().empty());
}

TEST_F(RepairConfigWindow, ReloadIsRefusedWhileAHistoryIsFetched) {
  dlg_ = StartWindow();
  kplatform::Event release(true, false);
  // The fetch hook blocks on release for up to 5000 ms, which keeps HistoryBusy non-zero until the
  // test sets release.
  RunHooks().fetch_history = [&](const std::string&) -> void* {
    (void)kplatform::WaitForSingle(release, 5000);
    return nullptr;
  };
  ASSERT_EQ(dlg_->SetCurrentMobile(kImei, -1, 0), 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return dlg_->run_control().HistoryBusy() != 0; }, 5000));
  WriteImeiRef("490154 Mobrik M5 GPRS\r\n");
  // Both the menu command and the direct call are refused while the fetch runs, so the maker stays
  // Telvaro.
  dlg_->OnMenuCommand(ID_RELOAD_REPAIR_CONFIG);
  dlg_->OnReloadRepairConfig();
  EXPECT_EQ(TheCurrentUnit().manufacturer(), "Telvaro");
  release.Set();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dlg_->run_control().HistoryBusy() == 0; }, 5000));
  // Once the fetch has ended, the same reload goes through and picks up Mobrik.
  dlg_->OnReloadRepairConfig();
  EXPECT_EQ(TheCurrentUnit().manufacturer(), "Mobrik");
}

}  // namespace
}  // namespace kestrova
