// Simulated readings and traces. Values are drawn around the limits that the
// Evaluate operations would judge them by, so that most readings pass and a
// few fail; one read in 32 is invalid. Error rates progress by a random step
// per read until their counter reaches 100.
#include "sim/readings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <mutex>

#include "evaluate.h"
#include "frame.h"
#include "gsm.h"
#include "records.h"
#include "sim/random.h"
#include "sim/state.h"
#include "store.h"

namespace cdlib::sim {
namespace {

// Pacing waits are 50 ms per single read and 100 ms per all-Tx read; an error-rate counter at 100
// reports kComplete.
constexpr uint32_t kReadPaceMs = 50;
constexpr uint32_t kAllTxPaceMs = 100;
constexpr int kProgressDone = 100;
constexpr size_t kRateCount = 7;  // the ErrorRate values

// The progress counters (by ErrorRate) and the all-Tx latch.
struct Readings {
  // Guards progress, latched and saved; no draw or pacing happens while it is held.
  std::mutex mu;
  // Indexed by the ErrorRate value, so that enum's values must stay below kRateCount.
  std::array<int, kRateCount> progress{};
  bool latched = false;
  AllTxReading saved;
};

Readings& TheReadings() {
  static Readings* const readings = new Readings;
  return *readings;
}

// Pacing only: the outcome of the wait is not looked at.
void Pace(kplatform::Event* abort, uint32_t ms) {
  if (abort != nullptr) (void)kplatform::WaitForSingle(*abort, ms);
}

// The step's upper bound: ReadErrorRate draws UpTo(0, step), which reaches 1.5 times it, so
// kRxber2 advances 0-45 per read and kRxfer 0-75.
int ProgressStep(ErrorRate rate) {
  switch (rate) {
    case ErrorRate::kRxber2: return 30;
    case ErrorRate::kRxrber2:
    case ErrorRate::kRxfer: return 50;
    default: return 40;
  }
}

// Non-GPRS rates index rx_error by their ErrorRate value.
double RateLimit(const Store& s, ErrorRate rate) {
  switch (rate) {
    case ErrorRate::kGprsRxber: return s.gprs.ber_limit;
    case ErrorRate::kGprsRxbler: return s.gprs.bler_limit;
    default: return s.limits.rx_error[static_cast<size_t>(rate)];
  }
}

// The mode an error rate needs: 1 BER, 2 RBER loopback, -1 none (GPRS).
int NeededTchMode(ErrorRate rate) {
  switch (rate) {
    case ErrorRate::kRxber1:
    case ErrorRate::kRxber2: return 1;
    case ErrorRate::kRxrber1b:
    case ErrorRate::kRxrber2:
    case ErrorRate::kRxfer: return 2;
    default: return -1;
  }
}

// Transmitter power: around the window of the nominal power of the RACH
// level on the BCCH (control channel) or the TCH level on the TCH.
double PowerValue(const Store& s, bool on_control_channel) {
  double nominal = 0;
  if (on_control_channel) {
    PowerLevelToDbm(s.system_type, s.working.ms_rach_power_level, s.working.bcch_arfcn, &nominal);
  } else {
    PowerLevelToDbm(s.system_type, s.working.ms_power_level, s.working.tch_arfcn, &nominal);
  }
  const Window w = JudgeTxPower(s, CurrentTestSetType(), nominal, !on_control_channel);
  return Around(w.lower, w.upper);
}

// `on_traffic`: drawn as on the traffic channel whatever the state.
TxReading DrawTx(TxQuantity quantity, const Store& s, int state, bool on_traffic) {
  TxReading r;
  // Drawn once before the switch: it sets the status of most quantities, but for kProfile it
  // decides the pass value while the status stays kComplete.
  const bool valid = ValidDraw();
  switch (quantity) {
    case TxQuantity::kPower:
      r.status = valid ? kComplete : kNoResult;
      r.value = PowerValue(s, !on_traffic && state == kStateControlChannel);
      break;
    case TxQuantity::kTiming: {
      r.status = valid ? kComplete : kNotComplete;
      const Window w = JudgeTxTiming(s, 0, true);
      r.value = Around(w.lower, w.upper);
      break;
    }
    case TxQuantity::kFreq: {
      r.status = valid ? kComplete : kNotComplete;
      const double limit = JudgeTxFreq(s, 0).limit;
      // The range is centred on zero, so the draw can fall on either side.
      r.value = Around(-limit, limit);
      break;
    }
    case TxQuantity::kRmsPhase:
      r.status = valid ? kComplete : kNotComplete;
      r.value = UpTo(0, s.limits.rms_phase);
      break;
    case TxQuantity::kPeakPhase:
      r.status = valid ? kComplete : kNotComplete;
      r.value = UpTo(0, s.limits.peak_phase);
      break;
    case TxQuantity::kProfile:
      r.status = kComplete;
      r.value = valid ? 1 : 0;
      break;
  }
  // In TCH test mode the mobile drops out now and then.
  if (state == kStateTchTest && !ValidDraw()) {
    r.status = quantity == TxQuantity::kProfile ? kNoResult : kNotComplete;
  }
  return r;
}

// The six reads of an all-Tx read, in the order power, profile, RMS, peak,
// frequency, timing.
void ReadSix(kplatform::Event* abort, AllTxReading* out) {
  // The TestSetError of ReadTx is discarded; each of the six reads paces 50 ms on abort, so a
  // fresh all-Tx read waits about 100 + 300 ms.
  auto read = [abort](TxQuantity quantity, double* value, int* status) {
    TxReading r;
    (void)ReadTx(quantity, abort, &r);
    *value = r.value;
    *status = r.status;
  };
  // kProfile reports its pass as a value of 1 or 0, turned here into profile_pass.
  double profile = 0;
  read(TxQuantity::kPower, &out->dbm, &out->power_status);
  read(TxQuantity::kProfile, &profile, &out->profile_status);
  out->profile_pass = profile != 0 ? 1 : 0;
  read(TxQuantity::kRmsPhase, &out->rms_phase, &out->rms_status);
  read(TxQuantity::kPeakPhase, &out->peak_phase, &out->peak_status);
  read(TxQuantity::kFreq, &out->freq_hz, &out->freq_status);
  read(TxQuantity::kTiming, &out->timing, &out->timing_status);
}

void ClearStatuses(AllTxReading* r) {
  r->power_status = r->profile_status = r->rms_status = r->peak_status = r->freq_status =
      r->timing_status = kNoResult;
}

void CopyStatuses(const AllTxReading& from, AllTxReading* to) {
  to->power_status = from.power_status;
  to->profile_status = from.profile_status;
  to->rms_status = from.rms_status;
  to->peak_status = from.peak_status;
  to->freq_status = from.freq_status;
  to->timing_status = from.timing_status;
}

// Events during which the mobile sends access bursts on the control channel:
// registration and GPRS attach.
bool AccessBurstsNow(int event) { return event == 1 || event == 2 || event == 32; }

// Converts seconds to the milliseconds that TestDeadlineMs returns.
uint32_t Seconds(uint32_t s) { return s * 1000; }

}  // namespace

TestSetError ReadTx(TxQuantity quantity, kplatform::Event* abort, TxReading* reading,
                    bool on_traffic) {
  // The store and protocol state are read after pacing, so a change made during the wait is seen.
  Pace(abort, kReadPaceMs);
  *reading = DrawTx(quantity, ReadStore(), CurrentProtocolState(), on_traffic);
  return TS_OK;
}

TestSetError ReadAllTx(kplatform::Event* abort, AllTxReading* reading) {
  Pace(abort, kAllTxPaceMs);
  reading->not_ready = 0;
  const StateView now = CurrentState();
  Readings& readings = TheReadings();
  if (now.state != kStateControlChannel) {
    // Any state other than the control channel measures traffic bursts and unlatches, so a later
    // return to the control channel measures afresh.
    reading->traffic_burst = 1;
    {
      std::lock_guard<std::mutex> hold(readings.mu);
      readings.latched = false;
    }
    ReadSix(abort, reading);
    return TS_OK;
  }
  // On the control channel a measured access burst is held: later reads
  // repeat it until the latch is cleared.
  reading->traffic_burst = 0;
  // The latch is copied out and the lock released before ReadSix, whose 300 ms of pacing would
  // otherwise block ClearAllTxLatch and the error-rate reads.
  bool latched = false;
  AllTxReading saved;
  {
    std::lock_guard<std::mutex> hold(readings.mu);
    latched = readings.latched;
    saved = readings.saved;
  }
  if (!latched) ReadSix(abort, &saved);
  // Values are copied whatever happens to the statuses below.
  reading->dbm = saved.dbm;
  reading->profile_pass = saved.profile_pass;
  reading->rms_phase = saved.rms_phase;
  reading->peak_phase = saved.peak_phase;
  reading->freq_hz = saved.freq_hz;
  reading->timing = saved.timing;
  std::lock_guard<std::mutex> hold(readings.mu);
  readings.saved = saved;
  // Example: on the control channel with no access-burst event, an unlatched read returns values
  // with every status kNoResult and stays unlatched; during registration (event 1) it keeps the
  // statuses and latches, and later reads skip ReadSix and return the same saved reading until the
  // latch is cleared.
  if (!latched && !AccessBurstsNow(now.event)) {
    ClearStatuses(reading);
  } else {
    CopyStatuses(saved, reading);
    readings.latched = true;
  }
  return TS_OK;
}

TestSetError ReadErrorRate(ErrorRate rate, kplatform::Event* abort, ErrorRateReading* reading) {
  const Store s = ReadStore();
  const int needed = NeededTchMode(rate);
  // The mode checks come before pacing and before the counter moves, so a rejected read returns at
  // once and leaves progress unchanged; GPRS rates (-1) skip both checks.
  if (needed == 1 && s.tch_mode != 1) return TS_ERR_NOT_BER_MODE;
  if (needed == 2 && s.tch_mode != 2) return TS_ERR_NOT_RBER_MODE;
  Pace(abort, kReadPaceMs);
  // Truncated toward zero, so a step can be 0 and a read may not advance.
  const int step = static_cast<int>(UpTo(0, ProgressStep(rate)));
  int progress = 0;
  {
    Readings& readings = TheReadings();
    std::lock_guard<std::mutex> hold(readings.mu);
    int& counter = readings.progress[static_cast<size_t>(rate)];
    // Clamped at 100: with kRxber1 (bound 40, draws 0-60) the counter needs at least two reads to
    // reach kComplete.
    counter = std::min(counter + step, kProgressDone);
    progress = counter;
  }
  reading->progress = progress;
  reading->status = progress < kProgressDone ? kNotComplete : kComplete;
  // Drawn up to 1.5 times the limit, so some readings exceed it.
  reading->percent = UpTo(0, RateLimit(s, rate));
  return TS_OK;
}

ReportReading ReadReport(ReportValue value, kplatform::Event* abort) {
  Pace(abort, kReadPaceMs);
  const Store s = ReadStore();
  ReportReading r;
  // Validity and value come from separate draws, so an invalid report still carries a value.
  r.valid = ValidDraw() ? 1 : 0;
  if (value == ReportValue::kRxQual) {
    // Truncated to an integer, so the result lies between 0 and 1.5 times the RxQual limit,
    // rounded down.
    r.value = static_cast<int>(UpTo(0, JudgeRxQual(s, 0).limit));
  } else {
    const RxLevWindow w = JudgeRxLev(s, 0);
    r.value = static_cast<int>(Around(w.low, w.high));
  }
  return r;
}

uint32_t TestDeadlineMs(const TestRequest& request) {
  const Store s = ReadStore();
  // Negative stored counts are treated as 0, so they add nothing to the fixed part of a deadline.
  auto bursts = [&s](TxBurstQuantity q) {
    return static_cast<uint32_t>(std::max(s.tx_burst_count(q), 0));
  };
  auto samples = [&s](RxQuantity q) {
    return static_cast<uint32_t>(std::max(s.rx_sample_count(q), 0));
  };
  constexpr double kLoopFactor = 0.000256341463414634;
  switch (request.what) {
    case Measurement::kTxPower:
    case Measurement::kTxTiming:
    case Measurement::kRxQual:
    case Measurement::kRxLev: return Seconds(5);
    case Measurement::kTxProfile:
    // The largest of the three burst counts sets the deadline: with 200 RMS-phase bursts and fewer
    // of the others, 5 + 200 / 2 = 105 s, returned as 105000 ms.
    case Measurement::kAllTx:
      return Seconds(5 + std::max({bursts(TxBurstQuantity::kFreq),
                                   bursts(TxBurstQuantity::kRmsPhase),
                                   bursts(TxBurstQuantity::kPeakPhase)}) / 2);
    case Measurement::kRmsPhase: return Seconds(5 + bursts(TxBurstQuantity::kRmsPhase) / 2);
    case Measurement::kPeakPhase: return Seconds(5 + bursts(TxBurstQuantity::kPeakPhase) / 2);
    case Measurement::kTxFreq: return Seconds(5 + bursts(TxBurstQuantity::kFreq) / 2);
    // Integer division: 20000 samples give 6 + 2 = 8 s, and fewer than 9100 give the 6 s floor.
    case Measurement::kRxber1: return Seconds(6 + samples(RxQuantity::kRxber1) / 9100);
    case Measurement::kRxber2:
      return Seconds(6 + static_cast<uint32_t>(samples(RxQuantity::kRxber2) * kLoopFactor));
    case Measurement::kRxrber1b: return Seconds(6 + samples(RxQuantity::kRxrber1b) / 6600);
    case Measurement::kRxrber2:
      return Seconds(6 + static_cast<uint32_t>(samples(RxQuantity::kRxrber2) * kLoopFactor));
    case Measurement::kRxfer: return Seconds(6 + samples(RxQuantity::kRxfer) / 50);
    case Measurement::kAllBer:
    // The all-rate measurements get no deadline.
    case Measurement::kAllRber: return kplatform::kInfinite;
    case Measurement::kGprsRxber:
      return Seconds(6 + static_cast<uint32_t>(std::max(s.gprs.ber_samples, 0)) / 54);
    case Measurement::kGprsRxbler:
      return Seconds(6 + static_cast<uint32_t>(std::max(s.gprs.bler_samples, 0)) / 54);
  }
  // Reached for a Measurement value the switch does not name.
  return Seconds(5);
}

void ResetGsmProgress() {
  Readings& readings = TheReadings();
  std::lock_guard<std::mutex> hold(readings.mu);
  // Only the five GSM rates; the GPRS counters keep their progress.
  for (ErrorRate rate : {ErrorRate::kRxber1, ErrorRate::kRxber2, ErrorRate::kRxrber1b,
                         ErrorRate::kRxrber2, ErrorRate::kRxfer}) {
    readings.progress[static_cast<size_t>(rate)] = 0;
  }
}

void ResetGprsProgress() {
  Readings& readings = TheReadings();
  std::lock_guard<std::mutex> hold(readings.mu);
  readings.progress[static_cast<size_t>(ErrorRate::kGprsRxber)] = 0;
  readings.progress[static_cast<size_t>(ErrorRate::kGprsRxbler)] = 0;
}

void ClearAllTxLatch() {
  Readings& readings = TheReadings();
  std::lock_guard<std::mutex> hold(readings.mu);
  // The saved reading is kept; only ResetReadings clears it.
  readings.latched = false;
}

void ResetReadings() {
  Readings& readings = TheReadings();
  std::lock_guard<std::mutex> hold(readings.mu);
  readings.progress = {};
  readings.latched = false;
  readings.saved = {};
}

}  // namespace cdlib::sim
