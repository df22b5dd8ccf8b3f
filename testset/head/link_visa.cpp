// The VISA link to the R740 head; see link_visa.h.
#include "link_visa.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "head_codes.h"
#include "kplatform/clock.h"

namespace cdlib::head {

namespace {

// The VISA hunt's fixed tries, after the remembered rate: 2400, 38400,
// 9600, 19200, 2400, 4800, 14400.
constexpr int kVisaHuntOrder[] = {0, 5, 2, 4, 0, 1, 3};

// Every rate uses the same framing: 8 data bits, no parity, one stop bit and RTS/CTS flow control.
// Only the baud changes from one try to the next.
VisaLine HeadVisaLine(uint32_t baud) {
  VisaLine line;
  line.baud = baud;
  line.data_bits = 8;
  line.parity = VI_ASRL_PAR_NONE;
  line.stop_bits = VI_ASRL_STOP_ONE;
  line.flow = VI_ASRL_FLOW_RTS_CTS;
  return line;
}

}  // namespace

// A function-local static is built on first use and then kept for the whole process. Every
// VisaHeadLink made without its own memory shares it, so one link's hunt starts from the rate that
// an earlier link found.
HeadHuntMemory& ProcessVisaHuntMemory() {
  static HeadHuntMemory memory;
  return memory;
}

VisaHeadLink::VisaHeadLink(HeadExchange& exchange, HeadHuntMemory* hunt_memory)
    : exchange_(exchange),
      hunt_(hunt_memory != nullptr ? *hunt_memory : ProcessVisaHuntMemory()),
      reader_stop_(kplatform::Event::Create(true, false)) {}

// Only an open link has a reader and a session to tear down. The writer is cleared in every case,
// so the exchange never keeps a pointer to this destroyed link.
VisaHeadLink::~VisaHeadLink() {
  if (IsOpen()) {
    StopReader();
    CloseSession();
  }
  exchange_.SetWriter(nullptr);
}

int VisaHeadLink::OpenLink(std::string_view resource) {
  if (IsOpen()) return kErrPortAlreadyOpen;
  resource_.assign(resource);
  session_ = std::make_shared<VisaSession>();
  // The first open always uses rate index 0, which the hunt order's comment gives as 2400, and
  // current_rate_ is set to match below. Only a hunt or a rate change moves it later.
  int result = OpenHeadVisaAtRate(HeadBaudRate(0));
  // Enabled before the reader starts its first read: a read that ends while
  // the event is still off would never be reported, and the reader would
  // wait for it for good.
  if (result == kOk) result = session_->EnableCompletion();
  if (result == kOk) {
    reader_stop_->Reset();
    // The lambda captures its own copies of the session and stop-event pointers. A reader that
    // StopReader abandons therefore keeps both alive after CloseSession drops session_.
    reader_ = kplatform::Thread::Start(
        [this, session = session_, stop = reader_stop_] { HeadVisaReaderThread(session, stop); });
    if (reader_ == nullptr) result = kErrReceiverSetup;
  }
  // Any failure closes whatever was opened and leaves open_ false, so the caller is left with a
  // closed link.
  if (result != kOk) {
    CloseSession();
    return result;
  }
  current_rate_ = 0;
  open_ = true;
  // open_ is set before the exchange is given this writer, so the first frame sent through it
  // finds the link open.
  exchange_.SetWriter(this);
  return kOk;
}

int VisaHeadLink::OpenHeadVisaAtRate(uint32_t baud) {
  if (session_ == nullptr) return kErrPortNotSetUp;
  // Only the first call opens the resource. Later calls reprogram the line on the existing
  // session, and `first` tells SetLine which case applies.
  const bool first = !session_->IsOpen();
  if (first) {
    const int result = session_->Open(resource_);
    if (result != kOk) return result;
  }
  const int result = session_->SetLine(HeadVisaLine(baud), first);
  // Discard runs even when SetLine failed, so bytes taken at the old rate never reach the parser.
  session_->Discard();
  return result;
}

int VisaHeadLink::HuntHeadBaudRate() {
  // There are at most eight tries: the remembered rate, then the seven fixed ones. For example,
  // after an earlier hunt found index 5, the order is 5, 0, 5, 2, 4, 0, 1, 3.
  int tries[1 + std::size(kVisaHuntOrder)];
  size_t count = 0;
  if (hunt_.hunted) tries[count++] = hunt_.last_good_rate;
  for (int rate : kVisaHuntOrder) tries[count++] = rate;
  // The flag is set before the loop, so even a hunt that fails makes the next hunt try
  // last_good_rate first.
  hunt_.hunted = true;

  for (size_t i = 0; i < count; ++i) {
    const int rate = tries[i];
    // A rate counts only when the line is set and the head answers the process query at that rate.
    if (OpenHeadVisaAtRate(HeadBaudRate(rate)) == kOk &&
        QueryHeadProcess(exchange_, nullptr) == kOk) {
      hunt_.last_good_rate = rate;
      current_rate_ = rate;
      return kOk;
    }
    session_->Discard();
  }
  return kErrBaudDetect;
}

int VisaHeadLink::ChangeHeadBaudRate(int rate_index) {
  // The request is stored even when nothing is sent, so configured_rate() reflects it on a closed
  // link or on a socket resource.
  configured_rate_ = rate_index;
  if (!IsOpen() || rate_index == current_rate_ || session_->IsSocket()) return kOk;
  int result = RequestHeadBaudRate(exchange_, HeadBaudRate(rate_index));
  if (result != kOk) return result;
  // If the command, the reopen or the "ZI" check fails, current_rate_ keeps the old index.
  kplatform::SleepMs(2000);  // the head switches after its reply
  result = OpenHeadVisaAtRate(HeadBaudRate(rate_index));
  if (result != kOk) return result;
  result = QueryHeadProcess(exchange_, nullptr);
  if (result != kOk) return result;
  current_rate_ = rate_index;
  return kOk;
}

int VisaHeadLink::SendHeadFrame(std::span<const uint8_t> frame) {
  // The mutex is held across the open check and the write, so CloseSession cannot take session_
  // away between them.
  std::lock_guard<std::mutex> hold(writer_mu_);
  if (!IsOpen()) return kErrPortNotSetUp;
  return session_->Write(
      std::string_view(reinterpret_cast<const char*>(frame.data()), frame.size()));
}

void VisaHeadLink::HeadVisaReaderThread(std::shared_ptr<VisaSession> session,
                                        std::shared_ptr<kplatform::Event> stop) {
  std::array<uint8_t, kReaderBufferBytes> buffer{};
  size_t held = 0;
  RunVisaReader(*session, *stop, [&](uint8_t byte) {
    buffer[held++] = byte;
    // The scan consumes at least one byte of a full buffer (a frame is at
    // most 200 bytes), so `held` never reaches past its end.
    while (held > 0) {
      // ParseHeadFrames returns how many bytes it consumed; 0 means it needs more bytes. For
      // example, with 12 held and 7 consumed, the last 5 bytes move to the front and are parsed
      // again.
      const size_t k = exchange_.ParseHeadFrames(buffer.data(), held);
      if (k == 0) break;
      std::memmove(buffer.data(), buffer.data() + k, held - k);
      held -= k;
    }
  });
}

void VisaHeadLink::StopReader() {
  if (reader_ == nullptr) return;
  reader_stop_->Set();
  // The reader gets kReaderEndWaitMs after the stop event is set. On a timeout the thread is
  // abandoned, and reader_ is dropped either way.
  if (reader_->Join(kReaderEndWaitMs) != kplatform::kWaitObject0) {
    std::fputs("cdlib: the head's VISA reader thread did not end; abandoned\n", stderr);
  }
  reader_.reset();
}

void VisaHeadLink::CloseSession() {
  std::shared_ptr<VisaSession> session;
  {
    // open_ is cleared and session_ is taken under the writer mutex, so SendHeadFrame sees both
    // changes at once. Close runs outside the lock, so a writer is not held up while the session
    // closes.
    std::lock_guard<std::mutex> hold(writer_mu_);
    open_ = false;
    session = std::move(session_);
  }
  if (session != nullptr) session->Close();
}

int VisaHeadLink::CloseHeadComms(const std::function<void()>& reader_stopped) {
  if (!IsOpen()) return kErrPortNotSetUp;
  // The order matters: the async sender stops first so no new frames are sent, then the reader
  // stops, then the caller's callback runs, and only then is the writer cleared and the session
  // closed.
  exchange_.StopAsyncSender();
  StopReader();
  if (reader_stopped) reader_stopped();
  exchange_.SetWriter(nullptr);
  CloseSession();
  return kOk;
}

}  // namespace cdlib::head
