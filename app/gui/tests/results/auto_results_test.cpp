/*
 * Tests how the automatic results view follows a run store as runs start, gain results, end, are
 * inhibited, discarded or joined by history runs. The headless AutoResultsModel is driven by On...
 * calls and checked for row text and icon, shown text and which buttons are enabled.
 * CTestResultsDlg is driven through a ResultsObserver that forwards the store's notifications, and
 * checked for its list, text, print and hints services, menu, clipboard and keys. A PageText check
 * confirms that set and appended lines keep the layout's tab stops.
 */
#include <QPushButton>
#include <QTest>
#include <QClipboard>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

#include "gui/results/auto_results_model.h"
#include "gui/results/auto_results_page.h"
#include "gui/results/page_text.h"
#include "core/bridge/message_box.h"
#include "core/config/settings.h"
#include "gui/tests/unit_pages_fixture.h"

namespace kestrova {
namespace {

using testing::UnitPagesTest;

// A measurement on TCH 62, timeslot 3, power level 5, generator -85.0 dBm.
ResultRecord Measured(int kind, int failed = 0) {
  ResultRecord r;
  r.kind = kind;
  r.arfcn = 62;
  r.timeslot = 3;
  r.ms_power = 5;
  r.timing_advance = 5;
  // The level is held in tenths of a dBm, so -850 prints as "GEN -85.0". Channel 62 and timeslot 3
  // print as "TCH062/3", and ms_power 5 as "PL05".
  r.rfgen_level = -850;
  r.failed = failed;
  return r;
}

// Fills runs the way the run thread does.
class Runs {
 public:
  // Holds the store by reference, so the store must be declared before a Runs member, as both
  // fixtures do.
  explicit Runs(TestRunList& store) : store_(store) {}
  void Start() { store_.StartRun("/scripts/gsm900.seq", RunIdentity{}); }
  // Each result is both appended and counted, and any non-zero failed flag counts as a failure.
  void Add(int kind, int failed = 0) {
    store_.AddResult(Measured(kind, failed));
    store_.CountResult(failed != 0);
  }
  // A whole run: header, the results, summary, end with `step_result`.
  void Whole(std::initializer_list<int> failed_flags, StepResult step_result = kStepGoOn) {
    Start();
    store_.RecordHeader();
    // Every result of a whole run is of kind 4, with its own failed flag.
    for (int failed : failed_flags) Add(4, failed);
    store_.RecordSummary();
    store_.EndRun(step_result, 0);
  }

 private:
  TestRunList& store_;
};

// The screen text of a run, as the page must show it.
std::string ExpectedText(const RunRecord& run, const ResultColumns& layout) {
  std::string text, line;
  for (const ResultRecord* r = run.results; r != nullptr; r = r->next) {
    // Only lines for which FormatResultLine returns 1 are shown. The aborted note is appended
    // after them, as the page must do.
    if (FormatResultLine(run, *r, &line, false, layout) == 1) text += line;
  }
  if (run.aborted != 0) FormatAbortedNote(&text, false, layout);
  return text;
}

// The headless half: rows, shown text and buttons from the store.
class AutoResultsModelTest : public UnitPagesTest {
 protected:
  // The model is built on store_ and layout_, which are declared before it. The layout is filled
  // in at 80 columns before Initialise. UseRepair is 1 so Hints can be enabled.
  AutoResultsModelTest() : model_(store_, layout_), runs_(store_) {
    InitResultColumnsForText(80, &layout_, false);
    cfg::UseRepair = 1;
    model_.Initialise();
  }
  // Forwarded as the window's request handlers do.
  void StartRun() {
    runs_.Start();
    model_.OnRunStarted(store_.last_run_index());
  }
  void EndRun(StepResult step_result) {
    store_.RecordSummary();
    store_.EndRun(step_result, 0);
    model_.OnRunEnded(store_.last_run_index());
  }
  void AddResult(int kind, int failed = 0) {
    runs_.Add(kind, failed);
    model_.OnResultAdded(store_.last_run(), store_.last_result());
  }

  TestRunList store_;
  ResultColumns layout_;
  AutoResultsModel model_;
  Runs runs_;
};

TEST_F(AutoResultsModelTest, RowsFollowTheRunFlags) {
  struct Case {
    const char* why;
    int aborted, failed, enabled;
    RunRow want;
  };
  // Index 2 is shown as "#3". The aborted label wins over "(fail)". An aborted run with failures
  // gets its own icon, and a disabled run always shows the inhibited icon, whatever its other
  // flags.
  const Case kCases[] = {
      {"passed", 0, 0, 1, {"#3", kIconPassed}},
      {"failed", 0, 2, 1, {"#3(fail)", kIconFailed}},
      {"aborted", 1, 0, 1, {"#3(aborted)", kIconAborted}},
      {"aborted with failures", 1, 1, 1, {"#3(aborted)", kIconAbortedWithFailures}},
      {"aborted with failures, inhibited", 1, 1, 0, {"#3(aborted)", kIconInhibited}},
      {"passed, inhibited", 0, 0, 0, {"#3", kIconInhibited}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    RunRecord run;
    run.aborted = c.aborted;
    run.failed = c.failed;
    run.enabled = c.enabled;
    EXPECT_EQ(StatusRow(2, run), c.want);
  }
  EXPECT_EQ(InProgressRow(0), (RunRow{"#1(in progress)", kIconInProgress}));
}

TEST_F(AutoResultsModelTest, InhibitAndEnableRewriteTheRow) {
  runs_.Whole({0});
  runs_.Whole({0});
  // kStepFailedStopped ends the third run as aborted, with its failure kept. That is why
  // re-enabling restores the "aborted with failures" icon.
  runs_.Whole({1}, kStepFailedStopped);
  model_.OnRunsInserted(3);
  model_.SetRunEnabled(2, 0);
  EXPECT_EQ(model_.rows()[2], (RunRow{"#3(aborted)", kIconInhibited}));
  EXPECT_EQ(store_.IsRunEnabled(2), 0);
  model_.SetRunEnabled(2, 1);
  EXPECT_EQ(model_.rows()[2], (RunRow{"#3(aborted)", kIconAbortedWithFailures}));
}

TEST_F(AutoResultsModelTest, ARunGrowsAsItsResultsArrive) {
  StartRun();
  EXPECT_EQ(model_.rows()[0], (RunRow{"#1(in progress)", kIconInProgress}));
  EXPECT_FALSE(model_.print_enabled());
  // The header result is announced like any other result, just as the run thread's order produces
  // it.
  store_.RecordHeader();
  model_.OnResultAdded(store_.last_run(), store_.last_result());
  AddResult(4);
  AddResult(5, 1);
  EXPECT_EQ(model_.text(), ExpectedText(*store_.last_run(), layout_));
  EXPECT_NE(model_.text().find("HANDOFF\tTCH062/3\tPL05\tGEN -85.0 \tPass"), std::string::npos);
  // The same result announced twice is shown once.
  const std::string before = model_.text();
  // Announcing the last result again must not append a second copy of its line.
  model_.OnResultAdded(store_.last_run(), store_.last_result());
  EXPECT_EQ(model_.text(), before);
  EndRun(kStepGoOn);
  EXPECT_EQ(model_.rows()[0], (RunRow{"#1(fail)", kIconFailed}));
  EXPECT_TRUE(model_.print_enabled());
  EXPECT_TRUE(model_.hints_enabled());
}

// Run 0 is shown while run 1 is in progress. A result for run 1 must leave both the shown text and
// the rows unchanged.
TEST_F(AutoResultsModelTest, AResultOfAnotherRunChangesNothing) {
  runs_.Whole({0, 1});
  StartRun();
  model_.ShowRun(0);
  const std::string shown = model_.text();
  const std::vector<RunRow> rows = model_.rows();
  AddResult(4);
  EXPECT_EQ(model_.text(), shown);
  EXPECT_EQ(model_.rows(), rows);
}

TEST_F(AutoResultsModelTest, AnAbortedRunGetsItsNoteAndKeepsItWhenShownAgain) {
  StartRun();
  AddResult(4);
  EndRun(kStepAbort);
  std::string note;
  FormatAbortedNote(&note, false, layout_);
  ASSERT_GE(model_.text().size(), note.size());
  // The note must end the shown text, and it must come back when the run is shown again after
  // ShowRun(-1) has blanked the page.
  EXPECT_EQ(model_.text().substr(model_.text().size() - note.size()), note);
  EXPECT_EQ(model_.rows()[0], (RunRow{"#1(aborted)", kIconAborted}));
  const std::string first = model_.text();
  model_.ShowRun(-1);
  EXPECT_EQ(model_.text(), "");
  model_.ShowRun(0);
  EXPECT_EQ(model_.text(), ExpectedText(*store_.GetRun(0), layout_));
  EXPECT_NE(model_.text().find("Test Run Aborted"), std::string::npos);
}

// Hints need UseRepair, a complete run with a failure and no history fetch in progress. Print only
// needs a complete run.
TEST_F(AutoResultsModelTest, HintsNeedRepairAFailedCompleteRunAndNoHistoryFetch) {
  runs_.Whole({0});     // run 0 passed
  runs_.Whole({1, 0});  // run 1 with a failure
  model_.OnRunsInserted(2);
  struct Case {
    const char* why;
    int use_repair;
    bool history_busy;
    int row;
    bool hints;
  };
  const Case kCases[] = {
      {"failed run", 1, false, 1, true},
      {"passed run", 1, false, 0, false},
      {"repair off", 0, false, 1, false},
      {"history being fetched", 1, true, 1, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    cfg::UseRepair = c.use_repair;
    model_.SetHistoryBusy(c.history_busy);
    model_.ShowRun(c.row);
    EXPECT_EQ(model_.hints_enabled(), c.hints);
    EXPECT_TRUE(model_.print_enabled());
  }
  model_.SetHistoryBusy(false);
  cfg::UseRepair = 1;
  StartRun();  // in progress: no print, no hints
  model_.ShowRun(2);
  EXPECT_FALSE(model_.print_enabled());
  EXPECT_FALSE(model_.hints_enabled());
}

// The notes button follows whether NotesCommand is empty, and the setting is only re-read by
// UpdateButtons.
TEST_F(AutoResultsModelTest, NotesFollowTheNotesCommand) {
  cfg::NotesCommand = "";
  model_.UpdateButtons();
  EXPECT_FALSE(model_.notes_enabled());
  cfg::NotesCommand = "notes %i";
  model_.UpdateButtons();
  EXPECT_TRUE(model_.notes_enabled());
}

TEST_F(AutoResultsModelTest, HistoryRunsGoInFrontOfTheRunInProgress) {
  StartRun();
  AddResult(4);
  auto* first = new RunRecord;
  first->enabled = 1;
  auto* second = new RunRecord;
  second->enabled = 1;
  second->failed = 1;
  first->next = second;
  // The two history runs go in front of the run in progress, which moves from "#1" to "#3" and
  // keeps growing on the page.
  store_.AppendRuns(RunChain(first));
  model_.OnRunsInserted(2);
  ASSERT_EQ(model_.GetRowCount(), 3);
  EXPECT_EQ(model_.rows()[0], (RunRow{"#1", kIconPassed}));
  EXPECT_EQ(model_.rows()[1], (RunRow{"#2(fail)", kIconFailed}));
  EXPECT_EQ(model_.rows()[2], (RunRow{"#3(in progress)", kIconInProgress}));
  // The run in progress still grows on the page.
  AddResult(5);
  EXPECT_EQ(model_.text(), ExpectedText(*store_.last_run(), layout_));
}

TEST_F(AutoResultsModelTest, InhibitingARunInProgressGivesAStatusRow) {
  StartRun();
  AddResult(4);
  // Inhibiting a run in progress replaces "(in progress)" with a plain status row. Enabling it
  // again shows the passed icon for its one good result.
  model_.SetRunEnabled(0, 0);
  EXPECT_EQ(model_.rows()[0], (RunRow{"#1", kIconInhibited}));
  model_.SetRunEnabled(0, 1);
  EXPECT_EQ(model_.rows()[0], (RunRow{"#1", kIconPassed}));
}

TEST_F(AutoResultsModelTest, DiscardingTheLastRunShowsTheOneBefore) {
  runs_.Whole({1});
  model_.OnRunsInserted(1);
  StartRun();
  AddResult(4);
  // Discarding the run in progress shows run 0 again with Print enabled. A second discard empties
  // the store and the page.
  model_.OnRunDiscarded();
  EXPECT_EQ(store_.last_run_index(), 0);
  ASSERT_EQ(model_.GetRowCount(), 1);
  EXPECT_EQ(model_.shown_run(), store_.GetRun(0));
  EXPECT_EQ(model_.text(), ExpectedText(*store_.GetRun(0), layout_));
  EXPECT_TRUE(model_.print_enabled());
  model_.OnRunDiscarded();
  EXPECT_EQ(model_.GetRowCount(), 0);
  EXPECT_EQ(store_.first_run(), nullptr);
  EXPECT_EQ(model_.text(), "");
}

TEST_F(AutoResultsModelTest, ANewUnitClearsThePageOrKeepsTheRunInProgress) {
  runs_.Whole({0});
  model_.OnRunsInserted(1);
  StartRun();
  // With false, the page drops every row, the run in progress included. Once the store's other
  // runs are deleted, true keeps the run in progress as "#1" and reformats its text from the
  // store.
  model_.SetUnit("49-0154-203237-5-18", false, true);
  EXPECT_EQ(model_.GetRowCount(), 0);
  EXPECT_EQ(model_.unit_text(), "49-0154-203237-5-18");
  store_.DeleteAllRuns(nullptr, true);
  AddResult(4);
  model_.SetUnit("49-0154-203237-5-18", true, true);
  ASSERT_EQ(model_.GetRowCount(), 1);
  EXPECT_EQ(model_.rows()[0], (RunRow{"#1(in progress)", kIconInProgress}));
  EXPECT_EQ(model_.text(), ExpectedText(*store_.GetRun(0), layout_));
}

// The page as the main window hosts it: the store's notifications reach it
// as the window's request handlers forward them.
class Forwarder final : public ResultsObserver {
 public:
  explicit Forwarder(CTestResultsDlg& page) : page_(page) {}
  void RunStarted(int index) override { page_.OnRunStarted(index); }
  void RunEnded(int index) override { page_.OnRunEnded(index); }
  void RunRenamed(int index) override { page_.OnRunRenamed(index); }
  void ResultAdded(RunRecord* run, ResultRecord* result) override {
    page_.OnResultAdded(run, result);
  }
  void RunsInserted(int count) override { page_.OnRunsInserted(count); }

 private:
  CTestResultsDlg& page_;
};

class AutoResultsPageTest : public UnitPagesTest {
 protected:
  AutoResultsPageTest() : page_(store_, services_), forwarder_(page_), runs_(store_) {
    cfg::UseRepair = 1;
    cfg::NotesCommand = "notes";
    // Records each printed run in order. Every print must come without asking and with progress
    // shown.
    services_.print_run_report = [this](const RunRecord& run, int ask, int progress) {
      printed_.push_back(&run);
      EXPECT_EQ(ask, 0);
      EXPECT_EQ(progress, 1);
    };
    page_.resize(900, 500);
    page_.OnInitDialog();
    page_.UpdateButtons();
    // The observer is attached last, after the page is initialised. The destructor detaches it
    // before forwarder_ and page_ are destroyed.
    store_.SetObserver(&forwarder_);
  }
  ~AutoResultsPageTest() override { store_.SetObserver(nullptr); }

  QString Shown(const RunRecord& run) {
    // The carriage returns are removed because the text edit's plain text holds none.
    return QString::fromStdString(ExpectedText(run, page_.layout())).remove('\r');
  }
  QString RowText(int row) { return page_.run_list()->item(row)->text(); }
  // The icon kind is stored on each item under Qt::UserRole.
  int RowIcon(int row) { return page_.run_list()->item(row)->data(Qt::UserRole).toInt(); }

  TestRunList store_;
  UnitServices services_;
  CTestResultsDlg page_;
  Forwarder forwarder_;
  Runs runs_;
  std::vector<const RunRecord*> printed_;
};

TEST_F(AutoResultsPageTest, ShowsARunWithItsResultsAndCounts) {
  // The run is filled through the store alone, and every change reaches the page through the
  // forwarder.
  runs_.Start();
  store_.RecordHeader();
  runs_.Add(4);
  EXPECT_EQ(RowText(0), "#1(in progress)");
  EXPECT_FALSE(page_.IsControlEnabled(IDC_RESULTS_PRINT));
  runs_.Add(5, 1);
  runs_.Add(4);
  store_.RecordSummary();
  store_.EndRun(kStepGoOn, 0);

  const RunRecord& run = *store_.GetRun(0);
  EXPECT_EQ(run.passed, 2);
  EXPECT_EQ(run.failed, 1);
  EXPECT_EQ(page_.text_edit()->toPlainText(), Shown(run));
  // The summary line carries the counts.
  std::string summary;
  ASSERT_EQ(FormatResultLine(run, *run.LastResult(), &summary, false, page_.layout()), 1);
  EXPECT_TRUE(page_.text_edit()->toPlainText().contains(QString::fromStdString(summary).remove('\r')));
  EXPECT_TRUE(page_.text_edit()->toPlainText().contains("HANDOFF\tTCH062/3\tPL05"));
  EXPECT_EQ(RowText(0), "#1(fail)");
  EXPECT_EQ(RowIcon(0), kIconFailed);
  EXPECT_EQ(page_.run_list()->currentRow(), 0);
  EXPECT_TRUE(page_.IsControlEnabled(IDC_RESULTS_PRINT));
  EXPECT_TRUE(page_.IsControlEnabled(IDC_RESULTS_HINTS));
  EXPECT_TRUE(page_.IsControlEnabled(IDC_RESULTS_NOTES));
  EXPECT_EQ(page_.GetRowCount(), 1);
  // The tab stops are the layout's, in pixels.
  const QList<QTextOption::Tab> tabs = page_.text_edit()->document()->defaultTextOption().tabs();
  ASSERT_FALSE(tabs.isEmpty());
  // The text edit's first tab stop equals the layout's first stop, which is in pixels.
  EXPECT_EQ(tabs.front().position, page_.layout().tab_stops[0]);
}

TEST_F(AutoResultsPageTest, AClickShowsAnotherRunAndPrintTakesTheSelectedOne) {
  runs_.Whole({0});
  runs_.Whole({1}, kStepAbort);
  page_.OnRowClicked(0);
  EXPECT_EQ(page_.text_edit()->toPlainText(), Shown(*store_.GetRun(0)));
  page_.OnCommand(IDC_RESULTS_PRINT);
  page_.OnRowClicked(1);
  EXPECT_EQ(page_.text_edit()->toPlainText(), Shown(*store_.GetRun(1)));
  EXPECT_TRUE(page_.text_edit()->toPlainText().trimmed().endsWith("Test Run Aborted"));
  page_.OnCommand(IDC_RESULTS_PRINT);
  // Print takes the run shown by the last click, so two clicks and two prints give run 0 and then
  // run 1.
  EXPECT_EQ(printed_, (std::vector<const RunRecord*>{store_.GetRun(0), store_.GetRun(1)}));
}

// ux-3: the arrow keys moved the list's selection without showing that
// run, and Print then printed the selected run while another was shown. A
// run chosen by the keys is shown as a clicked one is.
TEST_F(AutoResultsPageTest, UX3_TheKeysShowTheRunTheyChooseAsAClickDoes) {
  runs_.Whole({0});
  runs_.Whole({1}, kStepAbort);
  page_.show();
  page_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&page_));
  QListWidget* list = page_.run_list();
  list->setFocus(Qt::TabFocusReason);
  // After two whole runs, the last one is current and shown.
  ASSERT_EQ(list->currentRow(), 1) << "the last run is shown";
  QTest::keyClick(list, Qt::Key_Up);
  EXPECT_EQ(page_.text_edit()->toPlainText(), Shown(*store_.GetRun(0)));
  page_.OnCommand(IDC_RESULTS_PRINT);
  QTest::keyClick(list, Qt::Key_End);
  EXPECT_EQ(page_.text_edit()->toPlainText(), Shown(*store_.GetRun(1)));
  page_.OnCommand(IDC_RESULTS_PRINT);
  EXPECT_EQ(printed_, (std::vector<const RunRecord*>{store_.GetRun(0), store_.GetRun(1)}));
}

// ux-2: a click on Print printed the run twice; Hints and Notes ran twice
// too.
TEST_F(AutoResultsPageTest, UX2_OneClickOnPrintPrintsOnce) {
  runs_.Whole({0});
  page_.OnRowClicked(0);
  page_.show();
  auto* print = page_.GetDlgItemAs<QPushButton>(IDC_RESULTS_PRINT);
  ASSERT_NE(print, nullptr);
  ASSERT_TRUE(print->isEnabled());
  QTest::mouseClick(print, Qt::LeftButton);
  EXPECT_EQ(printed_.size(), 1u);
}

// The menu has two checked actions, Enable and Inhibit. Triggering Inhibit disables the run and
// redraws its row, while the "(aborted)" text stays. A row with no run gets no menu.
TEST_F(AutoResultsPageTest, TheMenuInhibitsAndEnablesAResultSet) {
  runs_.Whole({1}, kStepFailedStopped);
  QMenu* menu = page_.ContextMenuFor(0);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->actions().size(), 2);
  EXPECT_EQ(menu->actions()[0]->text(), "&Enable Result Set");
  EXPECT_TRUE(menu->actions()[0]->isChecked());
  EXPECT_FALSE(menu->actions()[1]->isChecked());
  menu->actions()[1]->trigger();
  EXPECT_EQ(store_.IsRunEnabled(0), 0);
  EXPECT_EQ(RowText(0), "#1(aborted)");
  EXPECT_EQ(RowIcon(0), kIconInhibited);
  menu = page_.ContextMenuFor(0);
  EXPECT_TRUE(menu->actions()[1]->isChecked());
  menu->actions()[0]->trigger();
  EXPECT_EQ(RowIcon(0), kIconAbortedWithFailures);
  EXPECT_EQ(page_.ContextMenuFor(3), nullptr);
}

TEST_F(AutoResultsPageTest, HintsGoToTheHintsWindowOrSayThereAreNone) {
  page_.SetUnit("490154203237518", false, true);
  runs_.Whole({1, 0, 1});
  std::string imei_digits, imei_text, row_text;
  size_t failures = 0;
  bool have_hints = true;
  // The service gets the unit's digits, the page's formatted IMEI, the row text and a chain of the
  // run's failed results: 2 of the 3. Returning false makes the page show its "No Hints" box.
  services_.show_hints = [&](const std::string& digits, RunChain chain, const std::string& text,
                             const std::string& row) {
    imei_digits = digits;
    imei_text = text;
    row_text = row;
    failures = chain ? chain->ResultCount() : 0;
    return have_hints;
  };
  page_.OnCommand(IDC_RESULTS_HINTS);
  EXPECT_EQ(imei_digits, "490154203237518");
  EXPECT_EQ(imei_text, "490154-20-323751-8");
  EXPECT_EQ(row_text, "#1(fail)");
  EXPECT_EQ(failures, 2u);
  EXPECT_EQ(boxes_.count(), 0u);
  have_hints = false;
  page_.OnCommand(IDC_RESULTS_HINTS);
  ASSERT_EQ(boxes_.count(), 1u);
  EXPECT_EQ(boxes_.last().text, "No Hints available for this unit type/failures.");
  EXPECT_EQ(boxes_.last().caption, "Kestrova");
}

TEST_F(AutoResultsPageTest, CopyAndCutAreRefused) {
  runs_.Whole({0});
  page_.OnRowClicked(0);
  QTextEdit* edit = page_.text_edit();
  edit->selectAll();
  QApplication::clipboard()->setText("before");
  // Ctrl+C and Ctrl+X must leave both the clipboard and the shown text unchanged.
  QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "before");
  EXPECT_EQ(edit->toPlainText(), Shown(*store_.GetRun(0)));
}

TEST_F(AutoResultsPageTest, FunctionKeysGoToTheWindowFirst) {
  int seen = 0;
  // The handler is tried first for keys pressed in either the list or the text. Returning true
  // consumes F5 in both places.
  page_.function_key_handler = [&](QKeyEvent* key) {
    if (key->key() != Qt::Key_F5) return false;
    ++seen;
    return true;
  };
  QTest::keyClick(page_.run_list(), Qt::Key_F5);
  QTest::keyClick(page_.text_edit(), Qt::Key_F5);
  EXPECT_EQ(seen, 2);
}


// ux-2: the pages' columns followed Qt's default 80-pixel tabs, not the
// layout's stops: a short name ("RX BER1") put its channel one column left of
// a long one's ("TX AVERAGE POWER"), and the Details page's values wandered
// between two columns. Every line, set at once or appended during a run,
// starts its second column at the first stop.
TEST(PageText, UX2_EveryLineStartsItsColumnsAtTheStops) {
  // The stops are in pixels. Four of the lines hold a tab, and the second column of each must
  // start within a pixel of the first stop, whether the text was set at once or appended after
  // SetPageText.
  const std::vector<int> stops = {150, 230, 290};
  const std::string first = "RX BER1\tTCH062/2\t\tGEN\r\nTX AVERAGE POWER\tTCH062/2\tPL02\tx\r\n";
  const std::string later = "RX LEV\tTCH062/2\t\tGEN\r\nHANDOFF\tTCH124/4\tPL02\tx\r\n";
  struct Case { const char* why; bool append; };
  const Case kCases[] = {{"set at once", false}, {"appended later", true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    QTextEdit edit;
    SetUpPageText(&edit);
    edit.resize(600, 300);
    if (c.append) {
      SetPageText(&edit, first, stops);
      AppendPageText(&edit, later);
    } else {
      SetPageText(&edit, first + later, stops);
    }
    edit.show();
    QCoreApplication::processEvents();
    int lines = 0;
    for (QTextBlock b = edit.document()->begin(); b.isValid(); b = b.next()) {
      // indexOf gives -1 when a line has no tab, so second is 0 and the line is skipped. The empty
      // block after the final line break is one such line.
      const int second = static_cast<int>(b.text().indexOf('\t')) + 1;
      if (second <= 0) continue;
      ++lines;
      SCOPED_TRACE(b.text().toStdString());
      const QTextLine line = b.layout()->lineForTextPosition(second);
      ASSERT_TRUE(line.isValid());
      EXPECT_NEAR(line.cursorToX(second), stops[0], 1.0);
    }
    // Four counted lines confirm that every text line was measured, not just the ones set first.
    EXPECT_EQ(lines, 4);
  }
}

}  // namespace
}  // namespace kestrova
