/*
 * Orders repair hints and turns them, together with a run copy, into the texts the Repair Hints
 * window shows. SortHints builds its result by repeatedly moving every hint of one section key out
 * of the input list: first for each key of the two code sets, then for whatever key leads the
 * hints that remain. StatisticsRows and RepairPathText read only a hint's first section and that
 * section's first entry. The code-set hooks stay empty until something assigns them.
 */
#include "hints_model.h"

#include <charconv>
#include <system_error>

#include "core/bridge/string_table.h"

namespace kestrova {

namespace {

inline constexpr int kStrFailuresHeading = 27310;
inline constexpr int kStrAllCombined = 28018;
inline constexpr int kStrNoResults = 28019;

// A hint's first section stands for the whole hint in sorting and display. The result is null when
// the hint has no section.
const RepairSection* SectionOf(const HintRecord& hint) {
  return hint.sections.empty() ? nullptr : &hint.sections.front();
}

// Hints without a section get an empty key. They therefore form one group, and they match a
// code-set section whose key is empty.
std::string KeyOf(const HintRecord& hint) {
  const RepairSection* section = SectionOf(hint);
  return section != nullptr ? section->key : std::string();
}

// Moves every hint of `key` from `from` to the end of `to`, in order.
void MoveKey(HintList& from, const std::string& key, HintList& to) {
  // Leftover hints go into `rest`, which keeps their order, and `rest` then replaces `from`. Each
  // call walks all of `from` once.
  HintList rest;
  for (HintRecord& hint : from) {
    (KeyOf(hint) == key ? to : rest).push_back(std::move(hint));
  }
  from = std::move(rest);
}

// "%1" and "%2" in one pass, so a value that holds "%2" stays as it is.
std::string Substitute(const std::string& format, const std::string& one, const std::string& two) {
  std::string text;
  // Example: the format "%1 (%2)" with "12" and "x%1" gives "12 (x%1)". A trailing '%' or "%3" is
  // copied unchanged.
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == '1' || format[i + 1] == '2')) {
      text += format[i + 1] == '1' ? one : two;
      ++i;
    } else {
      text += format[i];
    }
  }
  return text;
}

// Locale-free: Qt sets the process locale, and the table must not show "12,5".
std::string Fixed1(double value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
  // For example, 12.46 becomes "12.5". A value too long for 64 characters, such as 1e300 in fixed
  // notation, makes the conversion fail, and the result is then empty rather than partial.
  return ec == std::errc() ? std::string(buffer, end) : std::string();
}

}  // namespace

// A function-local static gives one set of hooks for the process, created on first use.
HintCodeSets& HintCodeSetHooks() {
  static HintCodeSets hooks;
  return hooks;
}

HintList SortHints(HintList hints, const std::vector<RepairSection>& warranty,
                   const std::vector<RepairSection>& non_warranty) {
  HintList sorted;
  sorted.reserve(hints.size());
  // A key that appears in both sets is moved by the warranty pass, so the non-warranty pass finds
  // nothing left for it. The while loop then takes leftovers group by group: keys B, A, B become
  // B, B, A. The loop ends because each round removes at least the front hint.
  for (const auto* set : {&warranty, &non_warranty}) {
    for (const RepairSection& section : *set) MoveKey(hints, section.key, sorted);
  }
  while (!hints.empty()) MoveKey(hints, KeyOf(hints.front()), sorted);
  return sorted;
}

HintList SortHintsForUnit(HintList hints, const std::string& imei) {
  const HintCodeSets& sets = HintCodeSetHooks();
  std::vector<RepairSection> warranty, non_warranty;
  // An unset hook leaves its set empty, and the hints it would have placed fall into the
  // first-appearance grouping.
  if (sets.warranty) warranty = sets.warranty(imei);
  if (sets.non_warranty) non_warranty = sets.non_warranty(imei);
  return SortHints(std::move(hints), warranty, non_warranty);
}

std::string RepairPathText(const HintRecord& hint) {
  const RepairSection* section = SectionOf(hint);
  if (section == nullptr || section->entries.empty()) return {};
  std::string text;
  bool first = true;
  for (const RepairPathElement& element : section->entries.front().path) {
    if (!first) text += '/';
    first = false;
    // Reaching a part ends the text, and later elements are never shown. For example, codes A and
    // B followed by a part give "A/B/<six fields>".
    if (element.part) {
      const RepairPart& p = *element.part;
      text += p.id + ", " + p.man_stock_code + ", " + p.user_stock_code + ", " + p.cost + ", " +
              p.type + ", " + p.desc;
      break;
    }
    text += element.code_text.value_or(element.code);
  }
  return text;
}

std::vector<HintRow> StatisticsRows(const HintList& sorted, int index, int limit) {
  std::vector<HintRow> rows;
  const HintRecord* previous = nullptr;
  int in_section = 0;
  // Hints of other failures are skipped without touching `previous`. A section split by another
  // failure's hints therefore carries on its count.
  for (const HintRecord& hint : sorted) {
    if (hint.failure_number != index) continue;
    HintRow row;
    // A new key puts the section name in the first column and restarts the count at 1. Every
    // section therefore shows at least one row, even with a limit of 0 or less. Example: with
    // limit 2, keys A, A, A, B give rows "A", "", then the name of B; the third A is dropped.
    if (previous == nullptr || KeyOf(hint) != KeyOf(*previous)) {
      const RepairSection* section = SectionOf(hint);
      row.section = section != nullptr ? section->name : std::string();
      in_section = 1;
    } else if (in_section >= limit) {
      continue;
    } else {
      ++in_section;
    }
    // A skipped hint still counts as the one shown before: the key is equal.
    previous = &hint;
    row.count = std::to_string(hint.unit_count);
    row.percentage = Fixed1(hint.unit_percentage);
    row.path = RepairPathText(hint);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<std::string> FailureLines(const RunRecord& copy, const ResultColumns& layout) {
  std::vector<std::string> lines;
  const std::string rule = FormatRuleLine(false, layout);
  for (const ResultRecord* result = copy.results; result != nullptr; result = result->next) {
    std::string text;
    // Results for which the formatter returns 0, or gives empty text, get no line.
    if (FormatResultLine(copy, *result, &text, false, layout) == 0 || text.empty()) continue;
    if (text.starts_with(rule)) text.erase(0, rule.size());
    // Only the first CR LF line is kept: "A\r\nB" gives "A".
    if (size_t end = text.find("\r\n"); end != std::string::npos) text.resize(end);
    lines.push_back(std::move(text));
  }
  return lines;
}

std::vector<std::string> FailureListEntries(const std::vector<std::string>& lines) {
  std::vector<std::string> entries;
  // The top entry is row 0, which StatisticsRows reads as all results combined. Failure line i
  // therefore sits at row i + 1.
  entries.push_back(LoadStr(lines.empty() ? kStrNoResults : kStrAllCombined));
  entries.insert(entries.end(), lines.begin(), lines.end());
  return entries;
}

std::string FailuresHeading(const std::string& imei_text, const std::string& run_label) {
  return Substitute(LoadStr(kStrFailuresHeading), imei_text, run_label);
}

}  // namespace kestrova
