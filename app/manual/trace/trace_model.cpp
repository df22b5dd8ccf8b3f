/*
 * Holds the trace window's state (axes, scales, samples, markers, toolbar boxes, readout texts)
 * and turns window events into repaint requests. SetTraceMode picks a kind, and SetUpKind resets
 * its axes to defaults. Each RefreshTrace command then either blanks the trace or fetches a block
 * through TraceLibrary, which TakeSamples, ReadBandAndMask and CompareWithPrevious apply in that
 * order. Clicks, keys and bar drags move two markers and rebuild the readouts. Every change only
 * sets flags in repaint_, which the window collects with TakeRepaint and then paints from
 * Background, Labels, TraceStrokes and MarkerStrokes; several settings are shared through words in
 * state_.
 */
#include "manual/trace/trace_model.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "cdlib.h"
#include "core/bridge/string_table.h"
#include "kplatform/numbers.h"
#include "manual/display/manual_display_state.h"
#include "manual/manual_mode_state.h"
#include "manual/unit_strings.h"

namespace kestrova {
namespace {

using kplatform::FormatFixed;

constexpr int kStrUnderRange = 29504;
constexpr int kStrOverRange = 29505;
constexpr int kStrOutOfRange = 29506;
constexpr double kMicrosecondsPerBit = 3.6923;
constexpr int kToolbarHeight = 70;

// Adapts the library's free functions to TraceLibrary, always passing 0 as their first argument;
// TraceProfile writes into the caller's block through a char pointer.
class CdlibTraces final : public TraceLibrary {
 public:
  int TraceProfile(int traceType, std::span<uint8_t, kTraceBlockSize> block) override {
    return ::TraceProfile(0, traceType, 0, reinterpret_cast<char*>(block.data()));
  }
  int TracePoint(int traceType, int sample1, int sample2, int* level1, int* level2) override {
    return ::TracePoint(0, traceType, sample1, sample2, level1, level2);
  }
  int SystemType() override {
    int type = 0;
    GetSystemType(&type);
    return type;
  }
  int Arfcn(int systemType, bool traffic) override {
    int arfcn = 0;
    if (traffic) {
      GetTchArfcn(systemType, &arfcn);
    } else {
      GetBcchArfcn(systemType, &arfcn);
    }
    return arfcn;
  }
};

// Power kinds (1 Full Power Profile, 3 Ramps) read the band and draw the power/time mask;
// frequency kinds (5, 6) have a frequency axis and a hold box.
bool IsPowerKind(int kind) { return kind == 1 || kind == 3; }
bool IsFrequencyKind(int kind) { return kind == 5 || kind == 6; }

// Bit of UpdateReadouts' rowMask for a marker's row: 1 for marker 1, 2 otherwise, so a mask of 3
// rebuilds both rows.
int RowBit(int marker) { return marker == 1 ? 1 : 2; }

}  // namespace

TraceLibrary& CdlibTraceLibrary() {
  static CdlibTraces library;
  return library;
}

TraceModel::TraceModel(ManualModeState& state, ManualDisplayRecord& display, TraceLibrary& library)
    : state_(state), display_(display), library_(library) {}

// Kinds 1 to 3 share group 0 and so share saved marker positions; kinds 4, 5 and 6 get groups 1, 2
// and 3 (kind 5 gives 2).
int TraceModel::Group(int kind) { return kind <= 3 ? 0 : kind - 3; }

void TraceModel::Resize(int clientWidth, int clientHeight, int textWidth, int textHeight) {
  // Below the minimum size the plot keeps two pixels each way, so that its
  // last row and column stay at or right of its first.
  const int width = std::max(2, clientWidth - textWidth - 50);
  const int height = std::max(2, clientHeight - textHeight - 120);
  // The plot starts 30 px right of the label text and 90 px down; for a 800-wide client with 60-px
  // text it is 690 px wide at left 90.
  plot_ = {textWidth + 30, 90, width, height};
  ComputeScales();
  RedrawBackground();
  repaint_.lower = true;
  repaint_.bar = true;
}

// Saves the outgoing kind's markers before switching; kind 0 only hides the window, keeping
// samples and axes.
void TraceModel::SetTraceMode(int kind, const std::string& title) {
  if (axes_.kind >= 1 && axes_.kind <= 6) saved_markers_[Group(axes_.kind)] = {marker1_, marker2_};
  axes_.kind = kind;
  title_ = title;
  if (kind == 0) {
    shown_ = false;
    return;
  }
  shown_ = true;
  toolbar_.singleShot = GetWord(state_.measureHold) != 0;
  // Compared with the last shown kind rather than the current one, so hiding with kind 0 and
  // reshowing the same kind keeps its samples and only resets the hold boxes.
  if (kind != last_shown_kind_) {
    SetUpKind(kind);
  } else {
    ShowHoldBoxes();
  }
  last_shown_kind_ = kind;
}

void TraceModel::SetUpKind(int kind) {
  // A count of -1 keeps readouts and trace strokes empty until a block arrives, and differs from
  // any fetched count, so the first fetch always takes CompareWithPrevious' full redraw path.
  axes_.sampleCount = -1;
  marker1_ = saved_markers_[Group(kind)][0];
  marker2_ = saved_markers_[Group(kind)][1];
  int low = -40, high = 10;
  if (kind == 2) low = -2, high = 2;
  if (kind == 4) low = -25, high = 25;
  if (IsFrequencyKind(kind)) low = -60, high = 10;
  axes_.yMin = axes_.sampleBottom = low;
  axes_.yMax = axes_.sampleTop = high;
  SetHorizontalRange();
  if (IsPowerKind(kind)) ReadBandAndMask();
  if (IsFrequencyKind(kind)) {
    axes_.carrierHz = 0.0;
    // Frequency kinds start with hold off, so the first block is copied rather than folded into
    // old samples.
    PutWord(state_.peakHold, 0);
  }
  ComputeScales();
  RedrawBackground();
  repaint_.lower = true;
  // Deferred: RefreshTrace turns this into repaint_.bar after its next fetch attempt.
  bar_repaint_pending_ = true;
  // Consumed by CompareWithPrevious on a fetch whose parameters match the previous one, forcing
  // one more background and plot repaint for the Ramps scale.
  if (kind == 3) ramps_redraw_pending_ = true;
  toolbar_.frequencyLayout = IsFrequencyKind(kind);
  UpdateReadouts(3);
  ShowHoldBoxes();
}

// The hold box reads peak hold for kind 5 and minimum hold for kind 6; other kinds hide both
// boxes.
void TraceModel::ShowHoldBoxes() {
  const int kind = axes_.kind;
  if (IsFrequencyKind(kind)) {
    toolbar_.holdBoxText = kind == 5 ? kStrPeakHold : kStrMinHold;
    toolbar_.holdChecked = false;
    toolbar_.averageShown = true;
    toolbar_.averageChecked = GetWord(state_.traceAverage) != 0;
  } else {
    toolbar_.holdBoxText = 0;
    toolbar_.averageShown = false;
  }
}

// Positions are in hundredths of a bit; traffic widens kinds 1, 2 and 4 by 60 bits. Kind 1 starts
// at -13.54 bits, as MaskColumn expects, and kind 3 spans -8.12 to 11.22 bits on the split Ramps
// scale. Kind 0 keeps its old range.
void TraceModel::SetHorizontalRange() {
  const bool traffic = axes_.onTraffic != 0;
  switch (axes_.kind) {
    case 1:
      axes_.xMin = -1354, axes_.xMax = traffic ? 16054 : 10054;
      break;
    case 2:
    case 4:
      axes_.xMin = 0, axes_.xMax = traffic ? 14700 : 8700;
      break;
    case 3:
      axes_.xMin = -812, axes_.xMax = 1122;
      break;
    case 5:
    case 6:
      axes_.xMin = 0, axes_.xMax = 100;
      break;
    default:
      break;
  }
}

// Mask levels depend on the band of the ARFCN, the power level word and the latest Tx power
// snapshot. Their rows are cached so CompareWithPrevious can tell when only the limit lines moved.
void TraceModel::ReadBandAndMask() {
  arfcn_ = library_.Arfcn(library_.SystemType(), axes_.onTraffic != 0);
  const bool high = IsHighBand(arfcn_);
  const RangeValueBlock power = display_.Snapshot().txPower;
  mask_.floor = MaskFloorLevel(high);
  mask_.inner = MaskInnerLevel(high, GetWord(state_.msPowerLevel));
  mask_.middle = MaskMiddleLevel(high, power.status, power.value);
  inner_row_ = LevelToRow(axes_, plot_.height, mask_.inner);
  middle_row_ = LevelToRow(axes_, plot_.height, mask_.middle);
}

void TraceModel::ComputeScales() {
  scales_ = kestrova::ComputeScales(axes_, plot_.width, plot_.height);
}

void TraceModel::RedrawBackground() { repaint_.background = true; }

// Command 0 does nothing; 2 blanks and clears both sample buffers, forcing a hold restart; 3
// blanks but keeps the samples; any other value fetches. A pending close request is reported first
// and consumes the call.
void TraceModel::RefreshTrace(int command) {
  if (close_requested_) {
    PutWord(state_.traceWindowClosed, 1);
    close_requested_ = false;
    return;
  }
  if (command == 0) return;
  if (command == 2 || command == 3) {
    // A second blank command while already blank changes nothing.
    if (blank_) return;
    blank_ = true;
    if (command == 2) {
      samples_.fill(0);
      hold_samples_.fill(0);
      hold_restart_ = true;
    }
    repaint_.plot = true;
    UpdateReadouts(3);
    return;
  }
  // Outside a blank, the count before this fetch becomes the previous count; leaving a blank keeps
  // the stored one.
  if (blank_) {
    blank_ = false;
  } else {
    prev_sample_count_ = axes_.sampleCount;
  }
  // The single-shot box unchecks itself once the shared hold word has been cleared.
  if (toolbar_.singleShot && GetWord(state_.measureHold) == 0) toolbar_.singleShot = false;
  TraceData data;
  // The kind is checked first because kind - 1 selects the library's trace type.
  if (axes_.kind >= 1 && axes_.kind <= 6 && FetchBlock(&data)) {
    // Saved before TakeSamples overwrites them, so frequency kinds can compare the old axis with
    // the new sample range.
    const int old_y_min = axes_.yMin, old_y_max = axes_.yMax;
    TakeSamples(data);
    if (IsPowerKind(axes_.kind)) ReadBandAndMask();
    CompareWithPrevious(old_y_min, old_y_max);
  }
  prev_kind_ = axes_.kind;
  if (bar_repaint_pending_) {
    repaint_.bar = true;
    bar_repaint_pending_ = false;
  }
}

// A non-zero library result or any decoding fault leaves data unused, so the axes keep their
// previous values.
bool TraceModel::FetchBlock(TraceData* data) {
  std::array<uint8_t, kTraceBlockSize> block{};
  if (library_.TraceProfile(axes_.kind - 1, block) != 0) return false;
  return DecodeTraceBlock(block, data) == TraceBlockFault::kNone;
}

// Kinds 2 and 4 keep their fixed level axis while the others take the block's range. Under hold,
// kind 5 folds new codes into samples_ by maximum and kind 6 folds them into hold_samples_ by
// minimum: held 120 and new 140 give 140 for kind 5, 120 for kind 6. A restart copies instead and
// clears both restart flags.
void TraceModel::TakeSamples(const TraceData& data) {
  const int kind = axes_.kind;
  axes_.onTraffic = data.onTraffic;
  axes_.sampleBottom = data.bottom;
  axes_.sampleTop = data.top;
  if (kind != 2 && kind != 4) {
    axes_.yMin = data.bottom;
    axes_.yMax = data.top;
  }
  axes_.sampleCount = data.count;
  if (IsFrequencyKind(kind)) axes_.carrierHz = data.carrierHz;

  const auto n = static_cast<size_t>(data.count);
  const bool hold = GetWord(state_.peakHold) != 0;
  const bool restart = GetWord(state_.peakHoldRestart) != 0 || hold_restart_;
  if (IsFrequencyKind(kind)) {
    TraceSamples& held = kind == 5 ? samples_ : hold_samples_;
    if (hold && !restart) {
      for (size_t i = 0; i < n; ++i) {
        held[i] =
            kind == 5 ? std::max(held[i], data.samples[i]) : std::min(held[i], data.samples[i]);
      }
    } else {
      std::copy_n(data.samples.begin(), n, held.begin());
      PutWord(state_.peakHoldRestart, 0);
      hold_restart_ = false;
    }
  }
  // Kind 5 already wrote samples_ above; kind 6 still shows its raw codes beside the minimum
  // ticks.
  if (kind != 5) std::copy_n(data.samples.begin(), n, samples_.begin());

  // Markers read only samples of this trace.
  if (data.count >= 1) {
    marker1_ = std::clamp(marker1_, 0, data.count - 1);
    marker2_ = std::clamp(marker2_, 0, data.count - 1);
  }
}

// Chooses how much to repaint. Parameters as before only rescale. For power kinds, when only the
// mask rows moved, the background and plot are repainted rather than everything below the toolbar.
// The prev_ values are stored only on a change, and the trace and both readout rows are always
// refreshed.
void TraceModel::CompareWithPrevious(int oldYMin, int oldYMax) {
  const int kind = axes_.kind;
  bool same = axes_.onTraffic == prev_on_traffic_ && axes_.sampleCount == prev_sample_count_ &&
              kind == prev_kind_;
  bool rows_only = false;
  if (IsPowerKind(kind)) {
    const bool rest_same = same && axes_.sampleBottom == prev_sample_bottom_ &&
                           axes_.sampleTop == prev_sample_top_ && arfcn_ == prev_arfcn_;
    const bool rows_same = inner_row_ == prev_inner_row_ && middle_row_ == prev_middle_row_;
    rows_only = rest_same && !rows_same;
    same = rest_same && rows_same;
  } else if (IsFrequencyKind(kind)) {
    same = same && oldYMin == axes_.sampleBottom && oldYMax == axes_.sampleTop &&
           axes_.carrierHz == prev_carrier_hz_;
  }
  if (same) {
    ComputeScales();
    if (kind == 3 && ramps_redraw_pending_) {
      RedrawBackground();
      repaint_.plot = true;
      ramps_redraw_pending_ = false;
    }
  } else {
    SetHorizontalRange();
    ComputeScales();
    RedrawBackground();
    if (rows_only) {
      repaint_.plot = true;
    } else {
      repaint_.lower = true;
    }
    prev_on_traffic_ = axes_.onTraffic;
    prev_sample_count_ = axes_.sampleCount;
    prev_sample_bottom_ = axes_.sampleBottom;
    prev_sample_top_ = axes_.sampleTop;
    prev_arfcn_ = arfcn_;
    prev_inner_row_ = inner_row_;
    prev_middle_row_ = middle_row_;
    prev_carrier_hz_ = axes_.carrierHz;
  }
  repaint_.traceNow = true;
  UpdateReadouts(3);
}

// --- readouts ---

double TraceModel::BitPosition(int m) const {
  // Only reached with n > 1 through UpdateReadouts. Samples are spaced s hundredths apart: kind 1
  // on traffic with n 175 gives s = 17408 / 174, about 100.05, so sample 0 is at -13.54 bits. For
  // kind 3 the second half restarts at 145.45 (85.45 off traffic) bits: n 101 gives half 50 and s
  // 19.34.
  const int n = axes_.sampleCount;
  const double s = (static_cast<double>(axes_.xMax) - axes_.xMin) / (n - 1);
  if (axes_.kind == 3) {
    const int half = (n - 1) / 2;
    if (m >= half) {
      const double end = axes_.onTraffic != 0 ? 14545 : 8545;
      return (end + s * (m - half)) * 0.01;
    }
  }
  return (s * m + axes_.xMin) * 0.01;
}

// Kind 4 (phase) is written in degrees, the others in dB.
std::string TraceModel::LevelText(double level) const {
  if (axes_.kind == 4) return FormatFixed(level, 2) + kDegree;
  return FormatFixed(level, 2) + " " + LoadStr(kStrDb);
}

// range: -1 under, 1 over, 0 a level.
void TraceModel::MarkerLevels(double* levels, int* range) const {
  // Kind 5 under hold reads the held codes, never flagged out of range. Otherwise the library
  // gives hundredths, with INT_MIN and INT_MAX for under and over range (-1234 gives -12.34). If
  // that call fails, codes 0 and 255 mark the range.
  const int markers[2] = {marker1_, marker2_};
  auto from_code = [&](int k, bool held) {
    const int code = samples_[static_cast<size_t>(markers[k])];
    range[k] = 0;
    if (!held && code == 0) range[k] = -1;
    if (!held && code == 255) range[k] = 1;
    levels[k] = TraceCodeLevel(axes_.sampleBottom, axes_.sampleTop, code);
  };
  if (axes_.kind == 5 && GetWord(state_.peakHold) != 0) {
    from_code(0, true);
    from_code(1, true);
    return;
  }
  int raw[2] = {0, 0};
  if (library_.TracePoint(axes_.kind - 1, marker1_, marker2_, &raw[0], &raw[1]) == 0) {
    for (int k = 0; k < 2; ++k) {
      range[k] = raw[k] == INT_MIN ? -1 : raw[k] == INT_MAX ? 1 : 0;
      levels[k] = raw[k] * 0.01;
    }
    return;
  }
  from_code(0, false);
  from_code(1, false);
}

// Rows 0 and 1 belong to the markers and row 2 to their difference, whose columns are position,
// bits and level. rowMask limits which marker rows are rebuilt, while the difference row is always
// rebuilt; while blank everything is cleared.
void TraceModel::UpdateReadouts(int rowMask) {
  auto& texts = toolbar_.readouts;
  if (blank_) {
    for (auto& row : texts) row.fill({});
    return;
  }
  const int n = axes_.sampleCount;
  const int kind = axes_.kind;
  const bool usable = n > 1 && kind >= 1 && kind <= 6;
  double levels[2] = {0, 0};
  int range[2] = {0, 0};
  if (usable && (marker1_shown_ || marker2_shown_)) MarkerLevels(levels, range);

  auto level_text = [&](int k) {
    if (range[k] < 0) return LoadStr(kStrUnderRange);
    if (range[k] > 0) return LoadStr(kStrOverRange);
    return LevelText(levels[k]);
  };
  auto time_texts = [&](double bits, std::array<std::string, 3>& row) {
    row[0] = FormatFixed(bits * kMicrosecondsPerBit, 1) + " " + LoadStr(kStrMicroseconds);
    row[1] = FormatFixed(bits, 1) + " " + LoadStr(kStrBit);
  };
  // The frequency axis spans `span` Hz centred on carrierHz. For kind 5 with n 101, marker 75 is
  // 0.75 × 1 MHz - 0.5 MHz, so 250 kHz above the carrier.
  const double span = kind == 5 ? 1000000.0 : 270840.0;
  for (int k = 1; k <= 2; ++k) {
    if ((rowMask & RowBit(k)) == 0) continue;
    auto& row = texts[static_cast<size_t>(k - 1)];
    row.fill({});
    if (!usable || !markerShown(k)) continue;
    const int m = marker(k);
    if (IsFrequencyKind(kind)) {
      const double f = static_cast<double>(m) / (n - 1) * span + axes_.carrierHz - span / 2;
      row[0] = FrequencyText(f, 6, 9);
    } else {
      time_texts(BitPosition(m), row);
    }
    row[2] = level_text(k - 1);
  }
  auto& diff = texts[2];
  diff.fill({});
  if (!usable || !marker1_shown_ || !marker2_shown_) return;
  if (IsFrequencyKind(kind)) {
    // For kind 6 with n 101, markers 10 and 30 give 20 / 100 × 270840 × 0.001 = 54.168 kHz.
    diff[0] =
        FormatFixed(std::abs(marker1_ - marker2_) / static_cast<double>(n - 1) * span * 0.001, 3) +
        "kHz";
  } else {
    time_texts(std::fabs(BitPosition(marker2_) - BitPosition(marker1_)), diff);
  }
  // Any marker out of range replaces the level difference with the out-of-range text.
  diff[2] = range[0] != 0 || range[1] != 0 ? LoadStr(kStrOutOfRange)
                                           : LevelText(std::fabs(levels[0] - levels[1]));
}

// --- markers ---

int TraceModel::MarkerColumn(int k) const {
  // Hidden markers give -1, so BarPress places their handles at -5.
  if (!markerShown(k)) return -1;
  return SampleColumn(scales_, marker(k));
}

// Returns the handle's centre column: while dragging it follows the pointer position, not the
// marker's sample column.
int TraceModel::HandleLeft(int k) const {
  if (dragging_) return handle_left_[static_cast<size_t>(k - 1)] + 4;
  return SampleColumn(scales_, marker(k));
}

// Called before and after a marker moves (see SetMarker), so both the old and the new column are
// repainted; hidden markers add nothing.
void TraceModel::InvalidateColumn(int k) {
  if (markerShown(k)) repaint_.columns.push_back(SampleColumn(scales_, marker(k)));
}

void TraceModel::SetMarker(int k, int index) {
  InvalidateColumn(k);
  MarkerRef(k) = index;
  InvalidateColumn(k);
}

// The delta radio is enabled only while both markers are shown.
void TraceModel::UpdateMarkerRadios() {
  toolbar_.radioEnabled = {marker1_shown_, marker2_shown_, marker1_shown_ && marker2_shown_};
  if (delta_mode_) {
    toolbar_.radioChecked = {false, false, true};
  } else {
    toolbar_.radioChecked = {active_marker_ == 1, active_marker_ == 2, false};
  }
  toolbar_.markerMenuChecked = {marker1_shown_, marker2_shown_};
}

// Returns kRadioMarker1 plus the index of the first checked radio, or 0 when none is checked.
int TraceModel::CheckedRadio() const {
  for (int i = 0; i < 3; ++i) {
    if (toolbar_.radioChecked[static_cast<size_t>(i)]) return kRadioMarker1 + i;
  }
  return 0;
}

// Rows outside the plot are ignored, while columns left or right of it snap to the first or last
// sample; the clicked marker becomes shown and active.
void TraceModel::Click(int k, int x, int y) {
  if (y < plot_.top || y > plot_.bottom() - 1) return;
  // Before the first fetch there is no sample to put a marker on.
  if (!HasTrace()) return;
  const int n = axes_.sampleCount;
  int index = 0;
  if (x < plot_.left) {
    index = 0;
  } else if (x >= plot_.right()) {
    index = n - 1;
  } else {
    index = SampleAtColumn(scales_, x - plot_.left, n);
  }
  InvalidateColumn(k);
  MarkerRef(k) = index;
  (k == 1 ? marker1_shown_ : marker2_shown_) = true;
  active_marker_ = k;
  InvalidateColumn(k);
  repaint_.bar = true;
  UpdateReadouts(RowBit(k));
  UpdateMarkerRadios();
}

// Left and Right move the active marker one sample. In delta mode both markers move, stopping when
// the leading one hits an end so their spacing holds: markers 3 and 9 with n 20 move to 4 and 10.
// Up and Down walk the radios, Delta, marker 2, marker 1, skipping hidden markers.
void TraceModel::Key(TraceKey key) {
  const int n = axes_.sampleCount;
  if (key == TraceKey::kLeft || key == TraceKey::kRight) {
    if (!HasTrace() || (active_marker_ != 1 && active_marker_ != 2)) return;
    if (!markerShown(active_marker_)) return;
    const int step = key == TraceKey::kLeft ? -1 : 1;
    std::vector<int> moved;
    if (delta_mode_) {
      const int edge = step < 0 ? std::min(marker1_, marker2_) : std::max(marker1_, marker2_);
      if (step < 0 ? edge > 0 : edge < n - 1) moved = {1, 2};
    } else {
      const int m = marker(active_marker_);
      if (step < 0 ? m > 0 : m < n - 1) moved = {active_marker_};
    }
    if (moved.empty()) return;
    for (int k : moved) {
      SetMarker(k, marker(k) + step);
      UpdateReadouts(RowBit(k));
    }
    repaint_.bar = true;
    return;
  }
  const int radio = CheckedRadio();
  bool changed = false;
  if (key == TraceKey::kUp) {
    if (radio == kRadioDelta) {
      delta_mode_ = false;
      active_marker_ = 2;
      changed = true;
    } else if (radio == kRadioMarker2 && marker1_shown_) {
      active_marker_ = 1;
      changed = true;
    }
  } else {
    if (radio == kRadioMarker1 && marker2_shown_) {
      active_marker_ = 2;
      changed = true;
    } else if (radio == kRadioMarker2 && marker1_shown_) {
      // Entering delta mode leaves the active marker unchanged, so no column or readout needs
      // repainting.
      delta_mode_ = true;
      UpdateMarkerRadios();
      return;
    }
  }
  if (!changed) return;
  InvalidateColumn(active_marker_);
  repaint_.bar = true;
  UpdateMarkerRadios();
}

// Order matters because InvalidateColumn skips hidden markers: showing sets the flag first, hiding
// invalidates first.
void TraceModel::ShowMarker(int k, bool show) {
  bool& shown = k == 1 ? marker1_shown_ : marker2_shown_;
  repaint_.bar = true;
  if (show) {
    shown = true;
    InvalidateColumn(k);
  } else {
    InvalidateColumn(k);
    shown = false;
  }
}

// The menu check is the state before the toggle. Hiding hands the active role to the other marker
// if shown, else to 0, which makes the arrow keys do nothing.
void TraceModel::MarkerCommand(int k) {
  const bool checked = toolbar_.markerMenuChecked[static_cast<size_t>(k - 1)];
  const int other = 3 - k;
  if (!checked) {
    active_marker_ = k;
  } else {
    active_marker_ = markerShown(other) ? other : 0;
  }
  ShowMarker(k, !checked);
  UpdateReadouts(RowBit(k));
  UpdateMarkerRadios();
}

void TraceModel::Radio(int id) {
  if (id == kRadioDelta) {
    delta_mode_ = true;
    UpdateMarkerRadios();
    return;
  }
  delta_mode_ = false;
  active_marker_ = id == kRadioMarker1 ? 1 : 2;
  InvalidateColumn(active_marker_);
  repaint_.bar = true;
  UpdateReadouts(RowBit(active_marker_));
  UpdateMarkerRadios();
}

// A handle's left edge is 4 px left of its marker column, and the hit zone is p = x - 4 within
// left..left + 8: marker column 100 accepts x from 100 to 108. The active marker is tested first
// when handles overlap.
void TraceModel::BarPress(int x) {
  if (!HasTrace()) return;
  const int h[2] = {MarkerColumn(1) - 4, MarkerColumn(2) - 4};
  const int p = x - 4;
  auto hit = [&](int k) {
    const int left = h[k - 1];
    return markerShown(k) && left <= p && p <= left + 8;
  };
  const int first = active_marker_ == 2 ? 2 : 1;
  int k = 0;
  if (hit(first)) {
    k = first;
  } else if (hit(3 - first)) {
    k = 3 - first;
    active_marker_ = k;
    repaint_.bar = true;
  }
  if (k != 0) {
    dragging_ = true;
    handle_left_ = {h[0], h[1]};
    dragged_ = k;
    grab_offset_ = p - h[k - 1];
  }
  UpdateMarkerRadios();
}

// The handle's left edge is limited to -4 .. width - 5, keeping its centre on a plot column. In
// delta mode the range shrinks by the handles' distance: width 500 with handles at 100 and 160,
// dragging the left one, gives a high of 435. max(low, high) keeps the clamp valid when the
// distance exceeds the bar.
void TraceModel::BarMove(int x) {
  if (!dragging_) return;
  const size_t d = static_cast<size_t>(dragged_ - 1);
  const size_t o = 1 - d;
  // The handle stays on the bar (its centre on a plot column); in delta
  // mode the other handle must stay on it too.
  int low = -4, high = plot_.width - 1 - 4;
  if (delta_mode_ && markerShown(3 - dragged_)) {
    const int distance = std::abs(handle_left_[o] - handle_left_[d]);
    if (handle_left_[d] <= handle_left_[o]) {
      high -= distance;
    } else {
      low += distance;
    }
  }
  const int left = std::clamp(x - 4 - grab_offset_, low, std::max(low, high));
  if (left == handle_left_[d]) return;
  handle_left_[d] = left;
  const int n = axes_.sampleCount;
  // marker(dragged_) is still the old index here, so change is the sample shift, and the partner
  // handle jumps by the same number of samples.
  const int change = SampleAtColumn(scales_, left + 4, n) - marker(dragged_);
  if (delta_mode_ && change != 0) {
    handle_left_[o] = SampleColumn(scales_, marker(3 - dragged_) + change) - 4;
  }
  // Each shown marker whose handle no longer sits on its column snaps to the nearest sample.
  for (int k : {1, 2}) {
    const int column = handle_left_[static_cast<size_t>(k - 1)] + 4;
    if (!markerShown(k) || column == MarkerColumn(k)) continue;
    SetMarker(k, SampleAtColumn(scales_, column, n));
    UpdateReadouts(RowBit(k));
  }
  repaint_.bar = true;
}

// After release HandleLeft again returns the marker's sample column.
void TraceModel::BarRelease() {
  if (!dragging_) return;
  dragging_ = false;
  repaint_.bar = true;
}

// --- toolbar commands ---

void TraceModel::SingleShot(bool checked) {
  // Checking clears the one-shot word and sets hold; RefreshTrace unchecks the box once the hold
  // word returns to 0.
  toolbar_.singleShot = checked;
  if (checked) {
    PutWord(state_.measureOnce, 0);
    PutWord(state_.measureHold, 1);
  } else {
    PutWord(state_.measureHold, 0);
  }
}

// Requests one measurement through the shared word.
void TraceModel::Update() { PutWord(state_.measureOnce, 1); }

// Checking also raises the restart word, so TakeSamples copies the next block instead of folding
// it into old holds.
void TraceModel::Hold(bool checked) {
  toolbar_.holdChecked = checked;
  if (checked) {
    PutWord(state_.peakHoldRestart, 1);
    PutWord(state_.peakHold, 1);
  } else {
    PutWord(state_.peakHold, 0);
  }
}

// The changed word is raised in both directions so the reader of the shared state notices the
// switch.
void TraceModel::Average(bool checked) {
  toolbar_.averageChecked = checked;
  PutWord(state_.traceAverage, checked ? 1 : 0);
  PutWord(state_.traceAverageChanged, 1);
}

// --- drawing ---

bool TraceModel::holdTicksShown() const { return GetWord(state_.peakHold) != 0; }

// Recomputed on each call from the current axes, scales and mask levels.
std::vector<PlotStroke> TraceModel::Background() const {
  return BackgroundStrokes(axes_, scales_, plot_.width, plot_.height, mask_);
}

std::vector<PlotLabel> TraceModel::Labels(int halfTextHeight) const {
  return AxisLabels(axes_, scales_, plot_, halfTextHeight);
}

// Empty while blank or before the first fetch. Kind 6 draws a bar per sample from the bottom row H
// to 2 px below its level, plus a 14-px minimum-hold tick under hold; the others draw one
// polyline.
std::vector<PlotStroke> TraceModel::TraceStrokes() const {
  std::vector<PlotStroke> out;
  const int n = axes_.sampleCount;
  if (blank_ || n <= 0) return out;
  if (axes_.kind == 6) {
    for (int i = 0; i < n; ++i) {
      const int column = SampleColumn(scales_, i);
      const int row = SampleRow(scales_, samples_[static_cast<size_t>(i)]);
      out.push_back({TracePen::kBar, {{column, scales_.H}, {column, row + 2}}});
      if (holdTicksShown()) {
        const int tick = HoldTickRow(scales_, hold_samples_[static_cast<size_t>(i)]);
        out.push_back({TracePen::kTrace, {{column - 6, tick}, {column + 7, tick}}});
      }
    }
    return out;
  }
  PlotStroke line{TracePen::kTrace, {}};
  for (int i = 0; i < n; ++i) {
    line.points.push_back(
        {SampleColumn(scales_, i), SampleRow(scales_, samples_[static_cast<size_t>(i)])});
  }
  out.push_back(std::move(line));
  return out;
}

// The active marker is drawn last so it lies on top; with no active marker, marker 2 is last.
// Lines run from row 0 to plot height, one past H.
std::vector<PlotStroke> TraceModel::MarkerStrokes() const {
  std::vector<PlotStroke> out;
  if (axes_.sampleCount <= 0) return out;
  const int order[2] = {active_marker_ == 1 ? 2 : 1, active_marker_ == 1 ? 1 : 2};
  for (int k : order) {
    if (!markerShown(k)) continue;
    const int column = SampleColumn(scales_, marker(k));
    out.push_back(
        {k == 1 ? TracePen::kMarker1 : TracePen::kMarker2, {{column, 0}, {column, plot_.height}}});
  }
  return out;
}

// Hands over the accumulated flags and resets them, so each request is reported once.
TraceRepaint TraceModel::TakeRepaint() { return std::exchange(repaint_, {}); }

}  // namespace kestrova
