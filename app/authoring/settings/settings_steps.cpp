/*
 * Builds the settings file's step list from the test set's live values. `SettingsReader` wraps
 * each library read so that the first failure is remembered with its step and every later read is
 * skipped. `ReadSettings` fills a `TestSetSettings` in one pass, and `BuildSettingsSteps` appends
 * steps only once every read has succeeded, so a failure never yields a partial list.
 * `InstallSettingsFileBuilder` hooks the builder into the script services, so it must run before
 * the save command is used.
 */
#include "authoring/settings/settings_steps.h"

#include <array>
#include <string>

#include "authoring/steps/authoring_strings.h"
#include "authoring/steps/step_list_builder.h"
#include "cdlib.h"
#include "core/run/current_script.h"
#include "core/bridge/message_box.h"
#include "core/run/script_engine.h"
#include "core/config/settings.h"
#include "core/bridge/string_table.h"
#include "core/connection/testset_calls.h"

namespace kestrova {

namespace {

// The reads of one build. The first failing read is remembered with the
// step it was for; later reads are not made.
class SettingsReader {
 public:
  // Goes through `testset_calls::Call` with the library name, so the call seam sees every read.
  // After a failure it returns false without calling. A non-zero result is stored as the error
  // together with `for_step`, the step whose keyword the box will name.
  template <class Fn, class... A>
  bool Read(StepId for_step, const char* name, Fn fn, A... args) {
    if (failed_step_ >= 0) return false;
    const int result = testset_calls::Call(name, fn, args...);
    if (result != 0) Fail(for_step, result);
    return result == 0;
  }
  // GetImsi answers the bytes it copied: none is a failure.
  bool ReadImsi(char* imsi) {
    if (failed_step_ >= 0) return false;
    // The result is a byte count rather than an error code. On a failure, `error_` holds the 0 or
    // negative count, and that is what the box shows.
    const int copied = testset_calls::Call("GetImsi", ::GetImsi, imsi);
    if (copied <= 0) Fail(kSetDefaultImsi, copied);
    return copied > 0;
  }
  // True while no read has failed; `ReadSettings` returns this after its last read.
  bool ok() const { return failed_step_ < 0; }

  void ShowFailure() const {
    // The lookup may find no definition, and then the box shows the "not read" text with nothing
    // after it.
    const ScriptStepDef* def = FindScriptStepDefById(failed_step_);
    ShowTestSetErrorText(LoadStr(kMsgSettingNotRead) + (def ? def->keyword : ""), error_);
  }

 private:
  void Fail(StepId step, int error) {
    failed_step_ = step;
    error_ = error;
  }
  // -1 means no read has failed yet. Both early-return checks and `ok()` test for a value of 0 or
  // above.
  int failed_step_ = -1;
  int error_ = 0;
};

// Every value of the file, each starting initialised.
struct TestSetSettings {
  int auth_check = 0, imsi_attach = 0, system_type = 0, bcch = 0, tch = 0, tch_tn = 0;
  int ms_power = 0, rach_power = 0, timing = 0, gen_level = 0;
  int lo_in = 0, lo_out = 0, hi_in = 0, hi_out = 0;
  int reg_timeout = 0, prot_timeout = 0, meas_mode = 0, min_access = 0;
  int freq_bursts = 0, peak_bursts = 0, rms_bursts = 0;
  double freq_limit = 0, timing_limit = 0, peak_limit = 0, rms_limit = 0;
  std::array<double, 4> power_upper{}, power_lower{};
  int rxlev_low = 0, rxlev_other = 0, rxqual = 0;
  double ber1 = 0, ber2 = 0, fer = 0, rber1b = 0, rber2 = 0;
  int ber1_samples = 0, ber2_samples = 0, fer_samples = 0, rber1b_samples = 0,
      rber2_samples = 0;
  int mcc = 0, ncc = 0, lac = 0, bcc = 0, efr_requested = 0, efr_active = 0;
  int broadcast_mnc3 = 0, mnc = 0, tch_tsc = 0;
  std::array<char, 128> imsi{};
  unsigned challenge[4] = {0, 0, 0, 0};
  unsigned response = 0;
  int gprs_network = 0, gprs_attach_timeout = 0, gprs_coding = 0, gprs_racode = 0,
      gprs_racolour = 0;
  double gprs_ber_limit = 0, gprs_bler_limit = 0;
  int gprs_ber_samples = 0, gprs_bler_samples = 0;
};

// Reads every value the file needs, in a fixed order. The per-type reads take the system type as
// an argument, so `GetSystemType` must come before them. Once one read fails, each later call
// returns at once and its field keeps the zero it started with; only the return value tells the
// caller to discard `s`.
bool ReadSettings(SettingsReader& r, TestSetSettings& s) {
  r.Read(kSetAuthenticationCheck, "GetAuthentCheck", ::GetAuthentCheck, &s.auth_check);
  r.Read(kSetImsiAttach, "GetImsiAttach", ::GetImsiAttach, &s.imsi_attach);
  r.Read(kSystemType, "GetSystemType", ::GetSystemType, &s.system_type);
  // Taken once, after the type read. If that read failed, every per-type read below is skipped
  // anyway.
  const int type = s.system_type;
  r.Read(kSetBcchArfcn, "GetBcchArfcn", ::GetBcchArfcn, type, &s.bcch);
  r.Read(kSetTchArfcn, "GetTchArfcn", ::GetTchArfcn, type, &s.tch);
  // The timeslot has no step of its own, so a failure here is reported under the TCH step, which
  // carries both values.
  r.Read(kSetTchArfcn, "GetTchTn", ::GetTchTn, type, &s.tch_tn);
  r.Read(kSetMsPower, "GetMsPower", ::GetMsPower, type, &s.ms_power);
  r.Read(kSetMsRachPower, "GetMsRachPower", ::GetMsRachPower, type, &s.rach_power);
  r.Read(kSetMsTiming, "GetMsTiming", ::GetMsTiming, &s.timing);
  r.Read(kSetRfGenLevel, "GetRfgenLevel", ::GetRfgenLevel, &s.gen_level);
  r.Read(kSetLobandCableGain, "GetLoBandRfOffset", ::GetLoBandRfOffset, &s.lo_in, &s.lo_out);
  r.Read(kSetHibandCableGain, "GetHiBandRfOffset", ::GetHiBandRfOffset, &s.hi_in, &s.hi_out);
  r.Read(kSetRegistrationTimeOut, "GetRegistrationTimeOut", ::GetRegistrationTimeOut,
         &s.reg_timeout);
  r.Read(kSetProtocolTimeOut, "GetProtocolTimeOut", ::GetProtocolTimeOut, &s.prot_timeout);
  r.Read(kSetTxMeasureMode, "GetTxMeasMode", ::GetTxMeasMode, &s.meas_mode);
  r.Read(kSetMinLevelForAccess, "GetMinLevelForAccess", ::GetMinLevelForAccess, &s.min_access);
  r.Read(kSetTxFreqBursts, "GetTxFreqBursts", ::GetTxFreqBursts, &s.freq_bursts);
  r.Read(kSetPeakPhaseBursts, "GetTxPeakPhaseBursts", ::GetTxPeakPhaseBursts, &s.peak_bursts);
  r.Read(kSetRmsPhaseBursts, "GetTxRmsPhaseBursts", ::GetTxRmsPhaseBursts, &s.rms_bursts);
  r.Read(kSetTxFreqLimit, "GetTxFreqLimits", ::GetTxFreqLimits, &s.freq_limit);
  r.Read(kSetTxTimingLimit, "GetTxTimingLimit", ::GetTxTimingLimit, &s.timing_limit);
  r.Read(kSetPeakPhaseLimit, "GetPeakPhaseLimits", ::GetPeakPhaseLimits, &s.peak_limit);
  r.Read(kSetRmsPhaseLimit, "GetRmsPhaseLimits", ::GetRmsPhaseLimits, &s.rms_limit);
  // Each of the four groups is read into matching slots of the two arrays: the upper limit first,
  // then the lower. The builder later takes them in the other order.
  for (int group = 0; group < 4; ++group) {
    r.Read(kSetTxPowerLimits, "GetTxPowerLimits", ::GetTxPowerLimits, group,
           &s.power_upper[group], &s.power_lower[group]);
  }
  r.Read(kSetRxLevLimits, "GetRxLevLimits", ::GetRxLevLimits, &s.rxlev_low, &s.rxlev_other);
  r.Read(kSetRxQualLimit, "GetRxQualLimits", ::GetRxQualLimits, &s.rxqual);
  r.Read(kSetBer1Limit, "GetRxber1Limits", ::GetRxber1Limits, &s.ber1);
  r.Read(kSetBer2Limit, "GetRxber2Limits", ::GetRxber2Limits, &s.ber2);
  r.Read(kSetFerLimit, "GetRxferLimits", ::GetRxferLimits, &s.fer);
  r.Read(kSetRber1bLimit, "GetRxrber1bLimits", ::GetRxrber1bLimits, &s.rber1b);
  r.Read(kSetRber2Limit, "GetRxrber2Limits", ::GetRxrber2Limits, &s.rber2);
  r.Read(kSetRxBer1Samples, "GetRxber1Samples", ::GetRxber1Samples, &s.ber1_samples);
  r.Read(kSetRxBer2Samples, "GetRxber2Samples", ::GetRxber2Samples, &s.ber2_samples);
  r.Read(kSetRxFerSamples, "GetRxferSamples", ::GetRxferSamples, &s.fer_samples);
  r.Read(kSetRxRber1bSamples, "GetRxrber1bSamples", ::GetRxrber1bSamples, &s.rber1b_samples);
  r.Read(kSetRxRber2Samples, "GetRxrber2Samples", ::GetRxrber2Samples, &s.rber2_samples);
  r.Read(kSetMcc, "GetMcc", ::GetMcc, &s.mcc);
  r.Read(kSetNcc, "GetNcc", ::GetNcc, &s.ncc);
  r.Read(kSetLac, "GetLac", ::GetLac, &s.lac);
  r.Read(kSetBcc, "GetBcc", ::GetBcc, &s.bcc);
  r.Read(kSetEnableEfrCodec, "GetEnableEFRCodec", ::GetEnableEFRCodec, &s.efr_requested,
         &s.efr_active);
  r.Read(kSetBroadcastMnc3, "GetBroadcastMNC3", ::GetBroadcastMNC3, &s.broadcast_mnc3);
  r.Read(kSetMnc, "GetMnc", ::GetMnc, &s.mnc);
  r.Read(kSetTchTsc, "GetTchTsc", ::GetTchTsc, &s.tch_tsc);
  r.ReadImsi(s.imsi.data());
  // Forces a terminator into the last byte, so the text is a C string even when the read filled
  // the whole buffer.
  s.imsi.back() = '\0';
  r.Read(kSetAuthenticationChallenge, "GetAuthentChallenge", ::GetAuthentChallenge,
         &s.challenge[0], &s.challenge[1], &s.challenge[2], &s.challenge[3]);
  r.Read(kSetAuthenticationResponse, "GetAuthentResponse", ::GetAuthentResponse, &s.response);
  r.Read(kGprsNetwork, "GPRS_GetEnableGprsNetwork", ::GPRS_GetEnableGprsNetwork,
         &s.gprs_network);
  r.Read(kGprsSetAttachTimeout, "GPRS_GetAttachTimeOut", ::GPRS_GetAttachTimeOut,
         &s.gprs_attach_timeout);
  r.Read(kGprsChannelCoding, "GPRS_GetCcs", ::GPRS_GetCcs, &s.gprs_coding);
  r.Read(kGprsSetRaCode, "GPRS_GetRacode", ::GPRS_GetRacode, &s.gprs_racode);
  r.Read(kGprsSetRaColour, "GPRS_GetRacolour", ::GPRS_GetRacolour, &s.gprs_racolour);
  r.Read(kGprsSetBerLimit, "GPRS_GetRxberLimits", ::GPRS_GetRxberLimits, &s.gprs_ber_limit);
  r.Read(kGprsSetBerSamples, "GPRS_GetRxberSamples", ::GPRS_GetRxberSamples,
         &s.gprs_ber_samples);
  r.Read(kGprsSetBlerLimit, "GPRS_GetRxblerLimits", ::GPRS_GetRxblerLimits, &s.gprs_bler_limit);
  r.Read(kGprsSetBlerSamples, "GPRS_GetRxblerSamples", ::GPRS_GetRxblerSamples,
         &s.gprs_bler_samples);
  return r.ok();
}

// Steps 58-78 repeat values of the first part; the file has always held them.
void AppendTxRepeats(StepListBuilder& b, const TestSetSettings& s) {
  // Same arguments as the first power-limit block: lower limit before upper.
  for (int group = 0; group < 4; ++group) {
    b.AppendTxPowerLimits(group, s.power_lower[group], s.power_upper[group]);
  }
  b.AppendReal(kSetTxTimingLimit, s.timing_limit);
  b.AppendReal(kSetTxFreqLimit, s.freq_limit);
  b.AppendReal(kSetRmsPhaseLimit, s.rms_limit);
  b.AppendReal(kSetPeakPhaseLimit, s.peak_limit);
  b.AppendInt(kSetTxFreqBursts, s.freq_bursts);
  b.AppendInt(kSetRmsPhaseBursts, s.rms_bursts);
  b.AppendInt(kSetPeakPhaseBursts, s.peak_bursts);
  b.AppendIntPair(kSetRxLevLimits, s.rxlev_low, s.rxlev_other);
  b.AppendInt(kSetRxQualLimit, s.rxqual);
}

// The GPRS receive limits and sample counts, appended as one block so that the caller can write it
// more than once.
void AppendGprsRx(StepListBuilder& b, const TestSetSettings& s) {
  b.AppendReal(kGprsSetBerLimit, s.gprs_ber_limit);
  b.AppendInt(kGprsSetBerSamples, s.gprs_ber_samples);
  b.AppendReal(kGprsSetBlerLimit, s.gprs_bler_limit);
  b.AppendInt(kGprsSetBlerSamples, s.gprs_bler_samples);
}

}  // namespace

// Empties `steps` before anything else, so that on a failure the caller is left with an empty
// list. All reads finish before the first append, so the list is built either whole or not at all.
bool BuildSettingsSteps(ScriptStepList* steps) {
  steps->Clear();
  SettingsReader reader;
  TestSetSettings s;
  if (!ReadSettings(reader, s)) {
    reader.ShowFailure();
    return false;
  }

  StepListBuilder b;
  b.ClearStepList();
  b.AppendInt(kSetAuthenticationCheck, s.auth_check);
  b.AppendInt(kSetImsiAttach, s.imsi_attach);
  b.AppendInt(kSystemType, s.system_type);
  b.AppendInt(kSetBcchArfcn, s.bcch);
  // One step carries both the TCH ARFCN and its timeslot, matching the paired read above.
  b.AppendChannel(kSetTchArfcn, s.tch, s.tch_tn);
  b.AppendMsPower(s.ms_power);
  b.AppendInt(kSetMsRachPower, s.rach_power);
  b.AppendInt(kSetMsTiming, s.timing);
  b.AppendGenLevel(s.gen_level);
  // The flag selects the band: false for the low band, true for the high band. Each call carries
  // that band's in and out offsets.
  b.AppendCableGain(false, s.lo_in, s.lo_out);
  b.AppendCableGain(true, s.hi_in, s.hi_out);
  b.AppendInt(kSetRegistrationTimeOut, s.reg_timeout);
  b.AppendInt(kSetProtocolTimeOut, s.prot_timeout);
  b.AppendInt(kSetTxMeasureMode, s.meas_mode);
  b.AppendInt(kSetMinLevelForAccess, s.min_access);
  b.AppendInt(kSetTxFreqBursts, s.freq_bursts);
  b.AppendInt(kSetPeakPhaseBursts, s.peak_bursts);
  b.AppendInt(kSetRmsPhaseBursts, s.rms_bursts);
  b.AppendReal(kSetTxFreqLimit, s.freq_limit);
  b.AppendReal(kSetTxTimingLimit, s.timing_limit);
  b.AppendReal(kSetPeakPhaseLimit, s.peak_limit);
  b.AppendReal(kSetRmsPhaseLimit, s.rms_limit);
  for (int group = 0; group < 4; ++group) {
    b.AppendTxPowerLimits(group, s.power_lower[group], s.power_upper[group]);
  }
  b.AppendIntPair(kSetRxLevLimits, s.rxlev_low, s.rxlev_other);
  b.AppendInt(kSetRxQualLimit, s.rxqual);
  b.AppendReal(kSetBer1Limit, s.ber1);
  b.AppendReal(kSetBer2Limit, s.ber2);
  b.AppendReal(kSetFerLimit, s.fer);
  b.AppendReal(kSetRber1bLimit, s.rber1b);
  b.AppendReal(kSetRber2Limit, s.rber2);
  b.AppendInt(kSetRxBer1Samples, s.ber1_samples);
  b.AppendInt(kSetRxBer2Samples, s.ber2_samples);
  b.AppendInt(kSetRxFerSamples, s.fer_samples);
  b.AppendInt(kSetRxRber1bSamples, s.rber1b_samples);
  b.AppendInt(kSetRxRber2Samples, s.rber2_samples);
  b.AppendInt(kSetMcc, s.mcc);
  b.AppendInt(kSetNcc, s.ncc);
  b.AppendInt(kSetLac, s.lac);
  b.AppendInt(kSetBcc, s.bcc);
  // Taken from the program's own configuration rather than the test set.
  b.AppendInt(kSetImsiMnc3, cfg::CurrentImsiMNC3);
  b.AppendInt(kSetEnableEfrCodec, s.efr_requested);
  // A text set by a script step wins over the configured text. For example, after a script set
  // "HELLO", `mt_sms_text` is "HELLO" and that text is written; with no such step it is "", so
  // `cfg::CurrentSmsText` is written.
  b.AppendText(kSetMtSmsMessage, TheRun().mt_sms_text.empty() ? cfg::CurrentSmsText : TheRun().mt_sms_text);
  b.AppendInt(kSetBroadcastMnc3, s.broadcast_mnc3);
  b.AppendInt(kSetMnc, s.mnc);
  b.AppendInt(kSetTchTsc, s.tch_tsc);
  b.AppendText(kSetDefaultImsi, s.imsi.data());
  b.AppendAuthChallenge(s.challenge[0], s.challenge[1], s.challenge[2], s.challenge[3]);
  // The unsigned response passes through `AppendInt` as an `int`. Under C++20 the conversion is
  // modular, so the bit pattern is kept.
  b.AppendInt(kSetAuthenticationResponse, static_cast<int>(s.response));
  b.AppendInt(kGprsNetwork, s.gprs_network);
  b.AppendInt(kGprsSetAttachTimeout, s.gprs_attach_timeout);
  b.AppendCodingScheme(s.gprs_coding);
  b.AppendInt(kGprsSetRaCode, s.gprs_racode);
  b.AppendInt(kGprsSetRaColour, s.gprs_racolour);
  // The GPRS test mode is another setting the program keeps itself and never reads from the set.
  b.AppendInt(kGprsSetTestMode, cfg::CurrentGprsTestMode);
  // The repeat blocks come after the GPRS settings, with the GPRS receive block written twice in a
  // row, keeping the file's fixed step order.
  AppendTxRepeats(b, s);
  AppendGprsRx(b, s);
  AppendGprsRx(b, s);
  *steps = b.TakeSteps();
  return true;
}

// Replaces the `build_settings_steps` hook, so Save Settings File calls `BuildSettingsSteps` from
// then on.
void InstallSettingsFileBuilder() { ScriptServices().build_settings_steps = BuildSettingsSteps; }

}  // namespace kestrova
