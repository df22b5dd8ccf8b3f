// The registration and GPRS timers; see gprs_timers.h.
#include "gprs_timers.h"

#include "frame.h"
#include "store.h"

namespace cdlib::head {

namespace {

// A negative value means wait without end. Otherwise seconds become milliseconds, for example 30
// becomes 30000.
uint32_t Ms(int seconds) {
  return seconds < 0 ? kplatform::kInfinite : static_cast<uint32_t>(seconds) * 1000;
}

// True when `stop` was not set within `seconds`.
bool TimedOut(FrameEvent stop, int seconds) {
  // Only a real time-out counts. A set stop event or any other wait result returns false.
  return kplatform::WaitForSingle(GetEvent(stop), Ms(seconds)) == kplatform::kWaitTimeout;
}

}  // namespace

void ProcedureTimers::StartRegistration(int seconds) {
  StopAny();
  std::lock_guard<std::mutex> lock(mu_);
  // kind_ changes only when the registration timer reports that it started.
  if (registration_.Start(seconds)) kind_ = Kind::kRegistration;
}

void ProcedureTimers::StartGprsRegistration(int registration_seconds, int attach_seconds) {
  StartGprs(Kind::kGprsRegistration, [this, registration_seconds, attach_seconds] {
    GprsRegistrationBody(registration_seconds, attach_seconds);
  });
}

void ProcedureTimers::StartGprsAttach(int seconds) {
  StartGprs(Kind::kGprsAttach, [this, seconds] { GprsAttachBody(seconds); });
}

// Every GPRS timer is started through this method, after the running timer has ended.
void ProcedureTimers::StartGprs(Kind kind, std::function<void()> body) {
  StopAny();
  for (FrameEvent e : {FrameEvent::kRegistrationTimerStop, FrameEvent::kRegistrationTimeout,
                       FrameEvent::kAttachTimerStop, FrameEvent::kAttachTimeout}) {
    // The four events are cleared so that a stop or time-out left over from the last run cannot
    // end or fail the new one.
    GetEvent(e).Reset();
  }
  std::lock_guard<std::mutex> lock(mu_);
  gprs_thread_ = kplatform::Thread::Start(std::move(body));
  // If the thread does not start, kind_ stays kNone from StopAny.
  if (gprs_thread_ != nullptr) kind_ = kind;
}

void ProcedureTimers::StopAny() {
  std::lock_guard<std::mutex> lock(mu_);
  switch (kind_) {
    case Kind::kNone:
      return;
    case Kind::kRegistration:
      registration_.Stop();
      break;
    case Kind::kGprsRegistration:
      // The registration thread may be in either of its waits, so both stop events are set. The
      // attach kind sets only its own.
      GetEvent(FrameEvent::kRegistrationTimerStop).Set();
      [[fallthrough]];
    case Kind::kGprsAttach:
      GetEvent(FrameEvent::kAttachTimerStop).Set();
      // When called on the timer thread itself, joining would wait for its own end, so only the
      // handle is dropped.
      if (gprs_thread_->id() != kplatform::CurrentThreadId()) {
        (void)gprs_thread_->Join(kTimerEndWaitMs);  // a thread still running is detached
      }
      gprs_thread_.reset();
      break;
  }
  kind_ = Kind::kNone;
}

// Reports kNone once the timer or thread has ended, even though kind_ keeps the old kind until the
// next StopAny.
ProcedureTimers::Kind ProcedureTimers::Running() {
  std::lock_guard<std::mutex> lock(mu_);
  if (kind_ == Kind::kRegistration && !registration_.Running()) return Kind::kNone;
  if (gprs_thread_ != nullptr && gprs_thread_->Finished()) return Kind::kNone;
  return kind_;
}

void ProcedureTimers::GprsRegistrationBody(int registration_seconds, int attach_seconds) {
  // If stopped in time, only the attach is timed. A second time-out of the same wait sets
  // kRegistrationTimeout; the first only bumps and resends the counters.
  if (!TimedOut(FrameEvent::kRegistrationTimerStop, registration_seconds)) {
    if (TimedOut(FrameEvent::kAttachTimerStop, attach_seconds)) {
      GetEvent(FrameEvent::kAttachTimeout).Set();
    }
    return;
  }
  {
    std::lock_guard<kplatform::Mutex> counters(GetMutex(FrameMutex::kCounter));
    struct Counters {
      int lac;
      int bcc;
    };
    const Counters next = UpdateStore([](Store& s) {
      s.lac = s.lac >= 0xFFFF ? 0 : s.lac + 1;
      // The BCC wraps at 7: 6 becomes 7, and 7 becomes 0.
      s.bcc = s.bcc >= 7 ? 0 : s.bcc + 1;
      return Counters{s.lac, s.bcc};
    });
    sends_.lac_bcc(next.lac, next.bcc);
  }
  // After this retry the attach is no longer timed.
  if (TimedOut(FrameEvent::kRegistrationTimerStop, registration_seconds)) {
    GetEvent(FrameEvent::kRegistrationTimeout).Set();
  }
}

void ProcedureTimers::GprsAttachBody(int seconds) {
  if (!TimedOut(FrameEvent::kAttachTimerStop, seconds)) return;
  {
    std::lock_guard<kplatform::Mutex> counters(GetMutex(FrameMutex::kCounter));
    // Unlike the attach itself, which holds the code at 255, the timer wraps.
    const int code = UpdateStore([](Store& s) {
      // For example, 255 becomes 0 and 12 becomes 13.
      s.gprs.routing_area_code = s.gprs.routing_area_code >= 255 ? 0 : s.gprs.routing_area_code + 1;
      return s.gprs.routing_area_code;
    });
    sends_.routing_area(code);
  }
  // A second silent period of the same length sets the time-out event.
  if (TimedOut(FrameEvent::kAttachTimerStop, seconds)) GetEvent(FrameEvent::kAttachTimeout).Set();
}

}  // namespace cdlib::head
