// The setting executors: one library call with the step's value. A refused
// setting goes to ReportStepError as kind 0, which offers only Abort; the
// TCH mode, the GPRS coding scheme and the GPRS test mode are kind 1 and
// may be retried.
#include <string>

#include "authoring/steps/script_step_params.h"
#include "core/bridge/core_strings.h"
#include "core/unit/gprs_mode.h"
#include "core/results/helpers.h"
#include "core/run/steps/result_recorders.h"
#include "core/results/results_store.h"
#include "core/run/script_engine.h"
#include "core/config/settings.h"
#include "core/run/step_failure.h"
#include "core/bridge/string_table.h"
#include "step_exec.h"

namespace kestrova::exec {
namespace {

using P = ScriptStepParams;

// Runs the setting steps. kSettingRows maps a step id to its fail text id, a function that calls
// the library with values taken from the step's parameters, a formatter for the value shown on
// failure, and a follow-up action. OneSetting runs a row once. The TCH mode, coding scheme and
// test mode steps bypass the table and go to RetriedSetting, which loops through Report;
// GprsModeFor turns the test mode's Auto value into a real mode from the registered handset's
// IMEI.
enum class After { kNothing, kSystemType, kCableGainChange, kCableGain };

// Each step id should appear once, because FindSettingRow returns the first match.
struct SettingRow {
  StepId step_id;
  int fail_id;
  // call returns the library result code; 0 is success.
  int (*call)(const P&);
  std::string (*detail)(const P&);  // nullptr: no detail
  // The follow-up runs only on success. kSystemType stores the system type in the test-run record,
  // kCableGainChange notes a gain change, and kCableGain goes on into CableGainOrGoOn, whose
  // result becomes the step's.
  After after = After::kNothing;
};

int S0(const P& p) { return p.slots[0]; }
// The static_cast wraps negative slot values: -1 becomes the largest unsigned value.
unsigned U0(const P& p) { return static_cast<unsigned>(p.slots[0]); }
double D0(const P& p) { return p.Double(0); }

// Each formatter wraps its text in Bracket; DTenthsPair shows slots 0 and 1 as tenths.
std::string DInt(const P& p) { return Bracket(Int(S0(p))); }
std::string DReal(const P& p) { return Bracket(Fixed(D0(p), 6)); }
std::string DTenthsPair(const P& p) {
  return Bracket(FormatTenths(p.slots[0]) + ", " + FormatTenths(p.slots[1]));
}
std::string DTenths(const P& p) { return Bracket(FormatTenths(S0(p))); }
std::string DHex(const P& p) { return Bracket(Hex(p.Word(0))); }

// "[Highest-2]" and its kin for the symbolic levels, "[ 7]" for a plain one.
std::string DPower(const P& p) {
  // Negative levels name a symbolic word in bands of 100. Below -250 the word is 28350 with its
  // offset counted from -300; from -250 to -151 it is 28351 counted from -200; from -150 to -1 it
  // is 28352 counted from -100. For example, -98 gives offset +2 and -302 gives offset -2.
  const int level = S0(p);
  int word_id = 0, offset = 0;
  if (level < -250) {
    word_id = 28350, offset = level + 300;
  } else if (level < -150) {
    word_id = 28351, offset = level + 200;
  } else if (level < 0) {
    word_id = 28352, offset = level + 100;
  }
  // Zero and positive levels print as a plain number three characters wide.
  if (word_id == 0) return Bracket(Int(level, 3));
  std::string text = LoadStr(word_id);
  // An offset of exactly 0 shows the word alone; -200, for example, gives only the 28351 word.
  if (offset == 0) return Bracket(text);
  // The sign is added by hand and the result is padded on the left to three characters: 2 gives "
  // +2" and 12 gives "+12".
  std::string signed_offset = Int(offset < 0 ? -offset : offset);
  signed_offset.insert(0, 1, offset < 0 ? '-' : '+');
  while (signed_offset.size() < 3) signed_offset.insert(0, 1, ' ');
  return Bracket(text + signed_offset);
}

// Builds a lambda without captures, so it converts to the row's call pointer; arg is written in
// terms of p. The macro is undefined after the table.
#define KS_SET(fn, arg) [](const P& p) { return KS_CALL(fn, arg); }

// clang-format off
const SettingRow kSettingRows[] = {
    {kSystemType, kStrSystemTypeError, KS_SET(SetSystemType, S0(p)), nullptr, After::kSystemType},
    {kSetRfCableGain, kStrRfOffsetError, [](const P& p) { return KS_CALL(SetRfOffset, p.slots[0], p.slots[1]); }, DTenthsPair, After::kCableGainChange},
    {kSetLobandCableGain, 28570, [](const P& p) { return KS_CALL(SetLoBandRfOffset, p.slots[0], p.slots[1]); }, DTenthsPair, After::kCableGainChange},
    {kSetHibandCableGain, 28571, [](const P& p) { return KS_CALL(SetHiBandRfOffset, p.slots[0], p.slots[1]); }, DTenthsPair, After::kCableGainChange},
    {kSetBcchArfcn, kStrBcchArfcnError, KS_SET(SetBcchArfcn, S0(p)), [](const P& p) { return Bracket(Int(S0(p), 4, true)); }, After::kCableGain},
    {kSetTchArfcn, kStrTchArfcnError, [](const P& p) { return KS_CALL(SetTchArfcn, p.slots[0], p.slots[1]); }, [](const P& p) { return Bracket(Int(S0(p), 4, true)); }, After::kCableGain},
    {kSetRfGenLevel, kStrRfgenLevelError, KS_SET(SetRfgenLevel, S0(p)), DTenths},
    {kSetMsPower, kStrMsPowerError, KS_SET(SetMsPower, S0(p)), DPower},
    {kSetMsRachPower, kStrMsRachPowerError, KS_SET(SetMsRachPower, S0(p)), DPower},
    {kSetMsTiming, kStrMsTimingError, KS_SET(SetMsTiming, S0(p)), DInt},
    {kSetRxBer1Samples, kStrRxber1SamplesError, KS_SET(SetRxber1Samples, U0(p)), DInt},
    {kSetRxBer2Samples, kStrRxber2SamplesError, KS_SET(SetRxber2Samples, U0(p)), DInt},
    {kSetRxRber1bSamples, kStrRxrber1bSamplesError, KS_SET(SetRxrber1bSamples, U0(p)), DInt},
    {kSetRxRber2Samples, kStrRxrber2SamplesError, KS_SET(SetRxrber2Samples, U0(p)), DInt},
    {kSetRxFerSamples, kStrRxferSamplesError, KS_SET(SetRxferSamples, U0(p)), DInt},
    {kSetLac, kStrLacError, KS_SET(SetLac, S0(p)), [](const P& p) { return Bracket(Int(S0(p), 5, true)); }},
    {kSetBcc, kStrBccError, KS_SET(SetBcc, S0(p)), DInt},
    {kSetNcc, kStrNccError, KS_SET(SetNcc, S0(p)), DInt},
    {kSetMnc, kStrMncError, KS_SET(SetMnc, S0(p)), [](const P& p) { return Bracket(Int(S0(p), 2, true)); }},
    {kSetMcc, kStrMccError, KS_SET(SetMcc, S0(p)), [](const P& p) { return Bracket(Int(S0(p), 3, true)); }},
    {kSetImsiAttach, kStrImsiAttachError, KS_SET(SetImsiAttach, S0(p)), nullptr},
    {kSetTxPowerLimits, kStrTxPowerLimitsError, [](const P& p) { return KS_CALL(SetTxPowerLimits, p.slots[0], p.Double(4), p.Double(2)); },
     [](const P& p) { return Bracket(Fixed(p.Double(2), 6) + ", " + Fixed(p.Double(4), 6)); }},
    {kSetTxTimingLimit, kStrTxTimingLimitError, KS_SET(SetTxTimingLimit, D0(p)), DReal},
    {kSetRmsPhaseLimit, kStrRmsPhaseLimitsError, KS_SET(SetRmsPhaseLimits, D0(p)), DReal},
    {kSetPeakPhaseLimit, kStrPeakPhaseLimitsError, KS_SET(SetPeakPhaseLimits, D0(p)), DReal},
    {kSetTxFreqLimit, kStrTxFreqLimitsError, KS_SET(SetTxFreqLimits, D0(p)), DReal},
    {kSetRxLevLimits, kStrRxLevLimitsError, [](const P& p) { return KS_CALL(SetRxLevLimits, p.slots[0], p.slots[1]); },
     [](const P& p) { return Bracket(Int(p.slots[0]) + ", " + Int(p.slots[1])); }},
    {kSetRxQualLimit, kStrRxQualLimitsError, KS_SET(SetRxQualLimits, S0(p)), DInt},
    {kSetFerLimit, kStrRxferLimitsError, KS_SET(SetRxferLimits, D0(p)), DReal},
    {kSetBer1Limit, kStrRxber1LimitsError, KS_SET(SetRxber1Limits, D0(p)), DReal},
    {kSetBer2Limit, kStrRxber2LimitsError, KS_SET(SetRxber2Limits, D0(p)), DReal},
    {kSetRber1bLimit, kStrRxrber1bLimitsError, KS_SET(SetRxrber1bLimits, D0(p)), DReal},
    {kSetRber2Limit, kStrRxrber2LimitsError, KS_SET(SetRxrber2Limits, D0(p)), DReal},
    {kSetTxFreqBursts, kStrTxFreqBurstsError, KS_SET(SetTxFreqBursts, S0(p)), DInt},
    {kSetRmsPhaseBursts, kStrTxRmsPhaseBurstsError, KS_SET(SetTxRmsPhaseBursts, S0(p)), DInt},
    {kSetPeakPhaseBursts, kStrTxPeakPhaseBurstsError, KS_SET(SetTxPeakPhaseBursts, S0(p)), DInt},
    {kSetTxMeasureMode, kStrTxMeasModeError, KS_SET(SetTxMeasMode, S0(p)), nullptr},
    {kSetMinLevelForAccess, kStrMinLevelForAccessError, KS_SET(SetMinLevelForAccess, S0(p)), DInt},
    {kSetAuthenticationCheck, kStrAuthentCheckError, KS_SET(SetAuthentCheck, S0(p)), nullptr},
    {kSetBroadcastMnc3, kStrBroadcastMnc3Error, KS_SET(SetBroadcastMNC3, S0(p)), nullptr},
    {kSetEnableEfrCodec, 28575, KS_SET(SetEnableEFRCodec, S0(p)), nullptr},
    {kSetDefaultImsi, kStrImsiError, [](const P& p) { return KS_CALL(SetImsi, p.text ? p.text->c_str() : ""); },
     [](const P& p) { return Bracket(p.text.value_or("")); }},
    {kSetTchTsc, kStrTchTscError, KS_SET(SetTchTsc, S0(p)), DInt},
    {kSetAuthenticationChallenge, kStrAuthentChallengeError, [](const P& p) { return KS_CALL(SetAuthentChallenge, p.Word(0), p.Word(1), p.Word(2), p.Word(3)); },
     [](const P& p) { return Bracket(Hex(p.Word(0)) + ", " + Hex(p.Word(1)) + ", " + Hex(p.Word(2)) + ", " + Hex(p.Word(3))); }},
    {kSetAuthenticationResponse, kStrAuthentResponseError, KS_SET(SetAuthentResponse, p.Word(0)), DHex},
    {kGprsNetwork, kStrGprsNetworkError, KS_SET(GPRS_SetEnableGprsNetwork, S0(p)), DHex},
    {kGprsSetRaCode, kStrGprsRaCodeError, KS_SET(GPRS_SetRacode, S0(p)), DInt},
    {kGprsSetRaColour, kStrGprsRaColourError, KS_SET(GPRS_SetRacolour, S0(p)), DInt},
    {kGprsSetBerLimit, kStrGprsRxberLimitsError, KS_SET(GPRS_SetRxberLimits, D0(p)), DReal},
    {kGprsSetBlerLimit, kStrGprsRxblerLimitsError, KS_SET(GPRS_SetRxblerLimits, D0(p)), DReal},
    {kGprsSetBerSamples, kStrGprsRxberSamplesError, KS_SET(GPRS_SetRxberSamples, S0(p)), DInt},
    {kGprsSetBlerSamples, kStrGprsRxblerSamplesError, KS_SET(GPRS_SetRxblerSamples, S0(p)), DInt},
};
// clang-format on

#undef KS_SET

const SettingRow* FindSettingRow(StepId step_id) {
  for (const SettingRow& row : kSettingRows) {
    if (row.step_id == step_id) return &row;
  }
  // ExecSetting turns a null result into kStepGoOn.
  return nullptr;
}

StepResult OneSetting(const SettingRow& row, const ScriptStep& step) {
  // The library is called once; this path never tries again.
  const int err = row.call(step.params);
  if (err == kErrUserAbort) return kStepAbort;
  if (err != 0) {
    StepResult out = kStepAbort;
    // The formatted step value goes in as the second argument, the one the procedures leave empty.
    // Report's boolean result is not checked; whatever it writes into out becomes the result.
    Report(row.fail_id, row.detail ? row.detail(step.params) : std::string(), err, "",
           kFailSetting, &out);
    return out;
  }
  switch (row.after) {
    case After::kSystemType: TestRuns().RecordSystemType(step.params.slots[0]); break;
    case After::kCableGainChange: RecordCableGainChange(); break;
    // The cable-gain result replaces kStepGoOn.
    case After::kCableGain: return CableGainOrGoOn();
    case After::kNothing: break;
  }
  return kStepGoOn;
}

// The GPRS test mode to send for the step's mode: Auto (2) asks the
// GprsMode.Ref file about the registered handset.
int GprsModeFor(int slot_mode) {
  // Any mode other than 2 is sent unchanged: 0 stays 0.
  if (slot_mode != 2) return slot_mode;
  int registered = 0;
  const int state = StableProtocolState(&registered);
  // The IMEI lookup runs only for a registered handset whose protocol state is not already
  // PS_GPRS_TEST.
  if (registered != 0 && state != PS_GPRS_TEST) {
    char imsi[CDLIB_REG_IMSI_BYTES + 1] = {};
    char imei[CDLIB_REG_IMEI_BYTES + 1] = {};
    int a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, g = 0, h = 0;
    unsigned r = 0;
    // Of all the registration outputs, only the IMEI is used.
    KS_CALL(GetRegistrationInfo, imsi, imei, &a, &b, &c, &d, &e, &f, &g, &r, &h);
    const int mode = LookupGprsMode(imei).mode;
    // A lookup result of -1 means no usable mode, and the code falls through to the current mode.
    if (mode != -1) return mode;
  }
  int current = 0;
  KS_CALL(GPRS_GetTestMode, &current);
  // The fallback is the mode the library reports now, so Auto leaves the current setting in place.
  return current;
}

// Set_TCH_Mode, GPRS_Channel_Coding, GPRS_Set_Test_Mode: tried again for as
// long as the operator asks.
StepResult RetriedSetting(const ScriptStep& step) {
  const StepId id = step.def->step_id;
  // The slot is read once, but Auto is resolved again on every attempt, because GprsModeFor is
  // called inside the loop.
  const int slot = step.params.slots[0];
  for (;;) {
    int err = 0;
    int fail_id = 0;
    if (id == kSetTchMode) {
      // The comma operator sets both the result code and the matching fail text in one statement.
      err = KS_CALL(SetTchMode, slot), fail_id = 28554;
    } else if (id == kGprsChannelCoding) {
      err = KS_CALL(GPRS_SetCcs, slot), fail_id = 61210;
    } else {
      err = KS_CALL(GPRS_SetTestMode, GprsModeFor(slot)), fail_id = 61212;
    }
    if (err == kErrUserAbort) return kStepAbort;
    if (err == 0) {
      // The slot value is stored, not the resolved mode, so Auto is stored as 2.
      if (id == kGprsSetTestMode) cfg::CurrentGprsTestMode = slot;
      return kStepGoOn;
    }
    StepResult out = kStepAbort;
    // A true result from Report repeats the library call; false ends the step with out.
    if (!Report(fail_id, "", err, "", kFailProcedure, &out)) return out;
  }
}

}  // namespace

StepResult ExecSetting(ScriptStep& step) {
  const StepId id = step.def->step_id;
  // These three ids have no rows in kSettingRows.
  if (id == kSetTchMode || id == kGprsChannelCoding || id == kGprsSetTestMode) {
    return RetriedSetting(step);
  }
  const SettingRow* row = FindSettingRow(id);
  return row != nullptr ? OneSetting(*row, step) : kStepGoOn;
}

}  // namespace kestrova::exec
