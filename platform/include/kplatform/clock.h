// The clock seam. Every deadline, time-out, settling time, poll interval and
// sleep of the suite reads and waits through the one process-wide Clock, so
// that tests can swap in a FakeClock and drive minutes of protocol time in
// milliseconds. I/O readiness (poll on a port or socket) is the only thing that
// still waits in real time, and only up to the deadline this clock gives.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "kplatform/export.h"

namespace kplatform {

using Millis = std::chrono::milliseconds;
using TimePoint = std::chrono::steady_clock::time_point;

// Win32's INFINITE: a wait without a deadline.
inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;

class KP_API Clock {
 public:
  virtual ~Clock();
  virtual TimePoint Now() const = 0;
  // Blocks the calling thread for `d` of this clock's time (Sleep).
  virtual void SleepFor(Millis d) = 0;
  // Waits on `cv` (with `lock` held) until it is notified or `deadline` of this
  // clock has passed; spurious wake-ups allowed, as with condition variables.
  virtual void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                         TimePoint deadline) = 0;
};

// The clock in use. Starts as the real (steady) clock.
KP_API Clock& GetClock();
// Installs `clock` (nullptr: back to the real clock). The caller keeps it
// alive until it is replaced; swap clocks only while no thread is waiting.
KP_API void SetClock(Clock* clock);

// Deadline `ms` from now on the current clock; kInfinite gives TimePoint::max().
KP_API TimePoint DeadlineAfter(uint32_t ms);
// Milliseconds left to `deadline` on the current clock, 0 once it has passed.
KP_API uint32_t MillisLeft(TimePoint deadline);
// Sleep(ms) through the current clock.
KP_API void SleepMs(uint32_t ms);

// A clock that only moves when told to. SleepFor moves it forward by itself
// (a sleeping thread only lets time pass); timed waits stay blocked until a
// test calls Advance past their deadline.
class KP_API FakeClock final : public Clock {
 public:
  FakeClock();
  TimePoint Now() const override;
  void SleepFor(Millis d) override;
  void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                 TimePoint deadline) override;

  // Moves time forward and wakes every waiter so it can check its deadline.
  void Advance(Millis d);
  // Blocks (in real time, at most `real_limit`) until at least `count` threads
  // are inside a timed wait of this clock whose deadline is still ahead.
  // Returns false on the real limit.
  bool WaitForWaiters(int count, Millis real_limit = Millis(5000));
  int Waiters() const;

 private:
  struct Waiter;
  mutable std::mutex mu_;
  std::condition_variable waiters_changed_;
  TimePoint now_;
  Waiter* waiters_ = nullptr;  // intrusive list, guarded by mu_
};

// Installs a clock for the lifetime of a scope (tests).
class KP_API ScopedClock {
 public:
  explicit ScopedClock(Clock* clock);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  Clock* previous_;
};

}  // namespace kplatform
