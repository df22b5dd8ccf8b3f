/*
 * Builds a small database by hand as two byte strings, an index holding one key entry and a data
 * file holding two linked instances, and checks how the reader walks them. The first test writes
 * the intact files and reads them back through DbOpen, ReadBucketChain, SearchKey and
 * ReadInstanceChain. It also checks where a missing key would be linked. The second test applies
 * one damage per table row to a fresh copy of the good files and reopens the database. It then
 * checks that each bucket walk, the key search and the instance walk stop with the expected
 * WalkEnd and count, so damages never combine.
 */
#include "engine/db_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/db_format.h"
#include "engine/krecdb.h"
#include "engine_fixture.h"
#include "ktest/temp_dir.h"

namespace krecdb {
namespace {

// Database "d": key "A" (bucket 261) at 6148 with two instances, "a\b" at
// 14 and "second" at 34; its bucket's heads, roots and tails all point at it.
constexpr uint32_t kEntryA = kIndexHeaderBytes;
// Data offsets count from the start of the data file, so the first instance sits right after the
// data header.
constexpr uint32_t kFirst = kDataHeaderBytes;
// The second instance follows the first one's 16 header bytes (three five-character numbers and a
// status byte) and the 4 bytes the data "a\b" takes when stored.
constexpr uint32_t kSecond = kFirst + 16 + 4;
constexpr int kBucketA = 261;

struct Files {
  std::string index;
  std::string data;
};

// Overwrites 4 bytes in place, most significant byte first. The string must already hold offset +
// 4 bytes, because nothing here grows it.
void SetWord(std::string* bytes, uint32_t offset, uint32_t value) {
  PutWord(value, ByteOrder::kBig, reinterpret_cast<unsigned char*>(bytes->data()) + offset);
}

// The key entry is appended straight after NewIndexFile's bytes, so its offset equals kEntryA only
// while a new index file is exactly kIndexHeaderBytes long. Bucket 261 is pointed at that entry in
// all three tables.
Files GoodFiles() {
  Files f;
  f.index = NewIndexFile();
  for (uint32_t table : {kHeadsOffset, kRootsOffset, kTailsOffset}) {
    SetWord(&f.index, table + 4 * kBucketA, kEntryA);
  }
  KeyEntry a;
  a.key = "A";
  a.head = kFirst;
  a.tail = kSecond;
  a.count = 2;
  std::string entry;
  EXPECT_TRUE(EncodeKeyEntry(a, ByteOrder::kBig, &entry));
  f.index += entry;
  // The first instance's next link is kSecond, and the second's prev link is kFirst with a next of
  // 0. Together with the entry's head, tail and count of 2, they form a two-element chain.
  f.data = std::string(kDataHeader) + EncodeInstance({kSecond, 0, 0, 'U'}, "a\\b") +
           EncodeInstance({0, kFirst, 0, 'U'}, "second");
  return f;
}

class DamagedFilesTest : public EngineTest {};

TEST_F(DamagedFilesTest, IntactDatabaseReadsBack) {
  const Files f = GoodFiles();
  // The index bytes go to the .fdb file and the data bytes to the .fti file.
  ktest::WriteFile(Path("d.fdb"), f.index);
  ktest::WriteFile(Path("d.fti"), f.data);
  DatabaseSlot* slot = DbOpen("d", 1);
  ASSERT_NE(slot, nullptr);
  std::vector<ChainEntry> chain;
  ASSERT_EQ(ReadBucketChain(*slot, kBucketA, &chain), WalkEnd::kComplete);
  ASSERT_EQ(chain.size(), 1u);
  EXPECT_EQ(chain[0].offset, kEntryA);
  EXPECT_EQ(chain[0].entry.key, "A");

  const KeySearch found = SearchKey(*slot, "A");
  ASSERT_TRUE(found.found);
  EXPECT_EQ(found.entryPos, kEntryA);
  EXPECT_EQ(found.parentLink, 0u) << "the root";
  std::vector<Instance> instances;
  ASSERT_EQ(ReadInstanceChain(*slot, found.entry.head, found.entry.count, &instances),
            WalkEnd::kComplete);
  ASSERT_EQ(instances.size(), 2u);
  EXPECT_EQ(instances[0].data, "a\\b");
  EXPECT_EQ(instances[1].data, "second");
  EXPECT_EQ(instances[1].header.prev, kFirst);

  // Keys missing from the tree name the link word a new entry goes into:
  // "AE" shares the bucket and sorts after "A"; "B" has an empty bucket.
  const KeySearch after = SearchKey(*slot, "AE");
  EXPECT_FALSE(after.found);
  EXPECT_EQ(after.end, WalkEnd::kComplete);
  EXPECT_EQ(after.entryPos, kEntryA + kEntryRight);
  // The empty key's bucket has no root, so the search stops at that bucket's word in the roots
  // table, where a new entry would be linked in as the root.
  const KeySearch before = SearchKey(*slot, "");
  EXPECT_FALSE(before.found);
  EXPECT_EQ(before.entryPos, kRootsOffset + 4 * uint32_t(DbKeyHash("")));
}

TEST_F(DamagedFilesTest, EveryWalkEndsCleanly) {
  struct Case {
    const char* why;
    std::function<void(Files*)> damage;
    int open_error;  // 0: the database opens
    WalkEnd chain;   // the walk of bucket 261
    size_t chain_entries;
    const char* search_key;
    WalkEnd search;
    bool found;
    WalkEnd instances;  // the instances of the found key
    size_t instance_count;
  };
  using W = WalkEnd;
  // Damage to a heads word breaks only the bucket walk, because the search starts from the roots
  // table; damage to the root does the reverse. Each row also says what the instance walk of the
  // found key returns.
  const Case kCases[] = {
      {"intact", [](Files*) {}, 0, W::kComplete, 1, "A", W::kComplete, true, W::kComplete, 2},
      {"key index of three bytes", [](Files* f) { f->index.resize(3); }, kErrBadHeader,
       W::kComplete, 0, "A", W::kComplete, false, W::kComplete, 0},
      {"key index cut in the heads", [](Files* f) { f->index.resize(100); }, 0, W::kComplete, 0,
       "A", W::kUnreachable, false, W::kComplete, 0},
      {"key index cut in the entry", [](Files* f) { f->index.resize(kEntryA + 10); }, 0,
       W::kUnreachable, 0, "A", W::kUnreachable, false, W::kComplete, 0},
      {"heads word past the end",
       [](Files* f) { SetWord(&f->index, kHeadsOffset + 4 * kBucketA, 99999); }, 0, W::kUnreachable,
       0, "A", W::kComplete, true, W::kComplete, 2},
      {"heads word 0xFFFFFFFF",
       [](Files* f) { SetWord(&f->index, kHeadsOffset + 4 * kBucketA, 0xFFFFFFFF); }, 0,
       W::kUnreachable, 0, "A", W::kComplete, true, W::kComplete, 2},
      {"heads word inside the headers",
       [](Files* f) { SetWord(&f->index, kHeadsOffset + 4 * kBucketA, 100); }, 0, W::kUnreachable,
       0, "A", W::kComplete, true, W::kComplete, 2},
      {"chain loops back to its entry",
       [](Files* f) { SetWord(&f->index, kEntryA + kEntryNext, kEntryA); }, 0, W::kLoop, 1, "A",
       W::kComplete, true, W::kComplete, 2},
      {"tree loops back to its root",
       [](Files* f) { SetWord(&f->index, kEntryA + kEntryRight, kEntryA); }, 0, W::kComplete, 1,
       "AE", W::kLoop, false, W::kComplete, 0},
      {"root past the end",
       [](Files* f) { SetWord(&f->index, kRootsOffset + 4 * kBucketA, 1u << 29); }, 0, W::kComplete,
       1, "A", W::kUnreachable, false, W::kComplete, 0},
      {"key length past the end", [](Files* f) { f->index[kEntryA + 20] = char(200); }, 0,
       W::kUnreachable, 0, "A", W::kUnreachable, false, W::kComplete, 0},
      {"first instance past the end",
       [](Files* f) { SetWord(&f->index, kEntryA + EntryHeadOffset(1), 5000); }, 0, W::kComplete, 1,
       "A", W::kComplete, true, W::kUnreachable, 0},
      {"first instance inside the data header",
       [](Files* f) { SetWord(&f->index, kEntryA + EntryHeadOffset(1), 3); }, 0, W::kComplete, 1,
       "A", W::kComplete, true, W::kUnreachable, 0},
      {"no first instance but a count of two",
       [](Files* f) { SetWord(&f->index, kEntryA + EntryHeadOffset(1), 0); }, 0, W::kComplete, 1,
       "A", W::kComplete, true, W::kShort, 0},
      {"count beyond the chain",
       [](Files* f) { SetWord(&f->index, kEntryA + EntryCountOffset(1), 3); }, 0, W::kComplete, 1,
       "A", W::kComplete, true, W::kShort, 2},
      {"huge count on a looping chain",
       [](Files* f) {
         // With the count at the largest word, only loop detection can end the walk of this chain.
         SetWord(&f->index, kEntryA + EntryCountOffset(1), 0xFFFFFFFF);
         char next[5];
         // The second instance's next link is pointed back at the first, closing a cycle of two.
         EncodeFiveChar(kFirst, next);
         f->data.replace(kSecond + kInstanceNext, 5, next, 5);
       },
       0, W::kComplete, 1, "A", W::kComplete, true, W::kLoop, 2},
      {"character below @ in a number", [](Files* f) { f->data[kFirst + 2] = '?'; }, 0,
       W::kComplete, 1, "A", W::kComplete, true, W::kBadRecord, 0},
      {"byte 0x80 in a length", [](Files* f) { f->data[kSecond + 12] = char(0x80); }, 0,
       W::kComplete, 1, "A", W::kComplete, true, W::kBadRecord, 1},
      {"data cut by the end", [](Files* f) { f->data.resize(kSecond + 16 + 3); }, 0, W::kComplete,
       1, "A", W::kComplete, true, W::kUnreachable, 1},
      {"number cut by the end", [](Files* f) { f->data.resize(kSecond + 7); }, 0, W::kComplete, 1,
       "A", W::kComplete, true, W::kUnreachable, 1},
      {"length past the end",
       [](Files* f) {
         char length[5];
         // The second instance's length gets the largest five-character value, so its data would
         // run past the end of the file. The walk ends kUnreachable with only the first instance
         // read.
         EncodeFiveChar(kMaxFiveCharValue, length);
         f->data.replace(kSecond + kInstanceLength, 5, length, 5);
       },
       0, W::kComplete, 1, "A", W::kComplete, true, W::kUnreachable, 1},
      {"data file of ten bytes", [](Files* f) { f->data.resize(10); }, 0, W::kComplete, 1, "A",
       W::kComplete, true, W::kUnreachable, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    Files f = GoodFiles();
    c.damage(&f);
    ktest::WriteFile(Path("d.fdb"), f.index);
    ktest::WriteFile(Path("d.fti"), f.data);
    // Each row rewrites both files and reopens "d", closing first so that DbOpen reads the bytes
    // just written.
    DbClose(nullptr);
    DatabaseSlot* slot = DbOpen("d", 1);
    if (c.open_error != 0) {
      EXPECT_EQ(slot, nullptr);
      EXPECT_EQ(DbLastError(), c.open_error);
      continue;
    }
    ASSERT_NE(slot, nullptr) << DbErrorText(DbLastError());
    // Every bucket is walked, not only 261. Damage to A's entry must leave every other bucket
    // empty, and their walks must end without error.
    for (int bucket = 0; bucket < kBuckets; ++bucket) {
      std::vector<ChainEntry> chain;
      const WalkEnd end = ReadBucketChain(*slot, bucket, &chain);
      if (bucket == kBucketA) {
        EXPECT_EQ(end, c.chain);
        EXPECT_EQ(chain.size(), c.chain_entries);
      } else {
        EXPECT_TRUE(chain.empty()) << "bucket " << bucket;
      }
    }
    const KeySearch search = SearchKey(*slot, c.search_key);
    EXPECT_EQ(search.end, c.search);
    EXPECT_EQ(search.found, c.found);
    // Instances are read only for a found key, so the instance columns of rows whose search fails
    // are never checked.
    if (!search.found) continue;
    std::vector<Instance> instances;
    EXPECT_EQ(ReadInstanceChain(*slot, search.entry.head, search.entry.count, &instances),
              c.instances);
    EXPECT_EQ(instances.size(), c.instance_count);
  }
}

}  // namespace
}  // namespace krecdb
