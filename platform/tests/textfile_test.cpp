/*
 * Checks the text-file helpers. TextLineSplitter breaks a buffer into numbered lines that are
 * views into it. ReadTextFile and ReadWholeFile load whole files with size and file-type limits,
 * ReadFileHead reads only a prefix, and AtomicWriteFile replaces a file and leaves no extra
 * directory entry. Reads return 0 or an errno value; on failure ReadTextFile and ReadFileHead
 * leave their output empty. A fault countdown makes each step of an atomic write fail in turn.
 */
#include "kplatform/textfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "kplatform/paths.h"
#include "ktest/fifo_trap.h"
#include "ktest/temp_dir.h"

namespace kplatform {
namespace {

using ktest::FifoTrap;
using ktest::ReadFile;
using ktest::TempDir;
using Lines = std::vector<std::string>;

// The lines of `text` as strings, to compare with a row's expectation.
Lines Split(std::string_view text) {
  // Copies each line text into an owning string, because a TextLine only views the input.
  Lines lines;
  TextLineSplitter splitter(text);
  for (TextLine line; splitter.Next(&line);) lines.emplace_back(line.text);
  return lines;
}

// A line ends at CR LF, at LF or at a lone CR, and each ending counts once, so CR followed by CR
// LF is two endings: "a\r\r\nb" gives "a", "", "b". The end-of-file mark (byte 0x1A) is dropped
// only as the very last byte. The last line needs no ending. Empty input and the mark alone give
// no lines.
TEST(TextFile, SplitsEveryLineEnding) {
  struct Case {
    const char* why;
    std::string text;
    Lines want;
  };
  const Case kCases[] = {
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"LF", "a\nb\n", {"a", "b"}},
      {"mixed", "a\r\nb\nc", {"a", "b", "c"}},
      {"end-of-file mark", "a\r\nb\r\n\x1a", {"a", "b"}},
      {"mark without a final line end", "a\r\nb\x1a", {"a", "b"}},
      {"empty lines kept", "a\r\n\r\n\nb\r\n", {"a", "", "", "b"}},
      {"CR before the end of file", "a\r", {"a"}},
      {"only the last 0x1A goes", "a\x1a\x62\x1a", {"a\x1a\x62"}},
      {"empty", "", {}},
      {"only the mark", "\x1a", {}},
      {"a single line end", "\r\n", {""}},
      // Issue 53: old editors end lines with a lone CR; the file was one line.
      {"Issue53 lone CR ends a line", "a\rb\r\n", {"a", "b"}},
      {"Issue53 CR-only file", "Reset\rWait 2\rRegistration\r", {"Reset", "Wait 2", "Registration"}},
      {"Issue53 CR then CR LF are two ends", "a\r\r\nb", {"a", "", "b"}},
      {"Issue53 LF then CR are two ends", "a\n\rb", {"a", "", "b"}},
      {"Issue53 CR-only empty lines", "\r\r", {"", ""}},
      {"Issue53 lone CR before the mark", "a\rb\r\x1a", {"a", "b"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(Split(c.text), c.want);
  }
}

// A NUL does not end or cut a line. The line keeps every byte around it, and has_nul flags it by
// line number counted from 1. The s literals keep NULs that a plain char pointer would cut off.
TEST(TextFile, Issue53_SplitterNamesLinesHoldingNul) {
  struct Case {
    const char* why;
    std::string text;
    std::vector<size_t> nul_lines;  // numbers of the lines flagged
    Lines want;                     // every line, whole
  };
  using std::string_literals::operator""s;
  const Case kCases[] = {
      {"NUL inside a line", "Reset\r\nPrompt abc\0def\r\nWait 2\r\n"s, {2},
       {"Reset", "Prompt abc\0def"s, "Wait 2"}},
      {"NUL alone", "\0"s, {1}, {"\0"s}},
      {"NUL at the start and the end", "\0a\nb\0\n"s, {1, 2}, {"\0a"s, "b\0"s}},
      {"NUL in a CR-only file", "a\rb\0\rc"s, {2}, {"a", "b\0"s, "c"}},
      {"NUL before the end-of-file mark", "a\0\x1a"s, {1}, {"a\0"s}},
      {"no NUL", "a\r\nb"s, {}, {"a", "b"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    TextLineSplitter splitter(c.text);
    std::vector<size_t> flagged;
    Lines lines;
    for (TextLine line; splitter.Next(&line);) {
      // Numbers run 1, 2, 3 without gaps and match the count of lines collected so far.
      EXPECT_EQ(line.number, lines.size() + 1);
      if (line.has_nul) flagged.push_back(line.number);
      lines.emplace_back(line.text);
    }
    EXPECT_EQ(flagged, c.nul_lines);
    EXPECT_EQ(lines, c.want) << "nothing after a NUL may be cut";
  }
}

// A megabyte of lone CRs gives one empty line per byte. Each line is a view whose pointer stays
// inside the text, so no string is allocated per line. For "first\r\nsecond" the second view
// starts at offset 7, just past the CR LF.
TEST(TextFile, Issue53_SplitterViewsIntoTheTextWithoutCopies) {
  // A large file of empty lines once took a string per line.
  const std::string text(1u << 20, '\r');
  TextLineSplitter splitter(text);
  size_t count = 0;
  for (TextLine line; splitter.Next(&line);) {
    ++count;
    ASSERT_TRUE(line.text.empty());
    ASSERT_GE(line.text.data(), text.data());
    ASSERT_LE(line.text.data(), text.data() + text.size());
  }
  EXPECT_EQ(count, text.size());
  const std::string lines = "first\r\nsecond";
  TextLineSplitter two(lines);
  TextLine line;
  ASSERT_TRUE(two.Next(&line));
  EXPECT_EQ(line.text.data(), lines.data());
  ASSERT_TRUE(two.Next(&line));
  EXPECT_EQ(line.text.data(), lines.data() + 7);
  EXPECT_FALSE(two.Next(&line));
  EXPECT_FALSE(two.Next(&line)) << "the end stays the end";
}

// WriteTextLinesAtomic ends every line, the last included, with CR LF. ReadTextFile overwrites the
// stale output. JoinTextLines also ends the last line with the separator. A missing file gives
// ENOENT and an empty output, and a directory gives EISDIR. ReadWholeFile's limit is inclusive:
// 100 bytes pass with a limit of 100 but give EFBIG with 99.
TEST(TextFile, ReadsAndWritesCrLfFiles) {
  TempDir dir;
  std::string path = dir.Join("Status.Ref");
  ASSERT_EQ(WriteTextLinesAtomic(path, {"P Repaired/Passed", "", "C Failed"}), 0);
  EXPECT_EQ(ReadFile(path), "P Repaired/Passed\r\n\r\nC Failed\r\n");
  std::string text = "stale";
  ASSERT_EQ(ReadTextFile(path, &text), 0);
  EXPECT_EQ(Split(text), Lines({"P Repaired/Passed", "", "C Failed"}));
  EXPECT_EQ(JoinTextLines({"a", "b"}, "\n"), "a\nb\n");

  EXPECT_EQ(ReadTextFile(dir.Join("missing"), &text), ENOENT);
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(ReadTextFile(dir.path(), &text), EISDIR);
  std::string data;
  dir.Write("big", std::string(100, 'x'));
  EXPECT_EQ(ReadWholeFile(dir.Join("big"), &data, 99), EFBIG);
  EXPECT_EQ(ReadWholeFile(dir.Join("big"), &data, 100), 0);
}

// ReadTextFile drops a single leading byte order mark and nothing else; a second mark, a partial
// one or one later in the text stays. ReadWholeFile on the same file returns every byte unchanged.
TEST(TextFile, Issue53_ReadTextFileDropsOneByteOrderMark) {
  struct Case {
    const char* why;
    std::string bytes;
    std::string want;
  };
  const Case kCases[] = {
      {"mark before a script", "\xEF\xBB\xBFReset\r\n", "Reset\r\n"},
      {"only the mark", "\xEF\xBB\xBF", ""},
      {"one mark only", "\xEF\xBB\xBF\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},
      {"part of a mark stays", "\xEF\xBBx", "\xEF\xBBx"},
      {"mark not at the start stays", "x\xEF\xBB\xBF", "x\xEF\xBB\xBF"},
      {"no mark", "Reset", "Reset"},
  };
  TempDir dir;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    const std::string path = dir.Write("file.txt", c.bytes);
    std::string text;
    ASSERT_EQ(ReadTextFile(path, &text), 0);
    EXPECT_EQ(text, c.want);
    ASSERT_EQ(ReadWholeFile(path, &text), 0);
    EXPECT_EQ(text, c.bytes) << "a byte store keeps its bytes";
  }
}

// Only regular files are read: a FIFO or a character device gives ENODEV. The final Release check
// shows no read blocked on the FIFO. The limit is inclusive: kMaxTextFileBytes is read whole and
// one more byte gives EFBIG. truncate makes sparse files, so these sizes take no real disk space.
TEST(TextFile, Issue53_OnlyRegularFilesWithinTheLimitAreRead) {
  TempDir dir;
  FifoTrap fifo(dir.Join("Script.seq"));
  const std::string at_limit = dir.Join("at_limit.txt");
  const std::string past_limit = dir.Join("past_limit.txt");
  // Sparse files: the sizes are what counts, not the bytes.
  ASSERT_EQ(::truncate(dir.Write("at_limit.txt", "").c_str(), kMaxTextFileBytes), 0);
  ASSERT_EQ(::truncate(dir.Write("past_limit.txt", "").c_str(), kMaxTextFileBytes + 1), 0);
  struct Case {
    const char* why;
    std::string path;
    int want;
  };
  const Case kCases[] = {
      {"FIFO", fifo.path(), ENODEV},
      {"character device", "/dev/null", ENODEV},
      {"directory", dir.path(), EISDIR},
      {"missing", dir.Join("none"), ENOENT},
      {"at the limit", at_limit, 0},
      {"one byte past the limit", past_limit, EFBIG},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    std::string text = "stale";
    EXPECT_EQ(ReadTextFile(c.path, &text), c.want);
    // On success the whole sparse file is read, so its size equals the limit; on every failure the
    // stale text is cleared.
    EXPECT_EQ(text.size(), c.want == 0 ? kMaxTextFileBytes : 0u);
  }
  std::string data;
  EXPECT_EQ(ReadWholeFile(fifo.path(), &data), ENODEV) << "the byte reader refuses it too";
  // ReadWholeFile accepts the file that is one byte past the text limit, so its default limit is
  // above kMaxTextFileBytes.
  EXPECT_EQ(ReadWholeFile(past_limit, &data), 0) << "its own limit is larger";
  EXPECT_FALSE(fifo.Release()) << "a reader blocked on the FIFO";
}

// ReadFileHead reads at most count bytes from the start, whatever the file size, so the sparse
// gigabyte with count 6 gives "HEAD" and two NULs. A symlink to a device is followed and refused
// with ENODEV, like the FIFO. Each failure leaves out empty.
TEST(TextFile, ReadFileHeadReadsOnlyTheStartOfRegularFiles) {
  TempDir dir;
  FifoTrap fifo(dir.Join("a.vmd"));
  const std::string huge = dir.Join("huge.bin");
  // A sparse file far past any whole-file limit: only its start is read.
  ASSERT_EQ(::truncate(dir.Write("huge.bin", "HEAD").c_str(), off_t{1} << 30), 0);
  ASSERT_EQ(::symlink("/dev/zero", dir.Join("zero.vmd").c_str()), 0);
  struct Case {
    const char* why;
    std::string path;
    size_t count;
    int want;
    std::string bytes;
  };
  const Case kCases[] = {
      {"longer than asked", dir.Write("long.txt", "0123456789"), 4, 0, "0123"},
      {"shorter than asked", dir.Write("short.txt", "01"), 4, 0, "01"},
      {"empty", dir.Write("empty.txt", ""), 4, 0, ""},
      {"a gigabyte, sparse", huge, 6, 0, std::string("HEAD\0\0", 6)},
      {"FIFO", fifo.path(), 4, ENODEV, ""},
      {"a link to a device", dir.Join("zero.vmd"), 4, ENODEV, ""},
      {"directory", dir.path(), 4, EISDIR, ""},
      {"missing", dir.Join("none"), 4, ENOENT, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    std::string out = "stale";
    EXPECT_EQ(ReadFileHead(c.path, &out, c.count), c.want);
    EXPECT_EQ(out, c.bytes);
  }
  EXPECT_FALSE(fifo.Release()) << "a reader blocked on the FIFO";
}

// A new file gets the mode passed in, but replacing an existing file keeps its current mode, here
// 0640 rather than 0600. Afterwards only the target remains in the directory. A missing parent
// directory gives ENOENT.
TEST(TextFile, AtomicWriteKeepsModeAndLeavesNoTemporaryFiles) {
  TempDir dir;
  std::string path = dir.Join("store.dat");
  ASSERT_EQ(AtomicWriteFile(path, "one", 0600), 0);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_EQ(AtomicWriteFile(path, "two", 0600), 0);
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // an existing file keeps its mode
  EXPECT_EQ(ReadFile(path), "two");
  std::vector<DirEntry> entries;
  ASSERT_EQ(ListDirectory(dir.path(), &entries), 0);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(AtomicWriteFile(dir.Join("no/such/dir/file"), "x"), ENOENT);
}

TEST(TextFile, AnyFailedStepLeavesTheOldFile) {
  TempDir dir;
  std::string path = dir.Join("store.dat");
  ASSERT_EQ(AtomicWriteFile(path, "old"), 0);
  // Steps 1-5 come before the rename; step 6 (directory sync) after it.
  for (int step = 1; step <= 6; ++step) {
    SCOPED_TRACE(step);
    SetAtomicWriteFaultCountdown(step);
    EXPECT_EQ(AtomicWriteFile(path, "new"), EIO);
    SetAtomicWriteFaultCountdown(0);
    EXPECT_EQ(ReadFile(path), step < 6 ? "old" : "new");
    std::vector<DirEntry> entries;
    ASSERT_EQ(ListDirectory(dir.path(), &entries), 0);
    EXPECT_EQ(entries.size(), 1u) << "temporary file left behind";
    // Restores "old" so each step starts from the same file.
    ASSERT_EQ(AtomicWriteFile(path, "old"), 0);
  }
}

}  // namespace
}  // namespace kplatform
