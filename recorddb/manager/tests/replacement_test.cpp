// Replacements killed half-way: an optimise's swap and a delete stopped at
// each of their steps, then the next kdbm run and the engine's openers.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/krecdb.h"
#include "kdbm_fixture.h"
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

TEST_F(ReplacementTest, Harden3_OnlyACopyNoLivingOptimiseGuardsIsCleanedAway) {
  ASSERT_EQ(krecdb::DbCreate("op000000"), 0);
  ASSERT_EQ(krecdb::DbCreate("op000001"), 0);
  ktest::WriteFile(Path("op000002.fti"), "FTI_DATA_FILE\n");  // killed while creating
  const int guard = GuardCopy("op000001");
  ASSERT_GE(guard, 0);
  EXPECT_EQ(List(), kBefore);
  EXPECT_EQ(Names(), (std::set<std::string>{"lockfile", "op000001.fdb", "op000001.fti",
                                            "orders.fdb", "orders.fti"}));
  ::close(guard);
  EXPECT_EQ(List(), kBefore);
  EXPECT_EQ(Names(), (std::set<std::string>{"lockfile", "orders.fdb", "orders.fti"}));
}

}  // namespace
}  // namespace kdbm::test
