/*
 * Checks the on-disk encodings of the record database against hand-worked bytes: five-character
 * base-64 numbers, the key hash and key order, the header word, key index entries in both byte
 * orders, instance blocks with escaped data, logfile lines and temporary names. Each test runs a
 * table of cases through an encoder and, where there is one, its decoder, so a change to either
 * side shows as a byte mismatch. Decoders are also fed cut or damaged input and must refuse it
 * rather than read past the end.
 */
#include "engine/db_format.h"

#include <gtest/gtest.h>

#include <string>

namespace krecdb {
namespace {

using namespace std::string_literals;

TEST(FiveChar, WritesBase64AboveAt) {
  struct Case {
    uint32_t value;
    std::string chars;
  };
  // Each character is '@' plus one base-64 digit, most significant first: 64 is the digits
  // 0,0,0,1,0, so "@@@A@", and 63 puts 63 in the last place, giving '@' + 63 = 0x7F. Values above
  // kMaxFiveCharValue lose their high bits, so kMaxFiveCharValue + 1 encodes like 0.
  const Case kCases[] = {
      {0, "@@@@@"},
      {1000000, "\x40\x43\x74\x49\x40"},  // 3*64^3 + 52*64^2 + 9*64 + 0
      {63, "@@@@\x7F"},
      {64, "@@@A@"},
      {kMaxFiveCharValue, "\x7F\x7F\x7F\x7F\x7F"},
      {kMaxFiveCharValue + 1, "@@@@@"},  // only bits 0-29 are stored
      {0xFFFFFFFF, "\x7F\x7F\x7F\x7F\x7F"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value);
    char out[5];
    EncodeFiveChar(c.value, out);
    EXPECT_EQ(std::string(out, 5), c.chars);
    // The decoder returns only the stored 30 bits, as a non-negative int32_t.
    EXPECT_EQ(DecodeFiveChar(out, 5), int32_t(c.value & kMaxFiveCharValue));
  }
}

TEST(FiveChar, InvalidCharactersOrEndOfFileGiveMinusOne) {
  struct Case {
    const char* why;
    std::string chars;
    size_t available;
  };
  // Every character must lie from '@' to 0x7F and all five must be available; anything else
  // decodes to -1 rather than to a partial value.
  const Case kCases[] = {
      {"character below @", "@@?@@", 5},
      {"digit", "@@@@0", 5},
      {"byte 0x80", "@@@@\x80", 5},
      {"byte 0xFF first", "\xFF@@@@", 5},
      {"cut after four characters", "@@@@@", 4},
      {"nothing left", "", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(DecodeFiveChar(c.chars.data(), c.available), -1);
  }
}

TEST(DbKeyHash, BucketsOfKeys) {
  // Worked by hand from h = ((h ^ c) * 4) + (c & 7) with signed characters
  // and 32-bit wrap-around, bucket h & 0x1FF.
  struct Case {
    std::string key;
    int bucket;
  };
  // Worked for "A": h = (0 ^ 65) * 4 + (65 & 7) = 261. "AE" then gives ((261 ^ 69) * 4 + 5) &
  // 0x1FF = (320 * 4 + 5) & 511 = 1285 & 511 = 261, the same bucket as "A". The empty key never
  // enters the loop and lands in bucket 0.
  const Case kCases[] = {
      {"A", 261},        {"AB", 286},        {"ABC", 375},       {"AE", 261},
      {"kmorvlib", 478}, {"\xe9t\xe9", 133}, {"\xff\x80z", 474}, {"", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(DbKeyHash(c.key), c.bucket);
  }
}

TEST(DbCompareKeys, TreeOrder) {
  struct Case {
    std::string a, b;
    int sign;
  };
  // Comparison is bytewise and unsigned over the whole length, embedded NUL included, and a
  // shorter key that is a prefix of the other sorts first.
  const Case kCases[] = {
      {"AB", "ABC", -1},  // a prefix is the smaller key
      {"ABC", "AB", 1},       {"AB", "AB", 0},  {"", "A", -1},
      {"B", "AB", 1},         {"\x80", "A", 1},  // bytes compare unsigned
      {"a\0b"s, "a\0c"s, -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.a + " vs " + c.b);
    const int got = DbCompareKeys(c.a, c.b);
    // Only the sign of the result is part of the contract, so it is folded to -1, 0 or 1 before
    // comparing.
    EXPECT_EQ((got > 0) - (got < 0), c.sign);
  }
}

TEST(HeaderWord, DateOrDatoInEitherByteOrder) {
  struct Case {
    std::string bytes;
    HeaderKind kind;
    ByteOrder order;
  };
  // The four letters are recognised in either direction, and the direction found gives the file's
  // byte order; lowercase letters, zero bytes or any other fourth letter are invalid.
  const Case kCases[] = {
      {"DATE", HeaderKind::kValid, ByteOrder::kBig},
      {"ETAD", HeaderKind::kValid, ByteOrder::kLittle},
      {"DATO", HeaderKind::kReplacing, ByteOrder::kBig},
      {"OTAD", HeaderKind::kReplacing, ByteOrder::kLittle},
      {"DATA", HeaderKind::kInvalid, ByteOrder::kBig},
      {"DATC", HeaderKind::kInvalid, ByteOrder::kBig},
      {"ATAD", HeaderKind::kInvalid, ByteOrder::kBig},
      {"date", HeaderKind::kInvalid, ByteOrder::kBig},
      {"\0\0\0\0"s, HeaderKind::kInvalid, ByteOrder::kBig},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.bytes);
    const Header h = ClassifyHeader(reinterpret_cast<const unsigned char*>(c.bytes.data()));
    EXPECT_EQ(h.kind, c.kind);
    // The order is checked only for a recognised header.
    if (c.kind != HeaderKind::kInvalid) {
      EXPECT_EQ(h.order, c.order);
    }
  }
}

TEST(KeyEntry, BytesInBothOrders) {
  KeyEntry e;
  e.next = 0x01020304;
  e.left = 0x00001810;
  e.right = 0;
  e.time = 946684799;  // 0x386D437F
  e.flags = 0x80000001;
  e.key = "AB";
  e.status = 'D';
  e.head = 14;
  e.tail = 0x00ABCDEF;
  e.count = 2;
  // Layout: next, left, right, time and flags as 32-bit words, a one-byte key length, the key, a
  // one-byte status, then head, tail and count as words; here that is 20 + 1 + 2 + 1 + 12 = 36
  // bytes.
  const std::string big =
      "\x01\x02\x03\x04"
      "\x00\x00\x18\x10"
      "\x00\x00\x00\x00"
      "\x38\x6D\x43\x7F"
      "\x80\x00\x00\x01"
      "\x02"
      "AB"
      "D"
      "\x00\x00\x00\x0E"
      "\x00\xAB\xCD\xEF"
      "\x00\x00\x00\x02"s;
  const std::string little =
      "\x04\x03\x02\x01"
      "\x10\x18\x00\x00"
      "\x00\x00\x00\x00"
      "\x7F\x43\x6D\x38"
      "\x01\x00\x00\x80"
      "\x02"
      "AB"
      "D"
      "\x0E\x00\x00\x00"
      "\xEF\xCD\xAB\x00"
      "\x02\x00\x00\x00"s;
  for (auto [order, bytes] : {std::pair{ByteOrder::kBig, big}, {ByteOrder::kLittle, little}}) {
    SCOPED_TRACE(order == ByteOrder::kBig ? "big-endian" : "little-endian");
    std::string out;
    ASSERT_TRUE(EncodeKeyEntry(e, order, &out));
    EXPECT_EQ(out, bytes);
    KeyEntry back;
    size_t size = 0;
    // Bytes after the entry are ignored and the consumed size is reported, so entries can be
    // decoded one after another from a buffer.
    ASSERT_TRUE(DecodeKeyEntry(bytes + "trailing", order, &back, &size));
    EXPECT_EQ(size, 36u);
    EXPECT_EQ(back.next, e.next);
    EXPECT_EQ(back.left, e.left);
    EXPECT_EQ(back.time, e.time);
    EXPECT_EQ(back.flags, e.flags);
    EXPECT_EQ(back.key, e.key);
    EXPECT_EQ(back.status, e.status);
    EXPECT_EQ(back.head, e.head);
    EXPECT_EQ(back.tail, e.tail);
    EXPECT_EQ(back.count, e.count);
    // Cut anywhere, the record is refused rather than read past its end.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
      EXPECT_FALSE(DecodeKeyEntry(std::string_view(bytes).substr(0, cut), order, &back))
          << "cut at " << cut;
    }
  }
}

TEST(KeyEntry, KeysOfZeroAnd255BytesButNotLonger) {
  KeyEntry e;
  std::string out;
  // A default entry has an empty key, so its size is the fixed part alone.
  ASSERT_TRUE(EncodeKeyEntry(e, ByteOrder::kBig, &out));
  EXPECT_EQ(out.size(), kKeyEntryFixedBytes);
  e.key.assign(255, 'k');
  ASSERT_TRUE(EncodeKeyEntry(e, ByteOrder::kBig, &out));
  EXPECT_EQ(out.size(), kKeyEntryFixedBytes + 255);
  // Byte 20, right after the five leading words, is the key length; because it is one byte, keys
  // stop at 255 bytes and a 256-byte key makes encoding fail.
  EXPECT_EQ(static_cast<unsigned char>(out[20]), 255);
  e.key.assign(256, 'k');
  EXPECT_FALSE(EncodeKeyEntry(e, ByteOrder::kBig, &out));
}

TEST(Instance, BackslashesAreDoubledAndLengthCountsThemOnce) {
  InstanceHeader h;
  h.next = 0;
  h.prev = 14;
  h.type = 'U';
  // The block is a 16-byte header of three five-character numbers (next, prev, length) and a type
  // byte, followed by the data with each backslash doubled.
  const std::string block = EncodeInstance(h, "a\\b");
  EXPECT_EQ(block,
            "@@@@@"
            "@@@@N"
            "@@@@C"
            "U"
            "a\\\\b");
  // The length field holds 3, the unescaped size, while the stored data takes 4 bytes, so a reader
  // must unescape to find where a block ends.
  EXPECT_EQ(block.size(), 16u + 4u);

  InstanceHeader back;
  ASSERT_TRUE(DecodeInstanceHeader(block, &back));
  EXPECT_EQ(back.prev, 14u);
  EXPECT_EQ(back.length, 3u);
  EXPECT_EQ(back.type, 'U');
  std::string data;
  // UnescapeData returns the number of stored bytes it consumed, 4, for the 3 data bytes asked
  // for.
  EXPECT_EQ(UnescapeData(std::string_view(block).substr(16), back.length, &data), 4u);
  EXPECT_EQ(data, "a\\b");
}

TEST(Instance, DamagedBlocks) {
  struct Case {
    const char* why;
    std::string stored;
    uint32_t length;
  };
  // In each case the stored bytes run out before length data bytes are produced, a backslash
  // without its pair included, so no value is returned.
  const Case kCases[] = {
      {"data cut by the end", "ab", 3},
      {"backslash cut from its pair", "a\\", 2},
      {"lone backslash at the end", "\\", 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    std::string data;
    EXPECT_FALSE(UnescapeData(c.stored, c.length, &data).has_value());
  }
  InstanceHeader h;
  // A header needs all 16 bytes, and each five-character field must hold only digit characters.
  EXPECT_FALSE(DecodeInstanceHeader("@@@@@@@@@@@@@@U", &h)) << "15 bytes";
  EXPECT_FALSE(DecodeInstanceHeader("@@@@@@@@@@@@@ @U", &h)) << "blank in length";
  EXPECT_FALSE(DecodeInstanceHeader("\x80@@@@@@@@@@@@@@U", &h)) << "0x80 in next";
}

TEST(Logfile, EntryLinesEndInCrLf) {
  const LogfileEntry e{7, "orders", "key with blanks"};
  const std::string line = FormatLogfileEntry(e);
  // A line is the index, the database name and the key, separated by single blanks and ended by CR
  // LF; the key is the rest of the line and may contain blanks.
  EXPECT_EQ(line, "7 orders key with blanks\r\n");
  LogfileEntry back;
  ASSERT_TRUE(ParseLogfileEntry(line, &back));
  EXPECT_EQ(back.index, 7);
  EXPECT_EQ(back.database, "orders");
  EXPECT_EQ(back.key, "key with blanks");
  // Parsing also accepts a bare LF ending, and an empty key after the second blank.
  ASSERT_TRUE(ParseLogfileEntry("0 db k\n", &back)) << "a line written with LF alone";
  EXPECT_EQ(back.key, "k");
  ASSERT_TRUE(ParseLogfileEntry("3 db \r\n", &back)) << "the empty key of an anonymous entry";
  EXPECT_EQ(back.key, "");
}

TEST(Logfile, LinesThatAreNotEntries) {
  // Refused: a line whose first word is not a number, comments, blank lines, lines missing the
  // database or key field, an index led by a blank, and an empty database name between two blanks.
  const char* const kLines[] = {
      "LOGFILE HBDATA QOLS-Q\r\n",
      "# a comment\r\n",
      "\r\n",
      "12\r\n",
      "12 db\r\n",
      "-x db key\r\n",
      " 1 db key\r\n",
      "1  key\r\n",
  };
  for (const char* line : kLines) {
    SCOPED_TRACE(line);
    LogfileEntry e;
    EXPECT_FALSE(ParseLogfileEntry(line, &e));
  }
}

TEST(TemporaryName, SixDigits) {
  // The number follows the prefix, zero-padded to six digits.
  EXPECT_EQ(TemporaryName("op", 0), "op000000");
  EXPECT_EQ(TemporaryName("db", 42), "db000042");
  EXPECT_EQ(TemporaryName("op", 999999), "op999999");
}

}  // namespace
}  // namespace krecdb
