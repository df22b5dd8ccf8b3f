// The request bridge: the sending side, the window side's entry point and
// the trace.
#include "core/ui_bridge.h"

#include <cstdio>
#include <mutex>
#include <utility>

#include "kplatform/sync.h"

namespace kestrova {
namespace {

// kPosted means the request is published and posted but not yet picked up, so its sender may still
// withdraw it. kRunning means the window side has it, and the sender must wait for DoneEvent.
enum class Stage { kIdle, kPosted, kRunning };

struct BridgeState {
  std::mutex mu;               // guards every field below
  UiWindow* window = nullptr;  // g_pMainDlg
  uint64_t ui_thread = 0;      // g_uiThreadId
  // True only between an AttachUiWindow with a window and the next DetachUiWindow or
  // ShutdownUiBridge. SendUiRequest returns 0 while it is false.
  bool open = false;
  // Starts at 1, so a pending_serial of 0 means no request is pending.
  uint64_t next_serial = 1;
  uint64_t pending_serial = 0;  // the request a sender waits for
  // That request, on the sender's stack; valid while the stage is not
  // kIdle, because its sender waits until then.
  const UiRequest* pending = nullptr;
  Stage stage = Stage::kIdle;
  // Empty until SetUiTraceSink is called; while it is empty, TraceUiRequest writes to stderr.
  UiTraceSink trace_sink;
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
  // Stays set after a shutdown or detach until the next AttachUiWindow resets it, so every later
  // waiter is released at once.
  static kplatform::Event closed(true, false);
  return closed;
}

// The sender gave up (shutdown): true when its request had not started and
// is now withdrawn, false when the window side has it.
bool Withdraw(uint64_t serial) {
  // Fails once OnUiRequest has moved the request to kRunning or finished it, and also when the
  // slot holds another serial.
  BridgeState& s = State();
  std::lock_guard lock(s.mu);
  if (s.pending_serial != serial || s.stage != Stage::kPosted) return false;
  s.stage = Stage::kIdle;
  s.pending_serial = 0;
  s.pending = nullptr;
  return true;
}

struct RequestName {
  UiRequestCode code;
  const char* name;
};
constexpr RequestName kRequestNames[] = {
    {UIREQ_SELECT_VIEW, "UIREQ_SELECT_VIEW"},
    {UIREQ_TRACE_MODE, "UIREQ_TRACE_MODE"},
    {UIREQ_TRACE_CLOSE, "UIREQ_TRACE_CLOSE"},
    {UIREQ_TRACE_REFRESH, "UIREQ_TRACE_REFRESH"},
    {UIREQ_MANUAL_TX_VALUES, "UIREQ_MANUAL_TX_VALUES"},
    {UIREQ_MANUAL_RX_VALUES, "UIREQ_MANUAL_RX_VALUES"},
    {UIREQ_MANUAL_SETTINGS_VALUES, "UIREQ_MANUAL_SETTINGS_VALUES"},
    {UIREQ_MANUAL_GPRS_MODE, "UIREQ_MANUAL_GPRS_MODE"},
    {UIREQ_MANUAL_GPRS_STATE, "UIREQ_MANUAL_GPRS_STATE"},
    {UIREQ_MANUAL_GPRS_CLASS, "UIREQ_MANUAL_GPRS_CLASS"},
    {UIREQ_MANUAL_CODING_SCHEME, "UIREQ_MANUAL_CODING_SCHEME"},
    {UIREQ_MANUAL_STATE_WORD, "UIREQ_MANUAL_STATE_WORD"},
    {UIREQ_STATUS_TEXT, "UIREQ_STATUS_TEXT"},
    {UIREQ_RUN_COUNTS, "UIREQ_RUN_COUNTS"},
    {UIREQ_SET_MOBILE, "UIREQ_SET_MOBILE"},
    {UIREQ_GET_IMEI, "UIREQ_GET_IMEI"},
    {UIREQ_RUNS_INSERTED, "UIREQ_RUNS_INSERTED"},
    {UIREQ_RUN_STARTED, "UIREQ_RUN_STARTED"},
    {UIREQ_RUN_ENDED, "UIREQ_RUN_ENDED"},
    {UIREQ_RESULT_ADDED, "UIREQ_RESULT_ADDED"},
    {UIREQ_SCRIPT_RUNNING, "UIREQ_SCRIPT_RUNNING"},
    {UIREQ_CONTROL_RUNNING, "UIREQ_CONTROL_RUNNING"},
    {UIREQ_MANUAL_RUNNING, "UIREQ_MANUAL_RUNNING"},
    {UIREQ_ENABLE_MANUAL_BUTTON, "UIREQ_ENABLE_MANUAL_BUTTON"},
    {UIREQ_ENABLE_IMEI_BUTTON, "UIREQ_ENABLE_IMEI_BUTTON"},
    {UIREQ_SET_HISTORY_BUSY, "UIREQ_SET_HISTORY_BUSY"},
    {UIREQ_REFRESH_VIEW, "UIREQ_REFRESH_VIEW"},
    {UIREQ_PROTOCOL_STATE, "UIREQ_PROTOCOL_STATE"},
    {UIREQ_MANUAL_PROTOCOL_LAYOUT, "UIREQ_MANUAL_PROTOCOL_LAYOUT"},
    {UIREQ_MANUAL_SYSTEM_TYPE, "UIREQ_MANUAL_SYSTEM_TYPE"},
    {UIREQ_MANUAL_MODULATION, "UIREQ_MANUAL_MODULATION"},
    {UIREQ_MANUAL_ACTION, "UIREQ_MANUAL_ACTION"},
    {UIREQ_MOBILE_INFO, "UIREQ_MOBILE_INFO"},
    {UIREQ_RUN_NOTES_COMMAND, "UIREQ_RUN_NOTES_COMMAND"},
    {UIREQ_SMS_RECEIVED, "UIREQ_SMS_RECEIVED"},
    {UIREQ_USER_ACTION, "UIREQ_USER_ACTION"},
    {UIREQ_MESSAGE_BOX, "UIREQ_MESSAGE_BOX"},
    {UIREQ_EXECUTION_WARNING, "UIREQ_EXECUTION_WARNING"},
    {UIREQ_LINK_STATUS, "UIREQ_LINK_STATUS"},
    {UIREQ_HANDOFF_PROMPT, "UIREQ_HANDOFF_PROMPT"},
    {UIREQ_STABILISE_WAIT, "UIREQ_STABILISE_WAIT"},
    {UIREQ_MANAGER_BACKLOG, "UIREQ_MANAGER_BACKLOG"},
    {UIREQ_MANAGER_LOG_PROMPT, "UIREQ_MANAGER_LOG_PROMPT"},
    {UIREQ_DO_MODAL, "UIREQ_DO_MODAL"},
    {UIREQ_HISTORY_RECEIVED, "UIREQ_HISTORY_RECEIVED"},
    {UIREQ_MANUAL_STORED_LISTS, "UIREQ_MANUAL_STORED_LISTS"},
    {UIREQ_TCH_SETTINGS_DIALOG, "UIREQ_TCH_SETTINGS_DIALOG"},
    {UIREQ_MANUAL_ENABLE_CONTROLS, "UIREQ_MANUAL_ENABLE_CONTROLS"},
    {UIREQ_IMPORT_JOB_DETAILS, "UIREQ_IMPORT_JOB_DETAILS"},
    {UIREQ_SCRIPT_NAME, "UIREQ_SCRIPT_NAME"},
    {UIREQ_RUN_DISCARDED, "UIREQ_RUN_DISCARDED"},
    {UIREQ_IS_GONOGO, "UIREQ_IS_GONOGO"},
    {UIREQ_GONOGO_STATE, "UIREQ_GONOGO_STATE"},
    {UIREQ_DONE, "UIREQ_DONE"},
    {UIREQ_GONOGO_LAST_RUN, "UIREQ_GONOGO_LAST_RUN"},
    {UIREQ_RUN_RENAMED, "UIREQ_RUN_RENAMED"},
    {UIREQ_GONOGO_CABLE_TABLE, "UIREQ_GONOGO_CABLE_TABLE"},
    {UIREQ_HIDE_MANUAL_SETTINGS, "UIREQ_HIDE_MANUAL_SETTINGS"},
    {UIREQ_SHOW_MANUAL_SETTINGS, "UIREQ_SHOW_MANUAL_SETTINGS"},
    {UIREQ_ENABLE_MANUAL_SETTINGS, "UIREQ_ENABLE_MANUAL_SETTINGS"},
};

}  // namespace

// Linear search of kRequestNames; a code missing from the table gives "?".
const char* UiRequestName(UiRequestCode code) {
  for (const RequestName& r : kRequestNames) {
    if (r.code == code) return r.name;
  }
  return "?";
}

// Records the calling thread as the UI thread, so it must be called on the window's own thread.
void AttachUiWindow(UiWindow* window) { AttachUiWindow(window, kplatform::CurrentThreadId()); }

// Clears any leftover request and both events, so a closed or done signal from an earlier window
// cannot release the next sender. open is false when window is null.
void AttachUiWindow(UiWindow* window, uint64_t ui_thread_id) {
  BridgeState& s = State();
  std::lock_guard lock(s.mu);
  s.window = window;
  s.ui_thread = ui_thread_id;
  s.open = window != nullptr;
  s.stage = Stage::kIdle;
  s.pending_serial = 0;
  s.pending = nullptr;
  ClosedEvent().Reset();
  DoneEvent().Reset();
}

// Leaves stage and pending as they are. A running request finishes and signals DoneEvent, and a
// posted one is withdrawn by its woken sender.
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

// From another thread the result is 1 once the window side has finished, and 0 when the bridge is
// closed, the post fails or the request is withdrawn. On the UI thread the result is the handler's
// own.
int SendUiRequest(UiRequestCode code, intptr_t arg, UiWork work) {
  BridgeState& s = State();
  UiWindow* window = nullptr;
  uint64_t ui_thread = 0;
  {
    std::lock_guard lock(s.mu);
    if (!s.open) return 0;
    window = s.window;
    ui_thread = s.ui_thread;
  }
  UiRequest request{code, arg, std::move(work), 0};
  // On the UI thread the handler runs at once, because waiting for DoneEvent would block the only
  // thread that could set it.
  if (kplatform::CurrentThreadId() == ui_thread) return window->HandleUiRequest(request);

  // Only one request slot exists, so senders queue here. Each sender holds the mutex until its
  // request is done or withdrawn.
  std::lock_guard one_at_a_time(RequestMutex());
  {
    std::lock_guard lock(s.mu);
    // Checked again because a shutdown may have come while this sender waited for RequestMutex.
    if (!s.open) return 0;
    request.serial = s.next_serial++;
    s.pending_serial = request.serial;
    s.pending = &request;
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
  // kWaitObject0 means DoneEvent, the first entry of waits, was signalled; any other result means
  // ClosedEvent woke the sender.
  if (kplatform::WaitForMultiple(waits, false, kplatform::kInfinite) == kplatform::kWaitObject0) {
    return 1;
  }
  if (Withdraw(request.serial)) return 0;
  // The window side is carrying it out: the work and what it refers to must
  // stay valid until then.
  kplatform::WaitForSingle(DoneEvent(), kplatform::kInfinite);
  return 1;
}

// Without a window the work runs on the calling thread; otherwise it goes as UIREQ_DO_MODAL with
// argument 0. result stays 0 if the request is not carried out. Capturing by reference is valid
// because SendUiRequest does not return while the work may still run.
int OnWindowThread(UiWork work) {
  if (!UiWindowAttached()) return work();
  int result = 0;
  SendUiRequest(UIREQ_DO_MODAL, 0, [&] {
    result = work();
    return result;
  });
  return result;
}

void OnUiRequest(uint64_t serial) {
  BridgeState& s = State();
  UiWindow* window = nullptr;
  const UiRequest* request = nullptr;
  {
    std::lock_guard lock(s.mu);
    if (s.stage != Stage::kPosted || s.pending_serial != serial) return;  // stale
    s.stage = Stage::kRunning;
    window = s.window;
    request = s.pending;
  }
  // The handler runs outside mu, which is not recursive, so a handler can call IsUiThread or
  // TraceUiRequest. window is null if the window was detached after the post, and the request
  // still completes.
  if (window != nullptr) window->HandleUiRequest(*request);
  {
    std::lock_guard lock(s.mu);
    s.stage = Stage::kIdle;
    s.pending_serial = 0;
    s.pending = nullptr;
  }
  // Set only after the slot is idle again, so a released sender finds it free.
  DoneEvent().Set();
}

// Lets the UI thread carry out a posted request itself. The posted message for that serial arrives
// later, finds the stage idle and is dropped as stale.
bool ServeWaitingUiRequest() {
  if (!IsUiThread()) return false;
  BridgeState& s = State();
  uint64_t serial = 0;
  {
    std::lock_guard lock(s.mu);
    if (s.stage != Stage::kPosted) return false;
    serial = s.pending_serial;
  }
  OnUiRequest(serial);
  return true;
}

// Unlike DetachUiWindow it keeps the window and the UI thread. Every later SendUiRequest returns
// 0, even on the UI thread.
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

void SetUiTraceSink(UiTraceSink sink) {
  BridgeState& s = State();
  std::lock_guard lock(s.mu);
  s.trace_sink = std::move(sink);
}

// Builds "request <number> <name>: <what>" and copies the sink while holding mu.
void TraceUiRequest(UiRequestCode code, const std::string& what) {
  const std::string line = "request " + std::to_string(static_cast<int>(code)) + " " +
                           UiRequestName(code) + ": " + what;
  UiTraceSink sink;
  {
    BridgeState& s = State();
    std::lock_guard lock(s.mu);
    sink = s.trace_sink;
  }
  // Outside the lock: a sink may itself ask the bridge something.
  if (sink) {
    sink(line);
  } else {
    std::fprintf(stderr, "kestrova: %s\n", line.c_str());
  }
}

}  // namespace kestrova
