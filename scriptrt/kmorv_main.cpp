// kmorv: runs one script function, for the local user or, with "-NAME[:PORT]",
// for every telnet client that connects (command_line.h). The main window
// with its Interrupt button and the window console are the program's; the
// driver below them knows no window system. Without a display (the offscreen
// platform) a fatal message only goes to standard error, so an unattended
// server ends instead of waiting on a box nobody sees.
// The engine's header first: Qt's "slots" macro would break its field name.
#include "engine/krecdb.h"

#include <QApplication>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "command_line.h"
#include "driver.h"
#include "errors.h"
#include "graph_window.h"
#include "kui/message_box.h"
#include "qt_pump.h"
#include "qt_script_windows.h"
#include "runtime.h"
#include "win_console.h"
#include "win_main.h"

namespace {

// Standard error carries the fatal messages that a server's operator or a
// test reads; Qt's notes about the offscreen platform stay out of it.
void QtMessages(QtMsgType type, const QMessageLogContext& /*context*/, const QString& text) {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (type < QtCriticalMsg && platform != nullptr && std::string(platform) == "offscreen") return;
  std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

void SayListening(int port) {
  std::printf("kmorv: listening on port %d\n", port);
  std::fflush(stdout);
}

// The main window as the driver sees it.
class ProgramWindow final : public kmorv::DriverWindow {
 public:
  explicit ProgramWindow(const kmorv::CommandLine& cl)
      : cl_(cl), window_([this] { Interrupt(); }), console_(&window_), windows_(&window_) {
    window_.show();
    // Exit or a confirmed close: the run-time ends at its next poll, from
    // its own frame.
    pump_.set_after_drain([this] {
      if (window_.quit_requested()) throw kmorv::FatalExit{"$0"};
    });
  }

  kmorv::Pump* pump() override { return &pump_; }
  kmorv::ConsoleDriver console() override { return console_.Driver(); }
  void EnterRunning(kmorv::Runtime& rt, const std::string& name) override {
    running_ = &rt;
    if (cl_.server_mode == 0) window_.SetWindowTitleFor(QString::fromStdString(name));
    window_.EnterRunning();
  }
  void EnterIdle() override {
    window_.EnterIdle([this] {
      if (running_ != nullptr) running_->ClearInterrupt();
    });
    running_ = nullptr;
    if (cl_.server_mode == 0) window_.SetWindowTitleFor({});
    console_.ResetOutputWindow();
  }
  void ServerTitle(bool running) override {
    window_.SetServerTitle(QString::fromStdString(cl_.function), cl_.port, running);
  }
  void WaitForQuit() override {
    while (!window_.quit_requested()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  std::optional<kmorv::ChosenFunction> WaitForChoice() override {
    while (!window_.quit_requested()) {
      QApplication::processEvents(QEventLoop::WaitForMoreEvents);
      if (std::optional<kmorv::MenuFunction> chosen = windows_.TakeChosenFunction()) {
        // The title shows the item's text while its function runs.
        return kmorv::ChosenFunction{chosen->name, chosen->text};
      }
    }
    return std::nullopt;
  }
  kmorv::ScriptWindows* script_windows() override { return &windows_; }
  void FatalBox(const std::string& message) override {
    if (QGuiApplication::platformName() == "offscreen") return;
    kui::MessageBox(&window_, QString::fromStdString(message), "KMORV");
  }

 private:
  void Interrupt() {
    if (running_ != nullptr) running_->RequestInterrupt();
  }

  const kmorv::CommandLine& cl_;
  kmorv::KmorvMainWindow window_;
  kmorv::WindowConsole console_;
  kmorv::QtScriptWindows windows_;
  kmorv::QtPump pump_;
  kmorv::Runtime* running_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> words(argv + 1, argv + argc);
  const kmorv::CommandLine cl = kmorv::ParseCommandLine(words);
  // A server on a machine without a display still runs, windowless.
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr &&
      std::getenv("QT_QPA_PLATFORM") == nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  qInstallMessageHandler(QtMessages);
  QApplication app(argc, argv);
  krecdb::DbInit();
  kmorv::QtGraphWindows graph_windows;
  ProgramWindow window(cl);
  kmorv::DriverIo io;
  io.listening = SayListening;
  io.window = &window;
  const int code = kmorv::RunKmorv(cl, words, io);
  krecdb::DbClose(nullptr);
  return code & 0xFF;
}
