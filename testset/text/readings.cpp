/*
 * Runs the text sets' Test measurements one query at a time. PrepareTextTest sorts the requested
 * measurement into a family, checks that family's precondition against the set or the store, waits
 * for the reported power and timing, and then computes the polling deadline from the burst or
 * sample counts in the store. Each Read function sends one query over the shared link, hands the
 * reply to its parser and copies the parsed fields into the caller's record. ReadTx and ReadReport
 * fetch the whole reply and keep a single value of it.
 */
#include "readings.h"

#include <algorithm>
#include <cmath>

#include "gsm.h"
#include "operations.h"

namespace cdlib::text {
namespace {

// Seconds per sample of the loopback error rates.
constexpr double kLoopbackSecondsPerSample = 0.00025634146341463413;

// The fraction is cut before scaling to milliseconds, so 6.9997 s gives 6000 ms and 7.0002 s gives
// 7000 ms.
uint32_t WholeSeconds(double seconds) { return static_cast<uint32_t>(seconds) * 1000; }

// Groups measurements by the precondition PrepareTextTest checks before a Test may start.
enum class Family { kTx, kBer, kRber, kReports, kOther };

Family FamilyOf(Measurement what) {
  switch (what) {
    case Measurement::kTxPower:
    case Measurement::kTxTiming:
    case Measurement::kTxProfile:
    case Measurement::kRmsPhase:
    case Measurement::kPeakPhase:
    case Measurement::kTxFreq:
    case Measurement::kAllTx: return Family::kTx;
    case Measurement::kRxber1:
    case Measurement::kRxber2:
    case Measurement::kAllBer: return Family::kBer;
    case Measurement::kRxrber1b:
    case Measurement::kRxrber2:
    case Measurement::kRxfer:
    case Measurement::kAllRber: return Family::kRber;
    case Measurement::kRxQual:
    case Measurement::kRxLev: return Family::kReports;
    // Any measurement not listed lands here, and PrepareTextTest then refuses it as not
    // implemented.
    default: return Family::kOther;
  }
}

// Succeeds only when the settled protocol status shows exactly `state` with sub-state 0. Otherwise
// it gives `otherwise`, or the status read's own error if that read failed.
TestSetError RequireLoop(int state, TestSetError otherwise) {
  ProtocolStatus status;
  if (const TestSetError e = ReadSettledStatus(&status); e != TS_OK) return e;
  return status.state == state && status.sub_state == 0 ? TS_OK : otherwise;
}

// Sends `line` over the link held in the shared state and waits for a reply that begins with
// `header`.
TestSetError QueryParsed(const char* line, const char* header, std::string* reply) {
  return State().link.Query(line, reply, header);
}

}  // namespace

uint32_t TextTestDeadlineMs(const TestRequest& request, const Store& s) {
  // Counts below zero are taken as zero, and each counted burst adds half a second.
  const auto bursts = [&s](TxBurstQuantity q) { return std::max(s.tx_burst_count(q), 0) * 0.5; };
  const auto samples = [&s](RxQuantity q) { return static_cast<double>(s.rx_sample_count(q)); };
  // Phase and frequency tests get 5 s plus their burst time. The error-rate tests get 6 s plus a
  // time that grows with the sample count, for example 45500 BER1 samples / 9100 = 5 s, giving
  // 11000 ms.
  switch (request.what) {
    case Measurement::kRmsPhase: return WholeSeconds(5 + bursts(TxBurstQuantity::kRmsPhase));
    case Measurement::kPeakPhase: return WholeSeconds(5 + bursts(TxBurstQuantity::kPeakPhase));
    case Measurement::kTxFreq: return WholeSeconds(5 + bursts(TxBurstQuantity::kFreq));
    case Measurement::kAllTx:
      // The combined Tx test waits as long as its slowest part.
      return WholeSeconds(5 + std::max({bursts(TxBurstQuantity::kFreq),
                                        bursts(TxBurstQuantity::kRmsPhase),
                                        bursts(TxBurstQuantity::kPeakPhase)}));
    case Measurement::kRxber1: return WholeSeconds(6 + samples(RxQuantity::kRxber1) / 9100);
    case Measurement::kRxber2:
      // For example, 3900 samples take 0.9997 s, so the deadline is 6000 ms. 3902 samples pass a
      // whole second, so it is 7000 ms.
      return WholeSeconds(6 + samples(RxQuantity::kRxber2) * kLoopbackSecondsPerSample);
    case Measurement::kRxrber1b: return WholeSeconds(6 + samples(RxQuantity::kRxrber1b) / 6600);
    case Measurement::kRxrber2:
      return WholeSeconds(6 + samples(RxQuantity::kRxrber2) * kLoopbackSecondsPerSample);
    case Measurement::kRxfer: return WholeSeconds(6 + samples(RxQuantity::kRxfer) / 50);
    case Measurement::kAllBer:
    // The combined error-rate tests have no deadline at all.
    case Measurement::kAllRber: return kplatform::kInfinite;
    default: return WholeSeconds(5);
  }
}

// Checks the precondition first, so a refused test never waits on the set. The deadline comes
// last, from a fresh copy of the store.
TestSetError PrepareTextTest(const TestRequest& request, kplatform::Event* abort,
                             uint32_t* deadline_ms) {
  const Family family = FamilyOf(request.what);
  TestSetError e = TS_OK;
  switch (family) {
    case Family::kTx: {
      if (e = RequireTrafficChannel(); e != TS_OK) return e;
      const GsmContext context = CurrentGsmContext();
      const int level = ReadStoreWith([](const Store& s) { return s.working.ms_power_level; });
      // Besides a traffic channel, a Tx test needs the stored MS power level to be legal for the
      // current band context.
      if (!IsLegalPowerLevel(context, level, /*use_tch=*/true)) return TS_ERR_POWER_FOR_CLASS;
      break;
    }
    case Family::kBer: e = RequireLoop(kStateBerLoopback, TS_ERR_NOT_BER_MODE); break;
    case Family::kRber: e = RequireLoop(kStateRberLoopback, TS_ERR_NOT_RBER_MODE); break;
    case Family::kReports: e = RequireTrafficChannel(); break;
    case Family::kOther: return TS_ERR_NOT_IMPLEMENTED;
  }
  // The two waits ignore their results. An abort or a time-out there still lets the test go on.
  if (e != TS_OK) return e;
  (void)WaitForReportedPower(abort);
  (void)WaitForReportedTiming(abort);
  *deadline_ms = TextTestDeadlineMs(request, ReadStore());
  return TS_OK;
}

// Reads the whole ":SYM:MEA:T?" reply on every call and keeps only the requested value with its
// status.
TestSetError ReadTx(TxQuantity quantity, TxReading* reading) {
  AllTxReading all;
  if (const TestSetError e = ReadAllTx(&all); e != TS_OK) return e;
  switch (quantity) {
    case TxQuantity::kPower: *reading = {all.dbm, all.power_status}; break;
    case TxQuantity::kTiming: *reading = {all.timing, all.timing_status}; break;
    // The profile has only a pass flag, so the flag is given as the value.
    case TxQuantity::kProfile: *reading = {double(all.profile_pass), all.profile_status}; break;
    case TxQuantity::kRmsPhase: *reading = {all.rms_phase, all.rms_status}; break;
    case TxQuantity::kPeakPhase: *reading = {all.peak_phase, all.peak_status}; break;
    case TxQuantity::kFreq: *reading = {all.freq_hz, all.freq_status}; break;
  }
  return TS_OK;
}

TestSetError ReadAllTx(AllTxReading* reading) {
  std::string reply;
  if (const TestSetError e = QueryParsed(":SYM:MEA:T?\n", "SYM:MEA:T", &reply); e != TS_OK) {
    return e;
  }
  TxResults tx;
  if (const TestSetError e = ParseTx(reply, &tx); e != TS_OK) return e;
  AllTxReading& r = *reading;
  // A zero valid field in the reply is reported as not ready.
  r.not_ready = tx.valid != 0 ? 0 : 1;
  r.traffic_burst = 1;
  r.freq_hz = tx.freq.value;
  r.freq_status = tx.freq.status;
  r.peak_phase = tx.peak_phase.value;
  r.peak_status = tx.peak_phase.status;
  r.rms_phase = tx.rms_phase.value;
  r.rms_status = tx.rms_phase.status;
  r.profile_pass = tx.profile_pass;
  r.profile_status = tx.profile_status;
  r.timing = tx.timing.value;
  r.timing_status = tx.timing.status;
  r.dbm = tx.power.value;
  r.power_status = tx.power.status;
  return TS_OK;
}

// Fills one reading per requested rate, up to the shorter of the two spans. A single query serves
// all of them.
TestSetError ReadErrorRates(std::span<const ErrorRate> rates, std::span<ErrorRateReading> readings) {
  if (rates.empty()) return TS_OK;
  // One store copy supplies both the TCH mode and the sample counts, so they agree.
  const Store s = ReadStore();
  // The first requested rate decides whether the BER or the RBER reply is read. The store's TCH
  // mode must match: 1 for BER, 2 for RBER.
  const bool ber = rates[0] == ErrorRate::kRxber1 || rates[0] == ErrorRate::kRxber2;
  if (ber && s.tch_mode != 1) return TS_ERR_NOT_BER_MODE;
  if (!ber && s.tch_mode != 2) return TS_ERR_NOT_RBER_MODE;
  std::string reply;
  // Indexed by the numeric value of ErrorRate. Slots 0 and 1 come from the BER reply and slots 2
  // to 4 from the RBER reply. The other family's slots keep their default values.
  StatusValue values[5];
  if (ber) {
    BerResults r;
    TestSetError e = QueryParsed(":SYM:MEA:B?\n", "SYM:MEA:B", &reply);
    if (e == TS_OK) e = ParseBer(reply, &r);
    if (e != TS_OK) return e;
    values[0] = r.ber1;
    values[1] = r.ber2;
  } else {
    RberResults r;
    TestSetError e = QueryParsed(":SYM:MEA:R?\n", "SYM:MEA:R", &reply);
    if (e == TS_OK) e = ParseRber(reply, &r);
    if (e != TS_OK) return e;
    values[2] = r.rber1b;
    values[3] = r.rber2;
    values[4] = r.fer;
  }
  for (size_t i = 0; i < rates.size() && i < readings.size(); ++i) {
    const auto q = static_cast<size_t>(rates[i]);
    // Readings already written before such a rate stay written.
    if (q >= 5) return TS_ERR_NOT_IMPLEMENTED;
    const int samples = s.rx_sample_count(static_cast<RxQuantity>(q));
    const StatusValue& v = values[q];
    readings[i].percent = v.value;
    readings[i].status = v.status;
    // Progress is counted samples as a percent of the requested ones, capped at 100. For example,
    // count 50 of 100 gives 50, and 150 of 100 gives 100. A sample count of zero or less gives 0.
    readings[i].progress =
        samples > 0 ? static_cast<int>(std::min<int64_t>(v.count * 100 / samples, 100)) : 0;
  }
  return TS_OK;
}

// One ":SYM:RE?" read through ReadReports, repacked into the exported record.
TestSetError ReadAllReports(RxReportRecord* report) {
  Reports r;
  if (const TestSetError e = ReadReports(&r); e != TS_OK) return e;
  *report = {r.rx_lev, r.rx_qual, r.power_level, r.timing_advance, r.valid};
  return TS_OK;
}

TestSetError ReadReport(ReportValue value, ReportReading* reading) {
  RxReportRecord r;
  if (const TestSetError e = ReadAllReports(&r); e != TS_OK) return e;
  // Any value other than kRxLev reads RX quality.
  reading->value = value == ReportValue::kRxLev ? r.rx_lev : r.rx_qual;
  reading->valid = r.valid;
  return TS_OK;
}

}  // namespace cdlib::text
