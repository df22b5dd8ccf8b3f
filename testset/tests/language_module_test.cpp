// The shipped language modules carry every text of the English table, in
// valid UTF-8 and within the 100-byte limit.
#include <string>
#include <string_view>
#include <vector>

#include "cdlib_strings.h"
#include "gtest/gtest.h"
#include "kplatform/string_table.h"

namespace cdlib {
namespace {

bool IsUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t extra = 0;
    if (lead < 0x80) {
      extra = 0;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
    } else {
      return false;
    }
    if (i + extra >= text.size() && extra > 0) return false;
    for (size_t k = 1; k <= extra; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += extra + 1;
  }
  return true;
}

constexpr const char* kSuffixes[] = {"_FR", "_GR", "_CH", "_CS"};

// The module of `suffix` beside the built library.
kplatform::LanguageModule ShippedModule(const char* suffix) {
  return kplatform::LoadLanguageModule(std::string(CDLIB_LANGUAGE_DIR) + "/libcdlib.so", suffix,
                                       kStringTableSymbol);
}

TEST(LanguageModules, CarryEveryEnglishText) {
  kplatform::StringTable english_table;
  english_table.AddEach(EnglishStrings());
  const std::vector<int> english = english_table.Ids();
  for (const char* suffix : kSuffixes) {
    SCOPED_TRACE(suffix);
    const kplatform::LanguageModule module = ShippedModule(suffix);
    ASSERT_NE(module.module, nullptr);
    kplatform::StringTable table;
    table.AddEach(module.entries);
    EXPECT_EQ(table.Ids(), english);
    EXPECT_EQ(table.size(), module.entries.size());  // no id twice
    for (int id : table.Ids()) {
      SCOPED_TRACE(id);
      const std::string_view text = table.Find(id);
      EXPECT_FALSE(text.empty());
      EXPECT_LE(text.size(), kMaxTextBytes);
      EXPECT_TRUE(IsUtf8(text));
      EXPECT_NE(text, english_table.Find(id)) << "untranslated";
    }
    // The unknown-code text ends like the English one, ready for the number.
    EXPECT_TRUE(std::string_view(table.Find(kUnknownErrorCodeId)).ends_with(" ") ||
                std::string_view(table.Find(kUnknownErrorCodeId)).ends_with("："));
  }
}

// Every table holds each id once, and a language module only ids that the
// English table has: a module's extra id would never be shown.
TEST(StringTables, IdsAreUniqueAndKnownInEnglish) {
  kplatform::StringTable english;
  int refused = 0;
  ASSERT_TRUE(english.Add(EnglishStrings(), &refused)) << "English repeats id " << refused;
  for (const char* suffix : kSuffixes) {
    SCOPED_TRACE(suffix);
    const kplatform::LanguageModule module = ShippedModule(suffix);
    ASSERT_NE(module.module, nullptr);
    kplatform::StringTable table;
    EXPECT_TRUE(table.Add(module.entries, &refused)) << "repeated id " << refused;
    for (const kplatform::StringEntry& entry : module.entries) {
      EXPECT_TRUE(english.Contains(entry.id)) << "id " << entry.id << " is not in English";
    }
  }
}

}  // namespace
}  // namespace cdlib
