/*
 * Implements the shared record that the manual mode loop writes and the layouts read. Each setter
 * takes the record's mutex, overwrites exactly one block (or one flag) and releases it. Snapshot
 * copies the whole state under that same mutex, so a reader gets every block from a single moment.
 * ManualDisplay hands out one process-wide record, and the free SetManual*State functions forward
 * to it unchanged.
 */
#include "manual/display/manual_display_state.h"

namespace kestrova {

// Starts from the all-zero default state and overrides only what is not zero. Every block that has
// a verdict gets kVerdictNone. The profile becomes text kProfilePassedText, verdict none, status 0
// and trafficBurst 1 (a normal burst). The reported blocks and both flags keep their zeros.
ManualDisplayState EmptyManualDisplay() {
  ManualDisplayState s;
  s.txPower.verdict = s.timing.verdict = kVerdictNone;
  s.rmsPhase.verdict = s.peakPhase.verdict = s.freqError.verdict = kVerdictNone;
  s.profile = {kProfilePassedText, kVerdictNone, 0, 1};
  s.rxLev.verdict = s.rxQual.verdict = kVerdictNone;
  s.rxRow1.verdict = s.rxRow2.verdict = s.rxRow3.verdict = kVerdictNone;
  return s;
}

// The copy is returned by value after the lock is taken. A caller outside a request therefore
// never sees a block that a setter has only half written.
ManualDisplayState ManualDisplayRecord::Snapshot() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return state_;
}

void ManualDisplayRecord::Reset(const ManualDisplayState& state) {
  std::lock_guard<std::mutex> lock(mutex_);
  state_ = state;
}

void ManualDisplayRecord::SetTxShown(int shown) {
  std::lock_guard<std::mutex> lock(mutex_);
  state_.txShown = shown;
}

void ManualDisplayRecord::SetRxShown(int shown) {
  std::lock_guard<std::mutex> lock(mutex_);
  state_.rxShown = shown;
}

// The braced list follows the field order (value, lower, upper, verdict, status), not the argument
// order. For example, SetTxPower(5.0, 1, 2, -1.0, 1.0) stores lowerLimit -1, upperLimit 1, verdict
// 1 and status 2.
void ManualDisplayRecord::SetTxPower(double value, int verdict, int status, double lower,
                                     double upper) {
  std::lock_guard<std::mutex> lock(mutex_);
  state_.txPower = {value, lower, upper, verdict, status};
}

void ManualDisplayRecord::SetProfile(int text_id, int verdict, int status, int traffic_burst) {
  std::lock_guard<std::mutex> lock(mutex_);
  state_.profile = {text_id, verdict, status, traffic_burst};
}

// LimitValueBlock's field order is value, limit, verdict, status, so the trailing limit argument
// moves to the second field.
void ManualDisplayRecord::SetRmsPhase(double value, int verdict, int status, double limit) {
  std::lock_guard<std::mutex> lock(mutex_);
  state_.rmsPhase = {value, limit, verdict, status};
}

void ManualDisplayRecord::SetPeakPhase(double value, int verdict, int status, double limit) {
  std::lock_guard<std::mutex> lock(mutex_);
  state_.peakPhase = {value, limit, verdict, status};
}

void ManualDisplayRecord::SetTiming(double value, int verdict, int status, double lower,
                                    double upper) {
  std::lock_guard<std::mutex> lock(mutex_);
  state_.timing = {value, lower, upper, verdict, status};
}

void ManualDisplayRecord::SetFreqError(double value, int verdict, int status, double limit) {
  std::lock_guard<std::mutex> lock(mutex_);
  state_.freqError = {value, limit, verdict, status};
}

void ManualDisplayRecord::SetReportedPower(int valid, int level, double dbm) {
  std::lock_guard<std::mutex> lock(mutex_);
  state_.reportedPower = {valid, level, dbm};
}

void ManualDisplayRecord::SetReportedTiming(int valid, int value) {
  std::lock_guard<std::mutex> lock(mutex_);
  state_.reportedTiming = {valid, value};
}

// The valid argument ends up in the last field, and the two limits go before verdict.
void ManualDisplayRecord::SetRxLev(int value, int verdict, int valid, int lower, int upper) {
  std::lock_guard<std::mutex> lock(mutex_);
  state_.rxLev = {value, lower, upper, verdict, valid};
}

void ManualDisplayRecord::SetRxQual(int value, int verdict, int valid, int limit) {
  std::lock_guard<std::mutex> lock(mutex_);
  state_.rxQual = {value, limit, verdict, valid};
}

// Rows 1 and 2 select their own blocks. Any other number, including 0 or 4, writes rxRow3.
void ManualDisplayRecord::SetRxRow(int row, double value, int progress, int verdict, int status,
                                   double limit) {
  std::lock_guard<std::mutex> lock(mutex_);
  RxRateBlock* block = row == 1 ? &state_.rxRow1 : row == 2 ? &state_.rxRow2 : &state_.rxRow3;
  *block = {value, limit, progress, verdict, status};
}

// A function-local static is initialised once, even if both threads make the first call. Every
// caller therefore shares the same record, whose members start at their zero defaults.
ManualDisplayRecord& ManualDisplay() {
  static ManualDisplayRecord* record = new ManualDisplayRecord;  // lives through exit
  return *record;
}

ManualDisplayState ManualDisplaySnapshot() { return ManualDisplay().Snapshot(); }

// Each free setter passes its arguments through in the same order, so the field remapping happens
// in the member setters above.
void SetManualTxPowerState(double value, int verdict, int status, double lowerLimit,
                           double upperLimit) {
  ManualDisplay().SetTxPower(value, verdict, status, lowerLimit, upperLimit);
}
void SetManualTimingState(double value, int verdict, int status, double lowerLimit,
                          double upperLimit) {
  ManualDisplay().SetTiming(value, verdict, status, lowerLimit, upperLimit);
}
void SetManualProfileState(int textId, int verdict, int status, int trafficBurst) {
  ManualDisplay().SetProfile(textId, verdict, status, trafficBurst);
}
void SetManualRmsPhaseState(double value, int verdict, int status, double limit) {
  ManualDisplay().SetRmsPhase(value, verdict, status, limit);
}
void SetManualPeakPhaseState(double value, int verdict, int status, double limit) {
  ManualDisplay().SetPeakPhase(value, verdict, status, limit);
}
void SetManualFreqErrorState(double value, int verdict, int status, double limit) {
  ManualDisplay().SetFreqError(value, verdict, status, limit);
}
void SetManualReportedPowerState(int valid, int level, double dbm) {
  ManualDisplay().SetReportedPower(valid, level, dbm);
}
void SetManualReportedTimingState(int valid, int value) {
  ManualDisplay().SetReportedTiming(valid, value);
}
void SetManualRxLevState(int value, int verdict, int valid, int lowerLimit, int upperLimit) {
  ManualDisplay().SetRxLev(value, verdict, valid, lowerLimit, upperLimit);
}
void SetManualRxQualState(int value, int verdict, int valid, int limit) {
  ManualDisplay().SetRxQual(value, verdict, valid, limit);
}
// The three row wrappers differ only in the fixed row number they pass, which is 1, 2 or 3.
void SetManualRxRow1State(double value, int progress, int verdict, int status, double limit) {
  ManualDisplay().SetRxRow(1, value, progress, verdict, status, limit);
}
void SetManualRxRow2State(double value, int progress, int verdict, int status, double limit) {
  ManualDisplay().SetRxRow(2, value, progress, verdict, status, limit);
}
void SetManualRxRow3State(double value, int progress, int verdict, int status, double limit) {
  ManualDisplay().SetRxRow(3, value, progress, verdict, status, limit);
}

}  // namespace kestrova
