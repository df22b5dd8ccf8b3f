/*
 * Runs manual mode as one loop until the stop event is signalled. Each pass re-reads the protocol
 * state until it settles, refreshes the settings and layout, measures, and then serves the
 * requests the UI posted into the shared ManualModeState. Start reads every setting once. End puts
 * back the EFR codec, FFT mode, modulation and frequency offset the loop may have changed. Every
 * library call goes through MCALL, so a test observer can see its name and arguments and can
 * replace its result. The free functions after the loop recall a stored TCH configuration: each
 * differing value becomes a pending text, and an apply request is posted for ApplyStep to carry
 * out.
 */
#include "manual/manual_loop.h"

#include <array>
#include <cstdlib>
#include <memory>
#include <string>

#include "authoring/steps/value_parsers.h"
#include "cdlib.h"
#include "core/unit/gprs_mode.h"
#include "core/bridge/message_box.h"
#include "core/config/run_services.h"
#include "core/config/settings.h"
#include "core/connection/testset_calls.h"
#include "core/bridge/test_seams.h"
#include "core/bridge/ui_requests.h"
#include "kplatform/kplatform.h"
#include "kplatform/sync.h"
#include "manual/ext_app.h"
#include "manual/display/manual_display_state.h"
#include "manual/manual_mode_state.h"
#include "manual/tch/tch_test_store.h"

namespace kestrova {
namespace {

// Calls fn(args...) unless the observer supplies the result.
template <class Fn, class... A>
int Call(const char* name, Fn fn, A... args) {
  // When an observer is installed, BeforeCall gets the call name and the arguments as text. If it
  // returns a value, fn is never invoked, and its out-parameters keep whatever the caller
  // initialised them to.
  if (ManualCallObserver* observer = TestSeams().manual_call_observer) {
    if (auto r = observer->BeforeCall(name, testset_calls::ArgsText(args...))) return *r;
  }
  // A library function that returns nothing counts as success (0), so every caller can test the
  // result the same way.
  if constexpr (std::is_void_v<decltype(fn(args...))>) {
    fn(args...);
    return 0;
  } else {
    return fn(args...);
  }
}
// The stringised function name is what the observer matches on. __VA_OPT__ drops the comma for a
// function called without arguments.
#define MCALL(fn, ...) Call(#fn, fn __VA_OPT__(, ) __VA_ARGS__)

inline constexpr int kStrPassed = 27204;
inline constexpr int kStrFailed = 27205;
inline constexpr int kStrCableError = 28504;
inline constexpr int kStrBcchError = 28505;
inline constexpr int kStrGenLevelError = 28506;
inline constexpr int kStrPowerError = 28507;
inline constexpr int kStrTimingError = 28508;
inline constexpr int kStrTchError = 28562;

// A re-read that never settles gives up after as many reads as the engine
// allows itself.
inline constexpr int kMaxReads = 100;

// TCH modes 0, 3 and 4 form one family. ApplyTchModeRequest does not mark a change between two of
// them as pending, so a time-out never reverts such a change.
bool IsSpeechMode(int mode) { return mode == 0 || mode == 3 || mode == 4; }
// Protocol states 4 to 6 inclusive. Some checks below also include state 7 separately.
bool InCall(int state) { return state >= 4 && state <= 6; }
// Maps the library's pass flag to a display verdict: nonzero gives 0, zero gives 1. Callers pass 2
// themselves for an unjudged value.
int Verdict(int pass) { return pass != 0 ? 0 : 1; }

// Tenths as "n.d", "-" in front when negative.
std::string TenthsText(int tenths) {
  // The sign is written separately because integer division truncates toward zero. Example: -5
  // gives magnitude 5, so the text is "-0.5". Likewise 35 gives "3.5" and -35 gives "-3.5".
  const int magnitude = std::abs(tenths);
  std::string text = tenths < 0 ? "-" : "";
  text += std::to_string(magnitude / 10) + "." + std::to_string(magnitude % 10);
  return text;
}

// The power codes the library resolves, as the words the parser takes.
std::string PowerText(int level) {
  // Any code other than the three named constants becomes a plain number, e.g. 7 gives "7".
  switch (level) {
    case kMsPowerHighest: return "Highest";
    case kMsPowerMiddle: return "Middle";
    case kMsPowerLowest: return "Lowest";
    default: return std::to_string(level);
  }
}

// One snapshot from GetProtocolStateGprs. The -1 defaults make a fresh Reading unequal to any
// reading with a non-negative state or event.
struct Reading {
  int state = -1;
  int event = -1;
  int timed_out = 0;
  int no_bursts = 0;  // set: the mobile sends no bursts
  int registered = 0;
  int attached = 0;

  // timed_out is left out of the comparison. A reading that differs only in its time-out flag
  // therefore counts as settled and never reaches HandleChange.
  bool SameAs(const Reading& o) const {
    return state == o.state && event == o.event && no_bursts == o.no_bursts &&
           registered == o.registered && attached == o.attached;
  }
};

// The stop event lent to the library as an abort handle for one run.
class AbortHandle {
 public:
  // The shared_ptr has a no-op deleter, so the platform handle never deletes the caller-owned
  // Event. The stop event must outlive this object.
  explicit AbortHandle(kplatform::Event& stop)
      : handle_(kplatform::HandleForEvent(
            std::shared_ptr<kplatform::Event>(&stop, [](kplatform::Event*) {}))) {}
  // Copying is deleted, so the handle is closed exactly once, when the loop object is destroyed.
  ~AbortHandle() {
    if (handle_ != nullptr) KpCloseHandle(handle_);
  }
  AbortHandle(const AbortHandle&) = delete;
  AbortHandle& operator=(const AbortHandle&) = delete;
  KpHandle get() const { return handle_; }

 private:
  KpHandle handle_;
};

class Loop {
 public:
  // abort_ wraps the same stop event. Measurements given abort_.get() can therefore be cut short
  // by the signal that also ends Run.
  explicit Loop(kplatform::Event& stop) : stop_(stop), abort_(stop) {}
  void Run();

 private:
  // A zero timeout polls the event without blocking.
  bool Stopped() const { return kplatform::WaitForSingle(stop_, 0) == kplatform::kWaitObject0; }
  Reading Read(const Reading& previous);
  void ReadSettingsAtStart();
  void Start();
  void ProtocolStep();
  bool HandleChange(const Reading& previous);
  void SettingsStep();
  void LayoutStep();
  void MeasureStep();
  void MeasureTx(int traffic_rule, bool judge);
  void MeasureRx();
  void MeasureTchTest();
  void MeasureIdle();
  void GprsClassStep();
  void TraceStep();
  void ApplyStep();
  void ApplyTchModeRequest();
  void StoredSettingsStep();
  void ModeButtonStep();
  void ExtAppStep();
  void End();
  void Action(int action, int mode);
  void ShowState() {
    UiShowProtocolState(reading_.state, reading_.event, reading_.timed_out, reading_.no_bursts,
                        reading_.registered, digits_.c_str());
  }
  bool TakeHandoffPrompt(int action, int mode);

  kplatform::Event& stop_;
  AbortHandle abort_;
  // The request words the UI writes live here. The loop takes and clears them, and writes back the
  // values it read from the test set.
  ManualModeState& s_ = ManualState();
  Reading reading_;
  // Filled only on entering a call state after event 4 or 7. ShowState keeps showing these digits
  // until the next capture replaces them.
  std::string digits_;
  // Read in Start and again whenever reread_ is set. Every per-system getter and parser takes it.
  int system_type_ = 0;
  int gprs_network_ = 0;
  // Put back into the codec by End.
  int efr_at_start_ = 0;
  // Lets SettingsStep notice an EFR flip and force a relayout.
  int last_efr_ = 0;
  // The state at the start of ProtocolStep. LayoutStep rebuilds the layout when a pass ends in a
  // different state.
  int pass_start_state_ = -1;
  // Starts true, so the first LayoutStep builds the layout.
  bool relayout_ = true;
  // Set whenever settings on the test set may have moved. SettingsStep re-reads them and clears
  // the flag.
  bool reread_ = false;
  // A non-speech TCH mode change made in a call. previous_tch_mode_ holds the mode before it, so
  // that a time-out can restore it.
  bool tch_change_pending_ = false;
  int previous_tch_mode_ = 0;
  // True from an accepted handoff command, or from event 9 in a call, until that handoff ends. TCH
  // mode requests wait while it is set.
  bool handoff_ = false;
  bool tch_mode_held_ = false;  // a TCH mode request waits for a handoff
  // One-shot flag: the next changed reading drops the GPRS layout even in state 3.
  bool leave_gprs_ = false;
  // Set by a trace change. The following relayout turns it into trace_refresh_ 1.
  bool trace_changed_ = false;
  // Refresh code passed to UiRefreshTrace. LayoutStep resets it to 0 each pass, and it becomes 1
  // after a relayout that follows a trace change. MeasureTx sets it to 1 or 3.
  int trace_refresh_ = 0;
  // -1 when MeasureTx returned before writing any row. MeasureStep then skips the rest of the
  // pass's measurements.
  int tx_power_status_ = 0;
};

Reading Loop::Read(const Reading& previous) {
  Reading r;
  // A single read. Settling by comparison is left to the callers.
  MCALL(GetProtocolStateGprs, &r.state, &r.event, &r.timed_out, &r.no_bursts, &r.registered,
        &r.attached);
  // The observer may rewrite any field of the reading before the loop uses it.
  if (ManualCallObserver* observer = TestSeams().manual_call_observer) {
    observer->AfterReading(&r.state, &r.event, &r.timed_out, &r.no_bursts, &r.registered,
                             &r.attached);
  }
  // Digits are fetched only when the previous reading had event 4 or 7 and this one is in a call
  // state. They are read on that transition, not on every pass.
  if (InCall(r.state) && (previous.event == 4 || previous.event == 7)) {
    std::array<char, CDLIB_DIALLED_BYTES> digits{};
    int emergency = 0;
    MCALL(GetDialledDigits, digits.data(), &emergency);
    // Forces a terminator even if the library fills the whole buffer.
    digits.back() = '\0';
    digits_ = digits.data();
  }
  return r;
}

// Loads each setting word from the test set and clears its pending text, so the first ApplyStep
// applies no stale input. A request word set to -1 means nothing is asked.
void Loop::ReadSettingsAtStart() {
  int v = 0, w = 0;
  MCALL(GetSystemType, &system_type_);
  UiSetManualSystemType(system_type_);
  MCALL(GetBcchArfcn, system_type_, &v);
  PutWord(s_.bcchArfcn, v);
  s_.bcchText.Clear();
  MCALL(GetTchArfcn, system_type_, &v);
  PutWord(s_.tchArfcn, v);
  s_.tchText.Clear();
  MCALL(GetTchTn, system_type_, &v);
  PutWord(s_.tchTimeslot, v);
  s_.timeslotText.Clear();
  MCALL(GetMsPower, system_type_, &v);
  PutWord(s_.msPowerLevel, v);
  s_.powerLevelText.Clear();
  MCALL(GetMsTiming, &v);
  PutWord(s_.timingAdvance, v);
  s_.timingAdvanceText.Clear();
  MCALL(GetRfgenLevel, &v);
  PutWord(s_.rfGenLevel, v);
  s_.genLevelText.Clear();
  MCALL(GetLoBandRfOffset, &w, &v);
  PutWord(s_.loBandTxOffset, w);
  PutWord(s_.loBandRxOffset, v);
  s_.loBandTxText.Clear();
  s_.loBandRxText.Clear();
  MCALL(GetHiBandRfOffset, &w, &v);
  PutWord(s_.hiBandTxOffset, w);
  PutWord(s_.hiBandRxOffset, v);
  s_.hiBandTxText.Clear();
  s_.hiBandRxText.Clear();
  MCALL(GetCurrentBandRfOffset, &w, &v);
  PutWord(s_.currentTxOffset, w);
  PutWord(s_.currentRxOffset, v);
  // Kept only as the loop's own bookkeeping; it is not read from the test set.
  PutWord(s_.tchFreqOffset, 0);
  s_.freqOffsetText.Clear();
  MCALL(GetModulation, &v);
  PutWord(s_.modulation, v);
  PutWord(s_.modulationRequest, -1);
  PutWord(s_.groupRequest, -1);
  PutWord(s_.configRequest, -1);
}

void Loop::Start() {
  PutWord(s_.measureOnce, 0);
  PutWord(s_.traceAverageChanged, 0);
  int active = 0;
  MCALL(GetEnableEFRCodec, &efr_at_start_, &active);
  PutWord(s_.efrActive, efr_at_start_);
  last_efr_ = efr_at_start_;
  MCALL(GPRS_GetEnableGprsNetwork, &gprs_network_);
  // Without a GPRS network, the GPRS layout is off before anything shows it.
  if (gprs_network_ == 0) PutWord(s_.gprsModeOn, 0);
  ManualDisplay().Reset(EmptyManualDisplay());
  UiRefreshManualTx();
  UiRefreshManualRx();
  int v = 0;
  MCALL(GetTchMode, &v);
  PutWord(s_.tchMode, v);
  PutWord(s_.tchModeRequest, -1);
  // When TesterType is not 0, the trace kind remembered from an earlier run is dropped and the
  // trace starts at kind 0.
  if (cfg::TesterType != 0) PutWord(s_.lastTraceKind, 0);
  PutWord(s_.traceKind, GetWord(s_.lastTraceKind));
  PutWord(s_.traceRequest, -1);
  ReadSettingsAtStart();
  if (gprs_network_ != 0) {
    MCALL(GPRS_GetCcs, &v);
    PutWord(s_.codingScheme, v);
    PutWord(s_.codingSchemeRequest, -1);
    MCALL(GPRS_GetTestMode, &v);
    PutWord(s_.gprsTestMode, v);
    PutWord(s_.gprsClassRequestMode, -1);
    // 2 is the automatic setting that GprsClassStep writes. Any other stored value is replaced by
    // the mode the test set reports.
    if (cfg::CurrentGprsTestMode == 2) {
      PutWord(s_.gprsTestModeAuto, 1);
    } else {
      PutWord(s_.gprsTestModeAuto, 0);
      cfg::CurrentGprsTestMode = v;
    }
  }
  UiRefreshManualSettings(1);
  relayout_ = true;

  // The first reading: until two in a row agree.
  Reading previous;
  previous.registered = previous.attached = previous.no_bursts = 0;
  // Reads until two consecutive readings agree, at most kMaxReads times or until stop. If the
  // state never settles, the last reading is used.
  for (int n = 0; n < kMaxReads && !Stopped(); ++n) {
    reading_ = Read(previous);
    if (reading_.SameAs(previous)) break;
    previous = reading_;
  }
  // State 10, or state 3 with event 34, turns the GPRS layout on. Any other state-3 reading keeps
  // the previous setting, and every other state turns it off.
  if (gprs_network_ == 0) {
    PutWord(s_.gprsModeOn, 0);
  } else if (reading_.state == 10 || (reading_.state == 3 && reading_.event == 34)) {
    PutWord(s_.gprsModeOn, 1);
  } else if (reading_.state != 3) {
    PutWord(s_.gprsModeOn, 0);
  }
  UiSetManualGprsMode(GetWord(s_.gprsModeOn));
  UiRefreshCodingScheme();
  UiSetGprsClassMode(GetWord(s_.gprsTestModeAuto), GetWord(s_.gprsTestMode));
  UiSetManualStateWord(reading_.registered);
  if (gprs_network_ != 0) UiSetManualGprsState(reading_.attached);
  ShowState();
  // In state 9 the stored TCH configuration is recalled. reread_ makes the next SettingsStep
  // refresh the words from the test set.
  if (reading_.state == 9) {
    RecallTchConfig(system_type_);
    reread_ = true;
  }
  // Sets the FFT mode to match the restored trace kind before the first trace refresh.
  ApplyFftModeForTrace(GetWord(s_.traceKind));
}

// Handles one changed reading; false when the change asks to read again at
// once (an event still running).
bool Loop::HandleChange(const Reading& previous) {
  const Reading& r = reading_;
  // 1. The GPRS layout.
  if (GetWord(s_.gprsModeOn) != 0 && (leave_gprs_ || (r.state != 3 && r.state != 10))) {
    PutWord(s_.gprsModeOn, 0);
    UiSetManualGprsMode(0);
    relayout_ = true;
  } else if (GetWord(s_.gprsModeOn) == 0 && r.state == 10 && r.event == 0) {
    if (gprs_network_ != 0) {
      PutWord(s_.gprsModeOn, 1);
      UiSetManualGprsMode(1);
    } else {
      Action(5, 5);
      relayout_ = true;
    }
  }
  // 2.
  leave_gprs_ = false;
  UiSetManualStateWord(r.registered);
  if (gprs_network_ != 0) UiSetManualGprsState(r.attached);
  ShowState();
  // Entering state 9 with no event running recalls the stored TCH configuration, as Start does.
  if (r.state == 9 && r.event == 0) RecallTchConfig(system_type_);
  // Any change may have moved settings on the test set, so the next SettingsStep re-reads them.
  reread_ = true;
  // 3. A time-out: a TCH mode change under way is undone.
  if (r.timed_out != 0) {
    UiEnableManualSettings(1);
    // A timed-out reading also ends a handoff the loop waited for.
    handoff_ = false;
    // Only a change ApplyTchModeRequest marked pending is reverted: tchMode goes back to the mode
    // read before it. The pending mark is then cleared, so a second time-out does nothing.
    if (InCall(r.state) && tch_change_pending_) {
      PutWord(s_.tchMode, previous_tch_mode_);
      UiRefreshManualSettings(1);
      MCALL(SetTchMode, previous_tch_mode_ + 100);
      ShowState();
      tch_change_pending_ = false;
    }
    return false;
  }
  // 4. On the control channel, the procedure that has just ended.
  if (r.state == 3) {
    // While an event runs nothing is handled. Once it ends, the switch looks at the previous
    // reading's event, which is the procedure that has just finished.
    if (r.event != 0) return false;
    switch (previous.event) {
      case 32:
        // With the automatic test mode, the attached mobile's IMEI selects a mode through
        // LookupGprsMode. A hit is posted as a class request, which GprsClassStep serves later in
        // the same pass.
        if (GetWord(s_.gprsTestModeAuto) != 0) {
          std::array<char, CDLIB_GPRS_IDENTITY_BYTES> identity{};
          std::array<char, CDLIB_REG_IMEI_BYTES> imei{};
          int gea = 0, v1 = 0, v2 = 0, v3 = 0, count = 0;
          GprsAccessCapability records[9] = {};
          if (MCALL(GPRS_GetAttachInfo, identity.data(), imei.data(), &gea, &v1, &v2, &v3,
                    &count, records) == 0) {
            // Forces a terminator before the IMEI is used as a string.
            imei.back() = '\0';
            const GprsModeResult found = LookupGprsMode(imei.data());
            if (found.tac != nullptr || found.manufacturer != nullptr) {
              PutWord(s_.gprsClassRequestMode, found.mode);
              PutWord(s_.gprsClassRequestAuto, GetWord(s_.gprsTestModeAuto));
              PostRequest(s_.gprsClassRequest);
            }
          }
        }
        // After event 32, the same SMS and mobile info display follows as for events 1 and 14.
        [[fallthrough]];
      case 1:
      case 14:
        UiShowSmsReceived(0);
        UiShowMobileInfo(1, reading_.attached);
        break;
      case 2:
        UiShowMobileInfo(0, 0);
        UiShowSmsReceived(0);
        break;
      case 23:
        UiShowSmsReceived(1);
        break;
      case 22:
      case 24:
      case 26:
      case 27:
        UiShowSmsReceived(0);
        UiShowMobileInfo(5, reading_.attached);
        break;
      default:
        break;
    }
    MCALL(SetTchMode, GetWord(s_.tchMode));
  }
  // 5. A call just set up.
  const bool in_call_or_alerting = r.state >= 4 && r.state <= 7;
  // Fires only on the transition into states 4 to 7 with no event running, not on every reading
  // inside them.
  if (in_call_or_alerting && r.event == 0 && !(previous.state >= 4 && previous.state <= 7)) {
    UiShowSmsReceived(0);
    UiShowMobileInfo(5, reading_.attached);
  }
  // 6.
  if (InCall(r.state)) {
    if (r.event != 0) return false;
    // Moving from one in-call state to another after an event ends the pending TCH change, so a
    // later time-out no longer reverts it.
    if (r.state != previous.state && previous.event != 0) tch_change_pending_ = false;
  }
  // 7.
  if (r.event != 0) return false;
  // The settings window is re-enabled once the previous reading's event has ended and no new one
  // has started.
  if (previous.event != 0) UiEnableManualSettings(1);
  return false;
}

// Reads until a reading equals the one before, at most kMaxReads times. Each change in between
// goes through HandleChange in order.
void Loop::ProtocolStep() {
  pass_start_state_ = reading_.state;
  for (int n = 0; n < kMaxReads && !Stopped(); ++n) {
    const Reading previous = reading_;
    reading_ = Read(previous);
    if (InCall(reading_.state)) {
      // A handoff seen as event 9 in a call lasts until a reading with event 0 follows it. Leaving
      // the call states also ends it.
      if (reading_.event == 9) handoff_ = true;
      if (reading_.event == 0 && previous.event == 9) handoff_ = false;
    } else {
      handoff_ = false;
    }
    if (reading_.SameAs(previous)) return;
    HandleChange(previous);
  }
}

// The TCH mode and EFR flag are read on every pass. The other settings are read only after
// something set reread_.
void Loop::SettingsStep() {
  int v = 0, w = 0;
  if (reread_) {
    MCALL(GetSystemType, &system_type_);
    MCALL(GetBcchArfcn, system_type_, &v);
    PutWord(s_.bcchArfcn, v);
    MCALL(GetTchArfcn, system_type_, &v);
    PutWord(s_.tchArfcn, v);
    MCALL(GetTchTn, system_type_, &v);
    PutWord(s_.tchTimeslot, v);
    MCALL(GetMsPower, system_type_, &v);
    PutWord(s_.msPowerLevel, v);
    MCALL(GetRfgenLevel, &v);
    PutWord(s_.rfGenLevel, v);
    MCALL(GetCurrentBandRfOffset, &w, &v);
    PutWord(s_.currentTxOffset, w);
    PutWord(s_.currentRxOffset, v);
    UiRefreshManualSettings(0);
    reread_ = false;
  }
  MCALL(GetTchMode, &v);
  PutWord(s_.tchMode, v);
  int requested = 0;
  MCALL(GetEnableEFRCodec, &requested, &v);
  PutWord(s_.efrActive, requested);
  // An EFR flip since the last pass makes LayoutStep rebuild the layout.
  if (requested != last_efr_) {
    last_efr_ = requested;
    relayout_ = true;
  }
}

void Loop::LayoutStep() {
  // Reset every pass, so the trace is refreshed with 1 only on the pass that follows a trace
  // change.
  trace_refresh_ = 0;
  if (relayout_ || reading_.state != pass_start_state_) {
    UiSetManualProtocolLayout(reading_.state, GetWord(s_.modulation));
    UiRefreshTrace(2);
    const std::string title = s_.traceTitle.Get();
    UiSetTraceMode(GetWord(s_.traceKind), title.c_str());
    relayout_ = false;
    if (trace_changed_) {
      trace_refresh_ = 1;
      trace_changed_ = false;
    }
  }
}

// The raw results of one TX measurement. A status of 0 means that value was not measured;
// power_status 2 counts as complete.
struct TxResult {
  int result = 0;
  int not_ready = 0, traffic = 0;
  double freq = 0, rms = 0, peak = 0, timing = 0, dbm = 0;
  int profile_pass = 0;
  int freq_status = 0, rms_status = 0, peak_status = 0, timing_status = 0, power_status = 0,
      profile_status = 0;
};

// traffic_rule: the no-bursts flag fails the measurement; judge 0: the
// values are shown unjudged (TCH test mode).
void Loop::MeasureTx(int traffic_rule, bool judge) {
  TxResult t;
  // State 10 uses the GPRS variant. Both variants get the abort handle, so a stop cuts a
  // measurement short.
  const bool gprs = reading_.state == 10;
  if (gprs) {
    t.result = MCALL(GPRS_MeasureAllTx, abort_.get(), &t.not_ready, &t.traffic, &t.freq,
                     &t.rms, &t.peak, &t.timing, &t.dbm, &t.profile_pass, &t.freq_status,
                     &t.rms_status, &t.peak_status, &t.timing_status, &t.power_status,
                     &t.profile_status);
  } else {
    t.result = MCALL(MeasureAllTx, abort_.get(), &t.not_ready, &t.traffic, &t.freq, &t.rms,
                     &t.peak, &t.timing, &t.dbm, &t.profile_pass, &t.freq_status, &t.rms_status,
                     &t.peak_status, &t.timing_status, &t.power_status, &t.profile_status);
  }
  // Stays -1 if the test set was not ready or an idle reading carried traffic. In either case no
  // row is written.
  tx_power_status_ = -1;  // not measured
  if (t.not_ready != 0) return;
  // Only access bursts count on the idle channels.
  const bool idle = traffic_rule < 0;
  if (idle && t.traffic != 0) return;
  const int trace_kind = GetWord(s_.traceKind);
  const bool complete = t.result == 0 && t.power_status == 2;
  if (!judge) {
    // Example: result 0 with power_status 2 gives refresh 1, anything else gives 3. Unjudged,
    // trace kinds 5 and 6 always get 1.
    trace_refresh_ = complete || trace_kind == 5 || trace_kind == 6 ? 1 : 3;
  } else {
    trace_refresh_ = complete ? 1 : 3;
  }
  // Failed means the call returned an error, or bursts were required (traffic_rule > 0) and the
  // mobile sent none.
  const bool failed = t.result != 0 || (traffic_rule > 0 && reading_.no_bursts != 0);
  // Gives 2 (unjudged) when not judging, when the measurement failed, or when the value has status
  // 0. Otherwise gives Verdict(pass); e.g. status 1 with pass 1 gives 0.
  auto verdict_of = [&](int status, int pass) {
    if (!judge) return 2;
    if (failed || status == 0) return 2;
    return Verdict(pass);
  };
  // On failure every status is shown as 0. Otherwise the measured status passes through.
  auto status_of = [&](int status) { return failed ? 0 : status; };

  int pass = 0;
  double upper = 0, lower = 0, limit = 0;
  // 0 in the idle case, otherwise the measured traffic flag. Both the power and the timing limits
  // are looked up with it.
  const int at_tch = idle ? 0 : t.traffic;
  MCALL(EvaluateTxPower, t.dbm, at_tch, &pass, &upper, &lower);
  // Unjudged, a failed power reading keeps the status the call returned.
  SetManualTxPowerState(t.dbm, verdict_of(t.power_status, pass),
                        judge ? status_of(t.power_status) : t.power_status, lower, upper);
  // A failed measurement or an unmeasured profile always shows the failed text, unjudged. Unjudged
  // but measured, it shows passed or failed text without a verdict.
  if (failed || t.profile_status == 0) {
    SetManualProfileState(kStrFailed, 2, status_of(t.profile_status), t.traffic);
  } else if (!judge) {
    SetManualProfileState(t.profile_pass != 0 ? kStrPassed : kStrFailed, 2, t.profile_status,
                          t.traffic);
  } else {
    SetManualProfileState(t.profile_pass != 0 ? kStrPassed : kStrFailed, Verdict(t.profile_pass),
                          t.profile_status, t.traffic);
  }
  MCALL(EvaluateRmsPhase, t.rms, &pass, &limit);
  SetManualRmsPhaseState(t.rms, verdict_of(t.rms_status, pass), status_of(t.rms_status), limit);
  MCALL(EvaluatePeakPhase, t.peak, &pass, &limit);
  SetManualPeakPhaseState(t.peak, verdict_of(t.peak_status, pass), status_of(t.peak_status),
                          limit);
  // Timing is only evaluated when judging, so in the TCH test case its row keeps its old contents.
  if (judge) {
    MCALL(EvaluateTxTiming, t.timing, at_tch, &pass, &upper, &lower);
    SetManualTimingState(t.timing, verdict_of(t.timing_status, pass), status_of(t.timing_status),
                         lower, upper);
  }
  MCALL(EvaluateTxFreq, t.freq, &pass, &limit);
  SetManualFreqErrorState(t.freq, verdict_of(t.freq_status, pass), status_of(t.freq_status),
                          limit);
  // Stored only after every row is written. A non-negative value lets MeasureStep continue with
  // the RX side.
  tx_power_status_ = t.power_status;
}

void Loop::MeasureRx() {
  int rxlev = 0, rxqual = 0, level = 0, ta = 0, valid = 0;
  const bool gprs = reading_.state == 10;
  int result = 0;
  if (gprs) {
    result = MCALL(GPRS_GetAllRxReports, &rxlev, &rxqual, &valid);
  } else {
    result = MCALL(GetAllRxReports, &rxlev, &rxqual, &level, &ta, &valid);
  }
  // A failed report call, or no bursts from the mobile, marks RXLEV and RXQUAL invalid. Their
  // values are still shown.
  if (result != 0 || reading_.no_bursts != 0) valid = 0;
  // Reported power and timing come only from the non-GPRS report, and only while the mobile sends
  // bursts. Otherwise both rows are cleared.
  if (gprs || reading_.no_bursts != 0) {
    SetManualReportedPowerState(0, 0, 0.0);
    SetManualReportedTimingState(0, 0);
  } else {
    double dbm = 0;
    MCALL(PowerToDbm, level, &dbm);
    SetManualReportedPowerState(1, level, dbm);
    SetManualReportedTimingState(1, ta);
  }
  UiRefreshManualTx();
  int pass = 0, low = 0, high = 0, qlimit = 0;
  MCALL(EvaluateRxLev, rxlev, &pass, &low, &high);
  SetManualRxLevState(rxlev, Verdict(pass), valid, low, high);
  MCALL(EvaluateRxQual, rxqual, &pass, &qlimit);
  SetManualRxQualState(rxqual, Verdict(pass), valid, qlimit);
  double limit = 0;
  // State 5 fills two BER rows, state 6 three rows and GPRS two rows. Any other state leaves the
  // rows as they were.
  if (reading_.state == 5) {
    double b1 = 0, b2 = 0;
    int p1 = 0, p2 = 0, s1 = 0, s2 = 0;
    const int r = MCALL(MeasureAllBer, abort_.get(), &b1, &b2, &p1, &p2, &s1, &s2);
    // A failed measurement zeroes the statuses, but the values and verdicts are still written.
    if (r != 0) s1 = s2 = 0;
    MCALL(EvaluateRxber1, b1, &pass, &limit);
    SetManualRxRow1State(b1, p1, Verdict(pass), s1, limit);
    MCALL(EvaluateRxber2, b2, &pass, &limit);
    SetManualRxRow2State(b2, p2, Verdict(pass), s2, limit);
  } else if (reading_.state == 6) {
    double r1 = 0, r2 = 0, fer = 0;
    int p1 = 0, p2 = 0, p3 = 0, s1 = 0, s2 = 0, s3 = 0;
    const int r =
        MCALL(MeasureAllRber, abort_.get(), &r1, &r2, &fer, &p1, &p2, &p3, &s1, &s2, &s3);
    if (r != 0) s1 = s2 = s3 = 0;
    MCALL(EvaluateRxrber1b, r1, &pass, &limit);
    SetManualRxRow1State(r1, p1, Verdict(pass), s1, limit);
    MCALL(EvaluateRxrber2, r2, &pass, &limit);
    SetManualRxRow2State(r2, p2, Verdict(pass), s2, limit);
    MCALL(EvaluateRxfer, fer, &pass, &limit);
    SetManualRxRow3State(fer, p3, Verdict(pass), s3, limit);
  } else if (gprs) {
    double ber = 0, bler = 0;
    int p1 = 0, p2 = 0, s1 = 0, s2 = 0;
    if (MCALL(GPRS_MeasureRxber, abort_.get(), &ber, &p1, &s1) != 0) s1 = 0;
    MCALL(GPRS_EvaluateRxber, ber, &pass, &limit);
    SetManualRxRow1State(ber, p1, Verdict(pass), s1, limit);
    if (MCALL(GPRS_MeasureRxbler, abort_.get(), &bler, &p2, &s2) != 0) s2 = 0;
    MCALL(GPRS_EvaluateRxbler, bler, &pass, &limit);
    SetManualRxRow2State(bler, p2, Verdict(pass), s2, limit);
  }
  UiRefreshManualRx();
}

void Loop::MeasureStep() {
  // A measureOnce request measures this pass even while measureHold is set. Without one, a hold
  // skips measuring entirely.
  if (TakeRequest(s_.measureOnce)) {
    // this pass measures whatever the hold says
  } else if (GetWord(s_.measureHold) != 0) {
    return;
  }
  const int state = reading_.state;
  // States 4 to 8 and 10 measure TX and then RX. State 9 measures TX unjudged. Every other state
  // measures idle-channel TX and clears the reported power and timing rows.
  if ((state >= 4 && state <= 8) || state == 10) {
    MeasureTx(1, true);
    if (tx_power_status_ < 0) return;
    MeasureRx();
  } else if (state == 9) {
    MeasureTx(0, false);
    if (tx_power_status_ < 0) return;
    SetManualReportedPowerState(0, 0, 0.0);
    SetManualReportedTimingState(0, 0);
    UiRefreshManualTx();
  } else {
    MeasureTx(-1, true);
    if (tx_power_status_ < 0) return;
    SetManualReportedPowerState(0, 0, 0.0);
    SetManualReportedTimingState(0, 0);
    UiRefreshManualTx();
  }
}

void Loop::GprsClassStep() {
  // Serves a class request posted by the UI or by HandleChange. The requested mode word is reset
  // to -1 once copied.
  if (!TakeRequest(s_.gprsClassRequest)) return;
  PutWord(s_.gprsTestMode, GetWord(s_.gprsClassRequestMode));
  PutWord(s_.gprsTestModeAuto, GetWord(s_.gprsClassRequestAuto));
  PutWord(s_.gprsClassRequestMode, -1);
  // In automatic mode, CurrentGprsTestMode becomes 2. If the mobile is attached and not in state
  // 10, the IMEI lookup then picks the mode sent to the test set.
  if (GetWord(s_.gprsTestModeAuto) != 0) {
    cfg::CurrentGprsTestMode = 2;
    if (reading_.attached != 0 && reading_.state != 10) {
      std::array<char, CDLIB_GPRS_IDENTITY_BYTES> identity{};
      std::array<char, CDLIB_REG_IMEI_BYTES> imei{};
      int gea = 0, v1 = 0, v2 = 0, v3 = 0, count = 0;
      GprsAccessCapability records[9] = {};
      MCALL(GPRS_GetAttachInfo, identity.data(), imei.data(), &gea, &v1, &v2, &v3, &count,
            records);
      imei.back() = '\0';
      const GprsModeResult found = LookupGprsMode(imei.data());
      if (found.tac != nullptr || found.manufacturer != nullptr) {
        PutWord(s_.gprsTestMode, found.mode);
        MCALL(GPRS_SetTestMode, found.mode);
      }
    }
  } else {
    // In manual mode the chosen mode is both remembered and sent.
    cfg::CurrentGprsTestMode = GetWord(s_.gprsTestMode);
    MCALL(GPRS_SetTestMode, GetWord(s_.gprsTestMode));
  }
  UiSetGprsClassMode(GetWord(s_.gprsTestModeAuto), GetWord(s_.gprsTestMode));
}

void Loop::TraceStep() {
  int request = -1;
  // While a trace shows, traceWindowClosed is cleared, then the trace is refreshed. Only a window
  // closed during this refresh switches the trace to kind 0 and releases the hold.
  if (GetWord(s_.traceKind) != 0) {
    PutWord(s_.traceWindowClosed, 0);
    UiRefreshTrace(trace_refresh_);
    if (TakeRequest(s_.traceWindowClosed)) {
      PutWord(s_.measureHold, 0);
      request = 0;
    }
  }
  // Otherwise the UI's traceRequest applies; -1 means no change.
  if (request < 0) request = GetWord(s_.traceRequest);
  if (request >= 0) {
    PutWord(s_.traceKind, request);
    PutWord(s_.lastTraceKind, request);
    ApplyFftModeForTrace(request);
    relayout_ = true;
    trace_changed_ = true;
    if (request == 0) PutWord(s_.measureHold, 0);
  } else if (GetWord(s_.traceAverageChanged) != 0) {
    ApplyFftModeForTrace(GetWord(s_.traceKind));
  }
  // Both one-shot words are cleared every pass, whether or not they were used.
  PutWord(s_.traceAverageChanged, 0);
  PutWord(s_.traceRequest, -1);
}

// A handoff to a new channel; the loop waits for it only when the test set
// took the command.
void Loop::Action(int action, int mode) {
  UiShowManualAction(action);
  const int r = MCALL(SetProtocolMode, mode);
  // Only modes 2 and 14 are handoffs. handoff_ is set only when SetProtocolMode returns 0.
  if ((mode == 2 || mode == 14) && r == 0) handoff_ = true;
}

// A TCH mode asked for during a handoff waits alone for its end; re-posting
// the whole apply would repeat every refused item each pass.
void Loop::ApplyTchModeRequest() {
  const int mode = GetWord(s_.tchModeRequest);
  // A request that meets a running handoff is marked held. Its word stays set, and ApplyStep
  // retries it on the first pass after the handoff ends.
  tch_mode_held_ = mode != -1 && handoff_;
  if (mode == -1 || handoff_) return;
  // Outside a call the mode is set directly, with no action and no pending change to revert.
  if (!InCall(reading_.state)) {
    PutWord(s_.tchMode, mode);
    MCALL(SetTchMode, mode);
    ShowState();
    relayout_ = true;
    return;
  }
  PutWord(s_.tchModeRequest, -1);
  // The old mode is captured only for the first change of a pending series. A time-out therefore
  // reverts to the mode before that first change.
  if (!tch_change_pending_) {
    MCALL(GetTchMode, &previous_tch_mode_);
    tch_change_pending_ = !(IsSpeechMode(previous_tch_mode_) && IsSpeechMode(mode));
  }
  // Modes 0 to 4 issue action and protocol mode mode+6; e.g. mode 3 gives Action(9, 9).
  if (mode >= 0 && mode <= 4) Action(mode + 6, mode + 6);
  PutWord(s_.tchMode, mode);
  ShowState();
  relayout_ = true;
}

void Loop::ApplyStep() {
  // Without an apply request, the pass only retries a held TCH mode, and only after the handoff
  // has ended.
  if (!TakeRequest(s_.applyRequest)) {
    if (tch_mode_held_ && !handoff_) {
      ApplyTchModeRequest();
      UiRefreshManualSettings(1);
    }
    return;
  }
  PutWord(s_.measureHold, 0);
  // Each numbered item below is tried independently, so one failure does not stop the others. Any
  // failure clears storeRequest, so StoredSettingsStep does not open the store dialog after a
  // failed apply. A text id of 0 shows nothing.
  auto failed = [&](int text_id, int error) {
    if (text_id != 0) ShowTestSetError(text_id, error);
    PutWord(s_.storeRequest, 0);
  };
  int value = 0;
  // 1.
  if (!s_.bcchText.Empty()) {
    const std::string text = s_.bcchText.Get();
    // On a parse or call failure the pending text is kept. It stays in its field and is tried
    // again on the next apply.
    if (!ParseBcchArfcnForSystem(text.c_str(), system_type_, &value, true)) {
      failed(0, 0);
    } else {
      reread_ = true;
      const int r = MCALL(SetBcchArfcn, value);
      if (r == 0) {
        PutWord(s_.bcchArfcn, value);
        s_.bcchText.Clear();
      } else {
        failed(kStrBcchError, r);
      }
    }
  }
  // 2.
  if (!s_.tchText.Empty() || !s_.timeslotText.Empty()) {
    int channel = 0, slot = 0;
    MCALL(GetTchArfcn, system_type_, &channel);
    MCALL(GetTchTn, system_type_, &slot);
    const std::string tch = s_.tchText.Get(), ts = s_.timeslotText.Get();
    bool ok = true;
    if (!tch.empty()) {
      const char* rest = nullptr;
      ok = ParseTchArfcnForSystem(tch.c_str(), &rest, system_type_, &channel, true);
    }
    if (ok && !ts.empty()) ok = ParseTimeslot(ts.c_str(), &slot);
    if (!ok) {
      failed(0, 0);
    } else {
      reread_ = true;
      const int r = MCALL(SetTchArfcn, channel, slot);
      if (r == 0) {
        PutWord(s_.tchArfcn, channel);
        PutWord(s_.tchTimeslot, slot);
        s_.tchText.Clear();
        s_.timeslotText.Clear();
        const int offset = GetWord(s_.tchFreqOffset);
        // A nonzero frequency offset kept by the loop is sent again after the channel change.
        if (offset != 0) MCALL(AddTchFreqOffset, offset);
        // In a call the new channel is reached by a handoff, and in state 10 by Action(13, 14). In
        // any other state only the setting changes.
        if (InCall(reading_.state)) {
          Action(2, 2);
        } else if (reading_.state == 10) {
          Action(13, 14);
        }
      } else {
        failed(kStrTchError, r);
      }
    }
  }
  // 3. A refused offset shows nothing.
  if (!s_.freqOffsetText.Empty()) {
    const std::string text = s_.freqOffsetText.Get();
    // atoi turns text that is not a number into 0, which is then sent as offset 0.
    value = std::atoi(text.c_str());
    if (MCALL(AddTchFreqOffset, value) == 0) {
      PutWord(s_.tchFreqOffset, value);
      s_.freqOffsetText.Clear();
    } else {
      failed(0, 0);
    }
  }
  // 4. The level the library resolved is kept, so that a stored
  // configuration never holds a relative code.
  if (!s_.powerLevelText.Empty()) {
    const std::string text = s_.powerLevelText.Get();
    if (!ParseMsPowerForSystem(text.c_str(), system_type_, &value)) {
      failed(0, 0);
    } else if (const int r = MCALL(SetMsPower, value); r == 0) {
      // The level is read back after the set, so the word holds the resolved number. For example,
      // "Highest" parses to kMsPowerHighest, and the getter replaces that code with the actual
      // level.
      int level = value;
      MCALL(GetMsPower, system_type_, &level);
      PutWord(s_.msPowerLevel, level);
      s_.powerLevelText.Clear();
    } else {
      failed(kStrPowerError, r);
    }
  }
  // 5.
  if (!s_.timingAdvanceText.Empty()) {
    const std::string text = s_.timingAdvanceText.Get();
    if (!ParseMsTiming(text.c_str(), &value)) {
      failed(0, 0);
    } else if (const int r = MCALL(SetMsTiming, value); r == 0) {
      PutWord(s_.timingAdvance, value);
      s_.timingAdvanceText.Clear();
    } else {
      failed(kStrTimingError, r);
    }
  }
  // 6.
  if (!s_.genLevelText.Empty()) {
    const std::string text = s_.genLevelText.Get();
    if (!ParseRfLevel(text.c_str(), &value)) {
      failed(0, 0);
    } else if (const int r = MCALL(SetRfgenLevel, value); r == 0) {
      PutWord(s_.rfGenLevel, value);
      s_.genLevelText.Clear();
    } else {
      failed(kStrGenLevelError, r);
    }
  }
  // 7, 8. The band offsets, an empty text standing for the current offset.
  bool band_set = false;
  // An empty field is filled with the current offset as tenths text, so both values are parsed and
  // set together. Example: current rx -15 gives "-1.5".
  auto band = [&](PendingText& tx_text, PendingText& rx_text, auto get, auto set, const char* get_name,
                  const char* set_name, std::atomic<int>& tx_word, std::atomic<int>& rx_word) {
    if (tx_text.Empty() && rx_text.Empty()) return;
    int cur_tx = 0, cur_rx = 0;
    // Call is used with explicit names because MCALL would stringise the lambda parameters, and
    // the observer would not see the real function names.
    Call(get_name, get, &cur_tx, &cur_rx);
    std::string rx = rx_text.Get(), tx = tx_text.Get();
    if (rx.empty()) rx = TenthsText(cur_rx);
    if (tx.empty()) tx = TenthsText(cur_tx);
    int rx_value = 0, tx_value = 0;
    if (!ParseRfOffset(rx.c_str(), &rx_value) || !ParseRfOffset(tx.c_str(), &tx_value)) {
      failed(0, 0);
      return;
    }
    const int r = Call(set_name, set, tx_value, rx_value);
    if (r != 0) {
      failed(kStrCableError, r);
      return;
    }
    PutWord(tx_word, tx_value);
    PutWord(rx_word, rx_value);
    tx_text.Clear();
    rx_text.Clear();
    band_set = true;
  };
  band(s_.loBandTxText, s_.loBandRxText, GetLoBandRfOffset, SetLoBandRfOffset,
       "GetLoBandRfOffset", "SetLoBandRfOffset", s_.loBandTxOffset, s_.loBandRxOffset);
  band(s_.hiBandTxText, s_.hiBandRxText, GetHiBandRfOffset, SetHiBandRfOffset,
       "GetHiBandRfOffset", "SetHiBandRfOffset", s_.hiBandTxOffset, s_.hiBandRxOffset);
  // 9.
  if (const int cs = TakeWord(s_.codingSchemeRequest); cs != -1) {
    PutWord(s_.codingScheme, cs);
    MCALL(GPRS_SetCcs, cs);
    UiRefreshCodingScheme();
    relayout_ = true;
  }
  // 10.
  ApplyTchModeRequest();
  // 11.
  if (const int m = TakeWord(s_.modulationRequest); m != -1) {
    PutWord(s_.modulation, m);
    MCALL(SetModulation, m);
    relayout_ = true;
  }
  // 12.
  if (band_set) {
    int tx = 0, rx = 0;
    MCALL(GetCurrentBandRfOffset, &tx, &rx);
    PutWord(s_.currentTxOffset, tx);
    PutWord(s_.currentRxOffset, rx);
  }
  UiRefreshManualSettings(1);
}

void Loop::StoredSettingsStep() {
  // Choosing a configuration applies it, which may post an apply request for the next pass.
  if (const int config = TakeWord(s_.configRequest); config != -1) {
    PutWord(s_.storedConfig, config);
    ApplyTchConfig(TchStore().GetTchConfig(config));
    reread_ = true;
    UiEnableManualControls();
  }
  // Choosing a group resets the configuration to 0 and drops any configuration request still
  // waiting.
  if (const int group = TakeWord(s_.groupRequest); group != -1) {
    PutWord(s_.storedGroup, group);
    TchStore().SelectTchGroup(group);
    PutWord(s_.storedConfig, 0);
    PutWord(s_.configRequest, -1);
    UiRefreshStoredSettingsLists(0);
    UiEnableManualControls();
  }
  // Store waits while an apply is still pending, so the dialog follows the applied values. A
  // failed apply cancels the store entirely.
  if (GetWord(s_.storeRequest) != 0 && GetWord(s_.applyRequest) == 0) {
    PutWord(s_.storeRequest, 0);
    UiTchSettingsDialog(system_type_);
    UiRefreshStoredSettingsLists(1);
    UiEnableManualControls();
  }
}

// The prompt opens with the current channel and slot. Any answer other than 1 cancels it with no
// change. A refused channel shows the error and issues no action.
bool Loop::TakeHandoffPrompt(int action, int mode) {
  int channel = GetWord(s_.tchArfcn), slot = GetWord(s_.tchTimeslot);
  if (UiHandoffPrompt(&channel, &slot) != 1) return false;
  reread_ = true;
  const int r = MCALL(SetTchArfcn, channel, slot);
  if (r != 0) {
    ShowTestSetError(kStrTchError, r);
    return false;
  }
  PutWord(s_.tchArfcn, channel);
  PutWord(s_.tchTimeslot, slot);
  s_.tchText.Clear();
  s_.timeslotText.Clear();
  if (const int offset = GetWord(s_.tchFreqOffset); offset != 0) MCALL(AddTchFreqOffset, offset);
  Action(action, mode);
  return true;
}

// Only one button request is served per pass, in the order of this chain. Requests further down
// stay posted for later passes. Each served button releases measureHold.
void Loop::ModeButtonStep() {
  const int state = reading_.state;
  const bool gprs_layout = GetWord(s_.gprsModeOn) != 0;
  // Registration uses protocol mode 11 when a GPRS network is enabled, and 0 otherwise.
  const int registration_mode = gprs_network_ != 0 ? 11 : 0;
  if (TakeRequest(s_.bcchHandoffRequest)) {
    PutWord(s_.measureHold, 0);
    if (gprs_layout) {
      Action(5, 5);
      // Outside state 10, leave_gprs_ makes the next changed reading drop the GPRS layout even
      // when that reading is in state 3.
      if (state != 10) leave_gprs_ = true;
      relayout_ = true;
    } else if (InCall(state)) {
      TakeHandoffPrompt(2, 2);
    } else if (state == 9) {
      Action(5, 5);
      MCALL(SetModulation, 1);
      PutWord(s_.modulation, 1);
      if (GetWord(s_.tchFreqOffset) != 0) {
        PutWord(s_.tchFreqOffset, 0);
        s_.freqOffsetText.Clear();
        MCALL(AddTchFreqOffset, 0);
        UiRefreshManualSettings(0);
      }
    } else {
      Action(5, 5);
    }
  } else if (TakeRequest(s_.registerClearRequest)) {
    PutWord(s_.measureHold, 0);
    if (gprs_layout) {
      if (state == 10) {
        TakeHandoffPrompt(13, 14);
      } else {
        Action(0, 11);
      }
    } else if (InCall(state) || state == 7) {
      Action(3, 3);
    } else if (state != 9) {
      Action(0, registration_mode);
    }
  } else if (TakeRequest(s_.pageEfrPacketRequest)) {
    PutWord(s_.measureHold, 0);
    if (gprs_layout) {
      if (state == 10) {
        Action(5, 5);
      } else {
        Action(12, 13);
      }
    } else if (state == 3) {
      Action(1, 1);
    } else if (state == 4 && GetWord(s_.tchMode) == 0) {
      // Flips the requested EFR flag to the opposite of the active one. SettingsStep then sees the
      // change and relays out.
      int requested = 0, active = 0;
      MCALL(GetEnableEFRCodec, &requested, &active);
      MCALL(SetEnableEFRCodec, active != 0 ? 0 : 1);
    }
  } else if (TakeRequest(s_.smsRequest)) {
    PutWord(s_.measureHold, 0);
    // A mobile-terminated SMS is only started in state 3, and only when TesterType is 0.
    if (state == 3 && cfg::TesterType == 0) {
      UiShowManualAction(-1);
      MCALL(StartMtSms, cfg::CurrentSmsText.c_str());
    }
  } else if (TakeRequest(s_.tchTestRequest)) {
    PutWord(s_.measureHold, 0);
    if (state == 3) Action(4, 4);
  } else if (TakeRequest(s_.gprsRequest)) {
    PutWord(s_.gprsModeOn, 1);
    UiSetManualGprsMode(1);
    relayout_ = true;
  }
}

void Loop::ExtAppStep() {
  // The settings window is refreshed even when no command is set; an empty command runs nothing.
  if (!TakeRequest(s_.runExtAppRequest)) return;
  UiRefreshManualSettings(1);
  const std::string line = s_.extAppCommand.Get();
  if (line.empty()) return;
  RunExternalApplication(line, GetWord(s_.extAppWait) != 0, stop_);
}

// Closes the trace and clears the mobile info. Puts back the EFR flag read at start, turns FFT
// off, sets modulation 1 if it is 0, and zeroes a nonzero frequency offset.
void Loop::End() {
  UiCloseTrace();
  UiShowMobileInfo(0, 0);
  UiShowSmsReceived(0);
  MCALL(SetEnableEFRCodec, efr_at_start_);
  MCALL(SetFFTMode, 0);
  int on = 1;
  MCALL(GetModulation, &on);
  if (on == 0) MCALL(SetModulation, 1);
  if (GetWord(s_.tchFreqOffset) != 0) {
    PutWord(s_.tchFreqOffset, 0);
    MCALL(AddTchFreqOffset, 0);
  }
}

// The stop event is checked after the layout and before measuring, and End always runs. Requests
// are served after measuring, so a class request posted by HandleChange is handled in the same
// pass.
void Loop::Run() {
  Start();
  for (;;) {
    ProtocolStep();
    SettingsStep();
    LayoutStep();
    if (Stopped()) break;
    MeasureStep();
    GprsClassStep();
    TraceStep();
    if (TakeRequest(s_.showSettingsRequest)) UiShowManualSettings();
    ApplyStep();
    StoredSettingsStep();
    ModeButtonStep();
    ExtAppStep();
  }
  End();
}

}  // namespace

// Passing nullptr removes the observer, and calls go straight to the library again.
void SetManualCallObserver(ManualCallObserver* observer) {
  TestSeams().manual_call_observer = observer;
}

void ManualModeLoop(kplatform::Event& stop) {
  Loop loop(stop);
  loop.Run();
}

// Trace kinds 5 and 6 use FFT mode 8 when averaging and 1 otherwise. Every other kind sets 0.
void ApplyFftModeForTrace(int trace_kind) {
  int mode = 0;
  if (trace_kind == 5 || trace_kind == 6) mode = GetWord(ManualState().traceAverage) != 0 ? 8 : 1;
  MCALL(SetFFTMode, mode);
}

// Restores the group and configuration selection for the system type, writes it back, refreshes
// the lists and applies that configuration.
void RecallTchConfig(int system_type) {
  ManualModeState& s = ManualState();
  int group = GetWord(s.storedGroup), config = GetWord(s.storedConfig);
  TchStore().RestoreTchSelection(system_type, &group, &config);
  PutWord(s.storedGroup, group);
  PutWord(s.storedConfig, config);
  UiRefreshStoredSettingsLists(1);
  ApplyTchConfig(TchStore().GetTchConfig(config));
}

void ApplyTchConfig(const TchTestConfig* config) {
  // A null configuration changes nothing. Otherwise all pending texts, requests and include flags
  // are cleared before the stored values are compared.
  if (config == nullptr) return;
  ManualModeState& s = ManualState();
  for (PendingText* text : {&s.tchText, &s.timeslotText, &s.freqOffsetText, &s.powerLevelText,
                            &s.genLevelText, &s.loBandTxText, &s.loBandRxText, &s.hiBandTxText,
                            &s.hiBandRxText}) {
    text->Clear();
  }
  PutWord(s.modulationRequest, -1);
  PutWord(s.traceRequest, -1);
  PutWord(s.extAppAutoRun, 0);
  PutWord(s.extAppWait, 1);
  s.extAppCommand.Clear();
  PutWord(s.includeGeneral, 0);
  PutWord(s.includeCable, 0);
  PutWord(s.includeExtApp, 0);
  const TchTestConfigRecord& r = config->record;
  bool apply = false;
  // Only a value differing from the current word becomes pending text. Example: stored generator
  // level -35 against current -30 gives "-3.5".
  auto pend = [&](PendingText& text, int stored, int current, const std::string& shown) {
    if (stored == current) return;
    text.Set(shown);
    apply = true;
  };
  if (r.includeGeneral != 0) {
    PutWord(s.includeGeneral, 1);
    pend(s.tchText, r.tchArfcn, GetWord(s.tchArfcn), std::to_string(r.tchArfcn));
    pend(s.timeslotText, r.tchTimeslot, GetWord(s.tchTimeslot), std::to_string(r.tchTimeslot));
    pend(s.freqOffsetText, r.tchFreqOffset, GetWord(s.tchFreqOffset),
         std::to_string(r.tchFreqOffset));
    pend(s.powerLevelText, r.msPowerLevel, GetWord(s.msPowerLevel), PowerText(r.msPowerLevel));
    pend(s.genLevelText, r.rfGenLevel, GetWord(s.rfGenLevel), TenthsText(r.rfGenLevel));
    if (r.modulation != GetWord(s.modulation)) {
      PutWord(s.modulationRequest, r.modulation);
      apply = true;
    }
    // A trace change does not count toward the apply request. TraceStep takes traceRequest
    // directly on its next pass.
    if (r.traceKind != -1 && r.traceKind != GetWord(s.traceKind)) {
      // The title goes with the kind, or the trace window keeps the old one.
      const int kind = cfg::TesterType != 0 ? 0 : r.traceKind;
      s.traceTitle.Set(TraceKindName(kind));
      PutWord(s.traceRequest, kind);
    }
  }
  if (r.includeCable != 0) {
    PutWord(s.includeCable, 1);
    pend(s.loBandTxText, r.loBandTxOffset, GetWord(s.loBandTxOffset), TenthsText(r.loBandTxOffset));
    pend(s.loBandRxText, r.loBandRxOffset, GetWord(s.loBandRxOffset), TenthsText(r.loBandRxOffset));
    pend(s.hiBandTxText, r.hiBandTxOffset, GetWord(s.hiBandTxOffset), TenthsText(r.hiBandTxOffset));
    pend(s.hiBandRxText, r.hiBandRxOffset, GetWord(s.hiBandRxOffset), TenthsText(r.hiBandRxOffset));
  }
  if (r.includeExtApp != 0) {
    PutWord(s.includeExtApp, 1);
    PutWord(s.extAppAutoRun, r.extAppAutoRun);
    PutWord(s.extAppWait, r.extAppWait);
    // A stored line too long for the field is refused whole, never cut.
    if (s.extAppCommand.Set(config->block) && r.extAppAutoRun != 0 && !config->block.empty()) {
      PostRequest(s.runExtAppRequest);
    }
  }
  if (apply) PostRequest(s.applyRequest);
}

// ManualModeLoop is reached through RunHooks once this is installed.
void InstallManualModeLoop() { RunHooks().manual_mode_loop = ManualModeLoop; }

}  // namespace kestrova
