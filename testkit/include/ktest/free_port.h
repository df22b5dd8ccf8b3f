// A loopback TCP port nobody listens on now, for a server that a test
// starts a moment later (and may start again on the same port).
#pragma once

namespace ktest {

// 0 when none could be had.
int FreeLoopbackPort();

}  // namespace ktest
