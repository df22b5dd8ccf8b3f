// Live optimise and replacement in-process: passes, writes by other
// processes between passes, cancel, and the rename pair.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

#include "engine/db_reader.h"
#include "engine/krecdb.h"
#include "kdbm_fixture.h"
#include "kplatform/paths.h"

namespace kdbm::test {
namespace {

// Shared with the hooks below and reset by each fixture; tests compare g_passes + 1 with the
// expected number of passes, so the pass hook is expected to fire once fewer than the passes run.
int g_passes = 0;
int g_ticks = 0;
// Tick compares this with the count after incrementing it, so the count is at least 1 and the
// default 0 never cancels; 4 cancels on the fourth progress call.
int g_cancel_at = 0;
std::function<void()> g_on_tick;
std::function<void()> g_on_second_pass;

// The callback fires only when the counter goes from 0 to 1, which the tests treat as the gap
// between the first and second pass; the bool argument is ignored.
void CountPass(bool) {
  if (++g_passes == 1 && g_on_second_pass) g_on_second_pass();
}
// Counts each progress call, lets a test inject work at a chosen tick through g_on_tick, and
// returns true to ask for a cancel exactly on tick g_cancel_at.
bool Tick() {
  ++g_ticks;
  if (g_on_tick) g_on_tick();
  return g_ticks == g_cancel_at;
}

// engine_helper appending one instance, as another process.
void HelperWrite(const std::string& dir, const std::string& db, const std::string& key,
                 const std::string& data) {
  // The child runs the helper binary so the write comes from a separate process; if execl fails it
  // exits 127, which fails the exit-status assertion in the parent.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execl(KRECDB_HELPER, KRECDB_HELPER, dir.c_str(), "write", db.c_str(), key.c_str(),
            data.c_str(), "85", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Left default when the key is absent, so a record that was refused reads as found false with time
// and flags 0, which the transfer tests compare against.
struct KeyState {
  std::vector<std::string> data;
  unsigned char status = 0;
  uint32_t time = 0, flags = 0;
  bool found = false;
};

// A DbFindKey result of 3 is taken as "found"; the instance data is collected in the order
// ReadInstanceChain returns it, starting at dataHead.
KeyState Read(const std::string& db, const std::string& key) {
  KeyState k;
  krecdb::DatabaseSlot* slot = krecdb::DbOpen(db.c_str(), 1);
  if (slot != nullptr && krecdb::DbFindKey(slot, key.c_str()) == 3) {
    k.found = true;
    k.status = slot->status;
    k.time = slot->time;
    k.flags = slot->flags;
    std::vector<krecdb::Instance> chain;
    krecdb::ReadInstanceChain(*slot, slot->dataHead, slot->instanceCount, &chain);
    for (const auto& i : chain) k.data.push_back(i.data);
  }
  // Runs on every path, including when the open or the lookup failed.
  krecdb::DbClose(nullptr);
  return k;
}

class OptimiseTest : public ManagerTest {
 protected:
  // The globals outlive each test, so every fixture zeroes them and clears the callbacks before
  // installing the hooks.
  OptimiseTest() {
    g_passes = g_ticks = g_cancel_at = 0;
    g_on_tick = nullptr;
    g_on_second_pass = nullptr;
    SetPassHook(CountPass);
    SetProgressHook(Tick);
    Manager().settings.showMessages = true;
  }
  // Test lambdas capture by reference, so the callbacks are cleared here rather than left for a
  // later test to call.
  ~OptimiseTest() override {
    g_on_tick = nullptr;
    g_on_second_pass = nullptr;
  }

  // Any entry whose name merely starts with "op" or "db" counts as a leftover, the prefixes
  // TempDatabaseName uses.
  bool NoTemporaryFiles() const {
    std::vector<kplatform::DirEntry> entries;
    EXPECT_EQ(kplatform::ListDirectory(dir_.path(), &entries), 0);
    for (const auto& e : entries) {
      if (e.name.rfind("op", 0) == 0 || e.name.rfind("db", 0) == 0) return false;
    }
    return true;
  }
};

TEST_F(OptimiseTest, AQuietDatabaseTakesThreePassesAnEmptyOneTwo) {
  Write("q", "a", "(1)");
  Write("q", "b", "(2)");
  ASSERT_EQ(OptimiseDatabase("q"), 0);
  // With no writes between passes a populated database takes three passes and an empty one two.
  EXPECT_EQ(g_passes + 1, 3);
  // Only the length is compared: six characters, one newline plus a line per key.
  EXPECT_EQ(host_.pane.size(), std::string("\na\nb\n").size());
  EXPECT_TRUE(NoTemporaryFiles());
  EXPECT_EQ(host_.boxes.back(), "KDBM:\nOptimised q OK\n");

  // Reset so the empty database's count does not include the first run's.
  g_passes = 0;
  ASSERT_EQ(krecdb::DbCreate("empty"), 0);
  ASSERT_EQ(OptimiseDatabase("empty"), 0);
  EXPECT_EQ(g_passes + 1, 2);
}

TEST_F(OptimiseTest, AnInstanceAppendedDuringThePassArrivesInTheNext) {
  Write("live", "only", "(first)");
  g_on_tick = [&] {
    // The write lands during the first pass, so the key is listed again as "+only" and one more
    // pass than a quiet database is needed.
    if (g_ticks == 1) HelperWrite(dir_.path(), "live", "only", "(second)");
  };
  ASSERT_EQ(OptimiseDatabase("live"), 0);
  EXPECT_EQ(host_.pane, "\nonly\n+only\n");
  EXPECT_EQ(Read("live", "only").data, (std::vector<std::string>{"(first)", "(second)"}));
  EXPECT_EQ(g_passes + 1, 4);
}

TEST_F(OptimiseTest, KeysLeavingOrChangingBetweenPassesFollowInTheCopy) {
  Write("moving", "stays", "(s)");
  Write("moving", "removed", "(r)");
  Write("moving", "archived", "(a)", 'P');
  Write("moving", "relabelled", "(l)", 'P');
  // Between the first and the second pass.
  g_on_second_pass = [&] {
    ASSERT_EQ(krecdb::DbSetStatusLocked("moving", "removed", -1), 0);
    ASSERT_EQ(krecdb::DbSetStatusLocked("moving", "archived", 'D'), 0);
    ASSERT_EQ(krecdb::DbSetStatusLocked("moving", "relabelled", 'S'), 0);
  };
  ASSERT_EQ(OptimiseDatabase("moving"), 0);
  EXPECT_TRUE(Read("moving", "stays").found);
  // A key given status -1 or 'D' after being copied is absent from the result and reported as
  // "+DELETED"; a status change to 'S' is carried over.
  EXPECT_FALSE(Read("moving", "removed").found);
  EXPECT_FALSE(Read("moving", "archived").found);
  EXPECT_EQ(Read("moving", "relabelled").status, 'S');
  EXPECT_NE(host_.pane.find("\n+DELETED: removed"), std::string::npos) << host_.pane;
  EXPECT_NE(host_.pane.find("\n+DELETED: archived"), std::string::npos) << host_.pane;
}

TEST_F(OptimiseTest, Issue39_FlagAndTimeChangesDuringOptimiseReachTheCopy) {
  Write("flags", "k", "(1)");
  // Flag and time changes after the first pass must reach the copy even though the key's data is
  // unchanged.
  g_on_second_pass = [&] {
    ASSERT_EQ(krecdb::DbModifyFlags("flags", "k", 0, 0x55), 0);
    ASSERT_EQ(krecdb::DbSetTime("flags", "k", 123456), 0);
  };
  ASSERT_EQ(OptimiseDatabase("flags"), 0);
  const KeyState k = Read("flags", "k");
  EXPECT_EQ(k.flags, 0x55u);
  EXPECT_EQ(k.time, 123456u);
}

TEST_F(OptimiseTest, ACancelInAnyPassLeavesTheSourceUntouched) {
  Write("c", "a", "(1)");
  Write("c", "b", "(2)");
  Write("c", "gone", "(3)", 'D');
  const std::string index = ktest::ReadFile(Path("c.fdb")), data = ktest::ReadFile(Path("c.fti"));
  // Three entries a pass: the first, second and final pass.
  for (int at : {2, 4, 9}) {
    SCOPED_TRACE(at);
    // The tick count carries over between rows, so it is zeroed for the new cancel point to be
    // reached.
    g_ticks = 0;
    g_cancel_at = at;
    host_.boxes.clear();
    // A cancel returns -2, shows no box, leaves both source files byte-identical and removes the
    // copy.
    EXPECT_EQ(OptimiseDatabase("c"), -2);
    EXPECT_TRUE(host_.boxes.empty());
    EXPECT_EQ(ktest::ReadFile(Path("c.fdb")), index);
    EXPECT_EQ(ktest::ReadFile(Path("c.fti")), data);
    EXPECT_TRUE(NoTemporaryFiles());
    // The lock is free again for other writers.
    EXPECT_EQ(krecdb::EngineState().lockHeld, 0);
  }
}

TEST_F(OptimiseTest, RenamingMovesBothFilesOrNeither) {
  ktest::WriteFile(Path("a.fdb"), "index");
  ktest::WriteFile(Path("a.fti"), "data");
  ktest::WriteFile(Path("b.fti"), "in the way");
  // The pair is refused when either target name exists, here b.fti alone; nothing is moved and no
  // b.fdb appears.
  EXPECT_EQ(RenameDatabaseFiles(Path("a"), Path("b")), -1);
  EXPECT_EQ(ktest::ReadFile(Path("a.fdb")), "index");
  EXPECT_EQ(ktest::ReadFile(Path("a.fti")), "data");
  EXPECT_EQ(ktest::ReadFile(Path("b.fti")), "in the way");
  struct stat st {};
  EXPECT_NE(::stat(Path("b.fdb").c_str(), &st), 0);

  ASSERT_EQ(RenameDatabaseFiles(Path("a"), Path("c")), 0);
  EXPECT_EQ(ktest::ReadFile(Path("c.fdb")), "index");
  EXPECT_EQ(ktest::ReadFile(Path("c.fti")), "data");
}

TEST_F(OptimiseTest, TemporaryNamesSkipEitherFile) {
  ktest::WriteFile(Path("op000000.fti"), "");
  ktest::WriteFile(Path("op000001.fdb"), "");
  // A number is skipped if either file exists: 000000 has a .fti and 000001 a .fdb, so 000002 is
  // returned.
  EXPECT_EQ(TempDatabaseName(Path("op")), Path("op000002"));
  EXPECT_EQ(TempDatabaseName(Path("db")), Path("db000000"));
}

TEST_F(OptimiseTest, AProcessHoldingADeletedDatabaseSeesItReplaced) {
  Write("held", "k", "(1)");
  // A slot of this process still open on the old files.
  krecdb::DatabaseSlot* slot = krecdb::DbOpen("held", 1);
  ASSERT_NE(slot, nullptr);
  // The duplicated descriptor keeps the old index file reachable after the delete removes its
  // name.
  const int old_fd = ::dup(slot->indexFd);
  // Without this the delete would prompt for confirmation.
  Manager().settings.confirm = false;
  ASSERT_EQ(DeleteDatabase("held"), 0);
  EXPECT_TRUE(NoTemporaryFiles());
  char header[4] = {};
  ASSERT_EQ(::pread(old_fd, header, 4, 0), 4);
  ::close(old_fd);
  // Through the old descriptor the header still reads as before, while opening by name fails.
  EXPECT_EQ(std::string(header, 4), "DATO");
  EXPECT_EQ(krecdb::DbOpen("held", 1), nullptr);
}

class TransferTest : public ManagerTest {};

TEST_F(TransferTest, DataAndNamesEncodeOnlyWhatTheReaderWouldMisread) {
  EXPECT_EQ(EncodeTransferData(std::string("A\t\x01\xFF\n\r\"\f\b", 9)),
            "A\t\b01\b\?\?\n\r\"\b0<\b08");
  // In names the quote is escaped as "\b22", while \x01 and \xFF pass through unchanged.
  EXPECT_EQ(EncodeTransferName("a\"b\fc\bd\x01\xFF"), "a\b22b\b0<c\b08d\x01\xFF");
}

TEST_F(TransferTest, AdifCopiesAreClosedWhenBroken) {
  struct Row {
    const char* in;
    const char* out;
    bool repaired;
  };
  const Row rows[] = {
      {"(A \"x\")", "(A \"x\")", false},
      {"(A (B", "(A (B))", true},
      {"(A \"open", "(A \"open\")", true},
      {"(\"(\" \f\b)", "(\"(\" \b0<\b08)", false},
      {"x)", "x)", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.in);
    // Starts as the opposite of the expected value, so the test shows that RepairAdifCopy wrote
    // the flag.
    bool repaired = !row.repaired;
    EXPECT_EQ(RepairAdifCopy(row.in, &repaired), row.out);
    EXPECT_EQ(repaired, row.repaired);
  }
}

TEST_F(TransferTest, UnarchiveAsksWhenKeysAlreadyExist) {
  struct Row {
    std::vector<bool> answers;
    int result;
    size_t instances;
  };
  // The first answer accepts the unarchive; the second answers the existing-keys question, where
  // No returns -2 and leaves the single original instance.
  const Row rows[] = {{{true, true}, 0, 2}, {{true, false}, -2, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.result);
    ASSERT_EQ(krecdb::DbCreate("u"), 0);
    Write("u", "k", "(1)", 'P');
    ktest::WriteFile(Path("u.acv"), XptRecord("u", "k", 'P', "9", "4", 'U', "(0)"));
    host_.boxes.clear();
    host_.answers = row.answers;
    EXPECT_EQ(UnarchiveDatabase("u", ""), row.result);
    ASSERT_GE(host_.boxes.size(), 2u);
    EXPECT_EQ(host_.boxes[0], "KDBM:OK to unarchive u ? ");
    EXPECT_EQ(host_.boxes[1],
              "KDBM:Keys already exist for 1 records, are you sure you wish to continue ? ");
    EXPECT_EQ(Read("u", "k").data.size(), row.instances);
    Manager().settings.confirm = true;
  }
}

TEST_F(TransferTest, ReconstituteCountsBadRecordsAndGoesOn) {
  ktest::WriteFile(Path("r.xpt"),
                   "\fjunk\f" + XptRecord("r", "good", 'U', "1", "0", 'T', "ok") +
                       XptRecord("r", "bad", 'U', "1", "0", 'U', "(unbalanced") +
                       XptRecord("r", "plain", 'U', "1", "0", 'T', "old form"));
  Manager().settings.confirm = false;
  GlobalLock lock;
  // The junk record and the unbalanced one are each counted as an error, reading continues, and
  // the two valid records load.
  EXPECT_EQ(ReadTransferFile("r", 0), 2);
  EXPECT_EQ(host_.boxes[0], "Warning:\nIllegal board name syntax - missing \"");
  EXPECT_EQ(host_.boxes[1],
            "Warning:\nError writing to database r for key bad : Unbalanced ()'s in ADIF record\n");
  EXPECT_EQ(host_.boxes.back(), "KDBM:\n\n2 errors detected\n");
  EXPECT_EQ(Read("r", "good").data, std::vector<std::string>{"ok"});
  EXPECT_EQ(Read("r", "plain").data, std::vector<std::string>{"old form"});
}

TEST_F(TransferTest, Harden3_TimesAndFlagsOutsideTheirFieldsAreRefusedWithTheirLine) {
  struct Row {
    const char* time;
    const char* flags;
    bool loaded;
    uint32_t want_time, want_flags;
  };
  // Accepted examples: time -2147483648 is stored as 0x80000000 and flags -1 as 0xFFFFFFFF. Values
  // like 4294967296 and -2147483649, and non-numeric text, are refused.
  const Row rows[] = {
      {"-2147483648", "4294967295", true, 0x80000000u, 0xFFFFFFFFu},
      {"2147483647", "-1", true, 0x7FFFFFFFu, 0xFFFFFFFFu},
      {"4294967296", "0", false, 0, 0},
      {"0", "-2147483649", false, 0, 0},
      {"99999999999", "0", false, 0, 0},
      {"12abc", "0", false, 0, 0},
  };
  std::string file;
  for (size_t i = 0; i < std::size(rows); ++i) {
    // One record a line; a line feed in the data moves the next one on too.
    file += XptRecord("w", "k" + std::to_string(i), 'U', rows[i].time, rows[i].flags, 'T',
                      i == 0 ? "two\nlines" : "x") +
            "\n";
  }
  ktest::WriteFile(Path("w.xpt"), file);
  Manager().settings.confirm = false;
  {
    GlobalLock lock;
    // The return value counts the four refused records.
    EXPECT_EQ(ReadTransferFile("w", 0), 4);
  }
  std::vector<std::string> warnings;
  for (const std::string& box : host_.boxes) {
    if (box.rfind("Warning:", 0) == 0) warnings.push_back(box);
  }
  EXPECT_EQ(warnings,
            (std::vector<std::string>{
                "Warning:\nTime \"4294967296\" or flags \"0\" out of range for w[k2] at line 4"
                " - not loaded\n",
                "Warning:\nTime \"0\" or flags \"-2147483649\" out of range for w[k3] at line 5"
                " - not loaded\n",
                "Warning:\nTime \"99999999999\" or flags \"0\" out of range for w[k4] at line 6"
                " - not loaded\n",
                "Warning:\nTime \"12abc\" or flags \"0\" out of range for w[k5] at line 7"
                " - not loaded\n",
            }));
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(i);
    const KeyState k = Read("w", "k" + std::to_string(i));
    EXPECT_EQ(k.found, rows[i].loaded);
    EXPECT_EQ(k.time, rows[i].want_time);
    EXPECT_EQ(k.flags, rows[i].want_flags);
  }
}

// Fields that older files hold and that fit: blanks around the number,
// leading zeros, an empty field. They load as they always did; text that
// is no number still is refused with its line.
TEST_F(TransferTest, Harden5_FieldsOlderFilesHoldLoadAsBefore) {
  struct Row {
    const char* time;
    const char* flags;
    bool loaded;
    uint32_t want_time, want_flags;
  };
  // Blanks around the number, leading zeros, an empty or blank field, and a sign are accepted; a
  // lone sign, letters, an inner blank, a hex prefix or a sign split from its digits are refused.
  const Row rows[] = {
      {"", "", true, 0, 0},
      {" 5", "5 ", true, 5, 5},
      {"00000000001", "000000000000000000004294967295", true, 1, 0xFFFFFFFFu},
      {"\t-7\t", "+8", true, uint32_t(-7), 8},
      {"  ", "-0", true, 0, 0},
      {"-", "0", false, 0, 0},
      {"abc", "0", false, 0, 0},
      {"0", "5 5", false, 0, 0},
      {"0", "0x10", false, 0, 0},
      {"0", "- 5", false, 0, 0},
  };
  std::string file;
  for (size_t i = 0; i < std::size(rows); ++i) {
    file += XptRecord("w", "k" + std::to_string(i), 'U', rows[i].time, rows[i].flags, 'T', "x") +
            "\n";
  }
  ktest::WriteFile(Path("w.xpt"), file);
  Manager().settings.confirm = false;
  {
    GlobalLock lock;
    EXPECT_EQ(ReadTransferFile("w", 0), 5);
  }
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(std::string(rows[i].time) + "|" + rows[i].flags);
    const KeyState k = Read("w", "k" + std::to_string(i));
    EXPECT_EQ(k.found, rows[i].loaded);
    EXPECT_EQ(k.time, rows[i].want_time);
    EXPECT_EQ(k.flags, rows[i].want_flags);
    // Each record here is one line, so key i is reported at line i + 1; only refused records may
    // be warned about.
    const std::string line = "w[k" + std::to_string(i) + "] at line " + std::to_string(i + 1);
    const bool warned = std::any_of(host_.boxes.begin(), host_.boxes.end(), [&](const std::string& b) {
      return b.find(line) != std::string::npos;
    });
    EXPECT_EQ(warned, !rows[i].loaded);
  }
}

TEST_F(TransferTest, Harden3_ARecordGoesToTheDatabaseItNamesOnlyOnceThatOneIsAccepted) {
  ktest::WriteFile(Path("r.xpt"), XptRecord("r", "mine", 'U', "1", "0", 'T', "a") +
                                      XptRecord("stock", "other", 'U', "1", "0", 'T', "b"));
  // Yes recreates r; No for stock keeps its record from being written and leaves no stock database
  // behind.
  host_.answers = {true, false};
  {
    GlobalLock lock;
    EXPECT_EQ(ReadTransferFile("r", 0), 0);
  }
  EXPECT_EQ(host_.boxes, (std::vector<std::string>{"KDBM:OK to recreate r ? ",
                                                   "KDBM:OK to recreate stock ? "}));
  EXPECT_TRUE(Read("r", "mine").found);
  EXPECT_EQ(krecdb::DbFileExists("stock", 'E'), -1);
}

TEST_F(TransferTest, ARecordWithoutStampReadsWithTimeAndFlagsZero) {
  // A record with no time or flags fields loads with both at 0, and its status byte 'P' is kept.
  ktest::WriteFile(Path("s.xpt"), "\f\"s\"\"k\"PTdata\f");
  Manager().settings.confirm = false;
  GlobalLock lock;
  ASSERT_EQ(ReadTransferFile("s", 0), 0);
  const KeyState k = Read("s", "k");
  EXPECT_EQ(k.data, std::vector<std::string>{"data"});
  EXPECT_EQ(k.status, 'P');
  EXPECT_EQ(k.time, 0u);
  EXPECT_EQ(k.flags, 0u);
}

}  // namespace
}  // namespace kdbm::test
