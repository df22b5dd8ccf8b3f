// The configuration file byte for byte: worked examples, a round trip of
// every kind of record, and a table of damaged files.
#include "config_file.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "config_records.h"

namespace kadmin {
namespace {

using kplatform::RegValue;

using testing::KeyRecord;
using testing::ValueRecord;
using testing::WithSum;
using testing::Word;

RegValue Value(std::string name, uint32_t type, std::string data) {
  return RegValue{std::move(name), type, std::vector<uint8_t>(data.begin(), data.end())};
}

TEST(ConfigFile, WorkedExamplesByteForByte) {
  ConfigTree tree;
  // Type 1 with data "x\0": the length-2 constructor keeps the zero byte, which a plain literal
  // would drop, so the record's data length is 2.
  tree.values.push_back(Value("A", 1, std::string("x\0", 2)));
  // Expected bytes: a 4-byte sum, then the V record as tag, name length 1, "A", type 1, data
  // length 2 and the data. The sum 0x113 is the byte sum of those 16 record bytes:
  // 0x56+0x01+0x41+0x01+0x02+0x78 = 275.
  EXPECT_EQ(EncodeConfigFile(tree),
            std::string("\x13\x01\x00\x00"
                        "\x56\x01\x00\x00\x00\x41\x01\x00\x00\x00\x02\x00\x00\x00\x78\x00",
                        20));
  // An empty key is written after the tree's values. So its K record fills bytes 20 to 27, and it
  // nests nothing between "+" and "-".
  tree.keys.emplace_back("B", ConfigTree{});
  const std::string file = EncodeConfigFile(tree);
  EXPECT_EQ(file.substr(20), std::string("\x4B\x01\x00\x00\x00\x42\x2B\x2D", 8));
  // Adding a record adds its own bytes to the sum. Here that is the 0x113 of the value record plus
  // the key record's 0x4B, 0x01, 0x42, 0x2B and 0x2D.
  EXPECT_EQ(file.substr(0, 4), Word(0x113 + 0x4B + 1 + 0x42 + 0x2B + 0x2D));
}

// Covers edge values that must be accepted: an empty value name, empty data, an empty key, type
// code 11, and names and data at exactly their maximum sizes.
TEST(ConfigFile, EveryKindOfRecordSurvivesARoundTrip) {
  ConfigTree leaf;
  leaf.values.push_back(Value("", 1, std::string("default\0", 8)));  // the default value
  leaf.values.push_back(Value("Multi", 7, std::string("a\0b\0\0", 5)));
  ConfigTree inner;
  inner.values.push_back(Value("Blob", 3, std::string("\x00\xff\x80\x7f", 4)));
  inner.values.push_back(Value("Empty", 3, ""));
  inner.keys.emplace_back("Leaf", leaf);
  inner.keys.emplace_back("Empty key", ConfigTree{});
  ConfigTree tree;
  tree.values.push_back(Value("Count", 4, std::string("\x07\x00\x00\x00", 4)));
  tree.values.push_back(Value("Path", 2, std::string("%TEMP%\\x\0", 9)));
  tree.values.push_back(Value("Odd", 11, std::string(8, '\x5a')));
  // Both the name and the data sit exactly at their limits. The damaged-file table below refuses a
  // 1024-character name and 16385 bytes of data.
  tree.values.push_back(
      Value(std::string(kMaxValueNameChars, 'n'), 3, std::string(kMaxValueDataBytes, 'd')));
  tree.keys.emplace_back("Inner", inner);
  tree.keys.emplace_back(std::string(kMaxKeyNameChars, 'k'), ConfigTree{});

  const std::string file = EncodeConfigFile(tree);
  ConfigTree back;
  std::string why;
  // On failure, the decoder's explanation is printed with the assertion.
  ASSERT_EQ(DecodeConfigFile(file, &back, &why), DecodeError::kOk) << why;
  EXPECT_TRUE(back == tree);
  // Writing the decoded tree again must give the same bytes. That holds only if encoding keeps the
  // stored order of values and keys.
  EXPECT_EQ(EncodeConfigFile(back), file);
}

// Bytes between records that are no record are passed over, as Windows read
// the file; the records around them still count.
TEST(ConfigFile, StrayBytesBetweenRecordsAreSkipped) {
  ConfigTree tree;
  // Stray bytes are "zz" before the value, "\n" between records, "?" inside B before its value,
  // and "!" at the end. WithSum counts them in the sum, so only the skipping is under test.
  ASSERT_EQ(DecodeConfigFile(WithSum("zz" + ValueRecord("A", 4, "1234") + "\n" +
                                     KeyRecord("B", "?" + ValueRecord("C", 1, "")) + "!"),
                             &tree),
            DecodeError::kOk);
  ASSERT_EQ(tree.values.size(), 1u);
  ASSERT_EQ(tree.keys.size(), 1u);
  EXPECT_EQ(tree.keys[0].first, "B");
  EXPECT_EQ(tree.keys[0].second.values.size(), 1u);
}

TEST(ConfigFile, DamagedFilesAreRefusedWithTheirKind) {
  // A value then an empty key. Its last byte is the key's closing "-".
  const std::string good = WithSum(ValueRecord("A", 1, std::string("x\0", 2)) + KeyRecord("B", ""));
  std::string last_changed = good;
  // Replacing the final "-" leaves the stored sum wrong for the bytes, so the decoder reports
  // kInvalid before reading records.
  last_changed.back() = '.';
  std::string nested;
  // Builds kMaxKeyDepth + 1 levels of "k", one more than the depth limit allows.
  for (int i = 0; i <= kMaxKeyDepth; ++i) nested = KeyRecord("k", nested);
  // A fixed seed makes the noise the same on every run.
  std::mt19937 random(47);
  std::string noise(300, '\0');
  for (char& c : noise) c = static_cast<char>(random());

  struct Case {
    const char* why;
    std::string file;
    DecodeError want;
  };
  const Case kCases[] = {
      {"empty file", "", DecodeError::kCutShort},
      {"three bytes of checksum", std::string("\0\0\0", 3), DecodeError::kCutShort},
      {"last byte changed", last_changed, DecodeError::kInvalid},
      {"sum off by one", Word(ConfigChecksum(good.substr(4)) + 1) + good.substr(4),
       DecodeError::kInvalid},
      {"no records", std::string(4, '\0'), DecodeError::kInvalid},
      {"only stray bytes", WithSum("xyz"), DecodeError::kInvalid},
      {"random bytes", noise, DecodeError::kInvalid},
      {"random bytes with a right sum", WithSum(noise), DecodeError::kInvalid},
      {"a V cut in its data", WithSum(ValueRecord("A", 1, "xyz").substr(0, 15)),
       DecodeError::kCutShort},
      {"a V cut in its type", WithSum(ValueRecord("A", 1, "xyz").substr(0, 8)),
       DecodeError::kCutShort},
      {"a V cut in its name length", WithSum("V\x01\x00"), DecodeError::kCutShort},
      {"a K cut in its name", WithSum(std::string("K\x05\0\0\0ab", 7)), DecodeError::kCutShort},
      {"a K cut before its +", WithSum(std::string("K\x01\0\0\0B", 6)), DecodeError::kCutShort},
      {"a K without name", WithSum(KeyRecord("", "")), DecodeError::kInvalid},
      {"a K not followed by +", WithSum(std::string("K\x01\0\0\0B-", 7)), DecodeError::kInvalid},
      {"+ without K", WithSum("+" + ValueRecord("A", 4, "1234") + "-"), DecodeError::kInvalid},
      {"- without +", WithSum(ValueRecord("A", 4, "1234") + "-"), DecodeError::kInvalid},
      {"+ never closed", WithSum(std::string("K\x01\0\0\0B+", 7) + ValueRecord("A", 4, "1234")),
       DecodeError::kInvalid},
      {"value name of 1024", WithSum(ValueRecord(std::string(1024, 'n'), 1, "")),
       DecodeError::kInvalid},
      {"value name with a zero byte", WithSum(ValueRecord(std::string("a\0b", 3), 1, "")),
       DecodeError::kInvalid},
      {"data of 16385", WithSum(ValueRecord("A", 3, std::string(16385, 'd'))),
       DecodeError::kInvalid},
      {"data length negative", WithSum("V" + Word(1) + "A" + Word(3) + Word(0xFFFFFFFF)),
       DecodeError::kInvalid},
      {"key name of 256", WithSum(KeyRecord(std::string(256, 'k'), "")), DecodeError::kInvalid},
      {"key name of 1024", WithSum(KeyRecord(std::string(1024, 'k'), "")), DecodeError::kInvalid},
      {"backslash in a key name", WithSum(KeyRecord("A\\Install", "")), DecodeError::kInvalid},
      {"zero byte in a key name", WithSum(KeyRecord(std::string("A\0", 2), "")),
       DecodeError::kInvalid},
      {"keys nested too deep", WithSum(nested), DecodeError::kInvalid},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    ConfigTree tree;
    // The tree is not empty to start with. So each case can check that a refused file leaves the
    // caller's tree as it was, rather than cleared or half filled.
    tree.values.push_back(Value("untouched", 4, "1234"));
    std::string why;
    EXPECT_EQ(DecodeConfigFile(c.file, &tree, &why), c.want);
    // Every refusal, whatever its kind, must come with a reason.
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(tree.values.size(), 1u) << "a refused file changed the caller's tree";
  }
}

// Whatever the bytes, the reader ends with a kind and never reads past the
// file: cuts of a good file at every byte and random changes to it, each
// with its sum made right so that the records are read. A cut file it
// accepts is the good file's first complete records.
TEST(ConfigFile, AnyBytesEndInAKindAndAcceptedFilesReadBackExactly) {
  ConfigTree inner;
  inner.values.push_back(Value("Name", 1, std::string("PDF\0", 4)));
  inner.keys.emplace_back("Fonts", ConfigTree{});
  ConfigTree tree;
  tree.values.push_back(Value("TesterType", 4, std::string("\x01\0\0\0", 4)));
  tree.keys.emplace_back("Printer", inner);
  tree.keys.emplace_back("Empty", ConfigTree{});
  // These are the records without a sum. Each candidate below gets a correct sum from WithSum, so
  // the decoder reads records instead of stopping at the checksum.
  const std::string records = EncodeRecords(tree);

  // An accepted file reads back to the same tree once written again.
  auto check = [](const std::string& candidate) {
    ConfigTree got;
    // A refused candidate is acceptable. Only an accepted one must survive a second encode and
    // decode unchanged.
    if (DecodeConfigFile(WithSum(candidate), &got) != DecodeError::kOk) return;
    ConfigTree again;
    EXPECT_EQ(DecodeConfigFile(EncodeConfigFile(got), &again), DecodeError::kOk);
    EXPECT_TRUE(again == got);
  };
  for (size_t cut = 0; cut < records.size(); ++cut) {
    SCOPED_TRACE(cut);
    ConfigTree got;
    // A cut at 0 leaves no records, which the table above refuses as kInvalid. Cuts inside a
    // record or inside an open key come back kCutShort or kInvalid.
    const DecodeError rc = DecodeConfigFile(WithSum(records.substr(0, cut)), &got);
    // A cut between two complete records of the base key is a good, shorter file.
    if (rc == DecodeError::kOk) {
      // The accepted tree, written again, must be exactly the prefix. Nothing may be invented or
      // dropped.
      EXPECT_EQ(EncodeRecords(got), records.substr(0, cut));
    }
  }
  std::mt19937 random(29);
  for (int round = 0; round < 3000; ++round) {
    std::string changed = records;
    // random() % 4 gives 0 to 3, so each round makes 1 to 4 byte changes. Changes can land at the
    // same place, and a byte can be set to the value it already had.
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; ++e) {
      // The records are never empty, so the modulo always picks a valid index.
      changed[random() % changed.size()] = static_cast<char>(random());
    }
    check(changed);
  }
}

}  // namespace
}  // namespace kadmin
