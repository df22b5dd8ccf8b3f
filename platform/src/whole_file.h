// ReadWholeFile into memory of the caller's choosing (a hive's LargeBuffer).
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace kplatform::detail {

// Makes the caller's buffer `size` bytes long, keeping its first bytes, and
// gives its memory.
using ResizeBuffer = std::function<char*(size_t size)>;

// ReadWholeFile's rules and results, filling the buffer `resize` manages.
int ReadWholeFileWith(const std::string& path, size_t max_bytes, const ResizeBuffer& resize);

}  // namespace kplatform::detail
