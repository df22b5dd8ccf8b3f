// Socket slots; see socket_slot.h.
#include "outside/socket_slot.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kplatform/clock.h"
#include "language/pump.h"

namespace kmorv {
namespace {

bool SetNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL, 0);
  // Every slot socket is non-blocking, so recv, send, connect and accept return at once. All
  // waiting goes through WaitFor.
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Idle 20 s, then 3 probes 10 s apart: a client whose machine vanished ends
// its session within about a minute; unacknowledged output gives up as soon.
void SetKeepAliveTiming(int fd) {
  // 20 s idle plus 3 probes 10 s apart is 50 s, and the user time-out caps unacknowledged output
  // at 60 s. Failures of these options are ignored.
  const int on = 1, idle = 20, interval = 10, count = 3;
  const unsigned user_timeout_ms = 60000;
  setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
  setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &user_timeout_ms, sizeof user_timeout_ms);
}

}  // namespace

bool SocketSlot::WaitFor(int fd, short events, kplatform::TimePoint deadline) const {
  // With no waiter set, a plain poll is used. Otherwise the runtime's waiter lets its queue run
  // during the wait.
  return waiter_ ? waiter_(fd, events, deadline) : PollSocket(fd, events, deadline);
}

bool SocketSlot::Listen(int port) {
  Close();
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const int on = 1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  // SO_REUSEADDR lets a script listen again on a port whose earlier connections are still closing.
  // On any failure the half-made socket is closed and the slot stays closed.
  if (!SetNonBlocking(fd) || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
      bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, SOMAXCONN) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

int SocketSlot::LocalPort() const {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  // LocalPort returns -1 for a closed slot or a failed getsockname.
  if (fd_ < 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return -1;
  return ntohs(addr.sin_port);
}

bool SocketSlot::AcceptFrom(const SocketSlot& listener) {
  Close();
  // The loop ends with false once the listener is closed. Wake-ups that find no pending client
  // loop back to wait again.
  while (listener.fd_ >= 0) {
    listener.WaitFor(listener.fd_, POLLIN, kplatform::TimePoint::max());
    const int fd = accept4(listener.fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      // The client may have gone between poll and accept; wait for the next.
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) continue;
      return false;
    }
    // Accepted sockets are already non-blocking through accept4, so only the keep-alive timing is
    // added here.
    SetKeepAliveTiming(fd);
    fd_ = fd;
    // Starting the idle clock at the connection means a client that never sends still meets the
    // idle limit.
    last_traffic_ = kplatform::GetClock().Now();
    return true;
  }
  return false;
}

bool SocketSlot::Resolves(const std::string& address) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(address.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
  freeaddrinfo(found);
  return true;
}

bool SocketSlot::Connect(const std::string& address, int port) {
  Close();
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(address.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
  // Only the first IPv4 address found is tried.
  sockaddr_in addr = *reinterpret_cast<sockaddr_in*>(found->ai_addr);
  freeaddrinfo(found);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    int error = errno;
    // A non-blocking connect normally reports EINPROGRESS. Writability within kConnectWaitMs,
    // together with a zero SO_ERROR, means it succeeded, and a time-out or failed getsockopt
    // counts as ETIMEDOUT.
    if (error == EINPROGRESS) {
      socklen_t len = sizeof error;
      if (!WaitFor(fd, POLLOUT, kplatform::DeadlineAfter(kConnectWaitMs)) ||
          getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) {
        error = ETIMEDOUT;
      }
    }
    if (error != 0) {
      ::close(fd);
      return false;
    }
  }
  fd_ = fd;
  last_traffic_ = kplatform::GetClock().Now();
  return true;
}

int SocketSlot::ReadByte(bool wait) {
  for (;;) {
    // Buffered bytes are handed out first, one per call, from the up to 1024 bytes of the last
    // recv.
    if (unread_ > 0) {
      --unread_;
      return received_[read_at_++];
    }
    if (fd_ < 0) return kNoSocket;
    const ssize_t n = recv(fd_, received_, sizeof received_, 0);
    if (n > 0) {
      read_at_ = 0;
      unread_ = static_cast<size_t>(n);
      last_traffic_ = kplatform::GetClock().Now();
      continue;
    }
    // recv returning 0 is the peer's orderly close.
    if (n == 0) {
      Close();
      return kPeerClosed;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      Close();
      return kReceiveError;
    }
    // A person may think for a long time, so the idle limit is generous. A
    // closed or reset connection makes the socket readable, so a wait ends
    // then. A script that asks again and again without waiting is idle too.
    const bool idle = wait ? !WaitFor(fd_, POLLIN, IdleDeadline())
                           : idle_limit_ms_ != kplatform::kInfinite && kplatform::MillisLeft(IdleDeadline()) == 0;
    if (idle) {
      Close();
      return kIdleTimedOut;
    }
    // A non-waiting read with nothing buffered returns kNothingYet without closing.
    if (!wait) return kNothingYet;
  }
}

kplatform::TimePoint SocketSlot::IdleDeadline() const {
  if (idle_limit_ms_ == kplatform::kInfinite) return kplatform::TimePoint::max();
  // The deadline counts from the last byte in either direction, so output also keeps a slot alive.
  return last_traffic_ + kplatform::Millis(idle_limit_ms_);
}

int SocketSlot::Write(const char* data, size_t length) {
  if (fd_ < 0) return -1;
  size_t sent = 0;
  // One deadline covers the whole buffer, so a long write stalled in several places still gives up
  // after kWritableWaitMs in total.
  const kplatform::TimePoint deadline = kplatform::DeadlineAfter(kWritableWaitMs);
  while (sent < length) {
    // MSG_NOSIGNAL makes a send to a vanished peer fail with an error instead of raising SIGPIPE.
    const ssize_t n = send(fd_, data + sent, length - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      last_traffic_ = kplatform::GetClock().Now();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // A full send buffer waits for room. A time-out, a zero-byte send or any other error closes
    // the slot.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(fd_, POLLOUT, deadline)) continue;
    Close();
    return -1;
  }
  return static_cast<int>(length);
}

void SocketSlot::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  // Unread buffered bytes are discarded, so a later connection in this slot never returns bytes
  // from the previous one.
  read_at_ = unread_ = 0;
}

}  // namespace kmorv
