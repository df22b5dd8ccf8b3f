/*
 * Drives TraceModel through its public calls against FakeTraceLibrary, which serves blocks built
 * from BlockSpec and counts profile and point calls. The usual path is SetTraceMode, then Serve on
 * the fake, then RefreshTrace(1), which fetches and decodes the block. Marker commands, clicks,
 * keys and bar drags then move markers and rewrite the toolbar readouts, and TakeRepaint hands
 * over and clears the pending repaint flags. As the tests show, RefreshTrace(2) clears the trace
 * and RefreshTrace(3) blanks it. The model shares ManualModeState words with the measurement loop,
 * accessed through GetWord and PutWord, and takes transmit power for the mask from
 * ManualDisplayRecord.
 */
#include "manual/trace/trace_model.h"

#include <gtest/gtest.h>

#include <climits>

#include "cdlib.h"
#include "core/testkit/sim_test_set.h"
#include "core/connection/testset_session.h"
#include "ktest/comma_locale.h"
#include "manual/display/manual_display_state.h"
#include "manual/manual_mode_state.h"
#include "trace_test_blocks.h"

namespace kestrova {
namespace {

using testing::BlockSpec;
using testing::FakeTraceLibrary;
using Row = std::array<std::string, 3>;

// Client 621 x 331 with a 70 x 10 "-10.00 dBm": plot (100, 90), 501 x 201.
constexpr int kPlotLeft = 100, kPlotTop = 90, kPlotWidth = 501, kPlotHeight = 201;

// Each test starts from a model resized to the client and label sizes that produce the layout
// constants above.
class TraceModelTest : public ::testing::Test {
 protected:
  TraceModelTest() { model_.Resize(621, 331, 70, 10); }

  // The kind must be set before the fetch, because the kind decides which block the model requests
  // and how it is drawn.
  void Show(int kind, const BlockSpec& desc) {
    model_.SetTraceMode(kind, "trace");
    lib_.Serve(desc);
    model_.RefreshTrace(1);
  }
  // Each command shows its marker and makes it active, so marker 2 ends up active. The tests below
  // expect the two markers on the first and last samples.
  void ShowBothMarkers() {
    model_.MarkerCommand(1);
    model_.MarkerCommand(2);
  }
  // Rows 0, 1 and 2 are marker 1, marker 2 and their difference. Each row holds the x text, the
  // second x text and the level.
  const Row& Readout(int row) const { return model_.toolbar().readouts[static_cast<size_t>(row)]; }

  ManualModeState state_;
  ManualDisplayRecord display_;
  FakeTraceLibrary lib_;
  // Members are built in declaration order, so the model must come after the state, record and
  // library it is given.
  TraceModel model_{state_, display_, lib_};
};

TEST_F(TraceModelTest, LayoutFollowsTheClientSizeAndTheLabelText) {
  EXPECT_EQ(model_.plot().left, kPlotLeft);
  EXPECT_EQ(model_.plot().top, kPlotTop);
  EXPECT_EQ(model_.plot().width, kPlotWidth);
  EXPECT_EQ(model_.plot().height, kPlotHeight);
  // The bar extends 4 pixels past each side of the plot, which matches the 8-pixel marker handles.
  EXPECT_EQ(model_.barLeft(), kPlotLeft - 4);
  EXPECT_EQ(model_.barWidth(), kPlotWidth + 8);
}

struct ReadoutCase {
  const char* name;
  int kind;
  BlockSpec desc;
  Row marker1, marker2, difference;
};

// Code 128 is bottom + (top - bottom) x 127 / 253.
const ReadoutCase kReadoutCases[] = {
    {"profile on a traffic channel",
     1,
     {.samples = {128}},
     {"-50.0 \u00b5s", "-13.5 bit", "-19.88 dB"},
     {"592.8 \u00b5s", "160.5 bit", "-19.88 dB"},
     {"642.8 \u00b5s", "174.1 bit", "0.00 dB"}},
    {"useful part of an access burst",
     2,
     {.onTraffic = 0, .bottom = -2, .top = 2, .samples = {128}},
     {"0.0 \u00b5s", "0.0 bit", "0.01 dB"},
     {"321.2 \u00b5s", "87.0 bit", "0.01 dB"},
     {"321.2 \u00b5s", "87.0 bit", "0.00 dB"}},
    {"ramps on the split scale",
     3,
     {.samples = {128, 254}},
     {"-30.0 \u00b5s", "-8.1 bit", "-19.88 dB"},
     {"572.7 \u00b5s", "155.1 bit", "10.00 dB"},
     {"602.7 \u00b5s", "163.2 bit", "29.88 dB"}},
    {"phase profile in degrees",
     4,
     {.bottom = -40, .top = 40, .samples = {128}},
     {"0.0 \u00b5s", "0.0 bit", "0.16\u00b0"},
     {"542.8 \u00b5s", "147.0 bit", "0.16\u00b0"},
     {"542.8 \u00b5s", "147.0 bit", "0.00\u00b0"}},
    {"spectrum around 890.2 MHz",
     5,
     {.bottom = -60, .top = 10, .carrierHz = 890.2e6, .samples = {1}},
     {"889.700000MHz", "", "-60.00 dB"},
     {"890.700000MHz", "", "-60.00 dB"},
     {"1000.000kHz", "", "0.00 dB"}},
    {"IQ bars, five samples",
     6,
     {.bottom = -60, .top = 10, .count = 5, .carrierHz = 890.2e6, .samples = {254}},
     {"890.064580MHz", "", "10.00 dB"},
     {"890.335420MHz", "", "10.00 dB"},
     {"270.840kHz", "", "0.00 dB"}},
    {"codes out of range",
     1,
     {.samples = {0, 128}},
     {"-50.0 \u00b5s", "-13.5 bit", "OOR LO"},
     {"592.8 \u00b5s", "160.5 bit", "-19.88 dB"},
     {"642.8 \u00b5s", "174.1 bit", "OOR"}},
    {"spectrum above 1 GHz",
     5,
     {.bottom = -60, .top = 10, .carrierHz = 1747.8e6, .samples = {255}},
     {"1.747300000GHz", "", "OOR HI"},
     {"1.748300000GHz", "", "OOR HI"},
     {"1000.000kHz", "", "OOR"}},
};

// A fresh model per case keeps markers, holds and kinds from leaking between cases; only the fake
// library is shared.
TEST_F(TraceModelTest, ReadoutsPerKind) {
  for (const ReadoutCase& c : kReadoutCases) {
    SCOPED_TRACE(c.name);
    TraceModel model(state_, display_, lib_);
    model.Resize(621, 331, 70, 10);
    model.SetTraceMode(c.kind, "trace");
    lib_.Serve(c.desc);
    model.RefreshTrace(1);
    model.MarkerCommand(1);
    model.MarkerCommand(2);
    const auto& texts = model.toolbar().readouts;
    EXPECT_EQ(texts[0], c.marker1);
    EXPECT_EQ(texts[1], c.marker2);
    EXPECT_EQ(texts[2], c.difference);
  }
}

// The readouts are expected to use points even with a comma locale active.
TEST_F(TraceModelTest, ReadoutsIgnoreTheProcessLocale) {
  ktest::CommaLocale comma;
  if (!comma.active()) GTEST_SKIP() << "no comma locale on this machine";
  Show(1, {.samples = {128}});
  ShowBothMarkers();
  EXPECT_EQ(Readout(0), (Row{"-50.0 \u00b5s", "-13.5 bit", "-19.88 dB"}));
  EXPECT_EQ(Readout(2), (Row{"642.8 \u00b5s", "174.1 bit", "0.00 dB"}));
}

// A zero point result makes the model take the test set's levels, in hundredths of a dB, instead
// of the codes. For example, -1234 reads -12.34 dB, and INT_MAX reads OOR HI.
TEST_F(TraceModelTest, TestSetLevelsWinOverTheShownCodes) {
  Show(1, {.samples = {128}});
  lib_.pointResult = 0;
  lib_.pointLevels = {-1234, INT_MAX};
  ShowBothMarkers();
  // Kind 1 asks the test set for trace type 0, at the samples under the two markers.
  EXPECT_EQ(lib_.lastTraceType, 0);
  EXPECT_EQ(lib_.pointSamples, (std::array<int, 2>{0, 250}));
  EXPECT_EQ(Readout(0)[2], "-12.34 dB");
  EXPECT_EQ(Readout(1)[2], "OOR HI");
  EXPECT_EQ(Readout(2)[2], "OOR");
  lib_.pointLevels = {INT_MIN, 550};
  model_.Key(TraceKey::kLeft);  // marker 2 is active
  EXPECT_EQ(Readout(0)[2], "-12.34 dB") << "row 1 is not updated by a move of marker 2";
  EXPECT_EQ(Readout(1)[2], "5.50 dB");
}

// In peak hold, codes 0 and 255 read as levels one step (70 / 253 = 0.28 dB) beyond the range
// instead of as OOR.
TEST_F(TraceModelTest, HeldSpectrumCodesReadAsNumbers) {
  model_.SetTraceMode(5, "spectrum");
  model_.Hold(true);
  lib_.Serve({.bottom = -60, .top = 10, .carrierHz = 890.2e6, .samples = {0, 128, 255}});
  model_.RefreshTrace(1);
  ShowBothMarkers();
  EXPECT_EQ(Readout(0)[2], "-60.28 dB");
  EXPECT_EQ(Readout(1)[2], "10.28 dB");
  EXPECT_EQ(Readout(2)[2], "70.55 dB");
  EXPECT_EQ(lib_.pointCalls, 0) << "held levels do not come from the test set";
}

// With 9 samples, marker 2 lands on sample 4, the centre, so it reads the carrier itself, and the
// difference is 4 / 8 of the span.
TEST_F(TraceModelTest, Issue26_IqDifferenceFollowsTheSampleCount) {
  Show(6, {.bottom = -60, .top = 10, .count = 9, .carrierHz = 890.2e6, .samples = {128}});
  ShowBothMarkers();  // markers 0 and 4 of 9 samples: half the 270.84 kHz span
  EXPECT_EQ(Readout(0)[0], "890.064580MHz");
  EXPECT_EQ(Readout(1)[0], "890.200000MHz");
  EXPECT_EQ(Readout(2)[0], "135.420kHz");
}

// Setting the kind only shows the window; the background and labels follow from the first block
// that arrives.
TEST_F(TraceModelTest, FirstFetchAfterAKindChangeRedrawsBackgroundAndLabels) {
  model_.SetTraceMode(1, "Full Power Profile");
  EXPECT_TRUE(model_.shown());
  EXPECT_EQ(model_.title(), "Full Power Profile");
  model_.TakeRepaint();
  lib_.Serve({.samples = {128}});
  model_.RefreshTrace(1);
  TraceRepaint r = model_.TakeRepaint();
  EXPECT_TRUE(r.background);
  EXPECT_TRUE(r.lower);
  EXPECT_TRUE(r.traceNow);
  EXPECT_TRUE(r.bar) << "the pending marker bar repaint of the set-up";

  // An identical block changes no axis, so only the trace is redrawn.
  model_.RefreshTrace(1);
  r = model_.TakeRepaint();
  EXPECT_FALSE(r.background);
  EXPECT_FALSE(r.lower);
  EXPECT_FALSE(r.plot);
  EXPECT_FALSE(r.bar);
  EXPECT_TRUE(r.traceNow);

  // New block levels change the axis: labels again.
  lib_.Serve({.bottom = -40, .samples = {128}});
  model_.RefreshTrace(1);
  r = model_.TakeRepaint();
  EXPECT_TRUE(r.lower);
  EXPECT_EQ(model_.axes().yMin, -40);
}

// The mask levels are recomputed on each fetch from the display record, the PCL word and the
// channel.
TEST_F(TraceModelTest, AMaskRowChangeRepaintsThePlotOnly) {
  Show(1, {.samples = {128}});
  model_.RefreshTrace(1);
  model_.TakeRepaint();
  EXPECT_EQ(model_.mask().middle, -30);
  // The middle level moves from -30 to -22. The background and plot are repainted, but the axis
  // labels stay.
  display_.SetTxPower(5.0, 0, 2, 0.0, 0.0);  // low band: -17 - 5 = -22 dB
  model_.RefreshTrace(1);
  const TraceRepaint r = model_.TakeRepaint();
  EXPECT_EQ(model_.mask().middle, -22);
  EXPECT_TRUE(r.background);
  EXPECT_TRUE(r.plot);
  EXPECT_FALSE(r.lower);

  // PCL 16 in the low band gives an inner level of -4, again without new labels.
  PutWord(state_.msPowerLevel, 16);
  model_.RefreshTrace(1);
  EXPECT_EQ(model_.mask().inner, -4);
  EXPECT_FALSE(model_.TakeRepaint().lower);
  lib_.tchArfcn = 600;  // the high band: another floor, and labels stay
  model_.RefreshTrace(1);
  EXPECT_EQ(model_.mask().floor, -48);
  EXPECT_TRUE(model_.TakeRepaint().lower) << "an ARFCN change is more than the mask rows";
}

// Blanking hides the trace and empties every readout but keeps the data, so a later fetch can show
// it again.
TEST_F(TraceModelTest, BlankAndClearRequests) {
  Show(1, {.samples = {100}});
  ShowBothMarkers();
  model_.RefreshTrace(3);
  EXPECT_TRUE(model_.blank());
  EXPECT_EQ(model_.samples()[0], 100) << "a blank keeps the samples";
  EXPECT_TRUE(model_.TraceStrokes().empty());
  EXPECT_FALSE(model_.MarkerStrokes().empty()) << "marker lines stay on a blank plot";
  for (int row = 0; row < 3; ++row) EXPECT_EQ(Readout(row), Row{});
  model_.RefreshTrace(2);
  EXPECT_EQ(model_.samples()[0], 100) << "a second clear while blank zeroes nothing";

  // Clearing after a normal fetch zeroes the samples and asks for a plot repaint.
  model_.RefreshTrace(1);
  EXPECT_FALSE(model_.blank());
  model_.RefreshTrace(2);
  EXPECT_EQ(model_.samples()[0], 0);
  EXPECT_TRUE(model_.TakeRepaint().plot);
}

// A non-zero profile result discards the served block, so axes, samples, readouts and repaint
// flags stay as they were.
TEST_F(TraceModelTest, AFailedFetchKeepsTheLastTrace) {
  Show(1, {.samples = {100}});
  ShowBothMarkers();
  const TraceAxes axes = model_.axes();
  const Row row1 = Readout(0);
  model_.TakeRepaint();
  lib_.profileResult = 30;
  lib_.Serve({.bottom = -40, .count = 100, .samples = {200}});
  model_.RefreshTrace(1);
  EXPECT_EQ(model_.axes().sampleCount, axes.sampleCount);
  EXPECT_EQ(model_.axes().yMin, axes.yMin);
  EXPECT_EQ(model_.samples()[0], 100);
  EXPECT_EQ(Readout(0), row1);
  EXPECT_FALSE(model_.TakeRepaint().Any());
}

// The close box only sets a pending flag; the next refresh reports it through traceWindowClosed
// instead of fetching.
TEST_F(TraceModelTest, ARefreshAfterTheCloseBoxOnlyReportsIt) {
  Show(1, {.samples = {100}});
  const int calls = lib_.profileCalls;
  model_.RequestClose();
  EXPECT_EQ(GetWord(state_.traceWindowClosed), 0) << "the close box only flags";
  lib_.Serve({.samples = {200}});
  model_.RefreshTrace(1);
  EXPECT_EQ(GetWord(state_.traceWindowClosed), 1);
  EXPECT_EQ(lib_.profileCalls, calls);
  EXPECT_EQ(model_.samples()[0], 100);
  // The refresh after that one fetches normally.
  model_.RefreshTrace(1);
  EXPECT_EQ(model_.samples()[0], 200);
}

TEST_F(TraceModelTest, Issue26_DamagedBlocksThroughTheFetch) {
  struct Case {
    const char* name;
    int kind;
    BlockSpec desc;
    int count;       // after the fetch
    int yMin, yMax;  // axis after the fetch
    size_t points;   // of the trace polyline
  };
  // Counts are clamped as in the decoder. Level faults keep the previous axis and the 251-point
  // trace. A 5 dB spectrum is accepted as is.
  const Case cases[] = {
      {"count 300", 1, {.count = 300, .samples = {128}}, 251, -50, 10, 251},
      {"count -1 is empty", 1, {.count = -1}, 0, -50, 10, 0},
      {"count 1 is one point", 1, {.count = 1, .samples = {128}}, 1, -50, 10, 1},
      {"top equal to bottom keeps the last trace", 1, {.bottom = 10, .top = 10}, 251, -50, 10, 251},
      {"top below bottom keeps the last trace", 1, {.bottom = 10, .top = -50}, 251, -50, 10, 251},
      {"garbled levels keep the last trace",
       1,
       {.bottom = -2000000000, .top = 2000000000},
       251,
       -50,
       10,
       251},
      {"5 dB spectrum", 5, {.bottom = -2, .top = 3, .carrierHz = 890.2e6}, 251, -2, 3, 251},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TraceModel model(state_, display_, lib_);
    model.Resize(621, 331, 70, 10);
    model.SetTraceMode(c.kind, "trace");
    lib_.Serve({.samples = {128}});
    model.RefreshTrace(1);
    lib_.Serve(c.desc);
    model.RefreshTrace(1);
    EXPECT_EQ(model.axes().sampleCount, c.count);
    EXPECT_EQ(model.axes().yMin, c.yMin);
    EXPECT_EQ(model.axes().yMax, c.yMax);
    const auto strokes = model.TraceStrokes();
    EXPECT_EQ(strokes.empty() ? 0u : strokes[0].points.size(), c.points);
    if (c.points == 1) {
      EXPECT_EQ(strokes[0].points[0].x, 0) << "the one point is at the left edge";
    }
    // A click past the right edge must keep the marker within 0..count-1 even for an empty trace,
    // and Background and Labels must run for these axes without trouble.
    model.MarkerCommand(1);
    model.MarkerCommand(2);
    model.Click(1, kPlotLeft + kPlotWidth, kPlotTop);
    EXPECT_GE(model.marker(1), 0);
    EXPECT_LE(model.marker(1), std::max(0, c.count - 1));
    (void)model.Background();
    (void)model.Labels(5);
  }
}

// For IQ, the hold keeps the smaller code per sample: 100, then 100, then 80.
TEST_F(TraceModelTest, Issue26_AClearRestartsTheMinimumHold) {
  model_.SetTraceMode(6, "IQ");
  model_.Hold(true);
  const auto fetch = [&](uint8_t code) {
    lib_.Serve({.bottom = -60, .top = 10, .count = 5, .carrierHz = 890.2e6, .samples = {code}});
    model_.RefreshTrace(1);
  };
  fetch(100);
  EXPECT_EQ(model_.holdSamples()[0], 100);
  fetch(120);
  EXPECT_EQ(model_.holdSamples()[0], 100);
  fetch(80);
  EXPECT_EQ(model_.holdSamples()[0], 80);
  EXPECT_EQ(model_.samples()[0], 80);
  // A clear drops the hold, so the next live codes seed it again.
  model_.RefreshTrace(2);  // sent with every relayout
  fetch(120);
  EXPECT_EQ(model_.holdSamples()[0], 120) << "the hold starts again from the live codes";
  fetch(130);
  EXPECT_EQ(model_.holdSamples()[0], 120);
  const auto strokes = model_.TraceStrokes();
  // Five samples give five bars and five hold ticks.
  ASSERT_EQ(strokes.size(), 10u) << "a bar and a hold tick per sample";
  EXPECT_EQ(strokes[1].pen, TracePen::kTrace);
}

// For spectrum, the hold keeps the larger code per sample, and turning it off shows the live codes
// again.
TEST_F(TraceModelTest, PeakHoldKeepsTheLargerCode) {
  model_.SetTraceMode(5, "spectrum");
  model_.Hold(true);
  EXPECT_EQ(GetWord(state_.peakHold), 1);
  for (uint8_t code : {100, 80, 140, 90}) {
    lib_.Serve({.bottom = -60, .top = 10, .carrierHz = 890.2e6, .samples = {code}});
    model_.RefreshTrace(1);
  }
  EXPECT_EQ(model_.samples()[0], 140);
  model_.Hold(false);
  lib_.Serve({.bottom = -60, .top = 10, .carrierHz = 890.2e6, .samples = {90}});
  model_.RefreshTrace(1);
  EXPECT_EQ(model_.samples()[0], 90);
}

// Before any fetch, clicks, keys and bar presses change nothing, and no point levels are asked
// for. The markers keep their start samples, 0 and 250.
TEST_F(TraceModelTest, Issue26_MarkersWaitForTheFirstFetch) {
  model_.SetTraceMode(1, "profile");
  model_.Click(1, kPlotLeft + kPlotWidth + 5, kPlotTop + 10);
  EXPECT_FALSE(model_.markerShown(1));
  EXPECT_EQ(model_.marker(1), 0);
  model_.MarkerCommand(1);
  model_.MarkerCommand(2);
  model_.Key(TraceKey::kRight);
  model_.BarPress(4);
  EXPECT_FALSE(model_.dragging());
  EXPECT_EQ(model_.marker(1), 0);
  EXPECT_EQ(model_.marker(2), 250);
  EXPECT_EQ(Readout(0), Row{});
  EXPECT_EQ(Readout(2), Row{});
  EXPECT_EQ(lib_.pointCalls, 0);
  EXPECT_TRUE(model_.MarkerStrokes().empty());
}

// Choosing the shown kind again keeps the axes, markers and samples. Only the hold box is reset
// unchecked, while averaging stays as it was.
TEST_F(TraceModelTest, SameKindAgainKeepsEverythingButTheHoldBox) {
  Show(5, {.bottom = -60, .top = 10, .carrierHz = 890.2e6, .samples = {128}});
  model_.Click(1, kPlotLeft + 100, kPlotTop);
  model_.Hold(true);
  const TraceAxes axes = model_.axes();
  model_.SetTraceMode(5, "spectrum");
  EXPECT_EQ(model_.axes().sampleCount, axes.sampleCount);
  EXPECT_EQ(model_.axes().carrierHz, axes.carrierHz);
  EXPECT_EQ(model_.marker(1), 50);
  EXPECT_EQ(model_.samples()[0], 128);
  EXPECT_EQ(model_.toolbar().holdBoxText, kStrPeakHold);
  EXPECT_FALSE(model_.toolbar().holdChecked);
  EXPECT_TRUE(model_.toolbar().averageShown);
  EXPECT_TRUE(model_.toolbar().averageChecked);
  EXPECT_TRUE(model_.toolbar().frequencyLayout);

  model_.SetTraceMode(0, "None");
  EXPECT_FALSE(model_.shown());
  model_.SetTraceMode(5, "spectrum");
  EXPECT_EQ(model_.marker(1), 50) << "hiding and showing the same kind keeps its markers";
}

// Marker pairs are kept per group: kinds 1 to 3 share one pair, and kinds 4 and 6 each keep their
// own. The hold box text is 0 for kind 4, where averaging is hidden too.
TEST_F(TraceModelTest, KindsKeepMarkerPairsPerGroup) {
  Show(1, {.samples = {128}});
  model_.Click(1, kPlotLeft + 20, kPlotTop);  // sample 10
  EXPECT_EQ(model_.marker(1), 10);
  Show(4, {.bottom = -40, .top = 40, .samples = {128}});
  EXPECT_EQ(model_.marker(1), 0) << "kind 4 has its own pair";
  EXPECT_EQ(model_.toolbar().holdBoxText, 0);
  EXPECT_FALSE(model_.toolbar().averageShown);
  Show(3, {.samples = {128}});
  EXPECT_EQ(model_.marker(1), 10) << "kinds 1 to 3 share one pair";
  Show(6, {.bottom = -60, .top = 10, .count = 5, .samples = {128}});
  EXPECT_EQ(model_.marker(2), 4);
  EXPECT_EQ(model_.toolbar().holdBoxText, kStrMinHold);
  EXPECT_TRUE(model_.markerShown(1)) << "visibility is kept across kinds";
}

TEST_F(TraceModelTest, MouseInThePlot) {
  Show(1, {.samples = {128}});
  struct Case {
    const char* name;
    int x, y;
    bool placed;
    int sample;
  };
  // Horizontal positions are clamped to the plot and rounded to 2-column samples; for example,
  // column 7 gives 3.5, which rounds to 4. Only clicks within the plot's 201 rows place the
  // marker.
  const Case cases[] = {
      {"left of the plot", kPlotLeft - 30, kPlotTop + 5, true, 0},
      {"on the right edge", kPlotLeft + kPlotWidth, kPlotTop + 5, true, 250},
      {"far right", kPlotLeft + kPlotWidth + 40, kPlotTop + 5, true, 250},
      {"inside, rounded to the nearest sample", kPlotLeft + 7, kPlotTop, true, 4},
      {"last row of the plot", kPlotLeft + 2, kPlotTop + kPlotHeight - 1, true, 1},
      {"below the plot", kPlotLeft + 40, kPlotTop + kPlotHeight, false, 0},
      {"above the plot", kPlotLeft + 40, kPlotTop - 1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TraceModel model(state_, display_, lib_);
    model.Resize(621, 331, 70, 10);
    model.SetTraceMode(1, "trace");
    // No block is served here, so the fetch reuses whatever the shared fake library last served.
    model.RefreshTrace(1);
    model.TakeRepaint();
    model.Click(2, c.x, c.y);
    EXPECT_EQ(model.markerShown(2), c.placed);
    if (!c.placed) continue;
    EXPECT_EQ(model.marker(2), c.sample);
    EXPECT_EQ(model.activeMarker(), 2);
    EXPECT_TRUE(model.toolbar().markerMenuChecked[1]);
    EXPECT_EQ(model.toolbar().radioEnabled, (std::array<bool, 3>{false, true, false}));
    EXPECT_EQ(model.toolbar().radioChecked, (std::array<bool, 3>{false, true, false}));
    const TraceRepaint r = model.TakeRepaint();
    EXPECT_TRUE(r.bar);
    // The last repainted bar column is the column of the placed marker.
    EXPECT_EQ(r.columns.back(), SampleColumn(model.scales(), c.sample));
  }
}

TEST_F(TraceModelTest, ArrowKeysMoveWithinTheTrace) {
  Show(6, {.bottom = -60, .top = 10, .count = 5, .carrierHz = 890.2e6, .samples = {128}});
  // In delta mode, a step moves both markers and is refused when either marker is at an edge.
  ShowBothMarkers();  // 0 and 4, marker 2 active
  model_.Key(TraceKey::kRight);
  EXPECT_EQ(model_.marker(2), 4) << "stops at N - 1";
  model_.Key(TraceKey::kLeft);
  EXPECT_EQ(model_.marker(2), 3);
  model_.Radio(kRadioDelta);
  EXPECT_TRUE(model_.deltaMode());
  model_.Key(TraceKey::kLeft);
  EXPECT_EQ(model_.marker(1), 0) << "delta mode stops when either marker is at the edge";
  EXPECT_EQ(model_.marker(2), 3);
  model_.Key(TraceKey::kRight);
  EXPECT_EQ(model_.marker(1), 1);
  EXPECT_EQ(model_.marker(2), 4);
  // Marker 1 at sample 1 is 67.71 kHz above the first bar at 890.06458 MHz.
  EXPECT_EQ(Readout(0)[0], "890.132290MHz");
  model_.Key(TraceKey::kRight);
  EXPECT_EQ(model_.marker(2), 4);

  // Up: delta -> marker 2 -> marker 1 -> stays; Down: marker 1 -> 2 -> delta.
  const std::pair<TraceKey, std::array<bool, 3>> steps[] = {
      {TraceKey::kUp, {false, true, false}},   {TraceKey::kUp, {true, false, false}},
      {TraceKey::kUp, {true, false, false}},   {TraceKey::kDown, {false, true, false}},
      {TraceKey::kDown, {false, false, true}}, {TraceKey::kDown, {false, false, true}},
  };
  int i = 0;
  for (const auto& [key, radios] : steps) {
    SCOPED_TRACE(::testing::Message() << "step " << i++);
    model_.Key(key);
    EXPECT_EQ(model_.toolbar().radioChecked, radios);
  }
}

// Hiding the active marker passes activity to the other shown marker. With none shown, the active
// marker is 0 and all radios are disabled.
TEST_F(TraceModelTest, MenuCommandsShowAndHideMarkers) {
  Show(1, {.samples = {128}});
  model_.MarkerCommand(1);
  EXPECT_TRUE(model_.markerShown(1));
  EXPECT_EQ(model_.activeMarker(), 1);
  model_.MarkerCommand(2);
  EXPECT_EQ(model_.activeMarker(), 2);
  EXPECT_EQ(model_.toolbar().radioEnabled, (std::array<bool, 3>{true, true, true}));
  const auto lines = model_.MarkerStrokes();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines.back().pen, TracePen::kMarker2) << "the active marker's line is drawn last";
  model_.MarkerCommand(2);
  EXPECT_FALSE(model_.markerShown(2));
  EXPECT_EQ(model_.activeMarker(), 1) << "the other shown marker becomes active";
  EXPECT_EQ(Readout(1), Row{});
  EXPECT_EQ(Readout(2), Row{});
  model_.MarkerCommand(1);
  EXPECT_EQ(model_.activeMarker(), 0);
  EXPECT_EQ(model_.toolbar().radioEnabled, (std::array<bool, 3>{false, false, false}));
}

TEST_F(TraceModelTest, DraggingAHandleStaysOnTheBar) {
  Show(1, {.samples = {128}});
  ShowBothMarkers();  // columns 0 and 500
  model_.Radio(kRadioMarker1);
  // A press inside a handle starts the drag; a press outside starts nothing.
  model_.BarPress(6);  // marker 1's handle spans bar x 0..8
  ASSERT_TRUE(model_.dragging());
  model_.BarMove(20 + 4 + 2);  // handle centre on column 20
  EXPECT_EQ(model_.marker(1), 10);
  EXPECT_EQ(model_.HandleLeft(1), 20);
  // Sample 10 is at x = 10 x 17408 / 250 - 1354 in hundredths of a bit.
  EXPECT_EQ(Readout(0)[1], "-6.6 bit");  // (10 x 69.632 - 1354) / 100
  model_.BarMove(-300);                  // the handle stops at the bar's left end
  EXPECT_EQ(model_.marker(1), 0);
  EXPECT_EQ(model_.HandleLeft(1), 0);
  model_.BarMove(2000);
  EXPECT_EQ(model_.marker(1), 250);
  // The handle stops one column short of the plot width, so its 8-pixel span stays on the bar.
  EXPECT_EQ(model_.HandleLeft(1), kPlotWidth - 1);
  model_.BarRelease();
  EXPECT_FALSE(model_.dragging());

  // Delta mode: both move, and the pair stops when the right one reaches the end.
  model_.Click(1, kPlotLeft + 100, kPlotTop);  // sample 50
  model_.Click(2, kPlotLeft + 200, kPlotTop);  // sample 100, active
  model_.Radio(kRadioDelta);
  // Grabbing a handle makes its marker active, even in delta mode.
  model_.BarPress(100 + 4);  // grab marker 1 (not the active one)
  EXPECT_EQ(model_.activeMarker(), 1);
  // Both markers move by the same 10 samples, so they stay 50 apart.
  model_.BarMove(120 + 4);
  EXPECT_EQ(model_.marker(1), 60);
  EXPECT_EQ(model_.marker(2), 110);
  // The pair stops when marker 2 reaches 250, which leaves marker 1 at 200.
  model_.BarMove(2000);
  EXPECT_EQ(model_.marker(2), 250);
  EXPECT_EQ(model_.marker(1), 200);
  model_.BarRelease();

  model_.BarPress(300);  // no handle there
  EXPECT_FALSE(model_.dragging());
}

// Each toolbar command only writes loop words: single shot sets measureHold, Update sets
// measureOnce, Hold sets peakHold together with peakHoldRestart, and Average sets traceAverage
// together with traceAverageChanged.
TEST_F(TraceModelTest, ToolbarCommandsWriteTheLoopFlags) {
  model_.SetTraceMode(5, "spectrum");
  model_.SingleShot(true);
  EXPECT_EQ(GetWord(state_.measureHold), 1);
  EXPECT_EQ(GetWord(state_.measureOnce), 0);
  model_.Update();
  EXPECT_EQ(GetWord(state_.measureOnce), 1);
  model_.Hold(true);
  EXPECT_EQ(GetWord(state_.peakHold), 1);
  EXPECT_EQ(GetWord(state_.peakHoldRestart), 1);
  model_.Hold(false);
  EXPECT_EQ(GetWord(state_.peakHold), 0);
  model_.Average(false);
  EXPECT_EQ(GetWord(state_.traceAverage), 0);
  EXPECT_EQ(GetWord(state_.traceAverageChanged), 1);

  // The loop ends the hold: the next fetch unchecks "Single shot".
  EXPECT_TRUE(model_.toolbar().singleShot);
  // The loop clears measureHold when its single measurement is done, and the next fetch unchecks
  // the box.
  PutWord(state_.measureHold, 0);
  model_.RefreshTrace(1);
  EXPECT_FALSE(model_.toolbar().singleShot);
  PutWord(state_.measureHold, 1);
  // A kind change reads measureHold back into the toolbar.
  model_.SetTraceMode(1, "profile");
  EXPECT_TRUE(model_.toolbar().singleShot);
}

// Runs each kind through CdlibTraceLibrary against the simulated test set. Simulation mode must be
// set before the set is opened.
TEST(TraceOnTheSimulatedTestSet, EveryKindFetchesItsBlock) {
  testing::SimulatedTestSet sim;
  SetSimulationMode(1);
  ASSERT_EQ(OpenTestSet(1, 0), 1);
  ManualModeState state;
  ManualDisplayRecord display;
  TraceModel model(state, display, CdlibTraceLibrary());
  model.Resize(621, 331, 70, 10);
  struct Case {
    int kind, count, bottom, top;
  };
  // The simulated set starts on the control channel: access bursts.
  const Case cases[] = {{1, 251, -40, 10}, {2, 251, -2, 2},   {3, 251, -40, 10},
                        {4, 251, -40, 40}, {5, 251, -60, 10}, {6, 5, -60, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.kind);
    model.SetTraceMode(c.kind, TraceKindName(c.kind));
    model.RefreshTrace(1);
    EXPECT_EQ(model.axes().sampleCount, c.count);
    EXPECT_EQ(model.axes().sampleBottom, c.bottom);
    EXPECT_EQ(model.axes().sampleTop, c.top);
    EXPECT_EQ(model.axes().onTraffic, 0);
    // Only the spectrum kinds, 5 and 6, carry a carrier frequency.
    if (c.kind >= 5) {
      EXPECT_GT(model.axes().carrierHz, 800e6);
    }
    model.Click(1, kPlotLeft, kPlotTop);
    model.Click(2, kPlotLeft + kPlotWidth, kPlotTop);
    // TracePoint is not simulated: the levels come from the shown codes.
    EXPECT_FALSE(model.toolbar().readouts[0][2].empty());
    EXPECT_FALSE(model.toolbar().readouts[2][0].empty());
    EXPECT_FALSE(model.TraceStrokes().empty());
  }
}

}  // namespace
}  // namespace kestrova
