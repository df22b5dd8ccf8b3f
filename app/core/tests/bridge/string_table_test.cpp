// The string table: the core's English texts, blocks of other subsystems,
// and language tables.
#include <gtest/gtest.h>

#include <set>

#include "authoring/steps/authoring_strings.h"
#include "core/bridge/core_strings.h"
#include "core/bridge/string_table.h"
#include "kplatform/string_table.h"

namespace kestrova {
namespace {

// Walks the three core blocks. It checks that no id repeats across them and that LoadStr returns
// each text unchanged. The floor on the count catches a block that has gone empty.
TEST(StringTable, EveryCoreTextIsInTheTable) {
  std::set<int> ids;
  size_t count = 0;
  for (auto block : {WindowStrings(), StepStrings(), GoNogoStrings()}) {
    for (const StringEntry& e : block) {
      SCOPED_TRACE(e.id);
      EXPECT_TRUE(ids.insert(e.id).second) << "repeated id";
      EXPECT_EQ(LoadStr(e.id), e.text);
      ++count;
    }
  }
  EXPECT_GT(count, 460u);
}

// Each id is in one English block once, and a language module carries only
// ids that have an English text (an extra one would never be shown).
TEST(StringTable, IdsAreUniqueAndKnownInEnglish) {
  // A separate kplatform table is used, so the check does not depend on what the global table
  // already holds. Add reports a repeated id through refused.
  kplatform::StringTable english;
  int refused = 0;
  for (auto block : {WindowStrings(), StepStrings(), GoNogoStrings(), AuthoringStrings()}) {
    EXPECT_TRUE(english.Add(block, &refused)) << "id " << refused << " twice";
  }
  EXPECT_TRUE(RegisterAuthoringStrings());
  // Each suffix names a language module whose entries are found through kStringTableSymbol. Its
  // own ids must not repeat, and each must already be in the English set.
  for (const char* suffix : {"_FR", "_GR", "_CH", "_CS"}) {
    SCOPED_TRACE(suffix);
    const kplatform::LanguageModule module =
        kplatform::LoadLanguageModule("KESTROVA", suffix, kStringTableSymbol);
    ASSERT_NE(module.module, nullptr);
    EXPECT_FALSE(module.entries.empty());
    kplatform::StringTable table;
    EXPECT_TRUE(table.Add(module.entries, &refused)) << "id " << refused << " twice";
    for (const StringEntry& entry : module.entries) {
      EXPECT_TRUE(english.Contains(entry.id)) << "id " << entry.id << " is not in English";
    }
  }
}

// Texts are compared exactly, so double spaces, CR/LF pairs, quotes, a lone percent sign and %1
// placeholders must survive as stored.
TEST(StringTable, TextsAreKeptExactly) {
  struct Case {
    int id;
    const char* text;
  };
  const Case kCases[] = {
      {27422, "Kestrova"},
      {27410, "Error Saving to registry"},
      {27412, "No such file: "},
      {27307, " "},
      {28325, " "},
      {30010, "Please enter theAdvanced Mode Password, or press CANCEL to use Go/NoGo Mode."},
      {30046, "No match found in script table  - Select script manually ?"},
      {27419, "Current Script File has not been saved and will be lost.  Do you wish to save the "
              "file now ?"},
      {27434, "Kestrova has been re-installed in a different directory to the previous "
              "installation. Default configuration settings will have changed\r\n\r\n Do you "
              "wish to reset all configuration data ?."},
      {30019, "Disconnect mobile and press \"Clear\""},
      {29613, "Please check SMS message on Mobile display:\n\n%1\n\n Is it correct ?"},
      {28342, "%"},
      {61264, "P_HANDOFF"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(LoadStr(c.id), c.text);
  }
  // Id 1 has no entry: LoadStr gives an empty string, and HasString reports it as absent.
  EXPECT_EQ(LoadStr(1), "");
  EXPECT_FALSE(HasString(1));
}

TEST(StringTable, BlocksOfOtherSubsystems) {
  static constexpr StringEntry kBlock[] = {{91001, "first"}, {91002, "second"}};
  // Keeping the result in a static means the block is registered once per process, even if the
  // test body runs again. The call on the next line, with the same ids, must be refused.
  static const bool registered = RegisterStrings(kBlock);  // once per process
  EXPECT_TRUE(registered);
  EXPECT_FALSE(RegisterStrings(kBlock)) << "the same ids again";
  EXPECT_EQ(LoadStr(91002), "second");
  // kClash mixes a new id with a core one. The whole block is refused, so 91003 is not added and
  // 27422 keeps its English text.
  static constexpr StringEntry kClash[] = {{91003, "new"}, {27422, "clash"}};
  EXPECT_FALSE(RegisterStrings(kClash));
  EXPECT_EQ(LoadStr(27422), "Kestrova");
  EXPECT_FALSE(HasString(91003)) << "a refused block adds nothing";
}

// Ids 27400 and 27401 are in no language module, so the language modules
// that other tests load do not matter here.
TEST(StringTable, LanguageTablesOverrideAndFallBack) {
  // A language table affects LoadStr only while it is the interface language. LoadStrIn reads one
  // language directly, and French, which has no 27400 here, falls back to the English text.
  static constexpr StringEntry kGerman[] = {{27400, "IMEI wechseln?"}};
  ASSERT_TRUE(SetLanguageTable(TextLanguage::kGerman, kGerman));
  SetInterfaceLanguage(TextLanguage::kEnglish);
  EXPECT_EQ(LoadStr(27400), "Changing IMEI will lose all results/repair data - Are you sure ?")
      << "not the interface language yet";
  SetInterfaceLanguage(TextLanguage::kGerman);
  EXPECT_EQ(InterfaceLanguage(), TextLanguage::kGerman);
  EXPECT_EQ(LoadStr(27400), "IMEI wechseln?");
  EXPECT_EQ(LoadStr(27401), "Invalid Imei");
  EXPECT_EQ(LoadStrIn(27400, TextLanguage::kEnglish), LoadStrIn(27400, TextLanguage::kFrench));
  SetInterfaceLanguage(TextLanguage::kEnglish);
  EXPECT_EQ(LoadStrIn(27400, TextLanguage::kGerman), "IMEI wechseln?");

  // Refused: a table with a repeated id, a table for English itself, and a language value outside
  // the enum.
  static constexpr StringEntry kRepeated[] = {{27400, "a"}, {27400, "b"}};
  EXPECT_FALSE(SetLanguageTable(TextLanguage::kFrench, kRepeated));
  EXPECT_FALSE(SetLanguageTable(TextLanguage::kEnglish, kGerman));
  EXPECT_FALSE(SetLanguageTable(static_cast<TextLanguage>(9), kGerman));
}

}  // namespace
}  // namespace kestrova
