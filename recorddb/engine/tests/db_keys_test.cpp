// Key search, instance writing and key maintenance, and the locks of one
// process.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <thread>
#include <string>
#include <vector>

#include "engine/db_check.h"
#include "engine/db_io.h"
#include "engine/db_reader.h"
#include "engine_fixture.h"
#include "kplatform/clock.h"
#include "kplatform/locks.h"
#include "ktest/eventually.h"
#include "ktest/temp_dir.h"

namespace krecdb {
namespace {

using ktest::ReadFile;
using ktest::WriteFile;

// Keys of one bucket, found by trying names.
std::vector<std::string> SameBucketKeys(size_t count) {
  // Names k0, k1, ... are grouped by bucket until one bucket holds count of them; with hash values
  // masked to 512 buckets, some bucket reaches count by the 512 * (count - 1) + 1-th name, so the
  // loop ends.
  std::map<int, std::vector<std::string>> by_bucket;
  for (int i = 0;; ++i) {
    std::string key = "k" + std::to_string(i);
    auto& keys = by_bucket[DbKeyHash(key)];
    keys.push_back(key);
    if (keys.size() == count) return keys;
  }
}

class KeysTest : public EngineTest {
 protected:
  // Every test starts with flushing off, the global lock held and database "d" open through slot_
  // in mode 2; the destructor gives the lock back.
  KeysTest() {
    DbSetFlush(0);
    EXPECT_EQ(DbGlobalLock(1), 1);
    slot_ = DbOpen("d", 2);
    EXPECT_NE(slot_, nullptr);
  }
  ~KeysTest() override { DbGlobalLock(0); }

  // Writes in-memory data with no stream; it returns 0 for a key's first instance, 1 for a later
  // one and -1 on refusal, with the reason in DbLastError.
  int Write(const std::string& key, std::string_view data, int mode = 'U', int type = 'U') {
    return DbWriteInstance(slot_, key.c_str(), data.data(), int(data.size()), nullptr, 0, type,
                           mode, 1000, 0);
  }
  // Reads one 32-bit word of the key index file in the byte order the slot found in its header.
  uint32_t Word(uint32_t offset) {
    uint32_t w = 0;
    EXPECT_TRUE(ReadWordAt(slot_->indexFd, offset, slot_->order, &w));
    return w;
  }
  // Fails the test with CheckDatabase's problem text when the open database does not check out.
  void ExpectValid() {
    std::string problem;
    EXPECT_TRUE(CheckDatabase(*slot_, &problem)) << problem;
  }

  DatabaseSlot* slot_ = nullptr;
};

// "A" hashes to bucket 261, so that bucket's head, root and tail words all point at the first
// entry, placed right after the index header. DbFindKey answers 3 for a found key and 1 when the
// key's bucket is empty.
TEST_F(KeysTest, FirstKeySetsItsBucketTo6148) {
  EXPECT_EQ(Write("A", "x"), 0);
  EXPECT_EQ(Word(kHeadsOffset + 4 * 261), kIndexHeaderBytes);
  EXPECT_EQ(Word(kRootsOffset + 4 * 261), kIndexHeaderBytes);
  EXPECT_EQ(Word(kTailsOffset + 4 * 261), kIndexHeaderBytes);
  EXPECT_EQ(DbFindKey(slot_, "A"), 3);
  EXPECT_EQ(DbFindKey(slot_, "B"), 1);
  ExpectValid();
}

TEST_F(KeysTest, SecondInstanceLinksNextAndPrev) {
  ASSERT_EQ(Write("A", "one"), 0);
  // Mode 'D' on the second write becomes the key's status; the new instance is appended, so the
  // first's next and the second's prev point at each other and the data tail moves to the second.
  ASSERT_EQ(Write("A", "two", 'D'), 1);
  ASSERT_EQ(DbFindKey(slot_, "A"), 3);
  EXPECT_EQ(slot_->instanceCount, 2u);
  EXPECT_EQ(slot_->status, 'D');
  std::vector<Instance> chain;
  ASSERT_EQ(ReadInstanceChain(*slot_, slot_->dataHead, 2, &chain), WalkEnd::kComplete);
  EXPECT_EQ(chain[0].header.next, chain[1].offset);
  EXPECT_EQ(chain[1].header.prev, chain[0].offset);
  EXPECT_EQ(slot_->dataTail, chain[1].offset);
  EXPECT_EQ(chain[1].data, "two");
  ExpectValid();
}

TEST_F(KeysTest, UsedBucketGetsTheKeyOnChainAndTree) {
  const auto keys = SameBucketKeys(3);
  // Three keys of one bucket share its chain and tree, and each must still be found.
  for (size_t i = 0; i < keys.size(); ++i) ASSERT_EQ(Write(keys[i], "v"), 0);
  for (const std::string& key : keys) EXPECT_EQ(DbFindKey(slot_, key.c_str()), 3) << key;
  // A missing key answers 2 when its bucket holds other keys and 1 when the bucket is empty.
  EXPECT_EQ(DbFindKey(slot_, "k-missing"), DbKeyHash("k-missing") == DbKeyHash(keys[0]) ? 2 : 1);
  ExpectValid();
}

TEST_F(KeysTest, RefusedWritesLeaveTheKeyUnchanged) {
  ASSERT_EQ(Write("A", "good"), 0);
  // Only type 'U' data is checked as ADIF text: quotes must pair and parentheses outside quotes
  // must balance, so the quoted ")" leaves one paren open. An empty key, empty data or a 256-byte
  // key is an illegal mode. After each refusal A must keep its single instance.
  const struct {
    const char* name;
    std::string key;
    std::string data;
    int type;
    int error;
  } rows[] = {
      {"odd quotes", "A", "say \"hi", 'U', kErrAdifQuotes},
      {"open paren", "A", "(a (b) \")\"", 'U', kErrAdifParens},
      {"closing paren", "A", "a)", 'U', kErrAdifParens},
      {"empty key", "", "x", 'U', kErrIllegalMode},
      {"no data", "A", "", 'U', kErrIllegalMode},
      {"key of 256 bytes", std::string(256, 'k'), "x", 'U', kErrIllegalMode},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Write(row.key, row.data, 'U', row.type), -1);
    EXPECT_EQ(DbLastError(), row.error);
    ASSERT_EQ(DbFindKey(slot_, "A"), 3);
    EXPECT_EQ(slot_->instanceCount, 1u);
  }
  // Parentheses inside quotes are not counted, so this data passes.
  EXPECT_EQ(Write("B", "quotes \"(\" in strings", 'U', 'U'), 0);
  EXPECT_EQ(Write("C", "(unbalanced", 'U', 1), 0) << "only type U is ADIF text";
  ExpectValid();
}

TEST_F(KeysTest, Issue38_OffsetsBeyondTheirFieldsAreRefusedAndLinkNothing) {
  ASSERT_EQ(Write("A", "x"), 0);
  // Kept so the index file can be shrunk back after the oversize case.
  const uint32_t index_size = uint32_t(FileSize(slot_->indexFd));
  // A data file at 2^30 takes no instance; a key index file near 2^32 no entry.
  ASSERT_EQ(::ftruncate(slot_->dataFd, off_t(kMaxFiveCharValue) + 1), 0);
  // A new instance's data offset must fit a five-character field, at most kMaxFiveCharValue, so
  // with the data file already past that the write fails with kErrWriteFti.
  EXPECT_EQ(Write("A", "y"), -1);
  EXPECT_EQ(DbLastError(), kErrWriteFti);
  ASSERT_EQ(::ftruncate(slot_->dataFd, 100), 0);
  // An entry appended near 2^32 would not fit a 32-bit link word, so the new key B is refused with
  // kErrWriteFdb and stays absent.
  ASSERT_EQ(::ftruncate(slot_->indexFd, off_t(UINT32_MAX) - 10), 0);
  EXPECT_EQ(Write("B", "y"), -1);
  EXPECT_EQ(DbLastError(), kErrWriteFdb);
  EXPECT_EQ(DbFindKey(slot_, "B"), 1);
  // With both sizes restored, A still has exactly one instance, so the refused writes linked
  // nothing to it.
  ASSERT_EQ(::ftruncate(slot_->indexFd, index_size), 0);
  ASSERT_EQ(DbFindKey(slot_, "A"), 3);
  EXPECT_EQ(slot_->instanceCount, 1u);
}

TEST_F(KeysTest, StreamDataEscapedOrPlain) {
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  // The stream holds a, two backslashes, b, then c, one backslash, d.
  std::fputs("a\\\\b" "c\\d", f);
  std::rewind(f);
  // Escaped: "a\\b" is three data bytes; then "c\d" plain is three more.
  ASSERT_EQ(DbWriteInstance(slot_, "S", nullptr, 0, f, 3, 'U', 'U' | kModeStream | kModeEscaped,
                            1, 0),
            0);
  // The escaped read used four stream bytes for three data bytes, so this plain read of three
  // starts at "c" and keeps its lone backslash.
  ASSERT_EQ(DbWriteInstanceEx(slot_, "S", f, 3, 'U', 'U' | kModeStream, 1, 0), 1);
  std::fclose(f);
  ASSERT_EQ(DbFindKey(slot_, "S"), 3);
  std::vector<Instance> chain;
  ASSERT_EQ(ReadInstanceChain(*slot_, slot_->dataHead, 2, &chain), WalkEnd::kComplete);
  EXPECT_EQ(chain[0].data, "a\\b");
  EXPECT_EQ(chain[1].data, "c\\d");
}

TEST_F(KeysTest, AnonymousWriteThenLink) {
  // kModeNewAnonymous starts a fresh chain under the empty key; the next anonymous write appends
  // to it and returns 1.
  ASSERT_EQ(Write("", "one", 'U' | kModeAnonymous | kModeNewAnonymous), 0);
  ASSERT_EQ(Write("", "two", 'U' | kModeAnonymous), 1);
  // Linking names the anonymous chain and uses it up, so a second link, or an anonymous append
  // without kModeNewAnonymous, fails with kErrNoKey.
  EXPECT_EQ(DbLinkKey(slot_, "", "name"), 0);
  ASSERT_EQ(DbFindKey(slot_, "name"), 3);
  EXPECT_EQ(slot_->instanceCount, 2u);
  EXPECT_EQ(DbLinkKey(slot_, "", "other"), -1);
  EXPECT_EQ(DbLastError(), kErrNoKey);
  EXPECT_EQ(Write("", "three", 'U' | kModeAnonymous), -1);
  EXPECT_EQ(DbLastError(), kErrNoKey);
  // A named source, onto an existing target: the target takes its chain.
  ASSERT_EQ(Write("T", "old"), 0);
  EXPECT_EQ(DbLinkKey(slot_, "name", "T"), 0);
  ASSERT_EQ(DbFindKey(slot_, "T"), 3);
  // T now reports name's two instances instead of its own one.
  EXPECT_EQ(slot_->instanceCount, 2u);
  EXPECT_EQ(DbLinkKey(slot_, "missing", "T"), -1);
  EXPECT_EQ(DbLastError(), kErrNoKey);
  ExpectValid();
}

TEST_F(KeysTest, SevenKeysRebalanceToHeightThree) {
  auto keys = SameBucketKeys(7);
  for (const std::string& key : keys) ASSERT_EQ(Write(key, "v"), 0);
  const int u = DbKeyHash(keys[0]);
  // After the rebalance the root is the middle of the seven in tree order, keys[3], and a perfect
  // tree of seven keys puts every key within depth 3.
  ASSERT_EQ(DbRebalanceBucket(slot_, u, -1), 0);
  std::sort(keys.begin(), keys.end(),
            [](const std::string& a, const std::string& b) { return DbCompareKeys(a, b) < 0; });
  KeyEntry root;
  ASSERT_TRUE(ReadKeyEntry(*slot_, Word(kRootsOffset + 4 * uint32_t(u)), &root));
  EXPECT_EQ(root.key, keys[3]);
  // Every key is found within three steps of the root.
  for (const std::string& key : keys) {
    SCOPED_TRACE(key);
    int depth = 1;
    KeyEntry at = root;
    // The walk also stops past depth 3, so a broken tree cannot loop here and the bound check
    // below fails instead.
    while (at.key != key && depth <= 3) {
      ASSERT_TRUE(ReadKeyEntry(*slot_, DbCompareKeys(key, at.key) < 0 ? at.left : at.right, &at));
      ++depth;
    }
    EXPECT_LE(depth, 3);
  }
  ExpectValid();
}

TEST_F(KeysTest, RemovingTheRootAfterARebalanceKeepsTheRest) {
  auto keys = SameBucketKeys(7);
  for (const std::string& key : keys) ASSERT_EQ(Write(key, "v"), 0);
  const int u = DbKeyHash(keys[0]);
  ASSERT_EQ(DbRebalanceBucket(slot_, u, -1), 0);
  KeyEntry root;
  ASSERT_TRUE(ReadKeyEntry(*slot_, Word(kRootsOffset + 4 * uint32_t(u)), &root));
  // Status -1 removes the key; its bucket still holds six keys, so DbFindKey answers 2, not 1.
  ASSERT_EQ(DbSetStatus(slot_, root.key.c_str(), -1, 5), 0);
  EXPECT_EQ(DbFindKey(slot_, root.key.c_str()), 2);
  for (const std::string& key : keys) {
    if (key != root.key) {
      EXPECT_EQ(DbFindKey(slot_, key.c_str()), 3) << key;
    }
  }
  // ReadBucketChain follows next links from the bucket head; a complete walk of six entries shows
  // the root was unlinked from the chain as well as from the tree.
  std::vector<ChainEntry> chain;
  EXPECT_EQ(ReadBucketChain(*slot_, u, &chain), WalkEnd::kComplete);
  EXPECT_EQ(chain.size(), 6u);
  ExpectValid();
  // Removing the first and the last of the chain moves heads and tails.
  ASSERT_EQ(DbSetStatus(slot_, chain.front().entry.key.c_str(), -1, 5), 0);
  ASSERT_EQ(DbSetStatus(slot_, chain.back().entry.key.c_str(), -1, 5), 0);
  ExpectValid();
  // Setting the status of a missing key fails with kErrNoKey.
  EXPECT_EQ(DbSetStatus(slot_, "nothing", 'U', 5), -1);
  EXPECT_EQ(DbLastError(), kErrNoKey);
}

TEST_F(KeysTest, DegenerateBucketRebalancesWithoutRecursion) {
  // 100,000 entries each the right child of the one before: as deep as big.
  constexpr uint32_t kCount = 100000;
  // Entries are laid out back to back after the index header, each one's next and right pointing
  // at the following entry and left zero, so the tree is one right spine 100,000 deep; a recursive
  // rebalance would need stack in proportion.
  std::string index = NewIndexFile();
  std::string entries;
  const int u = 7;
  for (uint32_t i = 0; i < kCount; ++i) {
    KeyEntry e;
    char key[8];
    std::snprintf(key, sizeof key, "%06u", i);
    e.key = key;
    const uint32_t at = kIndexHeaderBytes + uint32_t(entries.size());
    const uint32_t size = uint32_t(kKeyEntryFixedBytes + e.key.size());
    e.next = e.right = i + 1 < kCount ? at + size : 0;
    std::string bytes;
    ASSERT_TRUE(EncodeKeyEntry(e, ByteOrder::kBig, &bytes));
    entries += bytes;
  }
  // The last entry, key 099999, takes 34 fixed bytes plus 6 key bytes, so the tail word points 40
  // bytes before the end.
  const uint32_t last = kIndexHeaderBytes + uint32_t(entries.size()) - 40;
  unsigned char w[4];
  // Bucket 7's head and root point at the first entry, and its tail at the last.
  PutWord(kIndexHeaderBytes, ByteOrder::kBig, w);
  index.replace(kHeadsOffset + 4 * u, 4, reinterpret_cast<char*>(w), 4);
  index.replace(kRootsOffset + 4 * u, 4, reinterpret_cast<char*>(w), 4);
  PutWord(last, ByteOrder::kBig, w);
  index.replace(kTailsOffset + 4 * u, 4, reinterpret_cast<char*>(w), 4);
  // All slots are closed before the files are written, so the engine reads the new database fresh;
  // the data file holds only its header.
  DbClose(nullptr);
  WriteFile(Path("deep.fdb"), index + entries);
  WriteFile(Path("deep.fti"), std::string(kDataHeader));
  slot_ = DbOpen("deep", 2);
  ASSERT_NE(slot_, nullptr);
  ASSERT_EQ(DbRebalanceBucket(slot_, u, -1), 0);
  KeyEntry root;
  ASSERT_TRUE(ReadKeyEntry(*slot_, Word(kRootsOffset + 4 * u), &root));
  // The zero-padded keys sort as their numbers, and entry 50,000 of the 100,000 becomes the root.
  EXPECT_EQ(root.key, "050000");
  // A tree that loops back is refused and left as it was.
  ASSERT_TRUE(WriteWordAt(slot_->indexFd, Word(kRootsOffset + 4 * u) + kEntryLeft, ByteOrder::kBig,
                          Word(kRootsOffset + 4 * u), false));
  EXPECT_EQ(DbRebalanceBucket(slot_, u, -1), -1);
  EXPECT_EQ(DbLastError(), kErrWriteFdb);
}

TEST(ModifyFlags, Operations) {
  // Every row starts from flags 0xF: operation 0 with 0x6 gives 0x6, 1 gives 0xF + 0x6 = 0x15, 2
  // and 4 give 0x9, 3 with 0x30 gives 0x3F, and operation 9 leaves 0xF.
  const struct {
    int operation;
    uint32_t value;
    uint32_t want;
  } rows[] = {{0, 0x6, 0x6}, {1, 0x6, 0x15}, {2, 0x6, 0x9}, {3, 0x30, 0x3F}, {4, 0x6, 0x9},
              {9, 0x6, 0xF}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.operation);
    // Each row runs in a fresh directory with a reset engine state, so rows share no files or
    // slots.
    ktest::TempDir dir;
    EngineState() = DatabaseEngineState();
    DbDirectory(dir.path().c_str());
    ASSERT_EQ(DbWriteRecord("d", "A", "x", 1, 'U', 'U'), 0);
    ASSERT_EQ(DbModifyFlags("d", "A", 0, 0xF), 0);
    // Taken before the change, because changing flags must also stamp the key's time with the
    // current time.
    const uint32_t before = uint32_t(::time(nullptr));
    ASSERT_EQ(DbModifyFlags("d", "A", row.operation, row.value), 0);
    // Reopening and finding the key loads its flags and time into the slot's fields.
    DatabaseSlot* slot = DbOpen("d", 1);
    ASSERT_EQ(DbFindKey(slot, "A"), 3);
    EXPECT_EQ(slot->flags, row.want);
    EXPECT_GE(slot->time, before);
    EXPECT_EQ(DbModifyFlags("d", "B", 0, 1), -1);
    EXPECT_EQ(DbLastError(), kErrNoKey);
    ASSERT_EQ(DbSetTime("d", "A", 77), 0);
    slot = DbOpen("d", 1);
    ASSERT_EQ(DbFindKey(slot, "A"), 3);
    EXPECT_EQ(slot->time, 77u);
    DbClose(nullptr);
  }
  // Resets the engine state so later tests do not start in this test's directory.
  EngineState() = DatabaseEngineState();
}

class LocksTest : public EngineTest {};

TEST_F(LocksTest, LoggedWritesAndTheirLog) {
  // A logfile holding "short" is not a valid log; even a write that logs nothing replaces it with
  // the header alone.
  WriteFile(Path("logfile"), "short");
  EXPECT_EQ(DbWriteRecord("d", "var", "1", 1, 1, 1), 0);
  EXPECT_EQ(ReadFile(Path("logfile")), std::string(kLogfileHeader)) << "type 1 logs nothing";
  EXPECT_EQ(DbWriteRecord("d", "key one", "x", 1, 'U', 'U'), 0);
  EXPECT_EQ(DbWriteRecord("d", "key one", "y", 1, 'U', 'U'), 1);
  // The refused write, with its unbalanced paren, adds no line; the two accepted writes log
  // instance indexes 0 and 1.
  EXPECT_EQ(DbWriteRecord("d", "key one", "(", 1, 'U', 'U'), -1);
  EXPECT_EQ(ReadFile(Path("logfile")),
            std::string(kLogfileHeader) + "0 d key one\r\n1 d key one\r\n");
  // A replaced log is followed to the new file.
  ASSERT_EQ(::unlink(Path("logfile").c_str()), 0);
  EXPECT_EQ(DbWriteRecord("d", "k", "x", 1, 'U', 'U'), 0);
  EXPECT_EQ(ReadFile(Path("logfile")), std::string(kLogfileHeader) + "0 d k\r\n");
  // The lockfile's content is fixed text.
  EXPECT_EQ(ReadFile(Path("lockfile")), std::string(kLockfileText));
}

TEST_F(LocksTest, GlobalLockDoesNotNest) {
  // Taking the lock twice still counts once: one release clears lockHeld, and releasing with
  // nothing held also returns 0.
  EXPECT_EQ(DbGlobalLock(1), 1);
  EXPECT_EQ(DbGlobalLock(1), 1);
  EXPECT_EQ(EngineState().lockHeld, 1);
  EXPECT_EQ(DbGlobalLock(0), 0);
  EXPECT_EQ(EngineState().lockHeld, 0);
  EXPECT_EQ(DbGlobalLock(0), 0);
}

TEST_F(LocksTest, Issue38_GlobalLockFollowsAReplacedLockfile) {
  ASSERT_EQ(DbGlobalLock(1), 1);
  ASSERT_EQ(DbGlobalLock(0), 0);
  // The lockfile is unlinked between holds; the next take must lock the new file at that path, not
  // the unlinked inode.
  ASSERT_EQ(::unlink(Path("lockfile").c_str()), 0);
  ASSERT_EQ(DbGlobalLock(1), 1);
  // Whoever opens "lockfile" now meets our lock.
  const int other = ::open(Path("lockfile").c_str(), O_RDWR);
  ASSERT_GE(other, 0);
  EXPECT_EQ(kplatform::LockRange(other, 0, 10, kplatform::LockMode::kExclusive, 0),
            kplatform::LockResult::kBusy);
  ::close(other);
  DbGlobalLock(0);
}

TEST_F(LocksTest, KeyLockFileNames) {
  // Letters, digits, '-', '_' and '.' stay, except a leading '.', and every other byte becomes '%'
  // with two uppercase hex digits, so '/' never reaches the file name.
  const struct {
    const char* key;
    const char* file;
  } rows[] = {{"plain-Key_1.x", "plain-Key_1.x"},
              {"../../logfile", "%2E.%2F..%2Flogfile"},
              {".hidden", "%2Ehidden"},
              {"a b/c", "a%20b%2Fc"},
              {"\xC3\xA9", "%C3%A9"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(KeyLockFileName(row.key), row.file);
  }
}

TEST_F(LocksTest, KeyLockTakeReleaseAndReplace) {
  DatabaseSlot* slot = DbOpen("d", 0);
  ASSERT_NE(slot, nullptr);
  const std::string dir = Path("locks.lck/keys.key/d/");
  // Operation 1 takes the key lock, creating a file under locks.lck/keys.key/d/ named by
  // KeyLockFileName and holding the four bytes KCOL.
  ASSERT_EQ(DbLock(slot, 1, 0, "one"), 0);
  EXPECT_EQ(ReadFile(dir + "one"), "KCOL");
  ASSERT_EQ(DbLock(slot, 1, 0, "two"), 0);  // through the same slot: one goes
  EXPECT_NE(::access((dir + "one").c_str(), F_OK), 0);
  // Operation 2 releases the key lock and removes its file.
  EXPECT_EQ(DbLock(slot, 2, 0, "two"), 0);
  EXPECT_NE(::access((dir + "two").c_str(), F_OK), 0);
  const struct {
    int operation;
    const char* key;
  } bad[] = {{0, "key"}, {3, nullptr}, {1, ""}};
  for (const auto& row : bad) {
    SCOPED_TRACE(row.operation);
    EXPECT_EQ(DbLock(slot, row.operation, 0, row.key), -1);
    EXPECT_EQ(DbLastError(), kErrLock);
  }
}

TEST_F(LocksTest, Issue38_AProbeNeverDeletesALockHeldElsewhere) {
  DatabaseSlot* slot = DbOpen("d", 0);
  ASSERT_NE(slot, nullptr);
  // Operation 0 without a key probes the database lock file locks.lck/d, answering 0 when nobody
  // holds it.
  ASSERT_EQ(DbLock(slot, 0, 0, nullptr), 0) << "no lock file: not locked";
  ASSERT_EQ(::mkdir(Path("locks.lck").c_str(), 0777), 0);
  WriteFile(Path("locks.lck/d"), "KCOL");
  ASSERT_EQ(DbLock(slot, 0, 0, nullptr), 0) << "a file nobody holds lets writes through";
  // A second descriptor holds the file's first four bytes exclusively, as another process would.
  const int holder = ::open(Path("locks.lck/d").c_str(), O_RDWR);
  ASSERT_EQ(kplatform::LockRange(holder, 0, 4, kplatform::LockMode::kExclusive, 0),
            kplatform::LockResult::kLocked);
  // The probe now answers 1 and writes are refused, yet it must not remove the file it found held.
  EXPECT_EQ(DbLock(slot, 0, 0, nullptr), 1);
  EXPECT_EQ(DbLastError(), kErrLock);
  EXPECT_EQ(DbWriteRecord("d", "k", "x", 1, 'U', 'U'), -1);
  DbClose(slot);
  // The name must still lead to the inode the holder has open, not to a recreated file.
  struct stat named {}, held {};
  ASSERT_EQ(::stat(Path("locks.lck/d").c_str(), &named), 0) << "the prober deleted it";
  ASSERT_EQ(::fstat(holder, &held), 0);
  EXPECT_EQ(named.st_ino, held.st_ino);
  ::close(holder);
}

TEST_F(LocksTest, Issue38_ARollbackRecordIsUndoneBeforeAnyoneReads) {
  ASSERT_EQ(DbWriteRecord("d", "A", "x", 1, 'U', 'U'), 0);
  const std::string before = ReadFile(Path("d.fdb"));
  ASSERT_EQ(DbWriteRecord("d", "A", "y", 1, 'U', 'U'), 1);
  // A record as a writer killed after its overwrite leaves it: the entry of
  // A saved as it was, then a cut second save.
  const std::string after = ReadFile(Path("d.fdb"));
  // The record is "I", 0x01 and the database name, an 8-byte big-endian offset, a 4-byte
  // big-endian length, the saved bytes, then a big-endian 32-bit FNV-1a hash of everything before
  // it.
  std::string record = "I\x01" "d";
  for (int i = 7; i >= 0; --i) record += char((uint64_t(kIndexHeaderBytes) >> (8 * i)) & 0xFF);
  // The saved bytes are A's whole entry as it stood before the second write: the fixed part plus
  // its one key byte.
  const std::string old = before.substr(kIndexHeaderBytes, kKeyEntryFixedBytes + 1);
  for (int i = 3; i >= 0; --i) record += char((old.size() >> (8 * i)) & 0xFF);
  record += old;
  uint32_t h = 2166136261u;
  for (unsigned char c : record) h = (h ^ c) * 16777619u;
  for (int i = 3; i >= 0; --i) record += char((h >> (8 * i)) & 0xFF);
  // A second record header with nothing after it stands for the save that was cut off.
  record += "I\x01" "d\x00";
  ASSERT_NE(before, after);
  WriteFile(Path("rollback"), record);
  DbClose(nullptr);
  // Opening, even as a reader, applies the complete record and drops the cut one, so the index
  // returns to its bytes after the first write and A has one instance.
  DatabaseSlot* slot = DbOpen("d", 1);  // a reader
  ASSERT_NE(slot, nullptr);
  EXPECT_FALSE(RollbackRecordPending(Path("rollback")));
  EXPECT_EQ(ReadFile(Path("d.fdb")), before);
  ASSERT_EQ(DbFindKey(slot, "A"), 3);
  EXPECT_EQ(slot->instanceCount, 1u);
}

TEST_F(LocksTest, FailedLinkPutsBackWhatItChanged) {
  ASSERT_EQ(DbWriteRecord("d", "A", "x", 1, 'U', 'U'), 0);
  ASSERT_EQ(DbGlobalLock(1), 1);
  DatabaseSlot* slot = DbOpen("d", 2);
  const std::string before = ReadFile(Path("d.fdb"));
  // The new key's heads word is written, then saving the roots word fails.
  FailNthWriteForTesting(4);
  // The failed link must put back the header words it had already written, so the header area
  // matches and B stays absent.
  EXPECT_EQ(DbLinkKey(slot, "A", "B"), -1);
  FailNthWriteForTesting(0);
  EXPECT_EQ(ReadFile(Path("d.fdb")).substr(0, kIndexHeaderBytes),
            before.substr(0, kIndexHeaderBytes));
  EXPECT_EQ(DbFindKey(slot, "B"), 1);
  DbGlobalLock(0);
}

// True when some descriptor waits for a lock on the file (a "->" line of
// /proc/locks naming its inode).
bool SomeoneWaitsForALockOn(const std::string& path) {
  struct stat st {};
  // A path that cannot be stat'ed has no waiters.
  if (::stat(path.c_str(), &st) != 0) return false;
  // /proc/locks names a file as major:minor:inode, so ":<inode> " matches the inode field; lines
  // containing "->" are requests blocked behind a held lock.
  const std::string inode = ":" + std::to_string(st.st_ino) + " ";
  const std::string locks = ReadFile("/proc/locks");
  for (size_t at = 0, end; at < locks.size(); at = end + 1) {
    end = locks.find('\n', at);
    if (end == std::string::npos) end = locks.size();
    const std::string line = locks.substr(at, end - at);
    if (line.find("->") != std::string::npos && line.find(inode) != std::string::npos) return true;
  }
  return false;
}

TEST_F(LocksTest, Issue38_AReaderWaitsForAReplacementsRenames) {
  ASSERT_EQ(DbWriteRecord("d", "A", "x", 1, 'U', 'U'), 0);
  DbClose(nullptr);
  // Another process holds the global lock in the middle of a replacement:
  // the key index file is away for the moment.
  const int holder = ::open(Path("lockfile").c_str(), O_RDWR);
  // The test thread holds the global lock with d.fdb renamed away, as another process would during
  // a replacement.
  ASSERT_EQ(kplatform::LockRange(holder, 0, 10, kplatform::LockMode::kExclusive, 0),
            kplatform::LockResult::kLocked);
  ASSERT_EQ(::rename(Path("d.fdb").c_str(), Path("db000000.fdb").c_str()), 0);
  const auto waiting = [this] { return SomeoneWaitsForALockOn(Path("lockfile")); };
  ASSERT_FALSE(waiting());
  DatabaseSlot* opened = nullptr;
  std::thread reader([&] { opened = DbOpen("d", 0); });
  // Eventually polls until the reader shows as a blocked waiter; only then is d.fdb restored and
  // the lock released.
  const bool waited = ktest::Eventually(waiting);
  ASSERT_EQ(::rename(Path("db000000.fdb").c_str(), Path("d.fdb").c_str()), 0);
  kplatform::UnlockRange(holder, 0, 10);
  reader.join();
  ::close(holder);
  EXPECT_TRUE(waited);
  ASSERT_NE(opened, nullptr);
  // A reader that had not waited would have found no d.fdb; finding A shows it opened the restored
  // file.
  EXPECT_EQ(DbFindKey(opened, "A"), 3) << "opened the database, not a new empty one";
}

// A clock that passes in real time and tells whether anyone napped on it:
// a lock wait with a bound naps between its tries.
class NapWatch final : public kplatform::Clock {
 public:
  // Time comes from steady_clock, so naps take real durations.
  kplatform::TimePoint Now() const override { return std::chrono::steady_clock::now(); }
  void SleepFor(kplatform::Millis d) override {
    napped = true;
    std::this_thread::sleep_for(d);
  }
  void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                 kplatform::TimePoint deadline) override {
    cv.wait_until(lock, deadline);
  }
  // Atomic because the reader thread sets it while the test thread polls it.
  std::atomic<bool> napped{false};
};

// A reader (mode 1, as ENTRY and kdbm's list open) meets a replacement in
// the middle of its renames, made by another process that holds the global
// lock: it waits for it and opens the new files.
TEST_F(LocksTest, Harden5_AReaderWaitsForAReplacementInProgressAndGoesOn) {
  struct Row {
    const char* why;
    std::function<void()> start, end;
  };
  // away renames a file to db000000.away and back restores it; header overwrites the first four
  // bytes of d.fdb, where DATO classifies as kReplacing and DATE as valid.
  const auto away = [this](const char* file) {
    return [this, file] {
      ASSERT_EQ(::rename(Path(file).c_str(), Path("db000000.away").c_str()), 0);
    };
  };
  const auto back = [this](const char* file) {
    return [this, file] {
      ASSERT_EQ(::rename(Path("db000000.away").c_str(), Path(file).c_str()), 0);
    };
  };
  const auto header = [this](const char* word) {
    return [this, word] {
      std::string index = ReadFile(Path("d.fdb"));
      index.replace(0, 4, word);
      WriteFile(Path("d.fdb"), index);
    };
  };
  const Row kRows[] = {
      {"data file away", away("d.fti"), back("d.fti")},
      {"key index file away", away("d.fdb"), back("d.fdb")},
      {"key index file marked replaced", header("DATO"), header("DATE")},
  };
  ASSERT_EQ(DbWriteRecord("d", "A", "x", 1, 'U', 'U'), 0);
  DbClose(nullptr);
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.why);
    NapWatch clock;
    // Installs the watching clock for the engine's waits during this row only.
    kplatform::ScopedClock use(&clock);
    const int holder = ::open(Path("lockfile").c_str(), O_RDWR);
    ASSERT_EQ(kplatform::LockRange(holder, 0, 10, kplatform::LockMode::kExclusive, 0),
              kplatform::LockResult::kLocked);
    row.start();
    DatabaseSlot* opened = nullptr;
    std::thread reader([&] { opened = DbOpen("d", 1); });
    // A mode-1 open naps between tries instead of blocking on the lock, so a nap on the clock is
    // the sign that it is waiting.
    const bool waited = ktest::Eventually([&] { return clock.napped.load(); });
    // The row's state is ended before unlocking, so the reader's next try finds a complete
    // database.
    row.end();
    kplatform::UnlockRange(holder, 0, 10);
    reader.join();
    ::close(holder);
    EXPECT_TRUE(waited);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(DbFindKey(opened, "A"), 3);
    DbClose(nullptr);
  }
  // A replacement that never ends (its kdbm stopped): the wait has a bound.
  kplatform::FakeClock fake;
  kplatform::ScopedClock use(&fake);
  const int holder = ::open(Path("lockfile").c_str(), O_RDWR);
  ASSERT_EQ(kplatform::LockRange(holder, 0, 10, kplatform::LockMode::kExclusive, 0),
            kplatform::LockResult::kLocked);
  header("DATO")();
  const auto start = fake.Now();
  // With the lock never released and the header left as DATO, the open gives up with kErrOpen
  // after at least five seconds on the fake clock.
  EXPECT_EQ(DbOpen("d", 1), nullptr);
  EXPECT_EQ(DbLastError(), kErrOpen);
  EXPECT_GE(fake.Now() - start, std::chrono::seconds(5));
  ::close(holder);
}

// Each change made to fail at its n-th write, n = 1, 2, ...: a failed change
// leaves the key index file as it was (appended bytes aside) and valid.
TEST(FailedChanges, Issue38_AFailedWriteAtAnyPointLeavesTheIndexAsItWas) {
  // keys[0] and keys[1] are written in every run; keys[2] shares their bucket, so the new key and
  // the link land in a used bucket.
  const auto keys = SameBucketKeys(3);
  // Nine keys of one bucket in tree order: eight written first make a chain
  // as deep as the bound, and the ninth has its path rebuilt.
  auto rising = SameBucketKeys(9);
  std::sort(rising.begin(), rising.end(),
            [](const std::string& a, const std::string& b) { return DbCompareKeys(a, b) < 0; });
  const auto write_chain = [&] {
    for (size_t i = 0; i + 1 < rising.size(); ++i) {
      ASSERT_EQ(DbWriteRecord("d", rising[i].c_str(), "c", 1, 'U', 'U'), 0);
    }
  };
  const struct {
    const char* name;
    std::function<int()> change;
    std::function<void()> prepare;
  } rows[] = {
      {"new key", [&] { return DbWriteRecord("d", keys[2].c_str(), "x", 1, 'U', 'U'); }, {}},
      {"append", [&] { return DbWriteRecord("d", keys[0].c_str(), "x", 1, 'U', 'U'); }, {}},
      {"link", [&] { return DbLinkKeyLocked("d", keys[0].c_str(), keys[2].c_str()); }, {}},
      {"remove", [&] { return DbSetStatusLocked("d", keys[0].c_str(), -1); }, {}},
      {"flags", [&] { return DbModifyFlags("d", keys[1].c_str(), 3, 8); }, {}},
      {"rebuild", [&] { return DbWriteRecord("d", rising.back().c_str(), "x", 1, 'U', 'U'); },
       write_chain},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    bool done = false;
    // n rises from 1 until the change succeeds, which happens once n passes its last write; 40
    // bounds the search.
    for (int n = 1; n <= 40 && !done; ++n) {
      SCOPED_TRACE(n);
      ktest::TempDir dir;
      EngineState() = DatabaseEngineState();
      DbDirectory(dir.path().c_str());
      DbSetFlush(0);
      // Each try rebuilds the same starting database in a fresh directory, so the n-th write falls
      // on identical files.
      ASSERT_EQ(DbWriteRecord("d", keys[0].c_str(), "a", 1, 'U', 'U'), 0);
      ASSERT_EQ(DbWriteRecord("d", keys[1].c_str(), "b", 1, 'U', 'U'), 0);
      if (row.prepare) row.prepare();
      const std::string before = ReadFile(dir.Join("d.fdb"));
      FailNthWriteForTesting(n);
      done = row.change() >= 0;
      FailNthWriteForTesting(0);
      const std::string after = ReadFile(dir.Join("d.fdb"));
      // A failed change may leave bytes appended past the old end, but every earlier byte must
      // match.
      if (!done) {
        EXPECT_EQ(after.substr(0, before.size()), before);
      }
      // Whether or not the change failed, no rollback record may stay pending and a reader must
      // open a database that passes CheckDatabase.
      EXPECT_FALSE(RollbackRecordPending(dir.Join("rollback")));
      DatabaseSlot* slot = DbOpen("d", 1);
      ASSERT_NE(slot, nullptr);
      std::string problem;
      EXPECT_TRUE(CheckDatabase(*slot, &problem)) << problem;
      DbClose(nullptr);
    }
    // Each change must succeed within 40 tries, showing it completes once no write fails.
    EXPECT_TRUE(done);
  }
  EngineState() = DatabaseEngineState();
}

}  // namespace
}  // namespace krecdb
