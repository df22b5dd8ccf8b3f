// kmorv's command line:
//
//   kmorv [--idle-timeout=SECONDS] [-W] [+LIBRARY] [FUNCTION | -FUNCTION[:PORT][:]] [ARG...]
//
// --idle-timeout (ours, before the others) ends a server session in which
// nothing has passed either way for that long, as a lost client does, so that
// one silent client cannot keep the next ones waiting; 0 waits for ever.
// -W (first and exactly so) switches the engine's flush after every write
// off; +LIBRARY names the current script library; a plain name runs in the
// window, "-name" serves telnet clients (port 23 unless one is given), and a
// second colon makes every session run in a fresh copy of the program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kmorv {

// Far above the manager link's own waits (30 s, or the station's setting),
// and long enough for a person at a telnet prompt.
constexpr uint32_t kDefaultIdleLimitMs = 10 * 60 * 1000;

struct CommandLine {
  bool no_flush = false;
  std::string library;         // empty: not given
  bool function_given = false;
  std::string function;        // at most 200 characters
  int server_mode = 0;         // 0 window, 1 server, 2 a fresh copy per session
  int port = -1;               // -1: none given (23)
  std::vector<std::string> args;  // %1, %2, ...
  uint32_t idle_limit_ms = kDefaultIdleLimitMs;  // kplatform::kInfinite: none
  std::string bad_option;      // an option whose value was refused, as given
};

// `words` are the arguments after the program name.
CommandLine ParseCommandLine(const std::vector<std::string>& words);

}  // namespace kmorv
