// The head's call-processing procedures; see procedures.h.
#include <mutex>

#include "cdlib.h"
#include "head_codes.h"
#include "kplatform/clock.h"
#include "level_settle.h"
#include "procedures.h"
#include "store.h"

namespace cdlib::head {

namespace {

using E = FrameEvent;
using Progress = ProcedureProgress;

// The wait after the hand-off command, before the caller starts waiting for the new traffic
// channel.
constexpr uint32_t kHandoverPauseMs = 2000;

// States 3 and 10 count as off traffic. State 3 is also the one the control-channel procedures
// below require.
bool OffTraffic(int state) { return state == 3 || state == 10; }

// The authentication check of a completed registration: 40 when it is on
// and the mobile's response is not the expected one.
TestSetError AuthenticationResult(HeadState& state) {
  // The store is read once, so the check flag and the expected response come from the same
  // snapshot. With the check off, the mobile's response is never read.
  const Store st = ReadStore();
  if (st.authent_check == 0) return TS_OK;
  RegistrationRecord info;
  state.ReadRegistration(&info);
  return info.auth_response == st.authent_response ? TS_OK : TS_ERR_AUTH_MISMATCH;
}

// Register: a new LAC makes the mobile update its location; the timer
// retries once with the next LAC and BCC.
class Register final : public HeadProcedure {
 public:
  using HeadProcedure::HeadProcedure;
  // The order is: check the state, clear stale events, wait for the level to settle, stop any
  // running timer, send the next LAC, then start the registration timer. The timer starts only
  // after the new LAC has been sent.
  TestSetError Start(kplatform::Event* abort, bool*) override {
    if (p_.state.CurrentState() != 3) return TS_ERR_NOT_ON_CONTROL_CHANNEL;
    // Events are cleared before anything is sent, so signals left from an earlier procedure cannot
    // complete this one.
    Reset({E::kProtocolFailure, E::kRegistered, E::kImei, E::kImsi, E::kClassmark,
           E::kAuthResponse});
    const TestSetError settled = WaitLevelSettled(abort);
    if (settled != TS_OK) return settled;
    p_.timers.StopAny();
    {
      // The counter mutex covers both the increment and sending the LAC, so two increments cannot
      // send their values out of order.
      std::lock_guard<kplatform::Mutex> counters(GetMutex(FrameMutex::kCounter));
      const int lac = UpdateStore([](Store& s) {
        // The LAC wraps after 0xFFFF: 0xFFFE becomes 0xFFFF, and 0xFFFF becomes 0.
        s.lac = s.lac >= 0xFFFF ? 0 : s.lac + 1;
        return s.lac;
      });
      (void)p_.settings.SetLac(lac);  // a lost LAC shows as a registration timing out
    }
    p_.timers.StartRegistration(ReadStoreWith([](const Store& s) { return s.registration_timeout; }));
    return TS_OK;
  }
  void Cancel(ProcedureEnd) override { p_.timers.StopAny(); }

 protected:
  std::vector<FrameEvent> Awaited() override {
    return {E::kRegistered, E::kImei, E::kImsi, E::kClassmark, E::kAuthResponse};
  }
  std::vector<FrameEvent> TimerEvents() override { return {E::kRegistrationTimeout}; }
  // The five events may come in any order. The procedure completes only once all five have been
  // seen, then reports the authentication check as its result.
  Progress AfterSeen(FrameEvent) override {
    if (!SawAll({E::kRegistered, E::kImei, E::kImsi, E::kClassmark, E::kAuthResponse})) {
      return Progress::Running();
    }
    p_.timers.StopAny();
    return Progress::Complete(AuthenticationResult(p_.state));
  }
};

// PlaceCall: the mobile calls out on the given traffic channel.
class PlaceCall final : public HeadProcedure {
 public:
  using HeadProcedure::HeadProcedure;
  TestSetError Start(kplatform::Event* abort, bool*) override {
    if (p_.state.CurrentState() != 3) return TS_ERR_NOT_ON_CONTROL_CHANNEL;
    Reset({E::kSpeechState, E::kBerLoopState, E::kRberLoopState, E::kDialledDigits,
           E::kProtocolFailure, E::kImei, E::kImsi, E::kClassmark});
    const TestSetError settled = WaitLevelSettled(abort);
    if (settled != TS_OK) return settled;
    // The TCH is programmed first. The store's current channel is updated only if the head
    // accepted it.
    const int tch = p_.settings.SetTchArfcn(request_.arfcn, request_.timeslot);
    if (tch != kOk) return static_cast<TestSetError>(tch);
    StoreCurrentTch(request_.arfcn, request_.timeslot);
    return static_cast<TestSetError>(p_.commands.FragControl(0));
  }
  void Cancel(ProcedureEnd) override { (void)p_.commands.SwitchBCCHTCH(0); }

 protected:
  std::vector<FrameEvent> Awaited() override {
    return {TrafficEvent(), E::kImei, E::kClassmark, E::kDialledDigits, E::kImsi};
  }
  Progress AfterSeen(FrameEvent) override {
    // An emergency call completes without dialled digits or an IMSI. Any other call must also have
    // seen both before it completes.
    if (!SawAll({TrafficEvent(), E::kImei, E::kClassmark})) return Progress::Running();
    DialledRecord dialled;
    p_.state.ReadDialled(&dialled);
    if (dialled.emergency == 0 && !SawAll({E::kDialledDigits, E::kImsi})) {
      return Progress::Running();
    }
    // Set only on success, so a failed or timed-out call leaves the pending flag as it was.
    p_.state.SetTxRestartPending();
    return Progress::Complete(TS_OK);
  }
};

// Cleardown: the mobile clears the call.
class Cleardown final : public HeadProcedure {
 public:
  using HeadProcedure::HeadProcedure;
  TestSetError Start(kplatform::Event* abort, bool*) override {
    if (OffTraffic(p_.state.CurrentState())) return TS_ERR_NOT_ON_TRAFFIC_CHANNEL;
    Reset({E::kControlChannel, E::kProtocolFailure});
    // The mobile's power is polled before the clear is sent. A failed poll stops the procedure
    // before anything else is sent.
    const int polled = p_.measure.PollTxPower(6);
    if (polled != kOk) return static_cast<TestSetError>(polled);
    const TestSetError settled = WaitLevelSettled(abort);
    if (settled != TS_OK) return settled;
    return static_cast<TestSetError>(p_.commands.FragControl(0));
  }
  // Only a reported failure takes the head back; a time-out or an abort
  // leaves it clearing.
  void Cancel(ProcedureEnd why) override {
    if (why == ProcedureEnd::kFailure) (void)p_.commands.SwitchBCCHTCH(0);
  }

 protected:
  std::vector<FrameEvent> Awaited() override { return {E::kControlChannel}; }
  Progress AfterSeen(FrameEvent) override { return Progress::Complete(TS_OK); }
};

// PageMobileEx: the network calls the mobile; with RRC mode 0 the mobile
// alerts first (state 7), and the caller's callback hears of it once.
class PageMobile final : public HeadProcedure {
 public:
  using HeadProcedure::HeadProcedure;
  TestSetError Start(kplatform::Event* abort, bool*) override {
    if (p_.state.CurrentState() != 3) return TS_ERR_NOT_ON_CONTROL_CHANNEL;
    // Unlike PlaceCall, the TCH is set before the events are cleared and before the level wait.
    const int tch = p_.settings.SetTchArfcn(request_.arfcn, request_.timeslot);
    if (tch != kOk) return static_cast<TestSetError>(tch);
    StoreCurrentTch(request_.arfcn, request_.timeslot);
    Reset({E::kSpeechState, E::kBerLoopState, E::kRberLoopState, E::kTrafficSetup,
           E::kCallRejected, E::kProtocolFailure, E::kImei, E::kImsi, E::kClassmark});
    const TestSetError settled = WaitLevelSettled(abort);
    if (settled != TS_OK) return settled;
    const int result = RunSteps({[&] { return p_.commands.FragControl(0); },
                              [&] { return p_.commands.PageMobile(); }});
    if (result != kOk) return static_cast<TestSetError>(result);
    (void)p_.deferred.Set(Deferred::kPageRepeat);
    return TS_OK;
  }
  // Every return of the operation sets TxRestartPending; a wait that is
  // left to time out returns through here too.
  ProcedureProgress Wait(kplatform::Event* abort, uint32_t ms) override {
    p_.state.SetTxRestartPending();
    return HeadProcedure::Wait(abort, ms);
  }
  void Cancel(ProcedureEnd) override { TakeBack(true); }

 protected:
  std::vector<FrameEvent> Awaited() override {
    // Awaited is re-read on every Wait, so the awaited call event can change mid-procedure. With
    // RRC mode 0 it is kTrafficSetup until the alert has been seen, then the traffic event. With
    // any other mode it is the traffic event from the start.
    const bool alerting_first =
        ReadStoreWith([](const Store& s) { return s.extended_value(ExtendedSetting::kRrcMode); }) ==
        0;
    const FrameEvent call = alerting_first && !alerted_ ? E::kTrafficSetup : TrafficEvent();
    return {call, E::kImei, E::kImsi, E::kClassmark, E::kCallRejected};
  }
  Progress AfterSeen(FrameEvent seen) override {
    // alerted_ makes NotifyAnswered run at most once, even if kTrafficSetup is signalled again.
    if (seen == E::kTrafficSetup && !alerted_) {
      alerted_ = true;
      NotifyAnswered();
    }
    if (seen == E::kCallRejected) {
      // Rejection ends the procedure at once. The head is switched back only when the cancel flag
      // is set, and no cleardown is sent.
      if (cancel_flag()) TakeBack(false);
      return Progress::Complete(TS_ERR_CALL_REJECTED);
    }
    if (!SawAll({TrafficEvent(), E::kImei, E::kImsi, E::kClassmark})) return Progress::Running();
    (void)p_.deferred.Set(Deferred::kNone);
    return Progress::Complete(TS_OK);
  }

 private:
  // Without a call on the traffic channel the head is switched back;
  // otherwise the call is cleared, unless the mobile rejected it.
  void TakeBack(bool clear_call) {
    const int s = p_.state.CurrentState();
    // States 3, 8, 9, or any call traffic, only switch the head back. Otherwise the call is
    // cleared when clear_call is set, and nothing is sent when it is not.
    if (s == 3 || s == 8 || s == 9 || p_.state.CallTraffic() != 0) {
      (void)p_.commands.SwitchBCCHTCH(0);
    } else if (clear_call) {
      (void)p_.commands.ClearDownCall();
    }
    (void)p_.deferred.Set(Deferred::kNone);
  }

  bool alerted_ = false;
};

// MtSms and MtSmsStatus: the head repeats "SS" every 2 s until an outcome.
class MtSms final : public HeadProcedure {
 public:
  using HeadProcedure::HeadProcedure;
  TestSetError Start(kplatform::Event* abort, bool*) override {
    // Registration is checked before the channel state, so an unregistered mobile reports
    // TS_ERR_NOT_REGISTERED even when the head is off the control channel too.
    if (p_.state.Registered() == 0) return TS_ERR_NOT_REGISTERED;
    if (p_.state.CurrentState() != 3) return TS_ERR_NOT_ON_CONTROL_CHANNEL;
    Reset({E::kProtocolFailure, E::kMtSmsDelivered, E::kSmsMemoryFull, E::kSmsError,
           E::kSmsNotCapable, E::kAuthResponse, E::kImei, E::kImsi, E::kClassmark});
    const TestSetError settled = WaitLevelSettled(abort);
    if (settled != TS_OK) return settled;
    const int sent = status_report() ? p_.settings.StartMtSmsStatus()
                                     : p_.settings.StartMtSms(request_.text);
    return static_cast<TestSetError>(sent);
  }
  void Cancel(ProcedureEnd) override {
    if (p_.state.CurrentState() == 3) (void)p_.commands.SwitchBCCHTCH(0);
    (void)p_.deferred.Set(Deferred::kNone);
  }

 protected:
  std::vector<FrameEvent> Awaited() override {
    if (status_report()) {
      return {E::kAuthResponse, E::kImei, E::kImsi, E::kClassmark, E::kMtSmsDelivered,
              E::kSmsError};
    }
    return {E::kAuthResponse, E::kImei,          E::kImsi,     E::kClassmark,
            E::kMtSmsDelivered, E::kSmsMemoryFull, E::kSmsError, E::kSmsNotCapable};
  }
  Progress AfterSeen(FrameEvent) override {
    if (!SawAll({E::kAuthResponse, E::kImei, E::kImsi, E::kClassmark})) {
      return Progress::Running();
    }
    struct Outcome {
      FrameEvent event;
      TestSetError result;
    };
    // Outcomes are tried in this order, so the first one seen wins. For example, with both
    // kMtSmsDelivered and kSmsError seen, the result is TS_OK. A status report never awaits the
    // memory-full or not-capable events.
    static constexpr Outcome kOutcomes[] = {
        {E::kMtSmsDelivered, TS_OK},
        {E::kSmsMemoryFull, TS_ERR_SMS_MEMORY_FULL},
        {E::kSmsError, TS_ERR_SMS_UNKNOWN},
        {E::kSmsNotCapable, TS_ERR_SMS_NOT_CAPABLE},
    };
    for (const Outcome& o : kOutcomes) {
      if (!Saw(o.event)) continue;
      (void)p_.deferred.Set(Deferred::kNone);
      return Progress::Complete(o.result);
    }
    return Progress::Running();
  }

 private:
  bool status_report() const { return request_.kind == ProcedureKind::kMtSmsStatus; }
};

// MoSms: the mobile sends a text; nothing is sent to start it.
class MoSms final : public HeadProcedure {
 public:
  using HeadProcedure::HeadProcedure;
  // Only clears events and checks state. The mobile starts the text, and the procedure then waits
  // for all six events.
  TestSetError Start(kplatform::Event*, bool*) override {
    if (p_.state.Registered() == 0) return TS_ERR_NOT_REGISTERED;
    if (p_.state.CurrentState() != 3) return TS_ERR_NOT_ON_CONTROL_CHANNEL;
    Reset({E::kMoSmsReceived, E::kMoSmsEnded, E::kImei, E::kImsi, E::kAuthResponse,
           E::kClassmark, E::kProtocolFailure});
    return TS_OK;
  }
  void Cancel(ProcedureEnd) override { (void)p_.commands.SwitchBCCHTCH(0); }

 protected:
  std::vector<FrameEvent> Awaited() override {
    return {E::kMoSmsReceived, E::kMoSmsEnded, E::kImei,
            E::kImsi,          E::kAuthResponse, E::kClassmark};
  }
  Progress AfterSeen(FrameEvent) override {
    return SawAll({E::kMoSmsReceived, E::kMoSmsEnded, E::kImei, E::kImsi, E::kAuthResponse,
                   E::kClassmark})
               ? Progress::Complete(TS_OK)
               : Progress::Running();
  }
};

// ClearFromLand: the network clears the call.
class ClearFromLand final : public HeadProcedure {
 public:
  using HeadProcedure::HeadProcedure;
  TestSetError Start(kplatform::Event* abort, bool*) override {
    if (OffTraffic(p_.state.CurrentState())) return TS_ERR_NOT_ON_TRAFFIC_CHANNEL;
    Reset({E::kControlChannel, E::kProtocolFailure});
    const int polled = p_.measure.PollTxPower(6);
    if (polled != kOk) return static_cast<TestSetError>(polled);
    (void)p_.measure.WaitForMsPower(abort);
    (void)p_.measure.WaitForMsTiming(abort);
    const TestSetError settled = WaitLevelSettled(abort);
    if (settled != TS_OK) return settled;
    const bool cause = ReadStoreWith([](const Store& s) { return s.use_clear_from_land_cause; });
    // RunSteps stops at the first failure, so the cleardown is not sent if setting the cause
    // fails. With the cause off, the first step is a no-op that returns kOk.
    return static_cast<TestSetError>(
        RunSteps({[&] { return cause ? p_.commands.UseClearFromLandCause(1) : kOk; },
               [&] { return p_.commands.ClearDownCall(); },
               [&] { return p_.commands.FragControl(0); }}));
  }
  // Only a time-out takes the head back to the control channel.
  void Cancel(ProcedureEnd why) override {
    if (why == ProcedureEnd::kTimeout) (void)p_.commands.SwitchBCCHTCH(0);
  }

 protected:
  std::vector<FrameEvent> Awaited() override { return {E::kControlChannel}; }
  Progress AfterSeen(FrameEvent) override { return Progress::Complete(TS_OK); }
};

// Handoff: the call moves to another traffic channel.
class Handoff final : public HeadProcedure {
 public:
  using HeadProcedure::HeadProcedure;
  TestSetError Start(kplatform::Event* abort, bool*) override {
    if (OffTraffic(p_.state.CurrentState())) return TS_ERR_NOT_ON_TRAFFIC_CHANNEL;
    Reset({E::kSpeechState, E::kBerLoopState, E::kRberLoopState, E::kProtocolFailure});
    return StartHandover(abort, [&] { return p_.commands.InitHandOff(); }, kHandoverPauseMs);
  }
  // A reported failure is followed by the head's own re-tune; a time-out or
  // an abort returns the call to the channel it had.
  void Cancel(ProcedureEnd why) override {
    if (why != ProcedureEnd::kFailure) (void)p_.commands.RecHandOff();
  }

 protected:
  std::vector<FrameEvent> Awaited() override { return {TrafficEvent()}; }
  Progress AfterSeen(FrameEvent) override {
    // Reports from the old channel are invalidated before the power poll, so later readings come
    // from the new channel.
    p_.state.InvalidateReports();
    (void)p_.measure.PollTxPower(2);
    p_.state.SetTxRestartPending();
    return Progress::Complete(TS_OK);
  }
};

// TchTestMode and EndTchTestMode.
class TchTestMode final : public HeadProcedure {
 public:
  using HeadProcedure::HeadProcedure;
  TestSetError Start(kplatform::Event* abort, bool* finished) override {
    if (!ending()) {
      // Already in state 9: the frame is told the procedure has finished, and nothing is sent.
      if (p_.state.CurrentState() == 9) {
        *finished = true;
        return TS_OK;
      }
      Reset({E::kTchTestState, E::kProtocolFailure});
      const int result = RunSteps({[&] { return p_.commands.SwitchBCCHTCH(1); },
                                [&] { return p_.commands.MAPRxMode(2); }});
      return static_cast<TestSetError>(result);
    }
    const TestSetError settled = WaitLevelSettled(abort);
    if (settled != TS_OK) return settled;
    Reset({E::kProtocolFailure, E::kControlChannel});
    return static_cast<TestSetError>(RunSteps({[&] { return p_.commands.SwitchBCCHTCH(0); },
                                             [&] { return p_.commands.MAPRxMode(1); }}));
  }
  // With the cancel flag a time-out or an abort returns to the control
  // channel; a reported failure sends nothing.
  void Cancel(ProcedureEnd why) override {
    if (why != ProcedureEnd::kFailure && cancel_flag()) (void)p_.commands.SwitchBCCHTCH(0);
  }

 protected:
  std::vector<FrameEvent> Awaited() override {
    return {ending() ? E::kControlChannel : E::kTchTestState};
  }
  Progress AfterSeen(FrameEvent) override {
    if (ending()) return Progress::Complete(TS_OK);
    // After the test state is seen, MAPRxMode(2) is sent again, and its result becomes the
    // procedure's result.
    return Progress::Complete(static_cast<TestSetError>(p_.commands.MAPRxMode(2)));
  }

 private:
  bool ending() const { return request_.kind == ProcedureKind::kEndTchTestMode; }
};

}  // namespace

// ---- HeadProcedure ---------------------------------------------------------------

int RunSteps(std::initializer_list<std::function<int()>> steps) {
  // Steps run in order and stop at the first result other than kOk, which is returned. An empty
  // list returns kOk.
  for (const auto& step : steps) {
    const int result = step();
    if (result != kOk) return result;
  }
  return kOk;
}

TestSetError HeadProcedure::StartHandover(kplatform::Event* abort,
                                          const std::function<int()>& handoff, uint32_t pause_ms) {
  // The power is polled, then the power and timing waits run with their results ignored. After the
  // level settles, the command steps run, then the pause.
  const int polled = p_.measure.PollTxPower(6);
  if (polled != kOk) return static_cast<TestSetError>(polled);
  (void)p_.measure.WaitForMsPower(abort);
  (void)p_.measure.WaitForMsTiming(abort);
  const TestSetError settled = WaitLevelSettled(abort);
  if (settled != TS_OK) return settled;
  const int result = RunSteps({
      [&] { return p_.commands.FragControl(0); },
      [&] {
        // The channel in use is recorded before StoreCurrentTch overwrites the working TCH with
        // the target.
        const CellSettings before = ReadStoreWith([](const Store& s) { return s.working; });
        p_.state.SetChannelBeforeChange(before.tch_arfcn, before.tch_timeslot);
        StoreCurrentTch(request_.arfcn, request_.timeslot);
        return p_.settings.ProgramHandoverTarget();
      },
      [&] { return p_.commands.AutoInpAttenAdj(0); },
      handoff,
  });
  if (result != kOk) return static_cast<TestSetError>(result);
  // The pause blocks the calling thread.
  kplatform::SleepMs(pause_ms);
  return TS_OK;
}

ProcedureProgress HeadProcedure::Wait(kplatform::Event* abort, uint32_t ms) {
  // Wait order: the awaited events, then protocol failure, then the timer events, then the abort
  // event if there is one. For Register, with five awaited events and one timer, index 5 is a
  // failure, 6 is the time-out and 7 is the abort.
  const std::vector<FrameEvent> awaited = Awaited();
  const std::vector<FrameEvent> timers = TimerEvents();
  std::vector<kplatform::Waitable*> objects;
  for (FrameEvent e : awaited) objects.push_back(&GetEvent(e));
  objects.push_back(&GetEvent(E::kProtocolFailure));
  for (FrameEvent e : timers) objects.push_back(&GetEvent(e));
  if (abort != nullptr) objects.push_back(abort);
  const int got = kplatform::WaitForMultiple(objects, false, ms);
  // A wait failure or a time-out of this call counts as still running; the frame decides when the
  // overall time is up.
  if (got < kplatform::kWaitObject0 || got == kplatform::kWaitTimeout) return Progress::Running();
  size_t index = static_cast<size_t>(got - kplatform::kWaitObject0);
  if (index < awaited.size()) {
    // The event is reset so that the next Wait does not see the same signal again. seen_ keeps it
    // for SawAll.
    GetEvent(awaited[index]).Reset();
    seen_.insert(awaited[index]);
    return AfterSeen(awaited[index]);
  }
  index -= awaited.size();
  if (index == 0) return Progress::Failed();
  if (index - 1 < timers.size()) return Progress::TimedOut();
  return Progress::Running();  // the abort event: the frame looks at it
}

bool HeadProcedure::SawAll(std::initializer_list<FrameEvent> events) const {
  for (FrameEvent e : events) {
    if (!Saw(e)) return false;
  }
  return true;
}

// Only the listed events are reset. Any event not listed keeps a signal from earlier traffic.
void HeadProcedure::Reset(std::initializer_list<FrameEvent> events) {
  for (FrameEvent e : events) GetEvent(e).Reset();
}

// tch_mode 1 waits for the BER loop state and 2 for the RBER loop state. Any other value waits for
// the speech state.
FrameEvent HeadProcedure::TrafficEvent() {
  switch (ReadStoreWith([](const Store& s) { return s.tch_mode; })) {
    case 1:
      return E::kBerLoopState;
    case 2:
      return E::kRberLoopState;
    default:
      return E::kSpeechState;
  }
}

void HeadProcedure::StoreCurrentTch(int arfcn, int timeslot) {
  // The working cell and the current cell get the same channel, so both agree after any procedure
  // that moves the call.
  UpdateStore([&](Store& s) {
    s.working.tch_arfcn = s.current_cell().tch_arfcn = arfcn;
    s.working.tch_timeslot = s.current_cell().tch_timeslot = timeslot;
  });
}

// ---- Making them --------------------------------------------------------------------

int MakeHeadProcedure(HeadParts& parts, const ProcedureRequest& request,
                      std::unique_ptr<ProcedureSteps>* steps) {
  // Each call kind gets its own class. Paired kinds share a class that checks request_.kind.
  switch (request.kind) {
    case ProcedureKind::kRegister:
      *steps = std::make_unique<Register>(request, parts);
      break;
    case ProcedureKind::kPlaceCall:
      *steps = std::make_unique<PlaceCall>(request, parts);
      break;
    case ProcedureKind::kPageMobile:
      *steps = std::make_unique<PageMobile>(request, parts);
      break;
    case ProcedureKind::kCleardown:
      *steps = std::make_unique<Cleardown>(request, parts);
      break;
    case ProcedureKind::kClearFromLand:
      *steps = std::make_unique<ClearFromLand>(request, parts);
      break;
    case ProcedureKind::kHandoff:
      *steps = std::make_unique<Handoff>(request, parts);
      break;
    case ProcedureKind::kTchTestMode:
    case ProcedureKind::kEndTchTestMode:
      *steps = std::make_unique<TchTestMode>(request, parts);
      break;
    case ProcedureKind::kMtSms:
    case ProcedureKind::kMtSmsStatus:
      *steps = std::make_unique<MtSms>(request, parts);
      break;
    case ProcedureKind::kMoSms:
      *steps = std::make_unique<MoSms>(request, parts);
      break;
    default:
      *steps = MakeGprsProcedure(parts, request);
      if (*steps == nullptr) return TS_ERR_NOT_IMPLEMENTED;
      break;
  }
  return kOk;
}

int HeadSpeechQual(HeadParts& parts) {
  // The waits run with no abort event and their results ignored. The result of SetTchMode(0) is
  // the only outcome.
  if (OffTraffic(parts.state.CurrentState())) return TS_ERR_NOT_ON_TRAFFIC_CHANNEL;
  (void)parts.measure.WaitForMsPower(nullptr);
  (void)parts.measure.WaitForMsTiming(nullptr);
  (void)WaitLevelSettled(nullptr);
  return parts.settings.SetTchMode(0);
}

}  // namespace cdlib::head
