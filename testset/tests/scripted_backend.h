// A back end whose procedures and measurements follow a script of the test:
// procedures complete, fail or time out when the test sets an event;
// measurements read a list of readings, the last one repeated.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "backend.h"
#include "fake_backend.h"
#include "level_settle.h"

namespace cdlib {

class ScriptedBackend;

// Steps whose wait ends on the back end's events. Each object counts its
// own slices, so a test sees whether the WaitFor partner took the same one.
class ScriptedSteps final : public ProcedureSteps {
 public:
  // The steps keep the back end's pointer without owning it, so the back end must outlive every
  // steps object it makes.
  ScriptedSteps(const ProcedureRequest& request, ScriptedBackend* backend)
      : ProcedureSteps(request), backend_(backend) {}

  TestSetError Start(kplatform::Event* abort, bool* finished) override;
  ProcedureProgress Wait(kplatform::Event* abort, uint32_t ms) override;
  void Cancel(ProcedureEnd why) override;

  // Counts the Wait calls on this object only, while the back end's waits_ counts them over all
  // steps.
  int slices() const { return slices_; }
  // The answer as a polling set sees it, on every poll.
  void SeeAnswer() { NotifyAnswered(); }

 private:
  ScriptedBackend* backend_;
  int slices_ = 0;
};

class ScriptedBackend : public FakeBackend {
 public:
  explicit ScriptedBackend(BackendKind kind) : FakeBackend(kind) {}

  // ---- Procedures ----
  TestSetError MakeProcedure(const ProcedureRequest& request,
                             std::unique_ptr<ProcedureSteps>* steps) override {
    // mu_ guards made_, last_steps_ and cancels_, which Cancel also writes through the same mutex.
    std::lock_guard<std::mutex> hold(mu_);
    made_.push_back(request);
    // The request is recorded even when the scripted result is a failure, and steps is left
    // unwritten then.
    if (make_result_ != TS_OK) return make_result_;
    auto made = std::make_unique<ScriptedSteps>(request, this);
    // A plain pointer to an object whose ownership passes to the caller; it is only usable while
    // the caller keeps the steps.
    last_steps_ = made.get();
    *steps = std::move(made);
    return TS_OK;
  }

  TestSetError GetDialledDigits(DialledRecord* dialled) override {
    *dialled = dialled_;
    return TS_OK;
  }

  // ---- Measurements ----
  TestSetError TestOffered(const TestRequest&) override { return offered_result_; }
  // The request and deadline are handed back even when prepare_result_ is a failure.
  TestSetError PrepareTest(const TestRequest& request, kplatform::Event*,
                           uint32_t* deadline_ms) override {
    prepared_.push_back(request);
    *deadline_ms = deadline_ms_;
    return prepare_result_;
  }
  TestSetError MeasureTx(TxQuantity quantity, bool gprs, kplatform::Event*,
                         TxReading* reading) override {
    tx_quantities_.push_back(quantity);
    gprs_reads_ += gprs ? 1 : 0;
    *reading = Next(tx_script_);
    // Next reads with reads_ before AfterRead raises it, so read n (from 0) takes entry n: with
    // two entries, the third read gets the second one again.
    return AfterRead();
  }
  TestSetError MeasureAllTx(bool, kplatform::Event*, AllTxReading* reading) override {
    *reading = Next(all_tx_script_);
    return AfterRead();
  }
  // A scripted status of -1 leaves the status as it came in.
  TestSetError MeasureErrorRate(ErrorRate rate, kplatform::Event*,
                                ErrorRateReading* reading) override {
    rates_read_.push_back(rate);
    // operator[] inserts an empty script for an unscripted rate, which yields a default reading;
    // the index is reads_, shared with every other kind of measurement.
    const ErrorRateReading next = NextOf(rate_script_[rate], reads_);
    reading->percent = next.percent;
    reading->progress = next.progress;
    if (next.status >= 0) reading->status = next.status;
    return AfterRead();
  }
  TestSetError MeasureErrorRates(std::span<const ErrorRate> rates, kplatform::Event*,
                                 std::span<ErrorRateReading> readings) override {
    // Counts calls of this method alone; the index combined_reads_ - 1 makes the first combined
    // call take entry 0 of each rate's script, apart from reads_, which AfterRead still raises.
    ++combined_reads_;
    for (size_t i = 0; i < rates.size(); ++i) {
      const ErrorRateReading next = NextOf(rate_script_[rates[i]], combined_reads_ - 1);
      readings[i].percent = next.percent;
      readings[i].progress = next.progress;
      if (next.status >= 0) readings[i].status = next.status;
    }
    return AfterRead();
  }
  TestSetError MeasureReport(ReportValue, bool, kplatform::Event*,
                             ReportReading* reading) override {
    *reading = Next(report_script_);
    return AfterRead();
  }

  // Procedure script.
  kplatform::Event complete_{true, false};
  kplatform::Event failure_{true, false};
  kplatform::Event own_timeout_{true, false};
  TestSetError make_result_ = TS_OK;
  TestSetError start_result_ = TS_OK;
  TestSetError complete_result_ = TS_OK;
  bool finished_at_start_ = false;
  DialledRecord dialled_{"+4412345", 0};
  // What happened.
  std::vector<ProcedureRequest> made_;
  std::atomic<int> starts_{0};
  // Unlike each steps object's slices_, which is a plain int raised only by its own Wait.
  std::atomic<int> waits_{0};  // slices begun, over all steps
  std::vector<ProcedureEnd> cancels_;
  ScriptedSteps* last_steps_ = nullptr;
  std::mutex mu_;

  // Measurement script.
  TestSetError offered_result_ = TS_OK;
  TestSetError prepare_result_ = TS_OK;
  uint32_t deadline_ms_ = 5000;
  TestSetError read_result_ = TS_OK;
  // Each default script holds one entry, so unscripted reads keep returning it.
  std::vector<TxReading> tx_script_{{0, kComplete}};
  std::vector<AllTxReading> all_tx_script_{AllTxReading{}};
  std::map<ErrorRate, std::vector<ErrorRateReading>> rate_script_;
  std::vector<ReportReading> report_script_{{0, 1}};
  // Set this event during read number abort_at_read_ (1 the first).
  kplatform::Event* abort_during_read_ = nullptr;
  // The default 0 never matches, because reads_ is at least 1 when AfterRead compares it.
  int abort_at_read_ = 0;
  // What happened.
  std::vector<TestRequest> prepared_;
  std::vector<TxQuantity> tx_quantities_;
  std::vector<ErrorRate> rates_read_;
  int gprs_reads_ = 0;
  std::atomic<int> reads_ = 0;  // read by a test while a worker polls
  int combined_reads_ = 0;

 private:
  template <typename T>
  static T NextOf(const std::vector<T>& script, int index) {
    if (script.empty()) return T{};
    return script[std::min<size_t>(static_cast<size_t>(index), script.size() - 1)];
  }
  template <typename T>
  T Next(const std::vector<T>& script) {
    return NextOf(script, reads_);
  }
  // Raises reads_ first, so abort_at_read_ 1 sets the event during the first read; every read
  // returns read_result_.
  TestSetError AfterRead() {
    ++reads_;
    if (abort_during_read_ != nullptr && reads_ == abort_at_read_) abort_during_read_->Set();
    std::this_thread::yield();  // polls follow without pause
    return read_result_;
  }
};

inline TestSetError ScriptedSteps::Start(kplatform::Event* abort, bool* finished) {
  // Counted before the scripted result is checked, so failed starts count too.
  backend_->starts_.fetch_add(1);
  if (backend_->start_result_ != TS_OK) return backend_->start_result_;
  const TestSetError settled = WaitLevelSettled(abort);
  // On any non-OK result, finished is left unwritten; it is written only on the path that returns
  // TS_OK.
  if (settled != TS_OK) return settled;
  *finished = backend_->finished_at_start_;
  return TS_OK;
}

inline ProcedureProgress ScriptedSteps::Wait(kplatform::Event* abort, uint32_t ms) {
  ++slices_;
  backend_->waits_.fetch_add(1);
  // Index order is the answer: 0 complete, 1 failure, 2 own timeout, 3 abort.
  kplatform::Waitable* objects[4] = {&backend_->complete_, &backend_->failure_,
                                     &backend_->own_timeout_, abort};
  // With no abort event only the first three are waited on.
  const size_t count = abort != nullptr ? 4 : 3;
  const int waited = kplatform::WaitForMultiple(std::span(objects, count), false, ms);
  // Index 3, the abort, and any other result fall into default, so the slice reports the procedure
  // still running.
  switch (waited - kplatform::kWaitObject0) {
    case 0:
      // Only completion calls NotifyAnswered; failure and timeout leave it uncalled.
      NotifyAnswered();
      return ProcedureProgress::Complete(backend_->complete_result_);
    case 1:
      return ProcedureProgress::Failed();
    case 2:
      return ProcedureProgress::TimedOut();
    default:
      return ProcedureProgress::Running();
  }
}

inline void ScriptedSteps::Cancel(ProcedureEnd why) {
  // Cancel only records the reason; it sets or resets none of the script's events.
  std::lock_guard<std::mutex> hold(backend_->mu_);
  backend_->cancels_.push_back(why);
}

}  // namespace cdlib
