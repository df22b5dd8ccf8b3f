// The simulated test set as the core's tests and the window's tests bring it
// up: the core's session in soft mode, the settings as the start-up load
// leaves them, time on the process's fake clock. Opening stays with the
// test (directly, through a link, or by starting the window), since that is
// often what it checks.
#pragma once

#include <optional>
#include <string_view>

#include "kplatform/clock.h"
#include "ktest/clock_ticker.h"

namespace kestrova::testing {

// The simulated test set's thread outlives each test and may still wait on
// the clock a test installed: one fake clock for the whole process.
kplatform::FakeClock& ProcessFakeClock();

// For the length of a scope; at its end the set is closed if still open and
// simulation and soft mode are switched off again.
class SimulatedTestSet {
 public:
  // kTicking moves the clock on whenever a thread waits on it, so a run's
  // minutes of protocol time pass in milliseconds; kTickingForPeers does so
  // in smaller steps, for runs against a real peer (a head or set on a pty)
  // whose replies must beat the library's time-outs on a busy machine;
  // kStill leaves the clock to the test.
  enum class Time { kStill, kTicking, kTickingForPeers };

  explicit SimulatedTestSet(Time time = Time::kStill, std::string_view program_version = "2.5");
  ~SimulatedTestSet();
  SimulatedTestSet(const SimulatedTestSet&) = delete;
  SimulatedTestSet& operator=(const SimulatedTestSet&) = delete;

 private:
  kplatform::ScopedClock clock_;
  // Still running while the set is closed, which may wait on the clock.
  std::optional<ktest::ClockTicker> ticker_;
};

}  // namespace kestrova::testing
