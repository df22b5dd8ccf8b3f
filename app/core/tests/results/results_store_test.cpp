// The results store: runs and results, counts, the cable-gain rule, the
// table of result kinds, and the lock under concurrent writers and readers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/results/helpers.h"
#include "core/config/password.h"
#include "core/results/result_types.h"
#include "core/results/results_store.h"
#include "core/config/settings.h"
#include "core/bridge/string_table.h"
#include "core/tests/test_registry.h"

namespace kestrova::testing {
namespace {

// Builds one fixed identity for the tests. RunLifecycle compares several of these fields back
// after StartRun, so changing a value here means changing those expectations too.
RunIdentity Identity(const char* name = "Bench") {
  RunIdentity who;
  who.company_name = name;
  who.company_address = "1 Road";
  who.company_telephone = "0123";
  who.tester_type = 1;
  who.operator_name = "op";
  who.serial_number = "12345/678";
  who.start_time = 4102444800;  // 2100-01-01: past the 32-bit end
  return who;
}

// Turns the bool into the record's integer failed flag, 1 or 0. The value defaults to 0.0 so tests
// that never check it can leave it out.
ResultRecord Result(int kind, bool failed, double value = 0.0) {
  ResultRecord r;
  r.kind = kind;
  r.failed = failed ? 1 : 0;
  r.value = value;
  return r;
}

// Records every notification and whether the lock was free when it came.
class Observer final : public ResultsObserver {
 public:
  // Keeps a reference to the store so that each notification can probe the store's mutex and walk
  // its runs. The store must outlive any notification sent to this observer.
  explicit Observer(TestRunList& store) : store_(store) {}
  void RunStarted(int index) override { Note("started " + std::to_string(index)); }
  void RunRenamed(int index) override { Note("renamed " + std::to_string(index)); }
  void RunEnded(int index) override { Note("ended " + std::to_string(index)); }
  void RunCounts(int show, int total, int passed, int failed) override {
    Note("counts " + std::to_string(show) + " " + std::to_string(total) + " " +
         std::to_string(passed) + " " + std::to_string(failed));
  }
  // Besides logging the kind, this checks that the pointer it was handed is really linked into the
  // run's chain. The walk takes the store's lock because other writers may be appending to the
  // same run at the same moment.
  void ResultAdded(RunRecord* run, ResultRecord* result) override {
    Note("added " + std::to_string(result->kind));
    auto lock = store_.Lock();  // the run may have grown since
    bool in_run = false;
    for (const ResultRecord* r = run->results; r != nullptr; r = r->next) in_run |= r == result;
    EXPECT_TRUE(in_run);
  }
  void RunsInserted(int count) override { Note("inserted " + std::to_string(count)); }

  // Holds events in arrival order. They are pushed under events_mutex_ because notifications can
  // come from several writer threads at once. held counts the notifications during which the probe
  // never got the lock.
  std::vector<std::string> events;
  std::atomic<int> held{0};

 private:
  // Another thread tries the lock. Other writers hold it only for a moment;
  // the notifying thread would hold it for good, so the probe gives up only
  // after a generous real-time budget, which a passing test never uses.
  void Note(const std::string& event) {
    // The try is made from a separate thread, so a lock still owned by the notifying thread shows
    // up as busy. free is captured by reference and is read only after join.
    bool free = false;
    std::thread probe([&] {
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      // The assignment inside the condition leaves free true only when a try succeeded. The loop
      // stops on that success or when the budget runs out.
      while (!(free = store_.mutex().try_lock()) && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::yield();
      }
      // The lock is released at once, so the probe never delays the store's own writers.
      if (free) store_.mutex().unlock();
    });
    probe.join();
    // A notification counts as held only if the lock stayed busy for the whole budget.
    if (!free) ++held;
    std::lock_guard lock(events_mutex_);
    events.push_back(event);
  }

  TestRunList& store_;
  std::mutex events_mutex_;
};

TEST(ResultsStore, RunLifecycle) {
  TestRunList store;
  Observer observer(store);
  store.SetObserver(&observer);
  EXPECT_EQ(store.last_run_index(), -1);
  store.EndRun(kStepGoOn, 0);  // no run: nothing
  EXPECT_FALSE(store.AddResult(Result(23, false))) << "no run to take it";

  // The path uses backslash separators, and only the file name after the last separator is kept as
  // script_name.
  store.StartRun("C:\\Kestrova\\Scripts\\Full Test.seq", Identity());
  RunRecord* run = store.last_run();
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->script_name, "Full Test.seq");
  EXPECT_EQ(run->company_name, "Bench");
  EXPECT_EQ(run->serial_number, "12345/678");
  EXPECT_EQ(run->start_time, 4102444800);
  EXPECT_EQ(run->enabled, 1);
  EXPECT_EQ(run->complete, 0);

  for (bool failed : {false, true, false}) {
    store.CountResult(failed);
    EXPECT_TRUE(store.AddResult(Result(23, failed, -1.5)));
  }
  // A forward-slash path is trimmed the same way, so one run can be renamed from either style of
  // path.
  store.RenameRun("/srv/scripts/next.seq");
  EXPECT_EQ(run->script_name, "next.seq");
  // The passed and failed totals come from the three CountResult calls above: 2 passed and 1
  // failed. The second argument becomes system_type, and kStepGoOn leaves both abort flags at 0.
  store.EndRun(kStepGoOn, 4);
  EXPECT_EQ(run->passed, 2);
  EXPECT_EQ(run->failed, 1);
  EXPECT_EQ(run->aborted, 0);
  EXPECT_EQ(run->failed_and_aborted, 0);
  EXPECT_EQ(run->system_type, 4);
  EXPECT_EQ(run->complete, 1);
  EXPECT_EQ(run->ResultCount(), 3u);

  // An empty script path leaves script_name as an empty optional rather than an empty string.
  store.StartRun("", Identity());
  EXPECT_FALSE(store.last_run()->script_name.has_value()) << "untitled";
  EXPECT_EQ(store.passed_count(), 0) << "counters start again";
  // Ending with kStepFailedStopped sets both aborted and failed_and_aborted to 1, even though this
  // run counted no failure.
  store.EndRun(kStepFailedStopped, 0);
  EXPECT_EQ(store.last_run()->aborted, 1);
  EXPECT_EQ(store.last_run()->failed_and_aborted, 1);

  // Each CountResult sends "counts show total passed failed" before its AddResult sends "added".
  // Traced: pass gives 1 1 1 0, fail gives 1 2 1 1, pass gives 1 3 2 1. The rejected AddResult and
  // the EndRun with no run send nothing. The second run sends only started and ended.
  const std::vector<std::string> expected = {
      "started 0", "counts 1 1 1 0", "added 23", "counts 1 2 1 1", "added 23",
      "counts 1 3 2 1", "added 23", "renamed 0", "ended 0", "started 1", "ended 1"};
  EXPECT_EQ(observer.events, expected);
  // Zero means every notification arrived after the store had released its lock.
  EXPECT_EQ(observer.held, 0) << "a notification came while the lock was held";
}

TEST(ResultsStore, HistoryRunsGoInFront) {
  TestRunList store;
  Observer observer(store);
  store.SetObserver(&observer);
  store.StartRun("a.seq", Identity());
  store.StartRun("b.seq", Identity());
  store.AddResult(Result(9, false));
  EXPECT_EQ(store.last_run_index(), 1);

  // RunChain owns a chain of three RunRecords linked through next. Only the head is given a name,
  // so it can be found after the insertion.
  RunChain history(new RunRecord);
  history->next = new RunRecord;
  history->next->next = new RunRecord;
  history->company_name = "history";
  // Ownership moves into the store, and the three runs go in ahead of a.seq and b.seq. History
  // takes indices 0 to 2, a.seq moves to 3 and b.seq to 4, so last_run_index goes from 1 to 4.
  store.AppendRuns(std::move(history));
  EXPECT_EQ(store.last_run_index(), 4);
  EXPECT_EQ(store.GetRun(0)->company_name, "history");
  // Inserted runs come out marked complete even though nothing set that flag on them here.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(store.GetRun(i)->complete, 1);
  EXPECT_EQ(store.GetRun(4), store.last_run());
  // An index past either end gives nullptr rather than failing.
  EXPECT_EQ(store.GetRun(5), nullptr);
  EXPECT_EQ(store.GetRun(-1), nullptr);
  // A single RunsInserted notification carries the count of inserted runs.
  EXPECT_EQ(observer.events.back(), "inserted 3");
  EXPECT_EQ(observer.held, 0);

  // The run in progress still takes the results.
  store.AddResult(Result(8, false));
  // The run in progress holds the result added before the insertion plus this one, which makes 2.
  EXPECT_EQ(store.last_run()->ResultCount(), 2u);
}

TEST(ResultsStore, DeletingTheLastRunMakesThePreviousOneLast) {
  TestRunList store;
  store.StartRun("a.seq", Identity());
  store.AddResult(Result(9, false));
  store.AddResult(Result(8, true));
  RunRecord* first = store.last_run();
  store.StartRun("b.seq", Identity());
  store.AddResult(Result(7, false));
  // Deleting b.seq moves last_run and last_result back to the first run and its tail. Later
  // results then append there, taking the count from 2 to 3.
  store.DeleteLastRun();
  EXPECT_EQ(store.last_run(), first);
  EXPECT_EQ(store.last_result(), first->LastResult());
  EXPECT_EQ(store.last_run_index(), 0);
  store.AddResult(Result(6, false));
  EXPECT_EQ(first->ResultCount(), 3u);
  EXPECT_EQ(first->LastResult()->kind, 6);

  RunRecord outside;
  // A record that is not in the store's chain is refused and left to its owner, here the stack.
  EXPECT_FALSE(store.DeleteRun(&outside)) << "not the store's to free";
  // Removing the only run empties the store: no first run, no last result, and index -1.
  EXPECT_TRUE(store.DeleteRun(first));
  EXPECT_EQ(store.first_run(), nullptr);
  EXPECT_EQ(store.last_result(), nullptr);
  EXPECT_EQ(store.last_run_index(), -1);
  store.DeleteLastRun();  // empty: nothing
}

// DeleteAllRuns(from, keep_last) starts at the first run when from is null and keeps the runs
// before from. keep_last spares the final run.
TEST(ResultsStore, DeleteAllRunsVariants) {
  struct Case {
    const char* why;
    int first;  // index of the first run to delete, -1 for none
    bool keep_last;
    std::vector<std::string> left;
  };
  const Case kCases[] = {
      {"every run", -1, false, {}},
      {"every run but the last", -1, true, {"r3"}},
      {"from the second on", 1, false, {"r0"}},
      {"from the first on", 0, false, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    TestRunList store;
    for (int i = 0; i < 4; ++i) {
      store.StartRun("r" + std::to_string(i), Identity());
      store.AddResult(Result(9, false));
    }
    // The run to start from is looked up among r0 to r3 before the call, so it names a run still
    // in the store.
    store.DeleteAllRuns(c.first < 0 ? nullptr : store.GetRun(c.first), c.keep_last);
    std::vector<std::string> left;
    // Dereferencing script_name is fine here because every run was started with a non-empty name.
    for (RunRecord* r = store.first_run(); r != nullptr; r = r->next) left.push_back(*r->script_name);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(store.last_run_index(), static_cast<int>(c.left.size()) - 1);
    // After any deletion, last_result must be the new last run's tail, or null once the store is
    // empty.
    EXPECT_EQ(store.last_result(), store.last_run() ? store.last_run()->LastResult() : nullptr);
  }
}

TEST(ResultsStore, EnabledFlags) {
  TestRunList store;
  // A missing index reads as 0 rather than failing. A started run is enabled with 1, and
  // SetRunEnabled ignores an index with no run.
  EXPECT_EQ(store.IsRunEnabled(0), 0);
  store.StartRun("a", Identity());
  EXPECT_EQ(store.IsRunEnabled(0), 1);
  store.SetRunEnabled(0, 0);
  EXPECT_EQ(store.IsRunEnabled(0), 0);
  store.SetRunEnabled(3, 1);  // no such run: nothing
  EXPECT_EQ(store.IsRunEnabled(3), 0);
}

TEST(ResultsStore, CopyRunFailuresKeepsFailedResultsInOrder) {
  TestRunList store;
  store.StartRun("a.seq", Identity());
  ResultRecord call = Result(16, true);
  call.dialled_digits = "0123";
  store.AddResult(Result(9, false));
  store.AddResult(call);
  store.AddResult(Result(8, false));
  store.AddResult(Result(7, true, 2.5));
  store.EndRun(kStepGoOn, 0);
  // The copy is a new one-run chain holding only the failed results, kinds 16 and 7, in their
  // original order. Fields such as dialled_digits and value come with them.
  RunChain copy = store.CopyRunFailures(*store.last_run());
  store.DeleteAllRuns(nullptr, false);  // the copy outlives its source
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->next, nullptr);
  // No identity is carried over: company_name is empty and script_name unset, yet complete is 1.
  EXPECT_EQ(copy->company_name, "");
  EXPECT_FALSE(copy->script_name.has_value());
  EXPECT_EQ(copy->complete, 1);
  ASSERT_EQ(copy->ResultCount(), 2u);
  EXPECT_EQ(copy->results->kind, 16);
  EXPECT_EQ(copy->results->dialled_digits, "0123");
  EXPECT_EQ(copy->results->next->value, 2.5);
}

TEST(ResultsStore, LastRegistrationResult) {
  TestRunList store;
  // The latest registration result of the last run is returned even when results of other kinds
  // follow it. With no run, or none in the last run, the result is null.
  EXPECT_EQ(store.LastRegistrationResult(), nullptr);
  store.StartRun("a", Identity());
  ResultRecord reg = Result(kResultRegistration, false);
  reg.registration.imei = "35-209900-176148-1";
  store.AddResult(reg);
  reg.registration.imei = "35-209900-176148-2";
  store.AddResult(reg);
  store.AddResult(Result(23, false));
  ASSERT_NE(store.LastRegistrationResult(), nullptr);
  EXPECT_EQ(store.LastRegistrationResult()->registration.imei, "35-209900-176148-2");
  store.StartRun("b", Identity());
  EXPECT_EQ(store.LastRegistrationResult(), nullptr) << "only the last run counts";
}

// Lists a run's result kinds in chain order so whole sequences can be compared in one line.
std::vector<int> Kinds(const RunRecord* run) {
  std::vector<int> kinds;
  for (const ResultRecord* r = run->results; r != nullptr; r = r->next) kinds.push_back(r->kind);
  return kinds;
}

TEST(ResultsStore, CableGainIsRecordedBeforeTheFirstResultAndOnChange) {
  TestRunList store;
  store.StartRun("a", Identity());
  // Traced through this test, the first call records nothing while the run has no result. The true
  // call adds kind 2 at the head. Repeating the same offsets, with either flag, adds nothing.
  // Changing the input offset to -10 adds a second kind 2, which gives 2, 23, 9, 2.
  store.RecordCableGain(false, -5, -7);  // a cable step before any measurement
  EXPECT_EQ(store.last_run()->results, nullptr);
  store.RecordCableGain(true, -5, -7);  // before the first result
  store.AddResult(Result(23, false));
  store.RecordCableGain(true, -5, -7);  // unchanged
  store.AddResult(Result(9, false));
  store.RecordCableGain(false, -5, -7);  // a cable step with the same offsets
  store.RecordCableGain(false, -10, -7);  // a cable step that changes them
  EXPECT_EQ(Kinds(store.last_run()), (std::vector<int>{2, 23, 9, 2}));
  const ResultRecord* gain = store.last_result();
  // The record carries kCableGainMarker in int_value, the third argument in int_lower and the
  // second in int_upper.
  EXPECT_EQ(gain->int_value, kCableGainMarker);
  EXPECT_EQ(gain->int_lower, -7) << "output offset";
  EXPECT_EQ(gain->int_upper, -10) << "input offset";

  // A new run forgets the offsets it last saw, so the same values are recorded again.
  store.StartRun("b", Identity());  // a new run shows it again
  store.RecordCableGain(true, -10, -7);
  EXPECT_EQ(Kinds(store.last_run()), (std::vector<int>{2}));
}

TEST(ResultsStore, NothingIsRecordedWhileRecordingIsOff) {
  TestRunList store;
  store.StartRun("a", Identity());
  // With recording off, every record call and CountResult is ignored, not only AddResult. The run
  // stays empty and failed_count stays 0.
  store.SetRecording(false);
  store.RecordCableGain(true, 1, 1);
  store.RecordSystemType(3);
  store.RecordHeader();
  store.CountResult(true);
  store.RecordSummary();
  EXPECT_EQ(store.last_run()->results, nullptr);
  EXPECT_EQ(store.failed_count(), 0);
  store.SetRecording(true);
  store.CountResult(false);
  store.CountResult(true);
  store.RecordSystemType(3);
  store.RecordHeader();
  store.RecordSummary();
  // RecordSystemType gives kind 1 with the type in int_value, RecordHeader gives 31 and
  // RecordSummary gives 32. The run's passed and failed reflect only the two counts made while
  // recording was on.
  EXPECT_EQ(Kinds(store.last_run()), (std::vector<int>{1, 31, 32}));
  EXPECT_EQ(store.last_run()->results->int_value, 3);
  EXPECT_EQ(store.last_run()->passed, 1);
  EXPECT_EQ(store.last_run()->failed, 1);
}

// Writers append tagged results (writer in `count`, sequence in `int_value`)
// while readers walk the store under its lock.
TEST(ResultsStore, ConcurrentWritersAndReadersKeepEveryResultInOrder) {
  // Each reader holds the lock for a whole walk and tracks the next expected sequence for each
  // writer. A skipped or reordered value, or a last_result that is not the run's tail, counts as a
  // bad walk.
  constexpr int kWriters = 4;
  constexpr int kPerWriter = 2000;
  constexpr int kReaders = 3;
  TestRunList store;
  store.StartRun("a", Identity());
  std::atomic<bool> done{false};
  std::atomic<int> bad_walks{0};
  std::atomic<int> walks{0};

  std::vector<std::thread> readers;
  for (int i = 0; i < kReaders; ++i) {
    readers.emplace_back([&] {
      while (!done.load()) {
        auto lock = store.Lock();
        std::vector<int> next_seq(kWriters, 0);
        for (const ResultRecord* r = store.first_run()->results; r != nullptr; r = r->next) {
          // Indexing by count works because every result here carries a writer number from 0 to
          // kWriters - 1.
          if (r->int_value != next_seq[r->count]++) ++bad_walks;
        }
        if (store.last_result() != store.last_run()->LastResult()) ++bad_walks;
        ++walks;
      }
    });
  }
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      for (int seq = 0; seq < kPerWriter; ++seq) {
        // Multiples of 3 fail, which is 667 of each writer's 2000 results.
        ResultRecord r = Result(23, seq % 3 == 0);
        r.count = w;
        r.int_value = seq;
        // Counting and adding are separate calls, so readers check only the chain. The counters
        // are checked once all writers are done.
        store.CountResult(r.failed != 0);
        store.AddResult(r);
      }
    });
  }
  for (std::thread& t : writers) t.join();
  // done is set only after every writer has joined, so the readers' last walks see the complete
  // chain.
  done = true;
  for (std::thread& t : readers) t.join();

  EXPECT_EQ(bad_walks, 0);
  // A nonzero count shows the readers actually ran alongside the writers.
  EXPECT_GT(walks, 0);
  std::vector<int> next_seq(kWriters, 0);
  size_t total = 0;
  for (const ResultRecord* r = store.first_run()->results; r != nullptr; r = r->next) {
    EXPECT_EQ(r->int_value, next_seq[r->count]++);
    ++total;
  }
  EXPECT_EQ(total, static_cast<size_t>(kWriters * kPerWriter));
  // Every CountResult call landed in one of the two counters, 8000 in all.
  EXPECT_EQ(store.passed_count() + store.failed_count(), kWriters * kPerWriter);
}

TEST(ResultsStore, NotificationsComeAfterTheLockIsLeftUnderLoad) {
  TestRunList store;
  Observer observer(store);
  store.SetObserver(&observer);
  store.StartRun("a", Identity());
  std::vector<std::thread> writers;
  for (int w = 0; w < 3; ++w) {
    writers.emplace_back([&] {
      for (int i = 0; i < 100; ++i) {
        store.AddResult(Result(23, false));
        store.RenameRun("b.seq");
      }
    });
  }
  for (std::thread& t : writers) t.join();
  store.EndRun(kStepGoOn, 0);
  // The count is one start, three notifications for each of the 300 writer iterations, and one
  // end, which makes 902.
  EXPECT_EQ(observer.events.size(), 1u + 3 * 100 * 3 + 1);
  EXPECT_EQ(observer.held, 0);
}

TEST(ResultsStore, VerdictOfAStoredResult) {
  struct Case {
    const char* why;
    ResultRecord result;
    const char* want;
  };
  // 35 is above the upper limit of 33, so the verdict is H; 20 below it gives L. error copies high
  // and differs only in its nonzero error, which turns the verdict into F.
  ResultRecord high = Result(23, true, 35.0);
  high.upper = 33.0;
  ResultRecord low = Result(23, true, 20.0);
  low.upper = 33.0;
  ResultRecord error = high;
  error.error = 30;
  ResultRecord rxlev = Result(17, true);
  rxlev.int_value = 50;
  rxlev.int_upper = 40;
  const Case kCases[] = {
      {"passed", Result(23, false), "P"},
      {"power above its limit", high, "H"},
      {"power below", low, "L"},
      {"power with a test-set error", error, "F"},
      {"another failed kind", rxlev, "F"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_STREQ(ResultVerdictCode(c.result), c.want);
  }
}

TEST(ResultTypes, TableRowsAndLookups) {
  const auto table = ResultTypeTable();
  ASSERT_EQ(table.size(), kResultTypeRowCount);
  std::set<int> kinds;
  // For each row: display text exists, unit text exists when its id is nonzero, step_id is not
  // repeated, and the real and integer flags are never both set.
  for (const ResultTypeDef& row : table) {
    SCOPED_TRACE(row.log_name);
    EXPECT_TRUE(HasString(row.display_text_id));
    if (row.unit_text_id != 0) { EXPECT_TRUE(HasString(row.unit_text_id)); }
    EXPECT_TRUE(kinds.insert(row.step_id).second) << "repeated kind";
    EXPECT_NE((row.display_flags & RTF_REAL_VALUE) != 0 && (row.display_flags & RTF_INT_VALUE) != 0,
              true);
  }
  // These kinds, which the record calls write, have no row in the table.
  for (int special : {1, 3, 31, 32, 94}) EXPECT_EQ(FindResultType(special), nullptr);
  EXPECT_EQ(FindResultType(2)->log_flags, 0x60210);
  EXPECT_EQ(FindResultType(119)->display_text_id, 61271);
  EXPECT_EQ(FindResultTypeByLogName("GPRS_BER")->step_id, 106) << "the first row wins";
  EXPECT_EQ(FindResultTypeByLogName("gprs_ber"), nullptr) << "names compare with case";
  EXPECT_EQ(LoadStr(FindResultType(23)->display_text_id), "TX AVERAGE POWER");
  // These integer kinds must also carry RTF_INT_VALUE in their rows.
  for (int kind : {17, 18, 104, 105}) {
    EXPECT_TRUE(IsIntegerResultKind(kind));
    EXPECT_NE(FindResultType(kind)->display_flags & RTF_INT_VALUE, 0);
  }
  EXPECT_TRUE(IsIntegerResultKind(116)) << "the GPRS test mode is an integer";
  EXPECT_FALSE(IsIntegerResultKind(23));
  EXPECT_FALSE(IsIntegerResultKind(3)) << "a kind without a row";
}

// The test writes the settings globals directly. CurrentRunIdentity copies them along with the
// station's operator name and the serial number given. start_time is taken from the current clock,
// so it is only checked against a lower bound.
TEST_F(CoreTest, RunIdentityComesFromTheSettings) {
  cfg::Name = "Shop";
  cfg::Address = "Street 1\r\nTown";
  cfg::Telephone = "555";
  cfg::TesterType = 1;
  TheStation().operator_name = "alice";
  const RunIdentity who = CurrentRunIdentity("9/1");
  EXPECT_EQ(who.company_name, "Shop");
  EXPECT_EQ(who.company_address, "Street 1\r\nTown");
  EXPECT_EQ(who.company_telephone, "555");
  EXPECT_EQ(who.tester_type, 1);
  EXPECT_EQ(who.operator_name, "alice");
  EXPECT_EQ(who.serial_number, "9/1");
  EXPECT_GT(who.start_time, 1700000000);
  // The station is shared state, so the operator name is cleared so that later tests don't inherit
  // it.
  TheStation().operator_name.clear();
}

}  // namespace
}  // namespace kestrova::testing
