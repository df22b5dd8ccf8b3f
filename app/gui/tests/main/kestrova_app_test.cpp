#include "gui/main/kestrova_app.h"

#include "gui/main/about_splash.h"
#include "gui/main/model/command_line.h"
#include "core/config/password.h"
#include "gui/tests/gui_fixture.h"
#include "kplatform/user.h"
#include "gui/main/main_dlg.h"

namespace kestrova {
namespace {

using KestrovaApp = testing::GuiTest;

// The whole program in the scripted mode: the main window's modal run hands
// the window to the test, which looks at it after its start-up tasks.
TEST_F(KestrovaApp, StartsTheMainWindowFromTheCommandLine) {
  testing::FakeLink link;
  QString title, status;
  int gonogo = -1;
  bool splash_enabled = true;
  ui_.DriveDialog([&](kui::Dialog& dialog) {
    auto* main = dynamic_cast<CMainDlg*>(&dialog);
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return main->StartupTasksDone(); }, 5000));
    title = main->windowTitle();
    status = main->GetDlgItemText(IDC_STATUS1);
    gonogo = main->m_bGoNogoMode;
    splash_enabled = CSplashWnd::SplashEnabled();
    main->OnCancel();
  });
  CKestrovaApp app;
  app.SetTestSetLink(&link);
  EXPECT_EQ(app.Run({"-nosplash", "/NOCOMMS", "/NOFFT", "-GoNoGo"}), 0);
  EXPECT_EQ(title.toStdString(), "Kestrova [" + kplatform::UserName() + "]");
  EXPECT_TRUE(TheStation().operator_name.empty());  // released at exit
  EXPECT_EQ(status, "Idle");
  EXPECT_EQ(gonogo, 1);
  EXPECT_FALSE(splash_enabled);
  EXPECT_EQ(link.opens, 0);
  EXPECT_EQ(TheGuiStartup().fft_traces_allowed, 0);
  EXPECT_EQ(TheGuiStartup().no_version_check, 0);
  ASSERT_EQ(ui_.dialogs().size(), 1u);
  EXPECT_EQ(ui_.dialogs()[0].dialog_id, IDD_MAIN);
}

}  // namespace
}  // namespace kestrova
