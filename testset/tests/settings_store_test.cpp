// The settings store: its values at load as the getters give them, the
// seven system-type records and how SetSystemType switches them, the getters'
// own rules, and what a thread of the library sees while the caller writes.
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "cdlib.h"
#include "gtest/gtest.h"
#include "settings_fixture.h"

namespace cdlib {
namespace {

// Each row pairs a getter with the value it must give right after the fixture's load; the rows and
// the four Tx power groups below are checked independently, so one wrong default does not hide the
// others.
TEST_F(SettingsTest, GettersGiveTheValuesAtLoad) {
  struct Case {
    const char* name;
    std::function<double()> get;
    double at_load;
  };
  // Turns a getter with two output pointers into a function that returns the first or the second
  // output. Both outputs start at -1, so a getter that writes nothing fails against the expected 0
  // instead of passing by accident.
  const auto pair = [](void (*get)(int*, int*), bool first) {
    return [get, first] {
      int a = -1, b = -1;
      get(&a, &b);
      // Both int and double getters return a double, so one table can hold them and compare them
      // with EXPECT_EQ.
      return static_cast<double>(first ? a : b);
    };
  };
  const Case kCases[] = {
      {"system type", IntOf<GetSystemType>, 0},
      {"MS timing", IntOf<GetMsTiming>, 0},
      {"generator level", IntOf<GetRfgenLevel>, -800},
      {"low band input", pair(GetLoBandRfOffset, true), 0},
      {"low band output", pair(GetLoBandRfOffset, false), 0},
      {"high band input", pair(GetHiBandRfOffset, true), 0},
      {"high band output", pair(GetHiBandRfOffset, false), 0},
      {"offsets in use", pair(GetCurrentBandRfOffset, true), 0},
      {"modulation", IntOf<GetModulation>, 1},
      {"TCH mode", IntOf<GetTchMode>, 0},
      {"EFR requested", pair(GetEnableEFRCodec, true), 0},
      {"EFR active", pair(GetEnableEFRCodec, false), 0},
      {"LAC",
       [] {
         // Starts at -1 for the same reason as the pair lambda: an unwritten value cannot match
         // the expected 0.
         int v = -1;
         GetLac(&v);
         return static_cast<double>(v);
       },
       0},
      {"BCC",
       [] {
         // Starts at -1 so that a GetBcc which writes nothing fails against the expected 1.
         int v = -1;
         GetBcc(&v);
         return static_cast<double>(v);
       },
       1},
      {"NCC", IntOf<GetNcc>, 1},
      {"MNC3", IntOf<GetBroadcastMNC3>, 0},
      {"MNC", IntOf<GetMnc>, 1},
      {"MCC", IntOf<GetMcc>, 1},
      {"TSC", IntOf<GetTchTsc>, 5},
      {"cell barred", IntOf<GetCellBarAccess>, 0},
      {"min level for access", IntOf<GetMinLevelForAccess>, 0},
      {"IMSI attach", IntOf<GetImsiAttach>, 1},
      {"authentication check", IntOf<GetAuthentCheck>, 1},
      {"enquiry mode", IntOf<GetEnquiryMode>, 0},
      {"Rxber1 samples", IntOf<GetRxber1Samples>, 45500},
      {"Rxber2 samples", IntOf<GetRxber2Samples>, 8200},
      {"Rxrber1b samples", IntOf<GetRxrber1bSamples>, 33000},
      {"Rxrber2 samples", IntOf<GetRxrber2Samples>, 8200},
      {"Rxfer samples", IntOf<GetRxferSamples>, 500},
      {"TxFreq bursts", IntOf<GetTxFreqBursts>, 20},
      {"TxRmsPhase bursts", IntOf<GetTxRmsPhaseBursts>, 20},
      {"TxPeakPhase bursts", IntOf<GetTxPeakPhaseBursts>, 20},
      {"Tx measurement mode", IntOf<GetTxMeasMode>, 0},
      {"registration time-out", IntOf<GetRegistrationTimeOut>, 30},
      {"protocol time-out", IntOf<GetProtocolTimeOut>, 20},
      {"extensions", IntOf<GetEnableExtensions>, 0},
      {"SIO", IntOf<GetSIO>, 0},
      {"MO call alert", IntOf<GetMOCallAlert>, 1},
      {"BCCH AGC open", IntOf<GetBcchAgcOpen>, 0},
      {"neighbour list user-defined", IntOf<GetNeighbourCellUserDefined>, 0},
      {"RRC mode", IntOf<GetRrcMode>, 0},
      {"use clear-from-land cause", IntOf<GetUseClearFromLandCause>, 0},
      {"cell identity", IntOf<GetCellId>, 1},
      {"reject-RACH mode", IntOf<GetRejectRachMode>, 0},
      {"reject-RACH wait", IntOf<GetRejectRachWait>, 4},
      {"RMS phase limit", DoubleOf<GetRmsPhaseLimits>, 5.0},
      {"peak phase limit", DoubleOf<GetPeakPhaseLimits>, 20.0},
      {"timing limit", DoubleOf<GetTxTimingLimit>, 1.0},
      {"frequency limit", DoubleOf<GetTxFreqLimits>, 0.1},
      {"Rxber1 limit", DoubleOf<GetRxber1Limits>, 0.41},
      {"Rxber2 limit", DoubleOf<GetRxber2Limits>, 2.439},
      {"Rxrber1b limit", DoubleOf<GetRxrber1bLimits>, 0.41},
      {"Rxrber2 limit", DoubleOf<GetRxrber2Limits>, 2.439},
      {"Rxfer limit", DoubleOf<GetRxferLimits>, 0.2},
      {"RxQual limit", IntOf<GetRxQualLimits>, 0},
      {"RxLev low levels", pair(GetRxLevLimits, true), 4},
      {"RxLev other levels", pair(GetRxLevLimits, false), 6},
      {"GPRS network", IntOf<GPRS_GetEnableGprsNetwork>, 1},
      {"GPRS attach time-out", IntOf<GPRS_GetAttachTimeOut>, 30},
      {"GPRS coding scheme", IntOf<GPRS_GetCcs>, 0},
      {"routing area code", IntOf<GPRS_GetRacode>, 0},
      {"routing area colour", IntOf<GPRS_GetRacolour>, 0},
      {"GPRS test mode", IntOf<GPRS_GetTestMode>, 2},
      {"GPRS BER samples", IntOf<GPRS_GetRxberSamples>, 20000},
      {"GPRS BLER samples", IntOf<GPRS_GetRxblerSamples>, 400},
      {"GPRS BER limit", DoubleOf<GPRS_GetRxberLimits>, 0.02},
      {"GPRS BLER limit", DoubleOf<GPRS_GetRxblerLimits>, 10.0},
  };
  for (const Case& c : kCases) {
    // Labels any failure in this iteration with the row's name, since all rows share one
    // EXPECT_EQ.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.get(), c.at_load);
  }

  // Group g is expected to hold g + 2 above nominal and -(g + 2) below it; for example, group 3
  // gives 5 and -5.
  const double kTxPower[4][2] = {{2, -2}, {3, -3}, {4, -4}, {5, -5}};
  for (int group = 0; group < 4; ++group) {
    double upper = 0, lower = 0;
    GetTxPowerLimits(group, &upper, &lower);
    EXPECT_EQ(upper, kTxPower[group][0]) << group;
    EXPECT_EQ(lower, kTxPower[group][1]) << group;
  }
}

TEST_F(SettingsTest, TextValuesAtLoad) {
  char imsi[CDLIB_IMSI_BYTES];
  // Fills the buffer with 'x' so that a missing terminator would show up as a non-empty string.
  std::memset(imsi, 'x', sizeof imsi);
  // GetImsi returns the bytes it copied, counting the terminator, so an empty IMSI gives 1.
  EXPECT_EQ(GetImsi(imsi), 1);  // empty: the NUL only
  EXPECT_STREQ(imsi, "");

  // 12 bytes follow: 0x80, 0x00 and the digits of 7700900123; the rest 0xFF.
  const unsigned char kCli[CDLIB_CLI_DATA_BYTES] = {12,   0x80, 0x00, 7,    7,    0,    0,    9,
                                                    0,    0,    1,    2,    3,    0xFF, 0xFF, 0xFF,
                                                    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  // Zeroed so that bytes GetCliData leaves unwritten cannot match the 0xFF padding by chance.
  char cli[CDLIB_CLI_DATA_BYTES] = {};
  GetCliData(cli);
  // Compares the whole record, including the padding after the 12 counted bytes.
  EXPECT_EQ(std::memcmp(cli, kCli, sizeof kCli), 0);

  // The simulated mobile answers the default challenge with the default
  // expected response.
  unsigned w[4] = {};
  GetAuthentChallenge(&w[0], &w[1], &w[2], &w[3]);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(w[i], kDefaultAuthentChallenge[i]) << i;
  unsigned response = 0;
  GetAuthentResponse(&response);
  EXPECT_EQ(response, kDefaultAuthentResponse);
}

// The seven records at load, one per system type.
TEST_F(SettingsTest, EachSystemTypeHasItsOwnRecord) {
  // One row per system type: the BCCH and TCH channels, the TCH timeslot, and the MS and RACH
  // power levels of that type's record.
  struct Case {
    int type, bcch, tch, timeslot, power, rach;
  };
  // Only types 0 and 5 hold RACH level 2, and types 0, 3 and 4 share the same channels, so the
  // checks tell records apart mainly by the other fields.
  const Case kCases[] = {{0, 62, 1, 1, 9, 2},   {1, 699, 512, 1, 5, 0}, {2, 661, 512, 1, 5, 0},
                         {3, 62, 1, 1, 9, 0},   {4, 62, 1, 1, 9, 0},    {5, 189, 128, 1, 9, 2},
                         {6, 189, 128, 1, 9, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.type);
    int v = -1;
    GetBcchArfcn(c.type, &v);
    EXPECT_EQ(v, c.bcch);
    GetTchArfcn(c.type, &v);
    EXPECT_EQ(v, c.tch);
    GetTchTn(c.type, &v);
    EXPECT_EQ(v, c.timeslot);
    GetMsPower(c.type, &v);
    EXPECT_EQ(v, c.power);
    GetMsRachPower(c.type, &v);
    EXPECT_EQ(v, c.rach);
  }
  // Another system type writes nothing.
  for (int type : {-1, 7, 9}) {
    // One v is shared across all five getters, so a write by any of them for a type outside 0-6
    // would change it.
    int v = 12345;
    GetBcchArfcn(type, &v);
    GetTchArfcn(type, &v);
    GetTchTn(type, &v);
    GetMsPower(type, &v);
    GetMsRachPower(type, &v);
    EXPECT_EQ(v, 12345) << type;
  }
}

// Setters change the current record and the working values; switching the
// type brings another record's values into use and leaves the first alone.
TEST_F(SettingsTest, SystemTypeSwitchesTheRecordInUse) {
  SetSimulationMode(1);
  ASSERT_EQ(SetBcchArfcn(70), TS_OK);
  // The second argument is the timeslot; the check of tch_timeslot after switching back shows the
  // 4 was kept.
  ASSERT_EQ(SetTchArfcn(30, 4), TS_OK);
  ASSERT_EQ(SetMsPower(12), TS_OK);
  ASSERT_EQ(SetMsRachPower(6), TS_OK);

  // Switching loads record 1 into the working values, replacing the 70, 30, 12 and 6 just set for
  // type 0.
  ASSERT_EQ(SetSystemType(1), TS_OK);
  int type = -1;
  GetSystemType(&type);
  EXPECT_EQ(type, 1);
  // ReadStore gives a snapshot, so s must be read again after each later change.
  Store s = ReadStore();
  EXPECT_EQ(s.working.bcch_arfcn, 699);
  EXPECT_EQ(s.working.tch_arfcn, 512);
  EXPECT_EQ(s.working.ms_power_level, 5);
  ASSERT_EQ(SetBcchArfcn(700), TS_OK);
  ASSERT_EQ(SetMsPower(30), TS_OK);  // DCS has level 30

  int v = -1;
  // Record 0 still holds the 70 set before the switch, which shows that setters write into the
  // record of the current type as well as the working values.
  GetBcchArfcn(0, &v);
  EXPECT_EQ(v, 70);
  GetBcchArfcn(1, &v);
  EXPECT_EQ(v, 700);
  GetMsPower(1, &v);
  EXPECT_EQ(v, 30);

  // Switching back restores all five values set before the first switch, including timeslot 4 and
  // RACH level 6, which type 1 never touched.
  ASSERT_EQ(SetSystemType(0), TS_OK);
  s = ReadStore();
  EXPECT_EQ(s.working.bcch_arfcn, 70);
  EXPECT_EQ(s.working.tch_arfcn, 30);
  EXPECT_EQ(s.working.tch_timeslot, 4);
  EXPECT_EQ(s.working.ms_power_level, 12);
  EXPECT_EQ(s.working.ms_rach_power_level, 6);
}

// At load the working RACH level is 0 while the GSM 900 record holds 2; the
// first SetSystemType brings the record's 2 into use.
TEST_F(SettingsTest, WorkingRachLevelDiffersFromTheRecordUntilTheFirstSwitch) {
  EXPECT_EQ(ReadStore().working.ms_rach_power_level, 0);
  int level = -1;
  GetMsRachPower(0, &level);
  EXPECT_EQ(level, 2);
  SetSimulationMode(1);
  // The type is already 0 at load, yet this switch still copies record 0 into the working values.
  ASSERT_EQ(SetSystemType(0), TS_OK);
  EXPECT_EQ(ReadStore().working.ms_rach_power_level, 2);
}

// 44 "Option Not Available" when the set lacks a band the type needs, or the
// type does not exist; then nothing is touched.
TEST_F(SettingsTest, SystemTypeNeedsItsBandOptions) {
  // The override sends every back-end call for the head kind to head, whose calls_ records what
  // was sent.
  RecordingBackend head(BackendKind::kHead);
  ScopedBackendOverride use(BackendKind::kHead, &head);
  head.options_ = {1, 0, 1};  // no DCS 1800
  head.gsm850_ = 0;
  struct Case {
    int type, code;
  };
  constexpr int kNoOption = TS_ERR_OPTION_NOT_AVAILABLE;
  // Types 1, 3, 5 and 6 need an option that is cleared above, while 7 and -1 are not types at all.
  // Types 2, 4 and 0 need only what remains.
  const Case kCases[] = {{1, kNoOption}, {3, kNoOption}, {5, kNoOption},
                         {6, kNoOption}, {7, kNoOption}, {-1, kNoOption},
                         {2, TS_OK},     {4, TS_OK},     {0, TS_OK}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.type);
    // Cleared for each row, so the check on calls_ below sees only this row's switch.
    head.calls_.clear();
    int before = -1;
    GetSystemType(&before);
    EXPECT_EQ(SetSystemType(c.type), c.code);
    int after = -1;
    GetSystemType(&after);
    // A refused switch leaves the previous type in place; an accepted one makes the new type
    // current.
    EXPECT_EQ(after, c.code == TS_OK ? c.type : before);
    // A refused type sends nothing to the back end, and an accepted one sends at least one call.
    EXPECT_EQ(head.calls_.empty(), c.code != TS_OK);
  }
  // Types 3 and 4 need only their high band (the dual-band option).
  head.options_ = {0, 1, 1};
  EXPECT_EQ(SetSystemType(3), TS_OK);
  // Clearing the first option makes type 0, accepted above, refused.
  EXPECT_EQ(SetSystemType(0), kNoOption);
  // A set that cannot say which options it has gives its own error.
  head.options_result_ = TS_ERR_RESPONSE_TIMEOUT;
  // The failure of the options query is passed through as it is, instead of being turned into 44.
  EXPECT_EQ(SetSystemType(0), TS_ERR_RESPONSE_TIMEOUT);
}

// A text-command set has no GSM 850 option; with no link it cannot even say
// which options it has.
TEST_F(SettingsTest, SystemType6OnATextSetIsNotAvailable) {
  RecordingBackend text(BackendKind::kText);
  text.gsm850_ = 0;
  {
    ScopedBackendOverride use(BackendKind::kText, &text);
    // Inside this scope the text kind goes to the recording back end.
    ASSERT_EQ(SetTestSetType(kTestSetText), TS_OK);
    EXPECT_EQ(SetSystemType(6), TS_ERR_OPTION_NOT_AVAILABLE);
    EXPECT_EQ(SetSystemType(4), TS_OK);
  }
  // Once the override has ended there is no port, so the switch fails before anything else is
  // checked, and the type stays at the 4 set inside the scope.
  EXPECT_EQ(SetSystemType(1), TS_ERR_PORT_NOT_SET_UP);
  int type = -1;
  GetSystemType(&type);
  EXPECT_EQ(type, 4);
}

TEST_F(SettingsTest, TchModeOf100AndMoreIsStoredWithoutSending) {
  RecordingBackend head(BackendKind::kHead);
  ScopedBackendOverride use(BackendKind::kHead, &head);
  // Modes of 100 and above are stored as the mode minus 100 without any call: 101 becomes 1, and
  // 100 below becomes 0.
  EXPECT_EQ(SetTchMode(101), TS_OK);
  EXPECT_TRUE(head.calls_.empty());
  int mode = -1;
  GetTchMode(&mode);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(SetTchMode(4), TS_OK);
  // Below 100 the mode is both sent and stored.
  EXPECT_EQ(head.last_call(), "SetTchMode 4");
  GetTchMode(&mode);
  EXPECT_EQ(mode, 4);
  head.calls_.clear();
  EXPECT_EQ(SetTchMode(100), TS_OK);
  EXPECT_TRUE(head.calls_.empty());
  GetTchMode(&mode);
  EXPECT_EQ(mode, 0);
}

// The back ends get the access level as RxLev; the store keeps 0.1 dBm.
TEST_F(SettingsTest, MinLevelForAccessReachesTheBackEndAsRxLev) {
  RecordingBackend head(BackendKind::kHead);
  ScopedBackendOverride use(BackendKind::kHead, &head);
  ASSERT_EQ(SetMinLevelForAccess(-1000), TS_OK);
  // -1000 tenths, which is -100 dBm, reaches the back end as 10 together with the raw value; -1109
  // reaches it as 0, while the getter still returns the tenths as given.
  EXPECT_EQ(head.last_call(), "SetMinLevelForAccess 10 -1000");
  ASSERT_EQ(SetMinLevelForAccess(-1109), TS_OK);
  EXPECT_EQ(head.last_call(), "SetMinLevelForAccess 0 -1109");
  int level = 0;
  GetMinLevelForAccess(&level);
  EXPECT_EQ(level, -1109);
}

// SetRfOffset sets input and output of both bands.
TEST_F(SettingsTest, RfOffsetSetsBothBandsBothWays) {
  SetSimulationMode(1);
  // The first argument goes to both directions of the low band and the second to both directions
  // of the high band.
  ASSERT_EQ(SetRfOffset(-30, 15), TS_OK);
  int in = 0, out = 0;
  GetLoBandRfOffset(&in, &out);
  EXPECT_EQ(in, -30);
  EXPECT_EQ(out, -30);
  GetHiBandRfOffset(&in, &out);
  EXPECT_EQ(in, 15);
  EXPECT_EQ(out, 15);
  int current = 1, low = 0, high = 0;
  // current starts at 1 and is not checked; only the two band values are.
  GetRfOffset(&current, &low, &high);
  EXPECT_EQ(low, -30);
  EXPECT_EQ(high, 15);
  GetRfOffset(nullptr, nullptr, nullptr);  // any pointer may be NULL
}

TEST_F(SettingsTest, ImsiTakesDigitsOnlyAndFitsItsStore) {
  SetSimulationMode(1);
  struct Case {
    const char* why;
    const char* imsi;
    int code;
  };
  const Case kCases[] = {
      {"fifteen digits", "001010123456789", TS_OK},
      {"nineteen digits", "1234567890123456789", TS_OK},
      {"twenty digits do not fit", "12345678901234567890", TS_ERR_OUT_OF_RANGE},
      {"empty", "", TS_OK},
      {"a quote would end a text command", "00101\"", TS_ERR_OUT_OF_RANGE},
      {"a line end would start another", "00101\n:SYS", TS_ERR_OUT_OF_RANGE},
      {"blank", "001 01", TS_ERR_OUT_OF_RANGE},
      {"NULL", nullptr, TS_ERR_INVALID_REQUEST},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // The IMSI is reset to "999" before each row, so a refused value shows as "999" still being
    // there.
    ASSERT_EQ(SetImsi("999"), TS_OK);
    EXPECT_EQ(SetImsi(c.imsi), c.code);
    char imsi[CDLIB_IMSI_BYTES];
    const int copied = GetImsi(imsi);
    // Expected content is the new IMSI on success and the earlier "999" on refusal; the count is
    // that length plus the terminator.
    const std::string want = c.code == TS_OK ? c.imsi : "999";
    EXPECT_EQ(imsi, want);
    EXPECT_EQ(copied, static_cast<int>(want.size() + 1));
  }
  // A NULL buffer copies nothing and gives 0.
  EXPECT_EQ(GetImsi(nullptr), 0);
}

// The count byte says how many bytes follow; more than the record holds is
// refused.
TEST_F(SettingsTest, CliDataCountMustFitTheRecord) {
  SetSimulationMode(1);
  // A count of 22 with the 22 bytes after it fills the record exactly; the bytes not listed are 0.
  char cli[CDLIB_CLI_DATA_BYTES] = {22, 1, 2, 3};
  EXPECT_EQ(SetCliData(cli), TS_OK);
  char back[CDLIB_CLI_DATA_BYTES] = {};
  GetCliData(back);
  EXPECT_EQ(std::memcmp(back, cli, sizeof cli), 0);
  cli[0] = 23;
  EXPECT_EQ(SetCliData(cli), TS_ERR_OUT_OF_RANGE);
  // 0xFF is refused whether char is signed or unsigned here.
  cli[0] = static_cast<char>(0xFF);
  EXPECT_EQ(SetCliData(cli), TS_ERR_OUT_OF_RANGE);
  EXPECT_EQ(SetCliData(nullptr), TS_ERR_INVALID_REQUEST);
  GetCliData(back);
  // The refused and NULL calls left the stored record as the first accepted one, with count 22.
  EXPECT_EQ(back[0], 22);
}

// Each row sets the type and TCH channel, then expects the nominal dBm of the level on that band.
// For example, GSM 900 level 5 gives 43 - 2 x 5 = 33. Type 3 follows its TCH channel: channel 600
// uses the DCS figure (level 15 gives 0) and channel 1 uses the GSM 900 figure (13).
TEST_F(SettingsTest, PowerToDbmGivesTheNominalPowerOfTheTchBand) {
  struct Case {
    int system_type, tch, level, code;
    double dbm;
  };
  const Case kCases[] = {
      {0, 1, 5, TS_OK, 33},
      {0, 1, 19, TS_OK, 5},
      {1, 512, 0, TS_OK, 30},
      {1, 512, 29, TS_OK, 36},
      {2, 512, 30, TS_OK, 33},
      {3, 600, 15, TS_OK, 0},
      {3, 1, 15, TS_OK, 13},
      {0, 1, 32, TS_ERR_OUT_OF_RANGE, -1},
      {0, 1, -1, TS_ERR_OUT_OF_RANGE, -1},
  };
  SetSimulationMode(1);
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.system_type << " " << c.level);
    ASSERT_EQ(SetSystemType(c.system_type), TS_OK);
    ASSERT_EQ(SetTchArfcn(c.tch, 1), TS_OK);
    double dbm = -1;
    EXPECT_EQ(PowerToDbm(c.level, &dbm), c.code);
    // Out-of-range levels return an error and leave dbm at its starting -1.
    EXPECT_EQ(dbm, c.dbm);
  }
  // A NULL output still validates the level and returns TS_OK.
  EXPECT_EQ(PowerToDbm(5, nullptr), TS_OK);
}

// Groups outside 0-3 are ignored by Set (result 0) and by Get (nothing
// written).
TEST_F(SettingsTest, TxPowerLimitsOfAnotherGroupAreIgnored) {
  EXPECT_EQ(SetTxPowerLimits(1, 2.5, -3.5), TS_OK);
  EXPECT_EQ(SetTxPowerLimits(4, 9, -9), TS_OK);
  EXPECT_EQ(SetTxPowerLimits(-1, 9, -9), TS_OK);
  for (int group = 0; group < 4; ++group) {
    double upper = 0, lower = 0;
    GetTxPowerLimits(group, &upper, &lower);
    // Neither ignored call reached any of the four groups.
    EXPECT_NE(upper, 9) << group;
  }
  double upper = 7, lower = 7;
  // An invalid group leaves both outputs at their 7.
  GetTxPowerLimits(4, &upper, &lower);
  EXPECT_EQ(upper, 7);
  EXPECT_EQ(lower, 7);
  GetTxPowerLimits(1, &upper, &lower);
  EXPECT_EQ(upper, 2.5);
  EXPECT_EQ(lower, -3.5);
}

TEST_F(SettingsTest, StoredOnlySettingsNeedNoBackEnd) {
  // With no link at all, on the test head.
  SetRegistrationTimeOut(45);
  SetProtocolTimeOut(-3);  // no range check
  // These setters return TS_OK with no link at all; the registration and protocol setters' results
  // are not checked.
  EXPECT_EQ(SetAuthentCheck(0), TS_OK);
  EXPECT_EQ(GPRS_SetAttachTimeOut(90), TS_OK);
  int v = 0;
  GetRegistrationTimeOut(&v);
  EXPECT_EQ(v, 45);
  GetProtocolTimeOut(&v);
  EXPECT_EQ(v, -3);
  GetAuthentCheck(&v);
  EXPECT_EQ(v, 0);
  GPRS_GetAttachTimeOut(&v);
  EXPECT_EQ(v, 90);
}

// Getters with NULL pointers write nothing and do not fail.
TEST_F(SettingsTest, GettersSkipNullPointers) {
  SetSimulationMode(1);
  GetSystemType(nullptr);
  GetBcchArfcn(0, nullptr);
  GetMsTiming(nullptr);
  GetCurrentBandRfOffset(nullptr, nullptr);
  GetEnableEFRCodec(nullptr, nullptr);
  // GetLac and GetReportedMsPower return TS_OK even when given NULL.
  EXPECT_EQ(GetLac(nullptr), TS_OK);
  GetAuthentChallenge(nullptr, nullptr, nullptr, nullptr);
  GetCliData(nullptr);
  GetRxLevLimits(nullptr, nullptr);
  GPRS_GetCcs(nullptr);
  EXPECT_EQ(GetReportedMsPower(nullptr, nullptr), TS_OK);
}

// A thread of the library reading the store while the caller switches
// system types sees whole records, never the channels of one type with the
// power levels of another.
TEST_F(SettingsTest, ReadersSeeOneRecordAtATime) {
  SetSimulationMode(1);
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  // Reads snapshots in a loop until stopped and counts each one in which the working values differ
  // from the record of the snapshot's own type.
  std::thread reader([&] {
    while (!stop.load()) {
      const Store s = ReadStore();
      // The record is taken from the same snapshot as the type, so the check relies on ReadStore
      // copying type, records and working values together.
      const CellSettings& record = s.cells[s.system_type];
      if (s.working.bcch_arfcn != record.bcch_arfcn ||
          s.working.ms_power_level != record.ms_power_level) {
        torn.fetch_add(1);
      }
    }
  });
  // Alternates between types 1 and 2. Their records share power level 5 but differ in BCCH (699
  // against 661), so the BCCH is what exposes a mixed snapshot.
  for (int i = 0; i < 2000; ++i) {
    ASSERT_EQ(SetSystemType(i % 2 == 0 ? 1 : 2), TS_OK);
  }
  // The reader is stopped and joined before torn is read, so no count can be added after the
  // check.
  stop.store(true);
  reader.join();
  EXPECT_EQ(torn.load(), 0);
}

}  // namespace
}  // namespace cdlib
