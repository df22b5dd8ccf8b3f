// The head's measurements; see measurements.h.
#include "measurements.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "cdlib.h"
#include "deadline.h"
#include "frame.h"
#include "gsm.h"
#include "head_codes.h"
#include "readings.h"
#include "store.h"

namespace cdlib::head {

namespace {

// MeasureReport waits kReportWaitMs for a report and TraceProfile waits kTraceWaitMs for its
// block. WaitForReported gives up after kReportedLevelWaitSec and waits at most
// kReportedLevelSliceMs per pass.
constexpr uint32_t kReportWaitMs = 5000;
constexpr uint32_t kTraceWaitMs = 2000;
constexpr int kReportedLevelWaitSec = 5;
constexpr uint32_t kReportedLevelSliceMs = 100;

// This relies on the enum's order: every Measurement declared up to and including kAllTx counts as
// a transmitter test.
bool IsTx(Measurement m) { return m <= Measurement::kAllTx; }
bool IsReport(Measurement m) { return m == Measurement::kRxQual || m == Measurement::kRxLev; }
bool IsRber(Measurement m) {
  return m == Measurement::kRxrber1b || m == Measurement::kRxrber2 || m == Measurement::kRxfer ||
         m == Measurement::kAllRber;
}
bool IsRberRate(ErrorRate r) {
  return r == ErrorRate::kRxrber1b || r == ErrorRate::kRxrber2 || r == ErrorRate::kRxfer;
}
bool IsGprsRate(ErrorRate r) { return r == ErrorRate::kGprsRxber || r == ErrorRate::kGprsRxbler; }

// States 3 and 10 fail this check. State 10 is also the only state the GPRS checks accept.
bool OnTrafficChannel(int state) { return state != 3 && state != 10; }

// This is the input offset now in use, read from the store. It feeds the Tx decode and the trace
// levels of kinds 4 and 5.
int InputOffsetInUse() {
  return ReadStoreWith([](const Store& s) { return s.offsets_in_use.input; });
}

// A query's reply, or 5 when it is shorter than its layout.
int Query(int sent, const HeadMessage& reply, size_t layout) {
  // A send failure is returned unchanged. A reply with fewer parameters than its layout needs
  // gives kErrIncorrectResponse.
  if (sent != kOk) return sent;
  return reply.param_count() < layout ? kErrIncorrectResponse : kOk;
}

}  // namespace

int HeadMeasurements::PrepareTx(bool gprs, kplatform::Event* abort) {
  const int s = state_.CurrentState();
  // A GPRS Tx test needs state 10. Any other Tx test needs a state other than 3 and 10.
  if (gprs && s != 10) return TS_ERR_NOT_GPRS_TEST_MODE;
  if (!gprs && !OnTrafficChannel(s)) return TS_ERR_NOT_ON_TRAFFIC_CHANNEL;
  const int level = ReadStoreWith([](const Store& st) { return st.working.ms_power_level; });
  // The power level must be legal in the current GSM context before any wait is started.
  if (!IsLegalPowerLevel(CurrentGsmContext(), level, true)) return TS_ERR_POWER_FOR_CLASS;
  // The test measures whatever the mobile reports; an abort shows at the
  // first poll.
  (void)WaitForMsPower(abort);
  (void)WaitForMsTiming(abort);
  // When HeadState reports a pending Tx restart, TxMeasMode(1) is sent. Its result is ignored, so
  // it cannot fail the preparation.
  if (state_.TakeTxRestartPending()) (void)commands_.TxMeasMode(1);
  return kOk;
}

int HeadMeasurements::PrepareTest(const TestRequest& request, kplatform::Event* abort,
                                  uint32_t* deadline_ms) {
  const Measurement what = request.what;
  int result = kOk;
  if (IsTx(what)) {
    result = PrepareTx(request.gprs, abort);
  } else {
    const StateReport now = state_.Current();
    // The checks run in this order: a GPRS request or a GPRS measurement needs state 10, a report
    // needs a traffic channel, an RBER measurement needs state 6, and anything else needs state 5.
    if (request.gprs || what == Measurement::kGprsRxber || what == Measurement::kGprsRxbler) {
      if (now.state != 10) return TS_ERR_NOT_GPRS_TEST_MODE;
    } else if (IsReport(what)) {
      if (!OnTrafficChannel(now.state)) return TS_ERR_NOT_ON_TRAFFIC_CHANNEL;
    } else if (IsRber(what)) {
      if (now.state != 6) return TS_ERR_NOT_RBER_MODE;
    } else if (now.state != 5) {
      return TS_ERR_NOT_BER_MODE;
    }
    (void)WaitForMsPower(abort);
    (void)WaitForMsTiming(abort);
    if (IsReport(what)) {
      // Clearing the event here drops any report that arrived before or during the reported-level
      // waits.
      GetEvent(request.gprs ? FrameEvent::kGprsReport : FrameEvent::kReport).Reset();
    }
  }
  // Only the Tx branch can set a failure here; the other branch returns its errors directly.
  if (result != kOk) return result;
  *deadline_ms = static_cast<uint32_t>(TestDeadlineSeconds(what, ReadStore())) * 1000;
  return kOk;
}

int HeadMeasurements::ReadTx(bool with_profile, AllTxReading* out) {
  const bool control = state_.CurrentState() == 3;
  // The selector is 17 plain or 33 with the profile, plus 1 in state 3. For example, a profile
  // read in state 3 sends 34.
  const uint8_t selector = static_cast<uint8_t>((with_profile ? 33 : 17) + (control ? 1 : 0));
  HeadMessage reply;
  const int result = Query(commands_.TxR740Q(selector, &reply), reply, kTxReplyBytes);
  if (result != kOk) return result;
  (void)DecodeTxReply(reply.params(), InputOffsetInUse(), out);
  return kOk;
}

int HeadMeasurements::MeasureTx(TxQuantity quantity, TxReading* out) {
  AllTxReading all;
  const int result = ReadTx(quantity == TxQuantity::kProfile, &all);
  // `out` is written only when the read succeeds.
  if (result == kOk) *out = TxReadingOf(all, quantity);
  return result;
}

int HeadMeasurements::PollTxPower(int times) {
  for (int k = 0; k < times; ++k) {
    TxReading power;
    const int result = MeasureTx(TxQuantity::kPower, &power);
    if (result != kOk) return result;
    // The loop stops at the first complete reading. If no reading completes within `times` tries,
    // the result is still 0.
    if (power.status == kComplete) break;
  }
  return kOk;
}

int HeadMeasurements::MeasureErrorRates(std::span<const ErrorRate> rates,
                                        std::span<ErrorRateReading> readings) {
  if (rates.empty()) return kOk;
  const ErrorRate first = rates.front();
  const bool gprs = IsGprsRate(first);
  const StateReport now = state_.Current();
  // The first rate decides the mode for the whole batch: state 10 for GPRS, 6 for RBER, and 5
  // otherwise. A nonzero event also fails the check.
  const int needed = gprs ? 10 : IsRberRate(first) ? 6 : 5;
  if (now.state != needed || now.event != 0) {
    return gprs ? TS_ERR_NOT_GPRS_TEST_MODE
                : needed == 6 ? TS_ERR_NOT_RBER_MODE : TS_ERR_NOT_BER_MODE;
  }
  // Only the first n pairs are touched; any rates or readings beyond the shorter span are left
  // alone.
  const size_t n = std::min(rates.size(), readings.size());
  const auto zero = [&] {
    for (size_t k = 0; k < n; ++k) readings[k].percent = 0, readings[k].progress = 0;
  };
  // While the generator level settles the counters mean nothing; the
  // statuses stay as the caller had them.
  if (!GetEvent(FrameEvent::kLevelSettled).IsSet()) {
    zero();
    return kOk;
  }
  HeadMessage reply;
  if (gprs) {
    const int sent = first == ErrorRate::kGprsRxber ? commands_.GprsRxBerQ(&reply)
                                                    : commands_.GprsRxBlerQ(&reply);
    const int result = Query(sent, reply, kGprsErrorReplyBytes);
    if (result != kOk) {
      zero();
      return result;
    }
    // One GPRS query serves the whole batch, so each reading is decoded from the same reply.
    for (size_t k = 0; k < n; ++k) (void)DecodeGprsErrorReply(reply.params(), &readings[k]);
    return kOk;
  }
  const int result = Query(commands_.RxMeasQ(&reply), reply, kRxErrorReplyBytes);
  if (result != kOk) return result;
  // Each rate picks its own slot of the single loopback reply.
  for (size_t k = 0; k < n; ++k) {
    (void)DecodeRxErrorSlot(reply.params(), RxErrorSlot(rates[k]), &readings[k]);
  }
  return kOk;
}

int HeadMeasurements::MeasureReport(ReportValue value, bool gprs, kplatform::Event* abort,
                                    ReportReading* out) {
  kplatform::Event& report = GetEvent(gprs ? FrameEvent::kGprsReport : FrameEvent::kReport);
  // The event is reset so that only a report arriving after this call counts. The abort event is
  // waited on only when one is given.
  report.Reset();
  std::array<kplatform::Waitable*, 2> objects{&report, abort};
  const size_t count = abort != nullptr ? 2 : 1;
  const int got = kplatform::WaitForMultiple({objects.data(), count}, false, kReportWaitMs);
  // The abort event is object 1. Any result other than the report event, including a failed wait,
  // is treated as a timeout.
  if (got == kplatform::kWaitObject0 + 1) return TS_ERR_USER_ABORT;
  if (got != kplatform::kWaitObject0) return TS_ERR_SYSTEM_TIMEOUT;
  const bool lev = value == ReportValue::kRxLev;
  // A GPRS reading pairs the value with the record's `received` field; a normal one pairs it with
  // `valid`.
  if (gprs) {
    GprsRxReportRecord r;
    state_.ReadGprsRxReport(&r);
    *out = {lev ? r.rx_lev : r.rx_qual, r.received};
  } else {
    RxReportRecord r;
    state_.ReadRxReport(&r);
    *out = {lev ? r.rx_lev : r.rx_qual, r.valid};
  }
  return kOk;
}

// In GPRS test mode the head has no reports to compare: the measurement is
// only kept going (power) or nothing is waited for (timing).
int HeadMeasurements::WaitForReported(kplatform::Event* abort, bool power) {
  // In state 10 a power wait only polls the power up to 10 times and ignores the result. A timing
  // wait returns at once.
  if (state_.CurrentState() == 10) {
    if (power) (void)PollTxPower(10);
    return kOk;
  }
  const Deadline deadline = Deadline::AfterSeconds(kReportedLevelWaitSec);
  kplatform::Event& report = GetEvent(FrameEvent::kReport);
  for (;;) {
    const Store st = ReadStore();
    RxReportRecord rx;
    state_.ReadRxReport(&rx);
    // Each pass compares what the mobile last reported with the stored power level or timing
    // advance.
    const bool match = power ? rx.reported_power_level == st.working.ms_power_level
                             : rx.reported_timing_advance == st.timing_advance;
    if (rx.valid != 0 && match) return kOk;
    // The event is reset before polling, so a report that arrives during or after the three power
    // reads wakes the slice wait. Errors from the reads are ignored.
    report.Reset();
    (void)PollTxPower(3);
    const uint32_t left = deadline.RemainingMs();
    // The deadline is checked only after a pass has failed to match, so one last comparison always
    // runs before a mismatch is returned.
    if (left == 0) {
      return power ? TS_ERR_POWER_REPORT_MISMATCH : TS_ERR_TIMING_REPORT_MISMATCH;
    }
    std::array<kplatform::Waitable*, 2> objects{&report, abort};
    const size_t count = abort != nullptr ? 2 : 1;
    // A report or an expired slice both lead back to a fresh comparison; only the abort event ends
    // the loop early.
    const int got = kplatform::WaitForMultiple({objects.data(), count}, false,
                                               std::min(kReportedLevelSliceMs, left));
    if (got == kplatform::kWaitObject0 + 1) return TS_ERR_USER_ABORT;
  }
}

int HeadMeasurements::WaitForMsPower(kplatform::Event* abort) {
  return WaitForReported(abort, true);
}

int HeadMeasurements::WaitForMsTiming(kplatform::Event* abort) {
  return WaitForReported(abort, false);
}

int HeadMeasurements::TraceProfile(int kind, TraceBlockBytes* block) {
  // The id cycles through 1 to 255 and then back to 0: 255 is followed by 0, and 0 by 1.
  trace_request_id_ = trace_request_id_ >= 255 ? 0 : trace_request_id_ + 1;
  const int id = trace_request_id_;
  const int state = state_.CurrentState();
  const bool on_traffic = state != 3;
  kplatform::Event& done = GetEvent(FrameEvent::kTraceDone);
  done.Reset();
  // The done event is reset and the id is registered before the command is sent, so a block that
  // arrives right after the command already finds both in place.
  state_.SetTraceRequest(id);
  const int sent = commands_.TraceOut(static_cast<uint8_t>(id), static_cast<uint8_t>(kind),
                                      on_traffic ? 1 : 0);
  if (sent != kOk) return sent;
  const int got = kplatform::WaitForSingle(done, kTraceWaitMs);
  if (got == kplatform::kWaitTimeout) return TS_ERR_SYSTEM_TIMEOUT;
  // Only a wait timeout gives TS_ERR_SYSTEM_TIMEOUT; any other wait failure gives
  // TS_ERR_INVALID_REQUEST.
  if (got != kplatform::kWaitObject0) return TS_ERR_INVALID_REQUEST;
  TraceBlockBytes trace = state_.ReadTraceBlock();
  // Byte 0 of the block is overwritten with the traffic flag.
  trace[0] = on_traffic ? 1 : 0;
  // For kinds 4 and 5 the samples are shifted by the input offset. The uplink frequency of the
  // traffic or BCCH ARFCN is then written as the double's raw bytes, starting at byte 13.
  if (kind == 4 || kind == 5) {
    const Store st = ReadStore();
    ShiftTraceSamples(&trace, st.offsets_in_use.input);
    const int arfcn = on_traffic ? st.working.tch_arfcn : st.working.bcch_arfcn;
    const double hz = ArfcnToUplinkHz(st.system_type, arfcn);
    uint8_t bytes[sizeof hz];
    std::memcpy(bytes, &hz, sizeof hz);  // the caller's record holds a native double
    std::copy(std::begin(bytes), std::end(bytes), trace.begin() + 13);
  }
  *block = trace;
  return kOk;
}

int HeadMeasurements::TracePoint(int kind, int position1, int position2, int* level1,
                                 int* level2) {
  HeadMessage reply;
  const int result = Query(commands_.MarkerValQ(static_cast<uint16_t>(position1),
                                                static_cast<uint16_t>(position2), &reply),
                           reply, kMarkerReplyBytes);
  if (result != kOk) return result;
  // The top and bottom limits are signed words at parameter offsets 0 and 2. The two marker values
  // sit at offsets 4 and 6.
  const int top = static_cast<int16_t>(reply.ParamWord(0));
  const int bottom = static_cast<int16_t>(reply.ParamWord(2));
  // For kinds 4 and 5 the offset is ten times the input offset, and it is subtracted from each
  // level except the range sentinels. For example, an input offset of 3 turns a level of -450 into
  // -480.
  const int offset = (kind == 4 || kind == 5) ? 10 * InputOffsetInUse() : 0;
  const auto level = [&](uint16_t raw) {
    const int l = MarkerLevel(top, bottom, raw);
    return l == kBelowRange || l == kAboveRange ? l : l - offset;
  };
  *level1 = level(reply.ParamWord(4));
  *level2 = level(reply.ParamWord(6));
  return kOk;
}

}  // namespace cdlib::head
