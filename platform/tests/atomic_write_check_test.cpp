// AtomicWriteFile's last check before the rename, which a store uses to make
// sure it still holds its lock.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "kplatform/paths.h"
#include "kplatform/textfile.h"
#include "ktest/scoped_env.h"
#include "ktest/temp_dir.h"

namespace kplatform {
namespace {

using ktest::ReadFile;
using ktest::TempDir;

// Lists the names in the directory, so a test can show that no temporary file was left beside the
// target.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<DirEntry> entries;
  EXPECT_EQ(ListDirectory(dir, &entries), 0);
  std::vector<std::string> names;
  for (const DirEntry& e : entries) names.push_back(e.name);
  return names;
}

// When the check runs, the temporary file already holds all the new bytes and the target still
// holds the old ones. The name is the prefix plus 16 hex digits, so ".store.dat.tmp." (15
// characters) gives 31.
TEST(AtomicWriteCheck, SeesTheWholeTemporaryFileBeforeTheRename) {
  TempDir dir;
  const std::string path = dir.Write("store.dat", "old");
  std::string seen_name, seen_data, target_then;
  int rc = AtomicWriteFile(path, "new data", 0600, [&](const std::string& temporary) {
    seen_name = std::string(FileNamePart(temporary));
    seen_data = ReadFile(temporary);
    target_then = ReadFile(path);
    EXPECT_EQ(DirectoryPart(temporary), DirectoryPart(path));
    return 0;
  });
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(seen_data, "new data");
  EXPECT_EQ(target_then, "old");
  EXPECT_EQ(seen_name.rfind(AtomicWriteTempNamePrefix("store.dat"), 0), 0u) << seen_name;
  EXPECT_EQ(seen_name.size(), AtomicWriteTempNamePrefix("store.dat").size() + 16);
  EXPECT_EQ(ReadFile(path), "new data");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>({"store.dat"}));
}

// An error from the check is returned unchanged after one call, and the temporary file is
// unlinked.
TEST(AtomicWriteCheck, AFailedCheckLeavesTheOldFileAndNoTemporaryFile) {
  TempDir dir;
  const std::string path = dir.Write("store.dat", "old");
  int calls = 0;
  int rc = AtomicWriteFile(path, "new data", 0600, [&](const std::string&) {
    ++calls;
    return ESTALE;
  });
  EXPECT_EQ(rc, ESTALE);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ReadFile(path), "old");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>({"store.dat"}));
}

TEST(AtomicWriteCheck, IsNotCalledWhenAnEarlierStepFails) {
  TempDir dir;
  const std::string path = dir.Write("store.dat", "old");
  // A countdown of n fails the nth fault point: 1 is creation, 2 the write, 3 the fsync and 4 the
  // close. Each fails with EIO before the check could run.
  for (int step = 1; step <= 4; ++step) {  // create, write, fsync, close
    SCOPED_TRACE(step);
    SetAtomicWriteFaultCountdown(step);
    bool called = false;
    int rc = AtomicWriteFile(path, "new", 0600, [&](const std::string&) {
      called = true;
      return 0;
    });
    // The countdown is reset so that a fault which did not fire cannot fail a later write.
    SetAtomicWriteFaultCountdown(0);
    EXPECT_EQ(rc, EIO);
    EXPECT_FALSE(called);
    EXPECT_EQ(ReadFile(path), "old");
  }
}

}  // namespace
}  // namespace kplatform
