#include "pg_characters.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace kxodbc {
namespace {

constexpr bool IsDigitByte(unsigned char b) { return b >= '0' && b <= '9'; }

// The driver's state after `b`: 0 at rest, 2 on a lead byte, 1 on the byte
// that ends a character; GB18030's four-byte form and EUC's three- and
// four-byte forms go through 3 and 4. A byte read in state 2 is taken
// whatever it is.
uint8_t Step(PgDriverCharset charset, uint8_t state, unsigned char b) {
  if (b == 0) return 0;
  const auto pair = [&](bool lead) -> uint8_t {
    if (state < 2 && lead) return 2;
    return state == 2 ? 1 : 0;
  };
  switch (charset) {
    case PgDriverCharset::kSingleBytes: return 0;
    case PgDriverCharset::kSjis: return pair(b > 0x80 && !(b >= 0xA0 && b <= 0xDF));
    case PgDriverCharset::kShiftJis2004:
      return pair((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC));
    case PgDriverCharset::kBig5: return pair(b > 0xA0);
    case PgDriverCharset::kGbk: return pair(b > 0x7F);
    case PgDriverCharset::kGb18030:
      if (state < 2 && b > 0x80) return 2;
      // After a lead byte a digit starts the four-byte form, which then
      // takes every byte up to its next digit.
      if (state == 2) return IsDigitByte(b) ? 3 : 1;
      if (state == 3) return IsDigitByte(b) ? 1 : 3;
      return 0;
    case PgDriverCharset::kEucJp:
      if (state < 3 && b == 0x8F) return 3;
      if (state != 2 && (b == 0x8E || b > 0xA0)) return 2;
      return state == 2 ? 1 : 0;
    case PgDriverCharset::kEucTw:
      if (state < 4 && b == 0x8E) return 4;
      if (state == 4 && b > 0xA0) return 3;
      if ((state == 3 || state < 2) && b > 0xA0) return 2;
      return state == 2 ? 1 : 0;
  }
  return 0;
}

// Byte patterns whose next byte each split takes, or not, in its own way:
// a "*" after them closes the probe's comment only where it stands alone.
constexpr std::array<std::string_view, 6> kProbePatterns = {
    "\x81", "\x8e", "\xa1", "\xfd", "\x81\x30", "\x8e\xa1\xa1",
};

std::string ProbeStatement(std::string_view pattern) {
  return "SELECT 1 /* " + std::string(pattern) + "*/ ?";
}

// The count the driver finds in a probe with `charset`.
int ProbeCount(PgDriverCharset charset, std::string_view pattern) {
  PgDriverChars chars(charset);
  for (const char c : pattern) chars.PartOfCharacter(static_cast<unsigned char>(c));
  return chars.PartOfCharacter('*') ? 0 : 1;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

using Split = PgClientEncoding::Split;

struct NamedEncoding {
  std::string_view name;
  size_t reading;  // in Readings()
};

// The readings client encodings have: how the server splits their
// characters, and which of the driver's splits agree with it on every text
// the server takes. JOHAB's characters end in bytes from 0xA1 (the server
// refuses others); the driver's JOHAB split pairs a byte below 0xA1 with
// none, so it agrees only where ASCII bytes stand alone.
const std::vector<PgClientEncoding>& Readings() {
  static const std::vector<PgClientEncoding> readings = {
      {Split::kAsciiAlone, {}},
      {Split::kAsciiAlone, {PgDriverCharset::kEucJp}},
      {Split::kAsciiAlone, {PgDriverCharset::kBig5}},
      {Split::kAsciiAlone, {PgDriverCharset::kEucTw}},
      {Split::kSjis, {PgDriverCharset::kSjis, PgDriverCharset::kShiftJis2004}},
      {Split::kHighBitPairs, {PgDriverCharset::kBig5}},
      {Split::kHighBitPairs, {PgDriverCharset::kGbk}},
      {Split::kGb18030, {PgDriverCharset::kGb18030}},
  };
  return readings;
}

// Every name the server gives a client encoding.
constexpr NamedEncoding kEncodings[] = {
    {"SQL_ASCII", 0},  {"UTF8", 0},         {"MULE_INTERNAL", 0}, {"LATIN1", 0},
    {"LATIN2", 0},     {"LATIN3", 0},       {"LATIN4", 0},        {"LATIN5", 0},
    {"LATIN6", 0},     {"LATIN7", 0},       {"LATIN8", 0},        {"LATIN9", 0},
    {"LATIN10", 0},    {"WIN1250", 0},      {"WIN1251", 0},       {"WIN1252", 0},
    {"WIN1253", 0},    {"WIN1254", 0},      {"WIN1255", 0},       {"WIN1256", 0},
    {"WIN1257", 0},    {"WIN1258", 0},      {"WIN866", 0},        {"WIN874", 0},
    {"KOI8R", 0},      {"KOI8U", 0},        {"ISO_8859_5", 0},    {"ISO_8859_6", 0},
    {"ISO_8859_7", 0}, {"ISO_8859_8", 0},   {"JOHAB", 0},         {"EUC_JP", 1},
    {"EUC_JIS_2004", 1}, {"EUC_CN", 2},     {"EUC_KR", 2},        {"EUC_TW", 3},
    {"SJIS", 4},       {"SHIFT_JIS_2004", 4}, {"BIG5", 5},        {"GBK", 6},
    {"UHC", 6},        {"GB18030", 7},
};

}  // namespace

bool PgDriverChars::PartOfCharacter(unsigned char byte) {
  state_ = Step(charset_, state_, byte);
  return state_ != 0 || byte >= 0x80;
}

std::vector<std::string> PgDriverCharsetProbes() {
  std::vector<std::string> probes;
  for (const std::string_view pattern : kProbePatterns) probes.push_back(ProbeStatement(pattern));
  return probes;
}

std::optional<PgDriverCharset> PgDriverCharsetOf(const std::vector<int>& parameter_counts) {
  if (parameter_counts.size() != kProbePatterns.size()) return std::nullopt;
  for (const PgDriverCharset charset : kPgDriverCharsets) {
    bool all = true;
    for (size_t k = 0; k < kProbePatterns.size() && all; ++k) {
      all = ProbeCount(charset, kProbePatterns[k]) == parameter_counts[k];
    }
    if (all) return charset;
  }
  return std::nullopt;
}

const PgClientEncoding* PgClientEncodingNamed(std::string_view name) {
  for (const NamedEncoding& e : kEncodings) {
    if (EqualsNoCase(e.name, name)) return &Readings()[e.reading];
  }
  return nullptr;
}

const std::vector<PgClientEncoding>& PgClientEncodings() { return Readings(); }

size_t PgServerCharacterLength(Split split, std::string_view text, size_t i) {
  const auto byte = [&](size_t k) {
    return k < text.size() ? static_cast<unsigned char>(text[k]) : 0;
  };
  const unsigned char b = byte(i);
  size_t length = 1;
  if (b >= 0x80) {
    switch (split) {
      case Split::kAsciiAlone: break;
      case Split::kSjis: length = b >= 0xA1 && b <= 0xDF ? 1 : 2; break;
      case Split::kHighBitPairs: length = 2; break;
      case Split::kGb18030: length = IsDigitByte(byte(i + 1)) ? 4 : 2; break;
    }
  }
  return std::min(length, text.size() > i ? text.size() - i : 1);
}

bool PgDriverQuotesValuesFor(PgDriverCharset driver, const PgClientEncoding& server,
                             bool backslash_escapes) {
  if (std::find(server.agreeing.begin(), server.agreeing.end(), driver) != server.agreeing.end()) {
    return true;
  }
  // Doubling every quote and backslash byte is right where the server reads
  // each ASCII byte alone; a quote never ends a character the server takes,
  // so without backslash escapes it is right everywhere.
  return driver == PgDriverCharset::kSingleBytes &&
         (server.split == Split::kAsciiAlone || !backslash_escapes);
}

}  // namespace kxodbc
