// The service aids: the comms trace window and file, Testset Information on
// the simulated test set, and the head's over-temperature warning.
#include <unistd.h>

#include <QScreen>
#include <QGuiApplication>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <thread>

#include "gui/main/model/command_states.h"
#include "core/config/config.h"
#include "core/bridge/message_box.h"
#include "core/bridge/string_table.h"
#include "core/connection/testset_session.h"
#include "gui/service/debug_trace.h"
#include "gui/tests/gui_fixture.h"
#include "ktest/scoped_env.h"
#include "ktest/temp_dir.h"
#include "gui/service/service_windows.h"
#include "gui/service/testset_info_dlg.h"

namespace kestrova {
namespace {

using testing::MainWindowTest;

// Walks every text block of the window's editor from first to last and keeps only the non-empty
// ones, so the tests can compare exact lines without counting empty blocks.
QStringList Lines(DebugWindow* window) {
  QStringList lines;
  for (QTextBlock b = window->edit()->document()->begin(); b.isValid(); b = b.next()) {
    if (!b.text().isEmpty()) lines << b.text();
  }
  return lines;
}

// The trace window and file live in process-wide state, so one test's window would outlive it;
// resetting in the destructor gives the next test no window and no file.
class TraceWindow : public testing::GuiTest {
 protected:
  ~TraceWindow() override { TheDebugTrace().Reset(); }
};

// The Debug Window opens over the window it was asked from and inside the
// screen (it once opened behind the main window and past the bottom edge).
TEST_F(TraceWindow, OpensOverTheActiveWindowInsideTheScreen) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget main;
  // The main widget is inset 10 pixels from each edge of the usable screen area, so a debug window
  // centred over it should still fit inside that area.
  main.setGeometry(area.left() + 10, area.top() + 10, area.width() - 20, area.height() - 20);
  main.show();
  // This makes the widget the window the debug window is asked from, so its centre is what the
  // position check compares against.
  QApplication::setActiveWindow(&main);
  // ShowDebugWindow returns 1 when it makes a new window and 0 when one is already open.
  ASSERT_EQ(ShowDebugWindow(), 1);
  DebugWindow* window = CurrentDebugWindow();
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(area.contains(window->frameGeometry()));
  // The two centres may differ by at most 4 pixels of horizontal plus vertical distance; for
  // example, 2 across and 2 down still passes.
  EXPECT_LE((window->frameGeometry().center() - main.frameGeometry().center()).manhattanLength(),
            4);
}

TEST_F(TraceWindow, OpensOnceTakesLinesFromAnyThreadAndOpensAgainAfterClosing) {
  ASSERT_EQ(ShowDebugWindow(), 1);
  DebugWindow* first = CurrentDebugWindow();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->windowTitle(), "Debug Window");
  EXPECT_TRUE(first->edit()->isReadOnly());
  // A second request makes no new window and returns 0, and the current window stays the same
  // object.
  EXPECT_EQ(ShowDebugWindow(), 0);
  EXPECT_EQ(CurrentDebugWindow(), first);

  // The sink returns at once, even from the GUI thread, and the lines
  // arrive in order.
  std::thread reader([&] {
    DebugWindow::Sink(first, "12:01.002 Sent: *IDN?\r\n");
    DebugWindow::Sink(first, "12:01.050 Received: R760A\r\n");
  });
  // Joining before the GUI thread sinks its own line fixes the order in which the three lines are
  // queued.
  reader.join();
  DebugWindow::Sink(first, "12:01.051 Reply: 0\r\n");
  // qWaitFor runs the event loop for up to 5000 ms until the three lines appear; the stored text
  // no longer carries the "\r\n" endings.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Lines(first).size() == 3; }, 5000));
  EXPECT_EQ(Lines(first), (QStringList{"12:01.002 Sent: *IDN?", "12:01.050 Received: R760A",
                                        "12:01.051 Reply: 0"}));

  // Lines queued when the window closes are dropped with it.
  DebugWindow::Sink(first, "late\r\n");
  // CurrentDebugWindow becomes null only once the close has gone through the event loop, so the
  // test waits for it instead of checking at once.
  first->close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return CurrentDebugWindow() == nullptr; }, 5000));
  // This delivers whatever was still queued for the closed window, such as the "late" line, before
  // a new window exists, so the emptiness check shows nothing carried over.
  QCoreApplication::processEvents();

  ASSERT_EQ(ShowDebugWindow(), 1);
  ASSERT_NE(CurrentDebugWindow(), nullptr);
  EXPECT_TRUE(Lines(CurrentDebugWindow()).isEmpty());
}

TEST_F(TraceWindow, KeepsOnlyTheMostRecentLines) {
  ASSERT_EQ(ShowDebugWindow(), 1);
  DebugWindow* window = CurrentDebugWindow();
  const int total = kDebugWindowMaxLines + 25;
  for (int i = 0; i < total; ++i) {
    DebugWindow::Sink(window, ("line " + std::to_string(i) + "\r\n").c_str());
  }
  QCoreApplication::processEvents();
  const QStringList lines = Lines(window);
  ASSERT_EQ(lines.size(), kDebugWindowMaxLines);
  EXPECT_EQ(lines.front(), "line 25");
  EXPECT_EQ(lines.back(), QString("line %1").arg(total - 1));
}

// The fixture needs no GUI; dir_ is declared before tmpdir_, so TMPDIR points at an existing
// directory and is restored before that directory is removed.
class TraceFile : public ::testing::Test {
 protected:
  ~TraceFile() override { TheDebugTrace().Reset(); }
  ktest::TempDir dir_;
  ktest::ScopedEnv tmpdir_{"TMPDIR", dir_.path()};
};

TEST_F(TraceFile, LivesInTheTemporaryDirectoryAndIsTruncatedOnEveryOpen) {
  const std::string path = dir_.path() + "/kestrovadebug.log";
  EXPECT_EQ(DebugLogPath(), path);
  ktest::WriteFile(path, "an old session's trace\r\n");
  // OpenDebugLog returns 1 on success and empties whatever an earlier session left in the file.
  ASSERT_EQ(OpenDebugLog(), 1);
  EXPECT_EQ(ktest::ReadFile(path), "");

  // Opening while open starts the file again.
  ktest::WriteFile(path, "this session so far\r\n");
  ASSERT_EQ(OpenDebugLog(), 1);
  EXPECT_EQ(ktest::ReadFile(path), "");
  CloseDebugLog();
  CloseDebugLog();  // closing twice is harmless
}

// This fixture has no temporary directory of its own, so the test points TMPDIR at a local one
// before opening the file.
TEST_F(TraceWindow, ResetClosesTheWindowAndTheFile) {
  ktest::TempDir dir;
  ktest::ScopedEnv tmpdir("TMPDIR", dir.path());
  ASSERT_EQ(ShowDebugWindow(), 1);
  ASSERT_EQ(OpenDebugLog(), 1);
  TheDebugTrace().Reset();
  EXPECT_EQ(CurrentDebugWindow(), nullptr);
  EXPECT_EQ(TheDebugTrace().file, nullptr);
  // As at start: a new window and a new file can be had again.
  EXPECT_EQ(ShowDebugWindow(), 1);
  EXPECT_EQ(OpenDebugLog(), 1);
  TheDebugTrace().Reset();
}

// There are two link cases, one whose target exists and one whose target does not; either way the
// open must fail, leave an existing target unchanged and not create a missing one.
TEST(Issue19_TraceFile, RefusesALinkPlantedAtItsName) {
  struct Case { const char* why; bool target_exists; };
  const Case kCases[] = {
      {"link to a file the operator can write", true},
      {"dangling link that would create a file", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    ktest::TempDir dir;
    ktest::ScopedEnv tmpdir("TMPDIR", dir.path());
    const std::string target = dir.path() + "/precious";
    if (c.target_exists) ktest::WriteFile(target, "keep me");
    // symlink returns 0 on success; the link takes the exact name that DebugLogPath yields under
    // this TMPDIR.
    ASSERT_EQ(::symlink(target.c_str(), (dir.path() + "/kestrovadebug.log").c_str()), 0);
    EXPECT_EQ(OpenDebugLog(), 0);
    if (c.target_exists) {
      EXPECT_EQ(ktest::ReadFile(target), "keep me");
    } else {
      // access with F_OK is nonzero when nothing exists at the path, so the dangling link's target
      // was never created.
      EXPECT_NE(::access(target.c_str(), F_OK), 0) << "the link's target was created";
    }
    CloseDebugLog();
  }
}

class ServiceWindows : public MainWindowTest {};

TEST_F(ServiceWindows, TestsetInformationShowsTheSimulatedSet) {
  testing::SimulatedTestSet sim(testing::SimulatedTestSet::Time::kStill, "2.0");
  // cfg::TesterType is global, so it is saved here and put back after both cases.
  const int saved_tester = cfg::TesterType;
  struct Case { const char* why; int type; const char* gsm850; };
  const Case kCases[] = {
      {"test head: GSM 850 option", 0, "Enabled"},
      {"text-command set: no GSM 850 option", 1, "Disabled"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // Clearing the recorded UI means the dialog-count check below counts only this case's dialog.
    ui_.Clear();
    cfg::TesterType = c.type;  // the session sets the library's type from it
    auto dlg = StartWindowOn(nullptr);
    ASSERT_EQ(IsTestSetOpen(), 1);
    std::map<int, QString> shown;
    // The script runs while the dialog is modal: it reads the six fields and then presses OK,
    // which lets the menu command return.
    ui_.DriveDialog([&](kui::Dialog& d) {
      for (int id : {IDC_INFO_SERIAL, IDC_INFO_SOFTWARE, IDC_INFO_GSM850, IDC_INFO_GSM900,
                     IDC_INFO_GSM1800, IDC_INFO_GSM1900}) {
        shown[id] = d.GetDlgItemText(id);
      }
      d.OnCommand(kui::IDOK);
    });
    dlg->OnMenuCommand(ID_TEST_SET_INFORMATION);
    ASSERT_EQ(ui_.dialogs().size(), 1u);
    EXPECT_EQ(ui_.dialogs()[0].dialog_id, IDD_TESTSET_INFO);
    EXPECT_EQ(ui_.dialogs()[0].result, kui::IDOK);
    EXPECT_FALSE(shown[IDC_INFO_SERIAL].isEmpty());
    EXPECT_EQ(shown[IDC_INFO_SERIAL].toStdString(), TestSetSerialNumber());
    EXPECT_EQ(shown[IDC_INFO_SOFTWARE], "1.0");
    // The GSM 850 field is the only one that differs between the two tester types: type 0 shows
    // Enabled and type 1 shows Disabled.
    EXPECT_EQ(shown[IDC_INFO_GSM850], c.gsm850);
    EXPECT_EQ(shown[IDC_INFO_GSM900], "Enabled");
    EXPECT_EQ(shown[IDC_INFO_GSM1800], "Enabled");
    EXPECT_EQ(shown[IDC_INFO_GSM1900], "Enabled");
    // The window is released before the test set is closed, so the next case starts with a fresh
    // window and a fresh session.
    dlg.reset();
    CloseTestSet();
  }
  cfg::TesterType = saved_tester;
}

TEST_F(ServiceWindows, HeadTemperatureWarningIsABoxOnTheWindowThread) {
  auto dlg = StartWindow();
  std::thread::id shown_on;
  // The answerer records the thread on which the box is actually shown and answers it at once.
  ui_.SetBoxAnswerer([&](const kui::BoxRecord&) {
    shown_on = std::this_thread::get_id();
    return kIdOk;
  });
  const std::thread::id gui = std::this_thread::get_id();
  // The warning is raised from a worker thread; the thread-id check below shows it was shown on
  // the window thread.
  OnWorker([] { ShowHeadTemperatureWarning(nullptr, "Test Head temperature above 70 C"); });
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.last_box().caption, "Warning");
  EXPECT_EQ(ui_.last_box().text, "Test Head temperature above 70 C");
  // The 0xF0 mask keeps only the icon bits of the flags, as in Windows message-box flags, so
  // button bits cannot affect the comparison.
  EXPECT_EQ(ui_.last_box().flags & 0xF0u, static_cast<unsigned>(kMbIconStop));
  EXPECT_EQ(shown_on, gui);
}

}  // namespace
}  // namespace kestrova
