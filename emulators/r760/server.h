// The emulated set on the far end of a line: a pty master, or a TCP client
// on loopback (one at a time, for the VISA socket path). It cuts received
// bytes into lines with a reader of its own, lets R760Set answer, plays the
// scenario's reply faults (drop, late, foreign header first, two lines in
// one write, an over-long line) and logs every line with its exact bytes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "scenario.h"
#include "set.h"

namespace r760 {

// The bytes of a line as the log shows them: printable ASCII as it is,
// everything else (CR and LF included) as \xNN.
std::string EscapeBytes(std::string_view bytes);

class R760Server {
 public:
  explicit R760Server(Scenario scenario = {});
  ~R760Server();
  R760Server(const R760Server&) = delete;
  R760Server& operator=(const R760Server&) = delete;

  // Serves `fd` (the caller's) on a thread of its own until Stop.
  bool Start(int fd);
  // Listens on 127.0.0.1:`port` (0: any free port, reported in *bound) and
  // serves one client at a time until Stop.
  bool StartTcp(uint16_t port, uint16_t* bound);
  void Stop();

  // Also writes each log line to `stream` (nullptr: off).
  void SetLogStream(std::FILE* stream);
  // The lines received so far, each with its line end, in order.
  std::vector<std::string> LinesReceived() const;
  // Waits, in real time up to `limit`, until `count` lines have come in.
  bool WaitForLines(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(5));
  // Runs `fn` on the set under the server's lock (tests look at its state).
  void WithSet(const std::function<void(R760Set&)>& fn);

 private:
  void Serve(int fd);
  void ServeTcp(int listen_fd);
  void HandleLine(int fd, const std::string& line);
  bool WriteAll(int fd, const std::string& bytes);
  void Log(const char* direction, std::string_view bytes);

  mutable std::mutex mu_;
  std::condition_variable lines_changed_;
  R760Set set_;
  std::vector<std::string> received_;
  std::FILE* log_ = nullptr;
  int replies_ = 0;
  std::string held_reply_;  // a reply waiting for the next one ("together")

  int stop_pipe_[2] = {-1, -1};
  int listen_fd_ = -1;
  std::thread thread_;
};

}  // namespace r760
