// kmorv-run transcripts of the database commands, in a database directory
// that a second process (kmorv-run started as a program) writes as well.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/db_reader.h"
#include "engine/krecdb.h"
#include "ktest/scoped_env.h"
#include "ktest/temp_dir.h"
#include "tests/run_text.h"

namespace kmorv {
namespace {

class DbTranscript : public ::testing::Test {
 protected:
  // Runs `script` in a second kmorv-run process on the same directory.
  void Child(const std::string& script) {
    // Each call gets its own script file (child0.kmv, child1.kmv, …) because children_ counts up,
    // so a later call never overwrites an earlier one's script.
    const std::string file = dir().Write("child" + std::to_string(children_++) + ".kmv", script);
    // The other process runs through the shell with its output thrown away. It finds the same
    // database directory through the KDBASE it inherits from this process.
    const int status = std::system((std::string(KMORV_RUN_PATH) + " " + file + " >/dev/null").c_str());
    // A child that was killed by a signal or exited non-zero fails the test, and the failure shows
    // the script.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << script;
  }
  // The data of every instance of `key`, read through the engine.
  std::vector<std::string> Stored(const char* database, const char* key) {
    // Reads straight through the engine rather than through a script, so a check does not rest on
    // the commands under test. A database that cannot be opened gives an empty list, the same as a
    // missing key.
    krecdb::DatabaseSlot* slot = krecdb::DbOpen(database, 1);
    if (slot == nullptr) return {};
    const krecdb::KeySearch search = krecdb::SearchKey(*slot, key);
    std::vector<krecdb::Instance> chain;
    // The chain is read only when the key was found, starting at the entry's head and taking its
    // instance count.
    if (search.found) krecdb::ReadInstanceChain(*slot, search.entry.head, search.entry.count, &chain);
    std::vector<std::string> data;
    for (const krecdb::Instance& i : chain) data.push_back(i.data);
    return data;
  }
  const ktest::TempDir& dir() const { return db_.dir(); }

  ScopedDatabaseDirectory db_;
  // Members are built in declaration order, so db_ already has its directory when KDBASE is set to
  // it. A child started by Child inherits the setting.
  ktest::ScopedEnv kdbase_{"KDBASE", db_.dir().path().c_str()};
  int children_ = 0;
};

// Four records (R n) under t/k and named records under t/names, written by
// the other process.
constexpr const char* kFourRecords = R"k(
(LOOP 4 (BUILD "I" "R") (BUILD "+" (INC n)) (BUILD "=" "t" "k" 85))
(BUILD "I" "REC") (BUILD "+" 0) (BUILD "=" "t" "names" 85)
(BUILD "I" "OTHER") (BUILD "+" 1) (BUILD "=" "t" "names" 85)
(BUILD "I" "REC") (BUILD "+" 2) (BUILD "=" "t" "names" 85)
(BUILD "I" "RECX") (BUILD "+" 3) (BUILD "=" "t" "names" 85)
)k";

TEST_F(DbTranscript, EntryAndLoadWalkTheInstances) {
  // With n starting at -1, each INC gives 0, 1, 2, 3, so the records are (R 0) to (R 3) and each
  // one's index equals its item $1. For example, LOAD -1 reaches index 3 and $1 reads 3.
  Child(R"k((SET n -1))k" + std::string(kFourRecords));
  RunCases({
      {"LOAD -1, LOADPREV, LOADNEXT, then past the end",
       R"k((PRINT (ENTRY "t" "k") " " (LOAD -1) ":" $1 " " (LOADPREV) ":" $1 " " (LOADNEXT) ":" $1)
           (PRINT " " (LOADNEXT) "|" (TRACE) "|"))k",
       "85 3:3 2:2 3:3 <NIL>||"},
      {"LOAD by index walks back and forth from the current instance",
       R"k((ENTRY "t" "k") (PRINT (LOAD 1) $1 (LOAD 3) $1 (LOAD 0) $1 (LOAD 2) $1 (LOADPREV) $1))k",
       "1133002211"},
      {"LOADPREV before the first instance fails", R"k((ENTRY "t" "k") (LOAD 0) (PRINT (LOADPREV) "|" (TRACE) "|"))k",
       "<NIL>||"},
      {"LOAD past the count fails", R"k((ENTRY "t" "k") (PRINT (LOAD 4) "|" (TRACE) "|"))k", "<NIL>||"},
      {"LOAD by name counts matches; $I reads the match",
       R"k((ENTRY "t" "names") (PRINT (LOAD 1 "REC") ":" $I ":" $1 " " (LOAD 0 "REC") ":" $I ":" $1))k",
       "2:1:2 0:0:0"},
      {"a longer record name is no match; -1 is the last match",
       R"k((ENTRY "t" "names") (PRINT (LOAD -1 "REC") ":" $1 " " (LOAD 2 "REC") "|" (TRACE) "|"))k",
       "2:2 <NIL>||"},
      {"ENTRY lists the record names into an array",
       R"k((SET a 0) (ENTRY "t" "names" a) (PRINT (EXTENT a) a[0] a[1] a[2] a[3]))k", "3RECOTHERRECRECX"},
      {"entry data through $", R"k((ENTRY "t" "k") (LOAD 2) (PRINT $N "/" $K "/" $S "/" $I))k", "t/k/85/2"},
      {"no entry active", R"k((PRINT (LOAD 0) (TRACE)))k", "<NIL>No database active "},
      {"a missing database", R"k((PRINT (ENTRY "nosuch" "k") (TRACE)))k", "<NIL>Database not opened "},
      {"a missing key fails without text", R"k((SET) (PRINT (ENTRY "t" "nokey") "|" (TRACE) "|"))k", "<NIL>||"},
      {"a name that is a path is no database", R"k((PRINT (ENTRY "../t" "k") (TRACE)))k",
       "<NIL>Database not opened "},
  });
}

// Each buffer keeps its own current entry and loaded record. Switching back to buffer 0 shows
// t/k's (R 3) again, even though buffer 2 had loaded t/names' (OTHER 1) in between.
TEST_F(DbTranscript, SwapBufsKeepsAnEntryPerBuffer) {
  Child(R"k((SET n -1))k" + std::string(kFourRecords));
  RunCases({
      {"each buffer has its own entry and record",
       R"k((ENTRY "t" "k") (LOAD 3) (SWAP_BUFS 2) (ENTRY "t" "names") (LOAD 1)
           (PRINT $0 $1 " " (SWAP_BUFS 0) " " $0 $1 " " (SWAP_BUFS) (SWAP_BUFS) " ") (PRINT (DREC 2)))k",
       "OTHER1 0 R3 10 (OTHER 1)\n2"},
      {"a buffer out of range", R"k((PRINT (SWAP_BUFS 4) (TRACE)))k", "<NIL>Out Of Range "},
  });
}

// Keys in three different buckets, in the order NEXT meets them.
std::vector<std::string> ThreeBucketKeys() {
  std::vector<std::string> keys = {"alpha", "bravo", "charlie"};
  // The keys are sorted by ascending engine hash, which is the order the expected outputs below
  // take NEXT to meet them.
  std::sort(keys.begin(), keys.end(),
            [](const std::string& a, const std::string& b) { return krecdb::DbKeyHash(a) < krecdb::DbKeyHash(b); });
  return keys;
}

TEST_F(DbTranscript, NextWalksEveryKeyOnceThenStartsOver) {
  const std::vector<std::string> keys = ThreeBucketKeys();
  // Sorting leaves the hashes non-decreasing, so these two checks prove all three differ. Keys
  // that shared a bucket would have no known order between them.
  ASSERT_NE(krecdb::DbKeyHash(keys[0]), krecdb::DbKeyHash(keys[1]));
  ASSERT_NE(krecdb::DbKeyHash(keys[1]), krecdb::DbKeyHash(keys[2]));
  Child(R"k((BUILD "I" "R") (BUILD "=" "n" "alpha" 65) (BUILD "I" "R") (BUILD "=" "n" "bravo" 66)
            (BUILD "I" "R") (BUILD "=" "n" "charlie" 67))k");
  std::string once;
  // k[0]-'a'+65 gives the status each key was written with: alpha 65, bravo 66, charlie 67. The
  // entry for alpha is therefore "65alpha ".
  for (const std::string& k : keys) once += std::to_string(k[0] - 'a' + 65) + k + " ";
  // In each round of four NEXTs, the fourth returns <NIL> and leaves $K at the last key, keys[2].
  // The next NEXT starts the walk over from the first key.
  RunCases({
      {"twice round", R"k((LOOP 2 (LOOP 4 (PRINT (NEXT "n") $K " "))))k",
       once + "<NIL>" + keys[2] + " " + once + "<NIL>" + keys[2] + " "},
      {"NEXT without a database starts over",
       R"k((NEXT "n") (NEXT) (PRINT (NEXT "n") $K))k", once.substr(0, once.find(' '))},
      {"a missing database", R"k((PRINT (NEXT "none") (TRACE)))k", "<NIL>Couldn't open database "},
  });
}

TEST_F(DbTranscript, Issue52_EachBufferKeepsItsOwnNextCursor) {
  Child(R"k((BUILD "I" "R") (BUILD "=" "n" "alpha" 65) (BUILD "I" "R") (BUILD "=" "n" "bravo" 66)
            (BUILD "I" "R") (BUILD "=" "n" "charlie" 67)
            (BUILD "I" "R") (BUILD "=" "m" "alpha" 65) (BUILD "I" "R") (BUILD "=" "m" "bravo" 66)
            (BUILD "I" "R") (BUILD "=" "m" "charlie" 67))k");
  // After three rounds each walk has met every key once. One more NEXT in either buffer returns
  // <NIL>, and SWAP_BUFS 0 prints 0 between them.
  std::string once;
  for (const std::string& k : ThreeBucketKeys()) once += k;
  RunCases({
      {"walks of two databases interleaved in two buffers",
       R"k((SET a "") (SET b "")
           (LOOP 3 (SWAP_BUFS 0) (NEXT "n") (SET a (ADD a $K)) (SWAP_BUFS 1) (NEXT "m") (SET b (ADD b $K)))
           (PRINT a "|" b "|" (NEXT "m") (SWAP_BUFS 0) (NEXT "n")))k",
       once + "|" + once + "|<NIL>0<NIL>"},
  });
}

TEST_F(DbTranscript, Issue52_NextAndRtentryTakeKeysTheEngineStores) {
  const std::string long_key(230, 'q');
  // Written through the engine in this process and not by a child, so the key's length does not
  // depend on the script language.
  ASSERT_GE(krecdb::DbWriteRecord("long", long_key.c_str(), "(R 1)", 5, 'U', 'U'), 0);
  RunCases({
      {"NEXT takes a 230-byte key", R"k((PRINT (NEXT "long") " " $K))k", "85 " + long_key},
      {"RTENTRY reads a line longer than any name field",
       R"k((PRINT (RTENTRY) " " $K " " (LOAD 0) $1))k", "0 " + long_key + " 01"},
  });
}

TEST_F(DbTranscript, RtentryFollowsAnotherProcessesWrites) {
  // This first write puts a line for first/x in the log before the cases run.
  Child(R"k((BUILD "I" "R") (BUILD "=" "first" "x" 85))k");
  // The writer's save of r/y with item 7 is what the first case's RTENTRY waits for. %1, %2 and %3
  // in the scripts are the run program, this script and the log path.
  const std::string child = dir().Write("writer.kmv", R"k((BUILD "I" "R") (BUILD "+" 7) (BUILD "=" "r" "y" 85))k");
  const std::string log = dir().Join("logfile");
  RunCases({
      {"-1 until the other process writes, then that write's entry",
       R"k((RTENTRY 1) (PRINT (RTENTRY) " ") (SYSTEM %1 " " %2) (PRINT (RTENTRY) " " $N " " $K " " (LOAD 0) $1 " ")
           (PRINT (RTENTRY)))k",
       "-1 0 r y 07 -1"},
      {"from the start: every logged write, comments -3",
       R"k((RTENTRY 0) (SYSTEM "-echo '# note' >>" %3)
           (LOOP 4 (PRINT (RTENTRY) $K " ")))k",
       "0x 0y -3y -1y "},
      {"a line completed later is read whole",
       R"k((RTENTRY 1) (PRINT (RTENTRY) " ") (SYSTEM "-printf '0 r' >>" %3) (PRINT (RTENTRY) " ")
           (SYSTEM "-printf ' y\\r\\n' >>" %3) (PRINT (RTENTRY) $K))k",
       "-1 -1 0y"},
      {"a line naming no key gives -2", R"k((RTENTRY 1) (RTENTRY) (SYSTEM "-echo '5 r nokey' >>" %3) (PRINT (RTENTRY)))k",
       "-2"},
  },
           {KMORV_RUN_PATH, child, log});
  // An empty directory has no logfile, so RTENTRY 0 there fails with "No LOGFILE".
  const ktest::TempDir empty;
  krecdb::DbDirectory(empty.path().c_str());
  RunCases({{"no log", R"k((RTENTRY 0) (PRINT (RTENTRY) (TRACE)))k", "<NIL>No LOGFILE "}});
}

TEST_F(DbTranscript, BuildSavesTheClausesAsText) {
  RunCases({
      {"clauses, items and the save",
       R"k((PRINT (BUILD "I" "REC") (BUILD "+" 5 "a\x22b" 2.5 nosuch) (BUILD "(" "SUB") (BUILD ")") (BUILD "=" "b" "k" 85)))k",
       "REC1SUB4161"},
      {"arrays, and a backslash doubled",
       R"k((SET v[1] "p\\q") (SET v[0] 3) (BUILD "I" "A_1.x") (BUILD "*" v) (BUILD "=" "b" "arr" 85))k"},
  });
  // The saved text shows the rules: a double quote inside a string is stored as a single quote, an
  // unset variable is saved as "", and the nested clause keeps its parentheses.
  EXPECT_EQ(Stored("b", "k"), std::vector<std::string>{R"((REC 5"a'b" 2.5""(SUB )))"});
  // The array items are saved in index order (3, then "p\q") even though v[1] was set first, and
  // the backslash is stored doubled.
  EXPECT_EQ(Stored("b", "arr"), std::vector<std::string>{R"((A_1.x 3"p\\q"))"});
  RunCases({
      {"the backslash reads back single", R"k((ENTRY "b" "arr") (LOAD 0) (PRINT $2))k", R"(p\q)"},
      {"not started", R"k((PRINT (BUILD "+" 1) (TRACE)))k", "<NIL>BUILD not initialised/Error In Building "},
      {"a bad clause name", R"k((PRINT (BUILD "I" "1x") (TRACE) (BUILD "I" 5) (TRACE)))k",
       "<NIL>Illegal Clause Name <NIL>Faulty Argument Number 2 must be Clause Name"},
      {"unbalanced", R"k((BUILD "I" "R") (BUILD "(" "S") (PRINT (BUILD "=" "b" "u" 85) (TRACE)))k",
       "<NIL>Unbalanced clauses "},
      {"a failed step ends the build",
       R"k((BUILD "I" "R") (BUILD ")") (BUILD ")") (PRINT (TRACE) (BUILD "+" 1) (TRACE)))k",
       "No clause to close <NIL>BUILD not initialised/Error In Building "},
      {"an unknown code", R"k((BUILD "I" "R") (PRINT (BUILD "?") (TRACE)))k", "<NIL>Faulty Argument Number 1"},
      {"an illegal key", R"k((BUILD "I" "R") (PRINT (BUILD "=" "b" "a b" 85) (TRACE)))k",
       "<NIL>Illegal Database Key "},
      {"a name the engine refuses", R"k((BUILD "I" "R") (PRINT (BUILD "=" "../b" "k" 85) (TRACE)))k",
       "<NIL>couldn't save data "},
  });
  // The unbalanced build was refused, so nothing was saved under key u.
  EXPECT_TRUE(Stored("b", "u").empty());
}

TEST_F(DbTranscript, AnonymousInsertAndQstat) {
  // A one-record ADIF file that ILOAD loads into the buffer which INSERT saves.
  const std::string seed = dir().Write("seed.adi", "(R 1 \"s\")\n");
  RunCases({
      {"new anonymous entry, a second instance, then named",
       R"k((ILOAD %1) (PRINT (INSERT "a" "anon" 0x255) (FIELD 1 2) (INSERT "a" "anon" 0x155)
                            " " (QSTAT "a" "" "named") " " (ENTRY "a" "named") " " (LOAD -1) $1 (LOAD 0) $1))k",
       "121 named 85 1201"},
      {"status change and removal",
       R"k((PRINT (QSTAT "a" "named" 70) (ENTRY "a" "named") " " (QSTAT "a" "named" -1) (ENTRY "a" "named") (TRACE)))k",
       "7070 -1<NIL>"},
      {"nothing loaded", R"k((PRINT (INSERT "a" "k") (TRACE)))k", "<NIL>No buffer to insert "},
      {"a name that is a path", R"k((ILOAD %1) (PRINT (INSERT "x/y" "k") (TRACE)))k", "<NIL>couldn't save data "},
      {"linking a key that is not there", R"k((PRINT (QSTAT "a" "none" "x") (TRACE)))k", "<NIL>Linking Failed "},
  },
           {seed});
  // A database name containing a slash creates no subdirectory.
  EXPECT_FALSE(std::filesystem::exists(dir().Join("x")));
  // With a fourth argument the script stops at INSERT. Nothing is printed, the syntax message is
  // expected as error text, and -1 is expected as the result.
  RunCases({{"more than three arguments", R"k((ILOAD %1) (INSERT "a" "k" 85 1))k", "",
             "INSERT: Syntax restricted - Use BUILD - refer Manual\n", -1}},
           {seed});
}

TEST_F(DbTranscript, KeyFlagsTimesLocksAndDates) {
  Child(R"k((BUILD "I" "R") (BUILD "=" "f" "k" 85))k");
  // DBFLAGS "&" clears bits here: = sets 12, | 1 makes 13, and & 4 removes 4 to leave 9.
  RunCases({
      {"flags by operation",
       R"k((DBFLAGS "f" "k" "=" 12) (DBFLAGS "f" "k" "|" 1) (DBFLAGS "f" "k" "&" 4) (ENTRY "f" "k") (PRINT $F))k", "9"},
      {"an unknown flag operation", R"k((PRINT (DBFLAGS "f" "k" "?" 1) (TRACE)))k", "<NIL>Faulty Argument Number 3"},
      {"time", R"k((PRINT (DBTIME "f" "k" 1000) (ENTRY "f" "k") " " $T))k", "100085 1000"},
      {"lock and unlock the entry's key", R"k((ENTRY "f" "k") (PRINT (LOCK 0) (UNLOCK)))k", "11"},
      {"lock without an entry", R"k((PRINT (LOCK 0) (TRACE)))k", "<NIL>No database active "},
      {"another process waits for the key lock until UNLOCK",
       R"k((ENTRY "f" "k") (LOCK 0) (PRINT (SYSTEM %1 " " %2) (UNLOCK) (SYSTEM %1 " " %2)))k", "213"},
      {"one second apart", R"k((PRINT (DBDIFF "9912312359.59" "0001010000.00")))k", "1"},
      {"in either order", R"k((PRINT (DBDIFF "0001010000.00" "9912312359.59")))k", "1"},
      {"not a date", R"k((PRINT (DBDIFF "991231235959") (TRACE) (DBDIFF "9912312359.59" "x") (TRACE)))k",
       "<NIL>Faulty Argument Number 1(not date)<NIL>Faulty Argument Number 2(not date)"},
      {"sync", R"k((PRINT (DBSYNC 0) (DBSYNC 1)))k", "01"},
  }, {KMORV_RUN_PATH, dir().Write("locker.kmv", R"k((ENTRY "f" "k") (IF (LOCK 0) (EXIT 3) (EXIT 2)))k")});
  const ktest::TempDir other;
  // SETFDB returns the new directory. t/f does not exist there, and every entry is closed, so LOAD
  // finds no database active.
  RunCases({{"SETFDB sets the directory and closes every entry",
             R"k((ENTRY "f" "k") (PRINT (SETFDB %1) (LOAD 0) (TRACE) (ENTRY "f" "k") (TRACE)))k",
             other.path() + "<NIL>No database active <NIL>Database not opened "}},
           {other.path()});
}

TEST_F(DbTranscript, DamagedRecordsFailAndTheRunGoesOn) {
  // Three damaged records are written through the engine, one for each failure that LOAD and a
  // name search must report.
  ASSERT_GE(krecdb::DbWriteRecord("d", "k", "(R 0xZZ)", 8, 'U', 'U'), 0);
  ASSERT_GE(krecdb::DbWriteRecord("d", "k", "not adif", 8, 'U', 'X'), 0);
  ASSERT_GE(krecdb::DbWriteRecord("d", "k", "no paren", 8, 'U', 'U'), 0);
  // The escape \xZZ is not hex, so ILOAD reports Faulty ADIF.
  const std::string bad = dir().Write("bad.adi", "(R \"x\\xZZ\")");
  RunCases({
      {"LOAD", R"k((ENTRY "d" "k") (PRINT (LOAD 0) (TRACE) (LOAD 1) (TRACE)) (PRINT " on"))k",
       "<NIL>Corrupt Database Record <NIL>Record Not ADIF  on"},
      {"ILOAD", R"k((PRINT (ILOAD %1) (TRACE) (DREC) (TRACE)) (PRINT " on"))k",
       "<NIL>Faulty ADIF <NIL>No Record Loaded  on"},
      {"a name search meets a record without its parenthesis",
       R"k((ENTRY "d" "k") (PRINT "a") (LOAD 1 "R") (PRINT "b"))k", "a", "Corrupt entry in database\n", -1},
  },
           {bad});
}

}  // namespace
}  // namespace kmorv
