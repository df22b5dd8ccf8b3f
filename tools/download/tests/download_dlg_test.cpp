// The windows offscreen: the main window from a command line, Browse, the
// settings dialog's Cancel, and the progress dialog running a download into
// the emulated head with its boxes answered by the test.
#include "download_dlg.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QMenuBar>
#include <QProgressBar>
#include <QtTest/QTest>

#include "download_fixture.h"
#include "image_fixture.h"
#include "kui/test_mode.h"
#include "kui/testkit/layout_check.h"
#include "kui/testkit/other_programs.h"
#include "progress_dlg.h"

namespace download {
namespace {

using testing::MakeImage;

// ui_ runs each modal dialog's script and records every message box; dir_, hunt_, emulator_ and
// StartHead come from DownloadFixture.
class DownloadWindows : public testing::DownloadFixture {
 protected:
  // The arguments are parsed as main parses them, without a program name.
  CDownloadCommandLineInfo CommandLine(const std::vector<std::string>& arguments) {
    CDownloadCommandLineInfo info;
    info.ParseArguments(arguments);
    return info;
  }

  kui::ScriptedUi ui_;
};

// A lowercase "/com3" gives port index 2 and "-BAUD9600" gives rate choice 2. Major 1 and minor 5
// give the version text "1.05" through "%d.%02d".
TEST_F(DownloadWindows, CommandLineShowsTheImageAtStart) {
  const std::string image = dir_.Write("image.app", MakeImage({.size = 1000, .major = 1, .minor = 5}));
  CDownloadDlg window(CommandLine({"/com3", "-BAUD9600", image}));
  window.OnInitDialog();
  EXPECT_EQ(window.windowTitle(), "R740 GSM Test Head --- Application DownLoad");
  EXPECT_EQ(window.port_index(), 2);
  EXPECT_EQ(window.baud_choice(), 2);
  EXPECT_EQ(window.GetDlgItemText(IDC_FILENAME), QString::fromStdString(image));
  // The edit keeps the lines, not their CR.
  EXPECT_EQ(window.GetDlgItemText(IDC_INFORMATION), "Part Number:\t12345/678\nVersion:\t\t1.05\n");
  EXPECT_EQ(window.GetDlgItemText(IDC_STATUS), " ");
  EXPECT_TRUE(window.IsControlEnabled(IDC_PROGRAM));

  std::vector<ProgramRequest> requests;
  // The hook receives the request in place of opening the progress dialog, so the click's values
  // can be checked.
  window.SetProgramHook([&](QWidget*, const ProgramRequest& r) { requests.push_back(r); });
  QTest::mouseClick(window.GetDlgItemAs<QPushButton>(IDC_PROGRAM), Qt::LeftButton);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].version, "1.05");
  EXPECT_EQ(requests[0].part_number, "12345/678");
  EXPECT_EQ(requests[0].baud_choice, 2);
  EXPECT_EQ(requests[0].port_index, 2);
}

TEST_F(DownloadWindows, ALongImagePathShowsWholeAtTheFirstSize) {
  const std::string image = dir_.Write("r740_head_application_release_candidate_build.app",
                                       MakeImage({.size = 1000, .major = 1, .minor = 5}));
  CDownloadDlg window(CommandLine({image}));
  window.OnInitDialog();
  window.show();
  QCoreApplication::processEvents();
  EXPECT_THAT(kui::testing::LayoutProblems(&window), ::testing::IsEmpty());
}

// ux-3: the window opened in the middle of the screen, where Qt centres a
// window of default position, over a dialog program standing there. As the
// program's first window it opens where Windows puts one, at the top left,
// stepped clear of other programs' title and menu bars, at its size with
// the image's path shown.
TEST_F(DownloadWindows, UX3_OpensInsideTheScreenClearOfOtherProgramsMenus) {
  // Each row places other programs' windows first, then checks where and at what size the window
  // first opens.
  const std::string image = dir_.Write("r740_head_application_release_candidate_build.app",
                                       MakeImage({.size = 1000, .major = 1, .minor = 5}));
  for (const kui::testing::OtherProgramsRow& row : kui::testing::ProgramsUpBeforeATool()) {
    SCOPED_TRACE(row.why);
    kui::testing::OtherPrograms others(row.heads);
    CDownloadDlg window(CommandLine({image}));
    EXPECT_THAT(kui::testing::FirstDialogProblems(window, row.heads), ::testing::IsEmpty());
  }
}

// Four cases in turn: no image gives "No File Loaded", a bad checksum gives the wrong format, a
// cancelled Browse (nullopt) changes nothing, and a missing file gives the "X" placeholders.
TEST_F(DownloadWindows, BrowseShowsWhyAnImageCannotBeProgrammed) {
  CDownloadDlg window(CommandLine({}));
  window.OnInitDialog();
  EXPECT_EQ(window.GetDlgItemText(IDC_STATUS), "No File Loaded");
  EXPECT_EQ(window.GetDlgItemText(IDC_INFORMATION), "Part Number:\nVersion:");
  EXPECT_FALSE(window.IsControlEnabled(IDC_PROGRAM));

  std::optional<QString> answer = QString::fromStdString(
      dir_.Write("bad.app", MakeImage({.size = 1000, .bad_check = true})));
  window.SetBrowseHook([&](QWidget*) { return answer; });
  window.OnCommand(IDC_BROWSE);
  EXPECT_EQ(window.GetDlgItemText(IDC_STATUS), "Wrong File Format Selected");
  EXPECT_FALSE(window.IsControlEnabled(IDC_PROGRAM));

  answer.reset();  // cancelled: nothing changes
  window.OnCommand(IDC_BROWSE);
  EXPECT_EQ(window.GetDlgItemText(IDC_STATUS), "Wrong File Format Selected");

  answer = QString::fromStdString(dir_.Join("gone.app"));
  window.OnCommand(IDC_BROWSE);
  EXPECT_EQ(window.GetDlgItemText(IDC_STATUS), "Can not Load File");
  EXPECT_EQ(window.GetDlgItemText(IDC_INFORMATION),
            "Part Number:\tXXXXX/XXX\nVersion:\t\tX.XX\n");
}

TEST_F(DownloadWindows, SettingsCancelPutsBothValuesBack) {
  // COM2 and 4800 are index 1 in their lists. Cancel must restore 1 and 1, while OK keeps 6 and 3;
  // the loop stops after the OK row.
  CDownloadDlg window(CommandLine({"/COM2", "/BAUD4800"}));
  window.OnInitDialog();
  struct Row {
    bool cancel;
    int port;
    int baud;
  };
  for (const Row& row : {Row{true, 1, 1}, Row{false, 6, 3}}) {
    SCOPED_TRACE(row.cancel);
    ui_.DriveDialog([&](kui::Dialog& dialog) {
      ASSERT_EQ(dialog.GetDialogId(), IDD_SETTINGS);
      auto* port = dialog.GetDlgItemAs<QComboBox>(IDC_PORT_LIST);
      auto* baud = dialog.GetDlgItemAs<QComboBox>(IDC_BAUD_LIST);
      EXPECT_EQ(port->currentText(), "COM2");
      EXPECT_EQ(baud->currentText(), "4800 Baud");
      port->setCurrentIndex(6);
      emit port->activated(6);
      baud->setCurrentIndex(3);
      emit baud->activated(3);
      EXPECT_EQ(window.port_index(), 6) << "a change takes effect at once";
      dialog.OnCommand(row.cancel ? kui::IDCANCEL : kui::IDOK);
    });
    window.OnCommand(ID_SETTINGS_COMMS);
    EXPECT_EQ(window.port_index(), row.port);
    EXPECT_EQ(window.baud_choice(), row.baud);
    if (!row.cancel) break;
  }
  ASSERT_NE(window.menu_bar(), nullptr);
  QStringList menus;
  for (QAction* a : window.menu_bar()->actions()) menus << a->text();
  EXPECT_EQ(menus, (QStringList{"Settings", "About"}));
}

// A 1000-byte image is one sector, so the overall bar ends at 1 × 10. The flash holds the image
// padded with zeros to 32768 bytes, because the first sector is always sent whole.
TEST_F(DownloadWindows, ProgressDialogRunsADownload) {
  StartHead("process 0\n");
  const std::string image = dir_.Write("image.app", MakeImage({.size = 1000}));
  DownloadLink link(&hunt_);
  ProgramRequest request{QString::fromStdString(image), "3.00", "12345/678", 0, 0};
  CDownloadProgressDlg progress(request, nullptr, &link);
  ui_.DriveDialog([&](kui::Dialog& dialog) {
    EXPECT_EQ(dialog.GetDlgItemText(IDC_LOADING), QString("Loading : %1").arg(request.path));
    // The path and the progress texts are not cut.
    QCoreApplication::processEvents();
    EXPECT_THAT(kui::testing::LayoutProblems(&dialog), ::testing::IsEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.IsRunning(), 30000);
  });
  EXPECT_EQ(progress.DoModal(), kui::IDOK);
  EXPECT_EQ(progress.job().error, 0);
  const auto boxes = ui_.boxes();
  ASSERT_EQ(boxes.size(), 1u) << "the completion box, no error box";
  EXPECT_EQ(boxes[0].text, "Programming completed successfully");
  EXPECT_EQ(progress.GetDlgItemText(IDC_SECTOR_COUNT), "1 of 1");
  EXPECT_EQ(progress.GetDlgItemText(IDC_SECTOR_BYTES), "32768 of 32768");
  EXPECT_EQ(progress.GetDlgItemAs<QProgressBar>(IDC_OVERALL_BAR)->value(), 10);
  EXPECT_EQ(progress.GetDlgItemAs<QProgressBar>(IDC_SECTOR_BAR)->value(), 100);
  EXPECT_EQ(progress.GetDlgItemText(IDC_PROGRESS_STATUS),
            "Please wait --- Program jumping into application.");
  std::string expected = MakeImage({.size = 1000});
  expected.resize(32768, '\0');
  const std::vector<uint8_t> flash = emulator_->Flash();
  EXPECT_EQ(std::string(flash.begin(), flash.end()), expected);
}

// The whole path a person takes: started with a port, a rate and an image,
// Program opens the progress dialog on the process's link.
TEST_F(DownloadWindows, ProgramFromTheMainWindowFillsTheFlash) {
  // 70000 bytes make 3 sectors. The head ends at 9600 baud, the rate given on the command line.
  StartHead("firmware 2 0\n");
  const std::string image = dir_.Write("image.app", MakeImage({.size = 70000}));
  CDownloadDlg window(CommandLine({"/COM1", "/BAUD9600", image}));
  window.OnInitDialog();
  ui_.DriveDialog([&](kui::Dialog& dialog) {
    ASSERT_EQ(dialog.GetDialogId(), IDD_PROGRESS);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.IsRunning(), 60000);
  });
  QTest::mouseClick(window.GetDlgItemAs<QPushButton>(IDC_PROGRAM), Qt::LeftButton);
  ASSERT_EQ(ui_.dialogs().size(), 1u);
  const std::vector<uint8_t> flash = emulator_->Flash();
  EXPECT_EQ(std::string(flash.begin(), flash.end()), MakeImage({.size = 70000}));
  EXPECT_EQ(emulator_->head_rate(), 9600u);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text, "Programming completed successfully");
}

TEST_F(DownloadWindows, ProgressDialogShowsTheQuestionAndTheErrorBox) {
  StartHead("process 0\nfirmware 3 0\n");
  const std::string image = dir_.Write("image.app", MakeImage({.size = 1000}));
  DownloadLink link(&hunt_);
  CDownloadProgressDlg progress({QString::fromStdString(image), "3.00", "12345/678", 0, 0}, nullptr,
                                &link);
  // The version question is answered No; only that box is recorded for this dialog.
  ui_.AnswerBoxes({kui::IDNO});
  ui_.DriveDialog([&](kui::Dialog& dialog) {
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.IsRunning(), 30000);
  });
  progress.DoModal();
  auto boxes = ui_.boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].text.startsWith("Software version to Download is same"));
  EXPECT_EQ(boxes[0].flags & kui::MB_TYPEMASK, kui::MB_YESNO);

  // COM1 now names a path that does not exist, so the second dialog fails to open the port. Its
  // error box is the second one recorded.
  ktest::ScopedEnv elsewhere("KESTROVA_COM1", dir_.Join("no-such-port").c_str());
  CDownloadProgressDlg failing({QString::fromStdString(image), "3.00", "12345/678", 0, 0}, nullptr,
                               &link);
  ui_.DriveDialog([&](kui::Dialog& dialog) {
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.IsRunning(), 30000);
  });
  failing.DoModal();
  boxes = ui_.boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text, "Error - Can not Open Comms port");
}

}  // namespace
}  // namespace download
