/*
 * Drives the unit details page as a tree of the unit, its job and its history visits, beside a
 * text pane that shows the current item. Tests build data with NewRun, Job and History and hand it
 * to the page through SetHistory, SetJobRecord or AutoImportJobDetails. They then select items by
 * index path and compare item labels and the pane's plain text. Printing, job import, the job-key
 * prompt and editing go through stub callbacks in services_, and message boxes are captured in
 * boxes_. Items only exist once the page is initialised and given a unit, which the fixture
 * constructor does in that order.
 */
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include "core/results/helpers.h"
#include "core/bridge/message_box.h"
#include "core/config/settings.h"
#include "gui/results/details_model.h"
#include "gui/results/details_page.h"
#include "gui/tests/unit_pages_fixture.h"

namespace kestrova {
namespace {

using testing::UnitPagesTest;

// Shared start time in seconds: visit #1 ends 725 seconds after it, and visit #2 starts 86400
// seconds (one day) later.
constexpr int64_t kMarch5 = 1709647389;  // Tue 5 Mar 2024 14:03:09 UTC

// Builds a complete run whose result list is a header followed by one handoff result, so the run
// text has a HANDOFF line.
RunRecord* NewRun(int aborted, int failed) {
  auto* run = new RunRecord;
  run->aborted = aborted;
  run->failed = failed;
  run->complete = 1;
  // The tree labels a run with a nonzero aborted as " (aborted)" even when failed is also set, and
  // one with only failed as " (fail)".
  run->enabled = 1;
  auto* header = new ResultRecord;
  header->kind = kResultHeader;
  auto* handoff = new ResultRecord;
  handoff->kind = 4;
  // With timeslot 3 this renders as "TCH062/3": channel zero-padded to three digits, then the
  // slot.
  handoff->arfcn = 62;
  handoff->timeslot = 3;
  handoff->ms_power = 5;
  handoff->rfgen_level = -850;
  handoff->failed = failed != 0 ? 1 : 0;
  header->next = handoff;
  run->results = header;
  return run;
}

// Each line break in address and problem is CRLF, which the page shows as a newline followed by a
// tab.
JobRecord Job(const std::string& imei) {
  JobRecord job;
  job.name = "Ann Smith";
  job.address = "1 High St\r\nLeeds";
  job.telephone = "0113 555";
  job.imei = imei;
  job.msn = "SN1";
  job.datecode = "0324";
  job.purchase_date = "1/2/2024";
  job.proof_of_purchase = "Receipt";
  job.problem = "No signal\r\nBattery drains";
  job.job_number = "J-77";
  job.date_received = "5/3/2024";
  // A value of 1 is shown as "Under Warranty".
  job.warranty_status = 1;
  job.warranty_ref = "W1";
  job.contract_ref = "C1";
  job.centre_code = "LDS";
  // Only the first user field is filled, so the job text ends with fields 2 to 4 empty.
  job.user_field1 = "u1";
  return job;
}

// Two visits; the first an incomplete record that the second supersedes.
DatalogList History() {
  // Entry 0 has no IMEI and a "U" status, and it is the entry SetHistory drops, which leaves two
  // visits.
  DatalogList list(3);
  list[0].status_code = "U";
  list[0].start_time = kMarch5;
  // Shown with dashes plus a two-digit suffix as "490154-20-323751-8-01".
  list[1].imei = "49015420323751801";
  list[1].status_code = "P";
  list[1].status_text = "Passed";
  list[1].start_time = kMarch5;
  list[1].end_time = kMarch5 + 725;
  // 725 seconds is 12 × 60 + 5, rendered "12 minutes 5 seconds".
  list[1].repair_seconds = 725;
  list[1].operator_name = "jo";
  list[1].notes = "Cleaned\r\nRetested";
  list[1].replacement_imei = "";
  RunRecord* first = NewRun(0, 0);
  first->next = NewRun(1, 1);
  first->next->next = NewRun(0, 2);
  // The list takes the chain through its head. Runs #1, #2 and #3 become the children of visit
  // #1's Test Results item.
  list[1].runs.reset(first);
  list[1].job = Job("490154203237518");
  // A nested section, rendered on its own line after a tab as "Sub: Dome".
  RepairSection sub{"Sub", {RepairEntry{{RepairPathElement{std::string("Dome"), {}}}, {}}}};
  RepairEntry entry;
  entry.path = {RepairPathElement{std::string("Keypad"), {}},
                RepairPathElement{std::string("Replaced"), {}},
                RepairPathElement{{}, RepairPart{"P1", "M1", "U1", "2.50", "KEY", "Keypad"}}};
  entry.children.push_back(sub);
  list[1].repair.push_back(RepairSection{"Mechanical", {entry}});
  // Status "S" shows as "Scrapped". This visit has no job, runs or repair data, which gives the
  // empty-item texts.
  list[2].status_code = "S";
  list[2].status_text = "Beyond repair";
  list[2].start_time = kMarch5 + 86400;
  return list;
}

class DetailsPageTest : public UnitPagesTest {
 protected:
  // services_ is declared before page_, so it is constructed before the page receives it.
  DetailsPageTest() : page_(services_) {
    // Records each run passed to print so tests can count prints and compare the run's address
    // with the model's.
    services_.print_run_report = [this](const RunRecord& run, int, int) { printed_.push_back(&run); };
    page_.resize(900, 500);
    page_.OnInitDialog();
    page_.SetUnit(std::string("490154-20-323751-8"));
  }
  void Select(const std::vector<int>& path) {
    QTreeWidgetItem* item = page_.FindItem(path);
    // A failed ASSERT only leaves Select, so the caller's later expectations still run and report
    // against the old selection.
    ASSERT_NE(item, nullptr);
    page_.tree()->setCurrentItem(item);
  }
  QString Text() const { return page_.text_edit()->toPlainText(); }
  QString ItemText(const std::vector<int>& path) const {
    QTreeWidgetItem* item = page_.FindItem(path);
    return item != nullptr ? item->text(0) : QString("<none>");
  }

  UnitServices services_;
  CDetailsDlg page_;
  std::vector<const RunRecord*> printed_;
};

TEST_F(DetailsPageTest, TheTreeListsTheUnitAndItsVisits) {
  EXPECT_EQ(ItemText({DETAILS_ROOT}), "IMEI: 490154-20-323751-8");
  EXPECT_EQ(ItemText({DETAILS_ROOT, DETAILS_JOB}), "Job Details");
  EXPECT_EQ(ItemText({DETAILS_ROOT, DETAILS_HISTORY}), "Unit History");
  Select({DETAILS_ROOT, DETAILS_HISTORY});
  // With no visits, the history item itself carries the placeholder.
  EXPECT_EQ(Text(), "No history data available");

  page_.SetHistory(History());
  ASSERT_EQ(page_.model().history().size(), 2u) << "the superseded visit is dropped";
  EXPECT_EQ(Text(), "") << "with visits the Unit History item shows nothing";
  EXPECT_EQ(ItemText({DETAILS_ROOT, DETAILS_HISTORY, 0}),
            QString::fromStdString("#1 (" + FormatShortDate(kMarch5, 0) + ")"));
  EXPECT_EQ(ItemText({DETAILS_ROOT, DETAILS_HISTORY, 1}),
            QString::fromStdString("#2 (" + FormatShortDate(kMarch5 + 86400, 0) + ")"));
  const std::vector<int> results = {DETAILS_ROOT, DETAILS_HISTORY, 0, DETAILS_RESULTS};
  EXPECT_EQ(ItemText(results), "Test Results");
  // The results node starts expanded, so its runs are visible without a click.
  EXPECT_TRUE(page_.FindItem(results)->isExpanded());
  EXPECT_EQ(ItemText({DETAILS_ROOT, DETAILS_HISTORY, 0, DETAILS_RESULTS, 0}), " #1 ");
  EXPECT_EQ(ItemText({DETAILS_ROOT, DETAILS_HISTORY, 0, DETAILS_RESULTS, 1}), " #2 (aborted)");
  EXPECT_EQ(ItemText({DETAILS_ROOT, DETAILS_HISTORY, 0, DETAILS_RESULTS, 2}), " #3 (fail)");
  EXPECT_EQ(ItemText({DETAILS_ROOT, DETAILS_HISTORY, 0, DETAILS_SESSION_JOB}), "Job Details");
  EXPECT_EQ(ItemText({DETAILS_ROOT, DETAILS_HISTORY, 0, DETAILS_REPAIR}), "Repair Data");

  page_.SetUnitLabel("49015420323751801");
  EXPECT_EQ(ItemText({DETAILS_ROOT}), "IMEI: 49015420323751801");
  // Clearing the unit removes every tree item and the model's history.
  page_.SetUnit(std::nullopt);
  EXPECT_EQ(page_.tree()->topLevelItemCount(), 0);
  EXPECT_TRUE(page_.model().history().empty());
}

TEST_F(DetailsPageTest, ASessionShowsItsSummaryJobAndRepairData) {
  page_.SetHistory(History());
  Select({DETAILS_ROOT, DETAILS_HISTORY, 0});
  const std::string started = FormatLongDateTime(kMarch5, 0, 0);
  const std::string ended = FormatLongDateTime(kMarch5 + 725, 0, 0);
  // Each line is a label, a tab, then the value. Multi-line notes continue on tab-indented lines,
  // and an empty replacement IMEI still gets its line.
  EXPECT_EQ(Text(), QString::fromStdString("IMEI:\t490154-20-323751-8-01\n"
                                           "Operator:\tjo\n"
                                           "Status:\tComplete (Passed)\n"
                                           "Started at:\t" + started + "\n"
                                           "Completed at:\t" + ended + "\n"
                                           "Repair time:\t12 minutes 5 seconds\n"
                                           "Notes:\tCleaned\n\tRetested\n"
                                           "Exchange Imei:\t\n"));
  Select({DETAILS_ROOT, DETAILS_HISTORY, 1});
  EXPECT_TRUE(Text().contains("Status:\tScrapped (Beyond repair)"));

  Select({DETAILS_ROOT, DETAILS_HISTORY, 0, DETAILS_REPAIR});
  EXPECT_EQ(Text(), "Mechanical: Keypad/Replaced/P1, M1, U1, 2.50, KEY, Keypad\n\tSub: Dome\n");
  Select({DETAILS_ROOT, DETAILS_HISTORY, 1, DETAILS_REPAIR});
  // A visit with no repair sections shows empty text.
  EXPECT_EQ(Text(), "");

  Select({DETAILS_ROOT, DETAILS_HISTORY, 0, DETAILS_SESSION_JOB});
  EXPECT_TRUE(Text().startsWith("Customer Name:\tAnn Smith\nCustomer address:\t1 High St\n\tLeeds\n"));
  EXPECT_TRUE(Text().contains("Problem:\tNo signal\n\tBattery drains\n"));
  EXPECT_TRUE(Text().contains("Warranty Status:\tUnder Warranty\n"));
  EXPECT_TRUE(Text().endsWith("Field #1\tu1\nField #2\t\nField #3\t\nField #4\t\n"));
  Select({DETAILS_ROOT, DETAILS_HISTORY, 1, DETAILS_SESSION_JOB});
  // A visit without a job shows the same placeholder as the unit's own Job item before import.
  EXPECT_EQ(Text(), "No details available");
}

TEST_F(DetailsPageTest, PrintIsOfferedOnlyForAHistoryRun) {
  page_.SetHistory(History());
  // The second run of the first visit is the aborted one, so its text ends with the abort line.
  const std::vector<int> run = {DETAILS_ROOT, DETAILS_HISTORY, 0, DETAILS_RESULTS, 1};
  Select(run);
  EXPECT_TRUE(page_.IsControlEnabled(IDC_DETAILS_PRINT));
  EXPECT_TRUE(Text().contains("HANDOFF\tTCH062/3"));
  EXPECT_TRUE(Text().trimmed().endsWith("Test Run Aborted"));
  page_.OnCommand(IDC_DETAILS_PRINT);
  ASSERT_EQ(printed_.size(), 1u);
  // The printed run is the model's own object, not a copy.
  EXPECT_EQ(printed_[0], page_.model().RunAt(0, 1));
  for (const std::vector<int>& other :
       {std::vector<int>{DETAILS_ROOT}, {DETAILS_ROOT, DETAILS_JOB},
        {DETAILS_ROOT, DETAILS_HISTORY, 0}, {DETAILS_ROOT, DETAILS_HISTORY, 0, DETAILS_RESULTS}}) {
    Select(other);
    EXPECT_FALSE(page_.IsControlEnabled(IDC_DETAILS_PRINT));
    // Issuing the command while Print is disabled must not reach the print callback, which the
    // count after the loop checks.
    page_.OnCommand(IDC_DETAILS_PRINT);
  }
  EXPECT_EQ(printed_.size(), 1u);
}

// ux-2: a click on Print printed the run twice (and Edit Details opened
// its dialog twice): each button's click reached its command two ways.
TEST_F(DetailsPageTest, UX2_OneClickOnPrintPrintsOnce) {
  page_.SetHistory(History());
  Select({DETAILS_ROOT, DETAILS_HISTORY, 0, DETAILS_RESULTS, 1});
  // The page must be visible for the simulated click to be delivered to the button.
  page_.show();
  auto* print = page_.GetDlgItemAs<QPushButton>(IDC_DETAILS_PRINT);
  ASSERT_NE(print, nullptr);
  QTest::mouseClick(print, Qt::LeftButton);
  // A single click must reach the print command exactly once.
  EXPECT_EQ(printed_.size(), 1u);
}

TEST_F(DetailsPageTest, ImportsTheJobByImeiOrByTheOperatorsKey) {
  std::vector<std::string> imported;
  std::string job_imei;
  bool found_by_imei = false;
  // Records every attempt as kind|key|value. A by-IMEI lookup fails unless the case allows it, and
  // the key "wrong" always fails. Any other lookup returns a job for job_imei.
  services_.import_job = [&](int kind, const std::string& key, const std::string& value,
                             JobRecord* job) {
    imported.push_back(std::to_string(kind) + "|" + key + "|" + value);
    if (kind == kJobKeyImei && !found_by_imei) return false;
    if (value == "wrong") return false;
    *job = Job(job_imei);
    return true;
  };
  std::vector<std::string> keys;
  // Hands out queued keys one per prompt, always as kind 2 with key "JOBNO". An empty queue stands
  // for the operator cancelling.
  services_.ask_job_key = [&](int* kind, std::string* key, std::string* value) {
    if (keys.empty()) return false;
    *kind = 2;
    *key = "JOBNO";
    *value = keys.front();
    keys.erase(keys.begin());
    return true;
  };
  // Enables the job source for every case. With DbJob 0 nothing is imported and Edit Details stays
  // disabled, as the next test shows.
  cfg::DbJob = 1;
  cfg::UseField = 1;
  struct Case {
    const char* why;
    int use_imei;
    bool typed_in;
    bool by_imei;
    std::vector<std::string> keys;
    std::string job_imei;
    std::vector<std::string> want_imports;
    bool job;
    bool warning;
  };
  const std::string unit = "490154203237518";
  // The third case's job IMEI differs from the unit only in its final digit and gives no warning.
  // The fourth's is another unit and raises the warning.
  const Case kCases[] = {
      {"by IMEI", 1, false, true, {}, unit, {"1||" + unit}, true, false},
      {"typed in, by IMEI", 0, true, true, {}, unit, {"1||" + unit}, true, false},
      {"by key after a wrong one, check digit differs", 0, false, false, {"wrong", "J-77"},
       "490154203237519", {"2|JOBNO|wrong", "2|JOBNO|J-77"}, true, false},
      {"IMEI import fails, key gives another unit", 1, false, false, {"J-78"},
       "356938035643809", {"1||" + unit, "2|JOBNO|J-78"}, true, true},
      {"operator cancels", 0, false, false, {}, unit, {}, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // Setting the unit again drops the previous case's job, so each case starts from "No details
    // available".
    page_.SetUnit(std::string("490154-20-323751-8"));
    boxes_.Clear();
    imported.clear();
    cfg::UseImei = c.use_imei;
    found_by_imei = c.by_imei;
    keys = c.keys;
    job_imei = c.job_imei;
    Select({DETAILS_ROOT, DETAILS_JOB});
    EXPECT_EQ(Text(), "No details available");
    // The IMEI lookup is tried when UseImei is set or the IMEI was typed in. If it is not tried or
    // it fails, the operator is prompted for keys until one imports or the prompt is cancelled.
    page_.AutoImportJobDetails(unit, c.typed_in);
    EXPECT_EQ(imported, c.want_imports);
    EXPECT_EQ(page_.model().job().has_value(), c.job);
    EXPECT_TRUE(page_.IsControlEnabled(IDC_EDIT_DETAILS));
    if (c.job) {
      EXPECT_TRUE(Text().startsWith("Customer Name:\tAnn Smith\n")) << "refreshed";
    }
    if (c.warning) {
      ASSERT_EQ(boxes_.count(), 1u);
      EXPECT_EQ(boxes_.last().text, "Warning - Current IMEI differs from job details");
      EXPECT_EQ(boxes_.last().caption, "Kestrova");
      EXPECT_EQ(boxes_.last().flags, kMbIconExclamation);
    } else {
      EXPECT_EQ(boxes_.count(), 0u);
    }
  }
}

TEST_F(DetailsPageTest, NoJobSourceNoImportAndNoEditing) {
  cfg::DbJob = 0;
  int imports = 0;
  services_.import_job = [&](int, const std::string&, const std::string&, JobRecord*) {
    ++imports;
    return true;
  };
  page_.AutoImportJobDetails("490154203237518", true);
  EXPECT_EQ(imports, 0);
  EXPECT_FALSE(page_.IsControlEnabled(IDC_EDIT_DETAILS));
}

TEST_F(DetailsPageTest, EditDetailsRefreshesTheText) {
  cfg::DbJob = 1;
  // Import must succeed first, because the edit stub dereferences the job without checking it.
  services_.import_job = [](int, const std::string&, const std::string&, JobRecord* job) {
    *job = Job("490154203237518");
    return true;
  };
  services_.edit_job = [](std::optional<JobRecord>& job) {
    job->name = "Bob Jones";
    return true;
  };
  page_.AutoImportJobDetails("490154203237518", false);
  Select({DETAILS_ROOT, DETAILS_JOB});
  // Editing while the Job item is current re-renders the pane with the changed name.
  page_.OnCommand(IDC_EDIT_DETAILS);
  EXPECT_TRUE(Text().startsWith("Customer Name:\tBob Jones\n"));
}

TEST_F(DetailsPageTest, ATakenOverVisitBringsItsJob) {
  Select({DETAILS_ROOT, DETAILS_JOB});
  EXPECT_EQ(Text(), "No details available");
  page_.SetJobRecord(Job("490154203237518"));
  // Setting the job while its item is current refreshes the pane immediately.
  EXPECT_TRUE(Text().startsWith("Customer Name:\tAnn Smith\n"));
  page_.SetUnit(std::string("356938-03-564380-9"));
  EXPECT_FALSE(page_.model().job().has_value()) << "a new unit starts without a job";
}

}  // namespace
}  // namespace kestrova
