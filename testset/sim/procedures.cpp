// The simulated procedures and protocol modes: a pause on the caller's abort
// event, the canned data, the event that shows the procedure running, and
// the change that SimulationThread applies after the procedure's delay.
//
// A procedure does all its work in the first slice of the frame's wait
// (procedure.h), which starts with the caller's whole time: it pauses for
// min(time-out, N) seconds on the abort event (no pause without one), then
// fills the data and schedules the change and completes. The WaitFor
// partner only pauses and fills the data.
#include <algorithm>
#include <array>
#include <mutex>

#include "frame.h"
#include "kplatform/sync.h"
#include "sim/identity.h"
#include "sim/mobile.h"
#include "sim/random.h"
#include "sim/readings.h"
#include "sim/state.h"
#include "store.h"

namespace cdlib::sim {
namespace {

// ProtocolState events that the simulated procedures show while they run.
enum SimEvent : int {
  // These go into the reported event while a procedure runs. Move sets one at once, and the Change
  // it schedules carries event 0 when it lands.
  kEventRegistering = 1,
  kEventCallSetup = 3,
  kEventClearFromLand = 5,
  kEventHandoff = 9,
  kEventBerLoop = 10,
  kEventRberLoop = 11,
  kEventLeaveBerLoop = 12,
  kEventLeaveRberLoop = 13,
  kEventEndTchTest = 15,
  kEventTchTest = 16,
  kEventMtSms = 22,
  kEventMoSms = 23,
  kEventGprsAttach = 32,
  kEventGprsTestMode = 34,
  kEventGprsHandoff = 35,
};

// Pause N of each procedure, in seconds.
int PauseSeconds(const ProcedureRequest& request) {
  // This is an upper bound only: Pause waits min(caller's ms, N * 1000).
  switch (request.kind) {
    case ProcedureKind::kRegister:
    case ProcedureKind::kGprsAttach: return 10;
    case ProcedureKind::kPlaceCall:
    case ProcedureKind::kMoSms:
    case ProcedureKind::kStartGprsTestMode:
    case ProcedureKind::kStopGprsTestMode:
    case ProcedureKind::kPageMobile:
    case ProcedureKind::kMtSms: return 5;
    case ProcedureKind::kCleardown:
    case ProcedureKind::kClearFromLand:
    case ProcedureKind::kHandoff:
    case ProcedureKind::kGprsHandoff: return 2;
    case ProcedureKind::kTchTestMode:
    case ProcedureKind::kEndTchTestMode: return 1;
    case ProcedureKind::kRegisterGprsAttach: {
      // The larger of the two time-outs, at most 10; none given: 10.
      const int larger = std::max(request.registration_timeout_sec, request.attach_timeout_sec);
      // Registration 20 and attach 8 give 10; 6 and 3 give 6; -1 and 7 give 7; both negative give
      // 10.
      return larger < 0 ? 10 : std::min(larger, 10);
    }
    // MakeSimulatedProcedure refuses MtSmsStatus before steps exist, so this case does not reach
    // Pause through it.
    case ProcedureKind::kMtSmsStatus: return 0;
  }
  return 0;
}

// mu guards all three fields. The Get operations copy them under it, and the fillers build outside
// the lock where they can.
struct MobileData {
  std::mutex mu;
  RegistrationRecord registration;
  GprsAttachRecord attach;
  std::string mt_sms_text;
};

MobileData& Mobile() {
  static MobileData* const data = new MobileData;
  return *data;
}

// The identity for this registration: new digits when only the TAC was set.
std::string RegistrationImei(bool new_imei) {
  // tac_only stays set after the replacement, so each registration passing true draws again from
  // the current text. PageMobile, PlaceCall and MtSms pass false and keep the last digits.
  if (new_imei && SimulatedIdentityTacOnly()) {
    ReplaceSimulatedIdentityText(NewImei(SimulatedIdentity()));
  }
  return SimulatedIdentity();
}

void FillRegistration(bool new_imei) {
  const std::string imei = RegistrationImei(new_imei);
  const int system_type = ReadStoreWith([](const Store& s) { return s.system_type; });
  // The store's mobile classes and revision are set too, so the store and the registration record
  // report the same mobile.
  UpdateStore([](Store& s) {
    s.mobile = {kPowerClass, kPowerClass, kPowerClass, kRevisionPhase2};
  });
  MobileData& mobile = Mobile();
  std::lock_guard<std::mutex> hold(mobile.mu);
  RegistrationRecord& r = mobile.registration;  // the SMS capability stays
  r.imsi = kSimulatedImsi;
  r.imei = imei;
  r.power_class = r.power_class_low = r.power_class_high = kPowerClass;
  r.revision = kRevisionPhase2;
  r.a5 = kA5Bits;
  // An invalid system type gives 0 bands here.
  r.bands = SimulatedBands(system_type);
  r.auth_response = kSimulatedAuthResponse;
}

// Access-capability records by band: one for a single-band mobile, two
// (low band first) for a dual-band one.
void FillAttach() {
  const int system_type = ReadStoreWith([](const Store& s) { return s.system_type; });
  constexpr int kNone = -1;
  struct Technologies {
    int bands;
    int first;
    int second;
  };
  // The bands values are exactly SimulatedBands' outputs. Dual-band rows list the low band's
  // technology first.
  constexpr std::array<Technologies, 7> kByBands{{
      {1, 0, kNone}, {4, 3, kNone}, {8, 4, kNone}, {16, 7, kNone},
      {5, 0, 3}, {9, 0, 4}, {24, 7, 4}}};
  const int bands = SimulatedBands(system_type);
  Technologies found{bands, kNone, kNone};
  // No match leaves both technologies kNone, so the record ends with count 0 (an invalid system
  // type's 0 bands lands here).
  for (const Technologies& t : kByBands) {
    if (t.bands == bands) found = t;
  }
  GprsAttachRecord a;
  a.identity = kSimulatedImsi;
  a.imei = SimulatedIdentity();
  a.gea = kGea;
  a.report_values = {1, 1, 2};
  auto record = [](int technology) {
    GprsAccessCapability c{};
    c.octets[0] = static_cast<unsigned char>(technology);
    c.octets[1] = kPowerClass;
    c.octets[2] = kA5Bits;
    c.octets[3] = 5;
    c.octets[4] = 1;
    return c;
  };
  // Unused slots are marked with kNone, which becomes 255 as an unsigned char.
  for (GprsAccessCapability& c : a.records) c.octets[0] = static_cast<unsigned char>(kNone);
  if (found.first != kNone) a.records[a.count++] = record(found.first);
  if (found.second != kNone) a.records[a.count++] = record(found.second);
  MobileData& mobile = Mobile();
  std::lock_guard<std::mutex> hold(mobile.mu);
  // Built outside the lock and moved in under it, so a reader never sees a half-filled attach
  // record.
  mobile.attach = std::move(a);
}

// GprsAttach of a mobile not yet registered: only its IMSI and IMEI.
void FillIdentities() {
  // Passes true, so a TAC-only identity draws new digits here as in Register.
  const std::string imei = RegistrationImei(true);
  MobileData& mobile = Mobile();
  std::lock_guard<std::mutex> hold(mobile.mu);
  mobile.registration.imsi = kSimulatedImsi;
  mobile.registration.imei = imei;
}

void FillAuthResponse() {
  MobileData& mobile = Mobile();
  std::lock_guard<std::mutex> hold(mobile.mu);
  mobile.registration.auth_response = kSimulatedAuthResponse;
}

// The mobile's response is judged as the test sets judge it: only with the
// authentication check on.
bool AuthenticationFails() {
  // With the check off, any stored expected response passes. With it on, the response must equal
  // the simulated mobile's.
  return ReadStoreWith([](const Store& s) {
    return s.authent_check != 0 && s.authent_response != kSimulatedAuthResponse;
  });
}

void UseChannel(int arfcn, int timeslot) {
  UpdateStore([&](Store& s) {
    // Both the working settings and the current cell's entry are written, so later reads of either
    // give the new channel.
    s.working.tch_arfcn = s.current_cell().tch_arfcn = arfcn;
    s.working.tch_timeslot = s.current_cell().tch_timeslot = timeslot;
  });
}

int StoredBcch() { return ReadStoreWith([](const Store& s) { return s.working.bcch_arfcn; }); }

void SetTchModeNow(int mode) { UpdateStore([mode](Store& s) { s.tch_mode = mode; }); }

// Shows the procedure running and schedules its end in slot 0; the flags
// default to the current ones.
void Move(int event_now, int delay_sec, int new_state, int registered = -1, int attached = -1) {
  const StateView now = CurrentState();
  SetEventNow(event_now);
  Schedule(0, Change{delay_sec, new_state, 0, registered < 0 ? now.registered : registered,
                     attached < 0 ? now.attached : attached});
}

// The row of the procedure table. `full` false: the WaitFor partner (data
// only, no channel, offsets or state change).
TestSetError Perform(const ProcedureRequest& request, bool full) {
  // Offsets move only in the full run and only when the caller asked for cancel-on-timeout.
  const bool offsets = full && request.cancel_on_timeout;
  switch (request.kind) {
    case ProcedureKind::kRegister:
      FillRegistration(true);
      // The data is filled before the check, so a mismatch still leaves the registration readable
      // but schedules no state change.
      if (AuthenticationFails()) return TS_ERR_AUTH_MISMATCH;
      if (full) Move(kEventRegistering, 5, kStateControlChannel, 1, 0);
      return TS_OK;
    case ProcedureKind::kPageMobile:
      // Unlike PlaceCall, paging never takes the new channel's offsets.
      if (full) UseChannel(request.arfcn, request.timeslot);
      FillRegistration(false);
      if (full) Move(kEventCallSetup, 5, CallState());
      return TS_OK;
    case ProcedureKind::kPlaceCall:
      if (full) UseChannel(request.arfcn, request.timeslot);
      FillRegistration(false);
      if (offsets) TakeOffsetsOf(request.arfcn);
      if (full) Move(kEventCallSetup, 5, CallState());
      return TS_OK;
    case ProcedureKind::kMtSms: {
      {
        MobileData& mobile = Mobile();
        std::lock_guard<std::mutex> hold(mobile.mu);
        mobile.mt_sms_text = request.text;
      }
      FillRegistration(false);
      // The change is scheduled before the authentication check, so the state moves whatever the
      // check returns.
      if (full) Move(kEventMtSms, 3, kStateControlChannel, 1);
      return AuthenticationFails() ? TS_ERR_AUTH_MISMATCH : TS_OK;
    }
    case ProcedureKind::kMoSms:
      FillAuthResponse();
      if (full) Move(kEventMoSms, 3, kStateControlChannel, 1);
      return AuthenticationFails() ? TS_ERR_AUTH_MISMATCH : TS_OK;
    case ProcedureKind::kCleardown:
      if (offsets) TakeOffsetsOf(StoredBcch());
      // Cleardown changes the state at once, with no event and nothing scheduled.
      if (full) SetProtocolStateNow(kStateControlChannel);
      return TS_OK;
    case ProcedureKind::kClearFromLand:
      if (offsets) TakeOffsetsOf(StoredBcch());
      if (full) Move(kEventClearFromLand, 2, kStateControlChannel);
      return TS_OK;
    case ProcedureKind::kHandoff:
      if (full) UseChannel(request.arfcn, request.timeslot);
      if (offsets) TakeOffsetsOf(request.arfcn);
      if (full) Move(kEventHandoff, 2, CallState());
      return TS_OK;
    case ProcedureKind::kTchTestMode:
      if (offsets) TakeOffsetsOf(request.arfcn);
      if (full) Move(kEventTchTest, 2, kStateTchTest);
      return TS_OK;
    case ProcedureKind::kEndTchTestMode:
      if (offsets) TakeOffsetsOf(StoredBcch());
      if (full) Move(kEventEndTchTest, 2, kStateControlChannel);
      return TS_OK;
    case ProcedureKind::kGprsAttach:
      // An unregistered mobile gets only its IMSI and IMEI; the Move below then sets registered to
      // 1.
      if (CurrentState().registered == 0) FillIdentities();
      FillAttach();
      if (full) Move(kEventGprsAttach, 5, kStateControlChannel, 1, 1);
      return TS_OK;
    case ProcedureKind::kRegisterGprsAttach:
      FillRegistration(true);
      FillAttach();
      if (AuthenticationFails()) return TS_ERR_AUTH_MISMATCH;
      if (full) Move(kEventRegistering, 5, kStateControlChannel, 1, 1);
      return TS_OK;
    case ProcedureKind::kStartGprsTestMode:
      // The WaitFor partner of this procedure does nothing.
      if (!full) return TS_OK;
      UseChannel(request.arfcn, request.timeslot);
      // The state is GPRS test at once, and the scheduled Change re-sets it after 2 s with the
      // event cleared.
      SetProtocolStateNow(kStateGprsTest);
      ResetGprsProgress();
      Move(kEventGprsTestMode, 2, kStateGprsTest);
      return TS_OK;
    case ProcedureKind::kStopGprsTestMode:
      if (full) SetProtocolStateNow(kStateControlChannel);
      return TS_OK;
    case ProcedureKind::kGprsHandoff:
      if (full) UseChannel(request.arfcn, request.timeslot);
      if (offsets) TakeOffsetsOf(request.arfcn);
      // A GPRS handoff keeps whatever state is current.
      if (full) Move(kEventGprsHandoff, 2, CurrentProtocolState());
      return TS_OK;
    case ProcedureKind::kMtSmsStatus: return TS_ERR_NOT_SUPPORTED;
  }
  return TS_ERR_NOT_SUPPORTED;
}

// Waits `ms` on the abort event; false when it is set.
bool PauseOn(kplatform::Event* abort, uint32_t ms) {
  // Returns true on a time-out and false only when the event is signalled.
  return kplatform::WaitForSingle(*abort, ms) != kplatform::kWaitObject0;
}

class SimSteps final : public ProcedureSteps {
 public:
  using ProcedureSteps::ProcedureSteps;

  // Start only records that it ran. Wait passes started_ to Perform, so steps that reach Wait
  // without Start act as the WaitFor partner.
  TestSetError Start(kplatform::Event*, bool* finished) override {
    started_ = true;
    *finished = false;
    return TS_OK;
  }

  // The whole procedure runs in the first slice, which has the caller's
  // whole time; an abort leaves it running for the frame to cancel.
  ProcedureProgress Wait(kplatform::Event* abort, uint32_t ms) override {
    // With no abort event there is no pause and Perform runs at once. An abort during the pause
    // fills nothing.
    if (abort != nullptr && !Pause(abort, ms)) return ProcedureProgress::Running();
    return ProcedureProgress::Complete(Perform(request_, started_));
  }

 private:
  // Paging and MT SMS pause in two halves of min(t, 5); the answer of a
  // paged mobile comes between them.
  bool Pause(kplatform::Event* abort, uint32_t ms) {
    // PageMobile with 8000 ms pauses 2500 + 2500. With 3001 ms it pauses 1500 + 1500, because
    // integer halving drops 1 ms.
    const uint32_t most = static_cast<uint32_t>(PauseSeconds(request_)) * 1000;
    const uint32_t pause = std::min(ms, most);
    const ProcedureKind kind = request_.kind;
    if (kind != ProcedureKind::kPageMobile && kind != ProcedureKind::kMtSms) {
      return PauseOn(abort, pause);
    }
    if (!PauseOn(abort, pause / 2)) return false;
    if (kind == ProcedureKind::kPageMobile) NotifyAnswered();
    return PauseOn(abort, pause / 2);
  }

  bool started_ = false;
};

}  // namespace

int SimulatedBands(int system_type) {
  // This is indexed by system type. The values match FillAttach's table, so every valid type
  // yields at least one access record.
  constexpr std::array<int, kSystemTypeCount> kBands{1, 4, 8, 5, 9, 16, 24};
  return IsSystemType(system_type) ? kBands[static_cast<size_t>(system_type)] : 0;
}

int CallState() {
  // tch_mode 1 and 2 reach the loops; 0, 3, 4 and anything else reach speech.
  switch (ReadStoreWith([](const Store& s) { return s.tch_mode; })) {
    case 1: return kStateBerLoopback;
    case 2: return kStateRberLoopback;
    default: return kStateTrafficSpeech;
  }
}

RegistrationRecord LastRegistration() {
  MobileData& mobile = Mobile();
  std::lock_guard<std::mutex> hold(mobile.mu);
  return mobile.registration;
}

GprsAttachRecord LastAttach() {
  MobileData& mobile = Mobile();
  std::lock_guard<std::mutex> hold(mobile.mu);
  return mobile.attach;
}

MoSmsRecord CannedMoSms() {
  MoSmsRecord sms;
  sms.text = kMoSmsText;
  // The length is the text's character count.
  sms.length = static_cast<int>(sms.text.size());
  sms.coding = 0;
  sms.destination = kMobileDialled;
  sms.validity_format = 2;
  sms.validity = {0, 16, -1, 16, 33, 0, 0, 0, -1};
  return sms;
}

std::string LastMtSmsText() {
  MobileData& mobile = Mobile();
  std::lock_guard<std::mutex> hold(mobile.mu);
  return mobile.mt_sms_text;
}

void ResetMobileData() {
  MobileData& mobile = Mobile();
  std::lock_guard<std::mutex> hold(mobile.mu);
  mobile.registration = {};
  mobile.attach = {};
  mobile.mt_sms_text.clear();
}

TestSetError MakeSimulatedProcedure(const ProcedureRequest& request,
                                    std::unique_ptr<ProcedureSteps>* steps) {
  switch (request.kind) {
    // Refused before any steps are made, so *steps is left untouched.
    case ProcedureKind::kMtSmsStatus: return TS_ERR_NOT_SUPPORTED;
    case ProcedureKind::kMtSms:
    case ProcedureKind::kMoSms:
      if (CurrentTestSetType() == kTestSetText) return TS_ERR_NOT_SUPPORTED;
      break;
    default: break;
  }
  *steps = std::make_unique<SimSteps>(request);
  return TS_OK;
}

TestSetError StartSimulatedMtSms(std::string_view text) {
  // Checked here too because this path bypasses MakeSimulatedProcedure; it runs the full procedure
  // at once, with no pause.
  if (CurrentTestSetType() == kTestSetText) return TS_ERR_NOT_SUPPORTED;
  ProcedureRequest request;
  request.kind = ProcedureKind::kMtSms;
  request.text = text;
  return Perform(request, /*full=*/true);
}

namespace {

// Uses the working TCH, so UseChannel in Perform rewrites the same channel.
ProcedureRequest OnCurrentTch(ProcedureKind kind) {
  ProcedureRequest request;
  request.kind = kind;
  const Store s = ReadStore();
  request.arfcn = s.working.tch_arfcn;
  request.timeslot = s.working.tch_timeslot;
  return request;
}

ProcedureRequest Plain(ProcedureKind kind) {
  ProcedureRequest request;
  request.kind = kind;
  return request;
}

// Talkback, silence and test sound: leave a loop for speech.
TestSetError SpeechMode(int tch_mode) {
  // On speech only the mode changes, with no event. From a loop the leave event shows and speech
  // follows after 1 s. Any other state is refused.
  switch (CurrentProtocolState()) {
    case kStateTrafficSpeech: SetTchModeNow(tch_mode); return TS_OK;
    case kStateBerLoopback: SetEventNow(kEventLeaveBerLoop); break;
    case kStateRberLoopback: SetEventNow(kEventLeaveRberLoop); break;
    default: return TS_ERR_INVALID_REQUEST;
  }
  SetTchModeNow(tch_mode);
  // CurrentState().event is the leave event just set, so Move keeps it as the running event.
  Move(CurrentState().event, 1, kStateTrafficSpeech);
  return TS_OK;
}

// Example: mode 7 from the RBER loop restarts the GSM counters, shows the BER-loop event, and
// reaches BER loopback after 1 s. Mode 7 already in BER loopback only rewrites tch_mode.
TestSetError LoopMode(int tch_mode, int loop_state, int other_state, int event) {
  const int state = CurrentProtocolState();
  if (state == loop_state) {
    SetTchModeNow(tch_mode);
    return TS_OK;
  }
  if (state != kStateTrafficSpeech && state != other_state) return TS_ERR_INVALID_REQUEST;
  ResetGsmProgress();
  SetTchModeNow(tch_mode);
  Move(event, 1, loop_state);
  return TS_OK;
}

}  // namespace

TestSetError SimulatedProtocolMode(int mode) {
  switch (mode) {
    case 0: {
      // Registration modes 0, 11 and 12 clear the all-Tx latch before filling.
      ClearAllTxLatch();
      ProcedureRequest request = Plain(ProcedureKind::kRegister);
      request.cancel_on_timeout = false;
      return Perform(request, true);
    }
    case 1: return Perform(OnCurrentTch(ProcedureKind::kPageMobile), true);
    case 2: return Perform(OnCurrentTch(ProcedureKind::kHandoff), true);
    case 3: return Perform(Plain(ProcedureKind::kClearFromLand), true);
    case 4: return Perform(OnCurrentTch(ProcedureKind::kTchTestMode), true);
    case 5:
      // Outside TCH test mode, mode 5 still shows the end event and returns to the control channel
      // after 2 s, but it never touches the offsets.
      if (CurrentProtocolState() == kStateTchTest) {
        return Perform(Plain(ProcedureKind::kEndTchTestMode), true);
      }
      Move(kEventEndTchTest, 2, kStateControlChannel);
      return TS_OK;
    case 6: return SpeechMode(0);
    case 9: return SpeechMode(3);
    case 10: return SpeechMode(4);
    case 7: return LoopMode(1, kStateBerLoopback, kStateRberLoopback, kEventBerLoop);
    case 8: return LoopMode(2, kStateRberLoopback, kStateBerLoopback, kEventRberLoop);
    case 11: {
      ClearAllTxLatch();
      FillRegistration(true);
      FillAttach();
      if (AuthenticationFails()) return TS_ERR_AUTH_MISMATCH;
      SetEventNow(kEventRegistering);
      // The three slots report registered first with attached 0, then the attach event with
      // attached 1, then attached with the event cleared.
      Schedule(0, Change{5, kStateControlChannel, 0, 1, 0});
      Schedule(1, Change{2, kStateControlChannel, kEventGprsAttach, 1, 1});
      Schedule(2, Change{2, kStateControlChannel, 0, 1, 1});
      return TS_OK;
    }
    case 12:
      ClearAllTxLatch();
      return Perform(Plain(ProcedureKind::kGprsAttach), true);
    case 13: {
      // Unlike the kStartGprsTestMode procedure, the GPRS test state is reached only when the
      // scheduled Change lands.
      const ProcedureRequest tch = OnCurrentTch(ProcedureKind::kStartGprsTestMode);
      UseChannel(tch.arfcn, tch.timeslot);
      ResetGprsProgress();
      Move(kEventGprsTestMode, 2, kStateGprsTest);
      return TS_OK;
    }
    case 14: return Perform(OnCurrentTch(ProcedureKind::kGprsHandoff), true);
    // Negative modes and modes above kLastProtocolMode end here.
    default: return TS_ERR_NOT_IMPLEMENTED;
  }
}

}  // namespace cdlib::sim
