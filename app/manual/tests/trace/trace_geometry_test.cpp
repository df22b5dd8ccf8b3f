/*
 * Pins the pixel geometry of the trace plot. ComputeScales turns TraceAxes and a client size into
 * per-sample and per-level scales. SampleColumn, SampleAtColumn, SampleRow, LevelToRow and
 * MaskColumn use those scales to map between samples, levels and pixels. BackgroundStrokes and
 * AxisLabels build the grid, mask limits, split lines and text from the same axes and scales, and
 * the tests filter the strokes by pen. The mask level helpers are checked against band, power
 * control level and measured power.
 */
#include "manual/trace/trace_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ktest/comma_locale.h"

namespace kestrova {
namespace {

// A 501 x 201 plot: W = 500, H = 200.
constexpr int kWidth = 501;
constexpr int kHeight = 201;

// Profile axes with x in hundredths of a bit: the span of 17408 gives 174.08 bits. Axis and sample
// levels are both -50 to 10 dB, and count defaults to the full 251-sample area.
TraceAxes PowerProfile(int count = 251) {
  return {.kind = 1,
          .onTraffic = 1,
          .xMin = -1354,
          .xMax = 16054,
          .yMin = -50,
          .yMax = 10,
          .sampleBottom = -50,
          .sampleTop = 10,
          .sampleCount = count};
}

// Same levels as the profile, with the shorter ramps x range. The MaskColumn cases show that this
// range is drawn on a split scale.
TraceAxes Ramps(int onTraffic = 1) {
  TraceAxes a = PowerProfile();
  a.kind = 3;
  a.onTraffic = onTraffic;
  a.xMin = -812;
  a.xMax = 1122;
  return a;
}

// Fixed 0..100 x range and a carrier near 890.2 MHz. The callers vary only the kind, the levels
// and the count.
TraceAxes Spectrum(int kind, int bottom, int top, int count) {
  return {.kind = kind,
          .onTraffic = 1,
          .xMin = 0,
          .xMax = 100,
          .yMin = bottom,
          .yMax = top,
          .sampleBottom = bottom,
          .sampleTop = top,
          .sampleCount = count,
          .carrierHz = 890.2e6};
}

TEST(TraceGeometry, ScalesPerKindAndCount) {
  struct Case {
    const char* name;
    TraceAxes axes;
    double xPerSample, xOffset, yPerStep;
  };
  // The block's levels (-4 to 4) are twice as wide as the axis (-2 to 2), so samples can land off
  // the plot.
  TraceAxes narrow_axis{.kind = 2,
                        .xMin = 0,
                        .xMax = 14700,
                        .yMin = -2,
                        .yMax = 2,
                        .sampleBottom = -4,
                        .sampleTop = 4,
                        .sampleCount = 251};
  // Profile: 251 samples over W = 500 give 2 columns per sample, and H / 253 rows per code step.
  // IQ kind 6: five bars share 54.168 % of W (67.71 columns apart), starting 114.56 columns in.
  // With a count of 1 or -1 there is no spacing, so xPerSample is 0.
  const Case cases[] = {
      {"power profile", PowerProfile(), 2.0, 0.0, 200.0 / 253},
      {"IQ bars in the middle 54.168 %", Spectrum(6, -60, 10, 5), 500 * 0.54168 / 4, 500 * 0.22912,
       200.0 / 253},
      {"block wider than the fixed axis", narrow_axis, 2.0, 0.0, 200.0 * 8 / 4 / 253},
      {"one sample sits at the left edge", PowerProfile(1), 0.0, 0.0, 200.0 / 253},
      {"no fetch yet", PowerProfile(-1), 0.0, 0.0, 200.0 / 253},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TraceScales s = ComputeScales(c.axes, kWidth, kHeight);
    EXPECT_EQ(s.W, 500);
    EXPECT_EQ(s.H, 200);
    EXPECT_DOUBLE_EQ(s.xPerSample, c.xPerSample);
    EXPECT_DOUBLE_EQ(s.xOffset, c.xOffset);
    EXPECT_DOUBLE_EQ(s.yPerStep, c.yPerStep);
  }
  // xPerBit is W over the 174.08-bit span; yPerUnit is H over the 60 dB axis span.
  const TraceScales s = ComputeScales(PowerProfile(), kWidth, kHeight);
  EXPECT_DOUBLE_EQ(s.xPerBit, 500 / 174.08);
  EXPECT_DOUBLE_EQ(s.yPerUnit, 200.0 / 60);
  // The sample top lies 2 dB above the axis top, at 50 rows per dB, so the offset is 100 rows.
  EXPECT_DOUBLE_EQ(ComputeScales(narrow_axis, kWidth, kHeight).yOffset, 2 * 200.0 / 4);
}

TEST(TraceGeometry, ColumnsAndSamplesMapBothWays) {
  const TraceScales profile = ComputeScales(PowerProfile(), kWidth, kHeight);
  const TraceScales iq = ComputeScales(Spectrum(6, -60, 10, 5), kWidth, kHeight);
  const TraceScales single = ComputeScales(PowerProfile(1), kWidth, kHeight);
  // 250 samples x 2 columns reach the right edge exactly.
  EXPECT_EQ(SampleColumn(profile, 0), 0);
  EXPECT_EQ(SampleColumn(profile, 250), 500);
  EXPECT_EQ(SampleColumn(iq, 0), 115);  // 114.56 rounded
  EXPECT_EQ(SampleColumn(iq, 4), 385);  // 4 x 67.71 + 114.56
  EXPECT_EQ(SampleColumn(single, 0), 0);

  struct Case {
    const char* name;
    const TraceScales* scales;
    int column, count, sample;
  };
  // SampleAtColumn rounds to the nearest sample and clamps to 0..count-1. Column 3 / 2 = 1.5
  // rounds up to 2. For IQ, (150 - 114.56) / 67.71 = 0.52 rounds to 1. A count of zero or less
  // gives 0.
  const Case cases[] = {
      {"left edge", &profile, 0, 251, 0},
      {"half way rounds up", &profile, 3, 251, 2},
      {"right edge", &profile, 500, 251, 250},
      {"past the right edge", &profile, 600, 251, 250},
      {"left of the plot", &profile, -10, 251, 0},
      {"IQ first bar", &iq, 115, 5, 0},
      {"IQ nearer the second bar", &iq, 150, 5, 1},
      {"IQ left of the bars", &iq, 0, 5, 0},
      {"one sample", &single, 300, 1, 0},
      {"no samples", &profile, 300, 0, 0},
      {"no fetch yet", &profile, 300, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SampleAtColumn(*c.scales, c.column, c.count), c.sample);
  }
}

TEST(TraceGeometry, SampleRowsPutOutOfRangeCodesJustOffThePlot) {
  const TraceScales profile = ComputeScales(PowerProfile(), kWidth, kHeight);
  // Code 0 (below range) and code 255 (above range) land one row off each edge: rows 201 and -1.
  EXPECT_EQ(SampleRow(profile, 0), 201);
  EXPECT_EQ(SampleRow(profile, 255), -1);
  EXPECT_EQ(SampleRow(profile, 1), 200);
  EXPECT_EQ(SampleRow(profile, 254), 0);
  // Codes 1..254 run from row 200 up to row 0, so the row is 200 minus (code - 1) x 0.7905, which
  // gives 99.6 and rounds to 100.
  EXPECT_EQ(SampleRow(profile, 128), 100);  // 127 x 0.7905 = 100.4

  // Samples from -4 to 4 dB on a -2 to +2 axis: steps of 1.58 rows.
  TraceAxes narrow{.kind = 2,
                   .xMin = 0,
                   .xMax = 14700,
                   .yMin = -2,
                   .yMax = 2,
                   .sampleBottom = -4,
                   .sampleTop = 4,
                   .sampleCount = 251};
  const TraceScales wide = ComputeScales(narrow, kWidth, kHeight);
  // With the wider sample levels, the off-plot codes move further out, and code 1 (-4 dB) sits 2
  // dB x 50 rows below the bottom row.
  EXPECT_EQ(SampleRow(wide, 0), 202);
  EXPECT_EQ(SampleRow(wide, 255), -2);
  EXPECT_EQ(SampleRow(wide, 1), 300) << "-4 dB lies below a -2 dB axis";

  // Hold ticks put code 0 on the bottom row 200 instead of just below it, while code 255 stays
  // above the plot.
  EXPECT_EQ(HoldTickRow(profile, 0), 200);
  EXPECT_EQ(HoldTickRow(profile, 255), -1);
  EXPECT_EQ(HoldTickRow(profile, 128), 100);
}

TEST(TraceGeometry, LevelRows) {
  const TraceAxes a = PowerProfile();
  // LevelToRow scales over the full 201-pixel height at 3.35 rows per dB, measured down from yMax.
  // For example, -1 dB is 11 x 3.35 = 36.85, which rounds to 37.
  EXPECT_EQ(LevelToRow(a, kHeight, 10), 0);
  EXPECT_EQ(LevelToRow(a, kHeight, -50), 201);
  EXPECT_EQ(LevelToRow(a, kHeight, -1), 37);  // 36.85
  EXPECT_EQ(LevelToRow(a, kHeight, 4), 20);   // 20.1
}

TEST(TraceGeometry, MaskLevelsByBandPowerLevelAndMeasuredPower) {
  struct Inner {
    bool high;
    int pcl;
    int level;
  };
  // Inner level: PCL 11..15 in the high band and 16..19 in the low band give -4, -2, -1, -1 (,
  // -1). Every other PCL gives -6.
  const Inner inner[] = {
      {true, 11, -4},  {true, 12, -2},  {true, 13, -1},  {true, 14, -1},
      {true, 15, -1},  {true, 10, -6},  {true, 16, -6},  {true, 0, -6},
      {false, 16, -4}, {false, 17, -2}, {false, 18, -1}, {false, 19, -1},
      {false, 15, -6}, {false, 20, -6}, {false, 11, -6}, {false, 5, -6},
  };
  for (const Inner& c : inner) {
    SCOPED_TRACE(::testing::Message() << (c.high ? "high band PCL " : "low band PCL ") << c.pcl);
    EXPECT_EQ(MaskInnerLevel(c.high, c.pcl), c.level);
  }
  struct Middle {
    const char* name;
    bool high;
    int status;
    double dbm;
    int level;
  };
  // With status 2, the middle level is -17 minus the power in the low band and -20 minus the power
  // in the high band, truncated and never above -30. For example, 33 dBm gives -50, which becomes
  // -30, and 12.9 dBm gives -29.9, which truncates to -29. Any other status gives -30.
  const Middle middle[] = {
      {"low band, high power", false, 2, 33.0, -30},
      {"low band, 5 dBm", false, 2, 5.0, -22},
      {"high band, 5 dBm", true, 2, 5.0, -25},
      {"truncated toward zero", false, 2, 12.9, -29},
      {"exactly -30 stays -30", true, 2, 10.0, -30},
      {"partial power", false, 1, 5.0, -30},
      {"no power", false, 0, 5.0, -30},
  };
  for (const Middle& c : middle) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MaskMiddleLevel(c.high, c.status, c.dbm), c.level);
  }
  // The high band covers ARFCN 512 to 885 inclusive.
  EXPECT_FALSE(IsHighBand(511));
  EXPECT_TRUE(IsHighBand(512));
  EXPECT_TRUE(IsHighBand(885));
  EXPECT_FALSE(IsHighBand(886));
  EXPECT_EQ(MaskFloorLevel(true), -48);
  EXPECT_EQ(MaskFloorLevel(false), -59);
}

TEST(TraceGeometry, MaskColumnsOnTheProfileAndTheSplitRampsScale) {
  struct Case {
    const char* name;
    TraceAxes axes;
    int x, column;
  };
  // Profile x 0 maps to 1354 x 500 / 17408 = 38.9, column 39. On ramps, the left scale still
  // covers x 199. The right scale puts the useful part's end (14700 on traffic, 8700 for an access
  // burst) at column 290, with 812 units left to the right edge.
  const Case cases[] = {
      {"profile start", PowerProfile(), -1354, 0},
      {"profile useful part start", PowerProfile(), 0, 39},
      {"profile end", PowerProfile(), 16054, 500},
      {"ramps left edge", Ramps(), -812, 0},
      {"ramps useful part start", Ramps(), 0, 210},
      {"ramps 199 stays on the left scale", Ramps(), 199, 261},
      {"ramps useful part end, traffic", Ramps(1), 14700, 290},
      {"ramps right edge, traffic", Ramps(1), 15512, 500},
      {"ramps useful part end, access", Ramps(0), 8700, 290},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TraceScales s = ComputeScales(c.axes, kWidth, kHeight);
    int column = -99;
    ASSERT_TRUE(MaskColumn(c.axes, s, c.x, &column));
    EXPECT_EQ(column, c.column);
  }
  // Kind 2 has no mask columns: MaskColumn returns false and leaves the output untouched.
  TraceAxes useful = PowerProfile();
  useful.kind = 2;
  int column = -99;
  EXPECT_FALSE(MaskColumn(useful, ComputeScales(useful, kWidth, kHeight), 0, &column));
  EXPECT_EQ(column, -99);
}

// Keeps only the strokes drawn with one pen, in their original order.
std::vector<PlotStroke> Strokes(const std::vector<PlotStroke>& all, TracePen pen) {
  std::vector<PlotStroke> out;
  std::copy_if(all.begin(), all.end(), std::back_inserter(out),
               [&](const PlotStroke& s) { return s.pen == pen; });
  return out;
}

TEST(TraceGeometry, PowerTimeMaskFollowsTheLevels) {
  const TraceAxes a = PowerProfile();
  // The mask levels passed here are the low-band floor, the default inner level and the middle
  // level capped at -30.
  const auto all = BackgroundStrokes(a, ComputeScales(a, kWidth, kHeight), kWidth, kHeight,
                                     {.floor = -59, .inner = -6, .middle = -30});
  const auto limits = Strokes(all, TracePen::kLimit);
  // Two limit polylines: the upper mask with 16 vertices, and a lower box over the useful part
  // whose sides run below the plot.
  ASSERT_EQ(limits.size(), 2u);
  ASSERT_EQ(limits[0].points.size(), 16u);
  EXPECT_EQ(limits[0].points[4], (PlotPoint{25, 54}));   // (-487, inner -6 dB)
  EXPECT_EQ(limits[0].points[6], (PlotPoint{31, 20}));   // (-271, 4 dB)
  EXPECT_EQ(limits[0].points[7], (PlotPoint{39, 20}));   // (0, 4 dB)
  EXPECT_EQ(limits[0].points[8], (PlotPoint{39, 30}));   // (0, 1 dB)
  EXPECT_EQ(limits[0].points[9], (PlotPoint{469, 30}));  // (U + 271, 1 dB)
  EXPECT_EQ(limits[1].points, (std::vector<PlotPoint>{{39, 369}, {39, 37}, {461, 37}, {461, 369}}));
  // 10-dB grid rows 0..6 and the bottom row, ten columns.
  const auto grid = Strokes(all, TracePen::kGrid);
  // The 60 dB span gives seven 10-dB rows from 0 to 6; together with the bottom row and ten
  // columns, that makes 18 grid strokes.
  EXPECT_EQ(grid.size(), 7u + 1u + 10u);
}

TEST(TraceGeometry, LimitAndSplitLinesPerKind) {
  TraceAxes useful{.kind = 2,
                   .onTraffic = 0,
                   .xMin = 0,
                   .xMax = 8700,
                   .yMin = -2,
                   .yMax = 2,
                   .sampleBottom = -2,
                   .sampleTop = 2,
                   .sampleCount = 251};
  auto limits = Strokes(
      BackgroundStrokes(useful, ComputeScales(useful, kWidth, kHeight), kWidth, kHeight, {}),
      TracePen::kLimit);
  ASSERT_EQ(limits.size(), 2u);
  // With H = 200 on a 4 dB axis, rows 50 and 150 are +1 and -1 dB.
  EXPECT_EQ(limits[0].points, (std::vector<PlotPoint>{{0, 50}, {500, 50}}))
      << "an access burst's limit spans the whole width too";
  EXPECT_EQ(limits[1].points, (std::vector<PlotPoint>{{0, 150}, {500, 150}}));

  const TraceAxes ramps = Ramps();
  auto splits =
      Strokes(BackgroundStrokes(ramps, ComputeScales(ramps, kWidth, kHeight), kWidth, kHeight, {}),
              TracePen::kSplit);
  ASSERT_EQ(splits.size(), 2u);
  // Two vertical lines, from row 1 to row 200, mark the gap between the two ramp scales.
  EXPECT_EQ(splits[0].points, (std::vector<PlotPoint>{{248, 1}, {248, 200}}));
  EXPECT_EQ(splits[1].points, (std::vector<PlotPoint>{{250, 1}, {250, 200}}));
  // With a single sample there is nothing to split, so no split lines are drawn.
  TraceAxes one = Ramps();
  one.sampleCount = 1;
  EXPECT_TRUE(
      Strokes(BackgroundStrokes(one, ComputeScales(one, kWidth, kHeight), kWidth, kHeight, {}),
              TracePen::kSplit)
          .empty());
}

TEST(TraceGeometry, Issue26_SpectrumSpanUnderTenDbHasNoTenDbRowsOrLabels) {
  struct Case {
    const char* name;
    TraceAxes axes;
    size_t rows, dbLabels;
  };
  // 70 dB gets 8 horizontal rows and labels every 20 dB. A span under 10 dB gets neither. Exactly
  // 10 dB still gets its two rows and one label.
  const Case cases[] = {
      {"70 dB", Spectrum(5, -60, 10, 251), 8, 4},
      {"5 dB", Spectrum(5, -2, 3, 251), 0, 0},
      {"5 dB IQ", Spectrum(6, -2, 3, 5), 0, 0},
      {"10 dB", Spectrum(6, 0, 10, 5), 2, 1},
  };
  const PlotRect plot{60, 90, kWidth, kHeight};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TraceScales s = ComputeScales(c.axes, kWidth, kHeight);
    const auto all = BackgroundStrokes(c.axes, s, kWidth, kHeight, {});
    size_t rows = 0;
    // A stroke whose two end points share a y is a horizontal grid row; the others are columns.
    for (const PlotStroke& stroke : Strokes(all, TracePen::kGrid)) {
      if (stroke.points[0].y == stroke.points[1].y) ++rows;
    }
    EXPECT_EQ(rows, c.rows);
    const auto labels = AxisLabels(c.axes, s, plot, 5);
    EXPECT_EQ(labels.size(), c.dbLabels + 3) << "three frequency labels besides";
  }
}

TEST(TraceGeometry, AxisLabelTextsAndPlaces) {
  // Level labels are right-aligned 10 pixels left of the plot and raised by the half text height
  // of 5. X labels are centred 10 pixels below the plot's bottom edge.
  const PlotRect plot{60, 90, kWidth, kHeight};
  const TraceAxes profile = PowerProfile();
  auto labels = AxisLabels(profile, ComputeScales(profile, kWidth, kHeight), plot, 5);
  ASSERT_EQ(labels.size(), 7u + 5u);
  EXPECT_EQ(labels[0], (PlotLabel{"10.00 dB", 50, 85, LabelAlign::kRight}));
  // The 0 dB row sits 10 dB x 3.35 rows down, and the text is padded to the width of the other
  // labels.
  EXPECT_EQ(labels[1], (PlotLabel{" 0.00 dB", 50, 90 + 33 - 5, LabelAlign::kRight}));
  EXPECT_EQ(labels[6], (PlotLabel{"-50.00 dB", 50, 90 + 200 - 5, LabelAlign::kRight}));
  EXPECT_EQ(labels[7], (PlotLabel{"0", 60 + 39, 90 + 201 + 10, LabelAlign::kCentre}));
  EXPECT_EQ(labels[9].text, "bit");

  TraceAxes wide = PowerProfile();
  wide.yMin = wide.sampleBottom = -60;  // 70 dB: every 20 dB
  labels = AxisLabels(wide, ComputeScales(wide, kWidth, kHeight), plot, 5);
  ASSERT_GE(labels.size(), 4u);
  EXPECT_EQ(labels[1].text, "-10.00 dB");
  EXPECT_EQ(labels[3].text, "-50.00 dB");

  // For an access burst, the ramps labels read in microseconds on the left scale and in bits at
  // the end.
  const TraceAxes ramps = Ramps(0);
  labels = AxisLabels(ramps, ComputeScales(ramps, kWidth, kHeight), plot, 5);
  EXPECT_EQ(labels[7].text, "-30\u00b5s");
  EXPECT_EQ(labels[12].text, "87");

  const TraceAxes iq = Spectrum(6, -60, 10, 5);
  labels = AxisLabels(iq, ComputeScales(iq, kWidth, kHeight), plot, 5);
  ASSERT_EQ(labels.size(), 4u + 3u);
  // For IQ, the carrier is centred, and the span edges 0.25 MHz either side are aligned to the
  // plot's left and right ends.
  EXPECT_EQ(labels[4], (PlotLabel{"890.20MHz", 60 + 250, 90 + 201 + 10, LabelAlign::kCentre}));
  EXPECT_EQ(labels[5], (PlotLabel{"889.95MHz", 60, 301, LabelAlign::kLeft}));
  EXPECT_EQ(labels[6], (PlotLabel{"890.45MHz", 60 + 501, 301, LabelAlign::kRight}));

  const TraceAxes empty = Spectrum(5, -60, 10, 0);
  EXPECT_EQ(AxisLabels(empty, ComputeScales(empty, kWidth, kHeight), plot, 5).size(), 4u)
      << "no frequency labels without samples";
}

// A comma decimal locale is switched on, so any locale-dependent formatting would show commas
// instead of points.
TEST(TraceGeometry, TextsIgnoreTheProcessLocale) {
  ktest::CommaLocale comma;
  if (!comma.active()) GTEST_SKIP() << "no comma locale on this machine";
  // The second and third arguments are the decimals in MHz and in GHz. GHz is used only above 1
  // GHz, so exactly 1e9 Hz stays in MHz.
  EXPECT_EQ(FrequencyText(890.2e6, 2, 5), "890.20MHz");
  EXPECT_EQ(FrequencyText(1.8e9, 6, 9), "1.800000000GHz");
  EXPECT_EQ(FrequencyText(1e9, 6, 9), "1000.000000MHz");
  const TraceAxes profile = PowerProfile();
  const auto labels =
      AxisLabels(profile, ComputeScales(profile, kWidth, kHeight), {60, 90, kWidth, kHeight}, 5);
  EXPECT_EQ(labels[0].text, "10.00 dB");
}

}  // namespace
}  // namespace kestrova
