/*
 * Runs a loopback TCP server on a thread started by the constructor, which accepts one connection
 * at a time and serves it fully before accepting the next. Each connection's bytes build up into a
 * request that is recorded in connections_, and its kind comes from its leading name. Once an EOT
 * byte has arrived, the server sends an armed endless or trickling answer, else a queued one-off
 * reply, else the standing reply for that kind, and then closes. The test thread's setters and the
 * server thread share all scripted state under mutex_, and each one-off queue is taken first in,
 * first out per kind. A byte on the wake pipe ends every poll wait, so the destructor can stop the
 * thread even in the middle of a connection.
 */
#include "fake_manager.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "kplatform/clock.h"

namespace kestrova::testing {
namespace {

// The end mark of a request: a reply is chosen only once this byte appears anywhere in the bytes
// received so far.
constexpr char kEot = 0x04;
// Sent right after accepting, before any request byte is read, when Banner(true) is in force.
constexpr char kBanner[] = "\x1b[?25l";

// Only the leading name counts, so a partial name such as "VERS" is still kOther; this is why
// DropNow and SlowReadFor wait for 7 bytes.
FakeManager::Kind KindOf(const std::string& request) {
  if (request.starts_with("VERSION")) return FakeManager::kVersion;
  if (request.starts_with("HISTORY")) return FakeManager::kHistory;
  if (request.starts_with("HINTS")) return FakeManager::kHints;
  if (request.starts_with("DATALOG")) return FakeManager::kUnit;
  return FakeManager::kOther;
}

// Repeats partial sends until all bytes are out. MSG_NOSIGNAL turns a closed peer into an error
// instead of SIGPIPE. Returns false on any error other than EINTR, or on a zero-byte send.
bool SendAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string VersionReply(const std::string& version) {
  return "VERSION\x1b" + version + "\x16\x04";
}

FakeManager::FakeManager() {
  standing_[kVersion] = VersionReply("2");
  standing_[kUnit] = std::string("\x06\x04");
  standing_[kHistory] = std::string("END\x16\x04");
  standing_[kHints] = std::string("END\x16\x04");
  standing_[kOther] = std::string("\x04");
  // The read end of the pipe joins every poll on the server thread; only the destructor writes to
  // it.
  if (pipe2(wake_, O_CLOEXEC) != 0) std::abort();
  listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // sin_port is left 0, so bind takes a free port, which getsockname then reads back into `a`.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (listen_fd_ < 0 || bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      listen(listen_fd_, 8) != 0 ||
      getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    std::abort();
  }
  port_ = ntohs(a.sin_port);
  // Started last, so Serve finds listen_fd_ and wake_ ready.
  thread_ = std::thread([this] { Serve(); });
}

FakeManager::~FakeManager() {
  const char stop = 1;
  // The byte is never read, so wake_[0] stays readable and every later poll on it returns at once
  // as well.
  if (write(wake_[1], &stop, 1) != 1) std::abort();
  // Joined before the descriptors close, so the thread never polls a closed descriptor.
  thread_.join();
  close(listen_fd_);
  close(wake_[0]);
  close(wake_[1]);
}

void FakeManager::Banner(bool on) {
  std::lock_guard lock(mutex_);
  banner_ = on;
}

void FakeManager::Answer(Kind kind, Reply reply) {
  std::lock_guard lock(mutex_);
  // A nullopt standing reply makes every request of this kind wait until the client closes.
  standing_[kind] = std::move(reply);
}

void FakeManager::AnswerOnce(Kind kind, Reply reply) {
  std::lock_guard lock(mutex_);
  once_[kind].push_back(std::move(reply));
}

void FakeManager::DropOnce(Kind kind, size_t bytes) {
  std::lock_guard lock(mutex_);
  drops_[kind].push_back(bytes);
}

void FakeManager::AnswerEndlesslyOnce(Kind kind, std::string head, std::string repeat) {
  std::lock_guard lock(mutex_);
  endless_[kind].emplace_back(std::move(head), std::move(repeat));
}

// An endless answer armed for the request's kind: sent until a send fails,
// as it does once the client has closed. False when none is armed.
bool FakeManager::SendEndlessly(int fd, const std::string& request) {
  // The answer is taken under the lock but sent outside it, so setters on the test thread are not
  // held up while it streams.
  std::pair<std::string, std::string> answer;
  {
    std::lock_guard lock(mutex_);
    std::deque<std::pair<std::string, std::string>>& armed = endless_[KindOf(request)];
    if (armed.empty()) return false;
    answer = std::move(armed.front());
    armed.pop_front();
  }
  if (!SendAll(fd, answer.first)) return true;
  // Repeats are grouped into at least 4096 bytes per send: a 3-byte repeat gives 1366 copies, 4098
  // bytes.
  std::string block;
  while (block.size() < 4096) block += answer.second;
  // Returns true even after the failing send, so the caller closes the connection rather than
  // replying.
  while (SendAll(fd, block)) {
  }
  return true;
}

void FakeManager::AnswerTricklingOnce(Kind kind, std::string bytes,
                                      std::chrono::milliseconds every) {
  std::lock_guard lock(mutex_);
  trickling_[kind].emplace_back(std::move(bytes), every);
}

size_t FakeManager::TrickledBytes() const {
  std::lock_guard lock(mutex_);
  return trickled_;
}

void FakeManager::ReadSlowlyOnce(Kind kind, size_t bytes, std::chrono::milliseconds every) {
  std::lock_guard lock(mutex_);
  slow_reads_[kind].emplace_back(bytes, every);
}

std::optional<std::pair<size_t, std::chrono::milliseconds>> FakeManager::SlowReadFor(
    const std::string& request) {
  // 7 is the length of VERSION, HISTORY and DATALOG. Any shorter prefix would classify as kOther
  // and use up the wrong entry.
  if (request.size() < 7) return std::nullopt;
  std::lock_guard lock(mutex_);
  auto& armed = slow_reads_[KindOf(request)];
  if (armed.empty()) return std::nullopt;
  const auto pace = armed.front();
  armed.pop_front();
  return pace;
}

bool FakeManager::SleepUntil(kplatform::TimePoint when) {
  while (kplatform::GetClock().Now() < when) {
    pollfd p{wake_[0], POLLIN, 0};
    // A 1 ms timeout lets a FakeClock Advance be seen within a millisecond.
    if (poll(&p, 1, 1) < 0 && errno != EINTR) return false;
    if (p.revents) return false;
  }
  return true;
}

bool FakeManager::PauseOnClock(int fd, std::chrono::milliseconds every) {
  const kplatform::TimePoint until = kplatform::GetClock().Now() + every;
  while (kplatform::GetClock().Now() < until) {
    pollfd p[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (poll(p, 2, 1) < 0 && errno != EINTR) return false;
    if (p[1].revents) return false;
    char byte;
    // A byte the client sends during a pause is read and dropped. Only end of stream or an error
    // counts as the client closing.
    if (p[0].revents && recv(fd, &byte, 1, 0) <= 0) {
      std::lock_guard lock(mutex_);
      ++closed_by_client_;
      return false;
    }
  }
  return true;
}

// A trickling answer armed for the request's kind. False when none is.
bool FakeManager::SendTrickling(int fd, const std::string& request) {
  std::pair<std::string, std::chrono::milliseconds> answer;
  {
    std::lock_guard lock(mutex_);
    auto& armed = trickling_[KindOf(request)];
    if (armed.empty()) return false;
    answer = std::move(armed.front());
    armed.pop_front();
  }
  // Each byte is counted after it is sent and before its pause, so TrickledBytes rises as soon as
  // the byte is out and the test can then advance the clock.
  for (char byte : answer.first) {
    if (!SendAll(fd, std::string(1, byte))) return true;
    {
      std::lock_guard lock(mutex_);
      ++trickled_;
    }
    if (!PauseOnClock(fd, answer.second)) return true;
  }
  return true;
}

std::vector<std::string> FakeManager::Connections() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

int FakeManager::ClosedByClient() const {
  std::lock_guard lock(mutex_);
  return closed_by_client_;
}

FakeManager::Reply FakeManager::ReplyFor(const std::string& request) {
  std::lock_guard lock(mutex_);
  const Kind kind = KindOf(request);
  std::deque<Reply>& once = once_[kind];
  // One-off replies come before the standing one. A nullopt taken from either source means no
  // reply is sent.
  if (!once.empty()) {
    Reply r = std::move(once.front());
    once.pop_front();
    return r;
  }
  return standing_[kind];
}

// A kind is known once the request's name has come; a drop armed for it
// is used up by the first request that reaches its size.
bool FakeManager::DropNow(const std::string& request) {
  if (request.size() < 7) return false;
  std::lock_guard lock(mutex_);
  std::deque<size_t>& drops = drops_[KindOf(request)];
  // Only the front entry counts. For example, DropOnce(kUnit, 100) with a 300-byte request read in
  // one go drops on that first read.
  if (drops.empty() || request.size() < drops.front()) return false;
  drops.pop_front();
  return true;
}

void FakeManager::Serve() {
  for (;;) {
    pollfd p[2] = {{listen_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (poll(p, 2, -1) < 0 && errno != EINTR) return;
    if (p[1].revents) return;
    // Errors on the listener without POLLIN just loop back to poll.
    if (!(p[0].revents & POLLIN)) continue;
    const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ServeConnection(fd);
    close(fd);
  }
}

// Reads the request through its EOT, answers, closes. A client that
// closes first ends the connection there.
void FakeManager::ServeConnection(int fd) {
  // The entry is added at accept time, so a connection that sends nothing is recorded as an empty
  // string.
  size_t index = 0;
  bool banner = false;
  {
    std::lock_guard lock(mutex_);
    index = connections_.size();
    connections_.emplace_back();
    banner = banner_;
  }
  if (banner && !SendAll(fd, kBanner)) return;
  std::string request;
  // Slow reads are timed from the accept: with every = 10 s, they happen at 10, 20 and 30 s after
  // the connection came, however late each one runs.
  const kplatform::TimePoint came = kplatform::GetClock().Now();
  std::optional<std::pair<size_t, std::chrono::milliseconds>> slow;
  int slow_reads = 0;
  for (;;) {
    if (slow && !SleepUntil(came + ++slow_reads * slow->second)) return;
    pollfd p[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (poll(p, 2, -1) < 0 && errno != EINTR) return;
    if (p[1].revents) return;
    if (!p[0].revents) continue;
    char bytes[512];
    // A slow pace larger than the 512-byte buffer is capped at 512.
    const size_t want = slow ? std::min(slow->first, sizeof bytes) : sizeof bytes;
    const ssize_t n = recv(fd, bytes, want, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::lock_guard lock(mutex_);
      ++closed_by_client_;
      return;
    }
    request.append(bytes, static_cast<size_t>(n));
    {
      std::lock_guard lock(mutex_);
      // Updated after each read, so a test can watch a slowly taken request grow.
      connections_[index] = request;
    }
    // The drop is checked before the EOT, so a request that arrives whole in one read is still
    // dropped.
    if (DropNow(request)) return;
    if (!slow) slow = SlowReadFor(request);
    if (request.find(kEot) == std::string::npos) continue;
    // An endless answer comes before a trickling one, and both come before the reply lookup. Each
    // one returns true only when it was armed.
    if (SendEndlessly(fd, request) || SendTrickling(fd, request)) return;
    const Reply reply = ReplyFor(request);
    if (!reply) continue;  // never answer: wait for the client to go
    // The result of the send is not checked: the connection closes either way.
    SendAll(fd, *reply);
    return;
  }
}

}  // namespace kestrova::testing
