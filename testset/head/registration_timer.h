// RegistrationTimerThread: while a registration waits, a mobile that does
// not register within the time-out is made to try again by a new location
// area (LAC + 1) and BCC (+ 1); a second time-out gives up and sets
// RegistrationTimeoutEvent. Started by the registration procedure, ended by
// RegistrationTimerStopEvent (both events in frame.h).
//
//   Start(s) ──s──► bump LAC and BCC, send them ──s──► RegistrationTimeoutEvent
//       └── stop event at any point: the thread ends, nothing more is sent
//
// The bump and its send run under CounterMutex, which SetProtocolMode and
// the GPRS timers take for their own counter changes, so two bumps never
// send their values out of order.
#pragma once

#include <functional>
#include <memory>

#include "kplatform/thread.h"

namespace cdlib::head {

// How long ending a timer waits for its thread: one caught sending its LAC
// and BCC may need the reply waits of eight commands.
inline constexpr uint32_t kTimerEndWaitMs = 45000;

class RegistrationTimer {
 public:
  // Sends the new LAC and BCC (the SetLac and SetBcc head branches).
  using Send = std::function<void(int lac, int bcc)>;

  explicit RegistrationTimer(Send send) : send_(std::move(send)) {}
  ~RegistrationTimer() { Stop(); }
  RegistrationTimer(const RegistrationTimer&) = delete;
  RegistrationTimer& operator=(const RegistrationTimer&) = delete;

  // Ends a timer still running, then starts one for `seconds`. False when
  // the thread cannot be started.
  bool Start(int seconds);
  // Sets RegistrationTimerStopEvent and joins the thread (kTimerEndWaitMs;
  // a thread still running then is detached).
  void Stop();
  bool Running() const;

 private:
  void Body(int seconds);

  Send send_;
  std::shared_ptr<kplatform::Thread> thread_;
};

}  // namespace cdlib::head
