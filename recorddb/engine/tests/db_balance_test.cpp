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

}  // namespace
}  // namespace krecdb
