// The registration timer; see registration_timer.h.
#include "registration_timer.h"

#include <cstdint>
#include <mutex>

#include "frame.h"
#include "store.h"

namespace cdlib::head {

namespace {

// True when the wait ran out (the registration did not finish in time).
bool TimedOut(int seconds) {
  // A negative time-out waits without limit; otherwise seconds become milliseconds in unsigned
  // 32-bit arithmetic, e.g. 30 s waits 30000 ms. Only a timeout result counts: the stop event
  // being set, or any other wait result, returns false.
  const uint32_t ms = seconds < 0 ? kplatform::kInfinite : static_cast<uint32_t>(seconds) * 1000;
  return kplatform::WaitForSingle(GetEvent(FrameEvent::kRegistrationTimerStop), ms) ==
         kplatform::kWaitTimeout;
}

}  // namespace

bool RegistrationTimer::Start(int seconds) {
  // Stop sets the stop event, so both events are reset only after it; reset first, the new thread
  // would see the old stop and end at once.
  Stop();
  GetEvent(FrameEvent::kRegistrationTimerStop).Reset();
  GetEvent(FrameEvent::kRegistrationTimeout).Reset();
  thread_ = kplatform::Thread::Start([this, seconds] { Body(seconds); });
  return thread_ != nullptr;
}

void RegistrationTimer::Stop() {
  if (thread_ == nullptr) return;
  GetEvent(FrameEvent::kRegistrationTimerStop).Set();
  // A timer stopped from its own thread skips the join, which cannot finish from inside that
  // thread.
  if (thread_->id() != kplatform::CurrentThreadId()) (void)thread_->Join(kTimerEndWaitMs);
  thread_.reset();
}

bool RegistrationTimer::Running() const { return thread_ != nullptr && !thread_->Finished(); }

void RegistrationTimer::Body(int seconds) {
  // A stop during the first wait ends the thread with nothing sent.
  if (!TimedOut(seconds)) return;
  {
    std::lock_guard<kplatform::Mutex> counters(GetMutex(FrameMutex::kCounter));
    struct Counters {
      int lac;
      int bcc;
    };
    const Counters next = UpdateStore([](Store& s) {
      // LAC wraps from 0xFFFF to 0 and BCC from 7 to 0; the store is written and the new values
      // are sent while the lock is held.
      s.lac = s.lac >= 0xFFFF ? 0 : s.lac + 1;
      s.bcc = s.bcc >= 7 ? 0 : s.bcc + 1;
      return Counters{s.lac, s.bcc};
    });
    send_(next.lac, next.bcc);
  }
  // The second wait runs outside CounterMutex, so other counter changes are not held up for its
  // whole length.
  if (TimedOut(seconds)) GetEvent(FrameEvent::kRegistrationTimeout).Set();
}

}  // namespace cdlib::head
