/*
 * Checks the INI reader against the Win32 profile calls: string and integer lookups with their
 * defaults, truncation, and the double-NUL lists of keys and sections. Most tests read one fixture
 * file, written from kLines with CR LF line ends into a fresh temporary directory for each test.
 * Other tests change the line ends, the case of the file name, the byte-order mark and the
 * end-of-file mark. The hostile cases parse damaged text directly, or load files that cannot be
 * read, and check that each failure is reported: nul_line for lines with NUL bytes, read_error for
 * unreadable files.
 */
#include "kplatform/ini.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "kplatform/textfile.h"
#include "ktest/fifo_trap.h"
#include "ktest/temp_dir.h"

namespace kplatform {
namespace {

using ktest::TempDir;

// One file with every rule in it; lines end in CR LF as Windows editors
// wrote them.
constexpr const char* kLines[] = {
    "; comment line",
    "orphan=before any section",
    "[Settings]",
    "  Name = Shop Floor  ",
    "Quoted=\"  spaced  \"",
    "Single='x'",
    "Mismatch=\"abc'",
    "OnlyQuote=\"",
    "Empty=",
    "NoEquals",
    "; Hidden=1",
    "Dup=first",
    "dup=second",
    "Number=42",
    "Neg=-5",
    "Hex=0x1F",
    "Junk=55zz",
    "Alpha=zz",
    "Plus= +7",
    "Wraps=4294967297",
    "Long=123456789012345678901234567890",
    "Equals=a=b",
    "[TYPES]",
    "GSM900=1",
    "DCS1800=2",
    "[Settings]",
    "Later=1",
    "Dup=third",
    "[ spaced ]",
    "k=v",
};

// Ends every line with eol, then appends tail, for example the 0x1A end-of-file mark.
std::string Content(const char* eol, const char* tail = "") {
  std::string text;
  for (const char* line : kLines) text += std::string(line) + eol;
  return text + tail;
}

// Each test gets its own directory and a fresh Script.index, so rewrites in one test cannot reach
// another.
class Ini : public ::testing::Test {
 protected:
  TempDir dir_;
  std::string file_ = dir_.Write("Script.index", Content("\r\n"));
};

// The count returned is the copied length without the NUL. Size 5 for "Shop Floor" copies "Shop"
// and returns 4.
TEST_F(Ini, StringLookupsKeepWin32Defaults) {
  struct Case {
    const char* why;
    const char* section;
    const char* key;
    const char* def;
    uint32_t size;
    std::string want;
  };
  const Case kCases[] = {
      {"plain value, blanks trimmed", "Settings", "Name", "d", 64, "Shop Floor"},
      {"section and key ignore case", "SETTINGS", "nAmE", "d", 64, "Shop Floor"},
      {"arguments are trimmed", " Settings ", " Name ", "d", 64, "Shop Floor"},
      {"missing key gives default", "Settings", "Nope", "dflt", 64, "dflt"},
      {"default loses trailing blanks", "Settings", "Nope", "dflt   ", 64, "dflt"},
      {"default keeps leading blanks", "Settings", "Nope", "  dflt", 64, "  dflt"},
      {"null default is empty", "Settings", "Nope", nullptr, 64, ""},
      {"missing section gives default", "Other", "Name", "dflt", 64, "dflt"},
      {"double quotes stripped", "Settings", "Quoted", "d", 64, "  spaced  "},
      {"single quotes stripped", "Settings", "Single", "d", 64, "x"},
      {"mismatched quotes kept", "Settings", "Mismatch", "d", 64, "\"abc'"},
      {"a lone quote kept", "Settings", "OnlyQuote", "d", 64, "\""},
      {"empty value is a value", "Settings", "Empty", "d", 64, ""},
      {"line without '=' is no key", "Settings", "NoEquals", "d", 64, "d"},
      {"comment is no key", "Settings", "; Hidden", "d", 64, "d"},
      {"first duplicate wins", "Settings", "DUP", "d", 64, "first"},
      {"only the first section of a name", "Settings", "Later", "d", 64, "d"},
      {"lines before any section", "", "orphan", "d", 64, "d"},
      {"value may hold '='", "Settings", "Equals", "d", 64, "a=b"},
      {"blanks inside brackets", "spaced", "k", "d", 64, "v"},
      {"empty key gives default", "Settings", "", "d", 64, "d"},
      {"truncated to size - 1", "Settings", "Name", "d", 5, "Shop"},
      {"default truncated too", "Settings", "Nope", "default", 4, "def"},
      {"size 1 gives empty", "Settings", "Name", "d", 1, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    char buffer[64];
    // The buffer is filled with '#' first, so anything the call did not write shows up in the
    // result.
    std::memset(buffer, '#', sizeof buffer);
    uint32_t n = GetPrivateProfileString(c.section, c.key, c.def, buffer, c.size, file_.c_str());
    EXPECT_EQ(std::string(buffer), c.want);
    EXPECT_EQ(n, c.want.size());
  }
  // With size 0, nothing is written, not even a NUL, and the call returns 0.
  char untouched = '#';
  EXPECT_EQ(GetPrivateProfileString("Settings", "Name", "d", &untouched, 0, file_.c_str()), 0u);
  EXPECT_EQ(untouched, '#');
}

// Values are parsed by their leading number: 4294967297 is 2^32 + 1, so it wraps to 1; " +7" is
// trimmed to +7. A value with no number, such as the quoted one, gives 0 rather than the default.
TEST_F(Ini, IntLookupsKeepWin32Defaults) {
  struct Case {
    const char* key;
    int32_t def;
    uint32_t want;
  };
  const Case kCases[] = {
      {"Number", -1, 42},       {"Neg", 0, static_cast<uint32_t>(-5)},
      {"Hex", 0, 31},           {"Junk", 9, 55},  // the leading number
      {"Alpha", 9, 0},                            // present but no number: 0, not the default
      {"Plus", 9, 7},           {"Wraps", 9, 1},  // modulo 2^32
      {"Long", 9, 1849262357u},                   // only the first 29 characters count
      {"Empty", 9, 9},                            // an empty value gives the default
      {"NoEquals", 9, 9},       {"Missing", -3, static_cast<uint32_t>(-3)},
      {"Quoted", 9, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(GetPrivateProfileInt("Settings", c.key, c.def, file_.c_str()), c.want);
  }
  // A missing file gives the default.
  EXPECT_EQ(GetPrivateProfileInt("Settings", "Number", 5, (dir_.Join("missing.ini")).c_str()), 5u);
}

// "GSM900\0DCS1800\0" is 6 + 1 + 7 + 1 = 15 bytes; a final NUL makes 16, and the count leaves that
// last NUL out.
TEST_F(Ini, ListsKeysAndSectionsDoubleNulTerminated) {
  char buffer[64];
  uint32_t n = GetPrivateProfileString("types", nullptr, "d", buffer, sizeof buffer, file_.c_str());
  EXPECT_EQ(n, 15u);
  EXPECT_EQ(std::string(buffer, n + 1), std::string("GSM900\0DCS1800\0\0", 16));

  // A list that does not fit is cut and ends with two NULs: size - 2.
  n = GetPrivateProfileString("TYPES", nullptr, "d", buffer, 10, file_.c_str());
  // With size 10, only "GSM900\0D" fits before the two closing NULs, so the count is 8, which is
  // size - 2.
  EXPECT_EQ(n, 8u);
  EXPECT_EQ(std::string(buffer, 10), std::string("GSM900\0D\0\0", 10));

  n = GetPrivateProfileString(nullptr, nullptr, "d", buffer, sizeof buffer, file_.c_str());
  // Every header is listed, so Settings appears twice; the blanks inside "[ spaced ]" are trimmed.
  // That is 9 + 6 + 9 + 7 = 31 bytes, plus the final NUL for 32.
  EXPECT_EQ(std::string(buffer, n + 1), std::string("Settings\0TYPES\0Settings\0spaced\0\0", 32));

  // No such section: the default, as a single string.
  n = GetPrivateProfileString("Nope", nullptr, "dflt", buffer, sizeof buffer, file_.c_str());
  EXPECT_EQ(std::string(buffer), "dflt");
  EXPECT_EQ(n, 4u);

  IniFile ini;
  ASSERT_TRUE(ini.Load(file_));
  EXPECT_EQ(ini.Keys("Settings").front(), "Name");
  // The 17 keys are those of the first [Settings] only, and Dup and dup are both listed; Later and
  // Dup=third belong to the second header and are not counted.
  EXPECT_EQ(ini.Keys("Settings").size(), 17u);  // NoEquals and the comment hold no key
}

TEST_F(Ini, ReadsEveryLineEndingAndFindsTheFileWithoutCase) {
  struct Case {
    const char* why;
    std::string content;
  };
  const Case kCases[] = {
      {"CR LF", Content("\r\n")},
      {"LF", Content("\n")},
      {"CR LF and end-of-file mark", Content("\r\n", "\x1a")},
      {"no final line end", Content("\n").substr(0, Content("\n").size() - 1)},
      {"UTF-8 byte-order mark", "\xEF\xBB\xBF" + Content("\r\n")},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    dir_.Write("Layout.INFO", c.content);
    // The file was written as Layout.INFO but is asked for with a backslash and other case, so
    // lookups must match the name without regard to case.
    std::string asked = dir_.path() + "\\LAYOUT.info";  // backslash and other case
    EXPECT_EQ(GetPrivateProfileText("settings", "name", "d", 64, asked.c_str()), "Shop Floor");
    EXPECT_EQ(GetPrivateProfileText("spaced", "K", "d", 64, asked.c_str()), "v");
    EXPECT_EQ(GetPrivateProfileInt("Settings", "Number", 0, asked.c_str()), 42u);
  }
}

// A missing file, or a null file name, gives the default. Trailing blanks are trimmed, so "default
// " becomes "default" and returns 7; with size 5 the text default is cut to "long".
TEST_F(Ini, MissingFileGivesTheDefault) {
  std::string missing = dir_.Join("none.ini");
  char buffer[8];
  EXPECT_EQ(GetPrivateProfileString("S", "K", "default  ", buffer, sizeof buffer, missing.c_str()),
            7u);
  EXPECT_STREQ(buffer, "default");
  EXPECT_EQ(GetPrivateProfileString("S", "K", "d", buffer, sizeof buffer, nullptr), 1u);
  EXPECT_EQ(GetPrivateProfileText("S", "K", "longer default", 5, missing.c_str()), "long");
  IniFile ini;
  EXPECT_FALSE(ini.Load(missing));
  EXPECT_FALSE(ini.Value("S", "K").has_value());
}

// An unclosed bracket is no header, so the lines after it stay in [A]; an unclosed bracket with
// '=' adds no key. nul_line is the 1-based number of the first line holding a NUL, or 0 when there
// is none. That line is dropped, and the lines after it are still read.
TEST(IniHostile, Issue53_DamagedLinesLoseNothingSilently) {
  using std::string_literals::operator""s;
  using Names = std::vector<std::string>;
  struct Case {
    const char* why;
    std::string content;
    Names sections;
    Names keys_of_a;  // the keys of [A]
    size_t nul_line;
  };
  const Case kCases[] = {
      {"bracket not closed is no header", "[A]\r\nk=1\r\n[GSM\r\nj=2\r\n", {"A"}, {"k", "j"}, 0},
      {"bracket not closed, with '='", "[A]\nk=1\n[GSM=1\n", {"A"}, {"k"}, 0},
      {"CR-only line ends", "[A]\rk=1\rj=2\r[B]\rm=3\r", {"A", "B"}, {"k", "j"}, 0},
      {"NUL in a key line", "[A]\nk=1\nbad\0=x\nj=2\n"s, {"A"}, {"k", "j"}, 3},
      {"NUL in a header", "[A]\nk=1\n[B\0]\nj=2\n"s, {"A"}, {"k", "j"}, 3},
      {"first NUL line named", "[A]\n\0\nk=1\n\0\n"s, {"A"}, {"k"}, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    IniFile ini;
    ini.Parse(c.content);
    EXPECT_EQ(ini.Sections(), c.sections);
    EXPECT_EQ(ini.Keys("A"), c.keys_of_a);
    EXPECT_EQ(ini.nul_line(), c.nul_line);
  }
}

TEST(IniHostile, Issue53_FilesThatCannotBeReadAreNamed) {
  TempDir dir;
  // With the FIFO in place, a read that opened it and waited for a writer would hang.
  ktest::FifoTrap fifo(dir.Join("Script.index"));
  const std::string huge = dir.Write("Huge.index", "[A]\r\nk=1\r\n");
  // The file is one byte over kMaxTextFileBytes, so the size check alone refuses it.
  ASSERT_EQ(::truncate(huge.c_str(), kMaxTextFileBytes + 1), 0);
  const std::string marked = dir.Write("Marked.index", "\xEF\xBB\xBF[A]\r\nk=1\r\n");
  struct Case {
    const char* why;
    std::string path;
    int error;
  };
  const Case kCases[] = {
      {"FIFO", fifo.path(), ENODEV},
      {"too large", huge, EFBIG},
      {"missing", dir.Join("none.index"), ENOENT},
      {"byte-order mark", marked, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    IniFile ini;
    // Load fails and read_error gives the errno: ENODEV for the FIFO, EFBIG for the oversized
    // file, ENOENT for the missing one. The file with a byte-order mark loads with no error.
    EXPECT_EQ(ini.Load(c.path), c.error == 0);
    EXPECT_EQ(ini.read_error(), c.error);
    EXPECT_EQ(ini.Keys("A").size(), c.error == 0 ? 1u : 0u);
  }
  char buffer[8];
  EXPECT_EQ(GetPrivateProfileString("A", "k", "d", buffer, sizeof buffer, fifo.path().c_str()), 1u)
      << "the default, at once";
  // Release reporting no blocked reader shows that neither Load nor the lookup waited on the FIFO.
  EXPECT_FALSE(fifo.Release()) << "a reader blocked on the FIFO";
}

}  // namespace
}  // namespace kplatform
