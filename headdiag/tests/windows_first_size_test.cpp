// R740Test's windows at their first size, offscreen: no text cut, every
// window inside the screen. One row per window, opened as the program opens it; the
// script's dialogs come up through their window requests.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kui/test_mode.h"
#include "kui/testkit/layout_check.h"
#include "ktest/eventually.h"
#include "ktest/temp_dir.h"
#include "machine.h"
#include "scanner.h"
#include "ui/execution_dlg.h"
#include "ui/program_list_dlg.h"
#include "ui/script_dialogs.h"

namespace headdiag::ui {
namespace {

using Problems = std::vector<std::string>;

const std::string kHelloProgram = std::string(HEADDIAG_SAMPLES) + "/hello.vmd";
const std::vector<std::string> kTestNames{"Transmitter power, all bands", "Receiver sensitivity", "Audio loop"};

Problems CheckAtFirstSize(QWidget& window) {
  QCoreApplication::processEvents();
  return kui::testing::LayoutProblems(&window);
}

// A window that runs at once: checked once its run has ended.
Problems CheckExecution(CExecutionDlg& window) {
  window.show();
  window.OnInitDialog();
  EXPECT_TRUE(ktest::Eventually([&] {
    QCoreApplication::processEvents();
    return !window.Running();
  }));
  return CheckAtFirstSize(window);
}

// A dialog brought up by `run` (its modal run or a window request),
// checked as it shows and then cancelled.
Problems CheckModal(const std::function<void()>& run) {
  Problems found;
  kui::ScriptedUi ui;
  ui.DriveDialog([&](kui::Dialog& dialog) {
    found = CheckAtFirstSize(dialog);
    dialog.OnCommand(kui::IDCANCEL);
  });
  run();
  return found;
}

Problems CheckRequest(WindowRequest code, void* record) {
  return CheckModal([&] { PerformScriptRequest(nullptr, code, record); });
}

TEST(R740TestWindows, NoTextIsCutAndEveryWindowIsOnTheScreen) {
  ktest::TempDir dir;
  dir.Copy(kHelloProgram, "headtest_receiver_calibration_all_bands.vmd");
  char text[kEditStringCapacity] = "Serial 0042";
  struct Row {
    const char* why;
    std::function<Problems()> open;
  };
  const Row kRows[] = {
      {"program list",
       [&] {
         CProgramListDlg window(dir.path(), {});
         return CheckModal([&] { window.DoModal(); });
       }},
      {"about",
       [] {
         CAboutDlg window;
         return CheckModal([&] { window.DoModal(); });
       }},
      {"execution window",
       [] {
         CExecutionDlg window(kHelloProgram, CExecutionDlg::Mode::kRun);
         return CheckExecution(window);
       }},
      // ux-4: its title holds the program's whole path, which a title bar
      // may elide; from a checkout at a long path this row failed.
      {"execution window of a program deep in folders",
       [&] {
         std::string folder = dir.path();
         for (int level = 1; level <= 4; ++level)
           folder += "/test-programs-of-the-station-level-" + std::to_string(level);
         std::filesystem::create_directories(folder);
         const std::string program = folder + "/hello.vmd";
         std::filesystem::copy_file(kHelloProgram, program);
         CExecutionDlg window(program, CExecutionDlg::Mode::kRun);
         return CheckExecution(window);
       }},
      {"execution window with the developer's controls",
       [] {
         CExecutionDlg window(kHelloProgram, CExecutionDlg::Mode::kRun, true);
         return CheckExecution(window);
       }},
      {"compilation window",
       [&] {
         CExecutionDlg window(dir.Write("s.vms", "PRINT(1);\nRUN;\n"), CExecutionDlg::Mode::kCompile);
         return CheckExecution(window);
       }},
      {"select one",
       [] {
         SelectRequest request{"Select a test", "Which test do you want to run?", 1, &kTestNames};
         return CheckRequest(WindowRequest::kSelectOne, &request);
       }},
      {"select multiple",
       [] {
         SelectRequest request{"Select tests", "Which tests do you want to run?", 3, &kTestNames};
         return CheckRequest(WindowRequest::kSelectMultiple, &request);
       }},
      {"hexadecimal number",
       [] {
         NumberRequest request{"Register", "Value of the control register", 0x1f, 0, 0xffff};
         return CheckRequest(WindowRequest::kEditHex, &request);
       }},
      {"decimal number",
       [] {
         NumberRequest request{"Attenuation", "Attenuation in tenths of a dB", 105, -1000, 1000};
         return CheckRequest(WindowRequest::kEditDecimal, &request);
       }},
      {"text",
       [&] {
         StringRequest request{"Serial number", "Serial number of the head", text, kEditStringCapacity};
         return CheckRequest(WindowRequest::kEditString, &request);
       }},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.why);
    EXPECT_THAT(row.open(), ::testing::IsEmpty());
  }
  ClearProgram();
  SourceScanner().Reset();
}

}  // namespace
}  // namespace headdiag::ui
