// Positioned reads and writes on descriptors. The engine never buffers:
// a write is in the file when the call returns, so a killed process strands
// nothing, and a reader always sees what other processes wrote last.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/db_format.h"

namespace krecdb {

// Up to `count` bytes from `offset`; fewer only at the end of the file.
// False on a read error.
[[nodiscard]] bool ReadAt(int fd, uint64_t offset, size_t count, std::string* bytes);
// All of `bytes` at `offset`, then fsync when `sync` is set.
[[nodiscard]] bool WriteAt(int fd, uint64_t offset, std::string_view bytes, bool sync);
// The file's size, -1 when it cannot be asked.
int64_t FileSize(int fd);

// One word at `offset` in `order`; false when it is not wholly in the file.
[[nodiscard]] bool ReadWordAt(int fd, uint64_t offset, ByteOrder order, uint32_t* value);
[[nodiscard]] bool WriteWordAt(int fd, uint64_t offset, ByteOrder order, uint32_t value, bool sync);

// The lockfile and logfile rule: when the file is shorter than 10 bytes,
// write `text` at offset 0.
[[nodiscard]] bool WriteTextIfShort(int fd, std::string_view text, bool sync);

// Fault injection for tests: the `n`th WriteAt from now fails (0: none).
void FailNthWriteForTesting(int n);

}  // namespace krecdb
