// The recorders that the step executors call: each builds a ResultRecord
// from what the step measured and what the test set reports back (channel,
// timeslot, timing advance, power level, generator level, counts), and adds
// it to the run in progress of TestRuns(). Every recorder first records the
// cable gain in force when this run has not shown it yet (RecordCableGain),
// counts the result as passed or failed, and does nothing at all while
// results are not recorded (settings files).
//
// They read the test-set library, so they run on the thread that owns the
// library: the run thread.
#pragma once

#include <cstdint>
#include <string>

#include "core/results/results_store.h"

namespace kestrova {

struct ScriptStep;

// The common part of a measurement result (kind = the step's id, failed
// flag, error, context read back, count), then AddResult. The six value
// words are zeroed when `error` is not 0.
void BuildResultRecord(ResultRecord& record, const ScriptStep& step, int pass, int count,
                       int error);
// The same under an explicit kind (the combined measurements).
void BuildResultRecordOfKind(ResultRecord& record, int kind, const ScriptStep* step, int pass,
                             int count, int error);

void RecordStepResult(const ScriptStep& step, double value, double lower, double upper, int pass,
                      int count, int error);
void RecordIntResult(const ScriptStep& step, int32_t value, int32_t lower, int32_t upper,
                     int pass, int count, int error);
// As RecordStepResult; the GPRS coding scheme is read for the GPRS kinds.
void RecordGprsRxResult(const ScriptStep& step, double value, double lower, double upper,
                        int pass, int count, int error);
void RecordCallResult(const ScriptStep& step, int pass, const std::string& digits, int error);
// The text is kept only when the step passed.
void RecordMoSmsResult(const ScriptStep& step, int pass, const std::string& text, int error);
// kRegistration and kGprsRegistration: what GetRegistrationInfo (and
// GPRS_GetAttachInfo) report, with the manufacturer and type found for the
// IMEI, which also become the pending identity of the next current unit
// (current_unit.h).
void RecordRegistrationResult(const ScriptStep& step, int pass, int error);
void RecordGprsRegistrationResult(const ScriptStep& step, int pass, int error);

struct AllBerOutputs {
  double ber1 = 0, ber2 = 0;
  int pass1 = 0, pass2 = 0;
  double limit1 = 0, limit2 = 0;
};
struct AllRberOutputs {
  double rber1b = 0, rber2 = 0, fer = 0;
  int pass1b = 0, pass2 = 0, pass_fer = 0;
  double limit1b = 0, limit2 = 0, limit_fer = 0;
};
struct AllTxOutputs {
  double freq_hz = 0, rms_phase = 0, peak_phase = 0, timing = 0, dbm = 0;
  double freq_limit = 0, rms_limit = 0, peak_limit = 0;
  double timing_upper = 0, timing_lower = 0, power_upper = 0, power_lower = 0;
  int profile_pass = 0, freq_pass = 0, rms_pass = 0, peak_pass = 0, timing_pass = 0,
      power_pass = 0;
  bool AllPassed() const {
    return profile_pass && freq_pass && rms_pass && peak_pass && timing_pass && power_pass;
  }
};
// Under kMeasureRxBer1 and kMeasureRxBer2.
void RecordAllBerResults(const ScriptStep& step, const AllBerOutputs& out, int error);
// Under kMeasureRxRber1b, kMeasureRxRber2 and kMeasureRxFer.
void RecordAllRberResults(const ScriptStep& step, const AllRberOutputs& out, int error);
// Under kMeasureTxFreq, kMeasureRmsPhase, kMeasurePeakPhase, kMeasureTiming,
// kMeasurePower and kMeasurePowerProfile, in this order.
void RecordAllTxResults(const ScriptStep& step, const AllTxOutputs& out, int error);
// Under the GPRS kinds of the same six, in the same order.
void RecordGprsAllTxResults(const ScriptStep& step, const AllTxOutputs& out, int error);

// The cable gain now applied for the current band (RecordCableGain with the
// library's offsets); RecordCableGainChange after every cable-gain step.
void RecordCableGainNow(bool first);
void RecordCableGainChange();

}  // namespace kestrova
