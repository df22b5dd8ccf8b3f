/*
 * Holds the values of the Control scripts, Lookup files and Manual test pages, copied from the
 * settings when built. Init on each of the first two pages fills the lists the window shows and
 * turns stored texts into list positions. The edit methods work on those positions, and Store
 * turns positions back into stored codes, texts and methods. Both pages keep their list-based
 * settings as they were unless their window was created.
 */
#include "authoring/sysconfig/sysconfig_scripts_model.h"

#include <cstdio>
#include <utility>

#include "authoring/sysconfig/sysconfig_strings.h"
#include "core/bridge/core_strings.h"
#include "core/unit/lookup_files.h"
#include "core/config/settings.h"
#include "core/bridge/string_table.h"
#include "repair/reference_files.h"

namespace kestrova {

namespace {

constexpr char kScriptSeparator = '|';

// The last position at which both lists hold the pair; -1 when none does.
int FindStatus(const std::vector<std::string>& codes, const std::vector<std::string>& texts,
               const std::string& code, const std::string& text) {
  int found = -1;
  // Stops at the shorter list; a later match overwrites an earlier one, so duplicates resolve to
  // the last.
  for (size_t i = 0; i < codes.size() && i < texts.size(); ++i) {
    if (codes[i] == code && texts[i] == text) found = static_cast<int>(i);
  }
  return found;
}

}  // namespace

std::string JoinControlScripts(const std::vector<std::string>& scripts) {
  std::string joined;
  for (size_t i = 0; i < scripts.size(); ++i) {
    // "a" and "b" join to "a|b"; an empty list gives an empty text.
    if (i > 0) joined += kScriptSeparator;
    joined += scripts[i];
  }
  return joined;
}

// --- Control scripts ---------------------------------------------------------

ControlScriptPageModel::ControlScriptPageModel()
    : use_last_script(cfg::UseLastScript),
      log_results_pass(cfg::LogResultsPass),
      log_results_fail(cfg::LogResultsFail),
      print_warranty_pass(cfg::PrintWarrantyFormPass),
      print_warranty_fail(cfg::PrintWarrantyFormFail),
      print_local_pass(cfg::PrintLocalFormPass),
      print_local_fail(cfg::PrintLocalFormFail),
      print_results_pass(cfg::PrintResultsPass),
      print_results_fail(cfg::PrintResultsFail) {}

void ControlScriptPageModel::Init() {
  scripts = SplitControlScripts(cfg::ControlScripts);
  // Selection and statuses start fresh, so a second Init does not append to the earlier status
  // lists.
  selected = -1;
  status_codes.clear();
  status_texts.clear();
  ReadStatusRef(&status_codes, &status_texts);
  // A stored pair not found in the statuses gives -1, and Store then leaves that pair untouched.
  pass_status = FindStatus(status_codes, status_texts, cfg::PassStatus, cfg::PassSubStatus);
  fail_status = FindStatus(status_codes, status_texts, cfg::FailStatus, cfg::FailSubStatus);
}

bool ControlScriptPageModel::AddScript(const std::string& path) {
  if (path.find(kScriptSeparator) != std::string::npos) {
    RegisterSysConfigStrings();
    ShowExclamation(LoadStr(kStrScriptPathHoldsBar));
    return false;
  }
  scripts.push_back(path);
  return true;
}

void ControlScriptPageModel::RemoveSelected() {
  if (selected < 0 || selected >= static_cast<int>(scripts.size())) return;
  scripts.erase(scripts.begin() + selected);
  // With three entries and the last selected, removal leaves two and selects index 1; removing the
  // only entry leaves -1.
  if (selected >= static_cast<int>(scripts.size())) selected = static_cast<int>(scripts.size()) - 1;
}

void ControlScriptPageModel::MoveSelected(int delta) {
  if (selected < 0 || selected >= static_cast<int>(scripts.size()) || delta == 0) return;
  // Only the sign of delta counts: the entry moves one place whatever its size.
  int target = selected + (delta < 0 ? -1 : 1);
  if (target < 0 || target >= static_cast<int>(scripts.size())) return;
  std::swap(scripts[selected], scripts[target]);
  selected = target;
}

bool ControlScriptPageModel::Validate(ConfigPageHost& host) {
  // An unopened page passes without reading controls or asking its questions.
  if (!created()) return true;
  return ConfigPageModel::Validate(host);
}

bool ControlScriptPageModel::Check(ConfigPageHost&) {
  auto code_at = [this](int index) {
    return index >= 0 && index < static_cast<int>(status_codes.size()) ? status_codes[index]
                                                                        : std::string();
  };
  // Each question has Yes as its default; No refuses the page without moving the focus.
  if (pass_status >= 0 && code_at(pass_status) != "P" &&
      !AskYesNo(kStrPassStatusNotP, kStrKestrova, false)) {
    return false;
  }
  if (fail_status >= 0 && code_at(fail_status) == "U" &&
      !AskYesNo(kStrFailStatusIsU, kStrKestrova, false)) {
    return false;
  }
  return true;
}

void ControlScriptPageModel::Store() {
  if (created()) {
    cfg::ControlScripts = JoinControlScripts(scripts);
    // An index outside the statuses, such as -1, leaves the stored code and text as they were.
    auto store_status = [this](int index, std::string* code, std::string* text) {
      if (index < 0 || index >= static_cast<int>(status_codes.size())) return;
      *code = status_codes[index];
      *text = status_texts[index];
    };
    store_status(pass_status, &cfg::PassStatus, &cfg::PassSubStatus);
    store_status(fail_status, &cfg::FailStatus, &cfg::FailSubStatus);
  }
  // The result flags are stored whether or not the window was created.
  cfg::UseLastScript = use_last_script;
  cfg::LogResultsPass = log_results_pass;
  cfg::LogResultsFail = log_results_fail;
  cfg::PrintWarrantyFormPass = print_warranty_pass;
  cfg::PrintWarrantyFormFail = print_warranty_fail;
  cfg::PrintLocalFormPass = print_local_pass;
  cfg::PrintLocalFormFail = print_local_fail;
  cfg::PrintResultsPass = print_results_pass;
  cfg::PrintResultsFail = print_results_fail;
}

// --- Lookup files ------------------------------------------------------------

LookupPageModel::LookupPageModel()
    : script_no_match(cfg::LookupScriptNoMatch),
      cable_no_match(cfg::CableNoMatch1),
      channel_match(cfg::ChannelMatch) {}

void LookupPageModel::Init(std::vector<std::string> types, std::vector<std::string> tables) {
  script_types = std::move(types);
  cable_tables = std::move(tables);
  script_type = -1;
  for (size_t i = 0; i < script_types.size(); ++i) {
    // The last entry matching the stored type wins; no match leaves -1.
    if (script_types[i] == cfg::LookupScriptType) script_type = static_cast<int>(i);
  }
  cable_go_nogo = CablePosition(cfg::CableLookupMethod1, cfg::CableTable1);
  cable_advanced = CablePosition(cfg::CableLookupMethod2, cfg::CableTable2);
}

void LookupPageModel::InitFromLookupFiles() {
  Init(ListScriptIndexTypes(0), ListCableOffsetTables());
}

std::vector<std::string> LookupPageModel::CableEntries(const std::string& format) const {
  std::vector<std::string> entries{"User may specify table of values to use"};
  for (const std::string& table : cable_tables) {
    std::string entry = format;
    // Only the first "%s" is filled; a format without one appears unchanged for every table.
    size_t at = entry.find("%s");
    if (at != std::string::npos) entry.replace(at, 2, table);
    entries.push_back(entry);
  }
  return entries;
}

int LookupPageModel::CablePosition(int method, const std::string& table) const {
  // Method 0 is the user entry at position 0, and a negative method gives -1. A method of 1 or
  // more looks up its table: with tables {"A", "B"}, table "B" gives 2, and a table not listed
  // falls back to 0.
  if (method < 1) return method == 0 ? 0 : -1;
  for (size_t i = 0; i < cable_tables.size(); ++i) {
    if (cable_tables[i] == table) return static_cast<int>(i) + 1;
  }
  return 0;
}

void LookupPageModel::StoreCable(int position, int32_t* method, std::string* table) const {
  // Inverse of CablePosition: position 2 with tables {"A", "B"} stores method 1 and table "B".
  // Position 0 stores method 0 and any other position stores method -1, both with the table
  // cleared.
  if (position >= 1 && position <= static_cast<int>(cable_tables.size())) {
    *method = 1;
    *table = cable_tables[position - 1];
  } else {
    *method = position == 0 ? 0 : -1;
    table->clear();
  }
}

void LookupPageModel::Apply(ConfigPageHost& host) {
  // Unlike the base Apply, an unopened page does not call Store at all.
  if (created()) ConfigPageModel::Apply(host);
}

void LookupPageModel::Store() {
  // A type position out of range stores an empty type.
  cfg::LookupScriptType =
      script_type >= 0 && script_type < static_cast<int>(script_types.size())
          ? script_types[script_type]
          : std::string();
  cfg::LookupScriptNoMatch = script_no_match;
  StoreCable(cable_go_nogo, &cfg::CableLookupMethod1, &cfg::CableTable1);
  StoreCable(cable_advanced, &cfg::CableLookupMethod2, &cfg::CableTable2);
  cfg::CableNoMatch1 = cable_no_match;
  cfg::ChannelMatch = channel_match;
}

// --- Manual test ---------------------------------------------------------------

ManualTestPageModel::ManualTestPageModel()
    : tch_test_dir(cfg::TchTestDir), restore_tch_test(cfg::RestoreTchTest) {}

void ManualTestPageModel::Store() {
  // The TCH test-mode store reads the directory at its next load.
  cfg::RestoreTchTest = restore_tch_test;
  cfg::TchTestDir = tch_test_dir;
}

}  // namespace kestrova
