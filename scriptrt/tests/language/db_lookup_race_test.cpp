// LVAR and ENTRY look keys up without the engine's lock while another
// process writes: a variable stored long before is found whatever write of
// the other process's change it is held at.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/db_format.h"
#include "engine/db_io.h"
#include "engine/krecdb.h"
#include "tests/run_text.h"

namespace kmorv {
namespace {

// Nine variable names of one bucket in tree order: eight stored in that
// order make a chain as deep as the engine lets a bucket's path grow, so
// storing the ninth rebuilds the path, word by word.
std::vector<std::string> RisingNames() {
  std::map<int, std::vector<std::string>> by_bucket;
  for (int i = 0;; ++i) {
    std::string name = "v" + std::to_string(100000 + i);
    auto& names = by_bucket[krecdb::DbKeyHash(name)];
    names.push_back(name);
    if (names.size() == 9) {
      std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return krecdb::DbCompareKeys(a, b) < 0;
      });
      return names;
    }
  }
}

TEST(DbLookupRace, Harden5_LvarAndEntryFindAVariableWhileAnotherProcessRebuildsItsBucket) {
  ScopedDatabaseDirectory prepared;
  const std::vector<std::string> names = RisingNames();
  std::string store;
  for (size_t i = 0; i + 1 < names.size(); ++i) {
    store += "(LVAR \"" + names[i] + "\" " + std::to_string(i) + ")";
  }
  RunCases({{"eight variables", store + "(PRINT \"ok\")", "ok"}});
  krecdb::DbClose(nullptr);
  std::string look, want;
  for (size_t i = 0; i + 1 < names.size(); ++i) {
    look += "(PRINT (LVAR \"" + names[i] + "\") (ENTRY \"kmorvdata\" \"" + names[i] + "\"))";
    want += std::to_string(i) + "1";
  }
  bool finished = false;
  int held = 0;
  for (int n = 1; n <= 60 && !finished; ++n) {
    SCOPED_TRACE(n);
    ktest::TempDir dir;
    std::filesystem::copy(prepared.dir().path(), dir.path(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    krecdb::DbClose(nullptr);
    krecdb::DbDirectory(dir.path().c_str());
    const pid_t writer = ::fork();
    if (writer == 0) {
      // Another kmorv storing the ninth variable, held before its write n.
      krecdb::DbDirectory(dir.path().c_str());
      krecdb::StopBeforeNthWriteForTesting(n);
      const std::string value = std::string(1, '\2') + "8";
      const int r = krecdb::DbWriteRecord("kmorvdata", names.back().c_str(), value.c_str(),
                                          int(value.size() + 1), 1, 1);
      ::_exit(r == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, WUNTRACED), writer);
    if (WIFSTOPPED(status)) {
      ++held;
      RunCases({{"the eight while the ninth is written", look, want}});
      ::kill(writer, SIGCONT);
      ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    } else {
      finished = true;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    RunCases({{"all nine after", look + "(PRINT (LVAR \"" + names.back() + "\"))", want + "8"}});
    krecdb::DbClose(nullptr);
  }
  EXPECT_TRUE(finished);
  EXPECT_GT(held, 8) << "the ninth variable did not rebuild its bucket's path";
}

}  // namespace
}  // namespace kmorv
