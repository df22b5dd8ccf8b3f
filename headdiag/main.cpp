// R740Test: the test-head diagnostic program.
//
//   R740Test [--developer]
//   R740Test --run FILE.vmd
//   R740Test --compile FILE.vms
//
// Without a file it shows the program list of the current folder; loading a
// program opens its execution window. --developer also offers the Load Src
// button and the tracing and program-control groups, which are hidden
// otherwise. The windows live in R740Test-windows beside this program,
// which this one becomes (exec, same arguments): a run without a window
// then never loads the window libraries, whose loading and relocation cost
// more than a short script's whole run.
//
// --run and --compile work with no window: the script's Output text goes to standard output,
// Status text to standard error.
//
// --run loads a compiled program file and runs it. The exit status is 0 when
// the program was loaded and run (an ABORT in the script included), 1 to 4
// the loader's result, 5 when a fatal run-time error ended the run.
//
// --compile compiles a source, carrying out its commands (RUN, SAVE, ...) as
// they are read. The exit status is 0 when no error was reported (warnings
// do not count), 1 after a syntax or semantic error, a fatal run-time error
// or a source that cannot be opened.
//
// The operator dialogs answer as cancelled: an edit keeps its value, a list
// gives 0, a message box answers Cancel, else No, else OK.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "compiler.h"
#include "kplatform/module.h"
#include "link_actions.h"
#include "machine.h"
#include "operations.h"
#include "program_file.h"

namespace {

constexpr const char* kWindowsProgram = "R740Test-windows";

// Returns only when the windowed program could not be started.
int ExecWindows(char** argv) {
  const std::string path = kplatform::ProgramDirectory() + "/" + kWindowsProgram;
  execv(path.c_str(), argv);
  std::fprintf(stderr, "R740Test: cannot start %s - %s\n", path.c_str(), std::strerror(errno));
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const bool windows = argc == 1 || (argc == 2 && std::strcmp(argv[1], "--developer") == 0);
  const bool run = argc == 3 && std::strcmp(argv[1], "--run") == 0;
  const bool compile = argc == 3 && std::strcmp(argv[1], "--compile") == 0;
  if (!windows && !run && !compile) {
    std::fputs("usage: R740Test [--developer]\n       R740Test --run FILE.vmd\n"
               "       R740Test --compile FILE.vms\n", stderr);
    return 2;
  }
  if (windows) return ExecWindows(argv);
  headdiag::MarkProgramStart();
  // The head link opens only when a script sets the baud rate.
  headdiag::HeadSession session;
  session.Bind();
  int result;
  if (run) {
    result = headdiag::RunProgramFile(argv[2]);
  } else {
    result = headdiag::CompileSource(argv[2]).errors > 0 ? 1 : 0;
  }
  headdiag::ClearProgram();
  std::fflush(stdout);
  return result;
}
