// kdbm as a program: command lines on fixture directories, comparing the -p
// log files and the database files byte for byte.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "engine/krecdb.h"
#include "kdbm_fixture.h"
#include "kplatform/paths.h"
#include "ktest/temp_dir.h"

namespace kdbm::test {
namespace {

using ktest::ReadFile;

// Line feeds as a text-mode stream writes them.
std::string Crlf(const std::string& text) {
  // Puts a '\r' before every '\n' and changes nothing else; "\nA" becomes "\r\nA". Text that
  // already holds "\r\n" would gain a second '\r'.
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// lstat does not follow links, so a dangling symlink still counts as existing.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Returns an empty list when the directory cannot be read. Dropping dot names removes RunKdbm's
// capture files and its .run directory.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  std::vector<kplatform::DirEntry> entries;
  // Hidden files are the runner's own.
  if (kplatform::ListDirectory(dir, &entries) == 0) {
    for (const auto& e : entries) {
      if (e.name[0] != '.') names.push_back(e.name);
    }
  }
  return names;
}

// Expected -l output for the fixture. Each key is padded to 12 columns and followed by its
// instance count, so 10 records give 7 keys: ABCDEFGHIJKL has 3 and VAR1 has 2. Status 1 prints
// VARIABLE, 2 prints FUNCTION and 5 prints "P#5". Keys appear in engine order, not sorted order.
constexpr const char* kListing =
    "\nLISTING FOR DATABASE orders"
    "\nVAR1        [2] VARIABLE"
    "\ngone        [1] D"
    "\nABCDEFGHIJKL[3] U"
    "\narch        [1] P"
    "\nFUNC        [1] FUNCTION"
    "\nsold        [1] S"
    "\np5          [1] P#5"
    "\n\nTOTAL 7 RECORD(S)\n\n";

class KdbmProcessTest : public ::testing::Test {
 protected:
  // Reconstitutes "orders" from the hand-written export file.
  void SetUp() override {
    dir_.Write("orders.xpt", OrdersXpt());
    const RunResult r = RunKdbm(dir_.path(), {"-b", "-plog", "-r", "orders"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The load log has one line per record in file order, so duplicates and the deleted "gone"
    // each appear.
    ASSERT_EQ(ReadFile(Path("log")),
              Crlf("\norders[ABCDEFGHIJKL]\norders[ABCDEFGHIJKL]\norders[ABCDEFGHIJKL]"
                   "\norders[VAR1]\norders[VAR1]\norders[FUNC]\norders[p5]\norders[arch]"
                   "\norders[sold]\norders[gone]"));
  }

  std::string Path(const std::string& name) const { return dir_.Join(name); }
  RunResult Run(const std::vector<std::string>& args) { return RunKdbm(dir_.path(), args); }
  // The listing of "orders" as the -p log holds it (LF line ends).
  std::string ListLog(const std::string& switch_text = "-l") {
    // ListLog strips '\r' afterwards, so expectations here use plain "\n".
    const RunResult r = Run({"-b", "-plist.log", switch_text, "orders"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string log = ReadFile(Path("list.log"));
    log.erase(std::remove(log.begin(), log.end(), '\r'), log.end());
    return log;
  }

  ktest::TempDir dir_;
};

// The sample shipped with the program must match the fixture byte for byte.
TEST(KdbmSampleTest, TheBundledSampleIsTheFixture) {
  EXPECT_EQ(ReadFile(std::string(KDBM_SAMPLES) + "/orders.xpt"), OrdersXpt());
}

TEST_F(KdbmProcessTest, ListsKeysWithCountsAndStatuses) {
  // "orders.fti" loses its extension, so it names the same database as "orders".
  const RunResult r = Run({"-b", "-plist.log", "-l", "orders.fti"});
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(ReadFile(Path("list.log")), Crlf(kListing));
}

// A shell reads a command line's listing and results whether or not a
// display is there ("minimal" stands for a desktop: a platform that is not
// offscreen, so the program believes a person sees its window).
TEST_F(KdbmProcessTest, CommandLineWritesWhereAShellReadsItWithOrWithoutADisplay) {
  using Env = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* why;
    Env env;
  };
  // No -b and no -p is given, so results must reach standard output or standard error in each
  // environment.
  const Case kCases[] = {
      {"no display", {}},
      {"offscreen", {{"QT_QPA_PLATFORM", "offscreen"}}},
      {"a display", {{"DISPLAY", ":57"}, {"QT_QPA_PLATFORM", "minimal"}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    const RunResult list = RunKdbm(dir_.path(), {"-l", "orders"}, c.env);
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("LISTING FOR DATABASE orders"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("ABCDEFGHIJKL"), std::string::npos);
    // c.why[0] gives fresh_n, fresh_o and fresh_a. Each case therefore creates a new database and
    // never meets the replace question.
    const RunResult create = RunKdbm(dir_.path(), {"-c", std::string("fresh_") + c.why[0]}, c.env);
    EXPECT_EQ(create.status, 0);
    EXPECT_NE(create.err.find("created OK"), std::string::npos) << create.err;
  }
}

TEST_F(KdbmProcessTest, DetailedListingShowsLinksTimesAndFlags) {
  const std::string tail = "\t<none>\t<none>\t<none>\t 9-Sep-01 01:46:40  0x";
  EXPECT_EQ(ListLog("-L"),
            "\nLISTING FOR DATABASE orders"
            "\n\nKEY\t    STAT\tNEXT\tLEFT\tRIGHT\tTIME\t\t    FLAGS"
            "\nVAR1        [2] VARIABLE [HTL]" + tail + "0"
            "\ngone        [1] D [HTL]" + tail + "0"
            "\nABCDEFGHIJKL[3] U [HTL]" + tail + "0"
            "\narch        [1] P [HTL]" + tail + "8"
            "\nFUNC        [1] FUNCTION [HTL]" + tail + "0"
            "\nsold        [1] S [HTL]" + tail + "0"
            "\np5          [1] P#5 [HTL]" + tail + "0"
            "\n\nTOTAL 7 RECORD(S)\n\n");
}

// Export, reconstitute, export and reconstitute again. The second export must equal the first, and
// the second load must give byte-identical database files.
TEST_F(KdbmProcessTest, ExportThenReconstituteGivesTheSameFiles) {
  ASSERT_EQ(Run({"-b", "-x", "orders"}).status, 0);
  const std::string first_export = ReadFile(Path("orders.xpt"));
  // Encoded data comes back as it went out.
  EXPECT_NE(first_export.find("\"orders\"\"sold\"+S\"1000000000\"\"0\"BA\t\b01\b\?\?\f"),
            std::string::npos);
  ASSERT_EQ(Run({"-b", "-r", "orders"}).status, 0);
  const std::string index = ReadFile(Path("orders.fdb")), data = ReadFile(Path("orders.fti"));
  ASSERT_EQ(Run({"-b", "-x", "orders"}).status, 0);
  EXPECT_EQ(ReadFile(Path("orders.xpt")), first_export);
  ASSERT_EQ(Run({"-b", "-r", "orders"}).status, 0);
  EXPECT_EQ(ReadFile(Path("orders.fdb")), index);
  EXPECT_EQ(ReadFile(Path("orders.fti")), data);
  EXPECT_EQ(ListLog(), kListing);
}

TEST_F(KdbmProcessTest, ExportAsksBeforeOverwritingAndNobodyAnswersYes) {
  // Without -b the program asks before overwriting; no one answers, so it takes No and exits 1.
  // SetUp's export file stays as it was.
  const RunResult r = Run({"-x", "orders"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "KDBM:  Export file exists for orders - Overwrite ? \n");
  EXPECT_EQ(ReadFile(Path("orders.xpt")), OrdersXpt());
}

TEST_F(KdbmProcessTest, CreateOverAnExistingDatabaseRewritesItsHeaders) {
  const std::string index = ReadFile(Path("orders.fdb"));
  // Asked, answered No without a display: nothing changes.
  RunResult r = Run({"-c", "orders"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "KDBM:  Database orders exists OK to replace ? \n");
  EXPECT_EQ(ReadFile(Path("orders.fdb")), index);

  // -q alone still refuses the replace; only -b goes ahead.
  r = Run({"-q", "-c", "orders"});
  EXPECT_EQ(r.status, 1);
  r = Run({"-b", "-c", "orders"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string expected = index;
  // A -b create keeps the first 4 bytes and everything from kIndexHeaderBytes onward, and zeroes
  // the header between them. The listing still finds 0 records.
  std::fill(expected.begin() + 4, expected.begin() + krecdb::kIndexHeaderBytes, '\0');
  EXPECT_EQ(ReadFile(Path("orders.fdb")), expected);
  EXPECT_EQ(ListLog(), "\nLISTING FOR DATABASE orders\n\nTOTAL 0 RECORD(S)\n\n");
}

TEST_F(KdbmProcessTest, CreateReportsOnStandardErrorWithoutBatch) {
  // Without -b the success report goes to standard error. The new data file holds only its header
  // line.
  const RunResult r = Run({"-c", "fresh"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "KDBM:  fresh created OK \n");
  EXPECT_EQ(ReadFile(Path("fresh.fti")), "FTI_DATA_FILE\n");
}

TEST_F(KdbmProcessTest, DeleteLeavesNoFilesBehind) {
  const RunResult r = Run({"-b", "-d", "orders"});
  EXPECT_EQ(r.status, 0) << r.err;
  // No .fdb or .fti remains; the other names were left by SetUp and the program's run. A second
  // delete fails with status 1.
  EXPECT_EQ(Names(dir_.path()), (std::vector<std::string>{"lockfile", "log", "orders.xpt", "rollback"}));
  const RunResult again = Run({"-d", "orders"});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.err, "Error:  Database orders doesn't exist\n");
}

TEST_F(KdbmProcessTest, ExtractWritesTheInstanceOrAnEmptyFile) {
  struct Row {
    const char* instance;
    const char* key;
    const char* file;  // when no file of that name was there before
    const char* message;
  };
  // Instances count from 0, so -E1 gives the second record "(b)". A bare -E reports -1 and gives
  // the last one. -E5 is past the three instances and fails. The "sold" row shows the encoded data
  // written out as raw bytes.
  const Row rows[] = {
      {"-E1", "ABCDEFGHIJKL", "(b)", "KDBM:  Extract ABCDEFGHIJKL[1] from orders - OK\n"},
      {"-E", "ABCDEFGHIJKL", "(c)", "KDBM:  Extract ABCDEFGHIJKL[-1] from orders - OK\n"},
      {"-E0", "sold", "A\t\x01\xFF", "KDBM:  Extract sold[0] from orders - OK\n"},
      {"-E5", "ABCDEFGHIJKL", "", "KDBM:  Extract ABCDEFGHIJKL[5] from orders - FAILED\n"},
      {"-E0", "missing", "", "KDBM:  Extract missing[0] from orders - FAILED\n"},
  };
  for (const Row& row : rows) {
    const bool failed = std::string(row.message).find("FAILED") != std::string::npos;
    // Each row runs twice: once with no file of the key's name, and once over "old contents".
    for (const bool existed : {false, true}) {
      SCOPED_TRACE(std::string(row.instance) + " " + row.key + (existed ? " over a file" : ""));
      ::unlink(Path(row.key).c_str());
      if (existed) dir_.Write(row.key, "old contents");
      const RunResult r = Run({row.instance, "orders", row.key});
      EXPECT_EQ(r.err, row.message);
      EXPECT_EQ(r.status, failed ? 1 : 0);
      // A failed extract leaves an existing file as it was.
      EXPECT_EQ(ReadFile(Path(row.key)), existed && failed ? "old contents" : row.file);
    }
  }
}

TEST_F(KdbmProcessTest, Harden3_AFailedExtractKeepsTheFilesOfTheDirectory) {
  // notes.txt and VAR1 hold the operator's own work; the database has no
  // key notes.txt and VAR1 no instance 5.
  dir_.Write("notes.txt", "my notes");
  dir_.Write("VAR1", "keep");
  // A mode other than the default lets the test below see whether the successful extract kept it.
  ASSERT_EQ(::chmod(Path("VAR1").c_str(), 0640), 0);
  // "-n." names the current directory as the database directory; notes.txt is not a key in orders.
  EXPECT_EQ(RunKdbm(dir_.path(), {"-n.", "-E", "orders", "notes.txt"}).status, 1);
  EXPECT_EQ(RunKdbm(dir_.path(), {"-n.", "-E5", "orders", "VAR1"}).status, 1);
  EXPECT_EQ(ReadFile(Path("notes.txt")), "my notes");
  EXPECT_EQ(ReadFile(Path("VAR1")), "keep");
  // A good extract replaces the file whole and keeps its permissions; no
  // temporary file stays behind.
  EXPECT_EQ(RunKdbm(dir_.path(), {"-n.", "-E", "orders", "VAR1"}).status, 0);
  EXPECT_EQ(ReadFile(Path("VAR1")), "two");
  struct stat st {};
  ASSERT_EQ(::stat(Path("VAR1").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // The replacement must leave no file whose name contains "extract".
  for (const std::string& name : Names(dir_.path())) {
    EXPECT_EQ(name.find("extract"), std::string::npos) << name;
  }
}

TEST_F(KdbmProcessTest, Issue39_ExtractWritesOnlyPlainNamesAndNeverThroughALink) {
  // Keys that would steer the write elsewhere.
  std::string xpt = XptRecord("keys", "../escape", 'U', "0", "0", 'T', "data") +
                    XptRecord("keys", "link", 'U', "0", "0", 'T', "data") +
                    XptRecord("keys", "..", 'U', "0", "0", 'T', "data");
  dir_.Write("keys.xpt", xpt);
  // The loaded keys are "../escape", "link" and "..", each of which would lead a plain file write
  // outside the current directory or through a link.
  ASSERT_EQ(Run({"-b", "-r", "keys"}).status, 0);
  ASSERT_EQ(::mkdir(Path("sub").c_str(), 0700), 0);
  const std::string target = dir_.Write("target", "keep me");
  // sub/link points at "target", so writing key "link" from sub would change "target".
  ASSERT_EQ(::symlink(target.c_str(), Path("sub/link").c_str()), 0);
  for (const char* key : {"../escape", "link", ".."}) {
    SCOPED_TRACE(key);
    // The run happens in sub, with "-n.." pointing at the database in the parent directory.
    const RunResult r = RunKdbm(Path("sub"), {"-n..", "-E", "keys", key});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string("KDBM:  Extract ") + key + "[-1] from keys - FAILED\n");
  }
  EXPECT_FALSE(Exists(Path("escape")));
  EXPECT_EQ(ReadFile(target), "keep me");
}

TEST_F(KdbmProcessTest, SummaryListsDataFilesWithoutRegardToCase) {
  dir_.Write("Zeta.FTI", "12345");
  dir_.Write("alpha.fTi", "");
  dir_.Write("beta.fdb", "");
  // -s picks files ending in .fti in any letter case, so beta.fdb is left out. It orders them
  // without regard to case (alpha, orders, Zeta) and follows each name with dots and its size in
  // bytes.
  const RunResult r = Run({"-b", "-psum.log", "-s"});
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(ReadFile(Path("sum.log")),
            Crlf("\nDATABASE SUMMARY INFORMATION\n** DATABASE PATH = '.' **\nLIST OF DATABASES\n"
                 "alpha.fTi.......................0 bytes\n"
                 "orders.fti......................" +
                 std::to_string(ReadFile(Path("orders.fti")).size()) +
                 " bytes\n"
                 "Zeta.FTI........................5 bytes\n"));
}

TEST_F(KdbmProcessTest, ReorderBalancesOneBucket) {
  // Seven keys of one bucket, written in sorted order: a chain of right links.
  std::map<int, std::vector<std::string>> by_bucket;
  std::vector<std::string> keys;
  // Tries k0, k1, and so on until one hash bucket holds seven keys, so all seven share a tree.
  // Sorting them and writing in that order gives only right links before -m.
  for (int i = 0; keys.empty(); ++i) {
    std::string key = "k" + std::to_string(i);
    auto& bucket = by_bucket[krecdb::DbKeyHash(key)];
    bucket.push_back(key);
    if (bucket.size() == 7) keys = bucket;
  }
  std::sort(keys.begin(), keys.end());
  std::string xpt;
  for (const std::string& k : keys) xpt += XptRecord("seven", k, 'U', "0", "0", 'T', k);
  dir_.Write("seven.xpt", xpt);
  ASSERT_EQ(Run({"-b", "-r", "seven"}).status, 0);
  const RunResult r = Run({"-b", "-m", "seven"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(Run({"-b", "-pm.log", "-L", "seven"}).status, 0);
  // key -> "marks left right"
  std::map<std::string, std::string> tree;
  std::istringstream lines(ReadFile(Path("m.log")));
  for (std::string line; std::getline(lines, line);) {
    // Only key lines start with "k"; the title and header lines are skipped.
    if (line.rfind("k", 0) != 0) continue;
    std::vector<std::string> cells;
    std::istringstream fields(line);
    for (std::string cell; std::getline(fields, cell, '\t');) cells.push_back(cell);
    ASSERT_GE(cells.size(), 4u) << line;
    // Following the -L header, cells[0] holds the key and status marks, cells[2] LEFT and cells[3]
    // RIGHT; marks are the last bracketed part of cells[0].
    const std::string key = line.substr(0, line.find(' '));
    const std::string marks = cells[0].substr(cells[0].rfind('['));
    tree[key] = marks + " " + cells[2] + " " + cells[3];
  }
  ASSERT_EQ(tree.size(), 7u);
  // After -m the middle key, keys[3], is the root, and keys[1] and keys[5] are its children.
  EXPECT_EQ(tree[keys[3]], "[T] " + keys[1] + " " + keys[5]);
  EXPECT_EQ(tree[keys[1]], "[] " + keys[0] + " " + keys[2]);
  EXPECT_EQ(tree[keys[5]], "[] " + keys[4] + " " + keys[6]);
  EXPECT_EQ(tree[keys[0]], "[H] <none> <none>");  // the first written heads the chain
  for (int leaf : {2, 4}) EXPECT_EQ(tree[keys[size_t(leaf)]], "[] <none> <none>");
  EXPECT_EQ(tree[keys[6]], "[L] <none> <none>");
}

TEST_F(KdbmProcessTest, Issue39_ArchiveMarksKeysAndOnlyACompleteUnarchiveDeletesIt) {
  // -aPS picks keys whose status is P or S: arch and sold. They are copied to orders.acv in
  // transfer form, logged, then listed with status D.
  RunResult r = Run({"-b", "-parc.log", "-aPS", "orders"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string archived =
      XptRecord("orders", "arch", 'P', "1000000000", "8", 'U', "(p)") +
      XptRecord("orders", "sold", 'S', "1000000000", "0", 'B', "A\t\b01\b\?\?");
  EXPECT_EQ(ReadFile(Path("orders.acv")), archived);
  EXPECT_EQ(ReadFile(Path("arc.log")),
            Crlf("\nARCHIVE: orders:arch\n\nARCHIVE: orders:sold\n"));
  std::string listing = ListLog();
  EXPECT_NE(listing.find("\narch        [1] D"), std::string::npos) << listing;
  EXPECT_NE(listing.find("\nsold        [1] D"), std::string::npos) << listing;

  // A second run finds nothing more to archive.
  ASSERT_EQ(Run({"-b", "-aPS", "orders"}).status, 0);
  EXPECT_EQ(ReadFile(Path("orders.acv")), archived);

  // Asked whether to unarchive at all: No; nothing loaded, so the file stays.
  r = Run({"-ud", "orders"});
  EXPECT_EQ(r.err, "KDBM: OK to unarchive orders ? \nKDBM:  Finished Unarchive of orders.acv \n");
  EXPECT_EQ(ReadFile(Path("orders.acv")), archived);

  // With -b each archived record is loaded back and the file removed. Each key then lists two
  // instances with its old status shown.
  r = Run({"-b", "-ud", "orders"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(Exists(Path("orders.acv")));
  listing = ListLog();
  EXPECT_NE(listing.find("\narch        [2] P"), std::string::npos) << listing;
  EXPECT_NE(listing.find("\nsold        [2] S"), std::string::npos) << listing;
}

// The chain nests to the right, as STATUS=='P' && (KEY==... || FLAG[3]==1). Only arch passes,
// since it has status P and flags 8 = 1<<3 sets bit 3. ABCDEFGHIJKL has status U and fails the
// first term.
TEST_F(KdbmProcessTest, SelectionFileRestrictsListExportAndArchive) {
  // A && (B || C): status U, and key ABCDEFGHIJKL or flag bit 3.
  dir_.Write("sel", "((STATUS == 'P') && (KEY == ABCDEFGHIJKL) || (FLAG[3] == 1))\n");
  RunResult r = Run({"-b", "-psel.log", "-fsel", "-l", "orders"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(Path("sel.log")),
            Crlf("\nLISTING FOR DATABASE orders\narch        [1] P\n\nTOTAL 1 RECORD(S)\n\n"));

  // Four ? match the four-character keys. STATUS != 1 then drops VAR1 (status 1), which leaves
  // gone, arch, FUNC and sold, while ABCDEFGHIJKL and p5 fail on length.
  dir_.Write("sel2", "((KEY == \?\?\?\?) && (STATUS != 1) || (STATUS == 'D'))");
  ASSERT_EQ(Run({"-b", "-fsel2", "-x", "orders"}).status, 0);
  const std::string t = "1000000000";
  EXPECT_EQ(ReadFile(Path("orders.xpt")),
            XptRecord("orders", "gone", 'D', t, "0", 'U', "(g)") +
                XptRecord("orders", "arch", 'P', t, "8", 'U', "(p)") +
                XptRecord("orders", "FUNC", 2, t, "0", 'F', "(f)") +
                XptRecord("orders", "sold", 'S', t, "0", 'B', "A\t\b01\b\?\?"));
}

// Each failure must exit 1 with nothing on standard output and must create no export. Any log it
// opened must stay empty. An unknown switch such as -z fails without any error text.
TEST_F(KdbmProcessTest, SelectionFileErrorsStopTheCommand) {
  dir_.Write("crlf", "((STATUS == 'P')\r\n&& (FLAG[3] == 1))\r\n");
  struct Row {
    std::vector<std::string> args;
    const char* err;
  };
  const Row rows[] = {
      {{"-pbad.log", "-fcrlf", "-l", "orders"}, "Error:  Expecting && or ||\n"},
      {{"-pbad.log", "-fnone", "-l", "orders"}, "Error:  Failed to open none\n"},
      {{"-pbad.log", "-l", "-x", "orders"}, "Error:  Multiple commands specified \n"},
      {{"-pbad.log", "-z", "-l", "orders"}, ""},
      {{"-p", "-l", "orders"}, "KDBM:  Failed to open log file  \n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.err);
    ::unlink(Path("bad.log").c_str());
    ::unlink(Path("orders.xpt").c_str());
    const RunResult r = Run(row.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(Exists(Path("orders.xpt")));
    if (Exists(Path("bad.log"))) {
      EXPECT_EQ(ReadFile(Path("bad.log")), "");
    }
  }
}

// The first run fails because "data" does not exist. After the files move there, -ndata finds
// them.
TEST_F(KdbmProcessTest, ListingWithoutALogGoesToStandardOutput) {
  const RunResult r = Run({"-ndata", "-l", "orders"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error:  Can't list database orders - it doesn't exist \n");
  ASSERT_EQ(::mkdir(Path("data").c_str(), 0700), 0);
  ASSERT_EQ(::rename(Path("orders.fdb").c_str(), Path("data/orders.fdb").c_str()), 0);
  ASSERT_EQ(::rename(Path("orders.fti").c_str(), Path("data/orders.fti").c_str()), 0);
  const RunResult moved = Run({"-ndata", "-l", "orders"});
  EXPECT_EQ(moved.status, 0);
  // Standard output carries "\n" line ends, so it matches kListing with no Crlf.
  EXPECT_EQ(moved.out, kListing);
}

TEST_F(KdbmProcessTest, OptimiseDropsArchivedKeysAndOldVariables) {
  // -o drops the deleted key gone and keeps only VAR1's last instance, "two". ABCDEFGHIJKL keeps
  // all three instances, and no work files remain afterward.
  const RunResult r = Run({"-b", "-popt.log", "-o", "orders"});
  ASSERT_EQ(r.status, 0) << r.err;
  // One pass copies, one finds nothing, the final one nothing either.
  EXPECT_EQ(ReadFile(Path("opt.log")),
            Crlf("\nVAR1\nDELETED: gone\nABCDEFGHIJKL\narch\nFUNC\nsold\np5\n"));
  EXPECT_EQ(Names(dir_.path()),
            (std::vector<std::string>{"lockfile", "log", "opt.log", "orders.fdb",
                                      "orders.fti", "orders.xpt", "rollback"}));
  EXPECT_EQ(ListLog(),
            "\nLISTING FOR DATABASE orders"
            "\nVAR1        [1] VARIABLE"
            "\nABCDEFGHIJKL[3] U"
            "\narch        [1] P"
            "\nFUNC        [1] FUNCTION"
            "\nsold        [1] S"
            "\np5          [1] P#5"
            "\n\nTOTAL 6 RECORD(S)\n\n");
  ASSERT_EQ(Run({"-b", "-E", "orders", "VAR1"}).status, 0);
  EXPECT_EQ(ReadFile(Path("VAR1")), "two");
}

TEST_F(KdbmProcessTest, Issue39_ExportOfADatabaseThatCannotBeOpenedFails) {
  // A database that cannot be opened gives status 1, and no export file is started.
  const RunResult r = Run({"-x", "nothing"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error:  Export: nothing not accessable \n");
  EXPECT_FALSE(Exists(Path("nothing.xpt")));
}

TEST_F(KdbmProcessTest, Issue39_KeysWithQuotesFormFeedsAndBackspacesSurviveExport) {
  std::string xpt = XptRecord("odd", "a\b22b", 'U', "7", "0", 'T', "x") +      // a"b
                    XptRecord("odd", "f\b0<f", 'U', "7", "0", 'T', "y") +      // f FF f
                    XptRecord("odd", "b\b08b", 'U', "7", "0", 'T', "z") +      // b BS b
                    XptRecord("odd", "adif", 'U', "7", "0", 'U', "(\b0<\b08)");  // FF and BS in "U" data
  dir_.Write("odd.xpt", xpt);
  ASSERT_EQ(Run({"-b", "-r", "odd"}).status, 0);
  ASSERT_EQ(Run({"-b", "-x", "odd"}).status, 0);
  const std::string exported = ReadFile(Path("odd.xpt"));
  // Each special character stays in its \b-escaped form in the export, in keys and in U data.
  for (const char* part : {"\"a\b22b\"", "\"f\b0<f\"", "\"b\b08b\"", "U(\b0<\b08)\f"}) {
    EXPECT_NE(exported.find(part), std::string::npos) << part;
  }
  ASSERT_EQ(Run({"-b", "-r", "odd"}).status, 0);
  ASSERT_EQ(Run({"-b", "-x", "odd"}).status, 0);
  EXPECT_EQ(ReadFile(Path("odd.xpt")), exported);
  // The raw key a"b on the command line finds the record whose key was written encoded as
  // "a\b22b".
  ASSERT_EQ(Run({"-b", "-E", "odd", "a\"b"}).status, 0);
  EXPECT_EQ(ReadFile(Path("a\"b")), "x");
}

// The 70000-character data is wrapped in parentheses, and the second record loses its closing form
// feed.
TEST_F(KdbmProcessTest, Issue39_LongDataAndCutRecordsInTransferFiles) {
  std::string big(70000, 'x');
  big[0] = '(';
  big.back() = ')';
  dir_.Write("big.acv", XptRecord("big", "long", 'P', "5", "0", 'U', big) +
                            XptRecord("big", "cut", 'P', "5", "0", 'T', "no end"));
  // The last record has no closing form feed: one error, the archive stays.
  std::string acv = ReadFile(Path("big.acv"));
  acv.pop_back();
  ktest::WriteFile(Path("big.acv"), acv);
  RunResult r = Run({"-ud", "big"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Exists(Path("big.acv")));
  // With or without -b, the cut record makes -ud exit 1 and keeps big.acv.
  r = Run({"-b", "-ud", "big"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Exists(Path("big.acv")));
  // The complete record before the cut one was still loaded, with all its data.
  ASSERT_EQ(Run({"-b", "-E", "big", "long"}).status, 0);
  EXPECT_EQ(ReadFile(Path("long")), big);
}

}  // namespace
}  // namespace kdbm::test
