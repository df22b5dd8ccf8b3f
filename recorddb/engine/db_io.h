// Positioned reads and writes on descriptors. The engine never buffers:
// a write is in the file when the call returns, so a killed process strands
// nothing, and a reader always sees what other processes wrote last.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/db_format.h"

namespace krecdb {

// Up to `count` bytes from `offset`; fewer only at the end of the file.
// False on a read error.
[[nodiscard]] bool ReadAt(int fd, uint64_t offset, size_t count, std::string* bytes);
// All of `bytes` at `offset`, then SyncFile when `sync` is set.
[[nodiscard]] bool WriteAt(int fd, uint64_t offset, std::string_view bytes, bool sync);
// How many WriteAt calls this process has made: kept index bytes
// (db_index_cache.h) are trusted only while no write they did not see was made.
uint64_t DatabaseWritesSoFar();
// The file's size, -1 when it cannot be asked.
int64_t FileSize(int fd);
// Forces the file's data to disk; every sync of the engine goes through here.
[[nodiscard]] bool SyncFile(int fd);
// unlink, seen by the trace below.
bool RemoveFile(const std::string& path);

// WriteAt for the directory's shared text and lock files, which the test
// seams below leave alone: they count writes to the database files only.
[[nodiscard]] bool WriteTextAt(int fd, uint64_t offset, std::string_view bytes, bool sync);

// One word at `offset` in `order`; false when it is not wholly in the file.
[[nodiscard]] bool ReadWordAt(int fd, uint64_t offset, ByteOrder order, uint32_t* value);
[[nodiscard]] bool WriteWordAt(int fd, uint64_t offset, ByteOrder order, uint32_t value, bool sync);

// The lockfile and logfile rule: when the file is shorter than 10 bytes,
// write `text` at offset 0.
[[nodiscard]] bool WriteTextIfShort(int fd, std::string_view text, bool sync);

// Fault injection for tests: the `n`th WriteAt from now fails (0: none).
void FailNthWriteForTesting(int n);
// Crash seam for tests: the process kills itself with SIGKILL just before its
// `n`th WriteAt from now (0: never).
void KillBeforeNthWriteForTesting(int n);
// Hold seam for tests: the process stops itself (SIGSTOP) just before its
// `n`th WriteAt from now (0: never), so another process can look at the
// files between two writes of a change and let it go on with SIGCONT.
void StopBeforeNthWriteForTesting(int n);

// Sync seam for tests that lay power cuts over the files themselves: while
// on, SyncFile is traced and succeeds without forcing anything to disk.
void SkipSyncsForTesting(bool on);

// Order seam for tests: while `events` is set, every write, sync and
// removal is appended to it with the base name of its file.
struct IoEvent {
  char kind = 'w';  // 'w' write, 's' sync, 'u' removal
  std::string file;
  uint64_t offset = 0;
  uint64_t size = 0;  // the file's size before a write
  std::string bytes;  // what a write wrote
};
void TraceIoForTesting(std::vector<IoEvent>* events);

}  // namespace krecdb
