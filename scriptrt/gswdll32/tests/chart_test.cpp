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

constexpr int kWidth = 400, kHeight = 300;

QImage Draw(const Chart& chart, const std::vector<AbsLine>& lines = {}) {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  QPainter painter(&image);
  Render(painter, QRectF(image.rect()), chart, lines);
  return image;
}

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
  return QPoint(int(std::lround(ax / 1000 * kWidth)), int(std::lround(kHeight - ay / 1000 * kHeight)));
}

// A plot point (x in point slots, y a value) to pixels as a caller maps it
// from AGInfo 0-7: x / (I0 - I1) * I4 + I6, y / (I2 - I3) * I5 + I7.
QPoint PlotPixel(const Chart& c, double x, double y) {
  const PlotInfo i = Layout(c);
  return Pixel(x / (i.At(0) - i.At(1)) * i.At(4) + i.At(6), y / (i.At(2) - i.At(3)) * i.At(5) + i.At(7));
}

QColor At(const QImage& image, QPoint p) { return QColor(image.pixel(p)); }

// The first row from the top in column `x` that has `colour`; -1 if none.
int TopOf(const QImage& image, int x, QColor colour) {
  for (int y = 0; y < image.height(); ++y) {
    if (At(image, {x, y}) == colour) return y;
  }
  return -1;
}

TEST(ChartPixels, BarHeightsFollowTheDataInOrder) {
  const Chart c = MakeChart(kBar, 4, 1, {3, 1, 4, 2});
  const QImage image = Draw(c);
  const QColor colour = SeriesColour(c, 0);
  const int base = PlotPixel(c, 0, 0).y();
  for (int p = 0; p < 4; ++p) {
    SCOPED_TRACE(p);
    const int x = PlotPixel(c, p + 0.5, 0).x();
    const int top = TopOf(image, x, colour);
    ASSERT_GE(top, 0);
    EXPECT_NEAR(top, PlotPixel(c, p + 0.5, c.data[p]).y(), 1);
    EXPECT_NE(At(image, {x, top - 2}), colour) << "nothing of the bar above its value";
    EXPECT_EQ(At(image, {x, base - 2}), colour) << "the bar reaches down to zero";
  }
}

TEST(ChartPixels, GroupsStandSideBySideInTheirColours) {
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
    EXPECT_EQ(At(image, PlotPixel(c, r.x, r.value / 2)), r.colour);
    EXPECT_NE(At(image, PlotPixel(c, r.x, r.value + 0.3)), r.colour);
  }
}

TEST(ChartPixels, StackedBarsPileTheGroups) {
  Chart c = MakeChart(kBar, 1, 2, {2, 3});
  c.style = 0x2000;
  c.colours = {4, 1};
  const QImage image = Draw(c);
  EXPECT_EQ(Layout(c).y_max, 5);
  EXPECT_EQ(At(image, PlotPixel(c, 0.5, 1)), PaletteColour(4));
  EXPECT_EQ(At(image, PlotPixel(c, 0.5, 4)), PaletteColour(1));
}

TEST(ChartPixels, PieSlicesHaveTheirColoursAtTheirAngles) {
  Chart c = MakeChart(kPie, 3, 1, {1, 1, 2});  // 0-90, 90-180, 180-360 degrees
  c.colours = {12, 10, 9};
  const QImage image = Draw(c);
  const PlotInfo info = Layout(c);
  const QPoint centre = Pixel(info.left + info.width / 2, info.bottom + info.height / 2);
  const double radius = 0.45 * std::min(info.width / 1000 * kWidth, info.height / 1000 * kHeight);
  struct Row {
    double degrees;
    int colour;
  };
  for (const Row& r : {Row{45, 12}, Row{135, 10}, Row{200, 9}, Row{340, 9}}) {
    SCOPED_TRACE(r.degrees);
    const double a = r.degrees * std::numbers::pi / 180;
    const QPoint p = centre + QPoint(int(std::cos(a) * radius * 0.6), int(-std::sin(a) * radius * 0.6));
    EXPECT_EQ(At(image, p), PaletteColour(r.colour));
  }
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
  const QImage image = Draw(c, {{i.left, ay, i.left + i.width, ay, 4, 0, 12}});
  const QPoint on_bar = PlotPixel(c, 1.5, 6);
  const QPoint off_bar = PlotPixel(c, 0.5, 6);  // above the bar of 4
  EXPECT_EQ(At(image, on_bar), PaletteColour(12));
  EXPECT_EQ(At(image, off_bar), PaletteColour(12));
  EXPECT_EQ(At(image, on_bar + QPoint(0, 5)), PaletteColour(9)) << "the bar under the line";
  EXPECT_NE(At(image, off_bar + QPoint(0, 5)), PaletteColour(12)) << "the line is thin, not a band";
}

TEST(ChartPixels, EveryTypeCodeDrawsSomethingOfItsColour) {
  for (int type = kPie; type <= kArea3d; ++type) {
    SCOPED_TRACE(type);
    Chart c = MakeChart(type, 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    c.colours = {12, 12, 12};
    const QImage image = Draw(c);
    int count = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) count += At(image, {x, y}) == PaletteColour(12);
    }
    EXPECT_GT(count, 20);
  }
}

TEST(ChartLayout, AxisStyleAndLogScaleSetTheValueRange) {
  Chart c = MakeChart(kBar, 2, 1, {3, 7});
  EXPECT_EQ(Layout(c).y_min, 0);
  EXPECT_EQ(Layout(c).y_max, 10);
  c.y_axis = {true, 8 | 0x10, 0, 0, -5, 20};
  EXPECT_EQ(Layout(c).y_min, -5);
  EXPECT_EQ(Layout(c).y_max, 20);
  Chart log = MakeChart(kLogLin, 2, 1, {3, 700});
  EXPECT_EQ(Layout(log).y_min, 0);
  EXPECT_EQ(Layout(log).y_max, 3);
  EXPECT_EQ(Layout(log).At(8), -1.0);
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
    EXPECT_NEAR(fitted[0], r.f(2.5), 1e-6);
    EXPECT_NEAR(fitted[1], r.f(4.5), 1e-6);
  }
  EXPECT_TRUE(FitCurve(0, 3, {1, 2}, {1, 2}, {1.5}).empty()) << "too few points for the order";
}

}  // namespace
}  // namespace gsw
