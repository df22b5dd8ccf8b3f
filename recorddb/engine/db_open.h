// Helpers the engine's files share; not for callers of the engine.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <string>

namespace krecdb {

// open(2) of a regular file only (a FIFO or device is refused at once,
// never waited on); close-on-exec. -1 on failure.
int OpenRegular(const std::string& path, int flags);
// True when anything exists at `path` (a dangling link included).
bool PathExists(const std::string& path);
// The descriptor's file is the one `path` names now; with `out`, its stat.
bool StillNamed(int fd, const std::string& path, struct stat* out = nullptr);
// DbGlobalLock(1) that gives up after `wait_ms` (kplatform::kInfinite: no
// limit; 0: one try): 1 taken, 0 not within the time or the lockfile
// cannot be opened (error 7), -1 failure (error 7).
int DbGlobalLockWithin(uint32_t wait_ms);

// Test seam: called (when set) between the opens of a database's ".fti"
// and its ".fdb", where another process's renames can fall.
void BetweenPairOpensForTesting(std::function<void()> hook);

}  // namespace krecdb
