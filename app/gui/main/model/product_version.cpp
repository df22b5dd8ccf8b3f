/*
 * Builds the version text from the compiled-in macro, which defaults to empty and so yields
 * "Unknown".
 */
#include "product_version.h"

#ifndef KESTROVA_VERSION_TEXT
#define KESTROVA_VERSION_TEXT ""
#endif

namespace kestrova {

std::string ProductVersionFrom(std::string_view text) {
  if (text.empty()) return "Unknown";
  return std::string(text.substr(0, kMaxProductVersionChars));
}

std::string GetProductVersion() { return ProductVersionFrom(KESTROVA_VERSION_TEXT); }

}  // namespace kestrova
