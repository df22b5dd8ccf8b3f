// Language modules: which module a language id names, the shipped modules'
// tables, and the text source when a module is missing.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "error_text.h"
#include "kplatform/module.h"
#include "ktest/temp_dir.h"
#include "language.h"

namespace kxodbc {
namespace {

class LanguageTest : public ::testing::Test {
 protected:
  void TearDown() override { UseTranslations(nullptr); }

  static ModuleLoader Shipped() {
    return [](std::string_view name) { return kplatform::LoadModule(name); };
  }
};

TEST_F(LanguageTest, LanguageIdsNameTheirModule) {
  struct Row {
    int primary, sub;
    const char* module;
  };
  const Row rows[] = {{4, 1, "KESTREX_CH"}, {4, 3, "KESTREX_CH"}, {4, 2, "KESTREX_CS"},
                      {4, 4, "KESTREX_CS"}, {7, 1, "KESTREX_GR"}, {7, 5, "KESTREX_GR"},
                      {12, 1, "KESTREX_FR"}, {9, 1, ""},          {0, 0, ""}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.primary) + "/" + std::to_string(row.sub));
    EXPECT_EQ(LanguageModuleFor(row.primary, row.sub), row.module);
  }
}

TEST_F(LanguageTest, ShippedModulesTranslateEveryCode) {
  for (const char* name : {"KESTREX_CH", "KESTREX_CS", "KESTREX_GR", "KESTREX_FR"}) {
    SCOPED_TRACE(name);
    auto module = kplatform::LoadModule(name);
    ASSERT_NE(module, nullptr);
    auto table_of =
        module->Function<KpStringTableFn>(KP_STRING_TABLE_NAME(KXODBC_TABLE_SYMBOL));
    ASSERT_NE(table_of, nullptr);
    size_t count = 0;
    const KpStringEntry* entries = table_of(&count);
    std::set<int> ids;
    for (size_t i = 0; i < count; ++i) {
      EXPECT_TRUE(ids.insert(entries[i].id).second) << "twice: " << entries[i].id;
      ASSERT_NE(entries[i].text, nullptr);
      EXPECT_STRNE(entries[i].text, EnglishText(entries[i].id)) << entries[i].id;
    }
    std::set<int> english;
    for (int id = 0; id <= kLastTextId; ++id) english.insert(id);
    EXPECT_EQ(ids, english);
  }
}

TEST_F(LanguageTest, SelectedModuleBecomesTheTextSource) {
  LanguageModules modules(Shipped());
  ASSERT_NE(modules.Select(12, 1), nullptr);
  OD_Error error{};
  SetError(&error, kBadConnection, 1, 1);
  EXPECT_STREQ(error.message, "Chaîne de connexion incorrecte");
  ASSERT_NE(modules.Select(7, 1), nullptr);
  EXPECT_STREQ(MessageText(kBadConnection), "Ungültige Verbindungszeichenfolge");
}

TEST_F(LanguageTest, MissingModuleKeepsTheTextsInUse) {
  ktest::TempDir empty;
  int loads = 0;
  LanguageModules modules([&](std::string_view name) {
    ++loads;
    return kplatform::LoadModule(empty.Join("lib" + std::string(name) + ".so"));
  });
  EXPECT_EQ(modules.Select(7, 1), nullptr);
  EXPECT_STREQ(MessageText(kBadConnection), "Bad connection string");
  EXPECT_EQ(loads, 1);

  LanguageModules shipped(Shipped());
  ASSERT_NE(shipped.Select(12, 1), nullptr);
  EXPECT_EQ(modules.Select(7, 1), nullptr);
  EXPECT_STREQ(MessageText(kBadConnection), "Chaîne de connexion incorrecte");
}

TEST_F(LanguageTest, ModuleWithoutTableIsNoLanguageModule) {
  LanguageModules modules([](std::string_view) { return kplatform::LoadModule("kplatform"); });
  EXPECT_EQ(modules.Select(7, 1), nullptr);
  EXPECT_STREQ(MessageText(kBadConnection), "Bad connection string");
}

}  // namespace
}  // namespace kxodbc
