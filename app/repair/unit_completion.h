// The rules of completing a unit (Done, F4), without a window: which claim
// forms go with the unit's code set, what runs a form's association asks
// for, which controls of the Completed Phone dialog are live for a status,
// and what the Go/NoGo completion does after the unit's last run. The
// dialog and the completion without it (app/gui/completed_phone_dlg.h) run
// these.
//
// Form association kinds: 0 none, 1 all runs, 2 faulty, 3 passed, 4 faulty
// and passed, 5 absent (the template names none).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/bridge/core_strings.h"
#include "core/results/results_store.h"
#include "repair/repair_records.h"

namespace kestrova {

inline constexpr int kAssocNone = 0;
inline constexpr int kAssocAll = 1;
inline constexpr int kAssocFaulty = 2;
inline constexpr int kAssocPassed = 3;
inline constexpr int kAssocFaultyAndPassed = 4;
inline constexpr int kAssocAbsent = 5;

inline constexpr int kStrNoPassedRun = 27447;
inline constexpr int kStrRunsDoNotFitForm = 27450;
inline constexpr int kStrNoResultsSelected = 27454;
inline constexpr int kStrNoClaimFormListed = 27475;

// The completion's messages (27447, 27450, 27454, 27475) in the string table.
void RegisterCompletionStrings();

// What claim forms, reports and logging the completion reaches; the claim
// form engine and report printing fill these in. Without them no form file
// validates or prints anything, and no report is printed.
struct CompletionServices {
  std::function<bool(const std::string& form, const DatalogRecord& unit)> validate_claim_form;
  std::function<bool(const std::string& form, const DatalogRecord& unit)> print_claim_form;
  std::function<int(const std::string& form)> claim_form_association;
  std::function<bool(const RunRecord& run, bool ask_printer, bool progress)> print_run_report;
  std::function<void(const DatalogRecord& unit)> log_unit_data;
};

// The forms of a Forms list: each line (without its line end) joined to the
// list's directory; none for an empty path or a list that is missing.
std::vector<std::string> LoadFormList(const std::string& forms_list_path);

// The first kind from 1 to 4 sets the association; a later 1 sets 1, a
// later 4 sets 4 unless it is 1; 2 after 3 or 4, and 3 after 2 or 4, give
// 4; the same kind again, or 2 or 3 after 1, change nothing; 0 and 5
// never do.
int CombineAssociation(int association, int kind);
int FormAssociation(const std::vector<int>& kinds);

// One line of the run list: the enabled runs, numbered among all runs.
struct CompletionRow {
  const RunRecord* run = nullptr;
  int number = 0;  // from 1, among every run of the unit
  bool faulty = false;  // aborted or with failures
  std::string text;  // "#2(fail)", "#3"
};
std::vector<CompletionRow> RunRows(const RunRecord* first_run);
// The rows an association selects at first.
std::vector<bool> PreselectedRows(const std::vector<CompletionRow>& rows, int association);
// Whether the counted rows (those marked in `selected`) give what the
// association asks; "all" wants every row counted.
bool RunsFitAssociation(const std::vector<CompletionRow>& rows, const std::vector<bool>& selected,
                        int association);

// The Completed Phone dialog's control states for a status code (none: no
// status chosen).
struct CompletionControls {
  bool ok = false;
  bool replacement_imei = false;
  bool notes = false;
  bool print_results = false;
  bool run_list = false;
  bool warranty_form = false;
  bool local_form = false;
};
CompletionControls CompletionControlStates(const std::optional<std::string>& status_code,
                                           bool print_results_ticked, bool has_forms,
                                           int warranty_mode);

// OK's refusal of a "P" without a passed listed run (27447), unless the
// settings need no pass.
bool PassWithoutPassedRun(const std::string& status_code, const std::vector<CompletionRow>& rows,
                          int no_pass_required);

// The Go/NoGo completion's actions by the unit's last run.
struct GoNogoCompletion {
  bool print_results = false;
  bool warranty_form = false;
  bool local_form = false;
  bool log = false;
  std::string status_code, status_text;
  bool success = false;
};
GoNogoCompletion GoNogoCompletionFor(const RunRecord* last_run);

// The last run of a chain (none for none).
const RunRecord* LastRunOf(const RunRecord* first_run);

}  // namespace kestrova
