// Language modules: which module a language id names, the shipped modules'
// tables, and the text source when a module is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "error_text.h"
#include "fakes.h"
#include "kplatform/module.h"
#include "ktest/temp_dir.h"
#include "language.h"

namespace kxodbc {
namespace {

// A test may select a module, which changes the process-wide text source; TearDown hands
// UseTranslations a null table so the next test starts without one, as the tests expecting "Bad
// connection string" need.
class LanguageTest : public ::testing::Test {
 protected:
  void TearDown() override { UseTranslations(nullptr); }

  // Hands the name to kplatform::LoadModule unchanged, so the platform's own search finds the
  // shipped modules; other tests swap in loaders that count calls or look elsewhere.
  static ModuleLoader Shipped() {
    return [](std::string_view name) { return kplatform::LoadModule(name); };
  }
};

TEST_F(LanguageTest, LanguageIdsNameTheirModule) {
  struct Row {
    int primary, sub;
    const char* module;
  };
  // Primary 4 splits by sub: 1 and 3 name KESTREX_CH, 2 and 4 KESTREX_CS; 9 and 0 name no module,
  // the empty string.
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
      // insert's second member is false for an id already seen, so an id listed twice fails here;
      // a text equal to the English one counts as untranslated.
      EXPECT_TRUE(ids.insert(entries[i].id).second) << "twice: " << entries[i].id;
      ASSERT_NE(entries[i].text, nullptr);
      EXPECT_STRNE(entries[i].text, EnglishText(entries[i].id)) << entries[i].id;
    }
    std::set<int> english;
    for (int id = 0; id <= kLastTextId; ++id) english.insert(id);
    // The English ids run without gaps from 0 to kLastTextId, so this equality catches both a
    // missing id and an extra one.
    EXPECT_EQ(ids, english);
  }
}

TEST_F(LanguageTest, SelectedModuleBecomesTheTextSource) {
  LanguageModules modules(Shipped());
  // A successful Select returns non-null and at once changes what SetError writes as the message
  // and what MessageText returns; a later Select replaces it.
  ASSERT_NE(modules.Select(12, 1), nullptr);
  OD_Error error{};
  SetError(&error, kBadConnection, 1, 1);
  EXPECT_STREQ(error.message, "Chaîne de connexion incorrecte");
  ASSERT_NE(modules.Select(7, 1), nullptr);
  EXPECT_STREQ(MessageText(kBadConnection), "Ungültige Verbindungszeichenfolge");
}

// Whether `text` is whole UTF-8: every character complete.
bool WholeUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The lead byte fixes the length: under 0x80 one byte, 110xxxxx two, 1110xxxx three, 11110xxx
    // four; a continuation byte or 0xF8 and up gives 0. For C3 A9, C3 >> 5 is 6, so two bytes, and
    // A9 & 0xC0 is 0x80.
    const size_t length = b < 0x80           ? 1
                          : (b >> 5) == 6    ? 2
                          : (b >> 4) == 14   ? 3
                          : (b >> 3) == 30   ? 4
                                             : 0;
    // A character running past the end, as when an item is cut mid-character, makes the text not
    // whole.
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

// harden-14: a refusal that stays for want of the PostgreSQL connection's
// answer (its client_encoding, its driver's split of characters) says why
// in the language in use, every character whole, also where the item is cut
// to its field.
TEST_F(LanguageTest, Harden14_ARefusalSaysWhyInTheLanguageInUse) {
  LanguageModules modules(Shipped());
  // The 201 spaces make the clause longer than the item field, so the second row's item is cut.
  const std::string long_clause =
      "{fn TIMESTAMPADD(SQL_TSI_DAY x" + std::string(201, ' ') + ")}";
  // English (no module), French, German, Chinese traditional and simplified.
  const std::pair<int, int> kLanguages[] = {{9, 1}, {12, 1}, {7, 1}, {4, 1}, {4, 2}};
  for (const auto& [primary, sub] : kLanguages) {
    SCOPED_TRACE(std::to_string(primary) + "/" + std::to_string(sub));
    // Language 9 comes first and selects nothing, so its run uses the English texts TearDown left.
    if (primary != 9) {
      ASSERT_NE(modules.Select(primary, sub), nullptr);
    }
    struct Row {
      std::string sql;
      std::optional<PgDriverCharset> split;
      std::optional<std::string> encoding;
      std::string want;
    };
    const Row kRows[] = {
        {"SELECT 1 WHERE n = $pm", PgDriverCharset::kSjis, std::nullopt,
         std::string("pm: ") + MessageText(kEncodingUnread) + " (no connection to the server)"},
        {"SELECT 1 WHERE n <> '\x95\x5c' AND " + long_clause + " IS NULL", std::nullopt, "SJIS",
         long_clause + ": " + MessageText(kDriverSplitUnknown) + " (no answer)"},
    };
    for (const Row& row : kRows) {
      testing::BlockRunner run;
      run.params.push_back(testing::Param("pm", "\x83\x5c"));
      run.executor.escape_scan = EscapeScan::kAsDatabase;
      run.executor.reading_now = [](std::string*) { return std::optional<bool>(true); };
      // Both lambdas capture row by reference and fill *why only when they return no value; that
      // reason is the parenthesised end of want.
      run.executor.driver_charset = [&](std::string* why) {
        if (!row.split) *why = "no answer";
        return row.split;
      };
      run.executor.client_encoding_now = [&](std::string* why) {
        if (!row.encoding) *why = "no connection to the server";
        return row.encoding;
      };
      EXPECT_EQ(run.RunBody("1: " + row.sql + "\n"), kRunError);
      const std::string item = run.error.item;
      // The item must be a prefix of want: whole, or cut at its end only.
      EXPECT_EQ(row.want.substr(0, item.size()), item);
      // When want overflows the field, the item must still keep at least OD_ITEM_MAX - 3 bytes, so
      // a cut drops only a few bytes beyond what the field forces.
      EXPECT_GE(item.size(), std::min<size_t>(row.want.size(), OD_ITEM_MAX - 3));
      EXPECT_TRUE(WholeUtf8(item)) << item;
      EXPECT_STREQ(run.error.message, MessageText(run.error.code));
    }
  }
}

TEST_F(LanguageTest, MissingModuleKeepsTheTextsInUse) {
  ktest::TempDir empty;
  int loads = 0;
  LanguageModules modules([&](std::string_view name) {
    ++loads;
    // Every name maps to a file in an empty directory, so each load fails, and one Select tries
    // once.
    return kplatform::LoadModule(empty.Join("lib" + std::string(name) + ".so"));
  });
  EXPECT_EQ(modules.Select(7, 1), nullptr);
  EXPECT_STREQ(MessageText(kBadConnection), "Bad connection string");
  EXPECT_EQ(loads, 1);

  LanguageModules shipped(Shipped());
  ASSERT_NE(shipped.Select(12, 1), nullptr);
  // A failed Select on another LanguageModules leaves the French texts in place rather than going
  // back to English.
  EXPECT_EQ(modules.Select(7, 1), nullptr);
  EXPECT_STREQ(MessageText(kBadConnection), "Chaîne de connexion incorrecte");
}

TEST_F(LanguageTest, ModuleWithoutTableIsNoLanguageModule) {
  // The platform library loads but has no string table, so Select refuses it and the English texts
  // stay.
  LanguageModules modules([](std::string_view) { return kplatform::LoadModule("kplatform"); });
  EXPECT_EQ(modules.Select(7, 1), nullptr);
  EXPECT_STREQ(MessageText(kBadConnection), "Bad connection string");
}

}  // namespace
}  // namespace kxodbc
