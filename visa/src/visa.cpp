// The vi* operations over a table of live objects (resource managers,
// sessions, event contexts), each named by a number that is never reused
// while the library is loaded.
#include <strings.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "channel.h"
#include "kplatform/clock.h"
#include "kvisa/visa.h"
#include "resource_name.h"

// Gives each vi* definition C linkage and default symbol visibility, so it is exported under its
// plain name.
#define KVISA_API extern "C" __attribute__((visibility("default")))

namespace kvisa {
namespace {

// Bound on each address's connect attempt in viOpen; viOpen's own timeout argument is not used for
// it.
constexpr uint32_t kConnectMs = 5000;
constexpr ViUInt32 kImplVersion = 0x00010000;
constexpr const char* kManufacturer = "Kestrova";

// Holds only its number; sessions point back at it through Session::rm, which is how viClose finds
// them.
struct ResourceManager {
  ViSession id = 0;
};

// A snapshot of one completed asynchronous read. It sits in g_events only while the handler for it
// runs.
struct EventContext {
  ViEventType type = VI_EVENT_IO_COMPLETION;
  ViStatus status = VI_SUCCESS;
  ViUInt64 ret_count = 0;
  ViJobId job_id = 0;
  ViPBuf buffer = nullptr;
};

// Held by shared_ptr in g_sessions, in each API call in flight and in the job thread, so it stays
// alive after viClose removes it from the table until those finish.
struct Session {
  ViSession id = 0;
  ViSession rm = 0;
  ResourceName name;
  std::unique_ptr<Channel> channel;

  // Attributes, the lock count and the event set-up.
  std::mutex mu;
  // Defaults until viSetAttribute changes them; they are guarded by mu, and readers copy them out
  // before blocking.
  uint32_t timeout_ms = 2000;
  ViUInt8 termchar = '\n';
  bool termchar_en = false;
  // The serial settings last applied; viOpen seeds them from the port, and SetLine replaces them
  // only after the port accepted new ones.
  kplatform::SerialSettings line;
  // viOpen resets this to VI_ASRL_END_NONE for sockets, so only serial reads stop at the
  // termination character through END_IN.
  ViUInt16 end_in = VI_ASRL_END_TERMCHAR;
  ViUInt16 end_out = VI_ASRL_END_NONE;
  ViUInt16 rd_mode = VI_FLUSH_DISABLE;
  ViUInt16 wr_mode = VI_FLUSH_WHEN_FULL;

  ViHndlr handler = nullptr;
  ViAddr user_handle = nullptr;
  bool handler_enabled = false;
  // Handler calls in progress; WaitForHandlers waits for it to reach zero.
  int handlers_running = 0;
  std::condition_variable handler_done;

  // The one asynchronous job and its thread.
  bool job_pending = false;
  // Set once by CloseSession; the job thread exits on seeing it, and viReadAsync refuses new jobs.
  bool closing = false;
  ViJobId job_id = 0;
  ViPBuf job_buffer = nullptr;
  ViUInt32 job_count = 0;
  // Signalled when a job is posted, when one finishes and when closing is set.
  std::condition_variable job_changed;
  // Started by the first viReadAsync and joined or detached by CloseSession.
  std::thread worker;

  // Bytes received beyond the end of the last read.
  std::mutex read_mu;
  // Bytes received from the channel but not yet given to a caller, guarded by read_mu. A read that
  // stops at a termination character leaves the rest here for the next read.
  std::string pending;
  // Serialises writes so two threads calling viWrite do not interleave their bytes.
  std::mutex write_mu;
};

// Kept per canonical resource name, so sessions on the same resource share one lock; depth counts
// nested viLock calls by the owner.
struct ResourceLock {
  ViSession owner = 0;
  int depth = 0;
};

// Guards every g_ table and counter. Where both are held, a session's mu is taken before g_mu,
// never the other way.
std::mutex g_mu;
// Notified when a lock's last level is released, waking viLock calls that wait for it.
std::condition_variable g_lock_changed;
ViObject g_next_id = 1;
// Job ids come from their own counter, so they do not use up object numbers.
ViJobId g_next_job = 1;
std::map<ViObject, std::shared_ptr<ResourceManager>> g_managers;
std::map<ViObject, std::shared_ptr<Session>> g_sessions;
std::map<ViObject, EventContext> g_events;
std::map<std::string, ResourceLock> g_locks;

// The caller must hold g_mu.
ViObject NextId() { return g_next_id++; }

// Returns a copy of the shared_ptr, so the session stays usable after g_mu is released even if
// viClose removes it meanwhile.
std::shared_ptr<Session> FindSession(ViObject vi) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto it = g_sessions.find(vi);
  return it == g_sessions.end() ? nullptr : it->second;
}

// VI_ERROR_RSRC_LOCKED when another session holds the resource's lock.
ViStatus CheckAccess(const Session& s) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto it = g_locks.find(s.name.canonical);
  // Passes when no entry exists, when its depth is zero, or when this session owns it.
  if (it != g_locks.end() && it->second.depth > 0 && it->second.owner != s.id) {
    return VI_ERROR_RSRC_LOCKED;
  }
  return VI_SUCCESS;
}

bool IsAsrl(const Session& s) { return s.name.intf_type == VI_INTF_ASRL; }

// The whole read: ends at the count, at the termination character when it
// ends reads, at the end of what a socket delivered when no character does,
// or at the time-out.
ViStatus DoRead(Session& s, ViPBuf buffer, ViUInt32 count, ViUInt32* got) {
  *got = 0;
  // Attributes are copied under mu and mu is released, so a long read does not block attribute
  // calls.
  uint32_t timeout_ms;
  // -1 means no stop character. Only an enabled VI_ATTR_TERMCHAR_EN reports VI_SUCCESS_TERM_CHAR;
  // a serial END_IN stop ends with plain VI_SUCCESS.
  int stop_char = -1;
  bool stop_is_termchar = false;
  {
    std::lock_guard<std::mutex> lock(s.mu);
    timeout_ms = s.timeout_ms;
    if (s.termchar_en) {
      stop_char = s.termchar;
      stop_is_termchar = true;
    } else if (IsAsrl(s) && s.end_in == VI_ASRL_END_TERMCHAR) {
      stop_char = s.termchar;
    }
  }
  // A zero count returns at once without touching the channel.
  if (count == 0) return VI_SUCCESS_MAX_CNT;
  // read_mu is held for the whole read, so two reads cannot split pending between them and viFlush
  // waits for a read to end.
  std::lock_guard<std::mutex> read_lock(s.read_mu);
  const kplatform::TimePoint deadline = kplatform::DeadlineAfter(timeout_ms);
  for (;;) {
    // Bytes are taken one at a time so a stop character ends the read exactly: with pending
    // "ab\ncd", '\n' enabled and count 10, the caller gets "ab\n" and "cd" stays.
    while (!s.pending.empty() && *got < count) {
      const uint8_t byte = static_cast<uint8_t>(s.pending.front());
      s.pending.erase(0, 1);
      buffer[(*got)++] = byte;
      if (stop_char >= 0 && byte == stop_char) {
        return stop_is_termchar ? VI_SUCCESS_TERM_CHAR : VI_SUCCESS;
      }
    }
    if (*got == count) return VI_SUCCESS_MAX_CNT;
    // A socket with no stop character returns as soon as anything has arrived; a serial read goes
    // on until the count, a stop character or the deadline.
    if (*got > 0 && stop_char < 0 && !IsAsrl(s)) return VI_SUCCESS;
    uint8_t chunk[512];
    size_t n = 0;
    // Each wait gets only the time left before the one deadline set above, so repeated chunks
    // cannot stretch the read.
    const ViStatus status =
        s.channel->ReadSome(chunk, sizeof chunk, &n, kplatform::MillisLeft(deadline));
    // On a time-out or error the bytes already copied stay in the buffer and *got counts them.
    if (status != VI_SUCCESS) return status;
    s.pending.append(reinterpret_cast<const char*>(chunk), n);
  }
}

// The session's job thread: runs one asynchronous read at a time and hands
// its completion to the installed handler.
void RunJobs(std::shared_ptr<Session> session) {
  // The thread holds its own shared_ptr, so the Session outlives removal from g_sessions until the
  // thread returns.
  Session& s = *session;
  for (;;) {
    ViPBuf buffer;
    ViUInt32 count;
    ViJobId job;
    {
      std::unique_lock<std::mutex> lock(s.mu);
      s.job_changed.wait(lock, [&] { return s.job_pending || s.closing; });
      // closing is checked before taking a job, so a job still queued at close is dropped.
      if (s.closing) return;
      buffer = s.job_buffer;
      count = s.job_count;
      job = s.job_id;
    }
    ViUInt32 got = 0;
    // Runs with no lock held; CloseSession's Interrupt ends a read blocked here.
    const ViStatus status = DoRead(s, buffer, count, &got);
    std::unique_lock<std::mutex> lock(s.mu);
    s.job_pending = false;
    // With no handler enabled the result is dropped; only job_pending is cleared so the next
    // viReadAsync can start.
    if (s.closing || !s.handler_enabled || s.handler == nullptr) {
      s.job_changed.notify_all();
      if (s.closing) return;
      continue;
    }
    const ViHndlr handler = s.handler;
    const ViAddr user = s.user_handle;
    // Counted before mu is released, so a concurrent WaitForHandlers sees this call.
    ++s.handlers_running;
    // The handler runs without mu so it can call vi* operations on this session, such as
    // viReadAsync for the next job.
    lock.unlock();
    ViEvent event;
    {
      std::lock_guard<std::mutex> global(g_mu);
      event = NextId();
      // The event is registered before the call, so viGetAttribute on it works inside the handler.
      g_events[event] = EventContext{VI_EVENT_IO_COMPLETION, status, got, job, buffer};
    }
    handler(s.id, VI_EVENT_IO_COMPLETION, event, user);
    {
      std::lock_guard<std::mutex> global(g_mu);
      // Removed after the handler returns; the handler's return value is ignored.
      g_events.erase(event);
    }
    lock.lock();
    --s.handlers_running;
    s.handler_done.notify_all();
    s.job_changed.notify_all();
  }
}

// Waits until no handler of `s` runs, unless the caller is that handler.
void WaitForHandlers(Session& s, std::unique_lock<std::mutex>& lock) {
  // When the handler itself calls viUninstallHandler or viDisableEvent, it counts in
  // handlers_running, so waiting would never end.
  if (s.worker.joinable() && s.worker.get_id() == std::this_thread::get_id()) return;
  s.handler_done.wait(lock, [&] { return s.handlers_running == 0; });
}

// Drops the whole lock entry, however deep, when this session owns it.
void ReleaseLocksOf(const Session& s) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto it = g_locks.find(s.name.canonical);
  if (it != g_locks.end() && it->second.owner == s.id) {
    g_locks.erase(it);
    g_lock_changed.notify_all();
  }
}

// Order matters. Clearing the handler under mu stops new handler calls, Interrupt ends a read
// blocked in the job thread so the join can finish, and the lock is released last. viClose calls
// this after releasing g_mu, because RunJobs and ReleaseLocksOf take g_mu.
void CloseSession(const std::shared_ptr<Session>& session) {
  Session& s = *session;
  {
    std::unique_lock<std::mutex> lock(s.mu);
    s.closing = true;
    s.handler_enabled = false;
    s.handler = nullptr;
    s.job_changed.notify_all();
  }
  s.channel->Interrupt();
  if (s.worker.joinable()) {
    if (s.worker.get_id() == std::this_thread::get_id()) {
      // Joining its own thread would throw, so the thread is detached and exits after the handler
      // returns, since closing is set.
      s.worker.detach();  // closed from its own handler; the thread ends after it
    } else {
      s.worker.join();
    }
  }
  ReleaseLocksOf(s);
}

// port() is non-null here because only ASRL sessions reach SetSerialAttribute. The port is
// configured first, so s.line always matches what the port accepted.
ViStatus SetLine(Session& s, const kplatform::SerialSettings& line) {
  if (s.channel->port()->Configure(line) != kplatform::SerialError::kOk) {
    return VI_ERROR_NSUP_ATTR_STATE;
  }
  s.line = line;
  return VI_SUCCESS;
}

ViStatus SetSerialAttribute(Session& s, ViAttr attr, ViAttrState value) {
  // Edits a copy, so a refused value leaves s.line unchanged.
  kplatform::SerialSettings line = s.line;
  switch (attr) {
    case VI_ATTR_ASRL_BAUD:
      if (value == 0 || value > 0xFFFFFFFFu) return VI_ERROR_NSUP_ATTR_STATE;
      line.baud = static_cast<uint32_t>(value);
      return SetLine(s, line);
    case VI_ATTR_ASRL_DATA_BITS:
      if (value < 5 || value > 8) return VI_ERROR_NSUP_ATTR_STATE;
      line.data_bits = static_cast<int>(value);
      return SetLine(s, line);
    case VI_ATTR_ASRL_PARITY: {
      // Indexed by the VI_ASRL_PAR_* value, which runs 0 to 4 in this order.
      static constexpr kplatform::Parity kParity[] = {
          kplatform::Parity::kNone, kplatform::Parity::kOdd, kplatform::Parity::kEven,
          kplatform::Parity::kMark, kplatform::Parity::kSpace};
      if (value > VI_ASRL_PAR_SPACE) return VI_ERROR_NSUP_ATTR_STATE;
      line.parity = kParity[value];
      return SetLine(s, line);
    }
    case VI_ATTR_ASRL_STOP_BITS:
      if (value == VI_ASRL_STOP_ONE) {
        line.stop_bits = kplatform::StopBits::kOne;
      } else if (value == VI_ASRL_STOP_ONE5) {
        line.stop_bits = kplatform::StopBits::kOnePointFive;
      } else if (value == VI_ASRL_STOP_TWO) {
        line.stop_bits = kplatform::StopBits::kTwo;
      } else {
        return VI_ERROR_NSUP_ATTR_STATE;
      }
      return SetLine(s, line);
    case VI_ATTR_ASRL_FLOW_CNTRL:
      // XON/XOFF and RTS/CTS may be combined; DTR/DSR has no termios form.
      if ((value & ~static_cast<ViAttrState>(VI_ASRL_FLOW_XON_XOFF | VI_ASRL_FLOW_RTS_CTS)) != 0) {
        return VI_ERROR_NSUP_ATTR_STATE;
      }
      line.xon_xoff = (value & VI_ASRL_FLOW_XON_XOFF) != 0;
      line.rts_cts = (value & VI_ASRL_FLOW_RTS_CTS) != 0;
      return SetLine(s, line);
    // The END modes are only stored; the port itself is not reconfigured.
    case VI_ATTR_ASRL_END_IN:
    case VI_ATTR_ASRL_END_OUT:
      // END by the last (ninth) bit needs a line of its own; not offered.
      if (value != VI_ASRL_END_NONE && value != VI_ASRL_END_TERMCHAR) {
        return VI_ERROR_NSUP_ATTR_STATE;
      }
      (attr == VI_ATTR_ASRL_END_IN ? s.end_in : s.end_out) = static_cast<ViUInt16>(value);
      return VI_SUCCESS;
    default:
      return VI_ERROR_NSUP_ATTR;
  }
}

// Must list the same attributes SetSerialAttribute and GetSerialAttribute handle;
// GetSerialAttribute's default branch relies on END_OUT being the only one left.
bool IsSerialAttribute(ViAttr attr) {
  switch (attr) {
    case VI_ATTR_ASRL_BAUD:
    case VI_ATTR_ASRL_DATA_BITS:
    case VI_ATTR_ASRL_PARITY:
    case VI_ATTR_ASRL_STOP_BITS:
    case VI_ATTR_ASRL_FLOW_CNTRL:
    case VI_ATTR_ASRL_END_IN:
    case VI_ATTR_ASRL_END_OUT:
      return true;
    default:
      return false;
  }
}

// Holds mu throughout, including the port configuration for serial attributes.
ViStatus SetSessionAttribute(Session& s, ViAttr attr, ViAttrState value) {
  std::lock_guard<std::mutex> lock(s.mu);
  if (IsSerialAttribute(attr)) {
    if (!IsAsrl(s)) return VI_ERROR_NSUP_ATTR;
    return SetSerialAttribute(s, attr, value);
  }
  switch (attr) {
    case VI_ATTR_TMO_VALUE:
      // Values at or above VI_TMO_INFINITE, including those beyond 32 bits, mean no limit, so the
      // cast only ever sees values below that.
      s.timeout_ms = value >= VI_TMO_INFINITE ? kplatform::kInfinite : static_cast<uint32_t>(value);
      return VI_SUCCESS;
    case VI_ATTR_TERMCHAR:
      if (value > 0xFF) return VI_ERROR_NSUP_ATTR_STATE;
      s.termchar = static_cast<ViUInt8>(value);
      return VI_SUCCESS;
    case VI_ATTR_TERMCHAR_EN:
      // Only VI_FALSE or VI_TRUE.
      if (value > 1) return VI_ERROR_NSUP_ATTR_STATE;
      s.termchar_en = value == VI_TRUE;
      return VI_SUCCESS;
    case VI_ATTR_RD_BUF_OPER_MODE:
      if (value != VI_FLUSH_ON_ACCESS && value != VI_FLUSH_DISABLE) return VI_ERROR_NSUP_ATTR_STATE;
      s.rd_mode = static_cast<ViUInt16>(value);
      return VI_SUCCESS;
    case VI_ATTR_WR_BUF_OPER_MODE:
      if (value != VI_FLUSH_ON_ACCESS && value != VI_FLUSH_WHEN_FULL) {
        return VI_ERROR_NSUP_ATTR_STATE;
      }
      s.wr_mode = static_cast<ViUInt16>(value);
      return VI_SUCCESS;
    // Read-only attributes answer VI_ERROR_ATTR_READONLY instead of VI_ERROR_NSUP_ATTR.
    case VI_ATTR_RSRC_CLASS:
    case VI_ATTR_RSRC_NAME:
    case VI_ATTR_RSRC_IMPL_VERSION:
    case VI_ATTR_RSRC_LOCK_STATE:
    case VI_ATTR_RSRC_SPEC_VERSION:
    case VI_ATTR_RSRC_MANF_NAME:
    case VI_ATTR_INTF_TYPE:
    case VI_ATTR_INTF_NUM:
      return VI_ERROR_ATTR_READONLY;
    default:
      return VI_ERROR_NSUP_ATTR;
  }
}

// Writes exactly sizeof(T) bytes through memcpy, so the caller's storage must have the attribute's
// type but need not be aligned for it.
template <typename T>
ViStatus Put(void* out, T value) {
  std::memcpy(out, &value, sizeof value);
  return VI_SUCCESS;
}

// Copies at most VI_FIND_BUFLEN - 1 characters and always ends with a zero byte, so the
// destination must hold VI_FIND_BUFLEN bytes.
ViStatus PutText(void* out, const std::string& text) {
  const size_t n = std::min(text.size(), size_t{VI_FIND_BUFLEN - 1});
  std::memcpy(out, text.data(), n);
  static_cast<char*>(out)[n] = '\0';
  return VI_SUCCESS;
}

ViStatus GetSerialAttribute(const Session& s, ViAttr attr, void* out) {
  switch (attr) {
    case VI_ATTR_ASRL_BAUD:
      return Put<ViUInt32>(out, s.line.baud);
    case VI_ATTR_ASRL_DATA_BITS:
      return Put<ViUInt16>(out, static_cast<ViUInt16>(s.line.data_bits));
    case VI_ATTR_ASRL_PARITY:
      return Put<ViUInt16>(out, static_cast<ViUInt16>(s.line.parity));
    case VI_ATTR_ASRL_STOP_BITS:
      // Maps the stored stop bits back to 10, 15 or 20.
      return Put<ViUInt16>(out, s.line.stop_bits == kplatform::StopBits::kOne   ? VI_ASRL_STOP_ONE
                                : s.line.stop_bits == kplatform::StopBits::kTwo ? VI_ASRL_STOP_TWO
                                                                                 : VI_ASRL_STOP_ONE5);
    case VI_ATTR_ASRL_FLOW_CNTRL:
      return Put<ViUInt16>(out, static_cast<ViUInt16>((s.line.xon_xoff ? VI_ASRL_FLOW_XON_XOFF : 0) |
                                                      (s.line.rts_cts ? VI_ASRL_FLOW_RTS_CTS : 0)));
    case VI_ATTR_ASRL_END_IN:
      return Put<ViUInt16>(out, s.end_in);
    // Only VI_ATTR_ASRL_END_OUT reaches this branch, given IsSerialAttribute's list.
    default:
      return Put<ViUInt16>(out, s.end_out);
  }
}

ViStatus GetSessionAttribute(Session& s, ViAttr attr, void* out) {
  std::lock_guard<std::mutex> lock(s.mu);
  if (IsSerialAttribute(attr)) {
    if (!IsAsrl(s)) return VI_ERROR_NSUP_ATTR;
    return GetSerialAttribute(s, attr, out);
  }
  switch (attr) {
    case VI_ATTR_TMO_VALUE:
      return Put<ViUInt32>(out, s.timeout_ms);
    case VI_ATTR_TERMCHAR:
      return Put<ViUInt8>(out, s.termchar);
    case VI_ATTR_TERMCHAR_EN:
      return Put<ViBoolean>(out, s.termchar_en ? VI_TRUE : VI_FALSE);
    case VI_ATTR_RD_BUF_OPER_MODE:
      return Put<ViUInt16>(out, s.rd_mode);
    case VI_ATTR_WR_BUF_OPER_MODE:
      return Put<ViUInt16>(out, s.wr_mode);
    case VI_ATTR_RSRC_CLASS:
      return PutText(out, s.name.resource_class);
    case VI_ATTR_RSRC_NAME:
      return PutText(out, s.name.canonical);
    case VI_ATTR_RSRC_MANF_NAME:
      return PutText(out, kManufacturer);
    case VI_ATTR_RSRC_IMPL_VERSION:
      return Put<ViUInt32>(out, kImplVersion);
    case VI_ATTR_RSRC_SPEC_VERSION:
      return Put<ViUInt32>(out, static_cast<ViUInt32>(VI_SPEC_VERSION));
    case VI_ATTR_INTF_TYPE:
      return Put<ViUInt16>(out, s.name.intf_type);
    case VI_ATTR_INTF_NUM:
      return Put<ViUInt16>(out, s.name.intf_num);
    // Reports an exclusive lock whenever any session, this one or another, holds one on the
    // resource.
    case VI_ATTR_RSRC_LOCK_STATE: {
      std::lock_guard<std::mutex> global(g_mu);
      auto it = g_locks.find(s.name.canonical);
      return Put<ViAccessMode>(out, it != g_locks.end() && it->second.depth > 0 ? VI_EXCLUSIVE_LOCK
                                                                               : VI_NO_LOCK);
    }
    // Handled here because it is not in IsSerialAttribute's list; an ASRL session has no port
    // number.
    case VI_ATTR_TCPIP_PORT:
      if (IsAsrl(s)) return VI_ERROR_NSUP_ATTR;
      return Put<ViUInt16>(out, s.name.port);
    default:
      return VI_ERROR_NSUP_ATTR;
  }
}

ViStatus GetEventAttribute(const EventContext& e, ViAttr attr, void* out) {
  switch (attr) {
    case VI_ATTR_EVENT_TYPE:
      return Put<ViEventType>(out, e.type);
    case VI_ATTR_STATUS:
      return Put<ViStatus>(out, e.status);
    case VI_ATTR_JOB_ID:
      return Put<ViJobId>(out, e.job_id);
    // The 32-bit form truncates the count; VI_ATTR_RET_COUNT_64 gives it whole.
    case VI_ATTR_RET_COUNT_32:
      return Put<ViUInt32>(out, static_cast<ViUInt32>(e.ret_count));
    case VI_ATTR_RET_COUNT_64:
      return Put<ViUInt64>(out, e.ret_count);
    case VI_ATTR_BUFFER:
      return Put<ViPBuf>(out, e.buffer);
    default:
      return VI_ERROR_NSUP_ATTR;
  }
}

}  // namespace
}  // namespace kvisa

using namespace kvisa;

// Each call makes a separate manager; closing one closes only the sessions opened through it.
KVISA_API ViStatus viOpenDefaultRM(ViPSession vi) {
  if (vi == nullptr) return VI_ERROR_INV_PARAMETER;
  std::lock_guard<std::mutex> lock(g_mu);
  auto rm = std::make_shared<ResourceManager>();
  rm->id = NextId();
  g_managers[rm->id] = rm;
  *vi = rm->id;
  return VI_SUCCESS;
}

KVISA_API ViStatus viParseRsrc(ViSession rmSesn, ViConstRsrc rsrcName, ViPUInt16 intfType,
                               ViPUInt16 intfNum) {
  return viParseRsrcEx(rmSesn, rsrcName, intfType, intfNum, nullptr, nullptr, nullptr);
}

// Validates the manager under g_mu and then parses without any lock. The alias output, when asked
// for, is always empty.
KVISA_API ViStatus viParseRsrcEx(ViSession rmSesn, ViConstRsrc rsrcName, ViPUInt16 intfType,
                                 ViPUInt16 intfNum, ViChar rsrcClass[],
                                 ViChar expandedUnaliasedName[], ViChar aliasIfExists[]) {
  {
    std::lock_guard<std::mutex> lock(g_mu);
    if (g_managers.count(rmSesn) == 0) return VI_ERROR_INV_OBJECT;
  }
  if (rsrcName == nullptr) return VI_ERROR_INV_RSRC_NAME;
  ResourceName name;
  const ViStatus status = ParseResourceName(rsrcName, &name);
  if (status != VI_SUCCESS) return status;
  if (intfType != nullptr) *intfType = name.intf_type;
  if (intfNum != nullptr) *intfNum = name.intf_num;
  if (rsrcClass != nullptr) PutText(rsrcClass, name.resource_class);
  if (expandedUnaliasedName != nullptr) PutText(expandedUnaliasedName, name.canonical);
  if (aliasIfExists != nullptr) aliasIfExists[0] = '\0';
  return VI_SUCCESS;
}

KVISA_API ViStatus viOpen(ViSession sesn, ViConstRsrc name, ViAccessMode mode, ViUInt32 timeout,
                          ViPSession vi) {
  (void)timeout;  // a lock asked for at open waits as viLock would; not offered
  if (vi == nullptr) return VI_ERROR_INV_PARAMETER;
  *vi = VI_NULL;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    if (g_managers.count(sesn) == 0) return VI_ERROR_INV_OBJECT;
  }
  // Any mode bit besides VI_LOAD_CONFIG is refused, so VI_EXCLUSIVE_LOCK at open gives
  // VI_ERROR_INV_ACC_MODE.
  if ((mode & ~static_cast<ViAccessMode>(VI_LOAD_CONFIG)) != VI_NO_LOCK) return VI_ERROR_INV_ACC_MODE;
  if (name == nullptr) return VI_ERROR_INV_RSRC_NAME;
  auto session = std::make_shared<Session>();
  ViStatus status = ParseResourceName(name, &session->name);
  if (status != VI_SUCCESS) return status;
  // The channel is opened before g_mu is taken, since a connect may block for up to kConnectMs per
  // address.
  status = OpenChannel(session->name, kConnectMs, &session->channel);
  if (status != VI_SUCCESS) return status;
  if (kplatform::SerialPort* port = session->channel->port()) session->line = port->settings();
  if (!IsAsrl(*session)) session->end_in = VI_ASRL_END_NONE;
  // The session enters the table only when fully set up, so no other call can find it half built.
  std::lock_guard<std::mutex> lock(g_mu);
  session->id = NextId();
  session->rm = sesn;
  g_sessions[session->id] = session;
  *vi = session->id;
  return VI_SUCCESS;
}

// The number is tried as an event, then as a manager, then as a session. Sessions leave the table
// under g_mu but are closed after it is released.
KVISA_API ViStatus viClose(ViObject vi) {
  std::vector<std::shared_ptr<Session>> closing;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    // Closing an event inside its handler removes it early; RunJobs' later erase then finds
    // nothing.
    if (g_events.erase(vi) > 0) return VI_SUCCESS;
    if (g_managers.erase(vi) > 0) {
      for (auto it = g_sessions.begin(); it != g_sessions.end();) {
        if (it->second->rm == vi) {
          closing.push_back(it->second);
          it = g_sessions.erase(it);
        } else {
          ++it;
        }
      }
    } else {
      auto it = g_sessions.find(vi);
      if (it == g_sessions.end()) return VI_ERROR_INV_OBJECT;
      closing.push_back(it->second);
      g_sessions.erase(it);
    }
  }
  for (const auto& session : closing) CloseSession(session);
  return VI_SUCCESS;
}

// Refused while another session holds the resource's lock; viGetAttribute makes no such check.
KVISA_API ViStatus viSetAttribute(ViObject vi, ViAttr attrName, ViAttrState attrValue) {
  auto session = FindSession(vi);
  if (!session) return VI_ERROR_INV_OBJECT;
  const ViStatus access = CheckAccess(*session);
  if (access != VI_SUCCESS) return access;
  return SetSessionAttribute(*session, attrName, attrValue);
}

// Event numbers are looked up first, so a handler can query its event's attributes.
KVISA_API ViStatus viGetAttribute(ViObject vi, ViAttr attrName, void* attrValue) {
  if (attrValue == nullptr) return VI_ERROR_INV_PARAMETER;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    auto event = g_events.find(vi);
    if (event != g_events.end()) return GetEventAttribute(event->second, attrName, attrValue);
  }
  auto session = FindSession(vi);
  if (!session) return VI_ERROR_INV_OBJECT;
  return GetSessionAttribute(*session, attrName, attrValue);
}

KVISA_API ViStatus viLock(ViSession vi, ViAccessMode lockType, ViUInt32 timeout,
                          ViConstKeyId requestedKey, ViChar accessKey[]) {
  (void)requestedKey;
  (void)accessKey;  // keys belong to shared locks
  auto session = FindSession(vi);
  if (!session) return VI_ERROR_INV_OBJECT;
  if (lockType != VI_EXCLUSIVE_LOCK) return VI_ERROR_INV_LOCK_TYPE;
  // VI_TMO_INFINITE waits without limit; any other value is milliseconds from now.
  const kplatform::TimePoint deadline =
      kplatform::DeadlineAfter(timeout == VI_TMO_INFINITE ? kplatform::kInfinite : timeout);
  std::unique_lock<std::mutex> lock(g_mu);
  for (;;) {
    // operator[] creates a free entry (depth 0) on first use of a resource name.
    ResourceLock& held = g_locks[session->name.canonical];
    if (held.depth == 0 || held.owner == vi) {
      held.owner = vi;
      // Re-entrant for the owner: the first level returns VI_SUCCESS, each further level
      // VI_SUCCESS_NESTED_EXCLUSIVE, and each needs its own viUnlock.
      return ++held.depth > 1 ? VI_SUCCESS_NESTED_EXCLUSIVE : VI_SUCCESS;
    }
    // Checked before waiting, so VI_TMO_IMMEDIATE fails at once when another session holds the
    // lock.
    if (kplatform::MillisLeft(deadline) == 0) return VI_ERROR_TMO;
    kplatform::GetClock().WaitUntil(lock, g_lock_changed, deadline);
    // A session closed while waiting gets VI_ERROR_INV_OBJECT instead of the lock.
    if (g_sessions.count(vi) == 0) return VI_ERROR_INV_OBJECT;
  }
}

// Drops one level per call; at zero the entry is removed and waiting viLock calls are woken.
KVISA_API ViStatus viUnlock(ViSession vi) {
  auto session = FindSession(vi);
  if (!session) return VI_ERROR_INV_OBJECT;
  std::lock_guard<std::mutex> lock(g_mu);
  auto it = g_locks.find(session->name.canonical);
  if (it == g_locks.end() || it->second.owner != vi || it->second.depth == 0) {
    return VI_ERROR_SESN_NLOCKED;
  }
  if (--it->second.depth == 0) {
    g_locks.erase(it);
    g_lock_changed.notify_all();
  }
  return VI_SUCCESS;
}

KVISA_API ViStatus viFlush(ViSession vi, ViUInt16 mask) {
  auto session = FindSession(vi);
  if (!session) return VI_ERROR_INV_OBJECT;
  constexpr ViUInt16 kKnown = VI_READ_BUF | VI_WRITE_BUF | VI_READ_BUF_DISCARD |
                              VI_WRITE_BUF_DISCARD | VI_IO_IN_BUF | VI_IO_OUT_BUF |
                              VI_IO_IN_BUF_DISCARD | VI_IO_OUT_BUF_DISCARD;
  if (mask == 0 || (mask & ~kKnown) != 0) return VI_ERROR_INV_MASK;
  const ViStatus access = CheckAccess(*session);
  if (access != VI_SUCCESS) return access;
  // Writes are never held back, so flushing the write side only discards.
  if (mask & (VI_READ_BUF | VI_READ_BUF_DISCARD | VI_IO_IN_BUF | VI_IO_IN_BUF_DISCARD)) {
    std::lock_guard<std::mutex> lock(session->read_mu);
    session->pending.clear();
    session->channel->DiscardInput();
  }
  // VI_WRITE_BUF and VI_IO_OUT_BUF alone do nothing, since every write goes straight to the
  // channel.
  if (mask & (VI_WRITE_BUF_DISCARD | VI_IO_OUT_BUF_DISCARD)) session->channel->DiscardOutput();
  return VI_SUCCESS;
}

KVISA_API ViStatus viWrite(ViSession vi, ViConstBuf buf, ViUInt32 cnt, ViPUInt32 retCnt) {
  // Set first, so every early failure reports zero bytes.
  if (retCnt != nullptr) *retCnt = 0;
  auto session = FindSession(vi);
  if (!session) return VI_ERROR_INV_OBJECT;
  if (buf == nullptr && cnt > 0) return VI_ERROR_INV_PARAMETER;
  const ViStatus access = CheckAccess(*session);
  if (access != VI_SUCCESS) return access;
  // The time-out is copied under mu, which is released before the write blocks.
  uint32_t timeout_ms;
  {
    std::lock_guard<std::mutex> lock(session->mu);
    timeout_ms = session->timeout_ms;
  }
  std::lock_guard<std::mutex> lock(session->write_mu);
  size_t written = 0;
  const ViStatus status = session->channel->Write(buf, cnt, timeout_ms, &written);
  // Reports the bytes that went out even when the write failed or timed out.
  if (retCnt != nullptr) *retCnt = static_cast<ViUInt32>(written);
  return status;
}

KVISA_API ViStatus viRead(ViSession vi, ViPBuf buf, ViUInt32 cnt, ViPUInt32 retCnt) {
  if (retCnt != nullptr) *retCnt = 0;
  auto session = FindSession(vi);
  if (!session) return VI_ERROR_INV_OBJECT;
  if (buf == nullptr && cnt > 0) return VI_ERROR_INV_PARAMETER;
  const ViStatus access = CheckAccess(*session);
  if (access != VI_SUCCESS) return access;
  ViUInt32 got = 0;
  const ViStatus status = DoRead(*session, buf, cnt, &got);
  if (retCnt != nullptr) *retCnt = got;
  return status;
}

// Returns once the job is queued, not after the read. The job thread is started on the first call
// and reads into buf later, so buf must outlive the completion event.
KVISA_API ViStatus viReadAsync(ViSession vi, ViPBuf buf, ViUInt32 cnt, ViPJobId jobId) {
  auto session = FindSession(vi);
  if (!session) return VI_ERROR_INV_OBJECT;
  if (buf == nullptr && cnt > 0) return VI_ERROR_INV_PARAMETER;
  const ViStatus access = CheckAccess(*session);
  if (access != VI_SUCCESS) return access;
  Session& s = *session;
  std::lock_guard<std::mutex> lock(s.mu);
  if (s.closing) return VI_ERROR_INV_OBJECT;
  if (s.job_pending) return VI_ERROR_IN_PROGRESS;
  if (!s.worker.joinable()) s.worker = std::thread(RunJobs, session);
  {
    std::lock_guard<std::mutex> global(g_mu);
    // Taken under g_mu while mu is held, following the mu-before-g_mu order.
    s.job_id = g_next_job++;
  }
  s.job_buffer = buf;
  s.job_count = cnt;
  s.job_pending = true;
  if (jobId != nullptr) *jobId = s.job_id;
  s.job_changed.notify_all();
  return VI_SUCCESS;
}

// Only VI_EVENT_IO_COMPLETION can be handled. The handler is stored but not enabled; viEnableEvent
// turns delivery on.
KVISA_API ViStatus viInstallHandler(ViSession vi, ViEventType eventType, ViHndlr handler,
                                    ViAddr userHandle) {
  auto session = FindSession(vi);
  if (!session) return VI_ERROR_INV_OBJECT;
  if (eventType != VI_EVENT_IO_COMPLETION) return VI_ERROR_INV_EVENT;
  if (handler == nullptr) return VI_ERROR_INV_HNDLR_REF;
  std::lock_guard<std::mutex> lock(session->mu);
  // One handler per session: a second one replaces the first.
  session->handler = handler;
  session->user_handle = userHandle;
  return VI_SUCCESS;
}

// A null handler removes whichever one is installed; otherwise handler and user handle must both
// match.
KVISA_API ViStatus viUninstallHandler(ViSession vi, ViEventType eventType, ViHndlr handler,
                                      ViAddr userHandle) {
  auto session = FindSession(vi);
  if (!session) return VI_ERROR_INV_OBJECT;
  if (eventType != VI_EVENT_IO_COMPLETION) return VI_ERROR_INV_EVENT;
  std::unique_lock<std::mutex> lock(session->mu);
  if (session->handler == nullptr ||
      (handler != nullptr && (handler != session->handler || userHandle != session->user_handle))) {
    return VI_ERROR_INV_HNDLR_REF;
  }
  session->handler = nullptr;
  session->user_handle = nullptr;
  // After this returns, the removed handler is no longer running, except when it called this
  // itself.
  WaitForHandlers(*session, lock);
  return VI_SUCCESS;
}

// The event filter context is ignored.
KVISA_API ViStatus viEnableEvent(ViSession vi, ViEventType eventType, ViUInt16 mechanism,
                                 ViEventFilter context) {
  (void)context;
  auto session = FindSession(vi);
  if (!session) return VI_ERROR_INV_OBJECT;
  if (eventType != VI_EVENT_IO_COMPLETION && eventType != VI_ALL_ENABLED_EVENTS) {
    return VI_ERROR_INV_EVENT;
  }
  if (mechanism != VI_HNDLR) return mechanism == VI_QUEUE ? VI_ERROR_NSUP_MECH : VI_ERROR_INV_MECH;
  std::lock_guard<std::mutex> lock(session->mu);
  if (session->handler == nullptr) return VI_ERROR_HNDLR_NINSTALLED;
  // Enabling twice is not an error; the second call reports VI_SUCCESS_EVENT_EN.
  if (session->handler_enabled) return VI_SUCCESS_EVENT_EN;
  session->handler_enabled = true;
  return VI_SUCCESS;
}

// Any mechanism mask holding a known bit disables the handler; the call then waits for a running
// handler to finish.
KVISA_API ViStatus viDisableEvent(ViSession vi, ViEventType eventType, ViUInt16 mechanism) {
  auto session = FindSession(vi);
  if (!session) return VI_ERROR_INV_OBJECT;
  if (eventType != VI_EVENT_IO_COMPLETION && eventType != VI_ALL_ENABLED_EVENTS) {
    return VI_ERROR_INV_EVENT;
  }
  if ((mechanism & (VI_HNDLR | VI_QUEUE | VI_SUSPEND_HNDLR)) == 0) return VI_ERROR_INV_MECH;
  std::unique_lock<std::mutex> lock(session->mu);
  const bool was_enabled = session->handler_enabled;
  session->handler_enabled = false;
  WaitForHandlers(*session, lock);
  return was_enabled ? VI_SUCCESS : VI_SUCCESS_EVENT_DIS;
}

// Completions go only to handlers, so after its checks this always answers VI_SUCCESS_QUEUE_EMPTY.
KVISA_API ViStatus viDiscardEvents(ViSession vi, ViEventType eventType, ViUInt16 mechanism) {
  if (!FindSession(vi)) return VI_ERROR_INV_OBJECT;
  if (eventType != VI_EVENT_IO_COMPLETION && eventType != VI_ALL_ENABLED_EVENTS) {
    return VI_ERROR_INV_EVENT;
  }
  if ((mechanism & (VI_HNDLR | VI_QUEUE | VI_SUSPEND_HNDLR)) == 0) return VI_ERROR_INV_MECH;
  return VI_SUCCESS_QUEUE_EMPTY;
}
