/*
 * Implements Channel over two transports and maps each transport's failures to VISA status codes.
 * SerialChannel wraps a kplatform::SerialPort and translates its SerialError results.
 * SocketChannel drives a nonblocking TCP socket through poll, and an eventfd lets Interrupt end
 * any wait. OpenChannel chooses by interface type: ASRL opens the numbered serial port, and
 * anything else is connected by ConnectSocket, which tries each resolved address in turn. Each
 * channel owns its port or descriptors and releases them on destruction.
 */
#include "channel.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "kplatform/clock.h"

namespace kvisa {
namespace {

class SerialChannel final : public Channel {
 public:
  explicit SerialChannel(std::unique_ptr<kplatform::SerialPort> port) : port_(std::move(port)) {}

  ViStatus ReadSome(uint8_t* buffer, size_t size, size_t* got, uint32_t ms) override {
    *got = 0;
    switch (port_->Read(buffer, size, got, ms, 0)) {
      case kplatform::SerialError::kOk:
        // A kOk result with no bytes counts as a time-out, so VI_SUCCESS always comes with *got >
        // 0 as the Channel contract promises.
        return *got > 0 ? VI_SUCCESS : VI_ERROR_TMO;
      case kplatform::SerialError::kTimeout:
        return VI_ERROR_TMO;
      case kplatform::SerialError::kClosed:
        return VI_ERROR_ABORT;
      default:
        return VI_ERROR_IO;
    }
  }
  ViStatus Write(const uint8_t* data, size_t size, uint32_t ms, size_t* written) override {
    switch (port_->Write(data, size, ms, written)) {
      case kplatform::SerialError::kOk:
        return VI_SUCCESS;
      case kplatform::SerialError::kTimeout:
        return VI_ERROR_TMO;
      case kplatform::SerialError::kClosed:
        return VI_ERROR_ABORT;
      default:
        return VI_ERROR_IO;
    }
  }
  void DiscardInput() override { port_->Purge(true, false); }
  void DiscardOutput() override { port_->Purge(false, true); }
  void Interrupt() override { port_->Interrupt(); }
  kplatform::SerialPort* port() override { return port_.get(); }

 private:
  std::unique_ptr<kplatform::SerialPort> port_;
};

class SocketChannel final : public Channel {
 public:
  SocketChannel(int fd, int wake_fd) : fd_(fd), wake_fd_(wake_fd) {}
  ~SocketChannel() override {
    ::close(fd_);
    ::close(wake_fd_);
  }

  ViStatus ReadSome(uint8_t* buffer, size_t size, size_t* got, uint32_t ms) override {
    *got = 0;
    // poll does the waiting; recv only takes what is already there, so the read cannot block past
    // the deadline.
    const ViStatus ready = WaitFor(POLLIN, kplatform::DeadlineAfter(ms));
    if (ready != VI_SUCCESS) return ready;
    const ssize_t n = ::recv(fd_, buffer, size, MSG_DONTWAIT);
    if (n > 0) {
      *got = static_cast<size_t>(n);
      return VI_SUCCESS;
    }
    // EAGAIN after poll reported readiness, or a signal, is reported as a time-out instead of a
    // lost connection.
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return VI_ERROR_TMO;
    return VI_ERROR_CONN_LOST;  // orderly close (0) or reset
  }
  ViStatus Write(const uint8_t* data, size_t size, uint32_t ms, size_t* written) override {
    *written = 0;
    // One deadline covers the whole write, so partial sends share the budget: with 2000 ms and a
    // first send completing after 1500 ms, the rest has 500 ms.
    const kplatform::TimePoint deadline = kplatform::DeadlineAfter(ms);
    while (*written < size) {
      const ViStatus ready = WaitFor(POLLOUT, deadline);
      if (ready != VI_SUCCESS) return ready;
      // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; the send fails instead and is
      // reported as VI_ERROR_CONN_LOST.
      const ssize_t n = ::send(fd_, data + *written, size - *written, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n > 0) {
        *written += static_cast<size_t>(n);
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        return VI_ERROR_CONN_LOST;
      }
    }
    return VI_SUCCESS;
  }
  // Drains whatever recv returns without waiting, 512 bytes at a time, stopping at the first empty
  // read, end of stream or error.
  void DiscardInput() override {
    uint8_t scratch[512];
    while (::recv(fd_, scratch, sizeof scratch, MSG_DONTWAIT) > 0) {
    }
  }
  void DiscardOutput() override {}  // sent bytes are on their way
  // Adds one to the eventfd counter. Nothing reads it back, so the wake descriptor stays readable
  // and every later WaitFor returns VI_ERROR_ABORT.
  void Interrupt() override {
    const uint64_t one = 1;
    (void)!::write(wake_fd_, &one, sizeof one);
  }

 private:
  // Waits for `events` on the socket until `deadline`; the wake descriptor
  // ends the wait with VI_ERROR_ABORT. A hang-up counts as ready, so that
  // recv or send reports it.
  ViStatus WaitFor(short events, kplatform::TimePoint deadline) {
    for (;;) {
      pollfd fds[2] = {{fd_, events, 0}, {wake_fd_, POLLIN, 0}};
      const uint32_t left = kplatform::MillisLeft(deadline);
      // TimePoint::max marks an unbounded deadline, which poll takes as -1 (wait forever);
      // otherwise the remaining milliseconds are recomputed on each pass.
      const int timeout = deadline == kplatform::TimePoint::max() ? -1 : static_cast<int>(left);
      const int n = ::poll(fds, 2, timeout);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return VI_ERROR_IO;
      // The wake descriptor is checked first, so a closing session aborts even when the socket is
      // ready at the same time.
      if (fds[1].revents != 0) return VI_ERROR_ABORT;
      if (fds[0].revents != 0) return VI_SUCCESS;
      // poll returned without readiness and the time is spent; if time remains, the loop polls
      // again.
      if (kplatform::MillisLeft(deadline) == 0) return VI_ERROR_TMO;
    }
  }

  int fd_;
  int wake_fd_;
};

ViStatus ConnectSocket(const ResourceName& name, uint32_t connect_ms, int* out) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(name.port);
  if (::getaddrinfo(name.host.c_str(), port.c_str(), &hints, &found) != 0) {
    return VI_ERROR_RSRC_NFOUND;
  }
  ViStatus status = VI_ERROR_RSRC_NFOUND;
  for (addrinfo* ai = found; ai != nullptr; ai = ai->ai_next) {
    // Nonblocking, so connect returns at once and the wait for it can be bounded by connect_ms
    // through poll.
    const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) continue;
    int rc = ::connect(fd, ai->ai_addr, ai->ai_addrlen);
    // An in-progress connect is finished once the socket turns writable, and SO_ERROR then tells
    // whether it succeeded.
    if (rc < 0 && errno == EINPROGRESS) {
      pollfd pfd{fd, POLLOUT, 0};
      rc = ::poll(&pfd, 1, static_cast<int>(connect_ms));
      int error = 0;
      socklen_t len = sizeof error;
      if (rc == 0) {
        // Once any address times out, the final result is VI_ERROR_TMO even if later addresses
        // fail otherwise; each address gets its own full connect_ms.
        status = VI_ERROR_TMO;
        rc = -1;
      } else if (rc > 0 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 &&
                 error == 0) {
        rc = 0;
      } else {
        rc = -1;
      }
    }
    if (rc == 0) {
      // TCP_NODELAY sends short commands immediately instead of holding them to coalesce with
      // later data; the result is ignored.
      const int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      *out = fd;
      ::freeaddrinfo(found);
      return VI_SUCCESS;
    }
    ::close(fd);
  }
  ::freeaddrinfo(found);
  return status;
}

}  // namespace

// Serial resources open the port named from the interface number, mapping access denied to
// VI_ERROR_RSRC_BUSY and any other failure to VI_ERROR_RSRC_NFOUND. TCPIP resources connect first
// and then create the wake descriptor.
ViStatus OpenChannel(const ResourceName& name, uint32_t connect_ms, std::unique_ptr<Channel>* out) {
  if (name.intf_type == VI_INTF_ASRL) {
    kplatform::SerialError error = kplatform::SerialError::kOk;
    auto port = kplatform::SerialPort::Open("COM" + std::to_string(name.intf_num), &error);
    if (!port) {
      return error == kplatform::SerialError::kAccessDenied ? VI_ERROR_RSRC_BUSY
                                                            : VI_ERROR_RSRC_NFOUND;
    }
    *out = std::make_unique<SerialChannel>(std::move(port));
    return VI_SUCCESS;
  }
  int fd = -1;
  const ViStatus status = ConnectSocket(name, connect_ms, &fd);
  if (status != VI_SUCCESS) return status;
  const int wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // Without a wake descriptor Interrupt could not work, so the already connected socket is closed
  // and the open fails.
  if (wake_fd < 0) {
    ::close(fd);
    return VI_ERROR_SYSTEM_ERROR;
  }
  *out = std::make_unique<SocketChannel>(fd, wake_fd);
  return VI_SUCCESS;
}

}  // namespace kvisa
