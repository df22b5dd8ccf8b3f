/*
 * Checks TakeOverIncompleteSession, which looks at the last visit in a datalog history and, when
 * that visit is marked incomplete ("U" here), asks a Yes/No question about reusing it. On Yes it
 * returns the visit's details, places the visit's runs in the TestRunList ahead of the run already
 * in progress, and removes the visit's records from the history. On No, or when the last visit is
 * complete, the history and the store are left as they were. The fixture's boxes_ records each
 * message box and answers it from a queue set with Answer.
 */
#include "gui/unit/history_takeover.h"

#include "core/results/helpers.h"
#include "core/bridge/message_box.h"
#include "gui/tests/unit_pages_fixture.h"

namespace kestrova {
namespace {

using HistoryTakeover = testing::UnitPagesTest;

// Every visit lasts one hour, so its end time is start + 3600; the question's date is built from
// that end time and not from the start.
DatalogRecord Visit(const char* status, int64_t start) {
  DatalogRecord visit;
  visit.status_code = status;
  visit.start_time = start;
  visit.end_time = start + 3600;
  return visit;
}

// Builds a two-run chain whose first run has failed = 1 and hands the heap nodes to RunChain, so
// the test can tell the visit's runs apart after they move into the store.
RunChain TwoRuns() {
  auto* first = new RunRecord;
  first->failed = 1;
  first->next = new RunRecord;
  return RunChain(first);
}

TEST_F(HistoryTakeover, AnIncompleteLastVisitIsCarriedOverOnYes) {
  constexpr int64_t kDay = 86400, kStart = 1709647389;
  DatalogList history;
  history.push_back(Visit("P", kStart));
  history.push_back(Visit("C", kStart + kDay));
  history.push_back(Visit("U", kStart + 2 * kDay));
  // Shares its start time with the third record, and the two count as one visit; only this record
  // carries the details the takeover returns.
  DatalogRecord last = Visit("U", kStart + 2 * kDay);
  last.manufacturer = "Norvik";
  last.type = "NX-200";
  last.repair_seconds = 95;
  last.warranty_codes = 0;  // repaired with the non-warranty codes
  last.job = JobRecord{};
  last.job->name = "Ann Smith";
  last.repair.push_back(RepairSection{"Mechanical", {}});
  last.runs = TwoRuns();
  history.push_back(std::move(last));

  TestRunList store;
  // This run is opened before the takeover, so the visit's runs go in front of it: with two taken
  // over, it ends up at index 2.
  store.StartRun("", RunIdentity{});  // the run that registered the unit
  boxes_.Answer({kIdYes});
  const std::optional<TakenOverSession> taken = TakeOverIncompleteSession(history, store);
  ASSERT_TRUE(taken.has_value());
  ASSERT_EQ(boxes_.count(), 1u);
  EXPECT_EQ(boxes_.last().text,
            "The last session (" + FormatShortDate(kStart + 2 * kDay + 3600, 0) +
                ") is marked as incomplete - do you wish to use the test results/repairs saved "
                "in that session as part of the current session ?");
  EXPECT_EQ(boxes_.last().flags, kMbYesNo | kMbIconQuestion);
  EXPECT_EQ(taken->manufacturer, "Norvik");
  EXPECT_EQ(taken->type, "NX-200");
  // session_start is the visit's start, while the question's text used its end.
  EXPECT_EQ(taken->session_start, kStart + 2 * kDay);
  EXPECT_EQ(taken->repair_seconds, 95);
  EXPECT_EQ(taken->warranty, 0) << "the tree restores the visit in its mode";
  ASSERT_TRUE(taken->job.has_value());
  EXPECT_EQ(taken->job->name, "Ann Smith");
  ASSERT_EQ(taken->repair.size(), 1u);
  EXPECT_EQ(taken->runs, 2);
  // The visit's runs come first, complete; the run in progress follows.
  EXPECT_EQ(store.last_run_index(), 2);
  // Run 0 is the first node from TwoRuns (failed = 1), now marked complete; the fresh run at index
  // 2 stays incomplete.
  EXPECT_EQ(store.GetRun(0)->failed, 1);
  EXPECT_EQ(store.GetRun(0)->complete, 1);
  EXPECT_EQ(store.GetRun(2)->complete, 0);
  // Both records of that visit leave the list.
  ASSERT_EQ(history.size(), 2u);
  // Two records remain, P and C, so the C visit is now the last one.
  EXPECT_EQ(history[1].status_code, "C");
}

TEST_F(HistoryTakeover, NoQuestionOrNoLeavesTheListWhole) {
  struct Case {
    const char* why;
    std::vector<const char*> statuses;
    std::initializer_list<int> answers;
    size_t boxes;
  };
  const Case kCases[] = {
      {"last visit complete", {"U", "P"}, {}, 0},
      {"answered No", {"P", "U"}, {kIdNo}, 1},
  };
  // In the first case the U comes before a complete P, so only the last record's status decides
  // whether to ask; the second case asks and is answered No.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    boxes_.Clear();
    boxes_.Answer(c.answers);
    DatalogList history;
    int64_t start = 1000;
    for (const char* status : c.statuses) {
      history.push_back(Visit(status, start += 10));
      history.back().runs = TwoRuns();
    }
    TestRunList store;
    // In both cases nothing is returned, the history keeps every record, and no runs reach the
    // empty store.
    EXPECT_FALSE(TakeOverIncompleteSession(history, store).has_value());
    EXPECT_EQ(boxes_.count(), c.boxes);
    EXPECT_EQ(history.size(), c.statuses.size());
    EXPECT_EQ(store.first_run(), nullptr);
  }
}

TEST_F(HistoryTakeover, AListOfOneVisitTakenOverBecomesEmpty) {
  DatalogList history;
  history.push_back(Visit("U", 5000));
  TestRunList store;
  boxes_.Answer({kIdYes});
  ASSERT_TRUE(TakeOverIncompleteSession(history, store).has_value());
  EXPECT_TRUE(history.empty());
  // A single incomplete visit with no runs: the takeover empties the history, yet the store gets
  // nothing.
  EXPECT_EQ(store.first_run(), nullptr) << "a visit without runs adds none";
}

}  // namespace
}  // namespace kestrova
