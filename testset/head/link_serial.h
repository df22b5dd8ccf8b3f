// The serial link to the R740 head: the port, the reader thread that feeds
// received bytes to the frame scan, the frame writer, the baud-rate hunt and
// rate change, and closing. Shared by the test-set library and the firmware
// download tool; what only the library does on top (firmware check, start-up
// commands, "DB" 0 on close) is head_comms.h.
//
// Link state:
//
//   closed --OpenPort--> open, reader running --HuntHeadBaudRate--> rate known
//     ^                                                      |
//     +-------------------- CloseHeadComms <-----------------+
//
// Invariants:
//  1. The port is reprogrammed (hunt, rate change) only while the reader is
//     parked in its pause handshake.
//  2. Only the reader thread reads the port; it never waits for a reply.
//  3. Frames are written under WriterMutex, then PortMutex. Reads do not take
//     PortMutex: a Linux descriptor reads and writes at the same time, and
//     holding it across a read would delay every command by a read time-out.
//  4. The reader owns a reference to the port, so a reader that does not end
//     within the close's 5 s never reads a closed descriptor.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "exchange.h"
#include "head_link.h"
#include "kplatform/serial.h"
#include "kplatform/sync.h"
#include "kplatform/thread.h"

namespace cdlib::head {

// Rate index: 0 2400, 1 4800, 2 9600, 3 14400, 4 19200, 5 38400; any other
// index means 2400.
inline constexpr int kHeadRateCount = 6;
uint32_t HeadBaudRate(int rate_index);
// The read-interval time-out of a rate (16 ms at 2400 down to 1 ms at
// 38400); it times the break between two tries of the hunt.
uint32_t HeadReadInterval(int rate_index);

// What the hunt remembers between opens: the rate found last, and whether a
// hunt has run yet (the first hunt of the process skips the remembered rate).
struct HeadHuntMemory {
  int last_good_rate = 0;
  bool hunted = false;
};
// The process-wide memory that links use unless given their own.
HeadHuntMemory& ProcessHuntMemory();

// Commands that the link itself sends (the download tool's names).
// "ZI": which program the head runs; reply parameter 0: 0 loader, 1 GSM
// application, 2 resetting, 3 awaiting PLL lock. 5-s wait.
int QueryHeadProcess(HeadExchange& exchange, HeadMessage* reply);
// "DZ" with the rate as 16 bits (38400 goes out as 0x9600). 5-s wait.
int RequestHeadBaudRate(HeadExchange& exchange, uint32_t baud);
// "VW": major = reply parameter 6, minor = parameter 7.
int ReadHeadVersion(HeadExchange& exchange, uint8_t* major, uint8_t* minor);

class SerialHeadLink final : public HeadLink {
 public:
  // Bound of each wait of the reader pause handshake. The reader answers
  // within one read (milliseconds); a bound keeps a stuck reader from
  // hanging the hunt or a rate change for good.
  static constexpr uint32_t kPauseWaitMs = 2000;
  static constexpr uint32_t kReaderEndWaitMs = 5000;
  // Each read waits at most this long for a first byte, so pause requests
  // are seen promptly; bytes are handed on as soon as they arrive.
  static constexpr uint32_t kReadPollMs = 10;
  static constexpr size_t kReaderBufferBytes = 500;

  // `hunt_memory` (optional) replaces the process-wide one (tests).
  explicit SerialHeadLink(HeadExchange& exchange, HeadHuntMemory* hunt_memory = nullptr);
  ~SerialHeadLink() override;
  SerialHeadLink(const SerialHeadLink&) = delete;
  SerialHeadLink& operator=(const SerialHeadLink&) = delete;

  // Opens `name` ("COMn" by the port mapping, or a device path), sets the
  // line defaults and starts the reader: 0; 7 already open; 6 the port does
  // not open; 8 the line settings are refused; 13 no reader thread. Every
  // failure after the port opened closes it again.
  int OpenPort(std::string_view name);
  int OpenLink(std::string_view name) override { return OpenPort(name); }
  // 2400 baud, 8 data bits, no parity, one stop bit, RTS/CTS flow control,
  // and the 16-ms read interval: 0 or 8.
  int SetHeadPortDefaults();
  // Finds the rate the head talks at: 0, 12 (not found, or the port refused
  // a rate), 42 (nothing could be written).
  int HuntHeadBaudRate() override;
  // Records `rate_index` as wanted; on an open link not already at that
  // rate: "DZ", 2 s, the port moved, "ZI". 0; 10 or 41 when the port refuses
  // the new setting; else the command's error.
  int ChangeHeadBaudRate(int rate_index) override;
  // Stops the reader (5 s at most), purges, closes, pauses 1 s: 0 or 14 when
  // not open. `reader_stopped` (optional) runs between the reader's end and
  // the port's close.
  int CloseHeadComms(const std::function<void()>& reader_stopped = {}) override;

  // The writer (WriteHeadFrame): 0, 2, 14 or 42.
  int SendHeadFrame(std::span<const uint8_t> frame) override;

  // The pause handshake used while the port is reprogrammed. False when the
  // reader did not answer within kPauseWaitMs (or is not running).
  bool PauseHeadReader();
  void ResumeHeadReader();

  bool IsOpen() const override { return open_.load(); }
  int configured_rate() const override { return configured_rate_.load(); }
  int current_rate() const override { return current_rate_.load(); }
  std::string device() const;

 private:
  // Sets the line at `rate_index` with the reader paused: 0, or `error`.
  int ReprogramPaused(int rate_index, int error);
  void HeadReaderThread(std::shared_ptr<kplatform::SerialPort> port);
  void StopReader();

  HeadExchange& exchange_;
  HeadHuntMemory& hunt_;

  std::atomic<bool> open_{false};
  std::atomic<int> configured_rate_{0};
  std::atomic<int> current_rate_{0};
  std::shared_ptr<kplatform::SerialPort> port_;

  kplatform::Mutex writer_mutex_;        // WriterMutex
  mutable kplatform::Mutex port_mutex_;  // PortMutex

  std::shared_ptr<kplatform::Thread> reader_;
  std::shared_ptr<kplatform::Event> reader_stop_;
  std::shared_ptr<kplatform::Event> pause_request_;
  std::shared_ptr<kplatform::Event> paused_;
  std::shared_ptr<kplatform::Event> resume_request_;
  std::shared_ptr<kplatform::Event> resumed_;
};

}  // namespace cdlib::head
