// GSM arithmetic against the channel and power tables of 3GPP TS 45.005 and
// the RXLEV mapping of TS 45.008, written out independently of the code.
#include <cstdint>

#include "gsm.h"
#include "gtest/gtest.h"
#include "store.h"

namespace cdlib {
namespace {

// ---- Frequencies --------------------------------------------------------

struct BandPlan {
  const char* name;
  // Every listed system type must give the same frequencies for this channel range. For example,
  // P-GSM channels 1 to 124 are checked under types 0, 3 and 4.
  std::initializer_list<int> system_types;
  int first, last;       // channels
  int64_t uplink_first;  // Hz at `first`
  int64_t duplex;        // downlink - uplink, Hz
};

// TS 45.005 clause 2: Fu(n) and Fd(n) = Fu(n) + duplex spacing.
const BandPlan kBandPlans[] = {
    {"P-GSM 900", {0, 3, 4}, 1, 124, 890200000, 45000000},
    {"E-GSM 900 above 974", {0, 3, 4}, 975, 1023, 880200000, 45000000},
    {"R-GSM 900", {0, 3, 4}, 955, 974, 876200000, 45000000},
    {"E-GSM channel 0", {0, 3, 4}, 0, 0, 890000000, 45000000},
    {"DCS 1800", {1, 3}, 512, 885, 1710200000, 95000000},
    {"PCS 1900", {2, 4, 6}, 512, 810, 1850200000, 80000000},
    {"GSM 850", {5, 6}, 128, 251, 824200000, 45000000},
};

// For each plan, type and channel, the uplink is the plan's first frequency plus 200 kHz per
// channel step. For example, DCS 1800 ARFCN 600 gives 1710200000 + 200000 * 88 = 1727800000 Hz up
// and 1822800000 Hz down.
TEST(ArfcnFrequency, MatchesTheChannelPlans) {
  for (const BandPlan& plan : kBandPlans) {
    for (int type : plan.system_types) {
      for (int n = plan.first; n <= plan.last; ++n) {
        // ASSERT stops at the first wrong channel rather than flooding hundreds of failures, and
        // the trace names the plan, type and channel.
        SCOPED_TRACE(::testing::Message() << plan.name << " type " << type << " ARFCN " << n);
        const int64_t uplink = plan.uplink_first + 200000LL * (n - plan.first);
        ASSERT_EQ(ArfcnToUplinkHz(type, n), uplink);
        ASSERT_EQ(ArfcnToDownlinkHz(type, n), uplink + plan.duplex);
      }
    }
  }
}

// Channels outside a system type's bands take the type's own formula.
TEST(ArfcnFrequency, ForeignChannelsTakeTheTypesFormula) {
  struct Case {
    int system_type, arfcn;
    int32_t down, up;
  };
  // The expected values fit each type's own formula even off its band. Type 0 ARFCN 512 gives 890
  // + 0.2 * (512 - 1024) = 787.6 MHz up and 832.6 MHz down. DCS ARFCN 62 gives 1710.2 - 0.2 * 450
  // = 1620.2 MHz up. An unknown type gives 0 for both.
  const Case kCases[] = {
      {0, 512, 832600000, 787600000},    // GSM 900 formula beyond 124
      {5, 600, 963600000, 918600000},    // GSM 850 formula
      {1, 62, 1715200000, 1620200000},   // DCS formula on a low channel
      {2, 62, 1840200000, 1760200000},   // PCS formula on a low channel
      {7, 62, 0, 0},                     // no such system type
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.system_type << " ARFCN " << c.arfcn);
    EXPECT_EQ(ArfcnToDownlinkHz(c.system_type, c.arfcn), c.down);
    EXPECT_EQ(ArfcnToUplinkHz(c.system_type, c.arfcn), c.up);
  }
}

// The check takes only the channel number, so E-GSM channels from 975 up never count as high band.
TEST(ArfcnFrequency, HighBandIs512To885) {
  EXPECT_FALSE(IsHighBandArfcn(511));
  EXPECT_TRUE(IsHighBandArfcn(512));
  EXPECT_TRUE(IsHighBandArfcn(885));
  EXPECT_FALSE(IsHighBandArfcn(886));
  EXPECT_FALSE(IsHighBandArfcn(975));
}

// ---- Nominal power ------------------------------------------------------

// TS 45.005 clause 4.1.1 power control levels (levels 0 and 1 of GSM 900 are
// the library's 43 and 41 dBm, beyond any class the bands still allow).
constexpr int kGsmDbm[32] = {43, 41, 39, 37, 35, 33, 31, 29, 27, 25, 23, 21, 19, 17, 15, 13,
                             11, 9,  7,  5,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0};
// Levels 29 to 31 read 36, 34 and 32 dBm, above level 0's 30 dBm, so the DCS table continues past
// its top end. Levels 15 to 28 read 0.
constexpr int kDcsDbm[32] = {30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0,
                             0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0, 0, 0, 36, 34, 32};
// Unlike DCS, only levels 30 and 31 sit above level 0, with 33 and 32 dBm, while level 29 reads 0.
constexpr int kPcsDbm[32] = {30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0,
                             0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0, 0, 0, 0, 33, 32};

// On dual-band types, the ARFCN's band picks the table: type 3 uses DCS at 600 and GSM at 30, and
// types 4 and 6 use PCS at 600. Single-band types keep their own table even on a foreign channel,
// e.g. type 0 at 600 reads GSM and type 1 at 62 reads DCS.
TEST(PowerLevelToDbm, FollowsTheBandTables) {
  struct Case {
    int system_type, arfcn;
    const int* table;
  };
  const Case kCases[] = {
      {0, 62, kGsmDbm},  {0, 600, kGsmDbm}, {5, 128, kGsmDbm}, {1, 600, kDcsDbm},
      {1, 62, kDcsDbm},  {2, 600, kPcsDbm}, {3, 600, kDcsDbm}, {3, 30, kGsmDbm},
      {4, 600, kPcsDbm}, {4, 30, kGsmDbm},  {6, 600, kPcsDbm}, {6, 128, kGsmDbm},
  };
  for (const Case& c : kCases) {
    for (int level = 0; level < 32; ++level) {
      SCOPED_TRACE(::testing::Message() << "type " << c.system_type << " ARFCN " << c.arfcn
                                      << " level " << level);
      // -1 appears in no table, so an output left unwritten cannot pass. Levels whose table entry
      // is 0 must still return true with 0.
      double dbm = -1;
      ASSERT_TRUE(PowerLevelToDbm(c.system_type, level, c.arfcn, &dbm));
      ASSERT_EQ(dbm, c.table[level]);
    }
  }
}

TEST(PowerLevelToDbm, RefusesLevelsAndTypesOutsideTheTables) {
  struct Case {
    int system_type, level;
  };
  const Case kCases[] = {{0, -1}, {0, 32}, {1, 100}, {-1, 5}, {7, 5}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.system_type << " level " << c.level);
    // A refused call must leave the output untouched, so 123 must still be there afterwards. The
    // cases are levels outside 0 to 31 and the unknown types -1 and 7.
    double dbm = 123;
    EXPECT_FALSE(PowerLevelToDbm(c.system_type, c.level, 62, &dbm));
    EXPECT_EQ(dbm, 123);
  }
}

// ---- Power-control level ranges ----------------------------------------

GsmContext Context(int system_type, int bcch, int tch, int power_class, int low, int high,
                   int revision) {
  // Sets only the system type, the two channels and the mobile's four fields, in brace order. The
  // rest of GsmContext keeps its defaults.
  GsmContext c;
  c.system_type = system_type;
  c.bcch_arfcn = bcch;
  c.tch_arfcn = tch;
  c.mobile = {power_class, low, high, revision};
  return c;
}

// The highest level follows the class: GSM 900 classes 1 to 5 give 0, 2, 3, 5 and 7; DCS classes 1
// to 3 give 0, 3 and 29; PCS classes 2 and 3 give 3 and 30. Revision 1 moves the lowest from 19 to
// 15 for GSM and from 15 to 13 or 10 for DCS. With class 9, the used channel's band picks the
// class from `low` for GSM 900 or 850 and from `high` for DCS or PCS.
TEST(MobilePowerLevelRange, ByBandClassAndRevision) {
  struct Case {
    const char* why;
    GsmContext context;
    // True takes the TCH channel's band, false the BCCH channel's band.
    bool use_tch;
    Band band;
    int power_class, highest, lowest;
  };
  const Case kCases[] = {
      {"GSM 900 class 2 phase 2", Context(0, 62, 1, 2, 0, 0, 2), true, Band::kGsm900, 2, 2, 19},
      {"GSM 900 class 3", Context(0, 62, 1, 3, 0, 0, 2), true, Band::kGsm900, 3, 3, 19},
      {"GSM 900 class 4", Context(0, 62, 1, 4, 0, 0, 2), true, Band::kGsm900, 4, 5, 19},
      {"GSM 900 class 5 phase 1", Context(0, 62, 1, 5, 0, 0, 1), true, Band::kGsm900, 5, 7, 15},
      {"GSM 900 class 1", Context(0, 62, 1, 1, 0, 0, 2), true, Band::kGsm900, 1, 0, 19},
      {"DCS class 1 phase 2", Context(1, 699, 512, 1, 0, 0, 2), true, Band::kDcs1800, 1, 0, 15},
      {"DCS class 2 phase 1", Context(1, 699, 512, 2, 0, 0, 1), true, Band::kDcs1800, 2, 3, 13},
      {"DCS class 3 phase 1", Context(1, 699, 512, 3, 0, 0, 1), true, Band::kDcs1800, 3, 29, 10},
      {"PCS class 2", Context(2, 661, 512, 2, 0, 0, 2), true, Band::kPcs1900, 2, 3, 15},
      {"PCS class 3 phase 1", Context(2, 661, 512, 3, 0, 0, 1), true, Band::kPcs1900, 3, 30, 15},
      {"GSM 850 class 4", Context(5, 189, 128, 4, 0, 0, 2), true, Band::kGsm850, 4, 5, 19},
      {"900/1800 on a DCS TCH", Context(3, 62, 600, 9, 4, 3, 2), true, Band::kDcs1800, 3, 29, 15},
      {"900/1800 on the GSM BCCH", Context(3, 62, 600, 9, 4, 3, 2), false, Band::kGsm900, 4, 5,
       19},
      {"900/1900 on a PCS TCH", Context(4, 62, 600, 9, 4, 2, 2), true, Band::kPcs1900, 2, 3, 15},
      {"900/1900 on the GSM BCCH", Context(4, 62, 600, 9, 5, 2, 2), false, Band::kGsm900, 5, 7,
       19},
      {"850/1900 on a PCS TCH", Context(6, 189, 600, 9, 4, 3, 2), true, Band::kPcs1900, 3, 30,
       15},
      {"850/1900 on the 850 BCCH", Context(6, 189, 600, 9, 4, 3, 2), false, Band::kGsm850, 4, 5,
       19},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    const PowerLevelRange r = MobilePowerLevelRange(c.context, c.use_tch);
    EXPECT_EQ(r.band, c.band);
    EXPECT_EQ(r.power_class, c.power_class);
    EXPECT_EQ(r.highest, c.highest);
    EXPECT_EQ(r.lowest, c.lowest);
  }
}

// For DCS class 3 the legal range is 29, 30, 31 and then 0 to 15. So 28 and 16 are refused while
// 31 and 0 pass, and 32 and -1 fall outside 0 to 31 altogether.
TEST(IsLegalPowerLevel, PlainAndWrappingRanges) {
  const GsmContext dcs_class3 = Context(1, 699, 512, 3, 0, 0, 2);  // 29 .. 31, 0 .. 15
  const GsmContext gsm_class4 = Context(0, 62, 1, 4, 0, 0, 2);     // 5 .. 19
  struct Case {
    const char* why;
    const GsmContext* context;
    int level;
    bool legal;
  };
  const Case kCases[] = {
      {"DCS 29", &dcs_class3, 29, true},   {"DCS 30", &dcs_class3, 30, true},
      {"DCS 31", &dcs_class3, 31, true},   {"DCS 0", &dcs_class3, 0, true},
      {"DCS 15", &dcs_class3, 15, true},   {"DCS 16", &dcs_class3, 16, false},
      {"DCS 28", &dcs_class3, 28, false},  {"DCS 32", &dcs_class3, 32, false},
      {"DCS -1", &dcs_class3, -1, false},  {"GSM 4", &gsm_class4, 4, false},
      {"GSM 5", &gsm_class4, 5, true},     {"GSM 19", &gsm_class4, 19, true},
      {"GSM 20", &gsm_class4, 20, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(IsLegalPowerLevel(*c.context, c.level, true), c.legal);
  }
}

// Group 0 is the class's highest level. GSM levels 6 to 15 give group 1 and 16 to 19 give group 3.
// DCS level 8 gives 1, 9 to 13 give 2, 14 and 15 give 3, and the wrapped 30 gives 1. On dual band,
// at_tch chooses the DCS rules over the BCCH's GSM rules.
TEST(TxPowerToleranceGroup, ByBandAndLevel) {
  const GsmContext gsm = Context(0, 62, 1, 4, 0, 0, 2);      // highest 5
  const GsmContext dcs = Context(1, 699, 512, 2, 0, 0, 2);   // highest 3
  const GsmContext dual = Context(3, 62, 600, 9, 4, 2, 2);   // TCH DCS 3, BCCH GSM 5
  struct Case {
    const char* why;
    const GsmContext* context;
    int level;
    bool at_tch;
    int group;
  };
  const Case kCases[] = {
      {"GSM at the class maximum", &gsm, 5, true, 0},
      {"GSM 6", &gsm, 6, true, 1},
      {"GSM 15", &gsm, 15, true, 1},
      {"GSM 16", &gsm, 16, true, 3},
      {"GSM 19", &gsm, 19, true, 3},
      {"DCS at the class maximum", &dcs, 3, true, 0},
      {"DCS 8", &dcs, 8, true, 1},
      {"DCS 9", &dcs, 9, true, 2},
      {"DCS 13", &dcs, 13, true, 2},
      {"DCS 14", &dcs, 14, true, 3},
      {"DCS 15", &dcs, 15, true, 3},
      {"DCS 30", &dcs, 30, true, 1},
      {"dual band TCH 10 is DCS", &dual, 10, true, 2},
      {"dual band BCCH 5 is the GSM maximum", &dual, 5, false, 0},
      {"dual band BCCH 17 is GSM", &dual, 17, false, 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(TxPowerToleranceGroup(*c.context, c.level, c.at_tch), c.group);
  }
}

// The tolerance helpers read the store: the groups' values and the state.
TEST(TxPowerTolerance, ReadsTheGroupOfTheStore) {
  // A GSM 900 class 4 mobile makes level 5 the class maximum, in group 0, and level 17 falls in
  // group 3. So only tx_power[0] and tx_power[3] need values here.
  UpdateStore([](Store& store) {
    store.system_type = 0;
    store.working.bcch_arfcn = 62;
    store.working.tch_arfcn = 1;
    store.mobile = {4, 4, 4, 2};  // highest 5
    store.limits.tx_power[0] = {2.5, -2.5};
    store.limits.tx_power[3] = {5.5, -4.5};
  });

  double upper = 0, lower = 0;
  // Level 5 must read tx_power[0], giving 2.5 and -2.5, and level 17 must read tx_power[3], giving
  // 5.5 and -4.5.
  TxPowerUpperTolerance(5, 1, &upper);
  TxPowerLowerTolerance(5, 1, &lower);
  EXPECT_EQ(upper, 2.5);
  EXPECT_EQ(lower, -2.5);
  TxPowerUpperTolerance(17, 1, &upper);
  TxPowerLowerTolerance(17, 1, &lower);
  EXPECT_EQ(upper, 5.5);
  EXPECT_EQ(lower, -4.5);
  TxPowerUpperTolerance(5, 0, nullptr);  // nothing to write
  // Restores the load values, so later tests that read the shared store do not see these settings.
  ResetStore();
}

// A freshly built Store holds the load values. The working cell has BCCH 62 and RACH level 0,
// while each cells[] entry keeps its own defaults, such as cells[1] BCCH 699 and cells[6] TCH 128.
TEST(Store, StartsWithTheLoadValues) {
  const Store store;
  EXPECT_EQ(store.system_type, 0);
  EXPECT_EQ(store.working.bcch_arfcn, 62);
  EXPECT_EQ(store.working.ms_rach_power_level, 0);
  EXPECT_EQ(store.cells[0].ms_rach_power_level, 2);
  EXPECT_EQ(store.cells[1].bcch_arfcn, 699);
  EXPECT_EQ(store.cells[6].tch_arfcn, 128);
  EXPECT_EQ(store.mobile.power_class, 2);
  EXPECT_EQ(store.mobile.revision, 2);
  EXPECT_EQ(store.limits.tx_power[2].upper, 4);
  EXPECT_EQ(store.limits.tx_power[2].lower, -4);
}

// ---- RxLev --------------------------------------------------------------

// TS 45.008 clause 8.1.4: RXLEV n covers -111 + n <= level < -110 + n dBm
// for n = 1 .. 62; 0 below -110 dBm, 63 from -48 dBm up.
TEST(TenthsDbmToRxLev, MatchesTheRxlevBands) {
  for (int n = 1; n <= 62; ++n) {
    SCOPED_TRACE(n);
    // Levels are in tenths of a dBm. For n = 31, both -800 (-80.0 dBm) and -791 (-79.1 dBm) map to
    // 31, and -790 already maps to 32.
    EXPECT_EQ(TenthsDbmToRxLev((-111 + n) * 10), n);
    EXPECT_EQ(TenthsDbmToRxLev((-110 + n) * 10 - 1), n);
  }
  struct Case {
    int tenths, rxlev;
  };
  // Edge cases: -1101 (just under -110 dBm) gives 0 and -480 (-48.0 dBm) gives 63. Values far
  // outside, -3000 and 500, clamp to 0 and 63.
  const Case kCases[] = {{-1101, 0}, {-1100, 1}, {-1091, 1}, {-1090, 2}, {-800, 31},
                         {-481, 62}, {-480, 63}, {-479, 63}, {-3000, 0}, {500, 63}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.tenths);
    EXPECT_EQ(TenthsDbmToRxLev(c.tenths), c.rxlev);
  }
}

// The cases fit a ceiling of (tenths + 1100) / 10, clamped to 0 to 63. So -1100 gives 0 here but 1
// from TenthsDbmToRxLev, and -800 gives 30 where the other gives 31. -1090 gives 1, while -1089
// already gives 2.
TEST(MinLevelToRxLev, HeldWithin0To63) {
  struct Case {
    int tenths, rxlev;
  };
  const Case kCases[] = {{-1109, 0}, {-1100, 0}, {-1099, 1}, {-1090, 1}, {-1089, 2},
                         {-800, 30}, {-470, 63}, {-400, 63}, {-2000, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.tenths);
    EXPECT_EQ(MinLevelToRxLev(c.tenths), c.rxlev);
  }
}

}  // namespace
}  // namespace cdlib
