// Error texts: one table maps each TestSetError to its string id, and the
// id's text comes from the chosen language, else English.
#include "error_text.h"

#include <charconv>
#include <iterator>
#include <string_view>

#include "cdlib_strings.h"

namespace cdlib {
namespace {

// TestSetErrorTable: code -> string id; 73 has no entry (0).
constexpr int kErrorStringIds[] = {
    1,    2,    3,   4,   5,   7,   8,   9,   10,  11,   // 0-9
    12,   13,   60,  14,  15,  16,  17,  18,  19,  20,   // 10-19
    21,   22,   23,  27,  28,  29,  30,  49,  50,  53,   // 20-29
    54,   55,   56,  57,  58,  98,  99,  100, 61,  62,   // 30-39
    64,   66,   101, 102, 67,  103, 104, 105, 106, 107,  // 40-49
    108,  109,  110, 111, 112, 114, 113, 115, 116, 117,  // 50-59
    118,  119,  120, 40,  68,  69,  121, 122, 123, 124,  // 60-69
    125,  1003, 1004, 0,  1006,                          // 70-74
};

// Turns a missing text (null from Find) into an empty view, so the callers below never build a
// string from a null pointer.
std::string_view TextOf(const kplatform::LanguageTexts& texts, int language, int id) {
  const char* text = texts.Find(id, language);
  return text != nullptr ? std::string_view(text) : std::string_view();
}

}  // namespace

// Codes outside the table, and code 73 whose slot holds 0, give -1; for example code 12 gives id
// 60 and code 75 gives -1.
int ErrorStringId(int code) {
  if (code < 0 || code >= static_cast<int>(std::size(kErrorStringIds))) return -1;
  const int id = kErrorStringIds[code];
  return id == 0 ? -1 : id;
}

std::string ErrorText(const kplatform::LanguageTexts& texts, int language, int code) {
  const int id = ErrorStringId(code);
  // A known code gives its text, cut to at most kMaxTextBytes.
  if (id >= 0) return std::string(kplatform::CutUtf8(TextOf(texts, language, id), kMaxTextBytes));
  char number[16];
  auto [end, ec] = std::to_chars(number, number + sizeof number, code);
  // If to_chars fails, the digits are left empty and only the prefix text remains.
  const std::string_view digits(number, ec == std::errc() ? end - number : 0);
  // The prefix is cut short enough for the digits to follow: code 80 leaves at most 98 bytes of
  // prefix, so the result stays within kMaxTextBytes.
  std::string text(kplatform::CutUtf8(TextOf(texts, language, kUnknownErrorCodeId),
                                      kMaxTextBytes - digits.size()));
  text += digits;
  return text;
}

}  // namespace cdlib
