// Which version of a file a reader holds, for readers that keep what they
// read between calls (the exchange scripts of the ODBC library): a file is
// read again only when its version changed.
//
// A version is what stat tells of the file a path names: device, inode,
// size, and the modification and change times in nanoseconds. Replacing the
// file (a rename over it) changes the inode; writing it changes the times.
// But the kernel stamps times from a clock that moves in ticks of a few
// milliseconds, so a file written twice within one tick, to the same size,
// keeps its version. A read is therefore "settled" only when the file's
// times lie before the tick in which the read began: any later write then
// gives another version. A reader keeps only settled reads; an unsettled one
// is read again at the next call (at most for a tick).
#pragma once

#include <cstddef>
#include <cstdint>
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

// The version of the file `path` names now (symbolic links followed). 0 or
// the errno of stat.
[[nodiscard]] KP_API int StatFileVersion(const std::string& path, FileVersion* version);

// ReadTextFile (same rules, same results), and the version of the file read
// with whether the read is settled. `version` and `settled` are set only
// when the result is 0.
[[nodiscard]] KP_API int ReadTextFileVersion(const std::string& path, std::string* text,
                                             FileVersion* version, bool* settled,
                                             size_t max_bytes = kMaxTextFileBytes);

}  // namespace kplatform
