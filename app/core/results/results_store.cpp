// The results store. Every operation collects what it has to tell the views
// while it holds the lock and tells them after leaving it (design note 2 in
// results_store.h).
#include "core/results/results_store.h"

#include <ctime>
#include <new>
#include <utility>

#include "core/bridge/message_box.h"
#include "core/config/password.h"
#include "core/results/result_types.h"
#include "core/config/settings.h"
#include "kplatform/paths.h"

namespace kestrova {
namespace {

inline constexpr int kStrNotEnoughMemory = 27417;
inline constexpr int kStrLowMemory = 27418;

// Frees a result chain node by node. next is read before the delete because the node is gone
// afterwards. A null start frees nothing.
void FreeResults(ResultRecord* result) {
  while (result != nullptr) {
    ResultRecord* next = result->next;
    delete result;
    result = next;
  }
}

}  // namespace

// What one operation tells the views once the lock is left.
struct TestRunList::Pending {
  // Each optional is set only when that event happened. Its index or count is captured under the
  // lock, so Notify reports the value of that moment even if another operation changes the store
  // first.
  std::optional<int> started, renamed, ended, inserted;
  bool counts = false;
  int total = 0, passed = 0, failed = 0;
  // These point into the store and are used after the lock is left. That works because runs are
  // only deleted on the user-interface thread.
  RunRecord* run = nullptr;
  ResultRecord* result = nullptr;
  bool low_memory = false;
};

// Example: RXLEV logs kContext | kIntRange, which has RTF_INT_VALUE, so true. TXPWR logs kRange
// with RTF_REAL_VALUE, so false. GPRS_START_TESTMODE is true through RTF_TEST_MODE. A kind without
// a row gives false.
bool IsIntegerResultKind(int kind) {
  // The GPRS test mode is logged as an integer value of its own.
  const ResultTypeDef* row = FindResultType(kind);
  return row != nullptr && (row->log_flags & (RTF_INT_VALUE | RTF_TEST_MODE)) != 0;
}

// Strings compare by content, and registration uses its defaulted operator==. So a result copied
// into another run compares equal to its source.
bool SameResult(const ResultRecord& a, const ResultRecord& b) {
  return a.kind == b.kind && a.failed == b.failed && a.error == b.error && a.value == b.value &&
         a.lower == b.lower && a.upper == b.upper && a.int_value == b.int_value &&
         a.int_lower == b.int_lower && a.int_upper == b.int_upper && a.arfcn == b.arfcn &&
         a.timeslot == b.timeslot && a.timing_advance == b.timing_advance &&
         a.ms_power == b.ms_power && a.rfgen_level == b.rfgen_level && a.count == b.count &&
         a.coding_scheme == b.coding_scheme && a.dialled_digits == b.dialled_digits &&
         a.sms_text == b.sms_text && a.registration == b.registration;
}

// Frees only this run's results, never the runs after it through next. A run must be unlinked
// before it is deleted alone; FreeRunChain frees a whole chain.
RunRecord::~RunRecord() { FreeResults(results); }

// Walks the whole chain each call. The store keeps last_result_ so that appending a result does
// not need this walk.
ResultRecord* RunRecord::LastResult() const {
  ResultRecord* result = results;
  while (result != nullptr && result->next != nullptr) result = result->next;
  return result;
}

size_t RunRecord::ResultCount() const {
  size_t count = 0;
  for (const ResultRecord* r = results; r != nullptr; r = r->next) ++count;
  return count;
}

void FreeRunChain(RunRecord* run) {
  while (run != nullptr) {
    RunRecord* next = run->next;
    delete run;
    run = next;
  }
}

// Reads the settings and the station's operator at call time. start_time has whole-second
// resolution, so two runs started in the same second share it.
RunIdentity CurrentRunIdentity(std::string serial_number) {
  RunIdentity identity;
  identity.company_name = cfg::Name;
  identity.company_address = cfg::Address;
  identity.company_telephone = cfg::Telephone;
  identity.tester_type = cfg::TesterType;
  identity.operator_name = TheStation().operator_name;
  identity.serial_number = std::move(serial_number);
  identity.start_time = static_cast<int64_t>(std::time(nullptr));
  return identity;
}

TestRunList::~TestRunList() { FreeRunChain(first_); }

// The low-memory message goes out first, then the callbacks in a fixed order. observer_ is loaded
// once, so every callback of one operation reaches the same observer.
void TestRunList::Notify(const Pending& p) const {
  if (p.low_memory) ShowMessageDetail(kStrLowMemory, kStrNotEnoughMemory, nullptr);
  ResultsObserver* observer = observer_.load();
  if (observer == nullptr) return;
  if (p.started) observer->RunStarted(*p.started);
  if (p.renamed) observer->RunRenamed(*p.renamed);
  if (p.ended) observer->RunEnded(*p.ended);
  if (p.counts) observer->RunCounts(1, p.total, p.passed, p.failed);
  if (p.result != nullptr) observer->ResultAdded(p.run, p.result);
  if (p.inserted) observer->RunsInserted(*p.inserted);
}

// Only the allocation and the string copies sit inside try. On bad_alloc no run is added, the
// counters keep their values, and only the low-memory message is sent.
void TestRunList::StartRun(std::string_view script_path, const RunIdentity& identity) {
  Pending pending;
  {
    std::lock_guard lock(mutex_);
    std::unique_ptr<RunRecord> run;
    try {
      run = std::make_unique<RunRecord>();
      run->company_name = identity.company_name;
      run->company_address = identity.company_address;
      run->company_telephone = identity.company_telephone;
      run->operator_name = identity.operator_name;
      run->serial_number = identity.serial_number;
    } catch (const std::bad_alloc&) {
      run.reset();
      pending.low_memory = true;
    }
    if (run != nullptr) {
      run->tester_type = identity.tester_type;
      run->start_time = identity.start_time;
      run->enabled = 1;
      RunRecord* added = run.release();
      (last_ != nullptr ? last_->next : first_) = added;
      last_ = added;
      // Without this the next AddResult would append to the previous run's results instead of
      // starting the new run's list.
      last_result_ = nullptr;
      passed_ = failed_ = 0;
      cable_gain_recorded_ = false;
      // Called with the lock held; the recursive mutex lets SetRunScriptName take it again.
      SetRunScriptName(script_path);
      // Pre-increment gives the new run's position: an empty store goes from -1 to 0.
      pending.started = ++last_run_index_;
    }
  }
  Notify(pending);
}

void TestRunList::SetRunScriptName(std::string_view script_path) {
  std::lock_guard lock(mutex_);
  if (last_ == nullptr) return;
  if (script_path.empty()) {
    last_->script_name.reset();
  } else {
    last_->script_name = std::string(kplatform::FileNamePart(script_path));
  }
}

void TestRunList::RenameRun(std::string_view script_path) {
  Pending pending;
  {
    std::lock_guard lock(mutex_);
    // Returning inside the braces skips Notify, so no rename is reported when there is no run.
    if (last_ == nullptr) return;
    SetRunScriptName(script_path);
    pending.renamed = last_run_index_;
  }
  Notify(pending);
}

void TestRunList::EndRun(StepResult step_result, int32_t system_type) {
  Pending pending;
  {
    std::lock_guard lock(mutex_);
    if (last_ == nullptr) return;
    // Copies the counters as they are now. Later CountResult calls change passed_ and failed_ but
    // not these fields until RecordSummary copies them again.
    last_->passed = passed_;
    last_->failed = failed_;
    last_->aborted = step_result != kStepGoOn ? 1 : 0;
    last_->failed_and_aborted = step_result == kStepFailedStopped ? 1 : 0;
    last_->system_type = system_type;
    last_->complete = 1;
    pending.ended = last_run_index_;
  }
  Notify(pending);
}

// Counts nodes from first_. A negative index, or one past the end, gives nullptr. Example: with
// three runs, index 2 is the last run and 3 gives nullptr.
RunRecord* TestRunList::GetRun(int index) const {
  std::lock_guard lock(mutex_);
  if (index < 0) return nullptr;
  RunRecord* run = first_;
  for (int i = 0; run != nullptr && i < index; ++i) run = run->next;
  return run;
}

// GetRun locks the same recursive mutex a second time, which it allows.
int TestRunList::IsRunEnabled(int index) const {
  std::lock_guard lock(mutex_);
  const RunRecord* run = GetRun(index);
  return run != nullptr ? run->enabled : 0;
}

void TestRunList::SetRunEnabled(int index, int value) {
  std::lock_guard lock(mutex_);
  if (RunRecord* run = GetRun(index)) run->enabled = value;
}

// Returns nullptr both for the head and for a run not in the list. found tells these two cases
// apart.
RunRecord* TestRunList::FindPredecessor(const RunRecord* run, bool* found) const {
  RunRecord* previous = nullptr;
  for (RunRecord* r = first_; r != nullptr; previous = r, r = r->next) {
    if (r == run) {
      *found = true;
      return previous;
    }
  }
  *found = false;
  return nullptr;
}

// Recounts after a removal. The final node's 0-based position becomes last_run_index_ (-1 when
// empty), and last_result_ is derived again from that run's results.
void TestRunList::RefindLast() {
  int index = -1;
  RunRecord* last = nullptr;
  for (RunRecord* r = first_; r != nullptr; r = r->next) {
    last = r;
    ++index;
  }
  last_ = last;
  last_run_index_ = index;
  last_result_ = last != nullptr ? last->LastResult() : nullptr;
}

// Cuts the list before `first` and frees `first` and every run after it.
void TestRunList::UnlinkFrom(RunRecord* predecessor, RunRecord* first) {
  (predecessor != nullptr ? predecessor->next : first_) = nullptr;
  // After the cut the freed runs are no longer reachable from first_, so RefindLast sees only the
  // runs before `first`.
  FreeRunChain(first);
  RefindLast();
}

// The predecessor, or first_, skips the run and the index drops by one. If the run was last, the
// previous run becomes last along with its last result. The run's results go with it through its
// destructor.
bool TestRunList::DeleteRun(RunRecord* run) {
  std::lock_guard lock(mutex_);
  bool found = false;
  RunRecord* previous = FindPredecessor(run, &found);
  if (!found) return false;
  (previous != nullptr ? previous->next : first_) = run->next;
  --last_run_index_;
  if (run == last_) {
    last_ = previous;
    last_result_ = previous != nullptr ? previous->LastResult() : nullptr;
  }
  delete run;
  return true;
}

// Three cases. A given `first` frees from there to the end, and nothing happens if it is not in
// the store. keep_last frees everything before the last run. Otherwise the whole list goes.
void TestRunList::DeleteAllRuns(RunRecord* first, bool keep_last) {
  std::lock_guard lock(mutex_);
  if (first != nullptr) {
    bool found = false;
    RunRecord* previous = FindPredecessor(first, &found);
    if (found) UnlinkFrom(previous, first);
    return;
  }
  if (keep_last && last_ != nullptr) {
    RunRecord* kept = last_;
    RunRecord* run = first_;
    // The kept run is the tail, so its next is already null. Once the runs before it are freed it
    // is the only run, and RefindLast sets the index to 0.
    while (run != kept) {
      RunRecord* next = run->next;
      delete run;
      run = next;
    }
    first_ = kept;
    RefindLast();
    return;
  }
  UnlinkFrom(nullptr, first_);
}

void TestRunList::DeleteLastRun() {
  std::lock_guard lock(mutex_);
  if (last_ != nullptr) DeleteRun(last_);
}

void TestRunList::AppendRuns(RunChain chain) {
  Pending pending;
  {
    std::lock_guard lock(mutex_);
    // The store owns the chain from here. An empty chain returns before Notify, so nothing is
    // reported.
    RunRecord* head = chain.release();
    if (head == nullptr) return;
    int length = 0;
    RunRecord* tail = nullptr;
    for (RunRecord* r = head; r != nullptr; r = r->next) {
      r->complete = 1;
      tail = r;
      ++length;
    }
    // History runs go in front: the chain's tail links to the old head. last_ changes only when
    // the store was empty, so the run in progress stays last.
    tail->next = first_;
    first_ = head;
    if (last_ == nullptr) {
      last_ = tail;
      last_result_ = tail->LastResult();
    }
    // Existing runs move back by length positions. From an empty store, three inserted runs take
    // -1 to 2.
    last_run_index_ += length;
    pending.inserted = length;
  }
  Notify(pending);
}

RunChain TestRunList::CopyRunFailures(const RunRecord& run) const {
  std::lock_guard lock(mutex_);
  RunChain copy(new RunRecord);
  copy->tester_type = run.tester_type;
  copy->start_time = run.start_time;
  copy->passed = run.passed;
  copy->failed = run.failed;
  copy->aborted = run.aborted;
  copy->failed_and_aborted = run.failed_and_aborted;
  copy->system_type = run.system_type;
  copy->complete = run.complete;
  copy->enabled = run.enabled;
  // The copies own their texts: the run they came from may be deleted first.
  ResultRecord** tail = &copy->results;
  // tail holds the address of the link to fill next, so failures keep their order. A run without
  // failures yields a copy whose results is null.
  for (const ResultRecord* r = run.results; r != nullptr; r = r->next) {
    if (!r->failed) continue;
    *tail = new ResultRecord(*r);
    (*tail)->next = nullptr;
    tail = &(*tail)->next;
  }
  return copy;
}

bool TestRunList::AddResult(const ResultRecord& record) {
  Pending pending;
  {
    std::lock_guard lock(mutex_);
    // The copy is made and linked under the lock, after last_result_ or as the run's first result.
    // The counts sent with it are the current counters, which only CountResult changes.
    if (last_ == nullptr) return false;  // no run to take it
    ResultRecord* stored = nullptr;
    try {
      stored = new ResultRecord(record);
    } catch (const std::bad_alloc&) {
      pending.low_memory = true;
    }
    if (stored != nullptr) {
      stored->next = nullptr;
      (last_result_ != nullptr ? last_result_->next : last_->results) = stored;
      last_result_ = stored;
      pending.counts = true;
      pending.total = passed_ + failed_;
      pending.passed = passed_;
      pending.failed = failed_;
      pending.run = last_;
      pending.result = stored;
    }
  }
  Notify(pending);
  // True only when a copy was stored: false both for no run and for a failed allocation.
  return pending.result != nullptr;
}

const ResultRecord* TestRunList::LastRegistrationResult() const {
  std::lock_guard lock(mutex_);
  if (last_ == nullptr) return nullptr;
  const ResultRecord* found = nullptr;
  for (const ResultRecord* r = last_->results; r != nullptr; r = r->next) {
    // found keeps being overwritten, so the last registration in the run wins.
    if (r->kind == kResultRegistration) found = r;
  }
  return found;
}

void TestRunList::CountResult(bool failed) {
  // While recording is off the counters do not move, matching the results that are not added.
  if (!recording()) return;
  std::lock_guard lock(mutex_);
  ++(failed ? failed_ : passed_);
}

int TestRunList::passed_count() const {
  std::lock_guard lock(mutex_);
  return passed_;
}

int TestRunList::failed_count() const {
  std::lock_guard lock(mutex_);
  return failed_;
}

void TestRunList::RecordSystemType(int32_t system_type) {
  if (!recording()) return;
  ResultRecord record;
  record.kind = kResultSystemType;
  record.int_value = system_type;
  AddResult(record);
}

void TestRunList::RecordHeader() {
  if (!recording()) return;
  ResultRecord record;
  record.kind = kResultHeader;
  AddResult(record);
}

void TestRunList::RecordSummary() {
  if (!recording()) return;
  {
    std::lock_guard lock(mutex_);
    if (last_ != nullptr) {
      last_->passed = passed_;
      last_->failed = failed_;
    }
  }
  ResultRecord record;
  record.kind = kResultSummary;
  AddResult(record);
}

void TestRunList::RecordCableGain(bool first, int32_t input_offset, int32_t output_offset) {
  if (!recording()) return;
  {
    std::lock_guard lock(mutex_);
    const bool changed =
        input_offset != last_input_offset_ || output_offset != last_output_offset_;
    // Example: first on a new run always records, because cable_gain_recorded_ was cleared by
    // StartRun. Not first, before any cable gain in this run, never records. Once recorded, both
    // cases record again only when an offset differs from the last recorded pair.
    const bool record = first ? (!cable_gain_recorded_ || changed) : (cable_gain_recorded_ && changed);
    if (!record) return;
  }
  ResultRecord result;
  result.kind = kResultCableGain;
  result.int_value = kCableGainMarker;
  result.int_lower = output_offset;
  result.int_upper = input_offset;
  // The remembered offsets change only after a successful add. A failed add leaves the next call
  // to apply the same rule to the old values.
  if (!AddResult(result)) return;
  std::lock_guard lock(mutex_);
  cable_gain_recorded_ = true;
  last_input_offset_ = input_offset;
  last_output_offset_ = output_offset;
}

int TestRunList::last_run_index() const {
  std::lock_guard lock(mutex_);
  return last_run_index_;
}

RunRecord* TestRunList::first_run() const {
  std::lock_guard lock(mutex_);
  return first_;
}

RunRecord* TestRunList::last_run() const {
  std::lock_guard lock(mutex_);
  return last_;
}

ResultRecord* TestRunList::last_result() const {
  std::lock_guard lock(mutex_);
  return last_result_;
}

TestRunList& TestRuns() {
  // Built on first use with thread-safe initialisation of the local static. Its destructor frees
  // every run at exit.
  static TestRunList store;
  return store;
}

}  // namespace kestrova
