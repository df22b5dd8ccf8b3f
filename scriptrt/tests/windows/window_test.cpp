// The window console, the main window and the Qt pump under the offscreen
// platform. Keys and entries reach the waits through timers that fire while
// the wait serves the event queue, as a person typing would.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "kui/test_mode.h"
#include "kui/testkit/layout_check.h"
#include "kui/testkit/other_programs.h"
#include "kui/win_ids.h"
#include "ktest/temp_dir.h"
#include "windows/qt_pump.h"
#include "program_window.h"
#include "runner.h"
#include "windows/win_console.h"
#include "windows/win_main.h"

namespace kmorv {
namespace {

// Returns the first visible top-level widget with that object name, or nullptr. A hidden window
// with the same name does not count.
QWidget* TopLevel(const char* name) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == name && w->isVisible()) return w;
  }
  return nullptr;
}

// Runs `act` on the named window as soon as it shows (polled by a timer
// while the code under test waits); gives up after a bound.
void WhenShown(const char* name, std::function<void(QWidget*)> act, int tries = 500) {
  // Polls every 10 ms, but only while the code under test serves the event queue. It runs `act` at
  // most once and gives up after about 501 polls.
  QTimer::singleShot(10, [name, act = std::move(act), tries]() mutable {
    if (QWidget* w = TopLevel(name)) return act(w);
    if (tries > 0) WhenShown(name, std::move(act), tries - 1);
  });
}

std::string PaneText(const WindowConsole& console, int number) {
  QPlainTextEdit* pane = console.Pane(number);
  return pane == nullptr ? "<none>" : pane->toPlainText().toStdString();
}

TEST(WindowConsole, MarkupReachesTheOutputWindows) {
  ktest::TempDir dir;
  // The file's form feed and its byte 255 are used by the cases below: the first turns into a line
  // break, and the second ends the copy, so "not shown" never appears.
  const std::string file = dir.Write("inc.txt", "one\ftwo\xffnot shown");
  struct Case {
    const char* why;
    std::string text;
    std::string window0;
    std::string window3;
  };
  const Case kCases[] = {
      {"a line feed makes two lines; CR and BEL leave nothing", "a\r\nb\a", "a\nb", "<none>"},
      {"@3> selects window 3", "x@3>y", "x", "y"},
      {"@> selects window 0 and @0< changes nothing", "@3>y@>x@0<z", "xz", "y"},
      {"@@ is one @, other markup disappears", "@@ @5;9^q", "@ q", "<none>"},
      {"a text ending after @", "ab@", "ab", "<none>"},
      {"a file name without its bracket", "a@[" + file, "a", "<none>"},
      {"eight semicolons end the text", "a@1;2;3;4;5;6;7;8;xb", "a", "<none>"},
      {"a file copied in, form feed as line feed, 255 ends it", "<@[" + file + "]>", "<one\ntwo>", "<none>"},
      {"a missing file adds nothing", "<@[" + dir.path() + "/nosuch]>", "<>", "<none>"},
  };
  // A fresh console per case means a window or a selection left by one case cannot reach the next.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    WindowConsole console;
    console.PutText(c.text.c_str());
    EXPECT_EQ(PaneText(console, 0), c.window0);
    EXPECT_EQ(PaneText(console, 3), c.window3);
  }
}

TEST(WindowConsole, WindowsAreTitledAndComeBackAfterClosing) {
  WindowConsole console;
  console.PutText("zero@7>seven");
  ASSERT_NE(console.Frame(7), nullptr);
  EXPECT_EQ(console.Frame(0)->windowTitle(), "Kestrova-Manager Output Window");
  EXPECT_EQ(console.Frame(7)->windowTitle(), "Kestrova-Manager Output Window [7]");
  // The window's own Close command.
  QList<QAction*> items = console.Frame(7)->menuBar()->actions().front()->menu()->actions();
  // The last item of the frame's first menu is the window's own Close command.
  items.back()->trigger();
  QApplication::processEvents();
  // The deletion that follows the close is posted as a deferred event. Running it here is what
  // lets Frame(7) read nullptr.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(console.Frame(7), nullptr);
  // The text has no selector yet lands in a new window 7, so the selection made by "@7>" outlived
  // the window's closing.
  console.PutText("again");
  ASSERT_NE(console.Frame(7), nullptr);
  EXPECT_EQ(console.Frame(7)->windowTitle(), "Kestrova-Manager Output Window [7]");
  EXPECT_EQ(PaneText(console, 7), "again");
  console.PutText("@7<");
  EXPECT_EQ(console.Frame(7), nullptr);
  // Pane 7 passes if it is either gone or hidden.
  console.PutText("@1*");
  EXPECT_FALSE(console.Pane(7) != nullptr && console.Pane(7)->isVisible());
  // After the reset, window 0 is current again and still keeps "zero".
  console.ResetOutputWindow();
  console.PutText("!");
  EXPECT_EQ(PaneText(console, 0), "zero!");
}

// "*" and "C" act on the window as it is: text still pending is not there yet.
TEST(WindowConsole, StarMarkupHidesAndShowsTheTextAndCClearsIt) {
  WindowConsole console;
  console.PutText("x");
  console.PutText("@1*");
  EXPECT_FALSE(console.Pane(0)->isVisible());
  console.PutText("@0*");
  EXPECT_TRUE(console.Pane(0)->isVisible());
  // The clear empties the pane first and "new" is written after it.
  console.PutText("@Cnew");
  EXPECT_EQ(PaneText(console, 0), "new");
  console.PutText("more@C");
  EXPECT_EQ(PaneText(console, 0), "more");  // the clear came before the flush
}

TEST(WindowConsole, LineBoxHandsOutItsLineThenEnter) {
  struct Case {
    const char* why;
    QString typed;
    std::vector<int> keys;
  };
  const Case kCases[] = {
      {"an empty entry is Enter at once", "", {128}},
      {"abc", "abc", {'a', 'b', 'c', 128}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    WindowConsole console;
    bool escaped_box_stayed = false;
    // The timer answers a single box. The later keys of a case therefore come from the line the
    // box kept, handed out one per call and ending with 128, which is Enter.
    WhenShown("kmorv_line_box", [&](QWidget* box) {
      QTest::keyClick(box, Qt::Key_Escape);  // only OK ends the box
      escaped_box_stayed = box->isVisible();
      // The line box's edit and OK button are found by the object names "201" and "IDOK".
      box->findChild<QLineEdit*>("201")->setText(c.typed);
      box->findChild<QPushButton*>("IDOK")->click();
    });
    std::vector<int> keys;
    for (size_t i = 0; i < c.keys.size(); ++i) keys.push_back(console.ReadLineBoxKey());
    EXPECT_EQ(keys, c.keys);
    EXPECT_TRUE(escaped_box_stayed);
  }
}

// A script waiting for a line still lets the person press Interrupt.
TEST(WindowConsole, TheLineBoxLeavesTheMainWindowsControlsInSight) {
  KmorvMainWindow main({});
  // Placing the main window at the top left is where a box opened over it would most likely cover
  // its controls.
  main.move(QGuiApplication::primaryScreen()->availableGeometry().topLeft());
  main.show();
  WindowConsole console(&main);
  // The placeholder makes the final check fail if the box never showed.
  std::vector<std::string> hidden{"<box not shown>"};
  WhenShown("kmorv_line_box", [&](QWidget* box) {
    hidden = kui::testing::HiddenOpenerControls(box, &main);
    box->findChild<QPushButton*>("IDOK")->click();
  });
  EXPECT_EQ(console.ReadLineBoxKey(), 128);
  EXPECT_THAT(hidden, ::testing::IsEmpty());
}

TEST(WindowConsole, KeyPopupDecodesTypedKeys) {
  struct Case {
    const char* why;
    Qt::Key key;
    int code;
  };
  const Case kCases[] = {
      {"a letter", Qt::Key_A, 'a'},
      {"Enter", Qt::Key_Return, 128},
      {"DEL as backspace", Qt::Key_Delete, 8},
      {"backspace", Qt::Key_Backspace, 8},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    WindowConsole console;
    WhenShown("kmorv_key_popup", [&](QWidget* popup) {
      EXPECT_EQ(popup->windowTitle(), "Press a key");
      QTest::keyClick(popup, c.key);
    });
    // ReadKey returns the code for the typed key, and the popup is gone once it returns.
    EXPECT_EQ(console.ReadKey(), c.code);
    EXPECT_EQ(TopLevel("kmorv_key_popup"), nullptr);
  }
  WindowConsole console;
  WhenShown("kmorv_key_popup", [](QWidget* popup) { popup->close(); });
  // Closing the popup without a key makes PressKeyPopup return 0.
  EXPECT_EQ(console.PressKeyPopup('?'), 0);
  WhenShown("kmorv_key_popup", [](QWidget* popup) { QTest::keyClick(popup, Qt::Key_B); });
  // Here the person presses B while the call was given 'x', and the result is -1.
  EXPECT_EQ(console.PressKeyPopup('x'), -1);
}

TEST(MainWindow, RunningAndIdleStates) {
  int interrupts = 0;
  KmorvMainWindow window([&interrupts] { ++interrupts; });
  window.show();
  // Equal minimum and maximum heights keep the window's height fixed.
  EXPECT_EQ(window.minimumHeight(), window.maximumHeight());
  EXPECT_FALSE(window.interrupt_button()->isEnabled());
  window.EnterRunning();
  EXPECT_TRUE(window.interrupt_button()->isEnabled());
  for (QAction* menu : window.menuBar()->actions()) EXPECT_FALSE(menu->isEnabled());
  window.interrupt_button()->click();
  EXPECT_EQ(interrupts, 1);
  bool cleared = false;
  // EnterIdle calls its callback before it returns, since `cleared` is checked right after.
  window.EnterIdle([&cleared] { cleared = true; });
  EXPECT_TRUE(cleared);
  EXPECT_FALSE(window.interrupt_button()->isEnabled());
  for (QAction* menu : window.menuBar()->actions()) EXPECT_TRUE(menu->isEnabled());
}

// The height is fixed, so it must hold the whole bar: the Interrupt button
// and the bar's margins below it, not a strip of a few pixels.
TEST(MainWindow, TheFixedHeightHoldsTheWholeBar) {
  KmorvMainWindow window({});
  window.show();
  // Sizes are read only after the window is exposed, once layout has set the bar's and the
  // button's geometry.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QWidget* bar = window.centralWidget();
  ASSERT_NE(bar, nullptr);
  EXPECT_GE(bar->height(), bar->sizeHint().height());
  const QPushButton* button = window.interrupt_button();
  EXPECT_GE(button->height(), button->sizeHint().height());
  EXPECT_TRUE(bar->rect().contains(button->geometry()));
}

// ux-3: the manager's window (README step 2) opened over the station's menu
// bar, at the top left of the screen; it goes there only when no other
// program's title or menu is in the way.
TEST(MainWindow, UX3_OpensClearOfOtherProgramsMenus) {
  // The same check runs twice: once with no other program on the screen and once with the
  // station's title and menu area taken.
  for (const std::vector<QRect>& heads :
       {std::vector<QRect>{}, std::vector<QRect>{kui::testing::StationHead()}}) {
    SCOPED_TRACE(heads.empty() ? "alone on the screen" : "the station up");
    kui::testing::OtherPrograms others(heads);
    const CommandLine cl = ParseCommandLine({"-manager:2323"});
    // Building ProgramWindow from the command line shows the main window, with no further call
    // needed.
    ProgramWindow program(cl);
    const KmorvMainWindow& window = program.main_window();
    EXPECT_TRUE(window.isVisible());
    EXPECT_THAT(kui::testing::FirstWindowProblems(window, heads), ::testing::IsEmpty());
  }
}

TEST(MainWindow, Titles) {
  KmorvMainWindow window({});
  struct Case {
    const char* why;
    std::function<void()> set;
    QString title;
  };
  const Case kCases[] = {
      {"idle", [&] { window.SetWindowTitleFor(""); }, "Kestrova-Manager Run-time"},
      {"running, & removed", [&] { window.SetWindowTitleFor("&Report"); }, "Kestrova-Manager Run-time - Report"},
      {"server idle", [&] { window.SetServerTitle("srv", 2323, false); }, "Kestrova-Manager server - srv [2323] - IDLE"},
      {"server running, no port", [&] { window.SetServerTitle("srv", -1, true); },
       "Kestrova-Manager server - srv - RUNNING"},
  };
  // All the cases act on one window in order, and each setter replaces the whole title.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    c.set();
    EXPECT_EQ(window.windowTitle(), c.title);
  }
}

TEST(MainWindow, ClosingWhileRunningAsksFirst) {
  struct Case {
    const char* why;
    bool running;
    int answer;
    size_t boxes;
    bool quits;
  };
  const Case kCases[] = {
      {"idle closes at once", false, kui::IDYES, 0, true},
      {"running, No keeps it", true, kui::IDNO, 1, false},
      {"running, Yes closes", true, kui::IDYES, 1, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // The scripted UI records every message box and answers it with the queued answer instead of
    // waiting for a person.
    kui::ScriptedUi ui;
    ui.AnswerBoxes({c.answer});
    KmorvMainWindow window({});
    window.show();
    if (c.running) window.EnterRunning();
    window.close();
    EXPECT_EQ(ui.boxes().size(), c.boxes);
    if (c.boxes > 0) {
      EXPECT_EQ(ui.last_box().caption, "KMORV exit");
      // The box asks Yes or No with a warning icon, and No is the default button.
      EXPECT_EQ(ui.last_box().flags, kui::MB_YESNO | kui::MB_ICONWARNING | kui::MB_DEFBUTTON2);
    }
    EXPECT_EQ(window.quit_requested(), c.quits);
  }
}

TEST(MainWindow, AboutBox) {
  kui::ScriptedUi ui;
  KmorvMainWindow window({});
  window.ShowAbout();
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.last_box().caption, "About KMORV");
  EXPECT_EQ(ui.last_box().text, "Kestrova-Manager (run-time) Version 2.6");
}

// Real time, bounded: the tick is short.
TEST(QtPump, TickWaitsForItsTimerAndDrainRunsQueuedWork) {
  QtPump pump;
  const auto start = std::chrono::steady_clock::now();
  // WaitForTick(30) must not return before 30 ms of steady-clock time have passed.
  pump.WaitForTick(30);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
  bool ran = false, after = false;
  pump.set_after_drain([&after] { after = true; });
  // The queued call runs only when events are processed. Drain must both run it and then call the
  // after-drain callback.
  QMetaObject::invokeMethod(qApp, [&ran] { ran = true; }, Qt::QueuedConnection);
  pump.Drain();
  EXPECT_TRUE(ran);
  EXPECT_TRUE(after);
}

// The button's handler only records; the pump of the sleeping script takes
// the request from the run-time's own frame and ends the run there.
TEST(QtPump, TheInterruptButtonEndsARunningScript) {
  KmorvMainWindow window([] { InterruptRunningScript(); });
  window.show();
  window.EnterRunning();
  QtPump pump;
  // The click comes 20 ms later, while the script is looping in SLEEP and its pump serves the
  // event queue.
  QTimer::singleShot(20, window.interrupt_button(), &QPushButton::click);
  char* err_text = nullptr;
  size_t err_size = 0;
  std::FILE* err = open_memstream(&err_text, &err_size);
  ScriptRun run;
  run.text = "(PRINT \"start\") (WHILE 1 (SLEEP -5)) (PRINT \"never\")";
  run.name = "t.kmv";
  run.out = err;
  run.err = err;
  run.pump = &pump;
  const int code = RunScript(run);
  std::fclose(err);
  EXPECT_EQ(code, -1);
  // The run ends with -1 and the abort text, so "never" is never printed.
  EXPECT_EQ(std::string(err_text, err_size), "startABORTED BY USER\n");
  std::free(err_text);
}

// A loopback listener that never accepts: the kernel completes connections
// to it, and they stay silent.
class SilentListener {
 public:
  // Binding to loopback with port 0 lets the kernel pick a free port, which getsockname then reads
  // back. If any step fails, port_ stays 0, and the test asserts against that. The backlog of 5
  // lets the kernel complete connections that nobody accepts.
  SilentListener() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) == 0 && listen(fd_, 5) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
      port_ = ntohs(addr.sin_port);
    }
  }
  ~SilentListener() { ::close(fd_); }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Socket waits serve the window while they last: Interrupt ends each one
// from the run-time's frame, as it ends SLEEP. Before, they blocked in
// poll() with the window dead and the button unheard.
TEST(QtPump, Issue50_InterruptEndsSocketWaits) {
  SilentListener silent;
  ASSERT_NE(silent.port(), 0);
  // A port nobody listens on, for the script's own listener.
  int free_port = 0;
  {
    // The probe is closed at the end of this scope, so its port was free at that moment, and the
    // script's own listener can then take it.
    SilentListener probe;
    free_port = probe.port();
  }
  const std::string port = std::to_string(silent.port());
  // Connects the script to the silent listener, which never answers, so the SINPUT cases after it
  // wait for input.
  const std::string string_mode = "(SFILE \"127.0.0.1\" \"" + port + "\")";
  struct Case {
    const char* what;
    std::string script;
  };
  const std::vector<Case> cases = {
      {"SINPUT waiting for a line", string_mode + " (PRINT \"start\") (SINPUT)"},
      {"SINPUT with waiting on", string_mode + " (PRINT \"start\") (SINPUT \"x\" 1)"},
      {"SFILE waiting for the service's answer byte", "(PRINT \"start\") (SFILE \"127.0.0.1\" 7 " + port + ")"},
      {"a server waiting for its client", "(SFILE " + std::to_string(free_port) + ") (PRINT \"start\") (SFILE 0)"},
  };
  // Every wait gets a fresh main window and pump, and the click comes after 50 ms. Each case must
  // end with -1 and the same abort text, without printing "never".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KmorvMainWindow window([] { InterruptRunningScript(); });
    window.show();
    window.EnterRunning();
    QtPump pump;
    QTimer::singleShot(50, window.interrupt_button(), &QPushButton::click);
    char* err_text = nullptr;
    size_t err_size = 0;
    std::FILE* err = open_memstream(&err_text, &err_size);
    const std::string text = c.script + " (PRINT \"never\")";
    ScriptRun run;
    run.text = text;
    run.name = "t.kmv";
    run.out = err;
    run.err = err;
    run.pump = &pump;
    const int code = RunScript(run);
    std::fclose(err);
    EXPECT_EQ(code, -1);
    EXPECT_EQ(std::string(err_text, err_size), "startABORTED BY USER\n");
    std::free(err_text);
  }
}

}  // namespace
}  // namespace kmorv
