// Firmware images for the tests: a valid header over bytes that count up,
// so that any byte out of place shows in a comparison.
#pragma once

#include <cstdint>
#include <string>

namespace download::testing {

struct ImageShape {
  size_t size = 70000;
  uint32_t part_first = 12345;
  uint16_t part_second = 678;
  uint8_t major = 3;
  uint8_t minor = 0;
  bool bad_check = false;
};

inline std::string MakeImage(const ImageShape& shape) {
  std::string bytes(shape.size, '\0');
  for (size_t k = 0; k < shape.size; ++k) bytes[k] = static_cast<char>('A' + k % 26);
  if (shape.size < 19) return bytes;
  const uint8_t header[16] = {
      uint8_t(shape.part_first >> 24), uint8_t(shape.part_first >> 16), uint8_t(shape.part_first >> 8),
      uint8_t(shape.part_first),       uint8_t(shape.part_second >> 8), uint8_t(shape.part_second),
      shape.major,                     shape.minor,
      0, 0, 0x10, 0x30, 0, 3, 0xFF, 0xFF};
  uint8_t sum = 0;
  for (size_t k = 0; k < 16; ++k) {
    bytes[k] = static_cast<char>(header[k]);
    sum = static_cast<uint8_t>(sum + header[k]);
  }
  bytes[16] = static_cast<char>(shape.bad_check ? sum + 1 : sum);
  return bytes;
}

}  // namespace download::testing
