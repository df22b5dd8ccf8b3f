// Millisecond timers of the message layer, and the run's abort bit that
// every wait of the link also watches.
//
// Time comes from the clock seam (kplatform/clock.h), one tick a
// millisecond, so tests drive timers with a FakeClock.
//
// NOTES: a timer belongs to the script worker thread that starts it. The
// abort bit is set by the window thread and only read here.
#pragma once

#include <atomic>
#include <cstdint>

namespace headdiag {

struct MessageTimer {
  int64_t start = 0;     // clock ticks
  uint32_t duration = 0;  // ticks; 0: not running, and never expires
};

// Milliseconds of the clock seam.
int64_t ClockTicks();

void StartTimer(MessageTimer& timer, uint32_t milliseconds);
// A new period of the same duration from now.
void RestartTimer(MessageTimer& timer);
// True once strictly more than `duration` ticks have passed since start.
bool TimerExpired(const MessageTimer& timer);

// The abort bit of the script run; nullptr (the start) means never aborted.
// The flag must outlive its use.
void SetRunAbortFlag(const std::atomic<bool>* flag);
bool RunAborted();

// One turn of a polling wait: lets a millisecond of clock time pass.
void PollPause();

}  // namespace headdiag
