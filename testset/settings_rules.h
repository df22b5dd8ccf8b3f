// The range rules of the settings operations, apart from any state: which
// channels, power levels, offsets and counts an export accepts, and the
// check of a generator level against the cable offsets. exports_*.cpp apply
// them before any back end is touched.
#pragma once

#include <cstdint>
#include <span>

#include "store.h"

namespace cdlib {

// A generator's level range in 0.1 dBm, both ends allowed.
struct LevelRange {
  int lowest = -1200;
  int highest = -400;
};

// SetBcchArfcn: 1-124, 128-251 or 512-885 (0 is a TCH channel only).
bool IsBcchArfcn(int arfcn);
// SetTchArfcn: 0-124, 512-885 or 975-1023; the test head (test-set type 0)
// also takes 128-251 and 955-974.
bool IsTchArfcn(int arfcn, int test_set_type);
bool IsTimeslot(int timeslot);  // 0-7

// A negative SetMsPower level stands for a level relative to the mobile's
// power class, with `highest` the level of highest power (lowest number):
//   below -250: highest + (-300 - level)     (-300 the highest power)
//   -250..-151: (highest + lowest + 1) / 2 + (-200 - level)
//   -150..-1:   lowest + (-100 - level)      (-100 the lowest power)
// Other levels stand for themselves. 64-bit, so no caller value overflows.
int64_t ResolvePowerLevel(int level, int highest, int lowest);
// The levels a system type has (60 for the others): 0 and 5: 0-19; 1: 0-15
// or 29-31; 2: 0-15 or 30-31; 3: 0-19 or 29-31; 4 and 6: 0-19 or 30-31
// (3GPP TS 45.005: levels 29-31 exist on DCS 1800, 30-31 on PCS 1900).
bool IsPowerLevelOfSystemType(int system_type, int64_t level);

// A cable offset (0.1 dB): -500 to 200 for the test head (type 0), -400 to
// 200 for a text-command set.
bool IsCableOffset(int offset, int test_set_type);
// The bands whose output offsets a generator level is checked against: types
// 0 and 5 the low band, 1 and 2 the high band, 3, 4 and 6 both.
std::span<const RfBand> BandsOfSystemType(int system_type);
// Whether the generator can give `level` behind an output offset: level -
// offset must lie within the range (else 62).
bool GeneratorAllows(int level, int output_offset, const LevelRange& range);

// Sample counts: one hour of measuring, 3600 times 9100, 3900, 6600, 3900
// and 50 per second.
uint32_t MaxRxSamples(RxQuantity quantity);
// Limits in percent: 0 to 100, both ends allowed (NaN is not).
bool IsPercent(double value);

}  // namespace cdlib
