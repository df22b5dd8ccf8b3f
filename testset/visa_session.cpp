/*
 * Wraps one VISA session: Open loads the library on first use, opens the resource manager and the
 * resource, locks it, sets its time-out and installs the static Completion handler, undoing
 * everything through Close on a failure. Each open session is entered in a process-wide map keyed
 * by its vi number, so Completion, which VISA calls without an object, can find it. ReadByte
 * starts a one-byte asynchronous read under the VISA lock and then waits, without it, on the done
 * and error events Completion sets or on the caller's stop event; RunVisaReader loops over
 * ReadByte.
 */
#include "visa_session.h"

#include <algorithm>
#include <map>

namespace cdlib {
namespace {

constexpr ViUInt32 kLockTimeoutMs = 5000;
constexpr ViAttrState kTimeoutMs = 100;
// The handler's user value; the session is found by its number.
ViAddr const kUserValue = reinterpret_cast<ViAddr>(1);

std::mutex g_sessions_mu;
std::map<ViSession, VisaSession*>& Sessions() {
  static std::map<ViSession, VisaSession*> sessions;
  return sessions;
}

}  // namespace

// Doubles from 10 ms: failures 1 to 6 give 10, 20, 40, 80, 160 and 320 ms, and 7 or more give 500;
// the early return also keeps the shift small.
uint32_t VisaRetryPauseMs(int failures) {
  constexpr uint32_t kFirstMs = 10;
  constexpr uint32_t kLongestMs = 500;
  if (failures <= 0) return 0;
  if (failures > 6) return kLongestMs;
  return std::min(kLongestMs, kFirstMs << (failures - 1));
}

VisaSession::VisaSession()
    : read_done_(kplatform::Event::Create(true, false)),
      read_error_(kplatform::Event::Create(true, false)) {}

// Closing here also removes the session from the map, so Completion cannot reach a destroyed
// object.
VisaSession::~VisaSession() { Close(); }

ViStatus VisaSession::Completion(ViSession vi, ViEventType type, ViEvent event, ViAddr user) {
  (void)type;
  (void)user;
  // The session's status is read without the VISA lock: a close holds that
  // lock while it waits for this handler to return.
  std::lock_guard<std::mutex> hold(g_sessions_mu);
  // A completion for a session already closed and erased is ignored.
  auto it = Sessions().find(vi);
  if (it == Sessions().end()) return VI_SUCCESS;
  VisaSession& s = *it->second;
  ViStatus status = VI_SUCCESS;
  // A status that cannot be read is taken as an I/O error, so the waiter wakes on the error event
  // rather than taking a byte that may not have come.
  if (s.api_.viGetAttribute(event, VI_ATTR_STATUS, &status) < VI_SUCCESS) status = VI_ERROR_IO;
  // Stored before either event is set, so ReadByte sees this read's status once it wakes.
  s.read_status_ = status;
  if (status < VI_SUCCESS) {
    s.read_error_->Set();
  } else {
    s.read_done_->Set();
  }
  return VI_SUCCESS;
}

int VisaSession::Open(const std::string& resource) {
  std::lock_guard<std::recursive_mutex> hold(visa_mu_);
  // A second Open on an open session changes nothing.
  if (IsOpen()) return TS_OK;
  // The library is loaded once per session object; an Open after Close reuses the table.
  if (!api_.module && LoadVisaLibrary(&api_) != TS_OK) return TS_ERR_VISA_SESSION;
  if (api_.viOpenDefaultRM(&rm_) < VI_SUCCESS) {
    // Cleared so Close does not close a resource manager that never opened.
    rm_ = VI_NULL;
    return TS_ERR_VISA_SESSION;
  }
  ViSession vi = VI_NULL;
  if (api_.viOpen(rm_, resource.c_str(), VI_NO_LOCK, 0, &vi) < VI_SUCCESS) {
    // Close here releases the resource manager opened above.
    Close();
    return TS_ERR_SETUP_COMMS;
  }
  vi_ = vi;
  ViUInt16 intf = 0;
  // Serial attributes are later skipped when the interface is TCP/IP; if the type cannot be read,
  // the session counts as serial.
  socket_ = api_.viGetAttribute(vi_, VI_ATTR_INTF_TYPE, &intf) >= VI_SUCCESS &&
            intf == VI_INTF_TCPIP;
  {
    // Registered before the handler goes in, so its first completion already finds the session;
    // Close erases the entry.
    std::lock_guard<std::mutex> sessions(g_sessions_mu);
    Sessions()[vi_] = this;
  }
  if (api_.viLock(vi_, VI_EXCLUSIVE_LOCK, kLockTimeoutMs, nullptr, nullptr) < VI_SUCCESS ||
      api_.viSetAttribute(vi_, VI_ATTR_TMO_VALUE, kTimeoutMs) < VI_SUCCESS) {
    Close();
    return TS_ERR_SETUP_COMMS;
  }
  (void)api_.viSetAttribute(vi_, VI_ATTR_RD_BUF_OPER_MODE, VI_FLUSH_DISABLE);
  (void)api_.viSetAttribute(vi_, VI_ATTR_WR_BUF_OPER_MODE, VI_FLUSH_WHEN_FULL);
  // Stale bytes in either buffer are dropped before the handler is installed.
  Discard();
  if (api_.viInstallHandler(vi_, VI_EVENT_IO_COMPLETION, &VisaSession::Completion, kUserValue) <
      VI_SUCCESS) {
    Close();
    return TS_ERR_SETUP_COMMS;
  }
  // Close uninstalls the handler only when this is set.
  handler_installed_ = true;
  return TS_OK;
}

int VisaSession::EnableCompletion() {
  std::lock_guard<std::recursive_mutex> hold(visa_mu_);
  if (!IsOpen()) return TS_ERR_SETUP_COMMS;
  return api_.viEnableEvent(vi_, VI_EVENT_IO_COMPLETION, VI_HNDLR, VI_NULL) < VI_SUCCESS
             ? TS_ERR_SETUP_COMMS
             : TS_OK;
}

// Baud is set on every call, the other attributes only when `first` is true; over TCP nothing is
// set.
int VisaSession::SetLine(const VisaLine& line, bool first) {
  std::lock_guard<std::recursive_mutex> hold(visa_mu_);
  if (!IsOpen()) return TS_ERR_COMMS_SETUP;
  if (socket_) return TS_OK;
  if (api_.viSetAttribute(vi_, VI_ATTR_ASRL_BAUD, line.baud) < VI_SUCCESS) return TS_ERR_COMMS_SETUP;
  if (!first) return TS_OK;
  const std::pair<ViAttr, ViAttrState> attrs[] = {
      {VI_ATTR_ASRL_DATA_BITS, static_cast<ViAttrState>(line.data_bits)},
      {VI_ATTR_ASRL_PARITY, static_cast<ViAttrState>(line.parity)},
      {VI_ATTR_ASRL_STOP_BITS, static_cast<ViAttrState>(line.stop_bits)},
      {VI_ATTR_ASRL_FLOW_CNTRL, static_cast<ViAttrState>(line.flow)},
      {VI_ATTR_ASRL_END_IN, VI_ASRL_END_NONE},
      {VI_ATTR_ASRL_END_OUT, VI_ASRL_END_NONE},
  };
  for (const auto& [attr, value] : attrs) {
    if (api_.viSetAttribute(vi_, attr, value) < VI_SUCCESS) return TS_ERR_COMMS_SETUP;
  }
  return TS_OK;
}

void VisaSession::Discard() {
  std::lock_guard<std::recursive_mutex> hold(visa_mu_);
  if (!IsOpen()) return;
  (void)api_.viFlush(vi_, VI_IO_IN_BUF_DISCARD);
  (void)api_.viFlush(vi_, VI_IO_OUT_BUF_DISCARD);
}

// The count written is not checked; only the status decides the result.
int VisaSession::Write(std::string_view bytes) {
  std::lock_guard<std::recursive_mutex> hold(visa_mu_);
  if (!IsOpen()) return TS_ERR_TRANSMISSION;
  ViUInt32 written = 0;
  const ViStatus status = api_.viWrite(vi_, reinterpret_cast<ViConstBuf>(bytes.data()),
                                       static_cast<ViUInt32>(bytes.size()), &written);
  return status < VI_SUCCESS ? TS_ERR_TRANSMISSION : TS_OK;
}

VisaSession::ReadResult VisaSession::ReadByte(uint8_t* byte, kplatform::Event& stop) {
  // Reset before the read starts, so a completion left from an earlier read cannot end this wait.
  read_done_->Reset();
  read_error_->Reset();
  {
    std::lock_guard<std::recursive_mutex> hold(visa_mu_);
    if (!IsOpen()) return ReadResult::kStopped;
    // Counted even when the read then fails to start.
    ++reads_started_;
    // The read fills byte_, which lives as long as the session, not the caller's pointer.
    if (api_.viReadAsync(vi_, &byte_, 1, nullptr) < VI_SUCCESS) return ReadResult::kError;
  }
  // The VISA lock is already released, so Write and Close can run while a read is pending; index 0
  // means a byte, index 1 a stop.
  kplatform::Waitable* const waits[] = {read_done_.get(), &stop, read_error_.get()};
  switch (kplatform::WaitForMultiple(waits, false, kplatform::kInfinite)) {
    case kplatform::kWaitObject0:
      *byte = byte_;
      return ReadResult::kByte;
    case kplatform::kWaitObject0 + 1:
      return ReadResult::kStopped;
    default:
      // The error event and any other wait result land here; a read ended by VI_ERROR_TMO counts
      // only as a time-out.
      return read_status_ == VI_ERROR_TMO ? ReadResult::kTimeout : ReadResult::kError;
  }
}

void VisaSession::Close() {
  std::lock_guard<std::recursive_mutex> hold(visa_mu_);
  // Steps run in reverse of Open, and the map entry is erased only after viClose.
  if (vi_ != VI_NULL) {
    (void)api_.viDisableEvent(vi_, VI_EVENT_IO_COMPLETION, VI_HNDLR);
    if (handler_installed_) {
      (void)api_.viUninstallHandler(vi_, VI_EVENT_IO_COMPLETION, &VisaSession::Completion,
                                    kUserValue);
    }
    (void)api_.viUnlock(vi_);
    (void)api_.viClose(vi_);
    std::lock_guard<std::mutex> sessions(g_sessions_mu);
    Sessions().erase(vi_);
  }
  // The resource manager is closed even when the resource never opened, as on Open's viOpen
  // failure path.
  if (rm_ != VI_NULL) (void)api_.viClose(rm_);
  // Every field returns to its start value so Open can run again.
  vi_ = VI_NULL;
  rm_ = VI_NULL;
  handler_installed_ = false;
  socket_ = false;
}

void RunVisaReader(VisaSession& session, kplatform::Event& stop,
                   const std::function<void(uint8_t)>& on_byte) {
  // Failed reads in a row; a byte or a time-out resets the count.
  int failures = 0;
  for (;;) {
    uint8_t byte = 0;
    switch (session.ReadByte(&byte, stop)) {
      case VisaSession::ReadResult::kByte:
        failures = 0;
        on_byte(byte);
        break;
      case VisaSession::ReadResult::kTimeout:
        failures = 0;
        break;
      case VisaSession::ReadResult::kError:
        // The pause waits on `stop`, so setting it ends the pause at once; e.g. the third failure
        // in a row waits 40 ms.
        if (kplatform::WaitForSingle(stop, VisaRetryPauseMs(++failures)) == kplatform::kWaitObject0) {
          return;
        }
        break;
      case VisaSession::ReadResult::kStopped:
        return;
    }
  }
}

}  // namespace cdlib
