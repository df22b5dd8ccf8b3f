// The head's protocol state as the library keeps it: the state reports of
// "CS" turned into the current state, a queue of reports for
// GetProtocolState, the procedure events the call procedures wait on and the
// follow-up commands that keep the head in step; and everything the other
// unsolicited frames report of the mobile (unsolicited.cpp).
//
//   report (S, E, F) ──ApplyProtocolState──► queue entry {S, E, F, flags}
//                                           current S, E, F
//                                           events, follow-ups, deferred action
//
// NOTES ON THE DESIGN
//  1. Writers: the reader thread (every handler) and the deferred-action
//     thread (its watchdog calls ApplyProtocolState). Readers: the caller's
//     thread (the Get operations, the procedures). All of them take
//     StateMutex (frame.h), only while values are copied; nothing waits for
//     the head while holding it.
//  2. Code on the reader thread never waits for a reply (only the reader
//     delivers replies): every follow-up is handed to HeadFollowUps, which
//     sends it through the one FIFO sender thread, so a sequence such as the
//     re-tune ("RN" 0 ... "RN" 1, "CR") reaches the head in order.
//  3. The generator level that a band change re-sends is built on the
//     sender thread from the newest level (HeadFollowUps::ResendLevel): the
//     reader never takes LevelMutex, whose holders wait for replies.
//  4. The queue holds at most 19 entries between reports: the 20th drops the
//     oldest at once. A read removes the oldest only while more than one is
//     held, so the newest report stays readable.
//  5. A frame that cannot be read within its own length, or whose contents
//     would not fit its record, is cut or dropped with a line in the comms
//     trace; a faulty head never writes past a record.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "exchange.h"
#include "measure.h"
#include "mobile_reports.h"
#include "protocol.h"
#include "records.h"

namespace cdlib::head {

// DeferredAction codes (deferred_action.h).
enum class Deferred : int { kNone = 0, kPageRepeat = 1, kWatchdog = 2, kEnd = 3, kSmsRepeat = 4 };

// Where the state machine's commands and timers go.
class HeadFollowUps {
 public:
  virtual ~HeadFollowUps() = default;
  // A fire-and-forget command; calls reach the head in their order.
  virtual void Send(const HeadMessage &message) = 0;
  // "FC" with the newest generator level and output offset in use, in its
  // turn among the commands above.
  virtual void ResendLevel() = 0;
  // Arms (1, 2, 4) or cancels (0) the deferred action.
  virtual void Defer(Deferred action) = 0;
  virtual Deferred RunningDeferredAction() = 0;
};

// ProtocolStateReport.
struct StateReport {
  int state = 3;
  int event = 0;
  int detail = 0;
  int registered = 0;
  int attached = 0;
};

// States 0-10 (0-2 are recorded only); the head sends no others.
inline constexpr int kLastHeadState = 10;
inline constexpr size_t kStateQueueSlots = 20;
inline constexpr size_t kAccessRecordsMax = 9;
inline constexpr size_t kTraceSampleOffset = 21;
inline constexpr size_t kTraceSampleBytes = kTraceBlockBytes - kTraceSampleOffset;  // 251

class HeadState {
 public:
  explicit HeadState(HeadFollowUps &follow_ups) : follow_(follow_ups) {}

  // Back to the values at load (state 3, empty queue, no mobile data).
  void Reset();

  // One state report; see head_state.cpp for steps 1-7.
  void ApplyProtocolState(int state, int event, int detail);
  // Every frame with sequence 0 (install with SetUnsolicitedHandler).
  void HandleUnsolicited(const HeadFrameView &frame);

  // ---- Readers -------------------------------------------------------------
  // GetProtocolState(Gprs): the oldest report, with the call-traffic value.
  void TakeReport(ProtocolStateRecord *report);
  int CurrentState();
  // The state and the event of the latest report, read together.
  StateReport Current();
  int Registered();  // the registered flag of the latest report
  int CallTraffic();  // 0 bursts present, 1 none
  int CodecInUse();   // 0 full rate, 1 EFR
  size_t QueuedReports();
  void ReadRegistration(RegistrationRecord *info);
  void ReadDialled(DialledRecord *dialled);
  void ReadMoSms(MoSmsRecord *sms);
  void ReadMoSmsBlock(MoSmsBlock *block);
  void ReadRxReport(RxReportRecord *report);
  void ReadGprsRxReport(GprsRxReportRecord *report);
  void ReadGprsAttach(GprsAttachRecord *info);
  TraceBlockBytes ReadTraceBlock();

  // ---- What the operations tell the state -----------------------------------
  // The channel a call had before a handover or TCH change (the re-tune
  // after a failed handover goes back to it).
  void SetChannelBeforeChange(int arfcn, int timeslot);
  // The number of the last "DY" request; chunks of other numbers are old.
  void SetTraceRequest(int request);
  // The mobile's power and GPRS reports are no longer current.
  void InvalidateReports();
  // TxRestartPending: the transmitter measurement must start afresh ("TR" 1
  // before the next transmitter test). Take clears it.
  void SetTxRestartPending() { tx_restart_pending_ = true; }
  bool TakeTxRestartPending() { return tx_restart_pending_.exchange(false); }

 private:
  // Steps of ApplyProtocolState, all under StateMutex.
  void Failed(int s, int s0, int e0);
  void ArmDeferred(int e, int e0);
  void OnControlChannel(int e, int s0, int e0);
  void OnTraffic(int s, int e, int s0, int e0);
  void OnGprsTest(int e, int s0, int e0);
  void Retune();
  void FollowBand(bool bcch);
  void Send(const HeadMessage &m) { follow_.Send(m); }

  // Handlers (unsolicited.cpp).
  void OnCallTraffic(std::span<const uint8_t> p);
  void OnAuthResponse(std::span<const uint8_t> p);
  void OnDialled(std::span<const uint8_t> p);
  void OnImei(std::span<const uint8_t> p);
  void OnImsi(std::span<const uint8_t> p);
  void OnClassmark(std::span<const uint8_t> p);
  void OnCodec(std::span<const uint8_t> p);
  void OnMeasurement(std::span<const uint8_t> p);
  void OnGprsReport(std::span<const uint8_t> p);
  void OnGprsAttach(std::span<const uint8_t> p);
  void OnSms(std::span<const uint8_t> p);
  void OnTrace(std::span<const uint8_t> p);
  void OnTemperature(std::span<const uint8_t> p);

  HeadFollowUps &follow_;

  // Guarded by StateMutex.
  int state_ = 3;
  int event_ = 0;
  int detail_ = 0;
  int registered_ = 0;
  int attached_ = 0;
  int emergency_ = 0;
  int call_traffic_ = 0;
  int codec_ = 0;
  std::deque<StateReport> queue_;
  int before_arfcn_ = 0;
  int before_timeslot_ = 0;

  std::string imsi_;
  std::string imei_;
  Classmark classmark_;
  uint32_t auth_response_ = 0;
  DialledRecord dialled_;
  RxReportRecord rx_;
  GprsRxReportRecord gprs_rx_;
  GprsAttachRecord gprs_attach_;
  MoSmsRecord mo_sms_;
  MoSmsBlock mo_sms_block_;
  TraceBlockBytes trace_{};
  int trace_request_ = -1;
  int trace_chunk_request_ = -1;
  int trace_received_ = 0;
  std::atomic<bool> tx_restart_pending_{false};
};

// A line in the comms trace about a frame the state did not take.
void TraceDroppedFrame(const HeadFrameView &frame, std::string_view why);

}  // namespace cdlib::head
