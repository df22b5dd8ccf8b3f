/*
 * Encodes and decodes stored TCH test configuration files. EncodeTchConfig writes the version
 * word, the 18 little-endian fields, the command block and a byte-sum checksum. DecodeTchConfig
 * branches on the leading version word: 101 and 102 go through TextModeRead and DecodeOld, while
 * 103 is read as is. For 103, L is checked and then the checksum, before the block is copied.
 * Fields() fixes one field order that both directions share.
 */
#include "manual/tch/tch_config_file.h"

#include <array>

namespace kestrova {
namespace {

// 18 fields of 4 bytes make the 72 of kTchRecordBytes. Fields() lists only 17, because the 18th is
// written as 0 and never read.
constexpr size_t kFieldCount = 18;
constexpr size_t kV101Fields = 6;
constexpr size_t kV102Fields = 7;

// The low byte is written first: 0x01020304 becomes 04 03 02 01.
void PutLe32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

uint32_t GetLe32(std::string_view bytes, size_t at) {
  uint32_t v = 0;
  // Builds the value from byte at+3 down to byte at. The caller must make sure all four bytes
  // exist.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
  return v;
}

uint32_t ByteSum(std::string_view bytes) {
  uint32_t sum = 0;
  // Each byte is taken as 0-255, so bytes of 0x80 and above add positively. The sum wraps modulo
  // 2^32.
  for (char c : bytes) sum += static_cast<uint8_t>(c);
  return sum;
}

// This order is the file layout. The pointers point into r and are valid only while r lives.
std::array<int32_t*, kFieldCount - 1> Fields(TchTestConfigRecord& r) {
  return {&r.tchArfcn,       &r.tchTimeslot,    &r.msPowerLevel,   &r.rfGenLevel,
          &r.modulation,     &r.tchFreqOffset,  &r.traceKind,      &r.includeGeneral,
          &r.includeCable,   &r.includeExtApp,  &r.loBandTxOffset, &r.loBandRxOffset,
          &r.hiBandTxOffset, &r.hiBandRxOffset, &r.extAppAutoRun,  &r.extAppWait,
          &r.commandLength};
}

// Fields 0 .. count-1 from `bytes` (4 bytes each); the rest keep their
// defaults.
TchTestConfigRecord RecordFrom(std::string_view bytes, size_t count) {
  // Fields missing from old versions keep the struct defaults, such as traceKind -1 and
  // includeGeneral 1.
  TchTestConfigRecord r;
  auto fields = Fields(r);
  // The count is capped at 17, so the unused 18th field is never decoded.
  for (size_t i = 0; i < count && i < fields.size(); ++i) {
    *fields[i] = static_cast<int32_t>(GetLe32(bytes, 4 * i));
  }
  return r;
}

TchConfigError DecodeOld(std::string_view raw, size_t field_count, TchTestConfigRecord* record,
                         std::string* block) {
  // Conversion happens first, so the size and checksum checks see the converted bytes. Version 101
  // needs at least 4+24+4 = 32 of them.
  const std::string data = TextModeRead(raw);
  const size_t record_bytes = 4 * field_count;
  if (data.size() < 4 + record_bytes + 4) return TchConfigError::kShort;
  const std::string_view body = std::string_view(data).substr(4, record_bytes);
  // The checksum covers only the field bytes, not the version word.
  if (GetLe32(data, 4 + record_bytes) != ByteSum(body)) return TchConfigError::kBadFormat;
  *record = RecordFrom(body, field_count);
  // Old versions carry no command block.
  block->clear();
  return TchConfigError::kNone;
}

}  // namespace

std::string CommandBlock(std::string_view command) {
  // An empty command means no block at all, not a lone NUL.
  if (command.empty()) return {};
  std::string block(command);
  block.push_back('\0');
  return block;
}

std::string CommandFromBlock(std::string_view block) {
  // Drops the final byte, the NUL; for example "ab\0" gives "ab".
  return block.empty() ? std::string() : std::string(block.substr(0, block.size() - 1));
}

bool ValidCommandBlock(std::string_view block) {
  if (block.empty()) return true;
  // The first NUL must be the last byte: "ab\0" passes, while "a\0b\0" and "ab" fail.
  return block.size() <= static_cast<size_t>(kMaxCommandBlock) &&
         block.find('\0') == block.size() - 1;
}

bool EncodeTchConfig(const TchTestConfigRecord& record, std::string_view block, std::string* out) {
  if (!ValidCommandBlock(block)) return false;
  TchTestConfigRecord r = record;
  // L always comes from the block, so any commandLength in the caller's record is ignored.
  r.commandLength = static_cast<int32_t>(block.size());
  std::string body;
  for (int32_t* field : Fields(r)) PutLe32(&body, static_cast<uint32_t>(*field));
  // The 17 fields plus this word make the 72 record bytes.
  PutLe32(&body, 0);  // field 17
  body.append(block);
  out->clear();
  PutLe32(out, kTchConfigVersion);
  out->append(body);
  // The sum covers the record and the block but not the version. With L = 5 the output is 4+72+5+4
  // = 85 bytes.
  PutLe32(out, ByteSum(body));
  return true;
}

TchConfigError DecodeTchConfig(std::string_view file, TchTestConfigRecord* record,
                               std::string* block) {
  if (file.size() < 4) return TchConfigError::kShort;
  const int32_t version = static_cast<int32_t>(GetLe32(file, 0));
  if (version == 101) return DecodeOld(file, kV101Fields, record, block);
  if (version == 102) return DecodeOld(file, kV102Fields, record, block);
  if (version != kTchConfigVersion) return TchConfigError::kBadFormat;

  // All 72 record bytes must be there before L is read from field 16.
  if (file.size() < 4 + kTchRecordBytes) return TchConfigError::kShort;
  const TchTestConfigRecord r = RecordFrom(file.substr(4, kTchRecordBytes), kFieldCount - 1);
  // L is checked before anything is taken from behind the record.
  if (r.commandLength < 0 || r.commandLength > kMaxCommandBlock) {
    return TchConfigError::kBadFormat;
  }
  const size_t length = static_cast<size_t>(r.commandLength);
  // With L = 5 the file needs 85 bytes, and the checksum sits at offset 81.
  if (file.size() < 4 + kTchRecordBytes + length + 4) return TchConfigError::kShort;
  // The summed bytes include field 17's four bytes, although they are not decoded.
  const std::string_view summed = file.substr(4, kTchRecordBytes + length);
  if (GetLe32(file, 4 + kTchRecordBytes + length) != ByteSum(summed)) {
    return TchConfigError::kBadFormat;
  }
  const std::string_view bytes = file.substr(4 + kTchRecordBytes, length);
  // This also rejects a block whose NUL is missing or not at its end.
  if (!ValidCommandBlock(bytes)) return TchConfigError::kBadFormat;
  *record = r;
  block->assign(bytes);
  return TchConfigError::kNone;
}

// For example, "a\r\nb\rc\x1a" with more bytes after it gives "a\nb\rc".
std::string TextModeRead(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    // 0x1A ends the data, and any bytes after it are dropped.
    if (c == '\x1a') break;
    // Only a CR directly before an LF is dropped; a lone CR, including a final one, is kept.
    if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    out.push_back(c);
  }
  return out;
}

}  // namespace kestrova
