// Bucket trees kept balanced while keys are written, and the cost of a
// durable write: trees stay shallow in any key order, small databases keep
// the bytes they always had, and a new record costs at most four syncs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/db_balance.h"
#include "engine/db_check.h"
#include "engine/db_io.h"
#include "engine/db_reader.h"
#include "engine/krecdb.h"
#include "engine_fixture.h"
#include "ktest/temp_dir.h"

namespace krecdb {
namespace {

using ktest::ReadFile;

// `count` keys of the bucket of "k<first>", tried in the order k0, k1, ...
std::vector<std::string> KeysOfOneBucket(size_t count, int skip_buckets = 0) {
  std::map<int, std::vector<std::string>> by_bucket;
  std::vector<int> full;
  for (int i = 0;; ++i) {
    std::string key = "k" + std::to_string(i);
    const int b = DbKeyHash(key);
    auto& keys = by_bucket[b];
    keys.push_back(key);
    if (keys.size() == count) {
      if (int(full.size()) == skip_buckets) return keys;
      full.push_back(b);
    }
  }
}

bool TreeLess(const std::string& a, const std::string& b) { return DbCompareKeys(a, b) < 0; }

class BalanceTest : public EngineTest {
 protected:
  BalanceTest() { DbSetFlush(0); }

  DatabaseSlot* OpenForUpdate(const char* name) {
    EXPECT_EQ(DbGlobalLock(1), 1);
    DatabaseSlot* slot = DbOpen(name, 2);
    EXPECT_NE(slot, nullptr);
    return slot;
  }
  int Write(DatabaseSlot* slot, const std::string& key, std::string_view data, uint32_t time) {
    return DbWriteInstance(slot, key.c_str(), data.data(), int(data.size()), nullptr, 0, 'T', 'U',
                           time, 0);
  }
};

// A small database written with writes, appends, a status change and a
// removal: paths stay within the bound, so no tree is rebuilt on the way
// and the files are byte for byte those the engine always wrote.
TEST_F(BalanceTest, SmallDatabasesKeepTheirBytes) {
  DatabaseSlot* slot = OpenForUpdate("small");
  ASSERT_NE(slot, nullptr);
  std::vector<std::string> rising = KeysOfOneBucket(8, 0);
  std::sort(rising.begin(), rising.end(), TreeLess);
  std::vector<std::string> falling = KeysOfOneBucket(8, 1);
  std::sort(falling.rbegin(), falling.rend(), TreeLess);
  uint32_t time = 1000;
  for (size_t i = 0; i < rising.size(); ++i) {
    ASSERT_EQ(Write(slot, rising[i], "r" + std::to_string(i), ++time), 0);
    ASSERT_EQ(Write(slot, falling[i], "f\\" + std::to_string(i), ++time), 0);
  }
  for (const char* key : {"A", "B", "C"}) ASSERT_EQ(Write(slot, key, key, ++time), 0);
  ASSERT_EQ(Write(slot, "B", "second", ++time), 1);
  ASSERT_EQ(Write(slot, rising[3], "again", ++time), 1);
  ASSERT_EQ(DbSetStatus(slot, "C", 'D', ++time), 0);
  ASSERT_EQ(DbSetStatus(slot, falling[5].c_str(), -1, ++time), 0);
  DbGlobalLock(0);
  EXPECT_EQ(ReadFile(Path("small.fdb")), ReadFile(KRECDB_TEST_DATA "/small.fdb"));
  EXPECT_EQ(ReadFile(Path("small.fti")), ReadFile(KRECDB_TEST_DATA "/small.fti"));
}

// The deepest path (links below the root) of every bucket's tree, with its
// number of keys.
struct TreeShape {
  uint32_t keys = 0;
  int depth = 0;
};
std::vector<TreeShape> Shapes(const DatabaseSlot& slot) {
  std::vector<TreeShape> shapes(kBuckets);
  for (int b = 0; b < kBuckets; ++b) {
    uint32_t root = 0;
    EXPECT_TRUE(ReadWordAt(slot.indexFd, kRootsOffset + 4 * uint32_t(b), slot.order, &root));
    std::vector<std::pair<uint32_t, int>> todo;
    if (root != 0) todo.push_back({root, 0});
    while (!todo.empty()) {
      const auto [at, depth] = todo.back();
      todo.pop_back();
      KeyEntry e;
      if (!ReadKeyEntry(slot, at, &e)) {
        ADD_FAILURE() << "bucket " << b << " entry " << at;
        break;
      }
      ++shapes[b].keys;
      shapes[b].depth = std::max(shapes[b].depth, depth);
      if (e.left != 0) todo.push_back({e.left, depth + 1});
      if (e.right != 0) todo.push_back({e.right, depth + 1});
    }
  }
  return shapes;
}

std::string Eight(int i) {
  std::string digits = std::to_string(i);
  return std::string(8 - digits.size(), '0') + digits;
}

// Issue perf-1: ascending keys made every bucket a chain as long as the bucket.
TEST_F(BalanceTest, IssuePerf1_AscendingKeysLeaveNoPathLongerThanTheBound) {
  DatabaseSlot* slot = OpenForUpdate("up");
  ASSERT_NE(slot, nullptr);
  for (int i = 0; i < 20000; ++i) ASSERT_EQ(Write(slot, Eight(i), "v", 1), 0) << i;
  uint32_t total = 0;
  const std::vector<TreeShape> shapes = Shapes(*slot);
  for (int b = 0; b < kBuckets; ++b) {
    const TreeShape& shape = shapes[b];
    total += shape.keys;
    if (shape.keys > 0) {
      EXPECT_LE(shape.depth, DepthBound(shape.keys)) << "bucket " << b << " of " << shape.keys;
    }
  }
  EXPECT_EQ(total, 20000u);
  // One bucket, 2,000 ascending keys: within log base 3/2 plus 2, where a
  // chain would be 1,999 links deep.
  std::vector<std::string> one = KeysOfOneBucket(2000);
  std::sort(one.begin(), one.end(), TreeLess);
  for (const std::string& key : one) ASSERT_EQ(Write(slot, key, "w", 1), 0) << key;
  const TreeShape shape = Shapes(*slot)[DbKeyHash(one[0])];
  EXPECT_GE(shape.keys, 2000u);
  EXPECT_LE(shape.depth, 20);
  std::string problem;
  EXPECT_TRUE(CheckDatabase(*slot, &problem)) << problem;
  DbGlobalLock(0);
}

TEST_F(BalanceTest, IssuePerf1_AscendingAndShuffledWritesFindTheSameRecords) {
  std::vector<std::string> keys;
  for (int i = 0; i < 3000; ++i) keys.push_back(Eight(i * 7));
  std::vector<std::string> shuffled = keys;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  DatabaseSlot* slot = OpenForUpdate("asc");
  ASSERT_NE(slot, nullptr);
  DbPinSlot(slot, 1);
  DatabaseSlot* other = DbOpen("mix", 2);
  ASSERT_NE(other, nullptr);
  for (size_t i = 0; i < keys.size(); ++i) {
    ASSERT_EQ(Write(slot, keys[i], keys[i], 1), 0);
    ASSERT_EQ(Write(other, shuffled[i], shuffled[i], 1), 0);
  }
  // Appends and removals after the trees were rebuilt on the way.
  for (size_t i = 0; i < keys.size(); i += 5) {
    ASSERT_EQ(Write(slot, keys[i], "more", 2), 1);
    ASSERT_EQ(Write(other, keys[i], "more", 2), 1);
  }
  for (size_t i = 3; i < keys.size(); i += 11) {
    ASSERT_EQ(DbSetStatus(slot, keys[i].c_str(), -1, 3), 0);
    ASSERT_EQ(DbSetStatus(other, keys[i].c_str(), -1, 3), 0);
  }
  for (DatabaseSlot* s : {slot, other}) {
    SCOPED_TRACE(s->name);
    std::string problem;
    EXPECT_TRUE(CheckDatabase(*s, &problem)) << problem;
    for (size_t i = 0; i < keys.size(); ++i) {
      if (i % 11 == 3) {
        EXPECT_NE(DbFindKey(s, keys[i].c_str()), 3) << keys[i];
        continue;
      }
      ASSERT_EQ(DbFindKey(s, keys[i].c_str()), 3) << keys[i];
      EXPECT_EQ(s->instanceCount, i % 5 == 0 ? 2u : 1u);
      Instance first;
      ASSERT_TRUE(ReadInstance(*s, s->dataHead, &first));
      EXPECT_EQ(first.data, keys[i]);
    }
    for (const char* missing : {"00000001", "00020998", "99999999", "0000000", "000000000"}) {
      EXPECT_NE(DbFindKey(s, missing), 3) << missing;
    }
  }
  DbGlobalLock(0);
}

// Issue perf-1: a durable write synced about 11 times. Now: the rollback
// record once before any overwrite, the data file and then the index once
// after the last write, the done write that ends the record (so no later
// cut can show the record whole again), and the log line last.
TEST_F(BalanceTest, IssuePerf1_ADurableWriteSyncsEachFileOnceInItsOrder) {
  std::vector<std::string> rising = KeysOfOneBucket(9);
  std::sort(rising.begin(), rising.end(), TreeLess);
  for (size_t i = 0; i + 1 < rising.size(); ++i) {
    ASSERT_EQ(DbWriteRecord("d", rising[i].c_str(), "x", 1, 'U', 'U'), 0);
  }
  const struct {
    const char* why;
    std::string key;
    int index;
  } rows[] = {
      {"new key, empty bucket", "A", 0},
      {"new key, used bucket", "B", 0},
      {"append", rising[0], 1},
      {"new key whose path is rebuilt", rising.back(), 0},
  };
  DbSetFlush(1);
  {
    // The first durable change first makes sure the opening the writes
    // without DBSYNC left is on the disk, before its record goes over it.
    ASSERT_NE(DbKeyHash("C"), DbKeyHash("A")) << "the first row's bucket stays empty";
    std::vector<IoEvent> events;
    TraceIoForTesting(&events);
    EXPECT_EQ(DbWriteRecord("d", "C", "y", 1, 'U', 'U'), 0);
    TraceIoForTesting(nullptr);
    std::vector<std::string> synced;
    for (const IoEvent& e : events) {
      if (e.kind == 's') synced.push_back(e.file);
    }
    EXPECT_EQ(synced, (std::vector<std::string>{"rollback", "rollback", "d.fti", "d.fdb",
                                                "rollback", "logfile"}));
  }
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    std::vector<IoEvent> events;
    TraceIoForTesting(&events);
    EXPECT_EQ(DbWriteRecord("d", row.key.c_str(), "y", 1, 'U', 'U'), row.index);
    TraceIoForTesting(nullptr);
    auto first = [&](char kind, const std::string& file) {
      for (size_t i = 0; i < events.size(); ++i) {
        if (events[i].kind == kind && events[i].file == file) return int(i);
      }
      return int(events.size());
    };
    auto last = [&](char kind, const std::string& file) {
      int at = -1;
      for (size_t i = 0; i < events.size(); ++i) {
        if (events[i].kind == kind && events[i].file == file) at = int(i);
      }
      return at;
    };
    std::vector<std::string> synced;
    for (const IoEvent& e : events) {
      if (e.kind == 's') synced.push_back(e.file);
    }
    EXPECT_EQ(synced, (std::vector<std::string>{"rollback", "d.fti", "d.fdb", "rollback", "logfile"}));
    const int record_synced = first('s', "rollback");
    int record_gone = int(events.size());  // the write that marks it done
    for (int i = record_synced + 1; i < int(events.size()); ++i) {
      if (events[size_t(i)].kind == 'w' && events[size_t(i)].file == "rollback") {
        record_gone = i;
        break;
      }
    }
    EXPECT_EQ(first('u', "rollback"), int(events.size())) << "the file is kept";
    for (size_t i = 0; i < events.size(); ++i) {
      const IoEvent& e = events[i];
      if (e.kind == 'w' && (e.file == "d.fdb" || e.file == "d.fti") && e.offset < e.size) {
        EXPECT_GT(int(i), record_synced) << e.file << " overwritten at " << e.offset;
      }
    }
    EXPECT_LT(last('w', "d.fti"), first('w', "d.fdb")) << "data before the index";
    EXPECT_LT(last('w', "d.fdb"), first('s', "d.fti"));
    EXPECT_LT(first('s', "d.fti"), first('s', "d.fdb"));
    EXPECT_LT(first('s', "d.fdb"), record_gone);
    EXPECT_LT(record_gone, last('s', "rollback"));
    EXPECT_LT(last('s', "rollback"), first('w', "logfile"));
    EXPECT_LT(first('w', "logfile"), first('s', "logfile"));
    EXPECT_EQ(last('s', "logfile"), int(events.size()) - 1);
  }
  DatabaseSlot* slot = DbOpen("d", 1);
  ASSERT_NE(slot, nullptr);
  std::string problem;
  EXPECT_TRUE(CheckDatabase(*slot, &problem)) << problem;
  EXPECT_LE(Shapes(*slot)[DbKeyHash(rising[0])].depth, 7);
}

}  // namespace
}  // namespace krecdb
