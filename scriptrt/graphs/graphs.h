// Graph windows of the script run-time: one record per window with
// everything a script said about its graph, replayed to the charting library
// (graph_binding.h) on every draw. The commands are in graph_commands.cpp;
// the windows themselves belong to the program (graph_window.cpp on Qt, a
// test's stand-in), reached through GraphFrame. Without an installed window
// system (kmorv-run) no graph window can be opened.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphs/graph_binding.h"

namespace kmorv {

class Runtime;

// What a graph window recorded for the run-time to handle.
struct GraphMessage {
  enum Kind { kSize, kCommand, kPointClicked, kClose } kind = kSize;
  int command = 0;      // kCommand: a GraphMenu id 150-161
  intptr_t lparam = 0;  // kPointClicked: point in the low, group in the high word
};

// GraphMenu commands.
enum GraphMenuId {
  kGraphPrint = 150, kGraphClose = 152, kGraphCopy = 153, kGraphPlaceable = 155,
  kGraphMetafile = 156, kGraphBitmapFile = 157, kGraphBitmapMode = 159,
  kGraphMetafileMode = 160, kGraphRefresh = 161
};

// One frame window with its status line. Destroying the object destroys the
// window.
class GraphFrame {
 public:
  virtual ~GraphFrame();
  // The client area: the parent of the library's view and the window that
  // the library's click messages go to.
  virtual GraphHandle Handle() const = 0;
  virtual int ClientWidth() const = 0;
  virtual int ClientHeight() const = 0;
  // The window font's height plus its external leading plus 2.
  virtual int StatusHeight() const = 0;
  virtual void SetTitle(const std::string& title) = 0;
  virtual void SetStatus(const std::string& text) = 0;
  virtual void PlaceStatus(int y, int width, int height) = 0;
  // Moves a window of the library inside the client area, without repainting.
  virtual void MoveChild(GraphHandle child, int x, int y, int width, int height) = 0;
  // The Mode menu: Bitmap or Metafile checked, Print greyed in bitmap mode.
  virtual void SetModeMenu(bool bitmap) = 0;
  virtual void Focus() = 0;
  // The oldest recorded message; false when none is waiting.
  virtual bool TakeMessage(GraphMessage* message) = 0;
};

class GraphWindows {
 public:
  virtual ~GraphWindows();
  // A new shown frame window titled `title`; nullptr when it cannot be made.
  virtual std::unique_ptr<GraphFrame> Create(const std::string& title) = 0;
  // ChoosePictureFile: the save dialog; empty when cancelled.
  virtual std::string ChoosePictureFile() = 0;
  // The default printer set-up block that GSOpenPrn receives.
  virtual const void* PrinterSetup() = 0;
};

// The program's window system; nullptr: none.
void InstallGraphWindows(GraphWindows* windows);

struct GraphFont {
  bool set = false;
  int32_t face = -1, attribute = -1, size = -1;
};

struct GraphTitle {
  bool set = false;
  std::string text;
  GraphFont font;
};

struct GraphLine {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int32_t flags = 0;  // 1 absolute, 2 centre x, 4 centre y, 8 thick
  int32_t style = 0, colour = 0;
};

struct AxisBlock {
  bool present = false;
  int32_t flags = 0, first = 0, second = 0;
  double first_d = 0, second_d = 0;
};

struct GraphWindow {
  bool drawn = false;
  bool value_shown = false;
  int32_t id = -1;
  std::unique_ptr<GraphFrame> frame;  // null once the window is gone
  int32_t type = 0, style = 0, statistics = 0;
  GraphTitle window_title, title, x_title, y_title;
  std::vector<int32_t> symbols, aux, patterns, colours;
  std::vector<std::string> labels, legend;
  GraphFont label_font, legend_font;
  std::vector<double> distances;
  int32_t fit = 0, granularity = 50, order = 1;
  std::vector<double> data;  // data[p * groups + g]
  int32_t groups = 0, points = 0;
  int client_width = 0, client_height = 0;
  std::vector<GraphLine> lines;
  int32_t paint_mode = 5;  // 4 bitmap, 5 metafile
  AxisBlock x_axis, y_axis;
};

// StartGraphics: selects the binding until a session has opened, then
// GSOpenServer; a refusal records "Failed to start up Graphics Server".
void StartGraphics(Runtime& rt);
// GSCloseServer once, when a session was opened.
void StopGraphics();
// Handles every waiting message of every graph window until none is left.
void PumpGraphWindows();
// Destroys every graph window and forgets the records (end of a run, tests).
void CloseAllGraphs();

// The current graph (it may be one whose window the user closed); the list,
// newest first.
GraphWindow* CurrentGraph();
std::vector<GraphWindow*> GraphList();

// Draws `graph` through the library; false when the library refused.
bool DrawGraph(GraphWindow& graph);
void DrawGraphLine(const GraphLine& line);
// PrintGraph: false when the printer could not be opened.
bool PrintGraph(GraphWindow& graph, int32_t mode);
// The status text of a click on `point` of `group`.
std::string HotPointText(const GraphWindow& graph, int point, int group);

// The records as the commands see them.
namespace graph_state {
// Makes `record` the newest graph and the current one.
GraphWindow* Open(std::unique_ptr<GraphWindow> record);
// The graph of the list with this id; nullptr if none.
GraphWindow* Find(int32_t id);
// Makes `graph` current; the id of the one current before (0: none).
int32_t Select(GraphWindow* graph);
// Destroys the window and frees the record.
void Close(GraphWindow& graph);
GraphWindows* Windows();
}  // namespace graph_state

}  // namespace kmorv
