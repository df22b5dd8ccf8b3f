// R740Test: the test-head diagnostic program.
//
//   R740Test --run FILE.vmd
//
// Loads a compiled program file and runs it with no window: the script's
// Output text goes to standard output, Status text to standard error. The
// exit status is 0 when the program was loaded and run (an ABORT in the
// script included), 1 to 4 the loader's result, 5 when a fatal run-time
// error ended the run. The windows are not built yet.
#include <cstdio>
#include <cstring>

#include "machine.h"
#include "operations.h"
#include "program_file.h"

int main(int argc, char** argv) {
  if (argc != 3 || std::strcmp(argv[1], "--run") != 0) {
    std::fputs("usage: R740Test --run FILE.vmd\n", stderr);
    return 2;
  }
  headdiag::MarkProgramStart();
  int result = headdiag::RunProgramFile(argv[2]);
  headdiag::ClearProgram();
  std::fflush(stdout);
  return result;
}
