// The head's transaction machinery: framing with sequence numbers, one
// command/reply exchange at a time, reply slots filled by the reader thread,
// frames queued while another thread is inside an exchange, fire-and-forget
// commands, and the parse loop the reader runs over received bytes.
//
// It knows nothing of ports, the comms trace or VISA: a FrameWriter puts
// frames on the wire (link_serial.h for a serial port), a HeadLinkObserver
// sees the traffic (the library's comms trace), and an unsolicited-frame
// handler receives frames with sequence 0 (the library's protocol state; the
// download tool sets none and so drops them).
//
// NOTES ON THE DESIGN
//  1. Lock order: FrameQueueMutex, then TransactionMutex (only ever tried
//     without waiting while FrameQueueMutex is held), then the writer's own
//     locks. HeadTransact takes TransactionMutex, then (inside
//     BuildHeadFrame) FrameQueueMutex; this is safe because the other order
//     only try-locks.
//  2. TransactionMutex is recursive: HeadTransact holds it while
//     BuildHeadFrame takes it again to send at once.
//  3. Frames queued during an exchange go out, in order, when the exchange
//     gets its reply; after a failed exchange they wait for the end of the
//     next one. A frame built outside any exchange that finds frames still
//     queued sends them first, so frames never overtake older ones.
//  4. The reader thread calls only ParseHeadFrames and never waits for a
//     reply; code on it sends through SendHeadCommandAsync.
//  5. Fire-and-forget commands go through one sender thread with a FIFO, so
//     they reach the head in the order they were issued.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>

#include "kplatform/sync.h"
#include "kplatform/thread.h"
#include "protocol.h"

namespace cdlib::head {

// Puts one whole frame on the wire.
class FrameWriter {
 public:
  virtual ~FrameWriter() = default;
  // 0, 2 (write failed), 14 (link not open) or 42 (nothing could be written).
  virtual int SendHeadFrame(std::span<const uint8_t> frame) = 0;
};

// Sees the link's traffic; every hook is optional. Hooks run on the thread
// that sends or on the reader thread and must not wait for the link.
class HeadLinkObserver {
 public:
  virtual ~HeadLinkObserver() = default;
  virtual void FrameSent(std::span<const uint8_t> /*frame*/) {}
  virtual void BytesReceived(std::span<const uint8_t> /*held_bytes*/) {}
  virtual void ByteDiscarded(uint8_t /*byte*/) {}
  virtual void FrameAccepted(std::span<const uint8_t> /*frame*/) {}
};

using UnsolicitedHandler = std::function<void(const HeadFrameView&)>;

// 32 reply slots indexed by sequence number, with ReplyEvent.
class ReplySlots {
 public:
  ReplySlots();
  void Clear(uint8_t sequence);
  // Stores the first L bytes of a checked reply frame and sets ReplyEvent.
  void Store(const HeadFrameView& frame);
  // When slot `sequence` is filled, hands it out as a message and returns
  // true; otherwise resets ReplyEvent (under the slot lock, so a reply stored
  // meanwhile sets it again) and returns false.
  bool Take(uint8_t sequence, HeadMessage* reply);
  kplatform::Event& reply_event() { return *reply_event_; }

 private:
  struct Slot {
    std::array<uint8_t, kMaxReceivedFrameLength + 1> bytes{};
    bool filled = false;
  };
  std::mutex mu_;  // ReplySlotMutex
  std::array<Slot, kSequenceSlots> slots_{};
  std::shared_ptr<kplatform::Event> reply_event_;
};

// Whole frames waiting for another thread's exchange to end. Bounded: a frame
// that does not fit is refused, never written past the end.
class FrameQueue {
 public:
  static constexpr size_t kCapacity = 8192;
  bool Append(std::span<const uint8_t> frame);
  bool empty() const { return count_ == 0; }
  size_t count() const { return count_; }
  // Hands every queued frame, oldest first, to `send`, then empties.
  void Drain(const std::function<void(std::span<const uint8_t>)>& send);

 private:
  std::array<uint8_t, kCapacity> bytes_{};
  size_t used_ = 0;
  size_t count_ = 0;
};

class HeadExchange {
 public:
  // Fire-and-forget commands waiting for the sender thread, at most.
  static constexpr size_t kAsyncQueueLimit = 64;
  static constexpr uint32_t kDefaultReplySeconds = 5;

  HeadExchange();
  ~HeadExchange();
  HeadExchange(const HeadExchange&) = delete;
  HeadExchange& operator=(const HeadExchange&) = delete;

  // The writer in use (nullptr: frames fail with 14). Set by the link.
  void SetWriter(FrameWriter* writer);
  // Both are set while the link is closed; their calls run on the sending
  // thread and on the reader thread.
  void SetObserver(HeadLinkObserver* observer);
  HeadLinkObserver* observer() const { return observer_; }
  // Receives every frame with sequence 0 (none set: they are dropped).
  void SetUnsolicitedHandler(UnsolicitedHandler handler);

  // Frames `message` with the next sequence number and sends it, or queues
  // it while another thread is inside an exchange (result 0). 1 for a
  // malformed message; 2 when the queue has no room; else the writer's result.
  int BuildHeadFrame(const HeadMessage& message, int* sequence = nullptr);

  // One command/reply exchange. `abort` (may be null) ends the wait with 3;
  // `reply` (may be null) receives the reply. 0, 1, 2, 3, 4, 5, 14, 42 or
  // 47-55 for an "XC" reply.
  int HeadTransact(kplatform::Event* abort, const HeadMessage& message, HeadMessage* reply,
                   uint32_t reply_seconds = kDefaultReplySeconds);
  // The waiting form of every command: HeadTransact with 5 s, no abort.
  int HeadCommand(const HeadMessage& message, HeadMessage* reply = nullptr) {
    return HeadTransact(nullptr, message, reply, kDefaultReplySeconds);
  }

  // Waits for the reply in slot `sequence`: 0, 1 (the wait failed), 3 or 4.
  // The time is one deadline: replies for other numbers do not extend it.
  int WaitHeadReply(kplatform::Event* abort, int sequence, uint32_t seconds, HeadMessage* reply);

  // Hands `message` to the sender thread, which runs it as an exchange
  // without reply buffer; its result is dropped. 0; 1 for a malformed
  // message; 2 when the sender's queue is full; 13 when the sender thread
  // cannot be started.
  int SendHeadCommandAsync(const HeadMessage& message);
  // Hands `job` to the same FIFO: it runs on the sender thread in its turn
  // among the commands, for a command whose value must be read when it goes
  // out (the newest generator level) or that needs a lock the reader must
  // never wait for. The job may run exchanges; it is dropped unrun when the
  // sender stops. Results as SendHeadCommandAsync.
  int RunOnSenderAsync(std::function<void()> job);
  // Drops the commands still waiting for the sender, aborts the one in
  // flight and ends the sender thread (the link calls it when it closes).
  void StopAsyncSender();

  // The reader's frame scan: stores replies, dispatches unsolicited frames,
  // reports junk and frames to the observer. Returns the bytes consumed from
  // the front of the buffer (0: wait for more bytes).
  size_t ParseHeadFrames(const uint8_t* buffer, size_t length);

  kplatform::Mutex& transaction_mutex() { return transaction_mutex_; }
  size_t queued_frames();

 private:
  int Send(std::span<const uint8_t> frame);
  void DrainQueueLocked();
  struct AsyncSender;
  void AsyncFrameSenderThread(const AsyncSender& self);

  std::mutex writer_mu_;
  FrameWriter* writer_ = nullptr;
  // Set while the link is closed; read by the reader and sender threads.
  std::atomic<HeadLinkObserver*> observer_{nullptr};
  UnsolicitedHandler unsolicited_;

  std::mutex frame_queue_mutex_;  // FrameQueueMutex
  kplatform::Mutex transaction_mutex_;
  std::atomic<uint64_t> exchange_owner_{0};  // thread inside HeadTransact, 0 none
  FrameSequence sequence_;
  ReplySlots slots_;
  FrameQueue queue_;

  // The one AsyncFrameSenderThread and its FIFO.
  std::mutex async_mu_;
  std::condition_variable async_cv_;
  struct AsyncItem {
    HeadMessage message;
    std::function<void()> job;  // runs instead of the message when set
  };
  int QueueAsync(AsyncItem item);
  std::deque<AsyncItem> async_queue_;
  std::shared_ptr<AsyncSender> async_sender_;
};

}  // namespace cdlib::head
