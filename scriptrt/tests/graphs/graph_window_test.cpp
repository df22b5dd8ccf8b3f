// Graph windows on Qt with our charting library, scripts run as kmorv runs
// them: bar, line and pie graphs checked by the pixels of their view, a
// clicked point's status text, the menu's picture file, printing to PDF (with
// the set-up dialog of the Print command) and a window the user closed.
// The engine header first: its names clash with Qt's keyword macros.
#include "tests/run_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QFile>
#include <QMainWindow>
#include <QPrinter>
#include <QTest>

#include <cmath>
#include <numbers>

#include "graphs/graph_window.h"
#include "kui/testkit/layout_check.h"
#include "program_window.h"
#include "ktest/comma_locale.h"
#include "ktest/eventually.h"
#include "ktest/temp_dir.h"
#include "windows/qt_pump.h"

namespace kmorv {
namespace {

// Frames are found by object name and title among top-level widgets. Null comes back if none
// matches, and the tests ASSERT on that.
QMainWindow* GraphFrameWindow(const char* title) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == "MorvGraphClass" && w->windowTitle() == title) return static_cast<QMainWindow*>(w);
  }
  return nullptr;
}

// The library's view inside a graph window's client area.
QWidget* View(QMainWindow* frame) {
  // The view is the first direct child of the central widget that is not the status label.
  for (QWidget* w : frame->centralWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (w->objectName() != "graph_status") return w;
  }
  return nullptr;
}

QString Status(QMainWindow* frame) {
  // The status label is assumed present. findChild gives null if it is missing.
  return frame->centralWidget()->findChild<QLabel*>("graph_status")->text();
}

void Serve() {
  // Three rounds let events posted while handling earlier ones, such as layout then paint, run as
  // well.
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

class GraphWindowsOnQt : public ::testing::Test {
 protected:
  std::string Run(const std::string& script) {
    // The run uses the Qt pump, so window events are served while the script runs.
    return RunText(script, {}, [this](ScriptRun& run) { run.pump = &pump_; }).out;
  }
  // A plot point (x in point slots, y a value) in the view's pixels, mapped
  // as a script's extra lines are.
  QPoint Mapped(QWidget* view, double x, double y) {
    // AGInfo(0) minus (1) is the x range, (4) the plot length and (6) its origin, in library units
    // of 0 to 1000. Entries 2, 3, 5 and 7 do the same for y. With x 0 to 4 over 800 from 100, x 1
    // gives 300, which is 0.3 of the width.
    const double ax = x / (gs::AGInfo(0) - gs::AGInfo(1)) * gs::AGInfo(4) + gs::AGInfo(6);
    const double ay = y / (gs::AGInfo(2) - gs::AGInfo(3)) * gs::AGInfo(5) + gs::AGInfo(7);
    // Library y grows upwards while widget y grows downwards, hence the subtraction from the
    // height.
    return QPoint(int(std::lround(ax / 1000 * view->width())),
                  int(std::lround(view->height() - ay / 1000 * view->height())));
  }

  QtPump pump_;
  QtGraphWindows windows_;
};

TEST_F(GraphWindowsOnQt, ABarGraphShowsItsBarsInDataOrder) {
  const std::string out = Run(R"k((SET d[3] 0) (SET d[0] 3) (SET d[1] 1) (SET d[2] 4) (SET d[3] 2)
      (SET c "lblue") (SET id (GRAPHOPEN "Bars")) (GRAPHDATA 1 4 d) (GRAPHCOLOUR c)
      (PRINT (GRAPHUPDATE "bar") (GRAPHSELECT id)))k");
  // Checks for a current graph before reading its id.
  ASSERT_NE(CurrentGraph(), nullptr);
  EXPECT_EQ(out, "0" + std::to_string(CurrentGraph()->id)) << "GRAPHSELECT gives the id GRAPHOPEN gave";
  Serve();
  QMainWindow* frame = GraphFrameWindow("Bars");
  ASSERT_NE(frame, nullptr);
  QWidget* view = View(frame);
  ASSERT_NE(view, nullptr);
  // The label's height plus the view's height must equal the central widget's height.
  EXPECT_EQ(view->height() + frame->centralWidget()->findChild<QLabel*>("graph_status")->height(),
            frame->centralWidget()->height())
      << "the view fills the client area above the status line";
  const QImage image = view->grab().toImage();
  const QColor blue(0, 0, 255);
  const double values[] = {3, 1, 4, 2};
  for (int p = 0; p < 4; ++p) {
    SCOPED_TRACE(p);
    // The point p + 0.5 is the centre of slot p. It is blue 0.3 below the bar's top and not blue
    // 0.3 above it; "lblue" draws as 0,0,255.
    EXPECT_EQ(QColor(image.pixel(Mapped(view, p + 0.5, values[p] - 0.3))), blue);
    EXPECT_NE(QColor(image.pixel(Mapped(view, p + 0.5, values[p] + 0.3))), blue);
  }
  EXPECT_EQ(Status(frame), "Click on a point to display its value");
}

TEST_F(GraphWindowsOnQt, APieSliceHasItsColourAtItsAngle) {
  Run(R"k((SET d[2] 0) (SET d[0] 1) (SET d[1] 1) (SET d[2] 2)
          (SET c[2] 0) (SET c[0] "lred") (SET c[1] "lgreen") (SET c[2] "lblue")
          (GRAPHOPEN "Pie") (GRAPHDATA 1 3 d) (GRAPHCOLOUR c) (GRAPHUPDATE "pie"))k");
  Serve();
  QMainWindow* frame = GraphFrameWindow("Pie");
  ASSERT_NE(frame, nullptr);
  QWidget* view = View(frame);
  const QImage image = view->grab().toImage();
  // The pie sits in the middle of the plot rectangle.
  const QPoint centre = Mapped(view, 0.5, 0.5);
  const double r = 0.2 * std::min(view->width(), view->height());
  struct Row {
    double degrees;
    QColor colour;
  };
  for (const Row& row : {Row{45, QColor(255, 0, 0)}, Row{135, QColor(0, 255, 0)}, Row{270, QColor(0, 0, 255)}}) {
    SCOPED_TRACE(row.degrees);
    // Slices of 1, 1 and 2 cover 90, 90 and 180 degrees, so 45, 135 and 270 fall one in each. The
    // y offset is negated because widget y grows downwards.
    const double a = row.degrees * std::numbers::pi / 180;
    EXPECT_EQ(QColor(image.pixel(centre + QPoint(int(std::cos(a) * r), int(-std::sin(a) * r)))), row.colour);
  }
}

TEST_F(GraphWindowsOnQt, ALineGraphWithAnExtraLineInItsColour) {
  Run(R"k((SET d[2] 0) (SET d[0] 2) (SET d[1] 8) (SET d[2] 5) (SET c "green")
          (GRAPHOPEN "Line") (GRAPHDATA 1 3 d) (GRAPHCOLOUR c)
          (GRAPHLINE 0 6 3 6 "T" "solid" "lmagenta") (GRAPHUPDATE "line"))k");
  Serve();
  QMainWindow* frame = GraphFrameWindow("Line");
  ASSERT_NE(frame, nullptr);
  QWidget* view = View(frame);
  const QImage image = view->grab().toImage();
  // The line passes through the point centres, so slot 1 (x 1.5) is at value 8. The extra line at
  // y 6 runs from x 0 to 3, and 0.2 and 2.8 lie on it.
  EXPECT_EQ(QColor(image.pixel(Mapped(view, 1.5, 8))), QColor(0, 128, 0)) << "a point of the line";
  EXPECT_EQ(QColor(image.pixel(Mapped(view, 0.2, 6))), QColor(255, 0, 255)) << "the extra line";
  EXPECT_EQ(QColor(image.pixel(Mapped(view, 2.8, 6))), QColor(255, 0, 255));
}

TEST_F(GraphWindowsOnQt, AClickedPointShowsItsValueWithAPoint) {
  // Under this locale a comma would be the decimal separator, so "2.5" shows the value is
  // formatted without it.
  ktest::CommaLocale comma;  // "%g" must not follow the desktop's locale
  Run(R"k((SET d[1] 0) (SET d[0] 2.5) (SET d[1] 7) (SET lab[1] 0) (SET lab[0] "Jan") (SET lab[1] "Feb")
          (GRAPHOPEN "Hot") (GRAPHDATA 1 2 d) (GRAPHLABELS lab) (GRAPHUPDATE 3))k");
  Serve();
  QMainWindow* frame = GraphFrameWindow("Hot");
  ASSERT_NE(frame, nullptr);
  QWidget* view = View(frame);
  // The click lands on the first bar, value 2.5, at height 1.
  QTest::mouseClick(view, Qt::LeftButton, {}, Mapped(view, 0.5, 1));
  EXPECT_TRUE(ktest::Eventually([&] {
    QApplication::processEvents();
    return Status(frame) == "Jan = 2.5";
  })) << Status(frame).toStdString();
}

TEST_F(GraphWindowsOnQt, TheMenuWritesABitmapFile) {
  ktest::TempDir dir;
  const std::string file = dir.path() + "/graph.bmp";
  // The file is chosen without a dialog, and the chooser gives the temporary path.
  windows_.set_choose_file([&] { return file; });
  Run(R"k((SET d 5) (SET c "red") (GRAPHOPEN "Menu") (GRAPHDATA 1 1 d) (GRAPHCOLOUR c) (GRAPHUPDATE 3))k");
  Serve();
  QMainWindow* frame = GraphFrameWindow("Menu");
  ASSERT_NE(frame, nullptr);
  QWidget* view = View(frame);
  const QPoint bar = Mapped(view, 0.5, 2.5);
  // Triggering this menu action writes the BMP that is read back below.
  frame->findChild<QAction*>("graph_command_157")->trigger();
  Serve();
  const QImage image(QString::fromStdString(file), "BMP");
  ASSERT_FALSE(image.isNull());
  // The bitmap has the view's size, so the point mapped on the view is the same pixel in the file;
  // "red" draws as 128,0,0.
  EXPECT_EQ(image.size(), view->size());
  EXPECT_EQ(QColor(image.pixel(bar)), QColor(128, 0, 0));
}

TEST_F(GraphWindowsOnQt, GraphPrintWritesThePdf) {
  ktest::TempDir dir;
  const std::string pdf = dir.path() + "/graph.pdf";
  windows_.set_print_file(pdf);
  EXPECT_EQ(Run(R"k((SET d[1] 0) (SET d[0] 1) (SET d[1] 2) (SET lab[1] 0) (SET lab[0] "Alpha") (SET lab[1] "Beta")
                    (GRAPHOPEN "Print") (GRAPHDATA 1 2 d) (GRAPHLABELS lab) (GRAPHUPDATE 3)
                    (PRINT (GRAPHPRINT 'L')))k"),
            "0");
  const std::string text = dir.path() + "/graph.txt";
  // The labels found as text by pdftotext show they were written into the PDF.
  ASSERT_EQ(std::system(("pdftotext " + pdf + " " + text).c_str()), 0);
  const std::string content = ktest::ReadFile(text);
  EXPECT_NE(content.find("Alpha"), std::string::npos) << content;
  EXPECT_NE(content.find("Beta"), std::string::npos);
}

// The menu's Print asks for the printer set-up first; the choice then stays
// the default set-up of GRAPHPRINT.
TEST_F(GraphWindowsOnQt, ThePrintCommandAsksForTheSetUpAndKeepsTheChoice) {
  ktest::TempDir dir;
  struct Choice {
    std::string file;
    int calls = 0;
  } choice{dir.path() + "/chosen.pdf"};
  windows_.set_print_dialog(
      [](void* p, void* context) -> int32_t {
        auto* c = static_cast<Choice*>(context);
        ++c->calls;
        auto* printer = static_cast<QPrinter*>(p);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QString::fromStdString(c->file));
        return 1;
      },
      &choice);
  Run(R"k((SET d[1] 0) (SET d[0] 1) (SET d[1] 2) (SET lab[1] 0) (SET lab[0] "Alpha") (SET lab[1] "Beta")
          (GRAPHOPEN "Set-up") (GRAPHDATA 1 2 d) (GRAPHLABELS lab) (GRAPHUPDATE 3))k");
  Serve();
  QMainWindow* frame = GraphFrameWindow("Set-up");
  ASSERT_NE(frame, nullptr);
  frame->findChild<QAction*>("graph_command_150")->trigger();
  Serve();
  EXPECT_EQ(choice.calls, 1);
  const std::string text = dir.path() + "/chosen.txt";
  ASSERT_EQ(std::system(("pdftotext " + choice.file + " " + text).c_str()), 0);
  EXPECT_NE(ktest::ReadFile(text).find("Alpha"), std::string::npos);
  // Removing the file means the existence check below can only pass if GRAPHPRINT 0 writes it
  // again.
  ASSERT_TRUE(QFile::remove(QString::fromStdString(choice.file)));
  EXPECT_EQ(Run("(PRINT (GRAPHPRINT 0))"), "0");
  EXPECT_EQ(choice.calls, 1) << "mode 0 asks nothing";
  EXPECT_TRUE(QFile::exists(QString::fromStdString(choice.file))) << "printed as chosen";
}

TEST_F(GraphWindowsOnQt, Issue51_AWindowTheUserClosedIsNeverTouchedAgain) {
  Run(R"k((SET d 5) (GRAPHOPEN "Closed") (GRAPHDATA 1 1 d) (GRAPHUPDATE 3))k");
  Serve();
  // A QPointer becomes null when its widget is deleted, which lets the wait below detect the
  // deletion after close.
  QPointer<QMainWindow> frame = GraphFrameWindow("Closed");
  ASSERT_FALSE(frame.isNull());
  frame->close();
  EXPECT_TRUE(ktest::Eventually([&] {
    QApplication::processEvents();
    return frame.isNull();
  }));
  EXPECT_EQ(Run("(GRAPHUPDATE 3) (PRINT (TRACE))"), "Failed to display graph ");
  EXPECT_EQ(Run("(PRINT (GRAPHINFO 0))"), "-1");
  // The record commands still succeed after the close and print 0 each.
  EXPECT_EQ(Run("(SET d 2) (PRINT (GRAPHDATA 1 1 d) (GRAPHTITLE 'W' \"x\"))"), "00");
}

// The Output window covered the Run-time window's File menu and Interrupt
// button, and graphs opened past the bottom of the screen: every window of
// a run opens inside the screen, beside the Run-time window.
TEST_F(GraphWindowsOnQt, Issue85_TheRunsWindowsOpenBesideTheRunTimeWindowInsideTheScreen) {
  const CommandLine cl;
  ProgramWindow program(cl);
  KmorvMainWindow& main = program.main_window();
  // The program's main window is the opener that the graph windows are placed beside.
  windows_.set_opener(&main);
  const ConsoleDriver console = program.console();
  // Writing to the console shows the Output window, the fourth window counted below.
  console.put_text(console.context, "Hello\n");
  Run(R"k((SET d[1] 0) (SET d[0] 3) (SET d[1] 4)
      (GRAPHOPEN "Sales by month") (GRAPHDATA 1 2 d) (GRAPHUPDATE "bar")
      (GRAPHOPEN "Trend") (GRAPHDATA 1 2 d) (GRAPHUPDATE "line")
      (GRAPHOPEN "Shares") (GRAPHDATA 1 2 d) (GRAPHUPDATE "pie"))k");
  Serve();
  std::vector<std::string> problems = kui::testing::LayoutProblems(&main);
  int windows = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w == &main || !w->isVisible()) continue;
    ++windows;
    const std::string title = w->windowTitle().toStdString();
    // Every other visible top-level window is checked for layout problems and for hiding the
    // controls of the main window.
    for (const std::string& p : kui::testing::LayoutProblems(w)) problems.push_back(title + ": " + p);
    for (const std::string& p : kui::testing::HiddenOpenerControls(w, &main)) problems.push_back(title + ": " + p);
  }
  EXPECT_EQ(windows, 4) << "the Output window and three graphs";
  EXPECT_THAT(problems, ::testing::IsEmpty());
}

}  // namespace
}  // namespace kmorv
