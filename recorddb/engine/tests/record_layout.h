// Rollback records laid out by hand, byte for byte, as a program that
// knows only their layout writes them: the tests' own account of every
// shape an engine left, independent of the engine's encoder.
#pragma once

#include <cstdint>
#include <string>

namespace krecdb {

// `value` in `bytes` bytes, most significant first.
inline std::string Big(uint64_t value, int bytes) {
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) out.push_back(char((value >> (8 * i)) & 0xFF));
  return out;
}

// One entry of a record: 'I' (".fdb") or 'D' (".fti"), the name's length
// and the name, the offset (8 bytes) and the length (4 bytes), the old
// bytes, and the 32-bit FNV-1a sum of all that.
inline std::string Entry(const std::string& name, uint64_t offset, const std::string& old,
                         char file = 'I') {
  std::string e = std::string(1, file) + std::string(1, char(name.size())) + name +
                  Big(offset, 8) + Big(old.size(), 4) + old;
  uint32_t h = 2166136261u;
  for (unsigned char c : e) h = (h ^ c) * 16777619u;
  return e + Big(h, 4);
}

// "KRBK", a stamp, the record's length and its 64-bit FNV-1a sum: the
// trailer that shows the record before it whole.
inline std::string Trailer(const std::string& record, uint64_t stamp = 41) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : record) h = (h ^ c) * 1099511628211ull;
  return "KRBK" + Big(stamp, 8) + Big(record.size(), 8) + Big(h, 8);
}

// The header of the header-then-record shape: "KRBK", a stamp, and the
// length of the record that follows it at 20 (0 when none is pending).
inline std::string HeaderThenRecord(uint64_t stamp, const std::string& record) {
  return "KRBK" + Big(stamp, 8) + Big(record.size(), 8) + record;
}

}  // namespace krecdb
