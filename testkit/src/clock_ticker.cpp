#include "ktest/clock_ticker.h"

#include <chrono>

namespace ktest {

ClockTicker::ClockTicker(kplatform::FakeClock* clock, kplatform::Millis step)
    : clock_(clock), step_(step), thread_([this] { Run(); }) {}

ClockTicker::~ClockTicker() {
  stop_.store(true);
  thread_.join();
}

void ClockTicker::Run() {
  while (!stop_.load()) {
    if (!clock_->WaitForWaiters(1, kplatform::Millis(1))) continue;
    clock_->Advance(step_);
    // Let the woken waiter leave the clock before the next look, so one wait
    // is not moved on twice and time never runs ahead of a thread that has
    // work to do (bounded: it may wait again at once).
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
    while (clock_->Waiters() > 0 && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  }
}

}  // namespace ktest
