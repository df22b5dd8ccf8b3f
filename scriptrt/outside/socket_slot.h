// One socket slot of kmorv: the telnet listener, the telnet client, the
// service client or the service listener. Plain non-blocking POSIX sockets;
// every wait is a poll() with a deadline (waits for clients have none, and
// reads only the slot's idle limit, but both end at once when the peer goes
// away).
//
// Read results: 0-255 a byte, kNoSocket, kNothingYet, kPeerClosed,
// kReceiveError, kIdleTimedOut (the last three close the slot).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "kplatform/clock.h"

namespace kmorv {

constexpr int kIdleTimedOut = -6;
constexpr int kNoSocket = -5;
constexpr int kReceiveError = -4;
constexpr int kNothingYet = -3;
constexpr int kPeerClosed = -2;

// How long a send may wait for a client that stops reading, and a connect
// for its peer, before the slot gives up.
constexpr uint32_t kWritableWaitMs = 30000;
constexpr uint32_t kConnectWaitMs = 10000;

// Waits until `fd` is ready for the poll() `events` or `deadline` has
// passed (TimePoint::max(): no deadline); false on time-out. The window's
// run-time serves its queue meanwhile (Runtime::WaitForSocket).
using SocketWaiter = std::function<bool(int fd, short events, kplatform::TimePoint deadline)>;

class SocketSlot {
 public:
  SocketSlot() = default;
  ~SocketSlot() { Close(); }
  SocketSlot(const SocketSlot&) = delete;
  SocketSlot& operator=(const SocketSlot&) = delete;

  bool open() const { return fd_ >= 0; }
  // The socket handle, -1 when closed: how scripts tell connections apart.
  int handle() const { return fd_; }
  // Listens on every local address; false when any step fails.
  bool Listen(int port);
  // The port actually bound (useful after Listen(0)).
  int LocalPort() const;
  // Waits for a client on `listener` and takes it into this slot, with
  // keep-alive timing that notices a vanished client within about a minute.
  bool AcceptFrom(const SocketSlot& listener);
  // Whether `address` is a dotted address or a host name that resolves.
  static bool Resolves(const std::string& address);
  // Connects to `address` (dotted text or host name) and waits for the
  // connection up to kConnectWaitMs; false when it cannot be made.
  bool Connect(const std::string& address, int port);
  int ReadByte(bool wait);
  // How long the connection may carry nothing either way: a ReadByte that
  // finds nothing (waiting or not) after that long closes the slot and gives
  // kIdleTimedOut. kplatform::kInfinite, the default: no limit.
  void set_idle_limit(uint32_t ms) { idle_limit_ms_ = ms; }
  // Sends all of `length` bytes: `length`, or -1 after a send error or a
  // peer that would not take them within kWritableWaitMs (the slot closes).
  int Write(const char* data, size_t length);
  void Close();
  // Empty: a plain poll().
  void set_waiter(SocketWaiter waiter) { waiter_ = std::move(waiter); }

 private:
  bool WaitFor(int fd, short events, kplatform::TimePoint deadline) const;
  kplatform::TimePoint IdleDeadline() const;

  SocketWaiter waiter_;
  uint32_t idle_limit_ms_ = kplatform::kInfinite;
  kplatform::TimePoint last_traffic_;  // the last byte either way, or the connection
  int fd_ = -1;
  unsigned char received_[1024];
  size_t read_at_ = 0;
  size_t unread_ = 0;
};

}  // namespace kmorv
