// Texts by string id: tables, the overlay lookup, language modules by suffix
// (against libkptestowner_FR.so, built beside this test) and the UTF-8 cut.
#include "kplatform/string_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace kplatform {
namespace {

using Entries = std::vector<StringEntry>;

// Each case starts from a table holding ids 1 and 2 and adds a block with one defect. Add must
// return false, report the offending id through the out-parameter, and leave the table as it was.
// The block is therefore checked whole before any entry goes in.
TEST(StringTable, AddRefusesABadBlockWhole) {
  struct Case {
    const char* why;
    Entries block;
    int want_refused;
  };
  // The third row shows that clashing with an id the table already holds counts like a clash
  // inside the block. Id 1 is refused, and the valid entry 20 is not kept either.
  const Case kCases[] = {
      {"an entry without text", {{20, "twenty"}, {21, nullptr}}, 21},
      {"an id twice in the block", {{20, "twenty"}, {20, "again"}}, 20},
      {"an id the table holds", {{20, "twenty"}, {1, "one again"}}, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    StringTable table;
    // This baseline Add passes no refused pointer, so that argument is optional.
    ASSERT_TRUE(table.Add(Entries{{1, "one"}, {2, "two"}}));
    int refused = 0;
    EXPECT_FALSE(table.Add(c.block, &refused));
    EXPECT_EQ(refused, c.want_refused);
    EXPECT_EQ(table.Ids(), (std::vector<int>{1, 2})) << "a refused block adds nothing";
    EXPECT_STREQ(table.Find(1), "one");
  }
}

// Ids() comes back sorted ascending, whatever order the blocks came in, so -4 comes first, then 7
// and 30. An empty block is accepted and changes nothing.
TEST(StringTable, BlocksAddUp) {
  StringTable table;
  EXPECT_TRUE(table.Add(Entries{{30, "thirty"}, {-4, "minus four"}}));
  EXPECT_TRUE(table.Add(Entries{{7, "seven"}}));
  EXPECT_TRUE(table.Add({}));
  EXPECT_EQ(table.Ids(), (std::vector<int>{-4, 7, 30}));
  EXPECT_STREQ(table.Find(30), "thirty");
  EXPECT_EQ(table.Find(8), nullptr);
  EXPECT_TRUE(table.Contains(-4));
  EXPECT_FALSE(table.Contains(0));
}

// AddEach skips each bad entry instead of refusing the whole block, and returns how many it took.
// Of these five entries only 2 "deux" and 4 "quatre" go in: id 1 is already held, id 3 has no
// text, and the second 2 repeats an id. That makes a count of 2 and a size of 3 with "one".
TEST(StringTable, AddEachTakesWhatItCan) {
  StringTable table;
  ASSERT_TRUE(table.Add(Entries{{1, "one"}}));
  const Entries module = {{1, "un"}, {2, "deux"}, {3, nullptr}, {2, "deux bis"}, {4, "quatre"}};
  EXPECT_EQ(table.AddEach(module), 2u);
  EXPECT_STREQ(table.Find(1), "one") << "an id held stays";
  EXPECT_STREQ(table.Find(2), "deux") << "of a repeated id the first wins";
  EXPECT_EQ(table.Find(3), nullptr);
  EXPECT_EQ(table.size(), 3u);
}

class LanguageTextsTest : public ::testing::Test {
 protected:
  // The constructor argument 3 gives languages 0 to 2, with 0 as English. English holds ids 1 to
  // 3, and language 1 gets an overlay of ids 1, 2 and 9, built with AddEach whose count is not
  // checked.
  LanguageTextsTest() : texts_(3) {
    EXPECT_TRUE(texts_.AddEnglish(Entries{{1, "one"}, {2, "two"}, {3, "three"}}));
    StringTable french;
    french.AddEach(Entries{{1, "un"}, {2, "deux"}, {9, "neuf"}});
    // SetOverlay takes the table by value, hence the move.
    EXPECT_TRUE(texts_.SetOverlay(1, std::move(french)));
  }
  LanguageTexts texts_;
};

// Find looks first in the given language's overlay and falls back to English. A language without
// an overlay, one past the count, or a negative one reads English instead of failing. English
// alone never sees overlay-only ids such as 9.
TEST_F(LanguageTextsTest, OverlayFirstThenEnglish) {
  struct Case {
    const char* why;
    int id;
    int language;
    const char* want;  // nullptr: no text
  };
  const Case kCases[] = {
      {"in the overlay", 2, 1, "deux"},
      {"missing in the overlay", 3, 1, "three"},
      {"only in the overlay", 9, 1, "neuf"},
      {"in neither", 4, 1, nullptr},
      {"English", 2, 0, "two"},
      {"English lacks it", 9, 0, nullptr},
      {"a language without overlay", 2, 2, "two"},
      {"past the languages", 2, 3, "two"},
      {"negative language", 2, -1, "two"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    const char* text = texts_.Find(c.id, c.language);
    if (c.want == nullptr) {
      EXPECT_EQ(text, nullptr);
    } else {
      EXPECT_STREQ(text, c.want);
    }
  }
  // HasEnglish and EnglishIds look only at the English table, so overlay id 9 is absent from both.
  EXPECT_TRUE(texts_.HasEnglish(3));
  EXPECT_FALSE(texts_.HasEnglish(9));
  EXPECT_EQ(texts_.EnglishIds(), (std::vector<int>{1, 2, 3}));
}

// Language 0, negative numbers, and numbers at or past the count of 3 cannot take an overlay. A
// new overlay replaces the old one whole rather than merging with it. Setting an empty table
// removes the overlay, so lookups fall back to English.
TEST_F(LanguageTextsTest, OverlaysAreReplacedAndRemoved) {
  for (int language : {0, -1, 3, 40}) {
    SCOPED_TRACE(language);
    StringTable table;
    table.AddEach(Entries{{1, "eins"}});
    EXPECT_FALSE(texts_.SetOverlay(language, std::move(table)));
    EXPECT_FALSE(texts_.HasOverlay(language));
  }
  EXPECT_STREQ(texts_.Find(1, 0), "one");

  StringTable german;
  german.AddEach(Entries{{1, "eins"}});
  ASSERT_TRUE(texts_.SetOverlay(1, std::move(german)));
  EXPECT_STREQ(texts_.Find(1, 1), "eins");
  // Id 2 was "deux" in the replaced overlay; now only English answers.
  EXPECT_STREQ(texts_.Find(2, 1), "two") << "the old overlay is gone";

  EXPECT_TRUE(texts_.HasOverlay(1));
  EXPECT_FALSE(texts_.HasOverlay(2));
  ASSERT_TRUE(texts_.SetOverlay(1, StringTable()));
  EXPECT_FALSE(texts_.HasOverlay(1));
  EXPECT_STREQ(texts_.Find(1, 1), "one");
}

// AddEnglish refuses a block clashing on id 2 as a whole, so id 5 appears only when a clean block
// brings it. It then shows through language 1, because that overlay lacks id 5.
TEST_F(LanguageTextsTest, EnglishBlocksAreAllOrNothing) {
  int refused = 0;
  EXPECT_FALSE(texts_.AddEnglish(Entries{{5, "five"}, {2, "two again"}}, &refused));
  EXPECT_EQ(refused, 2);
  EXPECT_FALSE(texts_.HasEnglish(5));
  EXPECT_TRUE(texts_.AddEnglish(Entries{{5, "five"}}));
  EXPECT_STREQ(texts_.Find(5, 1), "five");
}

// When the owner ends in exactly ".so", the suffix goes before it; otherwise the suffix and ".so"
// are appended, so "libcdlib.so.2" counts as not ending in ".so". The last two rows show an owner
// name that gets only the suffix and no ".so".
TEST(LanguageModuleName, SuffixByTheOwnersName) {
  struct Case {
    const char* owner;
    const char* suffix;
    const char* want;
  };
  const Case kCases[] = {
      {"/opt/kestrova/lib/libcdlib.so", "_FR", "/opt/kestrova/lib/libcdlib_FR.so"},
      {"libcdlib.so", "_GR", "libcdlib_GR.so"},
      {"/x/libcdlib.so.2", "_CH", "/x/libcdlib.so.2_CH.so"},
      {"/x/cdlib", "_CS", "/x/cdlib_CS.so"},
      {".so", "_FR", ".so_FR.so"},
      {"KESTROVA", "_FR", "KESTROVA_FR"},
      {"KESTROVA", "_CS", "KESTROVA_CS"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.owner);
    EXPECT_EQ(LanguageModuleName(c.owner, c.suffix), c.want);
  }
}

// The module libkptestowner_FR.so sits in ProgramDirectory. A bare owner name in either letter
// case finds it there. A full path without the lib prefix points at kptestowner_FR.so, which does
// not exist. A missing file and a missing table symbol both give no module and no entries.
TEST(LoadLanguageModule, FindsTheModuleBesideItsOwner) {
  const std::string dir = ProgramDirectory();
  struct Case {
    std::string owner;
    const char* suffix;
    const char* symbol;
    bool present;
  };
  const Case kCases[] = {
      {"kptestowner", "_FR", "KpTestStringTable", true},
      {"KPTESTOWNER", "_FR", "KpTestStringTable", true},  // the module rule ignores case
      {dir + "/libkptestowner.so", "_FR", "KpTestStringTable", true},
      {"kptestowner", "_GR", "KpTestStringTable", false},  // no such file
      {"kptestowner", "_FR", "CdlibStringTable", false},   // not its table
      {dir + "/kptestowner", "_FR", "KpTestStringTable", false},  // kptestowner_FR.so
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.owner + c.suffix + " " + c.symbol);
    LanguageModule found = LoadLanguageModule(c.owner, c.suffix, c.symbol);
    EXPECT_EQ(found.module != nullptr, c.present);
    if (!c.present) {
      EXPECT_TRUE(found.entries.empty());
      continue;
    }
    // Stops a failed EXPECT above from leading to a null module being dereferenced below.
    if (!found.module) continue;
    EXPECT_EQ(found.module->path(), dir + "/libkptestowner_FR.so");
    // These two entries are the ones listed in test_strings.cpp, in the same order.
    ASSERT_EQ(found.entries.size(), 2u);
    EXPECT_EQ(found.entries[0].id, 1);
    EXPECT_STREQ(found.entries[0].text, "un");
    EXPECT_EQ(found.entries[1].id, 3);
    EXPECT_STREQ(found.entries[1].text, "trois \xC3\xA9t\xC3\xA9");
  }
}

// CutUtf8 keeps at most max bytes but backs up to the start of any multi-byte sequence the limit
// would split. So "abcd" followed by a 2-byte sequence, with max 5, gives 4 bytes, not 5.
TEST(CutUtf8, KeepsWholeCharacters) {
  struct Case {
    const char* why;
    std::string text;
    size_t max;
    std::string want;
  };
  const Case kCases[] = {
      {"short enough", "abc", 5, "abc"},
      {"exact", "abcde", 5, "abcde"},
      {"ascii cut", "abcdef", 5, "abcde"},
      {"cut inside a 2-byte character", "abcd\xC3\xA9", 5, "abcd"},
      {"cut after a 2-byte character", "abc\xC3\xA9z", 5, "abc\xC3\xA9"},
      {"cut inside a 3-byte character", "a\xE7\xA0\x81", 3, "a"},
      {"cut inside a 4-byte character", "ab\xF0\x9F\x93\x9E", 5, "ab"},
      {"zero", "abc", 0, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(CutUtf8(c.text, c.max), c.want);
  }
}

// CopyText writes at most capacity bytes including the terminating NUL, so capacity 4 keeps 3
// characters, and it never splits a multi-byte sequence. The '#' fill shows that bytes past
// capacity stay untouched.
TEST(CopyText, FillsAtMostTheCallersBuffer) {
  struct Case {
    const char* why;
    std::string text;
    size_t capacity;
    std::string want;
  };
  const Case kCases[] = {
      {"fits", "abc", 8, "abc"},
      {"room for the NUL only", "abc", 1, ""},
      {"cut to capacity - 1", "abcdef", 4, "abc"},
      {"never half a character", "ab\xC3\xA9", 4, "ab"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    CopyText(c.text, buffer, c.capacity);
    EXPECT_EQ(std::string(buffer), c.want);
    for (size_t i = c.capacity; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], '#') << i;
  }
  char untouched[4] = {'#', '#', '#', '#'};
  // Capacity 0 writes nothing, not even the NUL, and a null buffer is accepted without a crash.
  CopyText("abc", untouched, 0);
  EXPECT_EQ(untouched[0], '#');
  CopyText("abc", nullptr, 8);
}

}  // namespace
}  // namespace kplatform
