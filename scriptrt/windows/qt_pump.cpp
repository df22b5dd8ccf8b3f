// The Qt pump; see qt_pump.h.
#include "windows/qt_pump.h"

#include <poll.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

namespace kmorv {

void QtPump::Drain() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  if (after_drain_) after_drain_();
}

void QtPump::WaitForTick(uint32_t ms) {
  bool fired = false;
  QTimer tick;
  tick.setSingleShot(true);
  tick.setTimerType(Qt::PreciseTimer);  // a coarse timer may fire 5% early
  QObject::connect(&tick, &QTimer::timeout, [&fired] { fired = true; });
  tick.start(static_cast<int>(ms));
  while (!fired) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
  }
}

SocketWait QtPump::WaitForSocket(int fd, short events, kplatform::TimePoint deadline) {
  const auto ready_now = [fd, events] {
    pollfd p{fd, events, 0};
    return poll(&p, 1, 0) != 0;  // an error too: the caller's own call reports it
  };
  if (ready_now()) return SocketWait::kReady;
  const bool no_deadline = deadline == kplatform::TimePoint::max();
  if (!no_deadline && kplatform::MillisLeft(deadline) == 0) return SocketWait::kTimedOut;
  // The notifiers and the timer only wake the queue; readiness is asked of
  // poll() again, which also sees errors and hang-ups.
  QSocketNotifier readable(fd, QSocketNotifier::Read);
  QSocketNotifier writable(fd, QSocketNotifier::Write);
  readable.setEnabled((events & POLLIN) != 0);
  writable.setEnabled((events & POLLOUT) != 0);
  QTimer limit;
  limit.setSingleShot(true);
  if (!no_deadline) limit.start(static_cast<int>(kplatform::MillisLeft(deadline)));
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  if (ready_now()) return SocketWait::kReady;
  if (!no_deadline && kplatform::MillisLeft(deadline) == 0) return SocketWait::kTimedOut;
  return SocketWait::kServed;
}

}  // namespace kmorv
