// Moves a FakeClock on whenever a thread waits on it, so that code blocked
// in a timed wait (a procedure's pause, a paced read, minutes of simulated
// protocol time) sees its time pass in a few real milliseconds.
#pragma once

#include <atomic>
#include <thread>

#include "kplatform/clock.h"

namespace ktest {

class ClockTicker {
 public:
  // Each time a waiter is seen, the clock moves on by `step`.
  ClockTicker(kplatform::FakeClock* clock, kplatform::Millis step);
  ~ClockTicker();  // stops and joins the ticking thread
  ClockTicker(const ClockTicker&) = delete;
  ClockTicker& operator=(const ClockTicker&) = delete;

 private:
  void Run();

  kplatform::FakeClock* clock_;
  kplatform::Millis step_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace ktest
