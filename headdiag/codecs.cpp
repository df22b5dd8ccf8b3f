// The value codecs. Numbers are carried as 32-bit words and computed in
// unsigned arithmetic, so that wrapping is defined: a negative number is
// stored in two's complement, and an unsigned range above 2^31 (frequencies
// in Hz, addresses) travels through int32 unchanged.
#include "codecs.h"

#include <cstdlib>
#include <string>

#include "ascii.h"
#include "format.h"
#include "kplatform/paths.h"

namespace headdiag {
namespace {

constexpr char kInvalidDigit[] = "Invalid digit";
constexpr char kInvalidEnum[] = "Invalid enum value";
constexpr char kConversionFailed[] = "Numeric conversion failed";
constexpr char kBadMobilePower[] = "Bad mobile power enum setting";
constexpr char kSparseEmpty[] = "sparse_enum_limit: don't know what to return";

// The one buffer every format method returns a view of.
std::string& TextBuffer() {
  static std::string buffer;
  return buffer;
}

// Body bytes outside the message's storage read as 0 and are never written:
// a layout that reaches past its buffer cannot touch other memory.
uint8_t ByteAt(const ValueDescriptor& d, int32_t index) {
  const MessageRecord& m = *d.message;
  return index >= 0 && index < m.storage ? m.body[index] : 0;
}

void PutByte(const ValueDescriptor& d, int32_t index, uint8_t byte) {
  MessageRecord& m = *d.message;
  if (index >= 0 && index < m.storage) m.body[index] = byte;
}

uint32_t RawPacked(const ValueDescriptor& d) {
  const ValueType& t = *d.type;
  uint32_t value = 0;
  uint32_t digit_mask = (1u << t.bits_per_digit) - 1;
  for (int32_t i = 0; i < d.count; ++i) {
    uint8_t byte = ByteAt(d, d.position + i);
    for (int k = t.digits_per_byte - 1; k >= 0; --k)
      value = value * t.raw_radix + ((byte >> (k * t.bits_per_digit)) & digit_mask);
  }
  return value - static_cast<uint32_t>(t.offset);
}

int32_t Clamped(const ValueType& t, int32_t v) { return t.clamp ? t.clamp(t, v) : v; }

// "0"-"9" as 0-9, a letter as its upper-case code minus 55 (A = 10).
uint32_t DigitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0');
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return static_cast<uint32_t>(c) - 55;
}

using kplatform::EqualNoCase;

// Where the digits start: past the prefix as far as the text matches it.
size_t SkipPrefix(const ValueType& t, std::string_view text) {
  size_t i = 0;
  if (t.prefix != nullptr)
    for (const char* p = t.prefix; *p != '\0' && i < text.size() && text[i] == *p; ++p) ++i;
  return i;
}

std::string_view FormatEnumFrom(const NameTable* table, int32_t v) {
  std::string& out = TextBuffer();
  out.clear();
  if (table == nullptr) return out;
  for (const NameEntry& e : table->Entries()) {
    if (e.value != v) continue;
    out = e.name;
    out.resize(kEnumTextWidth, ' ');
    return out;
  }
  ReportError(kInvalidEnum);
  out = table->entries[0].name;
  return out;
}

int32_t ParseEnumFrom(const NameTable* table, std::string_view text) {
  if (table == nullptr) return 0;
  for (const NameEntry& e : table->Entries())
    if (EqualNoCase(e.name, text)) return e.value;
  ReportError(kInvalidEnum);
  return table->entries[0].value;
}

// 0 GSM, 1 DCS1800: the `value` of SystemType, read at every call because a
// script or a reply may change it at any time.
bool IsDcs1800() {
  static const ValueDescriptor* system_type = [] {
    const DictionaryNode* v = FindValue(FindMessage("SystemType"), "value");
    return v ? v->value : nullptr;
  }();
  return system_type != nullptr && system_type->type->get(*system_type) == 1;
}

// A decimal number: leading blanks, an optional sign, digits.
int32_t LeadingDecimal(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  uint32_t v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) v = v * 10 + (text[i] - '0');
  return static_cast<int32_t>(negative ? 0u - v : v);
}

std::string_view FormatNumber(const ValueDescriptor& d, bool is_signed) {
  const ValueType& t = *d.type;
  uint32_t v = static_cast<uint32_t>(d.type->get(d));
  std::string& out = TextBuffer();
  out = t.prefix ? t.prefix : "";
  if (is_signed) {
    bool negative = static_cast<int32_t>(v) < 0;
    out += negative ? '-' : ' ';
    if (negative) v = 0u - v;
  }
  int places = t.display_width + (t.point != 0 && t.point < t.display_width ? 1 : 0);
  std::string digits(static_cast<size_t>(places), '0');
  for (int i = places - 1; i >= 0; --i) {
    if (t.point != 0 && i == t.point) {
      digits[i] = '.';
      continue;
    }
    uint32_t digit = v % t.display_radix;
    v /= t.display_radix;
    digits[i] = static_cast<char>(digit < 10 ? '0' + digit : 'A' + digit - 10);
  }
  out += digits;
  if (t.suffix) out += t.suffix;
  return out;
}

}  // namespace

int32_t GetPacked(const ValueDescriptor& d) {
  return Clamped(*d.type, static_cast<int32_t>(RawPacked(d)));
}

void SetPacked(const ValueDescriptor& d, int32_t value) {
  const ValueType& t = *d.type;
  uint32_t v = static_cast<uint32_t>(Clamped(t, value)) + static_cast<uint32_t>(t.offset);
  for (int32_t i = d.count - 1; i >= 0; --i) {
    uint8_t byte = 0;
    for (int k = 0; k < t.digits_per_byte; ++k) {
      byte = static_cast<uint8_t>(byte | ((v % t.raw_radix) << (k * t.bits_per_digit)));
      v /= t.raw_radix;
    }
    PutByte(d, d.position + i, byte);
  }
}

void SetPackedAndAct(const ValueDescriptor& d, int32_t v) {
  SetPacked(d, v);
  RunWriteAction(d);
}

int32_t GetBitField(const ValueDescriptor& d) {
  uint32_t mask = static_cast<uint32_t>(d.count) & 0xFF;
  uint32_t b = ByteAt(d, d.position) & mask;
  for (int shifts = 0; shifts < 8 && (mask & 1) == 0; ++shifts) {
    b >>= 1;
    mask >>= 1;
  }
  return Clamped(*d.type, static_cast<int32_t>(b - static_cast<uint32_t>(d.type->offset)));
}

void SetBitField(const ValueDescriptor& d, int32_t value) {
  uint32_t mask = static_cast<uint32_t>(d.count) & 0xFF;
  uint32_t v = static_cast<uint32_t>(Clamped(*d.type, value)) + static_cast<uint32_t>(d.type->offset);
  for (uint32_t m = mask; m != 0 && (m & 1) == 0; m >>= 1) v <<= 1;
  uint8_t old = ByteAt(d, d.position);
  PutByte(d, d.position, static_cast<uint8_t>((old & ~mask) | (v & mask)));
}

int32_t ClampInt(const ValueType& t, int32_t v) {
  if (v < t.minimum) return t.minimum;
  if (v > t.maximum) return t.maximum;
  return v;
}

int32_t ClampShort(const ValueType& t, int32_t v) {
  int16_t x = static_cast<int16_t>(v);
  int16_t lo = static_cast<int16_t>(t.minimum), hi = static_cast<int16_t>(t.maximum);
  return x < lo ? lo : (x > hi ? hi : x);
}

int32_t ClampChar(const ValueType& t, int32_t v) {
  int8_t x = static_cast<int8_t>(v);
  int8_t lo = static_cast<int8_t>(t.minimum), hi = static_cast<int8_t>(t.maximum);
  return x < lo ? lo : (x > hi ? hi : x);
}

int32_t ClampUnsigned(const ValueType& t, int32_t v) {
  uint32_t x = static_cast<uint32_t>(v);
  if (x < static_cast<uint32_t>(t.minimum)) return t.minimum;
  if (x > static_cast<uint32_t>(t.maximum)) return t.maximum;
  return v;
}

// Stepping a value up or down by one walks through the named values: one
// above a name gives the next name, one below gives the previous (wrapping).
int32_t ClampSparseEnum(const ValueType& t, int32_t v) {
  if (t.names == nullptr || t.names->count == 0) {
    ReportError(kSparseEmpty);
    return t.names ? t.names->entries[0].value : 0;
  }
  std::span<const NameEntry> e = t.names->Entries();
  const size_t n = e.size();
  for (const NameEntry& entry : e)
    if (entry.value == v) return v;
  for (size_t i = 0; i < n; ++i) {
    int64_t here = e[i].value;
    if (here - 1 == v) return e[i == 0 ? n - 1 : i - 1].value;
    if (here + 1 == v) return e[i + 1 == n ? 0 : i + 1].value;
  }
  size_t best = 0;
  int64_t best_distance = INT64_MAX;
  for (size_t i = 0; i < n; ++i) {
    int64_t distance = std::llabs(static_cast<int64_t>(e[i].value) - v);
    if (distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return e[best].value;
}

int32_t ClampMobilePower(const ValueType&, int32_t v) {
  if (!IsDcs1800()) return v < 0 ? 0 : (v > 19 ? 19 : v);
  if (v < 0 || v > 31) v &= 31;
  if (v >= 16 && v <= 21) return 15;
  if (v >= 22 && v <= 28) return 29;
  return v;
}

int32_t ClampPowerClass(const ValueType&, int32_t v) {
  int32_t top = IsDcs1800() ? 2 : 4;
  return v < 0 ? 0 : (v > top ? top : v);
}

std::string_view FormatUnsigned(const ValueDescriptor& d) { return FormatNumber(d, false); }
std::string_view FormatSigned(const ValueDescriptor& d) { return FormatNumber(d, true); }

// The point and blanks of the display form are skipped, so "001.000" reads
// back as 1000; a letter counts as a digit without a check of the radix.
int32_t ParseNumber(const ValueDescriptor& d, std::string_view text) {
  const ValueType& t = *d.type;
  size_t i = SkipPrefix(t, text);
  uint32_t value = 0;
  bool negative = false;
  for (int digits = 0; digits < t.display_width && i < text.size(); ++i) {
    char c = text[i];
    if (c == '-') {
      negative = true;
    } else if (c == ' ' || c == '+' || c == '.') {
    } else if (IsAlnum(c)) {
      value = value * t.display_radix + DigitValue(c);
      ++digits;
    } else {
      ReportError(kInvalidDigit);
      break;
    }
  }
  return static_cast<int32_t>(negative ? 0u - value : value);
}

std::string_view FormatEnum(const ValueDescriptor& d) {
  return FormatEnumFrom(d.type->names, d.type->get(d));
}

int32_t ParseEnum(const ValueDescriptor& d, std::string_view text) {
  return ParseEnumFrom(d.type->names, text);
}

// The text shows the level as stored, unclamped, so that a level the head
// reports out of range is named as an error rather than shown as a limit.
std::string_view FormatMobilePower(const ValueDescriptor& d) {
  int32_t level = static_cast<int32_t>(RawPacked(d));
  int32_t dbm;
  if (!IsDcs1800()) {
    dbm = level >= 0 && level <= 19 ? 43 - 2 * level : -1;
    if (dbm < 0) {
      ReportError(kBadMobilePower);
      dbm = 25;
    }
  } else if (level >= 0 && level <= 15) {
    dbm = 30 - 2 * level;
  } else if (level >= 29 && level <= 31) {
    dbm = 94 - 2 * level;
  } else {
    ReportError(kBadMobilePower);
    dbm = 24;
  }
  // Straight into the codec buffer: the shared format buffer may hold a
  // caller's text.
  std::string& out = TextBuffer();
  out.clear();
  const FormatArg args[] = {dbm};
  FormatOutput([&out](char c) { out += c; }, "%2ld dBm", args);
  return out;
}

int32_t ParseMobilePower(const ValueDescriptor&, std::string_view text) {
  int32_t n = LeadingDecimal(text);
  if (!IsDcs1800()) {
    if (n >= 5 && n <= 43) return (43 - n) / 2;
    ReportError(kBadMobilePower);
    return 9;
  }
  if (n >= 0 && n <= 30) return (30 - n) / 2;
  if (n >= 32 && n <= 36) return (36 - n) / 2 + 29;
  ReportError(kBadMobilePower);
  return 3;
}

namespace {
const NameTable* PowerClassNames() {
  return FindNameTable(IsDcs1800() ? "DcsPowerClassEnum" : "GsmPowerClassEnum");
}
}  // namespace

std::string_view FormatPowerClass(const ValueDescriptor& d) {
  return FormatEnumFrom(PowerClassNames(), d.type->get(d));
}

int32_t ParsePowerClass(const ValueDescriptor&, std::string_view text) {
  return ParseEnumFrom(PowerClassNames(), text);
}

std::string_view FormatDigits(const ValueDescriptor& d) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const ValueType& t = *d.type;
  std::string& out = TextBuffer();
  out = t.prefix ? t.prefix : "";
  uint32_t digit_mask = (1u << t.bits_per_digit) - 1;
  for (int32_t i = 0; i < d.count; ++i) {
    uint8_t byte = ByteAt(d, d.position + i);
    for (int k = t.digits_per_byte - 1; k >= 0; --k)
      out += kHex[(byte >> (k * t.bits_per_digit)) & digit_mask];
    if (t.separator) out += '.';
  }
  if (t.suffix) out += t.suffix;
  return out;
}

// Bytes stored before an error stay stored.
int32_t ParseDigits(const ValueDescriptor& d, std::string_view text) {
  const ValueType& t = *d.type;
  size_t i = SkipPrefix(t, text);
  for (int32_t n = 0; n < d.count; ++n) {
    while (i < text.size() && !IsAlnum(text[i])) ++i;
    if (i >= text.size()) {
      ReportError(kConversionFailed);
      return 0;
    }
    uint32_t byte = 0;
    for (int k = 0; k < t.digits_per_byte; ++k, ++i) {
      if (i >= text.size() || !IsAlnum(text[i])) {
        ReportError(kInvalidDigit);
        return 0;
      }
      byte = (byte << t.bits_per_digit) | DigitValue(text[i]);
    }
    PutByte(d, d.position + n, static_cast<uint8_t>(byte));
  }
  return d.count;
}

std::string_view FormatText(const ValueDescriptor& d) {
  std::string& out = TextBuffer();
  out.clear();
  for (int32_t i = 0; i < d.count; ++i) {
    uint8_t byte = ByteAt(d, d.position + i);
    if (byte == 0) break;
    out += static_cast<char>(byte);
  }
  return out;
}

int32_t TextLength(const ValueDescriptor& d, std::string_view) { return d.count; }

std::string_view NoText(const ValueDescriptor&) { return {}; }

int32_t NoMethod(const ValueDescriptor&) { return 0; }

}  // namespace headdiag
