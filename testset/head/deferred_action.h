// DeferredAction and its thread: one countdown in whole seconds that, when it
// runs out, repeats a page ("CP") or an MT SMS ("SS") every 2 s, or, as the
// state watchdog, treats a report that no other followed within 7 s as a
// failed procedure.
//
//   Set(1 or 4) ──► countdown 2 ──► fire, countdown 2 again ──► ...
//   Set(2)      ──► countdown 7 ──► fire once, stop
//   Set(0)      ──► cancelled (countdown 0)
//   Stop()      ──► the thread ends (the library unloads), joined within 4 s
//
// Invariants:
//  1. The action and countdown change only under mu_; `fire` runs without
//     it, so it may call Set (the watchdog's report cancels the action).
//  2. Every second goes through the clock seam and is due a whole number of
//     seconds after the newest Set, however late the thread wakes.
//  3. The thread starts with the first Set of an action other than 0; a
//     Stop without a thread does nothing.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "head_state.h"
#include "kplatform/clock.h"
#include "kplatform/thread.h"

namespace cdlib::head {

class DeferredActions {
 public:
  // Called on the thread when a countdown runs out, with its action.
  using Fire = std::function<void(Deferred)>;
  static constexpr uint32_t kEndWaitMs = 4000;

  explicit DeferredActions(Fire fire) : fire_(std::move(fire)) {}
  ~DeferredActions() { (void)Stop(); }
  DeferredActions(const DeferredActions &) = delete;
  DeferredActions &operator=(const DeferredActions &) = delete;

  // 0 cancels; 1 and 4 count down 2 s, 2 counts down 7 s. False when the
  // thread cannot be started.
  bool Set(Deferred action);
  Deferred Running();
  int countdown();
  // Seconds counted down so far (tests wait for the thread with it).
  uint64_t ticks();
  // Ends and joins the thread: true when it ended within kEndWaitMs.
  bool Stop();

 private:
  void Body();

  Fire fire_;
  std::mutex mu_;
  std::condition_variable cv_;
  Deferred action_ = Deferred::kNone;
  int countdown_ = 0;
  kplatform::TimePoint next_tick_{};
  uint64_t ticks_ = 0;
  bool end_ = false;
  std::shared_ptr<kplatform::Thread> thread_;
};

}  // namespace cdlib::head
