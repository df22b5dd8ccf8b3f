// R740Test-windows: the windows of R740Test (the program list and the
// execution window), which R740Test becomes when it is started without a
// file: "R740Test [--developer]". Started directly it works the same.
#include <QApplication>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "link_actions.h"
#include "machine.h"
#include "operations.h"
#include "ui/execution_dlg.h"
#include "ui/program_list_dlg.h"

int main(int argc, char** argv) {
  const bool developer = argc == 2 && std::strcmp(argv[1], "--developer") == 0;
  if (argc > 2 || (argc == 2 && !developer)) {
    std::fputs("usage: R740Test [--developer]\n", stderr);
    return 2;
  }
  headdiag::MarkProgramStart();
  // The head link opens only when a script sets the baud rate.
  headdiag::HeadSession session;
  session.Bind();
  QApplication app(argc, argv);
  char cwd[4096];
  const std::string folder = getcwd(cwd, sizeof cwd) != nullptr ? cwd : "";
  using headdiag::ui::CExecutionDlg;
  // The execution window opens over the list and in front of it.
  QWidget* opener = nullptr;
  auto open = [developer, &opener](CExecutionDlg::Mode mode) {
    return [developer, mode, &opener](const std::string& path) {
      CExecutionDlg window(path, mode, developer, opener);
      window.DoModal();
    };
  };
  headdiag::ui::CProgramListDlg list(folder, open(CExecutionDlg::Mode::kRun),
                                     open(CExecutionDlg::Mode::kCompile), developer);
  opener = &list;
  list.DoModal();
  return 0;
}
