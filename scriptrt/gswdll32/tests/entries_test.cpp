// The library through its C entries: what it exports, a chart drawn into a
// view and written out as pictures, the click message of a hot point, the
// refusal of a closed view, and printing to PDF.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QPageLayout>
#include <QPrinter>
#include <QGuiApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <set>
#include <string>
#include <vector>

#include "gsw_message.h"
#include "gswdll32.h"
#include "ktest/exported_symbols.h"
#include "ktest/temp_dir.h"

namespace {

// The set must match the library's exported names exactly, so an entry that is added, renamed or
// dropped fails this test until the list changes with the exports.
TEST(GswEntries, TheLibraryExportsExactlyTheEntries) {
  const std::set<std::string> expected = {
      "AGOpen", "AGClose", "AGReset", "AGTitleG", "AGTitleX", "AGTitleY", "AGFontStyle",
      "AGSym", "AGAux", "AGPatt", "AGClr", "AGLabels", "AGLegend", "AGDist", "AGAmp",
      "AGShow", "AGCurveStyle", "AGXAxisStyle", "AGYAxisStyle", "AGInfo", "GSOpenServer",
      "GSCloseServer", "GSOpenChildWin", "GSCloseWin", "GSUseView", "GSClearView",
      "GSWinPaint", "GSGetAXExt", "GSGetAYExt", "GSWinHandle", "GSClipWrite", "GSPicWrite",
      "GSOpenPrn", "GSGetPrnWid", "GSGetPrnHt", "GSPrnSetup", "GSPrnOut", "GSClosePrn",
      "GSHotGraph", "GSMNotify", "GSLineAbs"};
  EXPECT_EQ(ktest::ExportedSymbols(GSWDLL32_FILE), expected);
}

// Records the messages a view posts to it.
class Recorder : public QWidget {
 public:
  // Each delivered message is kept as (message number, lparam) in arrival order, and a test clears
  // the vector before the clicks it checks.
  std::vector<std::pair<int32_t, intptr_t>> messages;

 protected:
  // Takes only the library's message events and reports them handled; every other event goes on to
  // QWidget so the widget still behaves normally. Posted events arrive only when the event loop or
  // sendPostedEvents delivers them.
  bool event(QEvent* e) override {
    if (e->type() == gsw::kMessageEventType) {
      auto* m = static_cast<gsw::MessageEvent*>(e);
      messages.emplace_back(m->message(), m->lparam());
      return true;
    }
    return QWidget::event(e);
  }
};

// A frame with one view, the session open.
class GswView : public ::testing::Test {
 protected:
  // Shows a 400 by 300 frame, opens the session and checks that the extent calls report that size
  // before opening a view over the whole frame. A failed assertion here skips the test body.
  void SetUp() override {
    frame_.resize(400, 300);
    frame_.show();
    ASSERT_EQ(GSOpenServer("C", &word_), 0);
    const GSHWND handle = reinterpret_cast<GSHWND>(&frame_);
    ASSERT_EQ(GSGetAXExt(handle), 400.0);
    ASSERT_EQ(GSGetAYExt(handle), 300.0);
    view_ = GSOpenChildWin(handle, 0, 0, 400, 300, 1000, 0, 261, "");
    ASSERT_GT(view_, 0);
  }
  // Closes any open chart, then the view unless a test already closed it and set view_ back to -1,
  // then the session, so each test starts with nothing left in the single server.
  void TearDown() override {
    AGClose();
    if (view_ > 0) GSCloseWin(view_);
    GSCloseServer();
  }

  // Draws a bar chart of `data` (points x groups) in palette colours.
  void DrawBars(int points, int groups, const std::vector<double>& data,
                const std::vector<int32_t>& colours) {
    // The chart is still open after AGShow. Callers that need it closed, or that draw a second
    // time, call AGClose themselves, since a second AGOpen is refused.
    ASSERT_EQ(AGOpen(), 0);
    ASSERT_EQ(AGReset(), 0);
    ASSERT_EQ(AGClr(int32_t(colours.size()), colours.data()), 0);
    ASSERT_EQ(AGAmp(points, groups, data.data()), 0);
    // Turns hot points on and sends clicks to recorder_ as message 0x511, the number the click
    // tests expect back.
    ASSERT_EQ(GSHotGraph(1), 0);
    ASSERT_EQ(GSMNotify(reinterpret_cast<GSHWND>(&recorder_), 0x511, 8), 0);
    ASSERT_EQ(AGShow(3, 0, 0), 0);
  }

  // Where a plot point lands in the view, by AGInfo as DrawGraphLine maps it.
  QPoint Mapped(double x, double y) const {
    // Converts plot values to view units out of 1000 with the chart's AGInfo figures, then to
    // pixels at the view's current size, flipping y because widget rows grow downward. For
    // example, ax of 500 on a 400-wide view gives x 200, and ay of 250 on a 300-high view gives y
    // 300 - 75 = 225.
    const QWidget* view = reinterpret_cast<QWidget*>(GSWinHandle(view_));
    const double ax = x / (AGInfo(0) - AGInfo(1)) * AGInfo(4) + AGInfo(6);
    const double ay = y / (AGInfo(2) - AGInfo(3)) * AGInfo(5) + AGInfo(7);
    return QPoint(int(ax / 1000 * view->width()), int(view->height() - ay / 1000 * view->height()));
  }

  QWidget frame_;
  Recorder recorder_;
  int32_t word_ = 0;
  int32_t view_ = -1;
};

// The bars are 2, 6 and 4, with a line at height 5. (1.5, 3) falls inside the bar of 6, (0.5, 3)
// lies above the bar of 2, and (2.5, 5) lies above the bar of 4, where only the line can colour
// it.
TEST_F(GswView, ABitmapPictureShowsTheBarsAndTheExtraLine) {
  DrawBars(3, 1, {2, 6, 4}, {9});
  // Uses the same y mapping as Mapped but stays in view units, the units the line's ends from
  // AGInfo(6) across AGInfo(4) are given in.
  const double ay = 5 / (AGInfo(2) - AGInfo(3)) * AGInfo(5) + AGInfo(7);
  ASSERT_EQ(GSLineAbs(AGInfo(6), ay, AGInfo(6) + AGInfo(4), ay, 4, 0, 12), 0);
  ASSERT_EQ(AGClose(), 0);
  ktest::TempDir dir;
  const std::string bmp = dir.path() + "/chart.bmp";
  // Format 4 writes a BMP of the view's 400 by 300 pixels, which the pixel checks read back
  // through Mapped.
  ASSERT_EQ(GSPicWrite(0, 0, 0, 0, 4, 0, bmp.c_str()), 0);
  QImage image(QString::fromStdString(bmp), "BMP");
  ASSERT_EQ(image.size(), QSize(400, 300));
  EXPECT_EQ(QColor(image.pixel(Mapped(1.5, 3))), QColor(0, 0, 255)) << "bar 1 in colour 9";
  EXPECT_EQ(QColor(image.pixel(Mapped(0.5, 3))), QColor(Qt::white)) << "above bar 0";
  EXPECT_EQ(QColor(image.pixel(Mapped(2.5, 5))), QColor(255, 0, 0)) << "the line in colour 12";
}

// Mode 4 keeps a bitmap at the drawn size, and mode 5 keeps a picture replayed to the window.
// After growing to 800 by 600, the point low in the bar of 6 maps below row 300, outside the old
// bitmap, so only the picture shows it there.
TEST_F(GswView, BitmapPaintingKeepsTheDrawnSizeAndPicturePaintingFitsTheWindow) {
  struct Row {
    int32_t mode;
    bool scales;  // the chart follows the window's new size
  };
  const QColor blue(0, 0, 255);
  for (const Row& r : {Row{4, false}, Row{5, true}}) {
    SCOPED_TRACE(r.mode);
    // Each pass restores 400 by 300 and sets the paint mode before drawing, so the mode decides
    // how this draw is kept.
    frame_.resize(400, 300);
    QWidget* view = reinterpret_cast<QWidget*>(GSWinHandle(view_));
    ASSERT_NE(view, nullptr);
    view->resize(400, 300);
    ASSERT_EQ(GSWinPaint(r.mode), 0);
    DrawBars(3, 1, {2, 6, 4}, {9});
    ASSERT_EQ(AGClose(), 0);
    const QPoint drawn = Mapped(1.5, 1);  // low in the bar of 6
    const QImage before = view->grab().toImage();
    EXPECT_EQ(QColor(before.pixel(drawn)), blue);
    // The window grows without a new draw.
    frame_.resize(800, 600);
    view->resize(800, 600);
    const QPoint moved = Mapped(1.5, 1);
    ASSERT_GT(moved.y(), 300);
    const QImage after = view->grab().toImage();
    ASSERT_EQ(after.size(), QSize(800, 600));
    if (r.scales) {
      EXPECT_EQ(QColor(after.pixel(moved)), blue) << "the picture is replayed at the new size";
      EXPECT_EQ(QColor(after.pixel(Mapped(0.5, 5))), QColor(Qt::white)) << "above the bar of 2";
    } else {
      EXPECT_EQ(QColor(after.pixel(drawn)), blue) << "the bitmap stays as it was drawn";
      EXPECT_EQ(QColor(after.pixel(moved)), QColor(Qt::white)) << "nothing beyond the bitmap";
    }
    // A click finds the bar where it is shown.
    recorder_.messages.clear();
    // In bitmap mode the hit test uses the drawn size, so the old position is the hot one. lparam
    // 1 is point 1 of group 0.
    QTest::mouseClick(view, Qt::LeftButton, {}, r.scales ? moved : drawn);
    // The click message is posted, not sent, so it reaches recorder_ only once posted events are
    // delivered.
    QApplication::sendPostedEvents(&recorder_);
    const std::vector<std::pair<int32_t, intptr_t>> expected = {{0x511, 1}};
    EXPECT_EQ(recorder_.messages, expected);
  }
}

// GSWinPaint(2) holds repainting back, so the line at height 5 stays off screen until
// GSWinPaint(1) lets it go and the view is drawn again.
TEST_F(GswView, HeldPaintingShowsTheOldDrawUntilItIsLetGo) {
  DrawBars(3, 1, {2, 6, 4}, {9});
  QWidget* view = reinterpret_cast<QWidget*>(GSWinHandle(view_));
  const double ay = 5 / (AGInfo(2) - AGInfo(3)) * AGInfo(5) + AGInfo(7);
  ASSERT_EQ(GSWinPaint(2), 0);
  ASSERT_EQ(GSLineAbs(AGInfo(6), ay, AGInfo(6) + AGInfo(4), ay, 4, 0, 12), 0);
  EXPECT_EQ(QColor(view->grab().toImage().pixel(Mapped(2.5, 5))), QColor(Qt::white)) << "held";
  ASSERT_EQ(GSWinPaint(1), 0);
  EXPECT_EQ(QColor(view->grab().toImage().pixel(Mapped(2.5, 5))), QColor(255, 0, 0)) << "let go";
}

TEST_F(GswView, PicturesInSvgAndNoneWithoutAFileName) {
  DrawBars(2, 1, {1, 2}, {4});
  ktest::TempDir dir;
  // Formats 2 and 3 both write SVG text. Format 4 with an empty name and format 7 written to a
  // file are both refused with -1.
  for (int32_t format : {2, 3}) {
    SCOPED_TRACE(format);
    const std::string file = dir.path() + "/chart" + std::to_string(format) + ".svg";
    ASSERT_EQ(GSPicWrite(0, 0, 0, 0, format, 0, file.c_str()), 0);
    EXPECT_NE(ktest::ReadFile(file).find("<svg"), std::string::npos);
  }
  EXPECT_EQ(GSPicWrite(0, 0, 0, 0, 4, 0, ""), -1);
  EXPECT_EQ(GSPicWrite(0, 0, 0, 0, 7, 0, (dir.path() + "/x").c_str()), -1);
}

TEST_F(GswView, CopyPutsThePictureOnTheClipboard) {
  DrawBars(1, 1, {4}, {12});
  QGuiApplication::clipboard()->clear();
  // Format 7, refused for files, copies the view to the clipboard as an image of its 400 by 300
  // pixels.
  ASSERT_EQ(GSClipWrite(0, 0, 0, 0, 7, 0), 0);
  const QImage image = QGuiApplication::clipboard()->image();
  ASSERT_EQ(image.size(), QSize(400, 300));
  EXPECT_EQ(QColor(image.pixel(Mapped(0.5, 2))), QColor(255, 0, 0));
}

// The lparam packs the group into the high 16 bits and the point into the low: point 1 of group 1
// gives 0x10000 | 1 = 0x10001, and point 0 of group 0 gives 0. The third click misses every bar
// and posts nothing, so two messages are expected.
TEST_F(GswView, AClickOnAHotPointPostsThePointAndGroup) {
  DrawBars(2, 2, {5, 2, 1, 4}, {4, 2});
  AGClose();
  QWidget* view = reinterpret_cast<QWidget*>(GSWinHandle(view_));
  ASSERT_NE(view, nullptr);
  QTest::mouseClick(view, Qt::LeftButton, {}, Mapped(1.7, 2));  // point 1, group 1
  QTest::mouseClick(view, Qt::LeftButton, {}, Mapped(0.3, 1));  // point 0, group 0
  QTest::mouseClick(view, Qt::LeftButton, {}, Mapped(1.3, 3));  // above a bar: nothing
  QApplication::sendPostedEvents(&recorder_);
  const std::vector<std::pair<int32_t, intptr_t>> expected = {{0x511, 0x10001}, {0x511, 0}};
  EXPECT_EQ(recorder_.messages, expected);
}

// Once the view's window is gone, every call that needs the current view fails. view_ is reset so
// TearDown does not close the view a second time.
TEST_F(GswView, AClosedViewIsRefused) {
  DrawBars(1, 1, {1}, {4});
  AGClose();
  ASSERT_EQ(GSCloseWin(view_), 0);
  EXPECT_EQ(GSUseView(view_, 0), -1);
  EXPECT_EQ(AGOpen(), -1);
  EXPECT_EQ(AGInfo(0), -1.0);
  EXPECT_EQ(GSWinHandle(view_), 0);
  EXPECT_EQ(GSLineAbs(0, 0, 1, 1, 0, 0, 0), -1);
  view_ = -1;
}

// Chart calls before AGOpen and a second AGOpen are refused. With the chart open, AGFontStyle with
// these values and AGAmp with zero points still return -1.
TEST_F(GswView, ChartCallsOutsideAnOpenChartFail) {
  EXPECT_EQ(AGTitleG("x"), -1);
  EXPECT_EQ(AGShow(3, 0, 0), -1);
  ASSERT_EQ(AGOpen(), 0);
  EXPECT_EQ(AGOpen(), -1) << "one chart at a time";
  EXPECT_EQ(AGTitleG("x"), 0);
  EXPECT_EQ(AGFontStyle(4, 1, 0, 10), -1);
  EXPECT_EQ(AGAmp(0, 1, nullptr), -1);
}

// Printer mode 4 opens a landscape page, wider than it is high, and the print area keeps a margin
// of 10 on each side. Closing writes the PDF, after which the size queries return -1.
TEST_F(GswView, PrintingToAPdfFile) {
  DrawBars(2, 1, {1, 2}, {4});
  AGClose();
  ktest::TempDir dir;
  const std::string pdf = dir.path() + "/chart.pdf";
  // Only the output file is set, with no dialog callback, so the job goes straight to that PDF.
  const GSPrinterSetup setup{nullptr, pdf.c_str(), nullptr, nullptr};
  ASSERT_EQ(GSOpenPrn(&setup, "", 4), 0);
  const double w = GSGetPrnWid(1), h = GSGetPrnHt(1);
  EXPECT_GT(w, h) << "landscape";
  EXPECT_EQ(GSPrnSetup(10, 10, w - 10, h - 10, 1, 259), 0);
  EXPECT_EQ(GSPrnOut(0, 1, 7), 0);
  EXPECT_EQ(GSClosePrn(), 0);
  EXPECT_EQ(ktest::ReadFile(pdf).substr(0, 4), "%PDF");
  EXPECT_EQ(GSGetPrnWid(1), -1.0) << "no printer open";
}

// A set-up dialog that records where it started and chooses a PDF file.
struct SetUpChoice {
  // Counts the dialog's runs. start_file and start_orientation hold what the printer had when the
  // dialog was last shown.
  int calls = 0;
  QString start_file;
  QPageLayout::Orientation start_orientation = QPageLayout::Portrait;
  bool accept = true;
  QString file;  // chosen
  QPageLayout::Orientation orientation = QPageLayout::Landscape;
};

// Records the printer's starting file and orientation. It then either cancels with 0, or, when
// accept is set, switches the printer to a PDF at choice->file in the chosen orientation and
// returns 1.
int32_t ChooseSetUp(void* p, void* context) {
  auto* printer = static_cast<QPrinter*>(p);
  auto* choice = static_cast<SetUpChoice*>(context);
  ++choice->calls;
  choice->start_file = printer->outputFileName();
  choice->start_orientation = printer->pageLayout().orientation();
  if (!choice->accept) return 0;
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setOutputFileName(choice->file);
  printer->setPageOrientation(choice->orientation);
  return 1;
}

// The rows run in order and share choice. Mode 1 asks, and the accepted choice becomes the session
// default, so mode 0 prints with it without asking. Mode 2 still forces portrait over the
// landscape choice. A later dialog starts from the chosen file, but one for a block naming a file
// starts from that file.
TEST_F(GswView, PrintModeOneShowsTheSetUpDialogAndKeepsTheChoice) {
  DrawBars(2, 1, {1, 2}, {4});
  AGClose();
  ktest::TempDir dir;
  const QString chosen = QString::fromStdString(dir.path() + "/chosen.pdf");
  const std::string named = dir.path() + "/named.pdf";
  SetUpChoice choice;
  choice.file = chosen;
  const GSPrinterSetup by_default{"", nullptr, ChooseSetUp, &choice};
  const GSPrinterSetup naming_a_file{nullptr, named.c_str(), ChooseSetUp, &choice};
  // Prints once; the orientation the printer had, or -1 when it would not open.
  const auto print = [](const GSPrinterSetup& setup, int32_t mode) -> int {
    // Returns -1 when GSOpenPrn fails, as after a cancelled dialog; otherwise it compares the
    // page's width and height to report its orientation.
    if (GSOpenPrn(&setup, "", mode) != 0) return -1;
    const bool landscape = GSGetPrnWid(1) > GSGetPrnHt(1);
    EXPECT_EQ(GSPrnOut(0, 1, 7), 0);
    EXPECT_EQ(GSClosePrn(), 0);
    return landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
  };
  const auto printed = [&] {
    // Removes the chosen file after checking for it, so each row sees only its own print.
    const bool there = QFile::exists(chosen);
    QFile::remove(chosen);
    return there;
  };
  struct Row {
    const char* why;
    const GSPrinterSetup* setup;
    int32_t mode;
    bool accept;
    int calls;               // of the dialog so far
    QString start_file;      // where the dialog started
    int orientation;         // of the print; -1: none
    bool to_chosen;          // the chosen file was written
  };
  const Row kRows[] = {
      {"mode 1 asks and prints as chosen", &by_default, 1, true, 1, "", QPageLayout::Landscape, true},
      {"the choice is the default set-up now", &by_default, 0, true, 1, "", QPageLayout::Landscape, true},
      {"an orientation of the mode still counts", &by_default, 2, true, 1, "", QPageLayout::Portrait, true},
      {"the dialog starts from the choice", &by_default, 1, false, 2, chosen, -1, false},
      {"a block naming a file starts from it", &naming_a_file, 1 | 2, false, 3,
       QString::fromStdString(named), -1, false},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.why);
    choice.accept = r.accept;
    EXPECT_EQ(print(*r.setup, r.mode), r.orientation);
    EXPECT_EQ(choice.calls, r.calls);
    EXPECT_EQ(choice.start_file, r.start_file);
    EXPECT_EQ(printed(), r.to_chosen);
  }
  EXPECT_EQ(GSGetPrnWid(1), -1.0) << "a cancelled dialog opens no printer";
  // The last row's mode 1 | 2 had already turned the page to portrait by the time the dialog saw
  // it.
  EXPECT_EQ(choice.start_orientation, QPageLayout::Portrait) << "mode 2 before the dialog";
  // A new session forgets the choice.
  ASSERT_EQ(GSCloseServer(), 0);
  ASSERT_EQ(GSOpenServer("C", &word_), 0);
  choice.accept = false;
  EXPECT_EQ(print(by_default, 1), -1);
  EXPECT_EQ(choice.start_file, "");
}

// GSOpenChildWin returns -2 before any session is open, and a negative id for a null parent once
// one is. GSGetAXExt of a null window gives -1.
TEST(GswServer, AViewNeedsTheSessionAndAParent) {
  QWidget frame;
  frame.resize(100, 100);
  EXPECT_EQ(GSOpenChildWin(reinterpret_cast<GSHWND>(&frame), 0, 0, 100, 100, 1000, 0, 261, ""), -2);
  int32_t word = 0;
  ASSERT_EQ(GSOpenServer("C", &word), 0);
  EXPECT_LT(GSOpenChildWin(0, 0, 0, 100, 100, 1000, 0, 261, ""), 0);
  EXPECT_EQ(GSGetAXExt(0), -1.0);
  EXPECT_EQ(GSCloseServer(), 0);
}

}  // namespace
