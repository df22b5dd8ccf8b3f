// The chart drawing checked by its pixels: rendered into an image, the bars,
// slices, markers and extra lines must sit where the plot mapping (AGInfo)
// says and carry their colours.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <numbers>

#include "chart.h"

namespace gsw {
namespace {

// Every test draws into a 400 by 300 image, so Pixel turns the 0 to 1000 absolute range into these
// sizes: 500 across lands at x 200, 500 up at row 150.
constexpr int kWidth = 400, kHeight = 300;

// Renders the chart, plus any extra absolute lines, over the whole image rectangle, so plot
// positions from Layout map straight onto these pixels.
QImage Draw(const Chart& chart, const std::vector<AbsLine>& lines = {}) {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  QPainter painter(&image);
  Render(painter, QRectF(image.rect()), chart, lines);
  return image;
}

// Sets only the type, sizes and data; every other field keeps Chart's default. Data goes in as
// AGAmp takes it, data[p * groups + g].
Chart MakeChart(int type, int points, int groups, std::vector<double> data) {
  Chart c;
  c.type = type;
  c.points = points;
  c.groups = groups;
  c.data = std::move(data);
  return c;
}

// Absolute units to the image's pixels.
QPoint Pixel(double ax, double ay) {
  // Rows run down while absolute y runs up, hence kHeight minus the scaled value. Example: (250,
  // 400) gives x lround(0.25 * 400) = 100 and row lround(300 - 0.4 * 300) = 180.
  return QPoint(int(std::lround(ax / 1000 * kWidth)), int(std::lround(kHeight - ay / 1000 * kHeight)));
}

// A plot point (x in point slots, y a value) to pixels as a caller maps it
// from AGInfo 0-7: x / (I0 - I1) * I4 + I6, y / (I2 - I3) * I5 + I7.
QPoint PlotPixel(const Chart& c, double x, double y) {
  // Calls Layout afresh each time, so the mapping follows the chart exactly as it stands. Example:
  // an X range of 4 slots over a width of 800 from left 100 maps x 2 to 2 / 4 * 800 + 100 = 500
  // absolute units.
  const PlotInfo i = Layout(c);
  return Pixel(x / (i.At(0) - i.At(1)) * i.At(4) + i.At(6), y / (i.At(2) - i.At(3)) * i.At(5) + i.At(7));
}

// QImage::pixel needs p inside the image; every caller here samples within the plot or its
// margins.
QColor At(const QImage& image, QPoint p) { return QColor(image.pixel(p)); }

// The first row from the top in column `x` that has `colour`; -1 if none.
int TopOf(const QImage& image, int x, QColor colour) {
  // Scanning from row 0 down makes the first match the upper edge of whatever has that colour in
  // the column, which for a bar is its top.
  for (int y = 0; y < image.height(); ++y) {
    if (At(image, {x, y}) == colour) return y;
  }
  return -1;
}

TEST(ChartPixels, BarHeightsFollowTheDataInOrder) {
  const Chart c = MakeChart(kBar, 4, 1, {3, 1, 4, 2});
  const QImage image = Draw(c);
  const QColor colour = SeriesColour(c, 0);
  // The row of the value 0, where every bar starts.
  const int base = PlotPixel(c, 0, 0).y();
  for (int p = 0; p < 4; ++p) {
    SCOPED_TRACE(p);
    // Slot p spans p to p + 1 along X, so p + 0.5 is the middle of that point's bar.
    const int x = PlotPixel(c, p + 0.5, 0).x();
    const int top = TopOf(image, x, colour);
    ASSERT_GE(top, 0);
    // One pixel of slack covers rounding in both the drawing and PlotPixel.
    EXPECT_NEAR(top, PlotPixel(c, p + 0.5, c.data[p]).y(), 1);
    EXPECT_NE(At(image, {x, top - 2}), colour) << "nothing of the bar above its value";
    EXPECT_EQ(At(image, {x, base - 2}), colour) << "the bar reaches down to zero";
  }
}

TEST(ChartPixels, GroupsStandSideBySideInTheirColours) {
  // With two groups the bars of one point stand side by side: group 0 in the left half of the slot
  // (x 0.3), group 1 in the right (x 0.7).
  Chart c = MakeChart(kBar, 2, 2, {5, 2, 1, 4});  // point 0: 5, 2; point 1: 1, 4
  c.colours = {4, 2};
  const QImage image = Draw(c);
  struct Row {
    double x;
    double value;
    QColor colour;
  };
  const Row kRows[] = {
      {0.3, 5, PaletteColour(4)}, {0.7, 2, PaletteColour(2)},
      {1.3, 1, PaletteColour(4)}, {1.7, 4, PaletteColour(2)},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.x);
    // Half the value lies inside the bar; 0.3 above its value must already be outside it.
    EXPECT_EQ(At(image, PlotPixel(c, r.x, r.value / 2)), r.colour);
    EXPECT_NE(At(image, PlotPixel(c, r.x, r.value + 0.3)), r.colour);
  }
}

TEST(ChartPixels, StackedBarsPileTheGroups) {
  Chart c = MakeChart(kBar, 1, 2, {2, 3});
  // Style 0x2000 piles the groups, so the value range reaches the sum 2 + 3 = 5 rather than the
  // larger single value.
  c.style = 0x2000;
  c.colours = {4, 1};
  const QImage image = Draw(c);
  EXPECT_EQ(Layout(c).y_max, 5);
  // Value 1 lies in group 0's segment (0 to 2), value 4 in group 1's (2 to 5).
  EXPECT_EQ(At(image, PlotPixel(c, 0.5, 1)), PaletteColour(4));
  EXPECT_EQ(At(image, PlotPixel(c, 0.5, 4)), PaletteColour(1));
}

TEST(ChartPixels, PieSlicesHaveTheirColoursAtTheirAngles) {
  // The values sum to 4, so the slices take 1/4, 1/4 and 2/4 of the turn, counted from 0 degrees
  // anticlockwise.
  Chart c = MakeChart(kPie, 3, 1, {1, 1, 2});  // 0-90, 90-180, 180-360 degrees
  c.colours = {12, 10, 9};
  const QImage image = Draw(c);
  const PlotInfo info = Layout(c);
  const QPoint centre = Pixel(info.left + info.width / 2, info.bottom + info.height / 2);
  // The pie's radius is taken as 0.45 of the plot's smaller side in pixels; samples at 0.6 of it
  // stay well inside each slice.
  const double radius = 0.45 * std::min(info.width / 1000 * kWidth, info.height / 1000 * kHeight);
  struct Row {
    double degrees;
    int colour;
  };
  for (const Row& r : {Row{45, 12}, Row{135, 10}, Row{200, 9}, Row{340, 9}}) {
    SCOPED_TRACE(r.degrees);
    const double a = r.degrees * std::numbers::pi / 180;
    // The sine is negated because image rows grow downward while angles turn upward.
    const QPoint p = centre + QPoint(int(std::cos(a) * radius * 0.6), int(-std::sin(a) * radius * 0.6));
    EXPECT_EQ(At(image, p), PaletteColour(r.colour));
  }
  // Three pixels beyond the radius, and a little below, the image must still be white.
  EXPECT_EQ(At(image, centre + QPoint(int(radius) + 3, 3)), QColor(Qt::white)) << "outside the pie";
}

TEST(ChartPixels, LineMarkersSitOnTheMappedPoints) {
  Chart c = MakeChart(kLine, 3, 1, {2, 8, 5});
  c.colours = {2};
  const QImage image = Draw(c);
  for (int p = 0; p < 3; ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(At(image, PlotPixel(c, p + 0.5, c.data[p])), PaletteColour(2));
  }
}

TEST(ChartPixels, AnExtraLineIsDrawnInItsColourWhereTheMappingPutsIt) {
  Chart c = MakeChart(kBar, 2, 1, {4, 8});
  c.colours = {9};
  const PlotInfo i = Layout(c);
  // A thick red line across the plot at the value 6, as DrawGraphLine maps it.
  const double ay = 6 / (i.At(2) - i.At(3)) * i.At(5) + i.At(7);
  // An AbsLine in GSLineAbs order: ends across the whole plot width at height ay, flags 4 (thick),
  // style 0 (solid), colour 12.
  const QImage image = Draw(c, {{i.left, ay, i.left + i.width, ay, 4, 0, 12}});
  const QPoint on_bar = PlotPixel(c, 1.5, 6);
  const QPoint off_bar = PlotPixel(c, 0.5, 6);  // above the bar of 4
  EXPECT_EQ(At(image, on_bar), PaletteColour(12));
  EXPECT_EQ(At(image, off_bar), PaletteColour(12));
  // Five pixels under the line on the bar of 8 the bar shows, so the line is drawn on top of it
  // rather than replacing it.
  EXPECT_EQ(At(image, on_bar + QPoint(0, 5)), PaletteColour(9)) << "the bar under the line";
  // Off the bar of 4 the line's colour must be gone five pixels down: thick still means a few
  // pixels.
  EXPECT_NE(At(image, off_bar + QPoint(0, 5)), PaletteColour(12)) << "the line is thin, not a band";
}

TEST(ChartPixels, EveryTypeCodeDrawsSomethingOfItsColour) {
  // Walks every code from kPie to kArea3d, so those codes must form one unbroken range.
  for (int type = kPie; type <= kArea3d; ++type) {
    SCOPED_TRACE(type);
    Chart c = MakeChart(type, 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    c.colours = {12, 12, 12};
    const QImage image = Draw(c);
    int count = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) count += At(image, {x, y}) == PaletteColour(12);
    }
    // Each type must leave more than 20 pixels of its one colour, a floor against drawing nothing
    // at all.
    EXPECT_GT(count, 20);
  }
}

TEST(ChartLayout, AxisStyleAndLogScaleSetTheValueRange) {
  Chart c = MakeChart(kBar, 2, 1, {3, 7});
  EXPECT_EQ(Layout(c).y_min, 0);
  // With no axis style the data 3 and 7 get a range of 0 to 10.
  EXPECT_EQ(Layout(c).y_max, 10);
  // Flags 8 and 0x10 make the two doubles the minimum (-5) and maximum (20), whatever the data.
  c.y_axis = {true, 8 | 0x10, 0, 0, -5, 20};
  EXPECT_EQ(Layout(c).y_min, -5);
  EXPECT_EQ(Layout(c).y_max, 20);
  Chart log = MakeChart(kLogLin, 2, 1, {3, 700});
  EXPECT_EQ(Layout(log).y_min, 0);
  // The log-linear type counts the range in powers of ten: 700 needs up to 10^3, so the maximum is
  // 3.
  EXPECT_EQ(Layout(log).y_max, 3);
  // The plot layout answers -1.0 for index 8.
  EXPECT_EQ(Layout(log).At(8), -1.0);
}

// Grid pixels along row `y` of the plot, the best of the rows around it (a
// line may land a pixel off its rounded position).
int GridPixels(const QImage& image, const Chart& c, int y) {
  // Two pixels are left off each end so the axis lines at the plot's edges are not counted as
  // grid.
  const int left = PlotPixel(c, 0, 0).x() + 2, right = PlotPixel(c, c.points, 0).x() - 2;
  int best = 0;
  for (int row = y - 1; row <= y + 1; ++row) {
    int count = 0;
    for (int x = left; x < right; ++x) count += At(image, {x, row}) == QColor(0xd0, 0xd0, 0xd0);
    best = std::max(best, count);
  }
  // The share in percent of the scanned width: 90 grey pixels over a width of 300 give 30, inside
  // the dotted band.
  return best * 100 / (right - left);
}

// The box of dark (text) pixels inside `zone`.
QRect Ink(const QImage& image, QRect zone) {
  // Grows a box over every pixel darker than grey level 100; the box stays empty when the zone
  // holds no text. Both ends of the zone are included.
  QRect box;
  for (int y = zone.top(); y <= zone.bottom(); ++y) {
    for (int x = zone.left(); x <= zone.right(); ++x) {
      if (qGray(image.pixel(x, y)) < 100) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

TEST(ChartAxes, ValueAxisDivisionsMinorPartsAndGrid) {
  enum Line { kSolid, kDotted, kNone };
  struct Row {
    const char* why;
    int flags, first, second;
    std::vector<std::pair<double, Line>> rows;  // value, what lies along it
  };
  // Fixing the range at 0 to 100 makes every division land on a round value.
  const int kLimits = 8 | 0x10;  // 0 to 100
  const Row kRows[] = {
      {"five divisions by default", kLimits, 0, 0, {{20, kSolid}, {60, kSolid}, {50, kNone}}},
      {"four divisions", kLimits | 4, 4, 0, {{25, kSolid}, {75, kSolid}, {20, kNone}, {60, kNone}}},
      {"two divisions in four parts", kLimits | 4 | 0x20, 2, 4,
       {{50, kSolid}, {25, kDotted}, {62.5, kDotted}, {20, kNone}}},
      {"no grid", kLimits | 0x40, 0, 0, {{20, kNone}, {60, kNone}}},
      {"no grid with minor parts", kLimits | 0x40 | 0x20, 0, 2, {{20, kNone}, {30, kNone}}},
  };
  // Default five divisions put lines every 20; four put them every 25; two divisions split in four
  // parts add dotted lines every 12.5 between solid ones at 50; flag 0x40 removes both kinds.
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.why);
    // Bars of 0 so that nothing covers the grid rows being counted.
    Chart c = MakeChart(kBar, 2, 1, {0, 0});
    c.y_axis = {true, r.flags, r.first, r.second, 0, 100};
    const QImage image = Draw(c);
    for (const auto& [value, line] : r.rows) {
      SCOPED_TRACE(value);
      const int share = GridPixels(image, c, PlotPixel(c, 0, value).y());
      switch (line) {
        // A solid line fills at least 95 percent of its row, a dotted one 20 to 70, an empty row
        // at most 3.
        case kSolid: EXPECT_GE(share, 95); break;
        case kDotted: EXPECT_TRUE(share >= 20 && share <= 70) << share; break;
        case kNone: EXPECT_LE(share, 3); break;
      }
    }
  }
}

TEST(ChartAxes, ALogValueAxisPutsBarTopsAtThePowersOfItsBase) {
  struct Row {
    const char* why;
    int type, flags, base;
    std::vector<double> data;
    double y_min, y_max;  // powers of the base
  };
  const Row kRows[] = {
      {"log style, base 10", kBar, 0x80 | 8, 10, {10, 1000}, 0, 3},
      {"log style, base 2", kBar, 0x80 | 8, 2, {4, 16}, 0, 4},
      {"log style, a base below 2 is 10", kBar, 0x80 | 8, 0, {10, 100}, 0, 2},
      {"log style with a maximum", kBar, 0x80 | 8 | 0x10, 10, {10, 100}, 0, 4},
      {"loglin type", kLogLin, 8, 0, {100, 1000}, 0, 3},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.why);
    Chart c = MakeChart(r.type, 2, 1, r.data);
    c.colours = {12};
    // The first integer is the base; the doubles 1 and 10000 count only where flags 8 and 0x10
    // pick them, as powers 0 and 4 of base 10.
    c.y_axis = {true, r.flags, r.base, 0, 1, 10000};
    const PlotInfo info = Layout(c);
    EXPECT_DOUBLE_EQ(info.y_min, r.y_min);
    EXPECT_DOUBLE_EQ(info.y_max, r.y_max);
    // Mirrors the axis rule that a base below 2 means 10.
    const double base = r.base >= 2 ? r.base : 10;
    const QImage image = Draw(c);
    // A grid line at every whole power inside the plot, seen between the bars.
    const QColor grid(0xd0, 0xd0, 0xd0);
    // Only the whole powers strictly between the ends are checked, at x 1.0, the border between
    // the two slots, so no bar hides them.
    for (double d = r.y_min + 1; d < r.y_max; ++d) {
      SCOPED_TRACE(d);
      const QPoint at = PlotPixel(c, 1.0, d);
      // The row above and below are accepted as well, because a grid line may land one pixel off.
      EXPECT_TRUE(At(image, at) == grid || At(image, at + QPoint(0, 1)) == grid ||
                  At(image, at - QPoint(0, 1)) == grid);
      EXPECT_NE(At(image, PlotPixel(c, 1.0, d + 0.5)), grid);
    }
    // The log-linear row has no base of its own here, so only its range and grid are checked.
    if (r.type != kBar) continue;
    for (int p = 0; p < 2; ++p) {
      SCOPED_TRACE(p);
      // A bar's top sits at the logarithm of its value in the axis base: 1000 in base 10 tops out
      // at 3.
      const double top = std::log(r.data[p]) / std::log(base);
      const int x = PlotPixel(c, p + 0.5, 0).x();
      EXPECT_NEAR(TopOf(image, x, PaletteColour(12)), PlotPixel(c, p + 0.5, top).y(), 1);
    }
  }
}

TEST(ChartAxes, LabelTicksAndDirectionBits) {
  constexpr int kX = 'X', kY = 'Y';
  struct Row {
    const char* why;
    int axis, flags;
    // Checks the image of the chart with that axis style.
    void (*check)(const Chart& c, const QImage& image);
  };
  // Left of the value axis, from just above the top value to just below zero, where value labels
  // are written.
  const auto value_zone = [](const Chart& c) {
    return QRect(QPoint(0, PlotPixel(c, 0, Layout(c).y_max).y() - 8),
                 QPoint(PlotPixel(c, 0, 0).x() - 2, PlotPixel(c, 0, 0).y() + 8));
  };
  const auto point_zone = [](const Chart& c) {
    // Under the first point's slot.
    return QRect(QPoint(PlotPixel(c, 0, 0).x() + 1, PlotPixel(c, 0, 0).y() + 2),
                 QPoint(PlotPixel(c, 1, 0).x() - 1, kHeight - 1));
  };
  // The row checks are lambdas without captures, turned into plain function pointers, so they
  // reach the zone lambdas through these static pointers rather than by capturing them.
  static const decltype(value_zone)* vz = &value_zone;
  static const decltype(point_zone)* pz = &point_zone;
  const Row kRows[] = {
      {"value labels written across", kY, 0, [](const Chart& c, const QImage& image) {
         const QRect ink = Ink(image, (*vz)(c));
         // The largest label, 100000, is wide when written across.
         EXPECT_GT(ink.width(), 20) << "\"100000\" runs across";
       }},
      {"value labels turned upright", kY, 1, [](const Chart& c, const QImage& image) {
         const QRect ink = Ink(image, (*vz)(c));
         ASSERT_FALSE(ink.isEmpty());
         EXPECT_LT(ink.width(), 18) << "one line of text, turned";
       }},
      {"no value labels", kY, 2, [](const Chart& c, const QImage& image) {
         EXPECT_TRUE(Ink(image, (*vz)(c)).isEmpty());
       }},
      {"point labels under their points", kX, 0, [](const Chart& c, const QImage& image) {
         const QRect ink = Ink(image, (*pz)(c));
         ASSERT_FALSE(ink.isEmpty());
         EXPECT_GT(ink.width(), ink.height()) << "\"January\" runs across";
       }},
      {"point labels turned upright", kX, 1, [](const Chart& c, const QImage& image) {
         const QRect ink = Ink(image, (*pz)(c));
         ASSERT_FALSE(ink.isEmpty());
         EXPECT_GT(ink.height(), ink.width());
       }},
      {"no point labels", kX, 2, [](const Chart& c, const QImage& image) {
         EXPECT_TRUE(Ink(image, (*pz)(c)).isEmpty());
       }},
      {"no ticks by default", kY, 4, [](const Chart& c, const QImage& image) {
         // With flag 4 and a first integer of 2 the range splits into two divisions, so 50000 is a
         // division line.
         const QPoint at = PlotPixel(c, 0, 50000);
         EXPECT_EQ(At(image, at - QPoint(3, 0)), QColor(Qt::white));
       }},
      {"value ticks outside the axis", kY, 0x100 | 4, [](const Chart& c, const QImage& image) {
         const QPoint at = PlotPixel(c, 0, 50000);
         EXPECT_EQ(At(image, at - QPoint(3, 0)), QColor(Qt::black));
         // Eight pixels above the division there is no tick, so ticks appear only at divisions.
         EXPECT_EQ(At(image, at - QPoint(3, 8)), QColor(Qt::white)) << "only at divisions";
       }},
      {"point ticks under the axis", kX, 0x100, [](const Chart& c, const QImage& image) {
         const QPoint at = PlotPixel(c, 1, 0);
         EXPECT_EQ(At(image, at + QPoint(0, 3)), QColor(Qt::black));
         // A quarter slot into the axis has no tick; ticks stand only at slot borders such as x 1.
         EXPECT_EQ(At(image, PlotPixel(c, 0.75, 0) + QPoint(0, 3)), QColor(Qt::white));
       }},
      {"point grid every division of two points", kX, 4, [](const Chart& c, const QImage& image) {
         // A division of two points puts a grid line at x 2 but none at x 1.
         EXPECT_EQ(At(image, PlotPixel(c, 2, 90000)), QColor(0xd0, 0xd0, 0xd0));
         EXPECT_EQ(At(image, PlotPixel(c, 1, 90000)), QColor(Qt::white));
       }},
      {"no point grid by default", kX, 0, [](const Chart& c, const QImage& image) {
         EXPECT_EQ(At(image, PlotPixel(c, 2, 90000)), QColor(Qt::white));
       }},
      {"reversed value axis: bars hang from the top", kY, 0x200, [](const Chart& c, const QImage& image) {
         // With the axis reversed, a small value lies near the top of the image and inside the
         // hanging bar.
         const QPoint low = PlotPixel(c, 1.5, 10000);  // inside the bar of 100000
         EXPECT_LT(low.y(), kHeight / 3);
         EXPECT_EQ(At(image, low), PaletteColour(12));
         EXPECT_NE(At(image, PlotPixel(c, 0.5, 90000)), PaletteColour(12));
         const QPoint bottom = PlotPixel(c, 1.05, Layout(c).y_max);
         EXPECT_GT(bottom.y(), kHeight / 2);
         EXPECT_TRUE(At(image, bottom) == Qt::black || At(image, bottom + QPoint(0, 1)) == Qt::black ||
                     At(image, bottom - QPoint(0, 1)) == Qt::black)
             << "the axis line stays at the bottom";
       }},
      {"reversed point axis: the first point on the right", kX, 0x200, [](const Chart& c, const QImage& image) {
         const QPoint first = PlotPixel(c, 0.5, 10000);
         EXPECT_GT(first.x(), kWidth / 2);
         EXPECT_EQ(At(image, first), PaletteColour(12));
         EXPECT_EQ(At(image, PlotPixel(c, 1.5, 20000)), PaletteColour(12));
         EXPECT_NE(At(image, PlotPixel(c, 0.5, 30000)), PaletteColour(12));
       }},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.why);
    Chart c = MakeChart(kBar, 2, 1, {20000, 100000});
    c.labels = {"January", "May"};
    c.colours = {12};
    (r.axis == kX ? c.x_axis : c.y_axis) = {true, r.flags, 2, 0, 0, 0};
    r.check(c, Draw(c));
  }
}

TEST(ChartPie, TheExplodeStyleMovesTheSlicesItsAuxiliaryValuesPick) {
  struct Row {
    const char* why;
    int style;
    std::vector<int> aux;
    bool moved[3];
  };
  const Row kRows[] = {
      {"no explode style", 0, {}, {false, false, false}},
      {"aux values alone move nothing", 0, {0, 0, 1}, {false, false, false}},
      {"every slice without aux values", 0x20, {}, {true, true, true}},
      {"the slices with non-zero aux values", 0x20, {0, 0, 5}, {false, false, true}},
      {"aux values short of the slices", 0x20, {1}, {true, false, false}},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.why);
    // The values 1, 1, 2 give slices whose middles are 45, 135 and 270 degrees.
    Chart c = MakeChart(kPie, 3, 1, {1, 1, 2});  // middles at 45, 135, 270 degrees
    c.colours = {12, 10, 9};
    c.style = r.style;
    c.aux = r.aux;
    const QImage image = Draw(c);
    const PlotInfo info = Layout(c);
    const QPointF centre = Pixel(info.left + info.width / 2, info.bottom + info.height / 2);
    const double radius = 0.45 * std::min(info.width / 1000 * kWidth, info.height / 1000 * kHeight);
    const double middles[] = {45, 135, 270};
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const double a = middles[i] * std::numbers::pi / 180;
      const QPointF dir(std::cos(a), -std::sin(a));
      // Next to the centre a moved slice leaves a gap; further out it is there.
      const QPoint near = (centre + dir * radius * 0.06).toPoint();
      const QPoint mid = (centre + dir * radius * 0.5).toPoint();
      EXPECT_EQ(At(image, mid), PaletteColour(c.colours[i]));
      if (r.moved[i]) {
        EXPECT_EQ(At(image, near), QColor(Qt::white));
      } else {
        EXPECT_EQ(At(image, near), PaletteColour(c.colours[i]));
      }
      // Hit testing must agree with the drawing: a click in the gap beside the centre finds
      // nothing.
      const std::optional<Hit> in_gap = HitTest(c, QRectF(0, 0, kWidth, kHeight), near);
      EXPECT_EQ(in_gap.has_value(), !r.moved[i]) << "a click in the gap finds nothing";
      const std::optional<Hit> hit = HitTest(c, QRectF(0, 0, kWidth, kHeight), mid);
      ASSERT_TRUE(hit.has_value());
      EXPECT_EQ(hit->point, i);
    }
  }
}

TEST(ChartBars, AuxiliaryValuesColourTheBarsInDataOrder) {
  for (int type : {kBar, kBar3d}) {
    SCOPED_TRACE(type);
    Chart c = MakeChart(type, 2, 2, {4, 4, 4, 4});
    c.colours = {1, 2};
    // Colours go to bars in data order, bar p * groups + g; the fourth bar has no auxiliary value,
    // so it keeps its group colour 2.
    c.aux = {12, 10, 9};  // bar 3 (point 1, group 1) keeps its group's colour
    const QImage image = Draw(c);
    struct Row {
      double x;
      QColor colour;
    };
    for (const Row& r : {Row{0.3, PaletteColour(12)}, Row{0.7, PaletteColour(10)},
                         Row{1.3, PaletteColour(9)}, Row{1.7, PaletteColour(2)}}) {
      SCOPED_TRACE(r.x);
      EXPECT_EQ(At(image, PlotPixel(c, r.x, 2)), r.colour);
    }
  }
}

TEST(ChartHits, AClickFindsThePointAndGroupUnderIt) {
  const Chart bars = MakeChart(kBar, 2, 2, {5, 2, 1, 4});
  const Chart pie = MakeChart(kPie, 3, 1, {1, 1, 2});
  const Chart line = MakeChart(kLine, 3, 1, {2, 8, 5});
  const PlotInfo pi = Layout(pie);
  const QPointF centre = Pixel(pi.left + pi.width / 2, pi.bottom + pi.height / 2);
  struct Row {
    const char* why;
    const Chart* chart;
    QPointF at;
    int point, group;  // -1: no hit
  };
  const Row kRows[] = {
      {"bar of point 1, group 1", &bars, PlotPixel(bars, 1.7, 2), 1, 1},
      {"bar of point 0, group 0", &bars, PlotPixel(bars, 0.3, 4), 0, 0},
      {"above a bar", &bars, PlotPixel(bars, 1.3, 3), -1, -1},
      {"pie slice 1 at 135 degrees", &pie, centre + QPointF(-20, -20), 1, 0},
      {"pie slice 2 at 270 degrees", &pie, centre + QPointF(0, 30), 2, 0},
      {"line point 1", &line, PlotPixel(line, 1.5, 8) + QPoint(2, 1), 1, 0},
      {"between line points", &line, PlotPixel(line, 1.0, 1), -1, -1},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.why);
    const std::optional<Hit> hit = HitTest(*r.chart, QRectF(0, 0, kWidth, kHeight), r.at);
    if (r.point < 0) {
      EXPECT_FALSE(hit.has_value());
      continue;
    }
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->point, r.point);
    EXPECT_EQ(hit->group, r.group);
  }
}

TEST(ChartFits, EachFitReproducesDataOfItsOwnShape) {
  const std::vector<double> x = {1, 2, 3, 4, 5};
  struct Row {
    int fit, order;
    double (*f)(double);
  };
  // Fit 0 is a polynomial of the given order; fits 1, 2, 4 and 5 are logarithmic, exponential,
  // power and reciprocal, each fed data of exactly its own shape.
  const Row kRows[] = {
      {0, 2, [](double v) { return 1 + 2 * v - 0.5 * v * v; }},
      {1, 1, [](double v) { return 3 + 2 * std::log(v); }},
      {2, 1, [](double v) { return 2 * std::exp(0.3 * v); }},
      {4, 1, [](double v) { return 1.5 * std::pow(v, 1.7); }},
      {5, 1, [](double v) { return 4 + 3 / v; }},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.fit);
    std::vector<double> y;
    for (double v : x) y.push_back(r.f(v));
    const std::vector<double> fitted = FitCurve(r.fit, r.order, x, y, {2.5, 4.5});
    ASSERT_EQ(fitted.size(), 2u);
    // Data made by the fit's own formula must be reproduced between the samples to within 1e-6.
    EXPECT_NEAR(fitted[0], r.f(2.5), 1e-6);
    EXPECT_NEAR(fitted[1], r.f(4.5), 1e-6);
  }
  // Two points cannot fix an order-3 polynomial, so FitCurve returns no values.
  EXPECT_TRUE(FitCurve(0, 3, {1, 2}, {1, 2}, {1.5}).empty()) << "too few points for the order";
}

}  // namespace
}  // namespace gsw
