// The R740 head over a VISA resource: a serial port as "ASRL<n>::INSTR", or
// a terminal server's port as "TCPIP::<host>::<port>::SOCKET". The session
// (visa_session.h) is shared with the text sets' VISA link; this file adds
// the head's rates, its hunt, its rate change and the frame reader.
//
// Differences from the serial link (link_serial.h):
//  1. The line is reprogrammed by setting the session's attributes under
//     the VISA lock; no reader pause handshake, no break between tries.
//  2. The hunt tries the rates in its own order and remembers its own last
//     good rate.
//  3. On a SOCKET resource there is no line to set: the hunt answers at its
//     first try, and a rate change is only recorded, since moving the head
//     would leave it at a rate the terminal server does not talk.
//  4. Frames written and bytes read are not traced.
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
#include "kplatform/sync.h"
#include "kplatform/thread.h"
#include "link_serial.h"
#include "visa_session.h"

namespace cdlib::head {

// The hunt memory of the VISA link, process-wide (the serial link has its
// own).
HeadHuntMemory& ProcessVisaHuntMemory();

class VisaHeadLink final : public HeadLink {
 public:
  static constexpr uint32_t kReaderEndWaitMs = 5000;
  static constexpr size_t kReaderBufferBytes = 500;

  // `hunt_memory` (optional) replaces the process-wide one (tests).
  explicit VisaHeadLink(HeadExchange& exchange, HeadHuntMemory* hunt_memory = nullptr);
  ~VisaHeadLink() override;
  VisaHeadLink(const VisaHeadLink&) = delete;
  VisaHeadLink& operator=(const VisaHeadLink&) = delete;

  // Opens the session at 2400 baud with the completion handler enabled and
  // starts the reader: 0; 7 already open; 31 no VISA library or resource
  // manager; 8 the resource does not open, lock or take its handler, or
  // its completion event cannot be enabled; 11 the line is refused; 13 no
  // reader thread. A failure leaves the link closed.
  int OpenLink(std::string_view resource) override;
  // The session (opened when there is none yet) at `baud`: the line, and
  // both directions discarded. 0, 31, 8 or 11.
  int OpenHeadVisaAtRate(uint32_t baud);
  // Tries the rates in the VISA order: 0 found, 12 not.
  int HuntHeadBaudRate() override;
  // Records `rate_index`; on an open serial resource not at that rate:
  // "DZ", 2 s, the line at the new rate, "ZI". 0, 11 or the command's error.
  int ChangeHeadBaudRate(int rate_index) override;
  // Stops the reader (5 s at most), then disables the event, uninstalls
  // the handler, unlocks and closes: 0, or 14 when not open.
  int CloseHeadComms(const std::function<void()>& reader_stopped = {}) override;
  // viWrite of the frame: 0, 2, or 14 when not open.
  int SendHeadFrame(std::span<const uint8_t> frame) override;

  bool IsOpen() const override { return open_.load(); }
  int configured_rate() const override { return configured_rate_.load(); }
  int current_rate() const override { return current_rate_.load(); }
  // The session while open, else nullptr (tests).
  const VisaSession* session() const { return open_ ? session_.get() : nullptr; }

 private:
  void HeadVisaReaderThread(std::shared_ptr<VisaSession> session,
                            std::shared_ptr<kplatform::Event> stop);
  void StopReader();
  void CloseSession();

  HeadExchange& exchange_;
  HeadHuntMemory& hunt_;
  std::atomic<bool> open_{false};
  std::atomic<int> configured_rate_{0};
  std::atomic<int> current_rate_{0};
  std::string resource_;
  // Shared with the reader, so that a reader abandoned on close never
  // touches a destroyed session.
  std::shared_ptr<VisaSession> session_;
  std::mutex writer_mu_;  // WriterMutex; also guards open_ against a close
  std::shared_ptr<kplatform::Thread> reader_;
  std::shared_ptr<kplatform::Event> reader_stop_;
};

}  // namespace cdlib::head
