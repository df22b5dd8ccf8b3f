// The four token readers under every value parser, and the white-space rule
// of the script language.
//
// The syntax is the script files' own and never the process locale's: the
// program runs under Qt, which sets the locale from the environment, and a
// script written on one desk must load on any other. So no strtod/strtol:
// "inf", "nan", hex floats and "2,5" are not numbers here.
//
// Each reader: skips leading white space, reads one token, stores the value,
// then requires the token to end at white space or at the end of the text.
// A refusal shows the "Syntax Error ..." box with the caller's message id and
// returns false. On success *rest (when rest is not null) points at the
// character that ended the token, not past the blanks behind it.
#pragma once

#include <cstdint>
#include <string_view>

namespace kestrova {

// Blank, tab, line feed, vertical tab, form feed and carriage return: the
// white space of the "C" code page. Bytes above 0x7f are never white space,
// so text in any single-byte code page passes through unchanged.
constexpr bool IsScriptBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
const char* SkipBlanks(const char* text);
char* SkipBlanks(char* text);

// Keyword and word comparisons ignore the case of ASCII letters only, so
// they mean the same under every locale.
bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

// An optional sign and decimal digits; a digit, "+" or "-" must come first.
// Beyond the 32-bit range the value saturates at its limit.
bool ParseInteger(const char* text, const char** rest, int* value, int message_id);

// An optional "-", decimal digits (none at all reads as 0), optionally "."
// and exactly one digit; the value in tenths. The refusal's detail starts
// after the minus sign. Beyond the 32-bit range the value saturates.
bool ParseTenthsToken(const char* text, const char** rest, int* value, int message_id);

// A decimal real: a digit or "-" first, digits with an optional fraction and
// an optional exponent. A value too large for a double is refused.
bool ParseReal(const char* text, const char** rest, double* value, int message_id);

// A hexadecimal word of at most 8 characters (a "0x" prefix allowed and
// counted); a hexadecimal digit must come first.
bool ParseHexToken(const char* text, const char** rest, uint32_t* value, int message_id);

}  // namespace kestrova
