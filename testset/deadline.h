// The deadline clock of the library's timed waits, on the platform clock
// seam (kplatform/clock.h), so tests drive it with a FakeClock.
//
// A wait starts the deadline with its time-out, waits for the first period,
// and after each wake-up takes DeadlineRemaining() as its next wait; 0 means
// the time-out has passed.
//
// The library keeps one deadline for the whole process, as its waits run one
// at a time (one caller thread). A wait that has to survive another timed
// step inside it keeps its own Deadline value instead.
#pragma once

#include <cstdint>

#include "kplatform/clock.h"

namespace cdlib {

class Deadline {
 public:
  // Already passed.
  Deadline() = default;
  static Deadline AfterSeconds(int seconds);
  static Deadline AfterMillis(uint32_t ms);
  // Milliseconds left, 0 once passed.
  uint32_t RemainingMs() const;
  bool Passed() const { return RemainingMs() == 0; }

 private:
  explicit Deadline(kplatform::TimePoint at) : at_(at) {}
  kplatform::TimePoint at_{};
};

// The process-wide deadline: now + seconds; returns seconds x 1000 (the
// first wait in ms; 0 for a negative time).
uint32_t StartDeadline(int seconds);
// Milliseconds left until the process-wide deadline; 0 once it has passed.
uint32_t DeadlineRemaining();

}  // namespace cdlib
