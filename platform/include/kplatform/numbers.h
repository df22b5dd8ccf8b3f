// Numbers in files and protocols, formatted and parsed without the locale.
//
// Qt sets the process locale from the environment, after which printf("%.2f")
// and strtod speak the user's decimal comma. Everything that reaches an
// instrument, a stored file or a peer goes through these functions instead
// (std::to_chars / std::from_chars), which always use '.' and no grouping.
// Text shown to the operator may use the locale; that is the UI's business.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kplatform/export.h"

namespace kplatform {

// printf("%.*f", decimals, value) in the "C" locale: correctly rounded, "-0.00"
// for small negatives as printf gives, "inf"/"nan" as printf spells them.
// `decimals` is clamped to 0..60.
KP_API std::string FormatFixed(double value, int decimals);

// printf("%.*g", precision, value) in the "C" locale (precision 0 counts as 1,
// as in printf).
KP_API std::string FormatShort(double value, int precision = 6);

// The shortest text that parses back to exactly `value` (for stored doubles).
KP_API std::string FormatRoundTrip(double value);

// printf("%0*lld", min_digits, value): at least `min_digits` digits, zero-padded
// after the sign.
KP_API std::string FormatInt(int64_t value, int min_digits = 0);

// What a strict parse accepts besides the number itself.
struct ParseOptions {
  // Skip C-locale white space (" \t\n\v\f\r") before the number, as strtol and
  // strtod do. Trailing white space is never accepted.
  bool leading_blanks = false;
};

// Strict parses: the whole text must be one number in decimal, with an
// optional '+' or '-' ('-' refused for unsigned types). No hex, no "inf" or
// "nan", no grouping; out of range fails. `*out` is left unchanged on failure.
KP_API bool ParseNumber(std::string_view text, int32_t* out, ParseOptions options = {});
KP_API bool ParseNumber(std::string_view text, int64_t* out, ParseOptions options = {});
KP_API bool ParseNumber(std::string_view text, uint32_t* out, ParseOptions options = {});
KP_API bool ParseNumber(std::string_view text, uint64_t* out, ParseOptions options = {});
// Decimal floating point with an optional exponent ("1.5", "-.5", "2.", "1e-3").
KP_API bool ParseNumber(std::string_view text, double* out, ParseOptions options = {});

// atol in the "C" locale: leading white space, sign, the longest run of
// digits; 0 when there is no number. Out of range saturates, as strtol does.
// `used` (optional) receives the characters consumed (0 when no number).
KP_API int64_t LeadingInt(std::string_view text, size_t* used = nullptr);
// atof in the "C" locale without its hex, "inf" and "nan" forms: the longest
// decimal prefix; 0.0 when there is none.
KP_API double LeadingDouble(std::string_view text, size_t* used = nullptr);

}  // namespace kplatform
