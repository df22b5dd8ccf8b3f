// Waits in real time, briefly and with a bound, for something another thread
// does. Only for what no clock seam can show: a thread of the code under test
// reaching a state. Time-outs of the code itself go through a FakeClock.
#pragma once

#include <chrono>
#include <functional>

namespace ktest {

// Only ends a test that would otherwise hang, so it is generous: a loaded
// machine running the sanitizer build still gets there.
inline constexpr std::chrono::milliseconds kEventuallyBound{10000};

// Polls `done` about every millisecond; false when it has not held within
// `bound`.
[[nodiscard]] bool Eventually(const std::function<bool()>& done,
                              std::chrono::milliseconds bound = kEventuallyBound);

}  // namespace ktest
