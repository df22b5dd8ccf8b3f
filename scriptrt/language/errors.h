// The two kinds of error of the run-time, and the non-local transfers back to
// its restart points. A command's failure is ordinary control information (it
// returns 0 with the failure text set); everything here unwinds to the
// run-time's own loop (runtime.h), never through a window system's dispatch.
#pragma once

#include <string>
#include <string_view>

namespace kmorv {

// The fatal-error path: the run-time closes down and ends. A message that
// begins with "$" is an exit with the code after it and shows nothing.
struct FatalExit {
  std::string message;
};

// NEW: restart with all variables, functions and pools discarded, then run
// `function` when it is not empty.
struct RestartNew {
  std::string function;
};

// The end of a telnet session (a lost client, EXIT in plain server mode, a
// client's Ctrl-C with no INTERRUPT function): back to the server's session
// point, which the run-time's loop does not catch.
struct SessionEnded {};

// IJUMP: back to the top-level point, keeping variables and functions.
struct TopLevelJump {};

// The reader's error exit: the record form being read is abandoned; the
// command that started the read catches it.
struct ReaderError {
  std::string why;
};

// The failure text that a command's failure reason becomes: "#0..." reads
// "Requires arguments", "#rest" reads "Faulty Argument Number rest", any
// other text gets one blank after it.
std::string FailureTextFor(std::string_view reason);

// Expands a fatal-error template (the %-codes: %S Syntax Error, %G braces
// round `arg`, %L the reader's line, ...).
std::string ExpandFatalTemplate(std::string_view templ, std::string_view arg, int line);

// Builds the message and unwinds to the run-time's loop.
[[noreturn]] void ThrowFatal(std::string_view templ, std::string_view arg = {}, int line = 0);

}  // namespace kmorv
