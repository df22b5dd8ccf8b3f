// The common helpers: layouts and conversions of identities, bands, ciphers,
// verdicts, tenths and dates. IMEI check digits come from the test-set
// library, which owns the Luhn rule.
#include "core/results/helpers.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "cdlib.h"
#include "core/results/result_types.h"
#include "core/results/results_store.h"

namespace kestrova {
namespace {

// GetImeiCheckDigit's computing mode (any mode but 1 computes).
constexpr int kCheckDigitCompute = 2;

// Takes up to `count` characters from `text` at `*pos`.
std::string TakePart(std::string_view text, size_t* pos, size_t count) {
  // The start is clamped to the text's size, so a position past the end gives "". The position
  // advances by what was actually taken; for example, "12345" at pos 3 with count 6 gives "45" and
  // pos 5.
  std::string part(text.substr(std::min(*pos, text.size()), count));
  *pos += part.size();
  return part;
}

// Empty parts still get their dashes, so {"a", "", "b"} gives "a--b" and a trailing "" leaves a
// final dash.
std::string Joined(std::initializer_list<std::string> parts) {
  std::string out;
  bool first = true;
  for (const std::string& p : parts) {
    if (!first) out += '-';
    out += p;
    first = false;
  }
  return out;
}

// The computed check digit as a one-character text; empty when the library
// refuses the text.
std::string CheckDigitText(const std::string& digits, int mode) {
  int digit = -1;
  // A library error, or a digit outside 0 to 9, gives "", so the joined IMEI then shows an empty
  // check field.
  if (GetImeiCheckDigit(digits.c_str(), mode, &digit) != 0 || digit < 0 || digit > 9) return {};
  return std::string(1, static_cast<char>('0' + digit));
}

// Bits 0 to 6 become "/1" to "/7"; higher bits are ignored. For example, 5 (binary 101) with "A5"
// gives "A5/1/3", and 0 gives "".
std::string SetText(const char* prefix, int bits) {
  if (bits == 0) return {};
  std::string out = prefix;
  for (int n = 1; n <= 7; ++n) {
    if (bits & (1 << (n - 1))) {
      out += '/';
      out += static_cast<char>('0' + n);
    }
  }
  return out;
}

// After `prefix` (which ends in "/"), one character per bit, separated by
// "/". The shift is taken modulo 32 as a non-negative count, as the 32-bit
// shift instruction always did, so a stray character below '1' sets a high
// bit instead of shifting by a negative amount.
int ParseSet(const char* text, const char* prefix) {
  size_t len = std::strlen(prefix);
  if (text == nullptr || std::strncmp(text, prefix, len) != 0) return 0;
  uint32_t bits = 0;
  // Reads every other character and stops when the one after is not '/'. "A5/1/3" sets shifts 0
  // and 2, giving 5. A null text or a different prefix gives 0.
  for (const char* p = text + len; *p != '\0'; p += 2) {
    int shift = (static_cast<signed char>(*p) - '1') & 31;
    bits |= 1u << shift;
    if (p[1] != '/') break;
  }
  return static_cast<int>(bits);
}

}  // namespace

// n runs from 0 to 63; for example, n 10 gives -101 to -100. The ends take 0: low for n 0, high
// for n 63.
void RxLevToDbmRange(int n, int* low, int* high) {
  *low = n == 0 ? 0 : n - 111;
  *high = n == 63 ? 0 : n - 110;
}

// The bounds double with each step; for example, q 3 gives 0.8 to 1.6. The low bound of q 0 and
// the high bound of q 7 are -1.
void RxQualToBerRange(int q, double* low, double* high) {
  *low = q == 0 ? -1.0 : 0.1 * std::ldexp(1.0, q);
  *high = q == 7 ? -1.0 : 0.1 * std::ldexp(1.0, q + 1);
}

int CheckImei(const char* imei, char* expected, int strict) {
  if (expected) *expected = '\0';
  if (imei == nullptr) return kImeiMalformed;
  size_t n = std::strlen(imei);
  // Only 15 to 17 digits pass. Digit 15 is checked against the computed digit for 17 digits, not
  // at all for 16, and for 15 as below.
  if (n < 15 || n > 17) return kImeiMalformed;
  for (size_t i = 0; i < n; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(imei[i]))) return kImeiMalformed;
  }
  char fifteenth = imei[14];
  int digit = -1;
  if (GetImeiCheckDigit(imei, kCheckDigitCompute, &digit) != 0 || digit < 0 || digit > 9) {
    return kImeiMalformed;
  }
  char check = static_cast<char>('0' + digit);
  if (expected) *expected = check;
  if (n == 17) return fifteenth == check ? kImeiValid : kImeiCheckDigitWrong;
  if (n == 16) return kImeiValid;
  if (fifteenth == check) return kImeiValid;
  if (strict) return kImeiCheckDigitWrong;
  // A mobile that reports a spare digit instead of its check digit.
  return fifteenth == '0' ? kImeiValid : kImeiCheckDigitWrong;
}

// More than 17 digits come back bare. 17 digits keep digit 15; 16 get a computed check digit; 15
// keep digit 15 unless mode is 2. Fewer keep a trailing dash: "1234567890" gives "123456-78-90-".
std::string FormatImei(std::string_view text, int mode) {
  std::string digits = DigitsOnly(text);
  size_t n = digits.size();
  if (n > 17) return digits;
  size_t pos = 0;
  std::string tac = TakePart(digits, &pos, 6);
  std::string fac = TakePart(digits, &pos, 2);
  std::string snr = TakePart(digits, &pos, 6);
  if (n == 17) return Joined({tac, fac, snr, digits.substr(14, 1), digits.substr(15, 2)});
  if (n == 16) return Joined({tac, fac, snr, CheckDigitText(digits, mode), digits.substr(14, 2)});
  if (n == 15) {
    std::string check = mode == 2 ? CheckDigitText(digits, mode) : digits.substr(14, 1);
    return Joined({tac, fac, snr, check});
  }
  return Joined({tac, fac, snr, ""});
}

// Dashes after the MCC and the MNC are optional, so "234151234567890" and "234-15-1234567890" both
// give "234-15-1234567890" with mnc3 0.
std::string FormatImsi(std::string_view text, int mnc3) {
  size_t pos = 0;
  std::string mcc = TakePart(text, &pos, 3);
  if (pos < text.size() && text[pos] == '-') ++pos;
  std::string mnc = TakePart(text, &pos, mnc3 ? 3 : 2);
  if (pos < text.size() && text[pos] == '-') ++pos;
  std::string msin = TakePart(text, &pos, 10);
  return Joined({mcc, mnc, msin});
}

std::string DigitsOnly(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c >= '0' && c <= '9') out += c;
  }
  return out;
}

std::string NormaliseImsi(std::string_view text) { return DigitsOnly(text); }

// Dashes become slashes, and any slash keeps the text as it is. Otherwise 9 characters split 6/3
// and 8 split 5/3; for example, "12345678" gives "12345/678". Other lengths pass unchanged.
std::string FormatSerialNumber(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '-') c = '/';
  }
  if (out.find('/') != std::string::npos) return out;
  if (out.size() == 9) return out.substr(0, 6) + "/" + out.substr(6, 3);
  if (out.size() == 8) return out.substr(0, 5) + "/" + out.substr(5, 3);
  return out;
}

const char* BandName(int type) {
  static constexpr const char* kNames[] = {"GSM 900",      "GSM 1800", "GSM 1900",    "GSM 900/1800",
                                           "GSM 900/1900", "GSM 850",  "GSM 850/1900"};
  return type >= 0 && type < 7 ? kNames[type] : "Unknown";
}

// Most codes have two spellings. "GSM 900", an unknown name and null all fall through to 0, the
// code whose BandName is "GSM 900".
int BandCode(const char* name) {
  struct Row {
    const char* name;
    int code;
  };
  static constexpr Row kRows[] = {
      {"GSM 1800", 1},     {"DCS-1800", 1},  {"GSM 900/1800", 3}, {"MULTI DCS", 3},
      {"GSM 1900", 2},     {"PCS-1900", 2},  {"GSM 850", 5},      {"GSM 900/1900", 4},
      {"MULTI PCS", 4},    {"GSM 850/1900", 6},
  };
  if (name == nullptr) return 0;
  for (const Row& row : kRows) {
    if (std::strcmp(name, row.name) == 0) return row.code;
  }
  return 0;
}

std::string CipherSetText(int bits) { return SetText("A5", bits); }
int ParseCipherSet(const char* text) { return ParseSet(text, "A5/"); }
std::string GprsCipherSetText(int bits) { return SetText("GEA", bits); }
int ParseGprsCipherSet(const char* text) { return ParseSet(text, "GEA/"); }

const char* ValidityText(int done, int valid) {
  if (done == 0) return "NOTDONE";
  return valid != 0 ? "VALID" : "INVALID";
}

// The inverse of ValidityText: "NOTDONE", null or any other text leaves both flags at 0.
void ParseValidity(int* done, int* valid, const char* text) {
  *done = 0;
  *valid = 0;
  if (text == nullptr) return;
  if (std::strcmp(text, "VALID") == 0) {
    *done = 1;
    *valid = 1;
  } else if (std::strcmp(text, "INVALID") == 0) {
    *done = 1;
  }
}

// "P" for a pass. A failed kind with kKindHighLowVerdict and no error gives "H" when above upper,
// otherwise "L". Any other failure gives "F".
const char* ResultVerdictCode(const VerdictInput& result) {
  if (!result.failed) return "P";
  if (ResultKindHas(result.step_id, kKindHighLowVerdict) && result.error == 0) {
    return result.value > result.upper ? "H" : "L";
  }
  return "F";
}

const char* ResultVerdictCode(const ResultRecord& result) {
  VerdictInput input;
  input.failed = result.failed != 0;
  input.step_id = result.kind;
  input.error = result.error;
  // Integer kinds take their value and upper limit from the int fields, so the H/L comparison uses
  // the right pair.
  const bool integer = IsIntegerResultKind(result.kind);
  input.value = integer ? result.int_value : result.value;
  input.upper = integer ? result.int_upper : result.upper;
  return ResultVerdictCode(input);
}

// Null or empty is not a fail; any other text but "P", such as "H", "L" or "F", is.
int IsFailVerdict(const char* text) {
  if (text == nullptr || text[0] == '\0') return 0;
  return std::strcmp(text, "P") == 0 ? 0 : 1;
}

std::string FormatTenths(int tenths) {
  // Widened before negation so that the most negative int still formats; for example, -5 gives
  // "-0.5" and 123 gives "12.3".
  int64_t magnitude = tenths < 0 ? -static_cast<int64_t>(tenths) : tenths;
  std::string out = tenths < 0 ? "-" : "";
  out += std::to_string(magnitude / 10);
  out += '.';
  out += static_cast<char>('0' + magnitude % 10);
  return out;
}

// Keeps one decimal digit and drops the rest without rounding: "12.37" gives 123, and " -0.5"
// gives -5. A missing digit after the sign, as in ".5" or "abc", gives 0.
int ParseTenths(const char* text) {
  if (text == nullptr) return 0;
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (!std::isdigit(static_cast<unsigned char>(*p))) return 0;
  // Values beyond what an int holds saturate rather than wrap.
  const int64_t limit = negative ? -static_cast<int64_t>(std::numeric_limits<int>::min())
                                 : std::numeric_limits<int>::max();
  int64_t whole = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
    whole = std::min<int64_t>(whole * 10 + (*p - '0'), limit);
  }
  int64_t value = whole * 10;
  if (p[0] == '.' && std::isdigit(static_cast<unsigned char>(p[1]))) value += p[1] - '0';
  value = std::min(value, limit);
  return static_cast<int>(negative ? -value : value);
}

// Any nonzero gives "R760/70". IsR760ModelName accepts only that exact text.
const char* TestSetModelName(int text_set) { return text_set != 0 ? "R760/70" : "R740"; }

int IsR760ModelName(const char* text) {
  return text != nullptr && std::strcmp(text, "R760/70") == 0 ? 1 : 0;
}

const char* FrequencyBandName(int index) {
  static constexpr const char* kNames[] = {"GSM Primary", "GSM Extended", "GSM Railway",
                                           "GSM 1800",    "GSM 1900",     "GSM 450",
                                           "GSM 480",     "GSM 850",      "GSM 700"};
  // Indexes 0 to 8 have names; every other index gives "Unknown", as GprsModeName and
  // CodingSchemeName do outside 0 and 1.
  return index >= 0 && index < 9 ? kNames[index] : "Unknown";
}

const char* GprsModeName(int mode) {
  return mode == 0 ? "A" : mode == 1 ? "B" : "Unknown";
}

const char* CodingSchemeName(int scheme) {
  return scheme == 0 ? "CS1" : scheme == 1 ? "CS4" : "Unknown";
}

}  // namespace kestrova
