// The image header: its texts and the four outcomes, with the size limit of
// the one-byte sector number.
#include "image_header.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "image_fixture.h"
#include "ktest/fifo_trap.h"
#include "ktest/temp_dir.h"

namespace download {
namespace {

using testing::ImageShape;
using testing::MakeImage;

// Each row either writes its bytes as image.app in the same directory or names a path never
// written, then reads the header and checks status, part number, version and usable(). The
// placeholders "XXXXX/XXX" and "X.XX" are expected only for the 18-byte file and the missing one;
// a bad check sum still gives the parsed texts.
TEST(ImageHeader, Outcomes) {
  ktest::TempDir dir;
  struct Row {
    const char* name;
    std::string bytes;  // written as the file unless `missing`
    bool missing;
    ImageStatus status;
    const char* part_number;
    const char* version;
  };
  // The texts come from the fixture's header: part 12345 and 678 read as "12345/678", and major 1
  // with minor 5 reads as "1.05". A six-digit first part or a four-digit second part still reads
  // but gives kPartNumberWarning.
  const Row rows[] = {
      {"valid", MakeImage({.size = 70000, .major = 1, .minor = 5}), false, ImageStatus::kValid,
       "12345/678", "1.05"},
      {"short part number",
       MakeImage({.size = 1000, .part_first = 123456, .part_second = 1000}), false,
       ImageStatus::kPartNumberWarning, "123456/1000", "3.00"},
      {"bad check", MakeImage({.size = 1000, .bad_check = true}), false, ImageStatus::kWrongFormat,
       "12345/678", "3.00"},
      {"18 bytes", MakeImage({.size = 1000}).substr(0, 18), false, ImageStatus::kWrongFormat,
       "XXXXX/XXX", "X.XX"},
      {"19 bytes", MakeImage({.size = 19}), false, ImageStatus::kValid, "12345/678", "3.00"},
      {"missing", "", true, ImageStatus::kCannotLoad, "XXXXX/XXX", "X.XX"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = row.missing ? dir.Join("none.app") : dir.Write("image.app", row.bytes);
    const ImageHeader header = ReadImageHeader(path);
    EXPECT_EQ(header.status, row.status);
    EXPECT_EQ(header.part_number, row.part_number);
    EXPECT_EQ(header.version, row.version);
    // usable() is expected true for exactly two statuses, so a warning still lets the image be
    // used.
    EXPECT_EQ(header.usable(),
              row.status == ImageStatus::kValid || row.status == ImageStatus::kPartNumberWarning);
  }
  // A path that exists but is a directory gets kCannotLoad too, like a missing one.
  EXPECT_EQ(ReadImageHeader(dir.path()).status, ImageStatus::kCannotLoad) << "a directory";
}

// The read must report kCannotLoad with the placeholder part number and return on its own;
// Release() returning true means the read was still waiting on the FIFO.
TEST(ImageHeader, AFifoCannotBeLoadedAndDoesNotBlock) {
  ktest::TempDir dir;
  ktest::FifoTrap fifo(dir.Join("image.app"));
  const ImageHeader header = ReadImageHeader(fifo.path());
  EXPECT_EQ(header.status, ImageStatus::kCannotLoad);
  EXPECT_EQ(header.part_number, "XXXXX/XXX");
  EXPECT_FALSE(fifo.Release()) << "the read blocked on the FIFO";
}

TEST(ImageHeader, StatusTexts) {
  // kValid's text is a single space, not an empty string.
  EXPECT_STREQ(ImageStatusText(ImageStatus::kValid), " ");
  EXPECT_STREQ(ImageStatusText(ImageStatus::kPartNumberWarning),
               "Warning --- Part number is not of correct Format");
  EXPECT_STREQ(ImageStatusText(ImageStatus::kWrongFormat), "Wrong File Format Selected");
  EXPECT_STREQ(ImageStatusText(ImageStatus::kCannotLoad), "Can not Load File");
}

// "DP" numbers sectors in one byte: sector 256 would overwrite sector 1.
TEST(ImageHeader, Issue46_MoreThan255SectorsIsAWrongFormat) {
  ktest::TempDir dir;
  struct Row {
    off_t size;
    ImageStatus status;
  };
  // 255 * 32768 = 8355840 bytes fills exactly 255 sectors of 32768 bytes. One byte more needs a
  // 256th sector.
  const Row rows[] = {{255 * 32768, ImageStatus::kValid},
                      {255 * 32768 + 1, ImageStatus::kWrongFormat}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.size);
    const std::string path = dir.Write("big.app", MakeImage({.size = 1000}));
    // Extending the file keeps the fixture's valid header at the front and adds zero bytes after
    // it.
    ASSERT_EQ(truncate(path.c_str(), row.size), 0);  // sparse: quick to make
    EXPECT_EQ(ReadImageHeader(path).status, row.status);
  }
}

// harden-8: an image written over in place with its times put back ("cp
// -p", "rsync --inplace -t") kept its size and modification time, and the
// open file counted as unchanged. Whatever the times say, a write into the
// open file is a change; a path renamed over or removed is not, unless the
// file was written as well.
TEST(ImageFile, Harden8_AWriteIntoTheOpenImageIsAChangeWhateverItsTimesSay) {
  ktest::TempDir dir;
  const std::string image = MakeImage({.size = 70000});
  // The other image differs only in its major version, so writing it over the first keeps the
  // file's size.
  const std::string other = MakeImage({.size = 70000, .major = 4});
  // Writes `bytes` at `offset` without truncating, then puts the times of
  // `before` back.
  const auto write_in_place = [](const std::string& path, const std::string& bytes, off_t offset,
                                 const struct stat& before) {
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), offset),
              static_cast<ssize_t>(bytes.size()));
    // Only the access and modification times can be put back this way; the change time still moves
    // with the write.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::futimens(fd, times), 0);
    ::close(fd);
  };
  struct Row {
    const char* why;
    std::function<void(const std::string& path, const struct stat& before)> change;
    bool unchanged;
  };
  const Row rows[] = {
      {"left alone", [](const std::string&, const struct stat&) {}, true},
      {"another image renamed over the path",
       [&](const std::string& path, const struct stat&) {
         // The open file keeps the old inode after the rename, so the file it reads is untouched.
         ASSERT_EQ(::rename(dir.Write("other.app", other).c_str(), path.c_str()), 0);
       },
       true},
      {"the path removed",
       [](const std::string& path, const struct stat&) { ASSERT_EQ(::unlink(path.c_str()), 0); },
       true},
      {"written over whole, its times put back",
       [&](const std::string& path, const struct stat& before) {
         write_in_place(path, other, 0, before);
       },
       false},
      {"one byte written, its times put back",
       [&](const std::string& path, const struct stat& before) {
         write_in_place(path, "x", 40000, before);
       },
       false},
      {"written over, its times put back, then another image renamed over the path",
       [&](const std::string& path, const struct stat& before) {
         // Here the open file itself was written before the rename, so the change counts even
         // though the path now names another file.
         write_in_place(path, other, 0, before);
         ASSERT_EQ(::rename(dir.Write("other.app", other).c_str(), path.c_str()), 0);
       },
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const std::string path = dir.Write("image.app", image);
    const ImageFile file(path);
    ASSERT_TRUE(file.is_open());
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    // The file is opened and stat'ed before the change, and it must count as unchanged while
    // nothing has happened yet.
    ASSERT_TRUE(file.Unchanged());
    row.change(path, before);
    EXPECT_EQ(file.Unchanged(), row.unchanged);
    // A second call must give the same answer, so Unchanged() is checked for a stable result.
    EXPECT_EQ(file.Unchanged(), row.unchanged) << "asked again";
  }
}

// SectorsOf rounds up in 32768-byte sectors: 70000 / 32768 is about 2.14, giving 3. 32769 spills
// into a second sector, and 0 bytes need none.
TEST(ImageHeader, SectorCount) {
  EXPECT_EQ(SectorsOf(0), 0);
  EXPECT_EQ(SectorsOf(1), 1);
  EXPECT_EQ(SectorsOf(32768), 1);
  EXPECT_EQ(SectorsOf(32769), 2);
  EXPECT_EQ(SectorsOf(70000), 3);
}

}  // namespace
}  // namespace download
