// The rules of completing a unit, without a window.
#include "repair/unit_completion.h"

#include <filesystem>
#include <mutex>

#include "core/config/settings.h"
#include "core/bridge/string_table.h"
#include "kplatform/paths.h"
#include "repair/reference_files.h"

namespace kestrova {
namespace {

// The texts behind the kStr constants of the header, keyed by the same ids. They reach the string
// table only through RegisterCompletionStrings.
constexpr StringEntry kCompletionStrings[] = {
    {27447, "You cannot complete the unit with the selected status as it has not Passed a "
            "complete test run."},
    {27450, "The set of results you have selected for printing does not match the requirements "
            "specified for this claim form. Do you wish to continue ?"},
    {27454, "You have asked for test results to be printed, but have not selected any results. "
            "Do you wish to continue ?"},
    // A claim form was asked for, but the unit's Forms list names none.
    {27475, "No claim form is configured for this unit's repair codes, so none has been "
            "printed."},
};

// A run is faulty when it was aborted or recorded at least one failure. Run rows and the Go/NoGo
// decision both use this test.
bool Faulty(const RunRecord& run) { return run.aborted != 0 || run.failed > 0; }

}  // namespace

void RegisterCompletionStrings() {
  // call_once lets repeated or concurrent calls add the table exactly once.
  static std::once_flag once;
  std::call_once(once, [] { RegisterStrings(kCompletionStrings); });
}

// An empty path returns before any read. A list that ReadFormsList cannot give back yields no
// forms. Each listed name is joined to the directory that holds the list, so "claim.wcf" in
// ".../Forms" becomes that directory joined with "claim.wcf".
std::vector<std::string> LoadFormList(const std::string& forms_list_path) {
  std::vector<std::string> forms;
  if (forms_list_path.empty()) return forms;
  const std::optional<std::vector<std::string>> names = ReadFormsList(forms_list_path);
  if (!names) return forms;
  const std::string dir = std::filesystem::path(forms_list_path).parent_path().string();
  for (const std::string& name : *names) forms.push_back(kplatform::JoinPath(dir, name));
  return forms;
}

// Checks run in order: an out-of-range kind (0, 5 or others) is ignored; the first real kind is
// taken as it is; a 1 from either side wins; a 4 then wins. What remains is a 2 or a 3 meeting a
// 2, 3 or 4. The same kind keeps it, and anything else gives 4, so 3 then 2 gives 4.
int CombineAssociation(int association, int kind) {
  if (kind < kAssocAll || kind > kAssocFaultyAndPassed) return association;
  if (association == kAssocNone) return kind;
  if (kind == kAssocAll) return kAssocAll;
  if (association == kAssocAll) return kAssocAll;
  if (kind == kAssocFaultyAndPassed) return kAssocFaultyAndPassed;
  // A 2 or a 3 after a different one of them, or after a 4.
  return kind == association ? association : kAssocFaultyAndPassed;
}

// Starts from none and folds each kind in list order, so an empty list gives kAssocNone.
int FormAssociation(const std::vector<int>& kinds) {
  int association = kAssocNone;
  for (int kind : kinds) association = CombineAssociation(association, kind);
  return association;
}

// `number` counts every run in the chain, disabled ones too, so row numbers match the run's place
// in the unit. For a chain p, F, P the rows are #2 and #3.
std::vector<CompletionRow> RunRows(const RunRecord* first_run) {
  std::vector<CompletionRow> rows;
  int number = 0;
  for (const RunRecord* run = first_run; run != nullptr; run = run->next) {
    ++number;
    if (run->enabled == 0) continue;
    CompletionRow row;
    row.run = run;
    row.number = number;
    row.faulty = Faulty(*run);
    row.text = "#" + std::to_string(number);
    // An aborted run shows the aborted text even when it also failed; the fail text is only for
    // runs that finished with failures.
    if (run->aborted != 0) {
      row.text += LoadStr(kStrRunAborted);
    } else if (run->failed > 0) {
      row.text += LoadStr(kStrRunFailed);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// The `first` helper marks only the earliest row of the wanted kind, and nothing when there is
// none. Faulty-and-passed calls it twice and so marks up to two rows. "All" marks every row, and
// none, absent and unknown kinds mark nothing.
std::vector<bool> PreselectedRows(const std::vector<CompletionRow>& rows, int association) {
  std::vector<bool> selected(rows.size(), false);
  const auto first = [&](bool faulty) {
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].faulty == faulty) {
        selected[i] = true;
        return;
      }
    }
  };
  switch (association) {
    case kAssocAll:
      selected.assign(rows.size(), true);
      break;
    case kAssocFaulty:
      first(true);
      break;
    case kAssocPassed:
      first(false);
      break;
    case kAssocFaultyAndPassed:
      first(true);
      first(false);
      break;
    default:
      break;
  }
  return selected;
}

// Rows beyond the end of `selected` count as not selected. `all` stays true for an empty row list,
// so "all" fits when there are no runs. None, absent and unknown associations always fit.
bool RunsFitAssociation(const std::vector<CompletionRow>& rows, const std::vector<bool>& selected,
                        int association) {
  bool all = true, faulty = false, passed = false;
  for (size_t i = 0; i < rows.size(); ++i) {
    const bool counted = i < selected.size() && selected[i];
    if (!counted) {
      all = false;
      continue;
    }
    (rows[i].faulty ? faulty : passed) = true;
  }
  switch (association) {
    case kAssocAll:
      return all;
    case kAssocFaulty:
      return faulty;
    case kAssocPassed:
      return passed;
    case kAssocFaultyAndPassed:
      return faulty && passed;
    default:
      return true;
  }
}

CompletionControls CompletionControlStates(const std::optional<std::string>& status_code,
                                           bool print_results_ticked, bool has_forms,
                                           int warranty_mode) {
  // With no status only OK's state is decided, and it is off; every other control keeps its
  // default off.
  CompletionControls c;
  c.ok = status_code.has_value();
  if (!status_code) return c;
  const std::string& code = *status_code;
  c.replacement_imei = code == "S" || code == "C";
  const bool unfinished = code == "U";
  c.notes = c.print_results = !unfinished;
  // Notes and printing are off only for "U". The run list also needs printing ticked. For "C" with
  // forms and warranty mode 0, the local form is live and the warranty form is not.
  c.run_list = !unfinished && print_results_ticked;
  c.warranty_form = !unfinished && has_forms && warranty_mode != 0;
  c.local_form = !unfinished && has_forms && warranty_mode == 0;
  return c;
}

bool PassWithoutPassedRun(const std::string& status_code, const std::vector<CompletionRow>& rows,
                          int no_pass_required) {
  // Any status other than "P", or a non-zero no-pass setting, is never refused. For "P", one
  // non-faulty listed row is enough, and an empty row list is refused.
  if (status_code != "P" || no_pass_required != 0) return false;
  for (const CompletionRow& row : rows) {
    if (!row.faulty) return false;
  }
  return true;
}

GoNogoCompletion GoNogoCompletionFor(const RunRecord* last_run) {
  // The fail status and sub-status are set first, so a run that is neither passed nor failed still
  // carries them, while every action and success stay false.
  GoNogoCompletion g;
  g.status_code = cfg::FailStatus;
  g.status_text = cfg::FailSubStatus;
  const bool passed = last_run != nullptr && !Faulty(*last_run);
  // A null run counts as failed, and the null test comes first, so the later fields are read only
  // from a real run. An aborted run counts as failed only when its failed-and-aborted flag is set.
  const bool failed = last_run == nullptr || (last_run->aborted == 0 && last_run->failed > 0) ||
                      last_run->failed_and_aborted != 0;
  if (passed) {
    g = {cfg::PrintResultsPass != 0, cfg::PrintWarrantyFormPass != 0,
         cfg::PrintLocalFormPass != 0, cfg::LogResultsPass != 0,
         cfg::PassStatus, cfg::PassSubStatus, true};
  } else if (failed) {
    g = {cfg::PrintResultsFail != 0, cfg::PrintWarrantyFormFail != 0,
         cfg::PrintLocalFormFail != 0, cfg::LogResultsFail != 0,
         cfg::FailStatus, cfg::FailSubStatus, true};
  }
  return g;
}

// Walks `next` to the end of the chain and returns null for a null start.
const RunRecord* LastRunOf(const RunRecord* first_run) {
  const RunRecord* last = first_run;
  while (last != nullptr && last->next != nullptr) last = last->next;
  return last;
}

}  // namespace kestrova
