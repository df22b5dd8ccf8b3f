// The face of a language module of the main program ("KESTROVA_FR",
// "KESTROVA_GR", "KESTROVA_CH", "KESTROVA_CS"): a shared library that exports
// one function giving its string table, the same ids as the English table,
// texts in UTF-8. An id it does not carry shows in English.
#pragma once

#include <cstddef>

#include "core/string_table.h"

#define KESTROVA_LANG_API extern "C" __attribute__((visibility("default")))

// The exported symbol's name, looked up after loading.
inline constexpr const char* kLanguageTableSymbol = "KestrovaStringTable";

using LanguageTableFn = const kestrova::StringEntry* (*)(size_t* count);
