// Replacements killed half-way: an optimise's swap and a delete stopped at
// each of their steps, then the next kdbm run and the engine's openers.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>

#include "engine/db_format.h"
#include "engine/db_io.h"
#include "engine/krecdb.h"
#include "kdbm_fixture.h"
#include "kdbm_records.h"
#include "kplatform/paths.h"
#include "kplatform/textfile.h"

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

// The directory's files kept through hard links, so that Restore puts back
// the very files (records name files by identity) with the bytes they held.
class Snapshot {
 public:
  explicit Snapshot(std::string dir) : dir_(std::move(dir)), keep_(dir_ + "/.snapshot") {
    ::mkdir(keep_.c_str(), 0700);
    for (const std::string& name : Files()) {
      EXPECT_EQ(::link((dir_ + "/" + name).c_str(), (keep_ + "/" + name).c_str()), 0) << name;
      bytes_[name] = ktest::ReadFile(dir_ + "/" + name);
    }
  }
  ~Snapshot() { std::filesystem::remove_all(keep_); }

  // The files that are not as they were (another file, other bytes, gone
  // or new), `except` left out.
  std::set<std::string> Changed(const std::string& except) const {
    std::set<std::string> changed;
    for (const std::string& name : Files()) {
      if (bytes_.count(name) == 0) changed.insert(name);
    }
    for (const auto& [name, bytes] : bytes_) {
      const std::string path = dir_ + "/" + name;
      if (!(IdOf(path) == IdOf(keep_ + "/" + name)) || ktest::ReadFile(path) != bytes) {
        changed.insert(name);
      }
    }
    changed.erase(except);
    return changed;
  }

  void Restore() const {
    for (const std::string& name : Files()) {
      if (bytes_.count(name) == 0) ::unlink((dir_ + "/" + name).c_str());
    }
    for (const auto& [name, bytes] : bytes_) {
      const std::string path = dir_ + "/" + name, kept = keep_ + "/" + name;
      if (!(IdOf(path) == IdOf(kept))) {
        ::unlink(path.c_str());
        ASSERT_EQ(::link(kept.c_str(), path.c_str()), 0) << name;
      }
      if (ktest::ReadFile(path) != bytes) ktest::WriteFile(path, bytes);
    }
  }

 private:
  // The regular files of the directory, hidden ones left out.
  std::vector<std::string> Files() const {
    std::vector<kplatform::DirEntry> entries;
    EXPECT_EQ(kplatform::ListDirectory(dir_, &entries), 0);
    std::vector<std::string> names;
    for (const auto& e : entries) {
      if (e.name[0] != '.' && IdOf(dir_ + "/" + e.name).present()) names.push_back(e.name);
    }
    return names;
  }

  std::string dir_, keep_;
  std::map<std::string, std::string> bytes_;
};

// How many of `files` are anywhere in `dir`, under whatever name.
int Present(const std::string& dir, const std::vector<FileId>& files) {
  std::vector<kplatform::DirEntry> entries;
  EXPECT_EQ(kplatform::ListDirectory(dir, &entries), 0);
  int n = 0;
  for (const FileId& file : files) {
    n += std::any_of(entries.begin(), entries.end(),
                     [&](const auto& e) { return IdOf(dir + "/" + e.name) == file; });
  }
  return n;
}

// Writes a record file anew. Not over the old one: truncating a file with
// unwritten data makes ext4 write it out first, a wait per case.
void PutRecord(const std::string& path, const std::string& text) {
  ::unlink(path.c_str());
  ktest::WriteFile(path, text);
}

struct Damage {
  std::string why;
  std::string text;
};

// `record` cut at every length and with each one of its bits flipped.
std::vector<Damage> EveryCutAndFlip(const std::string& record) {
  std::vector<Damage> out;
  for (size_t n = 0; n < record.size(); ++n) {
    out.push_back({"cut to " + std::to_string(n), record.substr(0, n)});
  }
  for (size_t bit = 0; bit < record.size() * 8; ++bit) {
    std::string text = record;
    text[bit / 8] = char(text[bit / 8] ^ (1 << (bit % 8)));
    out.push_back({"bit " + std::to_string(bit) + " flipped", text});
  }
  return out;
}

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
    return RunKilled([n] { KillBeforeReplacementStepForTesting(n); }, operation);
  }

  // The same with the kill seam `arm` sets in the child.
  bool RunKilled(const std::function<void()>& arm, int (*operation)(const std::string&)) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      // A lock file descriptor of its own: a lock taken on the parent's
      // would outlive the kill.
      const std::string directory = krecdb::DbDirectory(nullptr);
      krecdb::DbDirectory(directory.c_str());
      arm();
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

  // The listing of "orders" in this process, as the next kdbm run sees it.
  std::string Listing() {
    host_.pane.clear();
    ListDatabase("orders", false);
    krecdb::DbClose(nullptr);
    return host_.pane;
  }

  // A file's identity and bytes, to show it untouched.
  std::pair<std::string, std::string> State(const std::string& name) const {
    return {IdText(IdOf(Path(name))), ktest::ReadFile(Path(name))};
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
  // Its files readable by all, as this user may read but not change them,
  // whatever the umask the suite runs under.
  const mode_t umask_before = ::umask(022);
  const bool killed = RunKilledAt(5, OptimiseDatabase);
  ::umask(umask_before);
  ASSERT_TRUE(killed);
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

// A replacement record cut at any length or with any one bit flipped, in
// the states a killed swap or delete leaves: recovery removes each pair of
// files whole or leaves it as it was, never touches a user's database, and
// the genuine record still settles what a refused one left.
TEST_F(ReplacementTest, Harden8_ADamagedReplacementRecordNeverSplitsAPair) {
  Write("units", "u1", "(u)");
  const struct Row {
    const char* why;
    int (*operation)(const std::string&);
    int step;
  } rows[] = {
      {"swap, the source's index renamed away", OptimiseDatabase, 4},
      {"swap done, the old pair left", OptimiseDatabase, 9},
      {"swap done, the old index deleted", OptimiseDatabase, 10},
      {"delete, both files renamed", DeleteDatabase, 4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const std::vector<FileId> source = {IdOf(Path("orders.fdb")), IdOf(Path("orders.fti"))};
    const std::vector<FileId> units = {IdOf(Path("units.fdb")), IdOf(Path("units.fti"))};
    const auto units_files = std::make_pair(State("units.fdb"), State("units.fti"));
    ASSERT_TRUE(RunKilledAt(row.step, row.operation));
    // The copy: every database file here that is neither the source's nor units'.
    std::vector<FileId> copy;
    for (const std::string& name : Names()) {
      const FileId id = IdOf(Path(name));
      if ((name.ends_with(".fdb") || name.ends_with(".fti")) && Present(dir_.path(), {id}) &&
          std::find(source.begin(), source.end(), id) == source.end() &&
          std::find(units.begin(), units.end(), id) == units.end()) {
        copy.push_back(id);
      }
    }
    const std::string genuine = ktest::ReadFile(Path("replacing"));
    const int source_before = Present(dir_.path(), source);
    const int copy_before = Present(dir_.path(), copy);
    const Snapshot snapshot(dir_.path());
    for (const Damage& damage : EveryCutAndFlip(genuine)) {
      SCOPED_TRACE(damage.why);
      PutRecord(Path("replacing"), damage.text);
      RecoverInterruptedWork();
      // A record left in place changed nothing, so the genuine one can still
      // settle what it records.
      if (::access(Path("replacing").c_str(), F_OK) == 0) {
        ASSERT_EQ(snapshot.Changed("replacing"), std::set<std::string>());
        continue;
      }
      // One acted on settled it, each pair removed whole or left.
      const int source_after = Present(dir_.path(), source);
      const int copy_after = Present(dir_.path(), copy);
      ASSERT_TRUE(source_after == source_before || source_after == 0) << source_after;
      ASSERT_TRUE(copy_after == copy_before || copy_after == 0) << copy_after;
      ASSERT_EQ(std::make_pair(State("units.fdb"), State("units.fti")), units_files);
      const std::string listing = Listing();
      ASSERT_TRUE(listing == kBefore || listing == kOptimised ||
                  (row.operation == DeleteDatabase && listing.empty()))
          << listing;
      snapshot.Restore();
    }
    snapshot.Restore();
    ktest::WriteFile(Path("replacing"), genuine);
    RecoverInterruptedWork();
    const std::string listing = Listing();
    EXPECT_TRUE(listing == kBefore || listing == kOptimised ||
                (row.operation == DeleteDatabase && listing.empty()))
        << listing;
    if (listing.empty()) {
      Write("orders", "k1", "(1)");
      Write("orders", "k1", "(2)");
      Write("orders", "k2", "(gone)", 'D');
      Write("orders", "k3", "(3)", 'P');
    }
  }
}

// The record of optimise copies cut at any length or with any one bit
// flipped: a dead optimise's copy is removed whole or kept whole, a living
// one's and the user's databases (one named like a copy) are kept, and the
// genuine record then removes the dead one's copy.
TEST_F(ReplacementTest, Harden8_ADamagedCopiesRecordNeverSplitsAPair) {
  ASSERT_EQ(krecdb::DbCreate("op000000"), 0);  // left by a dead optimise
  ASSERT_EQ(krecdb::DbCreate("op000001"), 0);  // a living optimise's
  {
    GlobalLock lock;
    ASSERT_TRUE(RecordCopy("op000000"));
    ASSERT_TRUE(RecordCopy("op000001"));
  }
  Write("op000000", "k", "(copied)");
  Write("op000004", "k", "(a database named like a copy)");
  const int guard = GuardCopy("op000001");
  ASSERT_GE(guard, 0);
  const std::vector<FileId> dead = {IdOf(Path("op000000.fdb")), IdOf(Path("op000000.fti"))};
  const std::vector<FileId> living = {IdOf(Path("op000001.fdb")), IdOf(Path("op000001.fti"))};
  std::map<std::string, std::pair<std::string, std::string>> users;
  for (const char* name : {"op000004.fdb", "op000004.fti", "orders.fdb", "orders.fti"}) {
    users[name] = State(name);
  }
  const auto users_now = [&] {
    std::map<std::string, std::pair<std::string, std::string>> now;
    for (const auto& [name, state] : users) now[name] = State(name);
    return now;
  };
  const std::string genuine = ktest::ReadFile(Path("optimising"));
  const Snapshot snapshot(dir_.path());
  for (const Damage& damage : EveryCutAndFlip(genuine)) {
    SCOPED_TRACE(damage.why);
    PutRecord(Path("optimising"), damage.text);
    RecoverInterruptedWork();
    // Refused, it changed nothing: the genuine record can still settle it.
    if (ktest::ReadFile(Path("optimising")) == damage.text) {
      ASSERT_EQ(snapshot.Changed("optimising"), std::set<std::string>());
      continue;
    }
    const int dead_after = Present(dir_.path(), dead);
    ASSERT_TRUE(dead_after == 2 || dead_after == 0) << dead_after;
    ASSERT_EQ(Present(dir_.path(), living), 2);
    ASSERT_EQ(users_now(), users);
    snapshot.Restore();
  }
  snapshot.Restore();
  ktest::WriteFile(Path("optimising"), genuine);
  RecoverInterruptedWork();
  EXPECT_EQ(Present(dir_.path(), dead), 0);
  EXPECT_EQ(Present(dir_.path(), living), 2);
  EXPECT_EQ(users_now(), users);
  ::close(guard);
}

// A kdbm killed at any write of `kdbm -o`, its records' and its databases'
// alike: whatever it made is recorded, so the next run leaves the source
// whole and nothing else of its own behind.
TEST_F(ReplacementTest, Harden8_AnOptimiseKilledAtAnyWriteLeavesNothingTheNextRunKeeps) {
  const std::set<std::string> whole = {"lockfile", "orders.fdb", "orders.fti"};
  const struct Seam {
    const char* why;
    void (*arm)(int n);
  } seams[] = {
      {"record writes", [](int n) {
         kplatform::SetAtomicWriteFaultCountdown(n, kplatform::AtomicWriteFault::kKill);
       }},
      {"database writes", [](int n) { krecdb::KillBeforeNthWriteForTesting(n); }},
  };
  for (const Seam& seam : seams) {
    int n = 1;
    for (; RunKilled([&] { seam.arm(n); }, OptimiseDatabase); ++n) {
      SCOPED_TRACE(std::string(seam.why) + ": killed before step " + std::to_string(n));
      RecoverInterruptedWork();
      EXPECT_EQ(Names(), whole);
      const std::string listing = Listing();
      EXPECT_TRUE(listing == kBefore || listing == kOptimised) << listing;
      if (HasFailure()) return;
    }
    EXPECT_GT(n, 3) << seam.why;
    EXPECT_EQ(Names(), whole);
    EXPECT_EQ(Listing(), kOptimised);
  }
}

// What a kdbm killed while making its copy leaves: the copy recorded as
// being made and, under its name, nothing, part of what creating an empty
// database writes, or all of it. The next run removes that; a database made
// there since, with anything in it, stays.
TEST_F(ReplacementTest, Harden8_ACopyRecordedBeforeItIsMadeGoesOnlyWhileItHoldsNothing) {
  const std::string data_header(krecdb::kDataHeader);
  std::string index_header(krecdb::kIndexHeaderBytes, '\0');
  index_header.replace(0, 4, "DATE");
  const std::optional<std::string> none;
  const struct Row {
    const char* why;
    std::optional<std::string> data, index;  // .fti, .fdb
    bool removed;
  } rows[] = {
      {"nothing made yet", none, none, true},
      {"an empty data file alone", "", none, true},
      {"the data file's header alone", data_header, none, true},
      {"an empty index file beside", data_header, "", true},
      {"part of the index header", data_header, index_header.substr(0, 1000), true},
      {"an empty database", data_header, index_header, true},
      {"an index file alone", none, index_header, true},
      {"data past the header", data_header + "(x)", index_header, false},
      {"another file as the index", data_header, "not an index file", false},
      {"an index longer than its header", data_header, index_header + "k", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    ASSERT_TRUE(WriteRecordLines(kCopiesRecord, kCopiesTitle, {"op000000 - -"}));
    if (row.data) ktest::WriteFile(Path("op000000.fti"), *row.data);
    if (row.index) ktest::WriteFile(Path("op000000.fdb"), *row.index);
    RecoverInterruptedWork();
    std::set<std::string> want = {"lockfile", "orders.fdb", "orders.fti"};
    // Either way the copy is no longer recorded: what stays is not kdbm's.
    if (!row.removed) want.insert({"op000000.fdb", "op000000.fti"});
    EXPECT_EQ(Names(), want);
    if (!row.removed) {
      EXPECT_EQ(ktest::ReadFile(Path("op000000.fti")), *row.data);
      EXPECT_EQ(ktest::ReadFile(Path("op000000.fdb")), *row.index);
    }
    ::unlink(Path("op000000.fti").c_str());
    ::unlink(Path("op000000.fdb").c_str());
    ::unlink(Path("optimising").c_str());
  }
  // A link where the data file goes, to an empty file: not a file kdbm made.
  ASSERT_TRUE(WriteRecordLines(kCopiesRecord, kCopiesTitle, {"op000000 - -"}));
  ktest::WriteFile(Path("empty"), "");
  ASSERT_EQ(::symlink(Path("empty").c_str(), Path("op000000.fti").c_str()), 0);
  RecoverInterruptedWork();
  EXPECT_EQ(Names(), std::set<std::string>({"empty", "lockfile", "op000000.fti", "orders.fdb",
                                            "orders.fti"}));
  ::unlink(Path("op000000.fti").c_str());
  // A database written there since the copy was recorded.
  ASSERT_TRUE(WriteRecordLines(kCopiesRecord, kCopiesTitle, {"op000000 - -"}));
  Write("op000000", "k", "(theirs)");
  RecoverInterruptedWork();
  krecdb::DatabaseSlot* slot = krecdb::DbOpen("op000000", 1);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(krecdb::DbFindKey(slot, "k"), 3);
  krecdb::DbClose(nullptr);
}

// A replacement record as kdbm wrote it before its records ended in a
// checked line: acted on where every file it names is found, refused with
// the message where one is missing (it cannot tell a deleted file from a
// damaged name).
TEST_F(ReplacementTest, Harden8_AReplacementRecordOfAnOlderKdbmIsSettledOnlyWithAllItsFiles) {
  const struct Row {
    const char* why;
    int (*operation)(const std::string&);
    int step;
    bool settled;
  } rows[] = {
      {"swap, the source's index renamed away", OptimiseDatabase, 4, true},
      {"swap done, the old pair left", OptimiseDatabase, 9, true},
      {"delete, the index renamed away", DeleteDatabase, 3, true},
      {"swap done, the old index deleted", OptimiseDatabase, 10, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    ASSERT_TRUE(RunKilledAt(row.step, row.operation));
    std::string record = ktest::ReadFile(Path("replacing"));
    if (const size_t end = record.rfind("\nEND "); end != std::string::npos) record.erase(end + 1);
    ktest::WriteFile(Path("replacing"), record);
    host_.boxes.clear();
    RecoverInterruptedWork();
    EXPECT_EQ(::access(Path("replacing").c_str(), F_OK) != 0, row.settled);
    if (row.settled) {
      EXPECT_EQ(Names(), std::set<std::string>({"lockfile", "orders.fdb", "orders.fti"}));
      const std::string listing = Listing();
      EXPECT_TRUE(listing == kBefore || listing == kOptimised) << listing;
    } else {
      EXPECT_EQ(host_.boxes, std::vector<std::string>{
                                 "Warning:\nIgnored " + Path("replacing") +
                                 ": it records no replacement of the files here\n"});
      // The record is left for whoever can tell; the database is whole.
      ::unlink(Path("replacing").c_str());
      EXPECT_EQ(Listing(), kOptimised);
      for (const std::string& name : Names()) {
        if (name.starts_with("db")) ::unlink(Path(name).c_str());
      }
    }
  }
}

// While the record of copies is not whole no optimise starts (it would
// write over the record and lose the copies it names), and each run says
// why. That holds for a record an older kdbm wrote too: nothing shows
// whether it was cut at a line's end.
TEST_F(ReplacementTest, Harden8_NoOptimiseWritesOverACopiesRecordThatIsNotWhole) {
  ASSERT_EQ(krecdb::DbCreate("op000000"), 0);
  {
    GlobalLock lock;
    ASSERT_TRUE(RecordCopy("op000000"));
  }
  const std::string genuine = ktest::ReadFile(Path("optimising"));
  const struct {
    const char* why;
    std::string text;
  } rows[] = {
      {"cut short", genuine.substr(0, genuine.size() - 3)},
      {"as an older kdbm wrote it", genuine.substr(0, genuine.rfind("END "))},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    ktest::WriteFile(Path("optimising"), row.text);
    const RunResult r = RunKdbm(dir_.path(), {"-o", "orders"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Ignored optimising: it records no optimise copies of the files here"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(ktest::ReadFile(Path("optimising")), row.text);
    EXPECT_EQ(Listing(), kBefore);
    EXPECT_TRUE(Names().count("op000000.fdb") && Names().count("op000000.fti"));
  }
  // Put right, the next run cleans the copy away and optimises.
  ktest::WriteFile(Path("optimising"), genuine);
  EXPECT_EQ(RunKdbm(dir_.path(), {"-b", "-o", "orders"}).status, 0);
  EXPECT_EQ(Names(), std::set<std::string>({"lockfile", "orders.fdb", "orders.fti"}));
  EXPECT_EQ(Listing(), kOptimised);
}

// A file named like the temporary file of a record goes only when all of
// it is kdbm's: a whole record, or the start of one as a killed writer
// leaves it. The title alone does not make a file kdbm's.
TEST_F(ReplacementTest, Harden8_ATemporaryFileGoesOnlyWhenAllOfItIsARecordOrItsStart) {
  ASSERT_TRUE(WriteRecordLines(kIntentRecord, kIntentTitle,
                               {"orders", "op000001", "db000000", "1:2:3 4:5:6 7:8:9 10:11:12"}));
  const std::string whole = ktest::ReadFile(Path("replacing"));
  ASSERT_EQ(::unlink(Path("replacing").c_str()), 0);
  std::string flipped = whole;
  flipped[whole.size() - 2] ^= 1;
  const struct {
    const char* name;
    std::string text;
    bool removed;
  } rows[] = {
      {".replacing.tmp.0123456789abcdec", "KDBM REPLACEMENT\nthe user's notes, not a record\n",
       false},
      {".replacing.tmp.0123456789abcdeb",
       "KDBM REPLACEMENT\norders\nop000001\ndb000000\n1:2:3 4:5:6 7:8:9 10:11:12\nthe user's\n",
       false},
      {".optimising.tmp.00000000000000ab",
       "KDBM OPTIMISE COPIES\nop000000 1:2:3 4:5:6\nthe user's\n", false},
      {".optimising.tmp.00000000000000ad", "KDBM OPTIMISE COPIES\nunits 1:2:3 4:5:6\n", false},
      {".replacing.tmp.0123456789abcde8", flipped, false},
      {".replacing.tmp.0123456789abcde7", whole + "x", false},
      {".replacing.tmp.0123456789abcdea", "KDBM REPLACEMENT\norders\nop000001\ndb0000", true},
      {".replacing.tmp.0123456789abcde6", "KDBM REPLACEMENT\norders\n\ndb000000\n1:2:3 4:5", true},
      {".optimising.tmp.00000000000000ac", "KDBM OPTIMISE COPIES\nop000000 1:2:3 4:", true},
      {".replacing.tmp.0123456789abcde9", whole, true},
      {".replacing.tmp.0123456789abcde5", whole.substr(0, whole.size() - 5), true},
  };
  for (const auto& row : rows) ktest::WriteFile(Path(row.name), row.text);
  EXPECT_EQ(List(), kBefore);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(::access(Path(row.name).c_str(), F_OK) != 0, row.removed);
  }
}

}  // namespace
}  // namespace kdbm::test
