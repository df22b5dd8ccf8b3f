// Decoders of the mobile's reports; see mobile_reports.h.
#include "mobile_reports.h"

#include <algorithm>

namespace cdlib::head {

namespace {

// Reads the parameters front to back; every read is checked against the end.
class Cursor {
 public:
  // Every read is checked against the end. A read that would pass the end fails and leaves the
  // position unchanged.
  explicit Cursor(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool Byte(uint8_t *value) {
    if (at_ >= bytes_.size()) return false;
    *value = bytes_[at_++];
    return true;
  }
  bool Skip(size_t count) {
    // Comparing with the bytes that remain, rather than with at_ + count, keeps a large count from
    // wrapping the sum.
    if (count > bytes_.size() - at_) return false;
    at_ += count;
    return true;
  }
  bool Take(size_t count, std::span<const uint8_t> *out) {
    if (count > bytes_.size() - at_) return false;
    *out = bytes_.subspan(at_, count);
    at_ += count;
    return true;
  }
  std::span<const uint8_t> rest() const { return bytes_.subspan(at_); }

 private:
  std::span<const uint8_t> bytes_;
  size_t at_ = 0;
};

// SmsValidity fields.
enum Field { kYear, kMonth, kWeeks, kDay, kHours, kMinutes, kSeconds, kZone, kSingleShot };

// The validity array is indexed by Field, and -1 in a field means it is absent.
int &At(MoSmsRecord *sms, Field f) { return sms->validity[f]; }

// TS 23.040 relative period: 0-143 five minutes each from 5 minutes, 144-167
// half hours after 12 hours, 168-196 days from 2, 197-255 weeks from 5.
void DecodeRelative(uint8_t v, MoSmsRecord *sms) {
  // Values below 144 set only minutes, and CarryDuration later normalizes them. For example, 143
  // gives 720 minutes, which becomes 12 hours; 144 gives 12 h 30 min; 196 gives 30 days; 255 gives
  // 63 weeks.
  if (v < 144) {
    At(sms, kMinutes) = (v + 1) * 5;
  } else if (v < 168) {
    At(sms, kHours) = 12;
    At(sms, kMinutes) = (v - 143) * 30;
  } else if (v < 197) {
    At(sms, kDay) = v - 166;
  } else {
    At(sms, kWeeks) = v - 192;
  }
}

// One step of the carry: `from` over `limit` moves its whole units into
// `into`, which counts from 0 when it was still absent (-1).
void Carry(int &from, int limit, int &into) {
  if (from <= limit) return;
  // For example, Carry(130, 59, into = -1) gives units 2, leaves 10 in `from`, and sets `into` to
  // 2.
  const int units = from / (limit + 1);
  from %= limit + 1;
  into = std::max(into, 0) + units;
}

// Durations are brought to seconds < 60, minutes < 60, hours < 24 and
// days < 7 (the rest in weeks).
void CarryDuration(MoSmsRecord *sms) {
  // The carries run from seconds upward, so minutes produced by the seconds can carry again into
  // hours, and so on. Fields still at -1 are at most their limit and are left alone.
  Carry(At(sms, kSeconds), 59, At(sms, kMinutes));
  Carry(At(sms, kMinutes), 59, At(sms, kHours));
  Carry(At(sms, kHours), 23, At(sms, kDay));
  Carry(At(sms, kDay), 6, At(sms, kWeeks));
}

bool DecodeEnhanced(std::span<const uint8_t> data, MoSmsRecord *sms) {
  Cursor in(data);
  uint8_t e = 0;
  if (!in.Byte(&e)) return false;
  // Bit 0x40 marks single shot, and bit 0x80 means one extension octet that is skipped. The low
  // three bits choose the format; any value other than 1, 2 or 3 leaves the duration fields
  // absent.
  if ((e & 0x40) != 0) At(sms, kSingleShot) = 1;
  if ((e & 0x80) != 0 && !in.Skip(1)) return false;
  uint8_t v = 0;
  switch (e & 0x07) {
    case 1:
      if (!in.Byte(&v)) return false;
      DecodeRelative(v, sms);
      break;
    case 2:
      // TS 23.040: a relative period of 0-255 seconds.
      if (!in.Byte(&v)) return false;
      At(sms, kSeconds) = v;
      break;
    case 3: {
      std::span<const uint8_t> hms;
      if (!in.Take(3, &hms)) return false;
      // Each of the three octets holds a hours, minutes or seconds value, decoded with
      // SemiOctetValue.
      At(sms, kHours) = SemiOctetValue(hms[0]);
      At(sms, kMinutes) = SemiOctetValue(hms[1]);
      At(sms, kSeconds) = SemiOctetValue(hms[2]);
      break;
    }
    default:
      break;
  }
  CarryDuration(sms);
  return true;
}

bool DecodeAbsolute(std::span<const uint8_t> data, MoSmsRecord *sms) {
  // Seven octets are needed: six semi-octet fields and the zone.
  if (data.size() < 7) return false;
  At(sms, kYear) = SemiOctetValue(data[0]);
  At(sms, kMonth) = SemiOctetValue(data[1]);
  At(sms, kDay) = SemiOctetValue(data[2]);
  At(sms, kHours) = SemiOctetValue(data[3]);
  At(sms, kMinutes) = SemiOctetValue(data[4]);
  At(sms, kSeconds) = SemiOctetValue(data[5]);
  // TS 23.040 9.2.3.11: bit 3 of the octet is the sign of the zone (in
  // quarter hours), not part of its tens digit; decoded with the tens digit
  // a zone of -2 hours (0x8 | 0, 8) would read as +88.
  const uint8_t zone = data[6];
  // Clearing bit 3 leaves only the digits, and the bit then gives the sign. For example, 0x4A
  // becomes 0x42, which is 24 quarters, and with the sign bit set the zone is -24.
  const int quarters = SemiOctetValue(static_cast<uint8_t>(zone & 0xF7));
  At(sms, kZone) = (zone & 0x08) != 0 ? -quarters : quarters;
  // A point in time: the fields are not carried into each other (a day of
  // the month of 14 is not two weeks).
  return true;
}

}  // namespace

int SemiOctetValue(uint8_t octet) {
  const int low = octet & 0x0F;
  const int high = octet >> 4;
  // The low nibble is the tens digit and the high nibble the units; a nibble above 9 counts as 0.
  // For example, 0x21 gives 12 and 0xF1 gives 10.
  return (low > 9 ? 0 : low) * 10 + (high > 9 ? 0 : high);
}

bool DecodeDialledDigits(std::span<const uint8_t> params, std::string *digits, bool *cut) {
  Cursor in(params);
  uint8_t type = 0;
  uint8_t count = 0;
  std::span<const uint8_t> dialled;
  // The layout is a number type, one skipped byte, a digit count, and then that many digit bytes.
  if (!in.Byte(&type) || !in.Skip(1) || !in.Byte(&count) || !in.Take(count, &dialled)) {
    return false;
  }
  std::string text;
  // A nonzero type adds a leading '+', which counts toward kDialledDigitsMax.
  if (type != 0) text += '+';
  for (uint8_t d : dialled) {
    // A digit byte of 10 maps to '*', 11 maps to '#', and every other value maps to '0' plus the
    // value.
    text += d == 10 ? '*' : d == 11 ? '#' : static_cast<char>('0' + d);
  }
  *cut = text.size() > kDialledDigitsMax;
  if (*cut) text.resize(kDialledDigitsMax);
  *digits = std::move(text);
  return true;
}

bool DecodeDigitBytes(std::span<const uint8_t> bytes, size_t max, std::string *digits, bool *cut) {
  std::string text;
  for (uint8_t d : bytes) {
    // Any byte above 9 fails the whole decode, and neither output is written.
    if (d > 9) return false;
    text += static_cast<char>('0' + d);
  }
  *cut = text.size() > max;
  if (*cut) text.resize(max);
  *digits = std::move(text);
  return true;
}

bool DecodeClassmark(std::span<const uint8_t> params, int system_type, int bcch_arfcn,
                     Classmark *out) {
  if (params.size() < kClassmarkBytes) return false;
  const auto p = [&](int i) { return params[static_cast<size_t>(i)]; };
  Classmark c;
  // The power class is byte 0 plus 1. Bit 0 of a5 is set when byte 2 is zero, and byte 7 is
  // shifted in above it unless it is 255. SMS support is 0 for 255, 2 for a nonzero byte and 1 for
  // zero.
  c.power_class = p(0) + 1;
  c.revision = p(1) != 0 ? 2 : 1;
  c.a5 = p(2) == 0 ? 1 : 0;
  if (p(7) != 255) c.a5 |= p(7) << 1;
  c.sms = p(3) == 255 ? 0 : p(3) != 0 ? 2 : 1;
  const int t = system_type;
  // The classmark counts as multiband when byte 8 is neither 0 nor 255, or when bytes 24 and 25
  // are both present (not 255).
  const bool multiband = (p(8) != 0 && p(8) != 255) || (p(24) != 255 && p(25) != 255);
  if (multiband) {
    int bands = 0;
    // For example, with system type 1 and byte 8 equal to 0x05, bit 0 gives 1 and bit 2 gives 4,
    // so the bands are 5. The low class then comes from byte 9 and the high class from byte 10.
    if (t == 5 || t == 6) {
      bands = 16;
    } else {
      if ((p(8) & 0x03) != 0) bands |= 1;
      if ((p(8) & 0x02) != 0) bands |= p(11) == 255 ? 2 : 32;
    }
    if ((p(8) & 0x04) != 0) {
      if (t == 1 || t == 3) bands |= 4;
      if (t == 2 || t == 4 || t == 6) bands |= 8;
    } else if (p(25) != 255) {
      bands |= 8;
    }
    c.bands = bands;
    if ((bands & 32) != 0) {
      c.power_class_low = p(11);
    } else if ((bands & 16) != 0) {
      c.power_class_low = p(24) != 255 ? p(24) : p(9);
    } else {
      c.power_class_low = p(9);
    }
    c.power_class_high = (bands & 8) != 0 && p(25) != 255 ? p(25) : p(10);
    c.multiband = true;
  } else {
    // For a single band, the band comes from the system type. For types 3, 4 and 6 it also depends
    // on whether the BCCH ARFCN lies in 512-885. Both power classes equal the main class.
    const bool high_bcch = bcch_arfcn >= 512 && bcch_arfcn <= 885;
    const int gsm900 = p(4) == 0 ? 1 : p(11) == 255 ? 2 : 32;
    if (p(4) == 255) {
      c.bands = 0;
    } else if (t == 0) {
      c.bands = gsm900;
    } else if (t == 3 || t == 4) {
      c.bands = high_bcch ? (t == 3 ? 4 : 8) : gsm900;
    } else if (t == 1) {
      c.bands = 4;
    } else if (t == 2) {
      c.bands = 8;
    } else if (t == 5) {
      c.bands = 16;
    } else if (t == 6) {
      c.bands = high_bcch ? 8 : 16;
    }
    c.power_class_low = c.power_class_high = c.power_class;
    c.multiband = false;
  }
  *out = c;
  return true;
}

bool DecodeValidityPeriod(int format, std::span<const uint8_t> data, MoSmsRecord *sms,
                          size_t *used) {
  // Every field starts at -1, so only the fields a format sets are present. Carry counts a -1
  // target as 0 when units move into it.
  sms->validity.fill(-1);
  *used = 0;
  // The two-bit format maps to the record's own numbering: 2 becomes 1 (relative, one octet), 3
  // becomes 2 (absolute, seven octets), 1 becomes 3 (enhanced, seven octets), and 0 becomes 0 with
  // nothing read.
  switch (format) {
    case 2:
      if (data.empty()) return false;
      sms->validity_format = 1;
      DecodeRelative(data[0], sms);
      CarryDuration(sms);
      *used = 1;
      return true;
    case 3:
      sms->validity_format = 2;
      *used = 7;
      return DecodeAbsolute(data, sms);
    case 1:
      sms->validity_format = 3;
      *used = 7;
      return DecodeEnhanced(data, sms);
    default:
      sms->validity_format = 0;
      return true;
  }
}

bool DecodeSmsHeader(std::span<const uint8_t> data, MoSmsRecord *sms, bool *cut) {
  Cursor in(data);
  uint8_t block = 0;
  uint8_t first = 0;
  uint8_t d = 0;
  *cut = false;
  // Two blocks, each preceded by its length byte, are skipped before the first octet.
  for (int i = 0; i < 2; ++i) {
    if (!in.Byte(&block) || !in.Skip(block)) return false;
  }
  // The layout is the first octet, one skipped byte and the address digit count d. A nonzero d is
  // followed by one more skipped byte and then d - 1 digit bytes; d of 0 or 1 takes no digits.
  if (!in.Byte(&first) || !in.Skip(1) || !in.Byte(&d)) return false;
  if (d != 0 && !in.Skip(1)) return false;
  std::span<const uint8_t> address;
  if (!in.Take(d >= 2 ? d - 1u : 0u, &address)) return false;
  uint8_t coding = 0;
  if (!in.Skip(1) || !in.Byte(&coding)) return false;
  // The decode works on a copy, so *sms is replaced only when the whole header, including the
  // validity period, decodes.
  MoSmsRecord decoded = *sms;
  decoded.destination.clear();
  for (uint8_t digit : address) {
    // The destination is capped at kSmsDestinationMax digits, and *cut reports any digits that
    // were dropped.
    if (decoded.destination.size() == kSmsDestinationMax) {
      *cut = true;
      break;
    }
    decoded.destination += static_cast<char>('0' + digit);
  }
  // Any coding other than 1 or 2 is stored as 0.
  decoded.coding = coding == 1 || coding == 2 ? coding : 0;
  size_t used = 0;
  if (!DecodeValidityPeriod((first >> 3) & 0x03, in.rest(), &decoded, &used)) return false;
  *sms = std::move(decoded);
  return true;
}

bool ApplySmsTextChunk(std::span<const uint8_t> data, MoSmsRecord *sms, bool *cut) {
  Cursor in(data);
  uint8_t count = 0;
  uint8_t offset = 0;
  std::span<const uint8_t> chunk;
  if (!in.Byte(&count) || !in.Byte(&offset) || !in.Take(count, &chunk)) return false;
  *cut = false;
  // The text is padded with NULs to kSmsTextMax, so a chunk can be written at any offset in any
  // order.
  if (sms->text.size() < kSmsTextMax) sms->text.resize(kSmsTextMax, '\0');
  for (size_t k = 0; k < chunk.size(); ++k) {
    const size_t at = size_t{offset} + k;
    if (at >= kSmsTextMax) {
      *cut = true;
      break;
    }
    sms->text[at] = static_cast<char>(chunk[k]);
  }
  constexpr int kMax = static_cast<int>(kSmsTextMax);
  // The length grows by the chunk's count whatever its offset, capped at kSmsTextMax; a cut sets
  // it straight to the maximum. For example, a length of 30 plus a 20-byte chunk gives 50.
  sms->length = *cut ? kMax : std::min(sms->length + count, kMax);
  return true;
}

bool DecodeMoSmsBlock(std::span<const uint8_t> data, MoSmsBlock *block, bool *cut) {
  Cursor in(data);
  uint8_t a = 0;
  uint8_t b = 0;
  uint8_t n = 0;
  if (!in.Byte(&a) || !in.Byte(&b) || !in.Byte(&n)) return false;
  std::span<const uint8_t> bytes;
  if (!in.Take(n, &bytes)) return false;
  *cut = bytes.size() > kMoSmsBlockDataMax;
  bytes = bytes.first(std::min(bytes.size(), kMoSmsBlockDataMax));
  MoSmsBlock out;
  out.a = a;
  out.b = b;
  out.data.fill(0xFF);
  out.data[0] = static_cast<uint8_t>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), out.data.begin() + 1);
  *block = out;
  return true;
}

}  // namespace cdlib::head
