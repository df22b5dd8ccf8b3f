// Texts of the Initial and Current settings sheets, by their ids. The
// English block lives in settings_sheet_strings.cpp and registers itself
// with the program's string table; a language module may override any.
#pragma once

#include <span>

#include "core/bridge/string_table.h"

namespace kestrova {

inline constexpr int kStrInitialSettingsCaption = 27801;  // the core's block
inline constexpr int kStrCurrentSettingsCaption = 27803;  // the core's block
inline constexpr int kStrEfrCodecError = 28575;           // the core's block
inline constexpr int kStrSettingsWarningCaption = 27423;  // "Warning", the core's block

inline constexpr int kStrResetButton = 27158;
inline constexpr int kStrMobileTypeChangeAsk = 27426;
inline constexpr int kStrResetAllAsk = 27433;
inline constexpr int kStrPropertySheet = 27804;

std::span<const StringEntry> SettingsSheetStrings();
// Once per process; false when another block holds one of the ids.
bool RegisterSettingsSheetStrings();

}  // namespace kestrova
