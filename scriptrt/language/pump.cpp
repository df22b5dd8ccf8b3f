// The headless pump, the plain socket wait, SLEEP and the engine's
// WaitSeconds; see pump.h.
#include "language/pump.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

#include "engine/krecdb.h"
#include "language/keywords.h"
#include "kplatform/clock.h"
#include "language/runtime.h"

namespace kmorv {
namespace {

constexpr uint32_t kTickLimitMs = 1000;

// The engine's hook is a plain function: it reaches the pump through here.
Pump* g_wait_pump = nullptr;

void WaitSecondsOnPump(int seconds) {
  if (seconds <= 0) return;
  for (int i = 0; i < seconds; ++i) {
    if (g_wait_pump != nullptr) {
      g_wait_pump->WaitForTick(kTickLimitMs);
    } else {
      kplatform::SleepMs(kTickLimitMs);
    }
  }
}

}  // namespace

// poll() for `events` until `deadline`; false on time-out. POLLERR and
// POLLHUP count as ready, so the following call sees the error.
bool PollSocket(int fd, short events, kplatform::TimePoint deadline) {
  for (;;) {
    const bool forever = deadline == kplatform::TimePoint::max();
    const int ms = forever ? -1 : static_cast<int>(kplatform::MillisLeft(deadline));
    pollfd p{fd, events, 0};
    const int n = poll(&p, 1, ms);
    if (n > 0) return true;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return true;  // let the caller's own call report it
    if (!forever && kplatform::MillisLeft(deadline) == 0) return false;
  }
}

Pump::~Pump() = default;

SocketWait Pump::WaitForSocket(int fd, short events, kplatform::TimePoint deadline) {
  return PollSocket(fd, events, deadline) ? SocketWait::kReady : SocketWait::kTimedOut;
}

void HeadlessPump::WaitForTick(uint32_t ms) { kplatform::SleepMs(ms); }

void InstallWaitSeconds(Pump* pump) {
  g_wait_pump = pump;
  krecdb::SetWaitSecondsHook(WaitSecondsOnPump);
}

void RemoveWaitSeconds(Pump* pump) {
  if (g_wait_pump == pump) g_wait_pump = nullptr;
}

// SLEEP (n): n seconds, or |n| milliseconds when negative. The wait goes in
// ticks of at most a second, and the queue is served after every tick.
int CmdSleep(Runtime& rt, ValueNode* args, int /*op*/) {
  if (args == nullptr || rt.Evaluate(args) != kInteger) return rt.Fail("#1");
  const int32_t n = rt.result().integer;
  int64_t remaining = n >= 0 ? int64_t{n} * 1000 : -int64_t{n};
  if (remaining <= 0) {
    rt.PollMessages(true);
  } else {
    while (remaining > 0) {
      rt.pump().WaitForTick(static_cast<uint32_t>(std::min<int64_t>(remaining, kTickLimitMs)));
      rt.PollMessages(true);
      remaining -= kTickLimitMs;
    }
  }
  rt.result().integer = n;
  return kInteger;
}

}  // namespace kmorv
