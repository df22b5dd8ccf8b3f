// File versions: a read's version is the file's until the file is written
// or replaced, and a read is settled only once the file's times lie behind
// the kernel's file clock.
#include "kplatform/file_version.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "ktest/eventually.h"
#include "ktest/temp_dir.h"

namespace kplatform {
namespace {

// Reads until the read is settled (a tick or two of the file clock).
bool ReadSettled(const std::string& path, std::string* text, FileVersion* version) {
  return ktest::Eventually([&] {
    bool settled = false;
    return ReadTextFileVersion(path, text, version, &settled) == 0 && settled;
  });
}

TEST(FileVersion, AReadKeepsItsVersionUntilTheFileChanges) {
  ktest::TempDir dir;
  const std::string path = dir.Write("script", "\xEF\xBB\xBFversion 1");
  std::string text;
  FileVersion read;
  ASSERT_TRUE(ReadSettled(path, &text, &read));
  EXPECT_EQ(text, "version 1") << "ReadTextFile's rules hold";
  FileVersion now;
  ASSERT_EQ(StatFileVersion(path, &now), 0);
  EXPECT_EQ(now, read);

  ktest::WriteFile(path, "version 2");  // in place: the same inode, the same size
  ASSERT_EQ(StatFileVersion(path, &now), 0);
  EXPECT_NE(now, read) << "written in place";

  ASSERT_TRUE(ReadSettled(path, &text, &read));
  const std::string other = dir.Write("other", "version 3");
  ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
  ASSERT_EQ(StatFileVersion(path, &now), 0);
  EXPECT_NE(now, read) << "replaced by a rename";
}

// The version holds what stat tells of the file, field for field, for a
// file (its modification time set apart from its change time) and for
// directories, one on another file system.
TEST(FileVersion, IsWhatStatTells) {
  ktest::TempDir dir;
  const std::string file = dir.Write("script", "some text");
  const struct timespec times[2] = {{1'000'000'000, 5}, {1'000'000'000, 7}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  const std::string paths[] = {file, dir.path(), "/proc/self"};
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    FileVersion version;
    ASSERT_EQ(StatFileVersion(path, &version), 0);
    EXPECT_EQ(version.device, static_cast<uint64_t>(st.st_dev));
    EXPECT_EQ(version.inode, static_cast<uint64_t>(st.st_ino));
    EXPECT_EQ(version.size, static_cast<int64_t>(st.st_size));
    EXPECT_EQ(version.modified_ns, st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec);
    EXPECT_EQ(version.changed_ns, st.st_ctim.tv_sec * 1'000'000'000LL + st.st_ctim.tv_nsec);
  }
}

// A write within the tick of a read can keep the file's version (same
// inode, same size, same times), so such a read is not settled; after a
// settled read any write shows.
TEST(FileVersion, OnlyAReadNoWriteCanHideFromIsSettled) {
  ktest::TempDir dir;
  const std::string path = dir.Join("script");
  int unsettled = 0;
  for (int i = 0; i < 50; ++i) {
    ktest::WriteFile(path, i % 2 == 0 ? "even" : "odd!");
    std::string text;
    FileVersion read;
    bool settled = false;
    ASSERT_EQ(ReadTextFileVersion(path, &text, &read, &settled), 0);
    ktest::WriteFile(path, i % 2 == 0 ? "odd!" : "even");
    FileVersion now;
    ASSERT_EQ(StatFileVersion(path, &now), 0);
    if (settled) {
      EXPECT_NE(now, read) << i;
    } else {
      ++unsettled;
    }
  }
  EXPECT_GT(unsettled, 0) << "a read right after a write lies within its tick";
}

TEST(FileVersion, ReadErrorsAreReadTextFilesAndSetNothing) {
  ktest::TempDir dir;
  const std::string big = dir.Write("big", std::string(100, 'x'));
  struct Case {
    const char* why;
    std::string path;
    size_t max_bytes;
    int want;
  };
  const Case kCases[] = {
      {"missing", dir.Join("absent"), kMaxTextFileBytes, ENOENT},
      {"a directory", dir.path(), kMaxTextFileBytes, EISDIR},
      {"past the limit", big, 99, EFBIG},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    std::string text = "kept";
    FileVersion version{1, 2, 3, 4, 5};
    bool settled = true;
    EXPECT_EQ(ReadTextFileVersion(c.path, &text, &version, &settled, c.max_bytes), c.want);
    EXPECT_EQ(text, "");
    EXPECT_EQ(version, (FileVersion{1, 2, 3, 4, 5}));
    EXPECT_TRUE(settled);
  }
  FileVersion version;
  EXPECT_EQ(StatFileVersion(dir.Join("absent"), &version), ENOENT);
}

}  // namespace
}  // namespace kplatform
