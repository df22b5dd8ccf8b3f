// A worker-to-window request bridge: only the window thread touches
// windows; another thread hands it work and waits until the work is done.
// The window side only has to post a message that, served by its loop,
// calls Serve(serial) on the window thread.
//
// NOTES ON THE DESIGN
//
// 1. Senders go one at a time (the request mutex): reset the done event,
//    post, wait on the auto-reset done event or the closed event.
// 2. Each posted request carries a serial number. Serve carries out only
//    the request that is still waiting; a stale message (one whose sender
//    gave up at shutdown) does nothing and never touches the work, which
//    lives on the sender's stack.
// 3. Shutdown refuses further requests, and a sender whose request was
//    posted but has not started gives it up. A request already being
//    carried out is waited for, so the window must not end from inside
//    one (InProgress()).
// 4. One bridge per window: the main program's window has the process-wide
//    one, a tool's window its own.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

#include "kplatform/sync.h"

namespace kui {

class RequestBridge {
 public:
  // Runs the waiting request's work on the window thread.
  using Work = std::function<void()>;
  // Posts the message for request `serial` to the window's loop; false when
  // the window takes no more messages.
  using Post = std::function<bool(uint64_t serial)>;

  RequestBridge();
  RequestBridge(const RequestBridge&) = delete;
  RequestBridge& operator=(const RequestBridge&) = delete;

  // Names `ui_thread` (a kplatform thread id) the window thread; the bridge
  // opens for requests when `open`.
  void Attach(uint64_t ui_thread, bool open = true);
  // Forgets the window thread and closes for good, releasing any sender.
  void Detach();
  // Refuses every further request and releases a sender whose request has
  // not started. Idempotent.
  void Shutdown();

  bool Open() const;
  bool IsUiThread() const;
  // True while the window thread is carrying out a request from another
  // thread.
  bool InProgress() const;

  // From a thread other than the window thread: posts the request and
  // returns once `work` has run on the window thread (true), or false when
  // the request was refused or given up at shutdown (`work` then never
  // runs).
  bool Send(const Work& work, const Post& post);

  // Called by the window's loop for a posted request: carries it out when
  // it is the one still waiting, then sets the done event.
  void Serve(uint64_t serial);
  // On the window thread: carries out the request a sender waits for, as
  // its posted message would. False when none waits or this is not the
  // window thread.
  bool ServeWaiting();

 private:
  enum class Stage { kIdle, kPosted, kRunning };

  bool Withdraw(uint64_t serial);

  mutable std::mutex mu_;  // guards the fields below
  uint64_t ui_thread_ = 0;
  bool open_ = false;
  uint64_t next_serial_ = 1;
  uint64_t pending_serial_ = 0;
  // The waiting request's work, on the sender's stack; valid while the
  // stage is not kIdle, because its sender waits until then.
  const Work* pending_ = nullptr;
  Stage stage_ = Stage::kIdle;

  kplatform::Mutex request_mutex_;  // one sender at a time
  kplatform::Event done_;           // auto-reset, set after each request
  kplatform::Event closed_;         // manual-reset, set at shutdown
};

}  // namespace kui
