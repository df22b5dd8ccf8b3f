// The library's texts by string id: the ids that code names, the English
// block compiled in, and the name under which a language module exports its
// table. The mechanism (lookup, language modules, the cut) is the platform's
// (kplatform/string_table.h).
//
// A language module is a shared library beside libcdlib.so, named after it
// with a language suffix (libcdlib_FR.so, libcdlib_GR.so, libcdlib_CH.so,
// libcdlib_CS.so), exporting CdlibStringTable with texts by the ids of the
// English block. Texts are UTF-8, at most 100 bytes each; an id the module
// lacks reads in English.
#pragma once

#include <cstddef>
#include <span>

#include "kplatform/string_table.h"

// For KP_EXPORT_STRING_TABLE in the language modules.
#define CDLIB_STRING_TABLE_SYMBOL CdlibStringTable

namespace cdlib {

inline constexpr const char* kStringTableSymbol = KP_STRING_TABLE_NAME(CDLIB_STRING_TABLE_SYMBOL);

// Ids of texts used outside the error table.
inline constexpr int kUnknownErrorCodeId = 59;  // "Unknown Error Code: "
inline constexpr int kEmergencyCallId = 1000;
inline constexpr int kHeadTemperature70Id = 1001;
inline constexpr int kHeadTemperature105Id = 1002;

// Longest text copied into a caller's buffer (which holds one more byte).
inline constexpr size_t kMaxTextBytes = 100;

// The library's own English texts.
std::span<const kplatform::StringEntry> EnglishStrings();

using kplatform::CopyText;

}  // namespace cdlib
