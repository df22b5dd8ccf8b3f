// The trace window offscreen: its frame, menu and close box, the toolbar's
// controls, and pixels of the painted plot.
#include "manual/trace/trace_wnd.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QLineEdit>
#include <QTest>

#include "core/config/settings.h"
#include "manual/display/manual_display_state.h"
#include "manual/manual_mode_state.h"
#include "trace_test_blocks.h"

namespace kestrova {
namespace {

using testing::BlockSpec;
using testing::FakeTraceLibrary;

// Each test gets a fresh state, display record and fake library, and a 640x420 window, so plot
// geometry is the same in every test.
class TraceWndTest : public ::testing::Test {
 protected:
  TraceWndTest() { wnd_.resize(640, 420); }

  // Serves the block before switching kind so that whatever the window reads during the switch and
  // the following refreshes comes from `desc`.
  void Show(int kind, const BlockSpec& desc) {
    lib_.Serve(desc);
    wnd_.RefreshTrace(2);
    wnd_.SetTraceMode(kind, TraceKindName(kind));
    wnd_.RefreshTrace(1);
  }
  // Renders the client widget offscreen. PlotPixel turns plot-relative column and row into client
  // coordinates using the plot's top-left corner.
  QImage Grab() { return wnd_.client().grab().toImage(); }
  QColor PlotPixel(const QImage& image, int column, int row) {
    const PlotRect& plot = wnd_.model().plot();
    return image.pixelColor(plot.left + column, plot.top + row);
  }

  ManualModeState state_;
  ManualDisplayRecord display_;
  FakeTraceLibrary lib_;
  CTraceWnd wnd_{state_, display_, lib_};
};

// Triggering the marker 1 action twice must toggle both the model's marker and the action's check
// mark. Kind 0 hides the window again.
TEST_F(TraceWndTest, FrameMenuAndShortcuts) {
  EXPECT_EQ(wnd_.windowTitle(), "Trace Window");
  EXPECT_FALSE(wnd_.isVisible()) << "created hidden";
  EXPECT_TRUE(wnd_.isWindow());
  EXPECT_EQ(wnd_.minimumSize(), QSize(460, 300));
  EXPECT_EQ(wnd_.MenuAction(kCmdCopyTraceBitmap)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
  EXPECT_EQ(wnd_.MenuAction(kCmdMarker1)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_1));
  EXPECT_EQ(wnd_.MenuAction(kCmdMarker2)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_2));

  Show(1, {.samples = {128}});
  EXPECT_TRUE(wnd_.isVisible());
  EXPECT_EQ(wnd_.windowTitle(), "Full Power Profile");
  wnd_.MenuAction(kCmdMarker1)->trigger();
  EXPECT_TRUE(wnd_.model().markerShown(1));
  EXPECT_TRUE(wnd_.MenuAction(kCmdMarker1)->isChecked());
  wnd_.MenuAction(kCmdMarker1)->trigger();
  EXPECT_FALSE(wnd_.model().markerShown(1));
  EXPECT_FALSE(wnd_.MenuAction(kCmdMarker1)->isChecked());

  wnd_.SetTraceMode(0, "None");
  EXPECT_FALSE(wnd_.isVisible());
}

TEST_F(TraceWndTest, TheCloseBoxOnlyFlags) {
  Show(1, {.samples = {128}});
  // close() is refused: the window stays up and traceWindowClosed stays 0 until the next
  // RefreshTrace(0) sets it. Only CloseTrace hides the window.
  EXPECT_FALSE(wnd_.close());
  EXPECT_TRUE(wnd_.isVisible());
  EXPECT_EQ(GetWord(state_.traceWindowClosed), 0);
  wnd_.RefreshTrace(0);
  EXPECT_EQ(GetWord(state_.traceWindowClosed), 1);
  wnd_.CloseTrace();
  EXPECT_FALSE(wnd_.isVisible());
}

TEST_F(TraceWndTest, RectangleIsSavedAndRestored) {
  // cfg::TraceWindowPos is global, so it is saved and put back after the inner window is gone. The
  // window takes the stored size on show and writes its new size back on hide.
  const SavedWindowPos saved = cfg::TraceWindowPos;
  cfg::TraceWindowPos = {1, 40, 50, 500, 320};
  {
    CTraceWnd wnd(state_, display_, lib_);
    wnd.show();
    EXPECT_EQ(wnd.size(), QSize(500, 320));
    wnd.resize(520, 340);
    wnd.hide();
    EXPECT_EQ(cfg::TraceWindowPos.valid, 1);
    EXPECT_EQ(cfg::TraceWindowPos.width, 520);
    EXPECT_EQ(cfg::TraceWindowPos.height, 340);
  }
  cfg::TraceWindowPos = saved;
}

// A remembered place that is on the screen but runs past its bottom edge
// (460x300 at 940,695 on a 1400x1000 screen) is moved up so the whole
// window, frame included, shows.
TEST_F(TraceWndTest, ARememberedPlacePastTheBottomComesBackOntoTheScreen) {
  const SavedWindowPos saved = cfg::TraceWindowPos;
  // The remembered place is set relative to the primary screen's available area, so the test holds
  // on any screen size.
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  cfg::TraceWindowPos = {1, area.right() - 470, area.bottom() - 305, 460, 300};
  {
    CTraceWnd wnd(state_, display_, lib_);
    lib_.Serve({.samples = {128}});
    wnd.SetTraceMode(1, TraceKindName(1));
    EXPECT_TRUE(wnd.isVisible());
    EXPECT_TRUE(area.contains(wnd.frameGeometry()));
    EXPECT_LE(wnd.frameGeometry().bottom() + 24, area.bottom());
    EXPECT_EQ(wnd.size(), QSize(460, 300));
    wnd.CloseTrace();
  }
  cfg::TraceWindowPos = saved;
}

TEST_F(TraceWndTest, MarkerLinesLieOverTheTraceAndLimitsAreGreen) {
  Show(2, {.bottom = -2, .top = 2, .samples = {128}});  // a flat trace
  const PlotRect plot = wnd_.model().plot();
  const TraceScales& scales = wnd_.model().scales();
  // Row of the flat trace: every sample carries code 128.
  const int row = SampleRow(scales, 128);
  // A left click 100 pixels into the plot puts marker 1 on the nearest sample. Its column is read
  // back from the model rather than assumed to be 100.
  QTest::mouseClick(&wnd_.client(), Qt::LeftButton, {}, QPoint(plot.left + 100, plot.top + 5));
  const int marker1 = SampleColumn(scales, wnd_.model().marker(1));
  wnd_.RefreshTrace(1);  // a new trace over the marker

  QImage image = Grab();
  EXPECT_EQ(PlotPixel(image, marker1, row), QColor(191, 0, 0))
      << "the trace never overwrites a marker column";
  EXPECT_EQ(PlotPixel(image, marker1 + 20, row), QColor(Qt::black));
  // The kind 2 limit line lies at 2/8 of the plot height, as the background builds it. Column 40
  // is clear of the marker.
  const int limit = RoundPixel(2 * scales.H * 0.125);
  EXPECT_EQ(PlotPixel(image, 40, limit), QColor(0, 192, 0));
  EXPECT_EQ(PlotPixel(image, plot.width - 3, RoundPixel(6 * scales.H * 0.125)), QColor(0, 192, 0));

  // Both markers on one sample: the active one is drawn last.
  QTest::mouseClick(&wnd_.client(), Qt::RightButton, {}, QPoint(plot.left + 100, plot.top + 5));
  // After the right click marker 2 shares marker 1's sample and is active, so its blue covers the
  // red. Checking the marker 1 radio brings red back on top.
  image = Grab();
  EXPECT_EQ(PlotPixel(image, marker1, row), QColor(0, 0, 255));
  wnd_.toolbar().Button(kRadioMarker1)->click();
  image = Grab();
  EXPECT_EQ(PlotPixel(image, marker1, row), QColor(191, 0, 0));

  // Blank: background and marker lines only.
  wnd_.RefreshTrace(3);
  image = Grab();
  // RefreshTrace(3) removes the trace, so the trace row is no longer black, while the marker
  // column keeps its colour.
  EXPECT_NE(PlotPixel(image, marker1 + 20, row), QColor(Qt::black));
  EXPECT_EQ(PlotPixel(image, marker1, row), QColor(191, 0, 0));
}

TEST_F(TraceWndTest, PowerMaskIsDrawnWhereTheArithmeticSays) {
  Show(1, {.samples = {128}});
  const TraceModel& model = wnd_.model();
  int column = 0;
  // x = 0 is where the mask ceiling steps from 4 to 1. The middle of that vertical segment must be
  // limit green.
  ASSERT_TRUE(MaskColumn(model.axes(), model.scales(), 0, &column));
  // The ceiling's vertical step at the useful part's start, from 4 dB to 1 dB.
  const int top = LevelToRow(model.axes(), model.plot().height, 4);
  const int bottom = LevelToRow(model.axes(), model.plot().height, 1);
  const QImage image = Grab();
  EXPECT_EQ(PlotPixel(image, column, (top + bottom) / 2), QColor(0, 192, 0));
}

TEST_F(TraceWndTest, KeysMouseAndReadouts) {
  Show(1, {.samples = {128}});
  const PlotRect plot = wnd_.model().plot();
  // A click left of the plot clamps marker 1 to sample 0. The right arrow then moves it one
  // sample, which changes the readout from -13.5 to -12.8 bit. With only one marker placed, the
  // delta radio stays disabled.
  QTest::mouseClick(&wnd_.client(), Qt::LeftButton, {}, QPoint(plot.left - 5, plot.top + 5));
  EXPECT_EQ(wnd_.model().marker(1), 0);
  EXPECT_EQ(wnd_.toolbar().Readout(0, 1)->text(), "-13.5 bit");
  QTest::keyClick(&wnd_.client(), Qt::Key_Right);
  EXPECT_EQ(wnd_.model().marker(1), 1);
  EXPECT_EQ(wnd_.toolbar().Readout(0, 1)->text(), "-12.8 bit");
  EXPECT_TRUE(wnd_.toolbar().Button(kRadioMarker1)->isEnabled());
  EXPECT_TRUE(wnd_.toolbar().Button(kRadioMarker1)->isChecked());
  EXPECT_FALSE(wnd_.toolbar().Button(kRadioDelta)->isEnabled());

  // A readout passes the focus on, so the arrows keep moving the marker.
  QLineEdit* readout = wnd_.toolbar().Readout(0, 0);
  readout->setFocus();
  // The FocusIn is sent by hand. The window must hand focus straight back to the client so the
  // arrow keys keep reaching the marker.
  QFocusEvent focus_in(QEvent::FocusIn, Qt::MouseFocusReason);
  QApplication::sendEvent(readout, &focus_in);
  EXPECT_EQ(wnd_.focusWidget(), &wnd_.client());
}

TEST_F(TraceWndTest, ToolbarControlsPerKind) {
  // Kind 5 shows buttons 105 and 106, hides the second readout and widens the first to 124. Each
  // button click is checked against its state word. Button 106 starts checked, so the click clears
  // traceAverage.
  Show(5, {.bottom = -60, .top = 10, .carrierHz = 890.2e6, .samples = {128}});
  CMarkerToolbar& bar = wnd_.toolbar();
  EXPECT_TRUE(bar.Button(105)->isVisibleTo(&bar));
  EXPECT_EQ(bar.Button(105)->text(), "Peak hold");
  EXPECT_TRUE(bar.Button(106)->isVisibleTo(&bar));
  EXPECT_TRUE(bar.Button(106)->isChecked());
  EXPECT_FALSE(bar.Readout(0, 1)->isVisibleTo(&bar));
  EXPECT_EQ(bar.Readout(0, 0)->width(), 124);
  bar.Button(105)->click();
  EXPECT_EQ(GetWord(state_.peakHold), 1);
  bar.Button(103)->click();
  EXPECT_EQ(GetWord(state_.measureHold), 1);
  bar.Button(104)->click();
  EXPECT_EQ(GetWord(state_.measureOnce), 1);
  bar.Button(106)->click();
  EXPECT_EQ(GetWord(state_.traceAverage), 0);

  // Kind 6 relabels button 105 "Min Hold" and leaves it unchecked. Kind 4 hides both buttons and
  // brings back the 60-pixel readout pair.
  Show(6, {.bottom = -60, .top = 10, .count = 5, .carrierHz = 890.2e6, .samples = {128}});
  EXPECT_EQ(bar.Button(105)->text(), "Min Hold");
  EXPECT_FALSE(bar.Button(105)->isChecked());
  Show(4, {.bottom = -40, .top = 40, .samples = {128}});
  EXPECT_FALSE(bar.Button(105)->isVisibleTo(&bar));
  EXPECT_FALSE(bar.Button(106)->isVisibleTo(&bar));
  EXPECT_TRUE(bar.Readout(0, 1)->isVisibleTo(&bar));
  EXPECT_EQ(bar.Readout(0, 0)->width(), 60);
}

TEST_F(TraceWndTest, CopyPutsTheClientAreaOnTheClipboard) {
  Show(1, {.samples = {128}});
  QApplication::clipboard()->clear();
  wnd_.MenuAction(kCmdCopyTraceBitmap)->trigger();
  const QImage copied = QApplication::clipboard()->image();
  ASSERT_FALSE(copied.isNull());
  // The copied image must be exactly the client area, not the whole frame.
  EXPECT_EQ(copied.size(), wnd_.client().size());
}

}  // namespace
}  // namespace kestrova
