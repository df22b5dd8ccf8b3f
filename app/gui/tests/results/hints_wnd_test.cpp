// The Repair Hints window offscreen: the failure list of a run copy, the
// statistics of the selected entry, the limit edit and Close.
#include "gui/results/hints_wnd.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>

#include "core/results/results_store.h"
#include "gui/tests/unit_pages_fixture.h"

namespace kestrova {
namespace {

using testing::UnitPagesTest;

HintRecord Hint(int failure, const std::string& key, int count) {
  HintRecord hint;
  hint.failure_number = failure;
  hint.unit_count = count;
  hint.unit_percentage = count;
  RepairSection section;
  section.key = key;
  section.name = "Section " + key;
  RepairPathElement code;
  code.code_text = "code" + std::to_string(count);
  section.entries.push_back(RepairEntry{{code}, {}});
  hint.sections.push_back(std::move(section));
  return hint;
}

class HintsWindowTest : public UnitPagesTest {
 protected:
  // A run of three results, the first and the third failed; its copy.
  RunChain FailedRunCopy() {
    store_.StartRun("/scripts/gsm900.seq", RunIdentity{});
    for (int failed : {1, 0, 1}) {
      ResultRecord r;
      r.kind = 4;
      r.arfcn = 62;
      r.failed = failed;
      store_.AddResult(std::move(r));
      store_.CountResult(failed != 0);
    }
    store_.EndRun(kStepGoOn, 0);
    return store_.CopyRunFailures(*store_.first_run());
  }
  // Seven hints for the first failure (five in A, two in B), one combined.
  HintList SomeHints() {
    HintList hints;
    for (int n = 1; n <= 5; ++n) hints.push_back(Hint(1, "A", n));
    hints.push_back(Hint(1, "B", 6));
    hints.push_back(Hint(1, "B", 7));
    hints.push_back(Hint(0, "A", 8));
    return hints;
  }
  int Rows() { return wnd_.dialog().statistics()->topLevelItemCount(); }
  void TypeLimit(const QString& text) {
    auto* edit = wnd_.dialog().GetDlgItemAs<QLineEdit>(IDC_HINTS_LIMIT);
    edit->setText(text);
    wnd_.dialog().ApplyLimit();  // what leaving the edit and Enter do
  }

  TestRunList store_;
  int state_changes_ = 0;
  CHintsWnd wnd_{[this] { ++state_changes_; }};
};

TEST_F(HintsWindowTest, ShowsTheFailuresAndTheStatisticsOfTheSelection) {
  wnd_.ShowHints(FailedRunCopy(), SomeHints(), "490154-20-323751-8", "#1(fail)");
  EXPECT_TRUE(wnd_.shown());
  EXPECT_TRUE(wnd_.isVisible());
  EXPECT_EQ(state_changes_, 1);
  EXPECT_EQ(wnd_.windowTitle(), "Repair Hints");
  EXPECT_EQ(wnd_.dialog().GetDlgItemText(IDC_HINTS_HEADING),
            "Test Failures for 490154-20-323751-8 (#1(fail))");
  QListWidget* list = wnd_.dialog().failure_list();
  ASSERT_EQ(list->count(), 3);  // combined + two failed results
  EXPECT_EQ(list->item(0)->text(), "(All results Combined)");
  EXPECT_FALSE(list->item(1)->text().startsWith(QLatin1Char('='))) << "a rule, not the result";
  EXPECT_EQ(list->currentRow(), 0);
  ASSERT_EQ(Rows(), 1);
  EXPECT_EQ(wnd_.dialog().statistics()->topLevelItem(0)->text(1), "8");

  list->setCurrentRow(1);
  ASSERT_EQ(Rows(), 7);  // limit 5: A1-A5, B6, B7
  EXPECT_EQ(wnd_.dialog().statistics()->topLevelItem(0)->text(0), "Section A");
  EXPECT_EQ(wnd_.dialog().statistics()->topLevelItem(1)->text(0), "");
  EXPECT_EQ(wnd_.dialog().statistics()->topLevelItem(5)->text(0), "Section B");
  EXPECT_EQ(wnd_.dialog().statistics()->headerItem()->text(3), "Repair code/Part");
}

TEST_F(HintsWindowTest, TheLimitEditRedrawsOnlyOnAChangeAndRefusesNonIntegers) {
  wnd_.ShowHints(FailedRunCopy(), SomeHints(), "490154-20-323751-8", "#1(fail)");
  wnd_.dialog().failure_list()->setCurrentRow(1);
  ASSERT_EQ(Rows(), 7);

  TypeLimit("2");
  EXPECT_EQ(wnd_.dialog().m_limit, 2);
  EXPECT_EQ(Rows(), 4);  // A1 A2 B6 B7

  // Unchanged: the table is not rebuilt (a marked row stays).
  wnd_.dialog().statistics()->topLevelItem(0)->setText(3, "marked");
  TypeLimit("2");
  EXPECT_EQ(wnd_.dialog().statistics()->topLevelItem(0)->text(3), "marked");

  struct Case { const char* why; const char* text; };
  const Case kBad[] = {{"letters", "five"}, {"decimal", "2.5"}, {"empty", ""}};
  for (const Case& c : kBad) {
    SCOPED_TRACE(c.why);
    ui_.Clear();
    TypeLimit(c.text);
    ASSERT_EQ(ui_.boxes().size(), 1u);
    EXPECT_EQ(ui_.last_box().text, "Please enter an integer.");
    EXPECT_EQ(wnd_.dialog().m_limit, 2);
    EXPECT_EQ(Rows(), 4);
  }
}

TEST_F(HintsWindowTest, CloseOnlyHidesAndARunWithoutFailureLinesShowsNoStatistics) {
  wnd_.ShowHints(FailedRunCopy(), SomeHints(), "x", "y");
  wnd_.close();
  EXPECT_FALSE(wnd_.isVisible());
  EXPECT_FALSE(wnd_.shown());
  EXPECT_EQ(state_changes_, 2);
  wnd_.Restore();  // the Hints command does not reopen a closed window
  EXPECT_FALSE(wnd_.isVisible());

  RunChain empty(new RunRecord);
  wnd_.ShowHints(std::move(empty), SomeHints(), "x", "y");
  ASSERT_EQ(wnd_.dialog().failure_list()->count(), 1);
  EXPECT_EQ(wnd_.dialog().failure_list()->item(0)->text(),
            "(No results available to generate hints)");
  EXPECT_EQ(Rows(), 0);

  wnd_.ShowHints(nullptr, {}, "", "");  // a new unit
  EXPECT_FALSE(wnd_.isVisible());
  EXPECT_FALSE(wnd_.shown());
}

}  // namespace
}  // namespace kestrova
