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

#include <cstdint>
#include <string>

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
// reads every byte from that open file: another image renamed over the
// path meanwhile is never read.
class ImageFile {
 public:
  explicit ImageFile(const std::string& path);
  ~ImageFile();
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;

  bool is_open() const { return fd_ >= 0; }
  int64_t size() const { return size_; }
  // Up to `count` bytes at `offset`; the bytes read, fewer at the end of the
  // file or on an error.
  int64_t ReadAt(int64_t offset, void* buffer, int64_t count) const;
  // False once the file has been written since it was opened (its size or
  // modification time differ), as a copy over the same file does: its bytes
  // may then be a mix of two images.
  bool Unchanged() const;

 private:
  int fd_ = -1;
  int64_t size_ = 0;
  int64_t mtime_sec_ = 0;
  int64_t mtime_nsec_ = 0;
};

// Reads and checks the header. An image of more sectors than "DP" can
// number is a wrong format: its sector 256 would be programmed over sector 1.
ImageHeader ReadImageHeader(const std::string& path);
// The same from an image already open.
ImageHeader ReadImageHeader(const ImageFile& file);

// The status edit's text: " " for a valid header, else the reason.
const char* ImageStatusText(ImageStatus status);

// 32-KB sectors of an image of `size` bytes, rounded up.
int64_t SectorsOf(int64_t size);

}  // namespace download
