// The header of a firmware image (".app" / ".bin"): the first 19 bytes of the
// file, which is sent whole, header included.
//
//   0  4  part number, first group (big-endian)
//   4  2  part number, second group (big-endian)
//   6  1  major version       7  1  minor version
//   8  8  execution and end address (not used)
//  16  1  sum of bytes 0 to 15, modulo 256
//  17  2  not interpreted
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "kplatform/file_version.h"

namespace download {

inline constexpr size_t kImageHeaderBytes = 19;
inline constexpr int64_t kSectorBytes = 32768;
// "DP" carries the sector number in one byte.
inline constexpr int64_t kMaxSectors = 255;

enum class ImageStatus {
  kValid,
  kPartNumberWarning,  // valid, but the part number text is not 9 characters
  kWrongFormat,
  kCannotLoad,
};

struct ImageHeader {
  ImageStatus status = ImageStatus::kCannotLoad;
  std::string part_number = "XXXXX/XXX";
  std::string version = "X.XX";
  uint8_t major = 0;
  uint8_t minor = 0;
  int64_t size = 0;  // bytes of the whole file

  // Program may be offered: valid, with or without the warning.
  bool usable() const {
    return status == ImageStatus::kValid || status == ImageStatus::kPartNumberWarning;
  }
};

// An image opened for reading: a regular file only. The open never blocks,
// so a FIFO or device picked where an image should be is refused instead of
// hanging the window or the worker. A download opens its image once and
// copies it from that open file (image_copy.h): another image renamed over
// the path meanwhile is never read, and a write into the open file is seen.
class ImageFile {
 public:
  explicit ImageFile(const std::string& path);
  ~ImageFile();
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;

  bool is_open() const { return fd_ >= 0; }
  int64_t size() const { return opened_.size; }
  // Up to `count` bytes at `offset`; the bytes read, fewer at the end of the
  // file or on an error.
  int64_t ReadAt(int64_t offset, void* buffer, int64_t count) const;
  // The open file's version now (through the platform's seams, under the
  // name it was opened by); false when it cannot be told.
  bool VersionNow(kplatform::FileVersion* version) const;
  // False once the file may have been written since it was opened, as a
  // copy over the same file does: its bytes may then be a mix of two
  // images. Size, modification time and change time are compared with the
  // open's; the change time tells even when "cp -p" or "rsync -t" put the
  // modification time back, since nobody can set it. Its one innocent
  // cause, the path renamed over or removed (fewer links), passes only
  // while a watch on the file has seen no write.
  bool Unchanged() const;

 private:
  struct Stamp {
    int64_t size = 0;
    int64_t mtime_sec = 0;
    int64_t mtime_nsec = 0;
    int64_t ctime_sec = 0;
    int64_t ctime_nsec = 0;
    int64_t links = 0;
  };
  static Stamp StampOf(const struct ::stat& st);
  // A write reported by the watch since the open (none without a watch).
  bool WriteSeen() const;

  std::string path_;
  int fd_ = -1;
  int watch_fd_ = -1;  // inotify, IN_MODIFY of the open file
  Stamp opened_;
  mutable bool written_ = false;
};

// Reads and checks the header. An image of more sectors than "DP" can
// number is a wrong format: its sector 256 would be programmed over sector 1.
ImageHeader ReadImageHeader(const std::string& path);
// The same from an image already open.
ImageHeader ReadImageHeader(const ImageFile& file);
// The same from an image's first bytes: `bytes` holds `available` of them
// (all 19 of the header, or the whole file when shorter), and the file has
// `size` bytes.
ImageHeader ParseImageHeader(const uint8_t* bytes, size_t available, int64_t size);

// The status edit's text: " " for a valid header, else the reason.
const char* ImageStatusText(ImageStatus status);

// 32-KB sectors of an image of `size` bytes, rounded up.
int64_t SectorsOf(int64_t size);

}  // namespace download
