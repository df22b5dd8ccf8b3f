// The test window thread.
#include "core/bridge/test_window.h"

#include <future>

#include "core/bridge/message_box.h"
#include "core/bridge/ui_view_registry.h"
#include "kplatform/sync.h"
#include "kplatform/thread.h"

namespace kestrova {

// Waits on the future until the new thread reports its own id, so thread_id_ is known before the
// window is attached with it as the window thread.
TestWindowThread::TestWindowThread(Handler handler) : handler_(std::move(handler)) {
  std::promise<uint64_t> started;
  std::future<uint64_t> id = started.get_future();
  thread_ = kplatform::Thread::Start([this, &started] {
    started.set_value(kplatform::CurrentThreadId());
    Loop();
  });
  thread_id_ = id.get();
  // Installed before attaching, so absent-view trace lines from the first request on land in
  // traced_.
  SetUiTraceSink([this](const std::string& line) {
    std::lock_guard lock(mu_);
    traced_.push_back(line);
  });
  RegisterUiView<MessageBoxView>(this);
  AttachUiWindow(this, thread_id_);
}

TestWindowThread::~TestWindowThread() {
  // The bridge is shut first so no sender stays waiting on a loop about to stop; the window is
  // detached only after the join.
  ShutdownUiBridge();
  {
    std::lock_guard lock(mu_);
    quit_ = true;
  }
  cv_.notify_all();
  thread_->Join();
  DetachUiWindow();
  UnregisterUiView<MessageBoxView>(this);
  SetUiTraceSink(nullptr);
}

// Recorded with the thread that runs it, before the work; the handler then sees every request
// except message boxes, after their work.
int TestWindowThread::HandleUiRequest(const UiRequest& request) {
  {
    std::lock_guard lock(mu_);
    handled_.push_back({request.code, request.arg, kplatform::CurrentThreadId()});
  }
  const int result = request.Run();
  if (request.code != UIREQ_MESSAGE_BOX && handler_) handler_(request);
  return result;
}

void TestWindowThread::ShowBox(UiMessageBoxArgs& args) { ShowMessageBoxHere(args); }

bool TestWindowThread::PostUiRequest(const UiRequest& request) {
  std::lock_guard lock(mu_);
  if (quit_) return false;
  // Only the serial is queued, never the work; OnUiRequest then lets the bridge decide whether the
  // request still runs.
  queue_.push_back([serial = request.serial] { OnUiRequest(serial); });
  cv_.notify_all();
  return true;
}

void TestWindowThread::PostTask(std::function<void()> task) {
  {
    std::lock_guard lock(mu_);
    queue_.push_back(std::move(task));
  }
  cv_.notify_all();
}

// The posted task captures by reference, which holds because this call waits; it must not be
// called on the window thread, whose loop could then never run the task.
void TestWindowThread::RunOnWindowThread(const std::function<void()>& task) {
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  PostTask([&] {
    task();
    done.set_value();
  });
  finished.wait();
}

void TestWindowThread::Loop() {
  for (;;) {
    std::function<void()> next;
    {
      std::unique_lock lock(mu_);
      cv_.wait(lock, [this] { return quit_ || !queue_.empty(); });
      if (queue_.empty()) return;  // quit once everything posted was served
      next = std::move(queue_.front());
      queue_.pop_front();
    }
    next();
  }
}

size_t TestWindowThread::queued() const {
  std::lock_guard lock(mu_);
  return queue_.size();
}

// Copies under the lock, so a test may read while the window thread keeps recording.
std::vector<HandledRequest> TestWindowThread::handled() const {
  std::lock_guard lock(mu_);
  return handled_;
}

std::vector<UiRequestCode> TestWindowThread::codes() const {
  std::lock_guard lock(mu_);
  std::vector<UiRequestCode> out;
  for (const HandledRequest& h : handled_) out.push_back(h.code);
  return out;
}

std::vector<std::string> TestWindowThread::traced() const {
  std::lock_guard lock(mu_);
  return traced_;
}

size_t TestWindowThread::count(UiRequestCode code) const {
  std::lock_guard lock(mu_);
  size_t n = 0;
  for (const HandledRequest& h : handled_) n += h.code == code ? 1 : 0;
  return n;
}

}  // namespace kestrova
