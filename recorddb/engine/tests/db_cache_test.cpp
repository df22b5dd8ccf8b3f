/*
 * Tests the database cache against a fresh directory per test, using the fixture's dir_ and Path.
 * The tests cover what DbOpen creates, refuses, finishes or leaves untouched, and how it reads
 * header words and byte order. They also check how an open slot is refreshed, reopened for update
 * or replaced by name, and which slot a seventh database evicts by serial and pins. Further tests
 * check that closing and reusing slots gives up held lock files, and cover DbFileExists and
 * FreeTemporaryName. Most tests call the engine's flat functions and then inspect files and
 * EngineState() directly.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/db_format.h"
#include "engine/db_open.h"
#include "engine/db_reader.h"
#include "engine/krecdb.h"
#include "engine_fixture.h"
#include "kplatform/paths.h"
#include "ktest/fifo_trap.h"
#include "ktest/temp_dir.h"

namespace krecdb {
namespace {

using ktest::ReadFile;
using ktest::WriteFile;

// Uses lstat so that a symlink or FIFO at the path counts as present without being followed or
// opened.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Returns an empty list when the directory cannot be listed, so a missing directory reads like an
// empty one.
std::vector<std::string> Listing(const std::string& dir) {
  std::vector<kplatform::DirEntry> entries;
  std::vector<std::string> names;
  if (kplatform::ListDirectory(dir, &entries) != 0) return names;
  for (const auto& e : entries) names.push_back(e.name);
  return names;
}

// Counts the slots whose indexFd is open, which is the cache's own mark of a used slot.
int OpenSlots() {
  int n = 0;
  for (const DatabaseSlot& slot : EngineState().slots) n += slot.indexFd >= 0;
  return n;
}

// The ".fdb" of a new database with one heads word set.
std::string IndexWithHead(int bucket, uint32_t value, ByteOrder order = ByteOrder::kBig) {
  // Starts from the bytes DbCreate writes. For the little order it reverses the header word, then
  // sets one heads word; bucket 261, for example, lands at kHeadsOffset + 1044.
  std::string bytes = NewIndexFile();
  auto* b = reinterpret_cast<unsigned char*>(bytes.data());
  if (order == ByteOrder::kLittle) bytes.replace(0, 4, "ETAD");
  PutWord(value, order, b + kHeadsOffset + 4 * bucket);
  return bytes;
}

using CacheTest = EngineTest;

TEST_F(CacheTest, NewDatabaseIsExactly6148And14Bytes) {
  DatabaseSlot* slot = DbOpen("orders", 2);
  ASSERT_NE(slot, nullptr) << DbErrorText(DbLastError());
  // The data file holds just the header line (14 bytes). The index holds a 4-byte header word plus
  // 3 × 512 words of 4 bytes, 4 + 6144 = 6148.
  EXPECT_EQ(ReadFile(Path("orders.fti")), "FTI_DATA_FILE\n");
  EXPECT_EQ(ReadFile(Path("orders.fdb")), NewIndexFile());
  EXPECT_EQ(slot->name, "orders");
  // The global lock is not held here, so even a mode-2 open gives a read-only slot.
  EXPECT_EQ(slot->forUpdate, 0);
  EXPECT_EQ(slot->order, ByteOrder::kBig);
  EXPECT_EQ(slot->dbLockPath, dir_.path() + "/locks.lck/orders");
  EXPECT_EQ(slot->anonEntry, -1);
}

TEST_F(CacheTest, CreateDoesNotTruncate) {
  WriteFile(Path("old.fdb"), std::string(7000, 'x'));
  WriteFile(Path("old.fti"), "FTI_DATA_FILE\nkept data");
  ASSERT_EQ(DbCreate("old"), 0);
  const std::string index = ReadFile(Path("old.fdb"));
  // Only the header range is rewritten. The remaining 7000 - 6148 = 852 bytes of 'x' stay, and the
  // data file keeps its data after the same header line.
  EXPECT_EQ(index.substr(0, kIndexHeaderBytes), NewIndexFile());
  EXPECT_EQ(index.substr(kIndexHeaderBytes), std::string(7000 - kIndexHeaderBytes, 'x'));
  EXPECT_EQ(ReadFile(Path("old.fti")), "FTI_DATA_FILE\nkept data");
}

TEST_F(CacheTest, ModeOneOfAMissingDatabaseFailsModeTwoCreates) {
  EXPECT_EQ(DbOpen("absent", 1), nullptr);
  EXPECT_EQ(DbLastError(), kErrOpen);
  // A refused mode-1 open creates nothing at all, not even locks.lck.
  EXPECT_TRUE(Listing(dir_.path()).empty());
  EXPECT_EQ(OpenSlots(), 0);
  ASSERT_NE(DbOpen("absent", 2), nullptr);
  EXPECT_EQ(ReadFile(Path("absent.fdb")).size(), 6148u);
  EXPECT_EQ(ReadFile(Path("absent.fti")).size(), 14u);
}

TEST_F(CacheTest, Issue37_OneFileWithoutTheOtherIsAnOpenErrorAndStaysUntouched) {
  struct Case {
    const char* why;
    const char* present;
    const char* missing;
    int mode;
  };
  const Case kCases[] = {
      {"data file alone, mode 1", "db.fti", "db.fdb", 1},
      {"data file alone, mode 2", "db.fti", "db.fdb", 2},
      {"key index alone, mode 2", "db.fdb", "db.fti", 2},
      {"key index alone, mode 0", "db.fdb", "db.fti", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // Each lone file carries content past a bare header, so it cannot pass for a creation cut
    // short, and DbOpen must refuse it rather than finish it.
    const std::string bytes = std::string(c.present).ends_with(".fti")
                                  ? std::string("FTI_DATA_FILE\n@@@@@@@@@@@@@@CUabc")
                                  : IndexWithHead(261, 6148);
    WriteFile(Path(c.present), bytes);
    EXPECT_EQ(DbOpen("db", c.mode), nullptr);
    EXPECT_EQ(DbLastError(), kErrOpen);
    EXPECT_EQ(ReadFile(Path(c.present)), bytes);
    EXPECT_FALSE(Exists(Path(c.missing)));
    EXPECT_EQ(OpenSlots(), 0);
    // Removing the lone file gives the next case a clean directory.
    ASSERT_EQ(::unlink(Path(c.present).c_str()), 0);
  }
}

TEST_F(CacheTest, Issue37_NamesOutsideTheDirectoryAreRefused) {
  // The databases live one level down, so a name that climbs out would
  // land in the test's own directory and show there.
  const std::string inner = Path("inner");
  ASSERT_EQ(::mkdir(inner.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((inner + "/sub").c_str(), 0700), 0);
  DbDirectory(inner.c_str());
  struct Case {
    const char* why;
    std::string name;
    int error;
  };
  const Case kCases[] = {
      {"blank", "two words", kErrIllegalName},
      {"over the limit", std::string(128, 'n'), kErrNameTooLong},
      {"slash", "sub/db", kErrIllegalName},
      {"parent", "../db", kErrIllegalName},
      {"backslash", "sub\\db", kErrIllegalName},
      {"empty", "", kErrIllegalName},
      {"dot", ".", kErrIllegalName},
      {"dot dot", "..", kErrIllegalName},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    for (int mode : {1, 2}) {
      EXPECT_EQ(DbOpen(c.name.c_str(), mode), nullptr);
      EXPECT_EQ(DbLastError(), c.error);
    }
    EXPECT_EQ(DbCreate(c.name.c_str()), -1);
    EXPECT_EQ(DbLastError(), c.error);
    // DbOpenFiles refuses the same names with -5 and sets the same error as DbOpen.
    EXPECT_EQ(DbOpenFiles(c.name.c_str(), &EngineState().slots[0], 0), -5);
    EXPECT_EQ(DbLastError(), c.error);
  }
  EXPECT_EQ(OpenSlots(), 0);
  // A refused name is never copied into the slot.
  EXPECT_EQ(EngineState().slots[0].name, "");
  // The listings show that no database file or lock directory was made inside the directory, in
  // its subdirectory or in the test directory above it.
  EXPECT_EQ(Listing(inner), std::vector<std::string>{"sub"});
  EXPECT_TRUE(Listing(inner + "/sub").empty());
  EXPECT_EQ(Listing(dir_.path()), std::vector<std::string>{"inner"});
}

TEST_F(CacheTest, NameLimitOfTheDirectory) {
  const std::string inner = Path("x");
  ASSERT_EQ(::mkdir(inner.c_str(), 0700), 0);
  DbDirectory(inner.c_str());
  // Setting the cached limit directly bypasses pathconf; "ninechars" is nine bytes, one over the
  // limit.
  EngineState().nameLimit = 8;  // as on a volume that could not be asked
  EXPECT_EQ(DbOpen("ninechars", 2), nullptr);
  EXPECT_EQ(DbLastError(), kErrNameTooLong);
  EXPECT_NE(DbOpen("eightchr", 2), nullptr);
}

TEST_F(CacheTest, HeaderWords) {
  struct Case {
    const char* why;
    std::string header;
    int error;
  };
  const Case kCases[] = {
      {"DATE", "DATE", 0},
      {"DATE least significant byte first", "ETAD", 0},
      {"DATO five times", "DATO", kErrOpen},
      {"DATO least significant byte first", "OTAD", kErrOpen},
      {"DATA", "DATA", kErrBadHeader},
      {"DATC", "DATC", kErrBadHeader},
      {"DATA least significant byte first", "ATAD", kErrBadHeader},
      {"zeros", std::string(4, '\0'), kErrBadHeader},
      {"file of two bytes", "DA", kErrBadHeader},
      {"empty file", "", kErrBadHeader},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    std::string index = NewIndexFile();
    // The header word is replaced inside a full index. A header shorter than four bytes makes that
    // short string the whole file.
    index.replace(0, 4, c.header);
    if (c.header.size() < 4) index = c.header;
    WriteFile(Path("h.fdb"), index);
    // Data past its header: never a database whose making was cut short.
    WriteFile(Path("h.fti"), "FTI_DATA_FILE\nx");
    DatabaseSlot* slot = DbOpen("h", 2);
    // Both DATE orders open. DATO fails with error 6 because reopening by name finds DATO again,
    // while any other word is error 13.
    if (c.error == 0) {
      EXPECT_NE(slot, nullptr);
    } else {
      EXPECT_EQ(slot, nullptr);
      EXPECT_EQ(DbLastError(), c.error);
      EXPECT_EQ(ReadFile(Path("h.fdb")), index) << "a bad file is never created again";
    }
    // Closing every slot makes the next case open from scratch.
    DbClose(nullptr);
  }
}

// What a process killed while it made a database leaves (files holding
// only a beginning of their headers) is finished at the next open; files
// that hold more, or a whole file alone (what a replacement moves), are
// left as they are.
TEST_F(CacheTest, Harden5_ADatabaseWhoseMakingWasCutShortIsFinished) {
  // Reference bytes: a finished database holds exactly these two files.
  const std::string index = NewIndexFile();
  const std::string data(kDataHeader);
  struct Case {
    const char* why;
    std::optional<std::string> fti, fdb;
    bool finished;
  };
  // nullopt means the file is absent, and "" means an empty file exists.
  const Case kCases[] = {
      {"the data file made, nothing written", "", std::nullopt, true},
      {"both made, nothing written", "", "", true},
      {"the data header written", data, "", true},
      {"the data header cut", data.substr(0, 6), std::nullopt, true},
      {"the index header cut", data, index.substr(0, 6), true},
      {"both headers whole", data, index, true},
      {"a whole data file alone", data, std::nullopt, false},
      {"a whole index file alone", std::nullopt, index, false},
      {"data past its header", data + "x", "", false},
      {"an index that is no header's beginning", data, "DATX", false},
      {"an index with an entry, the data file empty", "", index + "x", false},
      {"an index cut short, the data file holding data", data + "x", index.substr(0, 6), false},
  };
  for (const Case& c : kCases) {
    for (const int mode : {1, 2}) {
      SCOPED_TRACE(std::string(c.why) + ", mode " + std::to_string(mode));
      ::unlink(Path("h.fti").c_str());
      ::unlink(Path("h.fdb").c_str());
      if (c.fti) WriteFile(Path("h.fti"), *c.fti);
      if (c.fdb) WriteFile(Path("h.fdb"), *c.fdb);
      DatabaseSlot* slot = DbOpen("h", mode);
      // A finished case must end with both files equal to what DbCreate writes and must then
      // accept a record.
      if (c.finished && (mode == 2 || c.fti)) {
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(ReadFile(Path("h.fti")), data);
        EXPECT_EQ(ReadFile(Path("h.fdb")), index);
        DbClose(nullptr);
        EXPECT_EQ(DbWriteRecord("h", "k", "v", 1, 'U', 'U'), 0);
      } else {
        // An unfinished case must leave each file present exactly when the case wrote it, holding
        // its bytes unchanged.
        EXPECT_EQ(Exists(Path("h.fti")), c.fti.has_value());
        if (c.fti) {
          EXPECT_EQ(ReadFile(Path("h.fti")), *c.fti);
        }
        EXPECT_EQ(Exists(Path("h.fdb")), c.fdb.has_value());
        if (c.fdb) {
          EXPECT_EQ(ReadFile(Path("h.fdb")), *c.fdb);
        }
      }
      DbClose(nullptr);
    }
  }
}

TEST_F(CacheTest, LeastSignificantFirstFileKeepsItsOrder) {
  // 0x1804 is 6148, the first offset after the headers, stored least significant byte first.
  WriteFile(Path("le.fdb"), IndexWithHead(261, 0x00001804, ByteOrder::kLittle));
  WriteFile(Path("le.fti"), "FTI_DATA_FILE\n");
  DatabaseSlot* slot = DbOpen("le", 1);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->order, ByteOrder::kLittle);
  EXPECT_EQ(slot->heads[261], 0x1804u);
  EXPECT_EQ(slot->heads[0], 0u);
  // Reopened by name, it is still read in its own order.
  WriteFile(Path("le.fdb"), IndexWithHead(7, 0x00001900, ByteOrder::kLittle));
  // The rewritten file is read through the same slot and still decoded in little order.
  ASSERT_EQ(DbOpen("le", 1), slot);
  EXPECT_EQ(slot->heads[7], 0x1900u);
}

TEST_F(CacheTest, ReopenByNameReturnsTheSameSlotWithFreshHeads) {
  DatabaseSlot* slot = DbOpen("a", 2);
  ASSERT_NE(slot, nullptr);
  // The serial is kept to show that a reuse by name does not renew it.
  const uint8_t serial = slot->serial;
  EXPECT_EQ(slot->heads[5], 0u);
  // Another process links a key into bucket 5 in place.
  const int fd = ::open(Path("a.fdb").c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  // Writes the big-endian word 0x1804 at bucket 5's heads word through its own descriptor, as
  // another process would.
  const unsigned char word[4] = {0, 0, 0x18, 0x04};
  ASSERT_EQ(::pwrite(fd, word, 4, kHeadsOffset + 4 * 5), 4);
  ::close(fd);
  // Note 2: each DbOpen of an open slot re-reads the heads words, so the outside write is seen.
  EXPECT_EQ(DbOpen("a", 1), slot);
  EXPECT_EQ(slot->heads[5], 0x1804u);
  EXPECT_EQ(slot->serial, serial);
}

TEST_F(CacheTest, ReplacedFileIsOpenedAgainByName) {
  DatabaseSlot* slot = DbOpen("r", 2);
  ASSERT_NE(slot, nullptr);
  const int old_fd = slot->indexFd;
  // What a replacement does: mark the old file DATO, put a new one in place.
  const int fd = ::open(Path("r.fdb").c_str(), O_WRONLY);
  // The slot's old descriptor now reads DATO, so DbOpen must reopen by name and pick up the
  // renamed file with heads[9] set.
  ASSERT_EQ(::pwrite(fd, "DATO", 4, 0), 4);
  ::close(fd);
  WriteFile(Path("new.fdb"), IndexWithHead(9, 0x2000));
  ASSERT_EQ(::rename(Path("new.fdb").c_str(), Path("r.fdb").c_str()), 0);
  EXPECT_EQ(DbOpen("r", 1), slot);
  EXPECT_EQ(slot->heads[9], 0x2000u);
  EXPECT_GE(slot->indexFd, 0);
  (void)old_fd;
}

// An open whose two files are opened on either side of a swap's renames
// (the data file before kdbm moves it away, the index after the copy's is
// marked valid) opens one pair, never the old data under the new index.
TEST_F(CacheTest, Harden8_AnOpenAcrossASwapsRenamesOpensOnePair) {
  // Under "s", A's record after a removed key's; in the copy "c", A's alone,
  // so A's offsets in the copy's index lead into the removed key's record.
  ASSERT_EQ(DbWriteRecord("s", "gone", "(GONE)", 6, 'U', 'U'), 0);
  ASSERT_EQ(DbSetStatusLocked("s", "gone", -1), 0);
  ASSERT_EQ(DbWriteRecord("s", "A", "(OLD)", 5, 'U', 'U'), 0);
  ASSERT_EQ(DbWriteRecord("c", "A", "(NEW)", 5, 'U', 'U'), 0);
  // Closing all slots makes DbOpen start from nothing across the renames.
  DbClose(nullptr);
  const auto move = [this](const char* from, const char* to) {
    ASSERT_EQ(::rename(Path(from).c_str(), Path(to).c_str()), 0) << from;
  };
  const auto mark = [this](const char* file, const char* word) {
    const int fd = ::open(Path(file).c_str(), O_WRONLY);
    ASSERT_EQ(::pwrite(fd, word, 4, 0), 4);
    ::close(fd);
  };
  // The index half of the swap is done before the open: the copy is marked DATO and moved into
  // place, and the old index moved aside.
  mark("c.fdb", "DATO");
  move("s.fdb", "old.fdb");
  move("c.fdb", "s.fdb");
  bool swapped = false;
  // The hook runs between the two file opens of a pair. std::exchange makes it act only once even
  // when the open is retried.
  BetweenPairOpensForTesting([&] {
    if (std::exchange(swapped, true)) return;
    move("s.fti", "old.fti");
    move("c.fti", "s.fti");
    // This completes the swap: the old index is marked replaced and the new one valid.
    mark("old.fdb", "DATO");
    mark("s.fdb", "DATE");
  });
  DatabaseSlot* slot = DbOpen("s", 1);
  BetweenPairOpensForTesting(nullptr);
  EXPECT_TRUE(swapped) << "the renames did not fall between the opens";
  ASSERT_NE(slot, nullptr);
  // Finding A and reading "(NEW)" at its head proves that the index and data came from the same
  // copy, not the old data under the new index.
  ASSERT_EQ(DbFindKey(slot, "A"), 3);
  Instance record;
  ASSERT_TRUE(ReadInstance(*slot, slot->dataHead, &record));
  EXPECT_EQ(record.data, "(NEW)");
}

TEST_F(CacheTest, ReadOnlySlotIsReopenedForUpdateUnderTheGlobalLock) {
  DatabaseSlot* slot = DbOpen("u", 2);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->forUpdate, 0);
  // A write past the end through a read-only descriptor fails with -1.
  EXPECT_EQ(::pwrite(slot->indexFd, "X", 1, 6148), -1) << "opened read-only";
  // Setting lockHeld stands in for holding the global lock without touching "lockfile". Note 1
  // then reopens the read-only slot for update.
  EngineState().lockHeld = 1;
  EXPECT_EQ(DbOpen("u", 2), slot);
  EXPECT_EQ(slot->forUpdate, 1);
  EXPECT_EQ(::pwrite(slot->indexFd, "X", 1, 6148), 1);
  EngineState().lockHeld = 0;
  // Dropping the lock does not downgrade the slot; it keeps its update descriptors.
  EXPECT_EQ(DbOpen("u", 2), slot) << "an update slot serves readers too";
  EXPECT_EQ(slot->forUpdate, 1);
}

TEST_F(CacheTest, SeventhDatabaseClosesTheSlotWithTheSmallestSerial) {
  const char* const kNames[] = {"d1", "d2", "d3", "d4", "d5", "d6"};
  DatabaseSlot* slots[6];
  for (int i = 0; i < 6; ++i) {
    slots[i] = DbOpen(kNames[i], 2);
    ASSERT_NE(slots[i], nullptr);
  }
  EXPECT_EQ(OpenSlots(), 6);
  // Reusing d1 by name does not make it younger: only opens and writes count.
  ASSERT_EQ(DbOpen("d1", 1), slots[0]);
  DatabaseSlot* seventh = DbOpen("d7", 2);
  // d7 takes the slot d1 held, evicting d1.
  EXPECT_EQ(seventh, slots[0]);
  EXPECT_EQ(seventh->name, "d7");
  EXPECT_EQ(OpenSlots(), 6);
  // d2 is the oldest now, but pinned: d3 goes.
  DbPinSlot(slots[1], 1);
  // d2 now has the smallest serial but is pinned, so d3, the next smallest, is evicted.
  DatabaseSlot* eighth = DbOpen("d8", 2);
  EXPECT_EQ(eighth, slots[2]);
  EXPECT_EQ(slots[1]->name, "d2");
  EXPECT_EQ(slots[1]->pinned, 1);
  DbPinSlot(slots[1], 0);
  // Once unpinned, d2 is the oldest and is evicted.
  EXPECT_EQ(DbOpen("d9", 2), slots[1]);
}

TEST_F(CacheTest, SerialWrapsAtEightBits) {
  // The serial is a byte: after 256 opens the oldest may carry the
  // largest number, and the comparison is on the byte as it stands.
  EngineState().serial = 250;
  // Opens number 251 to 255 and then wrap to 0 for w6, the sixth slot.
  for (const char* name : {"w1", "w2", "w3", "w4", "w5", "w6"}) ASSERT_NE(DbOpen(name, 2), nullptr);
  // Serials are 251..255 and 0; w6 (serial 0) is closed first.
  DatabaseSlot* next = DbOpen("w7", 2);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next, &EngineState().slots[5]);
  EXPECT_EQ(next->serial, 1);
}

TEST_F(CacheTest, AllSixPinnedFailsAndClosesNothing) {
  for (const char* name : {"p1", "p2", "p3", "p4", "p5", "p6"}) {
    DatabaseSlot* slot = DbOpen(name, 2);
    ASSERT_NE(slot, nullptr);
    DbPinSlot(slot, 1);
  }
  // With nothing to evict, the open fails with error 6 before p7's files are made.
  EXPECT_EQ(DbOpen("p7", 2), nullptr);
  EXPECT_EQ(DbLastError(), kErrOpen);
  EXPECT_EQ(OpenSlots(), 6);
  EXPECT_FALSE(Exists(Path("p7.fdb")));
  // p3 sits in the third slot and is still found by name.
  EXPECT_EQ(DbOpen("p3", 1), &EngineState().slots[2]) << "open databases stay reachable";
}

TEST_F(CacheTest, DbOpenFilesOnABusySlot) {
  DatabaseSlot* slot = DbOpen("busy", 2);
  ASSERT_NE(slot, nullptr);
  // -6 means the slot already holds another database, whose name stays as it was.
  EXPECT_EQ(DbOpenFiles("other", slot, 0), -6);
  EXPECT_EQ(DbLastError(), kErrOpen);
  EXPECT_EQ(slot->name, "busy");
  // A free slot given a name with no files gives -7.
  EXPECT_EQ(DbOpenFiles("missing", &EngineState().slots[1], 0), -7);
  EXPECT_EQ(DbLastError(), kErrOpen);
  // Its own name, when its files have gone meanwhile.
  DbCloseSlot(slot, 0);
  ASSERT_EQ(::unlink(Path("busy.fdb").c_str()), 0);
  // Reopening a closed slot by its own name fails with -7 once its index is gone.
  EXPECT_EQ(DbOpenFiles(slot->name.c_str(), slot, 1), -7);
  // The lone data file left behind is damage, so it is neither opened nor completed.
  EXPECT_EQ(DbOpen("busy", 1), nullptr) << "a data file alone";
  EXPECT_EQ(DbLastError(), kErrOpen);
}

TEST_F(CacheTest, ClosingWithReleaseDeletesTheLockFilesItHolds) {
  DatabaseSlot* slot = DbOpen("locked", 2);
  ASSERT_NE(slot, nullptr);
  ASSERT_EQ(::mkdir(Path("locks.lck").c_str(), 0700), 0);
  // The file and open handle stand in for a held database lock.
  WriteFile(slot->dbLockPath, "KCOL");
  slot->dbLockHandle = ::open(slot->dbLockPath.c_str(), O_RDWR);
  const std::string held_path = slot->dbLockPath;
  DbCloseSlot(slot, 0);
  EXPECT_EQ(slot->indexFd, -1);
  // DbCloseSlot without release closes the database files only.
  EXPECT_GE(slot->dbLockHandle, 0) << "closing without release keeps the lock";
  EXPECT_TRUE(Exists(held_path));
  // A slot stands for its name, as the script commands pass it.
  ASSERT_EQ(DbOpenFiles(slot->name.c_str(), slot, 1), 0);
  EXPECT_EQ(slot->name, "locked");
  EXPECT_GE(slot->dbLockHandle, 0) << "a reopen keeps the lock too";
  // DbClose releases, so it clears the handle and path and deletes the file it held.
  DbClose(slot);
  EXPECT_EQ(slot->dbLockHandle, -1);
  EXPECT_EQ(slot->dbLockPath, "");
  EXPECT_FALSE(Exists(held_path));
  // A lock this process does not hold is not ours to delete.
  ASSERT_NE(DbOpen("locked", 1), nullptr);
  // This file appears while no handle is held, so closing with release must leave it.
  WriteFile(held_path, "KCOL");
  DbClose(nullptr);
  EXPECT_TRUE(Exists(held_path));
}

// A slot holding `name`'s database lock file, as the locking code leaves it.
int HoldDbLock(DatabaseSlot* slot, const std::string& dir) {
  ::mkdir((dir + "/locks.lck").c_str(), 0700);
  WriteFile(slot->dbLockPath, "KCOL");
  // The returned handle is what DbCloseSlot and slot reuse give up later.
  slot->dbLockHandle = ::open(slot->dbLockPath.c_str(), O_RDWR | O_CLOEXEC);
  return slot->dbLockHandle;
}

TEST_F(CacheTest, ASlotReusedForAnotherDatabaseGivesUpItsOldLocks) {
  DatabaseSlot* slot = DbOpen("first", 2);
  ASSERT_NE(slot, nullptr);
  ASSERT_GE(HoldDbLock(slot, dir_.path()), 0);
  const std::string old_lock = slot->dbLockPath;
  // The slot is closed without release, so it still holds the lock when it is reused.
  DbCloseSlot(slot, 0);
  ASSERT_NE(DbOpen("second", 2), nullptr);
  EXPECT_EQ(slot->name, "second");
  EXPECT_EQ(slot->dbLockHandle, -1);
  EXPECT_EQ(slot->dbLockPath, dir_.path() + "/locks.lck/second");
  // Reusing the slot for another name gave up and deleted the old lock before taking the new path
  // (note 5).
  EXPECT_FALSE(Exists(old_lock));
}

TEST_F(CacheTest, AFailedReopenFreesTheSlotAndItsLocks) {
  DatabaseSlot* slot = DbOpen("stuck", 2);
  ASSERT_NE(slot, nullptr);
  ASSERT_GE(HoldDbLock(slot, dir_.path()), 0);
  const std::string lock = slot->dbLockPath;
  // Marked as being replaced, and the replacement never comes.
  const int fd = ::open(Path("stuck.fdb").c_str(), O_WRONLY);
  // The DATO mark with no renamed file after it makes the reopen by name fail.
  ASSERT_EQ(::pwrite(fd, "DATO", 4, 0), 4);
  ::close(fd);
  EXPECT_EQ(DbOpen("stuck", 2), nullptr);
  EXPECT_EQ(DbLastError(), kErrOpen);
  // The failed reopen frees the slot and its lock file together.
  EXPECT_EQ(slot->indexFd, -1);
  EXPECT_EQ(slot->dbLockHandle, -1);
  EXPECT_FALSE(Exists(lock));
  EXPECT_EQ(ReadFile(Path("stuck.fdb")).substr(0, 4), "DATO") << "nothing created over it";
}

TEST_F(CacheTest, FifoInPlaceOfADatabaseFileIsRefusedAtOnce) {
  WriteFile(Path("f.fti"), "FTI_DATA_FILE\n");
  // A FIFO stands where the index should be. Opening a FIFO for reading blocks until a writer
  // appears, so DbOpen must refuse it without waiting.
  ktest::FifoTrap trap(Path("f.fdb"));
  EXPECT_EQ(DbOpen("f", 2), nullptr);
  EXPECT_EQ(DbLastError(), kErrOpen);
  EXPECT_FALSE(trap.Release()) << "the open waited on the FIFO";
}

TEST_F(CacheTest, DbFileExists) {
  WriteFile(Path("x.acv"), "");
  WriteFile(Path("x.fdb"), NewIndexFile());
  WriteFile(Path("ro.fdb"), NewIndexFile());
  ASSERT_EQ(::chmod(Path("ro.fdb").c_str(), 0444), 0);
  struct Case {
    const char* name;
    char what;
    int want;
  };
  const Case kCases[] = {
      {"x", 'A', 0},  {"x", 'E', 0},  {"x", 'X', -1}, {"x", 'D', 0},  {"x", 'Q', -1},
      {"y", 'A', -1}, {"y", 'E', -1}, {"y", 'D', -1}, {"x", 'a', -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.what);
    EXPECT_EQ(DbFileExists(c.name, c.what), c.want);
  }
  // The superuser ignores permission bits, so the read-only case is checked only for other users.
  if (::geteuid() != 0) {
    EXPECT_EQ(DbFileExists("ro", 'D'), -1);
  }
}

TEST_F(CacheTest, FreeTemporaryNames) {
  EXPECT_EQ(FreeTemporaryName("op"), "op000000");
  // Either file alone takes a name: op000000 has only an ".fti" and op000001 only an ".fdb".
  WriteFile(Path("op000000.fti"), "");
  WriteFile(Path("op000001.fdb"), "");
  EXPECT_EQ(FreeTemporaryName("op"), "op000002");
  // Each prefix is numbered on its own.
  EXPECT_EQ(FreeTemporaryName("db"), "db000000");
}

}  // namespace
}  // namespace krecdb
