// What the Repair Hints window shows, without the window: the order of the
// hints, the failure lines of a run copy, the statistics rows of one
// failure under the per-section limit, and a hint's repair path text.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/results/result_text.h"
#include "core/results/results_store.h"
#include "repair/repair_records.h"

namespace kestrova {

// The unit's warranty and non-warranty code sets (top-level sections), which
// the repair subsystem provides. Unset: no set.
struct HintCodeSets {
  std::function<std::vector<RepairSection>(const std::string& imei)> warranty;
  std::function<std::vector<RepairSection>(const std::string& imei)> non_warranty;
};
HintCodeSets& HintCodeSetHooks();

inline constexpr int kDefaultHintLimit = 5;

// Sections of the warranty set first, in that set's order, then those of the
// non-warranty set, then the rest grouped by section key in the order each
// key first appears; hints keep their order within a group.
HintList SortHints(HintList hints, const std::vector<RepairSection>& warranty,
                   const std::vector<RepairSection>& non_warranty);
// SortHints with the code sets of the unit `imei` from the hooks.
HintList SortHintsForUnit(HintList hints, const std::string& imei);

// The codes of the path from the section's first entry joined by "/", up to
// the first part, which ends it with its six fields joined by ", ".
std::string RepairPathText(const HintRecord& hint);

struct HintRow {
  std::string section;  // empty on the second and later rows of a section
  std::string count;
  std::string percentage;
  std::string path;
};
// The rows for failure `index` (0: all results combined), at most `limit`
// per section.
std::vector<HintRow> StatisticsRows(const HintList& sorted, int index, int limit);

// The first line of each result of `copy` that has screen text, without the
// rule the screen puts before a run's first result.
std::vector<std::string> FailureLines(const RunRecord& copy, const ResultColumns& layout);

// The list box's entries: the combined entry (or the "no results" one) on
// top of the failure lines.
std::vector<std::string> FailureListEntries(const std::vector<std::string>& lines);

// "Test Failures for <imei> (<run label>)".
std::string FailuresHeading(const std::string& imei_text, const std::string& run_label);

}  // namespace kestrova
