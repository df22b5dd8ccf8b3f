// The results store: the one record of the current unit's test runs. One
// RunRecord per run of a script or control script, holding the ResultRecords
// that the step executors produce, plus runs read back from the unit's
// history (put in front, complete).
//
// NOTES ON THE DESIGN
//
// 1. One recursive lock guards the list, every run and every result. Each
//    operation holds it while it touches them; readers that walk runs or
//    results take it through Lock().
// 2. Notifications to the views are sent only after the lock is left, so the
//    user-interface thread, which takes the lock while handling them, never
//    waits on a run thread that holds it.
// 3. The store owns its runs and each run owns its results and texts. Runs
//    are deleted only on the user-interface thread, so a view may keep a run
//    or result pointer between calls; the run thread only appends.
// 4. The run in progress is always the last run; only it gets results.
// 5. last_run_index() is the 0-based index of the last run (-1 when empty),
//    changed under the lock by every operation that adds or removes runs.
//
// The result payload, a block of 32-bit words whose meaning depended on the
// kind (and held text pointers in some words), is a set of typed fields
// here; each field names the word it stands for.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "authoring/steps/step_id.h"
#include "core/results/step_result.h"

namespace kestrova {

// Kinds with a payload of their own, named by the steps that record them.
inline constexpr StepId kResultSystemType = kSystemType;
inline constexpr StepId kResultCableGain = kSetRfCableGain;
inline constexpr StepId kResultRegistration = kRegistration;
inline constexpr StepId kResultPlaceCall = kPlaceCall;
inline constexpr StepId kResultMoSms = kMobileOriginatedSms;
inline constexpr StepId kResultHeader = kPrintHeader;
inline constexpr StepId kResultSummary = kPrintSummary;
inline constexpr StepId kResultGprsRegistration = kGprsRegistration;
// The value of a cable-gain result; its limits then hold the offsets.
inline constexpr int32_t kCableGainMarker = 99999;

// True for the kinds whose value and limits are integers, as their row of
// the result types says (result_types.h); the other kinds hold doubles.
bool IsIntegerResultKind(int kind);

// Kinds 3 and 94: what the registration reported (words 0-22).
struct RegistrationFields {
  std::string imsi;               // word 0, laid out by FormatImsi
  std::string imei;               // word 1, laid out by FormatImei
  int32_t power_class = 0;        // word 2
  int32_t low_band_class = 0;     // word 3
  int32_t class_1800 = 0;         // word 4: high band when band-mask bit 4 is set
  int32_t class_1900 = 0;         // word 5: high band when band-mask bit 8 is set
  int32_t revision = 0;           // word 6
  int32_t a5_algorithms = 0;      // word 7
  int32_t auth_check = 0;         // word 8
  int32_t auth_result = 0;        // word 9
  uint32_t auth_response = 0;     // word 10
  std::string manufacturer_type;  // word 11: "%s (%s)" or empty
  int32_t band_mask = 0;          // word 12: 1 GSM 900, 4 1800, 8 1900, 16 850
  int32_t gprs_ciphering = 0;     // word 13, kind 94 only
  std::array<int32_t, 9> access_capability{};  // words 14-22, kind 94 only

  friend bool operator==(const RegistrationFields&, const RegistrationFields&) = default;
};

struct ResultRecord {
  ResultRecord* next = nullptr;  // owned by the run; null at the end
  int32_t kind = 0;              // the producing step's id
  int32_t failed = 0;            // 1 failed, 0 passed
  int32_t error = 0;             // test-set error code, 0 none

  // Words 0-5, real-valued kinds: value and limits; all 0 when error != 0.
  double value = 0.0;
  double lower = 0.0;
  double upper = 0.0;
  // Words 0-2 of the integer kinds; kind 1: the system type in int_value;
  // kind 2: kCableGainMarker, output offset, input offset (tenths of dB).
  int32_t int_value = 0;
  int32_t int_lower = 0;
  int32_t int_upper = 0;

  int32_t arfcn = 0;           // word 6: traffic channel
  int32_t timeslot = 0;        // word 7
  int32_t timing_advance = 0;  // word 8
  int32_t ms_power = 0;        // word 9
  int32_t rfgen_level = 0;     // word 10: tenths of dBm
  int32_t count = 0;           // word 11: burst or sample count
  int32_t coding_scheme = 0;   // word 12: GPRS kinds 106, 107, 119, 120
  std::string dialled_digits;  // word 13: kind 16
  std::string sms_text;        // word 14: kind 28

  RegistrationFields registration;  // kinds 3 and 94
};

// Compares everything but `next`.
bool SameResult(const ResultRecord& a, const ResultRecord& b);

struct RunRecord {
  RunRecord() = default;
  ~RunRecord();  // frees the results
  RunRecord(const RunRecord&) = delete;
  RunRecord& operator=(const RunRecord&) = delete;

  RunRecord* next = nullptr;
  ResultRecord* results = nullptr;  // first result, owned
  std::string company_name;
  std::string company_address;
  std::string company_telephone;
  int32_t tester_type = 0;
  std::string operator_name;
  // Seconds since 1 Jan 1970 UTC; 64 bits, so runs after 2038 keep their date.
  int64_t start_time = 0;
  std::optional<std::string> script_name;  // none for an untitled script
  int32_t passed = 0;
  int32_t failed = 0;
  int32_t aborted = 0;
  int32_t failed_and_aborted = 0;
  std::string serial_number;
  int32_t system_type = 0;
  int32_t complete = 0;
  int32_t enabled = 0;

  // The last result, walking from the first; nullptr when none.
  ResultRecord* LastResult() const;
  size_t ResultCount() const;
};

// Frees a chain of runs linked by next, each with its results.
void FreeRunChain(RunRecord* first);
struct RunChainDeleter {
  void operator()(RunRecord* first) const { FreeRunChain(first); }
};
// A chain of runs outside the store (history runs, copies); owns every run.
using RunChain = std::unique_ptr<RunRecord, RunChainDeleter>;

// What StartRun copies into a new run.
struct RunIdentity {
  std::string company_name;       // Name
  std::string company_address;    // Address
  std::string company_telephone;  // Telephone
  int32_t tester_type = 0;        // TesterType
  std::string operator_name;
  std::string serial_number;  // of the open test-set connection
  int64_t start_time = 0;
};
// The settings, the operator's name and the time now, with the serial number
// of the test-set connection.
RunIdentity CurrentRunIdentity(std::string serial_number);

// The views' side of the store. Called after the lock is left, on the thread
// of the operation.
class ResultsObserver {
 public:
  virtual ~ResultsObserver() = default;
  virtual void RunStarted(int /*index*/) {}
  virtual void RunRenamed(int /*index*/) {}
  virtual void RunEnded(int /*index*/) {}
  virtual void RunCounts(int /*show*/, int /*total*/, int /*passed*/, int /*failed*/) {}
  virtual void ResultAdded(RunRecord* /*run*/, ResultRecord* /*result*/) {}
  virtual void RunsInserted(int /*count*/) {}
};

class TestRunList {
 public:
  TestRunList() = default;
  ~TestRunList();
  TestRunList(const TestRunList&) = delete;
  TestRunList& operator=(const TestRunList&) = delete;

  // The observer (nullptr: none). Set it while no operation runs.
  void SetObserver(ResultsObserver* observer) { observer_.store(observer); }

  // Held by readers that walk runs and results.
  std::unique_lock<std::recursive_mutex> Lock() const {
    return std::unique_lock<std::recursive_mutex>(mutex_);
  }
  std::recursive_mutex& mutex() const { return mutex_; }

  // --- runs ---
  // Appends a new run (enabled, open) and makes it the run in progress; the
  // counters and the cable-gain record start again.
  void StartRun(std::string_view script_path, const RunIdentity& identity);
  // The last run's script name := the path's file name; none for "".
  void SetRunScriptName(std::string_view script_path);
  void RenameRun(std::string_view script_path);
  // Closes the last run with the step result r: passed and failed from the
  // counters, aborted = (r is not kStepGoOn), failed and aborted = (r is
  // kStepFailedStopped).
  void EndRun(StepResult step_result, int32_t system_type);
  RunRecord* GetRun(int index) const;
  int IsRunEnabled(int index) const;
  void SetRunEnabled(int index, int value);
  // Unlinks the run and frees it. False (nothing freed) when it is not in
  // the store: a run outside it belongs to whoever holds it.
  bool DeleteRun(RunRecord* run);
  // From `first` (in the store) to the end; with nullptr every run, or every
  // run but the last one when keep_last is set.
  void DeleteAllRuns(RunRecord* first, bool keep_last);
  void DeleteLastRun();
  // Puts the chain in front of the store, every run marked complete.
  void AppendRuns(RunChain chain);
  // A copy of the run without its texts, holding copies of its failed
  // results in order.
  RunChain CopyRunFailures(const RunRecord& run) const;

  // --- results ---
  // Appends a copy to the run in progress. False when there is no run (or no
  // memory, after the Low Memory message).
  bool AddResult(const ResultRecord& record);
  // The last registration (kind 3) result of the last run; nullptr when none.
  const ResultRecord* LastRegistrationResult() const;

  // The pass and fail counters of the run in progress.
  void CountResult(bool failed);
  int passed_count() const;
  int failed_count() const;

  // Whether the recorders add anything (TheRun().record_results).
  void SetRecording(bool on) { recording_.store(on); }
  bool recording() const { return recording_.load(); }

  // Recorders that need nothing from the test set.
  void RecordSystemType(int32_t system_type);
  void RecordHeader();
  // The counters into the last run, then the summary result.
  void RecordSummary();
  // The cable-gain rule with the offsets now applied (tenths of dB). first:
  // before a result, record unless this run already recorded these offsets;
  // not first (after a cable-gain step): record only when this run recorded
  // a cable gain and the offsets changed since.
  void RecordCableGain(bool first, int32_t input_offset, int32_t output_offset);

  int last_run_index() const;
  RunRecord* first_run() const;
  RunRecord* last_run() const;
  ResultRecord* last_result() const;

 private:
  struct Pending;
  void Notify(const Pending& pending) const;
  RunRecord* FindPredecessor(const RunRecord* run, bool* found) const;
  void RefindLast();
  void UnlinkFrom(RunRecord* predecessor, RunRecord* first);

  mutable std::recursive_mutex mutex_;
  std::atomic<ResultsObserver*> observer_{nullptr};
  std::atomic<bool> recording_{true};
  RunRecord* first_ = nullptr;
  RunRecord* last_ = nullptr;
  ResultRecord* last_result_ = nullptr;
  int last_run_index_ = -1;
  int passed_ = 0;
  int failed_ = 0;
  bool cable_gain_recorded_ = false;
  int32_t last_input_offset_ = 0;
  int32_t last_output_offset_ = 0;
};

// The store of the process.
TestRunList& TestRuns();

}  // namespace kestrova
