// kmorv's driver: from the parsed command line to the exit code. Window mode
// runs the named function once; server mode listens for telnet clients and
// runs the function for each, one session at a time. Every session starts
// from empty tables (a fresh Runtime) and ends at the session point when the
// function returns, calls EXIT, or its client goes away; only a fatal error
// ends the server.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "command_line.h"
#include "language/console.h"

namespace kmorv {

class Pump;
class Runtime;
class ScriptWindows;

// A script menu item the person chose: its function and the title's text.
// Or, with `dialog_event`, an event of a modeless dialog while idle: `name`
// is its handler, which ScriptWindows::ServeIdleEvent runs.
struct ChosenFunction {
  std::string name;
  std::string title;
  bool dialog_event = false;
};

// What the program's main window does for the driver. The driver itself
// stays free of any window system; without a window it runs headless.
class DriverWindow {
 public:
  virtual ~DriverWindow() = default;
  virtual Pump* pump() = 0;
  // The window console's row.
  virtual ConsoleDriver console() = 0;
  // A function starts (window mode: `name` goes into the title; the
  // Interrupt button now reaches `rt`) or has ended.
  virtual void EnterRunning(Runtime& rt, const std::string& name) = 0;
  virtual void EnterIdle() = 0;
  // Server mode's title between and during sessions.
  virtual void ServerTitle(bool running) = 0;
  // Window mode after the run: serves the window until the person quits.
  virtual void WaitForQuit() = 0;
  // Window mode after the run, with script menus and modeless dialogs:
  // serves the window until the person quits (none), chooses a script item
  // that has a function, or acts on a dialog whose handler must run.
  virtual std::optional<ChosenFunction> WaitForChoice() {
    WaitForQuit();
    return std::nullopt;
  }
  // Dialogs, menus and boxes of the runs; none: the commands fail as where
  // no box can be shown.
  virtual ScriptWindows* script_windows() { return nullptr; }
  // The fatal message's box (skipped where nobody can see it).
  virtual void FatalBox(const std::string& message) = 0;
};

struct DriverIo {
  std::FILE* out = stdout;  // the window console's stand-in, headless
  std::FILE* in = stdin;
  std::FILE* err = stderr;  // fatal messages
  // Called once the listener is open, with its port (tests, and the
  // program's one "listening" line).
  void (*listening)(int port) = nullptr;
  DriverWindow* window = nullptr;  // none: headless
};

// `words` are the program's arguments, for the copy that server mode 2
// starts. Returns the process exit code.
int RunKmorv(const CommandLine& cl, const std::vector<std::string>& words, const DriverIo& io);

}  // namespace kmorv
