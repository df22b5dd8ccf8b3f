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
#include "graphs/graph_window.h"
#include "program_window.h"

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
  kmorv::ProgramWindow window(cl);
  graph_windows.set_opener(&window.main_window());
  kmorv::DriverIo io;
  io.listening = SayListening;
  io.window = &window;
  const int code = kmorv::RunKmorv(cl, words, io);
  krecdb::DbClose(nullptr);
  return code & 0xFF;
}
