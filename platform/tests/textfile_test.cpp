#include "kplatform/textfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "kplatform/paths.h"
#include "ktest/temp_dir.h"

namespace kplatform {
namespace {

using ktest::ReadFile;
using ktest::TempDir;
using Lines = std::vector<std::string>;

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
      {"CR inside a line stays", "a\rb\r\n", {"a\rb"}},
      {"CR before the end of file", "a\r", {"a"}},
      {"only the last 0x1A goes", "a\x1a\x62\x1a", {"a\x1a\x62"}},
      {"empty", "", {}},
      {"only the mark", "\x1a", {}},
      {"a single line end", "\r\n", {""}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(SplitTextLines(c.text), c.want);
  }
}

TEST(TextFile, ReadsAndWritesCrLfFiles) {
  TempDir dir;
  std::string path = dir.Join("Status.Ref");
  ASSERT_EQ(WriteTextLinesAtomic(path, {"P Repaired/Passed", "", "C Failed"}), 0);
  EXPECT_EQ(ReadFile(path), "P Repaired/Passed\r\n\r\nC Failed\r\n");
  Lines lines;
  ASSERT_EQ(ReadTextLines(path, &lines), 0);
  EXPECT_EQ(lines, Lines({"P Repaired/Passed", "", "C Failed"}));
  EXPECT_EQ(JoinTextLines({"a", "b"}, "\n"), "a\nb\n");

  EXPECT_EQ(ReadTextLines(dir.Join("missing"), &lines), ENOENT);
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(ReadTextLines(dir.path(), &lines), EISDIR);
  std::string data;
  dir.Write("big", std::string(100, 'x'));
  EXPECT_EQ(ReadWholeFile(dir.Join("big"), &data, 99), EFBIG);
  EXPECT_EQ(ReadWholeFile(dir.Join("big"), &data, 100), 0);
}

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
    ASSERT_EQ(AtomicWriteFile(path, "old"), 0);
  }
}

}  // namespace
}  // namespace kplatform
