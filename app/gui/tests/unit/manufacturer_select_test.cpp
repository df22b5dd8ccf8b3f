// Manufacturer Selection (dialog 215): its lines, OK only with a choice, no
// way out but OK; and FindManufacturerByTac asking it from a worker thread
// through the request bridge.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QTest>
#include <atomic>
#include <filesystem>
#include <thread>

#include "core/config/config_dirs.h"
#include "core/config/services.h"
#include "core/config/settings.h"
#include "core/bridge/ui_bridge.h"
#include "ktest/temp_dir.h"
#include "gui/unit/manufacturer_select_dlg.h"
#include "repair/repair_config.h"
#include "gui/main/repair_hooks.h"
#include "gui/tests/unit_pages_fixture.h"

namespace kestrova {
namespace {

using ManufacturerSelect = testing::UnitPagesTest;

// Both candidates share one code. The first type holds a tab, which the list shows as a space.
const ImeiRefList kCandidates = {{"353456", "Mobrik", "M7\tDual Band"},
                                 {"353456", "Telvaro", "T-700"}};

// Collects the list's visible texts in row order.
QStringList Lines(kui::Dialog& d) {
  QStringList lines;
  auto* list = d.GetDlgItemAs<QListWidget>(IDC_MANUFACTURER_LIST);
  for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
  return lines;
}

TEST_F(ManufacturerSelect, OffersOkOnlyForALineAndHasNoWayOut) {
  QStringList lines;
  bool ok_at_start = true, open_after_escape = false, ok_after_pick = false;
  QString title;
  ui_.DriveDialog([&](kui::Dialog& d) {
    title = d.windowTitle();
    lines = Lines(d);
    ok_at_start = d.IsControlEnabled(kui::IDOK);
    // Escape, Cancel, and OK with nothing selected must all leave the dialog open; only OK after a
    // choice ends it.
    QTest::keyClick(&d, Qt::Key_Escape);
    d.OnCommand(kui::IDCANCEL);
    d.OnCommand(kui::IDOK);  // nothing selected yet
    open_after_escape = d.IsRunning();
    d.GetDlgItemAs<QListWidget>(IDC_MANUFACTURER_LIST)->setCurrentRow(1);
    ok_after_pick = d.IsControlEnabled(kui::IDOK);
    d.OnCommand(kui::IDOK);
  });
  // The result is the chosen row index, here 1 for the second candidate.
  EXPECT_EQ(AskManufacturerChoice(nullptr, kCandidates), 1);
  EXPECT_EQ(title, "Manufacturer Selection");
  // Each line reads "maker (type)".
  EXPECT_EQ(lines, QStringList({"Mobrik (M7 Dual Band)", "Telvaro (T-700)"}));
  EXPECT_FALSE(ok_at_start);
  EXPECT_TRUE(open_after_escape);
  EXPECT_TRUE(ok_after_pick);
}

// ux-3: the line that the focus only marks enabled OK, and Down then went
// past it to the second line. The keys choose a line as a click does, and
// Enter takes it as a double click.
TEST_F(ManufacturerSelect, UX3_TheKeysChooseALineAsAClick) {
  struct Case {
    const char* why;
    std::vector<Qt::Key> keys;
    bool ok;
    int chosen;  // after Enter
  };
  const Case kCases[] = {
      {"the focus alone", {}, false, -1},
      {"down: the first", {Qt::Key_Down}, true, 0},
      {"down twice: the second", {Qt::Key_Down, Qt::Key_Down}, true, 1},
      {"end: the last", {Qt::Key_End}, true, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    bool ok = false;
    ui_.DriveDialog([&](kui::Dialog& d) {
      auto* list = d.GetDlgItemAs<QListWidget>(IDC_MANUFACTURER_LIST);
      // Key clicks reach the list only once the window is active, so the script waits for
      // activation before it focuses the list.
      d.activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
      list->setFocus(Qt::TabFocusReason);
      for (Qt::Key key : c.keys) QTest::keyClick(list, key);
      ok = d.IsControlEnabled(kui::IDOK);
      // Return takes the current line as a double click would; when no line is chosen, the call
      // returns -1.
      QTest::keyClick(list, Qt::Key_Return);
    });
    EXPECT_EQ(AskManufacturerChoice(nullptr, kCandidates), c.chosen);
    EXPECT_EQ(ok, c.ok);
  }
}

TEST_F(ManufacturerSelect, EndedWithoutAChoiceChoosesNone) {
  // Ending the dialog directly, without OK, gives -1 for no choice.
  ui_.DriveDialog([](kui::Dialog& d) { d.EndDialog(kui::IDCANCEL); });
  EXPECT_EQ(AskManufacturerChoice(nullptr, kCandidates), -1);
}

// A window on the test's thread whose requests arrive through Qt's queue,
// as the main window's do.
class QueuedWindow : public UiWindow {
 public:
  // Queues only the request's serial onto qApp; OnUiRequest then runs with that serial on the
  // thread that owns qApp, here the test thread.
  bool PostUiRequest(const UiRequest& request) override {
    const uint64_t serial = request.serial;
    return QMetaObject::invokeMethod(qApp, [serial] { OnUiRequest(serial); },
                                     Qt::QueuedConnection);
  }
};

TEST_F(ManufacturerSelect, AWorkerThreadAsksThroughTheBridge) {
  ktest::TempDir config;
  std::filesystem::create_directories(config.Join("English/Standard"));
  std::filesystem::create_directories(config.Join("English/Custom"));
  // Two lines with the same six-digit code make the lookup ambiguous, so it must ask the user;
  // fields are tab-separated and lines end in CR LF.
  config.Write("English/Standard/Imei.Ref",
               "353456\tMobrik\tM7 Dual Band\r\n353456\tTelvaro\tT-700\r\n");
  // Points the configuration at the temporary tree before the repair config is loaded from it.
  cfg::Configdir = config.path();
  ResetConfigDirWarnings();
  InstallRepairConfigHooks();
  LoadRepairConfig();
  QueuedWindow window;
  AttachUiWindow(&window);

  std::thread::id dialog_thread;
  ui_.DriveDialog([&](kui::Dialog& d) {
    dialog_thread = std::this_thread::get_id();
    d.GetDlgItemAs<QListWidget>(IDC_MANUFACTURER_LIST)->setCurrentRow(1);
    d.OnCommand(kui::IDOK);
  });
  // The worker blocks inside find_imei_ref until the dialog answers. qWaitFor keeps the test
  // thread's event loop running so the queued request is served, and it gives up after 5000 ms.
  std::atomic<bool> done{false};
  std::string maker, type;
  bool found = false;
  std::thread worker([&] {
    found = Services().find_imei_ref("353456000000001", &maker, &type);
    done = true;
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 5000));
  worker.join();
  // Teardown runs in reverse order of setup, after the worker has joined, so no request is still
  // pending.
  DetachUiWindow();
  RemoveRepairConfigHooks();
  FreeRepairConfig();

  EXPECT_TRUE(found);
  EXPECT_EQ(maker, "Telvaro");
  EXPECT_EQ(type, "T-700");
  EXPECT_EQ(dialog_thread, std::this_thread::get_id()) << "widgets live on the window thread";
  // One dialog was recorded, and it was the selection dialog, opened for the worker's single
  // lookup.
  ASSERT_EQ(ui_.dialogs().size(), 1u);
  EXPECT_EQ(ui_.dialogs()[0].dialog_id, IDD_MANUFACTURER_SELECT);
}

}  // namespace
}  // namespace kestrova
