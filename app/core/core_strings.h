// The string ids of the main program's own texts that code refers to by
// name, and the blocks that hold every English text of the core. The
// blocks are part of the table from its first use; other subsystems add
// theirs with RegisterStrings.
#pragma once

#include <span>

#include "string_table.h"

namespace kestrova {

inline constexpr int kStrUserNameMissing = 27402;     // "User Name must be specified"
inline constexpr int kStrErrorSavingRegistry = 27410;  // "Error Saving to registry"
inline constexpr int kStrKestrova = 27422;             // the program's title, every caption
inline constexpr int kStrReinstalled = 27434;
inline constexpr int kStrUninstalled = 27463;
inline constexpr int kStrSyntaxError = 28100;          // "Syntax Error ..."
inline constexpr int kStrInvalidPassword = 30005;
inline constexpr int kStrPasswordPromptStartup = 30010;
inline constexpr int kStrPasswordPromptLeaveGoNogo = 30011;
inline constexpr int kStrPasswordPromptAbort = 30012;

// Ids of our own, for texts that older releases showed without a number.
inline constexpr int kStrOldKeyCopied = 27490;  // after the one-time copy from the old key
inline constexpr int kStrDamagedValue = 27491;  // a stored value that cannot be taken
inline constexpr int kStrRegistryUnreadable = 27492;  // the store itself cannot be read
inline constexpr int kStrStepLineTooLong = 27493;     // a step that cannot be saved as one line
inline constexpr int kStrCellBarError = 27494;        // the download's SetCellBarAccess refused
inline constexpr int kStrLookupTooDeep = 27495;       // lookup references that never end
inline constexpr int kStrCallsTooDeep = 27496;        // Call_Script steps that never end
inline constexpr int kStrLineHoldsNul = 27497;        // a text-file line with a NUL character
inline constexpr int kStrFileTooLarge = 27498;        // a text file past the reader's limit

std::span<const StringEntry> WindowStrings();
std::span<const StringEntry> StepStrings();
std::span<const StringEntry> GoNogoStrings();

}  // namespace kestrova
