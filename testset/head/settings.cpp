// The head branches of the settings operations; see settings.h.
#include "settings.h"

#include <cstdlib>
#include <functional>
#include <initializer_list>

#include "cdlib.h"
#include "frame.h"
#include "gsm.h"
#include "head_codes.h"
#include "level_settle.h"
#include "levels.h"

namespace cdlib::head {

namespace {

using Step = std::function<int()>;

// Runs the steps in order; the first that fails ends the run with its code.
int Steps(std::initializer_list<Step> steps) {
  // Steps run in list order and nothing after a failing step runs; an empty list returns kOk.
  for (const Step& step : steps) {
    const int result = step();
    if (result != kOk) return result;
  }
  return kOk;
}

// Waits up to `ms` for a procedure event: true when it was set.
bool WaitEvent(FrameEvent id, uint32_t ms) {
  // Only kWaitObject0 counts as set; a timeout or any other wait result gives false.
  return kplatform::WaitForSingle(GetEvent(id), ms) == kplatform::kWaitObject0;
}

RfBand BandOf(int arfcn) { return IsHighBandArfcn(arfcn) ? RfBand::kHigh : RfBand::kLow; }

// "DA": 0 for GSM 900 and 850, 1 for DCS 1800 and 900/1800, 2 for the
// types with PCS 1900.
uint8_t HeadBand(int type) {
  // Any type not listed, including values outside 0-6, maps to 0.
  switch (type) {
    case 1:
    case 3:
      return 1;
    case 2:
    case 4:
    case 6:
      return 2;
    default:
      return 0;
  }
}

std::span<const uint8_t> Bytes(std::string_view text) {
  // The span points at the text's own bytes and stays valid only while that text lives.
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

constexpr uint32_t kCodecAckMs = 2000;
constexpr uint32_t kLoopbackMs = 10000;

}  // namespace

// ---- Cell and channels ---------------------------------------------------------

int HeadSettings::SetSystemType(int type) {
  const Store st = ReadStore();  // already the new type's working values
  const CellSettings& cell = st.working;
  // Every step reads the cell values from the snapshot taken above; a type outside 0-6 skips only
  // the band command and the rest still runs.
  return Steps({
      [&] { return type >= 0 && type <= 6 ? commands_.SystemType(HeadBand(type)) : kOk; },
      [&] { return commands_.UpdateSysInfo(); },
      [&] { return SetBcchArfcn(cell.bcch_arfcn); },
      [&] { return SetTchArfcn(cell.tch_arfcn, cell.tch_timeslot); },
      // Off the control channel the RACH level waits in the store for the
      // next return to it; that is not a failure of the type change.
      [&] { return OnControlChannel() ? SetMsRachPower(cell.ms_rach_power_level) : kOk; },
      [&] { return SetMsPower(cell.ms_power_level); },
      [&] { return commands_.MAPRxMode(1); },
      [&] { return commands_.SwitchBCCHTCH(0); },
  });
}

int HeadSettings::SetBcchArfcn(int arfcn) {
  // The frequencies come from the stored system type, and RACH attempts are off while the channel
  // changes and on again at the end.
  const int type = ReadStoreWith([](const Store& s) { return s.system_type; });
  const auto a = static_cast<uint16_t>(arfcn);
  return Steps({
      [&] { return commands_.RACHAttempts(0); },
      [&] { return commands_.BCCHARFCN(a); },
      [&] { return commands_.BCCHTxFreq(static_cast<uint32_t>(ArfcnToDownlinkHz(type, arfcn))); },
      [&] { return commands_.BCCHRxFreq(static_cast<uint32_t>(ArfcnToUplinkHz(type, arfcn))); },
      [&] { return OnControlChannel() ? commands_.SwitchBCCHTCH(0) : kOk; },
      [&] { return commands_.UpdateSysInfo(); },
      [&] { return commands_.UpdateGenInfo(); },
      [&] { return commands_.RACHAttempts(1); },
  });
}

int HeadSettings::SetTchArfcn(int arfcn, int timeslot) {
  const Store st = ReadStore();
  // The channel before the change is recorded even when the head is not reprogrammed below.
  state_.SetChannelBeforeChange(st.working.tch_arfcn, st.working.tch_timeslot);
  const int s = state_.CurrentState();
  if (s != 3 && s != 9) return kOk;  // a call's channel changes by handover
  const int type = st.system_type;
  const int result = Steps({
      [&] { return commands_.RACHAttempts(0); },
      [&] { return commands_.TCHTxFreq(static_cast<uint32_t>(ArfcnToDownlinkHz(type, arfcn))); },
      [&] { return commands_.TCHRxFreq(static_cast<uint32_t>(ArfcnToUplinkHz(type, arfcn))); },
      [&] { return commands_.TCHARFCN(static_cast<uint16_t>(arfcn)); },
      [&] { return commands_.TCHTN(static_cast<uint8_t>(timeslot)); },
      [&] { return commands_.UpdateGenInfo(); },
      [&] { return commands_.RACHAttempts(1); },
  });
  // Only TCH test mode (state 9) goes on to follow the band; a failure returns its code at once.
  if (result != kOk || s != 9) return result;
  // In TCH test mode the generator follows the new channel's band at once.
  const CableOffsets band = st.offsets(BandOf(arfcn));
  const CableOffsets before = st.offsets_in_use;
  // The new band's offsets must be in use before the level is re-sent, because SetGeneratorLevel
  // takes offsets_in_use.output off the level.
  UpdateStore([&](Store& w) { w.offsets_in_use = band; });
  // Only a changed output offset needs the level re-sent; if that fails, the previous offsets are
  // put back so the store matches what the head generates.
  if (band.output != before.output) {
    const int level = SetGeneratorLevel(st.rf_gen_level, true);
    if (level != kOk) {
      UpdateStore([&](Store& w) { w.offsets_in_use = before; });
      return level;
    }
  }
  // The input offset is sent in every case, also when it did not change.
  return commands_.InputOffset(static_cast<int16_t>(band.input));
}

int HeadSettings::SetMsPower(int level) {
  const auto l = static_cast<uint8_t>(level);
  const int s = state_.CurrentState();
  const int result = Steps({
      [&] {
        // Only on the control channel (state 3) is the expected receive level re-sent before the
        // power; it is worked out from the store.
        if (s != 3) return kOk;
        return commands_.AA1SetRecLev(static_cast<int16_t>(ReadStoreWith(ExpectedLevel)));
      },
      [&] { return commands_.MobInitTCHPwr(l); },
      [&] { return commands_.MobOrderedPwr(l); },
  });
  if (result != kOk) return result;
  // In GPRS test mode (state 10) the GPRS handover brings the new level in, and the system-info
  // update and TX restart below are skipped.
  if (s == 10) {
    gprs_handover_();
    return result;
  }
  return Steps({
      [&] { return commands_.UpdateSysInfo(); },
      [&] {
        // Reports are invalidated before the TX measurement restarts, and the restart is marked
        // pending even when TxMeasMode fails; its code is the one returned.
        state_.InvalidateReports();
        const int restart = commands_.TxMeasMode(2);
        state_.SetTxRestartPending();
        return restart;
      },
  });
}

int HeadSettings::SetMsRachPower(int level) {
  // Nothing of it reaches the head off the control channel, so nothing is
  // stored either, as for the other control-channel settings.
  if (!OnControlChannel()) return TS_ERR_NOT_ON_CONTROL_CHANNEL;
  // The expected level is worked out from a copy holding the new level; the store itself is not
  // written here.
  Store with_level = ReadStore();
  with_level.working.ms_rach_power_level = level;
  return Steps({
      [&] { return commands_.AA1SetRecLev(static_cast<int16_t>(ExpectedLevel(with_level))); },
      [&] { return commands_.MobMaxRACHPwr(static_cast<uint8_t>(level)); },
      [&] { return commands_.UpdateSysInfo(); },
      [&] {
        state_.InvalidateReports();
        const int restart = commands_.TxMeasMode(2);
        state_.SetTxRestartPending();
        return restart;
      },
  });
}

int HeadSettings::SetMsTiming(int timing_advance) {
  const auto ta = static_cast<uint8_t>(timing_advance);
  const int result = Steps({
      [&] { return commands_.InitSDCCHAdv(ta); },
      [&] { return commands_.OrderedAdv(ta); },
      [&] { return commands_.UpdateSysInfo(); },
  });
  if (result != kOk) return result;
  state_.InvalidateReports();
  // Outside GPRS test mode the handover ends at once with 71.
  gprs_handover_();
  return result;
}

// ---- Generator and offsets --------------------------------------------------------

int HeadSettings::SetGeneratorLevel(int level, bool waiting) {
  kplatform::Mutex& mu = GetMutex(FrameMutex::kLevel);
  // Waits without limit for LevelMutex; a result other than object or abandoned returns 1 with
  // nothing sent.
  const int got = mu.Lock(kplatform::kInfinite);
  if (got != kplatform::kWaitObject0 && got != kplatform::kWaitAbandoned0) return 1;
  const Store st = ReadStore();
  // The head gets the level minus the output offset in use, e.g. level -600 with offset 15 sends
  // -615.
  const auto value = static_cast<int16_t>(level - st.offsets_in_use.output);
  const int result = waiting ? commands_.AA2GenLev(value) : commands_.AA2GenLevAsync(value);
  if (result == kOk) {
    // Stored before LevelMutex is released, so that a level re-sent for a
    // band change, which waits for the mutex, sends this level.
    UpdateStore([level](Store& w) { w.rf_gen_level = level; });
    GetEvent(FrameEvent::kLevelSettled).Reset();
    // Levels in 0.1 dBm: 10 dB take 1 s to settle.
    RequestLevelSettle(
        static_cast<uint32_t>(std::abs(std::abs(st.rf_gen_level) - std::abs(level))) * 10);
  }
  // The mutex is released on the success and failure paths alike.
  mu.Release();
  return result;
}

int HeadSettings::ApplyOutputOffset(RfBand band, int value) {
  const Store st = ReadStore();
  // The band in use is the BCCH's on the control channel and the TCH's otherwise; an offset for
  // the other band, or an unchanged one, changes nothing.
  const int arfcn = OnControlChannel() ? st.working.bcch_arfcn : st.working.tch_arfcn;
  if (BandOf(arfcn) != band || st.offsets_in_use.output == value) return kOk;
  const int old = st.offsets_in_use.output;
  UpdateStore([&](Store& w) { w.offsets_in_use.output = value; });
  // The stored level is re-sent so the new offset takes effect; on failure the old offset is
  // restored.
  const int result = SetGeneratorLevel(st.rf_gen_level, true);
  if (result != kOk) UpdateStore([&](Store& w) { w.offsets_in_use.output = old; });
  return result;
}

int HeadSettings::ApplyInputOffset(RfBand band, int value) {
  const Store st = ReadStore();
  const bool control = OnControlChannel();
  const int arfcn = control ? st.working.bcch_arfcn : st.working.tch_arfcn;
  // The offset is stored only for the band in use, yet the in-use input offset is sent whichever
  // band was given.
  if (BandOf(arfcn) == band) UpdateStore([&](Store& w) { w.offsets_in_use.input = value; });
  if (control) {
    // On the control channel the expected level is re-sent first, and its failure returns before
    // the input offset is sent.
    const int result = commands_.AA1SetRecLev(static_cast<int16_t>(ReadStoreWith(ExpectedLevel)));
    if (result != kOk) return result;
  }
  const int input = ReadStoreWith([](const Store& s) { return s.offsets_in_use.input; });
  return commands_.InputOffset(static_cast<int16_t>(input));
}

int HeadSettings::SetBandRfOffset(RfBand band, CableOffsets offsets) {
  const int result = ApplyOutputOffset(band, offsets.output);
  if (result != kOk) return result;
  (void)ApplyInputOffset(band, offsets.input);  // its errors are not the caller's
  return kOk;
}

int HeadSettings::SetRfOffset(int low_band, int high_band) {
  // Both bands are applied even when the low one fails; the high band's error is returned ahead of
  // the low band's.
  const int low = SetBandRfOffset(RfBand::kLow, {low_band, low_band});
  const int high = SetBandRfOffset(RfBand::kHigh, {high_band, high_band});
  return high != kOk ? high : low;
}

int HeadSettings::AddTchFreqOffset(int offset_hz) {
  const Store st = ReadStore();
  // The sum is taken in 64 bits, so adding the offset cannot overflow int; only the TCH transmit
  // frequency moves, not its ARFCN.
  const int64_t hz = int64_t{ArfcnToDownlinkHz(st.system_type, st.working.tch_arfcn)} + offset_hz;
  return commands_.TCHTxFreq(static_cast<uint32_t>(hz));
}

int HeadSettings::SetModulation(int on) {
  // The head's flag is inverted: a non-zero `on` sends 0. The stored level is then re-sent.
  const int result = commands_.ModOnOff(on != 0 ? 0 : 1, 0);
  if (result != kOk) return result;
  return SetGeneratorLevel(ReadStoreWith([](const Store& s) { return s.rf_gen_level; }), true);
}

// ---- Traffic-channel modes --------------------------------------------------------

int HeadSettings::BringCodecTo(int efr) {
  // The ack event is reset before the codec is sent, so an earlier ack is not taken for this one;
  // an ack that never comes is not an error.
  GetEvent(FrameEvent::kCodecAck).Reset();
  const int result = commands_.SpeechCodec(static_cast<uint8_t>(efr));
  if (result == kOk) (void)WaitEvent(FrameEvent::kCodecAck, kCodecAckMs);
  return result;
}

// HeadSetTchMode: a loop running is ended first; the speech report that
// follows makes the state machine start the new mode's loop.
int HeadSettings::SetTchMode(int mode) {
  const int s = state_.CurrentState();
  if (s == 3) return kOk;  // the frame stores it for the next call
  // `loop` is non-zero only in states 5 and 6, where a loop is running.
  const int loop = s == 5 ? 1 : s == 6 ? 2 : 0;
  (void)WaitLevelSettled(nullptr);
  UpdateStore([&](Store& w) { w.tch_mode = mode; });
  int result = kOk;
  // Codec 1 is brought back to 0 before any mode other than 0.
  if (state_.CodecInUse() == 1 && mode != 0) {
    result = BringCodecTo(0);
    if (result != kOk) return result;
  }
  // Modes 0 and 3 send ConverseMode 1 and 0, mode 4 sends 2; modes 1 and 2 send none.
  if (mode == 0 || mode == 3) result = commands_.ConverseMode(mode == 0 ? 1 : 0);
  if (mode == 4) result = commands_.ConverseMode(2);
  if (result != kOk) return result;
  // These events are reset before the loop commands, so reports from before the change are not
  // taken as the new ones.
  for (FrameEvent e :
       {FrameEvent::kSpeechState, FrameEvent::kBerLoopState, FrameEvent::kRberLoopState}) {
    GetEvent(e).Reset();
  }
  // A running loop is ended and its end awaited for up to 10 s; no loop-start command follows
  // here, since the speech report makes the state machine start the new loop.
  if (loop != 0) {
    result = commands_.MobLoopback(0, 0);
    if (result != kOk) return result;
    if (!WaitEvent(FrameEvent::kSpeechState, kLoopbackMs)) return TS_ERR_LOOPBACK_END_TIMEOUT;
  } else if (mode == 1 || mode == 2) {
    result = commands_.MobLoopback(1, mode == 1 ? 0 : 1);
    if (result != kOk) return result;
  }
  // On both paths modes 1 and 2 wait for their loop to start: mode 1 on the BER loop event, mode 2
  // on the RBER one.
  if (mode == 1 || mode == 2) {
    const FrameEvent started = mode == 1 ? FrameEvent::kBerLoopState : FrameEvent::kRberLoopState;
    if (!WaitEvent(started, kLoopbackMs)) return TS_ERR_LOOPBACK_START_TIMEOUT;
  }
  if (mode == 0) {
    // Back in mode 0, the codec follows the one requested in the store.
    const int efr = ReadStoreWith([](const Store& w) { return w.efr_codec_requested; });
    if (state_.CodecInUse() != efr) return BringCodecTo(efr);
  }
  return kOk;
}

int HeadSettings::SetEnableEfrCodec(int on) {
  const int tch_mode = ReadStoreWith([](const Store& s) { return s.tch_mode; });
  if (state_.CurrentState() != 4 || tch_mode != 0) return kOk;  // applied at the next call
  (void)WaitLevelSettled(nullptr);
  return BringCodecTo(on);
}

int HeadSettings::SetFftMode(int mode) {
  // Modes 0 to 128 inclusive are accepted.
  if (mode < 0 || mode > 128) return TS_ERR_OUT_OF_RANGE;
  return commands_.FftMode(mode);
}

// ---- Cell identity, access and options ------------------------------------------------

int HeadSettings::SetLac(int lac) {
  return Steps({
      [&] { return commands_.RACHAttempts(0); },
      [&] { return commands_.BSLAC(static_cast<uint16_t>(lac)); },
      [&] { return commands_.UpdateSysInfo(); },
      [&] { return commands_.RACHAttempts(1); },
  });
}

int HeadSettings::SetBcc(int bcc) {
  const auto b = static_cast<uint8_t>(bcc);
  return Steps({
      [&] { return commands_.BCCHTSC(b); },
      [&] { return commands_.BSBCC(b); },
      [&] { return commands_.UpdateSysInfo(); },
      [&] { return commands_.UpdateGenInfo(); },
  });
}

int HeadSettings::SetNcc(int ncc) {
  return Steps({[&] { return commands_.BSNCC(static_cast<uint8_t>(ncc)); },
                [&] { return commands_.UpdateSysInfo(); }});
}

int HeadSettings::SetMnc(int mnc) {
  // The MNC is sent as three digits when the store's broadcast_mnc3 is non-zero.
  const bool three = ReadStoreWith([](const Store& s) { return s.broadcast_mnc3 != 0; });
  return Steps({
      [&] { return commands_.RACHAttempts(0); },
      [&] { return commands_.BSMNC(mnc, three); },
      [&] { return commands_.UpdateSysInfo(); },
      [&] { return commands_.RACHAttempts(1); },
  });
}

int HeadSettings::SetMcc(int mcc) {
  return Steps({
      [&] { return commands_.RACHAttempts(0); },
      [&] { return commands_.BSMCC(mcc); },
      [&] { return commands_.UpdateSysInfo(); },
      [&] { return commands_.RACHAttempts(1); },
  });
}

int HeadSettings::SetTchTsc(int tsc) {
  return Steps({
      [&] { return commands_.TCHTSC(static_cast<uint8_t>(tsc)); },
      [&] { return commands_.UpdateSysInfo(); },
      [&] { return commands_.UpdateGenInfo(); },
  });
}

int HeadSettings::SetCellBarAccess(int barred) {
  return Steps({[&] { return commands_.CellBarAccess(static_cast<uint8_t>(barred)); },
                [&] { return commands_.UpdateSysInfo(); }});
}

int HeadSettings::SetMinLevelForAccess(int rx_lev) {
  return Steps({[&] { return commands_.MobInitSysCon(static_cast<uint8_t>(rx_lev), 3, 0); },
                [&] { return commands_.UpdateSysInfo(); }});
}

int HeadSettings::SetImsiAttach(int allowed) {
  return Steps({[&] { return commands_.IMSIAtDeAllowed(static_cast<uint8_t>(allowed)); },
                [&] { return commands_.UpdateSysInfo(); }});
}

int HeadSettings::SetImsi(std::string_view imsi) { return commands_.PagingImsi(imsi); }

int HeadSettings::SetAuthentChallenge(const std::array<uint32_t, 4>& words) {
  return commands_.AuthRandom(words);
}

int HeadSettings::SetEnquiryMode(int mode) {
  return commands_.EnquiryMode(static_cast<uint8_t>(mode));
}

// The head's 32 data bytes carry the int big-endian in bytes 0-3.
int HeadSettings::ResumeProtocol(int event, int a, int b) {
  // Only events 28, 29 and 30 are passed on.
  if (event < 28 || event > 30) return TS_ERR_INVALID_REQUEST;
  std::array<uint8_t, 32> data{};
  const auto v = static_cast<uint32_t>(b);
  // E.g. b = 0x01020304 fills bytes 0-3 with 01 02 03 04, the rest stays 0; b = -1 gives FF FF FF
  // FF.
  for (size_t k = 0; k < 4; ++k) data[k] = static_cast<uint8_t>(v >> (24 - 8 * k));
  return commands_.ResumeProtocol(static_cast<uint8_t>(event), static_cast<uint8_t>(a), data);
}

int HeadSettings::SetEnableExtensions(int on) {
  if (!OnControlChannel()) return TS_ERR_NOT_ON_CONTROL_CHANNEL;
  return commands_.EnableExtensions(static_cast<uint8_t>(on));
}

int HeadSettings::ProgramHandoverTarget() {
  // The target is the stored working TCH channel, set as the alternate frequencies so the active
  // ones stay until InitHandOff or GprsHandoff switches.
  const Store st = ReadStore();
  const int arfcn = st.working.tch_arfcn;
  return Steps({
      [&] { return commands_.RACHAttempts(0); },
      [&] { return commands_.TCHARFCN(static_cast<uint16_t>(arfcn)); },
      [&] { return commands_.TCHTN(static_cast<uint8_t>(st.working.tch_timeslot)); },
      [&] {
        return commands_.TCHAltTxFreq(
            static_cast<uint32_t>(ArfcnToDownlinkHz(st.system_type, arfcn)));
      },
      [&] {
        return commands_.TCHAltRxFreq(
            static_cast<uint32_t>(ArfcnToUplinkHz(st.system_type, arfcn)));
      },
      [&] { return commands_.RACHAttempts(1); },
  });
}

int HeadSettings::SetExtendedSetting(ExtendedSetting which, int value) {
  const auto v = static_cast<uint8_t>(value);
  // Wraps one step between RACH attempts off and a system-info update and RACH attempts on; the
  // wrapped step's failure skips the rest.
  const auto with_update = [&](const Step& step) {
    return Steps({[&] { return commands_.RACHAttempts(0); }, step,
                  [&] { return commands_.UpdateSysInfo(); },
                  [&] { return commands_.RACHAttempts(1); }});
  };
  switch (which) {
    case ExtendedSetting::kRrcMode:
      return OnControlChannel() ? commands_.RrcMode(v) : TS_ERR_NOT_ON_CONTROL_CHANNEL;
    case ExtendedSetting::kMoCallAlert:
      return OnControlChannel() ? commands_.MoCallAlert(v) : TS_ERR_NOT_ON_CONTROL_CHANNEL;
    case ExtendedSetting::kSio:
      return OnControlChannel() ? commands_.Sio(v) : TS_ERR_NOT_ON_CONTROL_CHANNEL;
    case ExtendedSetting::kBcchAgcOpen: {
      if (!OnControlChannel()) return TS_ERR_NOT_ON_CONTROL_CHANNEL;
      Store with_flag = ReadStore();
      // As in SetMsRachPower, a copy holding the new flag gives the expected level; the store is
      // not written.
      with_flag.extended_value(ExtendedSetting::kBcchAgcOpen) = value;
      return commands_.AA1SetRecLev(static_cast<int16_t>(ExpectedLevel(with_flag)));
    }
    case ExtendedSetting::kNeighbourCellUserDefined:
      return with_update([&] { return commands_.NeighbourCellUserDefined(v); });
    case ExtendedSetting::kCellId:
      return with_update([&] { return commands_.BSCI(static_cast<uint16_t>(value)); });
    case ExtendedSetting::kRejectRachMode:
      // The reject settings need neither the control channel nor a system-info update.
      return commands_.RejectRachMode(v);
    case ExtendedSetting::kRejectRachWait:
      return commands_.RejectRachWait(v);
  }
  // A value outside the switch sends nothing and returns kOk.
  return kOk;
}

int HeadSettings::SetMtSmsAddress(bool originating, std::string_view address) {
  return commands_.SmsAddress(originating ? 1 : 0, Bytes(address));
}

int HeadSettings::SetMtSmsServiceCentreTimestamp(const SmsTimestamp& stamp) {
  return commands_.SmsTimestamp(0, stamp.octets);
}

int HeadSettings::SetNeighbourCellData(const NeighbourCellData& cells) {
  const int result = commands_.NeighbourCellData(cells.octets);
  if (result != kOk) return result;
  const bool user_defined = ReadStoreWith([](const Store& s) {
    return s.extended_value(ExtendedSetting::kNeighbourCellUserDefined) != 0;
  });
  // The system info is updated only when user-defined neighbour cells are on.
  if (!user_defined) return kOk;
  return Steps({[&] { return commands_.RACHAttempts(0); },
                [&] { return commands_.UpdateSysInfo(); },
                [&] { return commands_.RACHAttempts(1); }});
}

int HeadSettings::SetClearFromLandCauseData(int cause) {
  std::array<uint8_t, 32> data{};
  const auto v = static_cast<uint32_t>(cause);
  // The cause goes big-endian into bytes 0-3, as in ResumeProtocol.
  for (size_t k = 0; k < 4; ++k) data[k] = static_cast<uint8_t>(v >> (24 - 8 * k));
  return commands_.ClearFromLandCauseData(data);
}

int HeadSettings::SetCliData(std::span<const uint8_t, kCliDataBytes> cli) {
  return commands_.CliData(cli);
}

// ---- Measurement settings ---------------------------------------------------------

int HeadSettings::SetRxSamples(RxQuantity quantity, uint32_t count) {
  const Store st = ReadStore();
  std::array<uint32_t, 5> counts{};
  // All five counts go out together: the stored ones with the new count in its slot; the store is
  // not written here.
  for (size_t k = 0; k < counts.size(); ++k) counts[k] = static_cast<uint32_t>(st.rx_samples[k]);
  counts[static_cast<size_t>(quantity)] = count;
  const int result = commands_.NoOfSamplesBERR(counts);
  if (result != kOk) return result;
  const bool ber = quantity == RxQuantity::kRxber1 || quantity == RxQuantity::kRxber2;
  const int s = state_.CurrentState();
  // Error measurement restarts only when the changed quantity is the running one: a BER quantity
  // in state 5, any other in state 6.
  if ((ber && s == 5) || (!ber && s == 6)) return commands_.ErrMeasMode(1);
  return kOk;
}

int HeadSettings::SetTxBursts(TxBurstQuantity quantity, int bursts) {
  std::array<int, kTxBurstQuantityCount> b =
      ReadStoreWith([](const Store& s) { return s.tx_bursts; });
  b[static_cast<size_t>(quantity)] = bursts;
  const auto at = [&](TxBurstQuantity q) {
    return static_cast<uint8_t>(b[static_cast<size_t>(q)]);
  };
  return Steps({
      [&] {
        return commands_.NoofResWCR(at(TxBurstQuantity::kRmsPhase), at(TxBurstQuantity::kPeakPhase),
                                    at(TxBurstQuantity::kFreq));
      },
      [&] { return commands_.TxMeasMode(1); },
  });
}

int HeadSettings::SetTxMeasMode(int mode) {
  return Steps({[&] { return commands_.MeasProc(static_cast<uint8_t>(mode)); },
                [&] { return commands_.TxMeasMode(1); }});
}

// ---- SMS and protocol ----------------------------------------------------------------

int HeadSettings::StartMtSms(std::string_view text) {
  {
    // The text is kept under sms_mu_ so SmsRepeat can rebuild the message from another thread.
    std::lock_guard<std::mutex> lock(sms_mu_);
    sms_text_ = std::string(text);
  }
  (void)deferred_.Set(Deferred::kSmsRepeat);
  return commands_.SmsText(Bytes(text));
}

int HeadSettings::StartMtSmsStatus() {
  (void)deferred_.Set(Deferred::kSmsRepeat);
  return commands_.SmsStatusReport();
}

int HeadSettings::SetMtSmsStatusInfo(const MtSmsStatusRecord& info) {
  return commands_.SmsStatusReportData(static_cast<uint8_t>(info.reference),
                                       static_cast<uint8_t>(info.status), info.address,
                                       info.service_centre_time.octets, info.discharge_time.octets);
}

HeadMessage HeadSettings::SmsRepeat() {
  std::lock_guard<std::mutex> lock(sms_mu_);
  HeadMessage m("SS");
  // The "SS" message carries one length byte, then the text's bytes.
  m.Byte(static_cast<uint8_t>(sms_text_.size()));
  m.Bytes(Bytes(sms_text_));
  return m;
}

int HeadSettings::SetRoutingAreaCode(int code) {
  return Steps({
      [&] { return commands_.RACHAttempts(0); },
      [&] { return commands_.GprsRaCode(static_cast<uint8_t>(code)); },
      [&] { return commands_.UpdateSysInfo(); },
      [&] { return commands_.RACHAttempts(1); },
  });
}

// HeadSetProtocolMode. Step 1 brings the codec to what the mode needs in a
// speech call; step 2 is the mode's own.
int HeadSettings::SetProtocolMode(int mode) {
  const int s = state_.CurrentState();
  // State 3 is the control channel for every mode check below.
  const bool control = s == 3;
  // The codec step runs only in a speech call (state 4): mode 6 brings the requested codec, and
  // modes 0-14 other than 2, 3 and 6 bring codec 1 back to 0; results are ignored.
  if (s == 4) {
    const bool efr = state_.CodecInUse() == 1;
    if (mode == 6) {
      const int want = ReadStoreWith([](const Store& w) { return w.efr_codec_requested; });
      if (state_.CodecInUse() != want) (void)BringCodecTo(want);
    } else if (efr && mode >= 0 && mode <= 14 && mode != 2 && mode != 3) {
      (void)BringCodecTo(0);
    }
  }
  switch (mode) {
    case 0:
      if (!control) return TS_ERR_NOT_ON_CONTROL_CHANNEL;
      [[fallthrough]];
    // Mode 0 (control channel only) and 11 share this: the deferred action is cleared and LAC
    // bumped under CounterMutex, as in the registration timer; LAC wraps 0xFFFF to 0, and SetLac's
    // result is ignored.
    case 11: {
      (void)deferred_.Set(Deferred::kNone);
      std::lock_guard<kplatform::Mutex> counters(GetMutex(FrameMutex::kCounter));
      const int lac = UpdateStore([](Store& w) {
        w.lac = w.lac >= 0xFFFF ? 0 : w.lac + 1;
        return w.lac;
      });
      (void)SetLac(lac);
      return kOk;
    }
    case 1:
      if (!control) return TS_ERR_NOT_ON_CONTROL_CHANNEL;
      (void)deferred_.Set(Deferred::kPageRepeat);
      return commands_.PageMobile();
    case 2:
      // Modes 2 and 3 need a traffic channel: not state 3 and not GPRS test mode (10).
      if (control || s == 10) return TS_ERR_NOT_ON_TRAFFIC_CHANNEL;
      return Steps(
          {[&] { return commands_.FragControl(0); }, [&] { return ProgramHandoverTarget(); },
           [&] { return commands_.AutoInpAttenAdj(0); }, [&] { return commands_.InitHandOff(); }});
    case 3: {
      if (control || s == 10) return TS_ERR_NOT_ON_TRAFFIC_CHANNEL;
      // A non-zero CallTraffic switches back to the BCCH instead of clearing the call down.
      if (state_.CallTraffic() != 0) return commands_.SwitchBCCHTCH(0);
      const bool cause = ReadStoreWith([](const Store& w) { return w.use_clear_from_land_cause; });
      return Steps({[&] { return cause ? commands_.UseClearFromLandCause(1) : kOk; },
                    [&] { return commands_.ClearDownCall(); }});
    }
    case 4:
      if (!control) return TS_ERR_NOT_ON_CONTROL_CHANNEL;
      return Steps(
          {[&] { return commands_.MAPRxMode(2); }, [&] { return commands_.SwitchBCCHTCH(1); }});
    case 5:
      // From states 3, 8 and 9 mode 5 goes back to the BCCH; in state 10 it leaves GPRS test mode,
      // clearing the deferred action only on success.
      if (s == 3 || s == 8 || s == 9) {
        return Steps({[&] { return commands_.MAPRxMode(1); },
                      [&] {
                        (void)deferred_.Set(Deferred::kNone);
                        return commands_.SwitchBCCHTCH(0);
                      }});
      }
      if (s == 10) {
        const int result = Steps(
            {[&] { return commands_.GprsTestMode(0); }, [&] { return commands_.FragControl(0); }});
        if (result == kOk) (void)deferred_.Set(Deferred::kNone);
        return result;
      }
      return TS_ERR_NOT_ON_CONTROL_CHANNEL;
    case 6:
    case 7:
    case 8:
    case 9:
    case 10: {
      // Modes 6-10 map to TCH modes 0-4, e.g. mode 8 stores tch_mode 2.
      static constexpr int kTchModeOf[] = {0, 1, 2, 3, 4};  // modes 6-10
      const int tch_mode = kTchModeOf[mode - 6];
      UpdateStore([&](Store& w) { w.tch_mode = tch_mode; });
      int result = kOk;
      // Modes 7 and 8 send no ConverseMode.
      if (mode == 6) result = commands_.ConverseMode(1);
      if (mode == 9) result = commands_.ConverseMode(0);
      if (mode == 10) result = commands_.ConverseMode(2);
      if (result != kOk) return result;
      // In states 5 and 6 the running loop ends; in state 4 modes 7 and 8 start a loop.
      if (s == 5) return commands_.MobLoopback(0, 0);
      if (s == 6) return commands_.MobLoopback(0, 1);
      if (s == 4 && mode == 7) return commands_.MobLoopback(1, 0);
      if (s == 4 && mode == 8) return commands_.MobLoopback(1, 1);
      return kOk;
    }
    case 12: {
      (void)deferred_.Set(Deferred::kNone);
      std::lock_guard<kplatform::Mutex> counters(GetMutex(FrameMutex::kCounter));
      const int code = UpdateStore([](Store& w) {
        // The routing area code wraps from 255 to 0 under CounterMutex; SetRoutingAreaCode's
        // result is ignored.
        w.gprs.routing_area_code =
            w.gprs.routing_area_code >= 255 ? 0 : w.gprs.routing_area_code + 1;
        return w.gprs.routing_area_code;
      });
      (void)SetRoutingAreaCode(code);
      return kOk;
    }
    case 13:
      if (!control) return TS_ERR_NOT_ON_CONTROL_CHANNEL;
      return commands_.GprsTestMode(1);
    case 14:
      // Mode 14 is the GPRS handover, allowed only in GPRS test mode.
      if (s != 10) return TS_ERR_NOT_GPRS_TEST_MODE;
      return Steps(
          {[&] { return commands_.FragControl(0); }, [&] { return ProgramHandoverTarget(); },
           [&] { return commands_.AutoInpAttenAdj(0); }, [&] { return commands_.GprsHandoff(); }});
    default:
      // Other modes send no mode command and return kOk, though the codec step above may have run.
      return kOk;
  }
}

// ---- GPRS ------------------------------------------------------------------------------

int HeadSettings::GprsSetEnableNetwork(int on) {
  return Steps({
      [&] { return commands_.RACHAttempts(0); },
      [&] { return commands_.GprsNetwork(static_cast<uint8_t>(on)); },
      [&] { return commands_.UpdateSysInfo(); },
      [&] { return commands_.RACHAttempts(1); },
  });
}

// The GPRS handover to the current channel brings the new scheme into a
// GPRS test-mode connection; outside one it ends at once with 71.
int HeadSettings::GprsSetCodingScheme(int scheme) {
  // The sample counts are read once, before the steps, and sent last.
  const GprsSettings g = ReadStoreWith([](const Store& s) { return s.gprs; });
  return Steps({
      [&] { return commands_.RACHAttempts(0); },
      [&] { return commands_.GprsCodingScheme(scheme != 0 ? 3 : 0); },
      [&] {
        // The handover's outcome is not checked, so this step always lets the rest run.
        gprs_handover_();
        return kOk;
      },
      [&] { return commands_.UpdateGenInfo(); },
      [&] { return commands_.RACHAttempts(1); },
      [&] {
        return commands_.GprsSampleCounts(static_cast<uint32_t>(g.ber_samples),
                                          static_cast<uint32_t>(g.bler_samples));
      },
  });
}

int HeadSettings::GprsSetRoutingAreaCode(int code) { return SetRoutingAreaCode(code); }

int HeadSettings::GprsSetRoutingAreaColour(int colour) {
  return Steps({
      [&] { return commands_.RACHAttempts(0); },
      [&] { return commands_.GprsRaColour(static_cast<uint8_t>(colour)); },
      [&] { return commands_.UpdateSysInfo(); },
      [&] { return commands_.RACHAttempts(1); },
  });
}

int HeadSettings::GprsSetTestMode(int mode) {
  if (state_.CurrentState() == 10) return TS_ERR_INVALID_IN_GPRS_TEST_MODE;
  // 4095 goes with every mode.
  return commands_.GprsTestModeSetting(static_cast<uint8_t>(mode), 4095);
}

int HeadSettings::GprsSetRxberSamples(int count) {
  // The other count comes from the store, since both are always sent together.
  const int bler = ReadStoreWith([](const Store& s) { return s.gprs.bler_samples; });
  return commands_.GprsSampleCounts(static_cast<uint32_t>(count), static_cast<uint32_t>(bler));
}

int HeadSettings::GprsSetRxblerSamples(int count) {
  const int ber = ReadStoreWith([](const Store& s) { return s.gprs.ber_samples; });
  return commands_.GprsSampleCounts(static_cast<uint32_t>(ber), static_cast<uint32_t>(count));
}

}  // namespace cdlib::head
