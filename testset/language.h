// Languages of the library's message texts. English is compiled in; the
// other four come from language modules beside the library file, loaded on
// the first SetLanguage and kept until the process ends.
//
// Module names follow the library's own file name by the platform's rule
// (kplatform::LanguageModuleName): libcdlib.so -> libcdlib_FR.so; a name that
// does not end in ".so" gets "_FR.so" appended whole. German keeps the
// suffix "_GR".
#pragma once

#include <string_view>

#include "kplatform/string_table.h"

namespace cdlib {

// LanguageId: 0 English, 1 French, 2 German, 3 Chinese traditional,
// 4 Chinese simplified.
inline constexpr int kLanguageCount = 5;

// SetLanguage: stores `language`, loads the modules on the first call, makes
// the chosen module current when present. Returns its opaque handle, the
// library's own for any value outside 1-4, nullptr when the module is absent.
void* SelectLanguage(int language);
int StoredLanguage();

// The library's texts in every LanguageId: English, and the modules loaded
// so far. Any other language number reads English.
const kplatform::LanguageTexts& Texts();
// The LanguageId of the current text module (0 until a module is selected).
int CurrentTextLanguage();
// The text of `id` in the current text module, else English; empty when
// neither has it.
std::string_view CurrentText(int id);

}  // namespace cdlib
