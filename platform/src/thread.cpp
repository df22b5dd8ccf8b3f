// Threads as waitable handles, and thread message queues.
#include "kplatform/thread.h"

#include <system_error>

namespace kplatform {

// ---- Thread -----------------------------------------------------------------

std::shared_ptr<Thread> Thread::Start(std::function<void()> body) {
  // Start hands out the object only once the new thread has stored its id, so callers never see an
  // unset id; self_ is a reference the object holds to itself, which keeps it alive while the
  // thread runs even if every caller drops theirs.
  auto thread = std::make_shared<Thread>(std::move(body));
  thread->self_ = thread;
  auto started = Event::Create(true, false);
  try {
    // The lambda captures a raw pointer rather than a shared_ptr; self_ keeps the object alive
    // until Run releases it as its last act.
    thread->thread_ = std::thread([t = thread.get(), started] {
      t->id_ = CurrentThreadId();
      started->Set();
      t->Run();
    });
  } catch (const std::system_error&) {
    // Thread creation failed, so Run will never drop self_; resetting it here breaks the self
    // reference, so the object is freed when `thread` goes out of scope.
    thread->self_.reset();
    return nullptr;
  }
  WaitForSingle(*started, kInfinite);
  return thread;
}

Thread::Thread(std::function<void()> body) : body_(std::move(body)) {}

// join_mu_ keeps the destructor and Join from both trying to join the same std::thread.
Thread::~Thread() {
  std::lock_guard<std::mutex> g(join_mu_);
  if (thread_.joinable()) {
    // The last reference may be dropped by the thread itself as it ends.
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();
    } else {
      thread_.join();
    }
  }
}

// Clearing body_ before finished_ is set releases whatever the body captured before any waiter
// wakes.
void Thread::Run() {
  body_();
  body_ = nullptr;
  // Mutexes the body still holds become abandoned, as when a Win32 thread ends.
  NoteThreadEnded(id_);
  ChangeState([this] { finished_ = true; });
  // Dropping the self reference may destroy this object: nothing after it.
  std::shared_ptr<Thread> keep = std::move(self_);
}

bool Thread::Finished() const {
  return Query([this] { return finished_; });
}

// Returns the wait result unchanged, so a timeout is passed back and the thread stays joinable.
// Once signalled, it joins under join_mu_, but not from the thread itself, which cannot join
// itself.
int Thread::Join(uint32_t ms) {
  const int r = WaitForSingle(*this, ms);
  if (r != kWaitObject0) return r;
  std::lock_guard<std::mutex> g(join_mu_);
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
  return r;
}

// finished_ never returns to false, so a finished thread stays signalled for every waiter, and
// waiting takes nothing from it.
bool Thread::IsSignalledFor(uint64_t) const { return finished_; }
bool Thread::Acquire(uint64_t) { return false; }

// ---- MessageQueue -----------------------------------------------------------

bool MessageQueue::Post(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  {
    // Once Close has run, posts are refused, but messages already queued can still be read;
    // waiters are woken after the lock is released.
    std::lock_guard<std::mutex> g(mu_);
    if (closed_) return false;
    queue_.push_back({message, wparam, lparam});
  }
  cv_.notify_all();
  return true;
}

void MessageQueue::PostQuit() {
  {
    std::lock_guard<std::mutex> g(mu_);
    quit_ = true;
  }
  cv_.notify_all();
}

bool MessageQueue::Get(ThreadMessage* out) { return Get(out, kInfinite).value_or(false); }

// Gives true with a message, false with the quit message, or nullopt when ms passes first; ms 0
// only polls. Queued messages are always delivered before a pending quit, even one posted earlier.
std::optional<bool> MessageQueue::Get(ThreadMessage* out, uint32_t ms) {
  Clock& clock = GetClock();
  const TimePoint deadline = DeadlineAfter(ms);
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    if (!queue_.empty()) {
      *out = queue_.front();
      queue_.pop_front();
      return true;
    }
    if (quit_) {
      quit_ = false;  // as GetMessage: one WM_QUIT per PostQuitMessage
      *out = {kQuitMessage, 0, 0};
      return false;
    }
    if (ms == 0 || clock.Now() >= deadline) return std::nullopt;
    // The loop checks again after every wake, since another reader may have taken the message or
    // the wake may be spurious.
    clock.WaitUntil(lock, cv_, deadline);
  }
}

// Peek takes a message without waiting but never reports a pending quit.
bool MessageQueue::Peek(ThreadMessage* out) {
  std::lock_guard<std::mutex> g(mu_);
  if (queue_.empty()) return false;
  *out = queue_.front();
  queue_.pop_front();
  return true;
}

// Close stops new posts only; Get still drains what is queued and still sees a quit.
void MessageQueue::Close() {
  {
    std::lock_guard<std::mutex> g(mu_);
    closed_ = true;
  }
  cv_.notify_all();
}

size_t MessageQueue::Size() const {
  std::lock_guard<std::mutex> g(mu_);
  return queue_.size();
}

}  // namespace kplatform
