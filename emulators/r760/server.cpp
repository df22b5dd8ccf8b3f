/*
 * Runs the emulated set on one thread. Serve reads bytes, cuts them into LF-ended lines and hands
 * each to HandleLine. HandleLine records and logs the line, asks R760Set for a reply under mu_,
 * applies the reply-numbered faults and writes the result outside the lock. A stop pipe is polled
 * beside every descriptor, so the one byte Stop writes ends the serving loop; in TCP mode ServeTcp
 * accepts clients one after another and serves each the same way. mu_ guards the set, the received
 * lines, the reply count, the held reply and the log stream.
 */
#include "server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace r760 {
namespace {

// What goes out before a reply that the scenario gives a foreign header.
constexpr std::string_view kForeignLine = "XSTATUS 0,0\n";
constexpr size_t kLongLineBytes = 600;

// Waits until `fd` is readable or the stop pipe is; false on stop.
bool WaitReadable(int fd, int stop_fd) {
  pollfd fds[2] = {{fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
  for (;;) {
    const int n = poll(fds, 2, -1);
    if (n < 0 && errno == EINTR) continue;
    // The stop pipe wins even when `fd` has data too; a poll error other than EINTR also ends the
    // wait.
    if (n < 0 || (fds[1].revents & POLLIN) != 0) return false;
    return true;
  }
}

}  // namespace

std::string EscapeBytes(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    // A backslash is escaped as well, so every \x in the log stands for one byte; "OK\r\n" logs as
    // OK\x0D\x0A.
    if (u >= 0x20 && u < 0x7F && c != '\\') {
      out += c;
    } else {
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

R760Server::R760Server(Scenario scenario) : set_(std::move(scenario)) {}

R760Server::~R760Server() { Stop(); }

bool R760Server::Start(int fd) {
  // The pipe is made before the thread starts, because Serve polls its read end from the first
  // wait.
  if (thread_.joinable() || pipe(stop_pipe_) != 0) return false;
  thread_ = std::thread([this, fd] { Serve(fd); });
  return true;
}

bool R760Server::StartTcp(uint16_t port, uint16_t* bound) {
  if (thread_.joinable()) return false;
  listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) return false;
  const int one = 1;
  setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // getsockname reads back the port the kernel chose when `port` is 0.
  if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listen_fd_, 1) != 0 ||
      getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      pipe(stop_pipe_) != 0) {
    close(listen_fd_);
    listen_fd_ = -1;
    return false;
  }
  if (bound != nullptr) *bound = ntohs(address.sin_port);
  thread_ = std::thread([this] { ServeTcp(listen_fd_); });
  return true;
}

void R760Server::Stop() {
  if (!thread_.joinable()) return;
  // The byte is never read, so the pipe stays readable and every later WaitReadable in the thread
  // returns false, ending Serve and ServeTcp alike.
  const char stop = 1;
  (void)!write(stop_pipe_[1], &stop, 1);
  // join also waits out a reply that a "late" setting is delaying.
  thread_.join();
  close(stop_pipe_[0]);
  close(stop_pipe_[1]);
  stop_pipe_[0] = stop_pipe_[1] = -1;
  if (listen_fd_ >= 0) close(listen_fd_);
  listen_fd_ = -1;
}

void R760Server::SetLogStream(std::FILE* stream) {
  std::lock_guard<std::mutex> hold(mu_);
  log_ = stream;
}

std::vector<std::string> R760Server::LinesReceived() const {
  std::lock_guard<std::mutex> hold(mu_);
  return received_;
}

bool R760Server::WaitForLines(size_t count, std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> hold(mu_);
  return lines_changed_.wait_for(hold, limit, [&] { return received_.size() >= count; });
}

void R760Server::WithSet(const std::function<void(R760Set&)>& fn) {
  std::lock_guard<std::mutex> hold(mu_);
  fn(set_);
}

void R760Server::ServeTcp(int listen_fd) {
  while (WaitReadable(listen_fd, stop_pipe_[0])) {
    const int client = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    // Serve returns when the client closes or Stop is asked; only then is the next client
    // accepted.
    Serve(client);
    close(client);
  }
}

void R760Server::Serve(int fd) {
  std::string held;
  char buffer[256];
  while (WaitReadable(fd, stop_pipe_[0])) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return;  // the client went (TCP)
    held.append(buffer, static_cast<size_t>(n));
    // Bytes after the last LF stay in `held` until a later read completes their line.
    for (size_t lf; (lf = held.find('\n')) != std::string::npos;) {
      const std::string line = held.substr(0, lf + 1);
      held.erase(0, lf + 1);
      HandleLine(fd, line);
    }
  }
}

void R760Server::HandleLine(int fd, const std::string& line) {
  std::string out;
  uint32_t late_ms = 0;
  {
    std::lock_guard<std::mutex> hold(mu_);
    received_.push_back(line);
    Log("<-", line);
    lines_changed_.notify_all();
    // The set gets the line without its LF; R760Set trims a CR before it.
    const std::optional<std::string> reply = set_.Handle(std::string_view(line).substr(0, line.size() - 1));
    if (!reply) return;
    // Only lines that get a reply are numbered, so "drop 3" means the third reply, not the third
    // line.
    const int number = ++replies_;
    const Scenario& s = set_.scenario();
    if (s.drop.count(number) != 0) {
      Log("!!", "reply " + std::to_string(number) + " dropped");
      return;
    }
    // Order on the wire: the long line, then the foreign line, then the reply.
    if (s.long_line.count(number) != 0) out += std::string(kLongLineBytes, 'L') + "\n";
    if (s.foreign.count(number) != 0) out += kForeignLine;
    out += *reply + "\n";
    if (const auto late = s.late_ms.find(number); late != s.late_ms.end()) late_ms = late->second;
    // The held reply's own delay is not used; the reply that flushes it brings its own delay.
    if (s.together.count(number) != 0) {
      held_reply_ += out;  // goes out with the next reply
      return;
    }
    // Held bytes go out first, in one write with this reply; a dropped reply leaves them waiting
    // for the next one.
    out = held_reply_ + out;
    held_reply_.clear();
    Log("->", out);
  }
  // The delay and the write run outside the lock, so LinesReceived and WithSet are not held up;
  // the log already shows these bytes before the delay.
  if (late_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(late_ms));
  WriteAll(fd, out);
}

// Loops over partial writes; false on an error or on a write of zero bytes.
bool R760Server::WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void R760Server::Log(const char* direction, std::string_view bytes) {
  // Called only from HandleLine with mu_ held, which keeps log_ in step with SetLogStream; each
  // line is flushed so the log is current while the set runs.
  if (log_ == nullptr) return;
  std::fprintf(log_, "%s %s\n", direction, EscapeBytes(bytes).c_str());
  std::fflush(log_);
}

}  // namespace r760
