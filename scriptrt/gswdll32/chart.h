// One chart as the AG entries built it, and its drawing with QPainter into
// any rectangle (a view, an image, a picture file, a printer page). Plain
// values: the entries copy the chart into a view at AGShow.
#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>

#include <optional>
#include <string>
#include <vector>

class QPainter;

namespace gsw {

struct Font {
  int face = -1, attribute = -1, size = -1;
};

struct AxisStyle {
  bool set = false;
  int flags = 0, first = 0, second = 0;
  double first_d = 0, second_d = 0;
};

// Chart types by their codes.
enum ChartType {
  kPie = 1, kPie3d, kBar, kBar3d, kGantt, kLine, kLogLin, kArea, kScatter, kPolar, kHlc,
  kBubble, kTape, kArea3d
};

struct Chart {
  std::string title, x_title, y_title;
  Font fonts[4];  // graph title, axis titles, labels, legend
  std::vector<int> symbols, aux, patterns, colours;
  std::vector<std::string> labels, legend;
  std::vector<double> distances;
  int points = 0, groups = 0;
  std::vector<double> data;  // data[p * groups + g]
  int type = kBar, style = 0, statistics = 0;
  int fit = 0, order = 1, granularity = 50;
  AxisStyle x_axis, y_axis;

  double Value(int point, int group) const { return data[size_t(point) * groups + group]; }
};

// An extra line in absolute units (0-1000 across and up).
struct AbsLine {
  double x1, y1, x2, y2;
  int flags, style, colour;
};

// Axis style bits (AGXAxisStyle, AGYAxisStyle).
enum AxisBits {
  kAxisVerticalLabels = 0x1,
  kAxisNoLabels = 0x2,
  kAxisDivisions = 0x4,     // the first integer: divisions (X: points a division)
  kAxisMinimum = 0x8,       // the first double
  kAxisMaximum = 0x10,      // the second double
  kAxisMinor = 0x20,        // the second integer: parts of a division
  kAxisNoGrid = 0x40,
  kAxisLog = 0x80,          // value axis: logarithmic, the first integer its base
  kAxisTicks = 0x100,
  kAxisReversed = 0x200,
};

// The plot mapping of AGInfo 0-7. A reversed axis has its origin at the far
// side and a negative extent, so value * extent + origin still maps it.
struct PlotInfo {
  double x_max, x_min, y_max, y_min;  // y in powers of log_base on a log axis
  double width, height, left, bottom;  // absolute units
  double log_base = 0;                 // 0: linear value axis
  double At(int index) const;
};

PlotInfo Layout(const Chart& chart);

// A palette index as a colour (indexes wrap round the palette).
QColor PaletteColour(int index);
// The colour of series `n` (a group, or a point of a pie).
QColor SeriesColour(const Chart& chart, int n);
// The colour of bar `k` in drawing order (point by point, group by group):
// its auxiliary value when the chart has one, else its group's colour.
QColor BarColour(const Chart& chart, int k);

// Where a pie slice sits: its centre (moved out along its middle when the
// explode style picks it) and the radius in pixels of `rect`.
struct Slice {
  QPointF centre;
  double radius, start, span;  // degrees, anticlockwise from 3 o'clock
};
std::vector<Slice> PieSlices(const Chart& chart, const QRectF& rect);

// Draws the chart and the lines into `rect` on a white ground.
void Render(QPainter& painter, const QRectF& rect, const Chart& chart,
            const std::vector<AbsLine>& lines);

struct Hit {
  int point, group;
};
// The data point under `at` in a chart drawn into `rect`.
std::optional<Hit> HitTest(const Chart& chart, const QRectF& rect, QPointF at);

// Fitted values of a scatter curve fit at `xs` (empty when the fit fails).
std::vector<double> FitCurve(int fit, int order, const std::vector<double>& x,
                             const std::vector<double>& y, const std::vector<double>& xs);

}  // namespace gsw
