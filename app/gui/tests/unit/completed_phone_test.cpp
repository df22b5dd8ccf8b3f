// Completing a unit, offscreen: the Completed Phone dialog's refusals and
// questions in their order, its control states per status, the forms'
// preselection of runs, and the Go/NoGo completion, over recording
// services in place of the claim-form engine, reports and logging.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QListWidget>
#include <filesystem>

#include "repair/tests/test_runs.h"
#include "gui/unit/completed_phone_dlg.h"
#include "core/config/config_dirs.h"
#include "core/config/settings.h"
#include "repair/completion_claim_forms.h"
#include "ktest/temp_dir.h"
#include "gui/tests/unit_pages_fixture.h"

namespace kestrova {
namespace {

using testing::Runs;

// Every completion service is replaced by a recorder that appends a short string to calls_, so
// each test compares the exact order of validations, prints, reports and logs.
class CompletionTest : public testing::UnitPagesTest {
 protected:
  CompletionTest() {
    saved_configdir_ = cfg::Configdir;
    std::filesystem::create_directories(config_.Join("English/Standard"));
    // Each line is a code and a description; the tests choose statuses by these five codes.
    config_.Write("English/Standard/Status.Ref",
                  "P,Repaired/Passed\nS,Scrapped\nU,Unfinished\nC,Failed (No Repair)\nR,Refurbished\n");
    cfg::Configdir = config_.path();
    ResetConfigDirWarnings();
    // LogODBC is switched on so that completions log, and NoPassReqd 0 means a pass status needs a
    // passed run.
    cfg::LogODBC = 1;
    cfg::NoPassReqd = 0;
    // Both form services always succeed and record only the form's file name, for example
    // "validate claim.wcf".
    services_.validate_claim_form = [this](const std::string& form, const DatalogRecord&) {
      calls_.push_back("validate " + std::filesystem::path(form).filename().string());
      return true;
    };
    services_.print_claim_form = [this](const std::string& form, const DatalogRecord&) {
      calls_.push_back("form " + std::filesystem::path(form).filename().string());
      return true;
    };
    // Every form answers with association_, which is kAssocFaulty unless a test changes it.
    services_.claim_form_association = [this](const std::string&) { return association_; };
    // This numbers the reported run by its 1-based position, walking next from the first run; in
    // "pFP" the last run prints as "report 3". The run must be one of runs_, or the walk never
    // meets it.
    services_.print_run_report = [this](const RunRecord& run, bool, bool) {
      int n = 1;
      for (const RunRecord* r = runs_->first(); r != &run; r = r->next) ++n;
      calls_.push_back("report " + std::to_string(n));
      return true;
    };
    // The record reads "log <status> <notes>|<new IMEI>", so "log P |" means no notes and no
    // replacement IMEI.
    services_.log_unit_data = [this](const DatalogRecord& unit) {
      calls_.push_back("log " + unit.status_code + " " + unit.notes + "|" +
                       unit.replacement_imei);
    };
  }
  // The completion tests change PrintResultsPass, and the destructor sets it back to 1.
  ~CompletionTest() override {
    cfg::Configdir = saved_configdir_;
    cfg::LogODBC = 0;
    cfg::NoPassReqd = 0;
    cfg::PrintResultsPass = 1;
  }
  // runs_ owns the runs while in_.runs only points at the first, so a new call replaces both
  // together.
  void UseRuns(const std::string& kinds) {
    runs_ = std::make_unique<Runs>(kinds);
    in_.runs = runs_->first();
  }
  // This writes a Forms list naming the single form claim.wcf.
  void UseForms() { in_.forms_list_path = config_.Write("Forms", "claim.wcf\r\n"); }
  // Sets the combo to the position of code among the dialog's own status codes; an unknown code
  // leaves the selection as it was.
  static void SelectStatus(kui::Dialog& d, const char* code) {
    auto* combo = d.GetDlgItemAs<QComboBox>(IDC_COMPLETE_STATUS);
    const auto& codes = static_cast<CCompletedPhoneDlg&>(d).status_codes();
    for (size_t i = 0; i < codes.size(); ++i) {
      if (codes[i] == code) combo->setCurrentIndex(static_cast<int>(i));
    }
  }
  // The script is registered before the dialog is built so that it runs once DoModal shows the
  // dialog; each call builds a new dialog from the current in_ and services_.
  int Run(const kui::ScriptedUi::DialogScript& script) {
    ui_.DriveDialog(script);
    CCompletedPhoneDlg dlg(in_, services_);
    return dlg.DoModal();
  }

  ktest::TempDir config_;
  std::string saved_configdir_;
  CompletionInputs in_;
  CompletionServices services_;
  std::unique_ptr<Runs> runs_;
  int association_ = kAssocFaulty;
  std::vector<std::string> calls_;
};

// With only a failed run, OK on status P is refused with a box and the dialog stays open; when the
// script ends with it still open, DoModal returns IDCANCEL.
TEST_F(CompletionTest, OkRefusesAPassWithoutAPassedRunUnlessNoneIsNeeded) {
  for (int no_pass : {0, 1}) {
    SCOPED_TRACE(no_pass);
    cfg::NoPassReqd = no_pass;
    calls_.clear();
    boxes_.Clear();
    UseRuns("F");
    bool open = false;
    const int result = Run([&](kui::Dialog& d) {
      SelectStatus(d, "P");
      d.OnCommand(kui::IDOK);
      open = d.IsRunning();
    });
    EXPECT_EQ(open, no_pass == 0);
    EXPECT_EQ(result, no_pass == 0 ? kui::IDCANCEL : kui::IDOK);
    if (no_pass == 0) {
      ASSERT_EQ(boxes_.count(), 1u);
      EXPECT_EQ(boxes_.last().text,
                "You cannot complete the unit with the selected status as it has not Passed a "
                "complete test run.");
      EXPECT_TRUE(calls_.empty());
    } else {
      // When no pass is needed, the unit completes and the only service called is the log.
      EXPECT_EQ(calls_, std::vector<std::string>{"log P |"});
    }
  }
}

TEST_F(CompletionTest, ControlsFollowTheStatus) {
  UseRuns("P");
  UseForms();
  struct Case {
    const char* code;
    bool new_imei, notes, print_results, warranty_form;
  };
  // U disables all four controls, S and C enable them all, and R and P enable all but the new-IMEI
  // field.
  const Case kCases[] = {{"U", false, false, false, false},
                         {"S", true, true, true, true},
                         {"C", true, true, true, true},
                         {"R", false, true, true, true},
                         {"P", false, true, true, true}};
  // All five statuses are selected in one dialog, so each change must turn controls both on and
  // off.
  Run([&](kui::Dialog& d) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(c.code);
      SelectStatus(d, c.code);
      EXPECT_EQ(d.IsControlEnabled(IDC_COMPLETE_NEW_IMEI), c.new_imei);
      EXPECT_EQ(d.IsControlEnabled(IDC_COMPLETE_NOTES), c.notes);
      EXPECT_EQ(d.IsControlEnabled(IDC_COMPLETE_PRINT_RESULTS), c.print_results);
      EXPECT_EQ(d.IsControlEnabled(IDC_COMPLETE_WARRANTY_FORM), c.warranty_form);
      EXPECT_FALSE(d.IsControlEnabled(IDC_COMPLETE_LOCAL_FORM)) << "warranty mode";
    }
  });
}

// Notes and a new IMEI typed before choosing U are not logged, and nothing is printed even with
// forms and a passed run.
TEST_F(CompletionTest, UnfinishedLogsWithoutPrintingOrNotes) {
  UseRuns("FP");
  UseForms();
  const int result = Run([&](kui::Dialog& d) {
    d.SetDlgItemText(IDC_COMPLETE_NOTES, "kept back");
    d.SetDlgItemText(IDC_COMPLETE_NEW_IMEI, "123");
    SelectStatus(d, "U");
    d.OnCommand(kui::IDOK);
  });
  EXPECT_EQ(result, kui::IDOK);
  EXPECT_EQ(calls_, std::vector<std::string>{"log U |"});
}

TEST_F(CompletionTest, AFaultyFormPreselectsTheFailedRunAndAsksWhenItIsNotPrinted) {
  UseRuns("pFP");
  UseForms();
  QStringList lines;
  std::vector<bool> preselected;
  bool ticked = false, open_after_no = false;
  // Answers are used in order: No to the first question, then Yes to the second.
  boxes_.Answer({kIdNo, kIdYes});
  const int result = Run([&](kui::Dialog& d) {
    auto& dlg = static_cast<CCompletedPhoneDlg&>(d);
    QListWidget* list = dlg.run_list();
    for (int i = 0; i < list->count(); ++i) {
      lines << list->item(i)->text();
      preselected.push_back(list->item(i)->isSelected());
    }
    ticked = d.IsDlgButtonChecked(IDC_COMPLETE_PRINT_RESULTS) != 0;
    EXPECT_TRUE(d.IsDlgButtonChecked(IDC_COMPLETE_WARRANTY_FORM));
    list->item(0)->setSelected(false);
    // Moving the selection from the preselected failed run to the last run is what makes OK ask
    // about the chosen results.
    list->item(1)->setSelected(true);
    SelectStatus(d, "S");
    d.SetDlgItemText(IDC_COMPLETE_NOTES, "back cover");
    d.SetDlgItemText(IDC_COMPLETE_NEW_IMEI, "490154203237526");
    // Answering No keeps the dialog open; only the form's validation has been called so far.
    d.OnCommand(kui::IDOK);  // 27450: No
    open_after_no = d.IsRunning();
    d.OnCommand(kui::IDOK);  // 27450: Yes
  });
  EXPECT_EQ(lines, (QStringList{"#2(fail)", "#3"}));
  EXPECT_EQ(preselected, (std::vector<bool>{true, false}));
  EXPECT_TRUE(ticked);
  EXPECT_TRUE(open_after_no);
  EXPECT_EQ(result, kui::IDOK);
  ASSERT_EQ(boxes_.count(), 2u);
  EXPECT_EQ(boxes_.boxes()[0].text.rfind("The set of results you have selected", 0), 0u);
  // The form is validated on each press of OK, then printed, then the selected run (the third) is
  // reported, and logging comes last.
  EXPECT_EQ(calls_, (std::vector<std::string>{"validate claim.wcf", "validate claim.wcf",
                                              "form claim.wcf", "report 3",
                                              "log S back cover|490154203237526"}));
}

TEST_F(CompletionTest, PrintingNoSelectedResultsAsksFirst) {
  UseRuns("P");
  // With one run and no Forms list nothing is preselected, so ticking Print Results leaves no
  // results to print.
  boxes_.Answer({kIdNo});
  bool open = false;
  Run([&](kui::Dialog& d) {
    d.CheckDlgButton(IDC_COMPLETE_PRINT_RESULTS, 1);
    SelectStatus(d, "P");
    d.OnCommand(kui::IDOK);
    open = d.IsRunning();
  });
  EXPECT_TRUE(open);
  ASSERT_EQ(boxes_.count(), 1u);
  EXPECT_EQ(boxes_.last().text.rfind("You have asked for test results to be printed", 0), 0u);
  EXPECT_TRUE(calls_.empty());
}

TEST_F(CompletionTest, WithoutFormsBothClaimBoxesStayOff) {
  UseRuns("P");
  for (const char* forms : {"", "empty"}) {
    SCOPED_TRACE(forms);
    // "" stands for no list path at all, and "empty" for a Forms file with no entries.
    in_.forms_list_path = *forms ? config_.Write("Forms", "") : std::string();
    Run([&](kui::Dialog& d) {
      for (const char* code : {"P", "S"}) {
        SelectStatus(d, code);
        EXPECT_FALSE(d.IsControlEnabled(IDC_COMPLETE_WARRANTY_FORM));
        EXPECT_FALSE(d.IsControlEnabled(IDC_COMPLETE_LOCAL_FORM));
        EXPECT_FALSE(d.IsDlgButtonChecked(IDC_COMPLETE_WARRANTY_FORM));
      }
    });
  }
  // Without a claim-form engine a listed form is no form file either.
  UseForms();
  // With no validation service, even a listed form cannot count, so the warranty box stays
  // disabled.
  services_.validate_claim_form = nullptr;
  Run([&](kui::Dialog& d) { EXPECT_FALSE(d.IsControlEnabled(IDC_COMPLETE_WARRANTY_FORM)); });
}

// Issue 34: the forms of a Forms list reach the claim-form engine. A form
// that goes with faulty runs preselects the failed run, and OK checks it and
// writes its text.
TEST_F(CompletionTest, Issue34_AListedFormIsCheckedAssociatedAndWritten) {
  // The real claim-form engine replaces the recording form services, so calls_ records only
  // reports and logs.
  UseClaimFormEngine(&services_);
  const std::string out = config_.Join("claim.txt");
  // The template is associated with faulty runs, writes to out and puts the unit's IMEI in place
  // of #IMEI#, as the file check below expects.
  config_.Write("claim.wcf", "<head><title name=\"Claim\"><associated script=faulty></head>"
                             "<body><file name=\"" + out + "\" width=40>Unit #IMEI#</body>");
  UseForms();
  UseRuns("pFP");
  in_.imei = "490154203237518";
  std::vector<bool> preselected;
  const int result = Run([&](kui::Dialog& d) {
    QListWidget* list = static_cast<CCompletedPhoneDlg&>(d).run_list();
    for (int i = 0; i < list->count(); ++i) preselected.push_back(list->item(i)->isSelected());
    SelectStatus(d, "S");
    d.OnCommand(kui::IDOK);
  });
  EXPECT_EQ(preselected, (std::vector<bool>{true, false}));
  EXPECT_EQ(result, kui::IDOK);
  EXPECT_EQ(boxes_.count(), 0u) << boxes_.last().text;
  EXPECT_NE(ktest::ReadFile(out).find("Unit 490154203237518"), std::string::npos);
  // The failed run, second in "pFP", was preselected and so is the one reported.
  EXPECT_EQ(calls_, (std::vector<std::string>{"report 2", "log S |"}));
}

// A listed form whose check fails keeps the dialog open: nothing is
// written, printed or logged, and the check's own message is shown.
TEST_F(CompletionTest, Issue34_AFormThatFailsItsCheckStopsOk) {
  UseClaimFormEngine(&services_);
  struct Case {
    const char* why;
    const char* form;  // nullptr: the listed file is missing
    const char* message;
  };
  const Case kCases[] = {
      {"unknown field", "<body>%NOSUCH%</body>", "%NOSUCH%"},
      {"item without a definition", "<body><item name=\"Ref\"></body>", "Ref"},
      {"syntax error", "<body>\n<x>", "syntax error - line 2"},
      {"missing template", nullptr, "Failed to open"},
  };
  UseRuns("P");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    calls_.clear();
    boxes_.Clear();
    // The template is removed each time so an earlier case's file cannot satisfy the
    // missing-template case.
    std::filesystem::remove(config_.Join("claim.wcf"));
    if (c.form != nullptr) config_.Write("claim.wcf", c.form);
    UseForms();
    bool open = false;
    const int result = Run([&](kui::Dialog& d) {
      // A listed form makes the warranty-form box start ticked.
      EXPECT_TRUE(d.IsDlgButtonChecked(IDC_COMPLETE_WARRANTY_FORM));
      SelectStatus(d, "P");
      d.OnCommand(kui::IDOK);
      open = d.IsRunning();
    });
    EXPECT_TRUE(open);
    EXPECT_EQ(result, kui::IDCANCEL);
    ASSERT_GE(boxes_.count(), 1u);
    // Only the first box is searched for the check's message.
    EXPECT_NE(boxes_.boxes()[0].text.find(c.message), std::string::npos) << boxes_.boxes()[0].text;
    EXPECT_TRUE(calls_.empty());
  }
}

TEST_F(CompletionTest, GoNogoCompletionByTheLastRun) {
  cfg::PrintResultsPass = 1;
  cfg::LogResultsPass = 1;
  cfg::LogResultsFail = 1;
  struct Case {
    const char* why;
    const char* runs;
    bool success;
    std::vector<std::string> calls;
  };
  const Case kCases[] = {
      {"passed: every enabled run printed and logged", "pFP", true,
       {"report 2", "report 3", "log P |"}},
      {"failed: logged with the fail status", "PF", true, {"log C |"}},
      {"aborted by the operator: nothing", "PA", false, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    calls_.clear();
    UseRuns(c.runs);
    // One repair section is put in so that its release by the completion can be checked.
    in_.repair = {RepairSection{}};
    EXPECT_EQ(CompleteWithoutDialog(in_, services_), c.success);
    EXPECT_EQ(calls_, c.calls);
    EXPECT_TRUE(in_.repair.empty()) << "the completion frees the repair data";
  }
  cfg::LogResultsPass = 0;
  cfg::LogResultsFail = 0;
}

// ux-4: with the settings asking for a claim form after a passed run, a
// unit whose Forms list named no form (the list emptied, or no code set)
// was completed without a form and without a word. The operator is told;
// the unit is still completed and logged.
TEST_F(CompletionTest, UX4_AGoNogoUnitThatGetsNoClaimFormAskedForIsToldSo) {
  cfg::PrintResultsPass = 0;
  cfg::LogResultsPass = 1;
  struct Case {
    const char* why;
    int warranty_mode;
    int warranty_form, local_form;  // the pass settings
    const char* forms;              // the Forms list; none: no code set
    std::vector<std::string> calls;
    bool told;
  };
  // The operator is told only when the current mode's own form is asked for on a pass and the
  // Forms list is empty or missing; a listed form or a form asked only for the other mode brings
  // no box.
  const Case kCases[] = {
      {"a warranty form, the list empty", 1, 1, 0, "", {"log P |"}, true},
      {"a warranty form, no code set", 1, 1, 0, nullptr, {"log P |"}, true},
      {"a local form, the list empty", 0, 0, 1, "", {"log P |"}, true},
      {"a warranty form, listed", 1, 1, 0, "claim.wcf\r\n",
       {"validate claim.wcf", "form claim.wcf", "log P |"}, false},
      {"only the other mode's form asked", 1, 0, 1, "", {"log P |"}, false},
      {"no form asked", 0, 0, 0, nullptr, {"log P |"}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    calls_.clear();
    boxes_.Clear();
    cfg::PrintWarrantyFormPass = c.warranty_form;
    cfg::PrintLocalFormPass = c.local_form;
    UseRuns("P");
    in_.warranty_mode = c.warranty_mode;
    // An empty path stands for a unit with no code set.
    in_.forms_list_path = c.forms != nullptr ? config_.Write("Forms", c.forms) : "";
    association_ = kAssocNone;
    EXPECT_TRUE(CompleteWithoutDialog(in_, services_));
    EXPECT_EQ(calls_, c.calls);
    EXPECT_EQ(boxes_.count(), c.told ? 1u : 0u);
    if (c.told && boxes_.count() == 1) {
      EXPECT_EQ(boxes_.last().text,
                "No claim form is configured for this unit's repair codes, so none has been "
                "printed.");
      EXPECT_EQ(boxes_.last().caption, "Kestrova");
      EXPECT_EQ(boxes_.last().flags, kMbOk | kMbIconExclamation);
    }
  }
  // These pass settings are global, so they are cleared for the tests that follow.
  cfg::PrintWarrantyFormPass = cfg::PrintLocalFormPass = 0;
  cfg::LogResultsPass = 0;
}

TEST_F(CompletionTest, TheRecordTakesTheVisitsTimesAndHandsTheRunsBack) {
  UseRuns("P");
  in_.imei = "490154203237518";
  in_.unit_start = 1000;
  in_.stretch_start = 1500;
  in_.earlier_seconds = 30;
  in_.now = [] { return int64_t{1600}; };
  DatalogRecord unit = BuildDatalogRecord(in_, "P", "Repaired/Passed", "n", "");
  EXPECT_EQ(unit.start_time, 1000);
  EXPECT_EQ(unit.end_time, 1600);
  // repair_seconds is the earlier 30 plus now minus the stretch start: 30 + (1600 - 1500) = 130.
  EXPECT_EQ(unit.repair_seconds, 130);
  EXPECT_EQ(unit.runs.get(), runs_->first());
  EXPECT_EQ(unit.warranty_codes, 1);
  // Releasing the record hands the runs back, so unit.runs becomes null while the store's runs
  // stay intact.
  ReleaseDatalogRecord(unit, in_);
  EXPECT_EQ(unit.runs, nullptr) << "the store keeps its runs";
  EXPECT_EQ(runs_->first()->passed, 1);
}

}  // namespace
}  // namespace kestrova
