// The program's own product version text: compiled in (what a Windows build
// kept in its version resource), "0.0" in an engineering build.
#pragma once

#include <string>
#include <string_view>

namespace kestrova {

inline constexpr size_t kMaxProductVersionChars = 128;

// GetProductVersion: the version text, "Unknown" when it is empty.
std::string GetProductVersion();
// The rule for any version text: cut to 128 characters, "Unknown" for empty.
std::string ProductVersionFrom(std::string_view text);

}  // namespace kestrova
