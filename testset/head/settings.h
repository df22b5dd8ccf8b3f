// The head branches of the settings operations: each turns a value that the
// library's frame has checked into head commands, sent waiting, in order,
// the first failure ending the branch with its error. The frame stores the
// value once the branch returned 0 (backend.h), so the store still holds the
// value before the change while a branch runs.
//
// Also here: the system type, the protocol modes 0-14, the RF generator
// level with its settling request, the band (cable) offsets, the TchMode
// with its loopback waits, and the MT SMS text that the deferred action
// repeats.
//
// Codes beyond the commands' own: 35 not on the control channel, 36 not on
// a traffic channel, 71 not in GPRS test mode, 72 refused in GPRS test mode,
// 27 a value the head cannot take, 38 and 39 a loopback that did not end or
// start within 10 s, 1 a failed wait for LevelMutex.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "commands.h"
#include "deferred_action.h"
#include "head_state.h"
#include "records.h"
#include "store.h"

namespace cdlib::head {

class HeadSettings {
 public:
  HeadSettings(HeadExchange& exchange, HeadState& state, DeferredActions& deferred)
      : commands_(exchange), state_(state), deferred_(deferred) {}

  // ---- Cell and channels
  int SetSystemType(int type);
  int SetBcchArfcn(int arfcn);
  int SetTchArfcn(int arfcn, int timeslot);
  int SetMsPower(int level);
  int SetMsRachPower(int level);
  int SetMsTiming(int timing_advance);

  // ---- Generator and offsets
  // "FC" with the level minus the output offset in use, under LevelMutex;
  // on success LevelSettledEvent is reset and the settling time requested.
  int SetGeneratorLevel(int level, bool waiting);
  int SetRfOffset(int low_band, int high_band);
  int SetBandRfOffset(RfBand band, CableOffsets offsets);
  int AddTchFreqOffset(int offset_hz);
  int SetModulation(int on);

  // ---- Traffic-channel modes
  int SetTchMode(int mode);
  int SetEnableEfrCodec(int on);
  int SetFftMode(int mode);

  // ---- Cell identity, access and signalling options
  int SetLac(int lac);
  int SetBcc(int bcc);
  int SetNcc(int ncc);
  int SetMnc(int mnc);
  int SetMcc(int mcc);
  int SetTchTsc(int tsc);
  int SetCellBarAccess(int barred);
  int SetMinLevelForAccess(int rx_lev);
  int SetImsiAttach(int allowed);
  int SetImsi(std::string_view imsi);
  int SetAuthentChallenge(const std::array<uint32_t, 4>& words);
  int SetEnquiryMode(int mode);
  int ResumeProtocol(int event, int a, int b);
  int SetEnableExtensions(int on);
  int SetExtendedSetting(ExtendedSetting which, int value);
  int SetMtSmsAddress(bool originating, std::string_view address);
  int SetMtSmsServiceCentreTimestamp(const SmsTimestamp& stamp);
  int SetNeighbourCellData(const NeighbourCellData& cells);
  int SetClearFromLandCauseData(int cause);
  int SetCliData(std::span<const uint8_t, kCliDataBytes> cli);

  // ---- Measurement settings
  int SetRxSamples(RxQuantity quantity, uint32_t count);
  int SetTxBursts(TxBurstQuantity quantity, int bursts);
  int SetTxMeasMode(int mode);

  // ---- SMS and protocol
  int StartMtSms(std::string_view text);
  int StartMtSmsStatus();
  int SetMtSmsStatusInfo(const MtSmsStatusRecord& info);
  int SetProtocolMode(int mode);

  // ---- GPRS
  int GprsSetEnableNetwork(int on);
  int GprsSetCodingScheme(int scheme);
  int GprsSetRoutingAreaCode(int code);
  int GprsSetRoutingAreaColour(int colour);
  int GprsSetTestMode(int mode);
  int GprsSetRxberSamples(int count);
  int GprsSetRxblerSamples(int count);

  // The last MT SMS text as the deferred action repeats it ("SS").
  HeadMessage SmsRepeat();

  HeadCommandSet& commands() { return commands_; }

  // Within RN 0 ... RN 1: the stored TCH and timeslot become the head's
  // handover target.
  int ProgramHandoverTarget();
  // The GPRS handover to the current channel that a new MS power level,
  // timing advance or coding scheme needs in GPRS test mode (the GPRS
  // procedures give it; its result is not looked at).
  void SetGprsHandover(std::function<void()> handover) { gprs_handover_ = std::move(handover); }

 private:
  bool OnControlChannel() { return state_.CurrentState() == 3; }
  int ApplyOutputOffset(RfBand band, int value);
  int ApplyInputOffset(RfBand band, int value);
  // The codec to `efr` ("ME" efr, 1) and up to 2 s for the head's "MF".
  int BringCodecTo(int efr);
  int SetRoutingAreaCode(int code);

  HeadCommandSet commands_;
  HeadState& state_;
  DeferredActions& deferred_;
  std::mutex sms_mu_;
  std::string sms_text_;
  std::function<void()> gprs_handover_ = [] {};
};

}  // namespace cdlib::head
