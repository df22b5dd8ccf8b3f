// Shared by the language modules: exports a module's table under the name
// the program looks up (language_module.h).
#pragma once

#include <iterator>

#include "core/language_module.h"

#define KESTROVA_EXPORT_LANGUAGE_TABLE(table)                                     \
  KESTROVA_LANG_API const kestrova::StringEntry* KestrovaStringTable(size_t* count) { \
    *count = std::size(table);                                                    \
    return table;                                                                 \
  }
