/*
 * Checks the text, gauge and colour each manual display row is given. A ValueTextFormat holds a
 * unit, a rate flag that picks three decimals below 10 and two from 10 on, and a flag that appends
 * a star for a cable offset. Status 2 shows the value plainly, 1 in brackets and 0 as dashes with
 * its limits blanked and its gauge at 0. The gauges map onto 0..100, with a single limit at 50 and
 * a window's limits at 25 and 75. Verdict 1 selects the fail picture and red.
 */
#include "manual/manual_value_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ktest/comma_locale.h"

namespace kestrova {
namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Fields in order: unit, rate decimals, cable-offset star.
const ValueTextFormat kDbm{"dBm", false, false};
const ValueTextFormat kDbmStarred{"dBm", false, true};
const ValueTextFormat kPercent{"%", true, false};

struct TextCase {
  const char* name;
  double value;
  int status;
  ValueTextFormat format;
  const char* text;
};

TEST(ManualValueText, ValueTextsByStatusUnitAndOffset) {
  const TextCase cases[] = {
      {"complete", 23.4, 2, kDbm, "23.4dBm"},
      {"incomplete in brackets", 23.4, 1, kDbm, "[23.4dBm]"},
      {"no value", 23.4, 0, kDbm, "-----   "},
      {"cable offset marks the value", 23.4, 2, kDbmStarred, "23.4dBm*"},
      {"cable offset marks the dashes", 0.0, 0, kDbmStarred, "-----   *"},
      {"rate below 10 takes three decimals", 5.0, 2, kPercent, "5.000%"},
      {"rate from 10 takes two", 12.5, 2, kPercent, "12.50%"},
      {"rate at 10 exactly", 10.0, 2, kPercent, "10.00%"},
      {"incomplete rate below 10", 5.0, 1, kPercent, "[5.000%]"},
      {"incomplete rate from 10", 12.5, 1, kPercent, "[12.50%]"},
      {"negative value", -1.25, 2, ValueTextFormat{"Hz"}, "-1.2Hz"},
      {"NaN from the test set", kNan, 2, kDbm, "nandBm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // 0 is the verdict, which has no effect on the text.
    EXPECT_EQ(ShowValueText(c.value, 0, c.status, c.format).text, c.text);
  }
}

TEST(ManualValueText, FailPictureOnlyForVerdictFail) {
  for (int verdict : {0, 1, 2, 7}) {
    SCOPED_TRACE(verdict);
    EXPECT_EQ(ShowValueText(1.0, verdict, 2, kDbm).failPicture, verdict == 1);
    EXPECT_EQ(ShowValueText(1.0, verdict, 0, kDbm).failPicture, verdict == 1);
  }
}

struct GaugeCase {
  const char* name;
  double value;
  double a;
  double b;
  int gauge;
};

TEST(ManualValueText, GaugeAgainstOneLimit) {
  // The gauge is |value| / limit * 50, truncated and clamped to 0..100. For example -1 with limit
  // 2 gives 25, 0.99 gives 24.75 and so 24, and 5 gives 125 and so 100. A zero limit gives 50 for
  // a zero value and 100 otherwise. A NaN value, a NaN limit or a negative limit gives 0.
  const GaugeCase cases[] = {
      {"half the limit, negative", -1.0, 2.0, 0, 25},
      {"limit at mid-scale", 2.0, 2.0, 0, 50},
      {"clamped from 125", 5.0, 2.0, 0, 100},
      {"truncated toward zero", 0.99, 2.0, 0, 24},
      {"zero limit, zero value", 0.0, 0.0, 0, 50},
      {"zero limit, non-zero value", 0.1, 0.0, 0, 100},
      {"zero limit, negative value", -3.0, 0.0, 0, 100},
      {"NaN value", kNan, 2.0, 0, 0},
      {"NaN value, zero limit", kNan, 0.0, 0, 0},
      {"infinite value", kInf, 2.0, 0, 100},
      {"NaN limit", 1.0, kNan, 0, 0},
      {"negative limit", 1.0, -2.0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GaugeForLimit(c.value, c.a), c.gauge);
  }
}

TEST(ManualValueText, GaugeAgainstAWindow) {
  // The gauge is 25 + (value - a) / (b - a) * 50, clamped. 15 in 10..20 gives 25 + 25 = 50, and 0
  // gives -25 and so 0. Equal limits give 50, and NaN or infinite input gives 0.
  const GaugeCase cases[] = {
      {"middle", 15.0, 10.0, 20.0, 50},
      {"lower limit at a quarter", 10.0, 10.0, 20.0, 25},
      {"upper limit at three quarters", 20.0, 10.0, 20.0, 75},
      {"clamped below", 0.0, 10.0, 20.0, 0},
      {"clamped above", 30.0, 10.0, 20.0, 100},
      {"equal limits", 99.0, 20.0, 20.0, 50},
      {"NaN value", kNan, 10.0, 20.0, 0},
      {"minus infinity", -kInf, 10.0, 20.0, 0},
      {"infinite limits", 1.0, -kInf, kInf, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GaugeForWindow(c.value, c.a, c.b), c.gauge);
  }
}

TEST(ManualValueText, LimitDisplaysBlankTheirLimitsWithoutAValue) {
  // Arguments: value, verdict, status, limit, format. Status 0 blanks the limit text and the
  // gauge.
  GaugedShow none = ShowValueWithLimit(3.0, 1, 0, 2.0, ValueTextFormat{"deg"});
  EXPECT_EQ(none.value.text, "-----   ");
  EXPECT_EQ(none.lowerText, "");
  EXPECT_EQ(none.gauge, 0);

  // 3 / 2 * 50 = 75, and verdict 1 gives red.
  GaugedShow shown = ShowValueWithLimit(3.0, 1, 2, 2.0, ValueTextFormat{"deg"});
  EXPECT_EQ(shown.value.text, "3.0deg");
  EXPECT_EQ(shown.lowerText, "2.0");
  EXPECT_EQ(shown.gauge, 75);
  EXPECT_EQ(shown.colour, (GaugeColour{255, 0, 0}));

  // Status 1 brackets the value, the limits keep one decimal, and verdict 0 gives green.
  GaugedShow range = ShowValueWithRange(15.0, 0, 1, 10.0, 20.0, kDbm);
  EXPECT_EQ(range.value.text, "[15.0dBm]");
  EXPECT_EQ(range.lowerText, "10.0");
  EXPECT_EQ(range.upperText, "20.0");
  EXPECT_EQ(range.gauge, 50);
  EXPECT_EQ(range.colour, (GaugeColour{0, 255, 0}));

  GaugedShow rangeNone = ShowValueWithRange(15.0, 0, 0, 10.0, 20.0, kDbm);
  EXPECT_EQ(rangeNone.lowerText, "");
  EXPECT_EQ(rangeNone.upperText, "");
  EXPECT_EQ(rangeNone.gauge, 0);
}

TEST(ManualValueText, Issue25_ZeroLimitOfARateRowGivesAFiniteGauge) {
  // Error rates, phase and frequency errors accept a limit of 0.
  EXPECT_EQ(ShowValueWithLimit(1.5, 1, 2, 0.0, kPercent).gauge, 100);
  EXPECT_EQ(ShowValueWithLimit(0.0, 0, 2, 0.0, kPercent).gauge, 50);
  EXPECT_EQ(ShowValueWithLimit(kNan, 2, 2, 0.0, kPercent).gauge, 0);
}

TEST(ManualValueText, GaugeColours) {
  // Only verdict 0 is green and verdict 1 red; every other value tried, negative ones included, is
  // black.
  EXPECT_EQ(GaugeColourForVerdict(0), (GaugeColour{0, 255, 0}));
  EXPECT_EQ(GaugeColourForVerdict(1), (GaugeColour{255, 0, 0}));
  EXPECT_EQ(GaugeColourForVerdict(2), (GaugeColour{0, 0, 0}));
  EXPECT_EQ(GaugeColourForVerdict(-1), (GaugeColour{0, 0, 0}));
  // ColorRef puts red in the lowest byte, then green, then blue, so {1, 2, 3} packs to 0x00030201.
  EXPECT_EQ(GaugeColourForVerdict(0).ColorRef(), 0x0000FF00u);
  EXPECT_EQ(GaugeColourForVerdict(1).ColorRef(), 0x000000FFu);
  EXPECT_EQ((GaugeColour{1, 2, 3}).ColorRef(), 0x00030201u);
}

struct RxCase {
  const char* name;
  int value;
  const char* range;
};

TEST(ManualValueText, RxLevRangeTexts) {
  // Level 0 is below -110, each level n from 1 spans -111+n to -110+n (30 gives -81..-80), and 63
  // is above -48. Values outside 0..63 get no range text.
  const RxCase cases[] = {
      {"lowest", 0, "(<-110dBm)"},
      {"first closed range", 1, "(-110..-109dBm)"},
      {"middle", 30, "(-81..-80dBm)"},
      {"highest", 63, "(>-48dBm)"},
      {"unknown above", 64, ""},
      {"unknown below", -1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Arguments: value, verdict, status, lower limit, upper limit, unit.
    EXPECT_EQ(ShowRxLev(c.value, 0, 1, 20, 40, "dBm").rangeText, c.range);
  }
}

TEST(ManualValueText, RxQualRangeTexts) {
  // The bounds double at each step, from 0.2 for level 0 up to above 12.8 for level 7. Level 3
  // spans 0.8..1.6, and levels outside 0..7 get no range text.
  const RxCase cases[] = {
      {"lowest", 0, "(<0.2%)"},
      {"middle", 3, "(0.8..1.6%)"},
      {"highest", 7, "(>12.8%)"},
      {"unknown", 8, ""},
      {"negative", -2, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShowRxQual(c.value, 0, 1, 4).rangeText, c.range);
  }
}

TEST(ManualValueText, RxLevAndRxQualDisplays) {
  // 30 lies midway in the 20..40 window, so the gauge is 50; verdict 1 raises the fail picture.
  RxShow lev = ShowRxLev(30, 1, 1, 20, 40, "dBm");
  EXPECT_EQ(lev.text, "30");
  EXPECT_TRUE(lev.failPicture);
  EXPECT_EQ(lev.lowerText, "20");
  EXPECT_EQ(lev.upperText, "40");
  EXPECT_EQ(lev.gauge, 50);

  for (int value : {0, 30, 63}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(ShowRxLev(value, 0, 1, 20, 20, "dBm").gauge, 50);
  }

  // With status 0 every text is empty and the gauge is 0, but the colour still follows verdict 1.
  RxShow invalid = ShowRxLev(30, 1, 0, 20, 40, "dBm");
  EXPECT_EQ(invalid, (RxShow{"", false, "", "", "", 0, GaugeColour{255, 0, 0}}));

  // RxQual is gauged against one limit: 2 against 4 gives 25, and a zero limit gives 50 for level
  // 0 and 100 for any higher level.
  EXPECT_EQ(ShowRxQual(0, 0, 1, 0).gauge, 50);
  EXPECT_EQ(ShowRxQual(1, 0, 1, 0).gauge, 100);
  EXPECT_EQ(ShowRxQual(7, 0, 1, 0).gauge, 100);
  RxShow qual = ShowRxQual(2, 0, 1, 4);
  EXPECT_EQ(qual.text, "2");
  EXPECT_EQ(qual.lowerText, "4");
  EXPECT_EQ(qual.gauge, 25);
  EXPECT_EQ(ShowRxQual(2, 1, 0, 4), (RxShow{"", false, "", "", "", 0, GaugeColour{255, 0, 0}}));
}

TEST(ManualValueText, ReportedPower) {
  // The power is shown with one decimal, so 5.04 reads 5.0.
  EXPECT_EQ(ReportedPowerText(5, 33.0, "dBm"), "5(33.0dBm)");
  EXPECT_EQ(ReportedPowerText(19, 5.04, "dBm"), "19(5.0dBm)");
}

TEST(ManualValueText, RowProgressBar) {
  // The bar is shown only while the flag is set and the percentage is below 100; otherwise it is
  // hidden at 0.
  EXPECT_EQ(ShowRowProgress(99, true), (RowProgress{true, 99}));
  EXPECT_EQ(ShowRowProgress(0, true), (RowProgress{true, 0}));
  EXPECT_EQ(ShowRowProgress(100, true), (RowProgress{false, 0}));
  EXPECT_EQ(ShowRowProgress(150, true), (RowProgress{false, 0}));
  EXPECT_EQ(ShowRowProgress(50, false), (RowProgress{false, 0}));
}

TEST(ManualValueText, TextsIgnoreACommaLocale) {
  ktest::CommaLocale comma;
  if (!comma.active()) GTEST_SKIP() << "no comma locale installed";
  // Each text keeps '.' as its decimal point even while a comma locale is active.
  EXPECT_EQ(ShowValueText(23.4, 0, 2, kDbm).text, "23.4dBm");
  EXPECT_EQ(ShowValueText(5.0, 0, 1, kPercent).text, "[5.000%]");
  EXPECT_EQ(ShowValueWithRange(15.0, 0, 2, 10.0, 20.0, kDbm).lowerText, "10.0");
  EXPECT_EQ(ShowRxQual(3, 0, 1, 4).rangeText, "(0.8..1.6%)");
  EXPECT_EQ(ReportedPowerText(5, 33.0, "dBm"), "5(33.0dBm)");
}

}  // namespace
}  // namespace kestrova
