// The request bridge: the sending side, the window side's entry point and
// the trace.
#include "core/bridge/ui_bridge.h"

#include <cstdio>
#include <mutex>
#include <utility>

#include "kplatform/sync.h"
#include "kui/request_bridge.h"

namespace kestrova {
namespace {

// The window and the trace sink; the posting, waiting and shutdown are the
// generic bridge's.
struct BridgeState {
  std::mutex mu;               // guards the fields below
  UiWindow* window = nullptr;  // the main window
  UiTraceSink trace_sink;
};

// Function-local statics, built on first use, so the bridge is ready whatever order static
// initialisers run in.
BridgeState& State() {
  static BridgeState state;
  return state;
}

kui::RequestBridge& Bridge() {
  static kui::RequestBridge bridge;
  return bridge;
}

// Takes the lock only for the read; the pointer may be detached right after, which is why the
// posted work looks the window up again.
UiWindow* Window() {
  BridgeState& s = State();
  std::lock_guard lock(s.mu);
  return s.window;
}

struct RequestName {
  UiRequestCode code;
  const char* name;
};
// Searched linearly by UiRequestName; a code without a row here names itself "?" in trace lines.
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

const char* UiRequestName(UiRequestCode code) {
  for (const RequestName& r : kRequestNames) {
    if (r.code == code) return r.name;
  }
  return "?";
}

void AttachUiWindow(UiWindow* window) { AttachUiWindow(window, kplatform::CurrentThreadId()); }

// The window is stored before the generic bridge is attached, so a sender that passes Open() finds
// it; the bridge also learns whether a window was given at all.
void AttachUiWindow(UiWindow* window, uint64_t ui_thread_id) {
  {
    BridgeState& s = State();
    std::lock_guard lock(s.mu);
    s.window = window;
  }
  Bridge().Attach(ui_thread_id, window != nullptr);
}

// The reverse of attaching: the pointer is cleared first, so a request served during Detach finds
// no window and runs nothing.
void DetachUiWindow() {
  {
    BridgeState& s = State();
    std::lock_guard lock(s.mu);
    s.window = nullptr;
  }
  Bridge().Detach();
}

bool UiBridgeOpen() { return Bridge().Open(); }

// UiBridgeOpen asks the generic bridge, while this only checks the stored pointer, so after
// shutdown it stays true until DetachUiWindow.
bool UiWindowAttached() { return Window() != nullptr; }

bool IsUiThread() { return Bridge().IsUiThread(); }

// A closed bridge or no window refuses with 0 before any request is built. On the window thread
// the request runs directly and its work's result is returned, so a nested request never waits on
// itself.
int SendUiRequest(UiRequestCode code, intptr_t arg, UiWork work) {
  if (!Bridge().Open()) return 0;
  UiWindow* const window = Window();
  if (window == nullptr) return 0;
  UiRequest request{code, arg, std::move(work), 0};
  if (Bridge().IsUiThread()) return window->HandleUiRequest(request);

  // Captures the request by reference, which holds because the sender waits in Send until the
  // request is served or given up.
  const auto carry_out = [&request] {
    // Detached meanwhile: the request is done without a window.
    if (UiWindow* current = Window()) current->HandleUiRequest(request);
  };
  // Stamps the serial the generic bridge chose into the request before posting, so the window's
  // message carries only that number back to OnUiRequest.
  const auto post = [&request, window](uint64_t serial) {
    request.serial = serial;
    return window->PostUiRequest(request);
  };
  // From another thread the answer is only 1 for carried out or 0 for refused or given up; the
  // work's own result is lost here, which is why OnWindowThread keeps it.
  return Bridge().Send(carry_out, post) ? 1 : 0;
}

// With no window attached the work runs on the caller's thread. Otherwise the result is captured
// inside the work: a refused request leaves it at 0, and SendUiRequest's 1 is ignored.
int OnWindowThread(UiWork work) {
  if (!UiWindowAttached()) return work();
  int result = 0;
  SendUiRequest(UIREQ_DO_MODAL, 0, [&] {
    result = work();
    return result;
  });
  return result;
}

// Entry point for the window's loop; the generic bridge decides by serial whether the request is
// still waiting.
void OnUiRequest(uint64_t serial) { Bridge().Serve(serial); }

bool ServeWaitingUiRequest() { return Bridge().ServeWaiting(); }

void ShutdownUiBridge() { Bridge().Shutdown(); }

bool UiRequestInProgress() { return Bridge().InProgress(); }

void SetUiTraceSink(UiTraceSink sink) {
  BridgeState& s = State();
  std::lock_guard lock(s.mu);
  s.trace_sink = std::move(sink);
}

// The line is built before the lock and the sink is copied under it, so a sink replaced meanwhile
// is not called while being set.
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
    // With no sink set, a line reads for example "kestrova: request 41 UIREQ_STATUS_TEXT: ..." on
    // stderr.
    std::fprintf(stderr, "kestrova: %s\n", line.c_str());
  }
}

}  // namespace kestrova
