// R740Test: the test-head diagnostic program.
//
//   R740Test [--developer]
//   R740Test --run FILE.vmd
//   R740Test --compile FILE.vms
//
// Without a file it shows the program list of the current folder; loading a
// program opens its execution window. --developer also offers the Load Src
// button and the tracing and program-control groups, which are hidden
// otherwise.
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
#include <QApplication>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "compiler.h"
#include "link_actions.h"
#include "machine.h"
#include "operations.h"
#include "program_file.h"
#include "ui/execution_dlg.h"
#include "ui/program_list_dlg.h"

namespace {

int RunWindows(int argc, char** argv, bool developer) {
  QApplication app(argc, argv);
  char cwd[4096];
  const std::string folder = getcwd(cwd, sizeof cwd) != nullptr ? cwd : "";
  using headdiag::ui::CExecutionDlg;
  auto open = [developer](CExecutionDlg::Mode mode) {
    return [developer, mode](const std::string& path) {
      CExecutionDlg window(path, mode, developer);
      window.DoModal();
    };
  };
  headdiag::ui::CProgramListDlg list(folder, open(CExecutionDlg::Mode::kRun),
                                     open(CExecutionDlg::Mode::kCompile), developer);
  list.DoModal();
  return 0;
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
  headdiag::MarkProgramStart();
  // The head link opens only when a script sets the baud rate.
  headdiag::HeadSession session;
  session.Bind();
  if (windows) return RunWindows(argc, argv, argc == 2);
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
