// Replacements killed half-way: an optimise's swap and a delete stopped at
// each of their steps, then the next kdbm run and the engine's openers.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "engine/krecdb.h"
#include "kdbm_fixture.h"
#include "kdbm_records.h"
#include "kplatform/paths.h"

namespace kdbm::test {
namespace {

constexpr const char* kBefore =
    "\nLISTING FOR DATABASE orders"
    "\nk3          [1] P"
    "\nk2          [1] D"
    "\nk1          [2] U"
    "\n\nTOTAL 3 RECORD(S)\n\n";
constexpr const char* kOptimised =
    "\nLISTING FOR DATABASE orders"
    "\nk3          [1] P"
    "\nk1          [2] U"
    "\n\nTOTAL 2 RECORD(S)\n\n";

class ReplacementTest : public ManagerTest {
 protected:
  ReplacementTest() {
    Manager().settings.confirm = false;
    Write("orders", "k1", "(1)");
    Write("orders", "k1", "(2)");
    Write("orders", "k2", "(gone)", 'D');
    Write("orders", "k3", "(3)", 'P');
  }

  // Runs `operation` in a child that kills itself before replacement step
  // `n`. True when it was killed, false when it ran to its end.
  bool RunKilledAt(int n, int (*operation)(const std::string&)) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      // A lock file descriptor of its own: a lock taken on the parent's
      // would outlive the kill.
      const std::string directory = krecdb::DbDirectory(nullptr);
      krecdb::DbDirectory(directory.c_str());
      KillBeforeReplacementStepForTesting(n);
      ::_exit(operation("orders") == 0 ? 0 : 3);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return true;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return false;
  }

  // The listing of "orders" by a kdbm run, CRs dropped.
  std::string List(const std::string& switch_text = "-l") {
    const RunResult r = RunKdbm(dir_.path(), {"-b", "-plist.log", switch_text, "orders"});
    std::string log = ktest::ReadFile(Path("list.log"));
    log.erase(std::remove(log.begin(), log.end(), '\r'), log.end());
    return r.status == 0 ? log : "failed: " + r.err;
  }

  // The directory's files apart from the logs and the engine's rollback
  // file, which stays between changes.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    std::vector<kplatform::DirEntry> entries;
    EXPECT_EQ(kplatform::ListDirectory(dir_.path(), &entries), 0);
    for (const auto& e : entries) {
      if (e.name[0] != '.' && e.name != "list.log" && e.name != "logfile" &&
          e.name != "rollback") {
        names.insert(e.name);
      }
    }
    return names;
  }
};

TEST_F(ReplacementTest, Harden3_AnOptimiseKilledAtAnyStepOfItsSwapLosesNothing) {
  const std::set<std::string> whole = {"lockfile", "orders.fdb", "orders.fti"};
  int n = 1;
  for (; RunKilledAt(n, OptimiseDatabase); ++n) {
    SCOPED_TRACE("killed before step " + std::to_string(n));
    // Another program opening the database meanwhile, as a writer would:
    // it may be refused, but never gets a new empty database.
    krecdb::DbOpen("orders", 2);
    krecdb::DbClose(nullptr);
    // The next kdbm finishes or undoes the swap and drops the copy.
    const std::string listing = List();
    EXPECT_TRUE(listing == kBefore || listing == kOptimised) << listing;
    EXPECT_EQ(Names(), whole);
    // Create finds the database whole: asked, answered No, nothing changed.
    const std::string index = ktest::ReadFile(Path("orders.fdb"));
    const RunResult create = RunKdbm(dir_.path(), {"-c", "orders"});
    EXPECT_EQ(create.err, "KDBM:  Database orders exists OK to replace ? \n");
    EXPECT_EQ(ktest::ReadFile(Path("orders.fdb")), index);
    EXPECT_EQ(List("-L").find("TOTAL 0"), std::string::npos);
  }
  // Intent record, copy header, four renames, old header, new header, two
  // deletions, the record deleted.
  EXPECT_EQ(n, 12);
  EXPECT_EQ(List(), kOptimised);
}

TEST_F(ReplacementTest, Harden3_ADeleteKilledAtAnyStepIsUndoneOrFinished) {
  int n = 1;
  for (; RunKilledAt(n, DeleteDatabase); ++n) {
    SCOPED_TRACE("killed before step " + std::to_string(n));
    const std::string listing = List();
    EXPECT_TRUE(listing == kBefore || listing == "failed: ") << listing;
    const std::set<std::string> names = Names();
    EXPECT_TRUE(names == std::set<std::string>({"lockfile", "orders.fdb", "orders.fti"}) ||
                names == std::set<std::string>({"lockfile"}))
        << *names.rbegin();
    if (names.size() == 1) {
      Write("orders", "k1", "(1)");
      Write("orders", "k1", "(2)");
      Write("orders", "k2", "(gone)", 'D');
      Write("orders", "k3", "(3)", 'P');
    }
  }
  // Intent record, two renames, the header, two deletions, the record.
  EXPECT_EQ(n, 8);
}

TEST_F(ReplacementTest, Harden3_CreateRefusesWhileOnlyOneFileOfTheDatabaseExists) {
  const std::string index = ktest::ReadFile(Path("orders.fdb"));
  const std::string data = ktest::ReadFile(Path("orders.fti"));
  struct Row {
    const char* kept;
    const char* moved;
  };
  // Without an intent record there is nothing to recover: only refusing
  // keeps the data.
  const Row rows[] = {{"orders.fti", "orders.fdb"}, {"orders.fdb", "orders.fti"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kept);
    ASSERT_EQ(::rename(Path(row.moved).c_str(), Path("db000000").c_str()), 0);
    host_.boxes.clear();
    EXPECT_EQ(MakeDatabase("orders"), -1);
    EXPECT_EQ(host_.boxes,
              std::vector<std::string>{"Error:\nDatabase orders has only one of its files - not created\n"});
    EXPECT_EQ(RunKdbm(dir_.path(), {"-b", "-c", "orders"}).status, 1);
    ASSERT_EQ(::rename(Path("db000000").c_str(), Path(row.moved).c_str()), 0);
    EXPECT_EQ(ktest::ReadFile(Path("orders.fdb")), index);
    EXPECT_EQ(ktest::ReadFile(Path("orders.fti")), data);
  }
}

// Issue harden-3 asked for abandoned optimise copies to be cleaned away;
// harden-5 for nothing but a copy kdbm recorded making to be: a database
// merely named like one is someone's.
TEST_F(ReplacementTest, Harden5_OnlyARecordedCopyNoLivingOptimiseGuardsIsCleanedAway) {
  ASSERT_EQ(krecdb::DbCreate("op000000"), 0);  // left by a dead optimise
  ASSERT_EQ(krecdb::DbCreate("op000001"), 0);  // a living optimise's
  ASSERT_EQ(krecdb::DbCreate("op000003"), 0);  // made again by someone since
  {
    GlobalLock lock;
    for (const char* copy : {"op000000", "op000001", "op000003"}) ASSERT_TRUE(RecordCopy(copy));
  }
  ASSERT_EQ(::unlink(Path("op000003.fdb").c_str()), 0);
  ASSERT_EQ(::unlink(Path("op000003.fti").c_str()), 0);
  Write("op000003", "k", "(theirs)");
  Write("op000004", "k", "(a database named like a copy)");
  ktest::WriteFile(Path("op000002.fti"), "FTI_DATA_FILE\n");  // nobody recorded it
  const int guard = GuardCopy("op000001");
  ASSERT_GE(guard, 0);
  EXPECT_EQ(List(), kBefore);
  const std::set<std::string> others = {"lockfile",     "op000002.fti", "op000003.fdb",
                                        "op000003.fti", "op000004.fdb", "op000004.fti",
                                        "orders.fdb",   "orders.fti"};
  std::set<std::string> want = others;
  want.insert({"op000001.fdb", "op000001.fti", "optimising"});
  EXPECT_EQ(Names(), want);
  ::close(guard);
  EXPECT_EQ(List(), kBefore);
  EXPECT_EQ(Names(), others);
  for (const char* kept : {"op000003", "op000004"}) {
    SCOPED_TRACE(kept);
    krecdb::DatabaseSlot* slot = krecdb::DbOpen(kept, 1);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(krecdb::DbFindKey(slot, "k"), 3);
    krecdb::DbClose(nullptr);
  }
}

// A user's database named "op" and six digits, as kmorv's BUILD writes it,
// through every kdbm command: on another database, and on itself.
TEST_F(ReplacementTest, Harden5_ADatabaseNamedLikeACopySurvivesEveryCommand) {
  Write("op000042", "shift1", "(BUILD \"=\" 85)");
  const std::vector<std::vector<std::string>> commands = {
      {"-l", "orders"}, {"-L", "orders"}, {"-s"},  {"-x", "orders"}, {"-r", "orders"},
      {"-aP", "orders"}, {"-u", "orders"}, {"-m", "orders"}, {"-o", "orders"},
      {"-E", "orders", "k1"}, {"-c", "orders"}, {"-d", "orders"},
      {"-l", "op000042"}, {"-x", "op000042"}, {"-m", "op000042"}, {"-o", "op000042"}};
  for (const auto& command : commands) {
    SCOPED_TRACE(command[0] + " " + (command.size() > 1 ? command[1] : ""));
    std::vector<std::string> args = {"-b"};
    args.insert(args.end(), command.begin(), command.end());
    RunKdbm(dir_.path(), args);
    krecdb::DatabaseSlot* slot = krecdb::DbOpen("op000042", 1);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(krecdb::DbFindKey(slot, "shift1"), 3);
    krecdb::DbClose(nullptr);
  }
}

// Intent records kdbm did not write, or whose files are not where a
// replacement leaves them: a read-only list after each changes no file.
TEST_F(ReplacementTest, Harden5_AStrayIntentRecordChangesNothing) {
  Write("jobs", "j1", "(j)");
  Write("units", "u1", "(u)");
  Write("db000000", "d1", "(a database named like an old one)");
  Write("op000000", "o1", "(a database named like a copy)");
  const auto id = [this](const char* file) { return IdText(IdOf(Path(file))); };
  const std::string units = id("units.fdb") + " " + id("units.fti");
  const std::string jobs = id("jobs.fdb") + " " + id("jobs.fti");
  const std::string old_db = id("db000000.fdb") + " " + id("db000000.fti");
  const std::vector<std::string> records = {
      "KDBM REPLACEMENT\njobs\n\nunits\n",
      "KDBM REPLACEMENT\nunits\njobs\nnosuch\n",
      "KDBM REPLACEMENT\nlockfile\nreplacing\nunits\n",
      "KDBM REPLACEMENT\nunits\nop000000\ndb000001\n1:2:0 3:4:0 5:6:0 7:8:0\n",
      // The right form, the files of other databases where the copy's go.
      "KDBM REPLACEMENT\nunits\nop000000\ndb000001\n" + units + " " + jobs + "\n",
      // A removal of units, as if kdbm were killed before its first rename:
      // settled by dropping the record alone.
      "KDBM REPLACEMENT\nunits\n\ndb000000\n" + units + " - -\n",
      // A swap whose copy would be another database's files.
      "KDBM REPLACEMENT\nunits\nop000000\ndb000001\n" + units + " " + old_db + "\n",
      "KDBM REPLACEMENT\n",
      "",
  };
  // Every file but the record itself.
  const auto snapshot = [this] {
    std::map<std::string, std::string> files;
    for (const std::string& name : Names()) {
      if (name != "replacing") files[name] = ktest::ReadFile(Path(name));
    }
    return files;
  };
  for (const std::string& record : records) {
    SCOPED_TRACE(record);
    ktest::WriteFile(Path("replacing"), record);
    const auto before = snapshot();
    host_.boxes.clear();
    RecoverInterruptedWork();
    EXPECT_EQ(snapshot(), before);
    const bool settled = ::access(Path("replacing").c_str(), F_OK) != 0;
    EXPECT_EQ(host_.boxes.empty(), settled) << "a refused record is said so";
    RunKdbm(dir_.path(), {"-b", "-n.", "-l", "jobs"});
    EXPECT_EQ(snapshot(), before);
    ::unlink(Path("replacing").c_str());
  }
  // Random records over the names of the directory.
  std::mt19937 random(82);
  const std::vector<std::string> words = {"jobs", "units", "lockfile", "replacing", "db000000",
                                          "op000000", "db000001", "", "orders", units, jobs,
                                          "- -", "KDBM REPLACEMENT"};
  for (int i = 0; i < 300; ++i) {
    std::string record = random() % 4 ? "KDBM REPLACEMENT\n" : "";
    for (int lines = int(random() % 6); lines > 0; --lines) {
      record += words[random() % words.size()];
      if (random() % 3 == 0) record += " " + words[random() % words.size()];
      record += "\n";
    }
    SCOPED_TRACE(record);
    ktest::WriteFile(Path("replacing"), record);
    const auto before = snapshot();
    RecoverInterruptedWork();
    ASSERT_EQ(snapshot(), before);
    ::unlink(Path("replacing").c_str());
  }
}

// What a kdbm killed while it wrote one of its records leaves: a temporary
// file holding the beginning of that record. Only such files go.
TEST_F(ReplacementTest, Harden5_TheTemporaryCopyOfARecordIsRemovedByTheNextRun) {
  const struct {
    const char* name;
    const char* text;
    bool removed;
  } rows[] = {
      {".replacing.tmp.0123456789abcdef", "", true},
      {".replacing.tmp.fedcba9876543210", "KDBM REPLACEMENT\norders\nop000001\n", true},
      {".optimising.tmp.00000000000000aa", "KDBM OPTIM", true},
      {".replacing.tmp.0123456789abcdee", "a file of the user's", false},
      {".replacing.tmp.0123456789ABCDEF", "", false},
      {".replacing.tmp.0123456789abcdef0", "", false},
      {".replacing.tmp.", "", false},
  };
  for (const auto& row : rows) ktest::WriteFile(Path(row.name), row.text);
  EXPECT_EQ(List(), kBefore);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(::access(Path(row.name).c_str(), F_OK) != 0, row.removed);
  }
}

// A swap stopped half-way in a directory this user may not change: kdbm
// says so instead of only failing to find the database.
TEST_F(ReplacementTest, Harden5_AHalfDoneSwapThatCannotBeFinishedHereIsSaidSo) {
  ASSERT_TRUE(RunKilledAt(5, OptimiseDatabase));
  const bool root = ::geteuid() == 0;
  ASSERT_EQ(::chmod(dir_.path().c_str(), root ? 0755 : 0555), 0);
  if (!root) {
    ASSERT_EQ(::chmod(Path("lockfile").c_str(), 0444), 0);
  }
  const RunResult r = RunKdbm(dir_.path(), {"-n.", "-l", "orders"}, {}, root ? kNobody : -1);
  ::chmod(dir_.path().c_str(), 0700);
  ::chmod(Path("lockfile").c_str(), 0644);
  EXPECT_NE(r.err.find("The unfinished replacement of orders cannot be finished here"),
            std::string::npos)
      << r.err;
  // The next kdbm that may finishes it.
  EXPECT_TRUE(List() == kBefore || List() == kOptimised);
}

}  // namespace
}  // namespace kdbm::test
