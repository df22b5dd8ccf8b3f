// The head's GPRS procedures; see procedures.h.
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

// Pause after each of the two SwitchBCCHTCH commands in RegisterGprsAttach::Cancel, so a cancel
// that is not a failure takes at least 2 s.
constexpr uint32_t kBackToControlPauseMs = 1000;
// Handed to StartHandover by GprsHandoff as its pause.
constexpr uint32_t kGprsHandoverPauseMs = 1000;

// Reads the BER and BLER sample counts from the store and sends them. It returns the command's int
// result so that it can be one step of the RunSteps list in StartGprsTestMode.
int SendSampleCounts(HeadCommandSet& commands) {
  const GprsSettings g = ReadStoreWith([](const Store& s) { return s.gprs; });
  return commands.GprsSampleCounts(static_cast<uint32_t>(g.ber_samples),
                                   static_cast<uint32_t>(g.bler_samples));
}

// RegisterGprsAttach: a registration (as Register) followed by the GPRS
// attach, timed together by the GPRS registration timer.
class RegisterGprsAttach final : public HeadProcedure {
 public:
  using HeadProcedure::HeadProcedure;
  TestSetError Start(kplatform::Event* abort, bool*) override {
    // Only state 3, the control channel, may start a registration.
    if (p_.state.CurrentState() != 3) return TS_ERR_NOT_ON_CONTROL_CHANNEL;
    Reset({E::kProtocolFailure, E::kRegistered, E::kGprsAttached, E::kGprsAttachReport, E::kImei,
           E::kImsi, E::kClassmark, E::kAuthResponse});
    const TestSetError settled = WaitLevelSettled(abort);
    if (settled != TS_OK) return settled;
    p_.timers.StopAny();
    {
      // The counter mutex is held over both the store bump and SetLac. This keeps the order of
      // sent LACs the same as the order of bumps, including bumps made by a timer thread.
      std::lock_guard<kplatform::Mutex> counters(GetMutex(FrameMutex::kCounter));
      const int lac = UpdateStore([](Store& s) {
        // Wraps: 0xFFFE becomes 0xFFFF, and 0xFFFF becomes 0.
        s.lac = s.lac >= 0xFFFF ? 0 : s.lac + 1;
        return s.lac;
      });
      (void)p_.settings.SetLac(lac);
    }
    // The stored time-outs, not the caller's: they bound only the wait.
    const Store st = ReadStore();
    // A negative stored time-out makes that wait infinite (see Ms in gprs_timers.cpp).
    p_.timers.StartGprsRegistration(st.registration_timeout, st.gprs.attach_timeout);
    return TS_OK;
  }
  // A failure only stops the timer. Any other end sends SwitchBCCHTCH 1 and then 0, ignoring both
  // results, with a 1 s pause after each.
  void Cancel(ProcedureEnd why) override {
    p_.timers.StopAny();
    if (why == ProcedureEnd::kFailure) return;
    (void)p_.commands.SwitchBCCHTCH(1);
    kplatform::SleepMs(kBackToControlPauseMs);
    (void)p_.commands.SwitchBCCHTCH(0);
    kplatform::SleepMs(kBackToControlPauseMs);
  }

 protected:
  std::vector<FrameEvent> Awaited() override {
    return {E::kRegistered, E::kImei,           E::kImsi,        E::kClassmark,
            E::kAuthResponse, E::kGprsAttachReport, E::kGprsAttached};
  }
  // Both events are set only by the GPRS registration timer thread started in Start.
  std::vector<FrameEvent> TimerEvents() override {
    return {E::kRegistrationTimeout, E::kAttachTimeout};
  }
  // Completion needs all seven awaited events, in any order. The authentication response is
  // compared only when the store's authent_check is non-zero.
  Progress AfterSeen(FrameEvent) override {
    if (SawAll({E::kRegistered, E::kImei, E::kImsi, E::kClassmark, E::kAuthResponse})) {
      // Setting only the registration stop event, and not calling StopAny, ends just the
      // registration wait. GprsRegistrationBody then goes on to time the attach with the attach
      // time-out.
      GetEvent(E::kRegistrationTimerStop).Set();
    }
    if (!SawAll({E::kRegistered, E::kImei, E::kImsi, E::kClassmark, E::kAuthResponse,
                 E::kGprsAttachReport, E::kGprsAttached})) {
      return Progress::Running();
    }
    // Stopped before ReadStore so that no time-out event can follow a completed procedure.
    p_.timers.StopAny();
    const Store st = ReadStore();
    if (st.authent_check != 0) {
      RegistrationRecord info;
      p_.state.ReadRegistration(&info);
      // The mobile's reported response must equal the store's expected authent_response, or the
      // result is TS_ERR_AUTH_MISMATCH.
      if (info.auth_response != st.authent_response) {
        return Progress::Complete(TS_ERR_AUTH_MISMATCH);
      }
    }
    return Progress::Complete(TS_OK);
  }
};

// GprsAttach of a registered mobile: a new routing area makes it attach.
class GprsAttach final : public HeadProcedure {
 public:
  using HeadProcedure::HeadProcedure;
  TestSetError Start(kplatform::Event* abort, bool*) override {
    // A GPRS attach also starts only from the control channel.
    if (p_.state.CurrentState() != 3) return TS_ERR_NOT_ON_CONTROL_CHANNEL;
    Reset({E::kProtocolFailure, E::kGprsAttached, E::kGprsAttachReport});
    const TestSetError settled = WaitLevelSettled(abort);
    if (settled != TS_OK) return settled;
    p_.timers.StopAny();
    {
      std::lock_guard<kplatform::Mutex> counters(GetMutex(FrameMutex::kCounter));
      // Held at 255 here, while the attach timer wraps to 0: kept as the
      // head's users know it.
      const int code = UpdateStore([](Store& s) {
        // For example, 254 becomes 255 and 255 stays 255.
        s.gprs.routing_area_code = std::min(s.gprs.routing_area_code + 1, 255);
        return s.gprs.routing_area_code;
      });
      (void)p_.settings.GprsSetRoutingAreaCode(code);
    }
    // The attach time-out is read from the store once, at start.
    p_.timers.StartGprsAttach(ReadStoreWith([](const Store& s) { return s.gprs.attach_timeout; }));
    return TS_OK;
  }
  // Unlike RegisterGprsAttach, no end of this procedure switches channels.
  void Cancel(ProcedureEnd) override { p_.timers.StopAny(); }

 protected:
  std::vector<FrameEvent> Awaited() override { return {E::kGprsAttachReport, E::kGprsAttached}; }
  std::vector<FrameEvent> TimerEvents() override { return {E::kAttachTimeout}; }
  Progress AfterSeen(FrameEvent) override {
    // Both events are needed, in either order, before the timer stops.
    if (!SawAll({E::kGprsAttachReport, E::kGprsAttached})) return Progress::Running();
    p_.timers.StopAny();
    return Progress::Complete(TS_OK);
  }
};

// StartGprsTestMode on the given channel.
class StartGprsTestMode final : public HeadProcedure {
 public:
  using HeadProcedure::HeadProcedure;
  TestSetError Start(kplatform::Event* abort, bool*) override {
    if (p_.state.CurrentState() != 3) return TS_ERR_NOT_ON_CONTROL_CHANNEL;
    // The channel is set before any event is reset. A refused channel returns at once, and its
    // settings code is cast straight to TestSetError because both use the library's public result
    // numbers.
    const int tch = p_.settings.SetTchArfcn(request_.arfcn, request_.timeslot);
    if (tch != kOk) return static_cast<TestSetError>(tch);
    // The current TCH is stored only after the head accepted it.
    StoreCurrentTch(request_.arfcn, request_.timeslot);
    Reset({E::kGprsTestMode, E::kProtocolFailure});
    const TestSetError settled = WaitLevelSettled(abort);
    if (settled != TS_OK) return settled;
    // FragControl(0), then the sample counts, then GprsTestMode(1), as RunSteps steps.
    return static_cast<TestSetError>(RunSteps({[&] { return p_.commands.FragControl(0); },
                                             [&] { return SendSampleCounts(p_.commands); },
                                             [&] { return p_.commands.GprsTestMode(1); }}));
  }
  // Every return sets TxRestartPending; one left to time out included.
  ProcedureProgress Wait(kplatform::Event* abort, uint32_t ms) override {
    // Set before the entered_ check, so an early return also leaves the restart pending.
    p_.state.SetTxRestartPending();
    // Once AfterSeen has seen test mode, a later Wait completes at once without waiting again.
    if (entered_) return Progress::Complete(TS_OK);
    return HeadProcedure::Wait(abort, ms);
  }
  void Cancel(ProcedureEnd) override {
    const int s = p_.state.CurrentState();
    // State 3, or a non-zero call traffic flag, switches back with SwitchBCCHTCH(0). State 10
    // leaves test mode with GprsTestMode(0). Any other state sends nothing.
    if (s == 3 || p_.state.CallTraffic() != 0) {
      (void)p_.commands.SwitchBCCHTCH(0);
    } else if (s == 10) {
      (void)p_.commands.GprsTestMode(0);
    }
  }

 protected:
  std::vector<FrameEvent> Awaited() override { return {E::kGprsTestMode}; }
  Progress AfterSeen(FrameEvent) override {
    entered_ = true;
    return Progress::Complete(TS_OK);
  }

 private:
  bool entered_ = false;
};

// StopGprsTestMode: back to the control channel, waited for as Cleardown.
class StopGprsTestMode final : public HeadProcedure {
 public:
  using HeadProcedure::HeadProcedure;
  TestSetError Start(kplatform::Event* abort, bool*) override {
    // Only state 10, GPRS test mode, can be left.
    if (p_.state.CurrentState() != 10) return TS_ERR_NOT_GPRS_TEST_MODE;
    Reset({E::kProtocolFailure, E::kControlChannel});
    // The poll runs before the level wait, and its error ends Start.
    const int polled = p_.measure.PollTxPower(6);
    if (polled != kOk) return static_cast<TestSetError>(polled);
    const TestSetError settled = WaitLevelSettled(abort);
    if (settled != TS_OK) return settled;
    // The awaited kControlChannel is signalled by HeadState::OnControlChannel when state 3 with
    // event 0 arrives from another state.
    return static_cast<TestSetError>(RunSteps({[&] { return p_.commands.GprsTestMode(0); },
                                             [&] { return p_.commands.FragControl(0); }}));
  }
  void Cancel(ProcedureEnd why) override {
    // Only a failure forces SwitchBCCHTCH(0). Other ends send nothing.
    if (why == ProcedureEnd::kFailure) (void)p_.commands.SwitchBCCHTCH(0);
  }

 protected:
  std::vector<FrameEvent> Awaited() override { return {E::kControlChannel}; }
  Progress AfterSeen(FrameEvent) override { return Progress::Complete(TS_OK); }
};

// GprsHandoff: the test-mode connection moves to another channel.
class GprsHandoff final : public HeadProcedure {
 public:
  using HeadProcedure::HeadProcedure;
  TestSetError Start(kplatform::Event* abort, bool*) override {
    // A handoff needs GPRS test mode.
    if (p_.state.CurrentState() != 10) return TS_ERR_NOT_GPRS_TEST_MODE;
    Reset({E::kGprsTestMode, E::kProtocolFailure});
    return StartHandover(abort, [&] { return p_.commands.GprsHandoff(); }, kGprsHandoverPauseMs);
  }
  // A reported failure is followed by the head's re-tune; a time-out (with
  // the cancel flag) or an abort returns to the channel it had.
  void Cancel(ProcedureEnd why) override {
    if (why != ProcedureEnd::kFailure) (void)p_.commands.RecHandOff();
  }

 protected:
  std::vector<FrameEvent> Awaited() override { return {E::kGprsTestMode}; }
  Progress AfterSeen(FrameEvent) override {
    // The receive reports taken on the old channel are marked invalid before any report from the
    // new one is read.
    p_.state.InvalidateReports();
    (void)p_.measure.PollTxPower(2);
    p_.state.SetTxRestartPending();
    return Progress::Complete(TS_OK);
  }
};

}  // namespace

// Builds one of the five GPRS procedures from request.kind. Any other kind gives nullptr.
std::unique_ptr<ProcedureSteps> MakeGprsProcedure(HeadParts& parts,
                                                  const ProcedureRequest& request) {
  switch (request.kind) {
    case ProcedureKind::kRegisterGprsAttach:
      return std::make_unique<RegisterGprsAttach>(request, parts);
    case ProcedureKind::kGprsAttach:
      return std::make_unique<GprsAttach>(request, parts);
    case ProcedureKind::kStartGprsTestMode:
      return std::make_unique<StartGprsTestMode>(request, parts);
    case ProcedureKind::kStopGprsTestMode:
      return std::make_unique<StopGprsTestMode>(request, parts);
    case ProcedureKind::kGprsHandoff:
      return std::make_unique<GprsHandoff>(request, parts);
    default:
      return nullptr;
  }
}

}  // namespace cdlib::head
