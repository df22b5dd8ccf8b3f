// Moves a FakeClock on while some thread waits on it, so that a caller
// blocked in a timed wait of the library (a procedure's pause, a paced read)
// sees its time pass in a few real milliseconds.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "kplatform/clock.h"

namespace cdlib {

class ClockTicker {
 public:
  ClockTicker(kplatform::FakeClock* clock, kplatform::Millis step)
      : clock_(clock), step_(step), thread_([this] { Run(); }) {}
  ~ClockTicker() {
    stop_.store(true);
    thread_.join();
  }
  ClockTicker(const ClockTicker&) = delete;
  ClockTicker& operator=(const ClockTicker&) = delete;

 private:
  void Run() {
    while (!stop_.load()) {
      if (clock_->WaitForWaiters(1, kplatform::Millis(1))) {
        clock_->Advance(step_);
        // Let the woken waiter leave the clock before the next look, so one
        // wait is not moved on twice (bounded: it may wait again at once).
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
        while (clock_->Waiters() > 0 && std::chrono::steady_clock::now() < until) {
          std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
      }
    }
  }

  kplatform::FakeClock* clock_;
  kplatform::Millis step_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace cdlib
