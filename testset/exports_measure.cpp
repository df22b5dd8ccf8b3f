// Exported measurement operations: the Evaluate operations (judging against
// the stored limits, evaluate.h), the Test operations (the common loop of
// measure.h, then the Evaluate operation), the Measure operations (one read,
// then the abort event), the reports and the trace reads; with their GPRS
// forms, which differ only in the state they need.
#include <algorithm>
#include <array>
#include <cstring>

#include "backend.h"
#include "cdlib.h"
#include "cdlib_strings.h"
#include "evaluate.h"
#include "export_support.h"
#include "frame.h"
#include "measure.h"
#include "store.h"

namespace cdlib {
namespace {

// The order fixes the indexes: readings[0] and values[0] belong to RxBER1, and [1] to RxBER2.
// TestAllBer and MeasureAllBer rely on this order.
constexpr std::array<ErrorRate, 2> kBerRates{ErrorRate::kRxber1, ErrorRate::kRxber2};
// Index 0 is RxRBER1b, index 1 is RxRBER2 and index 2 is RxFER, matching the arguments of
// TestAllRber and MeasureAllRber.
constexpr std::array<ErrorRate, 3> kRberRates{ErrorRate::kRxrber1b, ErrorRate::kRxrber2,
                                              ErrorRate::kRxfer};

// Picks the measurement named in the BeginTest request. The return after the switch covers a value
// outside the listed enumerators.
Measurement MeasurementOf(TxQuantity quantity) {
  switch (quantity) {
    case TxQuantity::kPower: return Measurement::kTxPower;
    case TxQuantity::kTiming: return Measurement::kTxTiming;
    case TxQuantity::kProfile: return Measurement::kTxProfile;
    case TxQuantity::kRmsPhase: return Measurement::kRmsPhase;
    case TxQuantity::kPeakPhase: return Measurement::kPeakPhase;
    case TxQuantity::kFreq: return Measurement::kTxFreq;
  }
  return Measurement::kTxPower;
}

// Maps each error rate to its measurement. A value outside the enumerators falls back to RxBER1.
Measurement MeasurementOf(ErrorRate rate) {
  switch (rate) {
    case ErrorRate::kRxber1: return Measurement::kRxber1;
    case ErrorRate::kRxber2: return Measurement::kRxber2;
    case ErrorRate::kRxrber1b: return Measurement::kRxrber1b;
    case ErrorRate::kRxrber2: return Measurement::kRxrber2;
    case ErrorRate::kRxfer: return Measurement::kRxfer;
    case ErrorRate::kGprsRxber: return Measurement::kGprsRxber;
    case ErrorRate::kGprsRxbler: return Measurement::kGprsRxbler;
  }
  return Measurement::kRxber1;
}

// Sets the gprs flag of TestRate's request from the rate alone.
bool IsGprsRate(ErrorRate rate) {
  return rate == ErrorRate::kGprsRxber || rate == ErrorRate::kGprsRxbler;
}

// The stored limit of an error rate.
double RateLimit(const Store& s, ErrorRate rate) {
  // The GPRS rates have their own limits in the GPRS settings. Every other rate indexes
  // limits.rx_error by its underlying value.
  switch (rate) {
    case ErrorRate::kGprsRxber: return s.gprs.ber_limit;
    case ErrorRate::kGprsRxbler: return s.gprs.bler_limit;
    default: return s.limits.rx_error[static_cast<size_t>(rate)];
  }
}

// Judges `value` against the upper limit that `limit_of` reads from the
// store, and copies the outcome into the caller's storage.
template <typename LimitOf>
int EvaluateAtMost(double value, LimitOf limit_of, int* pass, double* limit) {
  // The limit is read through ReadStoreWith and then judged by JudgeAtMost. Both outputs are
  // written and the body returns TS_OK, whatever the verdict.
  return Guarded([&] {
    const UpperLimit judged = JudgeAtMost(value, ReadStoreWith(limit_of));
    Put(pass, judged.pass);
    Put(limit, judged.limit);
    return TS_OK;
  });
}

// Adapts EvaluateAtMost to a rate, taking the limit through RateLimit.
int EvaluateRate(ErrorRate rate, double percent, int* pass, double* limit) {
  return EvaluateAtMost(
      percent, [rate](const Store& s) { return RateLimit(s, rate); }, pass, limit);
}

// A Test operation: the common steps, then polls of read(backend, abort,
// &complete) until complete.
template <typename Read>
int RunTest(KpHandle abort_event, TestRequest request, Read read) {
  return Guarded([&] {
    std::shared_ptr<kplatform::Event> abort;
    // A handle that does not resolve is refused before anything is sent.
    if (!AbortEventOf(abort_event, &abort)) return TS_ERR_INVALID_REQUEST;
    Backend& backend = ActiveBackend();
    // Stays infinite unless BeginTest sets a deadline.
    uint32_t deadline_ms = kplatform::kInfinite;
    const TestSetError begun = BeginTest(backend, request, abort.get(), &deadline_ms);
    // An error from BeginTest ends the test before any poll.
    if (begun != TS_OK) return begun;
    // Each poll calls read with the back end taken once above and the same abort event. The
    // deadline and the event both go to PollUntilComplete.
    return PollUntilComplete(abort.get(), deadline_ms,
                             [&](bool* complete) { return read(backend, abort.get(), complete); });
  });
}

// A Measure operation: one read(backend, abort), then the abort event.
template <typename Read>
int MeasureOnce(KpHandle abort_event, Read read) {
  return Guarded([&] {
    std::shared_ptr<kplatform::Event> abort;
    if (!AbortEventOf(abort_event, &abort)) return TS_ERR_INVALID_REQUEST;
    // A read error is returned as it is. The abort event is checked only after a successful read,
    // so TS_ERR_USER_ABORT can come with outputs the read already wrote.
    const TestSetError result = read(ActiveBackend(), abort.get());
    if (result != TS_OK) return result;
    return Aborted(abort.get()) ? TS_ERR_USER_ABORT : TS_OK;
  });
}

// A transmitter Test operation up to the judging; the caller's value
// variable follows every read.
int TestTx(KpHandle abort_event, TxQuantity quantity, bool gprs, double* value,
           TxReading* reading) {
  // reading belongs to the caller, so after the polls it holds the last read, which the caller
  // then judges.
  return RunTest(abort_event, {MeasurementOf(quantity), gprs},
                 [&](Backend& b, kplatform::Event* abort, bool* complete) {
                   const TestSetError result = b.TestTxRead(quantity, gprs, abort, reading);
                   // The caller's value is updated on each successful poll, so it tracks the
                   // latest read. The profile passes nullptr here.
                   if (result == TS_OK) Put(value, reading->value);
                   *complete = reading->status == kComplete;
                   return result;
                 });
}

int MeasureTx(KpHandle abort_event, TxQuantity quantity, bool gprs, double* value, int* status) {
  return MeasureOnce(abort_event, [&](Backend& b, kplatform::Event* abort) {
    TxReading reading;
    const TestSetError result = b.MeasureTx(quantity, gprs, abort, &reading);
    // On a read error neither output is touched.
    if (result == TS_OK) {
      Put(value, reading.value);
      Put(status, reading.status);
    }
    return result;
  });
}

int TestTxPowerOf(KpHandle abort_event, bool gprs, double* dbm, int* pass, double* upper,
                  double* lower) {
  TxReading reading;
  // Judging happens only after TS_OK. For example, a user abort leaves pass, upper and lower
  // unwritten, although dbm may already hold a read value.
  const int result = TestTx(abort_event, TxQuantity::kPower, gprs, dbm, &reading);
  if (result != TS_OK) return result;
  // The 1 asks for judging at the TCH level.
  return EvaluateTxPower(reading.value, 1, pass, upper, lower);
}

int TestTxTimingOf(KpHandle abort_event, bool gprs, double* bits, int* pass, double* upper,
                   double* lower) {
  TxReading reading;
  const int result = TestTx(abort_event, TxQuantity::kTiming, gprs, bits, &reading);
  if (result != TS_OK) return result;
  // The 1 asks for judging around the timing advance.
  return EvaluateTxTiming(reading.value, 1, pass, upper, lower);
}

// The profile has no Evaluate: the pass flag of the last read.
int TestTxProfileOf(KpHandle abort_event, bool gprs, int* pass) {
  TxReading reading;
  const int result = TestTx(abort_event, TxQuantity::kProfile, gprs, nullptr, &reading);
  if (result != TS_OK) return result;
  // Any nonzero value counts as a pass and is written as 1.
  Put(pass, reading.value != 0 ? 1 : 0);
  return TS_OK;
}

int MeasureTxProfileOf(KpHandle abort_event, bool gprs, int* pass, int* status) {
  double value = 0;
  const int result = MeasureTx(abort_event, TxQuantity::kProfile, gprs, &value, status);
  // pass is also written on a user abort, because MeasureOnce checks the event only after the read
  // succeeded and filled value. On a read error, pass is untouched.
  if (result == TS_OK || result == TS_ERR_USER_ABORT) Put(pass, value != 0 ? 1 : 0);
  return result;
}

template <typename Evaluate>
int TestTxUpTo(KpHandle abort_event, TxQuantity quantity, bool gprs, double* value, int* pass,
               double* limit, Evaluate evaluate) {
  TxReading reading;
  // Judging uses reading.value, not *value, so the caller's value pointer may be null.
  const int result = TestTx(abort_event, quantity, gprs, value, &reading);
  if (result != TS_OK) return result;
  // evaluate is one of the exported Evaluate operations, for example EvaluateRmsPhase, called with
  // the last read.
  return evaluate(reading.value, pass, limit);
}

int TestAllTxOf(KpHandle abort_event, bool gprs, double* freqHz, double* rmsPhase,
                double* peakPhase, double* timing, double* dbm, double* freqLimit,
                double* rmsLimit, double* peakLimit, double* timingUpper, double* timingLower,
                double* powerUpper, double* powerLower, int* profilePass, int* freqPass,
                int* rmsPass, int* peakPass, int* timingPass, int* powerPass) {
  AllTxReading reading;
  const int result = RunTest(abort_event, {Measurement::kAllTx, gprs},
                             [&](Backend& b, kplatform::Event* abort, bool* complete) {
                               // One read of all the transmitter quantities per poll. The five
                               // values go out only when the read succeeded.
                               const TestSetError read = b.MeasureAllTx(gprs, abort, &reading);
                               if (read == TS_OK) {
                                 Put(freqHz, reading.freq_hz);
                                 Put(rmsPhase, reading.rms_phase);
                                 Put(peakPhase, reading.peak_phase);
                                 Put(timing, reading.timing);
                                 Put(dbm, reading.dbm);
                               }
                               *complete = reading.AllComplete();
                               return read;
                             });
  // After a failed or aborted test, no pass flag or limit is written.
  if (result != TS_OK) return result;
  // The profile has no Evaluate, so its pass flag comes straight from the last read.
  Put(profilePass, reading.profile_pass);
  // The back end decides whether to judge the burst as a normal burst. That flag goes to
  // EvaluateAllTx as trafficBurst and drives both the timing and the power judgement.
  const int normal_burst = ActiveBackend().JudgeAllTxAsNormalBurst(reading) ? 1 : 0;
  return EvaluateAllTx(reading.freq_hz, freqPass, freqLimit, reading.rms_phase, rmsPass, rmsLimit,
                       reading.peak_phase, peakPass, peakLimit, reading.timing, timingPass,
                       timingUpper, timingLower, reading.dbm, normal_burst, powerPass,
                       powerUpper, powerLower);
}

int MeasureAllTxOf(KpHandle abort_event, bool gprs, int* notReady, int* trafficBurst,
                   double* freqHz, double* rmsPhase, double* peakPhase, double* timing,
                   double* dbm, int* profilePass, int* freqStatus, int* rmsStatus,
                   int* peakStatus, int* timingStatus, int* powerStatus, int* profileStatus) {
  return MeasureOnce(abort_event, [&](Backend& b, kplatform::Event* abort) {
    AllTxReading r;
    const TestSetError result = b.MeasureAllTx(gprs, abort, &r);
    // On error nothing is written; on success every output comes from the same read.
    if (result != TS_OK) return result;
    Put(notReady, r.not_ready);
    Put(trafficBurst, r.traffic_burst);
    Put(freqHz, r.freq_hz);
    Put(rmsPhase, r.rms_phase);
    Put(peakPhase, r.peak_phase);
    Put(timing, r.timing);
    Put(dbm, r.dbm);
    Put(profilePass, r.profile_pass);
    Put(freqStatus, r.freq_status);
    Put(rmsStatus, r.rms_status);
    Put(peakStatus, r.peak_status);
    Put(timingStatus, r.timing_status);
    Put(powerStatus, r.power_status);
    Put(profileStatus, r.profile_status);
    return result;
  });
}

// One error rate: test, then judged against its own limit.
int TestRate(KpHandle abort_event, ErrorRate rate, double* percent, int* pass, double* limit) {
  ErrorRateReading reading;
  // The request is marked GPRS only for the two GPRS rates.
  const int result = RunTest(abort_event, {MeasurementOf(rate), IsGprsRate(rate)},
                             [&](Backend& b, kplatform::Event* abort, bool* complete) {
                               const TestSetError read = b.MeasureErrorRate(rate, abort, &reading);
                               // The caller's percent tracks each successful read while polling
                               // goes on.
                               if (read == TS_OK) Put(percent, reading.percent);
                               *complete = reading.status == kComplete;
                               return read;
                             });
  if (result != TS_OK) return result;
  // Each rate is judged against its own stored limit, taken from the GPRS settings for the GPRS
  // rates.
  return EvaluateRate(rate, reading.percent, pass, limit);
}

// The status comes in from the caller's variable: a read may leave it.
int MeasureRate(KpHandle abort_event, ErrorRate rate, double* percent, int* progress,
                int* status) {
  return MeasureOnce(abort_event, [&](Backend& b, kplatform::Event* abort) {
    ErrorRateReading reading;
    // Seeds the reading with the caller's status before the read.
    if (status != nullptr) reading.status = *status;
    const TestSetError result = b.MeasureErrorRate(rate, abort, &reading);
    if (result != TS_OK) return result;
    Put(percent, reading.percent);
    Put(progress, reading.progress);
    // The status is overwritten only after a successful read; on an error it keeps the value the
    // caller passed in.
    Put(status, reading.status);
    return result;
  });
}

// Several rates of one read, polled until all are complete.
template <size_t N>
int TestRates(KpHandle abort_event, Measurement what, const std::array<ErrorRate, N>& rates,
              std::array<ErrorRateReading, N>* readings, const std::array<double*, N>& values) {
  // The combined request is never marked GPRS.
  return RunTest(abort_event, {what, false}, [&](Backend& b, kplatform::Event* abort,
                                                 bool* complete) {
    // The readings are filled in place and survive between polls, so the caller judges the last
    // set.
    const TestSetError read = b.MeasureErrorRates(rates, abort, *readings);
    if (read == TS_OK) {
      // values[i] follows readings[i], in the order of the rates array.
      for (size_t i = 0; i < N; ++i) Put(values[i], (*readings)[i].percent);
    }
    *complete = std::all_of(readings->begin(), readings->end(),
                            [](const ErrorRateReading& r) { return r.status == kComplete; });
    // Polling ends only when every reading is complete. For example, if RxBER1 is complete but
    // RxBER2 is not, polling goes on.
    return read;
  });
}

template <size_t N>
int MeasureRates(KpHandle abort_event, const std::array<ErrorRate, N>& rates,
                 const std::array<double*, N>& values, const std::array<int*, N>& progress,
                 const std::array<int*, N>& status) {
  return MeasureOnce(abort_event, [&](Backend& b, kplatform::Event* abort) {
    // Value-initialized, then each reading takes its caller's status when that pointer is not
    // null.
    std::array<ErrorRateReading, N> readings{};
    for (size_t i = 0; i < N; ++i) {
      if (status[i] != nullptr) readings[i].status = *status[i];
    }
    const TestSetError result = b.MeasureErrorRates(rates, abort, readings);
    if (result != TS_OK) return result;
    // All outputs are written only after a successful read, in the order of the rates array.
    for (size_t i = 0; i < N; ++i) {
      Put(values[i], readings[i].percent);
      Put(progress[i], readings[i].progress);
      Put(status[i], readings[i].status);
    }
    return result;
  });
}

// RxQual and RxLev: report reads until one is valid.
int TestReport(KpHandle abort_event, ReportValue value, bool gprs, int* out,
               ReportReading* reading) {
  // Any value other than kRxLev requests the RxQual measurement.
  const Measurement what = value == ReportValue::kRxLev ? Measurement::kRxLev
                                                        : Measurement::kRxQual;
  return RunTest(abort_event, {what, gprs}, [&](Backend& b, kplatform::Event* abort,
                                                bool* complete) {
    // Polling stops once the report comes back valid. The caller's output tracks each successful
    // read.
    const TestSetError read = b.MeasureReport(value, gprs, abort, reading);
    if (read == TS_OK) Put(out, reading->value);
    *complete = reading->valid != 0;
    return read;
  });
}

int MeasureReport(KpHandle abort_event, ReportValue value, bool gprs, int* out, int* valid) {
  return MeasureOnce(abort_event, [&](Backend& b, kplatform::Event* abort) {
    ReportReading reading;
    const TestSetError result = b.MeasureReport(value, gprs, abort, &reading);
    // On error the outputs stay as they were.
    if (result != TS_OK) return result;
    Put(out, reading.value);
    Put(valid, reading.valid);
    return result;
  });
}

int TestRxQualOf(KpHandle abort_event, bool gprs, int* rxQual, int* pass, int* limit) {
  ReportReading reading;
  const int result = TestReport(abort_event, ReportValue::kRxQual, gprs, rxQual, &reading);
  if (result != TS_OK) return result;
  // Judged against the stored RxQual limit, from the last read and not from *rxQual.
  return EvaluateRxQual(reading.value, pass, limit);
}

int TestRxLevOf(KpHandle abort_event, bool gprs, int* rxLev, int* pass, int* low, int* high) {
  ReportReading reading;
  const int result = TestReport(abort_event, ReportValue::kRxLev, gprs, rxLev, &reading);
  if (result != TS_OK) return result;
  // Judged against the stored RxLev window, whose low and high ends go to the caller.
  return EvaluateRxLev(reading.value, pass, low, high);
}

}  // namespace
}  // namespace cdlib

using namespace cdlib;

// ---- Evaluate ---------------------------------------------------------------------

extern "C" CDLIB_API int EvaluateTxPower(double dbm, int atTchLevel, int* pass, double* upper,
                                         double* lower) {
  return Guarded([&] {
    // Judging uses a copy of the store, the test-set type and the measured value. Any nonzero
    // atTchLevel selects judging at the TCH level.
    const Window w = JudgeTxPower(ReadStore(), CurrentTestSetType(), dbm, atTchLevel != 0);
    Put(pass, w.pass);
    Put(upper, w.upper);
    Put(lower, w.lower);
    return TS_OK;
  });
}

extern "C" CDLIB_API int EvaluateTxTiming(double bits, int aroundTimingAdvance, int* pass,
                                          double* upper, double* lower) {
  return Guarded([&] {
    // Any nonzero aroundTimingAdvance selects the window around the timing advance.
    const Window w = JudgeTxTiming(ReadStore(), bits, aroundTimingAdvance != 0);
    Put(pass, w.pass);
    Put(upper, w.upper);
    Put(lower, w.lower);
    return TS_OK;
  });
}

extern "C" CDLIB_API int EvaluateTxFreq(double hz, int* pass, double* limitHz) {
  return Guarded([&] {
    // The frequency limit comes out in Hz, like the measured error.
    const UpperLimit l = JudgeTxFreq(ReadStore(), hz);
    Put(pass, l.pass);
    Put(limitHz, l.limit);
    return TS_OK;
  });
}

extern "C" CDLIB_API int EvaluateRmsPhase(double degrees, int* pass, double* limit) {
  // Judged as an upper bound against the stored RMS phase limit.
  return EvaluateAtMost(
      degrees, [](const Store& s) { return s.limits.rms_phase; }, pass, limit);
}

extern "C" CDLIB_API int EvaluatePeakPhase(double degrees, int* pass, double* limit) {
  // Judged as an upper bound against the stored peak phase limit.
  return EvaluateAtMost(
      degrees, [](const Store& s) { return s.limits.peak_phase; }, pass, limit);
}

extern "C" CDLIB_API int EvaluateRxber1(double percent, int* pass, double* limit) {
  return EvaluateRate(ErrorRate::kRxber1, percent, pass, limit);
}
extern "C" CDLIB_API int EvaluateRxber2(double percent, int* pass, double* limit) {
  return EvaluateRate(ErrorRate::kRxber2, percent, pass, limit);
}
extern "C" CDLIB_API int EvaluateRxrber1b(double percent, int* pass, double* limit) {
  return EvaluateRate(ErrorRate::kRxrber1b, percent, pass, limit);
}
extern "C" CDLIB_API int EvaluateRxrber2(double percent, int* pass, double* limit) {
  return EvaluateRate(ErrorRate::kRxrber2, percent, pass, limit);
}
extern "C" CDLIB_API int EvaluateRxfer(double percent, int* pass, double* limit) {
  return EvaluateRate(ErrorRate::kRxfer, percent, pass, limit);
}
extern "C" CDLIB_API int GPRS_EvaluateRxber(double percent, int* pass, double* limit) {
  return EvaluateRate(ErrorRate::kGprsRxber, percent, pass, limit);
}
extern "C" CDLIB_API int GPRS_EvaluateRxbler(double percent, int* pass, double* limit) {
  return EvaluateRate(ErrorRate::kGprsRxbler, percent, pass, limit);
}

extern "C" CDLIB_API int EvaluateRxQual(int rxQual, int* pass, int* limit) {
  return Guarded([&] {
    // Judged against the single stored RxQual limit.
    const RxQualLimit l = JudgeRxQual(ReadStore(), rxQual);
    Put(pass, l.pass);
    Put(limit, l.limit);
    return TS_OK;
  });
}

extern "C" CDLIB_API int EvaluateRxLev(int rxLev, int* pass, int* low, int* high) {
  return Guarded([&] {
    // Judged against the stored RxLev window; both ends are returned.
    const RxLevWindow w = JudgeRxLev(ReadStore(), rxLev);
    Put(pass, w.pass);
    Put(low, w.low);
    Put(high, w.high);
    return TS_OK;
  });
}

// The combined Evaluate operations stop at the first part that does not
// return 0 (none does today).
extern "C" CDLIB_API int EvaluateAllBer(double ber1, int* pass1, double ber2, int* pass2,
                                        double* limit1, double* limit2) {
  int result = EvaluateRxber1(ber1, pass1, limit1);
  // If the first part fails, pass2 and limit2 are left untouched.
  if (result == TS_OK) result = EvaluateRxber2(ber2, pass2, limit2);
  return result;
}

extern "C" CDLIB_API int EvaluateAllRber(double rber1b, int* pass1b, double rber2, int* pass2,
                                         double fer, int* passFer, double* limit1b,
                                         double* limit2, double* limitFer) {
  int result = EvaluateRxrber1b(rber1b, pass1b, limit1b);
  // Each part runs only if the ones before it returned TS_OK; the outputs of skipped parts are
  // left as they were.
  if (result == TS_OK) result = EvaluateRxrber2(rber2, pass2, limit2);
  if (result == TS_OK) result = EvaluateRxfer(fer, passFer, limitFer);
  return result;
}

extern "C" CDLIB_API int EvaluateAllTx(double freqHz, int* freqPass, double* freqLimit,
                                       double rmsPhase, int* rmsPass, double* rmsLimit,
                                       double peakPhase, int* peakPass, double* peakLimit,
                                       double timing, int* timingPass, double* timingUpper,
                                       double* timingLower, double dbm, int trafficBurst,
                                       int* powerPass, double* powerUpper, double* powerLower) {
  // The order is frequency, RMS phase, peak phase, timing, power. trafficBurst feeds both the
  // timing and the power judgement.
  int result = EvaluateTxFreq(freqHz, freqPass, freqLimit);
  if (result == TS_OK) result = EvaluateRmsPhase(rmsPhase, rmsPass, rmsLimit);
  if (result == TS_OK) result = EvaluatePeakPhase(peakPhase, peakPass, peakLimit);
  if (result == TS_OK) {
    result = EvaluateTxTiming(timing, trafficBurst, timingPass, timingUpper, timingLower);
  }
  if (result == TS_OK) result = EvaluateTxPower(dbm, trafficBurst, powerPass, powerUpper, powerLower);
  return result;
}

// ---- Transmitter ------------------------------------------------------------------

extern "C" CDLIB_API int TestTxPower(KpHandle abortEvent, double* dbm, int* pass, double* upper,
                                     double* lower) {
  // false selects the non-GPRS form; the GPRS exports below pass true.
  return TestTxPowerOf(abortEvent, false, dbm, pass, upper, lower);
}
extern "C" CDLIB_API int MeasureTxPower(KpHandle abortEvent, double* dbm, int* status) {
  return MeasureTx(abortEvent, TxQuantity::kPower, false, dbm, status);
}
extern "C" CDLIB_API int TestTxTiming(KpHandle abortEvent, double* bits, int* pass,
                                      double* upper, double* lower) {
  return TestTxTimingOf(abortEvent, false, bits, pass, upper, lower);
}
extern "C" CDLIB_API int MeasureTxTiming(KpHandle abortEvent, double* bits, int* status) {
  return MeasureTx(abortEvent, TxQuantity::kTiming, false, bits, status);
}
extern "C" CDLIB_API int TestTxProfile(KpHandle abortEvent, int* pass) {
  return TestTxProfileOf(abortEvent, false, pass);
}
extern "C" CDLIB_API int MeasureTxProfile(KpHandle abortEvent, int* pass, int* status) {
  return MeasureTxProfileOf(abortEvent, false, pass, status);
}
extern "C" CDLIB_API int TestRmsPhase(KpHandle abortEvent, double* degrees, int* pass,
                                      double* limit) {
  // The last read is judged by EvaluateRmsPhase against the stored RMS limit.
  return TestTxUpTo(abortEvent, TxQuantity::kRmsPhase, false, degrees, pass, limit,
                    EvaluateRmsPhase);
}
extern "C" CDLIB_API int MeasureRmsPhase(KpHandle abortEvent, double* degrees, int* status) {
  return MeasureTx(abortEvent, TxQuantity::kRmsPhase, false, degrees, status);
}
extern "C" CDLIB_API int TestPeakPhase(KpHandle abortEvent, double* degrees, int* pass,
                                       double* limit) {
  return TestTxUpTo(abortEvent, TxQuantity::kPeakPhase, false, degrees, pass, limit,
                    EvaluatePeakPhase);
}
extern "C" CDLIB_API int MeasurePeakPhase(KpHandle abortEvent, double* degrees, int* status) {
  return MeasureTx(abortEvent, TxQuantity::kPeakPhase, false, degrees, status);
}
extern "C" CDLIB_API int TestTxFreq(KpHandle abortEvent, double* hz, int* pass, double* limitHz) {
  // The frequency is judged in Hz by EvaluateTxFreq.
  return TestTxUpTo(abortEvent, TxQuantity::kFreq, false, hz, pass, limitHz, EvaluateTxFreq);
}
extern "C" CDLIB_API int MeasureTxFreq(KpHandle abortEvent, double* hz, int* status) {
  return MeasureTx(abortEvent, TxQuantity::kFreq, false, hz, status);
}

extern "C" CDLIB_API int TestAllTx(KpHandle abortEvent, double* freqHz, double* rmsPhase,
                                   double* peakPhase, double* timing, double* dbm,
                                   double* freqLimit, double* rmsLimit, double* peakLimit,
                                   double* timingUpper, double* timingLower, double* powerUpper,
                                   double* powerLower, int* profilePass, int* freqPass,
                                   int* rmsPass, int* peakPass, int* timingPass,
                                   int* powerPass) {
  // The non-GPRS form of the combined transmitter test.
  return TestAllTxOf(abortEvent, false, freqHz, rmsPhase, peakPhase, timing, dbm, freqLimit,
                     rmsLimit, peakLimit, timingUpper, timingLower, powerUpper, powerLower,
                     profilePass, freqPass, rmsPass, peakPass, timingPass, powerPass);
}

extern "C" CDLIB_API int MeasureAllTx(KpHandle abortEvent, int* notReady, int* trafficBurst,
                                      double* freqHz, double* rmsPhase, double* peakPhase,
                                      double* timing, double* dbm, int* profilePass,
                                      int* freqStatus, int* rmsStatus, int* peakStatus,
                                      int* timingStatus, int* powerStatus, int* profileStatus) {
  return MeasureAllTxOf(abortEvent, false, notReady, trafficBurst, freqHz, rmsPhase, peakPhase,
                        timing, dbm, profilePass, freqStatus, rmsStatus, peakStatus, timingStatus,
                        powerStatus, profileStatus);
}

// ---- Receiver error rates -------------------------------------------------------

extern "C" CDLIB_API int TestRxber1(KpHandle abortEvent, double* percent, int* pass,
                                    double* limit) {
  return TestRate(abortEvent, ErrorRate::kRxber1, percent, pass, limit);
}
extern "C" CDLIB_API int MeasureRxber1(KpHandle abortEvent, double* percent, int* progress,
                                       int* status) {
  return MeasureRate(abortEvent, ErrorRate::kRxber1, percent, progress, status);
}
extern "C" CDLIB_API int TestRxber2(KpHandle abortEvent, double* percent, int* pass,
                                    double* limit) {
  return TestRate(abortEvent, ErrorRate::kRxber2, percent, pass, limit);
}
extern "C" CDLIB_API int MeasureRxber2(KpHandle abortEvent, double* percent, int* progress,
                                       int* status) {
  return MeasureRate(abortEvent, ErrorRate::kRxber2, percent, progress, status);
}
extern "C" CDLIB_API int TestRxrber1b(KpHandle abortEvent, double* percent, int* pass,
                                      double* limit) {
  return TestRate(abortEvent, ErrorRate::kRxrber1b, percent, pass, limit);
}
extern "C" CDLIB_API int MeasureRxrber1b(KpHandle abortEvent, double* percent, int* progress,
                                         int* status) {
  return MeasureRate(abortEvent, ErrorRate::kRxrber1b, percent, progress, status);
}
extern "C" CDLIB_API int TestRxrber2(KpHandle abortEvent, double* percent, int* pass,
                                     double* limit) {
  return TestRate(abortEvent, ErrorRate::kRxrber2, percent, pass, limit);
}
extern "C" CDLIB_API int MeasureRxrber2(KpHandle abortEvent, double* percent, int* progress,
                                        int* status) {
  return MeasureRate(abortEvent, ErrorRate::kRxrber2, percent, progress, status);
}
extern "C" CDLIB_API int TestRxfer(KpHandle abortEvent, double* percent, int* pass,
                                   double* limit) {
  return TestRate(abortEvent, ErrorRate::kRxfer, percent, pass, limit);
}
extern "C" CDLIB_API int MeasureRxfer(KpHandle abortEvent, double* percent, int* progress,
                                      int* status) {
  return MeasureRate(abortEvent, ErrorRate::kRxfer, percent, progress, status);
}

extern "C" CDLIB_API int TestAllBer(KpHandle abortEvent, double* ber1, double* ber2, int* pass1,
                                    int* pass2, double* limit1, double* limit2) {
  // Zero-initialized readings are filled by TestRates; readings[0] is RxBER1, following kBerRates.
  std::array<ErrorRateReading, 2> readings{};
  const int result = TestRates(abortEvent, Measurement::kAllBer, kBerRates, &readings, {ber1, ber2});
  if (result != TS_OK) return result;
  // Judging uses the readings, not the caller's variables, which may be null.
  return EvaluateAllBer(readings[0].percent, pass1, readings[1].percent, pass2, limit1, limit2);
}
extern "C" CDLIB_API int MeasureAllBer(KpHandle abortEvent, double* ber1, double* ber2,
                                       int* progress1, int* progress2, int* status1,
                                       int* status2) {
  // The outputs are grouped per rate in kBerRates order.
  return MeasureRates(abortEvent, kBerRates, {ber1, ber2}, {progress1, progress2},
                      {status1, status2});
}

extern "C" CDLIB_API int TestAllRber(KpHandle abortEvent, double* rber1b, double* rber2,
                                     double* fer, int* pass1b, int* pass2, int* passFer,
                                     double* limit1b, double* limit2, double* limitFer) {
  std::array<ErrorRateReading, 3> readings{};
  // The outputs follow kRberRates: RxRBER1b, RxRBER2, then RxFER.
  const int result = TestRates(abortEvent, Measurement::kAllRber, kRberRates, &readings,
                               {rber1b, rber2, fer});
  if (result != TS_OK) return result;
  // The three rates are judged in order; a failing part stops the rest.
  return EvaluateAllRber(readings[0].percent, pass1b, readings[1].percent, pass2,
                         readings[2].percent, passFer, limit1b, limit2, limitFer);
}
extern "C" CDLIB_API int MeasureAllRber(KpHandle abortEvent, double* rber1b, double* rber2,
                                        double* fer, int* progress1b, int* progress2,
                                        int* progressFer, int* status1b, int* status2,
                                        int* statusFer) {
  return MeasureRates(abortEvent, kRberRates, {rber1b, rber2, fer},
                      {progress1b, progress2, progressFer}, {status1b, status2, statusFer});
}

// ---- RxQual, RxLev and the reports ------------------------------------------------

extern "C" CDLIB_API int TestRxQual(KpHandle abortEvent, int* rxQual, int* pass, int* limit) {
  return TestRxQualOf(abortEvent, false, rxQual, pass, limit);
}
extern "C" CDLIB_API int MeasureRxQual(KpHandle abortEvent, int* rxQual, int* valid) {
  return MeasureReport(abortEvent, ReportValue::kRxQual, false, rxQual, valid);
}
extern "C" CDLIB_API int TestRxLev(KpHandle abortEvent, int* rxLev, int* pass, int* low,
                                   int* high) {
  return TestRxLevOf(abortEvent, false, rxLev, pass, low, high);
}
extern "C" CDLIB_API int MeasureRxLev(KpHandle abortEvent, int* rxLev, int* valid) {
  return MeasureReport(abortEvent, ReportValue::kRxLev, false, rxLev, valid);
}

extern "C" CDLIB_API int GetAllRxReports(int* rxLev, int* rxQual, int* reportedPowerLevel,
                                         int* reportedTimingAdvance, int* valid) {
  return Guarded([&] {
    RxReportRecord report;
    const TestSetError result = ActiveBackend().GetAllRxReports(&report);
    // On failure none of the five outputs is written.
    if (result != TS_OK) return result;
    Put(rxLev, report.rx_lev);
    Put(rxQual, report.rx_qual);
    Put(reportedPowerLevel, report.reported_power_level);
    Put(reportedTimingAdvance, report.reported_timing_advance);
    Put(valid, report.valid);
    return result;
  });
}

extern "C" CDLIB_API int TraceProfile(int /*unused1*/, int kind, int /*unused2*/, char* block) {
  return Guarded([&] {
    // A kind the back end does not know leaves the caller's block as it was.
    TraceBlockBytes trace{};
    // The caller's block must hold at least trace.size() bytes, because that many are read here
    // and written back below.
    if (block != nullptr) std::memcpy(trace.data(), block, trace.size());
    const TestSetError result = ActiveBackend().TraceProfile(kind, &trace);
    // The block is written back only on success.
    if (result == TS_OK && block != nullptr) std::memcpy(block, trace.data(), trace.size());
    return result;
  });
}

extern "C" CDLIB_API int TracePoint(int /*unused*/, int kind, int position1, int position2,
                                    int* level1, int* level2) {
  return Guarded([&] {
    int first = 0;
    int second = 0;
    const TestSetError result =
        ActiveBackend().TracePoint(kind, position1, position2, &first, &second);
    // Both levels are written only on success.
    if (result == TS_OK) {
      Put(level1, first);
      Put(level2, second);
    }
    return result;
  });
}

// ---- GPRS measurements --------------------------------------------------------------

extern "C" CDLIB_API int GPRS_TestRxber(KpHandle abortEvent, double* percent, int* pass,
                                        double* limit) {
  // TestRate marks the request as GPRS because the rate is a GPRS rate.
  return TestRate(abortEvent, ErrorRate::kGprsRxber, percent, pass, limit);
}
extern "C" CDLIB_API int GPRS_MeasureRxber(KpHandle abortEvent, double* percent, int* progress,
                                           int* status) {
  // The caller's status seeds the read, as for the other Measure operations on rates.
  return MeasureRate(abortEvent, ErrorRate::kGprsRxber, percent, progress, status);
}
extern "C" CDLIB_API int GPRS_TestRxbler(KpHandle abortEvent, double* percent, int* pass,
                                         double* limit) {
  return TestRate(abortEvent, ErrorRate::kGprsRxbler, percent, pass, limit);
}
extern "C" CDLIB_API int GPRS_MeasureRxbler(KpHandle abortEvent, double* percent, int* progress,
                                            int* status) {
  return MeasureRate(abortEvent, ErrorRate::kGprsRxbler, percent, progress, status);
}

extern "C" CDLIB_API int GPRS_GetAllRxReports(int* rxLev, int* rxQual, int* received) {
  return Guarded([&] {
    GprsRxReportRecord report;
    const TestSetError result = ActiveBackend().GprsGetAllRxReports(&report);
    // On failure none of the three outputs is written.
    if (result != TS_OK) return result;
    Put(rxLev, report.rx_lev);
    Put(rxQual, report.rx_qual);
    Put(received, report.received);
    return result;
  });
}

extern "C" CDLIB_API int GPRS_GetAttachInfo(char* identity, char* imei, int* gea, int* value1,
                                            int* value2, int* value3, int* count,
                                            GprsAccessCapability records[9]) {
  return Guarded([&] {
    GprsAttachRecord info;
    const TestSetError result = ActiveBackend().GprsGetAttachInfo(&info);
    if (result != TS_OK) return result;
    // Each text is copied within the byte size given by its cdlib constant.
    CopyText(info.identity, identity, CDLIB_GPRS_IDENTITY_BYTES);
    CopyText(info.imei, imei, CDLIB_REG_IMEI_BYTES);
    Put(gea, info.gea);
    Put(value1, info.report_values[0]);
    Put(value2, info.report_values[1]);
    Put(value3, info.report_values[2]);
    // The count is clamped to between 0 and kAccessCapabilityRecords. For example, a negative
    // count is reported as 0.
    Put(count, std::clamp(info.count, 0, static_cast<int>(kAccessCapabilityRecords)));
    if (records != nullptr) {
      // Every element of info.records is copied whatever the count says, so the caller's array
      // must hold as many.
      std::copy(info.records.begin(), info.records.end(), records);
    }
    return result;
  });
}

extern "C" CDLIB_API int GPRS_TestTxPower(KpHandle abortEvent, double* dbm, int* pass,
                                          double* upper, double* lower) {
  // true selects the GPRS form of the request; judging is the same as in TestTxPower.
  return TestTxPowerOf(abortEvent, true, dbm, pass, upper, lower);
}
extern "C" CDLIB_API int GPRS_TestTxTiming(KpHandle abortEvent, double* bits, int* pass,
                                           double* upper, double* lower) {
  return TestTxTimingOf(abortEvent, true, bits, pass, upper, lower);
}
extern "C" CDLIB_API int GPRS_TestTxProfile(KpHandle abortEvent, int* pass) {
  return TestTxProfileOf(abortEvent, true, pass);
}
extern "C" CDLIB_API int GPRS_TestRmsPhase(KpHandle abortEvent, double* degrees, int* pass,
                                           double* limit) {
  return TestTxUpTo(abortEvent, TxQuantity::kRmsPhase, true, degrees, pass, limit,
                    EvaluateRmsPhase);
}
extern "C" CDLIB_API int GPRS_TestPeakPhase(KpHandle abortEvent, double* degrees, int* pass,
                                            double* limit) {
  return TestTxUpTo(abortEvent, TxQuantity::kPeakPhase, true, degrees, pass, limit,
                    EvaluatePeakPhase);
}
extern "C" CDLIB_API int GPRS_TestTxFreq(KpHandle abortEvent, double* hz, int* pass,
                                         double* limitHz) {
  return TestTxUpTo(abortEvent, TxQuantity::kFreq, true, hz, pass, limitHz, EvaluateTxFreq);
}
extern "C" CDLIB_API int GPRS_TestAllTx(KpHandle abortEvent, double* freqHz, double* rmsPhase,
                                        double* peakPhase, double* timing, double* dbm,
                                        double* freqLimit, double* rmsLimit, double* peakLimit,
                                        double* timingUpper, double* timingLower,
                                        double* powerUpper, double* powerLower,
                                        int* profilePass, int* freqPass, int* rmsPass,
                                        int* peakPass, int* timingPass, int* powerPass) {
  // Same steps as TestAllTx, with the request and reads marked GPRS.
  return TestAllTxOf(abortEvent, true, freqHz, rmsPhase, peakPhase, timing, dbm, freqLimit,
                     rmsLimit, peakLimit, timingUpper, timingLower, powerUpper, powerLower,
                     profilePass, freqPass, rmsPass, peakPass, timingPass, powerPass);
}
extern "C" CDLIB_API int GPRS_TestRxLev(KpHandle abortEvent, int* rxLev, int* pass, int* low,
                                        int* high) {
  return TestRxLevOf(abortEvent, true, rxLev, pass, low, high);
}
extern "C" CDLIB_API int GPRS_TestRxQual(KpHandle abortEvent, int* rxQual, int* pass,
                                         int* limit) {
  return TestRxQualOf(abortEvent, true, rxQual, pass, limit);
}

extern "C" CDLIB_API int GPRS_MeasureTxPower(KpHandle abortEvent, double* dbm, int* status) {
  // A single GPRS read, then the abort check, as in MeasureTxPower.
  return MeasureTx(abortEvent, TxQuantity::kPower, true, dbm, status);
}
extern "C" CDLIB_API int GPRS_MeasureTxTiming(KpHandle abortEvent, double* bits, int* status) {
  return MeasureTx(abortEvent, TxQuantity::kTiming, true, bits, status);
}
extern "C" CDLIB_API int GPRS_MeasureTxProfile(KpHandle abortEvent, int* pass, int* status) {
  // The pass flag follows the same rule as in MeasureTxProfile, user abort included.
  return MeasureTxProfileOf(abortEvent, true, pass, status);
}
extern "C" CDLIB_API int GPRS_MeasureRmsPhase(KpHandle abortEvent, double* degrees,
                                              int* status) {
  return MeasureTx(abortEvent, TxQuantity::kRmsPhase, true, degrees, status);
}
extern "C" CDLIB_API int GPRS_MeasurePeakPhase(KpHandle abortEvent, double* degrees,
                                               int* status) {
  return MeasureTx(abortEvent, TxQuantity::kPeakPhase, true, degrees, status);
}
extern "C" CDLIB_API int GPRS_MeasureTxFreq(KpHandle abortEvent, double* hz, int* status) {
  return MeasureTx(abortEvent, TxQuantity::kFreq, true, hz, status);
}
extern "C" CDLIB_API int GPRS_MeasureAllTx(KpHandle abortEvent, int* notReady, int* trafficBurst,
                                           double* freqHz, double* rmsPhase, double* peakPhase,
                                           double* timing, double* dbm, int* profilePass,
                                           int* freqStatus, int* rmsStatus, int* peakStatus,
                                           int* timingStatus, int* powerStatus,
                                           int* profileStatus) {
  return MeasureAllTxOf(abortEvent, true, notReady, trafficBurst, freqHz, rmsPhase, peakPhase,
                        timing, dbm, profilePass, freqStatus, rmsStatus, peakStatus, timingStatus,
                        powerStatus, profileStatus);
}
extern "C" CDLIB_API int GPRS_MeasureRxLev(KpHandle abortEvent, int* rxLev, int* valid) {
  // The report read is marked GPRS; outputs are written only on success.
  return MeasureReport(abortEvent, ReportValue::kRxLev, true, rxLev, valid);
}
extern "C" CDLIB_API int GPRS_MeasureRxQual(KpHandle abortEvent, int* rxQual, int* valid) {
  return MeasureReport(abortEvent, ReportValue::kRxQual, true, rxQual, valid);
}
