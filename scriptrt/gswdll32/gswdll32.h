/* libGSWDLL32.so: the charting library of the script run-time, loaded by the
 * name "GSWDLL32.DLL" through the platform's module rule.
 *
 * Two families of entries: AG* build one chart (titles, fonts, arrays, data)
 * between AGOpen and AGClose and draw it with AGShow into the current view;
 * GS* run the session, the views (child widgets of a caller's window), hot
 * points, pictures, the clipboard and the printer.
 *
 * Conventions of every export:
 *  - C linkage; results 0 for success, negative for failure; double entries
 *    give -1.0 when they cannot answer.
 *  - Window handles are pointer-sized: a GSHWND is a QWidget* of the caller.
 *  - Integer arrays hold 32-bit elements; text arrays are arrays of pointers.
 *  - Only the caller's GUI thread calls in; no exception leaves an entry.
 *
 * Plot co-ordinates ("absolute" units, GSLineAbs and AGInfo 4-7) run from 0
 * to 1000 across and up a view, whatever its size in pixels.
 */
#ifndef GSWDLL32_GSWDLL32_H_
#define GSWDLL32_GSWDLL32_H_

#include <stdint.h>

#define GSW_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

typedef intptr_t GSHWND;

/* Chart building. */
GSW_API int32_t AGOpen(void);
GSW_API int32_t AGClose(void);
GSW_API int32_t AGReset(void);
GSW_API int32_t AGTitleG(const char* title);
GSW_API int32_t AGTitleX(const char* title);
GSW_API int32_t AGTitleY(const char* title);
/* which: 0 graph title, 1 axis titles, 2 labels, 3 legend. face 1 roman,
 * 2 swiss, 3 modern, 4 script, 5 decorated; attribute bits 16 italic,
 * 32 bold, 64 underline; size in points. */
GSW_API int32_t AGFontStyle(int32_t which, int32_t face, int32_t attribute, int32_t size);
GSW_API int32_t AGSym(int32_t count, const int32_t* symbols);
/* Bar charts: the colour of each bar in data order (point by point, group
 * by group). Pies: with the explode style (0x20) the slices whose value is
 * not 0 move out (every slice when there are none). */
GSW_API int32_t AGAux(int32_t count, const int32_t* values);
GSW_API int32_t AGPatt(int32_t count, const int32_t* patterns);
GSW_API int32_t AGClr(int32_t count, const int32_t* colours);
GSW_API int32_t AGLabels(int32_t count, const char* const* labels);
GSW_API int32_t AGLegend(int32_t count, const char* const* names);
GSW_API int32_t AGDist(int32_t count, const double* distances);
/* data[p * groups + g]: the value of group g at point p. */
GSW_API int32_t AGAmp(int32_t points, int32_t groups, const double* data);
GSW_API int32_t AGShow(int32_t type, int32_t style, int32_t statistics);
GSW_API int32_t AGCurveStyle(int32_t fit, int32_t order, int32_t granularity);
/* Flag bits: 1 labels turned upright, 2 no labels, 4 the first integer is
 * the number of divisions (X: points a division, with grid lines), 8 the
 * first double is the axis minimum, 0x10 the second its maximum, 0x20 the
 * second integer splits each division into parts (dotted grid lines), 0x40
 * no grid, 0x80 a logarithmic value axis whose base is the first integer
 * (10 below 2), 0x100 tick marks outside the axis, 0x200 the axis runs the
 * other way. The point axis ignores 8, 0x10 and 0x80. */
GSW_API int32_t AGXAxisStyle(int32_t flags, int32_t first, int32_t second, double first_d,
                             double second_d);
GSW_API int32_t AGYAxisStyle(int32_t flags, int32_t first, int32_t second, double first_d,
                             double second_d);
/* 0 X maximum, 1 X minimum, 2 Y maximum, 3 Y minimum of the plot; 4 plot
 * width, 5 plot height, 6 plot left, 7 plot bottom in absolute units;
 * 8 points, 9 groups; -1.0 for any other index or without a chart. */
GSW_API double AGInfo(int32_t index);

/* Session, views and painting. */
GSW_API int32_t GSOpenServer(const char* mode, int32_t* word);
GSW_API int32_t GSCloseServer(void);
/* A view inside `parent`: left, bottom, width and height in the parent's
 * extents (GSGetAXExt, GSGetAYExt; y up from the bottom), then the view's
 * resolution. The result is the view id, negative on failure; the new view
 * becomes the current one. */
GSW_API int32_t GSOpenChildWin(GSHWND parent, double left, double bottom, double width,
                               double height, double resolution, int32_t flags, int32_t style,
                               const char* title);
GSW_API int32_t GSCloseWin(int32_t view);
GSW_API int32_t GSUseView(int32_t view, int32_t flags);
GSW_API int32_t GSClearView(int32_t flags);
/* 2 holds repainting back (the view shows its last draw), 0, 1 and 3 let
 * it go on; 4 and 5 choose how the current view keeps its draws: 4 as a
 * bitmap shown at the size it was drawn, 5 as a picture replayed to fit the
 * view's size. */
GSW_API int32_t GSWinPaint(int32_t mode);
GSW_API double GSGetAXExt(GSHWND window);
GSW_API double GSGetAYExt(GSHWND window);
GSW_API GSHWND GSWinHandle(int32_t view);
GSW_API int32_t GSHotGraph(int32_t on);
/* After a draw with hot points on, a click on a data point of the current
 * view posts `message` to `frame` (gsw_message.h): the point in the low and
 * the group in the high word of its parameter. */
GSW_API int32_t GSMNotify(GSHWND frame, int32_t message, int32_t flags);
/* flags 4: thick; style 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot;
 * colour a palette index. */
GSW_API int32_t GSLineAbs(double x1, double y1, double x2, double y2, int32_t flags,
                          int32_t style, int32_t colour);

/* Pictures, clipboard and printer. GSPicWrite formats: 2 and 3 SVG, 4 BMP. */
GSW_API int32_t GSClipWrite(double x1, double y1, double x2, double y2, int32_t what,
                            int32_t flags);
GSW_API int32_t GSPicWrite(double x1, double y1, double x2, double y2, int32_t format,
                           int32_t flags, const char* file);
/* setup: a GSPrinterSetup or null for the default printer. Mode bits: 1
 * show the printer set-up dialog first (cancelled: failure), 2 portrait,
 * 4 landscape. The set-up chosen in the dialog stays the default set-up of
 * later prints until GSCloseServer. */
GSW_API int32_t GSOpenPrn(const void* setup, const char* name, int32_t mode);
GSW_API double GSGetPrnWid(int32_t units);
GSW_API double GSGetPrnHt(int32_t units);
GSW_API int32_t GSPrnSetup(double left, double top, double right, double bottom, int32_t units,
                           int32_t flags);
GSW_API int32_t GSPrnOut(int32_t first, int32_t copies, int32_t what);
GSW_API int32_t GSClosePrn(void);

/* The printer set-up dialog of print mode 1: shows `printer` (a QPrinter*)
 * to the person and returns non-zero when they chose to print. */
typedef int32_t (*GSPrintDialog)(void* printer, void* context);

/* A printer set-up block: a printer name (empty: the default printer) or,
 * when output_file is set, a PDF file; the set-up dialog to show instead of
 * Qt's print dialog (null: Qt's) and its context. */
typedef struct GSPrinterSetup {
  const char* printer;
  const char* output_file;
  GSPrintDialog dialog;
  void* context;
} GSPrinterSetup;

#ifdef __cplusplus
}
#endif

#endif  /* GSWDLL32_GSWDLL32_H_ */
