// The image copy a download sends: read whole once, its header from the
// same bytes, and confirmed by a read of the file no write can have hidden
// in, with file times in whole seconds on the test's clock.
#include "image_copy.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>

#include "image_fixture.h"
#include "ktest/temp_dir.h"

namespace download {
namespace {

using namespace std::chrono_literals;
using testing::MakeImage;
using testing::OtherImage;
using testing::SharedMapping;

// The whole copy, as the sectors take it.
std::string CopiedBytes(const ImageCopy& copy) {
  std::string bytes(static_cast<size_t>(copy.size()), '\0');
  EXPECT_EQ(copy.CopyAt(0, bytes.data(), copy.size() + 100), copy.size());
  return bytes;
}

// harden-9: what is sent is the copy, so whatever is done to the file after
// it was taken the header and bytes stay the first image's; the copy goes
// only when a read no write can hide in finds the file holding it still.
// Times are whole seconds, so a write within the second the file was made
// keeps them: only the bytes tell, once the second has passed.
TEST(ImageCopy, Harden9_ACopyIsConfirmedOnlyByTheFileHoldingItStill) {
  ktest::TempDir dir;
  const std::string image = MakeImage({.size = 70000});
  const std::string other = OtherImage();
  // Writes `bytes` at `offset` into the file in place.
  const auto write_at = [](const std::string& path, const std::string& bytes, off_t offset) {
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), offset), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
  };
  // Sets the modification time `seconds` from now.
  const auto move_time = [](const std::string& path, int64_t seconds) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) + seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  };
  struct Row {
    const char* why;
    std::function<void(const std::string& path)> change;  // after the copy was taken
    bool confirmed;
  };
  const Row rows[] = {
      {"left alone", [](const std::string&) {}, true},
      {"written over in place within its second, to the same size",
       [&](const std::string& path) { write_at(path, other, 0); }, false},
      {"one byte written within its second", [&](const std::string& path) { write_at(path, "x", 40000); },
       false},
      {"written through a mapping", [&](const std::string& path) { SharedMapping(path).Write(other); },
       false},
      {"grown by a byte", [&](const std::string& path) { write_at(path, "x", 70000); }, false},
      {"cut short", [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 69999), 0); },
       false},
      {"another image renamed over the path",
       [&](const std::string& path) {
         ASSERT_EQ(::rename(dir.Write("other.app", other).c_str(), path.c_str()), 0);
       },
       true},
      {"the path removed", [](const std::string& path) { ASSERT_EQ(::unlink(path.c_str()), 0); },
       true},
      {"its modification time a day ahead, as a clock set wrong leaves it",
       [&](const std::string& path) { move_time(path, 86400); }, true},
      {"its modification time a year behind, as cp -p leaves it",
       [&](const std::string& path) { move_time(path, -365 * 86400); }, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    kplatform::FakeClock clock;
    kplatform::ScopedClock use_clock(&clock);
    kplatform::ScopedFileVersionSeams whole_seconds(testing::FileTimesOn(clock, true));
    const std::string path = dir.Write("image.app", image);
    const ImageCopy copy(path);
    ASSERT_EQ(copy.header().status, ImageStatus::kValid);
    row.change(path);
    const auto before = clock.Now();
    EXPECT_EQ(copy.Confirm(), row.confirmed);
    // The file was made a moment ago: it is read again once its times lie
    // the margin behind (two seconds, FAT's step), and never waited on for
    // longer than that for a time far off.
    const auto waited = clock.Now() - before;
    if (row.confirmed) {
      EXPECT_GE(waited, 1s);
      EXPECT_LE(waited, 5s);
    }
    EXPECT_EQ(copy.header().version, "3.00");
    EXPECT_TRUE(CopiedBytes(copy) == image) << "the copy is the first image whole";
  }
}

// A file whose times lie behind the margin is confirmed without a wait.
TEST(ImageCopy, Harden9_AnImageWrittenLongBeforeIsConfirmedAtOnce) {
  ktest::TempDir dir;
  kplatform::FakeClock clock;
  kplatform::ScopedClock use_clock(&clock);
  kplatform::ScopedFileVersionSeams whole_seconds(testing::FileTimesOn(clock, true));
  const std::string path = dir.Write("image.app", MakeImage({.size = 1000}));
  clock.SleepFor(5000ms);  // file times on the clock's path: five seconds later
  const ImageCopy copy(path);
  const auto before = clock.Now();
  EXPECT_TRUE(copy.Confirm());
  EXPECT_EQ(clock.Now(), before) << "no wait";
}

// The copy is held whole in memory, so an image larger than the one-byte
// sector numbers allow is never read: its header says it is the wrong
// format, and nothing of it is ever confirmed or sent.
TEST(ImageCopy, Harden9_AnImageTooLargeToProgramIsNotRead) {
  ktest::TempDir dir;
  kplatform::FakeClock clock;
  kplatform::ScopedClock use_clock(&clock);
  kplatform::ScopedFileVersionSeams file_times(testing::FileTimesOn(clock));
  struct Row {
    off_t size;
    ImageStatus status;
    int64_t copied;
  };
  const Row rows[] = {{255 * 32768, ImageStatus::kValid, 255 * 32768},
                      {255 * 32768 + 1, ImageStatus::kWrongFormat, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.size);
    const std::string path = dir.Write("big.app", MakeImage({.size = 1000}));
    ASSERT_EQ(::truncate(path.c_str(), row.size), 0);  // sparse: quick to make
    const ImageCopy copy(path);
    EXPECT_EQ(copy.header().status, row.status);
    EXPECT_EQ(copy.header().part_number, "12345/678");
    EXPECT_EQ(copy.size(), row.copied);
    EXPECT_EQ(copy.Confirm(), row.status == ImageStatus::kValid);
  }
  const ImageCopy missing(dir.Join("none.app"));
  EXPECT_EQ(missing.header().status, ImageStatus::kCannotLoad);
  EXPECT_FALSE(missing.Confirm());
}

}  // namespace
}  // namespace download
