/*
 * Implements the header's range rules without state, each as inclusive comparisons through Within,
 * which takes 64-bit values so a widened level minus offset cannot overflow. The band lists and
 * the per-quantity sample maxima are file-local constant tables that BandsOfSystemType and
 * MaxRxSamples hand out.
 */
#include "settings_rules.h"

#include <array>

namespace cdlib {
namespace {

bool Within(int64_t value, int64_t low, int64_t high) { return value >= low && value <= high; }

// Static storage, so the spans that BandsOfSystemType returns stay valid after the call.
constexpr std::array<RfBand, 1> kLowBand = {RfBand::kLow};
constexpr std::array<RfBand, 1> kHighBand = {RfBand::kHigh};
constexpr std::array<RfBand, 2> kBothBands = {RfBand::kLow, RfBand::kHigh};

// Indexed by the RxQuantity value, so the order here must follow that enum; the largest, 3600 *
// 9100 = 32,760,000, fits a uint32_t.
constexpr std::array<uint32_t, kRxQuantityCount> kMaxRxSamples = {
    3600u * 9100u, 3600u * 3900u, 3600u * 6600u, 3600u * 3900u, 3600u * 50u};

}  // namespace

bool IsBcchArfcn(int arfcn) {
  return Within(arfcn, 1, 124) || Within(arfcn, 128, 251) || Within(arfcn, 512, 885);
}

bool IsTchArfcn(int arfcn, int test_set_type) {
  if (Within(arfcn, 0, 124) || Within(arfcn, 512, 885) || Within(arfcn, 975, 1023)) return true;
  // Any other test-set type rejects 128-251, although IsBcchArfcn accepts them.
  return test_set_type == 0 && (Within(arfcn, 128, 251) || Within(arfcn, 955, 974));
}

bool IsTimeslot(int timeslot) { return Within(timeslot, 0, 7); }

// With highest 0 and lowest 19: -300 gives 0, -200 gives (0 + 19 + 1) / 2 = 10, -100 gives 19.
// Because the first test is `< -250`, -250 itself falls in the middle rule.
int64_t ResolvePowerLevel(int level, int highest, int lowest) {
  const int64_t l = level;
  if (l >= 0) return l;
  if (l < -250) return highest + (-300 - l);
  if (l <= -151) return (int64_t{highest} + lowest + 1) / 2 + (-200 - l);
  return lowest + (-100 - l);
}

// Any type outside 0-6 has no levels, so every level fails.
bool IsPowerLevelOfSystemType(int system_type, int64_t level) {
  switch (system_type) {
    case 0:
    case 5:
      return Within(level, 0, 19);
    case 1:
      return Within(level, 0, 15) || Within(level, 29, 31);
    case 2:
      return Within(level, 0, 15) || Within(level, 30, 31);
    case 3:
      return Within(level, 0, 19) || Within(level, 29, 31);
    case 4:
    case 6:
      return Within(level, 0, 19) || Within(level, 30, 31);
    default:
      return false;
  }
}

bool IsCableOffset(int offset, int test_set_type) {
  // Only the lower end depends on the type: -450 passes for type 0 and fails for any other type.
  return Within(offset, test_set_type == 0 ? -500 : -400, 200);
}

// The default also sends any unknown system type to the low band.
std::span<const RfBand> BandsOfSystemType(int system_type) {
  switch (system_type) {
    case 1:
    case 2:
      return kHighBand;
    case 3:
    case 4:
    case 6:
      return kBothBands;
    default:
      return kLowBand;
  }
}

bool GeneratorAllows(int level, int output_offset, const LevelRange& range) {
  // Example with the default range: level -380 and offset 10 give -390, which is above -400, so
  // the generator is refused.
  return Within(int64_t{level} - output_offset, range.lowest, range.highest);
}

// There is no bounds check, so the quantity must be one of the kRxQuantityCount enum values.
uint32_t MaxRxSamples(RxQuantity quantity) { return kMaxRxSamples[static_cast<size_t>(quantity)]; }

bool IsPercent(double value) { return value >= 0.0 && value <= 100.0; }

}  // namespace cdlib
