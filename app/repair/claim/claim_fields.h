// The values of claim-form field references: job fields ("%NAME%"), info
// fields ("#STARTDATE#") and the fields of a repair entry ("$S:DESC$").
#pragma once

#include <string>
#include <string_view>

#include "repair/repair_records.h"

namespace kestrova {

// LookupFormField: `reference` is the name with its opening character ('%'
// job fields, '#' info fields). True when it names a field; `out` then
// holds its value (info values with every "++++" as CR LF). False leaves
// `out` as it was.
bool LookupFormField(const DatalogRecord& record, std::string_view reference, std::string* out);

// Every "++++" of `text` as CR LF.
std::string ExpandLineMarks(std::string_view text);

// The text a "$section:field$" reference prints for `entry` (none: nothing).
std::string SectionFieldText(const RepairEntry* entry, std::string_view field);
// Whether the reference counts as having a value in the check pass.
bool SectionFieldHasValue(const RepairEntry* entry, std::string_view field);
// Whether an optional list may excuse a reference without a value: not for
// a part field (any field but "*", n and their "t" forms) when there is no
// entry or the entry holds no part.
bool SectionFieldMayBeOptional(const RepairEntry* entry, std::string_view field);

}  // namespace kestrova
