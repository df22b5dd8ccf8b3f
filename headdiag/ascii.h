// ASCII character classes of the head's texts, independent of the locale.
#pragma once

namespace headdiag {

inline bool IsAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace headdiag
