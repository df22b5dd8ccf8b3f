// The download of the stored test settings into the test-set library after
// the link opens (and its first part when a step re-initialises the test
// set). The library holds every setting; the program pushes its stored ones
// in a fixed order, and the first refused one ends the download.
#include <array>
#include <cstring>

#include "cdlib.h"
#include "core/core_strings.h"
#include "core/gprs_mode.h"
#include "core/helpers.h"
#include "core/message_box.h"
#include "core/settings.h"
#include "core/testset_session.h"
#include "core/ui_requests.h"
#include "kplatform/clock.h"
#include "testset_calls.h"

namespace kestrova {

using testset_calls::Call;

namespace {

// Dialog id that UiUserAction shows while a full download runs. Every end of a full download,
// through Fail or after the last row, sends UiUserAction(-1) after it.
inline constexpr int kPromptInitialising = 239;
// Error code that the plain SetRfOffset row turns into success. Only this value lets the download
// go on past a refused call in that row.
inline constexpr int kErrLevelChanged = 61;
// GetProtocolState reads a queue of reports; a library that kept inventing
// new ones must not hold the download for ever.
inline constexpr int kMaxStateReads = 1000;

// Casts a signed setting for the calls that take unsigned values. A negative setting wraps, so -1
// is sent as the largest unsigned value.
unsigned U(int32_t v) { return static_cast<unsigned>(v); }

// True when the opened tester type is 0. It is read from the session on every call and enables
// both the head_only rows and the default CLI data push.
bool HeadOnly() { return Session().opened_tester_type == 0; }

// One row of the download: the message shown when the library refuses it,
// and whether only the test head gets it. A message id of 0: the result is
// ignored.
struct DownloadStep {
  int message;
  bool head_only;
  // Makes one library call and returns its error code. DownloadTestSettings treats any non-zero
  // value as a refusal.
  int (*call)();
};

// Sends a zero-filled buffer of CDLIB_CLI_DATA_BYTES with kDefaultCliData copied to its start, so
// the bytes past the default stay zero. The default must fit in that size.
int SetCliDataDefault() {
  char cli[CDLIB_CLI_DATA_BYTES] = {};
  std::memcpy(cli, kDefaultCliData, sizeof kDefaultCliData);
  return Call("SetCliData", ::SetCliData, static_cast<const char*>(cli));
}

// A stored mode of 2 is replaced by GetDefaultGprsMode(), and any other value is sent as stored.
// The row that copies GPRS_TestMode into CurrentGprsTestMode runs just before, so a configured 2
// is sent as the default mode.
int GprsTestModeToSend() {
  return cfg::CurrentGprsTestMode == 2 ? GetDefaultGprsMode() : cfg::CurrentGprsTestMode;
}

// Groups 0 to 3 take the top, standard, mid and low pairs from the table below, upper limit first.
int SetPowerLimits(int group, double upper, double lower) {
  return Call("SetTxPowerLimits", ::SetTxPowerLimits, group, upper, lower);
}

// The full download, in its order (the order is what the test head's own
// checks rely on: limits after the channels, the GPRS settings last).
const DownloadStep kFullDownload[] = {
    {28560, false, [] { return Call("SetAuthentCheck", ::SetAuthentCheck, cfg::AuthEnabled); }},
    {28519, false, [] { return Call("SetImsiAttach", ::SetImsiAttach, cfg::ImsiDetach); }},
    {28505, false, [] { return Call("SetBcchArfcn", ::SetBcchArfcn, cfg::BCCH); }},
    {28562, false, [] { return Call("SetTchArfcn", ::SetTchArfcn, cfg::TCH, cfg::TN); }},
    {28507, false, [] { return Call("SetMsPower", ::SetMsPower, cfg::PL); }},
    {28576, true, [] { return Call("SetMsRachPower", ::SetMsRachPower, cfg::RACHPL); }},
    {28508, false, [] { return Call("SetMsTiming", ::SetMsTiming, cfg::TA); }},
    {28504, false,
     [] {
       // A zero offset on both arguments goes before the low- and high-band offsets.
       // kErrLevelChanged is mapped to 0; any other error stops the download with the message
       // shared by all three offset rows.
       int e = Call("SetRfOffset", ::SetRfOffset, 0, 0);
       return e == kErrLevelChanged ? 0 : e;
     }},
    {28506, false, [] { return Call("SetRfgenLevel", ::SetRfgenLevel, cfg::GenLevel); }},
    {28504, false,
     [] {
       return Call("SetLoBandRfOffset", ::SetLoBandRfOffset, cfg::LoBandTxOffset,
                   cfg::LoBandRxOffset);
     }},
    {28504, false,
     [] {
       return Call("SetHiBandRfOffset", ::SetHiBandRfOffset, cfg::HiBandTxOffset,
                   cfg::HiBandRxOffset);
     }},
    {28563, false, [] { return Call("SetModulation", ::SetModulation, 1); }},
    {0, false,
     [] { return Call("SetRegistrationTimeOut", ::SetRegistrationTimeOut, cfg::RegTimeout); }},
    {0, false, [] { return Call("SetProtocolTimeOut", ::SetProtocolTimeOut, cfg::ProtTimeout); }},
    {28535, false, [] { return Call("SetTxMeasMode", ::SetTxMeasMode, cfg::Average); }},
    {28536, false, [] { return Call("SetMinLevelForAccess", ::SetMinLevelForAccess, cfg::MinRx); }},
    {28532, false, [] { return Call("SetTxFreqBursts", ::SetTxFreqBursts, cfg::FreqBursts); }},
    {28534, false,
     [] { return Call("SetTxPeakPhaseBursts", ::SetTxPeakPhaseBursts, cfg::PeakBursts); }},
    {28533, false, [] { return Call("SetTxRmsPhaseBursts", ::SetTxRmsPhaseBursts, cfg::RMSBursts); }},
    {28522, false, [] { return Call("SetTxFreqLimits", ::SetTxFreqLimits, cfg::FreqLimit); }},
    {28521, false, [] { return Call("SetTxTimingLimit", ::SetTxTimingLimit, cfg::TimingLimit); }},
    {28524, false, [] { return Call("SetPeakPhaseLimits", ::SetPeakPhaseLimits, cfg::PeakLimit); }},
    {28523, false, [] { return Call("SetRmsPhaseLimits", ::SetRmsPhaseLimits, cfg::RMSLimit); }},
    {28520, false, [] { return SetPowerLimits(0, cfg::TopPowerHi, cfg::TopPowerLo); }},
    {28520, false, [] { return SetPowerLimits(1, cfg::StdPowerHi, cfg::StdPowerLo); }},
    {28520, false, [] { return SetPowerLimits(2, cfg::MidPowerHi, cfg::MidPowerLo); }},
    {28520, false, [] { return SetPowerLimits(3, cfg::LowPowerHi, cfg::LowPowerLo); }},
    {28525, false,
     [] { return Call("SetRxLevLimits", ::SetRxLevLimits, cfg::RxLevLo, cfg::RxLevHi); }},
    {28526, false, [] { return Call("SetRxQualLimits", ::SetRxQualLimits, cfg::RxQualLim); }},
    {28527, false, [] { return Call("SetRxber1Limits", ::SetRxber1Limits, cfg::Ber1Lim); }},
    {28528, false, [] { return Call("SetRxber2Limits", ::SetRxber2Limits, cfg::Ber2Lim); }},
    {28531, false, [] { return Call("SetRxferLimits", ::SetRxferLimits, cfg::FerLim); }},
    {28529, false, [] { return Call("SetRxrber1bLimits", ::SetRxrber1bLimits, cfg::Rber1bLim); }},
    {28530, false, [] { return Call("SetRxrber2Limits", ::SetRxrber2Limits, cfg::Rber2Lim); }},
    {28509, false,
     [] { return Call("SetRxber1Samples", ::SetRxber1Samples, U(cfg::Ber1Samples)); }},
    {28510, false,
     [] { return Call("SetRxber2Samples", ::SetRxber2Samples, U(cfg::Ber2Samples)); }},
    {28513, false, [] { return Call("SetRxferSamples", ::SetRxferSamples, U(cfg::FerSamples)); }},
    {28511, false,
     [] { return Call("SetRxrber1bSamples", ::SetRxrber1bSamples, U(cfg::Rber1bSamples)); }},
    {28512, false,
     [] { return Call("SetRxrber2Samples", ::SetRxrber2Samples, U(cfg::Rber2Samples)); }},
    {28515, false, [] { return Call("SetBcc", ::SetBcc, cfg::BCC); }},
    {28514, false, [] { return Call("SetLac", ::SetLac, cfg::LAC); }},
    {28518, false, [] { return Call("SetMcc", ::SetMcc, cfg::MCC); }},
    {28574, false, [] { return Call("SetBroadcastMNC3", ::SetBroadcastMNC3, cfg::BcastMNC3); }},
    {28516, false, [] { return Call("SetMnc", ::SetMnc, cfg::MNC); }},
    {28517, false, [] { return Call("SetNcc", ::SetNcc, cfg::NCC); }},
    {28565, false, [] { return Call("SetTchTsc", ::SetTchTsc, cfg::TCHtrain); }},
    {28566, false,
     [] {
       // All four challenge words go through U, so negative settings wrap.
       return Call("SetAuthentChallenge", ::SetAuthentChallenge, U(cfg::Auth1), U(cfg::Auth2),
                   U(cfg::Auth3), U(cfg::Auth4));
     }},
    {28567, false,
     [] { return Call("SetAuthentResponse", ::SetAuthentResponse, U(cfg::AuthResponse)); }},
    {kStrCellBarError, false, [] { return Call("SetCellBarAccess", ::SetCellBarAccess, 0); }},
    {28564, false,
     [] {
       // The normalised copy lives until Call returns, so the c_str pointer stays valid for the
       // whole library call.
       std::string imsi = NormaliseImsi(cfg::IMSIdefault);
       return Call("SetImsi", ::SetImsi, imsi.c_str());
     }},
    {0, false,
     [] {
       // This row makes no library call: it copies the configured GPRS mode into the current one
       // and returns 0. It must stay ahead of the GPRS_SetTestMode row, which reads that value.
       cfg::CurrentGprsTestMode = cfg::GPRS_TestMode;
       return 0;
     }},
    {61209, true,
     [] {
       // From here every row is head_only and is skipped unless HeadOnly() holds.
       return Call("GPRS_SetEnableGprsNetwork", ::GPRS_SetEnableGprsNetwork,
                   cfg::GPRS_EnableNetwork);
     }},
    {61210, true,
     [] { return Call("GPRS_SetCcs", ::GPRS_SetCcs, cfg::GPRS_ChannelCodingScheme); }},
    {61211, true,
     [] {
       return Call("GPRS_SetAttachTimeOut", ::GPRS_SetAttachTimeOut, cfg::GPRS_AttachTimeout);
     }},
    {61212, true, [] { return Call("GPRS_SetTestMode", ::GPRS_SetTestMode, GprsTestModeToSend()); }},
    {61213, true,
     [] { return Call("GPRS_SetRxblerLimits", ::GPRS_SetRxblerLimits, cfg::GPRS_BLER_Limit); }},
    {61214, true,
     [] {
       return Call("GPRS_SetRxblerSamples", ::GPRS_SetRxblerSamples, cfg::GPRS_BLER_Samples);
     }},
    {61215, true,
     [] { return Call("GPRS_SetRxberLimits", ::GPRS_SetRxberLimits, cfg::GPRS_BER_Limit); }},
    {61216, true,
     [] {
       return Call("GPRS_SetRxberSamples", ::GPRS_SetRxberSamples, cfg::GPRS_BER_Samples);
     }},
    {61217, true, [] { return Call("GPRS_SetRacode", ::GPRS_SetRacode, cfg::GPRS_RoutingAreaCode); }},
    {61218, true,
     [] { return Call("GPRS_SetRacolour", ::GPRS_SetRacolour, cfg::GPRS_RoutingAreaColour); }},
};

// Reads the protocol state until two reads in a row agree: the queue of
// old reports is then drained.
int SettledProtocolState() {
  // The first read is compared with {-1,-1,0,0,0}. Because now begins as a copy of last, a read
  // that changes none of the five values ends the loop at once. After kMaxStateReads reads with no
  // two matching, the latest read is used, and only its first value is returned.
  std::array<int, 5> last = {-1, -1, 0, 0, 0};
  for (int i = 0; i < kMaxStateReads; ++i) {
    std::array<int, 5> now = last;
    Call("GetProtocolState", ::GetProtocolState, &now[0], &now[1], &now[2], &now[3], &now[4]);
    if (now == last) break;
    last = now;
  }
  return last[0];
}

// Clears the initialising prompt only when full is set, since only a full download opened it, then
// shows the message with the library error. It returns 0 so callers can return its result
// directly.
int Fail(int message, int error, int full) {
  if (full) UiUserAction(-1);
  ShowTestSetError(message, error);
  return 0;
}

}  // namespace

// With full set it sends the system type, the shared first part and then every row of
// kFullDownload. With full zero it sends the shared first part and the modulation only. Returns 1
// on success and 0 at the first refused call that has a message.
int DownloadTestSettings(int full) {
  if (full) {
    UiUserAction(kPromptInitialising);
    if (int e = Call("SetSystemType", ::SetSystemType, cfg::SystemType); e != 0) {
      return Fail(28561, e, full);
    }
  }
  const int state = SettledProtocolState();
  // States 3, 8 and 9 select protocol mode 5, and any other settled state selects mode 3; for
  // example a state of 4 gives mode 3. The result of SetProtocolMode is not checked.
  const int mode = state == 3 || state == 8 || state == 9 ? 5 : 3;
  Call("SetProtocolMode", ::SetProtocolMode, mode);
  // Blocks the calling thread for 2000 ms between the mode change and the next calls.
  kplatform::SleepMs(2000);
  if (int e = Call("SetTchMode", ::SetTchMode, 0); e != 0) return Fail(28554, e, full);
  if (int e = Call("SetFFTMode", ::SetFFTMode, 0); e != 0) return Fail(28569, e, full);
  // The result of the CLI push is ignored, so a refusal there does not stop the download.
  if (HeadOnly()) SetCliDataDefault();
  if (!full) {
    // The short path sends the same modulation, with the same message, as the matching row of
    // kFullDownload.
    if (int e = Call("SetModulation", ::SetModulation, 1); e != 0) return Fail(28563, e, full);
    return 1;
  }
  for (const DownloadStep& step : kFullDownload) {
    // A non-zero error from a row whose message is 0 is dropped, and the loop goes on.
    if (step.head_only && !HeadOnly()) continue;
    int e = step.call();
    if (e != 0 && step.message != 0) return Fail(step.message, e, full);
  }
  // Closes the initialising prompt after the last row. The short path returns before this point
  // and never opened the prompt.
  UiUserAction(-1);
  return 1;
}

}  // namespace kestrova
