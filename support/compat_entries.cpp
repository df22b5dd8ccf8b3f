// The graph and serial entries. On Win32s they packed their arguments into a
// block and crossed into 16-bit code through the universal thunk; no system
// this library is built for can run that code, so there is no thunk and no
// companion, and every entry fails at once with the value a caller of the
// charting library recognises as failure (-1, or -1.0 for a double). The
// script run-time never calls them: on an NT-family system it calls its
// charting library directly.
#include "tolvex32.h"

namespace {

constexpr int32_t kNoThunk = -1;
constexpr double kNoThunkDouble = -1.0;

}  // namespace

extern "C" {

int32_t TolvexAGOpen(void) { return kNoThunk; }
int32_t TolvexAGClose(void) { return kNoThunk; }
int32_t TolvexAGReset(void) { return kNoThunk; }
int32_t TolvexAGTitleG(const char*) { return kNoThunk; }
int32_t TolvexAGTitleX(const char*) { return kNoThunk; }
int32_t TolvexAGTitleY(const char*) { return kNoThunk; }
int32_t TolvexAGLabels(int32_t, void*) { return kNoThunk; }
int32_t TolvexAGLegend(int32_t, void*) { return kNoThunk; }
int32_t TolvexAGAmp(int32_t, int32_t, void*) { return kNoThunk; }
int32_t TolvexAGDist(int32_t, void*) { return kNoThunk; }
int32_t TolvexAGPatt(int32_t, void*) { return kNoThunk; }
int32_t TolvexAGSym(int32_t, void*) { return kNoThunk; }
int32_t TolvexAGAux(int32_t, void*) { return kNoThunk; }
int32_t TolvexAGClr(int32_t, void*) { return kNoThunk; }
int32_t TolvexAGShow(int32_t, int32_t, int32_t) { return kNoThunk; }
int32_t TolvexAGCurveStyle(int32_t, int32_t, int32_t) { return kNoThunk; }
int32_t TolvexAGFontStyle(int32_t, int32_t, int32_t, int32_t) { return kNoThunk; }
int32_t TolvexAGLegendStyle(int32_t) { return kNoThunk; }
int32_t TolvexAGXAxisStyle(int32_t, int32_t, int32_t, double, double) { return kNoThunk; }
int32_t TolvexAGYAxisStyle(int32_t, int32_t, int32_t, double, double) { return kNoThunk; }
int32_t TolvexAGHot(int32_t) { return kNoThunk; }
int32_t TolvexGSOpenServer(void*, void*) { return kNoThunk; }
int32_t TolvexGSCloseServer(void) { return kNoThunk; }
int32_t TolvexGSOpenWin(double, double, double, double, double, int32_t, int32_t, void*) {
  return kNoThunk;
}
int32_t TolvexGSOpenChildWin(int32_t, double, double, double, double, double, int32_t, int32_t,
                             void*) {
  return kNoThunk;
}
int32_t TolvexGSCloseWin(int32_t) { return kNoThunk; }
int32_t TolvexGSOpenView(int32_t, double, double, double, double, double) { return kNoThunk; }
int32_t TolvexGSCloseView(int32_t, int32_t, int32_t) { return kNoThunk; }
int32_t TolvexGSUseView(int32_t, int32_t) { return kNoThunk; }
double TolvexGSGetAXExt(int32_t) { return kNoThunkDouble; }
double TolvexGSGetAYExt(int32_t) { return kNoThunkDouble; }
int32_t TolvexGSWinHandle(int32_t) { return kNoThunk; }
int32_t TolvexGSPicWrite(double, double, double, double, int32_t, int32_t, void*) {
  return kNoThunk;
}
int32_t TolvexGSClipWrite(double, double, double, double, int32_t, int32_t) { return kNoThunk; }
int32_t TolvexGSClearView(int32_t) { return kNoThunk; }
int32_t TolvexGSOpenPrn(void*, void*, int32_t) { return kNoThunk; }
int32_t TolvexGSClosePrn(void) { return kNoThunk; }
double TolvexGSGetPrnWid(int32_t) { return kNoThunkDouble; }
double TolvexGSGetPrnHt(int32_t) { return kNoThunkDouble; }
int32_t TolvexGSPrnSetup(double, double, double, double, int32_t, int32_t) { return kNoThunk; }
int32_t TolvexGSPrnOut(int32_t, int32_t, int32_t) { return kNoThunk; }
int32_t TolvexGSHotGraph(int32_t) { return kNoThunk; }
int32_t TolvexGSMNotify(int32_t, int32_t, int32_t) { return kNoThunk; }
double TolvexAGInfo(int32_t) { return kNoThunkDouble; }
int32_t TolvexGSLineAbs(double, double, double, double, int32_t, int32_t, int32_t) {
  return kNoThunk;
}
int32_t TolvexGSWinPaint(int32_t) { return kNoThunk; }
int32_t TolvexGSWinNotify(int32_t, int32_t, int32_t) { return kNoThunk; }

int32_t rs232_init(int32_t, int32_t, int32_t, int32_t) { return kNoThunk; }
int32_t rs232_read(int32_t, void*, int32_t) { return kNoThunk; }
int32_t rs232_write(int32_t, void*, int32_t) { return kNoThunk; }
int32_t rs232_exit(int32_t) { return kNoThunk; }

}  // extern "C"
