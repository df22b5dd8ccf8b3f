// kmorv-run: runs a script file without a window.
//
//   kmorv-run FILE [ARG...]
//   kmorv-run --call NAME FILE [ARG...]
//
// The file's top-level forms are evaluated in order (%1, %2, ... are the
// ARGs); output goes to standard output, fatal messages to standard error.
// With --call, NAME is then run by name as kmorv's driver runs the function
// of its command line (%F is 1; a function that no library holds or that
// fails ends with "Library/Function missing"); functions that the file does
// not define load from the libraries of KDBASE. Ctrl-C is the Interrupt
// button. The exit code is EXIT's, 255 after a fatal error or a file that
// does not compile, else 0.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/krecdb.h"
#include "runner.h"

namespace {

void OnInterrupt(int /*signal*/) { kmorv::InterruptRunningScript(); }

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  std::string call;
  if (argc > 2 && std::strcmp(argv[1], "--call") == 0) {
    call = argv[2];
    first = 3;
  }
  if (argc <= first) {
    std::fputs("usage: kmorv-run [--call NAME] FILE [ARG...]\n", stderr);
    return 2;
  }
  std::ifstream file(argv[first], std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "kmorv-run: cannot open %s: %s\n", argv[first], std::strerror(errno));
    return 255;
  }
  std::ostringstream bytes;
  bytes << file.rdbuf();
  const std::string text = bytes.str();

  krecdb::DbInit();
  std::signal(SIGINT, OnInterrupt);
  kmorv::ScriptRun run;
  run.text = text;
  run.name = argv[first];
  run.call = call;
  run.args.assign(argv + first + 1, argv + argc);
  const int code = kmorv::RunScript(run);
  krecdb::DbClose(nullptr);
  return code & 0xFF;
}
