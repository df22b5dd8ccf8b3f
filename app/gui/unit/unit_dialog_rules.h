// The checks of the unit dialogs, without a window: what an entered IMEI
// becomes and which message it earns, and when a new maker and type may be
// added to the local IMEI reference file.
#pragma once

#include <string>
#include <string_view>

#include "repair/repair_config.h"

namespace kestrova {

struct ImeiEntry {
  std::string digits;    // the entry's digits alone: what the dialog keeps
  bool accepted = false;  // false: malformed, the dialog stays open
  // The message to show, "" when none: the check-digit warning (the entry
  // is accepted with it) or "Invalid Imei".
  std::string message;
  bool warning = false;  // message is the check-digit warning
};
// Blanks, dashes and anything else between the digits are dropped first.
ImeiEntry JudgeImeiEntry(std::string_view text);

// Add to Local IMEI Reference File is offered only when the local file can
// be written and both the maker and the type are given.
bool AddOptionEnabled(bool local_reference_writable, std::string_view manufacturer,
                      std::string_view type);

// The caller's side after OK: whether to append the entry (the box ticked
// while offered, and a type approval code of six characters).
bool ShouldAppendImeiRef(bool add_to_reference, std::string_view type_approval_code);

// ImeiRefField (a maker or type as the local reference file can hold it)
// lives with that file's writer in repair/repair_config.h.

}  // namespace kestrova
