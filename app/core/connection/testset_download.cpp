// The download of the stored test settings into the test-set library after
// the link opens (and its first part when a step re-initialises the test
// set). The library holds every setting; the program pushes its stored ones
// in a fixed order, and the first refused one ends the download.
#include <array>
#include <cstring>

#include "cdlib.h"
#include "core/bridge/core_strings.h"
#include "core/unit/gprs_mode.h"
#include "core/results/helpers.h"
#include "core/bridge/message_box.h"
#include "core/config/settings.h"
#include "core/connection/testset_session.h"
#include "core/bridge/ui_requests.h"
#include "kplatform/clock.h"
#include "core/connection/testset_calls.h"

namespace kestrova {

using testset_calls::Call;

namespace {

// Prompt id shown while a full download runs. UiUserAction(-1) takes it down again.
inline constexpr int kPromptInitialising = 239;
// SetRfOffset(0, 0) may return this code. The RF-offset row counts it as success, so only other
// errors end the download there.
inline constexpr int kErrLevelChanged = 61;
// GetProtocolState reads a queue of reports; a library that kept inventing
// new ones must not hold the download for ever.
inline constexpr int kMaxStateReads = 1000;

// The sample counts and authentication words are passed as unsigned. The cast keeps the bits, so
// Auth2, stored from 0x89ABCDEF as a negative DWORD, goes out unchanged.
unsigned U(int32_t v) { return static_cast<unsigned>(v); }

// Tester type 0 when the link opened means the test head. Only then are the head_only rows sent
// and the default CLI data set.
bool HeadOnly() { return Session().opened_tester_type == 0; }

// One row of the download: the message shown when the library refuses it,
// and whether only the test head gets it. A message id of 0: the result is
// ignored.
struct DownloadStep {
  // Library error code of the call, 0 when the setting was accepted.
  int message;
  bool head_only;
  int (*call)();
};

// Copies the default CLI data into a zeroed buffer of the library's full size, so any bytes past
// the default stay zero. The download ignores its result.
int SetCliDataDefault() {
  char cli[CDLIB_CLI_DATA_BYTES] = {};
  std::memcpy(cli, kDefaultCliData, sizeof kDefaultCliData);
  return Call("SetCliData", ::SetCliData, static_cast<const char*>(cli));
}

// A current mode of 2 is replaced by GetDefaultGprsMode(); any other value is sent as it is. With
// GPRS_TestMode at its default of 2, the full download sends the default mode.
int GprsTestModeToSend() {
  return cfg::CurrentGprsTestMode == 2 ? GetDefaultGprsMode() : cfg::CurrentGprsTestMode;
}

// Groups 0 to 3 go from top to low power, upper limit before lower. For example, group 0 sends
// TopPowerHi 2.0, then TopPowerLo -2.0.
int SetPowerLimits(int group, double upper, double lower) {
  return Call("SetTxPowerLimits", ::SetTxPowerLimits, group, upper, lower);
}

// The full download, in its order (the order is what the test head's own
// checks rely on: limits after the channels, the GPRS settings last).
const DownloadStep kFullDownload[] = {
    {kStrAuthentCheckError, false,
     [] { return Call("SetAuthentCheck", ::SetAuthentCheck, cfg::AuthEnabled); }},
    {kStrImsiAttachError, false,
     [] { return Call("SetImsiAttach", ::SetImsiAttach, cfg::ImsiDetach); }},
    {kStrBcchArfcnError, false, [] { return Call("SetBcchArfcn", ::SetBcchArfcn, cfg::BCCH); }},
    {kStrTchArfcnError, false,
     [] { return Call("SetTchArfcn", ::SetTchArfcn, cfg::TCH, cfg::TN); }},
    {kStrMsPowerError, false, [] { return Call("SetMsPower", ::SetMsPower, cfg::PL); }},
    {kStrMsRachPowerError, true,
     [] { return Call("SetMsRachPower", ::SetMsRachPower, cfg::RACHPL); }},
    {kStrMsTimingError, false, [] { return Call("SetMsTiming", ::SetMsTiming, cfg::TA); }},
    {kStrRfOffsetError, false,
     [] {
       int e = Call("SetRfOffset", ::SetRfOffset, 0, 0);
       return e == kErrLevelChanged ? 0 : e;
     }},
    {kStrRfgenLevelError, false,
     [] { return Call("SetRfgenLevel", ::SetRfgenLevel, cfg::GenLevel); }},
    {kStrRfOffsetError, false,
     [] {
       // The per-band cable offsets go as stored. One that was never stored arrives as
       // kOffsetNotSet, 99999.
       return Call("SetLoBandRfOffset", ::SetLoBandRfOffset, cfg::LoBandTxOffset,
                   cfg::LoBandRxOffset);
     }},
    {kStrRfOffsetError, false,
     [] {
       return Call("SetHiBandRfOffset", ::SetHiBandRfOffset, cfg::HiBandTxOffset,
                   cfg::HiBandRxOffset);
     }},
    {kStrModulationError, false, [] { return Call("SetModulation", ::SetModulation, 1); }},
    {0, false,
     [] { return Call("SetRegistrationTimeOut", ::SetRegistrationTimeOut, cfg::RegTimeout); }},
    {0, false, [] { return Call("SetProtocolTimeOut", ::SetProtocolTimeOut, cfg::ProtTimeout); }},
    {kStrTxMeasModeError, false,
     [] { return Call("SetTxMeasMode", ::SetTxMeasMode, cfg::Average); }},
    {kStrMinLevelForAccessError, false,
     [] { return Call("SetMinLevelForAccess", ::SetMinLevelForAccess, cfg::MinRx); }},
    {kStrTxFreqBurstsError, false,
     [] { return Call("SetTxFreqBursts", ::SetTxFreqBursts, cfg::FreqBursts); }},
    {kStrTxPeakPhaseBurstsError, false,
     [] { return Call("SetTxPeakPhaseBursts", ::SetTxPeakPhaseBursts, cfg::PeakBursts); }},
    {kStrTxRmsPhaseBurstsError, false,
     [] { return Call("SetTxRmsPhaseBursts", ::SetTxRmsPhaseBursts, cfg::RMSBursts); }},
    {kStrTxFreqLimitsError, false,
     [] { return Call("SetTxFreqLimits", ::SetTxFreqLimits, cfg::FreqLimit); }},
    {kStrTxTimingLimitError, false,
     [] { return Call("SetTxTimingLimit", ::SetTxTimingLimit, cfg::TimingLimit); }},
    {kStrPeakPhaseLimitsError, false,
     [] { return Call("SetPeakPhaseLimits", ::SetPeakPhaseLimits, cfg::PeakLimit); }},
    {kStrRmsPhaseLimitsError, false,
     [] { return Call("SetRmsPhaseLimits", ::SetRmsPhaseLimits, cfg::RMSLimit); }},
    {kStrTxPowerLimitsError, false,
     [] { return SetPowerLimits(0, cfg::TopPowerHi, cfg::TopPowerLo); }},
    {kStrTxPowerLimitsError, false,
     [] { return SetPowerLimits(1, cfg::StdPowerHi, cfg::StdPowerLo); }},
    {kStrTxPowerLimitsError, false,
     [] { return SetPowerLimits(2, cfg::MidPowerHi, cfg::MidPowerLo); }},
    {kStrTxPowerLimitsError, false,
     [] { return SetPowerLimits(3, cfg::LowPowerHi, cfg::LowPowerLo); }},
    {kStrRxLevLimitsError, false,
     [] { return Call("SetRxLevLimits", ::SetRxLevLimits, cfg::RxLevLo, cfg::RxLevHi); }},
    {kStrRxQualLimitsError, false,
     [] { return Call("SetRxQualLimits", ::SetRxQualLimits, cfg::RxQualLim); }},
    {kStrRxber1LimitsError, false,
     [] { return Call("SetRxber1Limits", ::SetRxber1Limits, cfg::Ber1Lim); }},
    {kStrRxber2LimitsError, false,
     [] { return Call("SetRxber2Limits", ::SetRxber2Limits, cfg::Ber2Lim); }},
    {kStrRxferLimitsError, false,
     [] { return Call("SetRxferLimits", ::SetRxferLimits, cfg::FerLim); }},
    {kStrRxrber1bLimitsError, false,
     [] { return Call("SetRxrber1bLimits", ::SetRxrber1bLimits, cfg::Rber1bLim); }},
    {kStrRxrber2LimitsError, false,
     [] { return Call("SetRxrber2Limits", ::SetRxrber2Limits, cfg::Rber2Lim); }},
    {kStrRxber1SamplesError, false,
     [] { return Call("SetRxber1Samples", ::SetRxber1Samples, U(cfg::Ber1Samples)); }},
    {kStrRxber2SamplesError, false,
     [] { return Call("SetRxber2Samples", ::SetRxber2Samples, U(cfg::Ber2Samples)); }},
    {kStrRxferSamplesError, false,
     [] { return Call("SetRxferSamples", ::SetRxferSamples, U(cfg::FerSamples)); }},
    {kStrRxrber1bSamplesError, false,
     [] { return Call("SetRxrber1bSamples", ::SetRxrber1bSamples, U(cfg::Rber1bSamples)); }},
    {kStrRxrber2SamplesError, false,
     [] { return Call("SetRxrber2Samples", ::SetRxrber2Samples, U(cfg::Rber2Samples)); }},
    {kStrBccError, false, [] { return Call("SetBcc", ::SetBcc, cfg::BCC); }},
    {kStrLacError, false, [] { return Call("SetLac", ::SetLac, cfg::LAC); }},
    {kStrMccError, false, [] { return Call("SetMcc", ::SetMcc, cfg::MCC); }},
    {kStrBroadcastMnc3Error, false,
     [] { return Call("SetBroadcastMNC3", ::SetBroadcastMNC3, cfg::BcastMNC3); }},
    {kStrMncError, false, [] { return Call("SetMnc", ::SetMnc, cfg::MNC); }},
    {kStrNccError, false, [] { return Call("SetNcc", ::SetNcc, cfg::NCC); }},
    {kStrTchTscError, false, [] { return Call("SetTchTsc", ::SetTchTsc, cfg::TCHtrain); }},
    {kStrAuthentChallengeError, false,
     [] {
       // The four challenge words go in order Auth1 to Auth4, each as its unsigned bits.
       return Call("SetAuthentChallenge", ::SetAuthentChallenge, U(cfg::Auth1), U(cfg::Auth2),
                   U(cfg::Auth3), U(cfg::Auth4));
     }},
    {kStrAuthentResponseError, false,
     [] { return Call("SetAuthentResponse", ::SetAuthentResponse, U(cfg::AuthResponse)); }},
    {kStrCellBarError, false, [] { return Call("SetCellBarAccess", ::SetCellBarAccess, 0); }},
    {kStrImsiError, false,
     [] {
       // The stored IMSI passes through NormaliseImsi first. The local string lives until Call
       // returns, so c_str stays valid for the library call.
       std::string imsi = NormaliseImsi(cfg::IMSIdefault);
       return Call("SetImsi", ::SetImsi, imsi.c_str());
     }},
    {0, false,
     [] {
       // Not a library call. It resets the run-time GPRS test mode from the stored setting before
       // the GPRS_SetTestMode row reads it, so each full download drops any mode set by steps or
       // manual mode. Its message id of 0 means it never stops the download.
       cfg::CurrentGprsTestMode = cfg::GPRS_TestMode;
       return 0;
     }},
    {kStrGprsNetworkError, true,
     [] {
       return Call("GPRS_SetEnableGprsNetwork", ::GPRS_SetEnableGprsNetwork,
                   cfg::GPRS_EnableNetwork);
     }},
    {kStrGprsCodingSchemeError, true,
     [] { return Call("GPRS_SetCcs", ::GPRS_SetCcs, cfg::GPRS_ChannelCodingScheme); }},
    {kStrGprsAttachTimeoutError, true,
     [] {
       return Call("GPRS_SetAttachTimeOut", ::GPRS_SetAttachTimeOut, cfg::GPRS_AttachTimeout);
     }},
    {kStrGprsTestModeError, true,
     [] { return Call("GPRS_SetTestMode", ::GPRS_SetTestMode, GprsTestModeToSend()); }},
    {kStrGprsRxblerLimitsError, true,
     [] { return Call("GPRS_SetRxblerLimits", ::GPRS_SetRxblerLimits, cfg::GPRS_BLER_Limit); }},
    {kStrGprsRxblerSamplesError, true,
     [] { return Call("GPRS_SetRxblerSamples", ::GPRS_SetRxblerSamples, cfg::GPRS_BLER_Samples); }},
    {kStrGprsRxberLimitsError, true,
     [] { return Call("GPRS_SetRxberLimits", ::GPRS_SetRxberLimits, cfg::GPRS_BER_Limit); }},
    {kStrGprsRxberSamplesError, true,
     [] { return Call("GPRS_SetRxberSamples", ::GPRS_SetRxberSamples, cfg::GPRS_BER_Samples); }},
    {kStrGprsRaCodeError, true,
     [] { return Call("GPRS_SetRacode", ::GPRS_SetRacode, cfg::GPRS_RoutingAreaCode); }},
    {kStrGprsRaColourError, true,
     [] { return Call("GPRS_SetRacolour", ::GPRS_SetRacolour, cfg::GPRS_RoutingAreaColour); }},
};

// Reads the protocol state until two reads in a row agree: the queue of
// old reports is then drained.
int SettledProtocolState() {
  // Starts from a state of -1 so a real first read differs. The five outputs are compared as a
  // whole. If the call leaves them untouched, as when the observer supplies the result, the first
  // comparison matches and -1 is returned. After kMaxStateReads reads without settling, the last
  // read's first value is returned.
  std::array<int, 5> last = {-1, -1, 0, 0, 0};
  for (int i = 0; i < kMaxStateReads; ++i) {
    std::array<int, 5> now = last;
    Call("GetProtocolState", ::GetProtocolState, &now[0], &now[1], &now[2], &now[3], &now[4]);
    if (now == last) break;
    last = now;
  }
  return last[0];
}

// Takes down the initialising prompt only on a full download, the only path that showed it, then
// reports the refused setting with its error code. The 0 becomes DownloadTestSettings' failure
// result.
int Fail(int message, int error, int full) {
  if (full) UiUserAction(-1);
  ShowTestSetError(message, error);
  return 0;
}

}  // namespace

// A non-zero full sets the system type under the prompt, then runs the shared head and the whole
// table. Otherwise only the shared head and the modulation are sent. Returns 1 on success, or 0
// once the first refusal has been shown.
int DownloadTestSettings(int full) {
  if (full) {
    UiUserAction(kPromptInitialising);
    if (int e = Call("SetSystemType", ::SetSystemType, cfg::SystemType); e != 0) {
      return Fail(kStrSystemTypeError, e, full);
    }
  }
  const int state = SettledProtocolState();
  // A settled state of 3, 8 or 9 selects protocol mode 5, and any other state selects mode 3; a
  // state of 8 gives 5. SetProtocolMode's result is not checked, and a 2 s wait follows before the
  // TCH mode is set.
  const int mode = state == 3 || state == 8 || state == 9 ? 5 : 3;
  Call("SetProtocolMode", ::SetProtocolMode, mode);
  kplatform::SleepMs(2000);
  if (int e = Call("SetTchMode", ::SetTchMode, 0); e != 0) return Fail(kStrTchModeError, e, full);
  if (int e = Call("SetFFTMode", ::SetFFTMode, 0); e != 0) return Fail(kStrFftModeError, e, full);
  // Only the test head gets the default CLI data, on both paths, and a refusal here stops nothing.
  if (HeadOnly()) SetCliDataDefault();
  // The partial path sends only the modulation of the table's rows. It has no prompt to take down,
  // so Fail is passed full = 0.
  if (!full) {
    if (int e = Call("SetModulation", ::SetModulation, 1); e != 0)
      return Fail(kStrModulationError, e, full);
    return 1;
  }
  // Rows run in table order. Head-only rows are skipped on other testers, and a row with message 0
  // never stops the download, whatever its call returns.
  for (const DownloadStep& step : kFullDownload) {
    if (step.head_only && !HeadOnly()) continue;
    int e = step.call();
    if (e != 0 && step.message != 0) return Fail(step.message, e, full);
  }
  // Every row was accepted, so the initialising prompt shown at the start is taken down.
  UiUserAction(-1);
  return 1;
}

}  // namespace kestrova
