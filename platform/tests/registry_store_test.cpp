// The hive files as a store: a lock file that others remove, and the litter
// of writers that died.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "kplatform/registry.h"
#include "kplatform/textfile.h"
#include "registry_fixture.h"
#include "scratch_dir.h"

namespace kplatform {
namespace {

using testing::Registry;
using testing::StartGatedChild;

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// ---- the lock file ---------------------------------------------------------

// Deletes the hive's lock file again and again until killed, as a careless
// clean-up script or an operator would; often enough that a run without the
// lock checks loses values every time, seldom enough that a write fits
// between two removals.
int RemoveLockFileForever(const std::string& lock_path) {
  for (;;) {
    ::unlink(lock_path.c_str());
    ::usleep(30000);
  }
}

TEST_F(Registry, Issue53_WritersLoseNothingWhileTheLockFileIsRemoved) {
  // Real time, bounded: each child ends itself after 60 s at most.
  constexpr int kPerWriter = 100;
  const std::string lock_path = RegistryDirectory() + "/HKEY_CURRENT_USER.lock";
  RegKey key = MakeKey("Shared");
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  auto writer = [](char tag) {
    ::alarm(60);
    RegKey shared;
    if (RegKey::Open(Hive::kCurrentUser, "Shared", &shared) != kErrorSuccess) return 1;
    for (int i = 0; i < kPerWriter; ++i) {
      if (shared.SetDword(std::string(1, tag) + std::to_string(i), 1) != kErrorSuccess) {
        std::fprintf(stderr, "%s\n", RegLastErrorDetail().c_str());
        return 2;
      }
    }
    return 0;
  };
  pid_t remover = StartGatedChild(gate[0], [&] {
    ::alarm(60);
    return RemoveLockFileForever(lock_path);
  });
  pid_t a = StartGatedChild(gate[0], [&] { return writer('A'); });
  pid_t b = StartGatedChild(gate[0], [&] { return writer('B'); });
  ASSERT_EQ(::write(gate[1], "ggg", 3), 3);
  for (pid_t pid : {a, b}) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer failed: " << status;
  }
  ::kill(remover, SIGKILL);
  ::waitpid(remover, nullptr, 0);
  ::close(gate[0]);
  ::close(gate[1]);

  std::vector<RegValue> values;
  ASSERT_EQ(key.Values(&values), kErrorSuccess);
  std::set<std::string> names;
  for (const RegValue& v : values) names.insert(v.name);
  std::vector<std::string> lost;
  for (char tag : {'A', 'B'}) {
    for (int i = 0; i < kPerWriter; ++i) {
      std::string name = std::string(1, tag) + std::to_string(i);
      if (names.count(name) == 0) lost.push_back(name);
    }
  }
  EXPECT_TRUE(lost.empty()) << lost.size() << " values lost, the first " << lost.front();
}

// ---- litter of dead writers ---------------------------------------------------

TEST_F(Registry, Issue53_AWriterRemovesTheTemporaryFilesDeadWritersLeft) {
  RegKey key = MakeKey("K");
  const std::string dir = RegistryDirectory();
  struct Case {
    const char* name;
    bool removed;
  };
  const Case kCases[] = {
      {".HKEY_CURRENT_USER.hive.tmp.0123456789abcdef", true},  // as a killed writer leaves them
      {".HKEY_CURRENT_USER.hive.tmp.fedcba9876543210", true},
      // The other hive's writers take the other lock: one may be writing now.
      {".HKEY_LOCAL_MACHINE.hive.tmp.0123456789abcdef", false},
      {"HKEY_CURRENT_USER.hive.tmp.0123456789abcdef", false},  // not a name we give
      {".HKEY_CURRENT_USER.hive.bak", false},
      {"notes.txt", false},
  };
  for (const Case& c : kCases) ASSERT_EQ(AtomicWriteFile(dir + "/" + c.name, "stale"), 0);

  ASSERT_EQ(key.SetDword("Value", 5), kErrorSuccess) << RegLastErrorDetail();

  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Exists(dir + "/" + c.name), !c.removed);
  }
  uint32_t value = 0;
  EXPECT_EQ(key.QueryDword("Value", &value), kErrorSuccess);
  EXPECT_EQ(value, 5u);
  EXPECT_TRUE(Exists(dir + "/HKEY_CURRENT_USER.lock"));  // never removed
}

}  // namespace
}  // namespace kplatform
