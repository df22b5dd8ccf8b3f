// The files of a record database directory, as bytes. This module only
// encodes and decodes: it opens nothing, locks nothing and knows no
// directory. The cache (krecdb.h) and the readers (db_reader.h) do the I/O.
//
// Every field is built and taken apart byte by byte; nothing here is a
// struct dump, so the files are the same on every processor.
//
// KEY INDEX FILE "<name>.fdb". Words are 32 bits, most significant byte
// first in every file we write. A file whose header bytes are "ETAD" or
// "OTAD" was written least significant byte first; such a file is read and
// written in its own order, word for word (ClassifyHeader tells which).
//
//   offset  size  meaning                                        order
//   0       4     header word "DATE" (0x44415445), valid;        as bytes
//                 "DATO" (0x4441544F) while being replaced
//   4       2048  heads[512]: first KeyEntry of each bucket      file's
//   2052    2048  roots[512]: root KeyEntry of each bucket tree  file's
//   4100    2048  tails[512]: last KeyEntry of each bucket chain file's
//   6148    ...   KeyEntry records, appended, never moved
//
// A file offset of 0 means "none". Entries live at 6148 and beyond, so an
// offset below that is damage, as is one past the end of the file.
//
// KeyEntry (34 + n bytes):
//   offset  size  meaning                                        order
//   0       4     next: next entry of the bucket's chain, 0 last file's
//   4       4     left: tree child with smaller keys, 0 none     file's
//   8       4     right: tree child with greater keys, 0 none    file's
//   12      4     time: seconds since 1970-01-01 00:00:00 UTC    file's
//   16      4     flags: 32 bits for the applications            file's
//   20      1     n: key length, 0-255                           byte
//   21      n     key bytes, no terminator                       bytes
//   21+n    1     status byte ("U", "D", 1, 2, ...)              byte
//   22+n    4     head: data-file offset of the first instance   file's
//   26+n    4     tail: data-file offset of the last instance    file's
//   30+n    4     count: number of instances                     file's
//
// DATA FILE "<name>.fti":
//   offset  size  meaning                                        order
//   0       14    "FTI_DATA_FILE" and a line feed (0x0A)         text
//   14      ...   InstanceBlock records, appended
//
// InstanceBlock (16 bytes, then the data):
//   offset  size  meaning                                        order
//   0       5     next: next instance of the key, 0 for the last five-char
//   5       5     prev: previous instance, 0 for the first       five-char
//   10      5     length: data bytes as the application wrote    five-char
//   15      1     type byte ("U" marks ADIF text)                byte
//   16      ...   data, every backslash stored as two            bytes
//
// Five-character numbers: five characters 0x40 + a 6-bit digit, most
// significant first (base 64 above "@"). Writers keep bits 0-29; a reader
// takes any character outside 0x40-0x7F, or a number cut by the end of the
// file, as invalid (-1).
//
// TEXT FILES of the directory (bytes exactly as below):
//   "lockfile"  two CR LF lines (kLockfileText) written at offset 0 when the
//               file is shorter than 10 bytes; the global lock is bytes 0-9.
//   "locks.lck/<name>", "locks.lck/keys.key/<name>/<key>"  the four bytes
//               "KCOL", locked on bytes 0-3.
//   "logfile"   header line kLogfileHeader (CR LF) written at offset 0 when
//               the file is shorter than 10 bytes, then one LogfileEntry
//               per logged write: "<index> <database> <key>" CR LF.
//   Temporary databases: "op" or "db" and six digits ("%06.6d").
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace krecdb {

enum class ByteOrder { kBig, kLittle };

inline constexpr uint32_t kHeaderDate = 0x44415445;  // "DATE"
inline constexpr uint32_t kHeaderDato = 0x4441544F;  // "DATO"

inline constexpr int kBuckets = 512;
inline constexpr uint32_t kHeadsOffset = 4;
inline constexpr uint32_t kRootsOffset = 4 + 4 * kBuckets;           // 2052
inline constexpr uint32_t kTailsOffset = 4 + 2 * 4 * kBuckets;       // 4100
inline constexpr uint32_t kIndexHeaderBytes = 4 + 3 * 4 * kBuckets;  // 6148
inline constexpr size_t kKeyEntryFixedBytes = 34;                    // a KeyEntry less its key
inline constexpr size_t kMaxKeyBytes = 255;

inline constexpr std::string_view kDataHeader = "FTI_DATA_FILE\n";
inline constexpr uint32_t kDataHeaderBytes = 14;
inline constexpr size_t kInstanceHeaderBytes = 16;
inline constexpr uint32_t kMaxFiveCharValue = (1u << 30) - 1;

inline constexpr std::string_view kLockfileText =
    "Kestrova-Manager LOCKFILE. DO NOT DELETE OR MODIFY THIS FILE UNDER\r\n"
    "ANY CIRCUMSTANCES, OR DATABASES WILL BE CORRUPTED\r\n";
inline constexpr std::string_view kLockMark = "KCOL";
inline constexpr std::string_view kLogfileHeader = "LOGFILE HBDATA QOLS-Q\r\n";
// A shared text file shorter than this gets its text written at offset 0.
inline constexpr uint64_t kSharedTextMinBytes = 10;

// --- words ---------------------------------------------------------------

uint32_t GetWord(const unsigned char* bytes, ByteOrder order);
void PutWord(uint32_t value, ByteOrder order, unsigned char* bytes);

enum class HeaderKind { kValid, kReplacing, kInvalid };
struct Header {
  HeaderKind kind = HeaderKind::kInvalid;
  ByteOrder order = ByteOrder::kBig;  // the file's word order when not kInvalid
};
// The first four bytes of a key index file: DATE or DATO, stored either way
// round. Anything else (DATA and DATC included) is kInvalid.
Header ClassifyHeader(const unsigned char bytes[4]);

// --- five-character numbers ------------------------------------------------

// Writes bits 0-29 of `value` as five characters.
void EncodeFiveChar(uint32_t value, char out[5]);
// The value of the first five of `available` characters, -1 when one of them
// is outside 0x40-0x7F or fewer than five are available.
int32_t DecodeFiveChar(const char* chars, size_t available);

// --- keys ----------------------------------------------------------------

// The bucket (0-511) of a key: h = ((h ^ c) * 4) + (c & 7) over the key's
// characters taken as signed bytes, in unsigned 32-bit arithmetic.
int DbKeyHash(std::string_view key);
// Tree order: bytes compared unsigned, a prefix before the longer key.
// Negative, 0 or positive, like memcmp.
int DbCompareKeys(std::string_view a, std::string_view b);

struct KeyEntry {
  uint32_t next = 0;
  uint32_t left = 0;
  uint32_t right = 0;
  uint32_t time = 0;
  uint32_t flags = 0;
  std::string key;  // at most 255 bytes
  unsigned char status = 'U';
  uint32_t head = 0;
  uint32_t tail = 0;
  uint32_t count = 0;
};
// Field offsets inside a KeyEntry, for writers that change one word.
inline constexpr uint32_t kEntryNext = 0;
inline constexpr uint32_t kEntryLeft = 4;
inline constexpr uint32_t kEntryRight = 8;
inline constexpr uint32_t kEntryTime = 12;
inline constexpr uint32_t kEntryFlags = 16;
inline constexpr uint32_t kEntryKeyLength = 20;
inline uint32_t EntryStatusOffset(size_t key_length) { return 21 + uint32_t(key_length); }
inline uint32_t EntryHeadOffset(size_t key_length) { return 22 + uint32_t(key_length); }
inline uint32_t EntryTailOffset(size_t key_length) { return 26 + uint32_t(key_length); }
inline uint32_t EntryCountOffset(size_t key_length) { return 30 + uint32_t(key_length); }

// The record's bytes; false when the key is longer than 255 bytes.
[[nodiscard]] bool EncodeKeyEntry(const KeyEntry& entry, ByteOrder order, std::string* out);
// Decodes the entry at the start of `bytes`. The number of bytes it needs
// (34 + n) is returned through `size`; false when `bytes` is shorter.
[[nodiscard]] bool DecodeKeyEntry(std::string_view bytes, ByteOrder order, KeyEntry* entry,
                                  size_t* size = nullptr);

// --- instances -----------------------------------------------------------

struct InstanceHeader {
  uint32_t next = 0;
  uint32_t prev = 0;
  uint32_t length = 0;  // data bytes before escaping
  unsigned char type = 'U';
};
// Field offsets inside an InstanceBlock.
inline constexpr uint32_t kInstanceNext = 0;
inline constexpr uint32_t kInstancePrev = 5;
inline constexpr uint32_t kInstanceLength = 10;
inline constexpr uint32_t kInstanceType = 15;

// The 16 header bytes followed by the escaped data; header.length is taken
// from `data`, not from the argument.
std::string EncodeInstance(InstanceHeader header, std::string_view data);
// False when fewer than 16 bytes are given or a number is invalid.
[[nodiscard]] bool DecodeInstanceHeader(std::string_view bytes, InstanceHeader* header);

// Backslashes doubled.
std::string EscapeData(std::string_view data);
// Takes `length` data bytes from the stored form (a backslash takes the next
// byte as data). Returns the stored bytes used, or nothing when `stored`
// ends first.
std::optional<size_t> UnescapeData(std::string_view stored, uint32_t length, std::string* data);

// --- text files ------------------------------------------------------------

struct LogfileEntry {
  int32_t index = 0;     // 0-based index of the instance written
  std::string database;  // no blanks (database names have none)
  std::string key;       // the rest of the line, blanks included
};
// "%d %s %s" and CR LF.
std::string FormatLogfileEntry(const LogfileEntry& entry);
// One line of the log with or without its CR LF (or LF). False for the
// header line, a comment ("#..."), or a line that is not an entry.
[[nodiscard]] bool ParseLogfileEntry(std::string_view line, LogfileEntry* entry);

// "op" or "db" followed by `number` in six digits ("%06.6d").
std::string TemporaryName(std::string_view prefix, int number);

}  // namespace krecdb
