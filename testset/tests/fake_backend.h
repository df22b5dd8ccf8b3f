// A back end that records what the frame asks of it, for tests of the frame
// and the exports without a test set.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "backend.h"
#include "level_settle.h"

namespace cdlib {

// Answers with fixed values or from public fields. A test sets open_result_, serial_,
// startup_log_, opened_ and minimum_ to shape the replies, and reads line_, last_open_, opens_,
// quit_asked_ and restarts_ to see what was asked.
class FakeBackend : public Backend {
 public:
  explicit FakeBackend(BackendKind kind) : kind_(kind) {}

  BackendKind kind() const override { return kind_; }
  TestSetError SetUpComms(const LineSettings& line) override {
    line_ = line;
    return TS_OK;
  }
  // Each call is recorded and counted even when it fails. The link becomes open only when
  // open_result_ is TS_OK, so a test can set an error code to try a refused open.
  TestSetError OpenComms(const OpenRequest& request) override {
    last_open_ = request;
    ++opens_;
    if (open_result_ == TS_OK) open_ = true;
    return open_result_;
  }
  // When the link is not open, the call returns TS_ERR_PORT_NOT_SET_UP and leaves quit_asked_ as
  // it was. Otherwise the level-settling thread is stopped only when the caller asks.
  TestSetError CloseComms(bool quit_level_thread) override {
    if (!open_) return TS_ERR_PORT_NOT_SET_UP;
    if (quit_level_thread) QuitLevelSettleThread();
    quit_asked_ = quit_level_thread;
    open_ = false;
    return TS_OK;
  }
  bool IsLinkOpen() const override { return open_; }
  TestSetError GetSerialNumber(std::string* serial) override {
    *serial = serial_;
    return TS_OK;
  }
  TestSetError GetSoftwareVersion(std::string* version) override {
    *version = "9.99";
    return TS_OK;
  }
  FirmwareVersion OpenedFirmwareVersion() const override { return opened_; }
  FirmwareVersion MinimumFirmwareVersion() const override { return minimum_; }
  TestSetError GetEnabledOptions(EnabledOptions* options) override {
    *options = {1, 0, 1};
    return TS_OK;
  }
  TestSetError GetEnabledOptionsExt(int* gsm850) override {
    *gsm850 = 1;
    return TS_OK;
  }
  TestSetError GetStartupLog(std::string* log) override {
    *log = startup_log_;
    return TS_OK;
  }
  // The counter is atomic, so it can be bumped and read from different threads without a data
  // race.
  void RestartErrorMeasurements() override { restarts_.fetch_add(1); }

  BackendKind kind_;
  LineSettings line_;
  OpenRequest last_open_;
  int opens_ = 0;
  TestSetError open_result_ = TS_OK;
  bool open_ = false;
  bool quit_asked_ = false;
  std::string serial_ = "1234/56";
  std::string startup_log_;
  // By default the opened firmware 2.5 lies above the minimum of 2.0.
  FirmwareVersion opened_{2, 5};
  FirmwareVersion minimum_{2, 0};
  std::atomic<int> restarts_{0};
};

// Waits (briefly, in real time) until no level-settling thread is left, so a
// test may swap the clock.
inline bool LevelSettleThreadGone() {
  // Polls once a millisecond against a five-second steady_clock limit. If a settling thread still
  // lives at the limit, it returns false, so a stuck thread fails the caller instead of hanging
  // it.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (LevelSettleThreadAlive()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace cdlib
