// The user-interface language: chosen once at start-up from the command
// line, else the registry values Language/SubLang, else the user's locale
// (mapped to the Windows primary and sub-language ids the settings and the
// libraries number languages by). The chosen language module's string table
// becomes the interface texts; the test-set library and the ODBC library are
// told the language for their own messages.
#pragma once

#include <string>
#include <string_view>

#include "core/bridge/string_table.h"

namespace kestrova {

// Windows primary language ids the program knows by name.
inline constexpr int kLangChinese = 4;
inline constexpr int kLangGerman = 7;
inline constexpr int kLangEnglish = 9;
inline constexpr int kLangFrench = 12;

// The language in force: primary and sub-language id. Set by SelectLanguage,
// read-only afterwards.
struct LanguageState {
  int primary = kLangEnglish;
  int sub = 1;

  void Reset() { *this = LanguageState(); }
};
LanguageState& TheLanguage();

struct LanguageIds {
  int primary;
  int sub;
};

// A POSIX locale name ("de_DE.UTF-8", "zh_TW", "C") as Windows language ids.
// A name with no Windows language (C, POSIX, empty, unknown) gives English
// (9, 1), so the report language and the help file always have an answer.
LanguageIds LocaleLanguageIds(std::string_view locale_name);
// The user's locale for messages: LC_ALL, else LC_MESSAGES, else LANG.
LanguageIds UserLocaleLanguageIds();

// What a (primary, sub) pair selects.
struct LanguageChoice {
  const char* module_name;  // "KESTROVA_FR" ...; nullptr for the program's own texts
  TextLanguage texts;       // the string table to use
  int testset_language;     // for SetLanguage: 0 English ... 3 Chinese traditional, 4 simplified
};
LanguageChoice ChooseLanguage(int primary, int sub);

// The start-up selection: -1 stands for a value the command line did not
// give. Loads the four language modules (kept for the whole run), installs
// their tables, makes the chosen one the interface language, tells the
// test-set and ODBC libraries, and sets TheLanguage().primary/TheLanguage().sub.
void SelectLanguage(int primary, int sub);

// The language's help file: the last four characters of `path` (".HLP")
// become suffix + ".HLP" ("_CH", "_CS", "_GR", "_FR"); when that file does
// not exist, `path` unchanged.
std::string HelpFileName(const std::string& path);
// "English", "French", "German", "Chinese-Simplified" or "Chinese-Traditional".
const char* LanguageDirName();

// The report language for the default of ReportLang: 0 English, 1 French,
// 2 German, 3 Chinese simplified, 4 Chinese traditional, -1 none.
int ReportLanguageFor(int primary, int sub);

}  // namespace kestrova
