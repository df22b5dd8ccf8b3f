// The window front end of kdbm as far as a command line needs it.
//
// Without a display the program runs on Qt's offscreen platform and boxes
// go to standard error (questions answered No), so a command line never
// waits on a box nobody sees.
#include "window.h"

// Before Qt: its "slots" macro would rename the engine's slot table.
#include "kdbm.h"

#include <QApplication>
#include <QFontDatabase>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTimer>
#include <cstdlib>
#include <string>
#include <vector>

#include "kplatform/clock.h"
#include "kui/message_box.h"

namespace kdbm {
namespace {

bool HasDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform != nullptr && *platform != '\0') return true;
  return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

// Boxes and pane text of a window on a screen.
class WindowHost final : public OutputHost {
 public:
  WindowHost(QMainWindow* window, QPlainTextEdit* pane) : window_(window), pane_(pane) {}

  bool Box(BoxKind kind, const std::string& caption, const std::string& text) override {
    std::string shown = text;
    for (char& c : shown) {
      if (c == '\n') c = ' ';
    }
    unsigned flags = kui::MB_OK | kui::MB_ICONWARNING;
    if (kind == BoxKind::kMessage) flags = kui::MB_OK | kui::MB_ICONINFORMATION;
    if (kind == BoxKind::kQuestion) flags = kui::MB_YESNO | kui::MB_ICONQUESTION;
    const int answer = kui::MessageBox(window_, QString::fromStdString(shown),
                                       QString::fromStdString(caption), flags);
    return answer == kui::IDYES;
  }

  void Pane(const std::string& text) override {
    pane_->moveCursor(QTextCursor::End);
    pane_->insertPlainText(QString::fromLocal8Bit(text.data(), qsizetype(text.size())));
    pane_->ensureCursorVisible();
  }

 private:
  QMainWindow* window_;
  QPlainTextEdit* pane_;
};

// The engine waits between lock attempts through the clock seam.
void SleepSeconds(int seconds) {
  if (seconds > 0) kplatform::SleepMs(uint32_t(seconds) * 1000u);
}

}  // namespace

int RunProgram(int argc, char** argv) {
  const bool display = HasDisplay();
  if (!display) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  krecdb::SetWaitSecondsHook(SleepSeconds);

  QMainWindow window;
  window.setWindowTitle("KDBM");
  auto* pane = new QPlainTextEdit(&window);
  pane->setReadOnly(true);
  pane->setObjectName("log_pane");
  pane->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  window.setCentralWidget(pane);
  WindowHost window_host(&window, pane);
  // Offscreen, nobody sees a box: they go to standard error.
  ConsoleHost console_host;
  const bool headless = QGuiApplication::platformName() == "offscreen";
  SetOutputHost(headless ? static_cast<OutputHost*>(&console_host) : &window_host);

  std::vector<std::string> args(argv + 1, argv + argc);
  std::vector<std::string> names;
  int status = 0;
  if (ParseCommandLine(args, &names) != 0) {
    status = 1;
  } else if (Manager().command != 0) {
    // The command runs once the window exists and the loop is turning.
    QTimer::singleShot(0, &window, [&] {
      if (!headless) window.show();
      status = RunCommand(names);
      QApplication::quit();
    });
    app.exec();
  } else if (!headless) {
    window.show();
    app.exec();
  }
  SetOutputHost(nullptr);
  CloseLogFile();
  return status;
}

}  // namespace kdbm
