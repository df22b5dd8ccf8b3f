// The shared test helpers. A fault here would not fail a test; it would make
// every test that uses the helper weaker (a variable leaking into the next
// test, a directory left behind or reached through a link, a wait that never
// gives up), so each promise is checked where it can break.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "kplatform/textfile.h"
#include "ktest/clock_ticker.h"
#include "ktest/eventually.h"
#include "ktest/scoped_env.h"
#include "ktest/temp_dir.h"

namespace ktest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(TempDir, IsFreshPrivateAndNamedAfterTheProgram) {
  TempDir a;
  TempDir b;
  EXPECT_NE(a.path(), b.path());
  struct stat st {};
  ASSERT_EQ(::stat(a.path().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(fs::is_empty(a.path()));
  EXPECT_EQ(fs::path(a.path()).filename().string().rfind("testkit_test-", 0), 0u) << a.path();
  EXPECT_EQ(a.Join("x/y.seq"), a.path() + "/x/y.seq");
}

TEST(TempDir, GoesWithEverythingInItButNothingItLinksTo) {
  TempDir outside;
  const std::string kept_file = outside.Write("kept", "keep me");
  ASSERT_TRUE(fs::create_directory(outside.Join("kept-dir")));
  const std::string kept_inner = outside.Write("kept-dir/inner", "and me");

  std::string path;
  {
    TempDir dir;
    path = dir.path();
    ASSERT_TRUE(fs::create_directories(dir.Join("a/b/c")));
    dir.Write("a/b/c/deep", "x");
    dir.Write("top", "y");
    fs::create_symlink(kept_file, dir.Join("file-link"));
    fs::create_directory_symlink(outside.Join("kept-dir"), dir.Join("a/dir-link"));
    ASSERT_EQ(::chmod(dir.Join("a/b").c_str(), 0), 0);  // no access inside
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << path;
  EXPECT_EQ(ReadFile(kept_file), "keep me");
  EXPECT_EQ(ReadFile(kept_inner), "and me");
}

TEST(TempDir, WriteReadAndCopyKeepEveryByte) {
  TempDir dir;
  const std::string kBytes("line\r\nnul\0end\x1a", 14);
  const std::string written = dir.Write("store.dat", kBytes);
  EXPECT_EQ(written, dir.Join("store.dat"));
  EXPECT_EQ(ReadFile(written), kBytes);

  const std::string copy = dir.Copy(written, "copy.dat");
  EXPECT_EQ(ReadFile(copy), kBytes);
  WriteFile(written, "new");
  EXPECT_EQ(ReadFile(dir.Copy(written, "copy.dat")), "new") << "a copy replaces the old one";
}

// A test that arms the platform's write-fault countdown still sets up its
// files with the helpers: the fault must reach the code under test.
TEST(TempDir, HelpersLeaveTheWriteFaultCountdownToTheCodeUnderTest) {
  TempDir dir;
  kplatform::SetAtomicWriteFaultCountdown(1);
  const std::string path = dir.Write("setup", "old");
  EXPECT_EQ(ReadFile(path), "old");
  EXPECT_NE(kplatform::AtomicWriteFile(path, "new"), 0);
  kplatform::SetAtomicWriteFaultCountdown(0);
  EXPECT_EQ(ReadFile(path), "old");
}

// A helper that quietly returned "" for a missing file would let a test
// "prove" that a file was left empty when it was never written.
TEST(TempDir, FailedReadsWritesAndCopiesFailTheTest) {
  TempDir dir;
  const std::string missing = dir.Join("missing");
  EXPECT_NONFATAL_FAILURE(ReadFile(missing), missing);
  EXPECT_NONFATAL_FAILURE(WriteFile(dir.Join("no/such/dir/f"), "x"), "no/such/dir/f");
  EXPECT_NONFATAL_FAILURE(dir.Write("no/such/dir/g", "x"), "no/such/dir/g");
  EXPECT_NONFATAL_FAILURE(dir.Copy(missing, "c"), missing);
}

TEST(ScopedEnv, SetsForTheScopeAndRestoresExactly) {
  constexpr const char* kName = "KTEST_SCOPED_ENV_PROBE";
  struct Case {
    const char* why;
    std::optional<std::string> before;  // nullopt: unset
    std::optional<std::string> value;   // nullopt: unset in the scope
  };
  const Case kCases[] = {
      {"unset, set", std::nullopt, "v"},
      {"unset, set empty", std::nullopt, ""},
      {"unset, unset", std::nullopt, std::nullopt},
      {"set, replaced", "old", "v"},
      {"set, unset", "old", std::nullopt},
      {"set empty, replaced", "", "v"},
      {"set empty, unset", "", std::nullopt},
  };
  auto read = [&]() -> std::optional<std::string> {
    const char* v = ::getenv(kName);
    return v != nullptr ? std::optional<std::string>(v) : std::nullopt;
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    ::unsetenv(kName);
    if (c.before) ::setenv(kName, c.before->c_str(), 1);
    for (bool as_pointer : {false, true}) {
      SCOPED_TRACE(as_pointer ? "const char*" : "optional");
      {
        std::optional<ScopedEnv> env;
        if (as_pointer) {
          env.emplace(kName, c.value ? c.value->c_str() : nullptr);
        } else {
          env.emplace(kName, c.value);
        }
        EXPECT_EQ(read(), c.value);
      }
      EXPECT_EQ(read(), c.before);
    }
  }
  ::unsetenv(kName);
}

TEST(ScopedEnv, NestedScopesUnwindInOrder) {
  constexpr const char* kName = "KTEST_SCOPED_ENV_NESTED";
  ::unsetenv(kName);
  {
    ScopedEnv outer(kName, "outer");
    {
      ScopedEnv inner(kName, nullptr);
      EXPECT_EQ(::getenv(kName), nullptr);
      {
        ScopedEnv innermost(kName, std::string("innermost"));
        EXPECT_STREQ(::getenv(kName), "innermost");
      }
      EXPECT_EQ(::getenv(kName), nullptr);
    }
    EXPECT_STREQ(::getenv(kName), "outer");
  }
  EXPECT_EQ(::getenv(kName), nullptr);
}

// Blocks in a timed wait of `clock` until `span` of its time has passed.
void WaitOn(kplatform::FakeClock& clock, kplatform::Millis span) {
  std::mutex mu;
  std::condition_variable cv;
  std::unique_lock lock(mu);
  const kplatform::TimePoint deadline = clock.Now() + span;
  while (clock.Now() < deadline) clock.WaitUntil(lock, cv, deadline);
}

TEST(ClockTicker, MovesTimeOnForAWaiterInItsSteps) {
  kplatform::FakeClock clock;
  const kplatform::TimePoint start = clock.Now();
  ClockTicker ticker(&clock, 1min);
  std::thread waiter([&] { WaitOn(clock, 10min); });
  waiter.join();  // ends only when the ticker has moved the clock 10 minutes
  const auto moved = clock.Now() - start;
  EXPECT_GE(moved, 10min);
  EXPECT_EQ(moved % 1min, 0min) << "moved only in whole steps";
  EXPECT_LT(moved, 12min) << "did not run ahead while the waiter left";
}

// Real time, a few milliseconds: with nobody waiting the clock stands still,
// and the ticker stops at once when it goes.
TEST(ClockTicker, LeavesTheClockAloneWithoutWaiters) {
  kplatform::FakeClock clock;
  const kplatform::TimePoint start = clock.Now();
  {
    ClockTicker ticker(&clock, 1min);
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(clock.Now(), start);
}

TEST(Eventually, TrueAsSoonAsTheConditionHolds) {
  int looks = 0;
  EXPECT_TRUE(Eventually([&] { return ++looks > 0; }));
  EXPECT_EQ(looks, 1);

  std::atomic<bool> done{false};
  std::thread other([&] {
    std::this_thread::sleep_for(5ms);
    done = true;
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(Eventually([&] { return done.load(); }));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  other.join();
}

// Real time, bounded by 30 ms.
TEST(Eventually, GivesUpAtItsBound) {
  int looks = 0;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Eventually([&] { return ++looks < 0; }, 30ms));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, 30ms);
  EXPECT_LT(took, 1s);
  EXPECT_GT(looks, 1) << "looked again while waiting";
}

}  // namespace
}  // namespace ktest
