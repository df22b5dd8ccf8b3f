// An emulated R740 test head on the far end of a serial line (a pty master
// in tests and for `r740-head --pty`). It answers the start-up exchange, the
// firmware and serial-number queries and every command of the library's
// command set from a Scenario, plays the scenario's faults, and logs every
// frame it receives.
//
// What it models of the head:
//  - the rate: it answers only while the line runs at the head's rate (read
//    from the slave's settings through the master), and "DZ" moves that rate
//    after its reply, as the real head switches after acknowledging;
//  - the program it runs ("ZI"): the loader until "DJ" 0x00021030 starts
//    the application, and back to the loader on "DJ" 0x00000430; the
//    loader takes a firmware download ("DD", "DP", loader.h);
//  - replies: the command's own letters and sequence number; queries carry
//    their data; an unknown pair or a wrong parameter count gets "XC".
//  - a faulty head or line, per pair: junk before the reply, other letters
//    or sequence number, a wrong sum, a reply cut short; either frame variant
//    (scenario.h).
// Reports: SendUnsolicited at any moment, or the scenario's "on" lines after
// the answer to a command (with a parameter prefix where one command means
// several things). Measurements: a sequence of readings per query ("reads"),
// started again when the head is told to restart that measurement, and a
// trace sent in chunks after "DY".
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "codec.h"
#include "kplatform/serial.h"
#include "loader.h"
#include "scenario.h"

namespace r740 {

struct ReceivedFrame {
  int index = 0;           // counted from 1 over the head's life
  uint32_t line_rate = 0;  // as the line was set when the frame was read; 0 unknown
  Frame frame;
  std::string action;  // "answered", "dropped", "ignored ...", ...
};

class R740Head {
 public:
  explicit R740Head(Scenario scenario = {});
  ~R740Head();
  R740Head(const R740Head&) = delete;
  R740Head& operator=(const R740Head&) = delete;

  // Serves `fd` on a thread of its own until Stop. The descriptor stays the
  // caller's. False when already serving or the thread cannot start.
  bool Start(int fd);
  void Stop();

  // Also writes each log line to `stream` (nullptr: off).
  void SetLogStream(std::FILE* stream);
  std::vector<ReceivedFrame> Received() const;
  std::vector<std::string> LettersReceived() const;
  // Waits, in real time up to `limit`, until `count` frames have come in.
  bool WaitForFrames(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(5));
  // Sends a frame with sequence 0, as the head reports on its own.
  bool SendUnsolicited(std::string_view letters, std::vector<uint8_t> params);
  // Sends `bytes` as they are, framed or not.
  bool SendRaw(const std::vector<uint8_t>& bytes);
  // From now on answers `letters` with these parameters (as "reply").
  void SetReply(std::string_view letters, std::vector<uint8_t> params);

  uint32_t head_rate() const;
  uint8_t process() const;
  // The loader's flash and start-up mode (read under the head's lock).
  std::vector<uint8_t> Flash() const;
  std::vector<uint8_t> ProgrammedSectors() const;
  int StartupMode() const;
  // Writes the flash to `path` after every programming.
  void SetFlashFile(std::string path);

 private:
  void Serve();
  void Handle(const Frame& frame);
  // The reply to `frame`; false when the frame gets none.
  Frame Reply(const Frame& frame);
  std::vector<uint8_t> ReplyBytes(const Frame& frame, int index, std::string* action);
  void AfterReply(const Frame& frame);
  bool WriteAll(const std::vector<uint8_t>& bytes);
  // The "on" reports that follow `frame`.
  std::vector<FollowingReport> ReportsAfter(const Frame& frame) const;
  // Sends them, each after its pause; false when the head is being stopped
  // meanwhile.
  bool SendReports(const std::vector<FollowingReport>& reports);
  // The scenario's trace in chunks for "DY" request `request`.
  bool SendTrace(uint8_t request);
  // Waits `ms` unless the head is stopped first (false).
  bool Pause(uint32_t ms);
  void Log(const ReceivedFrame& entry);

  Scenario scenario_;
  int fd_ = -1;
  int stop_pipe_[2] = {-1, -1};
  std::thread thread_;

  mutable std::mutex mu_;
  std::condition_variable received_cv_;
  std::vector<ReceivedFrame> received_;
  std::FILE* log_ = nullptr;
  std::mutex write_mu_;

  // Head state, touched by the serving thread (and read under mu_).
  uint32_t head_rate_ = 0;
  uint8_t process_ = 1;
  int zi_queries_ = 0;
  size_t log_cursor_ = 0;
  LoaderFlash loader_;
  std::map<std::string, size_t> read_cursor_;  // next reading of each "reads" pair
  std::mt19937 noise_rng_;  // the serving thread's alone
};

// The head of a scenario's text on the master of a fresh pseudo-terminal
// pair, as the link tests want it: the library side opens `pty->device`.
// False, with the reason in `error`, when the text does not parse, no pair
// opens or the head does not start.
bool StartOnPty(std::string_view scenario_text, kplatform::PtyPair* pty,
                std::unique_ptr<R740Head>* head, std::string* error);

}  // namespace r740
