// The output and input files, FSTAT, CHDIR, MKDIR, RENAME, DELETE, SYSTEM and
// DBDATE, in a temporary directory.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <filesystem>
#include <string>

#include "ktest/scoped_env.h"
#include "ktest/temp_dir.h"
#include "tests/run_text.h"

namespace kmorv {
namespace {

// Runs the cases with the temporary directory as the current one.
class InTempDir {
 public:
  InTempDir() : before_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.path()); }
  ~InTempDir() { std::filesystem::current_path(before_); }
  const ktest::TempDir& dir() const { return dir_; }

 private:
  ktest::TempDir dir_;
  std::filesystem::path before_;
};

// The cases build on one another's effects in the directory: the first MKDIR makes sub, so the
// second fails; RENAME moves a.txt to sub/b.txt, so renaming a.txt again finds nothing; the first
// DELETE removes sub/b.txt, so the second fails.
TEST(Files, DirectoriesRenameAndDelete) {
  InTempDir here;
  here.dir().Write("a.txt", "x");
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
  // After every case, sub is left behind and the file that was renamed into it is gone.
  EXPECT_TRUE(std::filesystem::is_directory(here.dir().path() + "/sub"));
  EXPECT_FALSE(std::filesystem::exists(here.dir().path() + "/sub/b.txt"));
}

// CHDIR with no argument gives the current directory. With a name, it gives the directory it
// leaves: (CHDIR "sub") gives top, and (CHDIR "..") gives top/sub.
TEST(Files, ChdirGivesTheDirectoryBefore) {
  InTempDir here;
  std::filesystem::create_directory("sub");
  // Read after InTempDir has switched, so top is the temporary directory.
  const std::string top = std::filesystem::current_path().string();
  const Transcript t = RunText(R"k((PRINT (CHDIR) "|" (CHDIR "sub") "|" (CHDIR "..") "|" (CHDIR)))k");
  EXPECT_EQ(t.out, top + "|" + top + "|" + top + "/sub|" + top);
  // The script's last CHDIR ".." moved the process itself back to top, not just the script's own
  // view of it.
  EXPECT_EQ(std::filesystem::current_path().string(), top);
}

// Words are split at blanks and the text in double quotes stays one argument. So "touch one;touch
// two" runs touch with "one;touch" and "two", while a leading '-' hands the whole line to an
// interpreter that splits it at ';'. The arguments are joined with nothing between them, so "sh -c
// \"exit " 3 "\"" runs exit 3.
TEST(Files, SystemStartsProgramsWithoutAShell) {
  InTempDir here;
  RunCases({
      {"exit code when waited for", R"k((PRINT (SYSTEM "sh -c \"exit 7\"")))k", "7"},
      {"arguments appended without separators", R"k((PRINT (SYSTEM "sh -c \"exit " 3 "\"")))k", "3"},
      {"no shell: ';' is a plain byte", R"k((PRINT (SYSTEM "touch one;touch two")))k", "0"},
      {"'-' asks for the command interpreter", R"k((PRINT (SYSTEM "-touch three;touch four")))k", "0"},
      {"'&' does not wait", R"k((PRINT (SYSTEM "&sh -c \"exit 5\"")))k", "0"},
      {"a program that does not exist", R"k((PRINT (SYSTEM "no-such-program-x") (TRACE)))k", "<NIL>Shell failed "},
      {"no argument", R"k((PRINT (SYSTEM) (TRACE)))k", "<NIL>Faulty Argument Number 1"},
  });
  // Without a shell, ';' stays inside a file name and no file "one" appears.
  EXPECT_TRUE(std::filesystem::exists("one;touch"));
  EXPECT_TRUE(std::filesystem::exists("two"));
  EXPECT_FALSE(std::filesystem::exists("one"));
  EXPECT_TRUE(std::filesystem::exists("three"));
  EXPECT_TRUE(std::filesystem::exists("four"));
}

// With TZ at UTC, local text is UTC: 946684799 becomes 99-12-31 23:59:59, written as
// YYMMDDhhmm.ss. A 13-character stamp is rearranged into the dashed form, and the 15-character one
// is refused.
TEST(Files, DbdateConvertsStamps) {
  ktest::ScopedEnv tz("TZ", "UTC");
  // The C library reads TZ into its cached zone only when tzset runs, so the new value must be
  // loaded here before any conversion.
  tzset();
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

// OFILE with no name or with a bad mode leaves FPRINT writing to the console. A file that cannot
// be created leaves no target at all, so the next FPRINT fails with "File Closed". The cases share
// files: "a" appends "c" to the t.txt that text mode wrote, and "rb" overwrites old.bin in place.
TEST(Files, OutputFileTargetsAndModes) {
  InTempDir here;
  // Gives the "rb" case four bytes to overwrite, so the test can check that the trailing "cd"
  // survives.
  here.dir().Write("old.bin", "abcd");
  RunCases({
      {"FPRINT before any OFILE", R"k((PRINT (FPRINT "x") (TRACE)))k", "<NIL>File Closed "},
      {"OFILE without a name leaves the console", R"k((PRINT (OFILE) (TRACE)) (FPRINT "x" 1 2.5))k",
       "<NIL>Closed Output File x12.5"},
      {"an empty name succeeds on the console", R"k((PRINT "[" (OFILE "") "]") (FPRINT "y"))k", "[]y"},
      {"an unknown mode", R"k((PRINT (OFILE "f" "rw") (TRACE)) (FPRINT "z"))k", "<NIL>Unknown Access Mode z"},
      {"a mode that is not a string", R"k((PRINT (OFILE "f" 1) (TRACE)))k", "<NIL>Faulty Argument Number 2"},
      {"a file that cannot be made leaves none", R"k((PRINT (OFILE "no/such/f") (TRACE) (FPRINT "z") (TRACE)))k",
       "<NIL>Un-writable <NIL>File Closed "},
      {"text mode writes CR LF", R"k((PRINT (OFILE "t.txt")) (FPRINT "a\nb\n") (OFILE))k", "t.txt"},
      {"binary mode is byte-exact", R"k((OFILE "b.txt" "wb") (FPRINT "a\nb\r\n") (OFILE))k"},
      {"rb updates in place", R"k((OFILE "old.bin" "rb") (PRINT (FWRITE 258 2)) (OFILE))k", "2"},
      {"a appends", R"k((OFILE "t.txt" "a") (FPRINT "c") (OFILE))k"},
  });
  EXPECT_EQ(ktest::ReadFile(here.dir().path() + "/t.txt"), "a\r\nb\r\nc");
  EXPECT_EQ(ktest::ReadFile(here.dir().path() + "/b.txt"), "a\nb\r\n");
  // 258 is 0x0102, written low byte first over "ab" and keeping "cd".
  EXPECT_EQ(ktest::ReadFile(here.dir().path() + "/old.bin"), "\x02\x01" "cd");
}

// FWRITE pads a string with its third argument, or cuts it to the count. It returns the pad byte,
// or the count when no pad is given: "ab" 4 65 writes "abAA", "xyz" 2 writes "xy", and "q" 3
// writes "q" plus two zero bytes. Bytes past the end read as 0xff, so FREAD 2 of 'A' and 0xff
// gives 0xff41, which is -191 as a signed 16-bit value. FSEEK -1 goes to the end and gives its
// offset. An integer read takes at most 4 bytes and moves on by only those 4.
TEST(Files, WriteSeekAndReadBack) {
  InTempDir here;
  RunCases({
      {"no output file", R"k((PRINT (FWRITE "a" 1) (TRACE) (FSEEK 0) (TRACE) (FREAD 1) (TRACE)))k",
       "<NIL>No file to write to <NIL>No file open <NIL>No File Open "},
      {"the first bytes as an integer", R"k((OFILE "n.bin" "wb") (FWRITE 1 4) (FSEEK 0) (PRINT (FREAD 4)))k", "1"},
      {"a string padded, cut, and the pad's value returned",
       R"k((OFILE "s.bin" "wb") (PRINT (FWRITE "ab" 4 65) "," (FWRITE "xyz" 2 66) "," (FWRITE "q" 3)))k",
       "65,66,3"},
      {"a negative integer repeats its sign", R"k((OFILE "m.bin" "wb") (FWRITE -2 6))k"},
      {"reads past the end", R"k((OFILE "e.bin" "wb") (FWRITE 65 1) (FSEEK 0)
         (PRINT (FREAD 3 "s") "," (FSEEK 0) "," (FREAD 2) "," (FSEEK -1)))k",
       "A\xff\xff,0,-191,1"},
      {"a string read stops at 200 bytes", R"k((OFILE "l.bin" "wb") (FWRITE "" 300 67) (FSEEK 0)
         (PRINT (LENS (FREAD 999 1))))k",
       "200"},
      {"an integer read stops at 4 bytes", R"k((OFILE "k.bin" "wb") (FWRITE 16909060 4) (FWRITE 5 4) (FSEEK 0)
         (PRINT (FREAD 8) "," (FREAD 1)))k",
       "16909060,5"},
      {"argument errors", R"k((OFILE "z.bin" "wb")
         (PRINT (FWRITE 1.5 1) (TRACE) (FWRITE "a") (TRACE) (FWRITE "a" 0) (TRACE)
                (FSEEK "0") (TRACE) (FREAD 0) (TRACE)))k",
       "<NIL>Faulty Argument Number 1<NIL>Size not specified <NIL>Bad Size <NIL>Faulty Argument Number 1"
       "<NIL>Faulty Argument Number 1"},
      {"text mode reads back LF", R"k((OFILE "t.txt") (FPRINT "a\nb") (FSEEK 0) (PRINT (FREAD 3 "s") "|" (FSEEK -1)))k",
       "a\nb|4"},
  });
  // Each FWRITE in the padding case adds to the file in turn, giving nine bytes.
  EXPECT_EQ(ktest::ReadFile(here.dir().path() + "/s.bin"), std::string("abAAxyq\0\0", 9));
  EXPECT_EQ(ktest::ReadFile(here.dir().path() + "/m.bin"), "\xfe\xff\xff\xff\xff\xff");
  // Every write in the argument-error case fails before writing, so z.bin stays empty.
  EXPECT_EQ(ktest::ReadFile(here.dir().path() + "/z.bin"), "");
}

// A count past one write's piece: the fill goes out whole, text mode turning
// each line feed into CR LF across the pieces.
TEST(Files, Harden3_LongWritesGoOutWhole) {
  // The text-mode pad adds 149998 line feeds after "a\n", and each one becomes CR LF. The call
  // returns the pad value 10. The binary case has no pad, so it returns its count. OFILE "" closes
  // each file, so everything is on disk before it is read back.
  InTempDir here;
  RunCases({
      {"a text-mode pad of line feeds", R"k((OFILE "t.txt") (PRINT (FWRITE "a\n" 150000 10)) (OFILE ""))k", "10"},
      {"a negative integer's sign", R"k((OFILE "m.bin" "wb") (PRINT (FWRITE -2 70000)) (OFILE ""))k", "70000"},
  });
  std::string text = "a\r\n";
  // Starting at 2 adds 149998 CR LF pairs, one for each pad byte after the first "a\r\n".
  for (int i = 2; i < 150000; ++i) text += "\r\n";
  EXPECT_EQ(ktest::ReadFile(here.dir().path() + "/t.txt"), text);
  EXPECT_EQ(ktest::ReadFile(here.dir().path() + "/m.bin"), "\xfe" + std::string(69999, '\xff'));
}

// A file that does not take what is written, as on a full disk: the command
// that finds it out fails, and the script goes on.
TEST(Files, Harden3_WritesToAFullDiskFail) {
  struct stat st {};
  // Writes to /dev/full fail as if the disk were full. Where that device is missing, the test is
  // skipped rather than failed.
  if (stat("/dev/full", &st) != 0 || !S_ISCHR(st.st_mode)) {
    GTEST_SKIP() << "no /dev/full character device to stand for a full disk";
  }
  InTempDir here;
  // The link lets the scripts open the device by a plain relative name. The 5000-byte FWRITE goes
  // past the stream's buffer, so it reaches the device at once, while a single buffered byte fails
  // only when OFILE closes the file.
  std::filesystem::create_symlink("/dev/full", here.dir().path() + "/full");
  RunCases({
      {"FPRINT writes each text through", R"k((OFILE "full" "wb") (PRINT (FPRINT "x") (TRACE)))k", "<NIL>Un-writable "},
      {"FWRITE past the stream's buffer", R"k((OFILE "full" "wb") (PRINT (FWRITE "x" 5000) (TRACE)))k",
       "<NIL>Un-writable "},
      {"FWRITE in text mode", R"k((OFILE "full") (PRINT (FWRITE "a\n" 100000 10) (TRACE)))k", "<NIL>Un-writable "},
      {"FWRITE of 2 GB fails at its first piece", R"k((OFILE "full" "wb") (PRINT (FWRITE "x" 2147483647) (TRACE)))k",
       "<NIL>Un-writable "},
      {"a buffered byte fails at the close, and the console takes over",
       R"k((OFILE "full" "wb") (PRINT (FWRITE 65 1) "," (OFILE "") (TRACE) ",") (FPRINT "y"))k",
       "1,<NIL>Un-writable ,y"},
      {"a failed close opens no other file",
       R"k((OFILE "full" "wb") (FWRITE 65 1) (PRINT (OFILE "other.txt") (TRACE)))k", "<NIL>Un-writable "},
  });
  // The failed close stopped OFILE before it created other.txt.
  EXPECT_FALSE(std::filesystem::exists(here.dir().path() + "/other.txt"));
}

TEST(Files, InputFileFieldsAndLines) {
  InTempDir here;
  here.dir().Write("f.txt", "a, b\r\nc\n");
  // The second line is empty. The third is 203 characters, so it is read as 198 and then 5. The
  // Ctrl-Z ends the input before "after" is reached.
  here.dir().Write("l.txt", "one\r\n\r\ntwo" + std::string(200, 'x') + "\x1a" "after");
  here.dir().Write("r.bin", "a\r\n");
  here.dir().Write("s.txt", "  x;y\n \n");
  // Write returns the file's full path, which utime needs.
  const std::string stamp = here.dir().Write("stamp.txt", "");
  // Both the access time and the modification time are set, and IFILE gives back the modification
  // time, 1000000000.
  utimbuf times{1000000000, 1000000000};
  ASSERT_EQ(utime(stamp.c_str(), &times), 0);
  // Reading f.txt with ",*" gives "a" and then "b" with its leading blank dropped; each line end
  // arrives as its own "\n" field. Reaching the end gives <NIL> with "Closed", and any read after
  // that gives "File closed". In binary mode, "a\r\n" reads as a line of 2 characters because the
  // CR is kept.
  RunCases({
      {"IFILE gives the modification time", R"k((PRINT (IFILE "stamp.txt")))k", "1000000000"},
      {"IFILE errors", R"k((PRINT (IFILE "") (TRACE) (IFILE "nosuch") (TRACE) (IFILE "f.txt" 2) (TRACE)))k",
       "<NIL>Closed <NIL>Unreadable <NIL>Faulty Argument Number 2"},
      {"no input file", R"k((PRINT (FINPUT) (TRACE)))k", "<NIL>File closed "},
      {"fields with blanks dropped, then the line end", R"k((IFILE "f.txt")
         (LOOP 6 (PRINT "[" (FINPUT ",*") "]")) (PRINT (TRACE)))k",
       "[a][b][\n][c][\n][<NIL>]Closed "},
      {"the input is closed at its end", R"k((IFILE "f.txt") (LOOP 3 (FINPUT)) (PRINT (FINPUT) (TRACE)))k",
       "<NIL>File closed "},
      {"a delimiter alone keeps blanks", R"k((IFILE "f.txt") (PRINT "[" (FINPUT ",") "][" (FINPUT ",") "]"))k",
       "[a][ b]"},
      {"leading blanks skipped, an empty line gives the line end", R"k((IFILE "s.txt")
         (LOOP 4 (PRINT "[" (FINPUT ";-") "]")) (PRINT (FINPUT ";-") (TRACE)))k",
       "[x][y][\n][\n]<NIL>Closed "},
      {"an empty delimiter", R"k((IFILE "f.txt") (PRINT (FINPUT "") (TRACE)))k", "<NIL>Faulty Argument Number 1"},
      {"lines: CR LF read as LF, 198 characters at most, Ctrl-Z ends the text", R"k((IFILE "l.txt")
         (LOOP 4 (PRINT "[" (LENS (FINPUT)) "]")) (PRINT (FINPUT) (TRACE)))k",
       "[3][0][198][5]<NIL>Closed "},
      {"binary reading keeps CR", R"k((IFILE "r.bin" "b") (PRINT (LENS (FINPUT))))k", "2"},
  });
}

// 115 is the character code of 's', and 115.9 acts the same, so the fraction is dropped. In the
// mode text, the last nine characters are the rwx triplets of 0640 and 0751. FSTAT with an integer
// as its first argument clears the cache. Appending "678" makes the file 8 bytes, but the cached 5
// is still given until FSTAT 0 clears it.
TEST(Files, FstatAndItsCache) {
  InTempDir here;
  const std::string file = here.dir().Write("f.txt", "12345");
  // The mode is set explicitly so the expected text does not depend on the umask that applied when
  // the file was created.
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  ASSERT_EQ(mkdir("d", 0751), 0);
  ASSERT_EQ(chmod("d", 0751), 0);  // whatever the umask took away
  // The "u" operation should give the owner, which is the user running the test.
  const std::string uid = std::to_string(getuid());
  RunCases({
      {"size, owner and mode text", R"k((PRINT (FSTAT "f.txt" "s") "," (FSTAT "f.txt" "u") "," (FSTAT "f.txt" "m")))k",
       "5," + uid + ",?------rw-r-----"},
      {"a directory", R"k((PRINT (FSTAT "d" "m")))k", "-d-----rwxr-x--x"},
      {"the operation as a number", R"k((PRINT (FSTAT "f.txt" 115) "," (FSTAT "f.txt" 115.9)))k", "5,5"},
      {"errors", R"k((PRINT (FSTAT "nosuch" "s") (TRACE) (FSTAT "f.txt" "z") (TRACE) (FSTAT "f.txt") (TRACE)
         (FSTAT 1) (TRACE)))k",
       "<NIL>Bad File <NIL>Unknown operation <NIL>Faulty Argument Number 2<NIL>FSTAT cache cleared "},
      {"the cache keeps the first answer until cleared", R"k((PRINT (FSTAT "f.txt" "s"))
         (OFILE "f.txt" "a") (FPRINT "678") (OFILE)
         (PRINT "," (FSTAT "f.txt" "s")) (FSTAT 0) (PRINT "," (FSTAT "f.txt" "s")))k",
       "5,5,8"},
  });
}

// The header is returned between the bytes 0x14 and 0x12, followed by a line count of 0. The CAR
// file is still created, and it is left empty.
TEST(Files, CarftransWithoutATelnetClientWritesAnEmptyFile) {
  InTempDir here;
  RunCases({
      {"header framed, no lines", R"k((PRINT (CARFTRANS "HDR" "car.txt")))k", "\x14HDR\x12" "0"},
      {"errors", R"k((PRINT (CARFTRANS 1 "c") (TRACE) (CARFTRANS "h" 2) (TRACE) (CARFTRANS "h" "no/c") (TRACE)))k",
       "<NIL>Faulty Argument Number 1<NIL>Faulty Argument Number 2<NIL>Cannot open CAR file "},
  });
  EXPECT_EQ(ktest::ReadFile(here.dir().path() + "/car.txt"), "");
}

}  // namespace
}  // namespace kmorv
