/*
 * Tests the TCH test configuration file codec. Version 103 is written as a little-endian version
 * word, a record of eighteen 32-bit fields ending with L and an always-zero field, an L-byte
 * NUL-ended command block, and a 32-bit byte sum of record plus block. Versions 101 and 102 are
 * read through the same text-mode translation as the old writer's files, with defaults for their
 * missing fields. Any refused file must leave both outputs as they were.
 */
#include "manual/tch/tch_config_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace kestrova {
namespace {

using namespace std::string_literals;

// Four bytes, low byte first; for example Le32(258) gives 02 01 00 00.
std::string Le32(uint32_t v) {
  std::string out;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  return out;
}

// Each byte is added as unsigned 0–255, so bytes above 0x7f never subtract; the sum wraps modulo
// 2^32.
uint32_t Sum(const std::string& bytes) {
  uint32_t sum = 0;
  for (char c : bytes) sum += static_cast<uint8_t>(c);
  return sum;
}

// Matches the field comments of kGolden103; commandLength 4 counts "abc" plus its NUL.
TchTestConfigRecord SampleRecord() {
  TchTestConfigRecord r;
  r.tchArfcn = 62;
  r.tchTimeslot = 3;
  r.msPowerLevel = 5;
  r.rfGenLevel = -600;
  r.modulation = 1;
  r.tchFreqOffset = 1000;
  r.traceKind = 2;
  r.includeGeneral = 1;
  r.includeCable = 1;
  r.includeExtApp = 1;
  r.loBandTxOffset = 15;
  r.loBandRxOffset = -5;
  r.hiBandTxOffset = 20;
  r.hiBandRxOffset = 0;
  r.extAppAutoRun = 1;
  r.extAppWait = 1;
  r.commandLength = 4;
  return r;
}

// SampleRecord with the command "abc", byte for byte.
const std::string kGolden103 =
    "\x67\x00\x00\x00"                  // version 103
    "\x3e\x00\x00\x00\x03\x00\x00\x00"  // TCH 62, timeslot 3
    "\x05\x00\x00\x00\xa8\xfd\xff\xff"  // power 5, generator -60.0 dBm
    "\x01\x00\x00\x00\xe8\x03\x00\x00"  // modulation on, offset 1000 Hz
    "\x02\x00\x00\x00\x01\x00\x00\x00"  // trace kind 2, include general
    "\x01\x00\x00\x00\x01\x00\x00\x00"  // include cable, include application
    "\x0f\x00\x00\x00\xfb\xff\xff\xff"  // low band Tx 1.5, Rx -0.5
    "\x14\x00\x00\x00\x00\x00\x00\x00"  // high band Tx 2.0, Rx 0
    "\x01\x00\x00\x00\x01\x00\x00\x00"  // auto-run, wait
    "\x04\x00\x00\x00\x00\x00\x00\x00"  // L 4, field 17 always 0
    "abc\x00"                           // the block
    "\x21\x0a\x00\x00"s;                // byte sum 2593

// commandLength 99 in the input must not reach the file: L is taken from the block. The output
// therefore equals kGolden103 with L 4, and decoding gives back SampleRecord.
TEST(TchConfigFile, WritesVersion103ByteForByteAndReadsItBack) {
  std::string bytes;
  TchTestConfigRecord record = SampleRecord();
  record.commandLength = 99;  // taken from the block, not from here
  ASSERT_TRUE(EncodeTchConfig(record, CommandBlock("abc"), &bytes));
  EXPECT_EQ(bytes, kGolden103);

  TchTestConfigRecord back;
  std::string block;
  ASSERT_EQ(DecodeTchConfig(kGolden103, &back, &block), TchConfigError::kNone);
  EXPECT_EQ(back, SampleRecord());
  EXPECT_EQ(block, "abc\0"s);
  EXPECT_EQ(CommandFromBlock(block), "abc");
}

// An empty command writes L 0 and no block, giving 4 + 72 + 4 bytes with L at offset 68; decoding
// also clears a stale block.
TEST(TchConfigFile, NoCommandWritesNoBlock) {
  std::string bytes;
  TchTestConfigRecord record = SampleRecord();
  ASSERT_TRUE(EncodeTchConfig(record, CommandBlock(""), &bytes));
  ASSERT_EQ(bytes.size(), 4u + 72u + 4u);
  EXPECT_EQ(bytes.substr(4 + 64, 4), Le32(0));  // L
  TchTestConfigRecord back;
  std::string block = "stale";
  ASSERT_EQ(DecodeTchConfig(bytes, &back, &block), TchConfigError::kNone);
  EXPECT_EQ(back.commandLength, 0);
  EXPECT_EQ(block, "");
}

// The block must end in its only NUL and be at most 260 bytes long. A refused encode leaves the
// output string untouched, and 259 characters plus the NUL still fit.
TEST(TchConfigFile, RefusesToWriteABlockThatCouldNotBeRead) {
  struct Case {
    const char* why;
    std::string block;
  };
  const Case kCases[] = {
      {"no NUL at the end", "abc"},
      {"a NUL inside", "ab\0c\0"s},
      {"past 260 bytes", std::string(260, 'x') + '\0'},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    std::string bytes = "untouched";
    EXPECT_FALSE(EncodeTchConfig(SampleRecord(), c.block, &bytes));
    EXPECT_EQ(bytes, "untouched");
  }
  std::string bytes;
  EXPECT_TRUE(EncodeTchConfig(SampleRecord(), std::string(259, 'x') + '\0', &bytes));
}

// An old file: version, `fields`, then the checksum, as the old program's
// text-mode write put them on disk (every 0A as 0D 0A).
std::string OldFile(uint32_t version, std::initializer_list<int32_t> fields) {
  // The checksum covers only the record bytes, not the version.
  std::string record;
  for (int32_t f : fields) record += Le32(static_cast<uint32_t>(f));
  std::string plain = Le32(version) + record + Le32(Sum(record));
  std::string disk;
  for (char c : plain) {
    // Each LF byte gets a CR inserted before it, as a text-mode write would; this also applies to
    // a 10 inside the checksum.
    if (c == '\n') disk += '\r';
    disk += c;
  }
  return disk;
}

// Version 101 carries six fields and 102 adds the trace kind. Every other field takes its default,
// trace kind 101 reads as -1, and no block is returned.
TEST(TchConfigFile, ReadsOldVersionsWithTheDefaultsOfMissingFields) {
  struct Case {
    const char* why;
    std::string file;
    int32_t trace_kind;
  };
  const Case kCases[] = {
      {"version 101", OldFile(101, {62, 3, 5, -600, 1, 1000}), -1},
      {"version 102", OldFile(102, {62, 3, 5, -600, 1, 1000, 4}), 4},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    TchTestConfigRecord r;
    std::string block = "stale";
    ASSERT_EQ(DecodeTchConfig(c.file, &r, &block), TchConfigError::kNone);
    TchTestConfigRecord want;  // every field 0 but trace kind -1, include general 1
    want.tchArfcn = 62;
    want.tchTimeslot = 3;
    want.msPowerLevel = 5;
    want.rfGenLevel = -600;
    want.modulation = 1;
    want.tchFreqOffset = 1000;
    want.traceKind = c.trace_kind;
    EXPECT_EQ(r, want);
    // Checks the includeGeneral default itself, since want was only default-constructed.
    EXPECT_EQ(want.includeGeneral, 1);
    EXPECT_EQ(block, "");
  }
}

TEST(TchConfigFile, OldTextModeLineEndReadsAsOneByte) {
  // ARFCN 10 is 0A 00 00 00, which the old text-mode write stored as
  // 0D 0A 00 00 00; its checksum (10) likewise.
  const std::string file = "\x65\x00\x00\x00"
                           "\x0d\x0a\x00\x00\x00"
                           "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
                           "\x00\x00\x00\x00\x00\x00\x00\x00"
                           "\x0d\x0a\x00\x00\x00"s;
  // The hand-written bytes match OldFile, so the helper's CR insertion is checked against a fixed
  // example.
  ASSERT_EQ(file, OldFile(101, {10, 0, 0, 0, 0, 0}));
  TchTestConfigRecord r;
  std::string block;
  ASSERT_EQ(DecodeTchConfig(file, &r, &block), TchConfigError::kNone);
  EXPECT_EQ(r.tchArfcn, 10);
  EXPECT_EQ(r.traceKind, -1);
}

// Returns a copy of s with the byte at `at` replaced.
std::string WithByte(std::string s, size_t at, char c) {
  s[at] = c;
  return s;
}

// A version 103 file whose L field and block are as given, with a right
// checksum, so only the L and block checks can refuse it.
std::string Version103With(uint32_t length, const std::string& block) {
  // Sixteen zero fields, then L and a zero field, make the eighteen-field record; the sum covers
  // record and block, so only L and the block can make a case fail.
  std::string record;
  for (int i = 0; i < 16; ++i) record += Le32(0);
  record += Le32(length) + Le32(0);
  const std::string body = record + block;
  return Le32(103) + body + Le32(Sum(body));
}

// Cut files give kShort. A changed record or block byte fails the sum, and version 104 or 100, an
// L outside 0–260, or a block not ended by its only NUL give kBadFormat. A 0x1A in an old file
// ends the text-mode read, so that file reads short.
TEST(TchConfigFile, DamagedFilesAreRefusedWithTheirReason) {
  struct Case {
    const char* why;
    std::string file;
    TchConfigError want;
  };
  const Case kCases[] = {
      {"empty", "", TchConfigError::kShort},
      {"version only", kGolden103.substr(0, 4), TchConfigError::kShort},
      {"record cut", kGolden103.substr(0, 40), TchConfigError::kShort},
      {"block cut", kGolden103.substr(0, 78), TchConfigError::kShort},
      {"checksum cut", kGolden103.substr(0, 82), TchConfigError::kShort},
      {"a record byte changed", WithByte(kGolden103, 4, '\x3f'), TchConfigError::kBadFormat},
      {"a block byte changed", WithByte(kGolden103, 77, 'B'), TchConfigError::kBadFormat},
      {"version 104", WithByte(kGolden103, 0, '\x68'), TchConfigError::kBadFormat},
      {"version 100", WithByte(kGolden103, 0, '\x64'), TchConfigError::kBadFormat},
      {"L 0x7fffffff", Version103With(0x7fffffff, "abc"), TchConfigError::kBadFormat},
      {"L negative", Version103With(0xffffffff, ""), TchConfigError::kBadFormat},
      {"L 261", Version103With(261, std::string(260, 'x') + '\0'), TchConfigError::kBadFormat},
      {"block without NUL", Version103With(3, "abc"), TchConfigError::kBadFormat},
      {"block with two NULs", Version103With(4, "a\0c\0"s), TchConfigError::kBadFormat},
      {"old version cut", OldFile(102, {1, 2, 3, 4, 5, 6, 7}).substr(0, 20),
       TchConfigError::kShort},
      {"old version changed", WithByte(OldFile(101, {1, 2, 3, 4, 5, 6}), 4, '\x09'),
       TchConfigError::kBadFormat},
      {"old version ended by 0x1A", WithByte(OldFile(101, {1, 2, 3, 4, 5, 6}), 8, '\x1a'),
       TchConfigError::kShort},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // Both outputs start with known contents to prove that a refused file writes neither.
    TchTestConfigRecord r = SampleRecord();
    std::string block = "kept";
    EXPECT_EQ(DecodeTchConfig(c.file, &r, &block), c.want);
    EXPECT_EQ(r, SampleRecord());
    EXPECT_EQ(block, "kept");
  }
}

// Only a CR directly before an LF is dropped, so CR CR LF keeps one CR. A 0x1A byte ends the data,
// even before a CR LF.
TEST(TchConfigFile, TextModeReadTranslatesLikeTheWindowsReader) {
  struct Case {
    const char* why;
    std::string raw;
    std::string want;
  };
  const Case kCases[] = {
      {"CR LF is LF", "a\r\nb", "a\nb"},
      {"a lone CR stays", "a\rb\r", "a\rb\r"},
      {"CR CR LF keeps the first CR", "\r\r\n", "\r\n"},
      {"0x1A ends the data", "ab\x1a\r\ncd", "ab"},
      {"bare LF stays", "\n\n", "\n\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(TextModeRead(c.raw), c.want);
  }
}

}  // namespace
}  // namespace kestrova
