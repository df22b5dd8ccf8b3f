// Which version of a file a reader holds, for readers that keep what they
// read between calls (the exchange scripts of the ODBC library): a file is
// read again only when its version changed.
//
// A version is what stat tells of the file a path names: device, inode,
// size, and the modification and change times in nanoseconds. Replacing the
// file (a rename over it) changes the inode; writing it changes the times.
// But times are stamped from a clock that moves in ticks of a few
// milliseconds, and many file systems keep them coarser still: whole
// seconds (ext4 with 128-byte inodes, ext2/3, some network shares), two
// seconds (FAT). A file written twice within one such step, to the same
// size, keeps its version; so does one removed and made again whose inode
// is reused. A read is therefore "settled" only when the file's times lie
// more than kSettleMarginNs before the read began: any later write is
// stamped after them, whatever the file system's step. A reader keeps only
// settled reads; an unsettled one is read again at the next call (for at
// most the margin after the file's last change).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "kplatform/export.h"
#include "kplatform/textfile.h"

namespace kplatform {

struct FileVersion {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modified_ns = 0;
  int64_t changed_ns = 0;
  bool operator==(const FileVersion&) const = default;
};

// How far a file's times must lie behind the start of a read for the read
// to be settled: the coarsest step a file system stamps times in (FAT's
// two seconds).
inline constexpr int64_t kSettleMarginNs = 2'000'000'000;

// The version of the file `path` names now (symbolic links followed). 0 or
// the errno of stat.
[[nodiscard]] KP_API int StatFileVersion(const std::string& path, FileVersion* version);

// The version of the file open on `fd`, which was opened by the name `path`
// (for the seams below). 0 or the errno of fstat.
[[nodiscard]] KP_API int StatOpenFileVersion(int fd, const std::string& path,
                                             FileVersion* version);

// Now on the clock file times are stamped from, in nanoseconds since 1970;
// INT64_MIN when it cannot be read.
KP_API int64_t FileClockNowNs();

// ReadTextFile (same rules, same results), and the version of the file read
// with whether the read is settled. `version` and `settled` are set only
// when the result is 0.
[[nodiscard]] KP_API int ReadTextFileVersion(const std::string& path, std::string* text,
                                             FileVersion* version, bool* settled,
                                             size_t max_bytes = kMaxTextFileBytes);

// Seams for tests: the clock file times are stamped from (nanoseconds
// since 1970; the real one is the kernel's coarse real-time clock), and a
// change to what stat told of a file (a file system that keeps its times
// coarser, an inode reused). An empty member keeps the real behaviour.
struct FileVersionSeams {
  std::function<int64_t()> file_clock_ns;
  std::function<void(const std::string& path, FileVersion* version)> adjust_stat;
};

// Installs `seams` for its lifetime, for every thread; the one before is
// back afterwards. Install it while no other thread reads versions.
class KP_API ScopedFileVersionSeams {
 public:
  explicit ScopedFileVersionSeams(FileVersionSeams seams);
  ~ScopedFileVersionSeams();
  ScopedFileVersionSeams(const ScopedFileVersionSeams&) = delete;
  ScopedFileVersionSeams& operator=(const ScopedFileVersionSeams&) = delete;

 private:
  FileVersionSeams previous_;
};

}  // namespace kplatform
