// CHDIR, MKDIR, RENAME, DELETE, SYSTEM and DBDATE, in a temporary directory.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "ktest/scoped_env.h"
#include "ktest/temp_dir.h"
#include "run_text.h"

namespace kmorv {
namespace {

// Runs the cases with the temporary directory as the current one.
class InTempDir {
 public:
  // The member dir_ is declared first, so the temporary directory exists before before_ records
  // the old current directory and the body switches into it.
  InTempDir() : before_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.path()); }
  // The body restores the old directory before the members are destroyed, so the temporary
  // directory is no longer current when dir_ goes away.
  ~InTempDir() { std::filesystem::current_path(before_); }
  const ktest::TempDir& dir() const { return dir_; }

 private:
  ktest::TempDir dir_;
  std::filesystem::path before_;
};

TEST(Files, DirectoriesRenameAndDelete) {
  InTempDir here;
  // The relative names in the cases, such as a.txt and sub, resolve inside the temporary directory
  // because InTempDir made it current.
  here.dir().Write("a.txt", "x");
  // The cases run in order and share the directory. The second MKDIR fails because the first made
  // sub, and the second RENAME fails because a.txt was already moved. A failed call prints <NIL>,
  // and TRACE gives its text with a trailing blank. A wrong argument type gives "Faulty Argument
  // Number n" instead.
  RunCases({
      {"MKDIR gives the name", R"k((PRINT (MKDIR "sub")))k", "sub"},
      {"MKDIR of an existing directory", R"k((PRINT (MKDIR "sub") (TRACE)))k", "<NIL>Mkdir Failed "},
      {"MKDIR without a string", R"k((PRINT (MKDIR 1) (TRACE)))k", "<NIL>Faulty Argument Number 1"},
      {"RENAME", R"k((PRINT (RENAME "a.txt" "sub/b.txt")))k", "sub/b.txt"},
      {"RENAME of a missing file", R"k((PRINT (RENAME "a.txt" "c.txt") (TRACE)))k", "<NIL>Rename failed "},
      {"RENAME's second argument", R"k((PRINT (RENAME "a.txt" 2) (TRACE)))k", "<NIL>Faulty Argument Number 2"},
      {"CHDIR into nothing", R"k((PRINT (CHDIR "nosuch") (TRACE)))k", "<NIL>Chdir Failed "},
      {"DELETE", R"k((PRINT (DELETE "sub/b.txt") (DELETE "sub/b.txt") (TRACE)))k",
       "sub/b.txt<NIL>Failed to remove file "},
  });
  // The file system is checked after the run: sub remains, and the first DELETE removed sub/b.txt.
  EXPECT_TRUE(std::filesystem::is_directory(here.dir().path() + "/sub"));
  EXPECT_FALSE(std::filesystem::exists(here.dir().path() + "/sub/b.txt"));
}

TEST(Files, ChdirGivesTheDirectoryBefore) {
  InTempDir here;
  std::filesystem::create_directory("sub");
  // The path is read after InTempDir switched directories, so top is the temporary directory.
  const std::string top = std::filesystem::current_path().string();
  // CHDIR without an argument gives the current directory. With one it changes directory and gives
  // the directory before, so the outputs are top, top, top/sub, top.
  const Transcript t = RunText(R"k((PRINT (CHDIR) "|" (CHDIR "sub") "|" (CHDIR "..") "|" (CHDIR)))k");
  EXPECT_EQ(t.out, top + "|" + top + "|" + top + "/sub|" + top);
  EXPECT_EQ(std::filesystem::current_path().string(), top);
}

TEST(Files, SystemStartsProgramsWithoutAShell) {
  InTempDir here;
  // SYSTEM splits on blanks and runs no shell, so "touch one;touch two" makes the files
  // "one;touch" and "two". A leading '-' passes the rest to the command interpreter, so both of
  // its touches run. A leading '&' gives 0 without waiting for the exit code 5.
  RunCases({
      {"exit code when waited for", R"k((PRINT (SYSTEM "sh -c \"exit 7\"")))k", "7"},
      {"arguments appended without separators", R"k((PRINT (SYSTEM "sh -c \"exit " 3 "\"")))k", "3"},
      {"no shell: ';' is a plain byte", R"k((PRINT (SYSTEM "touch one;touch two")))k", "0"},
      {"'-' asks for the command interpreter", R"k((PRINT (SYSTEM "-touch three;touch four")))k", "0"},
      {"'&' does not wait", R"k((PRINT (SYSTEM "&sh -c \"exit 5\"")))k", "0"},
      {"a program that does not exist", R"k((PRINT (SYSTEM "no-such-program-x") (TRACE)))k", "<NIL>Shell failed "},
      {"no argument", R"k((PRINT (SYSTEM) (TRACE)))k", "<NIL>Faulty Argument Number 1"},
  });
  EXPECT_TRUE(std::filesystem::exists("one;touch"));
  EXPECT_TRUE(std::filesystem::exists("two"));
  EXPECT_FALSE(std::filesystem::exists("one"));
  EXPECT_TRUE(std::filesystem::exists("three"));
  EXPECT_TRUE(std::filesystem::exists("four"));
}

TEST(Files, DbdateConvertsStamps) {
  // With TZ set to UTC and re-read by tzset, local time is UTC, so the stamps below do not depend
  // on the machine's zone.
  ktest::ScopedEnv tz("TZ", "UTC");
  tzset();
  // Seconds convert to YYMMDDhhmm.ss: 946684799 is the last second of 1999, giving 9912312359.59.
  // A 13-character stamp is rearranged as DD-MM-YY:hh:mm.ss, and a 15-character one fails. DBDATE
  // of the integer 0 is not less than 946684800, and DBDATE without an argument gives 13
  // characters.
  RunCases({
      {"UTC seconds as local text", R"k((PRINT (DBDATE "946684799")))k", "9912312359.59"},
      {"a year from 2000 on has two digits", R"k((PRINT (DBDATE "951782400")))k", "0002290000.00"},
      {"a stamp rearranged", R"k((PRINT (DBDATE "9912312359.59")))k", "31-12-99:23:59.59"},
      {"15 characters with a point", R"k((PRINT (DBDATE "991231235959.59") (TRACE)))k", "<NIL>Couldn't convert "},
      {"an age", R"k((PRINT (LESS (DBDATE 0) 946684800)))k", "<NIL>"},
      {"no argument: 13 characters", R"k((PRINT (LENS (DBDATE))))k", "13"},
      {"a double", R"k((PRINT (DBDATE 1.5) (TRACE)))k", "<NIL>Faulty Argument Number 1"},
  });
}

}  // namespace
}  // namespace kmorv
