// What each character of a statement is to the database that reads it.
#pragma once

#include <cstdint>

namespace kxodbc {

enum class CharRole : uint8_t {
  kCode,
  kOpen,     // a literal's opening quote, with a prefix such as E or U&
  kContent,  // a character of a literal's text
  kEscapingContent,  // one of a literal that reads backslash escapes
  kClose,    // its closing quote
  kName,     // a quoted name, quotes included
  kComment,
  kOther,    // dollar-quoted text, a bracketed name and the like
};

}  // namespace kxodbc
