// The user-interface language: the choice, the language modules, the help
// file name and the configuration directory name.
#include "core/config/language.h"

#include <cstdlib>
#include <memory>

#include "cdlib.h"
#include "core/config/config.h"
#include "core/config/odbc_language.h"
#include "kplatform/module.h"
#include "kplatform/paths.h"
#include "kplatform/string_table.h"

namespace kestrova {

// Primary and sub are written only by SelectLanguage; until then they hold whatever LanguageState
// starts with.
LanguageState& TheLanguage() {
  static LanguageState state;
  return state;
}

namespace {

struct CountrySub {
  const char* country;
  int sub;
};

// Windows sub-language ids by country for the languages the program ships;
// any other language takes sub-language 1 (its default).
constexpr CountrySub kEnglishSubs[] = {{"US", 1}, {"GB", 2}, {"AU", 3}, {"CA", 4},  {"NZ", 5},
                                       {"IE", 6}, {"ZA", 7}, {"JM", 8}, {"BZ", 10}, {"TT", 11},
                                       {"ZW", 12}, {"PH", 13}, {"IN", 16}, {"MY", 17}, {"SG", 18}};
constexpr CountrySub kFrenchSubs[] = {{"FR", 1}, {"BE", 2}, {"CA", 3},
                                      {"CH", 4}, {"LU", 5}, {"MC", 6}};
constexpr CountrySub kGermanSubs[] = {{"DE", 1}, {"CH", 2}, {"AT", 3}, {"LU", 4}, {"LI", 5}};
constexpr CountrySub kChineseSubs[] = {{"TW", 1}, {"CN", 2}, {"HK", 3}, {"SG", 4}, {"MO", 5}};

// "nb" and "no" both map to 0x14. Chinese without a listed country falls back to sub 2.
struct LanguageRow {
  const char* code;  // ISO 639-1
  int primary;       // Windows primary language id
  std::span<const CountrySub> subs;
  int default_sub;   // no country, or one not listed
};

constexpr LanguageRow kLanguages[] = {
    {"ar", 0x01, {}, 1}, {"bg", 0x02, {}, 1}, {"ca", 0x03, {}, 1},
    {"zh", kLangChinese, kChineseSubs, 2},  // plain "zh" is mainland Chinese on Linux
    {"cs", 0x05, {}, 1}, {"da", 0x06, {}, 1}, {"de", kLangGerman, kGermanSubs, 1},
    {"el", 0x08, {}, 1}, {"en", kLangEnglish, kEnglishSubs, 1}, {"es", 0x0a, {}, 1},
    {"fi", 0x0b, {}, 1}, {"fr", kLangFrench, kFrenchSubs, 1}, {"he", 0x0d, {}, 1},
    {"hu", 0x0e, {}, 1}, {"is", 0x0f, {}, 1}, {"it", 0x10, {}, 1}, {"ja", 0x11, {}, 1},
    {"ko", 0x12, {}, 1}, {"nl", 0x13, {}, 1}, {"nb", 0x14, {}, 1}, {"no", 0x14, {}, 1},
    {"pl", 0x15, {}, 1}, {"pt", 0x16, {}, 1}, {"ro", 0x18, {}, 1}, {"ru", 0x19, {}, 1},
    {"hr", 0x1a, {}, 1}, {"sk", 0x1b, {}, 1}, {"sq", 0x1c, {}, 1}, {"sv", 0x1d, {}, 1},
    {"th", 0x1e, {}, 1}, {"tr", 0x1f, {}, 1}, {"id", 0x21, {}, 1}, {"uk", 0x22, {}, 1},
    {"sl", 0x24, {}, 1}, {"et", 0x25, {}, 1}, {"lv", 0x26, {}, 1}, {"lt", 0x27, {}, 1},
    {"vi", 0x2a, {}, 1},
};

constexpr LanguageIds kEnglishIds = {kLangEnglish, 1};

// The four modules KESTROVA_FR, _GR, _CH and _CS in their loading order,
// with the table each one fills.
constexpr std::string_view kProgramModule = "KESTROVA";
struct ModuleSlot {
  const char* suffix;
  TextLanguage texts;
};
constexpr ModuleSlot kModules[] = {
    {"_FR", TextLanguage::kFrench},
    {"_GR", TextLanguage::kGerman},
    {"_CH", TextLanguage::kChineseTraditional},
    {"_CS", TextLanguage::kChineseSimplified},
};

// Loaded modules stay loaded for the whole run: their texts are used in
// place, and report texts are taken from any of them. A module is loaded
// once; its table is installed again at every selection. So this cache has
// no reset: an unloaded module would leave its installed table dangling.
struct LanguageModuleCache {
  // The three arrays run parallel to kModules, index for index.
  std::unique_ptr<kplatform::Module> modules[std::size(kModules)];
  std::span<const StringEntry> tables[std::size(kModules)];
  bool installed[std::size(kModules)] = {};
};

LanguageModuleCache& LoadedModules() {
  static LanguageModuleCache cache;
  return cache;
}

bool IsTraditional(int sub) { return sub == 1 || sub == 3; }

// A module that failed to load is tried again at the next call. A module's installed flag follows
// whether SetLanguageTable accepted its table this time.
void LoadLanguageModules() {
  LanguageModuleCache& cache = LoadedModules();
  for (size_t i = 0; i < std::size(kModules); ++i) {
    if (!cache.modules[i]) {
      kplatform::LanguageModule found =
          kplatform::LoadLanguageModule(kProgramModule, kModules[i].suffix, kStringTableSymbol);
      if (!found.module) continue;
      cache.modules[i] = std::move(found.module);
      cache.tables[i] = found.entries;
    }
    cache.installed[i] =
        !cache.tables[i].empty() && SetLanguageTable(kModules[i].texts, cache.tables[i]);
  }
}

// English has no module slot, so asking about it gives false. SelectLanguage asks only when the
// choice names a module.
bool ModuleLoaded(TextLanguage texts) {
  for (size_t i = 0; i < std::size(kModules); ++i) {
    if (kModules[i].texts == texts) return LoadedModules().installed[i];
  }
  return false;
}

}  // namespace

// "de_AT.UTF-8@euro" is cut at '.' to "de_AT", which splits into "de" and "AT" and gives
// {kLangGerman, 3}. Plain "zh" gives {kLangChinese, 2}, and "fr_XX" gives the default
// {kLangFrench, 1}.
LanguageIds LocaleLanguageIds(std::string_view name) {
  name = name.substr(0, name.find_first_of(".@"));
  size_t sep = name.find_first_of("_-");
  std::string_view code = name.substr(0, sep);
  std::string_view country = sep == std::string_view::npos ? "" : name.substr(sep + 1);
  for (const LanguageRow& row : kLanguages) {
    if (!kplatform::EqualNoCase(code, row.code)) continue;
    for (const CountrySub& cs : row.subs) {
      if (kplatform::EqualNoCase(country, cs.country)) return {row.primary, cs.sub};
    }
    return {row.primary, row.default_sub};
  }
  // "C", "POSIX" and languages Windows has no id for.
  return kEnglishIds;
}

// The first variable that is set and not empty wins, in this order; later ones are not consulted.
LanguageIds UserLocaleLanguageIds() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(var);
    if (value != nullptr && value[0] != '\0') return LocaleLanguageIds(value);
  }
  return kEnglishIds;
}

// Chinese sub 1 or 3 is Traditional and any other sub is Simplified. The last field is the number
// passed to the test set by SetLanguage.
LanguageChoice ChooseLanguage(int primary, int sub) {
  switch (primary) {
    case kLangChinese:
      return IsTraditional(sub)
                 ? LanguageChoice{"KESTROVA_CH", TextLanguage::kChineseTraditional, 3}
                 : LanguageChoice{"KESTROVA_CS", TextLanguage::kChineseSimplified, 4};
    case kLangGerman: return {"KESTROVA_GR", TextLanguage::kGerman, 2};
    case kLangFrench: return {"KESTROVA_FR", TextLanguage::kFrench, 1};
    default: return {nullptr, TextLanguage::kEnglish, 0};
  }
}

// Unlike ChooseLanguage, a Chinese sub other than 1 to 4 (for example 5) gives -1 here rather than
// Simplified.
int ReportLanguageFor(int primary, int sub) {
  switch (primary) {
    case kLangEnglish: return 0;
    case kLangFrench: return 1;
    case kLangGerman: return 2;
    case kLangChinese:
      if (sub == 2 || sub == 4) return 3;
      if (IsTraditional(sub)) return 4;
      return -1;
    default: return -1;
  }
}

// Each id falls back on its own, from the argument to the stored value to the locale, so primary
// may come from the registry while sub comes from the locale. When the module is not installed,
// the texts fall back to English, but the test set still gets the choice's language and
// TheLanguage records the ids as resolved.
void SelectLanguage(int primary, int sub) {
  if (primary == -1) primary = ReadLanguageSetting();
  if (sub == -1) sub = ReadSubLangSetting();
  LanguageIds locale = UserLocaleLanguageIds();
  if (primary == -1) primary = locale.primary;
  if (sub == -1) sub = locale.sub;

  LoadLanguageModules();
  LanguageChoice choice = ChooseLanguage(primary, sub);
  SetInterfaceLanguage(choice.module_name != nullptr && ModuleLoaded(choice.texts)
                           ? choice.texts
                           : TextLanguage::kEnglish);
  SetLanguage(choice.testset_language);
  if (OD_SetLanguage != nullptr) OD_SetLanguage(primary, sub);
  TheLanguage().primary = primary;
  TheLanguage().sub = sub;
}

// The last four characters are replaced, so "Kestrova.hlp" with German gives "Kestrova_GR.HLP"
// when that file exists, and otherwise the path as given. Chinese subs other than 1 to 4 get no
// suffix.
std::string HelpFileName(const std::string& path) {
  const char* suffix = "";
  switch (TheLanguage().primary) {
    case kLangChinese:
      if (IsTraditional(TheLanguage().sub)) suffix = "_CH";
      else if (TheLanguage().sub == 2 || TheLanguage().sub == 4) suffix = "_CS";
      break;
    case kLangGerman: suffix = "_GR"; break;
    case kLangFrench: suffix = "_FR"; break;
    default: break;
  }
  if (suffix[0] == '\0' || path.size() < 4) return path;
  std::string localised = path.substr(0, path.size() - 4) + suffix + ".HLP";
  std::string found;
  return kplatform::FindPathNoCase(localised, &found) ? localised : path;
}

// Only Chinese sub 2 or 4 maps to Simplified; any other sub, 5 for example, maps to the
// Traditional directory.
const char* LanguageDirName() {
  switch (TheLanguage().primary) {
    case kLangGerman: return "German";
    case kLangFrench: return "French";
    case kLangChinese:
      return TheLanguage().sub == 2 || TheLanguage().sub == 4 ? "Chinese-Simplified"
                                                          : "Chinese-Traditional";
    default: return "English";
  }
}

}  // namespace kestrova
