// Languages of the library's message texts. English is compiled in; the
// other four come from language modules beside the library file, loaded on
// the first SetLanguage and kept until the process ends.
//
// Module names follow the library's own file name: its ".so" is replaced by
// the suffix and ".so" (libcdlib.so -> libcdlib_FR.so); a name that does not
// end in ".so" gets "_FR.so" appended whole. German keeps the suffix "_GR".
#pragma once

#include <string>
#include <string_view>

#include "text_table.h"

namespace cdlib {

// LanguageId: 0 English, 1 French, 2 German, 3 Chinese traditional,
// 4 Chinese simplified.
inline constexpr int kLanguageCount = 5;

// SetLanguage: stores `language`, loads the modules on the first call, makes
// the chosen module current when present. Returns its opaque handle, the
// library's own for any value outside 1-4, nullptr when the module is absent.
void* SelectLanguage(int language);
int StoredLanguage();

// The current text module (English until a language module is selected).
const TextTable& CurrentTexts();
// The texts of `language` (1-4) when its module is loaded, else English.
const TextTable& TextsOfLanguage(int language);

// The file name of the module of a language suffix ("_FR") for a library
// file at `library_path`.
std::string LanguageModulePath(std::string_view library_path, std::string_view suffix);

}  // namespace cdlib
