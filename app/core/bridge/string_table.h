// The main program's string table: every English text by its id, exactly as
// the program shows it. Subsystems contribute their own block of entries; a
// language module, when one is active, overrides an id it carries. The
// mechanism is the platform's (kplatform/string_table.h); this is the
// program's face of it, with its languages and the interface language.
//
// The language modules KESTROVA_FR, _GR, _CH and _CS export their table as
// KestrovaStringTable (KP_EXPORT_STRING_TABLE with the name below).
#pragma once

#include <span>
#include <string>

#include "kplatform/string_table.h"

#define KESTROVA_STRING_TABLE_SYMBOL KestrovaStringTable

namespace kestrova {

using StringEntry = kplatform::StringEntry;

inline constexpr const char* kStringTableSymbol =
    KP_STRING_TABLE_NAME(KESTROVA_STRING_TABLE_SYMBOL);

// Adds a block of English entries (static storage). Ids must not repeat
// across blocks; a repeated id is refused (false).
bool RegisterStrings(std::span<const StringEntry> entries);

// LoadString: the text of `id` in the interface language, falling back to
// English; an empty text for an unknown id.
std::string LoadStr(int id);

// The languages of the language modules, numbered as the report language
// setting numbers them; 0 is the English compiled into the program.
enum class TextLanguage : int {
  kEnglish = 0,
  kFrench = 1,
  kGerman = 2,
  kChineseSimplified = 3,
  kChineseTraditional = 4,
};
inline constexpr int kTextLanguageCount = 5;

// Installs the string table of a loaded language module (static storage that
// lives as long as the process). kEnglish is refused.
bool SetLanguageTable(TextLanguage language, std::span<const StringEntry> entries);
// Makes `language` the interface language of LoadStr; a language without a
// table falls back to English.
void SetInterfaceLanguage(TextLanguage language);
TextLanguage InterfaceLanguage();

// The text of `id` in `language` (report texts), falling back to English;
// empty for an unknown id.
std::string LoadStrIn(int id, TextLanguage language);
// True when `language` has a non-empty table installed (English always has
// its own); installing an empty table unloads a language.
bool HasLanguageTable(TextLanguage language);

// True when `id` has an English text.
bool HasString(int id);

}  // namespace kestrova
