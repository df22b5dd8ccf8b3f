// Texts of the System Configuration sheet and its pages, by their ids. The
// English block lives in sysconfig_strings.cpp and registers itself with the
// program's string table; a language module may override any of them.
#pragma once

#include <span>

#include "core/bridge/string_table.h"

namespace kestrova {

inline constexpr int kStrWarningCaption = 27423;  // "Warning" (the core's block)
inline constexpr int kStrSysConfigCaption = 27802;  // the core's block

inline constexpr int kStrNoAutoImport = 27206;
inline constexpr int kStrImeiCheckDigitExpected = 27406;  // %1: the expected digit
inline constexpr int kStrIntermediateFileExists = 27428;
inline constexpr int kStrExchangeFileMissing = 27436;
inline constexpr int kStrExchangeFileUnreadable = 27437;
inline constexpr int kStrScriptPathHoldsBar = 27503;  // ours
inline constexpr int kStrSelectExchangeFile = 28700;
inline constexpr int kStrSelectRepairConfigDir = 28701;
inline constexpr int kStrSelectDefaultScript = 28704;
inline constexpr int kStrSelectScriptDir = 28705;
inline constexpr int kStrSpecifyIntermediateFile = 28706;
inline constexpr int kStrSelectTchTestDir = 28708;
inline constexpr int kStrAddControlScript = 30002;
inline constexpr int kStrPassStatusNotP = 30030;
inline constexpr int kStrFailStatusIsU = 30031;

std::span<const StringEntry> SysConfigStrings();
// True when the block is in the table (it registers itself at start-up;
// this is for callers that must not rely on static initialisation order).
bool RegisterSysConfigStrings();

}  // namespace kestrova
