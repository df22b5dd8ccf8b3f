// The executors of the step table, one line per step id, and the steps that
// belong to no family: flags, timeouts, texts, the settings reset, scripts
// called or loaded by a step, the lookups and the Application step.
#include <optional>
#include <string>

#include "core/bridge/core_strings.h"
#include "core/unit/current_unit.h"
#include "core/results/helpers.h"
#include "core/bridge/message_box.h"
#include "core/run/steps/result_recorders.h"
#include "core/results/results_store.h"
#include "core/run/script_engine.h"
#include "core/run/script_file.h"
#include "core/run/script_step.h"
#include "core/config/settings.h"
#include "core/run/step_failure.h"
#include "core/connection/testset_session.h"
#include "core/bridge/ui_requests.h"
#include "kplatform/clock.h"
#include "kplatform/paths.h"
#include "kplatform/process.h"
#include "kplatform/sync.h"
#include "step_exec.h"

namespace kestrova {
namespace exec {
namespace {

// Only the first 21 characters are looked at, and non-digits use up places too. So "12-34" uses
// five characters but yields four digits.
inline constexpr size_t kCallerDigitsScanned = 21;

// A step without text gives the empty string.
std::string TextOf(const ScriptStep& step) { return step.params.text.value_or(""); }

// A failed settings download aborts the step. When the download left the GPRS network on, the
// whole step list is searched for a step that sets it. Only when none is found is the network
// switched off.
StepResult Reset(ScriptStep& step) {
  if (!DownloadTestSettings(0)) return kStepAbort;
  int on = 0;
  KS_CALL(GPRS_GetEnableGprsNetwork, &on);
  if (on == 0) return kStepGoOn;
  // A script that sets the GPRS network itself decides; others start with
  // it off.
  const ScriptStep* head = &step;
  while (head->previous != nullptr) head = head->previous;
  for (const ScriptStep* s = head; s != nullptr; s = s->next) {
    if (s->def != nullptr && s->def->step_id == kGprsNetwork) return kStepGoOn;
  }
  KS_CALL(GPRS_SetEnableGprsNetwork, 0);
  return kStepGoOn;
}

// Chooses slot 0 or slot 1 as the generator level from the handset's power class in the band in
// use. A user abort ends the step. Other errors are reported with the level in tenths.
StepResult RfGenLevelByClass(ScriptStep& step) {
  char imsi[CDLIB_REG_IMSI_BYTES + 1] = {};
  char imei[CDLIB_REG_IMEI_BYTES + 1] = {};
  int power = 0, low = 0, high = 0, revision = 0, a5 = 0, bands = 0, auth_ok = 0, sms = 0;
  unsigned response = 0;
  KS_CALL(GetRegistrationInfo, imsi, imei, &power, &low, &high, &revision, &a5, &bands, &auth_ok,
          &response, &sms);
  int s = 0;
  KS_CALL(GetSystemType, &s);
  // System types 1 and 2 count as high band. For the types 3, 4 and 6, the TCH channel decides,
  // with 512 to 885 counting as high.
  bool high_band = s == 1 || s == 2;
  const bool dual = s == 3 || s == 4 || s == 6;
  if (dual) {
    int tch = 0;
    KS_CALL(GetTchArfcn, s, &tch);
    high_band = tch >= 512 && tch <= 885;
  }
  int power_class = power;
  // Per-band classes are used only when both are non-zero. Otherwise the single reported power
  // class stands.
  if (dual && low != 0 && high != 0) power_class = high_band ? high : low;
  // For example, a high-band class of 1 picks slots[0], and a low-band class of 4 is above 3, so
  // it picks slots[1].
  const bool weak = high_band ? power_class > 2 : power_class > 3;
  const int level = weak ? step.params.slots[1] : step.params.slots[0];
  const int err = KS_CALL(SetRfgenLevel, level);
  if (err == kErrUserAbort) return kStepAbort;
  if (err == 0) return kStepGoOn;
  StepResult out = kStepAbort;
  Report(kStrRfgenLevelError, Bracket(FormatTenths(level)), err, "", kFailSetting, &out);
  return out;
}

// The program runs to its end with no time limit. An empty line counts as a failed start.
StepResult Application(ScriptStep& step) {
  UiStatusText(28420);
  const std::string line = TextOf(step);
  // No shell: the line is split into the program and its arguments.
  const std::vector<std::string> argv = SplitCommandLine(line);
  for (;;) {
    std::unique_ptr<kplatform::Process> process =
        argv.empty() ? nullptr : kplatform::Process::Start(argv);
    if (process != nullptr) {
      process->Wait(kplatform::kInfinite);
      return kStepGoOn;
    }
    // With fail mode 0, a failed start is passed over silently. Otherwise the user's answer
    // decides: retry starts the program again, continue goes on, manual mode pauses, and anything
    // else aborts.
    if (cfg::FailMode == 0) return kStepGoOn;
    switch (UiExecutionWarning(28553, nullptr, line.c_str(), kFailMeasurement)) {
      case kWarnRetry: continue;
      case kWarnContinue: return kStepGoOn;
      case kWarnManualMode: return kStepPause;
      default: return kStepAbort;
    }
  }
}

// The file is found the same way ExecScript finds it. It is then read and parsed into a local
// list, and run through RunCalledScript with the run's record_results flag. A missing file, an
// unreadable file or a syntax error aborts the step.
StepResult CallScript(ScriptStep& step) {
  const std::string name = TextOf(step);
  std::string path;
  if (!kplatform::FindPathNoCase(kplatform::JoinPath(cfg::ScriptDir, name), &path) &&
      !kplatform::FindPathNoCase(name, &path)) {
    ShowMessageDetail(kStrSyntaxError, kStrNoSuchFile, name.c_str());
    return kStepAbort;
  }
  std::string text;
  if (!LoadScriptText(path, &text, name)) return kStepAbort;
  ScriptStepList called;
  if (!ParseScript(text, &called)) return kStepAbort;
  return RunCalledScript(step, called, TheRun().record_results);
}

// This needs a prior registration for the band key. The index is resolved with the step text, and
// the resulting name goes to ExecScript, which reports a restart when it loads.
StepResult LookupScript(ScriptStep& step) {
  PhoneBandInfo key;
  if (!QueryPhoneBand(&key)) return kStepAbort;
  std::string name;
  if (!ResolveScriptFromIndex(key, TextOf(step), &name)) return kStepAbort;
  return ExecScript(name);
}

// The flag and text are stored before the lookup runs. That way CableGainOrGoOn repeats the lookup
// even when this first attempt aborts.
StepResult EnableAutoCableGain(ScriptStep& step) {
  TheRun().auto_cable_gain = 1;
  TheRun().auto_cable_gain_text = TextOf(step);
  return LookupCableGain(TheRun().auto_cable_gain_text);
}

// Time-outs are stored only; the library's answer does not stop a script.
StepResult TimeoutSetting(ScriptStep& step) {
  const int seconds = step.params.slots[0];
  switch (step.def->step_id) {
    case kSetRegistrationTimeOut: KS_CALL(SetRegistrationTimeOut, seconds); break;
    case kSetProtocolTimeOut: KS_CALL(SetProtocolTimeOut, seconds); break;
    // Only the GPRS attach timeout id reaches this branch, because the table maps exactly three
    // ids to TimeoutSetting.
    default: KS_CALL(GPRS_SetAttachTimeOut, seconds); break;
  }
  return kStepGoOn;
}

// Record layout: byte 0 holds the digit count plus one, byte 1 holds 0x80, and the digits start at
// byte 2. For example, "12-34" gives {5, 0x80, '1', '2', '3', '4'}. Only a user abort stops the
// script.
StepResult CallingPartyNumber(ScriptStep& step) {
  const std::string text = TextOf(step).substr(0, kCallerDigitsScanned);
  char record[CDLIB_CLI_DATA_BYTES] = {};
  size_t n = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') record[2 + n++] = c;
  }
  record[0] = static_cast<char>(n + 1);
  record[1] = static_cast<char>(0x80);
  const int err = KS_CALL(SetCliData, static_cast<const char*>(record));
  return err == kErrUserAbort ? kStepAbort : kStepGoOn;
}

// Each id sets one run field or setting and the step always goes on. Only these seven ids are
// mapped here, so the default branch leaves everything as it was.
StepResult Flag(ScriptStep& step) {
  switch (step.def->step_id) {
    case kDisableRegister: TheRun().disable_register = 1; break;
    case kEnableRegister: TheRun().disable_register = 0; break;
    case kDisableHeader: TheRun().disable_header = 1; break;
    case kEnableHeader: TheRun().disable_header = 0; break;
    case kDisableAutoCableGain: TheRun().auto_cable_gain = 0; break;
    case kSetImsiMnc3: cfg::CurrentImsiMNC3 = step.params.slots[0]; break;
    case kSetMtSmsMessage: TheRun().mt_sms_text = TextOf(step); break;
    default: break;
  }
  return kStepGoOn;
}

// The attach time-out is read back from the library. The stop handle lets the run's stop event end
// a long attach.
StepResult GprsAttachStep(ScriptStep&) {
  StopHandle stop;
  int seconds = 0;
  KS_CALL(GPRS_GetAttachTimeOut, &seconds);
  // Its outcome does not end the script; a stop is still seen after it.
  KS_CALL(GprsAttach, stop.get(), seconds, 1);
  return kStepGoOn;
}

// The header is skipped while the header flag that Flag sets is on.
StepResult PrintHeader(ScriptStep&) {
  if (!TheRun().disable_header) TestRuns().RecordHeader();
  return kStepGoOn;
}

StepResult PrintSummary(ScriptStep&) {
  TestRuns().RecordSummary();
  return kStepGoOn;
}

// The step text is shown in an OK box. The step goes on whatever it says.
StepResult Prompt(ScriptStep& step) {
  const std::string text = TextOf(step);
  ShowMessageText(text.c_str(), kStrKestrova, kMbOk | kMbIconInformation, 0);
  return kStepGoOn;
}

// The wait is counted in whole seconds, and the stop event is checked after each one. So a stop is
// seen up to a second late, and a count of 0 or less returns at once.
StepResult Wait(ScriptStep& step) {
  UiStatusText(28424);
  for (int i = 0; i < step.params.slots[0]; ++i) {
    kplatform::SleepMs(1000);
    if (TheRun().stop_event != nullptr && TheRun().stop_event->IsSet()) return kStepAbort;
  }
  return kStepGoOn;
}

// These adapt the string-taking helpers to the executor signature, using the step text as their
// argument.
StepResult ExecScriptStep(ScriptStep& step) { return ExecScript(TextOf(step)); }
StepResult LookupCableGainStep(ScriptStep& step) { return LookupCableGain(TextOf(step)); }

// clang-format off
constexpr StepExecutorEntry kExecutors[] = {
    {kReset, Reset},
    {kSystemType, ExecSetting}, {kSetRfCableGain, ExecSetting}, {kSetBcchArfcn, ExecSetting},
    {kSetTchArfcn, ExecSetting}, {kSetRfGenLevel, ExecSetting}, {kSetTchMode, ExecSetting},
    {kSetMsPower, ExecSetting}, {kSetMsRachPower, ExecSetting}, {kSetMsTiming, ExecSetting},
    {kSetRxBer1Samples, ExecSetting}, {kSetRxBer2Samples, ExecSetting},
    {kSetRxRber1bSamples, ExecSetting}, {kSetRxRber2Samples, ExecSetting},
    {kSetRxFerSamples, ExecSetting}, {kSetLac, ExecSetting}, {kSetBcc, ExecSetting},
    {kSetNcc, ExecSetting}, {kSetMnc, ExecSetting}, {kSetMcc, ExecSetting},
    {kSetImsiAttach, ExecSetting}, {kSetTxPowerLimits, ExecSetting},
    {kSetTxTimingLimit, ExecSetting}, {kSetRmsPhaseLimit, ExecSetting},
    {kSetPeakPhaseLimit, ExecSetting}, {kSetTxFreqLimit, ExecSetting},
    {kSetRxLevLimits, ExecSetting}, {kSetRxQualLimit, ExecSetting}, {kSetFerLimit, ExecSetting},
    {kSetBer1Limit, ExecSetting}, {kSetBer2Limit, ExecSetting}, {kSetRber1bLimit, ExecSetting},
    {kSetRber2Limit, ExecSetting}, {kSetTxFreqBursts, ExecSetting},
    {kSetRmsPhaseBursts, ExecSetting}, {kSetPeakPhaseBursts, ExecSetting},
    {kSetTxMeasureMode, ExecSetting}, {kSetMinLevelForAccess, ExecSetting},
    {kSetAuthenticationCheck, ExecSetting}, {kSetBroadcastMnc3, ExecSetting},
    {kSetEnableEfrCodec, ExecSetting}, {kSetDefaultImsi, ExecSetting}, {kSetTchTsc, ExecSetting},
    {kSetAuthenticationChallenge, ExecSetting}, {kSetAuthenticationResponse, ExecSetting},
    {kSetLobandCableGain, ExecSetting}, {kSetHibandCableGain, ExecSetting},
    {kGprsNetwork, ExecSetting}, {kGprsSetTestMode, ExecSetting}, {kGprsSetRaCode, ExecSetting},
    {kGprsSetRaColour, ExecSetting}, {kGprsSetBerLimit, ExecSetting},
    {kGprsSetBlerLimit, ExecSetting}, {kGprsSetBerSamples, ExecSetting},
    {kGprsSetBlerSamples, ExecSetting}, {kGprsChannelCoding, ExecSetting},
    {kMeasurePowerProfile, ExecMeasurement}, {kMeasureTiming, ExecMeasurement},
    {kMeasureRmsPhase, ExecMeasurement}, {kMeasureTxFreq, ExecMeasurement},
    {kMeasureRxBer1, ExecMeasurement}, {kMeasureRxBer2, ExecMeasurement},
    {kMeasureRxRber1b, ExecMeasurement}, {kMeasureRxRber2, ExecMeasurement},
    {kMeasureRxFer, ExecMeasurement}, {kMeasureRxLev, ExecMeasurement},
    {kMeasureRxQual, ExecMeasurement}, {kMeasureAllTx, ExecMeasurement},
    {kMeasureAllBer, ExecMeasurement}, {kMeasureAllRber, ExecMeasurement},
    {kMeasurePower, ExecMeasurement}, {kMeasurePeakPhase, ExecMeasurement},
    {kGprsMeasureAllTx, ExecMeasurement}, {kGprsMeasurePower, ExecMeasurement},
    {kGprsMeasurePowerProfile, ExecMeasurement}, {kGprsMeasureTiming, ExecMeasurement},
    {kGprsMeasureRmsPhase, ExecMeasurement}, {kGprsMeasurePeakPhase, ExecMeasurement},
    {kGprsMeasureTxFreq, ExecMeasurement}, {kGprsMeasureRxLev, ExecMeasurement},
    {kGprsMeasureRxQual, ExecMeasurement}, {kGprsMeasureRxBer, ExecMeasurement},
    {kGprsMeasureRxBler, ExecMeasurement}, {kGprsMeasureRxBerIfB, ExecMeasurement},
    {kGprsMeasureRxBlerIfA, ExecMeasurement},
    {kRegistration, ExecProcedure}, {kGprsRegistration, ExecProcedure},
    {kPageMobile, ExecProcedure}, {kPlaceCall, ExecProcedure}, {kHandOff, ExecProcedure},
    {kGprsHandoff, ExecProcedure}, {kClearFromMs, ExecProcedure}, {kClearFromBs, ExecProcedure},
    {kGprsStartTestMode, ExecProcedure}, {kGprsStopTestMode, ExecProcedure},
    {kMobileTerminatedSms, ExecProcedure}, {kMobileOriginatedSms, ExecProcedure},
    {kTestSpeechQuality, ExecProcedure},
    {kSetRfGenLevelByClass, RfGenLevelByClass},
    {kApplication, Application},
    {kCallScript, CallScript},
    {kExecScript, ExecScriptStep},
    {kLookupScript, LookupScript},
    {kLookupCableGain, LookupCableGainStep},
    {kEnableAutoCableGain, EnableAutoCableGain},
    {kSetRegistrationTimeOut, TimeoutSetting}, {kSetProtocolTimeOut, TimeoutSetting},
    {kGprsSetAttachTimeout, TimeoutSetting},
    {kSetCallingPartyNumber, CallingPartyNumber},
    {kDisableRegister, Flag}, {kEnableRegister, Flag}, {kDisableHeader, Flag},
    {kEnableHeader, Flag}, {kDisableAutoCableGain, Flag}, {kSetImsiMnc3, Flag},
    {kSetMtSmsMessage, Flag},
    {kGprsAttach, GprsAttachStep},
    {kPrintHeader, PrintHeader},
    {kPrintSummary, PrintSummary},
    {kPrompt, Prompt},
    {kWait, Wait},
};
// clang-format on

}  // namespace
}  // namespace exec

// The span covers the whole table in its written order. Any step id not listed in it has no
// executor.
std::span<const StepExecutorEntry> StepExecutorTable() { return exec::kExecutors; }

}  // namespace kestrova
