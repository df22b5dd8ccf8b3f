// The run-time's pump over Qt's event queue. Qt handlers only record (the
// Interrupt button, a typed key, a timer); the run-time calls Drain from its
// own frame, so a script callback and the exceptions of its restart points
// never run inside Qt's dispatch. Waits block in the queue, never spin.
#pragma once

#include <functional>

#include "language/pump.h"

namespace kmorv {

class QtPump final : public Pump {
 public:
  void Drain() override;
  // Serves only timer and socket events (no typing, no clicks) until the
  // tick has fired.
  void WaitForTick(uint32_t ms) override;
  // Serves every event, clicks and typing included, while it waits: the
  // window stays alive and the Interrupt button reaches the run-time.
  SocketWait WaitForSocket(int fd, short events, kplatform::TimePoint deadline) override;

  // Called after every drain; the main window's quit lands here.
  void set_after_drain(std::function<void()> after) { after_drain_ = std::move(after); }

 private:
  std::function<void()> after_drain_;
};

}  // namespace kmorv
