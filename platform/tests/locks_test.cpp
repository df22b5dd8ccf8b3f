// Cross-process locks. Other processes are forked children that report
// through their exit code; each step waits at most a few hundred ms.
#include "kplatform/locks.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "kplatform/clock.h"
#include "kplatform/sync.h"
#include "ktest/scoped_env.h"
#include "ktest/temp_dir.h"

namespace kplatform {
namespace {

// A private directory as $XDG_RUNTIME_DIR for the test's lifetime.
class LocksTest : public ::testing::Test {
 protected:
  // Creates an empty file with mode 0600 in the private directory and closes it at once, so each
  // caller opens its own descriptor. A failed open is only a non-fatal expectation, and the path
  // is returned anyway.
  std::string MakeFile(const char* name) {
    std::string path = dir_ + "/" + name;
    int fd = open(path.c_str(), O_CREAT | O_RDWR, 0600);
    EXPECT_GE(fd, 0);
    close(fd);
    return path;
  }

  // Members are initialised in declaration order: temp_ must exist before dir_ copies its path,
  // and dir_ before runtime_ points XDG_RUNTIME_DIR at it.
  ktest::TempDir temp_;
  const std::string dir_ = temp_.path();
  ktest::ScopedEnv runtime_{"XDG_RUNTIME_DIR", dir_};
};

// Runs `body` in a forked child; its return value is the exit code.
pid_t Fork(const std::function<int()>& body) {
  // The child runs body and leaves through _exit, which skips atexit handlers and stdio flushing.
  // In the parent a failed fork returns -1.
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  return pid;
}

int ExitCodeOf(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // A normal exit gives 0-255. A child killed by a signal becomes 100 plus the signal number, e.g.
  // SIGSEGV (11) gives 111. -1 means waitpid did not reap this pid.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// Signal and AwaitSignal form a one-byte handshake over a pipe. AwaitSignal blocks until the byte
// arrives and returns false on EOF or error. A failing ASSERT inside Signal returns only from
// Signal, not from the calling test.
void Signal(int fd) { ASSERT_EQ(write(fd, "x", 1), 1); }
bool AwaitSignal(int fd) {
  char c;
  return read(fd, &c, 1) == 1;
}

// The directory is a per-user subdirectory of XDG_RUNTIME_DIR, named with the effective uid.
TEST_F(LocksTest, NamedMutexPathStaysInItsDirectory) {
  const std::string dir = dir_ + "/kestrova-" + std::to_string(geteuid());
  EXPECT_EQ(NamedMutexDirectory(), dir);
  struct Case {
    std::string name;
    std::string file;
  };
  // Any byte that could escape the directory or make an odd file name is percent-encoded,
  // non-ASCII bytes one by one. '%' itself becomes %25, so "a/b" and "a%2Fb" map to different
  // files. ".." stays literal because after the "mutex-" prefix it is no longer a path component.
  // An empty want marks a rejected name.
  const Case kCases[] = {
      {"KestrovaManagerDatalogRaceDetect", "mutex-KestrovaManagerDatalogRaceDetect.lock"},
      {"a-b_c.d", "mutex-a-b_c.d.lock"},
      {"../../etc/passwd", "mutex-..%2F..%2Fetc%2Fpasswd.lock"},
      {"Global\\X", "mutex-Global%5CX.lock"},
      {"a/b", "mutex-a%2Fb.lock"},
      {"a%2Fb", "mutex-a%252Fb.lock"},  // no two names share a file
      {"..", "mutex-...lock"},
      {"x y\n", "mutex-x%20y%0A.lock"},
      {"\xc3\xa9", "mutex-%C3%A9.lock"},
      {"", ""},
      {std::string(300, 'a'), ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A rejected name makes NamedMutexPath return an empty string instead of a path.
    EXPECT_EQ(NamedMutexPath(c.name), c.file.empty() ? "" : dir + "/" + c.file);
  }
}

// With XDG_RUNTIME_DIR unset, TMPDIR is used with its trailing slash dropped. A relative TMPDIR is
// ignored in favour of /tmp.
TEST_F(LocksTest, RunTimeDirectoryFallsBack) {
  ktest::ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
  {
    ktest::ScopedEnv tmp("TMPDIR", dir_ + "/");
    EXPECT_EQ(NamedMutexDirectory(), dir_ + "/kestrova-" + std::to_string(geteuid()));
  }
  ktest::ScopedEnv tmp("TMPDIR", "relative/dir");
  EXPECT_EQ(NamedMutexDirectory(), "/tmp/kestrova-" + std::to_string(geteuid()));
}

// The chmod is needed because mkdir's mode is masked by the umask, which could clear the group and
// other write bits. Open must refuse both a world-writable directory and a symlink standing in its
// place. Once the name is free, Open creates the directory itself with mode 0700.
TEST_F(LocksTest, RefusesADirectoryOthersCanWrite) {
  std::string dir = NamedMutexDirectory();
  ASSERT_EQ(mkdir(dir.c_str(), 0777), 0);
  ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
  std::string error;
  EXPECT_EQ(NamedMutex::Open("x", &error), nullptr);
  EXPECT_FALSE(error.empty());
  ASSERT_EQ(rmdir(dir.c_str()), 0);
  ASSERT_EQ(symlink(dir_.c_str(), dir.c_str()), 0);  // nor a link
  EXPECT_EQ(NamedMutex::Open("x", &error), nullptr);
  ASSERT_EQ(unlink(dir.c_str()), 0);
  EXPECT_NE(NamedMutex::Open("x", &error), nullptr) << error;
  struct stat st;
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// The mutex counts nested locks by one thread: two Locks need two Releases, and a third Release
// fails. Another thread can neither take the mutex nor release it while it is held.
TEST_F(LocksTest, NamedMutexIsRecursiveAndOwnedByAThread) {
  auto m = NamedMutex::Open("recursive");
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(m->Release());  // not owned yet
  ASSERT_EQ(m->Lock(0), kWaitObject0);
  ASSERT_EQ(m->Lock(0), kWaitObject0);
  int other = -1;
  bool other_release = true;
  // Joining before the checks guarantees that other and other_release have been written.
  std::thread([&] {
    other = m->Lock(20);
    other_release = m->Release();
  }).join();
  EXPECT_EQ(other, kWaitTimeout);
  EXPECT_FALSE(other_release);
  EXPECT_TRUE(m->Release());
  EXPECT_TRUE(m->Release());
  EXPECT_FALSE(m->Release());
  std::thread([&] {
    other = m->Lock(20);
    other_release = m->Release();
  }).join();
  EXPECT_EQ(other, kWaitObject0);
  EXPECT_TRUE(other_release);
}

TEST_F(LocksTest, TwoHandlesOfOneNameExcludeEachOther) {
  // Same process, two handles: an OFD lock, unlike a POSIX record lock,
  // keeps them apart.
  auto a = NamedMutex::Open("pair");
  auto b = NamedMutex::Open("pair");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // TryLock does not wait, so the result shows the state at that instant.
  ASSERT_TRUE(a->TryLock());
  EXPECT_FALSE(b->TryLock());
  EXPECT_TRUE(a->Release());
  EXPECT_TRUE(b->TryLock());
  EXPECT_TRUE(b->Release());
}

// Lock(60000) must time out while under a second of real steady_clock time passes. This shows its
// deadline is measured on the clock installed by ScopedClock, not on real time.
TEST_F(LocksTest, TimedWaitRunsOnTheClockSeam) {
  auto a = NamedMutex::Open("timed");
  auto b = NamedMutex::Open("timed");
  ASSERT_TRUE(a->TryLock());
  FakeClock fake;
  ScopedClock use(&fake);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(b->Lock(60000), kWaitTimeout);  // a minute of clock time
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  EXPECT_TRUE(a->Release());
}

TEST_F(LocksTest, WaiterGetsTheMutexWhenItIsReleased) {
  auto a = NamedMutex::Open("handover");
  auto b = NamedMutex::Open("handover");
  ASSERT_TRUE(a->TryLock());
  int result = -1;
  std::thread waiter([&] {
    result = b->Lock(kInfinite);
    b->Release();
  });
  // The sleep lets the waiter reach its blocking wait first. If it starts late, Lock(kInfinite)
  // simply finds the mutex free, so the result is the same either way.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(a->Release());
  waiter.join();
  EXPECT_EQ(result, kWaitObject0);
}

TEST_F(LocksTest, NamedMutexExcludesAnotherProcessUntilItDies) {
  // The ready pipe carries "lock held" from child to parent, and the go pipe carries "you may
  // exit" from parent to child.
  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  pid_t child = Fork([&] {
    auto m = NamedMutex::Open("KestrovaManagerDatalogRaceDetect");
    if (m == nullptr || !m->TryLock()) return 1;
    Signal(ready[1]);
    AwaitSignal(go[0]);
    // The child never releases, so the lock can only go away when the process exits. The parent's
    // Lock(2000) succeeding proves it does.
    _exit(0);  // dies holding it, without Release
  });
  ASSERT_GT(child, 0);
  ASSERT_TRUE(AwaitSignal(ready[0]));
  auto m = NamedMutex::Open("KestrovaManagerDatalogRaceDetect");
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(m->TryLock());
  EXPECT_EQ(m->Lock(30), kWaitTimeout);
  Signal(go[1]);
  EXPECT_EQ(m->Lock(2000), kWaitObject0);
  // The child is reaped only after the parent holds the lock. Exit code 0 also confirms that the
  // child's own Open and TryLock succeeded.
  EXPECT_EQ(ExitCodeOf(child), 0);
  // And now the other process is the one kept out.
  pid_t second = Fork([] {
    auto other = NamedMutex::Open("KestrovaManagerDatalogRaceDetect");
    return other != nullptr && !other->TryLock() ? 0 : 1;
  });
  EXPECT_EQ(ExitCodeOf(second), 0);
  EXPECT_TRUE(m->Release());
  for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
}

// The parent holds an exclusive lock on bytes [0,10) and a shared lock on [20,30). Each case runs
// in a fresh child with wait 0, and the child's locks vanish when it exits, so cases do not affect
// each other. For example, offset 9 length 5 covers bytes 9-13 and hits byte 9, while offset 10
// length 10 covers 10-19 and touches neither range. UINT64_MAX-1 plus 4 bytes passes the largest
// offset.
TEST_F(LocksTest, ByteRangesBetweenProcesses) {
  std::string file = MakeFile("ranges");
  int fd = open(file.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(LockRange(fd, 0, 10, LockMode::kExclusive), LockResult::kLocked);
  ASSERT_EQ(LockRange(fd, 20, 10, LockMode::kShared), LockResult::kLocked);
  // Closing another descriptor of the file must not drop our locks.
  close(open(file.c_str(), O_RDWR));

  struct Case {
    const char* why;
    uint64_t offset, length;
    LockMode mode;
    LockResult want;
  };
  const Case kCases[] = {
      {"inside the exclusive range", 5, 1, LockMode::kShared, LockResult::kBusy},
      {"overlapping its end", 9, 5, LockMode::kExclusive, LockResult::kBusy},
      {"just after it", 10, 10, LockMode::kExclusive, LockResult::kLocked},
      {"shared on shared", 20, 10, LockMode::kShared, LockResult::kLocked},
      {"exclusive on shared", 25, 1, LockMode::kExclusive, LockResult::kBusy},
      {"far beyond the end of the file", 1u << 30, 4, LockMode::kExclusive, LockResult::kLocked},
      {"empty range", 40, 0, LockMode::kShared, LockResult::kError},
      {"range past the largest offset", UINT64_MAX - 1, 4, LockMode::kShared, LockResult::kError},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // The child opens the file itself, so its lock goes through a separate descriptor in another
    // process. The LockResult travels back as the exit code, so its values must fit in 0-255.
    pid_t child = Fork([&] {
      int own = open(file.c_str(), O_RDWR);
      LockResult r = LockRange(own, c.offset, c.length, c.mode, 0);
      return static_cast<int>(r);
    });
    EXPECT_EQ(ExitCodeOf(child), static_cast<int>(c.want));
  }
  close(fd);
}

TEST_F(LocksTest, BlockedRangeLockGoesThroughWhenReleased) {
  std::string file = MakeFile("handover");
  int fd = open(file.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(LockRange(fd, 0, 10, LockMode::kExclusive), LockResult::kLocked);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  auto child_for = [&](uint32_t wait_ms) {
    return Fork([&, wait_ms] {
      int own = open(file.c_str(), O_RDWR);
      Signal(ready[1]);
      return static_cast<int>(LockRange(own, 0, 10, LockMode::kExclusive, wait_ms));
    });
  };
  // Times out while held...
  auto start = std::chrono::steady_clock::now();
  // The 40 ms wait must really elapse before kBusy is returned; the elapsed-time check allows 5 ms
  // of slack.
  EXPECT_EQ(ExitCodeOf(child_for(40)), static_cast<int>(LockResult::kBusy));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(35));
  // This reads the byte written by the child that already timed out, so the next AwaitSignal
  // matches the next child.
  ASSERT_TRUE(AwaitSignal(ready[0]));
  // ...and gets it, timed or blocking, once released.
  for (uint32_t wait_ms : {2000u, kInfinite}) {
    SCOPED_TRACE(wait_ms);
    pid_t child = child_for(wait_ms);
    ASSERT_TRUE(AwaitSignal(ready[0]));
    // The pause lets the child enter its wait before the unlock, so the blocked path is the one
    // exercised.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(UnlockRange(fd, 0, 10));
    EXPECT_EQ(ExitCodeOf(child), static_cast<int>(LockResult::kLocked));
    // The parent takes the range back after the child exits, so the next iteration starts with it
    // held again.
    ASSERT_EQ(LockRange(fd, 0, 10, LockMode::kExclusive), LockResult::kLocked);
  }
  close(ready[0]);
  close(ready[1]);
  close(fd);
}

// The result is an errno value: EEXIST leaves both files in place, 0 means the move happened, and
// ENOENT reports a missing source.
TEST_F(LocksTest, RenameNeverReplaces) {
  std::string from = MakeFile("from");
  std::string to = MakeFile("to");
  EXPECT_EQ(RenameNoReplace(from, to), EEXIST);
  EXPECT_EQ(access(from.c_str(), F_OK), 0);
  EXPECT_EQ(access(to.c_str(), F_OK), 0);
  std::string fresh = dir_ + "/fresh";
  EXPECT_EQ(RenameNoReplace(from, fresh), 0);
  EXPECT_NE(access(from.c_str(), F_OK), 0);
  EXPECT_EQ(access(fresh.c_str(), F_OK), 0);
  EXPECT_EQ(RenameNoReplace(dir_ + "/missing", dir_ + "/other"), ENOENT);
}

}  // namespace
}  // namespace kplatform
