/*
 * Tests the writer layer: appending instances and key entries, overwriting link words, creating
 * databases, and opening the shared text files and lock files. WriterTest's OpenForUpdate writes a
 * fresh empty database and opens it for update. WriteKeyA then links key "A" in the engine's
 * order. Results are checked byte for byte in the files and again through the reader. Other tests
 * check that refused or failed writes leave the files as they were. One test forks a child and
 * kills it, to show that an unflushed write is already in the file.
 */
#include "engine/db_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "engine/db_format.h"
#include "engine/db_io.h"
#include "engine/db_reader.h"
#include "engine/krecdb.h"
#include "engine_fixture.h"
#include "ktest/temp_dir.h"

namespace krecdb {
namespace {

using namespace std::string_literals;
using ktest::ReadFile;
using ktest::WriteFile;

class WriterTest : public EngineTest {
 protected:
  // An update slot on database `name`, whose key index file is new and in
  // `order`.
  DatabaseSlot* OpenForUpdate(const char* name, ByteOrder order) {
    std::string index = NewIndexFile();
    // Replacing the first four bytes with "ETAD" marks the index little-endian, and the writer
    // then uses that order for every word.
    if (order == ByteOrder::kLittle) index.replace(0, 4, "ETAD");
    WriteFile(Path(std::string(name) + ".fdb"), index);
    WriteFile(Path(std::string(name) + ".fti"), std::string(kDataHeader));
    // DbOpen runs with lockHeld at 1, which is cleared at once so later steps start with it at 0.
    EngineState().lockHeld = 1;
    DatabaseSlot* slot = DbOpen(name, 1);
    EngineState().lockHeld = 0;
    return slot;
  }
};

// Writes key "A" with the instances "a\b" and "second" the way a key
// writer links them, and returns the entry's offset.
uint32_t WriteKeyA(DatabaseSlot* slot) {
  // Both instances are appended before either link is known to point forward; the first's next
  // link is patched once the second's offset exists. The entry comes last, and its offset is then
  // written into the heads, roots and tails words of A's bucket.
  uint32_t first = 0, second = 0, entry_at = 0;
  EXPECT_EQ(AppendInstance(slot, {0, 0, 0, 'U'}, "a\\b", &first), 0);
  EXPECT_EQ(AppendInstance(slot, {0, first, 0, 'U'}, "second", &second), 0);
  EXPECT_EQ(WriteInstanceNumber(slot, first, kInstanceNext, second), 0);
  KeyEntry a;
  a.key = "A";
  a.head = first;
  a.tail = second;
  a.count = 2;
  EXPECT_EQ(AppendKeyEntry(slot, a, &entry_at), 0);
  const uint32_t bucket = uint32_t(DbKeyHash("A"));
  for (uint32_t table : {kHeadsOffset, kRootsOffset, kTailsOffset}) {
    EXPECT_EQ(WriteIndexWord(slot, table + 4 * bucket, entry_at), 0);
  }
  return entry_at;
}

TEST_F(WriterTest, EachFileIsWrittenInItsOwnByteOrder) {
  struct Case {
    const char* why;
    ByteOrder order;
    std::string head_word;
  };
  // Both rows expect the same entry offset, with its four bytes reversed from one order to the
  // other.
  const Case kCases[] = {
      {"most significant byte first", ByteOrder::kBig, "\x00\x00\x18\x04"s},
      {"least significant byte first", ByteOrder::kLittle, "\x04\x18\x00\x00"s},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    DbClose(nullptr);
    DatabaseSlot* slot = OpenForUpdate("w", c.order);
    ASSERT_NE(slot, nullptr);
    const uint32_t at = WriteKeyA(slot);
    EXPECT_EQ(at, kIndexHeaderBytes);
    EXPECT_EQ(slot->heads[261], at);

    const std::string index = ReadFile(Path("w.fdb"));
    EXPECT_EQ(index.substr(kHeadsOffset + 4 * 261, 4), c.head_word);
    EXPECT_EQ(index.substr(kTailsOffset + 4 * 261, 4), c.head_word);
    // One key entry adds its fixed part plus one byte for the key "A".
    EXPECT_EQ(index.size(), kIndexHeaderBytes + kKeyEntryFixedBytes + 1);
    // The head field holds 14, the first instance's offset just past the 14-byte "FTI_DATA_FILE\n"
    // header.
    EXPECT_EQ(index.substr(at + EntryHeadOffset(1), 4),
              c.order == ByteOrder::kBig ? "\0\0\0\x0E"s : "\x0E\0\0\0"s);
    // "a\b" is stored with length 3 in 4 bytes.
    EXPECT_EQ(ReadFile(Path("w.fti")),
              "FTI_DATA_FILE\n"
              "@@@@\x62"
              "@@@@@"
              "@@@@C"
              "U"
              "a\\\\b"
              "@@@@@"
              "@@@@N"
              "@@@@F"
              "U"
              "second");

    // Closing and reopening makes the reader decode the written files in either byte order.
    DbClose(nullptr);
    DatabaseSlot* reader = DbOpen("w", 1);
    ASSERT_NE(reader, nullptr);
    const KeySearch found = SearchKey(*reader, "A");
    ASSERT_TRUE(found.found);
    std::vector<Instance> instances;
    ASSERT_EQ(ReadInstanceChain(*reader, found.entry.head, found.entry.count, &instances),
              WalkEnd::kComplete);
    ASSERT_EQ(instances.size(), 2u);
    EXPECT_EQ(instances[0].data, "a\\b");
    EXPECT_EQ(instances[1].data, "second");
  }
}

TEST_F(WriterTest, AWriteIsInTheFileWhenTheWriterIsKilled) {
  DbSetFlush(0);  // no fsync: the write call alone must put it in the file
  DatabaseSlot* slot = OpenForUpdate("k", ByteOrder::kBig);
  ASSERT_NE(slot, nullptr);
  // The child appends and then kills itself with SIGKILL, so no close, flush or exit handler can
  // add the bytes later. If the append fails, the child exits normally with 1 and the WIFSIGNALED
  // check fails.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    uint32_t at = 0;
    if (AppendInstance(slot, {0, 0, 0, 'U'}, "kept", &at) != 0) ::_exit(1);
    ::raise(SIGKILL);  // no close, no exit handlers
    ::_exit(2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "child exit status " << WEXITSTATUS(status);
  EXPECT_EQ(ReadFile(Path("k.fti")),
            "FTI_DATA_FILE\n@@@@@"
            "@@@@@"
            "@@@@D"
            "Ukept");
}

TEST_F(WriterTest, ReadOnlySlotRefusesWrites) {
  // Mode 2 creates the missing "ro" database but gives a slot with forUpdate at 0. Each write then
  // returns -1 with the error for its file.
  DatabaseSlot* slot = DbOpen("ro", 2);
  ASSERT_NE(slot, nullptr);
  ASSERT_EQ(slot->forUpdate, 0);
  const std::string index = ReadFile(Path("ro.fdb"));
  uint32_t at = 0;
  EXPECT_EQ(WriteIndexWord(slot, kHeadsOffset, 6148), -1);
  EXPECT_EQ(DbLastError(), kErrWriteFdb);
  EXPECT_EQ(slot->heads[0], 0u) << "the memory copy follows the file only";
  EXPECT_EQ(AppendKeyEntry(slot, KeyEntry(), &at), -1);
  EXPECT_EQ(DbLastError(), kErrWriteFdb);
  EXPECT_EQ(AppendInstance(slot, {}, "x", &at), -1);
  EXPECT_EQ(DbLastError(), kErrWriteFti);
  EXPECT_EQ(ReadFile(Path("ro.fdb")), index);
  EXPECT_EQ(ReadFile(Path("ro.fti")), kDataHeader);
}

TEST_F(WriterTest, RefusesWhatTheFormatCannotHold) {
  DatabaseSlot* slot = OpenForUpdate("big", ByteOrder::kBig);
  ASSERT_NE(slot, nullptr);
  uint32_t at = 0;
  KeyEntry long_key;
  // A 256-character key is refused before anything is written.
  long_key.key.assign(256, 'k');
  EXPECT_EQ(AppendKeyEntry(slot, long_key, &at), -1);
  EXPECT_EQ(DbLastError(), kErrWriteFdb);
  // Offset 100 lies inside the index headers.
  EXPECT_EQ(WriteKeyEntry(slot, 100, KeyEntry()), -1) << "inside the headers";
  // Only link fields may be rewritten, so asking to rewrite the length field is refused.
  EXPECT_EQ(WriteInstanceNumber(slot, 14, kInstanceLength, 1), -1) << "length is not relinked";
  // A data file that has reached 2^30 bytes takes no further instance.
  ASSERT_EQ(::ftruncate(slot->dataFd, off_t(kMaxFiveCharValue) + 1), 0);
  // The refusal leaves the file at 2^30 + 1 bytes, as the fstat below confirms.
  EXPECT_EQ(AppendInstance(slot, {}, "x", &at), -1);
  EXPECT_EQ(DbLastError(), kErrWriteFti);
  struct stat st {};
  ASSERT_EQ(::fstat(slot->dataFd, &st), 0);
  EXPECT_EQ(st.st_size, off_t(kMaxFiveCharValue) + 1);
}

TEST_F(WriterTest, FailedWritesOfACreateLeaveNoHalfDatabase) {
  // DbCreate makes two writes; each failure in turn.
  for (int n = 1; n <= 2; ++n) {
    SCOPED_TRACE(n);
    // Makes the nth write fail. Opening a missing database in mode 2 creates it, and either
    // failure must report kErrCreate and leave neither file behind.
    FailNthWriteForTesting(n);
    EXPECT_EQ(DbOpen("fresh", 2), nullptr);
    EXPECT_EQ(DbLastError(), kErrCreate);
    struct stat st {};
    EXPECT_NE(::stat(Path("fresh.fti").c_str(), &st), 0);
    EXPECT_NE(::stat(Path("fresh.fdb").c_str(), &st), 0);
  }
  // Zero turns off the injected failure, after which the same create succeeds with a fresh index.
  FailNthWriteForTesting(0);
  ASSERT_NE(DbOpen("fresh", 2), nullptr);
  EXPECT_EQ(ReadFile(Path("fresh.fdb")), NewIndexFile());
}

TEST_F(WriterTest, FailedCreateOverExistingFilesKeepsThem) {
  WriteFile(Path("old.fti"), "FTI_DATA_FILE\nkept");
  WriteFile(Path("old.fdb"), NewIndexFile() + "kept");
  // Failing the second write of a create over existing files leaves both old contents as they
  // were.
  FailNthWriteForTesting(2);
  EXPECT_EQ(DbCreate("old"), -1);
  FailNthWriteForTesting(0);
  EXPECT_EQ(ReadFile(Path("old.fti")), "FTI_DATA_FILE\nkept");
  EXPECT_EQ(ReadFile(Path("old.fdb")), NewIndexFile() + "kept");
}

TEST_F(WriterTest, CreateThatCannotOpenItsIndexLeavesNoDataFile) {
  // A directory at the index path makes the create fail before any data file is left on disk.
  ASSERT_EQ(::mkdir(Path("dir.fdb").c_str(), 0700), 0);
  EXPECT_EQ(DbCreate("dir"), -1);
  EXPECT_EQ(DbLastError(), kErrCreate);
  struct stat st {};
  EXPECT_NE(::stat(Path("dir.fti").c_str(), &st), 0);
}

TEST(SharedTextFiles, WrittenOnlyWhenShorterThanTenBytes) {
  ktest::TempDir dir;
  struct Case {
    const char* why;
    std::string before;
    std::string_view text;
    std::string after;
  };
  // Text is written only into a file shorter than ten bytes, and it replaces what was there:
  // "123456789" becomes the header alone. A file of ten or more bytes is left untouched.
  const Case kCases[] = {
      {"new lockfile", "", kLockfileText,
       "Kestrova-Manager LOCKFILE. DO NOT DELETE OR MODIFY THIS FILE UNDER\r\n"
       "ANY CIRCUMSTANCES, OR DATABASES WILL BE CORRUPTED\r\n"},
      {"nine bytes", "123456789", kLogfileHeader, "LOGFILE HBDATA QOLS-Q\r\n"},
      {"ten bytes stay", "0123456789", kLogfileHeader, "0123456789"},
      {"a log with entries stays", "LOGFILE HBDATA QOLS-Q\r\n0 db k\r\n", kLogfileHeader,
       "LOGFILE HBDATA QOLS-Q\r\n0 db k\r\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    const std::string path = dir.Write("shared", c.before);
    const int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // Returns true both when it writes the text and when it leaves the file as it was.
    EXPECT_TRUE(WriteTextIfShort(fd, c.text, false));
    ::close(fd);
    EXPECT_EQ(ReadFile(path), c.after);
  }
}

TEST_F(WriterTest, SharedTextFilesAreCreatedWithTheirText) {
  // A missing file is created holding its text, a file that already has log entries is kept, and a
  // directory yields -1.
  const int lock = OpenSharedTextFile(Path("lockfile"), kLockfileText);
  ASSERT_GE(lock, 0);
  ::close(lock);
  EXPECT_EQ(ReadFile(Path("lockfile")),
            "Kestrova-Manager LOCKFILE. DO NOT DELETE OR MODIFY THIS FILE UNDER\r\n"
            "ANY CIRCUMSTANCES, OR DATABASES WILL BE CORRUPTED\r\n");
  WriteFile(Path("logfile"), "LOGFILE HBDATA QOLS-Q\r\n0 db key\r\n");
  const int log = OpenSharedTextFile(Path("logfile"), kLogfileHeader);
  ASSERT_GE(log, 0);
  ::close(log);
  EXPECT_EQ(ReadFile(Path("logfile")), "LOGFILE HBDATA QOLS-Q\r\n0 db key\r\n");
  ASSERT_EQ(::mkdir(Path("adir").c_str(), 0700), 0);
  EXPECT_EQ(OpenSharedTextFile(Path("adir"), kLogfileHeader), -1);
}

TEST_F(WriterTest, LockFilesHoldKcolAndGetTheirDirectories) {
  const std::string key_lock = Path("locks.lck/keys.key/orders/K1");
  // Missing directories along the path are created, and a new lock file gets "KCOL". A regular
  // file standing where a directory is needed makes the open fail with -1.
  const int fd = OpenLockFile(key_lock);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_EQ(ReadFile(key_lock), "KCOL");
  // An existing lock file is opened as it is.
  WriteFile(Path("locks.lck/orders"), "KCOLxyz");
  const int db = OpenLockFile(Path("locks.lck/orders"));
  ASSERT_GE(db, 0);
  ::close(db);
  EXPECT_EQ(ReadFile(Path("locks.lck/orders")), "KCOLxyz");
  // A file where a directory belongs.
  WriteFile(Path("locks.lck/keys.key/flat"), "");
  EXPECT_EQ(OpenLockFile(Path("locks.lck/keys.key/flat/K1")), -1);
}

}  // namespace
}  // namespace krecdb
