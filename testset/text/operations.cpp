/*
 * Implements the text-command operations on the one process-wide TextState. Each setting goes out
 * through the link's checked Send, and each reading comes back through a header-matched Query;
 * parsed values are mirrored into the Store with ReadStoreWith and UpdateStore. Offset sends
 * remember the last sent input and output offsets, so only changes go out, and a new output offset
 * is followed by the level check. A change of system type or variant runs ResendAllSettings.
 * Registration and dialled records are built from several queries and published under records_mu.
 * The registration timer runs on its own thread and is stopped and joined before any restart.
 */
#include "operations.h"

#include <cstdlib>

#include "deadline.h"
#include "frame.h"
#include "gsm.h"
#include "level_settle.h"
#include "store.h"

namespace cdlib::text {
namespace {

// How long the set may take to report its state settled, and the waits
// for the reported power and timing.
constexpr int kSettleSeconds = 30;
constexpr int kReportWaitSeconds = 5;
constexpr int kTchModeSeconds = 5;

// Goes through link.Send, which is SendChecked without forcing, so the state check may run before
// the line when it is due; TextLink::SendLine would skip that check.
TestSetError SendLine(const std::string& line) { return State().link.Send(line); }

// The plain Query, not QueryHeader: `header` is read as a 0x01-separated list that here holds a
// single alternative.
TestSetError QueryFor(const char* line, const char* header, std::string* reply) {
  return State().link.Query(line, reply, header);
}

bool ArfcnIsHigh(int arfcn) { return IsHighBandArfcn(arfcn); }

}  // namespace

// Built on first use (function-local statics initialise once, even across threads) and never
// deleted, so no destructor runs for it at exit.
TextState& State() {
  static TextState* const state = new TextState;
  return *state;
}

// ---- Protocol state ---------------------------------------------------

TestSetError ReadProtocolStatus(ProtocolStatus* status) {
  std::string reply;
  if (const TestSetError e = State().link.QueryHeader(":SYM:P:S?\n", &reply, "SYM:P:S");
      e != TS_OK) {
    return e;
  }
  return ParseProtocolStatus(reply, status);
}

// Bounded: a set that never reports its state settled
// must not hang the caller.
TestSetError ReadSettledStatus(ProtocolStatus* status) {
  const Deadline deadline = Deadline::AfterSeconds(kSettleSeconds);
  // Polls back to back with no sleep, one query round trip per pass. The deadline is checked only
  // after a read, so at least one read always happens.
  for (;;) {
    if (const TestSetError e = ReadProtocolStatus(status); e != TS_OK) return e;
    if (status->settled != 0) return TS_OK;
    if (deadline.Passed()) return TS_ERR_SYSTEM_TIMEOUT;
  }
}

bool IsCallState(int state) { return state >= 4 && state <= 6; }

int TargetCallState() {
  const int mode = ReadStoreWith([](const Store& s) { return s.tch_mode; });
  // Stored tch_mode 1 gives BER loopback and 2 gives RBER loopback; any other value, for example 0
  // or 4, gives speech.
  return mode == 1 ? kStateBerLoopback : mode == 2 ? kStateRberLoopback : kStateTrafficSpeech;
}

TestSetError RequireControlChannel() {
  ProtocolStatus status;
  if (const TestSetError e = ReadSettledStatus(&status); e != TS_OK) return e;
  return status.state == kStateControlChannel ? TS_OK : TS_ERR_NOT_ON_CONTROL_CHANNEL;
}

TestSetError RequireTrafficChannel() {
  ProtocolStatus status;
  if (const TestSetError e = ReadSettledStatus(&status); e != TS_OK) return e;
  return IsCallState(status.state) ? TS_OK : TS_ERR_NOT_ON_TRAFFIC_CHANNEL;
}

// ---- Channels, offsets, level -------------------------------------------

TestSetError ReadBcchMode(bool* bcch) {
  std::string reply;
  if (const TestSetError e = QueryFor(":SYM:MODE?\n", "SYM:M", &reply); e != TS_OK) return e;
  std::string mode;
  if (const TestSetError e = ParseMode(reply, &mode); e != TS_OK) return e;
  *bcch = mode.compare(0, 4, "BCCH") == 0;
  return TS_OK;
}

TestSetError BandInUseIsHigh(bool* high) {
  bool bcch = false;
  if (const TestSetError e = ReadBcchMode(&bcch); e != TS_OK) return e;
  const CellSettings cell = ReadStoreWith([](const Store& s) { return s.working; });
  *high = ArfcnIsHigh(bcch ? cell.bcch_arfcn : cell.tch_arfcn);
  return TS_OK;
}

TestSetError LevelCheck() {
  std::string reply;
  if (const TestSetError e = QueryFor(":SYM:RF?\n", "SYM:R", &reply); e != TS_OK) return e;
  int level = 0;
  if (const TestSetError e = ParseLevel(reply, &level); e != TS_OK) return e;
  // The compare and the adoption happen in one UpdateStore call, so a changed level is reported
  // once. A second check straight after returns TS_OK.
  return UpdateStore([level](Store& s) {
    if (s.rf_gen_level == level) return TS_OK;
    s.rf_gen_level = level;
    return TS_ERR_LEVEL_CHANGED;
  });
}

namespace {

TestSetError SendInput(int offset) {
  if (const TestSetError e = SendLine(InputOffsetLine(offset)); e != TS_OK) return e;
  // Recorded only after a successful send, so after a failure the old value stays and the next
  // SendChangedOffsets sends the offset again.
  State().last_input_offset = offset;
  return TS_OK;
}

TestSetError SendOutputThenCheck(int offset) {
  if (const TestSetError e = SendLine(OutputOffsetLine(offset)); e != TS_OK) return e;
  State().last_output_offset = offset;
  // The level check's result is returned as it is, so TS_ERR_LEVEL_CHANGED reaches the caller even
  // though the offset went out.
  return LevelCheck();
}

CableOffsets StoredOffsets(bool high) {
  return ReadStoreWith(
      [high](const Store& s) { return s.offsets(high ? RfBand::kHigh : RfBand::kLow); });
}

}  // namespace

TestSetError SendChangedOffsets(const CableOffsets& offsets) {
  TextState& state = State();
  // Example: last sent {0, 0} and offsets {3, 0}: only the input goes, there is no level check,
  // and the result is TS_OK. A failed input send returns before the output is tried.
  if (offsets.input != state.last_input_offset) {
    if (const TestSetError e = SendInput(offsets.input); e != TS_OK) return e;
  }
  if (offsets.output != state.last_output_offset) return SendOutputThenCheck(offsets.output);
  return TS_OK;
}

TestSetError SendRfOffset(int low_band, int high_band) {
  bool high = false;
  if (const TestSetError e = BandInUseIsHigh(&high); e != TS_OK) return e;
  // Example: low_band 2, high_band 4 with a high-band channel in use: 4 goes out as both the input
  // and the output offset.
  const int offset = high ? high_band : low_band;
  if (const TestSetError e = SendInput(offset); e != TS_OK) return e;
  return SendOutputThenCheck(offset);
}

TestSetError SendBandOffsets(RfBand band, const CableOffsets& offsets) {
  bool high = false;
  if (const TestSetError e = BandInUseIsHigh(&high); e != TS_OK) return e;
  // Offsets of the band not in use are not sent here. They go out only when a later channel send
  // switches to that band and SendChangedOffsets finds them changed.
  if (high != (band == RfBand::kHigh)) return TS_OK;
  if (const TestSetError e = SendInput(offsets.input); e != TS_OK) return e;
  return SendOutputThenCheck(offsets.output);
}

TestSetError SendGeneratorLevel(int level) {
  const int old = ReadStoreWith([](const Store& s) { return s.rf_gen_level; });
  // Example: stored level -600 and new level -400: 200 × 10 gives 2000 ms.
  const uint32_t settle_ms = static_cast<uint32_t>(std::abs(old - level)) * 10;
  {
    // The level mutex spans the send, the read-back, the reset of the settled event and the settle
    // request. On any early return the event keeps its previous state.
    std::lock_guard<kplatform::Mutex> hold(GetMutex(FrameMutex::kLevel));
    if (const TestSetError e = SendLine(GeneratorLevelLine(level)); e != TS_OK) return e;
    std::string reply;
    if (const TestSetError e = QueryFor(":SYM:RF?\n", "SYM:R", &reply); e != TS_OK) return e;
    int read_back = 0;
    if (const TestSetError e = ParseLevel(reply, &read_back); e != TS_OK) return e;
    if (read_back != level) return TS_ERR_GEN_LEVEL;
    GetEvent(FrameEvent::kLevelSettled).Reset();
    RequestLevelSettle(settle_ms);
  }
  // Rounds up to whole seconds: 2000 ms adds 2 s and 2001 ms adds 3 s to the next header query's
  // waits.
  State().link.AddExtraReplyWait(static_cast<int>((settle_ms + 999) / 1000));
  return TS_OK;
}

TestSetError RereadChannels() {
  TextState& state = State();
  // Once stopped, re-reads return at once until SendBcch, SendTch or handover mode 2 clears the
  // flag.
  if (state.reread_stopped) return TS_OK;
  std::string reply;
  int tch = 0;
  int timeslot = 0;
  int bcch = 0;
  TestSetError e = QueryFor(":SYM:CH:T?\n", "SYM:C:T", &reply);
  if (e == TS_OK) e = ParseIntAfterBlank(reply, &tch);
  if (e == TS_OK) e = QueryFor(":SYM:CH:S?\n", "SYM:C:S", &reply);
  if (e == TS_OK) e = ParseIntAfterBlank(reply, &timeslot);
  if (e == TS_OK) e = QueryFor(":SYM:CH:C?\n", "SYM:C:C", &reply);
  if (e == TS_OK) e = ParseIntAfterBlank(reply, &bcch);
  // All three queries must succeed before the store changes, so the store never gets only part of
  // the channel set.
  if (e != TS_OK) return e;
  UpdateStore([&](Store& s) {
    // Both the working cell and the stored cell of the current system type take the set's
    // channels.
    for (CellSettings* cell : {&s.working, &s.cells[s.system_type]}) {
      cell->tch_arfcn = tch;
      cell->tch_timeslot = timeslot;
      cell->bcch_arfcn = bcch;
    }
  });
  bool high = false;
  if (e = BandInUseIsHigh(&high); e != TS_OK) return e;
  if (e = SendChangedOffsets(StoredOffsets(high)); e != TS_OK) return e;
  // The flag is set only after a pass that succeeded. Example: handover marked at t, a re-read at
  // t+16 s sets it; one at t+10 s does not.
  if (kplatform::GetClock().Now() >
      state.handover_mark.load() + std::chrono::seconds(kRereadSeconds)) {
    state.reread_stopped = true;
  }
  return TS_OK;
}

TestSetError SendBcch(int arfcn) {
  State().reread_stopped = false;
  bool bcch_mode = false;
  if (const TestSetError e = ReadBcchMode(&bcch_mode); e != TS_OK) return e;
  const int tch = ReadStoreWith([](const Store& s) { return s.working.tch_arfcn; });
  // Outside BCCH mode the new BCCH must share the stored TCH's band. Example: a high-band TCH with
  // a low-band ARFCN gives TS_ERR_CONTROL_BAND, and nothing is sent.
  if (!bcch_mode && ArfcnIsHigh(arfcn) != ArfcnIsHigh(tch)) return TS_ERR_CONTROL_BAND;
  // The offsets of the new channel's band go out before the channel line itself.
  if (const TestSetError e = SendChangedOffsets(StoredOffsets(ArfcnIsHigh(arfcn))); e != TS_OK) {
    return e;
  }
  return SendLine(BcchLine(arfcn));
}

TestSetError SendTch(int arfcn, int timeslot) {
  State().reread_stopped = false;
  bool bcch_mode = false;
  if (const TestSetError e = ReadBcchMode(&bcch_mode); e != TS_OK) return e;
  const int bcch = ReadStoreWith([](const Store& s) { return s.working.bcch_arfcn; });
  // In BCCH mode the TCH must share the stored BCCH's band. No offsets are sent here, and a failed
  // channel send skips the timeslot.
  if (bcch_mode && ArfcnIsHigh(arfcn) != ArfcnIsHigh(bcch)) return TS_ERR_TRAFFIC_BAND;
  if (const TestSetError e = SendLine(TchLine(arfcn)); e != TS_OK) return e;
  return SendLine(TimeslotLine(timeslot));
}

TestSetError SendTchMode(int mode) {
  ProtocolStatus status;
  if (const TestSetError e = ReadSettledStatus(&status); e != TS_OK) return e;
  // Outside a call the mode goes out as the speech word, for the next call.
  if (!IsCallState(status.state)) return SendLine(SpeechLine(TchModeWord(mode)));
  struct Target {
    int protocol_mode;
    int state;
  };
  static constexpr Target kTargets[] = {{6, 4}, {7, 5}, {8, 6}, {9, 4}, {10, 4}};
  // Indexed by TCH mode; any mode outside 0 to 4 uses the first entry. Example: mode 1 sends
  // protocol mode 7 and waits for state 5.
  const Target target = mode >= 0 && mode < 5 ? kTargets[mode] : kTargets[0];
  if (const TestSetError e = WaitLevelSettled(nullptr); e != TS_OK) return e;
  if (const TestSetError e = SendLine(ProtocolModeLine(ProtocolModeWord(target.protocol_mode)));
      e != TS_OK) {
    return e;
  }
  // Succeeds on the target state with sub-state 0. A reported failure ends the wait at once;
  // otherwise the wait gives up after 5 s.
  const Deadline deadline = Deadline::AfterSeconds(kTchModeSeconds);
  for (;;) {
    if (const TestSetError e = ReadProtocolStatus(&status); e != TS_OK) return e;
    if (status.failed != 0) return TS_ERR_PROTOCOL_TIMEOUT;
    if (status.state == target.state && status.sub_state == 0) return TS_OK;
    if (deadline.Passed()) return TS_ERR_SYSTEM_TIMEOUT;
  }
}

TestSetError SendProtocolMode(int mode) {
  if (mode >= 6 && mode <= 10) {
    // Modes 6 to 10 become stored TCH modes 0 to 4, the range TargetCallState and the table in
    // SendTchMode use. Example: mode 8 stores 2.
    UpdateStore([mode](Store& s) { s.tch_mode = mode - 6; });
    ProtocolStatus status;
    if (const TestSetError e = ReadSettledStatus(&status); e != TS_OK) return e;
    if (IsCallState(status.state)) return SendLine(ProtocolModeLine(ProtocolModeWord(mode)));
    // Outside a call the mode applies to the next one.
    return SendLine(SpeechLine(TchModeWord(mode - 6)));
  }
  if (mode == 2) {
    TextState& state = State();
    state.reread_stopped = false;
    // Restarts the channel re-read and opens its window of kRereadSeconds. A level change caused
    // by the offsets is not an error here.
    state.handover_mark = kplatform::GetClock().Now();
    const int tch = ReadStoreWith([](const Store& s) { return s.working.tch_arfcn; });
    const TestSetError offsets = SendChangedOffsets(StoredOffsets(ArfcnIsHigh(tch)));
    if (offsets != TS_OK && offsets != TS_ERR_LEVEL_CHANGED) return offsets;
  }
  // The GPRS modes have no word on these sets.
  if (ProtocolModeWord(mode) == nullptr) return TS_ERR_NOT_IMPLEMENTED;
  return SendLine(ProtocolModeLine(ProtocolModeWord(mode)));
}

TestSetError SendSystemType(int type) {
  const char* system = SystemWord(type);
  const char* variant = VariantWord(type);
  // An unknown type fails before anything is queried.
  if (system == nullptr) return TS_ERR_OPTION_NOT_AVAILABLE;
  TextLink& link = State().link;
  bool changed = false;
  std::string reply;
  std::string word;
  if (const TestSetError e = link.QueryHeader(":SYS:TY?\n", &reply, "SYS:TY"); e != TS_OK) return e;
  if (const TestSetError e = ParseWord(reply, &word); e != TS_OK) return e;
  if (word != system) {
    changed = true;
    if (const TestSetError e = SendLine(SystemTypeLine(system)); e != TS_OK) return e;
    // After a type change the next step waits for any line, up to 15 s, in place of a header
    // query.
    if (const TestSetError e = link.SendAndWaitAnyLine(":SYS:TY?\n"); e != TS_OK) return e;
  }
  if (const TestSetError e = link.QueryHeader(":SYS:VA?\n", &reply, "SYS:VA"); e != TS_OK) return e;
  if (const TestSetError e = ParseWord(reply, &word); e != TS_OK) return e;
  if (word != variant) {
    changed = true;
    if (const TestSetError e = SendLine(VariantLine(variant)); e != TS_OK) return e;
    if (const TestSetError e = link.QueryHeader(":SYS:VA?\n", &reply, "SYS:VA"); e != TS_OK) {
      return e;
    }
  }
  // The full re-send runs only when the type or the variant had to change.
  return changed ? ResendAllSettings() : TS_OK;
}

TestSetError ResendAllSettings() {
  // One snapshot of the store drives every send below, even if the store changes during the
  // re-send. The chain stops at the first error.
  const Store s = ReadStore();
  const auto send = [](const std::string& line) { return SendLine(line); };
  TestSetError e = send(ModulationLine(s.modulation != 0));
  if (e == TS_OK) e = SendBcch(s.working.bcch_arfcn);
  if (e == TS_OK) e = SendTch(s.working.tch_arfcn, s.working.tch_timeslot);
  // The zero offsets go out without being stored: storing them would wipe
  // the operator's cable offsets at every band change.
  if (e == TS_OK) e = SendRfOffset(0, 0);
  // The level check of the zero offsets may report a change; the stored level is sent next anyway.
  if (e == TS_ERR_LEVEL_CHANGED) e = TS_OK;
  if (e == TS_OK) e = SendGeneratorLevel(s.rf_gen_level);
  if (e == TS_OK) e = SendBandOffsets(RfBand::kLow, s.offsets(RfBand::kLow));
  if (e == TS_OK) e = SendBandOffsets(RfBand::kHigh, s.offsets(RfBand::kHigh));
  if (e == TS_OK) e = send(MsPowerLine(s.working.ms_power_level));
  if (e == TS_OK) e = send(TimingAdvanceLine(s.timing_advance));
  for (size_t q = 0; q < kRxQuantityCount && e == TS_OK; ++q) {
    const auto quantity = static_cast<RxQuantity>(q);
    e = send(SamplesLine(quantity, s.rx_sample_count(quantity)));
  }
  if (e == TS_OK) e = send(LacLine(s.lac));
  if (e == TS_OK) e = send(BccLine(s.bcc));
  if (e == TS_OK) e = send(NccLine(s.ncc));
  // A set broadcast MNC3 stops the chain here, before the MNC, and none of the later settings go
  // out.
  if (e == TS_OK && s.broadcast_mnc3 != 0) e = TS_ERR_NOT_SUPPORTED;
  if (e == TS_OK) e = send(MncLine(s.mnc));
  if (e == TS_OK) e = send(MccLine(s.mcc));
  if (e == TS_OK) e = send(TchTscLine(s.tch_tsc));
  if (e == TS_OK) e = send(MinLevelLine(MinLevelToRxLev(s.min_level_for_access)));
  for (int word = 0; word < 4 && e == TS_OK; ++word) {
    // The challenge words go out numbered 1 to 4.
    e = send(ChallengeLine(word + 1, s.authent_challenge[word]));
  }
  if (e == TS_OK) e = send(ResponseLine(s.authent_response));
  if (e == TS_OK) e = send(ImsiAttachLine(s.imsi_attach != 0));
  // The IMSI goes out only when the stored one is not empty.
  if (e == TS_OK && s.imsi[0] != '\0') e = send(ImsiLine(s.imsi.data()));
  for (size_t q = 0; q < kTxBurstQuantityCount && e == TS_OK; ++q) {
    const auto quantity = static_cast<TxBurstQuantity>(q);
    e = send(BurstsLine(quantity, s.tx_burst_count(quantity)));
  }
  if (e == TS_OK) e = send(TxMeasModeLine(s.tx_meas_mode));
  return e;
}

// ---- Mobile's records -------------------------------------------------

TestSetError ReadReports(Reports* reports) {
  std::string reply;
  if (const TestSetError e = QueryFor(":SYM:RE?\n", "SYM:RE", &reply); e != TS_OK) return e;
  return ParseReports(reply, reports);
}

namespace {

TestSetError WaitForReported(kplatform::Event* abort, bool timing) {
  // The wanted value is read from the store once, before polling starts.
  const int wanted = ReadStoreWith(
      [timing](const Store& s) { return timing ? s.timing_advance : s.working.ms_power_level; });
  const Deadline deadline = Deadline::AfterSeconds(kReportWaitSeconds);
  for (;;) {
    Reports reports;
    if (const TestSetError e = ReadReports(&reports); e != TS_OK) return e;
    const int reported = timing ? reports.timing_advance : reports.power_level;
    // Both a valid report and a match are needed. An abort is noticed only after each read, and
    // the deadline is 5 s.
    if (reports.valid != 0 && reported == wanted) return TS_OK;
    if (abort != nullptr && abort->IsSet()) return TS_ERR_USER_ABORT;
    if (deadline.Passed()) {
      return timing ? TS_ERR_TIMING_REPORT_MISMATCH : TS_ERR_POWER_REPORT_MISMATCH;
    }
  }
}

// Power class of the mobile from its classmark.
int PowerClassOf(const Classmark& c, int bcch) {
  // Multiband: the class follows the stored BCCH's band. Otherwise, with both classes set, bands
  // bit 4 or 8 picks the high class; with only one set, that one. With neither set, the result is
  // 0.
  if (c.multiband != 0) return ArfcnIsHigh(bcch) ? c.class_high : c.class_low;
  if (c.class_low != 0 && c.class_high != 0) return (c.bands & (4 | 8)) != 0 ? c.class_high : c.class_low;
  if (c.class_low != 0) return c.class_low;
  return c.class_high;
}

}  // namespace

TestSetError WaitForReportedPower(kplatform::Event* abort) { return WaitForReported(abort, false); }
TestSetError WaitForReportedTiming(kplatform::Event* abort) { return WaitForReported(abort, true); }

TestSetError ReadRegistrationRecord() {
  RegistrationRecord record;
  // Defaults that stay where the set reports nothing valid: the IMEI stays "INVALID" when its
  // identity is invalid.
  record.imei = "INVALID";
  record.power_class = record.power_class_low = record.power_class_high = 2;
  record.revision = 1;
  record.a5 = 1;
  record.bands = 1;
  std::string reply;
  std::string message;
  TestSetError e = QueryFor(":SYM:MES?\n", "SYM:MES", &reply);
  if (e == TS_OK) e = ParseMessage(reply, kMessageChars, &message);
  if (e != TS_OK) return e;
  const bool emergency = message.compare(0, 9, "EMERGENCY") == 0;
  bool valid = false;
  std::string identity;
  // An emergency message skips the IMSI and the authentication response.
  if (!emergency) {
    if (e = QueryFor(":SYM:IMS?\n", "SYM:IMS", &reply); e != TS_OK) return e;
    if (e = ParseIdentity(reply, kImsiChars, true, &valid, &identity); e != TS_OK) return e;
    if (valid) {
      record.imsi = identity;
      // The paging identity follows the registered mobile.
      UpdateStore([&identity](Store& s) {
        // Cleared first so that a shorter identity leaves no old characters behind.
        s.imsi.fill('\0');
        identity.copy(s.imsi.data(), kImsiChars);
      });
    }
  }
  if (e = QueryFor(":SYM:IME?\n", "SYM:IME", &reply); e != TS_OK) return e;
  if (e = ParseIdentity(reply, kImeiChars, false, &valid, &identity); e != TS_OK) return e;
  if (valid) record.imei = identity;
  Classmark cm;
  if (e = QueryFor(":SYM:CL?\n", "SYM:CL", &reply); e != TS_OK) return e;
  if (e = ParseClassmark(reply, &cm); e != TS_OK) return e;
  // Revision 1 stays 1; any other value becomes 2.
  record.revision = cm.revision == 1 ? 1 : 2;
  record.bands = cm.bands;
  record.a5 = cm.a5;
  record.sms = cm.sms;
  const int bcch = ReadStoreWith([](const Store& s) { return s.working.bcch_arfcn; });
  record.power_class = PowerClassOf(cm, bcch);
  // The record carries separate band classes only for multiband mobiles, while the store always
  // gets both classmark classes.
  record.power_class_low = cm.multiband != 0 ? cm.class_low : 0;
  record.power_class_high = cm.multiband != 0 ? cm.class_high : 0;
  if (!emergency) {
    bool present = false;
    uint32_t response = 0;
    if (e = QueryFor(":SYM:A?\n", "SYM:A", &reply); e != TS_OK) return e;
    if (e = ParseAuthResponse(reply, &present, &response); e != TS_OK) return e;
    record.auth_response = response;
  }
  UpdateStore([&](Store& s) {
    s.mobile.power_class = record.power_class;
    s.mobile.power_class_low = cm.class_low;
    s.mobile.power_class_high = cm.class_high;
    s.mobile.revision = record.revision;
  });
  // Published only after every query succeeded; an earlier failure keeps the previous record,
  // though the stored IMSI may already have changed.
  std::lock_guard<std::mutex> hold(State().records_mu);
  State().registration = record;
  return TS_OK;
}

TestSetError ReadDialledDigits() {
  std::string reply;
  std::string message;
  TestSetError e = QueryFor(":SYM:MES?\n", "SYM:MES", &reply);
  if (e == TS_OK) e = ParseMessage(reply, kMessageChars, &message);
  if (e != TS_OK) return e;
  DialledRecord record;
  if (message.compare(0, 9, "EMERGENCY") == 0) {
    record = EmergencyCallRecord();
  } else {
    bool valid = false;
    if (e = QueryFor(":SYM:D?\n", "SYM:D", &reply); e != TS_OK) return e;
    if (e = ParseDialled(reply, &valid, &record.digits); e != TS_OK) return e;
    // An invalid dialled report leaves the digits empty.
    if (!valid) record.digits.clear();
  }
  std::lock_guard<std::mutex> hold(State().records_mu);
  State().dialled = record;
  return TS_OK;
}

// ---- Registration timer -------------------------------------------------

namespace {

void RegistrationTimer(int seconds) {
  kplatform::Event& done = GetEvent(FrameEvent::kRegistrationTimerStop);
  const uint32_t ms = static_cast<uint32_t>(seconds) * 1000;
  // Any result but a time-out, the stop event among them, ends the timer without changes.
  if (kplatform::WaitForSingle(done, ms) != kplatform::kWaitTimeout) return;
  int bcc = 0;
  {
    std::lock_guard<kplatform::Mutex> hold(GetMutex(FrameMutex::kCounter));
    // Example: BCC 7 becomes 0. The counter mutex serialises this with other holders of that
    // mutex.
    bcc = UpdateStore([](Store& s) { return s.bcc = (s.bcc + 1) % 8; });
  }
  (void)SendLine(BccLine(bcc));
  (void)SendLine(ProtocolModeLine(ProtocolModeWord(0)));
  // Send errors are ignored. A second full wait must also time out before the timed-out event is
  // set, so the event comes after twice `seconds`.
  if (kplatform::WaitForSingle(done, ms) != kplatform::kWaitTimeout) return;
  GetEvent(FrameEvent::kRegistrationTimedOut).Set();
}

}  // namespace

void StartRegistrationTimer(int seconds) {
  StopRegistrationTimer();
  // Events are reset only after the old timer was joined, so a stale stop or time-out cannot reach
  // the new thread.
  GetEvent(FrameEvent::kRegistrationTimerStop).Reset();
  GetEvent(FrameEvent::kRegistrationTimedOut).Reset();
  State().registration_timer = kplatform::Thread::Start([seconds] { RegistrationTimer(seconds); });
}

void StopRegistrationTimer() {
  TextState& state = State();
  // Without a running timer there is nothing to do. Otherwise the thread is stopped through its
  // event and joined before it is released.
  if (!state.registration_timer) return;
  GetEvent(FrameEvent::kRegistrationTimerStop).Set();
  state.registration_timer->Join();
  state.registration_timer.reset();
}

}  // namespace cdlib::text
