// Helpers the engine's files share; not for callers of the engine.
#pragma once

#include <string>

namespace krecdb {

// open(2) of a regular file only (a FIFO or device is refused at once,
// never waited on); close-on-exec. -1 on failure.
int OpenRegular(const std::string& path, int flags);
// True when anything exists at `path` (a dangling link included).
bool PathExists(const std::string& path);

}  // namespace krecdb
