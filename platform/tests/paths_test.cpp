/*
 * Checks helpers that turn Windows-style names into POSIX paths. Covered are backslash
 * normalisation and joining, splitting a path into directory, name, extension and stem, ASCII
 * case-insensitive comparison, case-insensitive lookup and sorted wildcard listing on disk,
 * mapping of fixed C:\tmp names into TMPDIR, and opening files without following links.
 * String-only cases run as plain tests. PathsOnDisk builds a fresh tree in a TempDir in SetUp, so
 * lookups run against real directory entries.
 */
#include "kplatform/paths.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "ktest/scoped_env.h"
#include "ktest/temp_dir.h"

namespace kplatform {
namespace {

using ktest::ReadFile;
using ktest::ScopedEnv;
using ktest::TempDir;

TEST(Paths, NormaliseAndJoin) {
  struct Case {
    const char* why;
    std::string got;
    std::string want;
  };
  // Backslashes become slashes, repeated separators collapse and a trailing one is dropped. "."
  // components are removed, but ".." is kept unresolved, and "./" becomes "." rather than empty.
  // JoinPath treats a leading separator on the second part as relative.
  const Case kCases[] = {
      {"backslashes", NormalizePath("C:\\Kestrova\\Config"), "C:/Kestrova/Config"},
      {"mixed and doubled", NormalizePath("/opt//kestrova\\\\Config/"), "/opt/kestrova/Config"},
      {"dot components go", NormalizePath("./a/./b/."), "a/b"},
      {"dot-dot stays", NormalizePath("a/../b"), "a/../b"},
      {"root", NormalizePath("\\"), "/"},
      {"current directory", NormalizePath("./"), "."},
      {"empty", NormalizePath(""), ""},
      {"install dir + \\Config", JoinPath("/opt/kestrova", "\\Config"), "/opt/kestrova/Config"},
      {"dir with trailing slash", JoinPath("/opt/kestrova/", "Scripts\\a.seq"),
       "/opt/kestrova/Scripts/a.seq"},
      {"leading separator is not absolute", JoinPath("/cfg", "\\BITMAPS.INFO"),
       "/cfg/BITMAPS.INFO"},
      {"empty directory", JoinPath("", "a\\b"), "a/b"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.got, c.want);
  }
}

TEST(Paths, FileNameParts) {
  struct Case {
    const char* path;
    const char* name;
    const char* dir;
    const char* ext;
    const char* stem;
  };
  // DirectoryPart splits on either separator but keeps the text as given, backslashes included.
  // The extension starts at the last dot of the name, so ".index" is all extension with an empty
  // stem. A trailing slash leaves an empty name.
  const Case kCases[] = {
      {"/a/b/GSM 900 Control.seq", "GSM 900 Control.seq", "/a/b", ".seq", "GSM 900 Control"},
      {"C:\\Scripts\\x.y.STG", "x.y.STG", "C:\\Scripts", ".STG", "x.y"},
      {"README", "README", "", "", "README"},
      {"/file.txt", "file.txt", "/", ".txt", "file"},
      {"dir.d/noext", "noext", "dir.d", "", "noext"},
      {"Script.index", "Script.index", "", ".index", "Script"},
      {".index", ".index", "", ".index", ""},
      {"trailing/", "", "trailing", "", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FileNamePart(c.path), c.name);
    EXPECT_EQ(DirectoryPart(c.path), c.dir);
    EXPECT_EQ(Extension(c.path), c.ext);
    EXPECT_EQ(Stem(c.path), c.stem);
  }
}

TEST(Paths, CompareNamesWithoutCase) {
  // Only ASCII letters fold, so the two non-ASCII spellings differ. LessNoCase compares folded
  // text first and breaks ties by raw bytes: 'B' (0x42) sorts before 'b' (0x62). A proper prefix
  // sorts first.
  EXPECT_TRUE(EqualNoCase("Script.INDEX", "script.index"));
  EXPECT_FALSE(EqualNoCase("Script.index", "Script.indexx"));
  EXPECT_FALSE(EqualNoCase("caf\xC3\xA9", "CAF\xC3\x89"));  // ASCII only
  EXPECT_TRUE(LessNoCase("apple", "Banana"));
  EXPECT_TRUE(LessNoCase("B", "b"));  // ties broken by bytes: a total order
  EXPECT_FALSE(LessNoCase("b", "B"));
  EXPECT_TRUE(LessNoCase("ab", "ABC"));
}

class PathsOnDisk : public ::testing::Test {
 protected:
  // Parents are created before children. b.seq and B.seq differ only in case, which the lookup and
  // listing tests need.
  void SetUp() override {
    ASSERT_EQ(::mkdir((dir_.Join("Config")).c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir_.Join("Config/English")).c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir_.Join("Config/English/Standard")).c_str(), 0755), 0);
    dir_.Write("Config/English/Standard/Script.Index", "[TYPES]\r\n");
    dir_.Write("Config/English/Standard/b.seq", "");
    dir_.Write("Config/English/Standard/A.SEQ", "");
    dir_.Write("Config/English/Standard/c.stg", "");
    dir_.Write("Config/English/Standard/B.seq", "");
  }
  TempDir dir_;
};

TEST_F(PathsOnDisk, FindsNamesThatDifferOnlyInCase) {
  std::string found;
  // Backslashes and wrong case in every component resolve to the real spelling, returned with
  // slashes.
  EXPECT_TRUE(FindPathNoCase(dir_.path() + "\\CONFIG\\english\\STANDARD\\script.index", &found));
  EXPECT_EQ(found, dir_.path() + "/Config/English/Standard/Script.Index");

  // The exact name wins over other spellings; else the first in order.
  EXPECT_TRUE(FindPathNoCase(dir_.path() + "/Config/English/Standard/B.seq", &found));
  EXPECT_EQ(FileNamePart(found), "B.seq");
  // B.SEQ matches no name exactly, so the first match in listing order wins, and B.seq sorts
  // before b.seq.
  EXPECT_TRUE(FindPathNoCase(dir_.path() + "/Config/English/Standard/B.SEQ", &found));
  EXPECT_EQ(FileNamePart(found), "B.seq");

  // A missing file keeps the directories found, so it is created beside them.
  EXPECT_FALSE(FindPathNoCase(dir_.path() + "/config/ENGLISH/Custom/new.seq", &found));
  EXPECT_EQ(found, dir_.path() + "/Config/English/Custom/new.seq");
  EXPECT_EQ(ResolvePathNoCase(dir_.path() + "/CONFIG/x"), dir_.path() + "/Config/x");
}

TEST_F(PathsOnDisk, ListsSortedWithWildcards) {
  std::string dir = dir_.path() + "/config/english/standard";  // found without case
  std::vector<DirEntry> entries;
  ASSERT_EQ(ListDirectory(dir, &entries), 0);
  std::vector<std::string> names;
  for (const DirEntry& e : entries) names.push_back(e.name);
  // The order is case-insensitive with a byte tie-break, as LessNoCase gives, so B.seq precedes
  // b.seq.
  EXPECT_EQ(names, std::vector<std::string>({"A.SEQ", "B.seq", "b.seq", "c.stg", "Script.Index"}));
  EXPECT_TRUE(entries[0].is_regular);

  struct Case {
    const char* pattern;
    std::vector<std::string> want;
  };
  // Patterns match without case: "?" stands for exactly one character and "*" for any run of
  // characters.
  const Case kCases[] = {
      {"*.seq", {"A.SEQ", "B.seq", "b.seq"}},
      {"*.*", {"A.SEQ", "B.seq", "b.seq", "c.stg", "Script.Index"}},
      {"?.s*", {"A.SEQ", "B.seq", "b.seq", "c.stg"}},
      {"script.?ndex", {"Script.Index"}},
      {"*.none", {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pattern);
    ASSERT_EQ(ListDirectory(dir, &entries, c.pattern), 0);
    names.clear();
    for (const DirEntry& e : entries) names.push_back(e.name);
    EXPECT_EQ(names, c.want);
  }

  // The TempDir top holds only Config. A missing directory is reported by returning ENOENT.
  ASSERT_EQ(ListDirectory(dir_.path(), &entries), 0);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(entries[0].is_directory);
  EXPECT_EQ(ListDirectory(dir_.path() + "/missing", &entries), ENOENT);
}

TEST(Paths, WildcardsNeverBlowUp) {
  std::string name(200, 'a');
  // With 200 'a's and ten stars before a final 'b', a naive backtracking matcher would try an
  // enormous number of splits, so this call must fail quickly.
  EXPECT_FALSE(MatchesWildcard(name, "*a*a*a*a*a*a*a*a*a*a*b"));
  EXPECT_TRUE(MatchesWildcard(name + "b", "*a*a*a*a*a*a*a*a*a*a*b"));
  EXPECT_TRUE(MatchesWildcard("x", ""));
  // The pattern must match the whole name, so "ab" does not match "abc". An empty pattern matches
  // anything, as the line above shows.
  EXPECT_FALSE(MatchesWildcard("abc", "ab"));
}

TEST(Paths, FixedTempLocationFollowsTmpdir) {
  {
    // The trailing slash of TMPDIR is dropped. A c:\tmp prefix is replaced in any case and with
    // either separator.
    ScopedEnv tmp("TMPDIR", "/var/tmp/me/");
    EXPECT_EQ(TempDirectory(), "/var/tmp/me");
    EXPECT_EQ(MapFixedPath("c:\\tmp\\kestrovadebug.log"), "/var/tmp/me/kestrovadebug.log");
    EXPECT_EQ(MapFixedPath("C:/TMP/sub\\x.log"), "/var/tmp/me/sub/x.log");
  }
  ScopedEnv tmp("TMPDIR", "relative");  // not absolute: ignored
  EXPECT_EQ(TempDirectory(), "/tmp");
  // "tmpfile.log" is not under a tmp component, so only its separators change.
  EXPECT_EQ(MapFixedPath("c:\\tmpfile.log"), "c:/tmpfile.log");
  EXPECT_EQ(MapFixedPath("Scripts\\a.seq"), "Scripts/a.seq");
}

TEST(Paths, OpenNoFollowRefusesLinksAndForeignFiles) {
  TempDir dir;
  std::string target = dir.Write("victim", "keep me");
  std::string link = dir.Join("kestrovadebug.log");
  // Writing through the link must fail with ELOOP and leave the target's contents unchanged.
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  errno = 0;
  EXPECT_EQ(FopenNoFollow(link, "w"), nullptr);
  EXPECT_EQ(errno, ELOOP);
  EXPECT_EQ(ReadFile(target), "keep me");

  ASSERT_EQ(::mkfifo((dir.Join("fifo")).c_str(), 0600), 0);
  // A FIFO planted under the name neither hangs the open nor is written.
  EXPECT_EQ(OpenNoFollow(dir.Join("fifo"), O_WRONLY | O_CREAT), -1);
  EXPECT_EQ(errno, ENXIO);  // no reader
  // O_RDWR can open a FIFO, so the refusal here comes from the not-a-regular-file check.
  EXPECT_EQ(OpenNoFollow(dir.Join("fifo"), O_RDWR | O_CREAT), -1);
  EXPECT_EQ(errno, EPERM);  // not a regular file

  std::string log = dir.Write("trace.log", "old contents");
  // Mode "w" truncates the old contents and "a" appends. A missing file under "r" and an unknown
  // mode both yield nullptr.
  std::FILE* f = FopenNoFollow(log, "w");
  ASSERT_NE(f, nullptr);
  std::fputs("new", f);
  std::fclose(f);
  EXPECT_EQ(ReadFile(log), "new");
  f = FopenNoFollow(log, "a");
  ASSERT_NE(f, nullptr);
  std::fputs("+more", f);
  std::fclose(f);
  EXPECT_EQ(ReadFile(log), "new+more");
  EXPECT_EQ(FopenNoFollow(dir.Join("absent"), "r"), nullptr);
  EXPECT_EQ(FopenNoFollow(log, "x"), nullptr);
}

}  // namespace
}  // namespace kplatform
