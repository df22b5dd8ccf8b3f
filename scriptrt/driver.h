// kmorv's driver: from the parsed command line to the exit code. Window mode
// runs the named function once; server mode listens for telnet clients and
// runs the function for each, one session at a time. Every session starts
// from empty tables (a fresh Runtime) and ends at the session point when the
// function returns, calls EXIT, or its client goes away; only a fatal error
// ends the server.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"

namespace kmorv {

struct DriverIo {
  std::FILE* out = stdout;  // the window console's stand-in, headless
  std::FILE* in = stdin;
  std::FILE* err = stderr;  // fatal messages
  // Called once the listener is open, with its port (tests, and the
  // program's one "listening" line).
  void (*listening)(int port) = nullptr;
};

// `words` are the program's arguments, for the copy that server mode 2
// starts. Returns the process exit code.
int RunKmorv(const CommandLine& cl, const std::vector<std::string>& words, const DriverIo& io);

// The scratch file of the database commands: "xpXXXXXX" made by mkstemp in
// TMP, else the platform's temporary directory, so no other user can plant
// it; nullptr with `*name` set when it cannot be made.
std::FILE* CreateScratchFile(std::string* name);

}  // namespace kmorv
