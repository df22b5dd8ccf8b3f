// The Qt pump; see qt_pump.h.
#include "qt_pump.h"

#include <QCoreApplication>
#include <QEventLoop>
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

}  // namespace kmorv
