// The binding of the graph commands to the charting library: one wrapper per
// entry that the graph commands call, named like the entry. The library is
// loaded by the name "GSWDLL32.DLL" through the platform's module rule at the
// first wrapper call and stays loaded; each entry is looked up by name on
// every call. A library that cannot be loaded shows the "DLL Load" box each
// time a wrapper finds it missing; that wrapper, and one whose entry the
// library lacks, returns -1 (-1.0 for the double entries).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kplatform {
class Module;
}

namespace kmorv {

using GraphHandle = intptr_t;  // a window of the caller, pointer-sized

// The route: 1 (through tolvex32's "__" entries) when SysType() reports
// Win32s, else 0. Returns 1.
int SelectGraphBinding();
// 1 when the library is loaded (now or before), else 0 after the box.
int LoadGraphicsServer();
// The file name LoadGraphicsServer asks the module rule for.
std::string GraphicsServerName();

// What the binding needs from its program: the box of a failed load (task
// modal, no owner) and the loader; tests replace them. Empty members keep
// the defaults (the box goes to stderr; the module rule loads).
struct GraphBindingHooks {
  std::function<void(const std::string& caption, const std::string& text)> box;
  std::function<std::unique_ptr<kplatform::Module>(std::string_view name)> load;
};
void SetGraphBindingHooks(GraphBindingHooks hooks);
// Forgets the loaded library and the route (tests only).
void ResetGraphBinding();

namespace gs {

int32_t AGOpen();
int32_t AGClose();
int32_t AGReset();
int32_t AGTitleG(const char* title);
int32_t AGTitleX(const char* title);
int32_t AGTitleY(const char* title);
int32_t AGFontStyle(int32_t which, int32_t face, int32_t attribute, int32_t size);
int32_t AGSym(int32_t count, const int32_t* values);
int32_t AGAux(int32_t count, const int32_t* values);
int32_t AGPatt(int32_t count, const int32_t* values);
int32_t AGClr(int32_t count, const int32_t* values);
int32_t AGLabels(int32_t count, const char* const* texts);
int32_t AGLegend(int32_t count, const char* const* texts);
int32_t AGDist(int32_t count, const double* values);
int32_t AGAmp(int32_t points, int32_t groups, const double* data);
int32_t AGShow(int32_t type, int32_t style, int32_t statistics);
int32_t AGCurveStyle(int32_t fit, int32_t order, int32_t granularity);
int32_t AGXAxisStyle(int32_t flags, int32_t first, int32_t second, double first_d, double second_d);
int32_t AGYAxisStyle(int32_t flags, int32_t first, int32_t second, double first_d, double second_d);
double AGInfo(int32_t index);
int32_t GSOpenServer(const char* mode, int32_t* word);
int32_t GSCloseServer();
int32_t GSOpenChildWin(GraphHandle parent, double left, double bottom, double width,
                       double height, double resolution, int32_t flags, int32_t style,
                       const char* title);
int32_t GSCloseWin(int32_t view);
int32_t GSUseView(int32_t view, int32_t flags);
int32_t GSClearView(int32_t flags);
int32_t GSWinPaint(int32_t mode);
double GSGetAXExt(GraphHandle window);
double GSGetAYExt(GraphHandle window);
GraphHandle GSWinHandle(int32_t view);
int32_t GSClipWrite(double x1, double y1, double x2, double y2, int32_t what, int32_t flags);
int32_t GSPicWrite(double x1, double y1, double x2, double y2, int32_t format, int32_t flags,
                   const char* file);
int32_t GSOpenPrn(const void* setup, const char* name, int32_t mode);
double GSGetPrnWid(int32_t units);
double GSGetPrnHt(int32_t units);
int32_t GSPrnSetup(double left, double top, double right, double bottom, int32_t units,
                   int32_t flags);
int32_t GSPrnOut(int32_t first, int32_t copies, int32_t what);
int32_t GSClosePrn();
int32_t GSHotGraph(int32_t on);
int32_t GSMNotify(GraphHandle frame, int32_t message, int32_t flags);
int32_t GSLineAbs(double x1, double y1, double x2, double y2, int32_t flags, int32_t style,
                  int32_t colour);

}  // namespace gs
}  // namespace kmorv
