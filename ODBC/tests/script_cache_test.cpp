// Scripts kept between runs: a run sees the file as it is now, whether it
// was kept, written since, replaced or removed.
#include "script_cache.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "fakes.h"
#include "ktest/eventually.h"
#include "ktest/temp_dir.h"

namespace kxodbc {
namespace {

using testing::BlockRunner;

// Gets `path` until its read is kept (the file's times lie a tick behind).
bool GetUntilKept(ScriptCache& cache, const std::string& path) {
  return ktest::Eventually([&] {
    std::shared_ptr<const ScriptText> script;
    if (cache.Get(path, &script) != 0) return false;
    const long reads = cache.reads();
    return cache.Get(path, &script) == 0 && cache.reads() == reads;
  });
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
  const std::string path = dir.Write("x.odbc", Script(1));
  ScriptCache cache;
  ASSERT_TRUE(GetUntilKept(cache, path));
  const long reads = cache.reads();
  std::shared_ptr<const ScriptText> first, again;
  ASSERT_EQ(cache.Get(path, &first), 0);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(cache.Get(path, &again), 0);
  EXPECT_EQ(cache.reads(), reads);
  EXPECT_EQ(again, first);
  EXPECT_EQ(first->text(), Script(1));
}

TEST(ScriptCache, HardenTwo_AScriptChangedBetweenRunsIsReadAgain) {
  struct Case {
    const char* why;
    bool settle_first;  // the first read kept before the change
    void (*change)(const ktest::TempDir& dir, const std::string& path);
    std::string want;
  };
  const Case kCases[] = {
      {"written in place, same size", true,
       [](const ktest::TempDir&, const std::string& path) { ktest::WriteFile(path, Script(2)); },
       "2"},
      {"written in place at once, same size", false,
       [](const ktest::TempDir&, const std::string& path) { ktest::WriteFile(path, Script(2)); },
       "2"},
      {"written in place, longer", true,
       [](const ktest::TempDir&, const std::string& path) { ktest::WriteFile(path, Script(22)); },
       "22"},
      {"another file renamed over it", true,
       [](const ktest::TempDir& dir, const std::string& path) {
         const std::string other = dir.Write("other.odbc", Script(3));
         ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
       },
       "3"},
      {"removed", true,
       [](const ktest::TempDir&, const std::string& path) {
         ASSERT_EQ(std::remove(path.c_str()), 0);
       },
       "result 0"},
      {"grown past the text-file limit", true,
       [](const ktest::TempDir&, const std::string& path) {
         ktest::WriteFile(path, Script(4) + std::string(8u << 20, ' '));
       },
       "result 5"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    ktest::TempDir dir;
    const std::string path = dir.Write("x.odbc", Script(1));
    if (c.settle_first) {
      ASSERT_TRUE(GetUntilKept(ProcessScriptCache(), path));
    }
    EXPECT_EQ(RunOf(path), "1");
    c.change(dir, path);
    EXPECT_EQ(RunOf(path), c.want);
  }
}

TEST(ScriptCache, TheScriptUsedLongestAgoGoesFirst) {
  ktest::TempDir dir;
  ScriptCache cache;
  std::vector<std::string> paths;
  for (size_t i = 0; i <= ScriptCache::kMaxScripts; ++i) {
    paths.push_back(dir.Write("s" + std::to_string(i), Script(static_cast<int>(i))));
    ASSERT_TRUE(GetUntilKept(cache, paths.back()));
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
