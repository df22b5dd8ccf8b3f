// The message pump of the run-time. kmorv runs on one thread; long
// evaluations empty the message queue every 10000 evaluations, and every wait
// (SLEEP, the engine's lock waits) serves the queue instead of blocking it.
// Headless there is no queue: the pump only lets the clock pass. The window
// and the sockets plug in a pump of their own.
#pragma once

#include <cstdint>

#include "kplatform/clock.h"

namespace kmorv {

enum class SocketWait { kReady, kTimedOut, kServed };

class Pump {
 public:
  virtual ~Pump();
  // Removes and dispatches every message waiting in the queue.
  virtual void Drain() = 0;
  // Starts the one-shot timer tick of `ms` milliseconds and serves only
  // timer messages until it has fired.
  virtual void WaitForTick(uint32_t ms) = 0;
  // Waits until `fd` is ready for the poll() `events` or `deadline` passes.
  // kServed: queue messages came first and were dispatched; the caller takes
  // a pending interrupt or quit and waits again. No queue: a plain poll().
  virtual SocketWait WaitForSocket(int fd, short events, kplatform::TimePoint deadline);
};

// The plain wait: poll() alone. POLLERR and POLLHUP count as ready.
bool PollSocket(int fd, short events, kplatform::TimePoint deadline);

// No queue: a tick is a sleep through the clock seam.
class HeadlessPump final : public Pump {
 public:
  void Drain() override {}
  void WaitForTick(uint32_t ms) override;
};

// The engine's lock-wait hook: `seconds` ticks of one second, serving only
// timer messages, on the pump of the newest Runtime alive.
void InstallWaitSeconds(Pump* pump);
void RemoveWaitSeconds(Pump* pump);

}  // namespace kmorv
