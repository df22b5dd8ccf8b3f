// The exchange scripts a process has read, kept parsed between runs. A
// caller walks the rows of a query with one run per row, and reading and
// splitting the file again each time cost most of such a run.
//
// NOTES
//   Key and check: an entry is the script read from a path, with the file
//   version it was read from (kplatform/file_version.h: device, inode,
//   size, modification and change times). Each Get compares the path's
//   version now with the entry's, so a file written or replaced since is
//   read again and a removed one fails as an unread file would. Only
//   settled reads are kept: a file written within the tick of its read
//   could change again unseen.
//   Bounds: at most kMaxScripts entries and kMaxBytes of text; the entry
//   used longest ago goes first. A caller names one file (its ODBCfile
//   setting), so the bounds only stop a caller cycling through many.
//   Threads: one mutex guards the entries; it is never held while a file is
//   read or split. A run holds its script by shared pointer, so an entry
//   dropped meanwhile stays whole until that run ends.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "kplatform/file_version.h"
#include "script_text.h"

namespace kxodbc {

class ScriptCache {
 public:
  static constexpr size_t kMaxScripts = 8;
  static constexpr size_t kMaxBytes = 32u << 20;

  // 0 with the script of `path`, or ReadTextFile's errno (nothing kept).
  int Get(const std::string& path, std::shared_ptr<const ScriptText>* script);

  // How many times a file was read (not found kept); for tests.
  long reads() const;

 private:
  struct Entry {
    std::string path;
    kplatform::FileVersion version;
    std::shared_ptr<const ScriptText> script;
  };

  std::shared_ptr<const ScriptText> FindKept(const std::string& path,
                                             const kplatform::FileVersion& version);
  void Keep(Entry entry);
  void Drop(const std::string& path);

  mutable std::mutex mutex_;
  std::list<Entry> entries_;  // the most recently used first
  size_t bytes_ = 0;
  long reads_ = 0;
};

// The one cache of the process.
ScriptCache& ProcessScriptCache();

}  // namespace kxodbc
