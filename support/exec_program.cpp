// Starting another program for a script (SYSTEM, the server restart) and
// optionally waiting for its exit code.
//
// The command line is split into words by the rules Windows programs read
// their command line with and started directly, never through a shell: ';',
// quotes and "$(...)" in a script's text stay bytes of the arguments. Win32s
// started programs through a 16-bit companion and a wait procedure of the
// caller; that path is not built, so the wait-procedure name only says
// whether to wait.
#include <memory>
#include <string>
#include <vector>

#include "kplatform/clock.h"
#include "kplatform/command_line.h"
#include "kplatform/process.h"
#include "kplatform/sync.h"
#include "tolvex32.h"

namespace {

constexpr int kFailed = -1;

int Exec(const char* command_line, bool wait) {
  if (command_line == nullptr || *command_line == '\0') return kFailed;
  const std::vector<std::string> argv = kplatform::SplitCommandLine(command_line);
  if (argv.empty()) return kFailed;
  std::unique_ptr<kplatform::Process> process = kplatform::Process::Start(argv);
  if (process == nullptr) return kFailed;
  // Without a wait the handle is dropped here; the program runs on and is
  // reaped in the background when it ends.
  if (!wait) return 0;
  if (process->Wait(kplatform::kInfinite) != kplatform::kWaitObject0) return kFailed;
  return process->ExitCode().value_or(kFailed);
}

}  // namespace

extern "C" int ExecWindowsProgram(void* window, void* module, const char* command_line,
                                  int show_command, const char* wait_procedure) {
  // A window, module and show command mean nothing to a Linux program.
  (void)window;
  (void)module;
  (void)show_command;
  try {
    return Exec(command_line, wait_procedure != nullptr);
  } catch (...) {
    return kFailed;
  }
}
