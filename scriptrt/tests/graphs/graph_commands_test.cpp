// The GRAPH commands against a recording stand-in of the charting library
// (stand_in.cpp, found beside this program under the library's name) and
// stand-in frame windows (TRACE shows a failure text with a blank after it):
// which entries are called, with which arguments and
// in which order, and what the scripts get back.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "tests/run_text.h"
#include "graphs/graphs.h"
#include "gswdll32/gswdll32.h"
#include "kplatform/module.h"

namespace kmorv {
namespace {

// A frame window that logs what the run-time does to it; the test queues
// the messages a person would cause.
class FakeFrame final : public GraphFrame {
 public:
  // Every frame appends to the vector owned by FakeWindows and prefixes its handle, so one log
  // shows which window each action reached.
  FakeFrame(std::vector<std::string>* log, GraphHandle handle) : log_(log), handle_(handle) {}
  // The "destroyed" entry shows when the run-time deleted the frame object, for example after
  // GRAPHCLOSE or a user's close.
  ~FakeFrame() override { Note("destroyed"); }
  GraphHandle Handle() const override { return handle_; }
  // The client size comes from the public width and height fields, which a test changes before
  // queuing a size message.
  int ClientWidth() const override { return width; }
  int ClientHeight() const override { return height; }
  // A fixed height of 20 puts the status line at 300 - 20 = 280 in a 400 x 300 client area, as the
  // expected logs show.
  int StatusHeight() const override { return 20; }
  void SetTitle(const std::string& t) override { Note("title " + t); }
  // The last text is kept in status as well as logged, so tests can compare the current status
  // line directly.
  void SetStatus(const std::string& t) override { status = t, Note("status " + t); }
  void PlaceStatus(int y, int w, int h) override { Note(Format("status at", y, w, h)); }
  void MoveChild(GraphHandle c, int x, int y, int w, int h) override {
    Note(Format("move " + std::to_string(c), x, y, w, h));
  }
  void SetModeMenu(bool bitmap) override { Note(bitmap ? "menu bitmap" : "menu metafile"); }
  void Focus() override { Note("focus"); }
  // Messages come out one at a time, oldest first. False once the queue is empty means there is
  // nothing more for this frame.
  bool TakeMessage(GraphMessage* m) override {
    if (queue.empty()) return false;
    *m = queue.front();
    queue.pop_front();
    return true;
  }

  int width = 400, height = 300;
  std::string status;
  std::deque<GraphMessage> queue;

 private:
  void Note(const std::string& s) { log_->push_back(std::to_string(handle_) + " " + s); }
  // A d below zero means there is no fourth value. For example, Format("status at", 280, 400, 20)
  // gives "status at 280,400,20".
  static std::string Format(std::string what, int a, int b, int c, int d = -1) {
    what += " " + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c);
    return d < 0 ? what : what + "," + std::to_string(d);
  }
  std::vector<std::string>* log_;
  GraphHandle handle_;
};

class FakeWindows final : public GraphWindows {
 public:
  // Every request is logged, including refused ones. When refuse is set, null comes back, which
  // the run-time reports as "Couldn't create new Graphics Window ".
  std::unique_ptr<GraphFrame> Create(const std::string& title) override {
    log.push_back("create " + title);
    if (refuse) return nullptr;
    // Handles count from 0x5001: the first frame is 20481 (decimal) and the second is 20482. The
    // library log shows the same handle in hex, as 5001.
    auto frame = std::make_unique<FakeFrame>(&log, 0x5000 + int(frames.size()) + 1);
    // The unique_ptr goes to the run-time, so this raw pointer is valid only while that window
    // exists. Entries are never removed from frames.
    frames.push_back(frame.get());
    return frame;
  }
  std::string ChoosePictureFile() override { return picture_file; }
  // The address of setup is returned, so its file name "out.pdf" shows up as GSOpenPrn(out.pdf,,4)
  // in the print calls.
  const void* PrinterSetup() override { return &setup; }

  std::vector<std::string> log;
  std::vector<FakeFrame*> frames;  // valid while their windows exist
  bool refuse = false;
  std::string picture_file;
  GSPrinterSetup setup{nullptr, "out.pdf", nullptr, nullptr};
};

class GraphCommands : public ::testing::Test {
 protected:
  // The binding is reset first. Hooks then record message boxes as "caption: text", the windows
  // are installed, and the recording module is loaded and cleared so each test's call log starts
  // empty.
  void SetUp() override {
    ResetGraphBinding();
    SetGraphBindingHooks({[this](const std::string& c, const std::string& t) { boxes.push_back(c + ": " + t); }, {}});
    InstallGraphWindows(&windows);
    stand_in_ = kplatform::LoadModule("GSWDLL32.DLL");
    ASSERT_NE(stand_in_, nullptr) << "the stand-in beside the test program";
    stand_in_->Function<void (*)()>("StandInClear")();
  }
  // SetUp is undone in reverse: graphs close while the windows are still installed, then the
  // graphics session ends, and only then are the windows and hooks removed.
  void TearDown() override {
    CloseAllGraphs();
    StopGraphics();
    InstallGraphWindows(nullptr);
    SetGraphBindingHooks({});
    ResetGraphBinding();
  }

  // From now on the module's named entry returns result, which lets tests make calls such as
  // AGShow or GSOpenPrn fail.
  void SetResult(const char* entry, double result) {
    stand_in_->Function<void (*)(const char*, double)>("StandInSetResult")(entry, result);
  }
  // Runs `script`; its printed output.
  std::string Run(const std::string& script) { return RunText(script).out; }
  // The calls a script made.
  std::string CallsOf(const std::string& script) {
    // The log grows across runs, so a script's calls are the suffix after the length taken before
    // it. Each call is one "Name(args)" line.
    const size_t from = Log().size();
    Run(script);
    return Log().substr(from);
  }
  std::string Log() { return stand_in_->Function<const char* (*)()>("StandInCalls")(); }

  FakeWindows windows;
  std::vector<std::string> boxes;
  std::unique_ptr<kplatform::Module> stand_in_;
};

// Many cases put this first so that a current graph exists when their commands run.
constexpr const char* kOpen = R"k((GRAPHOPEN "Sales"))k";

TEST_F(GraphCommands, GraphOpenPlacesTheViewAboveTheStatusLine) {
  const std::string calls = CallsOf(R"k((PRINT (GRAPHOPEN "Sales")))k");
  // Client 400 x 300, status line 20: c = 750 * 280 / 300 = 700; the view
  // starts at c * 20 / 300.
  EXPECT_EQ(calls,
            "GSOpenServer(C,0)\n"
            "GSGetAXExt(5001)\n"
            "GSGetAYExt(5001)\n"
            "GSOpenChildWin(5001,0,46.6667,1000,700,1000,0,261,)\n"
            "GSWinPaint(0)\n");
  // The frame is created with the title, given the metafile menu (no mode argument), has its
  // status line placed at y 280 with width 400 and height 20, and is focused.
  const std::vector<std::string> frame = {"create Sales", "20481 menu metafile",
                                          "20481 status at 280,400,20", "20481 focus"};
  EXPECT_EQ(windows.log, frame);
  // Mode 1 gives the second graph a bitmap menu and id 2. GRAPHSELECT 1 then returns the graph
  // that was current, 2, so the output is "22".
  EXPECT_EQ(Run("(PRINT (GRAPHOPEN \"two\" 1) (GRAPHSELECT 1))"), "22");
  EXPECT_EQ(windows.log.back(), "20482 focus");
  // After the menu entry, the second frame logs the status placement and the focus, so the menu
  // entry is third from the end.
  EXPECT_EQ(windows.log[windows.log.size() - 3], "20482 menu bitmap");
}

TEST_F(GraphCommands, DrawGraphReplaysTheRecordInItsOrder) {
  const std::string script = std::string(kOpen) + R"k(
    (SET sym[1] 0) (SET sym[0] 3) (SET sym[1] 4)
    (SET clr[1] 0) (SET clr[0] "lred") (SET clr[1] 2)
    (SET lab[1] 0) (SET lab[0] "Jan") (SET lab[1] "Feb")
    (SET leg[0] "Sales")
    (SET dist[1] 0) (SET dist[0] 1.5) (SET dist[1] 2)
    (SET d[1] 0) (SET d[0] 7) (SET d[1] 9.5)
    (GRAPHTITLE 'W' "Window")
    (GRAPHTITLE 'T' "Title" "swiss" "bold" 12)
    (GRAPHTITLE 'X' "Months")
    (GRAPHTITLE 'Y' "Pounds" 1 16 8)
    (GRAPHAXIS 'Y' "VN" -5 3 100 2.5)
    (GRAPHSYM sym) (GRAPHCOLOUR clr) (GRAPHLABELS lab "modern" "italic" 9)
    (GRAPHKEY leg) (GRAPHINDEX dist) (GRAPHDATA 1 2 d)
    (GRAPHLINE 0 50 2 50 "XT" "dash" "lred")
    (PRINT (GRAPHUPDATE "bar" "XY"))
  )k";
  // The graph is opened in a separate run so that its opening calls stay out of the compared log.
  Run(script.substr(0, std::string(kOpen).size()));
  const size_t from = Log().size();
  EXPECT_EQ(Run(script.substr(std::string(kOpen).size())), "0");
  // The draw replays the record in a fixed order: axis style, then each title followed by its
  // font, then symbols, colours, labels with their font, legend, distances and data. After these
  // come the hot-graph setup, AGShow, the eight AGInfo queries used for extra lines, and the line
  // itself. "lred" becomes 12, and an integer colour passes through as 2.
  EXPECT_EQ(Log().substr(from),
            "AGOpen()\nAGReset()\nGSClearView(1)\nGSWinPaint(2)\nGSWinPaint(5)\nGSWinPaint(1)\n"
            "AGYAxisStyle(187,5,3,2.5,100)\n"
            "AGTitleG(Title)\nAGFontStyle(0,2,32,12)\nAGTitleX(Months)\n"
            "AGTitleY(Pounds)\nAGFontStyle(1,1,16,8)\n"
            "AGSym(2:3,4)\nAGClr(2:12,2)\n"
            "AGLabels(2:Jan,Feb)\nAGFontStyle(2,3,16,9)\nAGLegend(1:Sales)\nAGDist(2:1.5,2)\n"
            "AGAmp(2,1,2:7,9.5)\n"
            "GSHotGraph(1)\nGSMNotify(5001,511,8)\n"
            "AGShow(3,12,0)\n"
            "AGInfo(0)\nAGInfo(1)\nAGInfo(2)\nAGInfo(3)\nAGInfo(4)\nAGInfo(5)\nAGInfo(6)\nAGInfo(7)\n"
            "GSLineAbs(200,450,600,450,4,1,12)\n"
            "GSWinPaint(0)\nAGClose()\n");
  // A successful draw puts the click prompt in the status line.
  EXPECT_EQ(windows.frames[0]->status, "Click on a point to display its value");
  // The 'W' title goes to the frame window, not to the library.
  EXPECT_NE(std::find(windows.log.begin(), windows.log.end(), "20481 title Window"), windows.log.end());
}

TEST_F(GraphCommands, TheEdgeCasesOfTheCommands) {
  // Each row has a reason, a script run after kOpen, and one call line that its draw must contain.
  struct Row {
    const char* why;
    std::string script;
    std::string shown;  // the line of the draw that tells
  };
  // In the GRAPHDATA row, 2 x 3 = 6 values are needed. Array a gives 2, b gives the next 4, and
  // b[4] = 99 is ignored, so AGAmp receives 1 to 6.
  const Row kRows[] = {
      {"type name Bar3D and style XY are type 4 and style 12",
       R"k((SET d 1) (GRAPHDATA 1 1 d) (PRINT (GRAPHUPDATE "Bar3D" "XY")))k", "AGShow(4,12,0)"},
      {"the same by numbers", R"k((SET d 1) (GRAPHDATA 1 1 d) (PRINT (GRAPHUPDATE 4 12)))k",
       "AGShow(4,12,0)"},
      {"scatter with fit exp2, granularity 10 and order 3",
       R"k((PRINT (GRAPHUPDATE "scatter" 0 "exp2" 10 3)))k", "AGCurveStyle(3,3,10)"},
      {"scatter without them", R"k((PRINT (GRAPHUPDATE "scatter")))k", "AGCurveStyle(0,1,50)"},
      {"GRAPHDATA takes all of a and the first four of b",
       R"k((SET a[1] 0) (SET a[0] 1) (SET a[1] 2) (SET b[4] 0) (SET b[0] 3) (SET b[1] 4)
           (SET b[2] 5) (SET b[3] 6) (SET b[4] 99) (GRAPHDATA 2 3 a b) (PRINT (GRAPHUPDATE 3)))k",
       "AGAmp(3,2,6:1,2,3,4,5,6)"},
      {"a colour name in any case", R"k((SET c "LRED") (GRAPHCOLOUR c) (PRINT (GRAPHUPDATE 3)))k",
       "AGClr(1:12)"},
      {"pie patterns and auxiliary values",
       R"k((SET p[1] 0) (SET p[0] 1) (SET p[1] 2) (SET x 7) (PRINT (GRAPHUPDATE "pie" "M%" p x)))k",
       "AGShow(1,6176,0)"},
      {"line styles by name and statistics by name",
       R"k((SET s "dashdot") (PRINT (GRAPHUPDATE "line" "L|" s "minmax")))k", "AGPatt(1:3)"},
      {"line statistics reach AGShow", R"k((PRINT (GRAPHUPDATE 6 0 0 "curve")))k", "AGShow(6,0,16)"},
      {"an integer for an array leaves it empty", R"k((PRINT (GRAPHUPDATE "bar" "-" 0 0)))k",
       "AGShow(3,512,0)"},
      {"gantt letters", R"k((PRINT (GRAPHUPDATE "gantt" "S-X")))k", "AGShow(5,24580,0)"},
      {"hlc letters", R"k((PRINT (GRAPHUPDATE "hlc" "TCB")))k", "AGShow(11,28672,0)"},
  };
  // Each row opens a fresh graph and then closes everything, so no settings carry over into the
  // next row.
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.why);
    Run(kOpen);
    const size_t from = Log().size();
    EXPECT_EQ(Run(r.script), "0");
    const std::string calls = Log().substr(from);
    // Adding "\n" makes the whole call line match, not just a prefix of a longer call.
    EXPECT_NE(calls.find(r.shown + "\n"), std::string::npos) << calls;
    CloseAllGraphs();
  }
}

TEST_F(GraphCommands, FailuresGiveTheirTexts) {
  struct Row {
    const char* why;
    std::string script;
    std::string trace;
  };
  // Every script ends in PRINT (TRACE), so the output is exactly the failure text. Library-style
  // texts end in a blank, but "Faulty Argument Number n" does not. In the two-by-three row, a has
  // 2 elements and b has 3, one short of 6.
  const Row kRows[] = {
      {"no graph yet", "(GRAPHDATA 1 1 d)", "No current graphics window "},
      {"five elements for two by three",
       std::string(kOpen) + "(SET a[1] 0) (SET b[2] 0) (GRAPHDATA 2 3 a b)",
       "Insufficient data for graph "},
      {"no array name", std::string(kOpen) + "(GRAPHDATA 1 1)", "Insufficient arguments "},
      {"an array name that is an expression", std::string(kOpen) + "(GRAPHDATA 1 1 \"d\")", "Illegal parameter "},
      {"no such array", std::string(kOpen) + "(GRAPHDATA 1 1 nosuch)", "Non existent variable "},
      {"zero points", std::string(kOpen) + "(SET d 1) (GRAPHDATA 1 0 d)", "Need at least one element for graph data "},
      {"a text in the data", std::string(kOpen) + "(SET d \"x\") (GRAPHDATA 1 1 d)", "Invalid data type for graph "},
      {"an unknown colour", std::string(kOpen) + "(SET c \"pink\") (GRAPHCOLOUR c)", "Unrecognised parameter value "},
      {"a text symbol", std::string(kOpen) + "(SET s \"x\") (GRAPHSYM s)", "Integer values expected "},
      {"a number label", std::string(kOpen) + "(SET s 1) (GRAPHLABELS s)", "String values expected "},
      {"a text distance", std::string(kOpen) + "(SET s \"x\") (GRAPHINDEX s)", "floating point values expected "},
      {"an array command without its array", std::string(kOpen) + "(GRAPHSYM)", "Insufficient arguments "},
      {"no such array for an array command", std::string(kOpen) + "(GRAPHKEY nosuch)", "Non-existent variable "},
      {"title font without size",
       std::string(kOpen) + "(GRAPHTITLE 'T' \"t\" \"swiss\" \"bold\")", "Illegal font size "},
      {"title font of unknown face", std::string(kOpen) + "(GRAPHTITLE 'T' \"t\" \"comic\" 0 1)", "Illegal font "},
      {"title font of unknown attribute",
       std::string(kOpen) + "(GRAPHTITLE 'T' \"t\" 1 \"heavy\" 1)", "Illegal font attribute "},
      {"title kind", std::string(kOpen) + "(GRAPHTITLE 'Q' \"t\")", "Faulty Argument Number 1"},
      {"unknown graph type", std::string(kOpen) + "(GRAPHUPDATE \"donut\")", "Faulty Argument Number 1"},
      {"a style that is neither", std::string(kOpen) + "(GRAPHUPDATE 3 1.5)", "Faulty Argument Number 2"},
      {"unknown statistics", std::string(kOpen) + "(GRAPHUPDATE \"line\" 0 0 \"median\")", "Illegal statistics type "},
      {"unknown curve fit", std::string(kOpen) + "(GRAPHUPDATE \"scatter\" 0 \"spline\")", "Illegal curve style "},
      {"a text granularity", std::string(kOpen) + "(GRAPHUPDATE \"scatter\" 0 0 \"x\")", "Illegal curve granularity "},
      {"a text order", std::string(kOpen) + "(GRAPHUPDATE \"scatter\" 0 0 1 \"x\")", "Illegal curve order "},
      {"axis letter", std::string(kOpen) + "(GRAPHAXIS 'Z')", "Faulty Argument Number 1"},
      {"axis with a double where an integer goes",
       std::string(kOpen) + "(GRAPHAXIS 'X' \"V\" 1.5 1 1 1)", "Faulty Argument Number 3"},
      {"a line co-ordinate", std::string(kOpen) + "(GRAPHLINE 0 0 \"x\" 1)", "Invalid co-ordinate "},
      {"a line colour", std::string(kOpen) + "(GRAPHLINE 0 0 1 1 \"\" 0 \"pink\")", "Faulty Argument Number 7"},
      {"a print mode", std::string(kOpen) + "(GRAPHPRINT 'Q')", "Faulty Argument Number 1"},
      {"select an unknown graph", std::string(kOpen) + "(GRAPHSELECT 9)", "No such window to select "},
      {"close an unknown graph", std::string(kOpen) + "(GRAPHCLOSE 9)", "No such window to close "},
      {"open without a title", "(GRAPHOPEN 1)", "Faulty Argument Number 1"},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.why);
    // Appending the PRINT to the row's script puts the trace in the same run as the failing
    // command.
    EXPECT_EQ(Run(r.script + "(PRINT (TRACE))"), r.trace);
    CloseAllGraphs();
  }
}

TEST_F(GraphCommands, AFontFailureStillSetsTheTitle) {
  // The font part fails because it has no size, but the title text is still recorded.
  Run(std::string(kOpen) + R"k((GRAPHTITLE 'T' "Kept" "swiss" "bold"))k");
  const std::string calls = CallsOf(R"k((GRAPHUPDATE 3))k");
  // AGTitleG comes directly before GSHotGraph, with no AGFontStyle between them, because the
  // failed font was not kept.
  EXPECT_NE(calls.find("AGTitleG(Kept)\nGSHotGraph"), std::string::npos) << calls;
}

TEST_F(GraphCommands, AxisAloneReturnsToTheDefault) {
  // Axis letters "T" with empty strings where values go still give AGXAxisStyle(296,0,4,1,0) on
  // the next draw.
  Run(std::string(kOpen) + R"k((GRAPHAXIS 'X' "T" "" 4 "" 1) (GRAPHUPDATE 3))k");
  EXPECT_NE(Log().find("AGXAxisStyle(296,0,4,1,0)"), std::string::npos);
  // GRAPHAXIS with only the axis (88, the code of 'X') drops the stored style, so the next draw
  // sends no axis call.
  const std::string calls = CallsOf("(GRAPHAXIS 88) (GRAPHUPDATE 3)");
  EXPECT_EQ(calls.find("AGXAxisStyle"), std::string::npos) << calls;
}

// AGShow returning -1 fails GRAPHUPDATE without an AGClose, so the chart stays open in the
// library. The next draw therefore starts at AGReset rather than a second AGOpen, and closes
// normally.
TEST_F(GraphCommands, AFailedDrawLeavesTheChartOpenForTheNext) {
  Run(kOpen);
  SetResult("AGShow", -1);
  const size_t from = Log().size();
  EXPECT_EQ(Run("(GRAPHUPDATE 3) (PRINT (TRACE))"), "Failed to display graph ");
  const std::string first = Log().substr(from);
  EXPECT_EQ(first.find("AGClose"), std::string::npos) << first;
  SetResult("AGShow", 0);
  const size_t again = Log().size();
  EXPECT_EQ(Run("(PRINT (GRAPHUPDATE 3))"), "0");
  const std::string second = Log().substr(again);
  // Calling rfind with position 0 is a starts-with test.
  EXPECT_EQ(second.rfind("AGReset()\n", 0), 0u) << "no second AGOpen: " << second;
  EXPECT_NE(second.find("AGClose()"), std::string::npos);
}

TEST_F(GraphCommands, ARefusedTitleEndsTheDraw) {
  Run(std::string(kOpen) + R"k((GRAPHTITLE 'T' "t"))k");
  // Any nonzero result from AGTitleG, here 3, ends the draw before AGShow is reached.
  SetResult("AGTitleG", 3);
  const std::string calls = CallsOf("(GRAPHUPDATE 3) (PRINT (TRACE))");
  EXPECT_EQ(calls.find("AGShow"), std::string::npos);
  EXPECT_EQ(Run("(GRAPHUPDATE 3) (PRINT (TRACE))"), "Failed to display graph ");
}

TEST_F(GraphCommands, ExtraLinesAreMappedByThePlotInformation) {
  struct Row {
    const char* line;
    const char* drawn;
  };
  // The stand-in's plot: x 0-4 over 800 from 100, y 0-100 over 600 from 150.
  const Row kRows[] = {
      {"(GRAPHLINE 1 50 3 50)", "GSLineAbs(300,450,700,450,0,0,0)"},
      {"(GRAPHLINE 1 50 3 50 \"XYT\" 2 \"blue\")", "GSLineAbs(400,453,800,453,4,2,1)"},
      {"(GRAPHLINE 0.25 0.5 0.75 1 \"A\" \"dashdotdot\")", "GSLineAbs(300,450,700,750,0,4,0)"},
  };
  Run(kOpen);
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.line);
    // The leading (GRAPHLINE) without arguments clears the lines from earlier rows, so each draw
    // holds only that row's line.
    const std::string calls = CallsOf(std::string("(GRAPHLINE)") + r.line + "(GRAPHUPDATE 3)");
    EXPECT_NE(calls.find(std::string(r.drawn) + "\n"), std::string::npos) << calls;
  }
  // After a bare GRAPHLINE the draw contains no GSLineAbs at all.
  const std::string none = CallsOf("(GRAPHLINE) (GRAPHUPDATE 3)");
  EXPECT_EQ(none.find("GSLineAbs"), std::string::npos);
}

TEST_F(GraphCommands, InfoAndPrinting) {
  Run(kOpen);
  // Results are keyed by entry name plus index, so "AGInfo5" sets only what AGInfo(5) returns.
  SetResult("AGInfo5", 612.25);
  EXPECT_EQ(Run("(PRINT (GRAPHINFO 5))"), "612.25");
  const std::string calls = CallsOf("(PRINT (GRAPHPRINT 'L'))");
  // GRAPHPRINT 'L' switches to view 1, opens the printer named in setup, asks for the page size,
  // sets up and prints, then closes and switches back.
  EXPECT_EQ(calls,
            "GSUseView(1,0)\nGSOpenPrn(out.pdf,,4)\nGSGetPrnWid(1)\nGSGetPrnHt(1)\n"
            "GSPrnSetup(10,10,190,140,1,259)\nGSPrnOut(0,1,7)\nGSClosePrn()\nGSUseView(1,0)\n");
  SetResult("GSOpenPrn", -1);
  // When GSOpenPrn returns -1, GRAPHPRINT gives <NIL> and leaves TRACE empty, so nothing appears
  // between the bars.
  EXPECT_EQ(Run("(SET) (PRINT (GRAPHPRINT 0) \"|\" (TRACE) \"|\")"), "<NIL>||");
}

TEST_F(GraphCommands, SelectReturnsThePreviousGraphAndItsOptionsWork) {
  // Graph 2 ("b") is current and holds the data and title.
  Run(std::string(kOpen) + R"k((GRAPHOPEN "b") (SET d 4) (GRAPHDATA 1 1 d) (GRAPHTITLE 'T' "t"))k");
  // Select with option 2 clears view 1 (GSClearView, GSWinPaint(3)). Select of graph 2 with option
  // 1 makes no library call besides GSUseView, yet the draw below lacks graph 2's title and data,
  // so that option resets the script's record.
  const std::string calls = CallsOf("(PRINT (GRAPHSELECT 1 2) (GRAPHSELECT 2 1))");
  EXPECT_EQ(calls, "GSUseView(1,0)\nGSClearView(1)\nGSWinPaint(3)\nGSUseView(2,0)\n");
  // Selecting the graph that is already current returns its own id, 2.
  EXPECT_EQ(Run("(PRINT (GRAPHSELECT 2))"), "2");
  const std::string draw = CallsOf("(GRAPHUPDATE 3)");
  EXPECT_EQ(draw.find("AGTitleG"), std::string::npos) << "reset dropped the title: " << draw;
  EXPECT_EQ(draw.find("AGAmp"), std::string::npos) << "and the data";
}

TEST_F(GraphCommands, CloseDestroysTheWindowAndLeavesNoCurrentGraph) {
  Run(kOpen);
  // GRAPHCLOSE makes a single library call, GSCloseWin for the view, and the frame object is
  // deleted.
  const std::string calls = CallsOf("(PRINT (GRAPHCLOSE 1))");
  EXPECT_EQ(calls, "GSCloseWin(1)\n");
  EXPECT_EQ(windows.log.back(), "20481 destroyed");
  // With no current graph, data commands fail before reaching the record.
  EXPECT_EQ(Run("(GRAPHDATA 1 1 d) (PRINT (TRACE))"), "No current graphics window ");
  EXPECT_EQ(CurrentGraph(), nullptr);
}

TEST_F(GraphCommands, AClickedPointShowsItsValueInTheStatusLine) {
  struct Row {
    const char* why;
    const char* script;
    intptr_t lparam;
    const char* status;
  };
  // In these rows lparam carries the point in its low 16 bits and the group above them; the status
  // counts from 1. Data d = 1, 2, 3.5, 0.5 is point-major: point 1 of group 1 is d[2] = 3.5, and
  // point 0 of group 2 is d[1] = 2.
  const Row kRows[] = {
      {"two groups: label, legend name, value", R"k((SET lab[1] 0) (SET lab[0] "Jan") (SET lab[1] "Feb")
         (SET leg[1] 0) (SET leg[0] "Sales") (SET leg[1] "Costs") (GRAPHLABELS lab) (GRAPHKEY leg))k",
       0x00001, "Feb,  Sales = 3.5"},
      {"two groups without names", "", 0x10000, "Data point 1,  Data group 2 = 2"},
      {"one group: the legend name first", R"k((SET leg "Only") (GRAPHKEY leg))k", 0, "Only = 1"},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.why);
    // The one-group row uses a single point, d[0] = 1, so its click shows "Only = 1".
    const bool one_group = std::string(r.why).starts_with("one");
    Run(std::string(kOpen) + "(SET d[3] 0) (SET d[0] 1) (SET d[1] 2) (SET d[2] 3.5) (SET d[3] 0.5)" +
        (one_group ? "(GRAPHDATA 1 1 d)" : "(GRAPHDATA 2 2 d)") + r.script);
    FakeFrame* frame = windows.frames.back();
    frame->queue.push_back({GraphMessage::kPointClicked, 0, r.lparam});
    PumpGraphWindows();
    // A click before any draw leaves the status empty.
    EXPECT_EQ(frame->status, "") << "nothing before the graph is drawn";
    Run("(GRAPHUPDATE 3)");
    frame->queue.push_back({GraphMessage::kPointClicked, 0, r.lparam});
    PumpGraphWindows();
    EXPECT_EQ(frame->status, r.status);
    Run("(GRAPHUPDATE 3)");
    // A redraw keeps the shown value instead of putting the prompt back.
    EXPECT_EQ(frame->status, r.status) << "a shown value stays";
    CloseAllGraphs();
  }
}

TEST_F(GraphCommands, MenuCommandsWorkOnTheirOwnView) {
  // Graph 2 is current while graph 1's frame receives the menu commands. Each command switches to
  // view 1 and then back to view 2.
  Run(std::string(kOpen) + R"k((GRAPHOPEN "b") (GRAPHSELECT 2))k");
  FakeFrame* first = windows.frames[0];
  struct Row {
    int command;
    std::string file;
    std::string calls;
  };
  const Row kRows[] = {
      {kGraphCopy, "", "GSUseView(1,0)\nGSClipWrite(0,0,0,0,7,0)\nGSUseView(2,0)\n"},
      {kGraphPlaceable, "/tmp/p.svg", "GSUseView(1,0)\nGSPicWrite(0,0,0,0,2,0,/tmp/p.svg)\nGSUseView(2,0)\n"},
      {kGraphMetafile, "/tmp/p.svg", "GSUseView(1,0)\nGSPicWrite(0,0,0,0,3,0,/tmp/p.svg)\nGSUseView(2,0)\n"},
      {kGraphBitmapFile, "/tmp/p.bmp", "GSUseView(1,0)\nGSPicWrite(0,0,0,0,4,0,/tmp/p.bmp)\nGSUseView(2,0)\n"},
      {kGraphBitmapFile, "", "GSUseView(1,0)\nGSUseView(2,0)\n"},
      {kGraphMetafileMode, "", "GSUseView(1,0)\nGSUseView(2,0)\n"},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.command);
    windows.picture_file = r.file;
    first->queue.push_back({GraphMessage::kCommand, r.command, 0});
    const size_t from = Log().size();
    PumpGraphWindows();
    EXPECT_EQ(Log().substr(from), r.calls);
  }
  // Switching to bitmap mode clears and redraws view 1 and resets its status line to the click
  // prompt.
  first->queue.push_back({GraphMessage::kCommand, kGraphBitmapMode, 0});
  const size_t from = Log().size();
  PumpGraphWindows();
  const std::string calls = Log().substr(from);
  EXPECT_EQ(calls.rfind("GSUseView(1,0)\nGSClearView(1)\nAGOpen()\n", 0), 0u) << calls;
  EXPECT_NE(calls.find("GSWinPaint(4)\n"), std::string::npos);
  EXPECT_NE(calls.find("GSWinPaint(3)\nGSWinPaint(0)\nAGClose()\n"), std::string::npos) << "bitmap mode";
  EXPECT_EQ(windows.log.back(), "20481 status Click on a point to display its value");
}

TEST_F(GraphCommands, ResizingMovesTheStatusLineAndTheViewAndDraws) {
  Run(kOpen);
  FakeFrame* frame = windows.frames[0];
  // A size message with the size unchanged only repaints.
  frame->queue.push_back({GraphMessage::kSize, 0, 0});
  const size_t from = Log().size();
  PumpGraphWindows();
  EXPECT_EQ(Log().substr(from), "GSUseView(1,0)\nGSWinPaint(1)\nGSWinPaint(0)\nGSUseView(1,0)\n")
      << "the same size: nothing to redo";
  // The new client area is 500 x 200, so the status line goes to y 200 - 20 = 180 and the view is
  // moved to 0,0 with size 500 x 180 before a full redraw.
  frame->width = 500;
  frame->height = 200;
  frame->queue.push_back({GraphMessage::kSize, 0, 0});
  const size_t logged = windows.log.size();
  const size_t again = Log().size();
  PumpGraphWindows();
  const std::string calls = Log().substr(again);
  EXPECT_EQ(calls.rfind("GSUseView(1,0)\nGSWinPaint(1)\nGSClearView(1)\nGSWinHandle(1)\nAGOpen()", 0), 0u)
      << calls;
  const std::vector<std::string> moves(windows.log.begin() + logged, windows.log.begin() + logged + 2);
  EXPECT_EQ(moves, (std::vector<std::string>{"20481 status at 180,500,20", "20481 move 28673 0,0,500,180"}));
}

TEST_F(GraphCommands, WithoutTheLibraryGraphOpenShowsFourBoxesAndFails) {
  // The load hook reports each attempt and returns no module. One GRAPHOPEN makes four load
  // attempts, each followed by its box.
  SetGraphBindingHooks({[this](const std::string& c, const std::string& t) { boxes.push_back(c + ": " + t); },
                        [this](std::string_view name) {
                          boxes.push_back("load " + std::string(name));
                          return std::unique_ptr<kplatform::Module>();
                        }});
  EXPECT_EQ(Run(std::string("(SET) (PRINT ") + kOpen + " \"|\" (TRACE))"),
            "<NIL>|Failed to create new graphics window ");
  std::vector<std::string> expected;
  for (int i = 0; i < 4; ++i) {
    expected.push_back("load GSWDLL32.DLL");
    expected.push_back("DLL Load: Failed to load GSWDLL32.DLL");
  }
  EXPECT_EQ(boxes, expected);
  // The frame made for the graph is deleted again, and no graph is listed.
  EXPECT_EQ(windows.log.back(), "20481 destroyed");
  EXPECT_TRUE(GraphList().empty());
}

TEST_F(GraphCommands, WrappersGiveTheFailureValueOfTheirKind) {
  struct Hooks {
    const char* why;
    std::function<std::unique_ptr<kplatform::Module>(std::string_view)> load;
    size_t boxes;  // shown by the six calls
  };
  const Hooks kRows[] = {
      {"no library: a box each time", [](std::string_view) { return std::unique_ptr<kplatform::Module>(); }, 6},
      {"a library without the entries: no box",
       [](std::string_view) { return kplatform::LoadModule("tolvex32"); }, 0},
  };
  for (const Hooks& r : kRows) {
    SCOPED_TRACE(r.why);
    // The binding is reset in each row so that the load hook is consulted afresh.
    ResetGraphBinding();
    boxes.clear();
    SetGraphBindingHooks({[this](const std::string& c, const std::string& t) { boxes.push_back(c + ": " + t); },
                          r.load});
    EXPECT_EQ(gs::GSGetPrnWid(1), -1.0);
    EXPECT_EQ(gs::GSGetPrnHt(1), -1.0);
    EXPECT_EQ(gs::GSGetAXExt(0), -1.0);
    EXPECT_EQ(gs::AGInfo(0), -1.0);
    EXPECT_EQ(gs::AGOpen(), -1);
    EXPECT_EQ(gs::GSWinHandle(1), -1);
    // With no module at all, each of the six calls tries a load and shows a box. A module that
    // lacks the entries makes the calls return -1 silently.
    EXPECT_EQ(boxes.size(), r.boxes);
  }
  EXPECT_EQ(GraphicsServerName(), "GSWDLL32.DLL") << "tolvex32 reports Windows NT 4.0";
}

TEST_F(GraphCommands, NoWindowSystemNoGraphWindow) {
  // GSOpenServer is called before the window is requested, and nothing else is called once the
  // window is refused.
  windows.refuse = true;
  EXPECT_EQ(Run(std::string(kOpen) + "(PRINT (TRACE))"), "Couldn't create new Graphics Window ");
  EXPECT_EQ(Log(), "GSOpenServer(C,0)\n");
}

TEST_F(GraphCommands, StopGraphicsClosesTheSessionOnce) {
  StopGraphics();
  EXPECT_EQ(Log(), "") << "no session opened yet";
  // When GSOpenServer returns 1, the session counts as not opened, so StopGraphics sends no
  // GSCloseServer.
  SetResult("GSOpenServer", 1);
  Run(kOpen);
  StopGraphics();
  EXPECT_EQ(Log().find("GSCloseServer"), std::string::npos) << "the session never opened";
  SetResult("GSOpenServer", 0);
  Run(kOpen);
  StopGraphics();
  StopGraphics();
  const std::string log = Log();
  // Two StopGraphics calls after a successful open give exactly one GSCloseServer, since find and
  // rfind meet.
  EXPECT_EQ(log.find("GSCloseServer()"), log.rfind("GSCloseServer()"));
  EXPECT_NE(log.find("GSCloseServer()"), std::string::npos);
}

TEST_F(GraphCommands, Issue51_GraphDataWithANegativeCountFails) {
  const char* kScripts[] = {"(GRAPHDATA -1 2 d)", "(GRAPHDATA 2 -1 d)", "(GRAPHDATA -2 -3 d)"};
  for (const char* s : kScripts) {
    SCOPED_TRACE(s);
    // The array d has six elements, so the failure comes from the negative counts alone, with the
    // same text as zero.
    EXPECT_EQ(Run(std::string(kOpen) + "(SET d[5] 0) (SET) " + s + "(PRINT (TRACE))"),
              "Need at least one element for graph data ");
    CloseAllGraphs();
  }
}

TEST_F(GraphCommands, Issue51_AGraphWhoseWindowTheUserClosedIsRefusedByTheLibrary) {
  Run(std::string(kOpen) + "(SET d 4) (GRAPHDATA 1 1 d) (GRAPHUPDATE 3)");
  FakeFrame* frame = windows.frames[0];
  // A user's close sends GSCloseWin and deletes the frame. The graph leaves the list but remains
  // current.
  frame->queue.push_back({GraphMessage::kClose, 0, 0});
  const size_t from = Log().size();
  PumpGraphWindows();
  EXPECT_EQ(Log().substr(from), "GSCloseWin(1)\n");
  EXPECT_EQ(windows.log.back(), "20481 destroyed");
  EXPECT_TRUE(GraphList().empty());
  ASSERT_NE(CurrentGraph(), nullptr) << "the closed graph stays current";
  // The library refuses the closed view, as ours does.
  SetResult("GSUseView", -1);
  SetResult("AGOpen", -1);
  SetResult("AGInfo5", -1);
  const size_t again = Log().size();
  EXPECT_EQ(Run("(GRAPHUPDATE 3) (PRINT (TRACE))"), "Failed to display graph ");
  // The draw stops at the refused AGOpen. GRAPHINFO passes the library's -1 through, and
  // GRAPHPRINT gives <NIL> without a trace.
  EXPECT_EQ(Log().substr(again), "GSUseView(1,0)\nAGOpen()\n");
  EXPECT_EQ(Run("(PRINT (GRAPHINFO 5))"), "-1");
  EXPECT_EQ(Run("(SET) (PRINT (GRAPHPRINT 0) \"|\" (TRACE) \"|\")"), "<NIL>||");
  // Commands that only change the script's record still succeed and print 0 each.
  EXPECT_EQ(Run("(SET d 1) (PRINT (GRAPHDATA 1 1 d) (GRAPHLABELS 0))"), "00") << "the record still works";
  EXPECT_EQ(windows.log.back(), "20481 destroyed") << "nothing touched the window since";
}

}  // namespace
}  // namespace kmorv
