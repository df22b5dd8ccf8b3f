// The measurements: what a back end reads, and the loop every Test operation
// shares.
//
// A Test operation (RunTest below):
//   1. asks the back end whether it offers the test at all (a text-command
//      set answers 24 to the GPRS tests without waiting);
//   2. waits for the settled generator level (3 on the abort event);
//   3. lets the back end check the protocol state and do its preparations
//      (36, 32, 33, 71, 63; the waits for the reported power level), which
//      also give the deadline of the polls;
//   4. polls without pause: one read, a failed read is returned at once,
//      then the abort event (3); when the time left before that read was
//      already 0 the result is 30, even if the read completed;
//   5. is judged by the export with the Evaluate operation.
// A Measure operation is one read, then the abort event (3).
#pragma once

#include <array>
#include <cstdint>

#include "cdlib.h"
#include "deadline.h"
#include "kplatform/sync.h"

namespace cdlib {

// MeasurementStatus.
inline constexpr int kNoResult = 0;
inline constexpr int kNotComplete = 1;
inline constexpr int kComplete = 2;

// The transmitter quantities of one burst measurement.
enum class TxQuantity { kPower, kTiming, kProfile, kRmsPhase, kPeakPhase, kFreq };

// The error rates: the five receiver quantities (in the order of
// RxQuantity) and the two GPRS ones.
enum class ErrorRate { kRxber1, kRxber2, kRxrber1b, kRxrber2, kRxfer, kGprsRxber, kGprsRxbler };

// The two values of the mobile's measurement reports.
enum class ReportValue { kRxLev, kRxQual };

// What a Test operation measures.
enum class Measurement {
  kTxPower,
  kTxTiming,
  kTxProfile,
  kRmsPhase,
  kPeakPhase,
  kTxFreq,
  kAllTx,
  kRxber1,
  kRxber2,
  kRxrber1b,
  kRxrber2,
  kRxfer,
  kAllBer,
  kAllRber,
  kRxQual,
  kRxLev,
  kGprsRxber,
  kGprsRxbler,
};

struct TestRequest {
  Measurement what = Measurement::kTxPower;
  bool gprs = false;  // the GPRS_ form: needs GPRS test mode (71)
};

// One transmitter reading: the value (the profile's pass flag as 0 or 1)
// and its MeasurementStatus.
struct TxReading {
  double value = 0;
  int status = kNoResult;
};

struct AllTxReading {
  int not_ready = 1;      // the measurement has not started (access bursts)
  int traffic_burst = 0;  // 1 normal burst, 0 access burst
  double freq_hz = 0;
  double rms_phase = 0;
  double peak_phase = 0;
  double timing = 0;
  double dbm = 0;
  int profile_pass = 0;
  int freq_status = kNoResult;
  int rms_status = kNoResult;
  int peak_status = kNoResult;
  int timing_status = kNoResult;
  int power_status = kNoResult;
  int profile_status = kNoResult;

  bool AllComplete() const {
    return not_ready == 0 && freq_status == kComplete && rms_status == kComplete &&
           peak_status == kComplete && timing_status == kComplete &&
           power_status == kComplete && profile_status == kComplete;
  }
};

// An error rate in percent, the progress in whole percent of the sample
// count and the MeasurementStatus. A read may leave the status as it was
// (the head, while the level settles), so callers pass the previous one in.
struct ErrorRateReading {
  double percent = 0;
  int progress = 0;
  int status = kNoResult;
};

// A value of the mobile's reports with its valid flag.
struct ReportReading {
  int value = 0;
  int valid = 0;
};

// RxReport: the latest measurement report of the mobile.
struct RxReportRecord {
  int rx_lev = 0;
  int rx_qual = 0;
  int reported_power_level = 0;
  int reported_timing_advance = 0;
  int valid = 0;
};

// GprsRxReport.
struct GprsRxReportRecord {
  int rx_lev = 0;
  int rx_qual = 0;
  int received = 0;
};

// TraceBlock, as the caller receives it.
inline constexpr size_t kTraceBlockBytes = 272;
using TraceBlockBytes = std::array<uint8_t, kTraceBlockBytes>;

class Backend;

// Steps 1 to 3 of a Test operation; *deadline_ms receives the deadline of
// the polls (kplatform::kInfinite: none).
TestSetError BeginTest(Backend& backend, const TestRequest& request, kplatform::Event* abort,
                       uint32_t* deadline_ms);

// Step 4: read(bool* complete) does one read; polls until it completes.
template <typename Read>
TestSetError PollUntilComplete(kplatform::Event* abort, uint32_t deadline_ms, Read read);

// Whether the abort event (may be null) is set, tested without waiting.
inline bool Aborted(kplatform::Event* abort) { return abort != nullptr && abort->IsSet(); }

// ---- Implementation ----

template <typename Read>
TestSetError PollUntilComplete(kplatform::Event* abort, uint32_t deadline_ms, Read read) {
  const bool limited = deadline_ms != kplatform::kInfinite;
  const Deadline deadline = limited ? Deadline::AfterMillis(deadline_ms) : Deadline();
  uint32_t left = deadline_ms;
  for (;;) {
    bool complete = false;
    const TestSetError result = read(&complete);
    if (result != TS_OK) return result;
    if (Aborted(abort)) return TS_ERR_USER_ABORT;
    if (limited && left == 0) return TS_ERR_SYSTEM_TIMEOUT;
    if (complete) return TS_OK;
    if (limited) left = deadline.RemainingMs();
  }
}

}  // namespace cdlib
