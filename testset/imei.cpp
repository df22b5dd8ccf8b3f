/*
 * Computes the Luhn check digit from the first 14 digits, skipping every other byte.
 */
#include "imei.h"

namespace cdlib {

std::optional<int> ImeiCheckDigit(std::string_view text) {
  constexpr int kDigits = 14;
  int count = 0;
  int sum = 0;
  for (char c : text) {
    if (c < '0' || c > '9') continue;
    int d = c - '0';
    ++count;
    if (count % 2 == 0) {  // d2, d4, ... d14
      d *= 2;
      if (d >= 10) d -= 9;
    }
    sum += d;
    // The outer % 10 makes a sum of 20 give 0, not 10.
    if (count == kDigits) return (10 - sum % 10) % 10;
  }
  return std::nullopt;
}

}  // namespace cdlib
