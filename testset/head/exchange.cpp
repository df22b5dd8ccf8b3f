// Transactions with the R740 head; see exchange.h for the design notes.
#include "exchange.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "head_codes.h"

namespace cdlib::head {

namespace {

uint32_t SecondsToMs(uint32_t seconds) {
  constexpr uint32_t kMaxSeconds = (kplatform::kInfinite - 1) / 1000;
  return std::min(seconds, kMaxSeconds) * 1000;
}

}  // namespace

// ---- ReplySlots --------------------------------------------------------------

ReplySlots::ReplySlots() : reply_event_(kplatform::Event::Create(true, false)) {}

void ReplySlots::Clear(uint8_t sequence) {
  std::lock_guard<std::mutex> lock(mu_);
  slots_[sequence % kSequenceSlots].filled = false;
}

void ReplySlots::Store(const HeadFrameView& frame) {
  // The scan bounded L to 199, and the slot holds 200 bytes; checked again
  // here because this is the one copy of wire data into a fixed buffer.
  const size_t length = frame.length();
  if (length > kMaxReceivedFrameLength || frame.bytes.size() < length) return;
  std::lock_guard<std::mutex> lock(mu_);
  Slot& slot = slots_[frame.sequence() % kSequenceSlots];
  std::memcpy(slot.bytes.data(), frame.bytes.data(), length);
  slot.filled = true;
  reply_event_->Set();
}

bool ReplySlots::Take(uint8_t sequence, HeadMessage* reply) {
  std::lock_guard<std::mutex> lock(mu_);
  const Slot& slot = slots_[sequence % kSequenceSlots];
  if (!slot.filled) {
    reply_event_->Reset();
    return false;
  }
  if (reply != nullptr) FrameToMessage({slot.bytes.data(), slot.bytes[0]}, reply);
  reply_event_->Reset();
  return true;
}

// ---- FrameQueue --------------------------------------------------------------

bool FrameQueue::Append(std::span<const uint8_t> frame) {
  if (frame.size() > kCapacity - used_) return false;
  std::memcpy(bytes_.data() + used_, frame.data(), frame.size());
  used_ += frame.size();
  ++count_;
  return true;
}

void FrameQueue::Drain(const std::function<void(std::span<const uint8_t>)>& send) {
  size_t at = 0;
  // Every queued frame starts with its L and is L + 1 bytes long.
  while (at < used_) {
    const size_t size = size_t{bytes_[at]} + 1;
    send({bytes_.data() + at, std::min(size, used_ - at)});
    at += size;
  }
  used_ = 0;
  count_ = 0;
}

// ---- HeadExchange ------------------------------------------------------------

HeadExchange::HeadExchange() = default;

HeadExchange::~HeadExchange() { StopAsyncSender(); }

void HeadExchange::SetWriter(FrameWriter* writer) {
  std::lock_guard<std::mutex> lock(writer_mu_);
  writer_ = writer;
}

void HeadExchange::SetObserver(HeadLinkObserver* observer) { observer_ = observer; }

void HeadExchange::SetUnsolicitedHandler(UnsolicitedHandler handler) {
  unsolicited_ = std::move(handler);
}

int HeadExchange::Send(std::span<const uint8_t> frame) {
  std::lock_guard<std::mutex> lock(writer_mu_);
  if (writer_ == nullptr) return kErrPortNotSetUp;
  return writer_->SendHeadFrame(frame);
}

void HeadExchange::DrainQueueLocked() {
  // Results of queued frames are not looked at: their builders returned 0
  // long ago, and a lost frame shows up as a missing reply or state report.
  queue_.Drain([this](std::span<const uint8_t> frame) { (void)Send(frame); });
}

size_t HeadExchange::queued_frames() {
  std::lock_guard<std::mutex> lock(frame_queue_mutex_);
  return queue_.count();
}

int HeadExchange::BuildHeadFrame(const HeadMessage& message, int* sequence) {
  HeadFrame frame;
  const uint8_t s = sequence_.Next();
  if (!EncodeHeadFrame(message, s, &frame)) return kErrInvalidRequest;
  slots_.Clear(s);
  int result = kOk;
  {
    std::lock_guard<std::mutex> queue_lock(frame_queue_mutex_);
    if (!transaction_mutex_.TryLock()) {
      // Another thread is inside an exchange: this frame follows its reply.
      if (!queue_.Append(frame.view())) result = kErrTransmission;
    } else {
      // Outside an exchange, frames still queued were built earlier and go
      // first. Inside its own exchange a thread sends at once, and the queue
      // follows that exchange's reply.
      const bool own_exchange = exchange_owner_.load() == kplatform::CurrentThreadId();
      if (!own_exchange && !queue_.empty()) DrainQueueLocked();
      result = Send(frame.view());
      transaction_mutex_.Release();
    }
  }
  if (sequence != nullptr) *sequence = s;
  return result;
}

int HeadExchange::HeadTransact(kplatform::Event* abort, const HeadMessage& message,
                               HeadMessage* reply, uint32_t reply_seconds) {
  // Waiting for the mutex honours the abort event too: an exchange of
  // another thread can hold it for its whole reply wait.
  if (abort != nullptr) {
    kplatform::Waitable* objects[] = {abort, &transaction_mutex_};
    const int got = kplatform::WaitForMultiple(objects, false, kplatform::kInfinite);
    if (got == kplatform::kWaitObject0) return kErrUserAbort;
    if (got != kplatform::kWaitObject0 + 1 && got != kplatform::kWaitAbandoned0 + 1) {
      return kErrInvalidRequest;
    }
  } else {
    transaction_mutex_.lock();
  }
  // A thread that nests exchanges hands the mark back to the outer one.
  const uint64_t outer_owner = exchange_owner_.exchange(kplatform::CurrentThreadId());
  slots_.reply_event().Reset();

  int sequence = 0;
  bool replied = false;
  int result = BuildHeadFrame(message, &sequence);
  if (result == kOk) {
    HeadMessage local;
    HeadMessage* into = reply != nullptr ? reply : &local;
    result = WaitHeadReply(abort, sequence, reply_seconds, into);
    replied = result == kOk;
    if (replied) result = JudgeHeadReply(message, *into);
  }
  exchange_owner_ = outer_owner;
  transaction_mutex_.Release();
  if (replied) {
    // Frames built during the exchange follow its reply. After a failure they
    // stay queued for the end of the next exchange that gets its reply.
    std::lock_guard<std::mutex> queue_lock(frame_queue_mutex_);
    DrainQueueLocked();
  }
  return result;
}

int HeadExchange::WaitHeadReply(kplatform::Event* abort, int sequence, uint32_t seconds,
                                HeadMessage* reply) {
  if (sequence < 1 || sequence > kMaxSequence) return kErrInvalidRequest;
  const kplatform::TimePoint deadline = kplatform::DeadlineAfter(SecondsToMs(seconds));
  for (;;) {
    if (slots_.Take(static_cast<uint8_t>(sequence), reply)) return kOk;
    kplatform::Waitable* objects[] = {&slots_.reply_event(), abort};
    const size_t count = abort != nullptr ? 2 : 1;
    const int got =
        kplatform::WaitForMultiple({objects, count}, false, kplatform::MillisLeft(deadline));
    if (got == kplatform::kWaitTimeout) return kErrResponseTimeout;
    if (got == kplatform::kWaitObject0 + 1) return kErrUserAbort;
    if (got != kplatform::kWaitObject0) return kErrInvalidRequest;
  }
}

size_t HeadExchange::ParseHeadFrames(const uint8_t* buffer, size_t length) {
  const std::span<const uint8_t> bytes(buffer, length);
  const HeadScan scan = ScanHeadFrames(bytes);
  HeadLinkObserver* observer = observer_;
  if (observer != nullptr) {
    for (size_t k = 0; k < scan.discarded; ++k) observer->ByteDiscarded(bytes[k]);
  }
  if (!scan.has_frame) return scan.consumed;
  const HeadFrameView frame = scan.Frame(bytes);
  if (observer != nullptr) observer->FrameAccepted(frame.bytes);
  if (frame.sequence() != 0) {
    slots_.Store(frame);
  } else if (unsolicited_) {
    unsolicited_(frame);
  }
  return scan.consumed;
}

// ---- Fire-and-forget sender -----------------------------------------------------

// Each sender thread has its own stop flag and abort event, so a sender that
// is still finishing an aborted exchange never competes with its successor.
struct HeadExchange::AsyncSender {
  bool stopping = false;
  std::shared_ptr<kplatform::Event> abort = kplatform::Event::Create(true, false);
  std::shared_ptr<kplatform::Thread> thread;
};

int HeadExchange::SendHeadCommandAsync(const HeadMessage& message) {
  if (!message.Valid()) return kErrInvalidRequest;
  return QueueAsync({message, {}});
}

int HeadExchange::RunOnSenderAsync(std::function<void()> job) {
  if (!job) return kErrInvalidRequest;
  return QueueAsync({HeadMessage(), std::move(job)});
}

int HeadExchange::QueueAsync(AsyncItem item) {
  std::lock_guard<std::mutex> lock(async_mu_);
  if (async_queue_.size() >= kAsyncQueueLimit) return kErrTransmission;
  try {
    if (async_sender_ == nullptr) {
      auto sender = std::make_shared<AsyncSender>();
      sender->thread =
          kplatform::Thread::Start([this, sender] { AsyncFrameSenderThread(*sender); });
      if (sender->thread == nullptr) return kErrReceiverSetup;
      async_sender_ = std::move(sender);
    }
    async_queue_.push_back(std::move(item));
  } catch (const std::bad_alloc&) {
    return kErrReceiverSetup;
  }
  async_cv_.notify_all();
  return kOk;
}

void HeadExchange::AsyncFrameSenderThread(const AsyncSender& self) {
  std::unique_lock<std::mutex> lock(async_mu_);
  for (;;) {
    async_cv_.wait(lock, [&] { return self.stopping || !async_queue_.empty(); });
    if (self.stopping) return;
    const AsyncItem item = std::move(async_queue_.front());
    async_queue_.pop_front();
    lock.unlock();
    if (item.job) {
      item.job();
    } else {
      (void)HeadTransact(self.abort.get(), item.message, nullptr, kDefaultReplySeconds);
    }
    lock.lock();
  }
}

void HeadExchange::StopAsyncSender() {
  std::shared_ptr<AsyncSender> sender;
  {
    std::lock_guard<std::mutex> lock(async_mu_);
    async_queue_.clear();
    sender = std::move(async_sender_);
    if (sender == nullptr) return;
    sender->stopping = true;
    sender->abort->Set();
  }
  async_cv_.notify_all();
  // Never joins itself: a handler running on the sender cannot stop it.
  if (sender->thread->id() != kplatform::CurrentThreadId()) sender->thread->Join();
}

}  // namespace cdlib::head
