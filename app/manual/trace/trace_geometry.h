// How the trace window maps samples, bit periods and levels to plot pixels,
// and what its background (grid, power/time mask, limit lines) and axis
// labels are: pure functions of the axes and the plot size, in doubles, so
// that the window only paints what these return.
//
// Plot coordinates: (0, 0) is the plot's top-left pixel; W = width - 1 and
// H = height - 1 are its last column and row. "Rounded" is +0.5 truncated
// toward zero; "truncated" is toward zero.
#pragma once

#include <string>
#include <vector>

namespace kestrova {

// TraceKind: 0 None, 1 Full Power Profile, 2 Useful Part, 3 Ramps,
// 4 Phase Profile, 5 In-channel spectrum, 6 IQ adjustment.
inline constexpr int kTraceKindCount = 7;

struct TraceAxes {
  int kind = 0;
  int onTraffic = 1;
  int xMin = 0, xMax = 100;  // hundredths of a bit (kinds 1 to 4)
  int yMin = -40, yMax = 10;
  int sampleBottom = -40, sampleTop = 10;
  int sampleCount = -1;  // -1 after a kind change until the first fetch
  double carrierHz = 0.0;
};

struct TraceScales {
  double xPerSample = 0, xPerBit = 0, xOffset = 0;
  double yPerStep = 0, yPerUnit = 0, yOffset = 0;
  int W = 0, H = 0;
};

int RoundPixel(double value);

// A count of 1 or less has no sample spacing: its one point sits at the
// left edge (xPerSample 0). Level spans are never 0 here: the window keeps
// only blocks whose top is above their bottom.
TraceScales ComputeScales(const TraceAxes& axes, int plotWidth, int plotHeight);

int LevelToRow(const TraceAxes& axes, int plotHeight, double level);
int SampleColumn(const TraceScales& scales, int index);
// The sample nearest to a plot column, limited to 0..count-1 (0 when the
// count is 0 or less).
int SampleAtColumn(const TraceScales& scales, int column, int count);
// The trace's row for a code: just under the plot for 0, just above for 255.
int SampleRow(const TraceScales& scales, int code);
// The row of a minimum-hold tick (kind 6).
int HoldTickRow(const TraceScales& scales, int code);

// Power/time mask levels in dB relative to the burst.
bool IsHighBand(int arfcn);
int MaskFloorLevel(bool highBand);
int MaskInnerLevel(bool highBand, int powerControlLevel);
// From the measured Tx power: used only when its status is 2 (complete).
int MaskMiddleLevel(bool highBand, int txPowerStatus, double txPowerDbm);

struct MaskLevels {
  int floor = -59;
  int inner = -6;
  int middle = -30;
};

// The plot column of a horizontal position (hundredths of a bit) on the
// mask's scale: kind 1 from -13.54 bits, kind 3 on the split Ramps scale.
// False for the other kinds, which draw no mask.
bool MaskColumn(const TraceAxes& axes, const TraceScales& scales, int x, int* column);

enum class TracePen { kGrid, kLimit, kSplit, kTrace, kBar, kMarker1, kMarker2 };

struct PlotPoint {
  int x = 0, y = 0;
  bool operator==(const PlotPoint&) const = default;
};

struct PlotStroke {
  TracePen pen = TracePen::kGrid;
  std::vector<PlotPoint> points;  // a polyline
};

// Grid, mask and limit lines of the kind, in the order they are painted.
std::vector<PlotStroke> BackgroundStrokes(const TraceAxes& axes, const TraceScales& scales,
                                          int plotWidth, int plotHeight, const MaskLevels& mask);

enum class LabelAlign { kLeft, kCentre, kRight };

// Client coordinates: x is the anchor the alignment refers to, y the top.
struct PlotLabel {
  std::string text;
  int x = 0, y = 0;
  LabelAlign align = LabelAlign::kRight;
  bool operator==(const PlotLabel&) const = default;
};

struct PlotRect {
  int left = 0, top = 0, width = 0, height = 0;
  int right() const { return left + width; }
  int bottom() const { return top + height; }
};

// The axis labels; `halfTextHeight` is half the label font's height. A level
// span under 10 dB has no 10-dB labels for kinds 5 and 6.
std::vector<PlotLabel> AxisLabels(const TraceAxes& axes, const TraceScales& scales,
                                  const PlotRect& plot, int halfTextHeight);

// Frequencies as the labels ("%.2lfMHz") and readouts ("%.6lfMHz") write
// them; above 1 GHz in GHz.
std::string FrequencyText(double hz, int mhzDecimals, int ghzDecimals);

}  // namespace kestrova
