// The selection description file: what each condition selects, how chains
// nest, and the error text of each malformed file.
#include "selection.h"

#include <gtest/gtest.h>

#include <ctime>

#include "engine/krecdb.h"

namespace kdbm {
namespace {

constexpr int64_t kNow = 1000000000;  // 2001-09-09 01:46:40 UTC

// The four values Matches takes, in the order it takes them.
struct Entry {
  const char* key;
  uint32_t time;
  uint32_t flags;
  unsigned char status;
};

TEST(SelectionTest, ConditionsSelectTheirEntries) {
  struct Row {
    const char* file;
    Entry entry;
    bool selected;
  };
  // FLAG[3] tests bit 3 of the flags: 8 is binary 1000 and is selected, while 7 is binary 0111 and
  // is not. A bare number such as STATUS == 1 compares the status byte's value.
  const Row rows[] = {
      {"(KEY == AB?)", {"ABC", 0, 0, 'U'}, true},
      {"(KEY == AB?)", {"AB", 0, 0, 'U'}, false},  // "?" needs a character
      {"(KEY == AB?)", {"ABCD", 0, 0, 'U'}, false},
      {"(KEY == \"a b\")", {"a b", 0, 0, 'U'}, false},  // blanks inside are dropped first
      {"(KEY == \"ab\")", {"ab", 0, 0, 'U'}, true},
      {"(KEY > AB)", {"ABA", 0, 0, 'U'}, true},  // the longer key is greater
      {"(KEY < AB)", {"A", 0, 0, 'U'}, true},
      {"(KEY < a)", {"\xC3", 0, 0, 'U'}, true},  // characters compare signed
      {"(KEY <> AB)", {"AB", 0, 0, 'U'}, false},
      {"(KEY != AB)", {"AC", 0, 0, 'U'}, true},
      {"((STATUS == 'U') && (FLAG[3] == 1))", {"k", 0, 8, 'U'}, true},
      {"((STATUS == 'U') && (FLAG[3] == 1))", {"k", 0, 7, 'U'}, false},
      {"((STATUS == 'U') && (FLAG[3] == 1))", {"k", 0, 8, 'P'}, false},
      {"(STATUS == 1)", {"k", 0, 0, 1}, true},
      {"(FLAG > 4294967294)", {"k", 0, 0xFFFFFFFF, 'U'}, true},  // unsigned
      {"(TIME > 1.0.0.0)", {"k", uint32_t(kNow - 3600), 0, 'U'}, true},
      {"(TIME > 1.0.0.0)", {"k", uint32_t(kNow - 2 * 86400), 0, 'U'}, false},
      {"(TIME < 0.0.0.30)", {"k", uint32_t(kNow - 31), 0, 'U'}, true},
      // A, B and C: (KEY == A), (STATUS == 'B'), (FLAG == 3); A && (B || C).
      {"((KEY == A) && (STATUS == 'B') || (FLAG == 3))", {"A", 0, 3, 'x'}, true},
      {"((KEY == A) && (STATUS == 'B') || (FLAG == 3))", {"Z", 0, 3, 'x'}, false},
      {"((KEY == A) || (STATUS == 'B') && (FLAG == 3))", {"Z", 0, 0, 'B'}, false},
      {"((KEY == A) || (STATUS == 'B') && (FLAG == 3))", {"A", 0, 0, 'x'}, true},
      {"(((KEY == A) || (KEY == B)) && (FLAG == 1))", {"B", 0, 1, 'U'}, true},
      {"(((KEY == A) || (KEY == B)) && (FLAG == 1))", {"B", 0, 2, 'U'}, false},
      {"(KEY == A) trailing text is not read", {"A", 0, 0, 'U'}, true},
  };
  // Each row parses its own file, so one row's selection never carries over to the next.
  for (const Row& row : rows) {
    // Names the file and key of a failing row in the test output.
    SCOPED_TRACE(std::string(row.file) + " on " + row.entry.key);
    std::string error;
    auto selection = ParseSelection(row.file, kNow, &error);
    // On failure ParseSelection returns null and leaves its message in error, which is printed
    // here.
    ASSERT_NE(selection, nullptr) << error;
    EXPECT_EQ(selection->Matches(row.entry.key, row.entry.time, row.entry.flags, row.entry.status),
              row.selected);
  }
}

TEST(SelectionTest, DateValuesAreLocalTimes) {
  // YYMMDDhhmmss, a year below 70 in this century.
  struct tm date {};
  // tm_year counts from 1900 and tm_mon from 0, so these fields are the date 240229130509 spells:
  // 29 February 2024, 13:05:09.
  date.tm_year = 2024 - 1900;
  date.tm_mon = 1;
  date.tm_mday = 29;
  date.tm_hour = 13;
  date.tm_min = 5;
  date.tm_sec = 9;
  // -1 leaves daylight saving to the conversion, as it would be for a local time read from the
  // file.
  date.tm_isdst = -1;
  const uint32_t t = uint32_t(krecdb::DbDateToTime(date));
  std::string error;
  auto selection = ParseSelection("(TIME == 240229130509)", kNow, &error);
  ASSERT_NE(selection, nullptr) << error;
  EXPECT_TRUE(selection->Matches("k", t, 0, 'U'));
  // One second later no longer matches, so == compares to the second.
  EXPECT_FALSE(selection->Matches("k", t + 1, 0, 'U'));
}

// Each malformed file must give null and exactly its message, including the leading newline.
TEST(SelectionTest, MalformedFilesGiveTheirText) {
  struct Row {
    const char* file;
    const char* error;
  };
  // An empty file fails the same way as one whose first byte is not '('. A single condition in
  // double parentheses is also refused, because a chain expects && or || after its first
  // condition.
  const Row rows[] = {
      {"KEY == A)", "\nExpecting '('"},
      {"", "\nExpecting '('"},
      {"(1KEY == A)", "\nKeyword must be alphabetic"},
      {"(", "\nUnexpected EOF"},
      {"(NAME == A)", "\nInvalid keyword"},
      {"(FLAG[x] == 1)", "\nFlag bit must be integral"},
      {"(FLAG[32] == 1)", "\nIllegal flag bit"},
      {"(KEY = A)", "\nInvalid operator"},
      {"(KEY == A", "\nUnexpected EOF"},
      {"(KEY == \"A)", "\nMissing \""},
      {"((KEY == A) & (KEY == B))", "\nExpecting && or ||"},
      {"((KEY == A) && KEY == B)", "\nExpecting ("},
      {"((KEY == A))", "\nExpecting && or ||"},
      // CR LF line ends: the CR before "&&" is not skipped.
      {"((KEY == A)\r\n&& (KEY == B))\r\n", "\nExpecting && or ||"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    std::string error;
    EXPECT_EQ(ParseSelection(row.file, kNow, &error), nullptr);
    EXPECT_EQ(error, row.error);
  }
}

// With LF line ends the newline before "&&" is skipped, unlike the CR of the CR LF file in the
// test above.
TEST(SelectionTest, LineFeedFilesParse) {
  std::string error;
  auto selection = ParseSelection("((KEY == A)\n&& (KEY == A))\n", kNow, &error);
  ASSERT_NE(selection, nullptr) << error;
  EXPECT_TRUE(selection->Matches("A", 0, 0, 'U'));
}

}  // namespace
}  // namespace kdbm
