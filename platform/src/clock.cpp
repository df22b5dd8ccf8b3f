// The clock seam: the real steady clock, the fake clock of the tests, and the
// process-wide choice between them.
#include "kplatform/clock.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace kplatform {

Clock::~Clock() = default;

namespace {

class RealClock final : public Clock {
 public:
  TimePoint Now() const override { return std::chrono::steady_clock::now(); }
  void SleepFor(Millis d) override { std::this_thread::sleep_for(d); }
  void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                 TimePoint deadline) override {
    // wait_until(max) overflows inside the library: a wait without deadline
    // is a plain wait.
    if (deadline == TimePoint::max()) {
      cv.wait(lock);
    } else {
      cv.wait_until(lock, deadline);
    }
  }
};

RealClock& TheRealClock() {
  static RealClock* clock = new RealClock;  // never destroyed: threads may outlive main
  return *clock;
}

std::atomic<Clock*> g_clock{nullptr};

}  // namespace

Clock& GetClock() {
  Clock* c = g_clock.load(std::memory_order_acquire);
  return c != nullptr ? *c : TheRealClock();
}

void SetClock(Clock* clock) { g_clock.store(clock, std::memory_order_release); }

TimePoint DeadlineAfter(uint32_t ms) {
  if (ms == kInfinite) return TimePoint::max();
  return GetClock().Now() + Millis(ms);
}

uint32_t MillisLeft(TimePoint deadline) {
  if (deadline == TimePoint::max()) return kInfinite;
  const auto left = std::chrono::duration_cast<Millis>(deadline - GetClock().Now()).count();
  if (left <= 0) return 0;
  return static_cast<uint32_t>(std::min<int64_t>(left, kInfinite - 1));
}

void SleepMs(uint32_t ms) { GetClock().SleepFor(Millis(ms)); }

// A waiter of the fake clock: the condition variable to poke on Advance.
struct FakeClock::Waiter {
  std::condition_variable* cv;
  TimePoint deadline;
  Waiter* next;
};

// Starts at an arbitrary fixed point so tests never depend on the real time.
FakeClock::FakeClock() : now_(TimePoint() + std::chrono::hours(1)) {}

TimePoint FakeClock::Now() const {
  std::lock_guard<std::mutex> g(mu_);
  return now_;
}

void FakeClock::SleepFor(Millis d) { Advance(d); }

void FakeClock::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                          TimePoint deadline) {
  Waiter self{&cv, deadline, nullptr};
  {
    std::lock_guard<std::mutex> g(mu_);
    if (now_ >= deadline) return;
    self.next = waiters_;
    waiters_ = &self;
  }
  waiters_changed_.notify_all();
  // Advance cannot take the caller's lock without inverting the lock order,
  // so a notification may slip in before this wait starts; the short real
  // time-out bounds that case.
  cv.wait_for(lock, Millis(2));
  {
    std::lock_guard<std::mutex> g(mu_);
    for (Waiter** p = &waiters_; *p != nullptr; p = &(*p)->next) {
      if (*p == &self) {
        *p = self.next;
        break;
      }
    }
  }
  waiters_changed_.notify_all();
}

void FakeClock::Advance(Millis d) {
  std::lock_guard<std::mutex> g(mu_);
  now_ += d;
  for (Waiter* w = waiters_; w != nullptr; w = w->next) w->cv->notify_all();
}

bool FakeClock::WaitForWaiters(int count, Millis real_limit) {
  std::unique_lock<std::mutex> g(mu_);
  // A waiter whose deadline has passed is on its way out: a busy machine may
  // take milliseconds to run it, and counting it would let time run past a
  // thread that has work to do.
  auto count_waiters = [this] {
    int n = 0;
    for (Waiter* w = waiters_; w != nullptr; w = w->next) n += w->deadline > now_ ? 1 : 0;
    return n;
  };
  return waiters_changed_.wait_for(g, real_limit, [&] { return count_waiters() >= count; });
}

int FakeClock::Waiters() const {
  std::lock_guard<std::mutex> g(mu_);
  int n = 0;
  for (Waiter* w = waiters_; w != nullptr; w = w->next) ++n;
  return n;
}

ScopedClock::ScopedClock(Clock* clock) : previous_(g_clock.load()) { SetClock(clock); }
ScopedClock::~ScopedClock() { SetClock(previous_); }

}  // namespace kplatform
