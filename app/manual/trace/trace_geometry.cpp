/*
 * Turns a trace's axes and plot size into scale factors, pixel positions, background strokes and
 * axis labels for trace kinds 1 to 6. ComputeScales derives per-sample, per-bit and per-level
 * factors. SampleColumn, SampleRow, HoldTickRow and LevelToRow then place samples and levels with
 * them. BackgroundStrokes and AxisLabels switch on TraceAxes::kind to build the grid, limit lines,
 * power mask, split lines and text. Horizontal positions are in hundredths of a bit, and
 * MaskColumn re-bases them for the two mask kinds.
 */
#include "manual/trace/trace_geometry.h"

#include <algorithm>
#include <cmath>

#include "core/bridge/string_table.h"
#include "kplatform/numbers.h"
#include "manual/unit_strings.h"

namespace kestrova {
namespace {

using kplatform::FormatFixed;


// Rounds toward zero, unlike RoundPixel. The label rows use this truncation.
int Truncate(double value) { return static_cast<int>(value); }

// The end of the useful part in hundredths of a bit.
int UsefulEnd(const TraceAxes& axes) { return axes.onTraffic != 0 ? 14700 : 8700; }

PlotStroke Line(TracePen pen, PlotPoint from, PlotPoint to) { return {pen, {from, to}}; }

// Rows run across columns 0..W and columns down rows 0..H, the last pixel indices of the plot.
void AddRow(std::vector<PlotStroke>& out, TracePen pen, int row, const TraceScales& s) {
  out.push_back(Line(pen, {0, row}, {s.W, row}));
}

void AddColumn(std::vector<PlotStroke>& out, TracePen pen, int column, const TraceScales& s) {
  out.push_back(Line(pen, {column, 0}, {column, s.H}));
}

// Vertical grid of kinds 2 and 4: every 21 or 14.5 bits of the useful part.
void AddUsefulPartColumns(std::vector<PlotStroke>& out, const TraceAxes& axes,
                          const TraceScales& s) {
  // Traffic bursts get columns at 0, 2100, …, 14700 (8 lines); access bursts at 0, 1450, …, 8700
  // (7 lines).
  const int step = axes.onTraffic != 0 ? 2100 : 1450;
  for (int x = 0; x <= UsefulEnd(axes); x += step) {
    AddColumn(out, TracePen::kGrid, RoundPixel(x * 0.01 * s.xPerBit), s);
  }
}

void AddTenDbRows(std::vector<PlotStroke>& out, const TraceAxes& axes, const TraceScales& s) {
  // Adds one row per 10 level units from the top, then row H. A span of 65 gives rows at k x H x
  // 10/65 for k = 0..6 plus the bottom. With a span of 60 the last row coincides with H.
  const int span = axes.yMax - axes.yMin;
  for (int k = 0; k <= span / 10; ++k) {
    AddRow(out, TracePen::kGrid, RoundPixel(static_cast<double>(k) * s.H * 10 / span), s);
  }
  AddRow(out, TracePen::kGrid, s.H, s);
}

void AddMask(std::vector<PlotStroke>& out, const TraceAxes& axes, const TraceScales& s,
             int plotHeight, const MaskLevels& mask) {
  // The ceiling is a staircase symmetric about the useful part 0..u. It runs from `floor` out at
  // ±1350 through `middle` and `inner` to 4 just outside and 1 across the part. The floor is a box
  // from -1 down to -100 between 0 and u. Columns come from MaskColumn, so kinds 1 and 3 place the
  // same points differently.
  const int u = UsefulEnd(axes);
  const int f = mask.floor, m = mask.middle, i = mask.inner;
  const std::pair<int, int> ceiling[] = {{-1350, f},   {-758, f},    {-758, m},    {-487, m},
                                         {-487, i},    {-271, i},    {-271, 4},    {0, 4},
                                         {0, 1},       {u + 271, 1}, {u + 271, i}, {u + 487, i},
                                         {u + 487, m}, {u + 758, m}, {u + 758, f}, {u + 1350, f}};
  const std::pair<int, int> floor[] = {{0, -100}, {0, -1}, {u, -1}, {u, -100}};
  auto stroke = [&](auto& points) {
    PlotStroke line{TracePen::kLimit, {}};
    for (const auto& [x, level] : points) {
      int column = 0;
      MaskColumn(axes, s, x, &column);
      line.points.push_back({column, LevelToRow(axes, plotHeight, level)});
    }
    out.push_back(std::move(line));
  };
  stroke(ceiling);
  stroke(floor);
}

PlotLabel Label(std::string text, int x, int y, LabelAlign align) {
  return {std::move(text), x, y, align};
}

// "%5.2f": at least five characters, padded on the left.
std::string Width5(std::string text) {
  // Pads on the left to five characters: "0.00" becomes " 0.00" and "-10.00" stays as is.
  if (text.size() < 5) text.insert(0, 5 - text.size(), ' ');
  return text;
}

void AddPowerLevelLabels(std::vector<PlotLabel>& out, const TraceAxes& axes, const TraceScales& s,
                         const PlotRect& plot, int t) {
  const int span = axes.yMax - axes.yMin;
  // Spans of 70 or more are labelled every 20, narrower ones every 10, counting down from yMax.
  // Each label is raised by `t` from its row and right-aligned 10 pixels left of the plot.
  const int step = span >= 70 ? 20 : 10;
  for (int k = 0; k <= span / step; ++k) {
    const int row = plot.top + Truncate(static_cast<double>(k) * s.H * step / span);
    out.push_back(Label(Width5(FormatFixed(axes.yMax - k * step, 2)) + " " + LoadStr(kStrDb),
                        plot.left - 10, row - t, LabelAlign::kRight));
  }
}

void AddBitLabels(std::vector<PlotLabel>& out, const TraceScales& s, const PlotRect& plot,
                  std::initializer_list<std::pair<std::string, double>> labels) {
  for (const auto& [text, bits] : labels) {
    // Labels are centred under the plot at the pixel for `bits`, 10 pixels below its bottom edge.
    out.push_back(Label(text, plot.left + RoundPixel(s.xPerBit * bits), plot.bottom() + 10,
                        LabelAlign::kCentre));
  }
}

void AddUsefulPartBitLabels(std::vector<PlotLabel>& out, const TraceAxes& axes,
                            const TraceScales& s, const PlotRect& plot) {
  const std::string bit = LoadStr(kStrBit);
  if (axes.onTraffic != 0) {
    AddBitLabels(out, s, plot, {{"0", 0}, {"42", 42}, {bit, 73.5}, {"105", 105}, {"147", 147}});
  } else {
    AddBitLabels(out, s, plot, {{"0", 0}, {"29", 29}, {bit, 43.5}, {"58", 58}, {"87", 87}});
  }
}

void AddFixedRowLabels(std::vector<PlotLabel>& out, const TraceScales& s, const PlotRect& plot,
                       int t, std::initializer_list<std::pair<std::string, double>> rows) {
  for (const auto& [text, fraction] : rows) {
    out.push_back(
        Label(text, plot.left - 10, plot.top + Truncate(s.H * fraction) - t, LabelAlign::kRight));
  }
}

void AddSpectrumLabels(std::vector<PlotLabel>& out, const TraceAxes& axes, const TraceScales& s,
                       const PlotRect& plot, int t) {
  // Labels every second 10-unit row. When sampleCount is below 1 no frequency labels are added.
  // The plot spans carrier ±500 kHz for kind 5 and ±250 kHz otherwise.
  const int n = (axes.sampleTop - axes.sampleBottom) / 10;
  for (int k = 0; n > 0 && k <= n; k += 2) {
    const int row = plot.top + Truncate(static_cast<double>(k) * s.H / n);
    out.push_back(Label(FormatFixed(axes.sampleTop - 10 * k, 2) + " " + LoadStr(kStrDb),
                        plot.left - 10, row - t, LabelAlign::kRight));
  }
  if (axes.sampleCount < 1) return;
  const double half = axes.kind == 5 ? 500000.0 : 250000.0;
  const int y = plot.bottom() + 10;
  out.push_back(Label(FrequencyText(axes.carrierHz, 2, 5), plot.left + plot.width / 2, y,
                      LabelAlign::kCentre));
  out.push_back(Label(FrequencyText(axes.carrierHz - half, 2, 5), plot.left, y, LabelAlign::kLeft));
  out.push_back(
      Label(FrequencyText(axes.carrierHz + half, 2, 5), plot.right(), y, LabelAlign::kRight));
}

}  // namespace

// Adds 0.5 then truncates: 2.5 gives 3, and -0.7 gives 0.
int RoundPixel(double value) { return static_cast<int>(value + 0.5); }

// W and H are the last pixel indices, e.g. 499 for a 500-pixel plot. Kind 6 packs its samples into
// 0.54168 of the width starting at 0.22912, leaving near-equal margins each side. A count below 2,
// an empty bit range or a non-positive level span leaves the matching factor unset or zero.
// yOffset shifts samples when the sample range's bottom differs from the axis bottom.
TraceScales ComputeScales(const TraceAxes& a, int plotWidth, int plotHeight) {
  TraceScales s;
  s.W = plotWidth - 1;
  s.H = plotHeight - 1;
  const int n = a.sampleCount;
  const double width = a.kind == 6 ? s.W * 0.54168 : s.W;
  s.xPerSample = n > 1 ? width / (n - 1) : 0.0;
  s.xPerBit = a.xMax != a.xMin ? s.W / ((a.xMax - a.xMin) * 0.01) : 0.0;
  s.xOffset = a.kind == 6 ? s.W * 0.22912 : 0.0;
  const double ySpan = static_cast<double>(a.yMax) - a.yMin;
  if (ySpan > 0) {
    s.yPerStep = s.H * (static_cast<double>(a.sampleTop) - a.sampleBottom) / ySpan / 253;
    s.yPerUnit = s.H / ySpan;
  }
  s.yOffset = (static_cast<double>(a.yMin) - a.sampleBottom) * s.yPerUnit;
  return s;
}

// Uses plotHeight rather than H. For yMax 10, yMin -50 and height 300, level 4 maps to row 300 x 6
// / 60 = 30.
int LevelToRow(const TraceAxes& a, int plotHeight, double level) {
  if (a.yMax <= a.yMin) return 0;
  return RoundPixel(plotHeight * (a.yMax - level) / (static_cast<double>(a.yMax) - a.yMin));
}

int SampleColumn(const TraceScales& s, int index) {
  return RoundPixel(index * s.xPerSample + s.xOffset);
}

// Inverse of SampleColumn, clamped to 0..count-1, so clicks outside the plot land on the first or
// last sample.
int SampleAtColumn(const TraceScales& s, int column, int count) {
  if (count <= 0) return 0;
  const int index = s.xPerSample > 0 ? RoundPixel((column - s.xOffset) / s.xPerSample) : 0;
  return std::clamp(index, 0, count - 1);
}

int SampleRow(const TraceScales& s, int code) {
  // Code 0 is drawn below the plot and 255 above it. Each is at least one pixel outside and at
  // least one code step away, so out-of-range samples never sit on an edge row.
  if (code == 0) return std::max(s.H + 1, s.H + RoundPixel(s.yPerStep));
  if (code == 255) return std::min(-1, -RoundPixel(s.yPerStep));
  return RoundPixel(s.yOffset) + s.H - RoundPixel((code - 1) * s.yPerStep);
}

// Like SampleRow but without yOffset, and code 0 is pinned to the bottom row H instead of falling
// outside.
int HoldTickRow(const TraceScales& s, int code) {
  if (code == 0) return s.H;
  if (code == 255) return std::min(-1, -RoundPixel(s.yPerStep));
  return s.H - RoundPixel((code - 1) * s.yPerStep);
}

bool IsHighBand(int arfcn) { return arfcn >= 512 && arfcn <= 885; }

int MaskFloorLevel(bool highBand) { return highBand ? -48 : -59; }

// Low band p = 16 gives -4, 17 gives -2, 18..19 give -1, and anything else -6. The high band uses
// 11, 12 and 13..15 the same way.
int MaskInnerLevel(bool highBand, int p) {
  const int lowest = highBand ? 11 : 16;
  if (p == lowest) return -4;
  if (p == lowest + 1) return -2;
  if (p >= lowest + 2 && p <= (highBand ? 15 : 19)) return -1;
  return -6;
}

int MaskMiddleLevel(bool highBand, int txPowerStatus, double txPowerDbm) {
  // Only status 2 uses the power. A low-band 10.5 dBm gives Truncate(-27.5) = -27, while 33 dBm
  // gives -50, which is raised to -30.
  if (txPowerStatus != 2) return -30;
  const int v = Truncate((highBand ? -20 : -17) - txPowerDbm);
  return v > -30 ? v : -30;
}

bool MaskColumn(const TraceAxes& a, const TraceScales& s, int x, int* column) {
  int d = 0;
  // Kind 1 shifts everything by 1354 so the mask's -1350 sits at the plot's left edge. Kind 3
  // shows only the two ends of the burst. Points below 200 shift by 812, so 0 lands at 8.12 bits.
  // Later points are pulled back so the useful part's end lands at 11.22 bits (14700 - 13578, or
  // 8700 - 7578). Other kinds leave `column` unset.
  if (a.kind == 1) {
    d = x + 1354;
  } else if (a.kind == 3) {
    d = x < 200 ? x + 812 : x - (a.onTraffic != 0 ? 13578 : 7578);
  } else {
    return false;
  }
  *column = RoundPixel(d * 0.01 * s.xPerBit);
  return true;
}

std::vector<PlotStroke> BackgroundStrokes(const TraceAxes& a, const TraceScales& s, int plotWidth,
                                          int plotHeight, const MaskLevels& mask) {
  std::vector<PlotStroke> out;
  const int u = UsefulEnd(a);
  switch (a.kind) {
    case 1: {
      AddTenDbRows(out, a, s);
      const std::vector<int> xs =
          a.onTraffic != 0
              ? std::vector<int>{-1350, 0, 2100, 4200, 6300, 8400, 10500, 12600, 14700, 16050}
              : std::vector<int>{-1350, 0, 1450, 2900, 4350, 5800, 7250, 8700, 10050};
      // The first and last columns are the mask's outer ends, ±1350 around the useful part (16050
      // = 14700 + 1350).
      for (int x : xs)
        AddColumn(out, TracePen::kGrid, RoundPixel((x + 1354) * 0.01 * s.xPerBit), s);
      AddMask(out, a, s, plotHeight, mask);
      break;
    }
    case 2:
      // Nine rows at eighths; the limits at 2/8 and 6/8 match the 1.00 and -1.00 labels.
      for (int k = 0; k <= 8; ++k) AddRow(out, TracePen::kGrid, RoundPixel(k * s.H * 0.125), s);
      AddUsefulPartColumns(out, a, s);
      AddRow(out, TracePen::kLimit, RoundPixel(2 * s.H * 0.125), s);
      AddRow(out, TracePen::kLimit, RoundPixel(6 * s.H * 0.125), s);
      break;
    case 3: {
      AddTenDbRows(out, a, s);
      for (int x : {-812, -542, -271, 0, u, u + 271, u + 542, u + 812}) {
        int column = 0;
        MaskColumn(a, s, x, &column);
        AddColumn(out, TracePen::kGrid, column, s);
      }
      AddMask(out, a, s, plotHeight, mask);
      // The split lines sit at samples z-1 and z, the middle pair of the trace. Their columns are
      // truncated against plotWidth rather than rounded against W.
      const int n = a.sampleCount;
      if (n > 1) {
        const int z = (n - 1) / 2;
        for (int k : {z - 1, z}) {
          const int column = Truncate(static_cast<double>(k) / (n - 1) * plotWidth);
          out.push_back(Line(TracePen::kSplit, {column, 1}, {column, plotHeight - 1}));
        }
      }
      break;
    }
    case 4:
      // The limits at 1/10 and 9/10 match the +20 and -20 degree labels.
      for (int k = 0; k <= 10; ++k) AddRow(out, TracePen::kGrid, RoundPixel(k * s.H * 0.1), s);
      AddUsefulPartColumns(out, a, s);
      AddRow(out, TracePen::kLimit, RoundPixel(s.H * 0.1), s);
      AddRow(out, TracePen::kLimit, RoundPixel(9 * s.H * 0.1), s);
      break;
    case 5:
    case 6: {
      // A span under 10 dB has no 10-dB rows.
      const int n = (a.sampleTop - a.sampleBottom) / 10;
      for (int k = 0; n > 0 && k <= n; ++k) {
        AddRow(out, TracePen::kGrid, RoundPixel(static_cast<double>(k) * s.H / n), s);
      }
      for (int k = 0; k <= 10; ++k) AddColumn(out, TracePen::kGrid, RoundPixel(k * s.W * 0.1), s);
      // The centre line is drawn only when there are samples, like the frequency labels.
      if (a.sampleCount > 0) {
        const int column = RoundPixel(5 * s.W * 0.1);
        out.push_back(Line(TracePen::kSplit, {column, 1}, {column, plotHeight - 1}));
      }
      break;
    }
    default:
      break;
  }
  return out;
}

std::vector<PlotLabel> AxisLabels(const TraceAxes& a, const TraceScales& s, const PlotRect& plot,
                                  int t) {
  std::vector<PlotLabel> out;
  const std::string bit = LoadStr(kStrBit);
  const std::string us = LoadStr(kStrMicroseconds);
  const std::string db = LoadStr(kStrDb);
  switch (a.kind) {
    case 1:
      AddPowerLevelLabels(out, a, s, plot, t);
      // Bit labels are shifted by 13.54 bits to follow the 1354-hundredth shift of the kind 1
      // grid.
      if (a.onTraffic != 0) {
        AddBitLabels(out, s, plot,
                     {{"0", 13.54}, {"42", 55.54}, {bit, 87.04}, {"105", 118.54}, {"147", 160.54}});
      } else {
        AddBitLabels(out, s, plot,
                     {{"0", 13.54}, {"29", 42.54}, {bit, 57.04}, {"58", 71.54}, {"87", 100.54}});
      }
      break;
    case 2:
      AddFixedRowLabels(out, s, plot, t,
                        {{"2.00 " + db, 0.0},
                         {"1.00 " + db, 0.25},
                         {"0.00 " + db, 0.5},
                         {"-1.00 " + db, 0.75},
                         {"-2.00 " + db, 1.0}});
      AddUsefulPartBitLabels(out, a, s, plot);
      break;
    case 3:
      AddPowerLevelLabels(out, a, s, plot, t);
      // The positions follow MaskColumn for kind 3: 0 at 8.12 bits, the useful part's end at
      // 11.22, and 10 µs steps of about 2.71 bits each side.
      AddBitLabels(out, s, plot,
                   {{"-30" + us, 0},
                    {"-20" + us, 2.70},
                    {"-10" + us, 5.41},
                    {"0", 8.12},
                    {bit, 9.47},
                    {a.onTraffic != 0 ? "147" : "87", 11.22},
                    {"10" + us, 13.93},
                    {"20" + us, 16.64},
                    {"30" + us, 19.34}});
      break;
    case 4:
      AddFixedRowLabels(out, s, plot, t,
                        {{std::string("+20") + kDegree, 0.1},
                         {std::string("0") + kDegree, 0.5},
                         {std::string("-20") + kDegree, 0.9}});
      AddUsefulPartBitLabels(out, a, s, plot);
      break;
    case 5:
    case 6:
      AddSpectrumLabels(out, a, s, plot, t);
      break;
    default:
      break;
  }
  return out;
}

std::string FrequencyText(double hz, int mhzDecimals, int ghzDecimals) {
  // Values up to 1 GHz are shown in MHz and larger ones in GHz, each with its own decimal count:
  // 890.2e6 takes the MHz branch and 1.8e9 the GHz one.
  if (hz <= 1e9) return FormatFixed(hz * 1e-6, mhzDecimals) + "MHz";
  return FormatFixed(hz * 1e-9, ghzDecimals) + "GHz";
}

}  // namespace kestrova
