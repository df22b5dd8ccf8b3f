// Starting programs and waiting for them. The programs are the system's own
// (/bin/sh, /bin/sleep); a shell here is a test tool, the code under test
// never starts one.
#include "kplatform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "ktest/temp_dir.h"

#include "kplatform/sync.h"

namespace kplatform {
namespace {

using Clock = std::chrono::steady_clock;

// Returns the milliseconds passed on the steady clock since `since`, truncated toward zero by
// duration_cast, so the bounds on a timed Wait are not thrown off by wall-clock jumps.
long ElapsedMs(Clock::time_point since) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// Records a non-fatal failure, carrying Start's message, when no process comes back or the error
// is not kOk. `error` starts as kFailed so a Start that never writes it is also caught. Callers
// still ASSERT on the returned pointer because EXPECT does not end the test.
std::unique_ptr<Process> StartOk(const std::vector<std::string>& argv, const ProcessOptions& options = {}) {
  ProcessError error = ProcessError::kFailed;
  std::string message;
  auto p = Process::Start(argv, options, &error, &message);
  EXPECT_NE(p, nullptr) << message;
  EXPECT_EQ(error, ProcessError::kOk);
  return p;
}

TEST(Process, ReportsTheExitCode) {
  struct Case {
    std::vector<std::string> argv;
    int code;
  };
  // A signal death is reported as 128 plus the signal number, as the shell itself reports it. The
  // "sh" row has no slash, so Start has to search PATH for it.
  const Case kCases[] = {
      {{"/bin/sh", "-c", "exit 0"}, 0},
      {{"/bin/sh", "-c", "exit 3"}, 3},
      {{"sh", "-c", "exit 255"}, 255},  // found on PATH
      {{"/bin/sh", "-c", "kill -TERM $$"}, 128 + SIGTERM},
  };
  for (const Case& c : kCases) {
    // The last argument, the script text, names the row in a failure.
    SCOPED_TRACE(c.argv.back());
    auto p = StartOk(c.argv);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->Wait(2000), kWaitObject0);
    EXPECT_EQ(p->ExitCode(), c.code);
    // Kill reports false when there is nothing left to end; Wait(0) then shows the ended state is
    // kept rather than consumed by the first Wait.
    EXPECT_FALSE(p->Kill());  // already ended
    EXPECT_EQ(p->Wait(0), kWaitObject0);  // and stays ended
  }
}

TEST(Process, ArgumentsReachTheProgramAsTheyAre) {
  // No shell between us and the program: blanks, quotes, ';' and '*' are
  // just bytes of one argument each.
  const std::string kTricky = "a b; echo \"x\" * $HOME `id`";
  // "sh" fills $0, so $1 and $2 are the two copies of kTricky. The script exits 0 only if exactly
  // two arguments arrived and they are equal, which fails if any byte had been split, expanded or
  // run.
  auto p = StartOk({"/bin/sh", "-c", "test \"$1\" = \"$2\" && test $# = 2", "sh", kTricky, kTricky});
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->Wait(2000), kWaitObject0);
  EXPECT_EQ(p->ExitCode(), 0);
}

TEST(Process, StartsInTheWorkingDirectory) {
  ktest::TempDir dir;
  dir.Write("marker", "");
  ProcessOptions options;
  options.working_directory = dir.path();
  auto p = StartOk({"/bin/sh", "-c", "test -e marker"}, options);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->Wait(2000), kWaitObject0);
  EXPECT_EQ(p->ExitCode(), 0);
}

TEST(Process, WaitTimesOutAndKillEndsIt) {
  auto p = StartOk({"/bin/sleep", "30"});
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->ExitCode(), std::nullopt);
  auto start = Clock::now();
  // A 40 ms wait on a 30 s sleep has to time out. The 35 ms lower bound catches a wait that
  // returns early, and the 1000 ms upper bound catches one that blocks far too long.
  EXPECT_EQ(p->Wait(40), kWaitTimeout);
  long took = ElapsedMs(start);
  EXPECT_GE(took, 35);
  EXPECT_LT(took, 1000);
  EXPECT_EQ(p->ExitCode(), std::nullopt);
  // Kill on a live process reports true. The following Wait then returns, and both TermSignal and
  // ExitCode show the SIGKILL death.
  EXPECT_TRUE(p->Kill());
  ASSERT_EQ(p->Wait(2000), kWaitObject0);
  EXPECT_EQ(p->TermSignal(), SIGKILL);
  EXPECT_EQ(p->ExitCode(), 128 + SIGKILL);
}

TEST(Process, ExitEventJoinsOtherWaits) {
  auto p = StartOk({"/bin/sh", "-c", "exit 5"});
  ASSERT_NE(p, nullptr);
  auto stop = Event::Create(true, false);
  auto ended = p->ExitEvent();
  ASSERT_NE(ended, nullptr);
  Waitable* objects[] = {stop.get(), ended.get()};
  // Nothing in this test sets `stop`, so only the process ending can end the wait; the result
  // kWaitObject0 + 1 is the index of `ended` in `objects`.
  EXPECT_EQ(WaitForMultiple(objects, false, 2000), kWaitObject0 + 1);
  EXPECT_EQ(p->ExitCode(), 5);
}

TEST(Process, DroppingTheHandleLeavesTheProgramRunning) {
  ktest::TempDir dir;
  const std::string marker = dir.Join("done");
  {
    // The program sleeps 50 ms and then creates the marker. Its Process is destroyed at the
    // closing brace, well before that happens.
    auto p = StartOk({"/bin/sh", "-c", "sleep 0.05; : > \"$1\"", "sh", marker});
    ASSERT_NE(p, nullptr);
  }
  // The second program polls up to 100 times, 10 ms apart (about one second), and exits 0 only if
  // the marker appeared. Exit 0 therefore proves the dropped program kept running.
  auto waited = StartOk({"/bin/sh", "-c", "i=0; while [ ! -e \"$1\" ] && [ $i -lt 100 ]; do sleep 0.01; i=$((i+1)); done; test -e \"$1\"", "sh", marker});
  ASSERT_NE(waited, nullptr);
  ASSERT_EQ(waited->Wait(3000), kWaitObject0);
  EXPECT_EQ(waited->ExitCode(), 0);
}

TEST(Process, StartFailuresAreClear) {
  ktest::TempDir dir;
  const std::string no_x = dir.Join("no-x");
  const std::string garbage = dir.Join("garbage");
  // no_x exists but has mode 0644 and no execute bit, which must map to kAccessDenied rather than
  // kNotFound.
  close(open(no_x.c_str(), O_CREAT | O_WRONLY, 0644));
  // garbage is executable but holds three bytes that form no runnable program, so the start fails
  // after the file was found and allowed.
  int fd = open(garbage.c_str(), O_CREAT | O_WRONLY, 0755);
  ASSERT_EQ(write(fd, "\x7f\x01\x02", 3), 3);
  close(fd);
  struct Case {
    const char* why;
    std::vector<std::string> argv;
    std::string directory;
    ProcessError want;
  };
  const Case kCases[] = {
      {"no such file", {"/nonexistent/kestrova-prog"}, "", ProcessError::kNotFound},
      {"not on PATH", {"kestrova-no-such-program"}, "", ProcessError::kNotFound},
      {"not executable", {no_x}, "", ProcessError::kAccessDenied},
      {"not a program", {garbage}, "", ProcessError::kFailed},
      {"empty", {}, "", ProcessError::kBadArgument},
      {"empty program", {""}, "", ProcessError::kBadArgument},
      {"NUL inside", {"/bin/true", std::string("a\0b", 3)}, "", ProcessError::kBadArgument},
      {"bad directory", {"/bin/true"}, "/nonexistent-dir", ProcessError::kBadDirectory},
      {"directory is a file", {"/bin/true"}, no_x, ProcessError::kBadDirectory},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // Starts at kOk so that every row must be set by Start itself.
    ProcessError error = ProcessError::kOk;
    std::string message;
    ProcessOptions options;
    options.working_directory = c.directory;
    EXPECT_EQ(Process::Start(c.argv, options, &error, &message), nullptr);
    EXPECT_EQ(error, c.want);
    EXPECT_FALSE(message.empty());
  }
}

}  // namespace
}  // namespace kplatform
