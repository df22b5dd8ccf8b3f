/*
 * Runs one piece of work at a time on the window thread for other threads. Send stores a pointer
 * to the work under a new serial, hands the serial to a caller-supplied post function, and then
 * blocks until Serve, called on the window side with that serial, has run the work, or until the
 * bridge closes. Attach opens the bridge for a thread; Detach and Shutdown close it and wake any
 * waiting sender. Withdraw takes back a request that has not started. mu_ guards the stage, serial
 * and work pointer, while done_ and closed_ are the events a sender waits on.
 */
#include "kui/request_bridge.h"

namespace kui {

RequestBridge::RequestBridge() : done_(false, false), closed_(true, false) {}

void RequestBridge::Attach(uint64_t ui_thread, bool open) {
  std::lock_guard lock(mu_);
  ui_thread_ = ui_thread;
  open_ = open;
  stage_ = Stage::kIdle;
  pending_serial_ = 0;
  pending_ = nullptr;
  closed_.Reset();
  done_.Reset();
}

void RequestBridge::Detach() {
  std::lock_guard lock(mu_);
  ui_thread_ = 0;
  open_ = false;
  closed_.Set();
}

void RequestBridge::Shutdown() {
  std::lock_guard lock(mu_);
  open_ = false;
  closed_.Set();
}

bool RequestBridge::Open() const {
  std::lock_guard lock(mu_);
  return open_;
}

bool RequestBridge::IsUiThread() const {
  std::lock_guard lock(mu_);
  return ui_thread_ != 0 && ui_thread_ == kplatform::CurrentThreadId();
}

bool RequestBridge::InProgress() const {
  std::lock_guard lock(mu_);
  return stage_ == Stage::kRunning;
}

bool RequestBridge::Withdraw(uint64_t serial) {
  std::lock_guard lock(mu_);
  // Only a posted request whose serial matches can be taken back; one already running cannot.
  if (pending_serial_ != serial || stage_ != Stage::kPosted) return false;
  stage_ = Stage::kIdle;
  pending_serial_ = 0;
  pending_ = nullptr;
  return true;
}

bool RequestBridge::Send(const Work& work, const Post& post) {
  // Senders queue here one at a time, since there is only one pending slot.
  std::lock_guard one_at_a_time(request_mutex_);
  uint64_t serial = 0;
  {
    std::lock_guard lock(mu_);
    if (!open_) return false;
    serial = next_serial_++;
    pending_serial_ = serial;
    // The stored pointer is to the caller's work, which stays valid because Send blocks until the
    // work is done or withdrawn.
    pending_ = &work;
    stage_ = Stage::kPosted;
  }
  // Reset under the request mutex, so a stale signal cannot release a later
  // request.
  done_.Reset();
  // If the post fails, the request is withdrawn, so a later Serve with this serial finds nothing
  // to run.
  if (!post(serial)) {
    Withdraw(serial);
    return false;
  }
  kplatform::Waitable* const waits[] = {&done_, &closed_};
  // done_ is first in the list, so kWaitObject0 means the work finished.
  if (kplatform::WaitForMultiple(waits, false, kplatform::kInfinite) == kplatform::kWaitObject0) {
    return true;
  }
  // The bridge closed: a request not yet started is withdrawn and Send fails.
  if (Withdraw(serial)) return false;
  // The window side is carrying it out: the work and what it refers to must
  // stay valid until then.
  kplatform::WaitForSingle(done_, kplatform::kInfinite);
  return true;
}

void RequestBridge::Serve(uint64_t serial) {
  const Work* work = nullptr;
  {
    std::lock_guard lock(mu_);
    // A serial that was withdrawn or replaced is ignored.
    if (stage_ != Stage::kPosted || pending_serial_ != serial) return;  // stale
    stage_ = Stage::kRunning;
    work = pending_;
  }
  (*work)();
  {
    std::lock_guard lock(mu_);
    stage_ = Stage::kIdle;
    pending_serial_ = 0;
    pending_ = nullptr;
  }
  done_.Set();
}

bool RequestBridge::ServeWaiting() {
  if (!IsUiThread()) return false;
  uint64_t serial = 0;
  {
    std::lock_guard lock(mu_);
    if (stage_ != Stage::kPosted) return false;
    // Serve rechecks the stage and serial under the lock before running the work.
    serial = pending_serial_;
  }
  Serve(serial);
  return true;
}

}  // namespace kui
