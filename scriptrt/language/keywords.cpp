// Keyword lookup; see keywords.h. The table itself is filled where the
// rooms meet (keyword_table.cpp).
#include "language/keywords.h"

namespace kmorv {

int LookupKeyword(std::string_view name) {
  for (int i = 1; i <= kKeywordCount; ++i) {
    const std::string_view keyword = kKeywordTable[i].name;
    if (keyword.size() != name.size()) continue;
    bool same = true;
    for (size_t k = 0; k < name.size() && same; ++k) {
      unsigned char c = static_cast<unsigned char>(name[k]);
      if (c > 0x60) c &= ~0x20;
      same = c == static_cast<unsigned char>(keyword[k]);
    }
    if (same) return i;
  }
  return -1;
}

}  // namespace kmorv
