/*
 * Runs the text link to the test set over a serial port or a VISA session, turning LineSettings
 * into port settings and bringing the set into remote, systems mode on open. A reader thread
 * splits incoming bytes into lines with LineSplitter and keeps only the latest line in slot_,
 * signalled by reply_event_. Queries reset that event, send, and wait for a line whose header
 * matches. SendChecked counts commands since the last reply and, when too many have passed or the
 * last check is too old, first runs a state check. slot_mu_ guards the slot, those counters,
 * direct_send_ and generator_range_ across the caller and reader threads.
 */
#include "link.h"

#include <chrono>
#include <thread>
#include <vector>

#include "kplatform/numbers.h"
#include "trace.h"

namespace cdlib::text {
namespace {

// Each serial write must finish within this (the port's write time-out).
constexpr uint32_t kWriteTimeoutMs = 1000;
// A read waits this long for a first byte before it looks again; the
// reader ends through Interrupt, not through this.
constexpr uint32_t kReadPollMs = 1000;

// Inter-byte interval for reads. Only indexes 1, 2 and 4 shorten it; 3, 5 and unknown indexes use
// 16 ms. For example, index 2 (9600 baud) gives 4 ms.
uint32_t ReadIntervalMs(int rate_index) {
  switch (rate_index) {
    case 1: return 8;
    case 2: return 4;
    case 4: return 2;
    default: return 16;
  }
}

}  // namespace

// A result of 0 marks an unknown index, and TextSerialSettings then keeps the port's current baud.
uint32_t TextBaudRate(int rate_index) {
  switch (rate_index) {
    case 0: return 2400;
    case 1: return 4800;
    case 2: return 9600;
    case 3: return 14400;  // as the head's rate 3
    case 4: return 19200;
    case 5: return 38400;
    default: return 0;
  }
}

// Only indexes 1, 2 and 4 have their own rate here; every other index, including 3 and 5, becomes
// 2400.
uint32_t TextVisaBaudRate(int rate_index) {
  switch (rate_index) {
    case 1: return 4800;
    case 2: return 9600;
    case 4: return 19200;
    default: return 2400;
  }
}

// For example, 8.10 and 10.0 pass, while 8.9 and every 9.x are refused.
bool FirmwareAccepted(int major, int minor) { return major >= 10 || (major == 8 && minor >= 10); }

kplatform::SerialSettings TextSerialSettings(const LineSettings& line,
                                             const kplatform::SerialSettings& current) {
  using kplatform::Parity;
  using kplatform::StopBits;
  // Starting from the current settings keeps the baud, parity or stop bits whenever the code for
  // them is out of range.
  kplatform::SerialSettings s = current;
  if (const uint32_t baud = TextBaudRate(line.rate_index); baud != 0) s.baud = baud;
  s.data_bits = line.data_bits8 ? 8 : 7;
  switch (line.parity) {
    case 0: s.parity = Parity::kNone; break;
    case 1: s.parity = Parity::kEven; break;
    case 2: s.parity = Parity::kOdd; break;
    case 3: s.parity = Parity::kMark; break;
    case 4: s.parity = Parity::kSpace; break;
    default: break;
  }
  switch (line.stop_bits) {
    case 0: s.stop_bits = StopBits::kOne; break;
    case 1: s.stop_bits = StopBits::kOnePointFive; break;
    case 2: s.stop_bits = StopBits::kTwo; break;
    default: break;
  }
  s.xon_xoff = true;
  s.rts_cts = false;
  return s;
}

// The mutex serialises whole query transactions. The event is manual-reset, so a stored line stays
// signalled until WaitReply or a reset clears it.
TextLink::TextLink()
    : transaction_(kplatform::Mutex::Create()),
      reply_event_(kplatform::Event::Create(/*manual_reset=*/true, /*initially_set=*/false)) {}

TextLink::~TextLink() {
  if (IsOpen()) Close();
}

bool TextLink::IsOpen() const { return open_.load(); }

LevelRange TextLink::generator_range() const {
  std::lock_guard<std::mutex> hold(slot_mu_);
  return generator_range_;
}

// line_ is stored even while closed, so the next Open applies it.
TestSetError TextLink::Configure(const LineSettings& line) {
  line_ = line;
  if (!IsOpen()) return TS_OK;
  if (visa_) return ApplyVisaLine();
  const kplatform::SerialError e = port_->Configure(TextSerialSettings(line, port_->settings()));
  return e == kplatform::SerialError::kOk ? TS_OK : TS_ERR_COMMS_SETUP;
}

TestSetError TextLink::Open(const std::string& port, bool check_version, FirmwareText* firmware) {
  if (IsOpen()) return TS_ERR_PORT_ALREADY_OPEN;
  *firmware = {};
  // Failing here leaves open_ false, so nothing needs closing.
  port_ = kplatform::SerialPort::Open(port);
  if (!port_) return TS_ERR_PORT_OPEN;
  open_ = true;
  // From here on every failure closes the link again.
  port_->Purge(true, true);
  TestSetError result = Configure(line_);
  if (result == TS_OK) {
    {
      std::lock_guard<std::mutex> hold(slot_mu_);
      // With direct_send_ set, SendChecked skips state checks during the open sequence. The
      // counters restart for the new session.
      direct_send_ = true;
      since_reply_ = 0;
      allowance_ = kCommandAllowance;
      check_depth_ = 0;
      last_check_.reset();
    }
    // The reader keeps a raw pointer, which is valid only because Close joins the reader before
    // port_ is freed.
    kplatform::SerialPort* const reader_port = port_.get();
    const uint32_t interval = ReadIntervalMs(line_.rate_index);
    reader_ = kplatform::Thread::Start([this, reader_port, interval] {
      ReaderLoop(reader_port, interval);
    });
    // A thread that fails to start gives TS_ERR_RECEIVER_SETUP, and the Close below then tears the
    // port down.
    result = reader_ ? OpenSequence(check_version, firmware) : TS_ERR_RECEIVER_SETUP;
  }
  if (result != TS_OK) Close();
  return result;
}

TestSetError TextLink::OpenSequence(bool check_version, FirmwareText* firmware) {
  if (const TestSetError e = Send(RemoteSerialLine()); e != TS_OK) return e;
  if (const TestSetError e = Send(RemoteStatusLine(false)); e != TS_OK) return e;
  std::string reply;
  TestSetError result = Query(kIdnQuery, &reply, kIdnHeaders);
  if (result == TS_OK) result = ParseFirmware(reply, firmware);
  // Without check_version, a failed "*Idn?" query or parse is ignored and opening goes on with
  // whatever ParseFirmware left.
  if (check_version) {
    if (result != TS_OK) return result;
    if (!FirmwareAccepted(firmware->major, firmware->minor)) {
      return TS_ERR_INCOMPATIBLE_VERSION;
    }
  }
  if (const TestSetError e = EnterSystemsMode(); e != TS_OK) return e;
  if (const TestSetError e = ReadGeneratorRange(); e != TS_OK) return e;
  {
    std::lock_guard<std::mutex> hold(slot_mu_);
    // State checks begin only once systems mode and the generator range are established, so the
    // last two commands already take the checked path.
    direct_send_ = false;
  }
  if (const TestSetError e = Send(MeasContinuousLine(false)); e != TS_OK) return e;
  return Send(SystemVerboseLine(false));
}

TestSetError TextLink::Close() {
  if (!IsOpen()) return TS_ERR_PORT_NOT_SET_UP;
  if (visa_) {
    // The stop event ends the VISA reader; it must be joined before visa_ goes.
    reader_stop_->Set();
    if (reader_) reader_->Join();
    reader_.reset();
    visa_->Close();
    visa_.reset();
    open_ = false;
    std::lock_guard<std::mutex> hold(slot_mu_);
    direct_send_ = true;
    return TS_OK;
  }
  // The reader is joined before the port goes: see note 4.
  port_->Interrupt();
  // Join first: the reader reads through a raw pointer to the port.
  if (reader_) reader_->Join();
  reader_.reset();
  (void)port_->SetDtr(false);  // a pty has no DTR
  port_->Purge(true, true);
  port_.reset();
  open_ = false;
  std::lock_guard<std::mutex> hold(slot_mu_);
  // With direct_send_ set again, SendChecked takes the direct branch, and SendLine reports the
  // link as not set up.
  direct_send_ = true;
  return TS_OK;
}

void TextLink::ReaderLoop(kplatform::SerialPort* port, uint32_t interval_ms) {
  LineSplitter splitter([this](std::string_view line) { StoreLine(line); },
                        [](size_t bytes) {
                          TraceReceived("(" + kplatform::FormatInt(static_cast<int64_t>(bytes)) +
                                        " bytes without a line end within 500 dropped)");
                        });
  std::vector<char> buffer(kLineBytes);
  for (;;) {
    size_t got = 0;
    const kplatform::SerialError e =
        port->Read(buffer.data(), splitter.FreeBytes(), &got, kReadPollMs, interval_ms);
    // Bytes are fed even when the read also reports an error, so data that arrived before a close
    // is kept.
    if (got > 0) splitter.Feed(buffer.data(), got);
    // Only kClosed ends the loop; a time-out simply reads again.
    if (e == kplatform::SerialError::kClosed) return;
    if (e == kplatform::SerialError::kIo) {
      // A line error: look again shortly rather than spin on it.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
}

TestSetError TextLink::OpenVisa(const std::string& resource, bool check_version,
                                FirmwareText* firmware) {
  if (IsOpen()) return TS_ERR_PORT_ALREADY_OPEN;
  *firmware = {};
  visa_ = std::make_unique<VisaSession>();
  TestSetError result = static_cast<TestSetError>(visa_->Open(resource));
  if (result != TS_OK) {
    visa_.reset();
    return result;
  }
  // The event is created once and reused across opens.
  if (!reader_stop_) reader_stop_ = kplatform::Event::Create(true, false);
  open_ = true;
  // From here on every failure closes the link again.
  result = ApplyVisaLine();
  if (result == TS_OK) {
    {
      std::lock_guard<std::mutex> hold(slot_mu_);
      direct_send_ = true;
      since_reply_ = 0;
      allowance_ = kCommandAllowance;
      check_depth_ = 0;
      last_check_.reset();
    }
    // Cleared here so a stop set by an earlier Close does not end the new reader at once.
    reader_stop_->Reset();
    reader_ = kplatform::Thread::Start([this] { VisaReaderLoop(); });
    result = reader_ ? TS_OK : TS_ERR_RECEIVER_SETUP;
  }
  // Completion is enabled only once a reader is running.
  if (result == TS_OK) result = static_cast<TestSetError>(visa_->EnableCompletion());
  if (result == TS_OK) result = OpenSequence(check_version, firmware);
  if (result != TS_OK) Close();
  return result;
}

TestSetError TextLink::ApplyVisaLine() {
  static constexpr int kParity[] = {VI_ASRL_PAR_NONE, VI_ASRL_PAR_EVEN, VI_ASRL_PAR_ODD,
                                    VI_ASRL_PAR_MARK, VI_ASRL_PAR_SPACE};
  static constexpr int kStopBits[] = {VI_ASRL_STOP_ONE, VI_ASRL_STOP_ONE5, VI_ASRL_STOP_TWO};
  VisaLine visa_line;
  visa_line.baud = TextVisaBaudRate(line_.rate_index);
  visa_line.data_bits = line_.data_bits8 ? 8 : 7;
  // Out-of-range parity or stop-bit codes leave VisaLine's own defaults.
  if (line_.parity >= 0 && line_.parity < 5) visa_line.parity = kParity[line_.parity];
  if (line_.stop_bits >= 0 && line_.stop_bits < 3) visa_line.stop_bits = kStopBits[line_.stop_bits];
  visa_line.flow = VI_ASRL_FLOW_XON_XOFF;
  return static_cast<TestSetError>(visa_->SetLine(visa_line, /*first=*/true));
}

void TextLink::VisaReaderLoop() {
  LineSplitter splitter([this](std::string_view line) { StoreLine(line); },
                        [](size_t bytes) {
                          TraceReceived("(" + kplatform::FormatInt(static_cast<int64_t>(bytes)) +
                                        " bytes without a line end within 500 dropped)");
                        });
  // Each received byte goes to the splitter singly. RunVisaReader gets reader_stop_, which Close
  // sets before joining.
  RunVisaReader(*visa_, *reader_stop_, [&splitter](uint8_t byte) {
    splitter.Feed(reinterpret_cast<const char*>(&byte), 1);
  });
}

void TextLink::StoreLine(std::string_view line) {
  {
    std::lock_guard<std::mutex> hold(slot_mu_);
    // One slot only: a new line overwrites an unread one, and the stored copy ends in '\n'.
    slot_.assign(line);
    slot_ += '\n';
    // Set under the lock, so WaitReply never sees the event without the matching slot text.
    reply_event_->Set();
  }
  TraceReceived(line);
}

TestSetError TextLink::SendLine(std::string_view line) {
  if (!IsOpen()) return TS_ERR_PORT_NOT_SET_UP;
  TraceSent(line);
  if (visa_) return static_cast<TestSetError>(visa_->Write(line));
  // writer_mu_ serialises serial writes from different threads; the VISA path does not take it.
  std::lock_guard<std::mutex> hold(writer_mu_);
  const kplatform::SerialError e = port_->Write(line.data(), line.size(), kWriteTimeoutMs);
  return e == kplatform::SerialError::kOk ? TS_OK : TS_ERR_TRANSMISSION;
}

TestSetError TextLink::SendChecked(std::string_view line, bool force_check) {
  const auto now = kplatform::GetClock().Now();
  bool check_due = false;
  {
    std::lock_guard<std::mutex> hold(slot_mu_);
    if (direct_send_) {
      // Opening, or closed (SendLine then answers 14).
    } else if (!force_check && since_reply_ <= allowance_ &&
               (check_depth_ > 0 ||
                (last_check_ && now <= *last_check_ + std::chrono::seconds(kCheckIntervalSeconds)))) {
      ++since_reply_;
    } else {
      // Raising allowance_ and check_depth_ lets the sends made by the check itself pass without
      // starting another check.
      allowance_ += kCommandAllowance;
      ++check_depth_;
      check_due = true;
    }
  }
  if (!check_due) return SendLine(line);

  const TestSetError result = RunStateCheck();
  {
    std::lock_guard<std::mutex> hold(slot_mu_);
    --check_depth_;
    if (result == TS_OK) {
      allowance_ = kCommandAllowance;
      since_reply_ = 0;
      last_check_ = kplatform::GetClock().Now();
    } else {
      // On failure the allowance drops back but never below kCommandAllowance.
      allowance_ -= kCommandAllowance;
      if (allowance_ < kCommandAllowance) allowance_ = kCommandAllowance;
    }
  }
  if (result != TS_OK) return result;
  return SendLine(line);
}

TestSetError TextLink::RunStateCheck() {
  std::string reply;
  if (const TestSetError e = QueryHeader(kTestModeQuery, &reply, "TE"); e != TS_OK) return e;
  std::string word;
  // An unparseable reply counts as not in systems mode. The ":SYM:MODE?" reply is read only to
  // take that line and is not used.
  if (ParseWord(reply, &word) != TS_OK || word != "SYSTEMS") {
    if (const TestSetError e = EnterSystemsMode(); e != TS_OK) return e;
    if (const TestSetError e = Query(":SYM:MODE?\n", &reply, "SYM:M"); e != TS_OK) return e;
  }
  if (restore_system_type_) {
    if (const TestSetError e = restore_system_type_(); e != TS_OK) return e;
  }
  // Every passing check also refreshes the generator range.
  return ReadGeneratorRange();
}

TestSetError TextLink::ReadGeneratorRange() {
  std::string reply;
  if (const TestSetError e = QueryHeader(":RFP?\n", &reply, "RFP"); e != TS_OK) return e;
  LevelRange range;
  if (const TestSetError e = ParseRfPort(reply, &range); e != TS_OK) return e;
  std::lock_guard<std::mutex> hold(slot_mu_);
  generator_range_ = range;
  return TS_OK;
}

TestSetError TextLink::Query(std::string_view line, std::string* reply, std::string_view headers) {
  return QueryLoop(line, reply, headers, /*header_query=*/false);
}

TestSetError TextLink::QueryHeader(std::string_view line, std::string* reply,
                                   std::string_view header) {
  return QueryLoop(line, reply, header, /*header_query=*/true);
}

// The transaction lock keeps a single query at a time waiting on the slot. The reset before
// sending stops an earlier line from answering this query.
TestSetError TextLink::QueryLoop(std::string_view line, std::string* reply,
                                 std::string_view headers, bool header_query) {
  std::lock_guard<kplatform::Mutex> transaction(*transaction_);
  reply_event_->Reset();
  if (const TestSetError e = Send(line); e != TS_OK) return e;
  bool sent_again = false;
  for (;;) {
    int seconds = kReplyWaitSeconds;
    // exchange(0) adds extra_wait_seconds_ to the first wait only.
    if (header_query) seconds += extra_wait_seconds_.exchange(0);
    const TestSetError result = WaitReply(nullptr, seconds, reply);
    if (result == TS_OK) {
      // A header query's one header is a single alternative.
      if (headers.empty() || reply == nullptr || HeaderMatches(*reply, headers)) return TS_OK;
      // The wait starts again with the full time.
      continue;  // a line that belongs to something else
    }
    // The line is sent again only once, and only after a time-out.
    if (result != TS_ERR_RESPONSE_TIMEOUT || sent_again) return result;
    sent_again = true;
    ResetReply();
    // The resend forces a state check first; if that fails, the caller sees a time-out.
    if (SendChecked(line, /*force_check=*/true) != TS_OK) return TS_ERR_RESPONSE_TIMEOUT;
  }
}

TestSetError TextLink::WaitReply(kplatform::Event* abort, int seconds, std::string* reply) {
  std::vector<kplatform::Waitable*> objects{reply_event_.get()};
  if (abort != nullptr) objects.push_back(abort);
  const int waited =
      kplatform::WaitForMultiple(objects, /*wait_all=*/false, static_cast<uint32_t>(seconds) * 1000);
  if (waited == kplatform::kWaitTimeout) return TS_ERR_RESPONSE_TIMEOUT;
  // Any wake-up other than the reply event counts as the abort event.
  if (waited != kplatform::kWaitObject0) return TS_ERR_USER_ABORT;
  std::string line;
  {
    std::lock_guard<std::mutex> hold(slot_mu_);
    line = slot_;
    // Any line taken counts as a reply for SendChecked's command count. The event is reset under
    // the lock, so a line stored after this copy signals again.
    since_reply_ = 0;
    reply_event_->Reset();
  }
  TraceReply(TrimLineEnd(line));
  if (reply != nullptr) *reply = std::move(line);
  return TS_OK;
}

TestSetError TextLink::SendAndWaitAnyLine(std::string_view line) {
  ResetReply();
  if (const TestSetError e = Send(line); e != TS_OK) return e;
  // Any line ends the wait, and its content is discarded.
  return WaitReply(nullptr, kAnyLineWaitSeconds, nullptr);
}

TestSetError TextLink::EnterSystemsMode() {
  std::string reply;
  // The reply only confirms the set answers; its word is not examined.
  if (const TestSetError e = QueryHeader(kTestModeQuery, &reply, "TE"); e != TS_OK) return e;
  if (const TestSetError e = Send(SystemsModeLine()); e != TS_OK) return e;
  // After switching, the next query waits 1 s and then accepts any line, without checking a
  // header.
  kplatform::SleepMs(1000);
  return SendAndWaitAnyLine(kTestModeQuery);
}

}  // namespace cdlib::text
