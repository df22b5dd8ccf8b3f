// The wrappers of graph_binding.h. The library's own header gives the entry
// types, so a wrapper and the entry it calls cannot drift apart.
#include "graphs/graph_binding.h"

#include <cstdio>
#include <type_traits>

#include "gswdll32/gswdll32.h"
#include "kplatform/module.h"
#include "tolvex32.h"

namespace kmorv {
namespace {

// The route and the modules loaded for it, shared by every wrapper below through State().
struct Binding {
  bool compatibility = false;
  // The graphics server, loaded once by LoadGraphicsServer and kept until ResetGraphBinding.
  std::unique_ptr<kplatform::Module> library;
  // Loaded on the first compatibility-route lookup; while it stays empty, each lookup tries again.
  std::unique_ptr<kplatform::Module> tolvex;
  GraphBindingHooks hooks;
};

// A function-local static, made on first use and shared by every caller in the process.
Binding& State() {
  static Binding binding;
  return binding;
}

void ShowBox(const std::string& caption, const std::string& text) {
  Binding& b = State();
  // With no box hook set, the message goes to standard error as "caption: text".
  if (b.hooks.box) return b.hooks.box(caption, text);
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

std::unique_ptr<kplatform::Module> Load(std::string_view name) {
  Binding& b = State();
  // A load hook, when set, replaces the platform loader for both libraries.
  return b.hooks.load ? b.hooks.load(name) : kplatform::LoadModule(name);
}

// The entry `name` of the route's library, or nullptr (the box has been
// shown when the library itself is missing).
void* Entry(const char* name) {
  Binding& b = State();
  if (b.compatibility) {
    if (!b.tolvex) b.tolvex = Load("tolvex32");
    // The compatibility route looks the name up with a "__" prefix, so "AGOpen" is found as
    // "__AGOpen".
    return b.tolvex ? b.tolvex->Symbol(("__" + std::string(name)).c_str()) : nullptr;
  }
  // LoadGraphicsServer shows its own box on failure, so this path only returns nullptr.
  if (LoadGraphicsServer() == 0) return nullptr;
  return b.library->Symbol(name);
}

// Calls the entry `name` of type `Fn` with `args`.
template <typename Fn, typename... Args>
auto Call(const char* name, Args... args) {
  using Result = std::invoke_result_t<Fn, Args...>;
  // The entry's address is cast to the type the library's header declares for that name, and the
  // arguments are passed on unchanged.
  const auto fn = reinterpret_cast<Fn>(Entry(name));
  if (fn == nullptr) {
    // A missing entry or library gives -1 in the entry's own result type: -1.0 for AGInfo and the
    // other double-returning entries.
    if constexpr (std::is_floating_point_v<Result>) {
      return Result(-1.0);
    } else {
      return Result(-1);
    }
  }
  return fn(args...);
}

}  // namespace

std::string GraphicsServerName() {
  // The short name is chosen only when all three tests hold. With system type 2 and major version
  // 3, minor 50 gives "GSWDLL.DLL", but minor 51 gives "GSWDLL32.DLL".
  return SysType() == 2 && MajorVersion() < 4 && MinorVersion() < 51 ? "GSWDLL.DLL" : "GSWDLL32.DLL";
}

int SelectGraphBinding() {
  // Only the route is chosen here; nothing is loaded until the first call. The function returns 1
  // whatever the system type.
  State().compatibility = SysType() == 0;
  return 1;
}

int LoadGraphicsServer() {
  Binding& b = State();
  // Once the library is loaded, later calls return at once. A failed load leaves it empty, so the
  // next call tries again and shows the box again.
  if (b.library) return 1;
  const std::string name = GraphicsServerName();
  b.library = Load(name);
  if (b.library) return 1;
  char text[128];
  // The message is cut to fit 128 bytes when the name is long.
  std::snprintf(text, sizeof text, "Failed to load %s", name.c_str());
  ShowBox("DLL Load", text);
  return 0;
}

// Replaces both hooks; modules that are already loaded stay as they are.
void SetGraphBindingHooks(GraphBindingHooks hooks) { State().hooks = std::move(hooks); }

// Hooks are kept. The modules are released, so the next call chooses the route anew unless
// SelectGraphBinding runs again.
void ResetGraphBinding() {
  Binding& b = State();
  b.compatibility = false;
  b.library.reset();
  b.tolvex.reset();
}

namespace gs {

// Each wrapper below calls the library entry of the same name with its arguments, or returns -1
// when that entry cannot be found.
int32_t AGOpen() { return Call<decltype(&::AGOpen)>("AGOpen"); }
int32_t AGClose() { return Call<decltype(&::AGClose)>("AGClose"); }
int32_t AGReset() { return Call<decltype(&::AGReset)>("AGReset"); }
int32_t AGTitleG(const char* t) { return Call<decltype(&::AGTitleG)>("AGTitleG", t); }
int32_t AGTitleX(const char* t) { return Call<decltype(&::AGTitleX)>("AGTitleX", t); }
int32_t AGTitleY(const char* t) { return Call<decltype(&::AGTitleY)>("AGTitleY", t); }
int32_t AGFontStyle(int32_t which, int32_t face, int32_t attribute, int32_t size) {
  return Call<decltype(&::AGFontStyle)>("AGFontStyle", which, face, attribute, size);
}
int32_t AGSym(int32_t n, const int32_t* v) { return Call<decltype(&::AGSym)>("AGSym", n, v); }
int32_t AGAux(int32_t n, const int32_t* v) { return Call<decltype(&::AGAux)>("AGAux", n, v); }
int32_t AGPatt(int32_t n, const int32_t* v) { return Call<decltype(&::AGPatt)>("AGPatt", n, v); }
int32_t AGClr(int32_t n, const int32_t* v) { return Call<decltype(&::AGClr)>("AGClr", n, v); }
int32_t AGLabels(int32_t n, const char* const* t) { return Call<decltype(&::AGLabels)>("AGLabels", n, t); }
int32_t AGLegend(int32_t n, const char* const* t) { return Call<decltype(&::AGLegend)>("AGLegend", n, t); }
int32_t AGDist(int32_t n, const double* v) { return Call<decltype(&::AGDist)>("AGDist", n, v); }
int32_t AGAmp(int32_t points, int32_t groups, const double* data) {
  return Call<decltype(&::AGAmp)>("AGAmp", points, groups, data);
}
int32_t AGShow(int32_t type, int32_t style, int32_t statistics) {
  return Call<decltype(&::AGShow)>("AGShow", type, style, statistics);
}
int32_t AGCurveStyle(int32_t fit, int32_t order, int32_t granularity) {
  return Call<decltype(&::AGCurveStyle)>("AGCurveStyle", fit, order, granularity);
}
int32_t AGXAxisStyle(int32_t flags, int32_t first, int32_t second, double fd, double sd) {
  return Call<decltype(&::AGXAxisStyle)>("AGXAxisStyle", flags, first, second, fd, sd);
}
int32_t AGYAxisStyle(int32_t flags, int32_t first, int32_t second, double fd, double sd) {
  return Call<decltype(&::AGYAxisStyle)>("AGYAxisStyle", flags, first, second, fd, sd);
}
double AGInfo(int32_t index) { return Call<decltype(&::AGInfo)>("AGInfo", index); }
int32_t GSOpenServer(const char* mode, int32_t* word) {
  return Call<decltype(&::GSOpenServer)>("GSOpenServer", mode, word);
}
int32_t GSCloseServer() { return Call<decltype(&::GSCloseServer)>("GSCloseServer"); }
int32_t GSOpenChildWin(GraphHandle parent, double left, double bottom, double width,
                       double height, double resolution, int32_t flags, int32_t style,
                       const char* title) {
  return Call<decltype(&::GSOpenChildWin)>("GSOpenChildWin", parent, left, bottom, width, height,
                                 resolution, flags, style, title);
}
int32_t GSCloseWin(int32_t view) { return Call<decltype(&::GSCloseWin)>("GSCloseWin", view); }
int32_t GSUseView(int32_t view, int32_t flags) { return Call<decltype(&::GSUseView)>("GSUseView", view, flags); }
int32_t GSClearView(int32_t flags) { return Call<decltype(&::GSClearView)>("GSClearView", flags); }
int32_t GSWinPaint(int32_t mode) { return Call<decltype(&::GSWinPaint)>("GSWinPaint", mode); }
double GSGetAXExt(GraphHandle window) { return Call<decltype(&::GSGetAXExt)>("GSGetAXExt", window); }
double GSGetAYExt(GraphHandle window) { return Call<decltype(&::GSGetAYExt)>("GSGetAYExt", window); }
GraphHandle GSWinHandle(int32_t view) { return Call<decltype(&::GSWinHandle)>("GSWinHandle", view); }
int32_t GSClipWrite(double x1, double y1, double x2, double y2, int32_t what, int32_t flags) {
  return Call<decltype(&::GSClipWrite)>("GSClipWrite", x1, y1, x2, y2, what, flags);
}
int32_t GSPicWrite(double x1, double y1, double x2, double y2, int32_t format, int32_t flags,
                   const char* file) {
  return Call<decltype(&::GSPicWrite)>("GSPicWrite", x1, y1, x2, y2, format, flags, file);
}
int32_t GSOpenPrn(const void* setup, const char* name, int32_t mode) {
  return Call<decltype(&::GSOpenPrn)>("GSOpenPrn", setup, name, mode);
}
double GSGetPrnWid(int32_t units) { return Call<decltype(&::GSGetPrnWid)>("GSGetPrnWid", units); }
double GSGetPrnHt(int32_t units) { return Call<decltype(&::GSGetPrnHt)>("GSGetPrnHt", units); }
int32_t GSPrnSetup(double left, double top, double right, double bottom, int32_t units,
                   int32_t flags) {
  return Call<decltype(&::GSPrnSetup)>("GSPrnSetup", left, top, right, bottom, units, flags);
}
int32_t GSPrnOut(int32_t first, int32_t copies, int32_t what) {
  return Call<decltype(&::GSPrnOut)>("GSPrnOut", first, copies, what);
}
int32_t GSClosePrn() { return Call<decltype(&::GSClosePrn)>("GSClosePrn"); }
int32_t GSHotGraph(int32_t on) { return Call<decltype(&::GSHotGraph)>("GSHotGraph", on); }
int32_t GSMNotify(GraphHandle frame, int32_t message, int32_t flags) {
  return Call<decltype(&::GSMNotify)>("GSMNotify", frame, message, flags);
}
int32_t GSLineAbs(double x1, double y1, double x2, double y2, int32_t flags, int32_t style,
                  int32_t colour) {
  return Call<decltype(&::GSLineAbs)>("GSLineAbs", x1, y1, x2, y2, flags, style, colour);
}

}  // namespace gs
}  // namespace kmorv
