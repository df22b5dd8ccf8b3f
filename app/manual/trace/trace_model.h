// The trace window's state and rules without a window: the per-kind set-up,
// the fetch of trace blocks with peak and minimum hold, the compare with the
// previous fetch that decides what must be repainted, the markers (mouse,
// keys, delta mode, menu, bar drag) and the readout texts. The window
// (CTraceWnd) calls these on its thread, then copies toolbar() to its
// controls and repaints what TakeRepaint() names.
//
// NOTES ON SHARING
//   1. Everything here is touched on the window thread only. The loop
//      reaches it through the request bridge and waits for each request,
//      so the library calls never overlap the loop's own.
//   2. The ManualModeState flags read or written here are atomics that the
//      loop reads and clears on a later pass.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "manual/trace/trace_block.h"
#include "manual/trace/trace_geometry.h"

namespace kestrova {

struct ManualModeState;
class ManualDisplayRecord;

// The test-set library calls of the trace window; the production one calls
// cdlib, tests give a fake.
class TraceLibrary {
 public:
  virtual ~TraceLibrary() = default;
  virtual int TraceProfile(int traceType, std::span<uint8_t, kTraceBlockSize> block) = 0;
  virtual int TracePoint(int traceType, int sample1, int sample2, int* level1, int* level2) = 0;
  virtual int SystemType() = 0;
  virtual int Arfcn(int systemType, bool traffic) = 0;
};
TraceLibrary& CdlibTraceLibrary();

// What the window must repaint after an operation.
struct TraceRepaint {
  bool background = false;   // rebuild the grid/mask picture
  bool lower = false;        // the whole area below the toolbar (labels too)
  bool plot = false;         // the plot only
  bool traceNow = false;     // the new trace over the whole plot
  bool bar = false;          // the whole marker bar
  std::vector<int> columns;  // plot columns of marker lines that moved
  bool Any() const { return background || lower || plot || traceNow || bar || !columns.empty(); }
};

inline constexpr int kStrPeakHold = 29502;
inline constexpr int kStrMinHold = 29503;

// The marker toolbar's controls as the window should show them.
struct MarkerToolbarState {
  bool frequencyLayout = false;  // kinds 5, 6: wide first readout, second hidden
  int holdBoxText = 0;           // 0 hidden, kStrPeakHold or kStrMinHold
  bool holdChecked = false;
  bool averageShown = false;
  bool averageChecked = false;
  bool singleShot = false;
  std::array<bool, 3> radioEnabled{};  // 100, 101, 102
  std::array<bool, 3> radioChecked{};
  std::array<bool, 2> markerMenuChecked{};
  std::array<std::array<std::string, 3>, 3> readouts;  // [row][column]
};

// Toolbar control ids.
inline constexpr int kRadioMarker1 = 100;
inline constexpr int kRadioMarker2 = 101;
inline constexpr int kRadioDelta = 102;

enum class TraceKey { kLeft, kRight, kUp, kDown };

class TraceModel {
 public:
  TraceModel(ManualModeState& state, ManualDisplayRecord& display, TraceLibrary& library);

  // Client size and the size of the text "-10.00 dBm" in the window's font.
  void Resize(int clientWidth, int clientHeight, int textWidth, int textHeight);

  void SetTraceMode(int kind, const std::string& title);
  void RefreshTrace(int command);
  // The close box: only flags, the next refresh reports it.
  void RequestClose() { close_requested_ = true; }

  // --- markers ---
  // Mouse in the client area: button 1 left (marker 1), 2 right (marker 2).
  void Click(int marker, int x, int y);
  void Key(TraceKey key);
  void MarkerCommand(int marker);  // menu / Ctrl+1, Ctrl+2
  void Radio(int id);
  // Marker bar, x in bar coordinates (plot x + 4).
  void BarPress(int x);
  void BarMove(int x);
  void BarRelease();

  // --- toolbar commands ---
  void SingleShot(bool checked);
  void Update();
  void Hold(bool checked);
  void Average(bool checked);

  // --- what the window shows ---
  const TraceAxes& axes() const { return axes_; }
  const TraceScales& scales() const { return scales_; }
  const PlotRect& plot() const { return plot_; }
  int lowerTop() const { return 70; }
  int barLeft() const { return plot_.left - 4; }
  int barWidth() const { return plot_.width + 8; }
  const MaskLevels& mask() const { return mask_; }
  const TraceSamples& samples() const { return samples_; }
  const TraceSamples& holdSamples() const { return hold_samples_; }
  bool blank() const { return blank_; }
  bool shown() const { return shown_; }
  const std::string& title() const { return title_; }
  const MarkerToolbarState& toolbar() const { return toolbar_; }
  int marker(int k) const { return k == 1 ? marker1_ : marker2_; }
  bool markerShown(int k) const { return k == 1 ? marker1_shown_ : marker2_shown_; }
  int activeMarker() const { return active_marker_; }
  bool deltaMode() const { return delta_mode_; }
  bool dragging() const { return dragging_; }
  // Left pixel of a handle in bar coordinates (it follows the cursor while
  // dragging, else sits on its marker's column).
  int HandleLeft(int k) const;
  // The plot column of a shown marker, -1 when hidden.
  int MarkerColumn(int k) const;
  // The rows of the IQ bars' minimum-hold ticks are shown only with hold on.
  bool holdTicksShown() const;
  std::vector<PlotStroke> Background() const;
  std::vector<PlotLabel> Labels(int halfTextHeight) const;
  // The trace polyline (kinds 1-5) or the IQ bars and ticks (kind 6), in
  // plot coordinates; empty when blank or without samples.
  std::vector<PlotStroke> TraceStrokes() const;
  // Marker lines, the active one last.
  std::vector<PlotStroke> MarkerStrokes() const;

  TraceRepaint TakeRepaint();
  void UpdateReadouts(int rowMask);

 private:
  struct Band {
    int arfcn = 0;
    bool high = false;
  };
  static int Group(int kind);
  void SetUpKind(int kind);
  void SetHorizontalRange();
  void ReadBandAndMask();
  void ComputeScales();
  void RedrawBackground();
  bool FetchBlock(TraceData* data);
  void TakeSamples(const TraceData& data);
  void CompareWithPrevious(int oldYMin, int oldYMax);
  void ShowHoldBoxes();
  void UpdateMarkerRadios();
  int CheckedRadio() const;
  void InvalidateColumn(int k);
  void ShowMarker(int k, bool show);
  bool HasTrace() const { return axes_.sampleCount >= 1; }
  int& MarkerRef(int k) { return k == 1 ? marker1_ : marker2_; }
  void SetMarker(int k, int index);
  std::string LevelText(double level) const;
  void MarkerLevels(double* levels, int* range) const;
  double BitPosition(int index) const;

  ManualModeState& state_;
  ManualDisplayRecord& display_;
  TraceLibrary& library_;

  TraceAxes axes_;
  TraceScales scales_;
  PlotRect plot_{};
  MaskLevels mask_;
  int inner_row_ = 0, middle_row_ = 0;
  int arfcn_ = 0;
  TraceSamples samples_{};
  TraceSamples hold_samples_{};
  bool blank_ = false;
  bool hold_restart_ = false;  // a clear restarts the hold from the live trace
  bool shown_ = false;
  std::string title_;
  MarkerToolbarState toolbar_;
  TraceRepaint repaint_;

  bool marker1_shown_ = false, marker2_shown_ = false;
  int marker1_ = 0, marker2_ = 0;
  std::array<std::array<int, 2>, 4> saved_markers_{{{0, 250}, {0, 250}, {0, 250}, {0, 4}}};
  int active_marker_ = 1;
  bool delta_mode_ = false;
  bool dragging_ = false;
  std::array<int, 2> handle_left_{};
  int grab_offset_ = 0;
  int dragged_ = 1;

  bool close_requested_ = false;
  bool bar_repaint_pending_ = false;
  bool ramps_redraw_pending_ = false;
  int last_shown_kind_ = 0;
  int prev_on_traffic_ = -1;
  int prev_sample_count_ = 0;
  int prev_sample_bottom_ = 100;
  int prev_sample_top_ = -100;
  int prev_arfcn_ = -100;
  int prev_kind_ = -1;
  int prev_inner_row_ = 0;
  int prev_middle_row_ = 0;
  double prev_carrier_hz_ = 0.0;
};

}  // namespace kestrova
