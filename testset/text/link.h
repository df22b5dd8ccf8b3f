// The serial link to an R760A/R770 set: opening with the identity and
// firmware check, the reader thread that cuts received bytes into reply
// lines, the single reply slot, the query transaction that matches a reply
// to its command by header, the check that the set is still in its remote
// "SYSTEMS" state (with the one recovery after a time-out), the writer and
// closing. The command texts are commands.h; api.cpp builds the operations.
//
// Link state:
//
//   closed --Open--> opening (direct send: no state check) --> open
//     ^                                                          |
//     +---------------------------- Close <---------------------+
//
// A failed open always ends closed.
//
// NOTES ON THE DESIGN
//  1. One reply slot: the reader stores the latest complete line and sets
//     reply_event_; a new line overwrites an unread one. Waiters take it.
//  2. slot_mu_ guards the slot and every counter of the state check, shared
//     by the reader, the caller's thread and the registration timer thread.
//     Nothing waits while holding it.
//  3. transaction_ (recursive) makes each query's send and wait atomic. The
//     state check runs inside a query's send and queries again; so do the
//     settings it re-sends after a band change.
//  4. Only the reader thread reads the port. Close interrupts and joins it
//     before the port is destroyed: the next open may get the same
//     descriptor number, which a reader still polling would then read.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "backend.h"
#include "commands.h"
#include "kplatform/clock.h"
#include "kplatform/serial.h"
#include "kplatform/sync.h"
#include "kplatform/thread.h"
#include "protocol.h"
#include "visa_session.h"

namespace cdlib::text {

// The VISA link's rate table: 1, 2 and 4 as on the serial link; every other
// index, 3 (14400) and 5 (38400) among them, gives 2400.
uint32_t TextVisaBaudRate(int rate_index);

// Rate index to baud: 0 2400, 1 4800, 2 9600, 3 14400, 4 19200, 5 38400.
// Any other index leaves the port's current rate (0 returned).
uint32_t TextBaudRate(int rate_index);
// The firmware the sets must run: 10.00 and above, or 8.10 to 8.99.
bool FirmwareAccepted(int major, int minor);
// The line settings of a LineSettings, applied to `current`: parity or
// stop bits outside their ranges leave the current setting.
kplatform::SerialSettings TextSerialSettings(const LineSettings& line,
                                             const kplatform::SerialSettings& current);

class TextLink {
 public:
  // Seconds of each reply wait, before the extra reply wait.
  static constexpr int kReplyWaitSeconds = 5;
  // Seconds of the waits for "any line" after a plain query.
  static constexpr int kAnyLineWaitSeconds = 15;
  // Commands that pass without a reply before a state check is due, and
  // the seconds after which a check is due anyway.
  static constexpr int kCommandAllowance = 5;
  static constexpr int kCheckIntervalSeconds = 5;

  TextLink();
  ~TextLink();
  TextLink(const TextLink&) = delete;
  TextLink& operator=(const TextLink&) = delete;

  // Re-sets the system type on the set during a state check (the back end
  // re-sends every setting when the band changed). May be empty.
  void SetSystemTypeRestorer(std::function<TestSetError()> restore) {
    restore_system_type_ = std::move(restore);
  }

  // OpenTextComms on a serial port: 0, 6, 7, 8, 9, 11, 13, 43, or an error of
  // the commands. `firmware` receives the identity's version.
  TestSetError Open(const std::string& port, bool check_version, FirmwareText* firmware);
  // OpenTextVisa on a VISA resource ("ASRL1::INSTR",
  // "TCPIP::host::port::SOCKET"): 0, 8, 11, 13, 31, 43, or an error of the
  // commands.
  TestSetError OpenVisa(const std::string& resource, bool check_version, FirmwareText* firmware);
  // CloseTextComms: 0, 14 when nothing is open.
  TestSetError Close();
  bool IsOpen() const;
  // The VISA session while the VISA link is open, else nullptr (tests).
  const VisaSession* visa_session() const { return visa_.get(); }
  // Stores the settings; applies them when open (11 when refused).
  TestSetError Configure(const LineSettings& line);

  // SendTextLine: one line, no state check. 0, 2, 14.
  TestSetError SendLine(std::string_view line);
  // TextSendChecked: the state check first when it is due (or forced).
  TestSetError SendChecked(std::string_view line, bool force_check);
  TestSetError Send(std::string_view line) { return SendChecked(line, false); }
  // TextQuery: `headers` holds alternatives separated by 0x01; empty takes
  // any line. 0, 3, 4 or a send error.
  TestSetError Query(std::string_view line, std::string* reply, std::string_view headers);
  // TextQueryHeader: one header, and the extra reply wait on each wait.
  TestSetError QueryHeader(std::string_view line, std::string* reply, std::string_view header);
  // WaitTextReply: 0, 3 (abort, may be null), 4.
  TestSetError WaitReply(kplatform::Event* abort, int seconds, std::string* reply);
  // ResetTextReply.
  void ResetReply() { reply_event_->Reset(); }
  // Sends `line` as a plain command and waits up to 15 s for any line.
  TestSetError SendAndWaitAnyLine(std::string_view line);
  // EnterSystemsMode.
  TestSetError EnterSystemsMode();

  // Added to the next header query's waits, then back to 0.
  void AddExtraReplyWait(int seconds) { extra_wait_seconds_ += seconds; }
  // The generator's range as the last ":RFP?" reported it.
  LevelRange generator_range() const;

 private:
  TestSetError OpenSequence(bool check_version, FirmwareText* firmware);
  TestSetError QueryLoop(std::string_view line, std::string* reply, std::string_view headers,
                         bool header_query);
  TestSetError RunStateCheck();
  TestSetError ReadGeneratorRange();
  void ReaderLoop(kplatform::SerialPort* port, uint32_t interval_ms);
  void VisaReaderLoop();
  TestSetError ApplyVisaLine();
  void StoreLine(std::string_view line);

  std::function<TestSetError()> restore_system_type_;

  // The port and the reader; changed only by Open and Close on the caller's
  // thread.
  std::unique_ptr<kplatform::SerialPort> port_;
  std::unique_ptr<VisaSession> visa_;               // instead of port_ on the VISA link
  std::shared_ptr<kplatform::Event> reader_stop_;  // ReaderStopEvent (VISA reader)
  std::shared_ptr<kplatform::Thread> reader_;
  std::atomic<bool> open_{false};
  LineSettings line_;

  std::mutex writer_mu_;                          // WriterMutex
  std::shared_ptr<kplatform::Mutex> transaction_;  // TransactionMutex (recursive)
  std::shared_ptr<kplatform::Event> reply_event_;  // ReplyEvent (manual reset)

  // Guarded by slot_mu_ (ReplySlotMutex).
  mutable std::mutex slot_mu_;
  std::string slot_;
  bool direct_send_ = true;
  int since_reply_ = 0;
  int allowance_ = kCommandAllowance;
  int check_depth_ = 0;
  std::optional<kplatform::TimePoint> last_check_;
  LevelRange generator_range_{-1350, -400};

  std::atomic<int> extra_wait_seconds_{0};
};

}  // namespace cdlib::text
