// The record through which the manual mode loop hands its latest results to
// the manual display layouts: eight Tx blocks, five Rx blocks and the two
// "shown since the last clearing" flags.
//
// NOTES ON SHARING
//   Writer: the loop's worker thread, through the setters below, never while
//   it waits on the request bridge. Readers: the window thread, inside
//   requests 10, 12, 20 and 21 (the worker waits then), and outside any
//   request on a layout switch or a trace resize. The setters and
//   ManualDisplaySnapshot share one lock, so even the reads outside a
//   request see every block whole; nothing else is done under it.
#pragma once

#include <mutex>

namespace kestrova {

// 0 pass, 1 fail, 2 none.
enum DisplayVerdict : int { kVerdictPass = 0, kVerdictFail = 1, kVerdictNone = 2 };

inline constexpr int kProfilePassedText = 27204;  // "Passed"
inline constexpr int kProfileFailedText = 27205;  // "Failed"

struct RangeValueBlock {
  double value = 0;
  double lowerLimit = 0;
  double upperLimit = 0;
  int verdict = 0;
  int status = 0;  // the test-set library's status: 0 none, 1 partial, 2 complete

  bool operator==(const RangeValueBlock&) const = default;
};

struct LimitValueBlock {
  double value = 0;
  double limit = 0;
  int verdict = 0;
  int status = 0;

  bool operator==(const LimitValueBlock&) const = default;
};

struct ProfileBlock {
  int textId = 0;
  int verdict = 0;
  int status = 0;
  int trafficBurst = 0;  // 1 normal burst, 0 access burst

  bool operator==(const ProfileBlock&) const = default;
};

struct ReportedPowerBlock {
  int valid = 0;
  int level = 0;
  double dbm = 0;

  bool operator==(const ReportedPowerBlock&) const = default;
};

struct ReportedTimingBlock {
  int valid = 0;
  int value = 0;

  bool operator==(const ReportedTimingBlock&) const = default;
};

struct RxLevBlock {
  int value = 0;
  int lowerLimit = 0;
  int upperLimit = 0;
  int verdict = 0;
  int valid = 0;

  bool operator==(const RxLevBlock&) const = default;
};

struct RxQualBlock {
  int value = 0;
  int limit = 0;
  int verdict = 0;
  int valid = 0;

  bool operator==(const RxQualBlock&) const = default;
};

struct RxRateBlock {
  double value = 0;
  double limit = 0;
  int progress = 0;  // percent of the requested samples
  int verdict = 0;
  int status = 0;

  bool operator==(const RxRateBlock&) const = default;
};

struct ManualDisplayState {
  RangeValueBlock txPower;
  ProfileBlock profile;
  LimitValueBlock rmsPhase;
  LimitValueBlock peakPhase;
  RangeValueBlock timing;
  LimitValueBlock freqError;
  ReportedPowerBlock reportedPower;
  ReportedTimingBlock reportedTiming;
  RxLevBlock rxLev;
  RxQualBlock rxQual;
  RxRateBlock rxRow1;
  RxRateBlock rxRow2;
  RxRateBlock rxRow3;
  int txShown = 0;
  int rxShown = 0;

  bool operator==(const ManualDisplayState&) const = default;
};

// Every block in its empty state, as the loop sets it at each start of
// manual mode: values and limits 0, verdict none, status and valid 0; the
// profile reads "Passed", verdict none, a traffic burst. The flags are 0.
ManualDisplayState EmptyManualDisplay();

// The process's record; zero at program start.
class ManualDisplayRecord {
 public:
  ManualDisplayState Snapshot() const;
  void Reset(const ManualDisplayState& state);
  void SetTxShown(int shown);
  void SetRxShown(int shown);

  // The setters, in their own argument order (not the field order).
  void SetTxPower(double value, int verdict, int status, double lower, double upper);
  void SetProfile(int text_id, int verdict, int status, int traffic_burst);
  void SetRmsPhase(double value, int verdict, int status, double limit);
  void SetPeakPhase(double value, int verdict, int status, double limit);
  void SetTiming(double value, int verdict, int status, double lower, double upper);
  void SetFreqError(double value, int verdict, int status, double limit);
  void SetReportedPower(int valid, int level, double dbm);
  void SetReportedTiming(int valid, int value);
  void SetRxLev(int value, int verdict, int valid, int lower, int upper);
  void SetRxQual(int value, int verdict, int valid, int limit);
  void SetRxRow(int row, double value, int progress, int verdict, int status, double limit);

 private:
  mutable std::mutex mutex_;
  ManualDisplayState state_;
};

ManualDisplayRecord& ManualDisplay();

// A copy of the whole record, taken under the setters' lock.
ManualDisplayState ManualDisplaySnapshot();

// The loop's setters, each on ManualDisplay().
void SetManualTxPowerState(double value, int verdict, int status, double lowerLimit,
                           double upperLimit);
void SetManualTimingState(double value, int verdict, int status, double lowerLimit,
                          double upperLimit);
void SetManualProfileState(int textId, int verdict, int status, int trafficBurst);
void SetManualRmsPhaseState(double value, int verdict, int status, double limit);
void SetManualPeakPhaseState(double value, int verdict, int status, double limit);
void SetManualFreqErrorState(double value, int verdict, int status, double limit);
void SetManualReportedPowerState(int valid, int level, double dbm);
void SetManualReportedTimingState(int valid, int value);
void SetManualRxLevState(int value, int verdict, int valid, int lowerLimit, int upperLimit);
void SetManualRxQualState(int value, int verdict, int valid, int limit);
void SetManualRxRow1State(double value, int progress, int verdict, int status, double limit);
void SetManualRxRow2State(double value, int progress, int verdict, int status, double limit);
void SetManualRxRow3State(double value, int progress, int verdict, int status, double limit);

}  // namespace kestrova
