// The message a view posts to its notify window (GSMNotify): a Qt event of
// its own type carrying the Windows message number and parameter, so the
// receiving window can record it like any other message.
#pragma once

#include <QEvent>

#include <cstdint>

namespace gsw {

inline constexpr QEvent::Type kMessageEventType = static_cast<QEvent::Type>(QEvent::User + 0x511);

class MessageEvent : public QEvent {
 public:
  MessageEvent(int32_t message, intptr_t lparam)
      : QEvent(kMessageEventType), message_(message), lparam_(lparam) {}
  int32_t message() const { return message_; }
  intptr_t lparam() const { return lparam_; }

 private:
  int32_t message_;
  intptr_t lparam_;
};

}  // namespace gsw
