// kmorv-run: runs a script file without a window.
//
//   kmorv-run FILE [ARG...]
//
// The file's top-level forms are evaluated in order (%1, %2, ... are the
// ARGs); output goes to standard output, fatal messages to standard error.
// The exit code is EXIT's, 255 after a fatal error or a file that does not
// compile, else 0.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runner.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: kmorv-run FILE [ARG...]\n", stderr);
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "kmorv-run: cannot open %s: %s\n", argv[1], std::strerror(errno));
    return 255;
  }
  std::ostringstream bytes;
  bytes << file.rdbuf();
  const std::string text = bytes.str();

  kmorv::ScriptRun run;
  run.text = text;
  run.name = argv[1];
  run.args.assign(argv + 2, argv + argc);
  return kmorv::RunScript(run) & 0xFF;
}
