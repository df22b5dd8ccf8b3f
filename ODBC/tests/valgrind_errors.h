// The errors valgrind has seen in this process so far (0 when not under
// valgrind), for tests that hold a driver's reads against it.
#pragma once

#include <valgrind/valgrind.h>

namespace kxodbc::testing {

inline unsigned ValgrindErrors() { return VALGRIND_COUNT_ERRORS; }

}  // namespace kxodbc::testing
