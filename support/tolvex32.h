/* libtolvex32.so: the run-time support library of the script run-time and
 * the database manager.
 *
 * It says which Windows family the caller runs on, switches the 3D look of
 * dialog controls on and off, and starts another program, optionally waiting
 * for its exit code. The graph and serial entries only ever reached 16-bit
 * code on Win32s; that path is not built on Linux, so they keep their names
 * and argument lists for the programs that link them and fail at once.
 *
 * Conventions of every export:
 *  - C linkage; "words" are 32-bit, handles are opaque pointers the library
 *    never dereferences.
 *  - One caller thread at a time (the caller's user-interface thread).
 *  - No export lets an exception reach its caller.
 *
 * Names that begin with two underscores are reserved in C and C++, so the
 * graph entries are declared under names of our own and get their exported
 * symbol names ("__AGOpen" ...) through an assembler label.
 */
#ifndef TOLVEX32_TOLVEX32_H_
#define TOLVEX32_TOLVEX32_H_

#include <stdint.h>

#define TOLVEX_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* System type: 0 Win32s, 1 Windows 95, 2 Windows NT. This library always
 * reports 2 with version 4.0, a platform of the NT family. */
TOLVEX_API int SysType(void);
TOLVEX_API int MajorVersion(void);
TOLVEX_API int MinorVersion(void);

/* Load "CTL3D32.Dll" by the platform's module rule and register the caller
 * with it: 1 on success, 0 when the module or one of its entries is missing
 * (the caller then keeps the plain look). */
TOLVEX_API int Enable3D(void* instance);
/* Unregister and unload it: 1, or 0 when it was never loaded or has no
 * "Ctl3dUnregister". */
TOLVEX_API int Disable3D(void* instance);

/* Start `command_line`, split into words as Windows programs read their
 * command line; no shell ever sees it. With `wait_procedure` null: 0 once
 * the program runs (it is reaped in the background). With a name: wait for
 * the end and return the exit code (128 plus the signal for a killed
 * program). -1 for a null, empty or blank command line, a failed start, a
 * failed wait or exit-code query. `window`, `module` and `show_command` have
 * no meaning on Linux and are ignored. */
TOLVEX_API int ExecWindowsProgram(void* window, void* module, const char* command_line,
                                  int show_command, const char* wait_procedure);

/* Graph entries: the Graphics Server arguments of the entry without the two
 * underscores. Each returns -1 (-1.0 for the five that return a double). */
TOLVEX_API int32_t TolvexAGOpen(void) __asm__("__AGOpen");
TOLVEX_API int32_t TolvexAGClose(void) __asm__("__AGClose");
TOLVEX_API int32_t TolvexAGReset(void) __asm__("__AGReset");
TOLVEX_API int32_t TolvexAGTitleG(const char* text) __asm__("__AGTitleG");
TOLVEX_API int32_t TolvexAGTitleX(const char* text) __asm__("__AGTitleX");
TOLVEX_API int32_t TolvexAGTitleY(const char* text) __asm__("__AGTitleY");
TOLVEX_API int32_t TolvexAGLabels(int32_t count, void* array) __asm__("__AGLabels");
TOLVEX_API int32_t TolvexAGLegend(int32_t count, void* array) __asm__("__AGLegend");
TOLVEX_API int32_t TolvexAGAmp(int32_t set, int32_t count, void* data) __asm__("__AGAmp");
TOLVEX_API int32_t TolvexAGDist(int32_t count, void* array) __asm__("__AGDist");
TOLVEX_API int32_t TolvexAGPatt(int32_t count, void* array) __asm__("__AGPatt");
TOLVEX_API int32_t TolvexAGSym(int32_t count, void* array) __asm__("__AGSym");
TOLVEX_API int32_t TolvexAGAux(int32_t count, void* array) __asm__("__AGAux");
TOLVEX_API int32_t TolvexAGClr(int32_t count, void* array) __asm__("__AGClr");
TOLVEX_API int32_t TolvexAGShow(int32_t a, int32_t b, int32_t c) __asm__("__AGShow");
TOLVEX_API int32_t TolvexAGCurveStyle(int32_t a, int32_t b, int32_t c) __asm__("__AGCurveStyle");
TOLVEX_API int32_t TolvexAGFontStyle(int32_t a, int32_t b, int32_t c,
                                     int32_t d) __asm__("__AGFontStyle");
TOLVEX_API int32_t TolvexAGLegendStyle(int32_t a) __asm__("__AGLegendStyle");
TOLVEX_API int32_t TolvexAGXAxisStyle(int32_t a, int32_t b, int32_t c, double d1,
                                      double d2) __asm__("__AGXAxisStyle");
TOLVEX_API int32_t TolvexAGYAxisStyle(int32_t a, int32_t b, int32_t c, double d1,
                                      double d2) __asm__("__AGYAxisStyle");
TOLVEX_API int32_t TolvexAGHot(int32_t a) __asm__("__AGHot");
TOLVEX_API int32_t TolvexGSOpenServer(void* p1, void* p2) __asm__("__GSOpenServer");
TOLVEX_API int32_t TolvexGSCloseServer(void) __asm__("__GSCloseServer");
TOLVEX_API int32_t TolvexGSOpenWin(double d1, double d2, double d3, double d4, double d5,
                                   int32_t a, int32_t b, void* p) __asm__("__GSOpenWin");
TOLVEX_API int32_t TolvexGSOpenChildWin(int32_t a, double d1, double d2, double d3, double d4,
                                        double d5, int32_t b, int32_t c,
                                        void* p) __asm__("__GSOpenChildWin");
TOLVEX_API int32_t TolvexGSCloseWin(int32_t a) __asm__("__GSCloseWin");
TOLVEX_API int32_t TolvexGSOpenView(int32_t a, double d1, double d2, double d3, double d4,
                                    double d5) __asm__("__GSOpenView");
TOLVEX_API int32_t TolvexGSCloseView(int32_t a, int32_t b, int32_t c) __asm__("__GSCloseView");
TOLVEX_API int32_t TolvexGSUseView(int32_t a, int32_t b) __asm__("__GSUseView");
TOLVEX_API double TolvexGSGetAXExt(int32_t a) __asm__("__GSGetAXExt");
TOLVEX_API double TolvexGSGetAYExt(int32_t a) __asm__("__GSGetAYExt");
TOLVEX_API int32_t TolvexGSWinHandle(int32_t a) __asm__("__GSWinHandle");
TOLVEX_API int32_t TolvexGSPicWrite(double d1, double d2, double d3, double d4, int32_t a,
                                    int32_t b, void* p) __asm__("__GSPicWrite");
TOLVEX_API int32_t TolvexGSClipWrite(double d1, double d2, double d3, double d4, int32_t a,
                                     int32_t b) __asm__("__GSClipWrite");
TOLVEX_API int32_t TolvexGSClearView(int32_t a) __asm__("__GSClearView");
TOLVEX_API int32_t TolvexGSOpenPrn(void* p1, void* p2, int32_t a) __asm__("__GSOpenPrn");
TOLVEX_API int32_t TolvexGSClosePrn(void) __asm__("__GSClosePrn");
TOLVEX_API double TolvexGSGetPrnWid(int32_t a) __asm__("__GSGetPrnWid");
TOLVEX_API double TolvexGSGetPrnHt(int32_t a) __asm__("__GSGetPrnHt");
TOLVEX_API int32_t TolvexGSPrnSetup(double d1, double d2, double d3, double d4, int32_t a,
                                    int32_t b) __asm__("__GSPrnSetup");
TOLVEX_API int32_t TolvexGSPrnOut(int32_t a, int32_t b, int32_t c) __asm__("__GSPrnOut");
TOLVEX_API int32_t TolvexGSHotGraph(int32_t a) __asm__("__GSHotGraph");
TOLVEX_API int32_t TolvexGSMNotify(int32_t a, int32_t b, int32_t c) __asm__("__GSMNotify");
TOLVEX_API double TolvexAGInfo(int32_t a) __asm__("__AGInfo");
TOLVEX_API int32_t TolvexGSLineAbs(double d1, double d2, double d3, double d4, int32_t a,
                                   int32_t b, int32_t c) __asm__("__GSLineAbs");
TOLVEX_API int32_t TolvexGSWinPaint(int32_t a) __asm__("__GSWinPaint");
TOLVEX_API int32_t TolvexGSWinNotify(int32_t a, int32_t b, int32_t c) __asm__("__GSWinNotify");

/* Serial entries: 16-bit words in, -1 at once. */
TOLVEX_API int32_t rs232_init(int32_t a, int32_t b, int32_t c, int32_t d);
TOLVEX_API int32_t rs232_read(int32_t a, void* buffer, int32_t count);
TOLVEX_API int32_t rs232_write(int32_t a, void* buffer, int32_t count);
TOLVEX_API int32_t rs232_exit(int32_t a);

#ifdef __cplusplus
}
#endif

#endif /* TOLVEX32_TOLVEX32_H_ */
