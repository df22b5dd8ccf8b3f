// kdbm as a program: the window, then the command line; with a command the
// program runs it and ends, otherwise it waits for menu commands.
//
// A command line writes its listing to standard output and its other texts
// to standard error, with or without a display. Without a display the
// program runs on Qt's offscreen platform and questions are answered No,
// so a command line never waits on a box nobody sees.
#include "window.h"

// Before Qt: its "slots" macro would rename the engine's slot table.
#include "kdbm.h"

#include <QApplication>
#include <cstdlib>
#include <string>
#include <vector>

#include "kui/window_fit.h"
#include "main_window.h"
#include "tolvex32.h"

namespace kdbm {
namespace {

bool HasDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform != nullptr && *platform != '\0') return true;
  return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

}  // namespace

int RunProgram(int argc, char** argv) {
  if (!HasDisplay()) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  // The 3D look is Windows only; the result does not matter.
  Enable3D(nullptr);

  int status = 0;
  {
    KdbmWindow window;
    // Offscreen, nobody sees a box: questions are answered No.
    const bool headless = QGuiApplication::platformName() == "offscreen";
    // The command line's texts go where a shell reads them, display or not.
    window.UseCommandLineOutput(!headless);

    std::vector<std::string> args(argv + 1, argv + argc);
    bool has_command = false;
    const int result = window.RunCommandLine(args, !headless, &has_command);
    if (result != 0) {
      status = 1;
    } else if (!has_command && !headless) {
      window.UseWindowOutput();
      kui::ShowInFront(&window);
      app.exec();
    }
  }
  Disable3D(nullptr);
  CloseLogFile();
  return status;
}

}  // namespace kdbm
