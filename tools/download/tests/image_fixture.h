// Firmware images for the tests: a valid header over bytes that count up,
// so that any byte out of place shows in a comparison.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>

#include "kplatform/clock.h"
#include "kplatform/file_version.h"

namespace download::testing {

struct ImageShape {
  size_t size = 70000;
  uint32_t part_first = 12345;
  uint16_t part_second = 678;
  uint8_t major = 3;
  uint8_t minor = 0;
  bool bad_check = false;
};

inline std::string MakeImage(const ImageShape& shape) {
  std::string bytes(shape.size, '\0');
  for (size_t k = 0; k < shape.size; ++k) bytes[k] = static_cast<char>('A' + k % 26);
  if (shape.size < 19) return bytes;
  const uint8_t header[16] = {
      uint8_t(shape.part_first >> 24), uint8_t(shape.part_first >> 16), uint8_t(shape.part_first >> 8),
      uint8_t(shape.part_first),       uint8_t(shape.part_second >> 8), uint8_t(shape.part_second),
      shape.major,                     shape.minor,
      0, 0, 0x10, 0x30, 0, 3, 0xFF, 0xFF};
  uint8_t sum = 0;
  for (size_t k = 0; k < 16; ++k) {
    bytes[k] = static_cast<char>(header[k]);
    sum = static_cast<uint8_t>(sum + header[k]);
  }
  bytes[16] = static_cast<char>(shape.bad_check ? sum + 1 : sum);
  return bytes;
}

// Seams for file times on a test's fake clock: the clock files are stamped
// from reads what the real one read when they were made, moved on as far as
// `clock` has moved since, so that a wait for a file's times to lie behind
// it passes at once, as every other wait on the fake clock does. With
// `whole_seconds`, stat tells times in whole seconds, as ext2/3 and ext4
// with 128-byte inodes keep them.
inline kplatform::FileVersionSeams FileTimesOn(const kplatform::FakeClock& clock,
                                               bool whole_seconds = false) {
  constexpr int64_t kSecond = 1'000'000'000;
  kplatform::FileVersionSeams seams;
  seams.file_clock_ns = [&clock, real = kplatform::FileClockNowNs(), fake = clock.Now()] {
    return real + std::chrono::duration_cast<std::chrono::nanoseconds>(clock.Now() - fake).count();
  };
  if (whole_seconds) {
    seams.adjust_stat = [](const std::string&, kplatform::FileVersion* version) {
      version->modified_ns -= version->modified_ns % kSecond;
      version->changed_ns -= version->changed_ns % kSecond;
    };
  }
  return seams;
}

// Another image of the same size for a swap: another version, and a body of
// lower-case letters, so that any of its bytes programmed shows.
inline std::string OtherImage(size_t size = 70000) {
  std::string other = MakeImage({.size = size, .major = 4});
  for (size_t k = 19; k < other.size(); ++k) other[k] = static_cast<char>('a' + k % 26);
  return other;
}

// A shared, writable mapping of a whole file, as another program holds one.
// A write through it raises no inotify event, and once a page has been
// written the kernel stamps no new times for further writes into it until
// the page is written back.
class SharedMapping {
 public:
  explicit SharedMapping(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
      ADD_FAILURE() << "cannot open " << path;
      return;
    }
    size_ = static_cast<size_t>(st.st_size);
    void* at = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (at == MAP_FAILED) {
      ADD_FAILURE() << "cannot map " << path;
      return;
    }
    bytes_ = static_cast<char*>(at);
  }
  ~SharedMapping() {
    if (bytes_ != nullptr) ::munmap(bytes_, size_);
    if (fd_ >= 0) ::close(fd_);
  }
  SharedMapping(const SharedMapping&) = delete;
  SharedMapping& operator=(const SharedMapping&) = delete;

  // Writes every page with the byte it holds: the file's bytes stay, its
  // pages are now written.
  void TouchEveryPage() {
    if (bytes_ == nullptr) return;
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    for (size_t k = 0; k < size_; k += page) {
      volatile char* at = bytes_ + k;
      *at = *at;
    }
  }
  // `bytes` (the file's size at most) from the start of the file.
  void Write(const std::string& bytes) {
    ASSERT_NE(bytes_, nullptr);
    ASSERT_LE(bytes.size(), size_);
    std::memcpy(bytes_, bytes.data(), bytes.size());
  }
  // The file's access and modification times set to those of `before`.
  void PutTimesBack(const struct stat& before) {
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::futimens(fd_, times), 0);
  }

 private:
  int fd_ = -1;
  char* bytes_ = nullptr;
  size_t size_ = 0;
};

}  // namespace download::testing
