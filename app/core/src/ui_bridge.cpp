// The request bridge: the sending side and the window side's entry point.
#include "core/ui_bridge.h"

#include <mutex>

#include "kplatform/sync.h"

namespace kestrova {
namespace {

enum class Stage { kIdle, kPosted, kRunning };

struct BridgeState {
  std::mutex mu;               // guards every field below
  UiWindow* window = nullptr;  // g_pMainDlg
  uint64_t ui_thread = 0;      // g_uiThreadId
  bool open = false;
  uint64_t next_serial = 1;
  uint64_t pending_serial = 0;  // the request a sender waits for
  Stage stage = Stage::kIdle;
};

BridgeState& State() {
  static BridgeState state;
  return state;
}

// g_hUiRequestMutex: one request from all other threads at a time.
kplatform::Mutex& RequestMutex() {
  static kplatform::Mutex mutex;
  return mutex;
}

// g_hUiRequestDone: auto-reset, set by the window side after each request.
kplatform::Event& DoneEvent() {
  static kplatform::Event done(false, false);
  return done;
}

// Set at shutdown; releases a sender whose request has not started.
kplatform::Event& ClosedEvent() {
  static kplatform::Event closed(true, false);
  return closed;
}

// The sender gave up (shutdown): true when its request had not started and
// is now withdrawn, false when the window side has it.
bool Withdraw(uint64_t serial) {
  BridgeState& s = State();
  std::lock_guard lock(s.mu);
  if (s.pending_serial != serial || s.stage != Stage::kPosted) return false;
  s.stage = Stage::kIdle;
  s.pending_serial = 0;
  return true;
}

}  // namespace

void AttachUiWindow(UiWindow* window) { AttachUiWindow(window, kplatform::CurrentThreadId()); }

void AttachUiWindow(UiWindow* window, uint64_t ui_thread_id) {
  BridgeState& s = State();
  std::lock_guard lock(s.mu);
  s.window = window;
  s.ui_thread = ui_thread_id;
  s.open = window != nullptr;
  s.stage = Stage::kIdle;
  s.pending_serial = 0;
  ClosedEvent().Reset();
  DoneEvent().Reset();
}

void DetachUiWindow() {
  BridgeState& s = State();
  std::lock_guard lock(s.mu);
  s.window = nullptr;
  s.ui_thread = 0;
  s.open = false;
  ClosedEvent().Set();
}

bool UiBridgeOpen() {
  BridgeState& s = State();
  std::lock_guard lock(s.mu);
  return s.open;
}

bool UiWindowAttached() {
  BridgeState& s = State();
  std::lock_guard lock(s.mu);
  return s.window != nullptr;
}

bool IsUiThread() {
  BridgeState& s = State();
  std::lock_guard lock(s.mu);
  return s.ui_thread != 0 && s.ui_thread == kplatform::CurrentThreadId();
}

int SendUiRequest(UiRequestCode code, intptr_t arg) {
  BridgeState& s = State();
  UiWindow* window = nullptr;
  uint64_t ui_thread = 0;
  {
    std::lock_guard lock(s.mu);
    if (!s.open) return 0;
    window = s.window;
    ui_thread = s.ui_thread;
  }
  UiRequest request{code, arg, 0};
  if (kplatform::CurrentThreadId() == ui_thread) return window->HandleUiRequest(request);

  std::lock_guard one_at_a_time(RequestMutex());
  {
    std::lock_guard lock(s.mu);
    if (!s.open) return 0;
    request.serial = s.next_serial++;
    s.pending_serial = request.serial;
    s.stage = Stage::kPosted;
  }
  // Reset under the request mutex, so a stale signal cannot release a later
  // request.
  DoneEvent().Reset();
  if (!window->PostUiRequest(request)) {
    Withdraw(request.serial);
    return 0;
  }
  kplatform::Waitable* const waits[] = {&DoneEvent(), &ClosedEvent()};
  if (kplatform::WaitForMultiple(waits, false, kplatform::kInfinite) == kplatform::kWaitObject0) {
    return 1;
  }
  if (Withdraw(request.serial)) return 0;
  // The window side is carrying it out: the block must stay valid until then.
  kplatform::WaitForSingle(DoneEvent(), kplatform::kInfinite);
  return 1;
}

void OnUiRequest(const UiRequest& request) {
  BridgeState& s = State();
  UiWindow* window = nullptr;
  {
    std::lock_guard lock(s.mu);
    if (s.stage != Stage::kPosted || s.pending_serial != request.serial) return;  // stale
    s.stage = Stage::kRunning;
    window = s.window;
  }
  if (window != nullptr) window->HandleUiRequest(request);
  {
    std::lock_guard lock(s.mu);
    s.stage = Stage::kIdle;
    s.pending_serial = 0;
  }
  DoneEvent().Set();
}

void ShutdownUiBridge() {
  BridgeState& s = State();
  std::lock_guard lock(s.mu);
  s.open = false;
  ClosedEvent().Set();
}

bool UiRequestInProgress() {
  BridgeState& s = State();
  std::lock_guard lock(s.mu);
  return s.stage == Stage::kRunning;
}

}  // namespace kestrova
