// One VISA session to a test set, as both VISA links use it: opened under
// the VISA lock with an exclusive lock, a 100-ms time-out, the buffer modes
// and an I/O-completion handler; one-byte asynchronous reads for the reader
// thread; writes; the line attributes; closing.
//
// A SOCKET resource has no line: the line attributes are skipped there (a
// conforming VISA refuses them on a TCP stream), so both links open the same
// way over TCP as over a serial port.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "kplatform/sync.h"
#include "visa_loader.h"

namespace cdlib {

struct VisaLine {
  uint32_t baud = 9600;
  int data_bits = 8;
  int parity = VI_ASRL_PAR_NONE;
  int stop_bits = VI_ASRL_STOP_ONE;
  int flow = VI_ASRL_FLOW_NONE;
};

// The pause before a reader reads again after its `failures`-th failed read
// in a row (1, 2, ...): a dead session fails at once, and reading again at
// once would spin a core.
uint32_t VisaRetryPauseMs(int failures);

class VisaSession {
 public:
  VisaSession();
  ~VisaSession();
  VisaSession(const VisaSession&) = delete;
  VisaSession& operator=(const VisaSession&) = delete;

  // 0; 31 when the library or its resource manager cannot be had; 8 when
  // the resource does not open, lock, take its time-out or its handler.
  int Open(const std::string& resource);
  bool IsOpen() const { return vi_ != VI_NULL; }
  bool IsSocket() const { return socket_; }
  // Enables the completion handler: 0 or 8.
  int EnableCompletion();
  // The line attributes (`first`: also data bits, parity, stop bits, flow
  // control and end modes): 0 or 11. A SOCKET resource: 0, nothing set.
  int SetLine(const VisaLine& line, bool first);
  // Discards what waits in both directions.
  void Discard();
  // viWrite: 0 or 2.
  int Write(std::string_view bytes);

  enum class ReadResult { kByte, kTimeout, kError, kStopped };
  // One byte by an asynchronous read; `stop` ends the wait. kTimeout: the
  // read waited its time and nothing came; kError: it failed.
  ReadResult ReadByte(uint8_t* byte, kplatform::Event& stop);
  // Asynchronous reads started so far (a reader's pace shows in it).
  uint64_t reads_started() const { return reads_started_.load(); }
  // Disable, uninstall, unlock, close the session and the resource manager.
  void Close();

 private:
  static ViStatus Completion(ViSession vi, ViEventType type, ViEvent event, ViAddr user);

  VisaApi api_;
  std::recursive_mutex visa_mu_;  // the VISA lock: one vi* call at a time
  ViSession rm_ = VI_NULL;
  ViSession vi_ = VI_NULL;
  bool socket_ = false;
  bool handler_installed_ = false;
  std::shared_ptr<kplatform::Event> read_done_;
  std::shared_ptr<kplatform::Event> read_error_;
  uint8_t byte_ = 0;
  std::atomic<ViStatus> read_status_{VI_SUCCESS};
  std::atomic<uint64_t> reads_started_{0};
};

// The VISA reader thread of both links: one-byte reads handed to `on_byte`
// until `stop` is set. A failed read is tried again after a pause that grows
// with each failure in a row (VisaRetryPauseMs, on the clock) and ends at
// once on `stop`; a read that only timed out is tried again at once.
void RunVisaReader(VisaSession& session, kplatform::Event& stop,
                   const std::function<void(uint8_t)>& on_byte);

}  // namespace cdlib
