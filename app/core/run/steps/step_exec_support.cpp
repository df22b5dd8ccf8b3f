// Shared parts of the step executors (step_exec.h).
#include <charconv>
#include <memory>
#include <optional>

#include "core/bridge/core_strings.h"
#include "core/run/current_script.h"
#include "core/unit/current_unit.h"
#include "core/results/helpers.h"
#include "core/bridge/message_box.h"
#include "core/run/steps/result_recorders.h"
#include "core/results/results_store.h"
#include "core/config/run_services.h"
#include "core/run/script_engine.h"
#include "core/config/settings.h"
#include "core/run/step_failure.h"
#include "core/bridge/ui_bridge.h"
#include "core/bridge/ui_requests.h"
#include "kplatform/kplatform.h"
#include "kplatform/paths.h"
#include "kplatform/sync.h"
#include "step_exec.h"

namespace kestrova::exec {
namespace {

// Text ids passed to ShowMessage and Report; LookupCableGain picks one of the two cable-error ids
// by the band the offsets were meant for.
inline constexpr int kStrNoPriorRegistration = 30040;
inline constexpr int kStrAutoLoBandCableError = 28572;
inline constexpr int kStrAutoHiBandCableError = 28573;

// Inclusive range test: 512 and 885 count as high, 511 and 886 do not. QueryPhoneBand uses it to
// split the system types 3 and 4 into a low and a high band index.
bool InHighBand(int arfcn) { return arfcn >= 512 && arfcn <= 885; }

}  // namespace

// The handle is made only when the run has a stop event. Otherwise handle_ stays null, and the
// destructor then has nothing to close.
StopHandle::StopHandle() {
  if (TheRun().stop_event != nullptr) {
    // The engine's event outlives every step; the handle only lends it.
    handle_ = kplatform::HandleForEvent(
        std::shared_ptr<kplatform::Event>(TheRun().stop_event, [](kplatform::Event*) {}));
  }
}

// This closes only the handle the constructor opened. A StopHandle should therefore live exactly
// as long as the blocking library call that is given get().
StopHandle::~StopHandle() {
  if (handle_ != nullptr) KpCloseHandle(handle_);
}

// The KS_CALL result is ignored, so the answer is 0 when the library leaves the value unwritten.
int ProtocolTimeout() {
  int seconds = 0;
  KS_CALL(GetProtocolTimeOut, &seconds);
  return seconds;
}

// This always writes exactly `decimals` digits after the point. For example, Fixed(2.5, 2) gives
// "2.50". std::to_chars does not depend on the locale, so the point is always '.'.
std::string Fixed(double value, int decimals) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  return std::string(buf, r.ptr);
}

std::string Bracket(const std::string& inside) { return "[" + inside + "]"; }

// This works like printf's width. Zero padding goes between the sign and the digits, and space
// padding goes before the sign. For example, Int(-42, 5, true) gives "-0042" and Int(-42, 5,
// false) gives "  -42".
std::string Int(long long value, int width, bool zero_pad) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, value < 0 ? -value : value);
  std::string digits(buf, r.ptr);
  const size_t sign = value < 0 ? 1 : 0;
  // The sign takes one place of the width, so -42 at width 5 gets only two zeros.
  if (zero_pad && digits.size() + sign < static_cast<size_t>(width)) {
    digits.insert(0, static_cast<size_t>(width) - digits.size() - sign, '0');
  }
  if (value < 0) digits.insert(0, 1, '-');
  if (!zero_pad && digits.size() < static_cast<size_t>(width)) {
    digits.insert(0, static_cast<size_t>(width) - digits.size(), ' ');
  }
  return digits;
}

// The result is lower-case base 16 with no prefix or padding. For example, Hex(255) gives "ff".
std::string Hex(unsigned value) {
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, value, 16);
  return std::string(buf, r.ptr);
}

// Empty strings reach ReportStepError as null rather than as "". Whatever it decides goes back
// through its return value and `out`.
int Report(int text_id, const std::string& detail, int error, const std::string& text2, int kind,
           StepResult* out) {
  return ReportStepError(text_id, detail.empty() ? nullptr : detail.c_str(), error,
                         text2.empty() ? nullptr : text2.c_str(), kind, out);
}

// Without a beep hook this does nothing.
void Beep() {
  if (const auto& beep = RunHooks().beep) beep();
}

// The state is accepted once two reads in a row return the same value. For example, the reads 5,
// 7, 7 return 7 after the third read. `registered` is optional and gets the reg value of the last
// read taken.
int StableProtocolState(int* registered) {
  int last = -1;
  int last_registered = 0;
  // Two reads in a row that agree; a state that never settles is taken
  // after a bounded number of reads rather than spinning for ever.
  for (int reads = 0; reads < 100; ++reads) {
    int state = 0, event = 0, detail = 0, no_bursts = 0, reg = 0;
    KS_CALL(GetProtocolState, &state, &event, &detail, &no_bursts, &reg);
    // `reads > 0` keeps the first read from being compared with the -1 start value.
    if (reads > 0 && state == last) {
      last_registered = reg;
      break;
    }
    last = state;
    last_registered = reg;
  }
  if (registered != nullptr) *registered = last_registered;
  return last;
}

// Auto cable gain repeats the lookup with the text that EnableAutoCableGain stored. When it is
// off, the step just goes on.
StepResult CableGainOrGoOn() {
  return TheRun().auto_cable_gain ? LookupCableGain(TheRun().auto_cable_gain_text) : kStepGoOn;
}

// Of all the registration fields, only the IMEI and revision are used. The unit is set through the
// UI when a window is attached, and directly otherwise. A result of 0 from either path stops the
// run but keeps it open.
StepResult MakeUnitCurrent() {
  char imsi[CDLIB_REG_IMSI_BYTES + 1] = {};
  char imei[CDLIB_REG_IMEI_BYTES + 1] = {};
  int power = 0, low = 0, high = 0, revision = 0, a5 = 0, bands = 0, auth_ok = 0, sms = 0;
  unsigned response = 0;
  KS_CALL(GetRegistrationInfo, imsi, imei, &power, &low, &high, &revision, &a5, &bands, &auth_ok,
          &response, &sms);
  // No identity reported: an empty text would clear the unit and its runs.
  if (imei[0] == '\0') return kStepGoOn;
  const int kept = UiWindowAttached() ? UiSetCurrentMobile(imei, revision, 1)
                                      : TheCurrentUnit().SetCurrentMobile(imei, revision, 1);
  return kept == 0 ? kStepStopKeepOpen : kStepGoOn;
}

// Returns 0 after a message when no registration has been recorded yet. On 1, every field of `key`
// is set from the last registration, the current unit and the channel now in use.
int QueryPhoneBand(PhoneBandInfo* key) {
  const ResultRecord* reg = TestRuns().LastRegistrationResult();
  if (reg == nullptr) {
    ShowMessage(kStrNoPriorRegistration, kStrKestrova, kMbIconExclamation, 0);
    return 0;
  }
  const RegistrationFields fields = reg->registration;
  if (UiWindowAttached()) {
    char digits[kUiImeiBufferBytes] = {};
    UiGetCurrentImei(digits);
    key->imei = digits;
  } else {
    key->imei = TheCurrentUnit().CurrentImeiDigits();
  }
  key->manufacturer = TheCurrentUnit().manufacturer();

  // On the control channel the BCCH channel is read; in any other settled state the TCH channel is
  // read.
  const int state = StableProtocolState();
  int s = 0;
  KS_CALL(GetSystemType, &s);
  int arfcn = 0;
  if (state == PS_CONTROL_CHANNEL) {
    KS_CALL(GetBcchArfcn, s, &arfcn);
  } else {
    KS_CALL(GetTchArfcn, s, &arfcn);
  }
  key->arfcn = arfcn;

  // Other system types pass through as the band index. With system type 3 or 4, channel 600 gives
  // 1 or 2 and channel 60 gives 0. With type 6, channel 600 gives 2 and channel 200 gives 5.
  int band = s;
  if (s == 3 || s == 4) band = InHighBand(arfcn) ? (s == 3 ? 1 : 2) : 0;
  if (s == 6) band = arfcn > 511 ? 2 : 5;
  key->band_index = band;

  int mask = fields.band_mask;
  // When the registration reported no band bits, the mask is built from the band: 0 gives 1, 1
  // gives 4, 2 gives 8, 5 gives 16, and any other band gives 0.
  if (mask == 0) mask = band == 0 ? 1 : band == 1 ? 4 : band == 2 ? 8 : band == 5 ? 16 : 0;
  key->band_bits = mask;
  // Bands 1 and 2 have their own class fields. Every other band index uses the low-band class.
  key->power_class = band == 1   ? fields.class_1800
                     : band == 2 ? fields.class_1900
                                 : fields.low_band_class;
  key->revision = fields.revision;
  return 1;
}

// Aborts when there is no prior registration or no table entry resolves. Band indexes 0 and 5 set
// the low-band offsets, and all others set the high-band ones.
StepResult LookupCableGain(const std::string& text) {
  PhoneBandInfo key;
  if (!QueryPhoneBand(&key)) return kStepAbort;
  int input = 0, output = 0;
  // The test set's input takes what the handset transmits.
  if (!ResolveCableOffsetTable(key, text, &input, &output)) return kStepAbort;
  const bool low = key.band_index == 0 || key.band_index == 5;
  const int err = low ? KS_CALL(SetLoBandRfOffset, input, output)
                      : KS_CALL(SetHiBandRfOffset, input, output);
  // A user abort ends the step with no message. Any other error is reported with both offsets in
  // tenths, such as "[x, y]", and Report may replace the abort in `out`.
  if (err == kErrUserAbort) return kStepAbort;
  if (err != 0) {
    StepResult out = kStepAbort;
    Report(low ? kStrAutoLoBandCableError : kStrAutoHiBandCableError,
           Bracket(FormatTenths(input) + ", " + FormatTenths(output)), err, "", kFailSetting,
           &out);
    return out;
  }
  // RecordCableGainChange is called only after the test set accepted the offsets.
  RecordCableGainChange();
  return kStepGoOn;
}

// The script directory is tried first, then the name as given. Only the step's result tells the
// engine what happens next: kStepRestart on a successful load, kStepAbort otherwise.
StepResult ExecScript(const std::string& name) {
  // Loading frees the current script, the calling step and its text
  // included: everything needed afterwards is a copy.
  std::string path = kplatform::JoinPath(cfg::ScriptDir, name);
  std::string found;
  if (!kplatform::FindPathNoCase(path, &found)) {
    if (!kplatform::FindPathNoCase(name, &found)) {
      ShowMessageDetail(kStrSyntaxError, kStrNoSuchFile, name.c_str());
      return kStepAbort;
    }
  }
  const int loaded = LoadScriptFile(found);
  UiScriptName(nullptr);
  return loaded ? kStepRestart : kStepAbort;
}

}  // namespace kestrova::exec
