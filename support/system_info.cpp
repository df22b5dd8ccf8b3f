// The Windows family the callers believe they run on. Linux is reported as
// Windows NT 4.0: the script run-time then binds its charting library by its
// 32-bit name and never uses the graph entries here, and Enable3D takes the
// CTL3D32 path rather than the Windows 95 shortcut.
#include "tolvex32.h"

namespace {

constexpr int kSystemTypeNt = 2;
constexpr int kMajorVersion = 4;
constexpr int kMinorVersion = 0;

}  // namespace

extern "C" {

int SysType(void) { return kSystemTypeNt; }
int MajorVersion(void) { return kMajorVersion; }
int MinorVersion(void) { return kMinorVersion; }

}  // extern "C"
