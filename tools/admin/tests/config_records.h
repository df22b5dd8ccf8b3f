// Configuration file records built by hand, byte for byte, for the tests.
#pragma once

#include <cstdint>
#include <string>

#include "config_file.h"

namespace kadmin::testing {

// A 32-bit word, low byte first.
inline std::string Word(uint32_t w) {
  std::string out;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(w >> (8 * i)));
  return out;
}

// A file of these records with the right sum in front.
inline std::string WithSum(const std::string& records) {
  return Word(ConfigChecksum(records)) + records;
}

inline std::string ValueRecord(const std::string& name, uint32_t type, const std::string& data) {
  return "V" + Word(static_cast<uint32_t>(name.size())) + name + Word(type) +
         Word(static_cast<uint32_t>(data.size())) + data;
}

inline std::string KeyRecord(const std::string& name, const std::string& inner) {
  return "K" + Word(static_cast<uint32_t>(name.size())) + name + "+" + inner + "-";
}

}  // namespace kadmin::testing
