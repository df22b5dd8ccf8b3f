/*
 * Carries out the head link's write actions for scripts. Bind registers a callback per action, and
 * each callback forwards to the session held in a file-wide pointer or does nothing when none is
 * bound. A script's send statement or assignment picks a value descriptor. RunsOnAssignment
 * decides whether an assignment also runs the action, and RunWriteAction reaches the callback. The
 * actions share the dictionary's frequency values, the Settings values, the auto-send timer and
 * the modem-line task. Bind must run before a script so that callbacks reach this session.
 */
#include "link_actions.h"

#include <algorithm>

#include "message_script.h"

namespace headdiag {
namespace {

// The session every callback forwards to; while it is null, every callback returns without acting.
HeadSession* g_bound = nullptr;

// Both lookups are dereferenced as they are, so the message and value names must exist in the
// dictionary.
const ValueDescriptor& ValueOf(std::string_view message, std::string_view value) {
  return *FindValue(FindMessage(message), value)->value;
}

int32_t Get(const ValueDescriptor& d) { return d.type->get(d); }
void Set(const ValueDescriptor& d, int32_t v) { d.type->set(d, v); }

// Type and action are not compared; message, position and count alone decide.
bool SameValue(const ValueDescriptor& a, const ValueDescriptor& b) {
  return a.message == b.message && a.position == b.position && a.count == b.count;
}

int64_t Clamp64(int64_t v, int64_t lo, int64_t hi) { return std::clamp(v, lo, hi); }

// The query that the auto-send task sends: AA1RecLevQ, no value of its own.
const ValueDescriptor& AutoSendDescriptor() {
  // Built once, on the first call, and shared by every later auto-send.
  static const ValueDescriptor descriptor{FindMessage("AA1RecLevQ")->message, nullptr,
                                          WriteAction::kNone, 0, 0};
  return descriptor;
}

// Assigning Settings SerialPort only stores the number; only BaudRate reopens the link. Sends,
// tracking, calibration and auto-send period actions do not run on assignment.
bool RunsOnAssignment(const ValueDescriptor& d) {
  switch (d.action) {
    case WriteAction::kSetHandshakeMode:
    case WriteAction::kSetModemLines:
    case WriteAction::kSetTrackingMode:
    case WriteAction::kSetWriteLength:
    case WriteAction::kNone:
      return true;
    case WriteAction::kOpenLink:
      return SameValue(d, ValueOf("Settings", "BaudRate"));
    default:
      return false;
  }
}

// Turns each reference-taking member action into a plain function for BindWriteAction; the
// pointer-taking actions and the frame-layer sends need the adapters below.
template <void (HeadSession::*Action)(const ValueDescriptor&)>
void Call(const ValueDescriptor& d) {
  if (g_bound != nullptr) (g_bound->*Action)(d);
}

void CallOpenLink(const ValueDescriptor& d) {
  if (g_bound != nullptr) g_bound->OpenLink(&d);
}
void CallHandshake(const ValueDescriptor& d) {
  if (g_bound != nullptr) g_bound->SetHandshakeMode(&d);
}
void CallSendHeadMessage(const ValueDescriptor& d) {
  if (g_bound != nullptr) g_bound->frames().SendHeadMessage(d);
}
void CallSendAndWait(const ValueDescriptor& d) {
  if (g_bound != nullptr) g_bound->frames().SendAndWait(d);
}

}  // namespace

// Members start in declaration order, so link_ exists before frames_ takes it as its byte port.
HeadSession::HeadSession(TaskList& tasks, LinkDeviceOpener opener)
    : tasks_(tasks),
      link_(std::move(opener)),
      frames_(link_, tasks),
      auto_send_task_([this] { AutoSendTask(); }),
      modem_line_task_([this] { ModemLineTask(); }) {}

// Clears the callbacks only when this session is the bound one, so they never reach a destroyed
// session.
HeadSession::~HeadSession() { Unbind(); }

// A later Bind on another session takes every action over from this one.
void HeadSession::Bind() {
  g_bound = this;
  BindWriteAction(WriteAction::kSendHeadMessage, CallSendHeadMessage);
  BindWriteAction(WriteAction::kSendAndWait, CallSendAndWait);
  BindWriteAction(WriteAction::kApplyFrequencyTracking,
                  Call<&HeadSession::ApplyFrequencyTracking>);
  BindWriteAction(WriteAction::kSetCalFrequency, Call<&HeadSession::SetCalFrequency>);
  BindWriteAction(WriteAction::kSetAutoSendPeriod, Call<&HeadSession::SetAutoSendPeriod>);
  BindWriteAction(WriteAction::kSetWriteLength, Call<&HeadSession::SetWriteLength>);
  BindWriteAction(WriteAction::kSetTrackingMode, Call<&HeadSession::SetTrackingMode>);
  BindWriteAction(WriteAction::kSetHandshakeMode, CallHandshake);
  BindWriteAction(WriteAction::kOpenLink, CallOpenLink);
  BindWriteAction(WriteAction::kSetModemLines, Call<&HeadSession::SetModemLines>);
  BindMessageScriptActions(&frames_);
}

void HeadSession::Unbind() {
  if (g_bound != this) return;
  g_bound = nullptr;
  // Starts at 1, so the action numbered 0 keeps its binding.
  for (int i = 1; i < kWriteActionCount; ++i)
    BindWriteAction(static_cast<WriteAction>(i), nullptr);
  BindMessageScriptActions(nullptr);
}

bool HeadSession::SendStatement(const DictionaryNode& message) {
  // The first value with an action other than kNone decides, and the loop returns after it.
  // SendHeadMessage and ApplyFrequencyTracking both become a send that waits, so no tracking is
  // applied here.
  for (const DictionaryNode* v = message.children; v != nullptr; v = v->next) {
    if (v->value == nullptr || v->value->action == WriteAction::kNone) continue;
    const ValueDescriptor& d = *v->value;
    if (d.action == WriteAction::kSendHeadMessage ||
        d.action == WriteAction::kApplyFrequencyTracking) {
      frames_.SendAndWait(d);
    } else {
      RunWriteAction(d);
    }
    return true;
  }
  // With no acting value, a message whose first is 0 is refused; any other is sent whole and
  // waited for.
  if (message.message->first == 0) return false;
  const ValueDescriptor whole{message.message, nullptr, WriteAction::kNone, 0, 0};
  frames_.SendAndWait(whole);
  return true;
}

HeadSession* BoundSession() { return g_bound; }

// Uses nothing of this session; the action runs on whichever session is bound.
bool HeadSession::AssignValue(const ValueDescriptor& value, int32_t number) {
  return AssignDictionaryValue(value, number);
}

// kNone counts as acting, so a value without a set method and without an action still returns
// true.
bool AssignDictionaryValue(const ValueDescriptor& value, int32_t number) {
  const bool acts = RunsOnAssignment(value);
  if (value.type->set != nullptr) {
    Set(value, number);
  } else if (!acts) {
    return false;
  }
  if (acts) RunWriteAction(value);
  return true;
}

// The receiver task is removed before the close so it does not poll a closed device. Afterwards
// the handshake mode is applied again for the new link. OpenHeadLink reports no result, so the
// link counts as open and the next call closes it first.
void HeadSession::OpenLink(const ValueDescriptor* /*descriptor*/) {
  const int32_t baud = SettingValue("BaudRate");
  const int32_t port = SettingValue("SerialPort");
  if (link_open_) {
    frames_.RemoveReceiverTask();
    link_.CloseHeadLink();
  }
  link_.OpenHeadLink(baud, port);
  frames_.InstallReceiverTask();
  link_open_ = true;
  SetHandshakeMode(nullptr);
}

void HeadSession::SendFrequencies() {
  frames_.SendAndWait(ValueOf("AA2Freq", "value"));
  frames_.SendHeadMessage(ValueOf("AA1Freq", "value"));
}

void HeadSession::ApplyFrequencyTracking(const ValueDescriptor& d) {
  const ValueDescriptor& rx = ValueOf("AA1Freq", "value");
  const ValueDescriptor& tx = ValueOf("AA2Freq", "value");
  const ValueDescriptor& offset = ValueOf("FreqOffs", "value");
  // With tracking off, only the changed value's message is sent, without waiting.
  if (SettingValue("TrackingMode") == 0) {
    if (d.message->first != 0) frames_.SendHeadMessage(d);
    return;
  }
  // The frequencies are unsigned on the wire; their sum and difference are
  // taken in 64 bits and clamped by the values' own ranges.
  const int64_t tx_hz = static_cast<uint32_t>(Get(tx));
  // A change of offset or transmit frequency recomputes the receive one, for example 1745000000
  // plus -1000000 gives 1744000000. Both frequencies are then sent.
  if (SameValue(d, offset) || SameValue(d, tx)) {
    Set(rx, static_cast<int32_t>(static_cast<uint32_t>(
                Clamp64(tx_hz + Get(offset), rx.type->minimum,
                        static_cast<uint32_t>(rx.type->maximum)))));
    SendFrequencies();
  } else if (SameValue(d, rx)) {
    // A change of the receive frequency recomputes the offset instead, for example 1744000000
    // minus 1745000000 gives -1000000.
    const int64_t rx_hz = static_cast<uint32_t>(Get(rx));
    Set(offset, static_cast<int32_t>(Clamp64(rx_hz - tx_hz, offset.type->minimum,
                                             offset.type->maximum)));
    SendFrequencies();
  } else {
    // Any other descriptor, such as the one from SetTrackingMode, recomputes the receive frequency
    // and sends nothing.
    Set(rx, static_cast<int32_t>(static_cast<uint32_t>(
                Clamp64(tx_hz + Get(offset), rx.type->minimum,
                        static_cast<uint32_t>(rx.type->maximum)))));
  }
}

void HeadSession::SetCalFrequency(const ValueDescriptor& d) {
  const int32_t code = Get(d);
  // Code 0 gives 900 MHz, and any other code gives 1675 + 70 × code. For example, code 2 gives
  // 1815 MHz, stored as 1815000000 Hz.
  const uint32_t mhz = code == 0 ? 900u : 1675u + 70u * static_cast<uint32_t>(code);
  const ValueDescriptor& tx = ValueOf("AA2Freq", "value");
  Set(tx, static_cast<int32_t>(mhz * 1000000u));
  ApplyFrequencyTracking(tx);
}

void HeadSession::SetTrackingMode(const ValueDescriptor& d) {
  if (SettingValue("TrackingMode") != 0) ApplyFrequencyTracking(d);
}

void HeadSession::SetAutoSendPeriod(const ValueDescriptor& d) {
  const uint32_t period = static_cast<uint32_t>(Get(d));
  if (period != 0) {
    // A duration of 0 marks the task as not installed, so it is installed only when starting from
    // stopped; a new period restarts the timer.
    if (auto_send_timer_.duration == 0) tasks_.InstallTask(auto_send_task_);
    StartTimer(auto_send_timer_, period);
  } else if (auto_send_timer_.duration != 0) {
    auto_send_timer_.duration = 0;
    tasks_.RemoveTask(auto_send_task_);
  }
}

void HeadSession::AutoSendTask() {
  if (!TimerExpired(auto_send_timer_)) return;
  // Sends nothing while a byte waits, and the timer stays expired, so the query goes out on a
  // later pass.
  if (link_.ByteAvailable()) return;  // the receiver task reads it first
  frames_.SendHeadMessage(AutoSendDescriptor());
  RestartTimer(auto_send_timer_);
}

void HeadSession::SetWriteLength(const ValueDescriptor& d) {
  // For example, a value of 10 gives a body length of 13.
  d.message->body_length = Get(d) + 3;
}

void HeadSession::SetHandshakeMode(const ValueDescriptor* /*descriptor*/) {
  MessageRecord& lines = *FindMessage("ModemLines")->message;
  if (SettingValue("HardHandMode") != 0) {
    // The flag keeps the task from being installed or removed twice.
    if (!modem_task_installed_) {
      tasks_.InstallTask(modem_line_task_);
      modem_task_installed_ = true;
    }
    lines.body_length = 2;
  } else {
    if (modem_task_installed_) {
      tasks_.RemoveTask(modem_line_task_);
      modem_task_installed_ = false;
    }
    lines.body_length = 0;
  }
}

void HeadSession::SetModemLines(const ValueDescriptor& /*descriptor*/) {
  if (SettingValue("HardHandMode") != 1) {
    ReportError("Can only change modem lines in Manual mode");
    return;
  }
  // SerialLink::SetModemLines has an empty body, so this changes no line.
  link_.SetModemLines(Get(ValueOf("ModemLines", "Bits")));
}

void HeadSession::ModemLineTask() {
  const ValueDescriptor& bits = ValueOf("ModemLines", "Bits");
  const int32_t s = link_.ModemStatus();
  const int32_t b = Get(bits);
  switch (SettingValue("HardHandMode")) {
    case 1:
      // Acts only when bits 4 to 7 differ. The new bits take bits 0 and 1 from the stored value
      // and the rest from the status. For example, b 0x13 and s 0x01 give 0x03.
      if (((b ^ s) & 0xF0) != 0) {
        Set(bits, ((b ^ s) & 3) ^ s);
        link_.SetModemLines(Get(bits));
      }
      break;
    case 2:
      if (b != s) {
        Set(bits, s);
        link_.SetModemLines(s);
      }
      break;
    default:
      break;
  }
}

}  // namespace headdiag
