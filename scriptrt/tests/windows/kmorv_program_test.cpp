// The kmorv program as a person uses it: started as a child process under
// the offscreen platform with a script library, its windows worked by the
// person of tests/person (loaded into the child with LD_PRELOAD). The script
// shows a modal dialog and a modeless one whose handlers work, adds a menu
// item whose function opens bar, line and pie graphs, and the person saves
// each graph as a Windows bitmap; the test reads the pictures back and
// checks them by their pixels. Real time, bounded by ktest's Eventually.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPoint>

#include <cmath>
#include <cstdlib>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "kmorv_process.h"
#include "ktest/temp_dir.h"

namespace {

// `start` shows the modal dialog "Ask" (its handler fills the edit, and the
// person's OK makes it return 5), then leaves the modeless dialog "Box" open
// and adds the menu item "&Graphs". Every graph's plot mapping (GRAPHINFO 0
// to 7) goes to standard error, for the test to find its data points.
const char kLibrary[] = R"k(
(FUNCTION (start)
  (SDIM t 0 66 69) (SDIM n "" "ok" "ed") (SDIM x 0 5 5) (SDIM y 0 5 25)
  (SDIM w 150 40 100) (SDIM h 60 14 12) (SDIM o "" "" "") (SDIM c "Ask" "OK" "")
  (SDIM r 0 "pressed" "typed") (SET pressed 0) (SET typed 0)
  (SET answer (DIALOG 2 "ask" t n x y w h o c 0 0 r))
  (EPRINT "modal " answer " " pressed[0] " " typed[0] "\n")
  (SDIM n2 "" "go" "ed") (SDIM o2 "BC" "" "") (SDIM c2 "Box" "Go" "")
  (EPRINT "modeless " (DIALOG 2 "box" t n2 x y w h o2 c2 0 0 0) "\n")
  (WINMENU 65 "&Graphs" 0 -1 "" "graphs")
  (RETURN 0))
(FUNCTION (ask ev id name idx)
  (IF (EQUAL ev 73) (SETDIALOGITEM id "ed" "from the handler"))
  (IF (EQUAL name "ok") (RETURN 5))
  (RETURN))
(FUNCTION (box ev id name idx)
  (IF (EQUAL name "go") (THEN (EPRINT "box " ev " " name "\n") (RETURN 1)))
  (RETURN))
(FUNCTION (mapping name)
  (EPRINT name " " (GRAPHINFO 0) " " (GRAPHINFO 1) " " (GRAPHINFO 2) " " (GRAPHINFO 3) " "
          (GRAPHINFO 4) " " (GRAPHINFO 5) " " (GRAPHINFO 6) " " (GRAPHINFO 7) "\n"))
(FUNCTION (graphs)
  (SET b[3] 0) (SET b[0] 3) (SET b[1] 1) (SET b[2] 4) (SET b[3] 2) (SET bc "lblue")
  (GRAPHOPEN "Bars") (GRAPHDATA 1 4 b) (GRAPHCOLOUR bc) (GRAPHUPDATE "bar") (mapping "bars")
  (SET l[2] 0) (SET l[0] 2) (SET l[1] 8) (SET l[2] 5) (SET lc "green")
  (GRAPHOPEN "Lines") (GRAPHDATA 1 3 l) (GRAPHCOLOUR lc) (GRAPHLINE 0 6 3 6 "T" "solid" "lmagenta")
  (GRAPHUPDATE "line") (mapping "lines")
  (SET p[2] 0) (SET p[0] 1) (SET p[1] 1) (SET p[2] 2)
  (SET pc[2] 0) (SET pc[0] "lred") (SET pc[1] "lgreen") (SET pc[2] "lblue")
  (GRAPHOPEN "Pie") (GRAPHDATA 1 3 p) (GRAPHCOLOUR pc) (GRAPHUPDATE "pie") (mapping "pie")
  (RETURN 0))
)k";

// The plot mapping of one graph, as the script printed it: a data point
// (x in point slots, y a value) to a pixel of a picture of the graph's view.
struct Mapping {
  double info[8] = {};
  QPoint At(const QImage& image, double x, double y) const {
    const double ax = x / (info[0] - info[1]) * info[4] + info[6];
    const double ay = y / (info[2] - info[3]) * info[5] + info[7];
    return QPoint(int(std::lround(ax / 1000 * image.width())),
                  int(std::lround(image.height() - ay / 1000 * image.height())));
  }
};

std::map<std::string, Mapping> Mappings(const std::string& err) {
  std::map<std::string, Mapping> found;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string name;
    Mapping m;
    words >> name;
    for (double& v : m.info) words >> v;
    if (words && (name == "bars" || name == "lines" || name == "pie")) found[name] = m;
  }
  return found;
}

QColor Pixel(const QImage& image, QPoint at) { return QColor(image.pixel(at)); }

TEST(KmorvProgram, Issue51_ADialogAMenuAndBarLineAndPieGraphsInTheProgram) {
  ktest::TempDir dir;
  const std::string lib = dir.Write("graphs.kmv", kLibrary);
  const std::string mklib = "KDBASE=" + dir.path() + " " + KMORV_MKLIB_PATH + " showlib " + lib + " >/dev/null";
  ASSERT_EQ(std::system(mklib.c_str()), 0);
  const std::string bars = dir.path() + "/bars.bmp", lines = dir.path() + "/lines.bmp", pie = dir.path() + "/pie.bmp";
  const std::string plan = dir.Write("plan.txt",
                                     "click\tAsk\tOK\n"
                                     "click\tBox\tGo\n"
                                     "gone\tBox\n"
                                     "choose\tkmorv_main\t&Graphs\n"
                                     "choose\tBars\tgraph_command_157\n"
                                     "save\t" + bars + "\n"
                                     "choose\tLines\tgraph_command_157\n"
                                     "save\t" + lines + "\n"
                                     "choose\tPie\tgraph_command_157\n"
                                     "save\t" + pie + "\n"
                                     "choose\tkmorv_main\tE&xit\n");
  {
    kmorv_test::KmorvProcess kmorv(dir.path(), {"+showlib", "start"},
                                   {{"LD_PRELOAD", KMORV_PERSON_PATH}, {"KMORV_TEST_PERSON", plan}});
    ASSERT_EQ(kmorv.WaitExit(), 0) << kmorv.StderrSoFar();
  }
  const std::string err = ktest::ReadFile(dir.path() + "/stderr.txt");
  // The modal handler's text came back through the result variable; the
  // modeless dialog's click ran its handler from the idle window.
  EXPECT_TRUE(err.starts_with("modal 5 1 from the handler\nmodeless 2\nbox 49 go\n")) << err;
  EXPECT_EQ(err.find("person:"), std::string::npos) << err;
  const std::map<std::string, Mapping> mapping = Mappings(err);
  ASSERT_EQ(mapping.size(), 3u) << err;

  const QImage bar_image(QString::fromStdString(bars), "BMP");
  ASSERT_FALSE(bar_image.isNull());
  {
    SCOPED_TRACE("bars, in data order");
    const Mapping& m = mapping.at("bars");
    const double values[] = {3, 1, 4, 2};
    for (int p = 0; p < 4; ++p) {
      SCOPED_TRACE(p);
      EXPECT_EQ(Pixel(bar_image, m.At(bar_image, p + 0.5, values[p] - 0.3)), QColor(0, 0, 255));
      EXPECT_NE(Pixel(bar_image, m.At(bar_image, p + 0.5, values[p] + 0.3)), QColor(0, 0, 255));
    }
  }

  const QImage line_image(QString::fromStdString(lines), "BMP");
  ASSERT_FALSE(line_image.isNull());
  {
    SCOPED_TRACE("the line and the extra line in their colours");
    const Mapping& m = mapping.at("lines");
    EXPECT_EQ(Pixel(line_image, m.At(line_image, 1.5, 8)), QColor(0, 128, 0));
    EXPECT_EQ(Pixel(line_image, m.At(line_image, 0.2, 6)), QColor(255, 0, 255));
    EXPECT_EQ(Pixel(line_image, m.At(line_image, 2.8, 6)), QColor(255, 0, 255));
  }

  const QImage pie_image(QString::fromStdString(pie), "BMP");
  ASSERT_FALSE(pie_image.isNull());
  {
    SCOPED_TRACE("each pie slice's colour at its angle");
    const QPoint centre = mapping.at("pie").At(pie_image, 0.5, 0.5);
    const double r = 0.2 * std::min(pie_image.width(), pie_image.height());
    struct Row {
      double degrees;
      QColor colour;
    };
    for (const Row& row : {Row{45, QColor(255, 0, 0)}, Row{135, QColor(0, 255, 0)}, Row{270, QColor(0, 0, 255)}}) {
      SCOPED_TRACE(row.degrees);
      const double a = row.degrees * std::numbers::pi / 180;
      EXPECT_EQ(Pixel(pie_image, centre + QPoint(int(std::cos(a) * r), int(-std::sin(a) * r))), row.colour);
    }
  }
}

}  // namespace
