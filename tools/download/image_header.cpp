// The image header; see image_header.h.
#include "image_header.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>

namespace download {

ImageFile::ImageFile(const std::string& path) : path_(path) {
  // A failed open leaves fd_ at -1 and opened_ at zero, so is_open() is false, size() is 0 and
  // ReadImageHeader reports kCannotLoad.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd_ < 0) return;
  struct stat st;
  // A directory, FIFO or device is closed again here and counts as not opened, as a failed open
  // does.
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    return;
  }
  // The watch is on the open file itself, and set before the stamp is
  // taken: a write after the stamp is reported, even one within the same
  // tick of a coarse change time.
  watch_fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  // The watch is added through the descriptor's own /proc name, so it follows the file already
  // open rather than whatever the path names later.
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  // When inotify cannot be set up, watch_fd_ stays -1: WriteSeen then always reports no write, and
  // Unchanged cannot accept a drop in the link count.
  if (watch_fd_ >= 0 && ::inotify_add_watch(watch_fd_, self.c_str(), IN_MODIFY) < 0) {
    ::close(watch_fd_);
    watch_fd_ = -1;
  }
  // The stamp comes from a second fstat, taken after the watch exists, so any write lands either
  // in the stamp or in the watch's queue.
  if (::fstat(fd_, &st) != 0) {
    ::close(fd_);
    fd_ = -1;
    return;
  }
  opened_ = StampOf(st);
}

ImageFile::Stamp ImageFile::StampOf(const struct ::stat& st) {
  return {st.st_size,        st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_ctim.tv_sec,
          st.st_ctim.tv_nsec, static_cast<int64_t>(st.st_nlink)};
}

ImageFile::~ImageFile() {
  if (watch_fd_ >= 0) ::close(watch_fd_);
  if (fd_ >= 0) ::close(fd_);
}

// Drains every queued event; any bytes read set written_, which never clears, so one report keeps
// the file marked as written even after the queue is empty. EAGAIN only ends the drain, and any
// other read error counts as a write.
bool ImageFile::WriteSeen() const {
  if (watch_fd_ < 0) return false;
  // Only IN_MODIFY is asked for; anything else read (a lost-events
  // overflow, the watch gone) cannot rule a write out either.
  alignas(inotify_event) char events[4096];
  for (;;) {
    const ssize_t n = ::read(watch_fd_, events, sizeof events);
    if (n > 0) {
      written_ = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) written_ = true;
    return written_;
  }
}

// Loops over pread until `count` bytes are in, the file ends, or an error other than EINTR occurs.
// For a 1000-byte file, offset 0 and count 1001 return 1000; FileHoldsTheCopy relies on that short
// count to see the file's end.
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

bool ImageFile::VersionNow(kplatform::FileVersion* version) const {
  return fd_ >= 0 && kplatform::StatOpenFileVersion(fd_, path_, version) == 0;
}

// Size, modification time and watch must all match the open's. An equal change time passes at
// once. A changed change time passes only when the link count fell and a watch is present, for
// example a rename over the path taking the count from 1 to 0.
bool ImageFile::Unchanged() const {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return false;
  const Stamp now = StampOf(st);
  if (now.size != opened_.size || now.mtime_sec != opened_.mtime_sec ||
      now.mtime_nsec != opened_.mtime_nsec || WriteSeen()) {
    return false;
  }
  if (now.ctime_sec == opened_.ctime_sec && now.ctime_nsec == opened_.ctime_nsec) return true;
  return now.links < opened_.links && watch_fd_ >= 0;
}

ImageHeader ReadImageHeader(const std::string& path) { return ReadImageHeader(ImageFile(path)); }

ImageHeader ReadImageHeader(const ImageFile& file) {
  if (!file.is_open()) return ImageHeader{};  // "Can not Load File", with the X texts
  std::array<uint8_t, kImageHeaderBytes> b{};
  const int64_t read = file.ReadAt(0, b.data(), static_cast<int64_t>(b.size()));
  return ParseImageHeader(b.data(), static_cast<size_t>(read), file.size());
}

// Example: bytes 00 00 30 39 00 02 give 12345 and 2, so the text is "12345/002". Bytes 00 01 E2 40
// give 123456, so the text is 10 characters long and only a warning results.
ImageHeader ParseImageHeader(const uint8_t* b, size_t available, int64_t size) {
  ImageHeader header;
  header.size = size;
  if (size < static_cast<int64_t>(kImageHeaderBytes) || available < kImageHeaderBytes) {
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
  // The byte sum wraps at 256 through the uint8_t cast and is compared with byte 16. A bad sum or
  // too many sectors outranks the part-number warning.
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
    // kCannotLoad, and any value outside the enum, falls through to the text after the switch.
    case ImageStatus::kCannotLoad:
      break;
  }
  return "Can not Load File";
}

// Rounds up. For example, 70000 gives (70000+32767)/32768 = 3, 32768 gives 1, and 0 or a negative
// size gives 0.
int64_t SectorsOf(int64_t size) { return size <= 0 ? 0 : (size + kSectorBytes - 1) / kSectorBytes; }

}  // namespace download
