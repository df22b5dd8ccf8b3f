// Locale-free number text on std::to_chars / std::from_chars.

#include "kplatform/numbers.h"

#include <locale.h>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace kplatform {
namespace {

// The six characters isspace accepts in the "C" locale, fixed here so the process locale cannot
// change them.
bool IsCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// An all-blank text gives an empty view.
std::string_view SkipBlanks(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsCSpace(text[i])) ++i;
  return text.substr(i);
}

// Strips blanks when asked and one leading '+'; false when what follows the
// sign cannot start a number (so from_chars never sees "+-1" or "-inf").
bool Prepare(std::string_view* text, ParseOptions options, bool allow_point) {
  if (options.leading_blanks) *text = SkipBlanks(*text);
  bool plus = !text->empty() && text->front() == '+';
  if (plus) text->remove_prefix(1);
  // A '-' is looked past only when no '+' was stripped, so "+-1" fails; "-.5" passes when points
  // are allowed, since the character after the '-' is '.'.
  size_t i = !plus && !text->empty() && text->front() == '-' ? 1 : 0;
  // Empty text, or a lone '+' or '-', fails here.
  if (i >= text->size()) return false;
  char c = (*text)[i];
  return IsDigit(c) || (allow_point && c == '.');
}

template <typename T>
bool ParseIntegral(std::string_view text, T* out, ParseOptions options) {
  if (!Prepare(&text, options, false)) return false;
  T value{};
  const char* end = text.data() + text.size();
  // from_chars takes a '-' only for signed types, so "-5" fails for uint32_t and uint64_t.
  auto [ptr, ec] = std::from_chars(text.data(), end, value, 10);
  // Trailing characters or an out-of-range value such as "2147483648" for int32_t fail and leave
  // *out unchanged.
  if (ec != std::errc() || ptr != end) return false;
  *out = value;
  return true;
}

// The "C" locale as an object, for the one strtod call that must not see the
// process locale.
locale_t CLocale() {
  // Made once on first use; the function-local static makes that first call thread-safe.
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

// from_chars leaves the value alone when the text is out of range; strtod's
// answer (HUGE_VAL or 0 with the sign) is what callers of atof expect. The
// span was already matched as a plain decimal, so strtod sees no hex or inf.
double OutOfRangeValue(std::string_view span) {
  // strtod_l needs a NUL-terminated string, and a slice of a string_view need not end in one.
  std::string copy(span);
  return strtod_l(copy.c_str(), nullptr, CLocale());
}

}  // namespace

std::string FormatFixed(double value, int decimals) {
  // Out-of-range counts are pinned to the ends of 0..60; -3 is treated as 0.
  decimals = std::clamp(decimals, 0, 60);
  // Enough for DBL_MAX's 309 integer digits plus sign, point and 60 decimals, 371 bytes.
  char buffer[512];
  auto [ptr, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (ec != std::errc()) return std::string();  // cannot happen within 512 bytes
  return std::string(buffer, ptr);
}

std::string FormatShort(double value, int precision) {
  // At least one significant digit; general form picks fixed or exponent notation as printf's %g
  // does.
  precision = std::clamp(precision, 1, 60);
  char buffer[512];
  auto [ptr, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
  if (ec != std::errc()) return std::string();
  return std::string(buffer, ptr);
}

std::string FormatRoundTrip(double value) {
  char buffer[64];
  // With no format, to_chars writes the shortest text that reads back to the same double.
  auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return std::string();
  return std::string(buffer, ptr);
}

std::string FormatInt(int64_t value, int min_digits) {
  char buffer[32];
  auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return std::string();
  std::string text(buffer, ptr);
  // The zeros go after the '-': -42 with min_digits 5 gives "-00042" (sign 1, digits 2, three
  // zeros inserted at position 1).
  size_t sign = value < 0 ? 1 : 0;
  size_t digits = text.size() - sign;
  min_digits = std::clamp(min_digits, 0, 64);
  if (digits < static_cast<size_t>(min_digits)) {
    text.insert(sign, static_cast<size_t>(min_digits) - digits, '0');
  }
  return text;
}

bool ParseNumber(std::string_view text, int32_t* out, ParseOptions options) {
  return ParseIntegral(text, out, options);
}
bool ParseNumber(std::string_view text, int64_t* out, ParseOptions options) {
  return ParseIntegral(text, out, options);
}
bool ParseNumber(std::string_view text, uint32_t* out, ParseOptions options) {
  return ParseIntegral(text, out, options);
}
bool ParseNumber(std::string_view text, uint64_t* out, ParseOptions options) {
  return ParseIntegral(text, out, options);
}

bool ParseNumber(std::string_view text, double* out, ParseOptions options) {
  if (!Prepare(&text, options, true)) return false;
  double value = 0;
  const char* end = text.data() + text.size();
  // Out-of-range text such as "1e999" is refused here rather than saturated, and "inf" or "nan"
  // never reach from_chars because Prepare demanded a digit or point first.
  auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
  if (ec != std::errc() || ptr != end) return false;
  *out = value;
  return true;
}

// Reads optional blanks, one sign and then digits, stopping at the first non-digit and saturating;
// *used counts every character consumed, blanks included, or is 0 when no digit followed.
int64_t LeadingInt(std::string_view text, size_t* used) {
  size_t i = text.size() - SkipBlanks(text).size();
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  size_t first_digit = i;
  uint64_t magnitude = 0;
  bool overflow = false;
  constexpr uint64_t kLimit = uint64_t{1} << 63;  // |INT64_MIN|
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    uint64_t digit = static_cast<uint64_t>(text[i] - '0');
    // Magnitude never exceeds 2^63: once the next digit would pass it the flag sticks and later
    // digits are only stepped over.
    if (magnitude > (kLimit - digit) / 10) overflow = true;
    if (!overflow) magnitude = magnitude * 10 + digit;
  }
  if (i == first_digit) {
    if (used) *used = 0;
    return 0;
  }
  if (used) *used = i;
  if (negative) {
    // "-9223372036854775808" reaches kLimit exactly and gives INT64_MIN; anything larger clamps to
    // it.
    if (overflow || magnitude == kLimit) return std::numeric_limits<int64_t>::min();
    return -static_cast<int64_t>(magnitude);
  }
  // kLimit is one past INT64_MAX, so "9223372036854775808" clamps to INT64_MAX.
  if (overflow || magnitude >= kLimit) return std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(magnitude);
}

double LeadingDouble(std::string_view text, size_t* used) {
  size_t start = text.size() - SkipBlanks(text).size();
  size_t i = start;
  bool plus = i < text.size() && text[i] == '+';
  if (plus) ++i;
  // body is where digits must begin; from_chars starts at i, so it sees a '-' but never the '+'.
  size_t body = i + (i < text.size() && text[i] == '-' && !plus ? 1 : 0);
  bool starts_number = body < text.size() &&
                       (IsDigit(text[body]) ||
                        (text[body] == '.' && body + 1 < text.size() && IsDigit(text[body + 1])));
  if (!starts_number) {
    if (used) *used = 0;
    return 0.0;
  }
  double value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data() + i, end, value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // On result_out_of_range ptr still marks the end of the matched span, so "1e999x" hands
    // "1e999" to strtod_l, which returns HUGE_VAL.
    value = OutOfRangeValue(text.substr(i, static_cast<size_t>(ptr - (text.data() + i))));
  } else if (ec != std::errc()) {
    if (used) *used = 0;
    return 0.0;
  }
  // Counted from the start of text, so leading blanks and a '+' are included.
  if (used) *used = static_cast<size_t>(ptr - text.data());
  return value;
}

}  // namespace kplatform
