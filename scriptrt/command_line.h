// kmorv's command line:
//
//   kmorv [-W] [+LIBRARY] [FUNCTION | -FUNCTION[:PORT][:]] [ARG...]
//
// -W (first and exactly so) switches the engine's flush after every write
// off; +LIBRARY names the current script library; a plain name runs in the
// window, "-name" serves telnet clients (port 23 unless one is given), and a
// second colon makes every session run in a fresh copy of the program.
#pragma once

#include <string>
#include <vector>

namespace kmorv {

struct CommandLine {
  bool no_flush = false;
  std::string library;         // empty: not given
  bool function_given = false;
  std::string function;        // at most 200 characters
  int server_mode = 0;         // 0 window, 1 server, 2 a fresh copy per session
  int port = -1;               // -1: none given (23)
  std::vector<std::string> args;  // %1, %2, ...
};

// `words` are the arguments after the program name.
CommandLine ParseCommandLine(const std::vector<std::string>& words);

}  // namespace kmorv
