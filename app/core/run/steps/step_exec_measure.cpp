// The measurement executors: one attempt reads the quantity through the
// library's Test operation (which waits, polls and judges against the stored
// limits), records it, and a failure goes to ReportStepError as kind 2. A
// retry is recorded only when it passes, so a run shows the failed first
// attempt and the passing retry.
#include <functional>
#include <span>

#include "core/run/steps/result_recorders.h"
#include "core/run/script_engine.h"
#include "core/run/step_failure.h"
#include "core/bridge/ui_requests.h"
#include "step_exec.h"

namespace kestrova::exec {
namespace {

using BoundedFn = int (*)(KpHandle, double*, int*, double*, double*);  // value, pass, upper, lower
using LimitFn = int (*)(KpHandle, double*, int*, double*);             // value, pass, limit
using ProfileFn = int (*)(KpHandle, int*);
using RxLevFn = int (*)(KpHandle, int*, int*, int*, int*);  // value, pass, low, high
using RxQualFn = int (*)(KpHandle, int*, int*, int*);       // value, pass, limit
using CountFn = void (*)(int*);

// Runs the measurement steps. kRows maps each step id to its status and fail text ids, a Shape and
// the library test function for that shape. ReadRow switches on the Shape to call the matching
// signature, records the reading and returns an Outcome, and MeasureLoop turns that Outcome into
// the step result, trying again when Report allows. The combined TX, BER and RBER steps have their
// own attempt lambdas, and two GPRS steps run a table row only in one test mode. ExecMeasurement
// checks those special ids first and then falls back to the table.
enum class Shape { kBounded, kLimit, kFreq, kProfile, kRxLev, kRxQual };

struct MeasureRow {
  StepId step_id;
  int status_id;
  int fail_id;
  Shape shape;
  const char* name;  // the library operation, for the call seam
  BoundedFn bounded = nullptr;
  LimitFn limit = nullptr;
  ProfileFn profile = nullptr;
  RxLevFn rxlev = nullptr;
  RxQualFn rxqual = nullptr;
  // count is used only by the kLimit and kFreq shapes. A null count records a count of 0.
  CountFn count = nullptr;
  // Sets the number of decimal places in the failure detail; the error-rate rows use 3.
  int decimals = 1;
};

// clang-format off
const MeasureRow kRows[] = {
    {.step_id = kMeasurePower, .status_id = 28407, .fail_id = 28503, .shape = Shape::kBounded, .name = "TestTxPower", .bounded = TestTxPower},
    {.step_id = kMeasurePowerProfile, .status_id = 28408, .fail_id = 28539, .shape = Shape::kProfile, .name = "TestTxProfile", .profile = TestTxProfile},
    {.step_id = kMeasureTiming, .status_id = 28410, .fail_id = 28541, .shape = Shape::kBounded, .name = "TestTxTiming", .bounded = TestTxTiming},
    {.step_id = kMeasureRmsPhase, .status_id = 28411, .fail_id = 28542, .shape = Shape::kLimit, .name = "TestRmsPhase", .limit = TestRmsPhase, .count = GetTxRmsPhaseBursts},
    {.step_id = kMeasurePeakPhase, .status_id = 28412, .fail_id = 28543, .shape = Shape::kLimit, .name = "TestPeakPhase", .limit = TestPeakPhase, .count = GetTxPeakPhaseBursts},
    {.step_id = kMeasureTxFreq, .status_id = 28409, .fail_id = 28540, .shape = Shape::kFreq, .name = "TestTxFreq", .limit = TestTxFreq, .count = GetTxFreqBursts},
    {.step_id = kMeasureRxBer1, .status_id = 28415, .fail_id = 28546, .shape = Shape::kLimit, .name = "TestRxber1", .limit = TestRxber1, .count = GetRxber1Samples, .decimals = 3},
    {.step_id = kMeasureRxBer2, .status_id = 28416, .fail_id = 28547, .shape = Shape::kLimit, .name = "TestRxber2", .limit = TestRxber2, .count = GetRxber2Samples, .decimals = 3},
    {.step_id = kMeasureRxRber1b, .status_id = 28417, .fail_id = 28548, .shape = Shape::kLimit, .name = "TestRxrber1b", .limit = TestRxrber1b, .count = GetRxrber1bSamples, .decimals = 3},
    {.step_id = kMeasureRxRber2, .status_id = 28418, .fail_id = 28549, .shape = Shape::kLimit, .name = "TestRxrber2", .limit = TestRxrber2, .count = GetRxrber2Samples, .decimals = 3},
    {.step_id = kMeasureRxFer, .status_id = 28419, .fail_id = 28550, .shape = Shape::kLimit, .name = "TestRxfer", .limit = TestRxfer, .count = GetRxferSamples, .decimals = 3},
    {.step_id = kMeasureRxLev, .status_id = 28413, .fail_id = 28544, .shape = Shape::kRxLev, .name = "TestRxLev", .rxlev = TestRxLev},
    {.step_id = kMeasureRxQual, .status_id = 28414, .fail_id = 28545, .shape = Shape::kRxQual, .name = "TestRxQual", .rxqual = TestRxQual},
    {.step_id = kGprsMeasurePower, .status_id = 61244, .fail_id = 61243, .shape = Shape::kBounded, .name = "GPRS_TestTxPower", .bounded = GPRS_TestTxPower},
    {.step_id = kGprsMeasurePowerProfile, .status_id = 61246, .fail_id = 61247, .shape = Shape::kProfile, .name = "GPRS_TestTxProfile", .profile = GPRS_TestTxProfile},
    {.step_id = kGprsMeasureTiming, .status_id = 61248, .fail_id = 61249, .shape = Shape::kBounded, .name = "GPRS_TestTxTiming", .bounded = GPRS_TestTxTiming},
    {.step_id = kGprsMeasureRmsPhase, .status_id = 61250, .fail_id = 61251, .shape = Shape::kLimit, .name = "GPRS_TestRmsPhase", .limit = GPRS_TestRmsPhase, .count = GetTxRmsPhaseBursts},
    {.step_id = kGprsMeasurePeakPhase, .status_id = 61252, .fail_id = 61253, .shape = Shape::kLimit, .name = "GPRS_TestPeakPhase", .limit = GPRS_TestPeakPhase, .count = GetTxPeakPhaseBursts},
    {.step_id = kGprsMeasureTxFreq, .status_id = 61254, .fail_id = 61255, .shape = Shape::kFreq, .name = "GPRS_TestTxFreq", .limit = GPRS_TestTxFreq, .count = GetTxFreqBursts},
    {.step_id = kGprsMeasureRxLev, .status_id = 61256, .fail_id = 61257, .shape = Shape::kRxLev, .name = "GPRS_TestRxLev", .rxlev = GPRS_TestRxLev},
    {.step_id = kGprsMeasureRxQual, .status_id = 61258, .fail_id = 61259, .shape = Shape::kRxQual, .name = "GPRS_TestRxQual", .rxqual = GPRS_TestRxQual},
    {.step_id = kGprsMeasureRxBer, .status_id = 61260, .fail_id = 61261, .shape = Shape::kLimit, .name = "GPRS_TestRxber", .limit = GPRS_TestRxber, .count = GPRS_GetRxberSamples, .decimals = 3},
    {.step_id = kGprsMeasureRxBler, .status_id = 61262, .fail_id = 61263, .shape = Shape::kLimit, .name = "GPRS_TestRxbler", .limit = GPRS_TestRxbler, .count = GPRS_GetRxblerSamples, .decimals = 3},
};
// clang-format on

const MeasureRow* FindRow(StepId step_id) {
  // FindRow returns the first row with a matching id, so each step id must appear only once in
  // kRows.
  for (const MeasureRow& row : kRows) {
    if (row.step_id == step_id) return &row;
  }
  // ExecMeasurement turns a null result into kStepGoOn.
  return nullptr;
}

struct Outcome {
  int err = 0;
  // passed holds the library's own pass flag; the loop also needs err == 0.
  bool passed = false;
  std::string detail;  // the value in brackets; none for pass/fail quantities
};

// The loop every measurement follows. `attempt(first)` reads, records and
// tells the outcome.
StepResult MeasureLoop(int status_id, int fail_id,
                       const std::function<Outcome(bool first)>& attempt) {
  // The status text is set once for all attempts.
  UiStatusText(status_id);
  for (bool first = true;; first = false) {
    const Outcome o = attempt(first);
    // An operator stop ends the step without Report.
    if (o.err == kErrUserAbort) return kStepAbort;
    // Both conditions are needed: a reading with err 0 and pass 0 still goes to Report, together
    // with its value as the detail.
    if (o.err == 0 && o.passed) return kStepGoOn;
    StepResult out = kStepAbort;
    // The detail goes in as Report's fourth argument. A true result tries again; false ends with
    // out.
    if (!Report(fail_id, "", o.err, o.detail, kFailMeasurement, &out)) return out;
  }
}

Outcome ReadRow(const MeasureRow& row, ScriptStep& step, KpHandle stop, bool first) {
  Outcome o;
  int pass = 0;
  // keep is true on the first attempt, and on a later one only when the call succeeded and passed.
  auto keep = [&](bool passed) { return first || (o.err == 0 && passed); };
  // A failed call shows 0 rather than whatever was left in v, formatted with row.decimals places.
  auto detail_of = [&](double v) { return Bracket(Fixed(o.err != 0 ? 0.0 : v, row.decimals)); };
  switch (row.shape) {
    case Shape::kBounded: {
      double v = 0, upper = 0, lower = 0;
      o.err = testset_calls::Call(row.name, row.bounded, stop, &v, &pass, &upper, &lower);
      // An abort returns before anything is recorded, with passed left false.
      if (o.err == kErrUserAbort) return o;
      // The library gives the upper bound before the lower; the record takes value, lower, upper.
      if (keep(pass)) RecordStepResult(step, v, lower, upper, pass, 0, o.err);
      o.detail = detail_of(v);
      break;
    }
    case Shape::kLimit:
    case Shape::kFreq: {
      double v = 0, limit = 0;
      o.err = testset_calls::Call(row.name, row.limit, stop, &v, &pass, &limit);
      if (o.err == kErrUserAbort) return o;
      int count = 0;
      // The count is read after each test. Rows with no count reader record 0.
      if (row.count != nullptr) row.count(&count);
      // The frequency limit is treated as symmetric: a limit of 90 records bounds -90 to 90. The
      // other limit rows record 0 to the limit.
      const double lower = row.shape == Shape::kFreq ? -limit : 0.0;
      if (keep(pass)) RecordGprsRxResult(step, v, lower, limit, pass, count, o.err);
      o.detail = detail_of(v);
      break;
    }
    case Shape::kProfile: {
      o.err = testset_calls::Call(row.name, row.profile, stop, &pass);
      if (o.err == kErrUserAbort) return o;
      // A profile is pass or fail only, recorded as 0 within 0 to 1. It sets no detail, so Report
      // gets an empty one.
      if (keep(pass)) RecordStepResult(step, 0.0, 0.0, 1.0, pass, 0, o.err);
      break;
    }
    case Shape::kRxLev:
    case Shape::kRxQual: {
      int v = 0, low = 0, high = 0;
      if (row.shape == Shape::kRxLev) {
        o.err = testset_calls::Call(row.name, row.rxlev, stop, &v, &pass, &low, &high);
      } else {
        // RxQual returns a single limit, which is written into high; low stays 0, so the record
        // spans 0 to the limit.
        o.err = testset_calls::Call(row.name, row.rxqual, stop, &v, &pass, &high);
      }
      if (o.err == kErrUserAbort) return o;
      if (keep(pass)) RecordIntResult(step, v, low, high, pass, 0, o.err);
      // Integer quantities show no decimals, and 0 when the call failed.
      o.detail = Bracket(Int(o.err != 0 ? 0 : v));
      break;
    }
  }
  // This is reached only by calls that did not abort; an abort returned earlier with passed still
  // false.
  o.passed = pass != 0;
  return o;
}

StepResult MeasureByRow(const MeasureRow& row, ScriptStep& step) {
  // One stop handle serves every attempt of the step.
  StopHandle stop;
  return MeasureLoop(row.status_id, row.fail_id,
                     [&](bool first) { return ReadRow(row, step, stop.get(), first); });
}

StepResult MeasureAllTx(ScriptStep& step, bool gprs) {
  StopHandle stop;
  return MeasureLoop(gprs ? 61245 : 28421, gprs ? 61242 : 28556, [&](bool first) {
    // Fresh outputs on each attempt, so a retry never sees the previous attempt's values. Both
    // calls take the same outputs in the same order.
    AllTxOutputs t;
    Outcome o;
    o.err = gprs ? KS_CALL(GPRS_TestAllTx, stop.get(), &t.freq_hz, &t.rms_phase, &t.peak_phase,
                           &t.timing, &t.dbm, &t.freq_limit, &t.rms_limit, &t.peak_limit,
                           &t.timing_upper, &t.timing_lower, &t.power_upper, &t.power_lower,
                           &t.profile_pass, &t.freq_pass, &t.rms_pass, &t.peak_pass,
                           &t.timing_pass, &t.power_pass)
                 : KS_CALL(TestAllTx, stop.get(), &t.freq_hz, &t.rms_phase, &t.peak_phase,
                           &t.timing, &t.dbm, &t.freq_limit, &t.rms_limit, &t.peak_limit,
                           &t.timing_upper, &t.timing_lower, &t.power_upper, &t.power_lower,
                           &t.profile_pass, &t.freq_pass, &t.rms_pass, &t.peak_pass,
                           &t.timing_pass, &t.power_pass);
    if (o.err == kErrUserAbort) return o;
    o.passed = t.AllPassed();
    // The whole set is recorded together. No detail is set, so Report gets an empty one.
    if (first || (o.err == 0 && o.passed)) {
      gprs ? RecordGprsAllTxResults(step, t, o.err) : RecordAllTxResults(step, t, o.err);
    }
    return o;
  });
}

StepResult MeasureAllBer(ScriptStep& step) {
  StopHandle stop;
  return MeasureLoop(28422, 28557, [&](bool first) {
    AllBerOutputs b;
    Outcome o;
    o.err = KS_CALL(TestAllBer, stop.get(), &b.ber1, &b.ber2, &b.pass1, &b.pass2, &b.limit1,
                    &b.limit2);
    if (o.err == kErrUserAbort) return o;
    // Both BER flags must pass.
    o.passed = b.pass1 && b.pass2;
    if (first || (o.err == 0 && o.passed)) RecordAllBerResults(step, b, o.err);
    return o;
  });
}

StepResult MeasureAllRber(ScriptStep& step) {
  StopHandle stop;
  return MeasureLoop(28423, 28558, [&](bool first) {
    AllRberOutputs r;
    Outcome o;
    o.err = KS_CALL(TestAllRber, stop.get(), &r.rber1b, &r.rber2, &r.fer, &r.pass1b, &r.pass2,
                    &r.pass_fer, &r.limit1b, &r.limit2, &r.limit_fer);
    if (o.err == kErrUserAbort) return o;
    // All three flags must pass.
    o.passed = r.pass1b && r.pass2 && r.pass_fer;
    if (first || (o.err == 0 && o.passed)) RecordAllRberResults(step, r, o.err);
    return o;
  });
}

// The GPRS test modes as GPRS_GetTestMode reports them.
inline constexpr int kGprsTestModeA = 0;
inline constexpr int kGprsTestModeB = 1;

// GPRS_Measure_RxBER_IF_B and GPRS_Measure_RxBLER_IF_A: the measurement
// only in the GPRS test mode it applies to, recorded under this step's id.
StepResult MeasureIfMode(ScriptStep& step, int mode, StepId row_id) {
  // The test mode is read each time the step runs.
  int current = 0;
  KS_CALL(GPRS_GetTestMode, &current);
  // In any other mode the step does nothing and records nothing.
  if (current != mode) return kStepGoOn;
  // The row supplies the texts and the library function, while step is the gated step itself. Both
  // callers pass ids that are present in kRows, so the pointer is never null.
  return MeasureByRow(*FindRow(row_id), step);
}

}  // namespace

// The combined and mode-gated ids are checked before the table lookup; none of them has a row in
// kRows.
StepResult ExecMeasurement(ScriptStep& step) {
  const StepId id = step.def->step_id;
  switch (id) {
    case kMeasureAllTx: return MeasureAllTx(step, false);
    case kGprsMeasureAllTx: return MeasureAllTx(step, true);
    case kMeasureAllBer: return MeasureAllBer(step);
    case kMeasureAllRber: return MeasureAllRber(step);
    case kGprsMeasureRxBerIfB: return MeasureIfMode(step, kGprsTestModeB, kGprsMeasureRxBer);
    case kGprsMeasureRxBlerIfA: return MeasureIfMode(step, kGprsTestModeA, kGprsMeasureRxBler);
    default: break;
  }
  const MeasureRow* row = FindRow(id);
  // Ids with no row return kStepGoOn.
  return row != nullptr ? MeasureByRow(*row, step) : kStepGoOn;
}

}  // namespace kestrova::exec
