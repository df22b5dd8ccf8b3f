// kmorv's main window as the driver sees it (driver.h): the window with its
// Interrupt button, the window console, the script windows and the Qt pump.
// While idle it serves the window until the person quits, chooses a script
// menu item, or acts on a modeless script dialog whose handler must run.
#pragma once

#include <optional>
#include <string>

#include "command_line.h"
#include "driver.h"
#include "windows/qt_pump.h"
#include "windows/qt_script_windows.h"
#include "windows/win_console.h"
#include "windows/win_main.h"

namespace kmorv {

class ProgramWindow final : public DriverWindow {
 public:
  explicit ProgramWindow(const CommandLine& cl);

  Pump* pump() override { return &pump_; }
  ConsoleDriver console() override { return console_.Driver(); }
  void EnterRunning(Runtime& rt, const std::string& name) override;
  void EnterIdle() override;
  void ServerTitle(bool running) override;
  void WaitForQuit() override;
  std::optional<ChosenFunction> WaitForChoice() override;
  ScriptWindows* script_windows() override { return &windows_; }
  void FatalBox(const std::string& message) override;

  KmorvMainWindow& main_window() { return window_; }
  QtScriptWindows& windows() { return windows_; }

 private:
  std::optional<ChosenFunction> TakeChoice();

  const CommandLine& cl_;
  KmorvMainWindow window_;
  WindowConsole console_;
  QtScriptWindows windows_;
  QtPump pump_;
  Runtime* running_ = nullptr;
};

}  // namespace kmorv
