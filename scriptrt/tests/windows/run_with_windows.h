// Runs a script text on the Qt pump with the given window side and returns
// what it printed to standard output and standard error together.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "windows/qt_pump.h"
#include "windows/qt_script_windows.h"
#include "runner.h"

namespace kmorv {

inline std::string RunWith(const std::string& script, QtScriptWindows& windows) {
  QtPump pump;
  char* text = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  ScriptRun run;
  run.text = script;
  run.name = "t.kmv";
  run.out = out;
  run.err = out;
  run.pump = &pump;
  run.windows = &windows;
  RunScript(run);
  std::fclose(out);
  std::string result(text, size);
  std::free(text);
  return result;
}

}  // namespace kmorv
