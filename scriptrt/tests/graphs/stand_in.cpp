// A recording stand-in for the charting library, loaded by the graph
// command tests under the library's own name: every entry appends a line
// "Entry(arguments)" to a log and returns what the test asked for (0 unless
// told otherwise). StandInCalls, StandInClear and StandInSetResult are the
// test's controls.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "gswdll32/gswdll32.h"

namespace {

// The call log lives in a function-local static so it exists before the first entry records,
// whatever order statics start in; the pointer StandInCalls hands out may move on the next Record
// or StandInClear.
std::string& Log() {
  static std::string log;
  return log;
}

// Results the test set, keyed by entry name (for AGInfo, the name plus the index, such as
// "AGInfo3"); setting the same key again replaces the earlier value.
std::map<std::string, double>& Results() {
  static std::map<std::string, double> results;
  return results;
}

// View numbers that GSOpenChildWin hands out: 1, 2, 3 and so on in call order, until StandInClear
// starts them at 1 again.
int32_t next_view = 1;

// Formats one call with printf rules into one log line; text past 4095 characters is cut, and each
// line ends in a newline, so the log holds one call per line.
void Record(const char* format, ...) {
  char line[4096];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(line, sizeof line, format, ap);
  va_end(ap);
  Log() += line;
  Log() += '\n';
}

// The value the test set for `entry`, or `otherwise` when none was set, which is why each entry
// returns 0 unless told differently.
double Result(const std::string& entry, double otherwise = 0) {
  auto it = Results().find(entry);
  return it == Results().end() ? otherwise : it->second;
}

// Logs an int array as its count, a colon and the values: Ints(3, {4,5,6}) gives "3:4,5,6", and a
// count of 0 gives "0:" without reading v.
std::string Ints(int32_t n, const int32_t* v) {
  std::string s = std::to_string(n) + ":";
  for (int32_t i = 0; i < n; ++i) s += (i ? "," : "") + std::to_string(v[i]);
  return s;
}

// Same layout for strings; each of the first n pointers is appended, so none of them may be null.
std::string Texts(int32_t n, const char* const* v) {
  std::string s = std::to_string(n) + ":";
  for (int32_t i = 0; i < n; ++i) s += std::string(i ? "," : "") + v[i];
  return s;
}

// Same layout for doubles in %g form, so 2.50 logs as 2.5 and 1000000 as 1e+06.
std::string Doubles(int32_t n, const double* v) {
  std::string s = std::to_string(n) + ":";
  char buf[32];
  for (int32_t i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, "%s%g", i ? "," : "", v[i]);
    s += buf;
  }
  return s;
}

// The set result cast to int32_t, dropping any fraction: a result of 2.9 returns 2.
int32_t R(const char* entry) { return int32_t(Result(entry)); }

}  // namespace

extern "C" {

// Exported with default visibility so the test can look it up in the loaded library; the text
// holds every call since the last StandInClear.
__attribute__((visibility("default"))) const char* StandInCalls(void) { return Log().c_str(); }
// Resets log, results and view numbers together, so a test that calls it first sees none of the
// earlier calls or settings.
__attribute__((visibility("default"))) void StandInClear(void) {
  Log().clear();
  Results().clear();
  next_view = 1;
}
__attribute__((visibility("default"))) void StandInSetResult(const char* entry, double result) {
  Results()[entry] = result;
}

// Each entry below logs its name and arguments, then returns R of its own name, so the test can
// make any one of them return a chosen value.
int32_t AGOpen(void) { Record("AGOpen()"); return R("AGOpen"); }
int32_t AGClose(void) { Record("AGClose()"); return R("AGClose"); }
int32_t AGReset(void) { Record("AGReset()"); return R("AGReset"); }
int32_t AGTitleG(const char* t) { Record("AGTitleG(%s)", t); return R("AGTitleG"); }
int32_t AGTitleX(const char* t) { Record("AGTitleX(%s)", t); return R("AGTitleX"); }
int32_t AGTitleY(const char* t) { Record("AGTitleY(%s)", t); return R("AGTitleY"); }
int32_t AGFontStyle(int32_t w, int32_t f, int32_t a, int32_t s) {
  Record("AGFontStyle(%d,%d,%d,%d)", w, f, a, s);
  return R("AGFontStyle");
}
int32_t AGSym(int32_t n, const int32_t* v) { Record("AGSym(%s)", Ints(n, v).c_str()); return R("AGSym"); }
int32_t AGAux(int32_t n, const int32_t* v) { Record("AGAux(%s)", Ints(n, v).c_str()); return R("AGAux"); }
int32_t AGPatt(int32_t n, const int32_t* v) { Record("AGPatt(%s)", Ints(n, v).c_str()); return R("AGPatt"); }
int32_t AGClr(int32_t n, const int32_t* v) { Record("AGClr(%s)", Ints(n, v).c_str()); return R("AGClr"); }
int32_t AGLabels(int32_t n, const char* const* v) {
  Record("AGLabels(%s)", Texts(n, v).c_str());
  return R("AGLabels");
}
int32_t AGLegend(int32_t n, const char* const* v) {
  Record("AGLegend(%s)", Texts(n, v).c_str());
  return R("AGLegend");
}
int32_t AGDist(int32_t n, const double* v) { Record("AGDist(%s)", Doubles(n, v).c_str()); return R("AGDist"); }
int32_t AGAmp(int32_t p, int32_t g, const double* d) {
  // Logs p*g doubles from d: AGAmp(2,3,d) logs six values after "6:".
  Record("AGAmp(%d,%d,%s)", p, g, Doubles(p * g, d).c_str());
  return R("AGAmp");
}
int32_t AGShow(int32_t t, int32_t s, int32_t st) { Record("AGShow(%d,%d,%d)", t, s, st); return R("AGShow"); }
int32_t AGCurveStyle(int32_t f, int32_t o, int32_t g) {
  Record("AGCurveStyle(%d,%d,%d)", f, o, g);
  return R("AGCurveStyle");
}
int32_t AGXAxisStyle(int32_t f, int32_t a, int32_t b, double c, double d) {
  Record("AGXAxisStyle(%d,%d,%d,%g,%g)", f, a, b, c, d);
  return R("AGXAxisStyle");
}
int32_t AGYAxisStyle(int32_t f, int32_t a, int32_t b, double c, double d) {
  Record("AGYAxisStyle(%d,%d,%d,%g,%g)", f, a, b, c, d);
  return R("AGYAxisStyle");
}
// A plot of x 0-4 and y 0-100 in a rectangle 800 wide and 600 high at
// (100, 150), unless the test says otherwise.
double AGInfo(int32_t i) {
  // Defaults by index 0 to 7; any other index returns -1 unless the test set a result under that
  // name, such as "AGInfo9".
  static const double kInfo[] = {4, 0, 100, 0, 800, 600, 100, 150};
  Record("AGInfo(%d)", i);
  return Result("AGInfo" + std::to_string(i), i >= 0 && i < 8 ? kInfo[i] : -1.0);
}
int32_t GSOpenServer(const char* m, int32_t* w) {
  // A null w is logged as -99, so the call still shows with a value.
  Record("GSOpenServer(%s,%d)", m, w ? *w : -99);
  return R("GSOpenServer");
}
int32_t GSCloseServer(void) { Record("GSCloseServer()"); return R("GSCloseServer"); }
int32_t GSOpenChildWin(GSHWND p, double a, double b, double c, double d, double e, int32_t f,
                       int32_t s, const char* t) {
  Record("GSOpenChildWin(%lx,%g,%g,%g,%g,%g,%d,%d,%s)", long(p), a, b, c, d, e, f, s, t);
  // next_view++ runs whether or not a result was set, so a set result replaces the returned number
  // while the count still advances.
  return int32_t(Result("GSOpenChildWin", next_view++));
}
int32_t GSCloseWin(int32_t v) { Record("GSCloseWin(%d)", v); return R("GSCloseWin"); }
int32_t GSUseView(int32_t v, int32_t f) { Record("GSUseView(%d,%d)", v, f); return R("GSUseView"); }
int32_t GSClearView(int32_t f) { Record("GSClearView(%d)", f); return R("GSClearView"); }
int32_t GSWinPaint(int32_t m) { Record("GSWinPaint(%d)", m); return R("GSWinPaint"); }
// The extents default to 1000 by 750, each overridable by its own result.
double GSGetAXExt(GSHWND w) { Record("GSGetAXExt(%lx)", long(w)); return Result("GSGetAXExt", 1000); }
double GSGetAYExt(GSHWND w) { Record("GSGetAYExt(%lx)", long(w)); return Result("GSGetAYExt", 750); }
// Handles are 0x7000 plus the view number, logged in hex, so view 1 appears as 7001; no set result
// changes them.
GSHWND GSWinHandle(int32_t v) { Record("GSWinHandle(%d)", v); return 0x7000 + v; }
int32_t GSClipWrite(double a, double b, double c, double d, int32_t w, int32_t f) {
  Record("GSClipWrite(%g,%g,%g,%g,%d,%d)", a, b, c, d, w, f);
  return R("GSClipWrite");
}
int32_t GSPicWrite(double a, double b, double c, double d, int32_t fmt, int32_t f, const char* n) {
  Record("GSPicWrite(%g,%g,%g,%g,%d,%d,%s)", a, b, c, d, fmt, f, n);
  return R("GSPicWrite");
}
int32_t GSOpenPrn(const void* s, const char* n, int32_t m) {
  // Only output_file is read from the setup; a null setup or null file name is logged as "-".
  const auto* setup = static_cast<const GSPrinterSetup*>(s);
  Record("GSOpenPrn(%s,%s,%d)", setup && setup->output_file ? setup->output_file : "-", n, m);
  return R("GSOpenPrn");
}
double GSGetPrnWid(int32_t u) { Record("GSGetPrnWid(%d)", u); return Result("GSGetPrnWid", 200); }
double GSGetPrnHt(int32_t u) { Record("GSGetPrnHt(%d)", u); return Result("GSGetPrnHt", 150); }
int32_t GSPrnSetup(double a, double b, double c, double d, int32_t u, int32_t f) {
  Record("GSPrnSetup(%g,%g,%g,%g,%d,%d)", a, b, c, d, u, f);
  return R("GSPrnSetup");
}
int32_t GSPrnOut(int32_t a, int32_t b, int32_t c) { Record("GSPrnOut(%d,%d,%d)", a, b, c); return R("GSPrnOut"); }
int32_t GSClosePrn(void) { Record("GSClosePrn()"); return R("GSClosePrn"); }
int32_t GSHotGraph(int32_t o) { Record("GSHotGraph(%d)", o); return R("GSHotGraph"); }
int32_t GSMNotify(GSHWND w, int32_t m, int32_t f) {
  // m is logged in hex, unlike the other integers in the log.
  Record("GSMNotify(%lx,%x,%d)", long(w), m, f);
  return R("GSMNotify");
}
int32_t GSLineAbs(double a, double b, double c, double d, int32_t f, int32_t s, int32_t col) {
  Record("GSLineAbs(%g,%g,%g,%g,%d,%d,%d)", a, b, c, d, f, s, col);
  return R("GSLineAbs");
}

}  // extern "C"
