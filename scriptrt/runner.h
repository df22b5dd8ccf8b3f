// The headless runner behind kmorv-run: compiles a script text and evaluates
// its top-level forms in order, printing through a standard-output console.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "language/runtime.h"

namespace kmorv {

struct ScriptRun {
  std::string_view text;
  std::string name;                // the script's name in compile errors
  std::vector<std::string> args;   // %1, %2, ...
  std::FILE* out = stdout;         // the console
  std::FILE* in = stdin;           // console keys
  std::FILE* err = stderr;         // fatal messages and compile errors
  std::string call;                // run by name after the forms ("--call")
  LibraryOpen open_library;        // empty: the engine's DbOpen(name, 1)
  Pump* pump = nullptr;            // empty: the headless pump
  ScriptWindows* windows = nullptr;  // empty: no dialogs, menus or boxes
  size_t pool_blocks = kPoolBlockLimit;  // the run's pool blocks
};

// Sets the interrupt request of the script that RunScript is running, as
// the Interrupt button does; safe from a signal handler.
void InterruptRunningScript();

// The exit code: EXIT's code, -1 after a fatal error or a text that does not
// compile, else 0.
int RunScript(const ScriptRun& run);

}  // namespace kmorv
