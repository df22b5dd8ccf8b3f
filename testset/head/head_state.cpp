// The head's state reports; see head_state.h.
#include "head_state.h"

#include <mutex>

#include "cdlib_strings.h"
#include "frame.h"
#include "gsm.h"
#include "language.h"
#include "levels.h"
#include "store.h"

namespace cdlib::head {

namespace {

// Every HeadState field is read and written under this one frame mutex.
kplatform::Mutex &StateMutex() { return GetMutex(FrameMutex::kState); }
void Signal(FrameEvent id) { GetEvent(id).Set(); }

HeadMessage Msg(std::string_view letters) { return HeadMessage(letters); }
HeadMessage Msg(std::string_view letters, uint8_t a) { return HeadMessage(letters).Byte(a); }
HeadMessage Msg(std::string_view letters, uint8_t a, uint8_t b) {
  return HeadMessage(letters).Byte(a).Byte(b);
}

// The three traffic states. State 7 is handled apart from them.
bool TrafficState(int s) { return s == 4 || s == 5 || s == 6; }

}  // namespace

void HeadState::Reset() {
  std::lock_guard<kplatform::Mutex> lock(StateMutex());
  // After Reset the head is taken to be on the control channel with no events, flags or mobile
  // data.
  state_ = 3;
  event_ = detail_ = registered_ = attached_ = emergency_ = call_traffic_ = codec_ = 0;
  queue_.clear();
  before_arfcn_ = before_timeslot_ = 0;
  imsi_.clear();
  imei_.clear();
  classmark_ = {};
  auth_response_ = 0;
  dialled_ = {};
  rx_ = {};
  gprs_rx_ = {};
  gprs_attach_ = {};
  mo_sms_ = {};
  mo_sms_block_ = {};
  trace_ = {};
  trace_request_ = trace_chunk_request_ = -1;
  trace_received_ = 0;
  tx_restart_pending_ = false;
}

// ApplyProtocolState (S, E, F), with S0 and E0 the state and event before:
//  1. S, E, F become current (the queue entry is added in step 7);
//  2. arriving on the control channel: "FG", and "BU" after GPRS test mode;
//  3. F non-zero: the failed procedure is taken back (Failed), go to 7;
//  4. E 28-30 (held until ResumeProtocol): go to 7;
//  5. the deferred action: cancelled by an idle report, else the watchdog;
//  6. the reactions of the new state;
//  7. the entry with the flags after the report joins the queue.
void HeadState::ApplyProtocolState(int s, int e, int f) {
  // The whole report is applied under one lock, so readers never see a state without its event and
  // flags.
  std::lock_guard<kplatform::Mutex> lock(StateMutex());
  const int s0 = state_;
  const int e0 = event_;
  state_ = s;
  event_ = e;
  detail_ = f;
  // "FG" with the store's expected level goes out only when state 3 with event 0 is entered from
  // another state. "BU" follows when that state was 10.
  if (s == 3 && e == 0 && s0 != 3) {
    Send(HeadMessage("FG").Word(static_cast<uint16_t>(ReadStoreWith(ExpectedLevel))));
    if (s0 == 10) Send(Msg("BU"));
  }
  // A failure skips every reaction below; the entry is still queued.
  if (f != 0) {
    Failed(s, s0, e0);
  } else if (e < 28 || e > 30) {
    ArmDeferred(e, e0);
    if (s == 3) {
      OnControlChannel(e, s0, e0);
    } else if (s == 7 || TrafficState(s)) {
      if (s == 7 && e == 0) Signal(FrameEvent::kTrafficSetup);
      if (s == 7 && e == 14) Signal(FrameEvent::kCallRejected);
      if (e == 0) OnTraffic(s, e, s0, e0);
    } else if (s == 8 && e == 0) {
      Send(Msg("BW", 0));
    } else if (s == 9 && e == 0) {
      Signal(FrameEvent::kTchTestState);
      FollowBand(false);
    } else if (s == 10) {
      OnGprsTest(e, s0, e0);
    }
  }
  queue_.push_back({s, e, f, registered_, attached_});
  // Oldest entries are dropped first. Because the pop follows the push, at most kStateQueueSlots -
  // 1 entries stay queued.
  if (queue_.size() >= kStateQueueSlots) queue_.pop_front();
}

void HeadState::Failed(int s, int s0, int e0) {
  // Control-channel involvement, or an earlier event 5 or 6, clears the codec and sends "BW" 0.
  // Event 9 or 35 before the failure retunes to the old channel. Event 1 loses registration and
  // attach, and event 32 loses only the attach.
  if (s == 3 || s0 == 3 || e0 == 5 || e0 == 6) {
    codec_ = 0;
    UpdateStore([](Store &st) { st.efr_codec_active = 0; });
    follow_.Defer(Deferred::kNone);
    Send(Msg("BW", 0));
  }
  if (e0 == 9 || e0 == 35) {
    Send(Msg("GA", 1));
    Retune();
  } else if (e0 == 1) {
    registered_ = 0;
    attached_ = 0;
  } else if (e0 == 32) {
    attached_ = 0;
  }
  if (s == 10 || s0 == 10 || e0 == 34) {
    Send(Msg("PQ", 0));
    follow_.Defer(Deferred::kNone);
    Send(Msg("BW", 0));
  }
  // Signalled last, after every command above has been sent.
  Signal(FrameEvent::kProtocolFailure);
}

void HeadState::ArmDeferred(int e, int e0) {
  const Deferred running = follow_.RunningDeferredAction();
  const bool repeating = running == Deferred::kPageRepeat || running == Deferred::kSmsRepeat;
  // For example, e0 = 1 then e = 0 with a page repeat running keeps the repeat. Event 0 after
  // anything else cancels the deferred action.
  if (e == 0) {
    // A page or SMS repeat goes on through the idle report that follows the
    // mobile's registration or a switch back to the BCCH.
    if (!((e0 == 1 || e0 == 15) && repeating)) follow_.Defer(Deferred::kNone);
  } else if (e == 1 || e == 15) {
    if (!repeating) follow_.Defer(Deferred::kWatchdog);
  } else {
    follow_.Defer(Deferred::kWatchdog);
  }
}

void HeadState::OnControlChannel(int e, int s0, int e0) {
  if (e == 0) {
    // For example, coming from state 4 sends "BW" 0, while an idle report after registration (s0 =
    // 3, e0 = 1) does not.
    const bool switch_back = (s0 != 3 && e0 != 15) ||
                             (s0 == 3 && e0 != 1 && e0 != 2 && e0 != 15 && e0 != 32 && e0 != 33);
    if (switch_back) Send(Msg("BW", 0));
    // An idle report in state 3 ends the event before it and signals that event's own completion.
    if (s0 == 3) {
      switch (e0) {
        case 0:
          break;
        case 1:
          Signal(FrameEvent::kRegistered);
          registered_ = 1;
          attached_ = 0;
          break;
        case 32:
          Signal(FrameEvent::kGprsAttached);
          attached_ = 1;
          break;
        case 22:
          Signal(FrameEvent::kMtSmsDelivered);
          break;
        case 23:
          Signal(FrameEvent::kMoSmsEnded);
          break;
        case 24:
          Signal(FrameEvent::kSmsMemoryFull);
          break;
        case 26:
          Signal(FrameEvent::kSmsError);
          break;
        case 27:
          Signal(FrameEvent::kSmsNotCapable);
          break;
        default:
          Signal(FrameEvent::kControlChannel);
          break;
      }
    } else {
      // Arriving from another state signals kControlChannel. Leaving GPRS test mode also sends
      // "DI" 0.
      Signal(FrameEvent::kControlChannel);
      if (s0 == 10) Send(Msg("DI", 0));
    }
    FollowBand(true);
    codec_ = 0;
    UpdateStore([](Store &st) { st.efr_codec_active = 0; });
  } else if (e == 2) {
    registered_ = 0;
    attached_ = 0;
    emergency_ = 0;
  } else if (e == 33) {
    attached_ = 0;
    emergency_ = 0;
  } else if (e == 14) {
    Signal(FrameEvent::kCallRejected);
  } else if (e == 7) {
    imsi_.clear();
    auth_response_ = 0;
    dialled_.digits = std::string(CurrentText(kEmergencyCallId).substr(0, kDialledDigitsMax));
    dialled_.emergency = 1;
    emergency_ = 1;
  }
  // Since events 2 and 33 clear it above, emergency_ ends as 1 only after event 7.
  if (e != 2 && e != 7 && e != 33) emergency_ = 0;
}

void HeadState::OnTraffic(int s, int /*e*/, int s0, int e0) {
  // Only called with event 0, so s and s0 decide everything below.
  if (e0 == 4 || e0 == 7 || e0 == 8 || e0 == 9) Send(Msg("TR", 1));
  if (TrafficState(s0)) Send(Msg("GA", 1));
  // A repeated idle report in a traffic state changes nothing.
  if (s0 != 3 && s0 != 9 && e0 == 0) return;
  const Store st = ReadStore();
  const int tch_mode = st.tch_mode;
  if (s == 4) {
    // A codec request goes out only on entering state 4 with RRC mode 0. It is the requested EFR
    // codec when tch_mode is 0, else 0, and is sent only if it differs from codec_.
    if (s0 != 4 && st.extended_value(ExtendedSetting::kRrcMode) == 0) {
      const int want = tch_mode == 0 ? st.efr_codec_requested : 0;
      if (want != codec_) Send(Msg("ME", static_cast<uint8_t>(want), 1));
    }
    Signal(FrameEvent::kSpeechState);
    if (tch_mode == 1) Send(Msg("ML", 1, 0));
    if (tch_mode == 2) Send(Msg("ML", 1, 1));
  } else if (s == 5 || s == 6) {
    if (s0 != s && codec_ == 1) Send(Msg("ME", 0, 1));
    // The loop is (re)opened on entering the state, or again after event 9.
    if (s0 != s || e0 == 9) Send(Msg("ER", 1));
    Signal(s == 5 ? FrameEvent::kBerLoopState : FrameEvent::kRberLoopState);
    // The loop the TchMode does not want is ended again.
    if (tch_mode != (s == 5 ? 1 : 2)) Send(Msg("ML", 0, 0));
  }
  // Every traffic entry past the early return sends "DI" 1 and follows the TCH's band.
  Send(Msg("DI", 1));
  FollowBand(false);
}

void HeadState::OnGprsTest(int e, int s0, int e0) {
  if (e == 0) {
    // After event 34 or 35, the head gets the sample counts again, the same store fields
    // SendSampleCounts sends.
    if (e0 == 34 || e0 == 35) {
      Send(Msg("TR", 1));
      const GprsSettings g = ReadStoreWith([](const Store &st) { return st.gprs; });
      Send(HeadMessage("PR")
               .Long(static_cast<uint32_t>(g.ber_samples))
               .Long(static_cast<uint32_t>(g.bler_samples)));
    }
    if (s0 == 10) Send(Msg("GA", 1));
    Signal(FrameEvent::kGprsTestMode);
    Send(Msg("DI", 1));
    FollowBand(false);
  } else if (e == 15) {
    Send(Msg("GA", 1));
  }
}

// After a failed handover the call is still on the channel it had before:
// the library and the head's handover target go back to it.
void HeadState::Retune() {
  // Uses the channel recorded by SetChannelBeforeChange. It runs from Failed, under the state
  // mutex already held.
  const int arfcn = before_arfcn_;
  const int timeslot = before_timeslot_;
  // Both the working channel and the current cell's channel are set back. The system type, read in
  // the same update, converts the ARFCN to the two frequencies.
  const int system_type = UpdateStore([&](Store &st) {
    st.working.tch_arfcn = arfcn;
    st.working.tch_timeslot = timeslot;
    st.current_cell().tch_arfcn = arfcn;
    st.current_cell().tch_timeslot = timeslot;
    return st.system_type;
  });
  // The channel and frequency commands are sent between "RN" 0 and "RN" 1, then "CR".
  Send(Msg("RN", 0));
  Send(HeadMessage("BH").Word(static_cast<uint16_t>(arfcn)));
  Send(Msg("BI", static_cast<uint8_t>(timeslot)));
  Send(HeadMessage("BQ").Long(static_cast<uint32_t>(ArfcnToDownlinkHz(system_type, arfcn))));
  Send(HeadMessage("BR").Long(static_cast<uint32_t>(ArfcnToUplinkHz(system_type, arfcn))));
  Send(Msg("RN", 1));
  Send(Msg("CR"));
}

// ApplyBandOffsets: the offsets of the channel's band become the ones in
// use; the head hears of each change.
void HeadState::FollowBand(bool bcch) {
  // Takes the BCCH channel on arrival on the control channel, the TCH otherwise.
  const int arfcn = ReadStoreWith(
      [bcch](const Store &st) { return bcch ? st.working.bcch_arfcn : st.working.tch_arfcn; });
  const OffsetChange change = TakeBandOffsets(arfcn);
  // The output offset is resent only when it changed, and "FO" only when the input offset changed.
  if (change.output_changed) follow_.ResendLevel();
  if (change.input_changed) Send(HeadMessage("FO").Word(static_cast<uint16_t>(change.now.input)));
}

// ---- Readers
// --------------------------------------------------------------------

void HeadState::TakeReport(ProtocolStateRecord *report) {
  std::lock_guard<kplatform::Mutex> lock(StateMutex());
  // The last entry is never popped. For a queue [A, B], calls return A, then B, then B again. An
  // empty queue gives a default report.
  const StateReport entry = queue_.empty() ? StateReport{} : queue_.front();
  if (queue_.size() > 1) queue_.pop_front();
  report->state = entry.state;
  report->event = entry.event;
  report->detail = entry.detail;
  report->registered = entry.registered;
  report->attached = entry.attached;
  // no_bursts is the current call traffic flag, not a queued value.
  report->no_bursts = call_traffic_;
}

int HeadState::CurrentState() {
  std::lock_guard<kplatform::Mutex> lock(StateMutex());
  return state_;
}

StateReport HeadState::Current() {
  std::lock_guard<kplatform::Mutex> lock(StateMutex());
  return {state_, event_, detail_, registered_, attached_};
}

int HeadState::Registered() {
  std::lock_guard<kplatform::Mutex> lock(StateMutex());
  return registered_;
}

int HeadState::CallTraffic() {
  std::lock_guard<kplatform::Mutex> lock(StateMutex());
  return call_traffic_;
}

int HeadState::CodecInUse() {
  std::lock_guard<kplatform::Mutex> lock(StateMutex());
  return codec_;
}

size_t HeadState::QueuedReports() {
  std::lock_guard<kplatform::Mutex> lock(StateMutex());
  return queue_.size();
}

void HeadState::ReadRegistration(RegistrationRecord *info) {
  std::lock_guard<kplatform::Mutex> lock(StateMutex());
  info->imsi = imsi_;
  info->imei = imei_;
  info->power_class = classmark_.power_class;
  // The low and high power classes read 0 unless the classmark is multiband.
  info->power_class_low = classmark_.multiband ? classmark_.power_class_low : 0;
  info->power_class_high = classmark_.multiband ? classmark_.power_class_high : 0;
  info->revision = classmark_.revision;
  info->a5 = classmark_.a5;
  info->bands = classmark_.bands;
  info->auth_response = auth_response_;
  info->sms = classmark_.sms;
}

void HeadState::ReadDialled(DialledRecord *dialled) {
  std::lock_guard<kplatform::Mutex> lock(StateMutex());
  *dialled = dialled_;
}

void HeadState::ReadMoSms(MoSmsRecord *sms) {
  std::lock_guard<kplatform::Mutex> lock(StateMutex());
  *sms = mo_sms_;
  // The text is cut or padded to the stored length.
  sms->text.resize(static_cast<size_t>(mo_sms_.length));
}

void HeadState::ReadMoSmsBlock(MoSmsBlock *block) {
  std::lock_guard<kplatform::Mutex> lock(StateMutex());
  *block = mo_sms_block_;
}

void HeadState::ReadRxReport(RxReportRecord *report) {
  std::lock_guard<kplatform::Mutex> lock(StateMutex());
  *report = rx_;
}

void HeadState::ReadGprsRxReport(GprsRxReportRecord *report) {
  std::lock_guard<kplatform::Mutex> lock(StateMutex());
  *report = gprs_rx_;
}

void HeadState::ReadGprsAttach(GprsAttachRecord *info) {
  std::lock_guard<kplatform::Mutex> lock(StateMutex());
  *info = gprs_attach_;
  // The IMEI comes from the registration data, not from the attach record.
  info->imei = imei_;
}

TraceBlockBytes HeadState::ReadTraceBlock() {
  std::lock_guard<kplatform::Mutex> lock(StateMutex());
  return trace_;
}

void HeadState::SetChannelBeforeChange(int arfcn, int timeslot) {
  std::lock_guard<kplatform::Mutex> lock(StateMutex());
  before_arfcn_ = arfcn;
  before_timeslot_ = timeslot;
}

void HeadState::SetTraceRequest(int request) {
  std::lock_guard<kplatform::Mutex> lock(StateMutex());
  trace_request_ = request;
}

// Used after a GPRS handoff, so old-channel reports read as invalid until new ones arrive.
void HeadState::InvalidateReports() {
  std::lock_guard<kplatform::Mutex> lock(StateMutex());
  rx_.valid = 0;
  gprs_rx_.received = 0;
}

}  // namespace cdlib::head
