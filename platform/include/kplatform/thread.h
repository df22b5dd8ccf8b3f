// Threads as waitable handles and the per-thread message queue that the
// library's helper threads are driven by (PostThreadMessage, GetMessage,
// PostQuitMessage).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <condition_variable>

#include "kplatform/export.h"
#include "kplatform/sync.h"

namespace kplatform {

// A started thread. Its handle is signalled once the body has returned, so it
// can be waited on like any other object (a bounded wait at unload).
class KP_API Thread final : public Waitable, public std::enable_shared_from_this<Thread> {
 public:
  // Starts `body` on a new thread; nullptr when the thread cannot be created.
  static std::shared_ptr<Thread> Start(std::function<void()> body);
  ~Thread() override;  // detaches a thread that is still running

  uint64_t id() const { return id_; }
  bool Finished() const;
  // Waits for the end and reaps the thread: kWaitObject0 or kWaitTimeout.
  int Join(uint32_t ms = kInfinite);

  explicit Thread(std::function<void()> body);  // use Start

 private:
  bool IsSignalledFor(uint64_t thread_id) const override;
  bool Acquire(uint64_t thread_id) override;
  void Run();

  std::function<void()> body_;
  std::thread thread_;
  std::mutex join_mu_;
  uint64_t id_ = 0;
  bool finished_ = false;  // guarded by the shared wait lock
  std::shared_ptr<Thread> self_;  // keeps the object alive while the body runs
};

struct ThreadMessage {
  uint32_t message = 0;
  uintptr_t wparam = 0;
  intptr_t lparam = 0;
};

// WM_QUIT.
inline constexpr uint32_t kQuitMessage = 0x0012;

// A thread's message queue: any thread posts, the owning thread gets.
class KP_API MessageQueue {
 public:
  // PostThreadMessage: false once the queue was closed.
  bool Post(uint32_t message, uintptr_t wparam = 0, intptr_t lparam = 0);
  // PostQuitMessage: Get returns false after every earlier message was taken.
  void PostQuit();
  // GetMessage: blocks; false for the quit message.
  bool Get(ThreadMessage* out);
  // Same, with a deadline through the clock seam: nullopt on time-out.
  std::optional<bool> Get(ThreadMessage* out, uint32_t ms);
  // PeekMessage with PM_REMOVE.
  bool Peek(ThreadMessage* out);
  // Refuses further posts (the owning thread has gone).
  void Close();
  size_t Size() const;

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::deque<ThreadMessage> queue_;
  bool quit_ = false;
  bool closed_ = false;
};

}  // namespace kplatform
