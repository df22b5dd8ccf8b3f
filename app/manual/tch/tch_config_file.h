// The codec of one stored TCH test-mode configuration file, "NNN.MMM":
// bytes to record and back, with no file access. Little-endian, field by
// field; never a dump of the in-memory struct.
//
// Version 103, the only one written:
//   offset  size  content
//   0       4     version, int32: 103
//   4       72    the record: 18 int32 fields (TchTestConfigRecord order)
//   76      L     command-line block: the External Application line and its
//                 one NUL; L = field 16, 0 = no block, at most 260
//   76+L    4     checksum, uint32: sum of the 72 record bytes and the L
//                 block bytes, each taken as 0-255
// Field 17 is always 0 in the file; in memory the block lives beside the
// record (TchTestConfig::block), so nothing is read from it.
//
// Versions 101 and 102 (read only) were written through the Windows C
// run-time in text mode: every 0A byte went to disk as 0D 0A, and on reading
// 0D 0A is one 0A and 0x1A ends the data. Their bytes go through
// TextModeRead before they are decoded:
//   101: version, fields 0-5 (24 bytes), checksum over those 24 bytes
//   102: version, fields 0-6 (28 bytes), checksum over those 28 bytes
// The fields an old version lacks read as: trace kind -1, include general
// values 1, everything else 0, no block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrova {

inline constexpr int32_t kTchConfigVersion = 103;
inline constexpr size_t kTchRecordBytes = 72;
inline constexpr int32_t kMaxCommandBlock = 260;  // the size of extAppCommand

struct TchTestConfigRecord {
  int32_t tchArfcn = 0;        // field 0
  int32_t tchTimeslot = 0;     // 1
  int32_t msPowerLevel = 0;    // 2
  int32_t rfGenLevel = 0;      // 3, tenths of dBm
  int32_t modulation = 0;      // 4
  int32_t tchFreqOffset = 0;   // 5, Hz
  int32_t traceKind = -1;      // 6, -1 none
  int32_t includeGeneral = 1;  // 7, fields 0-6
  int32_t includeCable = 0;    // 8, fields 10-13
  int32_t includeExtApp = 0;   // 9, fields 14-16 and the block
  int32_t loBandTxOffset = 0;  // 10, tenths of dB
  int32_t loBandRxOffset = 0;  // 11
  int32_t hiBandTxOffset = 0;  // 12
  int32_t hiBandRxOffset = 0;  // 13
  int32_t extAppAutoRun = 0;   // 14
  int32_t extAppWait = 0;      // 15
  int32_t commandLength = 0;   // 16, L
  // 17: the block reference, always written 0

  bool operator==(const TchTestConfigRecord&) const = default;
};

// Why a file could not be decoded; each maps to one message.
enum class TchConfigError {
  kNone,
  kShort,      // the data ends early (29606)
  kBadFormat,  // version, checksum, L or block wrong (29607)
};

// The command-line block for `command`: its bytes and one NUL; empty (no
// block) for an empty command.
std::string CommandBlock(std::string_view command);
// The command text of a valid block ("" for none).
std::string CommandFromBlock(std::string_view block);
// A block may be absent, or 1-260 bytes ending in its only NUL.
bool ValidCommandBlock(std::string_view block);

// The version 103 bytes of `record` with `block`; field 16 is taken from the
// block's size. False (nothing written) when the block is not valid.
bool EncodeTchConfig(const TchTestConfigRecord& record, std::string_view block, std::string* out);

// Decodes the bytes of a file of any version. `record` and `block` are set
// only on success.
TchConfigError DecodeTchConfig(std::string_view file, TchTestConfigRecord* record,
                               std::string* block);

// The bytes as the Windows text-mode reader returns them: 0D 0A becomes 0A,
// a 0x1A ends the data; a lone 0D stays.
std::string TextModeRead(std::string_view raw);

}  // namespace kestrova
