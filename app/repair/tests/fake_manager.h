// A fake manager server for the link tests: a loopback listener on an
// ephemeral port, served by one thread of the test, one connection at a
// time (the link never holds two). Each connection's bytes are recorded;
// a request (everything up to its EOT) gets the reply set for its kind.
//
// Knobs: the session banner (the script run-time's cursor-off sequence,
// sent on accepting), a standing reply per request kind and one-off replies
// ahead of it. A reply is sent as given (so it may hold a NUL, junk, or
// stop mid-record) and the connection is then closed; a reply of nullopt
// is never sent: the server waits until the client closes. A drop closes
// the connection in the middle of a request, as a server that goes away.
// An endless answer streams until the client gives up and closes; a
// trickling one sends a byte at a time, paced by the clock seam. A slow
// reader takes a request a few bytes at a time, paced the same way.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kplatform/clock.h"

namespace kestrova::testing {

class FakeManager {
 public:
  enum Kind { kVersion, kHistory, kHints, kUnit, kOther };
  using Reply = std::optional<std::string>;

  FakeManager();
  ~FakeManager();
  FakeManager(const FakeManager&) = delete;
  FakeManager& operator=(const FakeManager&) = delete;

  uint16_t port() const { return port_; }

  void Banner(bool on);
  // The reply to every request of `kind` (defaults: version 2, ACK EOT,
  // and END for history and hints).
  void Answer(Kind kind, Reply reply);
  // The reply to the next request of `kind`, ahead of the standing one.
  void AnswerOnce(Kind kind, Reply reply);
  // The next request of `kind` is not answered: its connection is closed
  // as soon as `bytes` of it (at least; reads take up to 512) have come.
  void DropOnce(Kind kind, size_t bytes);
  // The next request of `kind` is answered by `head` and then `repeat`
  // over and over, until the client closes the connection.
  void AnswerEndlesslyOnce(Kind kind, std::string head, std::string repeat);
  // The next request of `kind` is answered by `bytes` one at a time, each
  // `every` of the clock seam after the one before (so a FakeClock drives
  // it), until they are sent or the client closes.
  void AnswerTricklingOnce(Kind kind, std::string bytes, std::chrono::milliseconds every);
  // Bytes the trickling answers have sent so far.
  size_t TrickledBytes() const;
  // The rest of the next request of `kind`, once its name has come, is
  // read `bytes` at a time, the n-th at n times `every` of the clock seam
  // after the connection came (so a FakeClock drives it, each Advance of
  // `every` letting one more read happen whenever the server gets to it).
  void ReadSlowlyOnce(Kind kind, size_t bytes, std::chrono::milliseconds every);

  // What each connection received, in the order of the connections.
  std::vector<std::string> Connections() const;
  // Connections the client closed while the server still waited on them
  // (a reply never sent, or an empty request connection).
  int ClosedByClient() const;

 private:
  void Serve();
  void ServeConnection(int fd);
  Reply ReplyFor(const std::string& request);
  bool SendEndlessly(int fd, const std::string& request);
  bool SendTrickling(int fd, const std::string& request);
  // Waits `every` of the clock seam; false when the client closed or the
  // server stops meanwhile.
  bool PauseOnClock(int fd, std::chrono::milliseconds every);
  // Waits until `when` on the clock seam without reading; false when the
  // server stops meanwhile.
  bool SleepUntil(kplatform::TimePoint when);
  // The pace armed for the request's kind, taken once its name has come.
  std::optional<std::pair<size_t, std::chrono::milliseconds>> SlowReadFor(
      const std::string& request);
  bool DropNow(const std::string& request);

  int listen_fd_ = -1;
  int wake_[2] = {-1, -1};
  uint16_t port_ = 0;
  mutable std::mutex mutex_;
  bool banner_ = false;
  std::map<Kind, Reply> standing_;
  std::map<Kind, std::deque<Reply>> once_;
  std::map<Kind, std::deque<size_t>> drops_;
  std::map<Kind, std::deque<std::pair<std::string, std::string>>> endless_;
  std::map<Kind, std::deque<std::pair<std::string, std::chrono::milliseconds>>> trickling_;
  std::map<Kind, std::deque<std::pair<size_t, std::chrono::milliseconds>>> slow_reads_;
  size_t trickled_ = 0;
  std::vector<std::string> connections_;
  int closed_by_client_ = 0;
  std::thread thread_;
};

// Reply bytes: "VERSION" ESC `version` SYN EOT.
std::string VersionReply(const std::string& version);

}  // namespace kestrova::testing
