// Token readers of the script language. Every byte is looked at by hand and
// the only library conversion is std::from_chars on a token whose grammar has
// already been checked, so neither the locale nor strtod's extensions
// (infinity, NaN, hex floats) can change what a text means.
#include "authoring/steps/value_scan.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <system_error>

#include "authoring/steps/authoring_strings.h"

namespace kestrova {
namespace {

constexpr char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A token ends at white space or at the end of the text.
constexpr bool EndsToken(char c) { return c == '\0' || IsScriptBlank(c); }

// Decimal digits from *p on, as a magnitude that stops growing once it is
// past every 32-bit value (so a long run of digits saturates, never wraps).
int64_t ReadMagnitude(const char*& p) {
  constexpr int64_t kCap = int64_t{1} << 40;
  int64_t magnitude = 0;
  for (; IsDigit(*p); ++p) {
    if (magnitude < kCap) magnitude = magnitude * 10 + (*p - '0');
  }
  return magnitude;
}

int SaturateToInt(int64_t value) {
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

bool Refuse(int message_id, const char* detail) {
  ReportSyntaxError(message_id, detail);
  return false;
}

}  // namespace

const char* SkipBlanks(const char* text) {
  while (IsScriptBlank(*text)) ++text;
  return text;
}

char* SkipBlanks(char* text) {
  while (IsScriptBlank(*text)) ++text;
  return text;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && StartsWithNoCase(a, b);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (UpperAscii(text[i]) != UpperAscii(prefix[i])) return false;
  }
  return true;
}

bool ParseInteger(const char* text, const char** rest, int* value, int message_id) {
  const char* token = SkipBlanks(text);
  const char* p = token;
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  if (!IsDigit(*p)) return Refuse(message_id, token);
  const int64_t magnitude = ReadMagnitude(p);
  *value = SaturateToInt(negative ? -magnitude : magnitude);
  if (!EndsToken(*p)) return Refuse(message_id, token);
  if (rest != nullptr) *rest = p;
  return true;
}

bool ParseTenthsToken(const char* text, const char** rest, int* value, int message_id) {
  const char* p = SkipBlanks(text);
  const bool negative = *p == '-';
  if (negative) ++p;
  const char* detail = p;
  int64_t tenths = ReadMagnitude(p) * 10;
  if (*p == '.') {
    ++p;
    if (!IsDigit(*p)) return Refuse(message_id, detail);
    tenths += *p - '0';
    ++p;
  }
  *value = SaturateToInt(negative ? -tenths : tenths);
  if (!EndsToken(*p)) return Refuse(message_id, detail);
  if (rest != nullptr) *rest = p;
  return true;
}

bool ParseReal(const char* text, const char** rest, double* value, int message_id) {
  const char* token = SkipBlanks(text);
  if (!IsDigit(*token) && *token != '-') return Refuse(message_id, token);
  const char* p = token;
  if (*p == '-') ++p;
  int digits = 0;
  for (; IsDigit(*p); ++p) ++digits;
  if (*p == '.') {
    ++p;
    for (; IsDigit(*p); ++p) ++digits;
  }
  if (digits == 0) return Refuse(message_id, token);
  if (*p == 'e' || *p == 'E') {
    // The exponent belongs to the number only when it has digits; "1e" reads
    // as 1 followed by an "e" that then fails the end-of-token test.
    const char* e = p + 1;
    if (*e == '+' || *e == '-') ++e;
    if (IsDigit(*e)) {
      while (IsDigit(*e)) ++e;
      p = e;
    }
  }
  double number = 0.0;
  const auto [end, ec] = std::from_chars(token, p, number, std::chars_format::general);
  // Beyond the range of a double (1e999, but also 1e-999) is refused: an
  // infinite limit could never fail, and would be written back as "inf",
  // which no loader reads.
  if (ec != std::errc() || end != p || !std::isfinite(number)) return Refuse(message_id, token);
  *value = number;
  if (!EndsToken(*p)) return Refuse(message_id, token);
  if (rest != nullptr) *rest = p;
  return true;
}

bool ParseHexToken(const char* text, const char** rest, uint32_t* value, int message_id) {
  constexpr long kMaxTokenChars = 8;
  const char* token = SkipBlanks(text);
  if (HexDigitValue(*token) < 0) return Refuse(message_id, token);
  const char* p = token;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && HexDigitValue(p[2]) >= 0) p += 2;
  uint64_t word = 0;
  for (; HexDigitValue(*p) >= 0; ++p) {
    if (word <= UINT32_MAX) word = word * 16 + static_cast<uint64_t>(HexDigitValue(*p));
  }
  if (p - token > kMaxTokenChars || !EndsToken(*p)) return Refuse(message_id, token);
  *value = static_cast<uint32_t>(word);
  if (rest != nullptr) *rest = p;
  return true;
}

}  // namespace kestrova
