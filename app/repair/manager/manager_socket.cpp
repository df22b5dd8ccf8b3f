/*
 * Keeps one TCP connection to the manager server: Connect opens it non-blocking, SendBytes writes
 * requests and ReadField reads the reply back field by field. Connect must come first, since it
 * resets the shared receive state (buffer_, length_, position_, held_, at_start_, received_) and
 * the request deadline, and Close resets the same state. Every wait goes through WaitFor, which is
 * bounded by wait_ms_ for each wait and by request_limit_ for the whole exchange. When a wait
 * times out the user is asked whether to go on, and answering yes restarts request_limit_. Message
 * texts come from the string table through LinkText.
 */
#include "repair/manager/manager_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "core/config/config.h"
#include "core/bridge/message_box.h"
#include "core/config/settings.h"
#include "core/bridge/string_table.h"
#include "core/bridge/ui_requests.h"
#include "kplatform/clock.h"
#include "repair/manager/manager_record.h"
#include "repair/manager/manager_spool.h"

namespace kestrova {
namespace {

// Registered once with the string table and looked up by id through LinkText, which fills %1 and
// %2.
constexpr StringEntry kLinkStrings[] = {
    {27900, "Could not initialise Windows Sockets"},
    {27901, "Incompatible Windows Sockets Version"},
    {27908, "Write error on Kestrova-Manager connection"},
    {27909, "Attempt to read on closed Kestrova-Manager connection"},
    {27910, "Cannot resolve hostname for Kestrova-Manager connection"},
    {27911, "Failed to create socket for Kestrova-Manager connection"},
    {27912,
     "Error connecting to Kestrova-Manager server.\r\n\r\nIf the Kestrova-Manager server is not "
     "running, start it now and press Retry.\r\n\r\nPress Cancel to abort this attempt."},
    {27913, "Read error on Kestrova-Manager connection"},
    {27914, "Unknown response received from Kestrova-Manager"},
    {27915, "Kestrova-Manager Error Message: %1"},
    {27916, "Unknown Kestrova-Manager Record Type: %1"},
    {27917, "Attempting connection to Kestrova-Manager..."},
    {27918, "Retrieving Unit History from Kestrova-Manager..."},
    {27919, "Logging data to Kestrova-Manager..."},
    {27920, "Requesting Hints from Kestrova-Manager..."},
    {27921, "Error setting Kestrova-Manager connection non-blocking"},
    {27922, "No response received from Kestrova-Manager. Do you wish to continue waiting ?"},
    {27923, "Unable to send to Kestrova-Manager. Do you wish to wait and continue trying ?"},
    {27924, "Incompatible Kestrova-Manager Server Version %1 (Requires %2)"},
};

// poll() waits at most this long in real time before the clock's deadline
// is looked at again.
constexpr int kPollSliceMs = 20;
// A send refused because it would block is tried again after this.
constexpr uint32_t kSendRetryMs = 100;
// A configured host name longer than this is cut to this length before it is resolved.
constexpr size_t kMaxHostChars = 255;
// The telnet command byte, sent twice to stand for itself.
constexpr char kTelnetIac = static_cast<char>(0xFF);

// The bytes that end a field in ReadField, unless SUB escapes them; the byte is handed back as the
// separator and never added to the text.
constexpr bool IsSeparator(char c) {
  return c == 0 || c == kMgrEot || c == kMgrSyn || c == kMgrEsc;
}

// For example, error 111 gives the message text followed by " (111)".
std::string WithErrno(int id, int error) {
  return LinkText(id) + " (" + std::to_string(error) + ")";
}

// The host as a dotted address, else resolved by name (IPv4, as the
// server listens).
bool ResolveHost(const std::string& host, uint32_t* address) {
  // inet_pton accepts only dotted IPv4; the address stays in network byte order, which is the form
  // sin_addr takes later.
  in_addr a{};
  if (inet_pton(AF_INET, host.c_str(), &a) == 1) {
    *address = a.s_addr;
    return true;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // An empty host fails without a lookup, which can happen only for a remote host.
  if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) {
    return false;
  }
  *address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
  // Only the first address found is used, and the list is freed once it has been copied.
  freeaddrinfo(found);
  return true;
}

}  // namespace

ManagerLinkSettings ManagerLinkSettings::FromConfig() {
  ManagerLinkSettings s;
  s.remote = cfg::VDremote != 0;
  s.host = cfg::VDSystem;
  s.port = ReadTolvexPort();
  s.server_wait = ReadTolvexServerWait();
  return s;
}

// call_once registers the table exactly once, even when the first calls come from several threads.
void RegisterManagerLinkStrings() {
  static std::once_flag once;
  std::call_once(once, [] { RegisterStrings(kLinkStrings); });
}

std::string LinkText(int id, std::string_view first, std::string_view second) {
  RegisterManagerLinkStrings();
  RegisterRepairStrings();
  std::string text = LoadStr(id);
  // Only the first %1 is replaced, then the first %2 of the text as it stands after that
  // replacement.
  if (size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, first);
  if (size_t at = text.find("%2"); at != std::string::npos) text.replace(at, 2, second);
  return text;
}

LinkUi& BridgeLinkUi() {
  class Bridge final : public LinkUi {
   public:
    int Message(const std::string& text, int flags) override {
      RegisterRepairStrings();
      return ShowMessageText(text.c_str(), kStrManagerCaption, flags, 0);
    }
    void Status(int text_id) override {
      RegisterManagerLinkStrings();
      UiLinkStatusText(text_id);
    }
  };
  // One Bridge is built on first use and lives for the whole process; each method registers the
  // strings its ids need before using them.
  static Bridge bridge;
  return bridge;
}

ManagerSocket::ManagerSocket(LinkUi& ui) : ui_(ui) {}

ManagerSocket::~ManagerSocket() { Close(); }

void ManagerSocket::SetWaitSeconds(int seconds) {
  // A non-positive value keeps the current wait. The clamp keeps the product within int range:
  // 3,000,000 seconds becomes 2,147,483 seconds, which is 2,147,483,000 ms.
  if (seconds > 0) wait_ms_ = static_cast<uint32_t>(std::min(seconds, 0x7FFFFFFF / 1000)) * 1000u;
}

void ManagerSocket::ShowError(int id) { ui_.Message(LinkText(id), kMbOk | kMbIconExclamation); }

void ManagerSocket::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  // Buffered bytes and any held byte are dropped, so the next connection starts clean; calling
  // this when already closed does no harm.
  length_ = position_ = 0;
  held_.reset();
}

ManagerSocket::Wait ManagerSocket::WaitFor(short events, const kplatform::TimePoint* limit) {
  // The per-wait deadline restarts on each call. The overall limit is checked first, so running
  // past it is reported as kPastLimit, never as kTimeout.
  const kplatform::TimePoint deadline = kplatform::DeadlineAfter(wait_ms_);
  for (;;) {
    if (limit != nullptr && kplatform::MillisLeft(*limit) == 0) return Wait::kPastLimit;
    const uint32_t left = kplatform::MillisLeft(deadline);
    if (left == 0) return Wait::kTimeout;
    pollfd p{fd_, events, 0};
    // Polling in slices keeps the deadline checks frequent: with 45 ms left the polls last 20, 20
    // and then 5 ms. An EINTR simply loops.
    const int r = poll(&p, 1, static_cast<int>(std::min<uint32_t>(left, kPollSliceMs)));
    if (r < 0 && errno != EINTR) return Wait::kError;
    // A hang-up or error is "ready" too: the send or receive reports it.
    if (r > 0) return Wait::kReady;
  }
}

bool ManagerSocket::ConnectOnce(uint32_t address, uint16_t port, int* error) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = address;
  *error = 0;
  // A non-blocking connect either succeeds at once or reports EINPROGRESS. In that case the socket
  // becoming writable marks the end of the attempt, and SO_ERROR gives its outcome.
  if (connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) return true;
  if (errno != EINPROGRESS) return false;
  if (WaitFor(POLLOUT) != Wait::kReady) return false;
  socklen_t len = sizeof *error;
  return getsockopt(fd_, SOL_SOCKET, SO_ERROR, error, &len) == 0 && *error == 0;
}

// The ClearOnFailure guard clears the status line on every return that fails, including the early
// ones.
bool ManagerSocket::Connect(const ManagerLinkSettings& settings) {
  Close();
  struct ClearOnFailure {
    LinkUi& ui;
    bool ok = false;
    ~ClearOnFailure() {
      if (!ok) ui.Status(kStrClearStatus);
    }
  } ending{ui_};

  // When the link is not remote the configured host is ignored and the loopback address is used.
  const std::string host = settings.remote ? settings.host.substr(0, kMaxHostChars) : "127.0.0.1";
  // A negative configured port selects the default port.
  const uint16_t port =
      static_cast<uint16_t>(settings.port >= 0 ? settings.port : kDefaultManagerPort);
  uint32_t address = 0;
  if (!ResolveHost(host, &address)) {
    ShowError(kStrLinkResolve);
    return false;
  }
  for (;;) {
    // Each attempt opens a fresh socket; the one from a failed attempt is closed before the user
    // is asked to retry.
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
      ui_.Message(WithErrno(kStrLinkSocket, errno), kMbOk | kMbIconExclamation);
      return false;
    }
    // Non-blocking before connecting, so that the connect is bounded too.
    const int flags = fcntl(fd_, F_GETFL);
    if (flags < 0 || fcntl(fd_, F_SETFL, flags | O_NONBLOCK) != 0) {
      const int error = errno;
      Close();
      ui_.Message(WithErrno(kStrLinkNonBlocking, error), kMbOk | kMbIconExclamation);
      return false;
    }
    int error = 0;
    if (ConnectOnce(address, port, &error)) break;
    Close();
    // Only Retry starts another attempt; any other answer returns false.
    if (ui_.Message(LinkText(kStrLinkConnect), kMbRetryCancel | kMbIconExclamation) != kIdRetry) {
      return false;
    }
  }
  // With a zero linger, close drops unsent data and resets the connection instead of waiting; the
  // result of setsockopt is not checked.
  const linger no_linger{0, 0};
  setsockopt(fd_, SOL_SOCKET, SO_LINGER, &no_linger, sizeof no_linger);
  length_ = position_ = 0;
  held_.reset();
  at_start_ = true;
  received_ = 0;
  // The whole request and its reply must finish within kMaxReplyMs unless the user chooses to keep
  // waiting.
  request_limit_ = kplatform::DeadlineAfter(kMaxReplyMs);
  ending.ok = true;
  return true;
}

bool ManagerSocket::SendBytes(std::string_view bytes) {
  if (fd_ < 0) return false;
  std::string doubled;
  // A copy is made only when 0xFF occurs: three bytes holding one 0xFF are sent as four.
  if (bytes.find(kTelnetIac) != std::string_view::npos) {
    doubled.reserve(bytes.size() + 16);
    for (char c : bytes) {
      doubled.push_back(c);
      if (c == kTelnetIac) doubled.push_back(c);
    }
    bytes = doubled;
  }
  while (!bytes.empty()) {
    // Passing the overall limit is reported as a write error without asking the user.
    switch (WaitFor(POLLOUT, &request_limit_)) {
      case Wait::kReady: break;
      case Wait::kTimeout:
        if (ui_.Message(LinkText(kStrLinkCannotSend), kMbYesNo | kMbIconQuestion) == kIdYes) {
          request_limit_ = kplatform::DeadlineAfter(kMaxReplyMs);
          continue;
        }
        Close();
        return false;
      case Wait::kPastLimit:
      case Wait::kError:
        ShowError(kStrLinkWriteError);
        Close();
        return false;
    }
    // MSG_NOSIGNAL makes a closed peer return an error instead of raising SIGPIPE. A partial send
    // removes only the bytes sent, and the loop sends the rest.
    const ssize_t sent = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<size_t>(sent));
    } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The socket polled ready but still refused the data, so the send waits briefly and tries
      // again.
      kplatform::SleepMs(kSendRetryMs);
    } else if (sent < 0 && errno == EINTR) {
      continue;
    } else {
      ShowError(kStrLinkWriteError);
      Close();
      return false;
    }
  }
  return true;
}

// The next byte of the receive buffer, receiving up to 250 bytes when it
// is used up. A NUL ends what one receive gave: it is read, the bytes
// after it are dropped.
bool ManagerSocket::ReceiveByte(char* c) {
  // Receives only once every buffered byte has been handed out.
  while (position_ >= length_) {
    switch (WaitFor(POLLIN, &request_limit_)) {
      case Wait::kReady: break;
      case Wait::kTimeout:
        if (ui_.Message(LinkText(kStrLinkNoResponse), kMbYesNo | kMbIconQuestion) == kIdYes) {
          request_limit_ = kplatform::DeadlineAfter(kMaxReplyMs);
          continue;
        }
        Close();
        return false;
      case Wait::kPastLimit:
      case Wait::kError:
        ShowError(kStrLinkReadError);
        Close();
        return false;
    }
    const ssize_t got = recv(fd_, buffer_, sizeof buffer_, 0);
    // Transient errors go back through WaitFor rather than failing the read.
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    received_ += got > 0 ? static_cast<size_t>(got) : 0;
    // A result of zero means the peer closed the connection. received_ counts every byte of this
    // connection and fails the read once it passes kMaxConnectionBytes.
    if (got <= 0 || received_ > kMaxConnectionBytes) {
      ShowError(kStrLinkReadError);
      Close();
      return false;
    }
    const char* nul = static_cast<const char*>(std::memchr(buffer_, 0, static_cast<size_t>(got)));
    // For example, 10 bytes with a NUL at index 3 give a length of 4: the NUL is the last byte
    // read and bytes 4 to 9 are dropped.
    length_ = nul != nullptr ? static_cast<size_t>(nul - buffer_) + 1 : static_cast<size_t>(got);
    position_ = 0;
  }
  *c = buffer_[position_++];
  return true;
}

// ReceiveByte with the session's leading control sequence skipped.
bool ManagerSocket::NextByte(char* c) {
  // held_ holds the byte that followed a leading ESC when that byte was not '['.
  if (held_) {
    *c = *held_;
    held_.reset();
    return true;
  }
  if (!ReceiveByte(c)) return false;
  // Only the first byte after Connect can start the control sequence.
  if (!at_start_) return true;
  at_start_ = false;
  if (*c != kMgrEsc) return true;
  char next = 0;
  if (!ReceiveByte(&next)) return false;
  if (next != '[') {
    held_ = next;  // a field mark, not a sequence
    return true;
  }
  // Bytes from 0x20 to 0x3F are skipped; for ESC [ 2 J the final byte J ends the sequence and the
  // byte after it is returned.
  do {
    if (!ReceiveByte(&next)) return false;
  } while (next >= 0x20 && next <= 0x3F);
  if (next >= 0x40 && next <= 0x7E) return ReceiveByte(c);
  *c = next;  // no final byte: what came instead is data
  return true;
}

// size leaves room for a terminator, so at most size - 1 characters are kept (255 for a size of
// 256). A full field returns true with separator 0, and the next call carries on mid-field. On a
// failure the text is left empty.
bool ManagerSocket::ReadField(size_t size, std::string* text, char* separator) {
  text->clear();
  *separator = 0;
  if (fd_ < 0) {
    ShowError(kStrLinkReadClosed);
    return false;
  }
  while (text->size() + 1 < size) {
    char c = 0;
    if (!NextByte(&c)) {
      text->clear();
      return false;
    }
    if (IsSeparator(c)) {
      *separator = c;
      return true;
    }
    // The byte after SUB is taken literally, even when it is a separator or DC1.
    if (c == kMgrSub) {
      if (!NextByte(&c)) {
        text->clear();
        return false;
      }
    } else if (c == kMgrDc1) {
      // An unescaped DC1 stands for EOT inside the text.
      c = kMgrEot;
    }
    text->push_back(c);
  }
  return true;
}

}  // namespace kestrova
