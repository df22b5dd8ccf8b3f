// Ranges of the settable quantities. Range ends are inclusive. The ARFCN
// ranges are the GSM bands: P-GSM 1..124, E-GSM 0..124 and 975..1023, R-GSM
// 955..974 (test head only), GSM 850 128..251, DCS 1800 512..885, PCS 1900
// 512..810. The text-command sets cannot use R-GSM or, without a system type,
// GSM 850.
#include "authoring/steps/validators.h"

#include <cmath>
#include <limits>
#include <span>

#include "authoring/steps/authoring_strings.h"

namespace kestrova {
namespace {

// One inclusive band: value matches when low <= value <= high, so {0, 124} holds 125 channels.
struct Range {
  int low;
  int high;
};

// Returns true at the first range that holds value; an empty span (count 0) holds nothing and
// gives false.
bool InRanges(int value, std::span<const Range> ranges) {
  for (const Range& r : ranges) {
    if (value >= r.low && value <= r.high) return true;
  }
  return false;
}

// Tester type 0 counts as the test head. With no source registered, CurrentTesterType also gives
// 0, so every tester-dependent check then uses the test-head ranges.
bool IsTestHead() { return CurrentTesterType() == 0; }

constexpr Range kArfcnTestHead[] = {{0, 124}, {128, 251}, {512, 885}, {955, 1023}};
// Compared with the test head, 128..251 and 955..974 are missing, so ARFCN 960 passes
// ValidateArfcn only on the test head, while 1000 passes on both.
constexpr Range kArfcnTextSet[] = {{0, 124}, {512, 885}, {975, 1023}};
// The GSM900 TCH part added for system types with tch_has_gsm900 set; the row below is its
// text-set form, without R-GSM.
constexpr Range kGsm900TchTestHead[] = {{0, 124}, {955, 1023}};
constexpr Range kGsm900TchTextSet[] = {{0, 124}, {975, 1023}};
// The lower end is 1, not 0, and 955..1023 is missing, so a BCCH of 0 or 1000 is refused whatever
// the tester.
constexpr Range kBcchAnySystem[] = {{1, 124}, {128, 251}, {512, 885}};

// Up to two ranges; count says how many are used.
struct RangeSet {
  Range ranges[2];
  int count;
  // Only the first count entries are used; entries past count are never read.
  std::span<const Range> span() const { return {ranges, static_cast<size_t>(count)}; }
};

// One row per GsmSystemType. The TCH of types 0, 3 and 4 also includes the
// GSM900 part, which depends on the tester type.
struct SystemBands {
  bool tch_has_gsm900;
  // The bands other than GSM900; for type 0 it is empty, so a type 0 TCH passes only through the
  // GSM900 fallback.
  RangeSet tch;
  RangeSet bcch;
  // Accepted MS power levels. For example, type 1 allows 0..15 and 29..31, so level 20 is refused
  // there but accepted for type 0 (0..19).
  RangeSet ms_power;
};

// clang-format off
constexpr SystemBands kSystemBands[] = {
    /* 0 GSM900      */ {true, {{}, 0}, {{{1, 124}}, 1}, {{{0, 19}}, 1}},
    /* 1 GSM1800     */ {false, {{{512, 885}}, 1}, {{{512, 885}}, 1}, {{{0, 15}, {29, 31}}, 2}},
    /* 2 GSM1900     */ {false, {{{512, 810}}, 1}, {{{512, 810}}, 1}, {{{0, 15}, {30, 31}}, 2}},
    /* 3 GSM900/1800 */ {true, {{{512, 885}}, 1}, {{{1, 124}, {512, 885}}, 2}, {{{0, 19}, {29, 31}}, 2}},
    /* 4 GSM900/1900 */ {true, {{{512, 810}}, 1}, {{{1, 124}, {512, 810}}, 2}, {{{0, 19}, {30, 31}}, 2}},
    /* 5 GSM850      */ {false, {{{128, 251}}, 1}, {{{128, 251}}, 1}, {{{0, 19}}, 1}},
    /* 6 GSM850/1900 */ {false, {{{128, 251}, {512, 810}}, 2}, {{{128, 251}, {512, 810}}, 2}, {{{0, 19}, {30, 31}}, 2}},
};
// clang-format on
constexpr int kSystemTypeCount = static_cast<int>(std::size(kSystemBands));

const SystemBands* BandsOf(int system_type) {
  // Indexes match the rows of kSystemBands (0..6); any other value, negative included, gives
  // nullptr, and the validators below then fail and report.
  if (system_type < 0 || system_type >= kSystemTypeCount) return nullptr;
  return &kSystemBands[system_type];
}

// Reports only a failure, and only when report is set; ok is passed through unchanged, so each
// validator can return the call directly.
bool Accept(bool ok, int message_id, const char* detail, bool report = true) {
  if (!ok && report) ReportSyntaxError(message_id, detail);
  return ok;
}

bool CheckRange(int value, int low, int high, int message_id, const char* detail) {
  return Accept(value >= low && value <= high, message_id, detail);
}

// Infinity serves as the open end of a limit that has only one bound.
constexpr double kNoLimit = std::numeric_limits<double>::infinity();

bool CheckLimit(double value, double low, double high, int message_id, const char* detail) {
  // isfinite refuses NaN and both infinities even where a bound is infinite, so
  // ValidateTxTimingLimit(infinity) fails although infinity <= kNoLimit.
  return Accept(std::isfinite(value) && value >= low && value <= high, message_id, detail);
}

}  // namespace

// Sets the function that CurrentTesterType reads; a later call replaces it, and nullptr falls back
// to type 0.
void SetTesterTypeSource(TesterTypeSource source) { TheStation().tester_type_source.store(source); }

int CurrentTesterType() {
  const TesterTypeSource source = TheStation().tester_type_source.load();
  return source != nullptr ? source() : 0;
}

bool ValidateArfcn(int arfcn, const char* detail) {
  // The tester type is read on each call, so a new source changes which set the next check uses.
  const bool ok = IsTestHead() ? InRanges(arfcn, kArfcnTestHead) : InRanges(arfcn, kArfcnTextSet);
  return Accept(ok, kMsgInvalidArfcn, detail);
}

bool ValidateBcchArfcn(int arfcn, const char* detail) {
  // Tied to neither tester nor system type; each system's own BCCH bands are checked by
  // ValidateBcchArfcnForSystem.
  return Accept(InRanges(arfcn, kBcchAnySystem), kMsgInvalidArfcn, detail);
}

bool ValidateTchArfcnForSystem(int arfcn, int system_type, const char* detail, bool report) {
  const SystemBands* bands = BandsOf(system_type);
  bool ok = false;
  if (bands != nullptr) {
    ok = InRanges(arfcn, bands->tch.span());
    if (!ok && bands->tch_has_gsm900) {
      // Worked example: type 3 with ARFCN 1000 fails 512..885, then passes 975..1023 through the
      // fallback on either tester, while ARFCN 960 passes only on the test head. Type 1 has no
      // fallback, so 1000 is refused there.
      ok = IsTestHead() ? InRanges(arfcn, kGsm900TchTestHead) : InRanges(arfcn, kGsm900TchTextSet);
    }
  }
  // An out-of-range system type leaves ok false and is reported with the TCH message.
  return Accept(ok, kMsgInvalidTchForSystem, detail, report);
}

bool ValidateBcchArfcnForSystem(int arfcn, int system_type, const char* detail, bool report) {
  const SystemBands* bands = BandsOf(system_type);
  // An unknown system type gives false before any range is read.
  const bool ok = bands != nullptr && InRanges(arfcn, bands->bcch.span());
  return Accept(ok, kMsgInvalidBcchForSystem, detail, report);
}

bool ValidateMsPowerForSystem(int level, int system_type, const char* detail, bool report) {
  const SystemBands* bands = BandsOf(system_type);
  const bool ok = bands != nullptr && InRanges(level, bands->ms_power.span());
  return Accept(ok, kMsgInvalidMsPower, detail, report);
}

bool ValidateSystemTypeForTester(int system_type, const char* detail) {
  // The text-command sets have no GSM 850 band.
  const int last = IsTestHead() ? 6 : 4;
  // 0..6 on the test head takes all seven kSystemBands rows; 0..4 leaves out types 5 and 6, the
  // two with GSM 850.
  return CheckRange(system_type, 0, last, kMsgInvalidSystemType, detail);
}

bool ValidateTimeslot(int v, const char* d) { return CheckRange(v, 0, 7, kMsgInvalidTimeslot, d); }
bool ValidateWaitTime(int v, const char* d) {
  return CheckRange(v, 0, 600, kMsgInvalidWaitTime, d);
}
bool ValidateMsPower(int v, const char* d) { return CheckRange(v, 0, 31, kMsgInvalidMsPower, d); }
bool ValidateMsTiming(int v, const char* d) { return CheckRange(v, 0, 63, kMsgInvalidMsTiming, d); }

// Sample ceilings: 180,000 speech frames of 182 (class Ia and Ib), 78
// (class II) and 132 (class Ib) bits; FER counts the frames themselves.
bool ValidateBer1Samples(int v, const char* d) {
  // 180000 * 182 = 32,760,000, well within int.
  return CheckRange(v, 1, 180000 * 182, kMsgInvalidSamples, d);
}
bool ValidateBer2Samples(int v, const char* d) {
  // 180000 * 78 = 14,040,000.
  return CheckRange(v, 1, 180000 * 78, kMsgInvalidSamples, d);
}
bool ValidateRber1bSamples(int v, const char* d) {
  // 180000 * 132 = 23,760,000.
  return CheckRange(v, 1, 180000 * 132, kMsgInvalidSamples, d);
}
bool ValidateFerSamples(int v, const char* d) {
  return CheckRange(v, 1, 180000, kMsgInvalidSamples, d);
}

bool ValidateLac(int v, const char* d) { return CheckRange(v, 0, 65535, kMsgInvalidLac, d); }
bool ValidateBcc(int v, const char* d) { return CheckRange(v, 0, 7, kMsgInvalidBcc, d); }
bool ValidateNcc(int v, const char* d) { return CheckRange(v, 0, 7, kMsgInvalidNcc, d); }
// Three-digit MNCs are a feature of the test head only.
bool ValidateMnc(int v, const char* d) {
  // The upper end is 999 on the test head and 99 otherwise; ValidateMnc2Digit keeps 99 whatever
  // the tester.
  return CheckRange(v, 0, IsTestHead() ? 999 : 99, kMsgInvalidMnc, d);
}
bool ValidateMnc2Digit(int v, const char* d) { return CheckRange(v, 0, 99, kMsgInvalidMnc, d); }
bool ValidateMcc(int v, const char* d) { return CheckRange(v, 0, 999, kMsgInvalidMcc, d); }
bool ValidateTchTsc(int v, const char* d) { return CheckRange(v, 0, 7, kMsgInvalidTchTsc, d); }
bool ValidateRxLevLimit(int v, const char* d) {
  return CheckRange(v, 0, 63, kMsgInvalidRxLevLimit, d);
}
bool ValidateRxQualLimit(int v, const char* d) {
  return CheckRange(v, 0, 7, kMsgInvalidRxQualLimit, d);
}
bool ValidateTxFreqBursts(int v, const char* d) {
  return CheckRange(v, 1, 255, kMsgInvalidTxFreqBursts, d);
}
bool ValidateRmsPhaseBursts(int v, const char* d) {
  return CheckRange(v, 1, 255, kMsgInvalidRmsPhaseBursts, d);
}
bool ValidatePeakPhaseBursts(int v, const char* d) {
  return CheckRange(v, 1, 255, kMsgInvalidPeakPhaseBursts, d);
}
bool ValidateRegistrationTimeout(int v, const char* d) {
  return CheckRange(v, 1, 1000, kMsgInvalidRegistrationTimeout, d);
}
bool ValidateProtocolTimeout(int v, const char* d) {
  return CheckRange(v, 1, 1000, kMsgInvalidProtocolTimeout, d);
}
bool ValidateGprsRaCode(int v, const char* d) {
  return CheckRange(v, 0, 255, kMsgInvalidGprsRaCode, d);
}
bool ValidateGprsRaColour(int v, const char* d) {
  return CheckRange(v, 0, 7, kMsgInvalidGprsRaColour, d);
}
bool ValidateGprsAttachTimeout(int v, const char* d) {
  return CheckRange(v, 1, 1000, kMsgInvalidGprsAttachTimeout, d);
}
bool ValidateGprsBerSamples(int v, const char* d) {
  return CheckRange(v, 1, 10000000, kMsgInvalidGprsBerSamples, d);
}
bool ValidateGprsBlerSamples(int v, const char* d) {
  return CheckRange(v, 1, 30000, kMsgInvalidGprsBlerSamples, d);
}
bool ValidateGprsCodingScheme(int v, const char* d) {
  return CheckRange(v, 0, 1, kMsgInvalidGprsCodingScheme, d);
}
bool ValidateGprsTestMode(int v, const char* d) {
  // The range runs from -1, so the accepted modes are -1, 0, 1 and 2.
  return CheckRange(v, -1, 2, kMsgInvalidGprsTestMode, d);
}

// The lower end is -500 on the test head and -400 otherwise, and the upper end is 200 for both, so
// -450 passes only on the test head.
bool RfOffsetInRange(int v) { return v >= (IsTestHead() ? -500 : -400) && v <= 200; }
bool ValidateRfOffset(int v, const char* d) {
  return Accept(RfOffsetInRange(v), kMsgInvalidRfOffset, d);
}
bool ValidateRfLevel(int v, const char* d) {
  return CheckRange(v, -1200, -400, kMsgInvalidRfLevel, d);
}
bool ValidateRfLevelIncrement(int v, const char* d) {
  // Zero is refused and any other step within ±1200 is accepted, so -5 and 5 pass while 0 fails.
  return Accept(v != 0 && v >= -1200 && v <= 1200, kMsgInvalidGenLevelIncrement, d);
}
bool ValidateMinAccessLevel(int v, const char* d) {
  return CheckRange(v, -1109, -470, kMsgInvalidMinAccessLevel, d);
}

bool ValidateTxPowerLimitLow(double v, const char* d) {
  // The low limit must be finite and <= 0, and the high limit below must be finite and >= 0; 0.0
  // satisfies both.
  return CheckLimit(v, -kNoLimit, 0.0, kMsgInvalidTxPowerLimit, d);
}
bool ValidateTxPowerLimitHigh(double v, const char* d) {
  return CheckLimit(v, 0.0, kNoLimit, kMsgInvalidTxPowerLimit, d);
}
bool ValidateTxTimingLimit(double v, const char* d) {
  return CheckLimit(v, 0.0, kNoLimit, kMsgInvalidTxTimingLimit, d);
}
bool ValidateRmsPhaseLimit(double v, const char* d) {
  return CheckLimit(v, 0.0, kNoLimit, kMsgInvalidRmsPhaseLimit, d);
}
bool ValidatePeakPhaseLimit(double v, const char* d) {
  return CheckLimit(v, 0.0, kNoLimit, kMsgInvalidPeakPhaseLimit, d);
}
bool ValidateTxFreqLimit(double v, const char* d) {
  return CheckLimit(v, 0.0, kNoLimit, kMsgInvalidTxFreqLimit, d);
}
bool ValidateFerLimit(double v, const char* d) {
  // 0 to 100 inclusive, the same range as the other rate limits below.
  return CheckLimit(v, 0.0, 100.0, kMsgInvalidFerLimit, d);
}
bool ValidateBer1Limit(double v, const char* d) {
  return CheckLimit(v, 0.0, 100.0, kMsgInvalidBer1Limit, d);
}
bool ValidateBer2Limit(double v, const char* d) {
  return CheckLimit(v, 0.0, 100.0, kMsgInvalidBer2Limit, d);
}
bool ValidateRber1bLimit(double v, const char* d) {
  return CheckLimit(v, 0.0, 100.0, kMsgInvalidRber1bLimit, d);
}
bool ValidateRber2Limit(double v, const char* d) {
  return CheckLimit(v, 0.0, 100.0, kMsgInvalidRber2Limit, d);
}
bool ValidateGprsBerLimit(double v, const char* d) {
  return CheckLimit(v, 0.0, 100.0, kMsgInvalidGprsBerLimit, d);
}
bool ValidateGprsBlerLimit(double v, const char* d) {
  return CheckLimit(v, 0.0, 100.0, kMsgInvalidGprsBlerLimit, d);
}

}  // namespace kestrova
