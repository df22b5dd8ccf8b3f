// The deferred-action thread; see deferred_action.h.
#include "deferred_action.h"

#include "kplatform/clock.h"

namespace cdlib::head {

// Counts down whole seconds on one lazily started thread. Set arms an action and wakes the thread,
// Body ticks once a second under mu_ and calls fire_ when the count reaches zero, and Stop ends
// and joins the thread. Repeat actions rearm after firing, while the watchdog fires once.
bool DeferredActions::Set(Deferred action) {
  std::lock_guard<std::mutex> lock(mu_);
  if (action == Deferred::kEnd) return true;  // Stop's job
  next_tick_ = kplatform::GetClock().Now() + kplatform::Millis(1000);
  action_ = action;
  switch (action) {
    case Deferred::kPageRepeat:
    case Deferred::kSmsRepeat:
      countdown_ = 2;
      break;
    case Deferred::kWatchdog:
      countdown_ = 7;
      break;
    default:
      action_ = Deferred::kNone;
      countdown_ = 0;
      break;
  }
  // If the thread cannot start, the action is dropped so that Running reports nothing, and false
  // is returned.
  if (countdown_ != 0 && thread_ == nullptr) {
    end_ = false;
    thread_ = kplatform::Thread::Start([this] { Body(); });
    if (thread_ == nullptr) {
      action_ = Deferred::kNone;
      countdown_ = 0;
      return false;
    }
  }
  // Wakes a thread that is already waiting, so it rereads next_tick_ and the new countdown.
  cv_.notify_all();
  return true;
}

Deferred DeferredActions::Running() {
  std::lock_guard<std::mutex> lock(mu_);
  return countdown_ != 0 ? action_ : Deferred::kNone;
}

uint64_t DeferredActions::ticks() {
  std::lock_guard<std::mutex> lock(mu_);
  return ticks_;
}

int DeferredActions::countdown() {
  std::lock_guard<std::mutex> lock(mu_);
  return countdown_;
}

bool DeferredActions::Stop() {
  std::shared_ptr<kplatform::Thread> thread;
  {
    std::lock_guard<std::mutex> lock(mu_);
    thread = std::move(thread_);
    if (thread == nullptr) return true;
    end_ = true;
    action_ = Deferred::kNone;
    countdown_ = 0;
    cv_.notify_all();
  }
  // A Stop called from fire_ runs on the thread itself, which cannot join itself.
  if (thread->id() == kplatform::CurrentThreadId()) return true;  // fire() unloading
  return thread->Join(kEndWaitMs) == kplatform::kWaitObject0;
}

void DeferredActions::Body() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    cv_.wait(lock, [&] { return end_ || countdown_ != 0; });
    if (end_) return;
    kplatform::Clock &clock = kplatform::GetClock();
    const kplatform::TimePoint due = next_tick_;
    if (clock.Now() < due) {
      clock.WaitUntil(lock, cv_, due);  // a Set or Stop wakes it early
      continue;
    }
    // Stepping from due rather than from now keeps ticks on whole seconds after Set: due at 1000
    // ms and woken at 1300 ms, the next tick is due at 2000 ms.
    next_tick_ = due + kplatform::Millis(1000);
    if (--countdown_ == 0) {
      const Deferred fired = action_;
      if (fired == Deferred::kPageRepeat || fired == Deferred::kSmsRepeat) {
        countdown_ = 2;
      } else {
        action_ = Deferred::kNone;
      }
      // fire_ runs unlocked so that it may call Set or Stop.
      lock.unlock();
      fire_(fired);
      lock.lock();
    }
    ++ticks_;  // counted once the second's work is done
  }
}

}  // namespace cdlib::head
