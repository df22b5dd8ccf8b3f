// The rules of completing a unit: form association, the run list and its
// preselection, what an association asks of the counted runs, the dialog's
// control states, the refusal of a "P" without a passed run and the Go/NoGo
// completion table.
#include "repair/unit_completion.h"

#include <gtest/gtest.h>

#include "core/config/settings.h"
#include "ktest/temp_dir.h"
#include "test_runs.h"

namespace kestrova {
namespace {

using testing::Runs;

// Turns a mark string into per-row flags, one per character: '1' is true and any other character
// is false, so "1001" gives {true, false, false, true} and "" gives an empty vector.
std::vector<bool> Flags(const std::string& marks) {
  std::vector<bool> flags;
  for (char c : marks) flags.push_back(c == '1');
  return flags;
}

// Each case folds its kinds left to right from kAssocNone through CombineAssociation. For {5, 2},
// the 5 is outside 1 to 4 and is ignored, and the 2 then sets faulty. For {4, 2}, a 2 after a 4
// keeps 4.
TEST(UnitCompletionTest, FormsCombineIntoOneAssociation) {
  struct Case {
    std::vector<int> kinds;
    int association;
  };
  // Only kinds 1 to 4 ever change the result. That is why {0, 5} stays at none and the empty list
  // does too.
  const Case kCases[] = {
      {{}, kAssocNone},
      {{0, 5}, kAssocNone},
      {{5, 2}, kAssocFaulty},
      {{3, 0}, kAssocPassed},
      {{2, 3}, kAssocFaultyAndPassed},
      {{3, 2}, kAssocFaultyAndPassed},
      {{4, 2}, kAssocFaultyAndPassed},
      {{2, 1}, kAssocAll},
      {{4, 1}, kAssocAll},
      {{1, 4}, kAssocAll},
      {{2, 4}, kAssocFaultyAndPassed},
      // Decided: the same kind again, or a 2 or a 3 after a 1, change nothing.
      {{2, 2}, kAssocFaulty},
      {{3, 3}, kAssocPassed},
      {{1, 2}, kAssocAll},
      {{1, 3}, kAssocAll},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.kinds));
    EXPECT_EQ(FormAssociation(c.kinds), c.association);
  }
}

// Going by these cases, a lower-case letter is a run that is not enabled. RunRows skips it but
// still counts it, so the listed runs start at #2. Both "A" and "X" show the aborted text.
TEST(UnitCompletionTest, RunListShowsEnabledRunsWithTheirNumberAndState) {
  Runs runs("pFPAX");
  const std::vector<CompletionRow> rows = RunRows(runs.first());
  std::vector<std::string> texts;
  for (const CompletionRow& row : rows) texts.push_back(row.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"#2(fail)", "#3", "#4(aborted)", "#5(aborted)"}));
  // The second row holds the chain's third run, because the disabled first run takes a number but
  // no row.
  EXPECT_EQ(rows[1].run, runs.first()->next->next);
}

// Rows are built from the enabled runs only. For "PAFP" under faulty-and-passed, the preselection
// marks the first faulty row (the A, index 1) and the first passed row (index 0), giving "1100".
// The choice "1001" counts two passed rows and no faulty one, so it does not fit.
TEST(UnitCompletionTest, AssociationPreselectsAndChecksTheRuns) {
  struct Case {
    const char* why;
    const char* runs;
    int association;
    const char* preselected;
    const char* selected;  // the operator's choice that is checked
    bool fits;
  };
  // In the last case there are no rows at all, so nothing can count as passed and a passed form is
  // refused.
  const Case kCases[] = {
      {"faulty form: the failed run", "pFP", kAssocFaulty, "10", "01", false},
      {"faulty form with the failed run", "pFP", kAssocFaulty, "10", "10", true},
      {"passed form with only a failed run", "FP", kAssocPassed, "01", "10", false},
      {"passed form with a passed run", "FP", kAssocPassed, "01", "01", true},
      {"faulty and passed", "PAFP", kAssocFaultyAndPassed, "1100", "1100", true},
      {"faulty and passed with one kind", "PAFP", kAssocFaultyAndPassed, "1100", "1001", false},
      {"all rows", "PF", kAssocAll, "11", "11", true},
      {"all rows but one", "PF", kAssocAll, "11", "10", false},
      {"no form asks nothing", "PF", kAssocNone, "00", "00", true},
      {"absent asks nothing", "F", kAssocAbsent, "0", "0", true},
      {"no runs for a passed form", "", kAssocPassed, "", "", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    Runs runs(c.runs);
    const std::vector<CompletionRow> rows = RunRows(runs.first());
    EXPECT_EQ(PreselectedRows(rows, c.association), Flags(c.preselected));
    EXPECT_EQ(RunsFitAssociation(rows, Flags(c.selected), c.association), c.fits);
  }
}

// The `want` lists follow the field order noted beside it. "No status" expects every control off,
// OK included. The warranty argument decides between the warranty form (non-zero) and the local
// form (zero), and only when forms exist.
TEST(UnitCompletionTest, ControlStatesFollowTheStatus) {
  struct Case {
    const char* why;
    std::optional<std::string> status;
    bool print_ticked, has_forms;
    int warranty;
    CompletionControls want;  // ok, imei, notes, print, list, warranty form, local form
  };
  const Case kCases[] = {
      {"no status", std::nullopt, true, true, 1, {}},
      {"U disables notes, printing and forms", "U", true, true, 1,
       {true, false, false, false, false, false, false}},
      {"S asks the replacement", "S", false, true, 1, {true, true, true, true, false, true, false}},
      {"C asks the replacement, local forms", "C", true, true, 0,
       {true, true, true, true, true, false, true}},
      {"R does not", "R", true, true, 0, {true, false, true, true, true, false, true}},
      {"P without forms", "P", false, false, 1, {true, false, true, true, false, false, false}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    const CompletionControls got =
        CompletionControlStates(c.status, c.print_ticked, c.has_forms, c.warranty);
    EXPECT_EQ(got.ok, c.want.ok);
    EXPECT_EQ(got.replacement_imei, c.want.replacement_imei);
    EXPECT_EQ(got.notes, c.want.notes);
    EXPECT_EQ(got.print_results, c.want.print_results);
    EXPECT_EQ(got.run_list, c.want.run_list);
    EXPECT_EQ(got.warranty_form, c.want.warranty_form);
    EXPECT_EQ(got.local_form, c.want.local_form);
  }
}

// Only a "P" status is checked, and only the listed (enabled) runs count. "pF" is refused because
// its passed run is disabled and so missing from the rows. A non-zero no-pass setting lifts the
// check.
TEST(UnitCompletionTest, PassNeedsAPassedListedRunUnlessTheSettingsSayNot) {
  struct Case {
    const char* why;
    const char* status;
    const char* runs;
    int no_pass_required;
    bool refused;
  };
  const Case kCases[] = {
      {"P with only a failed run", "P", "F", 0, true},
      {"P without runs", "P", "", 0, true},
      {"P whose passed run is not enabled", "P", "pF", 0, true},
      {"P with NoPassReqd", "P", "F", 1, false},
      {"P with a passed run", "P", "FP", 0, false},
      {"S needs no pass", "S", "F", 0, false},
      {"U needs no pass", "U", "", 0, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    Runs runs(c.runs);
    EXPECT_EQ(PassWithoutPassedRun(c.status, RunRows(runs.first()), c.no_pass_required),
              c.refused);
  }
}

// The settings are process-wide globals, so the test sets the pass and fail switches it depends on
// before building any case.
TEST(UnitCompletionTest, GoNogoCompletionFollowsTheLastRun) {
  cfg::PrintResultsPass = 1;
  cfg::LogResultsPass = 0;
  cfg::PrintResultsFail = 0;
  cfg::LogResultsFail = 1;
  cfg::PrintWarrantyFormFail = 1;
  struct Case {
    const char* why;
    const char* runs;
    bool print, warranty_form, log;
    const char* status;
    bool success;
  };
  // "PA" ends in an operator abort: its last run is faulty but counts neither as passed nor as
  // failed. The result therefore keeps its defaults, with no action and no success, and the status
  // stays the fail status. "No run at all" counts as a failure.
  const Case kCases[] = {
      {"passed", "FP", true, false, false, "P", true},
      {"failed", "PF", false, true, true, "C", true},
      {"aborted after a failure", "X", false, true, true, "C", true},
      {"no run at all", "", false, true, true, "C", true},
      {"aborted by the operator", "PA", false, false, false, "C", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    Runs runs(c.runs);
    const GoNogoCompletion g = GoNogoCompletionFor(LastRunOf(runs.first()));
    EXPECT_EQ(g.print_results, c.print);
    EXPECT_EQ(g.warranty_form, c.warranty_form);
    EXPECT_FALSE(g.local_form);
    EXPECT_EQ(g.log, c.log);
    EXPECT_EQ(g.status_code, c.status);
    EXPECT_EQ(g.success, c.success);
  }
  // These globals are shared with every later test in the process. These lines leave them at fixed
  // values once the cases are done.
  cfg::PrintResultsPass = 1;
  cfg::LogResultsFail = 0;
  cfg::PrintWarrantyFormFail = 0;
}

// The list holds a blank line between its two names, and only the two named files come back, each
// joined to the temporary directory. A missing list, an empty path and an empty list all give no
// forms.
TEST(UnitCompletionTest, FormListNamesFilesBesideIt) {
  ktest::TempDir dir;
  const std::string list = dir.Write("Forms", "claim.wcf\r\n\r\nlocal.wcf\r\n");
  EXPECT_EQ(LoadFormList(list),
            (std::vector<std::string>{dir.Join("claim.wcf"), dir.Join("local.wcf")}));
  EXPECT_TRUE(LoadFormList(dir.Join("missing")).empty());
  EXPECT_TRUE(LoadFormList("").empty());
  EXPECT_TRUE(LoadFormList(dir.Write("Empty", "")).empty());
}

}  // namespace
}  // namespace kestrova
