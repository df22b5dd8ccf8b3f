// The written form of a real. Reading back uses std::from_chars, the
// conversion the script loader's real reader ends in.
#include "authoring/steps/real_text.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace kestrova {
namespace {

// The widest double in plain notation: 309 integer digits, or "0." with 323
// zeros and the significant digits of the smallest subnormal.
constexpr size_t kBufferChars = 400;

bool ReadsBackAs(const char* begin, const char* end, double value) {
  double back = 0.0;
  const auto [ptr, ec] = std::from_chars(begin, end, back, std::chars_format::fixed);
  return ec == std::errc() && ptr == end && back == value;
}

}  // namespace

std::string RealText(double value, int decimals) {
  if (!std::isfinite(value)) return {};
  char buffer[kBufferChars];
  auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (result.ec == std::errc() && ReadsBackAs(buffer, result.ptr, value)) {
    return std::string(buffer, result.ptr);
  }
  // Without a precision, to_chars writes the shortest text that reads back.
  result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (result.ec != std::errc()) return {};
  return std::string(buffer, result.ptr);
}

}  // namespace kestrova
