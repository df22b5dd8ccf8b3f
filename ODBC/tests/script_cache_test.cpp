// Scripts kept between runs: a run sees the file as it is now, whether it
// was kept, written since, replaced or removed, on file systems that stamp
// times as finely as the clock, in whole seconds or in two seconds.
#include "script_cache.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fakes.h"
#include "ktest/file_times.h"
#include "ktest/temp_dir.h"

namespace kxodbc {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;
using testing::BlockRunner;

constexpr int64_t kStart = 1'000'000'000'000'000'000;  // a time in 2001, in nanoseconds

// Gets `path` once its times lie past the margin, so the read is kept.
bool GetUntilKept(ScriptCache& cache, ktest::FakeFileTimes& times, const std::string& path) {
  times.Advance(nanoseconds(kplatform::kSettleMarginNs) + milliseconds(1));
  std::shared_ptr<const ScriptText> script;
  if (cache.Get(path, &script) != 0) return false;
  const long reads = cache.reads();
  return cache.Get(path, &script) == 0 && cache.reads() == reads;
}

// One run of block S/B of `path` through the process's cache; the value
// the block gave $ri, or the run's result when it did not give 2.
std::string RunOf(const std::string& path) {
  BlockRunner run;
  run.returns.push_back(testing::Return("ri", OD_TYPE_INTEGER));
  RunRequest request{path, "S", "B", run.params, run.returns, -1};
  const RunResult result = RunScript(request, run.connections, run.executor, &run.error);
  if (result != kRanStatements) return "result " + std::to_string(result);
  return std::to_string(run.returns[0].integer_value);
}

std::string Script(int value) { return "{S}\n<B>\n$ri = " + std::to_string(value) + "\n"; }

TEST(ScriptCache, AnUnchangedScriptIsReadOnce) {
  ktest::TempDir dir;
  ktest::FakeFileTimes times(nanoseconds(1), kStart);
  const std::string path = dir.Join("x.odbc");
  times.Write(path, Script(1));
  ScriptCache cache;
  ASSERT_TRUE(GetUntilKept(cache, times, path));
  const long reads = cache.reads();
  std::shared_ptr<const ScriptText> first, again;
  ASSERT_EQ(cache.Get(path, &first), 0);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(cache.Get(path, &again), 0);
  EXPECT_EQ(cache.reads(), reads);
  EXPECT_EQ(again, first);
  EXPECT_EQ(first->text(), Script(1));
}

TEST(ScriptCache, HardenTwo_AScriptChangedBetweenRunsIsReadAgain) {
  using Change = std::function<void(ktest::FakeFileTimes& times, const std::string& path)>;
  struct Case {
    const char* why;
    bool settle_first;  // the first read kept before the change
    Change change;
    std::string want;
  };
  const Case kCases[] = {
      {"written in place, same size", true,
       [](ktest::FakeFileTimes& t, const std::string& path) { t.Write(path, Script(2)); }, "2"},
      {"written in place at once, same size", false,
       [](ktest::FakeFileTimes& t, const std::string& path) { t.Write(path, Script(2)); }, "2"},
      {"written in place, longer", true,
       [](ktest::FakeFileTimes& t, const std::string& path) { t.Write(path, Script(22)); }, "22"},
      {"another file renamed over it", true,
       [](ktest::FakeFileTimes& t, const std::string& path) { t.Replace(path, Script(3)); }, "3"},
      {"removed", true, [](ktest::FakeFileTimes& t, const std::string& path) { t.Remove(path); },
       "result 0"},
      {"grown past the text-file limit", true,
       [](ktest::FakeFileTimes& t, const std::string& path) {
         t.Write(path, Script(4) + std::string(8u << 20, ' '));
       },
       "result 5"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    ktest::TempDir dir;
    ktest::FakeFileTimes times(nanoseconds(1), kStart);
    const std::string path = dir.Join("x.odbc");
    times.Write(path, Script(1));
    if (c.settle_first) {
      ASSERT_TRUE(GetUntilKept(ProcessScriptCache(), times, path));
    }
    EXPECT_EQ(RunOf(path), "1");
    c.change(times, path);
    EXPECT_EQ(RunOf(path), c.want);
  }
}

// What one step of a scenario does to the script, `after` the step before.
struct Step {
  enum Kind { kRun, kWrite, kRecreate, kReplace } kind;
  int64_t after_ms;
  int value = 0;  // the $ri the script written gives
};

// harden-4: scenarios of runs and changes on file systems that stamp times
// in steps up to FAT's two seconds: every run gives what a fresh read of
// the file gives (its value now), whenever the changes fall.
TEST(ScriptCache, HardenFour_EveryRunEqualsAFreshReadWhateverTheStepOfFileTimes) {
  const std::chrono::nanoseconds kStepsOfTimes[] = {nanoseconds(1), milliseconds(4), seconds(1),
                                                    seconds(2)};
  const int64_t kPhasesMs[] = {0, 400, 999};
  const int64_t kGapsMs[] = {0, 1, 300, 999, 1000, 1500, 2001, 2500, 5000};
  const Step::Kind kChanges[] = {Step::kWrite, Step::kRecreate, Step::kReplace};
  int checks = 0, mismatches = 0, scenarios = 0;
  for (const std::chrono::nanoseconds step : kStepsOfTimes) {
    for (int64_t phase : kPhasesMs) {
      for (int64_t gap : kGapsMs) {
        for (Step::Kind change : kChanges) {
          // Written, run twice (the second may take a kept read), changed
          // to the same size `gap` later, run at once and again later.
          const std::vector<Step> scenario = {
              {Step::kWrite, 0, 1},  {Step::kRun, gap},     {Step::kRun, 0},
              {change, gap / 2, 2},  {Step::kRun, 0},       {Step::kRun, gap},
              {change, 0, 3},        {Step::kRun, 2500},    {Step::kRun, 0},
          };
          ktest::TempDir dir;
          ktest::FakeFileTimes times(step, kStart + phase * 1'000'000);
          // A name of its own: the process's cache outlives the scenario.
          const std::string path = dir.Join("x" + std::to_string(++scenarios) + ".odbc");
          int value = 0;
          for (const Step& s : scenario) {
            times.Advance(milliseconds(s.after_ms));
            switch (s.kind) {
              case Step::kRun: {
                ++checks;
                const std::string got = RunOf(path);
                if (got != std::to_string(value)) {
                  ++mismatches;
                  ADD_FAILURE() << "step of times " << step.count() << " ns, phase " << phase
                                << " ms, gap " << gap << " ms, change " << change << ": got "
                                << got << ", a fresh read gives " << value;
                }
                break;
              }
              case Step::kWrite: times.Write(path, Script(s.value)); break;
              case Step::kRecreate: times.Recreate(path, Script(s.value)); break;
              case Step::kReplace: times.Replace(path, Script(s.value)); break;
            }
            if (s.kind != Step::kRun) value = s.value;
          }
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0) << "of " << checks << " runs";
}

// harden-4: the same on a real file system that keeps whole seconds (ext4
// with 128-byte inodes), loop-mounted where the test may mount one: runs
// and same-size rewrites in place, or into a file made again, in quick
// succession give what a fresh read gives.
TEST(ScriptCache, HardenFour_RunsOnAFileSystemOfWholeSecondsEqualAFreshRead) {
  ktest::TempDir dir;
  ktest::LoopMountedFileSystem fs(dir, {"-I", "128"});
  if (!fs.why_not().empty()) {
    GTEST_SKIP() << "no ext4 file system of whole seconds: " << fs.why_not();
  }
  const std::string path = fs.path() + "/x.odbc";
  int checks = 0, mismatches = 0;
  for (int round = 0; round < 60; ++round) {
    ktest::WriteFile(path, Script(round % 10));
    for (int run = 0; run < 2; ++run) {
      ++checks;
      if (RunOf(path) != std::to_string(round % 10)) ++mismatches;
    }
    if (round % 3 == 2) {
      ASSERT_EQ(std::remove(path.c_str()), 0);  // made again below, maybe on the same inode
    }
  }
  EXPECT_EQ(mismatches, 0) << "of " << checks << " runs";
}

TEST(ScriptCache, TheScriptUsedLongestAgoGoesFirst) {
  ktest::TempDir dir;
  ktest::FakeFileTimes times(nanoseconds(1), kStart);
  ScriptCache cache;
  std::vector<std::string> paths;
  for (size_t i = 0; i <= ScriptCache::kMaxScripts; ++i) {
    paths.push_back(dir.Join("s" + std::to_string(i)));
    times.Write(paths.back(), Script(static_cast<int>(i)));
    ASSERT_TRUE(GetUntilKept(cache, times, paths.back()));
  }
  std::shared_ptr<const ScriptText> script;
  long reads = cache.reads();
  ASSERT_EQ(cache.Get(paths.back(), &script), 0);
  EXPECT_EQ(cache.reads(), reads) << "the newest is kept";
  ASSERT_EQ(cache.Get(paths.front(), &script), 0);
  EXPECT_EQ(cache.reads(), reads + 1) << "the oldest was dropped";
  EXPECT_EQ(script->text(), Script(0));
}

// Several threads share the cache while entries come and go; each gets the
// text of the path it asked for.
TEST(ScriptCache, ThreadsShareIt) {
  ktest::TempDir dir;
  ScriptCache cache;
  std::vector<std::string> paths;
  for (size_t i = 0; i < ScriptCache::kMaxScripts + 4; ++i) {
    paths.push_back(dir.Write("s" + std::to_string(i), Script(static_cast<int>(i))));
  }
  std::vector<int> wrong(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int n = 0; n < 300; ++n) {
        const size_t i = static_cast<size_t>(n * 7 + t) % paths.size();
        std::shared_ptr<const ScriptText> script;
        if (cache.Get(paths[i], &script) != 0 ||
            script->text() != Script(static_cast<int>(i))) {
          ++wrong[static_cast<size_t>(t)];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace kxodbc
