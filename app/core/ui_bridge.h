// The worker-to-window request bridge. Only the window thread touches
// windows; every other thread asks it to do window work with a numbered
// request and one argument word, and waits until the work is done. Results
// come back only by being written into the argument block, which lives on
// the sender's stack and stays valid because the sender waits.
//
// NOTES ON THE DESIGN
//
// 1. On the window thread a request runs at once, without the lock, so a
//    handler that itself shows a box simply nests and the window thread can
//    never block itself.
// 2. Other threads send one at a time (the request mutex): reset the done
//    event, post the request to the window's message loop (whatever loop it
//    runs, modal ones included), wait on the auto-reset done event.
// 3. Each posted request carries a serial number. The window side carries
//    out only the request that is still waiting; a stale message (one whose
//    sender gave up at shutdown) does nothing.
// 4. Shutdown: new requests are refused (SendUiRequest returns 0 and the
//    block stays as the sender filled it), and a sender whose request has
//    been posted but not yet started gives it up and returns 0. A request
//    already being carried out is waited for. The window must therefore not
//    end from inside a request's handler (UiRequestInProgress()).
//
// The argument word was 32 bits and often held an address; it is an
// intptr_t here, so a block address fits on a 64-bit build.
#pragma once

#include <cstdint>

namespace kestrova {

// WM_UIREQUEST: the main window's private message.
inline constexpr unsigned kWmUiRequest = 0x801;

// The request codes. Codes not listed do nothing.
enum UiRequestCode : int {
  UIREQ_SELECT_VIEW = 0,
  UIREQ_TRACE_MODE = 10,
  UIREQ_TRACE_CLOSE = 11,
  UIREQ_TRACE_REFRESH = 12,
  UIREQ_MANUAL_TX_VALUES = 20,
  UIREQ_MANUAL_RX_VALUES = 21,
  UIREQ_MANUAL_SETTINGS_VALUES = 22,
  UIREQ_MANUAL_GPRS_MODE = 23,
  UIREQ_MANUAL_GPRS_STATE = 24,
  UIREQ_MANUAL_GPRS_CLASS = 25,
  UIREQ_MANUAL_CODING_SCHEME = 26,
  UIREQ_MANUAL_STATE_WORD = 27,
  UIREQ_STATUS_TEXT = 41,
  UIREQ_RUN_COUNTS = 42,
  UIREQ_SET_MOBILE = 43,
  UIREQ_GET_IMEI = 44,
  UIREQ_RUNS_INSERTED = 48,
  UIREQ_RUN_STARTED = 49,
  UIREQ_RUN_ENDED = 50,
  UIREQ_RESULT_ADDED = 51,
  UIREQ_SCRIPT_RUNNING = 52,
  UIREQ_CONTROL_RUNNING = 53,
  UIREQ_MANUAL_RUNNING = 54,
  UIREQ_ENABLE_MANUAL_BUTTON = 55,
  UIREQ_ENABLE_IMEI_BUTTON = 56,
  UIREQ_SET_HISTORY_BUSY = 57,
  UIREQ_REFRESH_VIEW = 58,
  UIREQ_PROTOCOL_STATE = 60,
  UIREQ_MANUAL_PROTOCOL_LAYOUT = 61,
  UIREQ_MANUAL_SYSTEM_TYPE = 62,
  UIREQ_MANUAL_MODULATION = 63,
  UIREQ_MANUAL_ACTION = 64,
  UIREQ_MOBILE_INFO = 65,
  UIREQ_RUN_NOTES_COMMAND = 66,
  UIREQ_SMS_RECEIVED = 67,
  UIREQ_USER_ACTION = 70,
  UIREQ_MESSAGE_BOX = 71,
  UIREQ_EXECUTION_WARNING = 72,
  UIREQ_LINK_STATUS = 73,
  UIREQ_HANDOFF_PROMPT = 74,
  UIREQ_STABILISE_WAIT = 75,
  UIREQ_MANAGER_BACKLOG = 76,
  UIREQ_MANAGER_LOG_PROMPT = 77,
  UIREQ_DO_MODAL = 78,
  UIREQ_HISTORY_RECEIVED = 80,
  UIREQ_MANUAL_STORED_LISTS = 90,
  UIREQ_TCH_SETTINGS_DIALOG = 91,
  UIREQ_MANUAL_ENABLE_CONTROLS = 92,
  UIREQ_IMPORT_JOB_DETAILS = 93,
  UIREQ_SCRIPT_NAME = 100,
  UIREQ_RUN_DISCARDED = 101,
  UIREQ_IS_GONOGO = 102,
  UIREQ_GONOGO_STATE = 103,
  UIREQ_DONE = 104,
  UIREQ_GONOGO_LAST_RUN = 105,
  UIREQ_RUN_RENAMED = 106,
  UIREQ_GONOGO_CABLE_TABLE = 107,
  UIREQ_HIDE_MANUAL_SETTINGS = 120,
  UIREQ_SHOW_MANUAL_SETTINGS = 121,
  UIREQ_ENABLE_MANUAL_SETTINGS = 122,
};

// One request: the code, the argument word (a value, or the address of an
// argument block), and the serial number the bridge gave it when posting.
struct UiRequest {
  UiRequestCode code = UIREQ_SELECT_VIEW;
  intptr_t arg = 0;
  uint64_t serial = 0;

  // The argument block the word points to.
  template <class Block>
  Block* block() const {
    return reinterpret_cast<Block*>(arg);
  }
};

// The argument word of a block on the sender's stack.
template <class Block>
intptr_t UiArg(Block* block) {
  return reinterpret_cast<intptr_t>(block);
}

// The window side, which the main window implements (and a test window
// thread in tests).
class UiWindow {
 public:
  virtual ~UiWindow() = default;
  // CMainDlg::HandleUiRequest: carries out one request on the window thread.
  virtual int HandleUiRequest(const UiRequest& request) = 0;
  // Posts WM_UIREQUEST to the window's message loop; when the loop serves
  // it, the window calls OnUiRequest with the same request. False when the
  // window can take no more messages.
  virtual bool PostUiRequest(const UiRequest& request) = 0;
};

// Makes `window` the target of every request (g_pMainDlg) and the calling
// thread the window thread (g_uiThreadId). The bridge opens for requests.
void AttachUiWindow(UiWindow* window);
// Same, naming the window thread by its kplatform thread id.
void AttachUiWindow(UiWindow* window, uint64_t ui_thread_id);
// Forgets the window once it is shut down and no thread can send any more.
void DetachUiWindow();
// True while a window is attached and the bridge has not been shut down.
bool UiBridgeOpen();
// True from AttachUiWindow to DetachUiWindow, shut down or not: work for
// the window must then go through the bridge (or be given up).
bool UiWindowAttached();
// True on the window thread.
bool IsUiThread();

// Runs the request on the window thread and returns when it has been
// carried out: the handler's result on the window thread itself, 1 from
// any other thread. 0 when it was refused (no window, or shut down).
int SendUiRequest(UiRequestCode code, intptr_t arg = 0);

// CMainDlg::OnUiRequest, called by the window's loop for a posted request:
// carries it out when it is the one still waiting, then sets the done event.
void OnUiRequest(const UiRequest& request);

// Refuses every further request and releases a sender whose request has not
// started. Idempotent. Call on the window thread before stopping and joining
// the threads that may send.
void ShutdownUiBridge();

// True while the window thread is carrying out a request from another thread.
bool UiRequestInProgress();

}  // namespace kestrova
