// FNV-1a over bytes: the sums the record files use to tell a whole record
// from a torn or damaged one. Not for anything a peer could forge.
#pragma once

#include <cstdint>
#include <string_view>

namespace kplatform {

constexpr uint32_t Fnv1a32(std::string_view bytes) {
  uint32_t h = 2166136261u;
  for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

constexpr uint64_t Fnv1a64(std::string_view bytes) {
  uint64_t h = 14695981039346656037ull;
  for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return h;
}

}  // namespace kplatform
