// Graph records, drawing, printing and the graph window procedure; see
// graphs.h.
#include "graphs/graphs.h"

#include <algorithm>

#include "kplatform/numbers.h"
#include "language/runtime.h"

namespace kmorv {

GraphFrame::~GraphFrame() = default;
GraphWindows::~GraphWindows() = default;

namespace graph_state {

// The single record set shared by every function here and by graph_state: records owns each
// GraphWindow, list and current only point into it, and current may name a record whose frame is
// already gone and which is no longer in list.
struct State {
  GraphWindows* windows = nullptr;
  // Every record alive: those in the list, and a current one whose window
  // the user closed.
  std::vector<std::unique_ptr<GraphWindow>> records;
  std::vector<GraphWindow*> list;  // newest first
  GraphWindow* current = nullptr;
  bool session_opened = false;
  bool chart_open = false;
};

// A function-local static, so the state is built on first use and lives for the program; there is
// one set of graphs per process.
State& Get() {
  static State state;
  return state;
}

}  // namespace graph_state

namespace {

using graph_state::Get;

constexpr int32_t kPointMessage = 0x511;
constexpr const char* kClickPrompt = "Click on a point to display its value";

void SetStatus(GraphWindow& g, const std::string& text) {
  if (g.frame) g.frame->SetStatus(text);
}

// A record that is neither in the list nor current is gone for good.
void ForgetUnreachable() {
  // Run after any step that can drop a record from both list and current. Example: the user closes
  // the current graph's window, so its record leaves list but stays alive as current; it is freed
  // only when Select or Close moves current elsewhere.
  auto& s = Get();
  std::erase_if(s.records, [&s](const std::unique_ptr<GraphWindow>& r) {
    return r.get() != s.current && std::find(s.list.begin(), s.list.end(), r.get()) == s.list.end();
  });
}

void Unlink(GraphWindow& g) { std::erase(Get().list, &g); }

GraphWindow* FindById(int32_t id) {
  for (GraphWindow* g : Get().list) {
    if (g->id == id) return g;
  }
  return nullptr;
}

// The window procedure's Destroy: the view goes and the record leaves the
// list; the window object goes with it.
void DestroyWindow(GraphWindow& g) {
  // An id of -1 means the library never made a view for this record, so there is nothing to close;
  // the record itself stays in records until ForgetUnreachable drops it.
  if (g.id != -1) gs::GSCloseWin(g.id);
  Unlink(g);
  g.frame.reset();
}

// Makes the current graph's view the library's active one again.
void ReselectCurrent() {
  // Commands that work on another graph select its view first; this puts the library back on the
  // current graph so later script commands draw there, and does nothing once the current graph's
  // window is gone.
  if (GraphWindow* c = Get().current; c != nullptr && c->frame) gs::GSUseView(c->id, 0);
}

void Resize(GraphWindow& g) {
  gs::GSUseView(g.id, 0);
  gs::GSWinPaint(1);
  const int width = g.frame->ClientWidth(), height = g.frame->ClientHeight();
  // Relays out only when the size really changed; the cached size starts at 0×0, so the first size
  // message always lays out. Example: client 640×480 with an 18-pixel status line puts the status
  // at y 462 and the view at 640×462.
  if (width != g.client_width || height != g.client_height) {
    g.client_width = width;
    g.client_height = height;
    gs::GSClearView(1);
    const int status = g.frame->StatusHeight();
    g.frame->PlaceStatus(height - status, width, status);
    // A view handle of 0 or -1 means the library has no child window to move; max keeps the view
    // height from going negative when the window is shorter than the status line.
    if (const GraphHandle view = gs::GSWinHandle(g.id); view != 0 && view != -1) {
      g.frame->MoveChild(view, 0, 0, width, std::max(0, height - status));
    }
    DrawGraph(g);
  }
  gs::GSWinPaint(0);
  ReselectCurrent();
}

void SwitchPaintMode(GraphWindow& g, int32_t mode) {
  // Repeating the same mode does nothing, so the view is not cleared and redrawn needlessly.
  if (g.paint_mode == mode) return;
  g.paint_mode = mode;
  g.frame->SetModeMenu(mode == 4);
  gs::GSClearView(1);
  if (mode == 5) gs::GSWinPaint(3);
  DrawGraph(g);
}

void MenuCommand(GraphWindow& g, int command) {
  // The command's library calls (copy, picture write, print) act on the active view, so this
  // graph's is selected first and the current one's restored afterwards.
  gs::GSUseView(g.id, 0);
  switch (command) {
    case kGraphPrint: PrintGraph(g, 1); break;
    case kGraphClose: DestroyWindow(g); break;
    case kGraphCopy: gs::GSClipWrite(0.0, 0.0, 0.0, 0.0, 7, 0); break;
    case kGraphPlaceable: case kGraphMetafile: case kGraphBitmapFile: {
      GraphWindows* windows = Get().windows;
      // Without an installed window system, or when the dialog is cancelled, the file is empty and
      // nothing is written.
      const std::string file = windows != nullptr ? windows->ChoosePictureFile() : std::string();
      if (!file.empty()) {
        // The three save commands choose picture format 2, 3 or 4, in the order placeable,
        // metafile, bitmap file.
        const int32_t format = command == kGraphPlaceable ? 2 : command == kGraphMetafile ? 3 : 4;
        gs::GSPicWrite(0.0, 0.0, 0.0, 0.0, format, 0, file.c_str());
      }
      break;
    }
    case kGraphBitmapMode: SwitchPaintMode(g, 4); break;
    case kGraphMetafileMode: SwitchPaintMode(g, 5); break;
    case kGraphRefresh: DrawGraph(g); break;
    default: break;
  }
  ReselectCurrent();
}

void PointClicked(GraphWindow& g, intptr_t lparam) {
  // Ignored until the graph has been drawn once. The low 16 bits of lparam are the point and the
  // next 16 the group: 0x00020005 gives point 5 of group 2, kept only while group < groups and
  // point < points; value_shown then stops DrawGraph from writing the prompt over this text.
  if (!g.drawn) return;
  const int point = int(lparam & 0xffff), group = int((lparam >> 16) & 0xffff);
  if (group >= g.groups || point >= g.points) return;
  SetStatus(g, HotPointText(g, point, group));
  g.value_shown = true;
}

// GraphWindowProc for one recorded message. False when the window is gone.
bool HandleMessage(GraphWindow& g, const GraphMessage& m) {
  // The return value is whether the frame still exists; a size message for a record with no
  // library view (id -1) is skipped.
  switch (m.kind) {
    case GraphMessage::kClose: DestroyWindow(g); return false;
    case GraphMessage::kSize:
      if (g.id != -1) Resize(g);
      break;
    case GraphMessage::kCommand: MenuCommand(g, m.command); break;
    case GraphMessage::kPointClicked: PointClicked(g, m.lparam); break;
  }
  return g.frame != nullptr;
}

std::vector<const char*> Pointers(const std::vector<std::string>& texts) {
  // The pointers aim into the strings of texts, so they are good only while texts lives unchanged;
  // each caller hands them straight to the library.
  std::vector<const char*> out;
  for (const std::string& t : texts) out.push_back(t.c_str());
  return out;
}

std::string Number(double v) { return kplatform::FormatShort(v, 6); }

}  // namespace

void InstallGraphWindows(GraphWindows* windows) { Get().windows = windows; }

void StartGraphics(Runtime& rt) {
  auto& s = Get();
  // The binding is chosen only until one open has succeeded, so a failed start retries the
  // selection next time; session_opened is set only on success, which is what StopGraphics checks.
  if (!s.session_opened) SelectGraphBinding();
  int32_t word = 0;
  if (gs::GSOpenServer("C", &word) != 0) {
    rt.Fail("Failed to start up Graphics Server");
  } else {
    s.session_opened = true;
  }
}

void StopGraphics() {
  auto& s = Get();
  if (!s.session_opened) return;
  gs::GSCloseServer();
  s.session_opened = false;
}

void PumpGraphWindows() {
  // A dialog of a menu command may serve the queue again: one pass at a time.
  static bool pumping = false;
  // The outer loop repeats whole passes until one takes no message at all, because handling a
  // message (a redraw or a dialog) can make a window record more.
  if (pumping) return;
  pumping = true;
  bool any = true;
  while (any) {
    any = false;
    // A message may close windows: walk a copy and skip the ones gone.
    for (GraphWindow* g : std::vector<GraphWindow*>(Get().list)) {
      GraphMessage m;
      // Membership and the frame are checked again before every message, since a handler may have
      // destroyed this window or another one on the walked copy.
      while (std::find(Get().list.begin(), Get().list.end(), g) != Get().list.end() && g->frame &&
             g->frame->TakeMessage(&m)) {
        any = true;
        if (!HandleMessage(*g, m)) break;
      }
    }
  }
  ForgetUnreachable();
  pumping = false;
}

void CloseAllGraphs() {
  auto& s = Get();
  // Walks a copy because DestroyWindow erases from list; current is cleared before records so
  // nothing points at a freed record, and chart_open is reset so the next draw opens the chart
  // again.
  for (GraphWindow* g : std::vector<GraphWindow*>(s.list)) DestroyWindow(*g);
  s.current = nullptr;
  s.records.clear();
  s.chart_open = false;
}

GraphWindow* CurrentGraph() { return Get().current; }
std::vector<GraphWindow*> GraphList() { return Get().list; }

// The whole record is replayed into the library on every draw, so a draw after a resize or mode
// switch shows exactly what the script set.
bool DrawGraph(GraphWindow& g) {
  auto& s = Get();
  // The library refuses the view of a window that is gone, so nothing is
  // drawn into another graph's view.
  if (!g.frame) gs::GSUseView(g.id, 0);
  // An early false return below leaves chart_open true, so a later draw uses the chart already
  // open instead of calling AGOpen again.
  if (!s.chart_open && gs::AGOpen() != 0) return false;
  s.chart_open = true;
  gs::AGReset();
  gs::GSClearView(1);
  gs::GSWinPaint(2);
  gs::GSWinPaint(g.paint_mode);
  gs::GSWinPaint(1);
  if (g.x_axis.present) {
    gs::AGXAxisStyle(g.x_axis.flags, g.x_axis.first, g.x_axis.second, g.x_axis.first_d, g.x_axis.second_d);
  }
  if (g.y_axis.present) {
    gs::AGYAxisStyle(g.y_axis.flags, g.y_axis.first, g.y_axis.second, g.y_axis.first_d, g.y_axis.second_d);
  }
  if (g.window_title.set && g.frame) g.frame->SetTitle(g.window_title.text);
  // Font slot 0 is the graph title's and slot 1 serves both axis titles; labels use slot 2 and the
  // legend slot 3 below. Any refused call ends the draw with false and leaves drawn as it was.
  struct TitleCall {
    const GraphTitle& title;
    int32_t (*call)(const char*);
    int32_t font;
  };
  for (const TitleCall& t : {TitleCall{g.title, gs::AGTitleG, 0}, TitleCall{g.x_title, gs::AGTitleX, 1},
                             TitleCall{g.y_title, gs::AGTitleY, 1}}) {
    if (!t.title.set) continue;
    if (t.call(t.title.text.c_str()) != 0) return false;
    if (t.title.font.set &&
        gs::AGFontStyle(t.font, t.title.font.face, t.title.font.attribute, t.title.font.size) != 0) {
      return false;
    }
  }
  struct ArrayCall {
    const std::vector<int32_t>& values;
    int32_t (*call)(int32_t, const int32_t*);
  };
  for (const ArrayCall& a : {ArrayCall{g.symbols, gs::AGSym}, ArrayCall{g.aux, gs::AGAux},
                             ArrayCall{g.patterns, gs::AGPatt}, ArrayCall{g.colours, gs::AGClr}}) {
    // Empty arrays are not sent at all, so the library keeps its own symbols, patterns and
    // colours.
    if (!a.values.empty() && a.call(int32_t(a.values.size()), a.values.data()) != 0) return false;
  }
  if (!g.labels.empty()) {
    const std::vector<const char*> p = Pointers(g.labels);
    if (gs::AGLabels(int32_t(p.size()), p.data()) != 0) return false;
    if (g.label_font.set && gs::AGFontStyle(2, g.label_font.face, g.label_font.attribute, g.label_font.size) != 0) {
      return false;
    }
  }
  if (!g.legend.empty()) {
    const std::vector<const char*> p = Pointers(g.legend);
    if (gs::AGLegend(int32_t(p.size()), p.data()) != 0) return false;
    if (g.legend_font.set &&
        gs::AGFontStyle(3, g.legend_font.face, g.legend_font.attribute, g.legend_font.size) != 0) {
      return false;
    }
  }
  if (!g.distances.empty() && gs::AGDist(int32_t(g.distances.size()), g.distances.data()) != 0) {
    return false;
  }
  if (g.type == 9) gs::AGCurveStyle(g.fit, g.order, g.granularity);
  if (!g.data.empty() && gs::AGAmp(g.points, g.groups, g.data.data()) != 0) return false;
  gs::GSHotGraph(1);
  // Click messages go to the frame's client window; with the frame gone a handle of 0 is passed.
  gs::GSMNotify(g.frame ? g.frame->Handle() : 0, kPointMessage, 8);
  if (gs::AGShow(g.type, g.style, g.statistics) != 0) return false;
  // Drawn after AGShow, so the AGInfo values that DrawGraphLine reads describe the chart just laid
  // out.
  for (const GraphLine& line : g.lines) DrawGraphLine(line);
  if (g.paint_mode == 4) gs::GSWinPaint(3);
  gs::GSWinPaint(0);
  gs::AGClose();
  s.chart_open = false;
  g.drawn = true;
  // The click prompt is written only until a clicked value has been shown, so a redraw keeps that
  // value in the status line.
  if (!g.value_shown) SetStatus(g, kClickPrompt);
  return true;
}

void DrawGraphLine(const GraphLine& line) {
  double info[8];
  // AGInfo 0-7 are read as x max, x min, y max, y min, plot width, plot height, left and bottom.
  // Without flag 1, x is taken in point slots. Example: 10 points, width 840, left 110, x 3 with
  // flag 2: 3.5 / 10 × 840 + 110 = 404.
  for (int i = 0; i < 8; ++i) info[i] = gs::AGInfo(i);
  auto map_x = [&](double x) {
    if (!(line.flags & 1)) {
      if (line.flags & 2) x += 0.5;
      x /= info[0] - info[1];
    }
    return x * info[4] + info[6];
  };
  auto map_y = [&](double y) {
    if (!(line.flags & 1)) {
      if (line.flags & 4) y += 0.5;
      y /= info[2] - info[3];
    }
    return y * info[5] + info[7];
  };
  gs::GSLineAbs(map_x(line.x1), map_y(line.y1), map_x(line.x2), map_y(line.y2),
                (line.flags & 8) ? 4 : 0, line.style, line.colour);
}

bool PrintGraph(GraphWindow& g, int32_t mode) {
  GraphWindows* windows = Get().windows;
  // Printing is skipped only when the library refused the view and the window is gone; with the
  // window alive it goes ahead whatever GSUseView returned.
  const bool refused = gs::GSUseView(g.id, 0) != 0 && !g.frame;
  bool printed = false;
  if (!refused && gs::GSOpenPrn(windows ? windows->PrinterSetup() : nullptr, "", mode) == 0) {
    const double width = gs::GSGetPrnWid(1), height = gs::GSGetPrnHt(1);
    // A margin of 10 is kept on every side of the printer page.
    gs::GSPrnSetup(10.0, 10.0, width - 10, height - 10, 1, 259);
    gs::GSPrnOut(0, 1, 7);
    gs::GSClosePrn();
    printed = true;
  }
  ReselectCurrent();
  return printed;
}

std::string HotPointText(const GraphWindow& g, int point, int group) {
  // The caller must keep point < points and group < groups (PointClicked checks this). With one
  // group the point is named from the legend, then the labels: with no legend and two labels,
  // point 2 reads "Data point 3 = …". With more groups the labels name the point and the legend
  // names the group.
  const double value = g.data[size_t(point) * g.groups + group];
  std::string text;
  if (g.groups == 1) {
    if (size_t(point) < g.legend.size()) {
      text = g.legend[point];
    } else if (size_t(point) < g.labels.size()) {
      text = g.labels[point];
    } else {
      text = "Data point " + std::to_string(point + 1);
    }
    return text + " = " + Number(value);
  }
  text = size_t(point) < g.labels.size() ? g.labels[point] : "Data point " + std::to_string(point + 1);
  text += size_t(group) < g.legend.size() ? ",  " + g.legend[group]
                                          : ",  Data group " + std::to_string(group + 1);
  return text + " = " + Number(value);
}

// For graph_commands.cpp: opening, selecting and closing records.
namespace graph_state {

GraphWindow* Open(std::unique_ptr<GraphWindow> record) {
  auto& s = Get();
  GraphWindow* g = record.get();
  s.records.push_back(std::move(record));
  // The new record goes to the front of the list; a previous current whose window was closed
  // becomes unreachable here and is freed.
  s.list.insert(s.list.begin(), g);
  s.current = g;
  ForgetUnreachable();
  return g;
}

GraphWindow* Find(int32_t id) { return FindById(id); }

int32_t Select(GraphWindow* g) {
  auto& s = Get();
  // Returns 0 when nothing was current; g may be null, which leaves no current graph.
  const int32_t before = s.current != nullptr ? s.current->id : 0;
  s.current = g;
  ForgetUnreachable();
  return before;
}

void Close(GraphWindow& g) {
  auto& s = Get();
  // Clearing current first lets ForgetUnreachable free the record, so g must not be used after
  // this call.
  if (s.current == &g) s.current = nullptr;
  DestroyWindow(g);
  ForgetUnreachable();
}

GraphWindows* Windows() { return Get().windows; }

}  // namespace graph_state
}  // namespace kmorv
