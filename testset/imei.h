// The IMEI check digit (Luhn formula over the first 14 digits).
#pragma once

#include <optional>
#include <string_view>

namespace cdlib {

// The check digit of the first 14 decimal digits of `text`; every other byte
// is skipped (a multi-byte character never holds an ASCII digit). nullopt
// when the text holds fewer than 14 digits.
std::optional<int> ImeiCheckDigit(std::string_view text);

}  // namespace cdlib
