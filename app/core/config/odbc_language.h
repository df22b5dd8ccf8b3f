// The one operation of the ODBC script library (kxodbc) that the core calls
// itself. The library is not part of every build yet, so the reference is
// weak: without the library the call is skipped, which leaves what it would
// have left without a language module of its own, its English texts.
#pragma once

extern "C" {
// Loads the library's language module for (primary, sub) and makes it its
// text source; the module handle, null when none was loaded. The core does
// not use the result.
__attribute__((weak)) void* OD_SetLanguage(int primary, int sub);
}
