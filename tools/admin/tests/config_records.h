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

// A configuration of `values` values, texts and DWORDs by turns, a hundred
// to a key, every fourth key one level deeper than its neighbour.
inline ConfigTree ManyValues(int values) {
  ConfigTree tree;
  ConfigTree* key = nullptr;
  for (int k = 0; k < values; ++k) {
    if (k % 100 == 0) {
      const std::string name = "Key" + std::to_string(k / 100);
      ConfigTree& parent = (k / 100) % 4 == 3 && key != nullptr ? *key : tree;
      parent.keys.emplace_back(name, ConfigTree{});
      key = &parent.keys.back().second;
    }
    kplatform::RegValue value;
    value.name = "Value" + std::to_string(k);
    if (k % 2 == 0) {
      const std::string text = "setting number " + std::to_string(k);
      value.type = kplatform::kRegSz;
      value.data.assign(text.begin(), text.end());
      value.data.push_back(0);
    } else {
      value.type = kplatform::kRegDword;
      value.data = {static_cast<uint8_t>(k), static_cast<uint8_t>(k >> 8), 0, 0};
    }
    key->values.push_back(std::move(value));
  }
  return tree;
}

}  // namespace kadmin::testing
