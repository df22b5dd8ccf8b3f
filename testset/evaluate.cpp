/*
 * Turns measured transmitter and receiver values into a pass flag plus the bounds it was judged
 * against. Limits, levels and channels come from the given Store. Power bounds come from the
 * nominal dBm of a power level, and timing bounds from a fixed limit around zero or the timing
 * advance. Frequency bounds are a ppm share of the uplink frequency, and RxLev bounds are the
 * generator level converted to RxLev. The functions keep no state between calls.
 */
#include "evaluate.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "frame.h"
#include "gsm.h"

namespace cdlib {
namespace {

constexpr double kNotComparable = std::numeric_limits<double>::quiet_NaN();
// Generator levels below -70.0 dBm take the first RxLev tolerance.
constexpr int kLowGeneratorLevel = -700;
// Floor levels of access bursts: GSM 900 and GSM 850 systems, the others.
constexpr int kAccessFloorGsm = 7;
constexpr int kAccessFloorOther = 3;
constexpr double kPpm = 0.000001;

bool Between(double value, double lower, double upper) { return lower <= value && value <= upper; }

double NominalDbm(int system_type, int level, int arfcn) {
  // Starts at NaN; if it stays NaN, the bound built from it makes every Between check fail.
  double dbm = kNotComparable;
  PowerLevelToDbm(system_type, level, arfcn, &dbm);
  return dbm;
}

}  // namespace

Window JudgeTxPower(const Store& store, int test_set_type, double dbm, bool at_tch_level) {
  const GsmContext context = GsmContextOf(store);
  int level = store.working.ms_power_level;
  double upper_nominal = 0;
  double lower_nominal = 0;
  if (at_tch_level) {
    upper_nominal = lower_nominal = NominalDbm(store.system_type, level, context.tch_arfcn);
  } else {
    int floor = level;
    if (test_set_type != kTestSetText) {
      level = store.working.ms_rach_power_level;
      const bool gsm_system = store.system_type == 0 || store.system_type == 5;
      // Example: RACH level 5 on system 0 gives floor 7, so the upper bound comes from level 5 and
      // the lower from level 7; RACH level 9 gives 9 for both.
      floor = std::max(level, gsm_system ? kAccessFloorGsm : kAccessFloorOther);
    }
    upper_nominal = NominalDbm(store.system_type, level, context.bcch_arfcn);
    lower_nominal = NominalDbm(store.system_type, floor, context.bcch_arfcn);
  }
  // The tolerance group follows the level behind the upper bound, not the floor.
  const int group = TxPowerToleranceGroup(context, level, at_tch_level);
  const ToleranceGroup& tolerance = store.limits.tx_power[group];
  Window w;
  w.upper = upper_nominal + tolerance.upper;
  w.lower = lower_nominal + tolerance.lower;
  w.pass = Between(dbm, w.lower, w.upper) ? 1 : 0;
  return w;
}

Window JudgeTxTiming(const Store& store, double bits, bool around_timing_advance) {
  const double limit = store.limits.timing;
  // Example: a limit of 2 bits around an advance of 3 gives the window 1 to 5.
  const double centre = around_timing_advance ? store.timing_advance : 0.0;
  Window w;
  w.upper = centre + limit;
  w.lower = centre - limit;
  w.pass = Between(bits, w.lower, w.upper) ? 1 : 0;
  return w;
}

UpperLimit JudgeTxFreq(const Store& store, double hz) {
  const double uplink_hz = ArfcnToUplinkHz(store.system_type, store.working.tch_arfcn);
  UpperLimit l;
  // Example: 0.1 ppm at an 890 MHz uplink gives 0.1 * 890e6 * 1e-6 = 89 Hz.
  l.limit = store.limits.freq_ppm * uplink_hz * kPpm;
  l.pass = std::fabs(hz) <= l.limit ? 1 : 0;
  return l;
}

UpperLimit JudgeAtMost(double value, double limit) {
  UpperLimit l;
  l.limit = limit;
  l.pass = value <= limit ? 1 : 0;
  return l;
}

RxLevWindow JudgeRxLev(const Store& store, int rx_lev) {
  const int generator = store.rf_gen_level;
  // Levels are in tenths of dBm, and -700 itself takes the other tolerance.
  const int tolerance = generator < kLowGeneratorLevel ? store.limits.rx_lev_low_levels
                                                       : store.limits.rx_lev_other_levels;
  RxLevWindow w;
  // The tolerance is in dB and is scaled by 10 to tenths: generator -800 with tolerance 4 converts
  // -840 and -760.
  w.low = TenthsDbmToRxLev(generator - 10 * tolerance);
  w.high = TenthsDbmToRxLev(generator + 10 * tolerance);
  w.pass = (w.low <= rx_lev && rx_lev <= w.high) ? 1 : 0;
  return w;
}

RxQualLimit JudgeRxQual(const Store& store, int rx_qual) {
  RxQualLimit l;
  l.limit = store.limits.rx_qual;
  l.pass = rx_qual <= l.limit ? 1 : 0;
  return l;
}

}  // namespace cdlib
