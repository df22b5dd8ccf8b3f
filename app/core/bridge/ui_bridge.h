// The worker-to-window request bridge. Only the window thread touches
// windows; every other thread asks it to do window work with a request and
// waits until the work is done. A request carries its work as a typed
// callable, which reaches its window through a registered view
// (ui_view_registry.h); its number is the label that says which request it
// is, in trace lines and in the wrappers' names (ui_requests.h). The work
// captures the sender's values and results by reference: they stay valid
// because the sender waits.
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
//    sender gave up at shutdown) does nothing, and its work, which refers to
//    the sender's stack, is never touched.
// 4. Shutdown: new requests are refused (SendUiRequest returns 0 and the
//    sender's values stay as it set them), and a sender whose request has
//    been posted but not yet started gives it up and returns 0. A request
//    already being carried out is waited for. The window must therefore not
//    end from inside a request's handler (UiRequestInProgress()).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kestrova {

// WM_UIREQUEST: the main window's private message.
inline constexpr unsigned kWmUiRequest = 0x801;

// The request numbers.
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

// The work of a request, run on the window thread; its result is what
// SendUiRequest returns there.
using UiWork = std::function<int()>;

// One request: its number, its argument word (the one value or address it
// carries, 0 when it carries several; for trace lines and recorders only,
// nothing reads a value back from it), its work, and the serial number the
// bridge gave it when posting.
struct UiRequest {
  UiRequestCode code = UIREQ_SELECT_VIEW;
  intptr_t arg = 0;
  UiWork work;
  uint64_t serial = 0;

  // Carries the work out: its result, or 1 for a request without work (as
  // a code outside the table did nothing and answered 1).
  int Run() const { return work ? work() : 1; }
};

// The request's name ("UIREQ_STATUS_TEXT"), "?" for a code outside the
// table.
const char* UiRequestName(UiRequestCode code);

// The window side, which the main window provides (and a test window thread
// in tests).
class UiWindow {
 public:
  virtual ~UiWindow() = default;
  // CMainDlg::HandleUiRequest: carries out one request on the window
  // thread. A window may watch the requests go by (a test records them).
  virtual int HandleUiRequest(const UiRequest& request) { return request.Run(); }
  // Posts WM_UIREQUEST to the window's message loop; when the loop serves
  // it, it calls OnUiRequest(request.serial) on the window thread. The
  // posted message must not keep the work: only the serial is used. False
  // when the window can take no more messages.
  virtual bool PostUiRequest(const UiRequest& request) = 0;
};

// Makes `window` (the main window) the target of every request and the
// calling thread the window thread. The bridge opens for requests.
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
// carried out: the work's result on the window thread itself, 1 from any
// other thread. 0 when it was refused (no window, or shut down): the work
// then never runs. A request without work does nothing.
int SendUiRequest(UiRequestCode code, intptr_t arg = 0, UiWork work = nullptr);

// Work that the sender built for the window thread (request 78 carries a
// dialog the sender made): runs `work` there and returns its result, 0 when
// the request was refused at shutdown. Without any window (a tool, a
// headless test) it runs on the calling thread, so a dialog hook is still
// asked.
int OnWindowThread(UiWork work);

// CMainDlg::OnUiRequest, called by the window's loop for a posted request:
// carries it out when it is the one still waiting, then sets the done event.
void OnUiRequest(uint64_t serial);

// For a window thread that must itself wait for something a sender may
// hold (the data-source lock): carries out, on the window thread, the
// request a sender is waiting for, as its posted message would; that
// message then finds it done. False when no request is waiting or this is
// not the window thread.
bool ServeWaitingUiRequest();

// Refuses every further request and releases a sender whose request has not
// started. Idempotent. Call on the window thread before stopping and joining
// the threads that may send.
void ShutdownUiBridge();

// True while the window thread is carrying out a request from another thread.
bool UiRequestInProgress();

// The bridge's trace: a line for each request whose window was absent, so
// that none is dropped unseen. Lines go to stderr until a sink is set;
// nullptr restores stderr.
using UiTraceSink = std::function<void(const std::string& line)>;
void SetUiTraceSink(UiTraceSink sink);
// Writes "request <code> <name>: <what>".
void TraceUiRequest(UiRequestCode code, const std::string& what);

}  // namespace kestrova
