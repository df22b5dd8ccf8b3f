// The image header; see image_header.h.
#include "image_header.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>

namespace download {

ImageFile::ImageFile(const std::string& path) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd_ < 0) return;
  struct stat st;
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    return;
  }
  size_ = st.st_size;
  mtime_sec_ = st.st_mtim.tv_sec;
  mtime_nsec_ = st.st_mtim.tv_nsec;
}

ImageFile::~ImageFile() {
  if (fd_ >= 0) ::close(fd_);
}

int64_t ImageFile::ReadAt(int64_t offset, void* buffer, int64_t count) const {
  int64_t done = 0;
  while (fd_ >= 0 && done < count) {
    const ssize_t n = ::pread(fd_, static_cast<char*>(buffer) + done,
                              static_cast<size_t>(count - done), offset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

bool ImageFile::Unchanged() const {
  struct stat st;
  return fd_ >= 0 && ::fstat(fd_, &st) == 0 && st.st_size == size_ &&
         st.st_mtim.tv_sec == mtime_sec_ && st.st_mtim.tv_nsec == mtime_nsec_;
}

ImageHeader ReadImageHeader(const std::string& path) { return ReadImageHeader(ImageFile(path)); }

ImageHeader ReadImageHeader(const ImageFile& file) {
  ImageHeader header;
  if (!file.is_open()) return header;  // "Can not Load File", with the X texts
  header.size = file.size();
  std::array<uint8_t, kImageHeaderBytes> b{};
  const int64_t want = static_cast<int64_t>(b.size());
  if (header.size < want || file.ReadAt(0, b.data(), want) != want) {
    header.status = ImageStatus::kWrongFormat;
    return header;
  }
  const uint32_t first = uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
  const unsigned second = unsigned{b[4]} << 8 | b[5];
  char text[32];
  // Five and three digits at least, longer numbers whole.
  std::snprintf(text, sizeof text, "%.5u/%.3u", first, second);
  header.part_number = text;
  header.major = b[6];
  header.minor = b[7];
  std::snprintf(text, sizeof text, "%d.%02d", header.major, header.minor);
  header.version = text;

  uint8_t sum = 0;
  for (size_t k = 0; k < 16; ++k) sum = static_cast<uint8_t>(sum + b[k]);
  if (sum != b[16] || SectorsOf(header.size) > kMaxSectors) {
    header.status = ImageStatus::kWrongFormat;
  } else if (header.part_number.size() != 9) {
    header.status = ImageStatus::kPartNumberWarning;
  } else {
    header.status = ImageStatus::kValid;
  }
  return header;
}

const char* ImageStatusText(ImageStatus status) {
  switch (status) {
    case ImageStatus::kValid:
      return " ";
    case ImageStatus::kPartNumberWarning:
      return "Warning --- Part number is not of correct Format";
    case ImageStatus::kWrongFormat:
      return "Wrong File Format Selected";
    case ImageStatus::kCannotLoad:
      break;
  }
  return "Can not Load File";
}

int64_t SectorsOf(int64_t size) { return size <= 0 ? 0 : (size + kSectorBytes - 1) / kSectorBytes; }

}  // namespace download
