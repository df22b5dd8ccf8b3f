// The language choice: locale names, the command line, the registry, the
// language modules, what the libraries are told, help files and directories.
#include <gtest/gtest.h>

#include <fstream>

#include "cdlib.h"
#include "core/config/config.h"
#include "core/config/language.h"
#include "core/config/settings.h"
#include "core/bridge/string_table.h"
#include "kplatform/registry.h"
#include "core/tests/test_registry.h"

// The ODBC library is not linked into the tests: this stands in for it and
// records what the core told it.
namespace {
// Both start at -99 so a check made after a reset can tell "never told" apart from any real
// language id.
int odbc_told_primary = -99, odbc_told_sub = -99;
}
// The core's calls to OD_SetLanguage land here, which keeps the last primary and sub ids it was
// given and returns nullptr.
extern "C" void* OD_SetLanguage(int primary, int sub) {
  odbc_told_primary = primary;
  odbc_told_sub = sub;
  return nullptr;
}

namespace kestrova {
namespace {

using testing::CoreTest;
using testing::ScopedEnv;

// Each row is a locale string and the primary/sub pair LocaleLanguageIds must return. The rows
// show that encoding suffixes (".UTF-8", ".utf8", ".GB18030") and the "@euro" modifier are
// ignored. "C", "POSIX", the empty string and the unknown "xx_YY" all give 9/1. A bare language
// takes a default sub ("en" gives 9/1, "zh" gives 4/2), and "de-DE" is read like "de_DE".
TEST(LocaleLanguageIds, MapsLocaleNamesToWindowsIds) {
  struct Case {
    const char* locale;
    int primary, sub;
  };
  const Case kCases[] = {
      {"C", 9, 1},           {"POSIX", 9, 1},          {"", 9, 1},
      {"C.UTF-8", 9, 1},     {"en_US.UTF-8", 9, 1},    {"en_GB.UTF-8", 9, 2},
      {"en", 9, 1},          {"de_DE.UTF-8", 7, 1},    {"de_AT", 7, 3},
      {"de_CH.utf8", 7, 2},  {"fr_FR@euro", 12, 1},    {"fr_CA.UTF-8", 12, 3},
      {"zh_TW.UTF-8", 4, 1}, {"zh_CN.GB18030", 4, 2},  {"zh_HK", 4, 3},
      {"zh_SG", 4, 4},       {"zh_MO", 4, 5},          {"zh", 4, 2},
      {"ru_RU.UTF-8", 25, 1}, {"xx_YY", 9, 1},         {"de-DE", 7, 1},
  };
  for (const Case& c : kCases) {
    // The trace prints the locale with any failure, so one bad row among the twenty-one can be
    // found.
    SCOPED_TRACE(c.locale);
    LanguageIds ids = LocaleLanguageIds(c.locale);
    EXPECT_EQ(ids.primary, c.primary);
    EXPECT_EQ(ids.sub, c.sub);
  }
}

// The ScopedEnv objects put each variable back when they leave scope, so the inner block's
// settings are gone again before the last check.
TEST(LocaleLanguageIds, MessagesLocaleComesFromLcAllThenLcMessagesThenLang) {
  ScopedEnv all("LC_ALL", nullptr);
  ScopedEnv messages("LC_MESSAGES", nullptr);
  ScopedEnv lang("LANG", "C");
  // LANG=C is the only locale source set here, and it must still map to English.
  EXPECT_EQ(UserLocaleLanguageIds().primary, kLangEnglish) << "LANG=C is English, not -1";
  {
    ScopedEnv m("LC_MESSAGES", "fr_FR.UTF-8");
    EXPECT_EQ(UserLocaleLanguageIds().primary, kLangFrench);
    // LC_MESSAGES is still set here, so this shows LC_ALL taking precedence over it.
    ScopedEnv a("LC_ALL", "de_DE.UTF-8");
    EXPECT_EQ(UserLocaleLanguageIds().primary, kLangGerman);
  }
  // LC_ALL and LC_MESSAGES were restored to unset at the end of the block, so all three are now
  // unset and the result still falls back to English.
  ScopedEnv none("LANG", nullptr);
  EXPECT_EQ(UserLocaleLanguageIds().primary, kLangEnglish);
}

// Each row gives a primary/sub pair, the module ChooseLanguage must name and the test-set language
// number. Subs 1 and 3 of primary 4 share KESTROVA_CH, while 2, 4 and 5 share KESTROVA_CS. Pairs
// with no module, such as 9/2 and 25/1, give a null name and test-set language 0.
TEST(ChooseLanguage, Table) {
  struct Case {
    int primary, sub;
    const char* module;
    int testset;
  };
  const Case kCases[] = {
      {4, 1, "KESTROVA_CH", 3}, {4, 3, "KESTROVA_CH", 3}, {4, 2, "KESTROVA_CS", 4},
      {4, 4, "KESTROVA_CS", 4}, {4, 5, "KESTROVA_CS", 4}, {7, 3, "KESTROVA_GR", 2},
      {12, 1, "KESTROVA_FR", 1}, {9, 2, nullptr, 0},      {25, 1, nullptr, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.primary << "/" << c.sub);
    LanguageChoice choice = ChooseLanguage(c.primary, c.sub);
    // Rows without a module expect a null pointer rather than an empty name.
    if (c.module) {
      EXPECT_STREQ(choice.module_name, c.module);
    } else {
      EXPECT_EQ(choice.module_name, nullptr);
    }
    EXPECT_EQ(choice.testset_language, c.testset);
  }
}

// Each test starts with LC_ALL and LC_MESSAGES unset and LANG=C, so the locale fallback is English
// unless a case sets LANG itself. The destructor sets the interface back to English and calls
// SetLanguage(0), so a later test does not inherit the language chosen here.
class SelectLanguageTest : public CoreTest {
 protected:
  SelectLanguageTest()
      : all_("LC_ALL", nullptr), messages_("LC_MESSAGES", nullptr), lang_("LANG", "C") {}
  ~SelectLanguageTest() override {
    SetInterfaceLanguage(TextLanguage::kEnglish);
    SetLanguage(0);
  }
  // Writes the Language and SubLang DWORDs under the application key in the current-user hive. A
  // negative argument leaves that value unwritten, which is how the table says "not stored".
  void StoreLanguage(int primary, int sub) {
    kplatform::RegKey key;
    ASSERT_EQ(kplatform::RegKey::Create(kplatform::Hive::kCurrentUser, AppRegistryKey(), &key), 0);
    if (primary >= 0) {
      ASSERT_EQ(key.SetDword("Language", primary), 0);
    }
    if (sub >= 0) {
      ASSERT_EQ(key.SetDword("SubLang", sub), 0);
    }
  }
  ScopedEnv all_, messages_, lang_;
};

TEST_F(SelectLanguageTest, ChoiceTable) {
  struct Case {
    const char* why;
    int cmd_primary, cmd_sub;    // -1: not on the command line
    int reg_primary, reg_sub;    // -1: not stored
    const char* locale;
    int want_primary, want_sub, want_testset;
    const char* want_text_27101;
    const char* want_dir;
  };
  // The rows show that the command line beats the registry and the registry beats the locale. A
  // stored primary without a sub takes its sub from the locale, so 4 with zh_SG gives 4/4. Sub 5
  // of primary 4 uses test-set language 4 yet the Chinese-Traditional directory. A language with
  // no module keeps its own ids but gets English texts and the English directory.
  const Case kCases[] = {
      {"nothing given, German system", -1, -1, -1, -1, "de_AT.UTF-8", 7, 3, 2,
       "Automatische Ergebnisse", "German"},
      {"nothing given, LANG=C", -1, -1, -1, -1, "C", 9, 1, 0, "Auto Results", "English"},
      {"registry", -1, -1, 12, 1, "de_DE.UTF-8", 12, 1, 1, "R\u00e9sultats auto", "French"},
      {"command line wins over the registry", 4, 1, 12, 1, "C", 4, 1, 3,
       "\u81ea\u52d5\u7d50\u679c", "Chinese-Traditional"},
      {"registry primary, locale sub", -1, -1, 4, -1, "zh_SG", 4, 4, 4,
       "\u81ea\u52a8\u7ed3\u679c", "Chinese-Simplified"},
      {"Chinese sub-language 5", 4, 5, -1, -1, "C", 4, 5, 4, "\u81ea\u52a8\u7ed3\u679c",
       "Chinese-Traditional"},
      {"English from the command line", 9, 2, 7, 1, "de_DE", 9, 2, 0, "Auto Results", "English"},
      {"a language without a module", 25, 1, -1, -1, "C", 25, 1, 0, "Auto Results", "English"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // Deleting the current-user Software tree removes any Language or SubLang left by an earlier
    // case, so "not stored" really means absent; the result of the delete is not checked.
    kplatform::RegKey root = kplatform::RegKey::Root(kplatform::Hive::kCurrentUser);
    (void)root.DeleteTree("Software");
    StoreLanguage(c.reg_primary, c.reg_sub);
    // Overrides the fixture's LANG=C for this case only; the variable is restored at the end of
    // each iteration.
    ScopedEnv locale("LANG", c.locale);
    // Resetting to -99 proves that SelectLanguage told the library this case's ids, not ones left
    // over from an earlier case.
    odbc_told_primary = odbc_told_sub = -99;

    SelectLanguage(c.cmd_primary, c.cmd_sub);

    EXPECT_EQ(TheLanguage().primary, c.want_primary);
    EXPECT_EQ(TheLanguage().sub, c.want_sub);
    int testset = -1;
    // Starting at -1 makes a GetLanguage that writes nothing fail the check.
    GetLanguage(&testset);
    EXPECT_EQ(testset, c.want_testset);
    EXPECT_EQ(odbc_told_primary, c.want_primary);
    EXPECT_EQ(odbc_told_sub, c.want_sub);
    EXPECT_EQ(LoadStr(27101), c.want_text_27101);
    EXPECT_STREQ(LanguageDirName(), c.want_dir);
  }
}

// With 7/1 selected, the German module answers 27410. Id 27400, which that module does not carry,
// comes back in English. LoadStrIn reads a named text language whatever language is selected.
TEST_F(SelectLanguageTest, ModuleTextsFallBackToEnglishAndServeReports) {
  SelectLanguage(7, 1);
  EXPECT_EQ(LoadStr(27410), "Fehler beim Speichern in der Registrierung");
  EXPECT_EQ(LoadStr(27400), "Changing IMEI will lose all results/repair data - Are you sure ?")
      << "an id the module does not carry";
  EXPECT_EQ(LoadStrIn(27410, TextLanguage::kFrench), "Erreur d'enregistrement dans le registre");
  EXPECT_EQ(LoadStrIn(27410, TextLanguage::kEnglish), "Error Saving to registry");
}

// With no command-line ids, nothing stored and LANG=C, LoadStartupConfig leaves cfg::ReportLang at
// 0.
TEST_F(SelectLanguageTest, LangCGivesAnEnglishReportLanguage) {
  SelectLanguage(-1, -1);
  LoadStartupConfig();
  EXPECT_EQ(cfg::ReportLang, 0);
}

// One suffixed file is created in lower case. This shows that HelpFileName finds it regardless of
// case, yet returns the path spelled with the upper-case name and suffix. When no matching
// suffixed file exists, it returns the given path unchanged.
TEST_F(SelectLanguageTest, HelpFileNameTakesTheLanguageSuffixWhenItsFileExists) {
  testing::TempDir dir;
  std::ofstream(dir.Join("KESTROVA_GR.HLP")) << "x";
  std::ofstream(dir.Join("kestrova_cs.hlp")) << "x";  // found without regard to case
  const std::string help = dir.Join("KESTROVA.HLP");
  struct Case {
    int primary, sub;
    std::string want;
  };
  const Case kCases[] = {
      {7, 1, dir.Join("KESTROVA_GR.HLP")},
      {12, 1, help},  // no French file
      {4, 4, dir.Join("KESTROVA_CS.HLP")},
      {4, 1, help},  // no traditional file
      {4, 5, help},  // Chinese of another sub-language keeps the path
      {9, 2, help},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.primary << "/" << c.sub);
    // TheLanguage() is written directly rather than through SelectLanguage, so only HelpFileName's
    // reading of the ids is exercised.
    TheLanguage().primary = c.primary;
    TheLanguage().sub = c.sub;
    EXPECT_EQ(HelpFileName(help), c.want);
  }
  TheLanguage().primary = kLangGerman;
  // With German selected, "abc", for which no suffixed file exists, comes back exactly as given.
  EXPECT_EQ(HelpFileName("abc"), "abc");
}

}  // namespace
}  // namespace kestrova
