// GSM arithmetic; tables from the mobile station side of the GSM radio standards (TS 45.005, TS 45.008).
#include "gsm.h"

namespace cdlib {
namespace {

// Power control levels run 0..31, and PowerLevelToDbm refuses any level outside them.
constexpr int kLevels = 32;

struct PowerTable {
  int dbm[kLevels];
};

// Levels 0 to last_stepped fall 2 dB per step from top. Levels between last_stepped and 29 keep
// the zero of the value-initialised table. For example, GSM level 5 gives 43 - 10 = 33.
constexpr PowerTable MakeTable(int top, int last_stepped, int l29, int l30, int l31) {
  PowerTable t{};
  for (int level = 0; level <= last_stepped; ++level) t.dbm[level] = top - 2 * level;
  t.dbm[29] = l29;
  t.dbm[30] = l30;
  t.dbm[31] = l31;
  return t;
}

// GSM 900 and GSM 850: 43 dBm at level 0 down to 5 dBm at 19.
constexpr PowerTable kGsmPower = MakeTable(43, 19, 0, 0, 0);
// DCS 1800: 30 dBm at 0 down to 0 at 15; 36, 34, 32 at 29-31.
constexpr PowerTable kDcsPower = MakeTable(30, 15, 36, 34, 32);
// PCS 1900: as DCS, but 29 is reserved and 30-31 are 33 and 32.
constexpr PowerTable kPcsPower = MakeTable(30, 15, 0, 33, 32);

// ArfcnToHz and PowerLevelToDbm check this first, so FrequencyBand's default case only ever sees
// type 6 from them.
bool ValidSystemType(int system_type) { return system_type >= 0 && system_type < kSystemTypeCount; }

// The band whose formulas a channel takes under a system type. A channel
// outside the type's bands takes the type's own band.
Band FrequencyBand(int system_type, int arfcn) {
  // DCS and PCS channels share numbers from 512 upward, so the system type decides which high band
  // a high channel takes.
  const bool high = IsHighBandArfcn(arfcn);
  switch (system_type) {
    case 0: return Band::kGsm900;
    case 1: return Band::kDcs1800;
    case 2: return Band::kPcs1900;
    case 3: return high ? Band::kDcs1800 : Band::kGsm900;
    case 4: return high ? Band::kPcs1900 : Band::kGsm900;
    case 5: return Band::kGsm850;
    default: return high ? Band::kPcs1900 : Band::kGsm850;  // 6
  }
}

struct BandClass {
  Band band;
  int power_class;
};

// The mixed types (3, 4 and 6) take power_class_high or power_class_low by channel. Single-band
// types use power_class. Type 0 and any unknown type fall to GSM 900.
BandClass ChannelBand(const GsmContext& context, int arfcn) {
  const MobileClass& m = context.mobile;
  const bool high = IsHighBandArfcn(arfcn);
  switch (context.system_type) {
    case 1: return {Band::kDcs1800, m.power_class};
    case 2: return {Band::kPcs1900, m.power_class};
    case 3: return high ? BandClass{Band::kDcs1800, m.power_class_high}
                        : BandClass{Band::kGsm900, m.power_class_low};
    case 4: return high ? BandClass{Band::kPcs1900, m.power_class_high}
                        : BandClass{Band::kGsm900, m.power_class_low};
    case 5: return {Band::kGsm850, m.power_class};
    case 6: return high ? BandClass{Band::kPcs1900, m.power_class_high}
                        : BandClass{Band::kGsm850, m.power_class_low};
    default: return {Band::kGsm900, m.power_class};
  }
}

// A class without an entry gives 0. DCS class 3 gives 29 and PCS class 3 gives 30; both then wrap
// through 31 to 0 in IsLegalPowerLevel.
int HighestPowerLevel(Band band, int power_class) {
  switch (band) {
    case Band::kGsm900:
    case Band::kGsm850:
      switch (power_class) {
        case 2: return 2;
        case 3: return 3;
        case 4: return 5;
        case 5: return 7;
        default: return 0;
      }
    case Band::kDcs1800: return power_class == 2 ? 3 : power_class == 3 ? 29 : 0;
    case Band::kPcs1900: return power_class == 2 ? 3 : power_class == 3 ? 30 : 0;
  }
  return 0;
}

// Revision 2 lowers the GSM floor to 19. Other DCS revisions end at 13 for class 2 and at 10 for
// any other class.
int LowestPowerLevel(Band band, int power_class, int revision) {
  switch (band) {
    case Band::kGsm900:
    case Band::kGsm850: return revision == 2 ? 19 : 15;
    case Band::kDcs1800:
      if (revision == 2) return 15;
      return power_class == 2 ? 13 : 10;
    case Band::kPcs1900: return 15;
  }
  return 15;
}

bool IsGsmBand(Band band) { return band == Band::kGsm900 || band == Band::kGsm850; }

double GroupTolerance(int level, int at_tch, bool upper) {
  // Only an at_tch of exactly 1 selects the traffic channel; any other value uses the BCCH. The
  // group, 0 to 3, indexes the stored tolerance limits.
  const int group = TxPowerToleranceGroup(CurrentGsmContext(), level, at_tch == 1);
  const ToleranceGroup g =
      ReadStoreWith([group](const Store& store) { return store.limits.tx_power[group]; });
  return upper ? g.upper : g.lower;
}

int32_t ArfcnToHz(int system_type, int arfcn, bool downlink) {
  if (!ValidSystemType(system_type)) return 0;
  // The sum is kept in 64 bits before narrowing. For example, downlink channel 1 gives 935000000 +
  // 200000 = 935200000.
  const int64_t n = arfcn;
  int64_t base = 0;
  switch (FrequencyBand(system_type, arfcn)) {
    case Band::kDcs1800: base = downlink ? 1702800000 : 1607800000; break;
    case Band::kPcs1900: base = downlink ? 1827800000 : 1747800000; break;
    case Band::kGsm850: base = downlink ? 843600000 : 798600000; break;
    case Band::kGsm900:
      if (n <= 124) {
        base = downlink ? 935000000 : 890000000;
      } else {  // E-GSM and R-GSM channels 975-1023 wrap below channel 0
        // Channel 975 gives 730200000 + 195000000 = 925200000 downlink and 880200000 uplink.
        base = downlink ? 730200000 : 685200000;
      }
      break;
  }
  // DCS channel 512 gives 1702800000 + 102400000 = 1805200000 downlink.
  return static_cast<int32_t>(base + 200000 * n);
}

}  // namespace

GsmContext CurrentGsmContext() {
  return ReadStoreWith([](const Store& store) { return GsmContextOf(store); });
}

// Only the system type, the working BCCH and TCH channels and the mobile record are copied; the
// band is worked out later from them.
GsmContext GsmContextOf(const Store& store) {
  GsmContext context;
  context.system_type = store.system_type;
  context.bcch_arfcn = store.working.bcch_arfcn;
  context.tch_arfcn = store.working.tch_arfcn;
  context.mobile = store.mobile;
  return context;
}

bool IsHighBandArfcn(int arfcn) { return arfcn >= 512 && arfcn <= 885; }

PowerLevelRange MobilePowerLevelRange(const GsmContext& context, bool use_tch) {
  const int arfcn = use_tch ? context.tch_arfcn : context.bcch_arfcn;
  const BandClass bc = ChannelBand(context, arfcn);
  PowerLevelRange range;
  range.band = bc.band;
  range.power_class = bc.power_class;
  range.highest = HighestPowerLevel(bc.band, bc.power_class);
  range.lowest = LowestPowerLevel(bc.band, bc.power_class, context.mobile.revision);
  return range;
}

bool IsLegalPowerLevel(const GsmContext& context, int level, bool use_tch) {
  const PowerLevelRange r = MobilePowerLevelRange(context, use_tch);
  // For example, DCS class 3 revision 2 has highest 29 and lowest 15. Levels 29..31 and 0..15 are
  // legal, and 20 is not.
  if (r.highest > r.lowest) {  // wraps through 29-31 to 0
    return (level >= r.highest && level <= 31) || (level >= 0 && level <= r.lowest);
  }
  return level >= r.highest && level <= r.lowest;
}

int TxPowerToleranceGroup(const GsmContext& context, int level, bool at_tch) {
  const PowerLevelRange r = MobilePowerLevelRange(context, at_tch);
  // The class's top level is group 0 in every band. For example, DCS class 1 has highest 0, so
  // level 0 is group 0 and level 12 is group 2.
  if (level == r.highest) return 0;
  if (IsGsmBand(r.band)) return (level >= 16 && level <= 19) ? 3 : 1;
  if (level >= 9 && level <= 13) return 2;
  if (level >= 14 && level <= 15) return 3;
  return 1;
}

void TxPowerUpperTolerance(int level, int at_tch, double* tolerance) {
  if (tolerance != nullptr) *tolerance = GroupTolerance(level, at_tch, true);
}

void TxPowerLowerTolerance(int level, int at_tch, double* tolerance) {
  if (tolerance != nullptr) *tolerance = GroupTolerance(level, at_tch, false);
}

bool PowerLevelToDbm(int system_type, int level, int arfcn, double* dbm) {
  // The validity check alone decides the result; a null dbm still returns true. GSM 850 and 900
  // share the GSM table by the default case.
  if (!ValidSystemType(system_type) || level < 0 || level >= kLevels) return false;
  const PowerTable* table = &kGsmPower;
  switch (FrequencyBand(system_type, arfcn)) {
    case Band::kDcs1800: table = &kDcsPower; break;
    case Band::kPcs1900: table = &kPcsPower; break;
    default: break;
  }
  if (dbm != nullptr) *dbm = table->dbm[level];
  return true;
}

int TenthsDbmToRxLev(int x) {
  if (x < -1100) return 0;
  if (x > -480) return 63;
  // Integer division truncates toward zero: -1000 gives 110 / 10 = 11, and -1101 gives 9 / 10 = 0.
  return (x + 1110) / 10;
}

int MinLevelToRxLev(int x) {
  // The 64-bit sum keeps extreme inputs from overflowing before the clamp. -1200 gives -91 / 10 =
  // -9, which is clamped to 0.
  const int64_t rx = (static_cast<int64_t>(x) + 1109) / 10;
  if (rx < 0) return 0;
  if (rx > 63) return 63;
  return static_cast<int>(rx);
}

int32_t ArfcnToDownlinkHz(int system_type, int arfcn) { return ArfcnToHz(system_type, arfcn, true); }
int32_t ArfcnToUplinkHz(int system_type, int arfcn) { return ArfcnToHz(system_type, arfcn, false); }

}  // namespace cdlib
