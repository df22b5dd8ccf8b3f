// Several processes on one directory, through engine_helper: the log of
// two writers, key locks held elsewhere, the prober's race, and writers
// killed at every write.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <random>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/db_check.h"
#include "engine/db_format.h"
#include "engine/db_io.h"
#include "engine/db_reader.h"
#include "engine_fixture.h"
#include "ktest/eventually.h"
#include "ktest/temp_dir.h"
#include "power_cut.h"
#include "record_layout.h"

namespace {

using krecdb::CopyPrepared;
using krecdb::DatabaseFiles;
using krecdb::FilesOf;
using krecdb::LetGo;
using krecdb::Slurp;

struct HelperRun {
  int status = -1;  // exit code, or 128 + signal
  std::string out;
};

HelperRun Helper(const std::string& dir, const std::string& args) {
  HelperRun run;
  const std::string cmd = std::string(KRECDB_HELPER) + " " + dir + " " + args + " </dev/null 2>/dev/null";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (p == nullptr) return run;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p) != nullptr) run.out += buf;
  const int st = ::pclose(p);
  if (WIFEXITED(st)) run.status = WEXITSTATUS(st);
  if (WIFSIGNALED(st)) run.status = 128 + WTERMSIG(st);
  // popen's shell reports a killed child as 128 + signal itself.
  if (!run.out.empty() && run.out.back() == '\n') run.out.pop_back();
  return run;
}

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// The scenario's writer in `dir`, killed before its n-th write to either
// file: true when it completed first. Ending any other way is a fatal
// failure (the caller checks HasFatalFailure()).
bool CompletesBeforeKilled(const std::string& dir, const std::string& scenario, int n) {
  const HelperRun crash = Helper(dir, "crash " + scenario + " " + std::to_string(n));
  const bool finished = crash.status == 0 && crash.out == "done 0";
  if (!finished) {
    [&] { ASSERT_EQ(crash.status, 128 + SIGKILL) << crash.out; }();
  }
  return finished;
}

// Keys of one bucket, found by trying names ("b" and a number, apart from
// the helper's "k" keys).
std::vector<std::string> SameBucketKeysForTest(size_t count) {
  std::map<int, std::vector<std::string>> by_bucket;
  for (int i = 0;; ++i) {
    std::string key = "b" + std::to_string(i);
    auto& keys = by_bucket[krecdb::DbKeyHash(key)];
    keys.push_back(key);
    if (keys.size() == count) return keys;
  }
}

TEST(ProcessesTest, TwoWritersLogBothLinesInOrder) {
  ktest::TempDir dir;
  EXPECT_EQ(Helper(dir.path(), "write db first x 85").out, "0");
  EXPECT_EQ(Helper(dir.path(), "write db first y 85").out, "1");
  EXPECT_EQ(Helper(dir.path(), "write db other z 1").out, "0");  // type 1: not logged
  EXPECT_EQ(ktest::ReadFile(dir.Join("logfile")),
            std::string(krecdb::kLogfileHeader) + "0 db first\r\n1 db first\r\n");
}

TEST(ProcessesTest, ConcurrentWritersEachGetAnIndexAndALine) {
  ktest::TempDir dir;
  std::vector<FILE*> writers;
  for (int i = 0; i < 4; ++i) {
    const std::string cmd = std::string(KRECDB_HELPER) + " " + dir.path() + " write db k v 85";
    writers.push_back(::popen(cmd.c_str(), "r"));
  }
  std::vector<std::string> indexes;
  for (FILE* w : writers) {
    char buf[32] = {};
    ASSERT_NE(std::fgets(buf, sizeof buf, w), nullptr);
    indexes.push_back(buf);
    ::pclose(w);
  }
  std::sort(indexes.begin(), indexes.end());
  EXPECT_EQ(indexes, (std::vector<std::string>{"0\n", "1\n", "2\n", "3\n"}));
  EXPECT_EQ(ktest::ReadFile(dir.Join("logfile")),
            std::string(krecdb::kLogfileHeader) +
                "0 db k\r\n1 db k\r\n2 db k\r\n3 db k\r\n");
}

TEST(ProcessesTest, KeyLockHeldElsewhereFailsAfterItsRetries) {
  ktest::TempDir dir;
  const std::string out = dir.Join("held.txt");
  const std::string cmd =
      std::string(KRECDB_HELPER) + " " + dir.path() + " hold db ../../logfile >" + out;
  FILE* holder = ::popen(cmd.c_str(), "w");
  ASSERT_NE(holder, nullptr);
  ASSERT_TRUE(ktest::Eventually([&] { return Slurp(out) == "held 0\n"; }));
  // The key is one file name inside the database's key directory.
  EXPECT_TRUE(Exists(dir.Join("locks.lck/keys.key/db/%2E.%2F..%2Flogfile")));
  EXPECT_FALSE(Exists(dir.Join("locks.lck/logfile")));
  // result, WaitSeconds calls, last error
  const struct {
    const char* retries;
    const char* want;
  } rows[] = {{"0", "1 0 7"}, {"2", "1 2 7"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.retries);
    EXPECT_EQ(Helper(dir.path(), std::string("lock db ../../logfile ") + row.retries).out,
              row.want);
  }
  EXPECT_EQ(Helper(dir.path(), "lock db other 0").out, "0 0 0");
  ::pclose(holder);  // its end of stdin closes: it exits and its lock goes
  EXPECT_EQ(Helper(dir.path(), "lock db ../../logfile 0").out, "0 0 0");
  EXPECT_FALSE(Exists(dir.Join("locks.lck/logfile")));
}

TEST(ProcessesTest, Issue38_ProbersClosingNeverGiveTwoHolders) {
  ktest::TempDir dir;
  ASSERT_EQ(Helper(dir.path(), "write db k v 85").out, "0");
  std::vector<FILE*> racers;
  for (int i = 0; i < 4; ++i) {
    const std::string cmd = std::string(KRECDB_HELPER) + " " + dir.path() + " race db 300";
    racers.push_back(::popen(cmd.c_str(), "r"));
  }
  for (FILE* r : racers) {
    const int st = ::pclose(r);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "exit " << WEXITSTATUS(st);
  }
}

// Kills the writer before its n-th write to either file, n = 1, 2, ...,
// until the operation completes; a fresh process then checks the files.
class KilledWriterTest : public ::testing::TestWithParam<const char*> {};

TEST_P(KilledWriterTest, Issue38_AWriterKilledAtAnyWriteLeavesItsChangeWhollyUndone) {
  const char* scenario = GetParam();
  ktest::TempDir prepared;
  ASSERT_EQ(Helper(prepared.path(), std::string("prepare ") + scenario).status, 0);
  bool finished = false;
  for (int n = 1; n <= 60 && !finished; ++n) {
    SCOPED_TRACE(n);
    ktest::TempDir dir;
    CopyPrepared(prepared, dir);
    finished = CompletesBeforeKilled(dir.path(), scenario, n);
    ASSERT_FALSE(HasFatalFailure());
    const HelperRun check = Helper(dir.path(), std::string("check ") + scenario);
    if (finished) {
      EXPECT_EQ(check.out, "after");
    } else {
      EXPECT_EQ(check.out, "before");
    }
    EXPECT_FALSE(krecdb::RollbackRecordPending(dir.Join("rollback"))) << "record left behind";
  }
  EXPECT_TRUE(finished) << "never completed";
}

// One entry of a record as a program that knows only the record reads it:
// 'I' (".fdb") or 'D' (".fti"), the name's length and the name, the offset
// (8 bytes) and the length (4 bytes) big-endian, the old bytes and their
// FNV-1a sum (4 bytes).
struct RecordEntry {
  char kind = 'I';
  std::string name;
  uint64_t offset = 0;
  std::string bytes;
  std::string stored;  // the entry as it lies in the file
};

// The whole entries from offset 0; the first byte that begins no whole
// entry ends the record.
std::vector<RecordEntry> RecordEntries(const std::string& record) {
  std::vector<RecordEntry> entries;
  const auto big = [&record](size_t at, int n) {
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | static_cast<unsigned char>(record[at + i]);
    return v;
  };
  for (size_t at = 0; at + 2 <= record.size();) {
    const char kind = record[at];
    const size_t n = static_cast<unsigned char>(record[at + 1]);
    if ((kind != 'I' && kind != 'D') || at + 2 + n + 12 > record.size()) break;
    const uint64_t length = big(at + 2 + n + 8, 4);
    const size_t sum_at = at + 2 + n + 12 + length;
    if (sum_at + 4 > record.size()) break;
    uint32_t h = 2166136261u;
    for (size_t i = at; i < sum_at; ++i) h = (h ^ static_cast<unsigned char>(record[i])) * 16777619u;
    if (big(sum_at, 4) != h) break;
    entries.push_back({kind, record.substr(at + 2, n), big(at + 2 + n, 8),
                       record.substr(at + 2 + n + 12, length), record.substr(at, sum_at + 4 - at)});
    at = sum_at + 4;
  }
  return entries;
}

// Puts back the record of the directory's "rollback" file as a program that
// knows only the record does (RecordEntries): the entries go back newest
// first, then the file is deleted. The count of entries put back, -1 when
// one could not be.
int PutBackAsTheRecordSays(const std::string& dir) {
  const std::vector<RecordEntry> saved = RecordEntries(Slurp(dir + "/rollback"));
  for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
    const std::string file = dir + "/" + it->name + (it->kind == 'I' ? ".fdb" : ".fti");
    const int fd = ::open(file.c_str(), O_WRONLY);
    const bool ok = fd >= 0 && ::pwrite(fd, it->bytes.data(), it->bytes.size(),
                                        off_t(it->offset)) == ssize_t(it->bytes.size());
    if (fd >= 0) ::close(fd);
    if (!ok) return -1;
  }
  ::unlink((dir + "/rollback").c_str());
  return int(saved.size());
}

// A database "big" whose bucket of forty keys is rebuilt whole: the
// rollback file then holds a long record, done, which the next change's
// shorter one is written over.
void LeaveALongRecordDone(const std::string& dir) {
  using namespace krecdb;
  EngineState() = DatabaseEngineState();
  DbDirectory(dir.c_str());
  DbSetFlush(0);
  for (const std::string& key : SameBucketKeysForTest(40)) {
    ASSERT_EQ(DbWriteRecord("big", key.c_str(), "b", 1, 'U', 'U'), 0);
  }
  ASSERT_EQ(DbGlobalLock(1), 1);
  DatabaseSlot* slot = DbOpen("big", 2);
  ASSERT_NE(slot, nullptr);
  ASSERT_EQ(DbRebalanceBucket(slot, DbKeyHash(SameBucketKeysForTest(40)[0]), -1), 0);
  DbGlobalLock(0);
  DbClose(nullptr);
  EngineState() = DatabaseEngineState();
}

// The writer killed before its n-th write as above; then the first program
// to meet the directory knows only the record's entries (an older version
// of the engine): what it puts back leaves the change wholly undone, and
// it reads nothing past the record into another database.
TEST_P(KilledWriterTest, Harden5_AKilledWritersRecordIsPutBackByAReaderOfTheRecordAlone) {
  using namespace krecdb;
  const char* scenario = GetParam();
  ktest::TempDir prepared;
  ASSERT_EQ(Helper(prepared.path(), std::string("prepare ") + scenario).status, 0);
  LeaveALongRecordDone(prepared.path());
  bool finished = false;
  for (int n = 1; n <= 60 && !finished; ++n) {
    SCOPED_TRACE(n);
    ktest::TempDir dir;
    CopyPrepared(prepared, dir);
    finished = CompletesBeforeKilled(dir.path(), scenario, n);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GE(PutBackAsTheRecordSays(dir.path()), 0);
    EXPECT_EQ(Helper(dir.path(), std::string("check ") + scenario).out,
              finished ? "after" : "before");
    EngineState() = DatabaseEngineState();
    DbDirectory(dir.path().c_str());
    DatabaseSlot* big = DbOpen("big", 1);
    ASSERT_NE(big, nullptr);
    std::string problem;
    EXPECT_TRUE(CheckDatabase(*big, &problem)) << problem;
    for (const std::string& key : SameBucketKeysForTest(40)) {
      EXPECT_EQ(DbFindKey(big, key.c_str()), 3) << key;
    }
    DbClose(nullptr);
    EngineState() = DatabaseEngineState();
  }
  EXPECT_TRUE(finished) << "never completed";
}

// A new key, a key in a used bucket, an append, a link, a removal, a
// rebalance, a new key whose path is rebuilt on the way, and the first key
// of a database the write makes: in a directory without a rollback file,
// and where a writer was killed making it, before its header or part-way
// through it.
INSTANTIATE_TEST_SUITE_P(Changes, KilledWriterTest,
                         ::testing::Values("new", "used", "append", "link", "remove",
                                           "rebalance", "rebuild", "create", "create-empty",
                                           "create-cut"));

// A reorder of a long bucket saves more than a page of old bytes: its
// writer killed before, between and after the two writes of its record
// leaves the change undone, for this engine and for a reader of the record
// alone, which must not meet entries of an older record after the new ones.
TEST(ProcessesTest, Harden5_AWriterKilledInsideALongRecordLeavesItsChangeUndone) {
  ktest::TempDir prepared;
  ASSERT_EQ(Helper(prepared.path(), "prepare reorder").status, 0);
  LeaveALongRecordDone(prepared.path());
  for (const bool record_alone : {false, true}) {
    for (int n = 1; n <= 4; ++n) {
      SCOPED_TRACE(std::to_string(n) + (record_alone ? ", a reader of the record alone" : ""));
      ktest::TempDir dir;
      CopyPrepared(prepared, dir);
      ASSERT_EQ(Helper(dir.path(), "crash reorder " + std::to_string(n)).status, 128 + SIGKILL);
      if (record_alone) {
        ASSERT_GE(PutBackAsTheRecordSays(dir.path()), 0);
      }
      EXPECT_EQ(Helper(dir.path(), "check reorder").out, "before");
      EXPECT_FALSE(krecdb::RollbackRecordPending(dir.Join("rollback")));
    }
  }
  ktest::TempDir dir;
  CopyPrepared(prepared, dir);
  EXPECT_EQ(Helper(dir.path(), "crash reorder 0").out, "done 0");
  EXPECT_EQ(Helper(dir.path(), "check reorder").out, "after");
}

// The helper run as a child of this process, its output thrown away; the pid.
pid_t StartHelper(const std::string& dir, const std::vector<std::string>& args) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    std::vector<const char*> argv{KRECDB_HELPER, dir.c_str()};
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    ::execv(KRECDB_HELPER, const_cast<char* const*>(argv.data()));
    ::_exit(127);
  }
  return pid;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// A bucket of 1,855 keys reordered, a committed change whose record of
// about 52 KB stays in the rollback file, then reordered again. A power cut
// while the second record is written can leave it whole only up to a
// sector or page boundary with the first record's bytes after the cut
// (neither the done mark nor the file's length is forced to disk). At
// every such cut the files stay exactly as the first change left them,
// and every key is found.
TEST(ProcessesTest, Harden8_ARecordTornAtAnySectorPutsNoOlderRecordsBytesBack) {
  using namespace krecdb;
  ktest::TempDir prepared;
  ASSERT_EQ(Helper(prepared.path(), "prepare rereorder").status, 0);
  const std::string index = Slurp(prepared.Join("c.fdb")), data = Slurp(prepared.Join("c.fti"));
  const std::string older = Slurp(prepared.Join("rollback"));
  const std::vector<std::string> keys = Lines(Helper(prepared.path(), "kept rereorder").out);
  ASSERT_EQ(keys.size(), 1855u);
  // The second record as its writer leaves it before its first overwrite
  // (the record is written in two: all but its first page, then that).
  std::string next;
  {
    ktest::TempDir dir;
    CopyPrepared(prepared, dir);
    ASSERT_EQ(Helper(dir.path(), "crash rereorder 3").status, 128 + SIGKILL);
    ASSERT_EQ(Slurp(dir.Join("c.fdb")), index) << "overwritten before its record was whole";
    next = Slurp(dir.Join("rollback"));
  }
  ASSERT_GT(next.size(), 49664u);
  ASSERT_NE(next, older);
  // Every sector of its first two pages, every later page, a sector in
  // its last page, and its trailer short of its last byte.
  std::vector<size_t> cuts;
  for (size_t cut = 512; cut <= 8192; cut += 512) cuts.push_back(cut);
  for (size_t cut = 12288; cut < next.size(); cut += 4096) cuts.push_back(cut);
  cuts.push_back(49664);
  cuts.push_back(next.size() - 1);
  for (const size_t cut : cuts) {
    SCOPED_TRACE(cut);
    ktest::TempDir dir;
    CopyPrepared(prepared, dir);
    std::string torn = next.substr(0, cut);
    if (cut < older.size()) torn += older.substr(cut);
    ktest::WriteFile(dir.Join("rollback"), torn);
    EngineState() = DatabaseEngineState();
    DbDirectory(dir.path().c_str());
    DatabaseSlot* slot = DbOpen("c", 1);  // the first to come puts back what it must
    ASSERT_NE(slot, nullptr);
    EXPECT_FALSE(RollbackRecordPending(dir.Join("rollback")));
    EXPECT_TRUE(Slurp(dir.Join("c.fdb")) == index) << "the index changed";
    EXPECT_TRUE(Slurp(dir.Join("c.fti")) == data) << "the data changed";
    std::string problem;
    EXPECT_TRUE(CheckDatabase(*slot, &problem)) << problem;
    int missed = 0;
    for (const std::string& key : keys) missed += DbFindKey(slot, key.c_str()) != 3;
    EXPECT_EQ(missed, 0);
    DbClose(nullptr);
    EngineState() = DatabaseEngineState();
    if (HasFailure()) break;  // one cut tells the story
  }
}

// Runs `change` in a child process over `dir`, killed just before its n-th
// write to a database or rollback file (0: never). True when it finished.
bool ChangeInAChild(const std::string& dir, const std::function<int()>& change, int n) {
  using namespace krecdb;
  LetGo();
  const pid_t pid = ::fork();
  if (pid == 0) {
    DbDirectory(dir.c_str());
    DbSetFlush(0);
    KillBeforeNthWriteForTesting(n);
    ::_exit(change() < 0 ? 1 : 0);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) {
    ADD_FAILURE() << "no child";
    return false;
  }
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return false;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the change failed";
  return true;
}

// The rollback file as `change` leaves it when killed just before its first
// overwrite of a database file (`written`), and as it was just before the
// change's last write to it (`before`: what the change made of the file
// before it wrote its record, synced first).
struct NextRecord {
  std::string before, written;
};

NextRecord RecordBeforeItsFirstOverwrite(const ktest::TempDir& prepared, const std::string& db,
                                         const std::function<int()>& change) {
  const DatabaseFiles untouched = FilesOf(prepared.path(), db);
  NextRecord next;
  for (int n = 1;; ++n) {
    ktest::TempDir dir;
    CopyPrepared(prepared, dir);
    const bool finished = ChangeInAChild(dir.path(), change, n);
    const DatabaseFiles left = FilesOf(dir.path(), db);
    if (finished || left.index != untouched.index || left.data != untouched.data) break;
    if (n == 1 || left.rollback != next.written) next.before = n == 1 ? left.rollback : next.written;
    next.written = left.rollback;
  }
  return next;
}

// How a committed change's record lies in the rollback file once the change
// is done: as this engine leaves it, or as older engines left theirs (the
// record with its trailer, opening with an empty save or not, and the done
// header written over its first 20 bytes).
enum class Left { kByThisEngine, kMarkedOlder, kUnmarkedOlder };

// `record`, as its writer left it before its first overwrite, in the older
// shape `left`, ended by a done header carrying `header`.
std::string LeftByAnOlderEngine(const std::string& record, Left left, const std::string& header) {
  const std::vector<RecordEntry> entries = RecordEntries(record);
  std::string older = left == Left::kMarkedOlder && !entries.empty() ? entries[0].stored : "";
  for (const RecordEntry& e : entries) {
    if (!e.bytes.empty()) older += e.stored;
  }
  older += krecdb::Trailer(older, 7);
  return header.substr(0, 20) + older.substr(20);
}

enum class Change { kUpdate, kInsert, kDelete };

int Make(Change change, const std::string& db, const std::string& key) {
  using namespace krecdb;
  switch (change) {
    case Change::kUpdate: return DbWriteRecord(db.c_str(), key.c_str(), "w", 1, 'U', 'U');
    case Change::kInsert: return DbWriteRecord(db.c_str(), ("n" + key).c_str(), "w", 1, 'U', 'U');
    case Change::kDelete: return DbSetStatusLocked(db.c_str(), key.c_str(), -1);
  }
  return -1;
}

// What differs between the database files and `want` (the data file's
// appended bytes aside), "" when nothing.
std::string Unlike(const std::string& dir, const std::string& db, const DatabaseFiles& want) {
  const DatabaseFiles now = FilesOf(dir, db);
  if (now.index != want.index) return "the index changed";
  if (now.data.compare(0, want.data.size(), want.data) != 0) return "the data changed";
  return "";
}

// The first process to come after a power cut or a kill opens the database
// and puts back what the rollback file says. "" when the files are then
// `want`, or (without it) when the database passes the check and `key` has
// `instances` instances (0: gone), and the rollback file holds no record;
// else what is wrong.
std::string Recover(const std::string& dir, const std::string& db, const DatabaseFiles* want,
                    const std::string& key = "", uint32_t instances = 0) {
  using namespace krecdb;
  EngineState() = DatabaseEngineState();
  DbDirectory(dir.c_str());
  DatabaseSlot* slot = DbOpen(db.c_str(), 1);
  std::string problem;
  if (slot == nullptr) {
    problem = "not opened";
  } else if (want != nullptr) {
    problem = Unlike(dir, db, *want);
  } else if (!CheckDatabase(*slot, &problem)) {
    problem = "invalid: " + problem;
  } else if ((DbFindKey(slot, key.c_str()) == 3 ? slot->instanceCount : 0) != instances) {
    problem = "the change is lost";
  }
  if (problem.empty() && RollbackRecordPending(dir + "/rollback")) problem = "a record left";
  LetGo();
  return problem;
}

// A database of 20 keys and a committed update, insert or delete of u1,
// whose record stays in the rollback file behind the mark that ended it.
// The next change (to u2) is cut by a power cut while its record is
// written: its bytes up to the cut, at every byte, and the file's older
// bytes after it. It had overwritten nothing yet, so the database files
// must stay exactly as the committed change left them, whatever the first
// process to come makes of the rollback file. The record's size and
// opening vary with the database's name and the next change; the
// committed record is left as this engine leaves it, or as older engines
// left theirs. Then the next change is killed before each of its writes
// in turn: a record genuinely pending is still put back.
TEST(ProcessesTest, Harden9_ARecordCutAtAnyByteNeverUndoesTheCommittedChangeBeforeIt) {
  using namespace krecdb;
  struct Row {
    std::string db;
    Change committed;
    Left left;
    Change next;
  };
  // Names whose mark ends before the done header's 20 bytes, after them,
  // and far after them.
  const std::string k25 = "units_of_the_repair_bench", k60(60, 'n');
  const Row kRows[] = {
      {"u", Change::kUpdate, Left::kByThisEngine, Change::kUpdate},
      {"units", Change::kUpdate, Left::kByThisEngine, Change::kUpdate},
      {"units", Change::kInsert, Left::kByThisEngine, Change::kDelete},
      {"units", Change::kDelete, Left::kByThisEngine, Change::kDelete},
      {k25, Change::kUpdate, Left::kByThisEngine, Change::kUpdate},
      {k25, Change::kInsert, Left::kByThisEngine, Change::kDelete},
      {k60, Change::kUpdate, Left::kByThisEngine, Change::kUpdate},
      {k25, Change::kUpdate, Left::kMarkedOlder, Change::kUpdate},
      {k25, Change::kUpdate, Left::kUnmarkedOlder, Change::kUpdate},
      {k60, Change::kInsert, Left::kMarkedOlder, Change::kDelete},
      {k60, Change::kDelete, Left::kUnmarkedOlder, Change::kDelete},
  };
  const char* kChanges[] = {"an update", "an insert", "a delete"};
  const char* kLefts[] = {"this engine", "an older engine, marked", "an older engine, unmarked"};
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.db.substr(0, 30) + ": " + kChanges[int(row.committed)] + " left by " +
                 kLefts[int(row.left)] + ", then " + kChanges[int(row.next)]);
    ktest::TempDir prepared;
    ASSERT_NO_FATAL_FAILURE(WriteTwentyKeys(prepared.path(), row.db));
    const auto first = [&] { return Make(row.committed, row.db, "u1"); };
    const std::string first_record = RecordBeforeItsFirstOverwrite(prepared, row.db, first).written;
    DbDirectory(prepared.path().c_str());
    DbSetFlush(0);
    ASSERT_GE(first(), 0);
    LetGo();
    if (row.left != Left::kByThisEngine) {
      const std::string header = Slurp(prepared.Join("rollback"));
      ktest::WriteFile(prepared.Join("rollback"),
                       LeftByAnOlderEngine(first_record, row.left, header));
    }
    const DatabaseFiles done = FilesOf(prepared.path(), row.db);
    const auto next = [&] { return Make(row.next, row.db, "u2"); };
    const NextRecord record = RecordBeforeItsFirstOverwrite(prepared, row.db, next);
    ASSERT_GT(record.written.size(), 64u);
    ktest::TempDir dir;
    CopyPrepared(prepared, dir);
    int wrong = 0;
    size_t first_wrong = 0;
    std::string why;
    for (size_t cut = 1; cut <= record.written.size(); ++cut) {
      std::string torn = record.written.substr(0, cut);
      if (cut < record.before.size()) torn += record.before.substr(cut);
      Overwrite(dir.Join("rollback"), torn);
      const std::string problem = Recover(dir.path(), row.db, &done);
      if (!problem.empty()) {
        if (wrong++ == 0) {
          first_wrong = cut;
          why = problem;
        }
        Overwrite(dir.Join(row.db + ".fdb"), done.index);
        Overwrite(dir.Join(row.db + ".fti"), done.data);
      }
      if (torn == record.written) break;  // whole from here on: the same file
    }
    EXPECT_EQ(wrong, 0) << "of the cuts up to byte " << record.written.size()
                        << "; the first at byte " << first_wrong << ": " << why;
    // Killed before its n-th write instead: genuinely pending.
    const uint32_t made = row.next == Change::kUpdate ? 2 : 0;
    bool finished = false;
    for (int n = 1; n <= 40 && !finished; ++n) {
      ktest::TempDir killed;
      CopyPrepared(prepared, killed);
      finished = ChangeInAChild(killed.path(), next, n);
      EXPECT_EQ(finished ? Recover(killed.path(), row.db, nullptr, "u2", made)
                         : Recover(killed.path(), row.db, &done),
                "")
          << "killed before write " << n;
    }
    EXPECT_TRUE(finished);
  }
}

// Stops the writer before its n-th write, n = 1, 2, ..., until its change
// completes; while it is held there, this process looks up every key the
// change leaves in place, through a slot opened before the change (whose
// kept index bytes are then stale) and through a fresh open, as ENTRY,
// LVAR and the library search do.
class HeldWriterTest : public ::testing::TestWithParam<const char*> {};

TEST_P(HeldWriterTest, Harden5_ALookupBetweenAnyTwoWritesOfAChangeFindsEveryCommittedKey) {
  using namespace krecdb;
  const char* scenario = GetParam();
  ktest::TempDir prepared;
  ASSERT_EQ(Helper(prepared.path(), std::string("prepare ") + scenario).status, 0);
  const std::vector<std::string> kept = Lines(Helper(prepared.path(), std::string("kept ") + scenario).out);
  ASSERT_FALSE(kept.empty());
  bool finished = false;
  int held = 0;
  for (int n = 1; n <= 60 && !finished; ++n) {
    SCOPED_TRACE(n);
    ktest::TempDir dir;
    CopyPrepared(prepared, dir);
    EngineState() = DatabaseEngineState();
    DbDirectory(dir.path().c_str());
    DatabaseSlot* early = DbOpen("c", 1);
    ASSERT_NE(early, nullptr);
    for (const std::string& key : kept) ASSERT_EQ(DbFindKey(early, key.c_str()), 3) << key;
    const pid_t writer = StartHelper(dir.path(), {"stop", scenario, std::to_string(n)});
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, WUNTRACED), writer);
    if (WIFSTOPPED(status)) {
      ++held;
      for (const std::string& key : kept) {
        EXPECT_EQ(DbFindKey(early, key.c_str()), 3) << key << " through the early slot";
      }
      DbClose(nullptr);
      DatabaseSlot* fresh = DbOpen("c", 1);
      EXPECT_NE(fresh, nullptr);
      for (const std::string& key : kept) {
        EXPECT_TRUE(fresh != nullptr && SearchKey(*fresh, key).found) << key << " after an open";
      }
      ::kill(writer, SIGCONT);
      ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    } else {
      finished = true;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    DbClose(nullptr);
    EngineState() = DatabaseEngineState();
    EXPECT_EQ(Helper(dir.path(), std::string("check ") + scenario).out, "after");
  }
  EXPECT_TRUE(finished) << "never completed";
  EXPECT_GT(held, 2) << "the change made fewer writes than it should";
}

INSTANTIATE_TEST_SUITE_P(Changes, HeldWriterTest,
                         ::testing::Values("new", "used", "append", "link", "remove",
                                           "rebalance", "rebuild"));

// Three writers at once add keys to one bucket (rebuilding subtrees),
// remove some of them and reorder the bucket, while this process looks up
// the keys written before they started, opening the database each time as
// ENTRY and LVAR do: not one lookup misses.
TEST(ProcessesTest, Harden5_LookupsNeverMissACommittedKeyWhileWritersChurnItsBucket) {
  using namespace krecdb;
  ktest::TempDir dir;
  ASSERT_EQ(Helper(dir.path(), "prepare churn").status, 0);
  const std::vector<std::string> kept = Lines(Helper(dir.path(), "kept churn").out);
  ASSERT_FALSE(kept.empty());
  EngineState() = DatabaseEngineState();
  DbDirectory(dir.path().c_str());
  std::vector<pid_t> writers;
  for (int seed = 1; seed <= 3; ++seed) {
    writers.push_back(StartHelper(dir.path(), {"churn", std::to_string(seed), "120"}));
  }
  int lookups = 0, missed = 0, running = int(writers.size());
  while (running > 0) {
    DatabaseSlot* slot = DbOpen("c", 1);
    for (const std::string& key : kept) {
      ++lookups;
      if (slot == nullptr || DbFindKey(slot, key.c_str()) != 3) ++missed;
    }
    for (pid_t& pid : writers) {
      int status = 0;
      if (pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        pid = 0;
        --running;
      }
    }
  }
  DbClose(nullptr);
  EngineState() = DatabaseEngineState();
  EXPECT_EQ(missed, 0) << "of " << lookups;
  EXPECT_GT(lookups, 1000);
}

// The helper run as the user nobody (this process must be root); its
// output, or "" when it could not change user or reach the directory.
std::string HelperAsAnotherUser(const std::string& dir, const std::vector<std::string>& args) {
  int out[2];
  if (::geteuid() != 0 || ::pipe(out) != 0) return "";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0 ||
        ::access(dir.c_str(), R_OK | W_OK | X_OK) != 0) {
      ::_exit(90);
    }
    std::vector<const char*> argv{KRECDB_HELPER, dir.c_str()};
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    ::execv(KRECDB_HELPER, const_cast<char* const*>(argv.data()));
    ::_exit(127);
  }
  ::close(out[1]);
  std::string text;
  char buf[256];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return text;
}

// A directory two users share: the first user's writer made the rollback
// file with umask 022 (as an older version did); the second user writes
// after it, and the first again after that.
TEST(ProcessesTest, Harden5_ASecondUserWritesAfterTheFirst) {
  ktest::TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  const mode_t saved = ::umask(0);
  EXPECT_EQ(Helper(dir.path(), "write db first x 85").out, "0");
  ::umask(saved);
  ASSERT_EQ(::chmod(dir.Join("rollback").c_str(), 0644), 0);
  const std::string second = HelperAsAnotherUser(dir.path(), {"write", "db", "second", "y", "85"});
  if (second.empty()) GTEST_SKIP() << "needs root, to act as a second user";
  EXPECT_EQ(second, "0\n") << "the second user could not write";
  EXPECT_EQ(HelperAsAnotherUser(dir.path(), {"write", "db", "first", "y", "85"}), "1\n");
  EXPECT_EQ(Helper(dir.path(), "write db first z 85").out, "2");
  struct stat st {};
  ASSERT_EQ(::stat(dir.Join("rollback").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0666, 0666u);
  EXPECT_EQ(ktest::ReadFile(dir.Join("logfile")),
            std::string(krecdb::kLogfileHeader) + "0 db first\r\n0 db second\r\n1 db first\r\n" +
                "2 db first\r\n");
}

// A database directory two users share with the sticky bit set, as a
// shop's common directory is: the lockfile, the logfile and the database
// "shared" may be written by both, "mine" only by root (0644). Root's
// change to "mine" comes first and so makes (or meets) the rollback file.
struct StickyDirectory {
  const char* why;
  mode_t directory, shared;  // its mode, and the shared files' mode
  gid_t group;               // the shared files' group
  bool narrowed_by_older;    // an older engine left the rollback file 0644
};

void ShareStickyDirectory(const ktest::TempDir& dir, const StickyDirectory& row) {
  ASSERT_EQ(::chown(dir.path().c_str(), 0, row.group), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), row.directory), 0);
  const mode_t saved = ::umask(0);
  EXPECT_EQ(Helper(dir.path(), "write shared s0 x 85").out, "0");
  for (const char* file : {"lockfile", "logfile", "shared.fdb", "shared.fti"}) {
    ASSERT_EQ(::chown(dir.Join(file).c_str(), 0, row.group), 0);
    ASSERT_EQ(::chmod(dir.Join(file).c_str(), row.shared), 0);
  }
  ASSERT_EQ(::unlink(dir.Join("rollback").c_str()), 0);
  ::umask(022);
  EXPECT_EQ(Helper(dir.path(), "write mine m0 x 85").out, "0");
  if (row.narrowed_by_older) {
    ASSERT_EQ(::chmod(dir.Join("rollback").c_str(), 0644), 0);
    EXPECT_EQ(Helper(dir.path(), "write mine m0 y 85").out, "1");
  }
  ::umask(saved);
}

// The instance count of each of `keys` found in `db` (a key not found is
// left out), read by a fresh engine after the database passes the check.
std::map<std::string, uint32_t> KeysIn(const std::string& dir, const char* db,
                                       const std::vector<std::string>& keys) {
  using namespace krecdb;
  std::map<std::string, uint32_t> counts;
  EngineState() = DatabaseEngineState();
  DbDirectory(dir.c_str());
  DatabaseSlot* slot = DbOpen(db, 1);
  std::string problem;
  if (slot == nullptr || !CheckDatabase(*slot, &problem)) {
    ADD_FAILURE() << db << ": " << problem;
  } else {
    for (const std::string& key : keys) {
      if (DbFindKey(slot, key.c_str()) == 3) counts[key] = slot->instanceCount;
    }
  }
  DbClose(nullptr);
  EngineState() = DatabaseEngineState();
  return counts;
}

// Whoever may write a database writes it, whichever database another user
// changed first: rounds of the other user's writes to "shared" between
// root's writes to "mine" and "shared".
TEST(ProcessesTest, Harden8_TwoUsersShareAStickyDirectory) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to act as a second user";
  const StickyDirectory kRows[] = {
      {"shared by all", 01777, 0666, 0, false},
      {"shared by a group", 01775, 0664, 65534, false},
      {"a rollback file an older engine left 0644", 01777, 0666, 0, true},
  };
  for (const StickyDirectory& row : kRows) {
    SCOPED_TRACE(row.why);
    ktest::TempDir dir;
    ShareStickyDirectory(dir, row);
    ASSERT_FALSE(HasFatalFailure());
    for (int round = 1; round <= 3; ++round) {
      SCOPED_TRACE(round);
      const std::string r = std::to_string(round);
      const std::string second = HelperAsAnotherUser(dir.path(), {"write", "shared", "n" + r, "y", "85"});
      ASSERT_NE(second, "") << "the other user could not be had";
      EXPECT_EQ(second, "0\n") << "the other user could not write";
      EXPECT_EQ(Helper(dir.path(), "write mine m" + r + " x 85").out, "0");
      EXPECT_EQ(Helper(dir.path(), "write shared r" + r + " x 85").out, "0");
    }
    EXPECT_EQ(KeysIn(dir.path(), "shared", {"s0", "n1", "r1", "n2", "r2", "n3", "r3"}).size(), 7u);
    EXPECT_EQ(KeysIn(dir.path(), "mine", {"m0", "m1", "m2", "m3"}).size(), 4u);
  }
}

// In the same directory a change is killed at every write in turn: the
// other user's change to "shared", or root's to "mine". Every later writer
// goes on; a record one user may not put back (root's, of "mine") is kept
// for one who may, never dropped, and each killed change ends up wholly
// undone or wholly made.
TEST(ProcessesTest, Harden8_AChangeKilledInAStickyDirectoryIsPutBackByOneWhoMay) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to act as a second user";
  const StickyDirectory kShared = {"shared by all", 01777, 0666, 0, false};
  for (const bool root_killed : {false, true}) {
    bool finished = false;
    for (int n = 1; n <= 30 && !finished; ++n) {
      SCOPED_TRACE(std::string(root_killed ? "root's change to mine" : "the other's change to shared") +
                   " killed before write " + std::to_string(n));
      ktest::TempDir dir;
      ShareStickyDirectory(dir, kShared);
      ASSERT_FALSE(HasFatalFailure());
      const char* db = root_killed ? "mine" : "shared";
      std::string killed;
      if (root_killed) {
        killed = Helper(dir.path(), "write mine k x 85 " + std::to_string(n)).out;
      } else {
        killed = HelperAsAnotherUser(dir.path(), {"write", "shared", "k", "x", "85", std::to_string(n)});
        if (!killed.empty() && killed.back() == '\n') killed.pop_back();
      }
      finished = killed == "0";
      // The other user while root's record may still wait: its write is made
      // whole or refused, and the record stays.
      const std::string early = HelperAsAnotherUser(dir.path(), {"write", "shared", "e", "y", "85"});
      EXPECT_TRUE(early == "0\n" || (root_killed && early == "-1\n")) << early;
      EXPECT_EQ(Helper(dir.path(), "write mine a x 85").out, "0");
      EXPECT_EQ(Helper(dir.path(), "write shared b x 85").out, "0");
      EXPECT_EQ(HelperAsAnotherUser(dir.path(), {"write", "shared", "c", "y", "85"}), "0\n");
      EXPECT_FALSE(krecdb::RollbackRecordPending(dir.Join("rollback")));
      const auto shared = KeysIn(dir.path(), "shared", {"s0", "e", "b", "c", "k"});
      const auto mine = KeysIn(dir.path(), "mine", {"m0", "a", "k"});
      EXPECT_EQ(shared.count("e"), early == "0\n" ? 1u : 0u);
      EXPECT_TRUE(shared.count("s0") && shared.count("b") && shared.count("c"));
      EXPECT_TRUE(mine.count("m0") && mine.count("a"));
      const auto& changed = root_killed ? mine : shared;
      EXPECT_EQ(changed.count("k") ? changed.at("k") : 0u, finished ? 1u : 0u) << db;
    }
    EXPECT_TRUE(finished) << "never completed";
  }
}

// A few seconds of writers killed at random points while readers list;
// every write that returned is there at the end, in valid files.
TEST(ProcessesTest, Issue38_SoakOfKilledWritersAndListingReaders) {
  ktest::TempDir dir;
  const std::string returned = dir.Join("returned.txt");
  std::string all;
  std::mt19937 random(38);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  for (int seed = 0; std::chrono::steady_clock::now() < end; ++seed) {
    FILE* reader = ::popen((std::string(KRECDB_HELPER) + " " + dir.path() +
                            " list 20 2>/dev/null").c_str(),
                           "r");
    std::vector<FILE*> writers;
    for (int w = 0; w < 2; ++w) {
      const int n = 1 + int(random() % 120);
      writers.push_back(::popen((std::string(KRECDB_HELPER) + " " + dir.path() + " soak " +
                                 std::to_string(2 * seed + w) + " " + std::to_string(n) +
                                 " 2>/dev/null").c_str(),
                                "r"));
    }
    for (FILE* w : writers) {
      char buf[128];
      while (std::fgets(buf, sizeof buf, w) != nullptr) all += buf;
      ::pclose(w);
    }
    const int st = ::pclose(reader);
    ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "a reader failed";
  }
  if (FILE* f = std::fopen(returned.c_str(), "w")) {
    std::fputs(all.c_str(), f);
    std::fclose(f);
  }
  const HelperRun verify = Helper(dir.path(), "verify " + returned);
  EXPECT_EQ(verify.out.substr(0, 3), "ok ") << verify.out << " in " << dir.path();
  EXPECT_NE(all, "");
}

}  // namespace

// Issue perf-1: a reader keeps index bytes between searches, and a writer
// keeps them between its changes. Another process's write must never be
// hidden by them: neither a changed entry (an appended instance) nor a new
// key linked under a kept leaf, on a slot that is not opened again.
TEST(ProcessesTest, IssuePerf1_KeptIndexBytesNeverHideAnotherProcesssWrite) {
  using namespace krecdb;
  ktest::TempDir dir;
  EngineState() = DatabaseEngineState();
  DbDirectory(dir.path().c_str());
  DbSetFlush(0);
  const int bucket = DbKeyHash("k7");
  std::vector<std::string> in_bucket;
  for (int i = 0; i < 3000; ++i) {
    const std::string key = "k" + std::to_string(i);
    ASSERT_EQ(DbWriteRecord("db", key.c_str(), "v", 1, 'U', 1), 0);
  }
  // The bucket's entries end well before the file's last, partly filled, block.
  for (int i = 0, padded = 0; padded < 400; ++i) {
    const std::string key = "p" + std::to_string(i);
    if (DbKeyHash(key) == bucket) continue;
    ASSERT_EQ(DbWriteRecord("db", key.c_str(), "v", 1, 'U', 1), 0);
    ++padded;
  }
  std::vector<std::string> fresh;  // new keys of the same bucket
  for (int i = 0; fresh.size() < 4; ++i) {
    const std::string key = "n" + std::to_string(i);
    if (DbKeyHash(key) == bucket) fresh.push_back(key);
  }
  DatabaseSlot* slot = DbOpen("db", 1);
  ASSERT_NE(slot, nullptr);
  ASSERT_EQ(DbFindKey(slot, "k7"), 3);
  EXPECT_EQ(slot->instanceCount, 1u);
  for (const std::string& key : fresh) EXPECT_EQ(DbFindKey(slot, key.c_str()), 2) << key;

  EXPECT_EQ(Helper(dir.path(), "write db k7 w 1").out, "1");
  for (const std::string& key : fresh) {
    EXPECT_EQ(Helper(dir.path(), "write db " + key + " w 1").out, "0");
  }
  ASSERT_EQ(DbFindKey(slot, "k7"), 3);
  EXPECT_EQ(slot->instanceCount, 2u);
  for (const std::string& key : fresh) EXPECT_EQ(DbFindKey(slot, key.c_str()), 3) << key;

  // A writer between its own changes.
  EXPECT_EQ(DbWriteRecord("db", "k7", "z", 1, 'U', 1), 2);
  EXPECT_EQ(Helper(dir.path(), "write db k7 w 1").out, "3");
  EXPECT_EQ(DbWriteRecord("db", "k7", "z", 1, 'U', 1), 4);
  EXPECT_EQ(DbWriteRecord("db", fresh[0].c_str(), "z", 1, 'U', 1), 1);
  DbClose(nullptr);
  EngineState() = DatabaseEngineState();
}
