/*
 * Message timers count milliseconds of the kplatform clock. A pointer to the run's abort flag is
 * kept atomically, and RunAborted treats null as not aborted.
 */
#include "timers.h"

#include <chrono>

#include "kplatform/clock.h"

namespace headdiag {
namespace {

std::atomic<const std::atomic<bool>*> g_abort_flag{nullptr};

}  // namespace

int64_t ClockTicks() {
  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  return duration_cast<milliseconds>(kplatform::GetClock().Now().time_since_epoch()).count();
}

void StartTimer(MessageTimer& timer, uint32_t milliseconds) {
  timer.start = ClockTicks();
  // The product is taken in 64 bits; with one tick per millisecond, 250 ms gives (250000+500)/1000
  // = 250 ticks.
  timer.duration = static_cast<uint32_t>((uint64_t{milliseconds} * 1000 + 500) / 1000);
}

void RestartTimer(MessageTimer& timer) { timer.start = ClockTicks(); }

bool TimerExpired(const MessageTimer& timer) {
  return timer.duration != 0 && ClockTicks() - timer.start > int64_t{timer.duration};
}

void SetRunAbortFlag(const std::atomic<bool>* flag) { g_abort_flag.store(flag); }

bool RunAborted() {
  const std::atomic<bool>* flag = g_abort_flag.load();
  return flag != nullptr && flag->load();
}

void PollPause() { kplatform::SleepMs(1); }

}  // namespace headdiag
