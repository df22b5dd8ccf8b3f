// Programs started with posix_spawn and watched through a pidfd, which a
// poll can wait on with a time-out; kernels without pidfd_open (before 5.3)
// fall back to polling waitpid every few milliseconds.
//
// The child is reaped only by this object (waitpid on its own pid, never -1),
// so its pid cannot be reused while the object may still signal it.
#include "kplatform/process.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "kplatform/clock.h"
#include "kplatform/sync.h"

extern char** environ;

namespace kplatform {
namespace {

constexpr auto kFallbackPoll = std::chrono::milliseconds(5);

ProcessError ErrorFromErrno(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return ProcessError::kNotFound;
    case EACCES:
    case EPERM:
      return ProcessError::kAccessDenied;
    default:
      return ProcessError::kFailed;
  }
}

std::unique_ptr<Process> Fail(ProcessError code, std::string text, ProcessError* error,
                              std::string* message) {
  if (error != nullptr) *error = code;
  if (message != nullptr) *message = std::move(text);
  return nullptr;
}

// Relative program paths name a file below the caller's directory, also when
// the child is to start elsewhere.
std::string ProgramPath(const std::string& program, bool moving) {
  if (!moving || program.empty() || program[0] == '/' || program.find('/') == std::string::npos) {
    return program;
  }
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) == nullptr) return program;
  return std::string(cwd) + "/" + program;
}

int OpenPidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

int SpawnChecked(pid_t* pid, const std::string& path, const std::vector<std::string>& argv,
                 const std::string& dir) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  // A caller thread's blocked signals and ignored SIGPIPE must not leak into
  // the program.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  int rc = path.find('/') == std::string::npos
               ? posix_spawnp(pid, path.c_str(), &actions, &attr, args.data(), environ)
               : posix_spawn(pid, path.c_str(), &actions, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return rc;
}

}  // namespace

// CreateProcess(NULL, command line, ..., current directory, ...).
std::unique_ptr<Process> Process::Start(const std::vector<std::string>& argv,
                                        const ProcessOptions& options, ProcessError* error,
                                        std::string* message) {
  if (argv.empty() || argv[0].empty()) {
    return Fail(ProcessError::kBadArgument, "no program given", error, message);
  }
  for (const std::string& a : argv) {
    if (a.find('\0') != std::string::npos) {
      return Fail(ProcessError::kBadArgument, "an argument holds a NUL byte", error, message);
    }
  }
  const std::string& dir = options.working_directory;
  struct stat st;
  if (!dir.empty() && (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
    return Fail(ProcessError::kBadDirectory, "working directory \"" + dir + "\" is not a directory",
                error, message);
  }
  std::string path = ProgramPath(argv[0], !dir.empty());
  pid_t pid = -1;
  if (int rc = SpawnChecked(&pid, path, argv, dir); rc != 0) {
    return Fail(ErrorFromErrno(rc), "cannot start \"" + argv[0] + "\": " + std::strerror(rc), error,
                message);
  }
  if (error != nullptr) *error = ProcessError::kOk;
  if (message != nullptr) message->clear();
  return std::make_unique<Process>(pid, OpenPidfd(pid));
}

Process::Process(pid_t pid, int pidfd) : pid_(pid), pidfd_(pidfd) {}

// CloseHandle on a process handle: no effect on the program.
Process::~Process() {
  if (watcher_.joinable()) {
    uint64_t one = 1;
    if (write(watcher_wake_fd_, &one, sizeof one) < 0) {
      // An eventfd write only fails on overflow; the watcher is awake then.
    }
    watcher_.join();
  }
  if (watcher_wake_fd_ >= 0) close(watcher_wake_fd_);
  if (pidfd_ >= 0) close(pidfd_);
  std::lock_guard<std::mutex> lock(mu_);
  if (!ReapIfEnded(false)) {
    try {
      std::thread([pid = pid_] {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
      }).detach();
    } catch (...) {
      // No thread to spare: the program stays a zombie until we exit.
    }
  }
}

// Collects the status once the program has ended; true when it is known to
// have ended. ECHILD means someone else reaped it: ended, status lost.
bool Process::ReapIfEnded(bool block) {
  if (reaped_) return true;
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == 0) return false;
  reaped_ = true;
  status_ = r == pid_ ? status : -1;
  if (exit_event_) exit_event_->Set();
  return true;
}

// WaitForSingleObject(process handle, ms).
int Process::Wait(uint32_t ms) {
  const TimePoint deadline = DeadlineAfter(ms);
  const uint32_t wait_ms = ms == kInfinite ? kInfinite : MillisLeft(deadline);
  const auto real_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (ReapIfEnded(false)) return status_ == -1 ? kWaitFailed : kWaitObject0;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        real_deadline - std::chrono::steady_clock::now());
    if (wait_ms != kInfinite && left.count() <= 0) return kWaitTimeout;
    if (pidfd_ >= 0) {
      pollfd p{pidfd_, POLLIN, 0};
      int timeout = wait_ms == kInfinite ? -1 : static_cast<int>(left.count());
      int r = poll(&p, 1, timeout);
      if (r < 0 && errno != EINTR) return kWaitFailed;
      if (r == 0) {
        std::lock_guard<std::mutex> lock(mu_);
        return ReapIfEnded(false) ? kWaitObject0 : kWaitTimeout;
      }
    } else {
      auto nap = wait_ms == kInfinite ? kFallbackPoll : std::min(left, std::chrono::milliseconds(kFallbackPoll));
      std::this_thread::sleep_for(nap);
    }
  }
}

// GetExitCodeProcess.
std::optional<int> Process::ExitCode() {
  std::lock_guard<std::mutex> lock(mu_);
  if (!ReapIfEnded(false) || status_ == -1) return std::nullopt;
  if (WIFEXITED(status_)) return WEXITSTATUS(status_);
  if (WIFSIGNALED(status_)) return 128 + WTERMSIG(status_);
  return std::nullopt;
}

// The part of the status Win32 has no word for.
int Process::TermSignal() {
  std::lock_guard<std::mutex> lock(mu_);
  if (!ReapIfEnded(false) || status_ == -1 || !WIFSIGNALED(status_)) return 0;
  return WTERMSIG(status_);
}

// TerminateProcess. The pid is still ours (not reaped), so it names no
// other process.
bool Process::Kill() {
  std::lock_guard<std::mutex> lock(mu_);
  if (reaped_) return false;
  return kill(pid_, SIGKILL) == 0;
}

// The process handle signalled at the end, for WaitForMultipleObjects.
std::shared_ptr<Event> Process::ExitEvent() {
  std::lock_guard<std::mutex> lock(mu_);
  if (exit_event_) return exit_event_;
  exit_event_ = Event::Create(true, false);
  if (ReapIfEnded(false)) return exit_event_;
  watcher_wake_fd_ = eventfd(0, EFD_CLOEXEC);
  if (watcher_wake_fd_ < 0) return exit_event_;  // stays unset: Wait still works
  watcher_ = std::thread([this] { WatchExit(); });
  return exit_event_;
}

void Process::WatchExit() {
  for (;;) {
    pollfd p[2] = {{watcher_wake_fd_, POLLIN, 0}, {pidfd_, POLLIN, 0}};
    int nfds = pidfd_ >= 0 ? 2 : 1;
    int timeout = pidfd_ >= 0 ? -1 : static_cast<int>(kFallbackPoll.count());
    int r = poll(p, nfds, timeout);
    if (r < 0 && errno != EINTR) return;
    if (r > 0 && (p[0].revents & POLLIN)) return;
    std::lock_guard<std::mutex> lock(mu_);
    if (ReapIfEnded(false)) return;
  }
}

}  // namespace kplatform
