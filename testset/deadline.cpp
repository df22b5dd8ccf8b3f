#include "deadline.h"

#include <atomic>

namespace cdlib {
namespace {

using kplatform::Millis;
using kplatform::TimePoint;

// The process-wide deadline as clock ticks. One caller starts it; the
// library's other threads may read it, so it is atomic rather than locked.
std::atomic<TimePoint::rep> g_deadline{TimePoint{}.time_since_epoch().count()};

}  // namespace

Deadline Deadline::AfterMillis(uint32_t ms) { return Deadline(kplatform::DeadlineAfter(ms)); }

Deadline Deadline::AfterSeconds(int seconds) {
  if (seconds <= 0) return Deadline(kplatform::GetClock().Now());
  return Deadline(kplatform::GetClock().Now() + std::chrono::seconds(seconds));
}

uint32_t Deadline::RemainingMs() const { return kplatform::MillisLeft(at_); }

uint32_t StartDeadline(int seconds) {
  const TimePoint at = kplatform::GetClock().Now() + std::chrono::seconds(seconds > 0 ? seconds : 0);
  g_deadline.store(at.time_since_epoch().count());
  return seconds > 0 ? static_cast<uint32_t>(seconds) * 1000u : 0u;
}

uint32_t DeadlineRemaining() {
  const TimePoint at{TimePoint::duration(g_deadline.load())};
  return kplatform::MillisLeft(at);
}

}  // namespace cdlib
