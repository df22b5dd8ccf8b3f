// Starting other programs and waiting for them (CreateProcess,
// WaitForSingleObject on the process, GetExitCodeProcess, TerminateProcess).
//
// A program is started from an argument vector with posix_spawn: no shell
// ever sees the arguments, so blanks, quotes and ';' in them are just bytes.
// Splitting a Windows command line into words is the caller's business.
// Standard input and output, the environment and the descriptors not marked
// close-on-exec are inherited; signal mask and handlers start clean.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kplatform/export.h"

namespace kplatform {

class Event;

enum class ProcessError {
  kOk = 0,
  kBadArgument,   // empty argument vector, or a NUL byte inside an argument
  kNotFound,      // no such program (or not on PATH)
  kAccessDenied,  // exists but may not be run
  kBadDirectory,  // the working directory is not a directory
  kFailed,        // anything else (not an executable, out of resources)
};

struct ProcessOptions {
  // Empty: the caller's current directory.
  std::string working_directory;
};

class KP_API Process {
 public:
  // CreateProcess: argv[0] is the program; without a '/' it is looked for on
  // PATH, with one it is taken relative to the caller's current directory
  // (also when a working directory is given, as CreateProcess does). nullptr
  // on failure, with `error` and a readable `message`.
  static std::unique_ptr<Process> Start(const std::vector<std::string>& argv,
                                        const ProcessOptions& options = {},
                                        ProcessError* error = nullptr,
                                        std::string* message = nullptr);
  // CloseHandle: the program goes on running; it is reaped in the
  // background when it ends, so no zombie is left behind.
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }

  // WaitForSingleObject on the process: kWaitObject0 once it has ended,
  // kWaitTimeout, kWaitFailed when its state cannot be learnt. The end of a
  // program is outside the process, so this waits in real time for what the
  // clock seam says is left of `ms`; kInfinite waits without limit.
  int Wait(uint32_t ms);
  // GetExitCodeProcess: nullopt while running (STILL_ACTIVE); the exit
  // status, or 128 + the signal number for a program killed by a signal.
  std::optional<int> ExitCode();
  // The signal that ended the program, 0 when it exited or still runs.
  int TermSignal();
  // TerminateProcess: SIGKILL. False when the program had already ended.
  bool Kill();
  // The process handle as a waitable object: a manual-reset event that is
  // set once the program has ended, for waits together with other objects
  // (a stop event). Started on first use by a small watcher thread.
  std::shared_ptr<Event> ExitEvent();

  Process(pid_t pid, int pidfd);  // use Start

 private:
  bool ReapIfEnded(bool block);  // with mu_ held
  void WatchExit();

  const pid_t pid_;
  const int pidfd_;  // -1 when the kernel has no pidfd (polling then)
  std::mutex mu_;
  bool reaped_ = false;
  int status_ = 0;
  std::shared_ptr<Event> exit_event_;
  std::thread watcher_;
  int watcher_wake_fd_ = -1;
};

}  // namespace kplatform
