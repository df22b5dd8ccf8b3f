// What each back end makes of a setting, and what the store keeps then: the
// simulation accepts without a link, the test head and the text-command sets
// with no link answer 14 and keep nothing, each refuses what it does not
// offer, and a back end's refusal leaves the stored value alone, except
// where the setting says otherwise.
#include <cstring>
#include <string>

#include "cdlib.h"
#include "gtest/gtest.h"
#include "kplatform/kplatform.h"
#include "settings_fixture.h"

namespace cdlib {
namespace {

// What the store keeps when the back end does not return 0.
enum class Keep {
  kOnSuccess,           // the old value
  kAlways,              // the new value whatever the result
  kZeroWhenNotOffered,  // 0 after 23 or 24
  kZeroOnTextRefusal,   // 0 after a text-command set's 24
  kNothing,             // nothing is stored at all
};

// One call of a setter with a fixed value, the getter that shows it, and the
// result from each back end: the simulation, a text-command set and a test
// head, both with no link open.
struct Probe {
  const char* name;
  int (*set)();
  double (*get)();
  double value;
  int sim, text, head;
  Keep keep = Keep::kOnSuccess;
  bool reaches_backend = true;
};

template <void (*Get)(int, int*)>
double RecordOf() {
  int v = -99999;
  Get(0, &v);
  return v;
}
double Nothing() { return 0; }
double ImsiNumber() {
  char imsi[CDLIB_IMSI_BYTES];
  GetImsi(imsi);
  return imsi[0] == '\0' ? -1 : std::stod(imsi);
}
double CliByte1() {
  char cli[CDLIB_CLI_DATA_BYTES] = {};
  GetCliData(cli);
  return static_cast<unsigned char>(cli[1]);
}

constexpr int kNoLink = TS_ERR_PORT_NOT_SET_UP;
constexpr int kNotSupported = TS_ERR_NOT_SUPPORTED;
constexpr int kNotImplemented = TS_ERR_NOT_IMPLEMENTED;

const Probe kProbes[] = {
    {"SetBcchArfcn", [] { return SetBcchArfcn(70); }, RecordOf<GetBcchArfcn>, 70, 0, kNoLink,
     kNoLink},
    {"SetTchArfcn", [] { return SetTchArfcn(20, 3); }, RecordOf<GetTchArfcn>, 20, 0, kNoLink,
     kNoLink},
    {"SetMsPower", [] { return SetMsPower(7); }, RecordOf<GetMsPower>, 7, 0, kNoLink, kNoLink},
    {"SetMsRachPower", [] { return SetMsRachPower(6); }, RecordOf<GetMsRachPower>, 6, 0,
     kNotImplemented, kNoLink},
    {"SetMsTiming", [] { return SetMsTiming(10); }, IntOf<GetMsTiming>, 10, 0, kNoLink, kNoLink},
    {"SetRfgenLevel", [] { return SetRfgenLevel(-700); }, IntOf<GetRfgenLevel>, -700, 0, kNoLink,
     kNoLink},
    {"SetRfOffset", [] { return SetRfOffset(-30, -40); },
     [] {
       int lo = 0;
       GetRfOffset(nullptr, &lo, nullptr);
       return static_cast<double>(lo);
     },
     -30, 0, kNoLink, kNoLink},
    {"SetLoBandRfOffset", [] { return SetLoBandRfOffset(-20, -25); },
     [] {
       int out = 0;
       GetLoBandRfOffset(nullptr, &out);
       return static_cast<double>(out);
     },
     -25, 0, kNoLink, kNoLink},
    {"SetHiBandRfOffset", [] { return SetHiBandRfOffset(-22, -27); },
     [] {
       int in = 0;
       GetHiBandRfOffset(&in, nullptr);
       return static_cast<double>(in);
     },
     -22, 0, kNoLink, kNoLink},
    {"SetModulation", [] { return SetModulation(0); }, IntOf<GetModulation>, 0, 0, kNoLink,
     kNoLink},
    {"SetTchMode", [] { return SetTchMode(2); }, IntOf<GetTchMode>, 2, 0, kNoLink, kNoLink},
    {"SetEnableEFRCodec", [] { return SetEnableEFRCodec(1); },
     [] {
       const Store s = ReadStore();  // the getter hides it on a text set
       return static_cast<double>(s.efr_codec_requested);
     },
     1, 0, kNotSupported, 0},
    {"SetLac", [] { return SetLac(300); },
     [] {
       int v = 0;
       GetLac(&v);
       return static_cast<double>(v);
     },
     300, 0, kNoLink, kNoLink},
    {"SetBcc", [] { return SetBcc(3); },
     [] {
       int v = 0;
       GetBcc(&v);
       return static_cast<double>(v);
     },
     3, 0, kNoLink, kNoLink},
    {"SetNcc", [] { return SetNcc(4); }, IntOf<GetNcc>, 4, 0, kNoLink, kNoLink},
    {"SetBroadcastMNC3", [] { return SetBroadcastMNC3(1); }, IntOf<GetBroadcastMNC3>, 1, 0,
     kNotSupported, 0},
    {"SetMnc", [] { return SetMnc(12); }, IntOf<GetMnc>, 12, 0, kNoLink, kNoLink},
    {"SetMcc", [] { return SetMcc(234); }, IntOf<GetMcc>, 234, 0, kNoLink, kNoLink},
    {"SetTchTsc", [] { return SetTchTsc(2); }, IntOf<GetTchTsc>, 2, 0, kNoLink, kNoLink},
    {"SetCellBarAccess", [] { return SetCellBarAccess(1); }, IntOf<GetCellBarAccess>, 1, 0, kNoLink,
     kNoLink},
    {"SetMinLevelForAccess", [] { return SetMinLevelForAccess(-1000); },
     IntOf<GetMinLevelForAccess>, -1000, 0, kNoLink, kNoLink},
    {"SetImsiAttach", [] { return SetImsiAttach(0); }, IntOf<GetImsiAttach>, 0, 0, kNoLink,
     kNoLink},
    {"SetImsi", [] { return SetImsi("1234567"); }, ImsiNumber, 1234567, 0, kNoLink, kNoLink},
    {"SetAuthentCheck", [] { return SetAuthentCheck(0); }, IntOf<GetAuthentCheck>, 0, 0, 0, 0,
     Keep::kOnSuccess, false},
    {"SetAuthentChallenge", [] { return SetAuthentChallenge(1, 2, 3, 4); },
     [] {
       unsigned w0 = 0;
       GetAuthentChallenge(&w0, nullptr, nullptr, nullptr);
       return static_cast<double>(w0);
     },
     1, 0, kNoLink, kNoLink},
    {"SetAuthentResponse", [] { return SetAuthentResponse(77); },
     [] {
       unsigned r = 0;
       GetAuthentResponse(&r);
       return static_cast<double>(r);
     },
     77, 0, kNoLink, 0},
    {"SetEnquiryMode", [] { return SetEnquiryMode(2); }, IntOf<GetEnquiryMode>, 2, kNotImplemented,
     kNotImplemented, kNoLink, Keep::kZeroOnTextRefusal},
    {"SetRxber2Samples", [] { return SetRxber2Samples(1000); }, IntOf<GetRxber2Samples>, 1000, 0,
     kNoLink, kNoLink},
    {"SetTxPeakPhaseBursts", [] { return SetTxPeakPhaseBursts(7); }, IntOf<GetTxPeakPhaseBursts>, 7,
     0, kNoLink, kNoLink},
    {"SetTxMeasMode", [] { return SetTxMeasMode(1); }, IntOf<GetTxMeasMode>, 1, 0, kNoLink,
     kNoLink},
    {"SetEnableExtensions", [] { return SetEnableExtensions(2); }, IntOf<GetEnableExtensions>, 2,
     kNotImplemented, kNotSupported, kNoLink, Keep::kZeroWhenNotOffered},
    {"SetSIO", [] { return SetSIO(1); }, IntOf<GetSIO>, 1, kNotImplemented, kNotSupported, kNoLink,
     Keep::kZeroWhenNotOffered},
    {"SetMOCallAlert", [] { return SetMOCallAlert(2); }, IntOf<GetMOCallAlert>, 2, kNotImplemented,
     kNotSupported, kNoLink, Keep::kZeroWhenNotOffered},
    {"SetBcchAgcOpen", [] { return SetBcchAgcOpen(1); }, IntOf<GetBcchAgcOpen>, 1, kNotImplemented,
     kNotSupported, kNoLink, Keep::kZeroWhenNotOffered},
    {"SetNeighbourCellUserDefined", [] { return SetNeighbourCellUserDefined(1); },
     IntOf<GetNeighbourCellUserDefined>, 1, kNotImplemented, kNotSupported, kNoLink,
     Keep::kZeroWhenNotOffered},
    {"SetRrcMode", [] { return SetRrcMode(1); }, IntOf<GetRrcMode>, 1, kNotImplemented,
     kNotSupported, kNoLink, Keep::kZeroWhenNotOffered},
    {"SetCellId", [] { return SetCellId(9); }, IntOf<GetCellId>, 9, kNotSupported, kNotSupported,
     kNoLink},
    {"SetRejectRachMode", [] { return SetRejectRachMode(1); }, IntOf<GetRejectRachMode>, 1,
     kNotSupported, kNotSupported, kNoLink},
    {"SetRejectRachWait", [] { return SetRejectRachWait(9); }, IntOf<GetRejectRachWait>, 9,
     kNotSupported, kNotSupported, kNoLink},
    {"SetUseClearFromLandCause", [] { return SetUseClearFromLandCause(1); },
     IntOf<GetUseClearFromLandCause>, 1, kNotImplemented, kNotSupported, 0},
    {"SetMtSmsServiceCentreAddress", [] { return SetMtSmsServiceCentreAddress("+447700900"); },
     Nothing, 0, kNotImplemented, kNotSupported, kNoLink, Keep::kNothing},
    {"SetMtSmsOriginatingAddress", [] { return SetMtSmsOriginatingAddress("12345"); }, Nothing, 0,
     kNotImplemented, kNotSupported, kNoLink, Keep::kNothing},
    {"SetMtSmsServiceCentreTimestamp",
     [] {
       const SmsTimestamp stamp = {{0x42, 0x10, 0x21, 0x31, 0x45, 0x00, 0x00}};
       return SetMtSmsServiceCentreTimestamp(&stamp);
     },
     Nothing, 0, kNotImplemented, kNotSupported, kNoLink, Keep::kNothing},
    {"SetNeighbourCellData",
     [] {
       const NeighbourCellData cells = {};
       return SetNeighbourCellData(&cells);
     },
     Nothing, 0, kNotImplemented, kNotSupported, kNoLink, Keep::kNothing},
    {"SetClearFromLandCauseData", [] { return SetClearFromLandCauseData(16); }, Nothing, 0,
     kNotImplemented, kNotSupported, kNoLink, Keep::kNothing},
    {"SetCliData",
     [] {
       const char cli[CDLIB_CLI_DATA_BYTES] = {3, 0x42, 1, 2};
       return SetCliData(cli);
     },
     CliByte1, 0x42, 0, kNotSupported, kNoLink},
    {"SetFFTMode", [] { return SetFFTMode(5); }, Nothing, 0, 0, 0, kNoLink, Keep::kNothing},
    {"AddTchFreqOffset", [] { return AddTchFreqOffset(1000); }, Nothing, 0, 0, kNoLink, kNoLink,
     Keep::kNothing},
    {"ResumeProtocol", [] { return ResumeProtocol(28, 0, 0); }, Nothing, 0, kNotImplemented,
     kNotImplemented, kNoLink, Keep::kNothing},
    {"WaitForMsPower", [] { return WaitForMsPower(nullptr); }, Nothing, 0, 0, kNoLink, kNoLink,
     Keep::kNothing},
    {"WaitForMsTiming", [] { return WaitForMsTiming(nullptr); }, Nothing, 0, 0, kNoLink, kNoLink,
     Keep::kNothing},
    {"GPRS_SetEnableGprsNetwork", [] { return GPRS_SetEnableGprsNetwork(0); },
     IntOf<GPRS_GetEnableGprsNetwork>, 0, 0, 0, kNoLink, Keep::kAlways},
    {"GPRS_SetAttachTimeOut", [] { return GPRS_SetAttachTimeOut(45); },
     IntOf<GPRS_GetAttachTimeOut>, 45, 0, 0, 0, Keep::kOnSuccess, false},
    {"GPRS_SetCcs", [] { return GPRS_SetCcs(3); }, IntOf<GPRS_GetCcs>, 3, 0, kNotImplemented,
     kNoLink, Keep::kAlways},
    {"GPRS_SetRacode", [] { return GPRS_SetRacode(9); }, IntOf<GPRS_GetRacode>, 9, 0,
     kNotImplemented, kNoLink},
    {"GPRS_SetRacolour", [] { return GPRS_SetRacolour(5); }, IntOf<GPRS_GetRacolour>, 5, 0,
     kNotImplemented, kNoLink},
    {"GPRS_SetTestMode", [] { return GPRS_SetTestMode(1); }, IntOf<GPRS_GetTestMode>, 1, 0,
     kNotImplemented, kNoLink},
    {"GPRS_SetRxberSamples", [] { return GPRS_SetRxberSamples(500); }, IntOf<GPRS_GetRxberSamples>,
     500, 0, kNotImplemented, kNoLink},
    {"GPRS_SetRxblerSamples", [] { return GPRS_SetRxblerSamples(50); },
     IntOf<GPRS_GetRxblerSamples>, 50, 0, kNotImplemented, kNoLink},
    {"GPRS_SetRxberLimits", [] { return GPRS_SetRxberLimits(1.5); }, DoubleOf<GPRS_GetRxberLimits>,
     1.5, 0, 0, 0, Keep::kOnSuccess, false},
    {"SetRmsPhaseLimits", [] { return SetRmsPhaseLimits(7.5); }, DoubleOf<GetRmsPhaseLimits>, 7.5,
     0, 0, 0, Keep::kOnSuccess, false},
    {"SetRxQualLimits", [] { return SetRxQualLimits(3); }, IntOf<GetRxQualLimits>, 3, 0, 0, 0,
     Keep::kOnSuccess, false},
};

double Expected(const Probe& p, BackendKind kind, int code, double before) {
  if (p.keep == Keep::kNothing) return before;
  if (code == TS_OK || p.keep == Keep::kAlways) return p.value;
  const bool not_offered = code == kNotSupported || code == kNotImplemented;
  if (p.keep == Keep::kZeroWhenNotOffered && not_offered) return 0;
  if (p.keep == Keep::kZeroOnTextRefusal && kind == BackendKind::kText && code == kNotImplemented) {
    return 0;
  }
  return before;
}

// Extensions on, an enquiry mode and SIO other than 0 (so that "becomes 0"
// shows), and a generator level that every probed offset fits.
class SettingsBackendTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    Preset();
  }
  static void Preset() {
    ResetStore();
    UpdateStore([](Store& s) {
      s.extensions_enabled = 1;
      s.enquiry_mode = 5;
      s.extended_value(ExtendedSetting::kSio) = 3;
      s.rf_gen_level = -1000;
    });
  }
  static void RunProbes(BackendKind kind, int Probe::*code_of) {
    for (const Probe& p : kProbes) {
      SCOPED_TRACE(p.name);
      Preset();
      const double before = p.get();
      const int code = p.set();
      EXPECT_EQ(code, p.*code_of);
      EXPECT_EQ(p.get(), Expected(p, kind, code, before));
    }
  }
};

TEST_F(SettingsBackendTest, SimulationAcceptsWithoutALink) {
  SetSimulationMode(1);
  ASSERT_FALSE(BackendOf(BackendKind::kSimulation).IsLinkOpen());
  RunProbes(BackendKind::kSimulation, &Probe::sim);
}

TEST_F(SettingsBackendTest, TextSetWithNoLinkAnswers14OrWhatItLacks) {
  ASSERT_EQ(SetTestSetType(kTestSetText), TS_OK);
  RunProbes(BackendKind::kText, &Probe::text);
}

// The interface's defaults, which the test head keeps until it sends the
// settings: 14 for what it would send, 0 for what it only stores.
TEST_F(SettingsBackendTest, HeadWithNoLinkAnswers14AndStoresNothing) {
  FakeBackend head(BackendKind::kHead);
  ScopedBackendOverride use(BackendKind::kHead, &head);
  RunProbes(BackendKind::kHead, &Probe::head);
}

// A back end's own failure (here 5, "Incorrect Response") leaves every
// stored value as it was, except the two GPRS settings that are kept anyway.
TEST_F(SettingsBackendTest, NothingIsStoredWhenTheBackEndRefuses) {
  RecordingBackend head(BackendKind::kHead);
  head.result_ = TS_ERR_INCORRECT_RESPONSE;
  ScopedBackendOverride use(BackendKind::kHead, &head);
  for (const Probe& p : kProbes) {
    SCOPED_TRACE(p.name);
    Preset();
    const double before = p.get();
    head.calls_.clear();
    const int code = p.set();
    if (!p.reaches_backend) {
      EXPECT_EQ(code, TS_OK);
      EXPECT_TRUE(head.calls_.empty());
      continue;
    }
    EXPECT_EQ(head.calls_.size(), 1u);
    EXPECT_EQ(code, TS_ERR_INCORRECT_RESPONSE);
    EXPECT_EQ(p.get(), p.keep == Keep::kAlways ? p.value : before);
  }
}

TEST_F(SettingsBackendTest, SystemTypeKeepsItsRecordWhenTheBackEndRefuses) {
  RecordingBackend head(BackendKind::kHead);
  ScopedBackendOverride use(BackendKind::kHead, &head);
  ASSERT_EQ(SetSystemType(1), TS_OK);
  head.result_ = TS_ERR_RESPONSE_TIMEOUT;

  EXPECT_EQ(SetSystemType(2), TS_ERR_RESPONSE_TIMEOUT);

  // The back end worked with the new record; the store went back.
  EXPECT_EQ(head.type_seen_, 2);
  EXPECT_EQ(head.working_seen_.bcch_arfcn, 661);
  int type = -1;
  GetSystemType(&type);
  EXPECT_EQ(type, 1);
  const Store s = ReadStore();
  EXPECT_EQ(s.working.bcch_arfcn, 699);
  EXPECT_EQ(s.working.tch_arfcn, 512);
}

// The GPRS network flag follows the caller even when a text set refuses it;
// the main program switches its own setting off and calls again with 0.
TEST_F(SettingsBackendTest, GprsNetworkOnATextSetIsRefusedButKept) {
  ASSERT_EQ(SetTestSetType(kTestSetText), TS_OK);
  EXPECT_EQ(GPRS_SetEnableGprsNetwork(1), TS_ERR_GPRS_OPTION_NOT_ENABLED);
  int on = -1;
  GPRS_GetEnableGprsNetwork(&on);
  EXPECT_EQ(on, 1);
  EXPECT_EQ(GPRS_SetEnableGprsNetwork(0), TS_OK);
  GPRS_GetEnableGprsNetwork(&on);
  EXPECT_EQ(on, 0);
}

TEST_F(SettingsBackendTest, TextSetGettersAnswerForTheSet) {
  UpdateStore([](Store& s) {
    s.efr_codec_requested = 1;
    s.efr_codec_active = 1;
    s.lac = 42;
    s.cells[0].ms_power_level = 7;
    s.cells[0].ms_rach_power_level = 3;
  });
  ASSERT_EQ(SetTestSetType(kTestSetText), TS_OK);
  int requested = -1, active = -1;
  GetEnableEFRCodec(&requested, &active);
  EXPECT_EQ(requested, 0);
  EXPECT_EQ(active, 0);
  int level = -1;
  GetMsRachPower(0, &level);  // one level for both channels
  EXPECT_EQ(level, 7);
  int lac = -1;
  EXPECT_EQ(GetLac(&lac), kNoLink);  // the read failed; the stored value still comes
  EXPECT_EQ(lac, 42);
  char imsi[CDLIB_IMSI_BYTES] = "x";
  EXPECT_EQ(GetImsi(imsi), 1);
  EXPECT_STREQ(imsi, "");

  ASSERT_EQ(SetTestSetType(kTestSetHead), TS_OK);
  GetMsRachPower(0, &level);
  EXPECT_EQ(level, 3);
  GetEnableEFRCodec(&requested, &active);
  EXPECT_EQ(requested, 1);
}

// A text-command set has one power level: setting it sets the working RACH
// level too (the transmitter judging of access bursts reads that).
TEST_F(SettingsBackendTest, MsPowerOnATextSetAlsoSetsTheWorkingRachLevel) {
  RecordingBackend text(BackendKind::kText);
  ScopedBackendOverride use(BackendKind::kText, &text);
  ASSERT_EQ(SetTestSetType(kTestSetText), TS_OK);
  ASSERT_EQ(SetMsPower(11), TS_OK);
  Store s = ReadStore();
  EXPECT_EQ(s.working.ms_power_level, 11);
  EXPECT_EQ(s.working.ms_rach_power_level, 11);
  EXPECT_EQ(s.cells[0].ms_rach_power_level, 2);  // the record keeps its own

  RecordingBackend head(BackendKind::kHead);
  ScopedBackendOverride use_head(BackendKind::kHead, &head);
  ASSERT_EQ(SetTestSetType(kTestSetHead), TS_OK);
  ASSERT_EQ(SetMsPower(12), TS_OK);
  s = ReadStore();
  EXPECT_EQ(s.working.ms_rach_power_level, 11);
}

TEST_F(SettingsBackendTest, SimulatedEfrCodecIsAcknowledgedAtOnce) {
  SetSimulationMode(1);
  ASSERT_EQ(SetEnableEFRCodec(1), TS_OK);
  int requested = 0, active = 0;
  GetEnableEFRCodec(&requested, &active);
  EXPECT_EQ(requested, 1);
  EXPECT_EQ(active, 1);
  ASSERT_EQ(SetEnableEFRCodec(0), TS_OK);
  GetEnableEFRCodec(&requested, &active);
  EXPECT_EQ(active, 0);

  // With the text-command type behind the simulation there is no codec.
  SetSimulationMode(0);
  ASSERT_EQ(SetTestSetType(kTestSetText), TS_OK);
  SetSimulationMode(1);
  EXPECT_EQ(SetEnableEFRCodec(1), kNotSupported);
  EXPECT_EQ(SetEnableEFRCodec(0), TS_OK);
}

TEST_F(SettingsBackendTest, SimulatedMobileReportsWhatItWasAskedFor) {
  SetSimulationMode(1);
  ASSERT_EQ(SetMsPower(13), TS_OK);
  ASSERT_EQ(SetMsTiming(21), TS_OK);
  int level = -1, timing = -1, valid = -1;
  EXPECT_EQ(GetReportedMsPower(&level, &valid), TS_OK);
  EXPECT_EQ(level, 13);
  EXPECT_EQ(valid, 1);
  EXPECT_EQ(GetReportedMsTiming(&timing, nullptr), TS_OK);
  EXPECT_EQ(timing, 21);
}

// On the control channel the offsets in use are those of the BCCH's band.
TEST_F(SettingsBackendTest, SimulatedOffsetsInUseFollowTheBcchBand) {
  SetSimulationMode(1);
  ASSERT_EQ(SetSystemType(3), TS_OK);  // 900/1800, BCCH 62
  ASSERT_EQ(SetLoBandRfOffset(-20, -25), TS_OK);
  ASSERT_EQ(SetHiBandRfOffset(-40, -45), TS_OK);
  int input = 0, output = 0;
  GetCurrentBandRfOffset(&input, &output);
  EXPECT_EQ(input, -20);
  EXPECT_EQ(output, -25);

  ASSERT_EQ(SetBcchArfcn(600), TS_OK);
  GetCurrentBandRfOffset(&input, &output);
  EXPECT_EQ(input, -40);
  EXPECT_EQ(output, -45);
  int current = 0;
  GetRfOffset(&current, nullptr, nullptr);
  EXPECT_EQ(current, -40);

  ASSERT_EQ(SetRfOffset(-5, -7), TS_OK);
  GetCurrentBandRfOffset(&input, &output);
  EXPECT_EQ(input, -7);
  EXPECT_EQ(output, -7);
}

// With no link there is no settling thread: the simulated level change
// leaves the level settled, so a measurement would not wait for nothing.
TEST_F(SettingsBackendTest, SimulatedLevelChangeWithoutALinkIsSettledAtOnce) {
  SetSimulationMode(1);
  ASSERT_EQ(SetRfgenLevel(-600), TS_OK);
  EXPECT_TRUE(GetEvent(FrameEvent::kLevelSettled).IsSet());
  EXPECT_EQ(WaitForRfgenLevel(nullptr), TS_OK);
}

TEST_F(SettingsBackendTest, WaitForRfgenLevelEndsOnTheAbortEvent) {
  KpHandle abort = KpCreateEvent(/*manual_reset=*/1, /*initially_set=*/0);
  ASSERT_NE(abort, nullptr);
  EXPECT_EQ(WaitForRfgenLevel(abort), TS_OK);  // settled, not aborted

  GetEvent(FrameEvent::kLevelSettled).Reset();
  KpSetEvent(abort);
  EXPECT_EQ(WaitForRfgenLevel(abort), TS_ERR_USER_ABORT);
  GetEvent(FrameEvent::kLevelSettled).Set();
  EXPECT_EQ(WaitForRfgenLevel(abort), TS_ERR_USER_ABORT);  // the stop wins

  KpCloseHandle(abort);
  EXPECT_EQ(WaitForRfgenLevel(abort), TS_ERR_INVALID_REQUEST);  // no longer an event
  int dummy = 0;
  EXPECT_EQ(WaitForMsPower(&dummy), TS_ERR_INVALID_REQUEST);
}

}  // namespace
}  // namespace cdlib
