// File versions: a read's version is the file's until the file is written
// or replaced, and a read is settled only once the file's times lie more
// than the margin behind the clock file times are stamped from.
#include "kplatform/file_version.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>

#include "ktest/file_times.h"
#include "ktest/temp_dir.h"

namespace kplatform {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

constexpr int64_t kSecond = 1'000'000'000;

// A read's version, settled or not.
FileVersion VersionRead(const std::string& path, bool* settled = nullptr) {
  std::string text;
  FileVersion version;
  bool read_settled = false;
  EXPECT_EQ(ReadTextFileVersion(path, &text, &version, &read_settled), 0);
  if (settled != nullptr) *settled = read_settled;
  return version;
}

TEST(FileVersion, AReadKeepsItsVersionUntilTheFileChanges) {
  ktest::TempDir dir;
  ktest::FakeFileTimes times(nanoseconds(1), 1000 * kSecond);
  const std::string path = dir.Join("script");
  times.Write(path, "\xEF\xBB\xBFversion 1");
  times.Advance(seconds(3));
  std::string text;
  FileVersion read;
  bool settled = false;
  ASSERT_EQ(ReadTextFileVersion(path, &text, &read, &settled), 0);
  EXPECT_TRUE(settled);
  EXPECT_EQ(text, "version 1") << "ReadTextFile's rules hold";
  FileVersion now;
  ASSERT_EQ(StatFileVersion(path, &now), 0);
  EXPECT_EQ(now, read);

  times.Write(path, "version 2");  // in place: the same inode, the same size
  ASSERT_EQ(StatFileVersion(path, &now), 0);
  EXPECT_NE(now, read) << "written in place";

  times.Advance(seconds(3));
  read = VersionRead(path);
  times.Replace(path, "version 3");
  ASSERT_EQ(StatFileVersion(path, &now), 0);
  EXPECT_NE(now, read) << "replaced by a rename";
}

// A read is settled only once the file's times lie more than the margin
// before the read began, whatever step the file system stamps times in; a
// write after a settled read then always gives another version, also one
// to the same size, in place, or into a file made again on the old inode.
TEST(FileVersion, HardenFour_OnlyAReadNoLaterWriteCanHideFromIsSettled) {
  struct Step {
    const char* why;
    nanoseconds step;
  };
  const Step kSteps[] = {
      {"nanoseconds", nanoseconds(1)},
      {"a clock tick", milliseconds(4)},
      {"whole seconds (ext4 with 128-byte inodes, ext2/3)", seconds(1)},
      {"two seconds (FAT)", seconds(2)},
  };
  // Where the first write falls within a second, when the read comes after
  // it, and when the second write comes after the read.
  const int64_t kPhases[] = {0, kSecond / 3, kSecond - 1};
  const int64_t kReadAfter[] = {0, kSecond / 2, kSecond, 2 * kSecond, 2 * kSecond + 1,
                                3 * kSecond, 4 * kSecond + 1};
  const int64_t kWriteAfter[] = {0, 1, kSecond / 2, kSecond, 2 * kSecond};
  enum Change { kInPlace, kMadeAgain };
  ktest::TempDir dir;
  const std::string path = dir.Join("script");
  int settled_reads = 0;
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.why);
    for (int64_t phase : kPhases) {
      for (int64_t read_after : kReadAfter) {
        for (int64_t write_after : kWriteAfter) {
          for (Change change : {kInPlace, kMadeAgain}) {
            SCOPED_TRACE(::testing::Message() << "phase " << phase << " read after " << read_after
                                              << " write after " << write_after << " change "
                                              << change);
            ktest::FakeFileTimes times(step.step, 100 * kSecond + phase);
            times.Write(path, "even");
            times.Advance(nanoseconds(read_after));
            bool settled = false;
            const FileVersion read = VersionRead(path, &settled);
            times.Advance(nanoseconds(write_after));
            if (change == kInPlace) {
              times.Write(path, "odd!");
            } else {
              times.Recreate(path, "odd!");
            }
            FileVersion now;
            ASSERT_EQ(StatFileVersion(path, &now), 0);
            if (settled) {
              ++settled_reads;
              EXPECT_NE(now, read);
            }
            // Settled exactly when the write's stamp lies more than the
            // margin before the read.
            const int64_t written = 100 * kSecond + phase;
            const int64_t stamp = written - written % step.step.count();
            EXPECT_EQ(settled, stamp < written + read_after - kSettleMarginNs);
          }
        }
      }
    }
  }
  EXPECT_GT(settled_reads, 0);
}

// On the real clock a read right after a write lies within the margin.
TEST(FileVersion, AReadRightAfterAWriteIsNotSettled) {
  ktest::TempDir dir;
  const std::string path = dir.Write("script", "text");
  bool settled = true;
  VersionRead(path, &settled);
  EXPECT_FALSE(settled);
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

// An open file's version is that of the file it opened, also once another
// file is renamed over its name; the seams see it under the name it was
// opened by, and the file clock is theirs.
TEST(FileVersion, AnOpenFilesVersionIsItsOwnThroughTheSeams) {
  ktest::TempDir dir;
  const std::string path = dir.Write("image", "first");
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  FileVersion by_name, open_file;
  ASSERT_EQ(StatFileVersion(path, &by_name), 0);
  ASSERT_EQ(StatOpenFileVersion(fd, path, &open_file), 0);
  EXPECT_EQ(open_file, by_name);

  ASSERT_EQ(std::rename(dir.Write("next", "second").c_str(), path.c_str()), 0);
  ASSERT_EQ(StatFileVersion(path, &by_name), 0);
  ASSERT_EQ(StatOpenFileVersion(fd, path, &open_file), 0);
  EXPECT_NE(open_file.inode, by_name.inode);
  EXPECT_EQ(open_file.size, 5);

  {
    ktest::FakeFileTimes times(nanoseconds(1), 1000 * kSecond);
    times.Write(path, "third");
    FileVersion seen;
    ASSERT_EQ(StatOpenFileVersion(fd, path, &seen), 0);
    EXPECT_EQ(seen.modified_ns, 1000 * kSecond) << "the seam's times for the name";
    EXPECT_EQ(seen.inode, open_file.inode);
    EXPECT_EQ(FileClockNowNs(), 1000 * kSecond);
  }
  EXPECT_GT(FileClockNowNs(), 1000 * kSecond) << "the real clock again";
  EXPECT_EQ(StatOpenFileVersion(-1, path, &open_file), EBADF);
  ::close(fd);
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
