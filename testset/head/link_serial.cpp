// The serial link to the R740 head; see link_serial.h for its states and
// invariants.
#include "link_serial.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "head_codes.h"
#include "kplatform/clock.h"

namespace cdlib::head {

namespace {

struct HeadRate {
  uint32_t baud;
  uint32_t read_interval_ms;
};

constexpr HeadRate kHeadRates[kHeadRateCount] = {
    {2400, 16}, {4800, 8}, {9600, 4}, {14400, 4}, {19200, 2}, {38400, 1},
};

// The serial hunt's fixed tries, after the remembered rate.
constexpr int kHuntOrder[] = {0, 2, 4, 5, 0, 1, 3};

const HeadRate& RateOf(int rate_index) {
  return rate_index >= 0 && rate_index < kHeadRateCount ? kHeadRates[rate_index] : kHeadRates[0];
}

kplatform::SerialSettings HeadLineSettings(int rate_index) {
  kplatform::SerialSettings s;
  s.baud = RateOf(rate_index).baud;
  s.data_bits = 8;
  s.parity = kplatform::Parity::kNone;
  s.stop_bits = kplatform::StopBits::kOne;
  s.rts_cts = true;  // CTS output flow control with the RTS handshake
  return s;
}

// The write time-out: a write that takes no byte within it reports 42.
constexpr uint32_t kWriteTimeoutMs = 100;

}  // namespace

uint32_t HeadBaudRate(int rate_index) { return RateOf(rate_index).baud; }
uint32_t HeadReadInterval(int rate_index) { return RateOf(rate_index).read_interval_ms; }

HeadHuntMemory& ProcessHuntMemory() {
  static HeadHuntMemory memory;
  return memory;
}

// ---- Commands the link sends --------------------------------------------------

int QueryHeadProcess(HeadExchange& exchange, HeadMessage* reply) {
  return exchange.HeadCommand(HeadMessage("ZI"), reply);
}

int RequestHeadBaudRate(HeadExchange& exchange, uint32_t baud) {
  return exchange.HeadCommand(HeadMessage("DZ").Word(static_cast<uint16_t>(baud)));
}

int ReadHeadVersion(HeadExchange& exchange, uint8_t* major, uint8_t* minor) {
  HeadMessage reply;
  const int result = exchange.HeadCommand(HeadMessage("VW"), &reply);
  if (result != kOk) return result;
  if (major != nullptr) *major = reply.ParamByte(6);
  if (minor != nullptr) *minor = reply.ParamByte(7);
  return kOk;
}

// ---- SerialHeadLink ---------------------------------------------------------------

SerialHeadLink::SerialHeadLink(HeadExchange& exchange, HeadHuntMemory* hunt_memory)
    : exchange_(exchange),
      hunt_(hunt_memory != nullptr ? *hunt_memory : ProcessHuntMemory()),
      reader_stop_(kplatform::Event::Create(true, false)),
      pause_request_(kplatform::Event::Create(true, false)),
      paused_(kplatform::Event::Create(true, false)),
      resume_request_(kplatform::Event::Create(true, false)),
      resumed_(kplatform::Event::Create(true, false)) {}

SerialHeadLink::~SerialHeadLink() {
  if (IsOpen()) {
    StopReader();
    std::lock_guard<kplatform::Mutex> lock(port_mutex_);
    port_.reset();
    open_ = false;
  }
  exchange_.SetWriter(nullptr);
}

std::string SerialHeadLink::device() const {
  std::lock_guard<kplatform::Mutex> lock(port_mutex_);
  return port_ != nullptr ? port_->device() : std::string();
}

int SerialHeadLink::OpenPort(std::string_view name) {
  if (IsOpen()) return kErrPortAlreadyOpen;
  kplatform::SerialError error = kplatform::SerialError::kOk;
  std::unique_ptr<kplatform::SerialPort> opened = kplatform::SerialPort::Open(name, &error);
  if (opened == nullptr) return kErrPortOpen;
  {
    std::lock_guard<kplatform::Mutex> lock(port_mutex_);
    port_ = std::move(opened);
  }
  open_ = true;
  // The driver's queues need no sizing on Linux; a purge cannot fail.
  port_->Purge(true, true);
  int result = SetHeadPortDefaults();
  if (result == kOk) {
    for (auto* e : {&reader_stop_, &pause_request_, &paused_, &resume_request_, &resumed_}) {
      (*e)->Reset();
    }
    reader_ = kplatform::Thread::Start([this, port = port_] { HeadReaderThread(port); });
    if (reader_ == nullptr) result = kErrReceiverSetup;
  }
  if (result != kOk) {
    std::lock_guard<kplatform::Mutex> lock(port_mutex_);
    port_.reset();
    open_ = false;
    return result;
  }
  exchange_.SetWriter(this);
  return kOk;
}

int SerialHeadLink::SetHeadPortDefaults() {
  std::lock_guard<kplatform::Mutex> lock(port_mutex_);
  if (port_ == nullptr) return kErrPortNotSetUp;
  if (port_->Configure(HeadLineSettings(0)) != kplatform::SerialError::kOk) return kErrSetupComms;
  current_rate_ = 0;
  return kOk;
}

int SerialHeadLink::SendHeadFrame(std::span<const uint8_t> frame) {
  if (!IsOpen()) return kErrPortNotSetUp;
  std::lock_guard<kplatform::Mutex> writer_lock(writer_mutex_);
  std::lock_guard<kplatform::Mutex> port_lock(port_mutex_);
  if (port_ == nullptr) return kErrPortNotSetUp;
  size_t at = 0;
  while (at < frame.size()) {
    size_t written = 0;
    const kplatform::SerialError e =
        port_->Write(frame.data() + at, frame.size() - at, kWriteTimeoutMs, &written);
    at += written;
    if (e == kplatform::SerialError::kOk) break;
    // A write that takes part of the frame is continued; one that takes
    // nothing within the time-out means the head is not listening.
    if (e == kplatform::SerialError::kTimeout) {
      if (written == 0) return kErrWrite;
      continue;
    }
    return kErrTransmission;
  }
  if (HeadLinkObserver* observer = exchange_.observer()) observer->FrameSent(frame);
  return kOk;
}

// ---- Reader --------------------------------------------------------------------

void SerialHeadLink::HeadReaderThread(std::shared_ptr<kplatform::SerialPort> port) {
  std::array<uint8_t, kReaderBufferBytes> buffer{};
  size_t held = 0;
  for (;;) {
    size_t got = 0;
    const kplatform::SerialError e =
        port->Read(buffer.data() + held, buffer.size() - held, &got, kReadPollMs, 0);
    if (reader_stop_->IsSet() || e == kplatform::SerialError::kClosed) return;
    if (e == kplatform::SerialError::kIo && got == 0) {
      // A failed or hung-up port fails every read at once: do not spin. Real
      // time on purpose, so a fake clock in a test is never moved by it.
      std::this_thread::sleep_for(std::chrono::milliseconds(kReadPollMs));
    }
    held += got;
    // Traced when bytes arrived, with what is still held of a partial frame;
    // tracing the same held bytes on every empty read would flood the trace.
    if (got > 0) {
      if (HeadLinkObserver* observer = exchange_.observer()) {
        observer->BytesReceived({buffer.data(), held});
      }
    }
    // The scan consumes at least one byte of a full buffer (a frame is at
    // most 200 bytes), so `held` never stays at the buffer's size.
    while (held > 0) {
      const size_t k = exchange_.ParseHeadFrames(buffer.data(), held);
      if (k == 0) break;
      std::memmove(buffer.data(), buffer.data() + k, held - k);
      held -= k;
    }
    // Honoured after every read, not only an empty one: a line that never
    // falls silent (noise at another rate) must not block the hunt.
    if (pause_request_->IsSet()) {
      pause_request_->Reset();
      (void)port->SetRts(false);  // a pty has no modem lines
      paused_->Set();
      kplatform::Waitable* wake[] = {resume_request_.get(), reader_stop_.get()};
      (void)kplatform::WaitForMultiple(wake, false, kplatform::kInfinite);
      if (reader_stop_->IsSet()) return;
      resume_request_->Reset();
      (void)port->SetRts(true);
      resumed_->Set();
    }
  }
}

bool SerialHeadLink::PauseHeadReader() {
  if (reader_ == nullptr) return false;
  paused_->Reset();
  resume_request_->Reset();
  resumed_->Reset();
  pause_request_->Set();
  if (kplatform::WaitForSingle(*paused_, kPauseWaitMs) == kplatform::kWaitObject0) return true;
  // Withdraw the request; should the reader park late, it resumes at once.
  pause_request_->Reset();
  resume_request_->Set();
  return false;
}

void SerialHeadLink::ResumeHeadReader() {
  if (reader_ == nullptr) return;
  resume_request_->Set();
  (void)kplatform::WaitForSingle(*resumed_, kPauseWaitMs);
}

void SerialHeadLink::StopReader() {
  if (reader_ == nullptr) return;
  reader_stop_->Set();
  if (port_ != nullptr) port_->Interrupt();
  if (reader_->Join(kReaderEndWaitMs) != kplatform::kWaitObject0) {
    // Abandoned: it holds its own reference to the port, so nothing it
    // touches goes away under it.
    std::fputs("cdlib: the head reader thread did not end; abandoned\n", stderr);
  }
  reader_.reset();
}

int SerialHeadLink::ReprogramPaused(int rate_index, int error) {
  if (!PauseHeadReader()) return error;
  kplatform::SerialError e;
  {
    std::lock_guard<kplatform::Mutex> lock(port_mutex_);
    e = port_ != nullptr ? port_->Configure(HeadLineSettings(rate_index))
                         : kplatform::SerialError::kClosed;
  }
  ResumeHeadReader();
  return e == kplatform::SerialError::kOk ? kOk : error;
}

// ---- Hunt, rate change, close ---------------------------------------------------------

int SerialHeadLink::HuntHeadBaudRate() {
  int tries[1 + std::size(kHuntOrder)];
  size_t count = 0;
  if (hunt_.hunted) tries[count++] = hunt_.last_good_rate;
  for (int rate : kHuntOrder) tries[count++] = rate;
  hunt_.hunted = true;

  for (size_t i = 0; i < count; ++i) {
    const int rate = tries[i];
    if (ReprogramPaused(rate, kErrBaudDetect) != kOk) return kErrBaudDetect;
    const int result = QueryHeadProcess(exchange_, nullptr);
    if (result == kOk) {
      hunt_.last_good_rate = rate;
      current_rate_ = rate;
      return kOk;
    }
    if (result == kErrWrite) return kErrWrite;
    if (i + 1 == count) break;
    // A break between tries resets the head's receiver; a pty cannot send
    // one, which the head emulator does not need.
    if (PauseHeadReader()) {
      const uint32_t interval = HeadReadInterval(rate);
      {
        std::lock_guard<kplatform::Mutex> lock(port_mutex_);
        if (port_ != nullptr) (void)port_->SendBreak(2 * interval);
      }
      kplatform::SleepMs(interval);
      ResumeHeadReader();
    }
  }
  return kErrBaudDetect;
}

int SerialHeadLink::ChangeHeadBaudRate(int rate_index) {
  configured_rate_ = rate_index;
  if (!IsOpen() || rate_index == current_rate_) return kOk;
  int result = RequestHeadBaudRate(exchange_, HeadBaudRate(rate_index));
  if (result != kOk) return result;
  kplatform::SleepMs(2000);  // the head switches after its reply
  if (!PauseHeadReader()) return kErrCommsTimeouts;
  kplatform::SerialError e;
  {
    std::lock_guard<kplatform::Mutex> lock(port_mutex_);
    e = port_ != nullptr ? port_->Configure(HeadLineSettings(rate_index))
                         : kplatform::SerialError::kClosed;
  }
  ResumeHeadReader();
  if (e != kplatform::SerialError::kOk) return kErrCommState;
  result = QueryHeadProcess(exchange_, nullptr);
  if (result != kOk) return result;
  current_rate_ = rate_index;
  return kOk;
}

int SerialHeadLink::CloseHeadComms(const std::function<void()>& reader_stopped) {
  if (!IsOpen()) return kErrPortNotSetUp;
  // Fire-and-forget commands still waiting would only fail from here on.
  exchange_.StopAsyncSender();
  StopReader();
  if (reader_stopped) reader_stopped();
  {
    std::lock_guard<kplatform::Mutex> lock(port_mutex_);
    if (port_ != nullptr) port_->Purge(true, true);
    port_.reset();  // closing a descriptor cannot be refused here: no 22
    open_ = false;
  }
  exchange_.SetWriter(nullptr);
  kplatform::SleepMs(1000);  // lets the driver settle before a reopen
  return kOk;
}

}  // namespace cdlib::head
