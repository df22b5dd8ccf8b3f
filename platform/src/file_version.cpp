// File versions: stat, and the tick of the clock the kernel stamps file
// times from.
#include "kplatform/file_version.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <ctime>

namespace kplatform {
namespace {

int64_t Nanoseconds(const struct timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

FileVersion VersionOf(const struct stat& st) {
  return FileVersion{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                     static_cast<int64_t>(st.st_size), Nanoseconds(st.st_mtim),
                     Nanoseconds(st.st_ctim)};
}

// The file-time clock: file times are stamped from the coarse real-time
// clock (or finer), never before its current tick.
int64_t FileClockNow() {
  struct timespec now;
  if (clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0) return INT64_MIN;  // nothing settles
  return Nanoseconds(now);
}

int64_t Nanoseconds(const struct statx_timestamp& t) {
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

}  // namespace

// A reader checks the version at every call: statx asks only for the fields
// a version holds (the device comes with every answer), which is cheaper
// than a whole stat. Where statx fails (an old kernel, or a container's
// filter answering EPERM) stat answers, and its error is the one reported.
int StatFileVersion(const std::string& path, FileVersion* version) {
  struct statx sx;
  constexpr unsigned kWanted = STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME;
  if (::statx(AT_FDCWD, path.c_str(), 0, kWanted, &sx) == 0) {
    if ((sx.stx_mask & kWanted) == kWanted) {
      *version = FileVersion{static_cast<uint64_t>(makedev(sx.stx_dev_major, sx.stx_dev_minor)),
                             sx.stx_ino, static_cast<int64_t>(sx.stx_size),
                             Nanoseconds(sx.stx_mtime), Nanoseconds(sx.stx_ctime)};
      return 0;
    }
  }
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return errno;
  *version = VersionOf(st);
  return 0;
}

int ReadTextFileVersion(const std::string& path, std::string* text, FileVersion* version,
                        bool* settled, size_t max_bytes) {
  const int64_t began = FileClockNow();
  FileVersion before;
  const int before_rc = StatFileVersion(path, &before);
  if (const int rc = ReadTextFile(path, text, max_bytes); rc != 0) return rc;
  FileVersion after;
  if (const int rc = StatFileVersion(path, &after); rc != 0) {
    text->clear();
    return rc;
  }
  // The same version on both sides of the read is the version read, unless
  // a write within one tick hid between them: then it is not settled.
  *version = after;
  *settled = before_rc == 0 && before == after && after.modified_ns < began &&
             after.changed_ns < began;
  return 0;
}

}  // namespace kplatform
