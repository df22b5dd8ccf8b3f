// File versions: stat, the clock the kernel stamps file times from, and the
// margin a settled read keeps behind that clock.
#include "kplatform/file_version.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <ctime>
#include <mutex>
#include <utility>

namespace kplatform {
namespace {

// The seams of the tests; `g_seams_set` spares the readers the lock while
// none is installed.
std::mutex g_seams_mutex;
FileVersionSeams g_seams;  // guarded by g_seams_mutex
std::atomic<bool> g_seams_set{false};

FileVersionSeams Seams() {
  if (!g_seams_set.load(std::memory_order_acquire)) return {};
  std::lock_guard<std::mutex> lock(g_seams_mutex);
  return g_seams;
}

int64_t Nanoseconds(const struct timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

int64_t Nanoseconds(const struct statx_timestamp& t) {
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

FileVersion VersionOf(const struct stat& st) {
  return FileVersion{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                     static_cast<int64_t>(st.st_size), Nanoseconds(st.st_mtim),
                     Nanoseconds(st.st_ctim)};
}

// The file-time clock: file times are stamped from the coarse real-time
// clock (or finer), never before its current tick.
int64_t FileClockNow(const FileVersionSeams& seams) {
  if (seams.file_clock_ns) return seams.file_clock_ns();
  struct timespec now;
  if (clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0) return INT64_MIN;  // nothing settles
  return Nanoseconds(now);
}

// A reader checks the version at every call: statx asks only for the fields
// a version holds (the device comes with every answer), which is cheaper
// than a whole stat. Where statx fails (an old kernel, or a container's
// filter answering EPERM) stat answers, and its error is the one reported.
int StatNow(const std::string& path, FileVersion* version) {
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

bool AnySeam(const FileVersionSeams& seams) {
  return static_cast<bool>(seams.file_clock_ns) || static_cast<bool>(seams.adjust_stat);
}

}  // namespace

int StatFileVersion(const std::string& path, FileVersion* version) {
  const int rc = StatNow(path, version);
  if (rc == 0) {
    const FileVersionSeams seams = Seams();
    if (seams.adjust_stat) seams.adjust_stat(path, version);
  }
  return rc;
}

int StatOpenFileVersion(int fd, const std::string& path, FileVersion* version) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return errno;
  *version = VersionOf(st);
  const FileVersionSeams seams = Seams();
  if (seams.adjust_stat) seams.adjust_stat(path, version);
  return 0;
}

int64_t FileClockNowNs() { return FileClockNow(Seams()); }

int ReadTextFileVersion(const std::string& path, std::string* text, FileVersion* version,
                        bool* settled, size_t max_bytes) {
  const int64_t began = FileClockNow(Seams());
  FileVersion before;
  const int before_rc = StatFileVersion(path, &before);
  if (const int rc = ReadTextFile(path, text, max_bytes); rc != 0) return rc;
  FileVersion after;
  if (const int rc = StatFileVersion(path, &after); rc != 0) {
    text->clear();
    return rc;
  }
  // The same version on both sides of the read is the version read, unless
  // a write hid between them within one step of the file's times: then, and
  // while a later write could still be stamped the same, it is not settled.
  *version = after;
  const bool old_enough = began > INT64_MIN + kSettleMarginNs &&
                          after.modified_ns < began - kSettleMarginNs &&
                          after.changed_ns < began - kSettleMarginNs;
  *settled = before_rc == 0 && before == after && old_enough;
  return 0;
}

ScopedFileVersionSeams::ScopedFileVersionSeams(FileVersionSeams seams) {
  std::lock_guard<std::mutex> lock(g_seams_mutex);
  previous_ = std::exchange(g_seams, std::move(seams));
  g_seams_set.store(AnySeam(g_seams), std::memory_order_release);
}

ScopedFileVersionSeams::~ScopedFileVersionSeams() {
  std::lock_guard<std::mutex> lock(g_seams_mutex);
  g_seams = std::move(previous_);
  g_seams_set.store(AnySeam(g_seams), std::memory_order_release);
}

}  // namespace kplatform
