// Judging measured values against the stored limits. Pure: every function
// takes the store (a copy, see ReadStore) and the value, and gives the pass
// flag with the limits it judged against. Every bound is inclusive; a value
// that cannot be compared (NaN) fails.
#pragma once

#include "store.h"

namespace cdlib {

struct Window {
  int pass = 0;
  double upper = 0;
  double lower = 0;
};

struct UpperLimit {
  int pass = 0;
  double limit = 0;
};

struct RxLevWindow {
  int pass = 0;
  int low = 0;
  int high = 0;
};

struct RxQualLimit {
  int pass = 0;
  int limit = 0;
};

// Transmitter power. at_tch_level: a normal burst against the working MS
// power level in the TCH's band; otherwise an access burst on the BCCH: the
// upper bound from the RACH level (a text-command set: the MS level), the
// lower from the floor level (the larger of the level and 7 on GSM 900 and
// GSM 850 systems, 3 on the others; a text-command set: the level itself).
Window JudgeTxPower(const Store& store, int test_set_type, double dbm, bool at_tch_level);
// Timing error: +- the timing limit, around the stored timing advance with
// around_timing_advance.
Window JudgeTxTiming(const Store& store, double bits, bool around_timing_advance);
// Frequency error: |hz| against the ppm limit of the working TCH's uplink.
UpperLimit JudgeTxFreq(const Store& store, double hz);
// value <= limit (phase errors and error rates).
UpperLimit JudgeAtMost(double value, double limit);
// RxLev: the window of the tolerance around the stored generator level.
RxLevWindow JudgeRxLev(const Store& store, int rx_lev);
RxQualLimit JudgeRxQual(const Store& store, int rx_qual);

}  // namespace cdlib
