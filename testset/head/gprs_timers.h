// The three timers that time a registration or GPRS attach on the head; at
// most one runs at a time.
//
//   registration      RegistrationTimer (registration_timer.h)
//   GPRS registration R s for RegistrationTimerStopEvent:
//                       stopped ──► A s for AttachTimerStopEvent, else
//                                   AttachTimeoutEvent; end
//                       timed out ──► LAC + 1, BCC + 1 (sent), R s again,
//                                     else RegistrationTimeoutEvent; end
//   GPRS attach       A s for AttachTimerStopEvent: stopped ──► end
//                       timed out ──► routing area code + 1 (0 after 255,
//                                     sent), A s again, else
//                                     AttachTimeoutEvent
//
// Invariants:
//  1. Every Start first ends the timer that runs, whichever it is.
//  2. Ending a timer sets the stop events it waits on and joins its thread
//     within kTimerEndWaitMs (registration_timer.h).
//  3. The counters change and are sent under CounterMutex, which the
//     protocol modes also take, so two bumps never go out of order.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "kplatform/thread.h"
#include "registration_timer.h"

namespace cdlib::head {

class ProcedureTimers {
 public:
  enum class Kind { kNone, kRegistration, kGprsRegistration, kGprsAttach };
  struct Sends {
    RegistrationTimer::Send lac_bcc;          // SetLac and SetBcc head branches
    std::function<void(int code)> routing_area;  // GPRS_SetRacode head branch
  };

  explicit ProcedureTimers(Sends sends)
      : sends_(std::move(sends)), registration_(sends_.lac_bcc) {}
  ~ProcedureTimers() { StopAny(); }
  ProcedureTimers(const ProcedureTimers&) = delete;
  ProcedureTimers& operator=(const ProcedureTimers&) = delete;

  void StartRegistration(int seconds);
  void StartGprsRegistration(int registration_seconds, int attach_seconds);
  void StartGprsAttach(int seconds);
  // Ends the running timer, if any (invariant 2).
  void StopAny();
  Kind Running();

 private:
  void GprsRegistrationBody(int registration_seconds, int attach_seconds);
  void GprsAttachBody(int seconds);
  void StartGprs(Kind kind, std::function<void()> body);

  Sends sends_;
  RegistrationTimer registration_;
  std::mutex mu_;  // guards kind_ and gprs_thread_ (the caller's thread only)
  Kind kind_ = Kind::kNone;
  std::shared_ptr<kplatform::Thread> gprs_thread_;
};

}  // namespace cdlib::head
