// A window thread for headless tests and tools: a thread with a message loop
// that attaches itself to the request bridge as the window and carries out
// every request it is sent. It shows message boxes itself (through the
// installed sink, a MessageBoxRecorder); the other requests reach the views
// the test registers (fakes derived from ui_absent_views.h) or get their
// absent answers, whose trace lines it keeps. Each request is recorded with
// the thread it ran on, so a test can check that window work happened on
// the window thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/bridge/ui_bridge.h"
#include "core/bridge/ui_views.h"

namespace kplatform {
class Thread;
}

namespace kestrova {

struct HandledRequest {
  UiRequestCode code = UIREQ_SELECT_VIEW;
  intptr_t arg = 0;
  uint64_t thread_id = 0;  // the thread that carried it out
};

class TestWindowThread final : public UiWindow, public MessageBoxView {
 public:
  // Runs on the window thread after each request but the message box has
  // been carried out: sees its number and value.
  using Handler = std::function<void(const UiRequest&)>;

  // Starts the thread and attaches it as the window.
  explicit TestWindowThread(Handler handler = {});
  // Shuts the bridge down, ends the loop, joins the thread and detaches.
  ~TestWindowThread() override;
  TestWindowThread(const TestWindowThread&) = delete;
  TestWindowThread& operator=(const TestWindowThread&) = delete;

  int HandleUiRequest(const UiRequest& request) override;
  bool PostUiRequest(const UiRequest& request) override;
  void ShowBox(UiMessageBoxArgs& args) override;

  uint64_t thread_id() const { return thread_id_; }
  // Runs `task` on the window thread (as a posted message) and waits for it.
  void RunOnWindowThread(const std::function<void()>& task);
  // Posts `task` without waiting (to keep the window thread busy).
  void PostTask(std::function<void()> task);

  // Messages posted and not yet served.
  size_t queued() const;

  std::vector<HandledRequest> handled() const;
  // The codes carried out, in order.
  std::vector<UiRequestCode> codes() const;
  size_t count(UiRequestCode code) const;
  // The bridge's trace lines while this window was attached.
  std::vector<std::string> traced() const;

 private:
  void Loop();

  Handler handler_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
  bool quit_ = false;
  std::vector<HandledRequest> handled_;
  std::vector<std::string> traced_;
  uint64_t thread_id_ = 0;
  std::shared_ptr<kplatform::Thread> thread_;
};

}  // namespace kestrova
