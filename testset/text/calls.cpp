// The call procedures of the text sets: a ":SYM:MOD" command, then polls of
// the protocol state (":SYM:P:S?") without pause until the set reports the
// procedure done or failed. The frame (procedure.h) runs the slices of the
// wait, the deadline and the abort; this file decides what each procedure
// sends, when it is done and what a cancel sends.
#include "calls.h"

#include "deadline.h"
#include "gsm.h"
#include "frame.h"
#include "level_settle.h"
#include "operations.h"
#include "store.h"

namespace cdlib::text {
namespace {

// Looks up the word for a mode index with ProtocolModeWord and sends it on the link as a
// ":SYM:MOD" line. The kMode constants below are positions in kModeWords in commands.cpp, so 0
// sends REGISTRATION and 5 sends BCCH.
TestSetError SendMode(int mode) {
  return State().link.Send(ProtocolModeLine(ProtocolModeWord(mode)));
}
// These values must stay in step with the order of kModeWords. Reordering that table would make
// each procedure send a different mode.
constexpr int kModeRegistration = 0;
constexpr int kModePage = 1;
constexpr int kModeHandoff = 2;
constexpr int kModeCleardown = 3;
constexpr int kModeTchTest = 4;
constexpr int kModeBcch = 5;
// These are compared with the state and sub-state fields of a polled ProtocolStatus.
constexpr int kStatePaging = 7;
constexpr int kSubStateRejected = 14;

// The channel a call or handover uses becomes the stored one.
void StoreTch(int arfcn, int timeslot) {
  // Writes both the working settings and the settings kept for the current system type, so a later
  // read of either one sees the new channel.
  UpdateStore([&](Store& s) {
    for (CellSettings* cell : {&s.working, &s.cells[s.system_type]}) {
      cell->tch_arfcn = arfcn;
      cell->tch_timeslot = timeslot;
    }
  });
}

// One object serves one request. Start runs once, Wait is then called slice by slice until it
// reports an end, and Cancel undoes what was sent. seen_ and repage_ carry progress between polls.
class TextProcedure final : public ProcedureSteps {
 public:
  explicit TextProcedure(ProcedureRequest request)
      : ProcedureSteps(std::move(request)), target_(TargetCallState()) {}

  // The order is level settle, then the precondition, then the set-up commands. An error in either
  // of the first two returns before any set-up line is sent. finished stays false because the end
  // is only reported by Wait.
  TestSetError Start(kplatform::Event* abort, bool* finished) override {
    *finished = false;
    if (const TestSetError e = WaitLevelSettled(abort); e != TS_OK) return e;
    if (const TestSetError e = Precondition(abort); e != TS_OK) return e;
    return SetUp();
  }

  // Polls back to back with no sleep. The slice deadline is checked only after a poll, so even a
  // zero-length slice reads the status once unless abort is already set. With kInfinite, only
  // abort or an end leaves the loop.
  ProcedureProgress Wait(kplatform::Event* abort, uint32_t ms) override {
    const bool limited = ms != kplatform::kInfinite;
    const Deadline slice = limited ? Deadline::AfterMillis(ms) : Deadline();
    for (;;) {
      // An abort returns Running, not an end, so the frame decides how the abort finishes.
      if (abort != nullptr && abort->IsSet()) return ProcedureProgress::Running();
      // The registration timer event is checked only for a registration, and before the poll.
      if (request_.kind == ProcedureKind::kRegister &&
          GetEvent(FrameEvent::kRegistrationTimedOut).IsSet()) {
        return ProcedureProgress::TimedOut();  // the timer gave up
      }
      ProtocolStatus status;
      // A failed status read ends the procedure with that read's error.
      if (const TestSetError e = ReadProtocolStatus(&status); e != TS_OK) {
        return ProcedureProgress::Complete(e);
      }
      // The state is kept before the failed check, so Cancel sees the last polled state even after
      // a failed poll.
      last_state_ = status.state;
      if (status.failed != 0) return ProcedureProgress::Failed();
      if (const auto done = Look(status)) return *done;
      if (limited && slice.Passed()) return ProcedureProgress::Running();
    }
  }

  // Every send result is ignored, so a cancel always runs to the end. A registration also stops
  // its timer. A page falls back to BCCH if the last polled state was 3, 8 or 9, and to CLEARDOWN
  // otherwise.
  void Cancel(ProcedureEnd) override {
    switch (request_.kind) {
      case ProcedureKind::kRegister:
        (void)SendMode(kModeBcch);
        StopRegistrationTimer();
        break;
      case ProcedureKind::kPageMobile:
        (void)SendMode(last_state_ == 3 || last_state_ == 8 || last_state_ == 9 ? kModeBcch
                                                                               : kModeCleardown);
        break;
      case ProcedureKind::kPlaceCall:
      case ProcedureKind::kClearFromLand:
      case ProcedureKind::kCleardown:
      case ProcedureKind::kTchTestMode:
        (void)SendMode(kModeBcch);
        break;
      default:
        break;  // handover and the end of TCH test mode take nothing back
    }
  }

 private:
  // Ending TCH test mode needs a settled status in the TCH test state with sub-state 0. The
  // default branch needs a traffic channel; its power and timing waits are bounded by abort, and
  // their results are ignored, so only RequireTrafficChannel can stop it.
  TestSetError Precondition(kplatform::Event* abort) {
    switch (request_.kind) {
      case ProcedureKind::kRegister:
      case ProcedureKind::kPageMobile:
      case ProcedureKind::kPlaceCall:
      case ProcedureKind::kTchTestMode:
        return RequireControlChannel();
      case ProcedureKind::kEndTchTestMode: {
        ProtocolStatus status;
        if (const TestSetError e = ReadSettledStatus(&status); e != TS_OK) return e;
        return status.state == kStateTchTest && status.sub_state == 0 ? TS_OK
                                                                      : TS_ERR_NOT_TCH_TEST_MODE;
      }
      default: {  // handover and the clear-downs: in a call, reports in
        if (const TestSetError e = RequireTrafficChannel(); e != TS_OK) return e;
        (void)WaitForReportedPower(abort);
        (void)WaitForReportedTiming(abort);
        return TS_OK;
      }
    }
  }

  // Reads one snapshot of the store for the whole set-up.
  TestSetError SetUp() {
    const Store s = ReadStore();
    switch (request_.kind) {
      case ProcedureKind::kRegister: {
        // Stopping the timer before sending means a timer left from an earlier registration cannot
        // time this one out. The new timer starts only after the mode was sent.
        StopRegistrationTimer();
        if (const TestSetError e = SendMode(kModeRegistration); e != TS_OK) return e;
        StartRegistrationTimer(s.registration_timeout);
        return TS_OK;
      }
      case ProcedureKind::kPageMobile:
      case ProcedureKind::kPlaceCall: {
        // The TCH mode goes first, then the channel. The channel is stored only after both sends
        // succeed. A placed call sends no mode and only waits for the mobile to reach target_.
        target_ = TargetCallState();
        if (const TestSetError e = SendTchMode(s.tch_mode); e != TS_OK) return e;
        if (const TestSetError e = SendTch(request_.arfcn, request_.timeslot); e != TS_OK) return e;
        StoreTch(request_.arfcn, request_.timeslot);
        repage_ = false;
        return request_.kind == ProcedureKind::kPageMobile ? SendMode(kModePage) : TS_OK;
      }
      case ProcedureKind::kHandoff: {
        target_ = TargetCallState();
        // The shared state is changed only after the new channel was sent: reread_stopped is
        // cleared and handover_mark set to now. Then the offsets for the band of the new ARFCN are
        // sent, and seen_ is cleared before HANDOFF so an earlier pass leaves no mark.
        if (const TestSetError e = SendTch(request_.arfcn, request_.timeslot); e != TS_OK) return e;
        TextState& state = State();
        state.reread_stopped = false;
        state.handover_mark = kplatform::GetClock().Now();
        const RfBand band = IsHighBandArfcn(request_.arfcn) ? RfBand::kHigh : RfBand::kLow;
        if (const TestSetError e = SendChangedOffsets(s.offsets(band)); e != TS_OK) return e;
        StoreTch(request_.arfcn, request_.timeslot);
        seen_ = false;
        return SendMode(kModeHandoff);
      }
      case ProcedureKind::kClearFromLand:
        return SendMode(kModeCleardown);
      case ProcedureKind::kCleardown:
        return TS_OK;  // the mobile clears
      case ProcedureKind::kTchTestMode: {
        // TCH test mode keeps the stored working timeslot and takes only the ARFCN from the
        // request.
        const int timeslot = s.working.tch_timeslot;
        if (const TestSetError e = SendTch(request_.arfcn, timeslot); e != TS_OK) return e;
        StoreTch(request_.arfcn, timeslot);
        return SendMode(kModeTchTest);
      }
      case ProcedureKind::kEndTchTestMode:
        return SendMode(kModeBcch);
      default:
        return TS_ERR_NOT_IMPLEMENTED;
    }
  }

  // What one poll shows: nothing yet, or the end of the procedure.
  std::optional<ProcedureProgress> Look(const ProtocolStatus& st) {
    using P = ProcedureProgress;
    // Idle means control channel with sub-state 0. It ends registration, triggers a repage and
    // ends every clear-down.
    const bool idle = st.state == kStateControlChannel && st.sub_state == 0;
    switch (request_.kind) {
      case ProcedureKind::kRegister:
        // An idle poll before sub-state 1 has been seen does not end the registration, so the idle
        // state at the start cannot complete it at once.
        if (st.state == kStateControlChannel && st.sub_state == 1) seen_ = true;
        if (!seen_ || !idle) return std::nullopt;
        return P::Complete(AfterRegistration());
      case ProcedureKind::kPageMobile:
        // NotifyAnswered is called on every poll that shows paging with sub-state 0, not only on
        // the first.
        if (st.state == kStatePaging && st.sub_state == 0) NotifyAnswered();
        if (st.state == kStatePaging && st.sub_state == kSubStateRejected) {
          return P::Complete(TS_ERR_CALL_REJECTED);
        }
        // Sub-state 1 in any state arms a repage, and the next idle poll sends PAGE once and
        // disarms it. For example, the polls (any, 1), then idle, then idle send one more page.
        if (st.sub_state == 1) repage_ = true;
        if (repage_ && idle) {
          repage_ = false;
          if (const TestSetError e = SendMode(kModePage); e != TS_OK) return P::Complete(e);
        }
        // A failed registration record read becomes the result of the page.
        if (st.state != target_ || st.sub_state != 0) return std::nullopt;
        return P::Complete(ReadRegistrationRecord());
      case ProcedureKind::kPlaceCall: {
        if (st.state != target_ || st.sub_state != 0) return std::nullopt;
        // The registration record is read only when the dialled digits were read without error.
        TestSetError e = ReadDialledDigits();
        if (e == TS_OK) e = ReadRegistrationRecord();
        return P::Complete(e);
      }
      case ProcedureKind::kHandoff:
        // The target state with sub-state 0 counts only after sub-state 9 was seen in a call
        // state. seen_ is reset when the handover completes.
        if (IsCallState(st.state) && st.sub_state == 9) seen_ = true;
        if (!seen_ || st.state != target_ || st.sub_state != 0) return std::nullopt;
        seen_ = false;
        return P::Complete(TS_OK);
      case ProcedureKind::kTchTestMode:
        if (st.state != kStateTchTest || st.sub_state != 0) return std::nullopt;
        return P::Complete(TS_OK);
      default:  // the clear-downs and the end of TCH test mode
        if (!idle) return std::nullopt;
        return P::Complete(TS_OK);
    }
  }

  // Stops the timer before reading the record, so it cannot fire after success. The auth response
  // is compared under records_mu, and only when authent_check is nonzero.
  TestSetError AfterRegistration() {
    StopRegistrationTimer();
    if (const TestSetError e = ReadRegistrationRecord(); e != TS_OK) return e;
    const Store s = ReadStore();
    std::lock_guard<std::mutex> hold(State().records_mu);
    if (s.authent_check != 0 && State().registration.auth_response != s.authent_response) {
      return TS_ERR_AUTH_MISMATCH;
    }
    return TS_OK;
  }

  // target_ is replaced in the constructor and again in SetUp for page, call and handover.
  int target_ = kStateTrafficSpeech;
  int last_state_ = kStateControlChannel;
  // One flag serves two purposes; it is safe because each object handles only one kind of request.
  bool seen_ = false;    // registration or handover progress
  bool repage_ = false;  // the page must go out again
};

}  // namespace

// Eight kinds get a TextProcedure. The three SMS kinds return TS_ERR_NOT_SUPPORTED and every other
// kind returns TS_ERR_NOT_IMPLEMENTED. On either error *steps is left as it was.
TestSetError MakeTextProcedure(const ProcedureRequest& request,
                               std::unique_ptr<ProcedureSteps>* steps) {
  switch (request.kind) {
    case ProcedureKind::kRegister:
    case ProcedureKind::kPlaceCall:
    case ProcedureKind::kPageMobile:
    case ProcedureKind::kCleardown:
    case ProcedureKind::kClearFromLand:
    case ProcedureKind::kHandoff:
    case ProcedureKind::kTchTestMode:
    case ProcedureKind::kEndTchTestMode:
      *steps = std::make_unique<TextProcedure>(request);
      return TS_OK;
    case ProcedureKind::kMtSms:
    case ProcedureKind::kMoSms:
    case ProcedureKind::kMtSmsStatus:
      return TS_ERR_NOT_SUPPORTED;
    default:
      return TS_ERR_NOT_IMPLEMENTED;  // GPRS
  }
}

// Follows the same order as the default precondition but has no abort event. Only level settle and
// the traffic channel check can stop it before the TCH mode 0 line is sent.
TestSetError TextSpeechQual() {
  if (const TestSetError e = WaitLevelSettled(nullptr); e != TS_OK) return e;
  if (const TestSetError e = RequireTrafficChannel(); e != TS_OK) return e;
  (void)WaitForReportedPower(nullptr);
  (void)WaitForReportedTiming(nullptr);
  return SendTchMode(0);
}

}  // namespace cdlib::text
