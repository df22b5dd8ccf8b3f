// Chart drawing on QPainter. Everything is laid out in absolute units (0 to
// 1000 across and up) and mapped to the target rectangle at the end, so a
// view, a picture file and a printer page show the same chart and AGInfo
// does not depend on the size of the window.
#include "chart.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace gsw {
namespace {

// Layout works in absolute units from 0 to kFull on both axes; Mapper scales them to the target
// only when painting.
constexpr double kFull = 1000.0;

// A 16-colour palette in the Windows order, then lighter and darker shades.
constexpr QRgb kPalette[] = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xc0c0c0,
    0x808080, 0x0000ff, 0x00ff00, 0x00ffff, 0xff0000, 0xff00ff, 0xffff00, 0xffffff,
    0xe0e0e0, 0x4040c0, 0x40c040, 0x40c0c0, 0xc04040, 0xc040c0, 0xffff80, 0x404040,
};
constexpr int kPaletteSize = sizeof(kPalette) / sizeof(kPalette[0]);
// Series colours when the chart sets none: clear, far apart colours.
constexpr int kDefaultSeries[] = {9, 12, 10, 14, 13, 11, 1, 4, 2, 5, 3, 6};

bool IsPie(int type) { return type == kPie || type == kPie3d; }
// Only bars and areas can stack, each through its own style bit; every other type draws groups
// side by side or overlaid.
bool IsStacked(const Chart& c) {
  switch (c.type) {
    case kBar: case kBar3d: return (c.style & 0x2000) != 0;
    case kArea: case kArea3d: return (c.style & 0x4000) != 0;
    default: return false;
  }
}
bool IsBarLike(int type) {
  // True for bar, bar3d and tape, and for any code outside the kPie to kArea3d range; HitTest uses
  // the bar rectangles for all of these.
  return type == kBar || type == kBar3d || type == kTape ||
         !(type >= kPie && type <= kArea3d);
}
// Types drawn on a point axis and a value axis.
bool HasAxes(int type) { return !IsPie(type) && type != kPolar && type != kGantt; }
// The base of a logarithmic value axis; 0 for a linear one.
double LogBase(const Chart& c) {
  // A log flag on the y axis uses its first value as the base when that is at least 2, otherwise
  // 10; kLogLin is base 10 without any flag. Example: first 2 gives base 2, first 0 gives 10.
  if (c.y_axis.set && (c.y_axis.flags & kAxisLog)) return c.y_axis.first >= 2 ? c.y_axis.first : 10;
  return c.type == kLogLin ? 10 : 0;
}
double LogOf(double v, double base) { return std::log(v) / std::log(base); }

constexpr QRgb kGridColour = 0xd0d0d0;
constexpr double kTick = 5;         // pixels
constexpr double kExplode = 0.15;   // of the radius

double NiceCeil(double v) {
  // Returns the smallest 1, 2, 2.5, 5 or 10 times a power of ten that is not below v. Example: 37
  // gives p 10 and 50; 0.3 gives 0.5. The 1e-12·p slack keeps an exact 20 at 20 despite rounding;
  // zero or less gives 0.
  if (v <= 0) return 0;
  const double p = std::pow(10.0, std::floor(std::log10(v)));
  for (double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
    if (m * p >= v - 1e-12 * p) return m * p;
  }
  return 10 * p;
}

// The rectangle of the plot in absolute units: left, bottom, width, height.
QRectF PlotArea(const Chart& c) {
  // With no legend and no titles the plot runs 110 to 950 across and 110 to 930 up (840 × 820); a
  // legend, a title or axis titles take room on their side.
  const double right = c.legend.empty() ? 950 : 760;
  const double top = c.title.empty() ? 930 : 870;
  const double bottom = c.x_title.empty() ? 110 : 160;
  const double left = c.y_title.empty() ? 110 : 150;
  return QRectF(left, bottom, right - left, top - bottom);
}

// Absolute units run up from the bottom while pixels run down, so Px flips y. Example: target 0,0
// 500×400, absolute (500, 250) maps to pixel (250, 300).
struct Mapper {
  QRectF target;
  QPointF Px(double ax, double ay) const {
    return {target.left() + ax / kFull * target.width(),
            target.bottom() - ay / kFull * target.height()};
  }
  double Sx(double ax) const { return ax / kFull * target.width(); }
  double Sy(double ay) const { return ay / kFull * target.height(); }
};

// Plot co-ordinates (x in point slots, y in data units) to absolute units.
struct PlotMap {
  PlotInfo info;
  // Width may be negative for a reversed point axis, which makes x run right to left.
  double Ax(double x) const {
    return info.left + (x - info.x_min) / (info.x_max - info.x_min) * info.width;
  }
  double Ay(double y) const {
    // On a log axis the value is taken as a power; zero and negative values sit at the bottom, and
    // clamping keeps out-of-range values on the plot's edge.
    if (info.log_base > 0) y = y > 0 ? LogOf(y, info.log_base) : info.y_min;
    y = std::clamp(y, info.y_min, info.y_max);
    return info.bottom + (y - info.y_min) / (info.y_max - info.y_min) * info.height;
  }
};

QFont MakeFont(const Font& f, double scale) {
  QFont font;
  switch (f.face) {
    case 1: font.setFamily("Serif"); break;
    case 3: font.setFamily("Monospace"); break;
    case 4: font.setFamily("Cursive"); break;
    case 5: font.setFamily("Fantasy"); break;
    default: font.setFamily("Sans Serif"); break;
  }
  // A non-positive attribute leaves the font plain, since -1 has every bit set; 16, 32 and 64 add
  // italic, bold and underline.
  if (f.attribute > 0) {
    font.setItalic(f.attribute & 16);
    font.setBold(f.attribute & 32);
    font.setUnderline(f.attribute & 64);
  }
  // Size 9 is used when none is set, and 6 pixels is the floor. Example: size 12 at scale 1
  // (target 400 pixels high) gives 17 pixels.
  font.setPixelSize(std::max(6, int(std::lround((f.size > 0 ? f.size : 9) * 1.4 * scale))));
  return font;
}

Qt::BrushStyle PatternBrush(int pattern) {
  static constexpr Qt::BrushStyle kStyles[] = {
      Qt::SolidPattern, Qt::BDiagPattern, Qt::FDiagPattern, Qt::CrossPattern,
      Qt::DiagCrossPattern, Qt::HorPattern, Qt::VerPattern, Qt::Dense4Pattern};
  // Negative codes use their absolute value, and every code wraps into the eight styles; 0 and
  // multiples of 8 are solid.
  return kStyles[std::abs(pattern) % 8];
}

Qt::PenStyle LineStyle(int style) {
  static constexpr Qt::PenStyle kStyles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine,
                                             Qt::DashDotLine, Qt::DashDotDotLine};
  return kStyles[std::abs(style) % 5];
}

// A fill in `colour` with the pattern of series `n` drawn over it in black.
void Fill(QPainter& p, const QPainterPath& path, QColor colour, const Chart& c, int n) {
  p.fillPath(path, colour);
  // A pattern is laid over in black only when it is not solid, because a solid black overlay would
  // hide the colour.
  if (size_t(n) < c.patterns.size() && c.patterns[n] % 8 != 0) {
    p.fillPath(path, QBrush(Qt::black, PatternBrush(c.patterns[n])));
  }
}
void FillSeries(QPainter& p, const QPainterPath& path, const Chart& c, int n) {
  Fill(p, path, SeriesColour(c, n), c, n);
}

std::string LabelOf(const Chart& c, int point) {
  if (size_t(point) < c.labels.size()) return c.labels[point];
  return std::to_string(point + 1);
}

// Rectangles of the bars in absolute units, by point then group.
std::vector<QRectF> BarRects(const Chart& c, const PlotMap& m) {
  std::vector<QRectF> rects;
  // Rectangles come out in order k = point × groups + group, which BarColour and HitTest rely on.
  const bool stacked = IsStacked(c);
  for (int p = 0; p < c.points; ++p) {
    double pos = 0, neg = 0;
    for (int g = 0; g < c.groups; ++g) {
      const double v = c.Value(p, g);
      double from = 0, to = v;
      double x0 = p + 0.1, x1 = p + 0.9;
      if (stacked) {
        // Positive and negative values keep separate running sums, so negatives stack down from 0
        // while positives stack up.
        double& acc = v >= 0 ? pos : neg;
        from = acc;
        to = acc + v;
        acc = to;
      } else {
        // Unstacked bars share 0.8 of a slot, with 0.1 left on each side. Example: 3 groups give w
        // ≈ 0.267, and group 1 spans p + 0.367 to p + 0.633.
        const double w = 0.8 / c.groups;
        x0 = p + 0.1 + g * w;
        x1 = x0 + w;
      }
      const double y0 = m.Ay(from), y1 = m.Ay(to);
      rects.emplace_back(QPointF(m.Ax(x0), std::min(y0, y1)), QPointF(m.Ax(x1), std::max(y0, y1)));
    }
  }
  return rects;
}

QPointF PieCentre(const Mapper& mp, const PlotInfo& info) {
  return mp.Px(info.left + info.width / 2, info.bottom + info.height / 2);
}
double PieRadius(const Mapper& mp, const PlotInfo& info) {
  // 45% of the plot's smaller pixel side, so the pie fits whatever the aspect ratio.
  return 0.45 * std::min(mp.Sx(info.width), mp.Sy(info.height));
}
double PieTotal(const Chart& c) {
  double total = 0;
  // Only group 0 counts toward a pie, and negative values count as 0.
  for (int p = 0; p < c.points; ++p) total += std::max(0.0, c.Value(p, 0));
  return total;
}

void DrawPie(QPainter& p, const Mapper& mp, const Chart& c) {
  const std::vector<Slice> slices = PieSlices(c, mp.target);
  const double depth = c.type == kPie3d && !slices.empty() ? slices[0].radius * 0.12 : 0;
  // A 3D pie draws pass 0 first (each slice darkened and shifted down by 12% of the radius) and
  // pass 1 on top; a flat pie starts at pass 1. Angles are degrees counter-clockwise from three
  // o'clock, as QPainterPath::arcTo takes them.
  for (int pass = depth > 0 ? 0 : 1; pass < 2; ++pass) {
    for (size_t i = 0; i < slices.size(); ++i) {
      const Slice& s = slices[i];
      const QPointF down(0, pass == 0 ? depth : 0);
      const QRectF box(s.centre.x() - s.radius, s.centre.y() - s.radius, 2 * s.radius, 2 * s.radius);
      QPainterPath path(s.centre + down);
      path.arcTo(box.translated(down), s.start, s.span);
      path.closeSubpath();
      if (pass == 0) {
        p.fillPath(path, SeriesColour(c, int(i)).darker(160));
      } else {
        FillSeries(p, path, c, int(i));
        p.setPen(QPen(Qt::black, 1));
        p.drawPath(path);
      }
    }
  }
  // Labels outside the slices; with a percent style their share.
  p.setFont(MakeFont(c.fonts[2], mp.target.height() / 400));
  p.setPen(Qt::black);
  for (size_t i = 0; i < slices.size(); ++i) {
    const Slice& s = slices[i];
    const double mid = (s.start + s.span / 2) * std::numbers::pi / 180.0;
    std::string text = LabelOf(c, int(i));
    // A full turn is 360 degrees, so the span divided by 3.6 is the percentage: a 90-degree slice
    // shows 25%.
    if (c.style & 0x1800) text += " " + std::to_string(int(std::lround(s.span / 3.6))) + "%";
    const QPointF at = s.centre + QPointF(std::cos(mid), -std::sin(mid)) * (s.radius * 1.12);
    const QFontMetricsF fm(p.font());
    const double w = fm.horizontalAdvance(QString::fromStdString(text));
    // Labels on the left half end at the anchor point, so their text runs away from the pie.
    p.drawText(QPointF(at.x() - (std::cos(mid) < 0 ? w : 0), at.y() + fm.ascent() / 2),
               QString::fromStdString(text));
  }
}

// How an axis is drawn, from its style block.
struct AxisLook {
  // An unset style block keeps these defaults: grid and labels on, no ticks, default divisions and
  // no minor marks.
  bool grid = true, ticks = false, labels = true, vertical = false;
  int divisions = 0, minor = 0;  // 0: the default
};

AxisLook LookOf(const AxisStyle& a) {
  AxisLook look;
  if (!a.set) return look;
  look.vertical = a.flags & kAxisVerticalLabels;
  look.labels = !(a.flags & kAxisNoLabels);
  look.grid = !(a.flags & kAxisNoGrid);
  look.ticks = a.flags & kAxisTicks;
  // Divisions count only with their flag and a positive first value; minor marks need the flag and
  // at least 2 parts.
  if ((a.flags & kAxisDivisions) && a.first > 0) look.divisions = a.first;
  if ((a.flags & kAxisMinor) && a.second > 1) look.minor = a.second;
  return look;
}

struct Mark {
  double at;  // point slots on the point axis, value units (powers on a log axis)
  bool major;
};

// Divisions of the value axis: five, or as the style asks; on a log axis one
// a power of the base, the minor marks spread evenly in value between them.
std::vector<Mark> ValueMarks(const PlotInfo& info, const AxisLook& look) {
  // The marks are in the axis's own units, powers on a log axis, so callers map them without
  // taking another log.
  std::vector<Mark> marks;
  const double lo = info.y_min, hi = info.y_max;
  if (info.log_base > 0) {
    // Majors fall on every whole power inside the range, with 1e-9 slack so an exact limit is
    // kept. Minor marks are evenly spaced in value: base 10 with 3 parts puts them at 4× and 7×
    // each power (logs 0.602 and 0.845).
    for (double d = std::ceil(lo - 1e-9); d <= hi + 1e-9; ++d) marks.push_back({d, true});
    for (double d = std::floor(lo); d < hi && look.minor > 1; ++d) {
      for (int j = 1; j < look.minor; ++j) {
        const double v = d + LogOf(1 + (info.log_base - 1) * j / look.minor, info.log_base);
        if (v > lo && v < hi) marks.push_back({v, false});
      }
    }
    return marks;
  }
  // Linear: data 0 to 50 with the default 5 divisions gives majors at 0, 10, … 50; minor marks
  // fill the gaps between majors and none follow the last one.
  const int n = look.divisions > 0 ? look.divisions : 5;
  for (int i = 0; i <= n; ++i) {
    marks.push_back({lo + (hi - lo) * i / n, true});
    for (int j = 1; i < n && j < look.minor; ++j) {
      marks.push_back({lo + (hi - lo) * (i + double(j) / look.minor) / n, false});
    }
  }
  return marks;
}

// Divisions of the point axis: every point, or every n points.
std::vector<Mark> PointMarks(int points, const AxisLook& look) {
  std::vector<Mark> marks;
  const int n = look.divisions > 0 ? look.divisions : 1;
  // Majors every n slots from 0 up to points: 10 points with 3 divisions give 0, 3, 6, 9, so the
  // right edge has no mark.
  for (int i = 0; i <= points; i += n) {
    marks.push_back({double(i), true});
    for (int j = 1; j < look.minor; ++j) {
      const double v = i + double(n) * j / look.minor;
      if (v < points) marks.push_back({v, false});
    }
  }
  return marks;
}

// An axis label left of `at` (value axis) or under it (point axis), turned
// to run upwards when `vertical`.
void AxisText(QPainter& p, const QFontMetricsF& fm, const QString& text, QPointF at, bool below,
              bool vertical, double gap) {
  // Below the axis the text is centred under the mark; left of it the text ends gap pixels short
  // of the mark. When vertical, a -90 rotation makes it read upwards.
  const double w = fm.horizontalAdvance(text);
  if (!vertical) {
    if (below) {
      p.drawText(QPointF(at.x() - w / 2, at.y() + gap + fm.ascent()), text);
    } else {
      p.drawText(QPointF(at.x() - gap - w, at.y() + fm.ascent() / 2), text);
    }
    return;
  }
  p.save();
  if (below) {
    p.translate(at.x() + fm.ascent() / 2, at.y() + gap);
    p.rotate(-90);
    p.drawText(QPointF(-w, 0), text);
  } else {
    p.translate(at.x() - gap - fm.descent(), at.y());
    p.rotate(-90);
    p.drawText(QPointF(-w / 2, 0), text);
  }
  p.restore();
}

void DrawAxes(QPainter& p, const Mapper& mp, const Chart& c, const PlotMap& m) {
  const PlotInfo& info = m.info;
  // The plot's frame whatever way its axes run; y up, so top() is the bottom.
  const QRectF area = QRectF(info.left, info.bottom, info.width, info.height).normalized();
  const AxisLook xl = LookOf(c.x_axis), yl = LookOf(c.y_axis);
  const QFont label_font = MakeFont(c.fonts[2], mp.target.height() / 400);
  p.setFont(label_font);
  const QFontMetricsF fm(label_font);
  const QPen major_grid(QColor(kGridColour), 1), minor_grid(QColor(kGridColour), 1, Qt::DotLine);
  for (const Mark& mark : ValueMarks(info, yl)) {
    // Computed straight from the mark rather than through Ay, because log marks are already powers
    // and Ay would take their log again.
    const double ay = info.bottom + (mark.at - info.y_min) / (info.y_max - info.y_min) * info.height;
    const QPointF at = mp.Px(area.left(), ay);
    // A grid line is skipped where it would lie on the axis line itself.
    if (yl.grid && std::abs(ay - area.top()) > 0.5) {
      p.setPen(mark.major ? major_grid : minor_grid);
      p.drawLine(at, mp.Px(area.right(), ay));
    }
    p.setPen(Qt::black);
    if (yl.ticks) p.drawLine(at - QPointF(mark.major ? kTick : kTick / 2, 0), at);
    if (!mark.major || !yl.labels) continue;
    // Labels on a log axis show the value, not the power: mark 2 in base 10 is labelled 100.
    const double v = info.log_base > 0 ? std::pow(info.log_base, mark.at) : mark.at;
    AxisText(p, fm, QString::number(v, 'g', 6), at, false, yl.vertical, yl.ticks ? kTick + 4 : 4);
  }
  // The point axis has grid lines only when its style asks for divisions.
  for (const Mark& mark : PointMarks(c.points, xl)) {
    const double ax = m.Ax(mark.at);
    const QPointF at = mp.Px(ax, area.top());
    if (xl.grid && xl.divisions > 0 && std::abs(ax - area.left()) > 0.5) {
      p.setPen(mark.major ? major_grid : minor_grid);
      p.drawLine(at, mp.Px(ax, area.bottom()));
    }
    p.setPen(Qt::black);
    if (xl.ticks) p.drawLine(at, at + QPointF(0, mark.major ? kTick : kTick / 2));
  }
  p.setPen(Qt::black);
  // Point labels sit under slot centres (i + 0.5), between the marks.
  for (int i = 0; i < c.points && xl.labels; ++i) {
    AxisText(p, fm, QString::fromStdString(LabelOf(c, i)), mp.Px(m.Ax(i + 0.5), area.top()), true,
             xl.vertical, xl.ticks ? kTick + 3 : 3);
  }
  p.setPen(QPen(Qt::black, 1));
  p.drawLine(mp.Px(area.left(), area.top()), mp.Px(area.right(), area.top()));
  p.drawLine(mp.Px(area.left(), area.top()), mp.Px(area.left(), area.bottom()));
}

std::vector<double> GroupValues(const Chart& c, int g) {
  std::vector<double> v;
  for (int p = 0; p < c.points; ++p) v.push_back(c.Value(p, g));
  return v;
}

void DrawSeriesLine(QPainter& p, const Mapper& mp, const PlotMap& m, const std::vector<double>& xs,
                    const std::vector<double>& ys, QPen pen) {
  QPolygonF poly;
  for (size_t i = 0; i < xs.size(); ++i) {
    // Non-finite values are dropped, so the polyline joins the nearest finite neighbours across a
    // gap.
    if (!std::isfinite(ys[i])) continue;
    poly << mp.Px(m.Ax(xs[i]), m.Ay(ys[i]));
  }
  p.setPen(pen);
  p.drawPolyline(poly);
}

void DrawMarkers(QPainter& p, const Mapper& mp, const Chart& c, const PlotMap& m, int g) {
  const QColor colour = SeriesColour(c, g);
  for (int i = 0; i < c.points; ++i) {
    const QPointF at = mp.Px(m.Ax(i + 0.5), m.Ay(c.Value(i, g)));
    // The symbol falls back to the group number; odd symbols draw a hollow circle, even ones a
    // filled 6-pixel square.
    const int symbol = size_t(g) < c.symbols.size() ? c.symbols[g] : g;
    const QRectF box(at.x() - 3, at.y() - 3, 6, 6);
    if (symbol % 2) {
      p.setPen(QPen(colour, 1.5));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(box);
    } else {
      p.fillRect(box, colour);
    }
  }
}

// Statistics lines of a line chart: mean, min and max, standard deviation,
// a straight fit and a curve.
void DrawStatistics(QPainter& p, const Mapper& mp, const Chart& c, const PlotMap& m) {
  // Bits 1, 2 and 4 draw the mean, the min and max, and mean ± one standard deviation (divided by
  // n). Example: 2, 4, 6 give mean 4 and sd ≈ 1.633. Bits 8 and 16 add straight and quadratic
  // polynomial fits.
  if (c.statistics == 0 || c.points == 0) return;
  for (int g = 0; g < c.groups; ++g) {
    const std::vector<double> v = GroupValues(c, g);
    double mean = 0;
    for (double x : v) mean += x;
    mean /= v.size();
    double var = 0;
    for (double x : v) var += (x - mean) * (x - mean);
    const double sd = std::sqrt(var / v.size());
    const QColor colour = SeriesColour(c, g);
    auto hline = [&](double y, Qt::PenStyle style) {
      p.setPen(QPen(colour, 1, style));
      p.drawLine(mp.Px(m.Ax(0), m.Ay(y)), mp.Px(m.Ax(c.points), m.Ay(y)));
    };
    if (c.statistics & 1) hline(mean, Qt::DashLine);
    if (c.statistics & 2) {
      hline(*std::min_element(v.begin(), v.end()), Qt::DotLine);
      hline(*std::max_element(v.begin(), v.end()), Qt::DotLine);
    }
    if (c.statistics & 4) {
      hline(mean - sd, Qt::DashDotLine);
      hline(mean + sd, Qt::DashDotLine);
    }
    std::vector<double> xs;
    for (int i = 0; i < c.points; ++i) xs.push_back(i + 0.5);
    for (int bit : {8, 16}) {
      if (!(c.statistics & bit)) continue;
      const std::vector<double> fitted = FitCurve(0, bit == 8 ? 1 : 2, xs, v, xs);
      if (!fitted.empty()) DrawSeriesLine(p, mp, m, xs, fitted, QPen(colour, 1, Qt::DashLine));
    }
  }
}

void DrawLegend(QPainter& p, const Mapper& mp, const Chart& c) {
  if (c.legend.empty()) return;
  const QFont font = MakeFont(c.fonts[3], mp.target.height() / 400);
  p.setFont(font);
  const QFontMetricsF fm(font);
  // Rows are at least 12 pixels apart and run down from absolute (790, 900), right of the plot,
  // which ends at 760 when a legend is present.
  const double step = std::max(fm.height() + 2, 12.0);
  const QPointF origin = mp.Px(790, 900);
  for (size_t i = 0; i < c.legend.size(); ++i) {
    const QPointF at = origin + QPointF(0, i * step);
    const QRectF swatch(at.x(), at.y(), 10, 10);
    // Entry i takes series colour i, so legend entries match groups by position.
    p.fillRect(swatch, SeriesColour(c, int(i)));
    p.setPen(Qt::black);
    p.drawRect(swatch);
    p.drawText(QPointF(at.x() + 14, at.y() + fm.ascent() - 1), QString::fromStdString(c.legend[i]));
  }
}

void DrawTitles(QPainter& p, const Mapper& mp, const Chart& c, const QRectF& plot) {
  p.setPen(Qt::black);
  if (!c.title.empty()) {
    // Without a size in slot 0, the title uses face 2, attribute 32 (bold in MakeFont) and size
    // 12; it is centred in the band from 880 to 1000.
    p.setFont(MakeFont(c.fonts[0].size > 0 ? c.fonts[0] : Font{2, 32, 12}, mp.target.height() / 400));
    p.drawText(QRectF(mp.Px(0, 1000), mp.Px(1000, 880)), Qt::AlignCenter,
               QString::fromStdString(c.title));
  }
  p.setFont(MakeFont(c.fonts[1], mp.target.height() / 400));
  if (!c.x_title.empty()) {
    p.drawText(QRectF(mp.Px(plot.left(), 60), mp.Px(plot.right(), 0)), Qt::AlignCenter,
               QString::fromStdString(c.x_title));
  }
  if (!c.y_title.empty()) {
    // The y title is turned to read upwards, centred 25 units from the left edge on the plot's
    // vertical middle.
    const QPointF at = mp.Px(25, plot.center().y());
    p.save();
    p.translate(at);
    p.rotate(-90);
    p.drawText(QRectF(-200, -12, 400, 24), Qt::AlignCenter, QString::fromStdString(c.y_title));
    p.restore();
  }
}

void DrawPlot(QPainter& p, const Mapper& mp, const Chart& c, const PlotMap& m) {
  const PlotInfo& info = m.info;
  switch (c.type) {
    case kLine: case kLogLin: case kScatter: {
      std::vector<double> xs;
      for (int i = 0; i < c.points; ++i) xs.push_back(i + 0.5);
      for (int g = 0; g < c.groups; ++g) {
        const std::vector<double> v = GroupValues(c, g);
        const int style = size_t(g) < c.patterns.size() ? c.patterns[g] : 0;
        if (c.type != kScatter) {
          DrawSeriesLine(p, mp, m, xs, v, QPen(SeriesColour(c, g), 2, LineStyle(style)));
        }
        DrawMarkers(p, mp, c, m, g);
        // Any statistics, style bit 0x400, a fit or an order above 1 draws a fitted curve at
        // granularity + 1 samples (at least 3) from the first to the last slot centre. Example: 5
        // points and granularity 50 sample 0.5 to 4.5 in steps of 0.08.
        if (c.type == kScatter && (c.statistics != 0 || c.style & 0x400 || c.fit != 0 || c.order > 1)) {
          std::vector<double> fine;
          const int n = std::max(2, c.granularity);
          for (int i = 0; i <= n; ++i) fine.push_back(0.5 + (c.points - 1.0) * i / n);
          const std::vector<double> fitted = FitCurve(c.fit, c.order, xs, v, fine);
          if (!fitted.empty()) DrawSeriesLine(p, mp, m, fine, fitted, QPen(SeriesColour(c, g), 1));
        }
      }
      if (c.type == kLine) DrawStatistics(p, mp, c, m);
      break;
    }
    case kArea: case kArea3d: {
      const bool stacked = IsStacked(c);
      std::vector<double> base(c.points, 0.0);
      // Unstacked areas are filled from the last group to the first, so group 0 ends on top; the
      // 3D copy is shifted 8 units right and up.
      for (int g = c.groups - 1; g >= 0 && !stacked; --g) {
        QPainterPath path(mp.Px(m.Ax(0.5), m.Ay(0)));
        for (int i = 0; i < c.points; ++i) path.lineTo(mp.Px(m.Ax(i + 0.5), m.Ay(c.Value(i, g))));
        path.lineTo(mp.Px(m.Ax(c.points - 0.5), m.Ay(0)));
        path.closeSubpath();
        if (c.type == kArea3d) p.fillPath(path.translated(mp.Sx(8), -mp.Sy(8)), SeriesColour(c, g).darker(160));
        FillSeries(p, path, c, g);
      }
      for (int g = 0; g < c.groups && stacked; ++g) {
        // Each stacked band lies between the running base and base plus this group's values; base
        // then grows, so the next group sits on top.
        QPainterPath path(mp.Px(m.Ax(0.5), m.Ay(base[0])));
        for (int i = 0; i < c.points; ++i) path.lineTo(mp.Px(m.Ax(i + 0.5), m.Ay(base[i] + c.Value(i, g))));
        for (int i = c.points - 1; i >= 0; --i) path.lineTo(mp.Px(m.Ax(i + 0.5), m.Ay(base[i])));
        path.closeSubpath();
        FillSeries(p, path, c, g);
        for (int i = 0; i < c.points; ++i) base[i] += c.Value(i, g);
      }
      break;
    }
    case kPolar: {
      const QPointF centre = mp.Px(info.left + info.width / 2, info.bottom + info.height / 2);
      const double r = 0.45 * std::min(mp.Sx(info.width), mp.Sy(info.height));
      p.setPen(QPen(QColor(0xc0, 0xc0, 0xc0), 1));
      p.drawEllipse(centre, r, r);
      for (int g = 0; g < c.groups; ++g) {
        QPolygonF poly;
        for (int i = 0; i < c.points; ++i) {
          // Point i is at i / points of a full turn, counter-clockwise from the right, with its
          // distance from the centre scaled by the y range.
          const double a = 2 * std::numbers::pi * i / c.points;
          const double rr = (c.Value(i, g) - info.y_min) / (info.y_max - info.y_min) * r;
          poly << centre + QPointF(std::cos(a), -std::sin(a)) * rr;
        }
        const int style = size_t(g) < c.patterns.size() ? c.patterns[g] : 0;
        p.setPen(QPen(SeriesColour(c, g), 2, LineStyle(style)));
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(poly);
      }
      break;
    }
    case kHlc: {
      // Needs at least two groups: a vertical bar from group 0 to group 1, and with a third group
      // a tick to the right a quarter of a slot wide.
      for (int i = 0; i < c.points && c.groups >= 2; ++i) {
        const double x = m.Ax(i + 0.5);
        p.setPen(QPen(SeriesColour(c, 0), 2));
        p.drawLine(mp.Px(x, m.Ay(c.Value(i, 0))), mp.Px(x, m.Ay(c.Value(i, 1))));
        if (c.groups >= 3) {
          const QPointF at = mp.Px(x, m.Ay(c.Value(i, 2)));
          p.drawLine(at, at + QPointF(mp.Sx(std::abs(m.info.width) / c.points * 0.25), 0));
        }
      }
      break;
    }
    case kGantt: {
      // Each point a row; group 0 its start and group 1 its end on the value
      // axis, which runs across.
      for (int i = 0; i < c.points && c.groups >= 2; ++i) {
        const auto ax = [&](double v) {
          return info.left + (std::clamp(v, info.y_min, info.y_max) - info.y_min) /
                                 (info.y_max - info.y_min) * info.width;
        };
        // Rows run down from the top of the plot, each bar 60% of the row pitch. Example: 4 points
        // put row 0's lower edge at bottom + 3.2/4 of the height.
        const double row = info.bottom + info.height * (c.points - i - 0.8) / c.points;
        QPainterPath path;
        path.addRect(QRectF(mp.Px(ax(c.Value(i, 0)), row + info.height * 0.6 / c.points),
                            mp.Px(ax(c.Value(i, 1)), row)));
        FillSeries(p, path, c, i);
      }
      break;
    }
    case kBubble: {
      for (int i = 0; i < c.points; ++i) {
        const QPointF at = mp.Px(m.Ax(i + 0.5), m.Ay(c.Value(i, 0)));
        const double size = c.groups > 1 ? std::abs(c.Value(i, 1)) : 1;
        // The radius is 4 + 3·√size pixels, capped at 45% of a slot: size 16 gives 16 pixels when
        // the slot is wide enough.
        const double r = std::min(mp.Sx(std::abs(info.width) / c.points) * 0.45, 4 + std::sqrt(size) * 3);
        p.setPen(Qt::black);
        p.setBrush(SeriesColour(c, i));
        p.drawEllipse(at, r, r);
      }
      p.setBrush(Qt::NoBrush);
      break;
    }
    default: {  // bar, bar3d, tape and codes without a drawing of their own
      const std::vector<QRectF> rects = BarRects(c, m);
      const bool depth = c.type == kBar3d || c.type == kTape;
      for (size_t k = 0; k < rects.size(); ++k) {
        // k % groups gives the group for the pattern, while BarColour takes the whole k so each
        // bar can have its own colour.
        const int g = int(k % c.groups);
        const QColor colour = BarColour(c, int(k));
        const QRectF r(mp.Px(rects[k].left(), rects[k].bottom()), mp.Px(rects[k].right(), rects[k].top()));
        const QRectF px = r.normalized();
        if (depth) {
          // The depth faces are offset up and to the right by 30% of the bar's width, at most 10
          // pixels.
          const double d = std::min(px.width() * 0.3, 10.0);
          QPolygonF side;
          side << px.topRight() << px.topRight() + QPointF(d, -d) << px.bottomRight() + QPointF(d, -d)
               << px.bottomRight();
          QPolygonF top;
          top << px.topLeft() << px.topLeft() + QPointF(d, -d) << px.topRight() + QPointF(d, -d)
              << px.topRight();
          p.setPen(Qt::NoPen);
          p.setBrush(colour.darker(160));
          p.drawPolygon(side);
          p.setBrush(colour.darker(120));
          p.drawPolygon(top);
          p.setBrush(Qt::NoBrush);
        }
        QPainterPath path;
        path.addRect(px);
        Fill(p, path, colour, c, g);
      }
      break;
    }
  }
}

// Least squares for the coefficients of `basis` (Gaussian elimination on the
// normal equations).
std::vector<double> LeastSquares(const std::vector<std::vector<double>>& rows,
                                 const std::vector<double>& y) {
  const size_t n = rows.empty() ? 0 : rows[0].size();
  // Builds the normal equations AᵀA·c = Aᵀy as an n × (n + 1) augmented matrix.
  std::vector<std::vector<double>> a(n, std::vector<double>(n + 1, 0.0));
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t i = 0; i < n; ++i) {
      for (size_t j = 0; j < n; ++j) a[i][j] += rows[r][i] * rows[r][j];
      a[i][n] += rows[r][i] * y[r];
    }
  }
  // Gauss–Jordan with partial pivoting; each column is cleared above and below the pivot, so the
  // matrix ends diagonal and each coefficient is one division.
  for (size_t col = 0; col < n; ++col) {
    size_t pivot = col;
    for (size_t r = col + 1; r < n; ++r) {
      if (std::abs(a[r][col]) > std::abs(a[pivot][col])) pivot = r;
    }
    // A near-zero pivot means the system is singular (for example all x values equal), and an
    // empty result tells FitCurve to draw nothing.
    if (std::abs(a[pivot][col]) < 1e-12) return {};
    std::swap(a[col], a[pivot]);
    for (size_t r = 0; r < n; ++r) {
      if (r == col) continue;
      const double f = a[r][col] / a[col][col];
      for (size_t k = col; k <= n; ++k) a[r][k] -= f * a[col][k];
    }
  }
  std::vector<double> coef(n);
  for (size_t i = 0; i < n; ++i) coef[i] = a[i][n] / a[i][i];
  return coef;
}

}  // namespace

double PlotInfo::At(int index) const {
  switch (index) {
    case 0: return x_max;
    case 1: return x_min;
    case 2: return y_max;
    case 3: return y_min;
    case 4: return width;
    case 5: return height;
    case 6: return left;
    case 7: return bottom;
    // Indices 0-7 map to x max, x min, y max, y min, width, height, left and bottom; any other
    // index gives -1.
    default: return -1.0;
  }
}

PlotInfo Layout(const Chart& c) {
  const QRectF area = PlotArea(c);
  PlotInfo info{};
  info.left = area.left();
  info.bottom = area.top();  // the rectangle's y runs up here
  info.width = area.width();
  info.height = area.height();
  // Pies and empty charts get unit ranges, which keeps every division below well defined.
  if (IsPie(c.type) || c.points == 0 || c.groups == 0) {
    info.x_min = 0, info.x_max = 1, info.y_min = 0, info.y_max = 1;
    return info;
  }
  info.x_min = 0;
  info.x_max = c.points;
  double lo = 0, hi = 0;
  bool first = true;
  const bool stacked = IsStacked(c);
  for (int p = 0; p < c.points; ++p) {
    double pos = 0, neg = 0;
    for (int g = 0; g < c.groups; ++g) {
      const double v = c.Value(p, g);
      if (stacked) {
        (v >= 0 ? pos : neg) += v;
        continue;
      }
      // With stacking, lo and hi start at 0 and take each point's negative and positive sums, so
      // the range includes 0. Otherwise the first value sets both; a log axis skips values of zero
      // or less.
      if (LogBase(c) > 0 && v <= 0) continue;
      lo = first ? v : std::min(lo, v);
      hi = first ? v : std::max(hi, v);
      first = false;
    }
    if (stacked) lo = std::min(lo, neg), hi = std::max(hi, pos);
  }
  const AxisStyle& y = c.y_axis;
  if (const double base = LogBase(c); base > 0) {
    // Whole powers of the base around the data; the limits as values.
    info.log_base = base;
    // Limits are whole powers around the data: base 10 with data 3 to 250 gives 0 to 3, that is 1
    // to 1000. Explicit limits only count when positive, since their log is taken.
    info.y_min = first ? 0 : std::floor(LogOf(lo, base) + 1e-9);
    info.y_max = first ? 1 : std::ceil(LogOf(hi, base) - 1e-9);
    if (y.set && (y.flags & kAxisMinimum) && y.first_d > 0) info.y_min = LogOf(y.first_d, base);
    if (y.set && (y.flags & kAxisMaximum) && y.second_d > 0) info.y_max = LogOf(y.second_d, base);
  } else {
    // Linear ranges start from 0 and round outward with NiceCeil: data -7 to 37 gives -10 to 50. A
    // minimum or maximum flag replaces these limits with the given values.
    info.y_min = lo < 0 ? -NiceCeil(-lo) : 0;
    info.y_max = hi > 0 ? NiceCeil(hi) : 0;
    if (y.set && (y.flags & kAxisMinimum)) info.y_min = y.first_d;
    if (y.set && (y.flags & kAxisMaximum)) info.y_max = y.second_d;
  }
  // Keeps the range non-empty, so all-zero data gives 0 to 1 and no mapping divides by zero.
  if (info.y_max <= info.y_min) info.y_max = info.y_min + 1;
  if (HasAxes(c.type) && c.x_axis.set && (c.x_axis.flags & kAxisReversed)) {
    // Reversing moves the origin to the far edge and negates the extent, so every mapping built on
    // left, bottom, width and height flips with it.
    info.left += info.width;
    info.width = -info.width;
  }
  if (HasAxes(c.type) && y.set && (y.flags & kAxisReversed)) {
    info.bottom += info.height;
    info.height = -info.height;
  }
  return info;
}

QColor PaletteColour(int index) {
  // Any index wraps into the palette, negatives included: -1 picks the last entry.
  return QColor(kPalette[((index % kPaletteSize) + kPaletteSize) % kPaletteSize]);
}

QColor SeriesColour(const Chart& c, int n) {
  if (n >= 0 && size_t(n) < c.colours.size()) return PaletteColour(c.colours[n]);
  constexpr int kCount = sizeof(kDefaultSeries) / sizeof(kDefaultSeries[0]);
  return PaletteColour(kDefaultSeries[((n % kCount) + kCount) % kCount]);
}

QColor BarColour(const Chart& c, int k) {
  // An auxiliary value colours one bar at position k; without one the bar takes its group's series
  // colour.
  if (k >= 0 && size_t(k) < c.aux.size()) return PaletteColour(c.aux[k]);
  return SeriesColour(c, c.groups > 0 ? k % c.groups : k);
}

std::vector<Slice> PieSlices(const Chart& c, const QRectF& rect) {
  std::vector<Slice> slices;
  // No slices are made when data is short or no value of group 0 is positive.
  const double total = c.groups > 0 && c.data.size() >= size_t(c.points) * c.groups ? PieTotal(c) : 0;
  if (total <= 0) return slices;
  const Mapper mp{rect};
  const PlotInfo info = Layout(c);
  const QPointF centre = PieCentre(mp, info);
  // The explode style moves the slices its auxiliary values pick (all
  // without any) out along their middles; the pie shrinks to keep them in.
  const bool explode = c.style & 0x20;
  // With the explode bit, an empty aux list moves every slice out, otherwise only slices with a
  // non-zero aux value. The radius is divided by 1.15 so moved slices stay inside.
  const double r = PieRadius(mp, info) / (explode ? 1 + kExplode : 1);
  double start = 0;
  for (int i = 0; i < c.points; ++i) {
    const double span = std::max(0.0, c.Value(i, 0)) / total * 360.0;
    const bool out = explode && (c.aux.empty() || (size_t(i) < c.aux.size() && c.aux[i] != 0));
    const double mid = (start + span / 2) * std::numbers::pi / 180.0;
    const QPointF shift = out ? QPointF(std::cos(mid), -std::sin(mid)) * (r * kExplode) : QPointF();
    slices.push_back({centre + shift, r, start, span});
    start += span;
  }
  return slices;
}

void Render(QPainter& p, const QRectF& rect, const Chart& c, const std::vector<AbsLine>& lines) {
  p.save();
  // Painter state is saved and restored, so the caller's painter is unchanged. Titles and the
  // legend are drawn even when the data is short, and the absolute lines go last, on top of
  // everything.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.fillRect(rect, Qt::white);
  const Mapper mp{rect};
  const PlotInfo info = Layout(c);
  const PlotMap m{info};
  const QRectF plot(info.left, info.bottom, info.width, info.height);
  if (c.points > 0 && c.groups > 0 && c.data.size() >= size_t(c.points) * c.groups) {
    if (IsPie(c.type)) {
      DrawPie(p, mp, c);
    } else {
      if (c.type != kPolar && c.type != kGantt) DrawAxes(p, mp, c, m);
      DrawPlot(p, mp, c, m);
    }
  }
  DrawTitles(p, mp, c, plot);
  DrawLegend(p, mp, c);
  for (const AbsLine& l : lines) {
    // Flag 4 draws a 3-pixel line, anything else a 1-pixel one.
    p.setPen(QPen(PaletteColour(l.colour), (l.flags & 4) ? 3 : 1, LineStyle(l.style)));
    p.drawLine(mp.Px(l.x1, l.y1), mp.Px(l.x2, l.y2));
  }
  p.restore();
}

std::optional<Hit> HitTest(const Chart& c, const QRectF& rect, QPointF at) {
  if (c.points <= 0 || c.groups <= 0 || c.data.size() < size_t(c.points) * c.groups) return {};
  const Mapper mp{rect};
  const PlotInfo info = Layout(c);
  const PlotMap m{info};
  if (IsPie(c.type)) {
    const std::vector<Slice> slices = PieSlices(c, rect);
    for (size_t i = 0; i < slices.size(); ++i) {
      const QPointF d = at - slices[i].centre;
      if (std::hypot(d.x(), d.y()) > slices[i].radius) continue;
      // Pixel y runs down, so it is negated to get the counter-clockwise angle that PieSlices
      // uses.
      double angle = std::atan2(-d.y(), d.x()) * 180 / std::numbers::pi;
      if (angle < 0) angle += 360;
      if (angle >= slices[i].start && angle < slices[i].start + slices[i].span) return Hit{int(i), 0};
    }
    return {};
  }
  if (IsBarLike(c.type)) {
    const std::vector<QRectF> rects = BarRects(c, m);
    for (size_t k = 0; k < rects.size(); ++k) {
      const QRectF px = QRectF(mp.Px(rects[k].left(), rects[k].bottom()),
                               mp.Px(rects[k].right(), rects[k].top())).normalized();
      // Bars take one pixel of slack all round; k decodes to point k / groups and group k %
      // groups.
      if (px.adjusted(-1, -1, 1, 1).contains(at)) return Hit{int(k) / c.groups, int(k) % c.groups};
    }
    return {};
  }
  std::optional<Hit> best;
  // Other types return the nearest point within 8 pixels; on a tie the later point wins because of
  // <=.
  double best_d = 8;
  for (int p = 0; p < c.points; ++p) {
    for (int g = 0; g < c.groups; ++g) {
      const QPointF pt = mp.Px(m.Ax(p + 0.5), m.Ay(c.Value(p, g)));
      const double d = std::hypot(pt.x() - at.x(), pt.y() - at.y());
      if (d <= best_d) best_d = d, best = Hit{p, g};
    }
  }
  return best;
}

std::vector<double> FitCurve(int fit, int order, const std::vector<double>& x,
                             const std::vector<double>& y, const std::vector<double>& xs) {
  // Each fit is a linear least-squares problem after a change of variables:
  // polynomial (0), log (1), exponential (2, 3), power (4), and polynomials
  // in 1/x (5-9, the order being the fit's number).
  auto transform_x = [fit](double v) {
    // Log and power fits use ln x, fits 5 and up use 1/x; log_y makes exponential and power fits
    // linear in ln y. Example: fit 4 solves ln y = c0 + c1·ln x, so y = e^c0·x^c1.
    if (fit == 1 || fit == 4) return std::log(v);
    if (fit >= 5) return 1.0 / v;
    return v;
  };
  const bool log_y = fit == 2 || fit == 3 || fit == 4;
  const int degree = fit == 0 ? std::clamp(order, 1, 8) : fit >= 5 ? fit - 4 : 1;
  std::vector<std::vector<double>> rows;
  std::vector<double> ys;
  for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
    const double tx = transform_x(x[i]);
    // Points whose transformed x is not finite (log of x ≤ 0, 1/0), or with y ≤ 0 on a log-y fit,
    // are left out; fewer than degree + 1 points gives an empty result.
    if (!std::isfinite(tx) || (log_y && y[i] <= 0)) continue;
    std::vector<double> row;
    for (int k = 0; k <= degree; ++k) row.push_back(std::pow(tx, k));
    rows.push_back(row);
    ys.push_back(log_y ? std::log(y[i]) : y[i]);
  }
  if (rows.size() < size_t(degree) + 1) return {};
  const std::vector<double> coef = LeastSquares(rows, ys);
  if (coef.empty()) return {};
  std::vector<double> out;
  for (double v : xs) {
    const double tx = transform_x(v);
    double s = 0;
    for (int k = 0; k <= degree; ++k) s += coef[k] * std::pow(tx, k);
    out.push_back(log_y ? std::exp(s) : s);
  }
  return out;
}

}  // namespace gsw
