// The configuration file of KestrovaAdmin: the bytes of an export, without
// the registry. A file is checked whole before anything is made of it, so an
// import never starts on a file it cannot finish.
//
// File (all integers 32-bit little-endian, unsigned unless said):
//
//   offset  size  meaning
//   0       4     checksum: the sum of every byte from offset 4 to the end,
//                 each 0..255, modulo 2^32
//   4       ...   the records of the base key: its values, then its sub-keys
//
// Records:
//
//   "V" (0x56)  name length n (int32, characters, no terminating zero), the
//               name (n bytes), the registry type (uint32), data length d
//               (int32), the data (d bytes, as the registry holds them)
//   "K" (0x4B)  name length n (int32), the name (n bytes), then "+" (0x2B),
//               the records of that sub-key, and "-" (0x2D)
//
// Within a key the values come first, then the sub-keys, each complete
// (depth first) before the next. The base key itself has no "K" record.
//
// Limits of a file we accept: key names 1..255 characters (the store's
// limit) without '\' or '\0'; value names 0..1023 characters without '\0'
// (an empty name is the key's default value); data 0..16384 bytes; keys
// nested at most kMaxKeyDepth deep. Every
// "K" is followed at once by its "+", every "+" closed by its "-". Other
// bytes between records are skipped, as Windows reads the file; a file
// without any record is refused, since a failed export of old left exactly
// such a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kplatform/registry.h"

namespace kadmin {

inline constexpr size_t kMaxKeyNameChars = 255;
inline constexpr size_t kMaxValueNameChars = 1023;
inline constexpr size_t kMaxValueDataBytes = 16384;
// Deeper nesting than the registry allows is refused before it can exhaust
// the stack of the reader.
inline constexpr int kMaxKeyDepth = 512;

// A key's contents as the file holds them: values in order, then sub-keys
// in order. The registry's own shape, so an import hands it over whole.
using ConfigTree = kplatform::RegTree;

// The sum at offset 0 of a file whose records are `records`.
uint32_t ConfigChecksum(std::string_view records);

// The records of `tree` (without the checksum); the caller has kept to the
// limits.
std::string EncodeRecords(const ConfigTree& tree);
// The whole file: checksum, then the records.
std::string EncodeConfigFile(const ConfigTree& tree);

enum class DecodeError {
  kOk = 0,
  kCutShort,  // the file ends inside its checksum or a record
  kInvalid,   // any other fault: sum, limits, names, nesting, no records
};

// Checks the whole file and returns its tree. `why` (optional) says what was
// wrong and where, for logs and tests; the user is shown only the kind. Keys
// nested deeper than `max_depth` are refused.
DecodeError DecodeConfigFile(std::string_view file, ConfigTree* tree, std::string* why = nullptr,
                             int max_depth = kMaxKeyDepth);

}  // namespace kadmin
