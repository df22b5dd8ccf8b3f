// Judging against the stored limits: every Evaluate operation at, just
// inside and just outside each bound. All bounds are inclusive.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "cdlib.h"
#include "frame.h"
#include "gtest/gtest.h"
#include "settings_fixture.h"
#include "store.h"

namespace cdlib {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class EvaluateTest : public SettingsTest {
 protected:
  // A GSM 900 cell with a class 4 phase 2 mobile on TCH 1, BCCH 62.
  void SetUp() override {
    SettingsTest::SetUp();
    UpdateStore([](Store& s) {
      s.system_type = 0;
      s.working.tch_arfcn = 1;
      s.working.bcch_arfcn = 62;
      s.working.ms_power_level = 5;
      s.working.ms_rach_power_level = 5;
      s.mobile = {4, 4, 4, 2};
    });
  }
};

struct PowerCase {
  std::string name;
  std::function<void(Store&)> setup;
  int test_set_type;
  int at_tch_level;
  double upper;
  double lower;
};

// The window of EvaluateTxPower, then the value at, inside and outside each
// bound.
TEST_F(EvaluateTest, TxPowerWindows) {
  const std::vector<PowerCase> cases = {
      // Class 4 maximum level 5: nominal 33 dBm, group 0 (+2/-2).
      {"tch level 5 class 4", [](Store&) {}, kTestSetHead, 1, 35, 31},
      // Level 17: nominal 9 dBm, group 3 (+5/-5).
      {"tch level 17", [](Store& s) { s.working.ms_power_level = 17; }, kTestSetHead, 1, 14, 4},
      // Level 10: nominal 23 dBm, group 1 (+3/-3).
      {"tch level 10", [](Store& s) { s.working.ms_power_level = 10; }, kTestSetHead, 1, 26, 20},
      // Changed tolerances of group 3 are used.
      {"group 3 limits changed",
       [](Store& s) {
         s.working.ms_power_level = 16;
         s.limits.tx_power[3] = {1.5, -2.5};
       },
       kTestSetHead, 1, 11 + 1.5, 11 - 2.5},
      // Access burst on a GSM 900 system: RACH level 5 (33 dBm, group 0) and
      // floor level 7 (29 dBm).
      {"access burst gsm floor 7", [](Store&) {}, kTestSetHead, 0, 35, 27},
      // A RACH level past the floor is its own floor: level 9, 25 dBm, group 1.
      {"access burst below floor",
       [](Store& s) { s.working.ms_rach_power_level = 9; }, kTestSetHead, 0, 28, 22},
      // DCS 1800 class 1 mobile: RACH level 0 (30 dBm, group 0), floor 3 (24 dBm).
      {"access burst dcs floor 3",
       [](Store& s) {
         s.system_type = 1;
         s.working.bcch_arfcn = 512;
         s.working.tch_arfcn = 600;
         s.working.ms_rach_power_level = 0;
         s.mobile = {1, 1, 1, 2};
       },
       kTestSetHead, 0, 32, 22},
      // A text-command set judges access bursts at the MS level itself.
      {"access burst text set",
       [](Store& s) {
         s.working.ms_power_level = 10;
         s.working.ms_rach_power_level = 5;
       },
       kTestSetText, 0, 26, 20},
  };
  for (const PowerCase& c : cases) {
    SCOPED_TRACE(c.name);
    Store saved = ReadStore();
    UpdateStore(c.setup);
    StoreTestSetType(c.test_set_type);
    int pass = -1;
    double upper = 0;
    double lower = 0;
    ASSERT_EQ(EvaluateTxPower(c.upper, c.at_tch_level, &pass, &upper, &lower), TS_OK);
    EXPECT_DOUBLE_EQ(upper, c.upper);
    EXPECT_DOUBLE_EQ(lower, c.lower);
    const std::vector<std::pair<double, int>> values = {
        {c.upper, 1}, {c.upper - 0.01, 1}, {c.upper + 0.01, 0},
        {c.lower, 1}, {c.lower + 0.01, 1}, {c.lower - 0.01, 0}, {kNaN, 0}};
    for (const auto& [value, expected] : values) {
      SCOPED_TRACE(value);
      pass = -1;
      EvaluateTxPower(value, c.at_tch_level, &pass, nullptr, nullptr);
      EXPECT_EQ(pass, expected);
    }
    StoreTestSetType(kTestSetHead);
    UpdateStore([&](Store& s) { s = saved; });
  }
}

TEST_F(EvaluateTest, TxTimingAroundTheTimingAdvanceOrZero) {
  UpdateStore([](Store& s) {
    s.timing_advance = 10;
    s.limits.timing = 1.5;
  });
  struct Case {
    int around;
    double upper;
    double lower;
  };
  for (const Case& c : {Case{1, 11.5, 8.5}, Case{0, 1.5, -1.5}}) {
    SCOPED_TRACE(c.around);
    int pass = -1;
    double upper = 0;
    double lower = 0;
    ASSERT_EQ(EvaluateTxTiming(c.upper, c.around, &pass, &upper, &lower), TS_OK);
    EXPECT_EQ(pass, 1);
    EXPECT_DOUBLE_EQ(upper, c.upper);
    EXPECT_DOUBLE_EQ(lower, c.lower);
    const std::vector<std::pair<double, int>> values = {
        {c.upper + 0.01, 0}, {c.lower, 1}, {c.lower - 0.01, 0}, {kNaN, 0}};
    for (const auto& [value, expected] : values) {
      SCOPED_TRACE(value);
      EvaluateTxTiming(value, c.around, &pass, nullptr, nullptr);
      EXPECT_EQ(pass, expected);
    }
  }
}

// 0.1 ppm of the uplink of the working TCH; both signs judged by size.
TEST_F(EvaluateTest, TxFreqLimitFollowsTheUplinkCarrier) {
  struct Case {
    int system_type;
    int tch;
    double limit;
  };
  const std::vector<Case> cases = {{0, 1, 89.02}, {0, 975, 88.02}, {1, 512, 171.02},
                                   {5, 128, 82.42}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tch);
    UpdateStore([&](Store& s) {
      s.system_type = c.system_type;
      s.working.tch_arfcn = c.tch;
    });
    int pass = -1;
    double limit = 0;
    ASSERT_EQ(EvaluateTxFreq(0, &pass, &limit), TS_OK);
    EXPECT_NEAR(limit, c.limit, 1e-9);
    for (const auto& [value, expected] :
         std::vector<std::pair<double, int>>{{limit, 1}, {-limit, 1}, {limit + 0.01, 0},
                                             {-limit - 0.01, 0}, {kNaN, 0}}) {
      SCOPED_TRACE(value);
      EvaluateTxFreq(value, &pass, nullptr);
      EXPECT_EQ(pass, expected);
    }
  }
  ASSERT_EQ(SetTxFreqLimits(0.05), TS_OK);
  UpdateStore([](Store& s) {
    s.system_type = 0;
    s.working.tch_arfcn = 1;
  });
  double limit = 0;
  EvaluateTxFreq(0, nullptr, &limit);
  EXPECT_NEAR(limit, 44.51, 1e-9);
}

struct UpperCase {
  std::string name;
  int (*evaluate)(double, int*, double*);
  int (*set)(double);  // nullptr: the default is judged only
  double stored;
};

// The phase errors and error rates pass up to and including their limit,
// both the default and a changed one.
TEST_F(EvaluateTest, UpperLimitsAreInclusive) {
  const std::vector<UpperCase> cases = {
      {"rms phase", EvaluateRmsPhase, SetRmsPhaseLimits, 5.0},
      {"peak phase", EvaluatePeakPhase, SetPeakPhaseLimits, 20.0},
      {"rxber1", EvaluateRxber1, SetRxber1Limits, 0.41},
      {"rxber2", EvaluateRxber2, SetRxber2Limits, 2.439},
      {"rxrber1b", EvaluateRxrber1b, SetRxrber1bLimits, 0.41},
      {"rxrber2", EvaluateRxrber2, SetRxrber2Limits, 2.439},
      {"rxfer", EvaluateRxfer, SetRxferLimits, 0.2},
      {"gprs ber", GPRS_EvaluateRxber, GPRS_SetRxberLimits, 0.02},
      {"gprs bler", GPRS_EvaluateRxbler, GPRS_SetRxblerLimits, 10.0},
  };
  for (const UpperCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (double limit : {c.stored, 1.25}) {
      SCOPED_TRACE(limit);
      if (limit != c.stored) {
        ASSERT_EQ(c.set(limit), TS_OK);
      }
      int pass = -1;
      double got = 0;
      ASSERT_EQ(c.evaluate(limit, &pass, &got), TS_OK);
      EXPECT_EQ(pass, 1);
      EXPECT_DOUBLE_EQ(got, limit);
      for (const auto& [value, expected] : std::vector<std::pair<double, int>>{
               {limit - 0.001, 1}, {limit + 0.001, 0}, {0.0, 1}, {kNaN, 0}}) {
        SCOPED_TRACE(value);
        c.evaluate(value, &pass, nullptr);
        EXPECT_EQ(pass, expected);
      }
    }
  }
}

// Issue 53: a NaN or infinite transmitter limit was stored, and with it
// every later reading passed (or, against NaN, failed) whatever its value.
// Each bad value, in each argument position, is refused and the old limit
// goes on judging; the finite partner of a bad power tolerance is not stored
// either.
TEST_F(EvaluateTest, Issue53_NonFiniteTxLimitsAreRefusedAndTheOldOnesJudge) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  using Judge = std::function<void(double value, int* pass, double* upper, double* lower)>;
  auto at_level = [](int level) {
    return [level](double v, int* pass, double* upper, double* lower) {
      UpdateStore([&](Store& s) { s.working.ms_power_level = level; });
      EvaluateTxPower(v, 1, pass, upper, lower);
    };
  };
  auto upper_only = [](int (*evaluate)(double, int*, double*)) {
    return [evaluate](double v, int* pass, double* upper, double* lower) {
      evaluate(v, pass, upper);
      *lower = -kInf;  // no lower bound
    };
  };
  struct Case {
    const char* why;
    std::function<int(double)> set;  // the bad value goes in one position
    Judge judge;
    double upper;  // the old window
    double lower;
  };
  const Case kCases[] = {
      {"frequency", [](double v) { return SetTxFreqLimits(v); },
       [](double v, int* pass, double* upper, double* lower) {
         EvaluateTxFreq(v, pass, upper);
         *lower = -*upper;
       },
       89.02, -89.02},
      {"timing", [](double v) { return SetTxTimingLimit(v); },
       [](double v, int* pass, double* upper, double* lower) {
         EvaluateTxTiming(v, 0, pass, upper, lower);
       },
       1.0, -1.0},
      {"rms phase", [](double v) { return SetRmsPhaseLimits(v); }, upper_only(EvaluateRmsPhase),
       5.0, -kInf},
      {"peak phase", [](double v) { return SetPeakPhaseLimits(v); }, upper_only(EvaluatePeakPhase),
       20.0, -kInf},
      // Level 5 of a class 4 mobile: 33 dBm, group 0 (+2/-2).
      {"power group 0 upper", [](double v) { return SetTxPowerLimits(0, v, -1.5); }, at_level(5),
       35.0, 31.0},
      {"power group 0 lower", [](double v) { return SetTxPowerLimits(0, 1.5, v); }, at_level(5),
       35.0, 31.0},
      // Level 17: 9 dBm, group 3 (+5/-5).
      {"power group 3 upper", [](double v) { return SetTxPowerLimits(3, v, -4.5); }, at_level(17),
       14.0, 4.0},
      {"power group 3 lower", [](double v) { return SetTxPowerLimits(3, 4.5, v); }, at_level(17),
       14.0, 4.0},
  };
  for (const Case& c : kCases) {
    for (double bad : {kNaN, kInf, -kInf}) {
      SCOPED_TRACE(std::string(c.why) + " " + std::to_string(bad));
      EXPECT_EQ(c.set(bad), TS_ERR_OUT_OF_RANGE);
      int pass = -1;
      double upper = 0;
      double lower = 0;
      c.judge(0.0, &pass, &upper, &lower);
      EXPECT_NEAR(upper, c.upper, 1e-9);
      if (std::isfinite(c.lower)) {
        EXPECT_NEAR(lower, c.lower, 1e-9);
      }
      std::vector<std::pair<double, int>> values = {{c.upper, 1}, {c.upper + 0.01, 0}};
      if (std::isfinite(c.lower)) values.insert(values.end(), {{c.lower, 1}, {c.lower - 0.01, 0}});
      for (const auto& [value, expected] : values) {
        SCOPED_TRACE(value);
        pass = -1;
        c.judge(value, &pass, &upper, &lower);
        EXPECT_EQ(pass, expected);
      }
    }
  }
  // The group rule comes first: another group is still ignored with 0.
  EXPECT_EQ(SetTxPowerLimits(4, kNaN, kNaN), TS_OK);
}

TEST_F(EvaluateTest, RxQualUpToTheLimit) {
  for (int limit : {0, 3, 7}) {
    SCOPED_TRACE(limit);
    ASSERT_EQ(SetRxQualLimits(limit), TS_OK);
    int pass = -1;
    int got = -1;
    ASSERT_EQ(EvaluateRxQual(limit, &pass, &got), TS_OK);
    EXPECT_EQ(pass, 1);
    EXPECT_EQ(got, limit);
    EvaluateRxQual(limit + 1, &pass, nullptr);
    EXPECT_EQ(pass, 0);
    EvaluateRxQual(0, &pass, nullptr);
    EXPECT_EQ(pass, 1);
  }
}

// The window is the generator level +- the tolerance of its range, as
// RxLev; -70.0 dBm itself takes the second tolerance.
TEST_F(EvaluateTest, RxLevWindowAroundTheGenerator) {
  struct Case {
    int generator;
    int low;
    int high;
  };
  const std::vector<Case> cases = {
      {-800, 27, 35},  // tolerance 4: -84.0 to -76.0 dBm
      {-701, 36, 44},  // still below -70.0 dBm: tolerance 4
      {-700, 35, 47},  // tolerance 6
      {-1100, 0, 5},   // held at 0 below
      {-400, 63, 63},  // held at 63 above
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.generator);
    UpdateStore([&](Store& s) { s.rf_gen_level = c.generator; });
    int pass = -1;
    int low = -1;
    int high = -1;
    ASSERT_EQ(EvaluateRxLev(c.low, &pass, &low, &high), TS_OK);
    EXPECT_EQ(pass, 1);
    EXPECT_EQ(low, c.low);
    EXPECT_EQ(high, c.high);
    EvaluateRxLev(c.high, &pass, nullptr, nullptr);
    EXPECT_EQ(pass, 1);
    EvaluateRxLev(c.high + 1, &pass, nullptr, nullptr);
    EXPECT_EQ(pass, 0);
    if (c.low > 0) {
      EvaluateRxLev(c.low - 1, &pass, nullptr, nullptr);
      EXPECT_EQ(pass, 0);
    }
  }
  ASSERT_EQ(SetRxLevLimits(2, 10), TS_OK);
  UpdateStore([](Store& s) { s.rf_gen_level = -800; });
  int low = -1;
  int high = -1;
  EvaluateRxLev(0, nullptr, &low, &high);
  EXPECT_EQ(low, 29);
  EXPECT_EQ(high, 33);
}

// The combined operation uses the burst type for both the timing window
// and the power window.
TEST_F(EvaluateTest, AllTxJudgesEachQuantity) {
  UpdateStore([](Store& s) { s.timing_advance = 10; });
  int freq = -1, rms = -1, peak = -1, timing = -1, power = -1;
  double freq_limit = 0, rms_limit = 0, peak_limit = 0;
  double timing_upper = 0, timing_lower = 0, power_upper = 0, power_lower = 0;
  ASSERT_EQ(EvaluateAllTx(89.0, &freq, &freq_limit, 5.0, &rms, &rms_limit, 20.01, &peak,
                          &peak_limit, 10.5, &timing, &timing_upper, &timing_lower, 31.0, 1,
                          &power, &power_upper, &power_lower),
            TS_OK);
  EXPECT_EQ(freq, 1);
  EXPECT_EQ(rms, 1);
  EXPECT_EQ(peak, 0);
  EXPECT_EQ(timing, 1);
  EXPECT_DOUBLE_EQ(timing_upper, 11);
  EXPECT_EQ(power, 1);
  EXPECT_DOUBLE_EQ(power_lower, 31);

  // An access burst: timing around 0, power against the RACH window.
  ASSERT_EQ(EvaluateAllTx(0, &freq, nullptr, 0, &rms, nullptr, 0, &peak, nullptr, 10.5, &timing,
                          &timing_upper, &timing_lower, 27.0, 0, &power, &power_upper,
                          &power_lower),
            TS_OK);
  EXPECT_EQ(timing, 0);
  EXPECT_DOUBLE_EQ(timing_upper, 1);
  EXPECT_EQ(power, 1);
  EXPECT_DOUBLE_EQ(power_lower, 27);
}

TEST_F(EvaluateTest, CombinedErrorRatesJudgeEachAgainstItsOwnLimit) {
  int pass1 = -1, pass2 = -1, pass3 = -1;
  double limit1 = 0, limit2 = 0, limit3 = 0;
  ASSERT_EQ(EvaluateAllBer(0.41, &pass1, 2.44, &pass2, &limit1, &limit2), TS_OK);
  EXPECT_EQ(pass1, 1);
  EXPECT_EQ(pass2, 0);
  EXPECT_DOUBLE_EQ(limit1, 0.41);
  EXPECT_DOUBLE_EQ(limit2, 2.439);
  ASSERT_EQ(EvaluateAllRber(0.42, &pass1, 2.439, &pass2, 0.2, &pass3, &limit1, &limit2, &limit3),
            TS_OK);
  EXPECT_EQ(pass1, 0);
  EXPECT_EQ(pass2, 1);
  EXPECT_EQ(pass3, 1);
  EXPECT_DOUBLE_EQ(limit3, 0.2);
}

}  // namespace
}  // namespace cdlib
