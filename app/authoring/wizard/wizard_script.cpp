/*
 * Turns the wizard's answers into a step list. Generator holds the answers, the channel and
 * power-level counts and one StepListBuilder, and Build drives it through the header, settings,
 * registration and SMS steps, the call section and the GPRS section in that fixed order. The call
 * section hands the call from channel to channel, one ChannelBlock each. The GPRS section starts a
 * test mode on channel 0 and tracks in gprs_channel_ where the connection stands. Which
 * measurement steps a channel or level gets comes from the page grids through ChannelPosition and
 * PowerLevelPosition: an All box picks every entry, and First, Mid and Last pick one each.
 */
#include "authoring/wizard/wizard_script.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "authoring/steps/value_parsers.h"

namespace kestrova {

namespace {

// kNone means no grid position; kCs1 and kCs4 are the coding-scheme values and the kTch values are
// the traffic channel modes this file passes to the TCH mode steps.
constexpr int kNone = -1;
constexpr int kCs1 = 0;
constexpr int kCs4 = 1;
constexpr int kTchTalkBack = 0;
constexpr int kTchBer = 1;
constexpr int kTchRber = 2;

// First and Last win over Mid. For count 1, index 0 is First. For count 3 with mid 1, index 1 is
// Mid. For count 4 with mid 2, index 2 is Mid and index 3 Last. An index matching none gives
// kNone, which only an All box can pick.
int Position(int index, int count, int mid) {
  if (index == 0) return kColFirst;
  if (index == count - 1) return kColLast;
  if (index == mid) return kColMid;
  return kNone;
}

// A group of checks picks the entry at `position` (All alone decides when
// the entry has none).
bool Picks(const WizardChecks& checks, int position) {
  return checks[kColAll] != 0 || (position != kNone && checks[position] != 0);
}

// An unticked row box turns the measurement off whatever its cells hold.
bool RxChosen(const WizardRxSelection& sel, int position) {
  return sel.row != 0 && Picks(sel.channels, position);
}

// A Tx measurement needs its row, and both the level group and the channel group must pick the
// current entry.
bool TxSelected(const WizardMeasureSelection& sel, int level_position, int channel_position) {
  return sel.row != 0 && Picks(sel.levels, level_position) &&
         Picks(sel.channels, channel_position);
}

// ARFCNs 512 to 885 take the high-band class levels; every other channel takes the low-band ones.
bool HighBandArfcn(int arfcn) { return arfcn >= 512 && arfcn <= 885; }

// System types 1 and 2 have no low band and 0 and 5 no high band; every other type has both, so
// both cable gain lines are written.
bool HasLowBand(int system_type) { return system_type != 1 && system_type != 2; }
bool HasHighBand(int system_type) { return system_type != 0 && system_type != 5; }

// One script in the making: the answers, the builder and the lists' shape.
class Generator {
 public:
  // n_ and m_ are taken once from the channel and power-level lists; the generator keeps a
  // reference to the answers, so they must outlive it.
  explicit Generator(const WizardAnswers& a)
      : a_(a),
        n_(static_cast<int>(a.page2.channels.size())),
        m_(static_cast<int>(a.page2.power_levels.size())) {}

  ScriptStepList Build();

 private:
  int Arfcn(int j) const { return a_.page2.channels[j]; }
  // A channel with no timeslot entry gets timeslot 0.
  int Timeslot(int j) const {
    return j < static_cast<int>(a_.page2.timeslots.size()) ? a_.page2.timeslots[j] : 0;
  }
  int ChannelPos(int j) const { return ChannelPosition(j, n_); }
  int LevelPos(int k) const { return PowerLevelPosition(k, a_.page2.power_levels); }

  // The usual generator level and MS power come from page 2a's texts.
  void UsualLevel() { b_.AppendGenLevelTextDedup(a_.page2a.gen_level); }
  void UsualPower() { b_.AppendMsPowerTextDedup(a_.page2a.power_level); }
  void UsualLevels() {
    UsualLevel();
    UsualPower();
  }
  // The Rx generator level by MS class for channel j, the band chosen by the channel's ARFCN.
  void LevelByClass(const WizardClassLevels& levels, int j) {
    if (HighBandArfcn(Arfcn(j))) {
      b_.AppendGenLevelByClassText(levels.high_band_class12, levels.high_band_class3);
    } else {
      b_.AppendGenLevelByClassText(levels.low_band_class13, levels.low_band_class45);
    }
  }
  void TxLimits(const WizardTxLimits& l);
  void Settings();
  void CallSection();
  void ChannelBlock(int j);
  // The RxLEV sweep from the three texts, each level followed by `measure`.
  void RxLevSweep(const std::string& first, const std::string& last,
                  const std::string& increment, StepId measure);
  void GprsSection();
  void GprsRxBlock(int j, int scheme, bool first_pass);
  void GprsHandoff(int j) {
    b_.AppendChannel(kGprsHandoff, Arfcn(j), Timeslot(j));
    // Recorded so the Rx pass knows which channel the connection was left on.
    gprs_channel_ = j;
  }

  const WizardAnswers& a_;
  const int n_;
  const int m_;
  StepListBuilder b_;
  // The channel the GPRS test-mode connection is on (-1 before it starts).
  int gprs_channel_ = kNone;
};

// Power limit groups 0 to 3 are top, standard, mid and low. Used for the call section with page 3a
// and for GPRS with GPRS page 3.
void Generator::TxLimits(const WizardTxLimits& l) {
  b_.AppendTxPowerLimits(0, l.top_power_lo, l.top_power_hi);
  b_.AppendTxPowerLimits(1, l.std_power_lo, l.std_power_hi);
  b_.AppendTxPowerLimits(2, l.mid_power_lo, l.mid_power_hi);
  b_.AppendTxPowerLimits(3, l.low_power_lo, l.low_power_hi);
  b_.AppendReal(kSetTxTimingLimit, l.timing_limit);
  b_.AppendReal(kSetTxFreqLimit, l.freq_limit);
  b_.AppendReal(kSetRmsPhaseLimit, l.rms_limit);
  b_.AppendReal(kSetPeakPhaseLimit, l.peak_limit);
  b_.AppendInt(kSetTxFreqBursts, l.freq_bursts);
  b_.AppendInt(kSetRmsPhaseBursts, l.rms_bursts);
  b_.AppendInt(kSetPeakPhaseBursts, l.peak_bursts);
  b_.AppendInt(kSetTxMeasureMode, l.meas_mode);
}

// A reset preceded by the usual generator level, then network, cell, identity and protocol
// settings, each optional one only when its box is ticked.
void Generator::Settings() {
  const auto& p2 = a_.page2;
  const auto& p2a = a_.page2a;
  const int type = p2.system_type;

  UsualLevel();
  b_.AppendPlain(kReset);
  b_.AppendInt(kSystemType, type);
  if (p2.gprs_attach) b_.AppendInt(kGprsNetwork, 1);

  b_.AppendBcchText(p2.control_channel, type);
  UsualPower();
  b_.AppendMsTimingText(p2a.timing_advance);

  // Cable gain is written once per band the system type has; with the box unticked neither line is
  // written.
  if (p2a.cable_gain) {
    if (HasLowBand(type)) {
      b_.AppendCableGainText(false, p2a.lo_band_tx_offset, p2a.lo_band_rx_offset);
    }
    if (HasHighBand(type)) {
      b_.AppendCableGainText(true, p2a.hi_band_tx_offset, p2a.hi_band_rx_offset);
    }
  }
  if (p2a.set_min_rx) b_.AppendMinAccessLevelText(p2a.min_rx_level);
  if (p2a.set_mcc) b_.AppendMccText(p2a.mcc);
  if (p2a.display_mnc3) b_.AppendInt(kSetImsiMnc3, 1);
  if (p2a.broadcast_mnc3) b_.AppendInt(kSetBroadcastMnc3, 1);
  // The MNC text is written knowing whether the three-digit MNC is broadcast.
  if (p2a.set_mnc) b_.AppendMncText(p2a.mnc, p2a.broadcast_mnc3 != 0);
  if (p2a.set_ncc) b_.AppendNccText(p2a.ncc);
  if (p2a.set_bcc) b_.AppendBccText(p2a.bcc);
  if (p2.use_efr) b_.AppendInt(kSetEnableEfrCodec, 1);
  if (p2.sms_to_mobile) b_.AppendTextChecked(kSetMtSmsMessage, p2.sms_text);

  b_.AppendInt(kSetAuthenticationCheck, p2a.authentication);
  b_.AppendInt(kSetImsiAttach, p2a.imsi_attach);
  b_.AppendInt(kSetRegistrationTimeOut, p2a.registration_timeout);
  if (p2.gprs_attach) {
    b_.AppendInt(kGprsSetAttachTimeout, a_.gprs1.attach_timeout);
    // RACH power 2 for system types 0 and 5, else 0.
    b_.AppendInt(kSetMsRachPower, type == 0 || type == 5 ? 2 : 0);
  }
  b_.AppendInt(kSetProtocolTimeOut, p2a.protocol_timeout);

  // Tx and Rx limits are set only when there are traffic channels and the tests are both possible
  // and enabled; the Rx ones come from page 4a.
  if (n_ > 0 && !p2.no_tx_tests && a_.page3.enable_tx) TxLimits(a_.page3a);
  if (n_ > 0 && !p2.no_rx_tests && a_.page4.enable_rx) {
    const auto& l = a_.page4a;
    b_.AppendIntPair(kSetRxLevLimits, l.rxlev_limit_lo, l.rxlev_limit_hi);
    b_.AppendInt(kSetRxQualLimit, l.rxqual_limit);
    b_.AppendInt(kSetRxBer1Samples, l.ber1_samples);
    b_.AppendReal(kSetBer1Limit, l.ber1_limit);
    b_.AppendInt(kSetRxBer2Samples, l.ber2_samples);
    b_.AppendReal(kSetBer2Limit, l.ber2_limit);
    b_.AppendInt(kSetRxRber1bSamples, l.rber1b_samples);
    b_.AppendReal(kSetRber1bLimit, l.rber1b_limit);
    b_.AppendInt(kSetRxRber2Samples, l.rber2_samples);
    b_.AppendReal(kSetRber2Limit, l.rber2_limit);
    b_.AppendInt(kSetRxFerSamples, l.fer_samples);
    b_.AppendReal(kSetFerLimit, l.fer_limit);
  }
}

void Generator::RxLevSweep(const std::string& first_text, const std::string& last_text,
                           const std::string& increment_text, StepId measure) {
  int first = 0, last = 0, increment = 0;
  // Each text is read, so each refused one shows its box; one refused text
  // leaves the whole sweep out. The increment parser refuses 0.
  const bool first_ok = ParseRfLevel(first_text.c_str(), &first);
  const bool last_ok = ParseRfLevel(last_text.c_str(), &last);
  const bool increment_ok = ParseRfLevelIncrement(increment_text.c_str(), &increment);
  if (!first_ok || !last_ok || !increment_ok || increment == 0) return;
  // The sign of the increment is ignored: the direction comes from first and last alone.
  const int step = std::abs(increment);
  const bool down = last < first;
  int level = first;
  // Levels are bounded tenths and the step is at least one, so this ends.
  for (;;) {
    b_.AppendGenLevelDedup(level);
    level += down ? -step : step;
    b_.AppendPlain(measure);
    // Example: first 100, last 130, increment 10 gives levels 100, 110, 120 and 130, each
    // measured; the loop breaks when the next level, 140, passes last. Equal first and last give
    // one level.
    if (down ? level < last : level > last) break;
  }
}

// One traffic channel: a handoff to it (channel 0 has none, since the call was set up there), one
// TCH mode, each power level with its Tx measurements, then the Rx measurements.
void Generator::ChannelBlock(int j) {
  const auto& p2 = a_.page2;
  const auto& p4 = a_.page4;
  const int pos = ChannelPos(j);

  if (j > 0) {
    // Before a handoff the usual levels and talk-back mode are restored.
    UsualLevels();
    b_.AppendTchModeDedup(kTchTalkBack);
    b_.AppendChannel(kHandOff, Arfcn(j), Timeslot(j));
  }

  const bool rx = p4.enable_rx && !p2.no_rx_tests;
  const bool ber1 = rx && RxChosen(p4.ber1_sel, pos);
  const bool ber2 = rx && RxChosen(p4.ber2_sel, pos);
  const bool rber1b = rx && RxChosen(p4.rber1b_sel, pos);
  const bool rber2 = rx && RxChosen(p4.rber2_sel, pos);
  const bool fer = rx && RxChosen(p4.fer_sel, pos);
  const bool rxlev = rx && RxChosen(p4.rxlev_sel, pos);
  const bool rxqual = rx && RxChosen(p4.rxqual_sel, pos);
  // RBER1b, RBER2 or FER needs RBER mode, which wins; otherwise BER1 or BER2 needs BER mode; else
  // talk-back.
  const int mode = rber1b || rber2 || fer ? kTchRber : (ber1 || ber2 ? kTchBer : kTchTalkBack);

  // Runs once per channel: at once with no power levels, else right after the first power level is
  // set, so the mode and class levels precede every measurement.
  auto prepare = [&] {
    if (j == 0 && p2.speech_quality) b_.AppendPlain(kTestSpeechQuality);
    b_.AppendTchModeDedup(mode);
    if (ber1 || ber2 || rber1b || rber2 || fer || rxqual) LevelByClass(a_.page4a.rx_gen_levels, j);
  };
  if (m_ == 0) prepare();

  const bool tx = !p2.no_tx_tests && a_.page3.enable_tx;
  const auto& p3 = a_.page3;
  // For each power level, the six Tx rows in this order. The level position comes from
  // PowerLevelPosition, so a Mid cell follows the middle power level wherever it sits.
  for (int k = 0; k < m_; ++k) {
    b_.AppendMsPowerDedup(p2.power_levels[k]);
    if (k == 0) prepare();
    if (!tx) continue;
    const int lp = LevelPos(k);
    const std::pair<const WizardMeasureSelection*, StepId> rows[] = {
        {&p3.power_level_sel, kMeasurePower}, {&p3.power_profile_sel, kMeasurePowerProfile},
        {&p3.timing_sel, kMeasureTiming},     {&p3.freq_error_sel, kMeasureTxFreq},
        {&p3.rms_phase_sel, kMeasureRmsPhase}, {&p3.peak_phase_sel, kMeasurePeakPhase}};
    for (const auto& [sel, id] : rows) {
      if (TxSelected(*sel, lp, pos)) b_.AppendPlain(id);
    }
  }

  // RBER1b, RBER2 and FER are measured in the mode prepare set. BER1 and BER2 then need BER mode,
  // so the usual levels are restored, the mode is switched and the class levels are set again.
  if (!rx) return;
  if (rber1b) b_.AppendPlain(kMeasureRxRber1b);
  if (rber2) b_.AppendPlain(kMeasureRxRber2);
  if (fer) b_.AppendPlain(kMeasureRxFer);
  if (ber1 || ber2) {
    UsualLevels();
    b_.AppendTchModeDedup(kTchBer);
    LevelByClass(a_.page4a.rx_gen_levels, j);
    if (ber1) b_.AppendPlain(kMeasureRxBer1);
    if (ber2) b_.AppendPlain(kMeasureRxBer2);
  }
  // RxQual is measured at the generator level the steps before it left; the RxLEV sweep comes last
  // because it changes the level.
  if (rxqual) b_.AppendPlain(kMeasureRxQual);
  if (rxlev) {
    const auto& l = a_.page4a;
    RxLevSweep(l.rxlev_first, l.rxlev_last, l.rxlev_increment, kMeasureRxLev);
  }
}

// Sets up the call on channel 0 by Place Call when ticked, else by Page Mobile.
void Generator::CallSection() {
  const auto& p2 = a_.page2;
  const StepId setup = p2.place_call ? kPlaceCall : kPageMobile;
  UsualLevels();
  b_.AppendChannel(setup, Arfcn(0), Timeslot(0));
  // With both clears ticked, the mobile clears the first call, a second call is set up (by Page
  // Mobile if ticked, else Place Call) and the final clear is from the BS. With one clear ticked,
  // that clear comes at the end; with none, Clear from BS is used.
  const bool both_clears = p2.clear_from_mobile && p2.clear_from_land;
  if (both_clears) {
    UsualLevels();
    b_.AppendPlain(kClearFromMs);
    b_.AppendChannel(p2.page_mobile ? kPageMobile : kPlaceCall, Arfcn(0), Timeslot(0));
  }
  for (int j = 0; j < n_; ++j) ChannelBlock(j);
  UsualLevel();
  b_.AppendTchModeDedup(kTchTalkBack);
  b_.AppendPlain(p2.clear_from_mobile && !both_clears ? kClearFromMs : kClearFromBs);
}

// Rx measurements for channel j at coding scheme c: pass one runs at the initial scheme, pass two
// at the other.
void Generator::GprsRxBlock(int j, int c, bool first_pass) {
  const auto& g4 = a_.gprs4;
  const int pos = ChannelPos(j);
  const bool ber_cs1 = g4.ber_chosen && Picks(g4.ber_sel.cs1, pos);
  const bool ber_cs4 = g4.ber_chosen && Picks(g4.ber_sel.cs4, pos);
  const bool bler_cs1 = g4.bler_chosen && Picks(g4.bler_sel.cs1, pos);
  const bool bler_cs4 = g4.bler_chosen && Picks(g4.bler_sel.cs4, pos);
  const bool rxlev = g4.rxlev_chosen && Picks(g4.rxlev_sel.channels, pos);
  const bool rxqual = g4.rxqual_chosen && Picks(g4.rxqual_sel.channels, pos);
  // BER and BLER use the cells of this pass's scheme; the flags for both schemes are still needed
  // later to tell whether the channel gets any BER or BLER.
  const bool ber = c == kCs1 ? ber_cs1 : ber_cs4;
  const bool bler = c == kCs1 ? bler_cs1 : bler_cs4;
  const WizardClassLevels& levels =
      c == kCs1 ? a_.gprs6.cs1_gen_levels : a_.gprs6.cs4_gen_levels;

  // On channel 0 a handoff is written only before a BER or BLER. Other channels hand off when they
  // have a BER, a BLER or, at CS1, an RxQual.
  if (j == 0) {
    if (ber || bler) {
      UsualLevel();
      UsualPower();
      GprsHandoff(0);
    }
    if (rxqual || ber || bler) {
      LevelByClass(levels, 0);
      b_.AppendCodingSchemeDedup(c);
    }
  } else if (ber || bler || (c == kCs1 && rxqual)) {
    UsualPower();
    UsualLevel();
    GprsHandoff(j);
    LevelByClass(levels, j);
  }

  if (ber || bler) {
    UsualPower();
    b_.AppendCodingSchemeDedup(c);
    // Test mode 2 with the box ticked gives the conditional BER and BLER steps.
    const bool auto_mode = a_.gprs1.test_mode == 2;
    if (ber) b_.AppendPlain(auto_mode && g4.ber_only_mode_b ? kGprsMeasureRxBerIfB : kGprsMeasureRxBer);
    if (bler) {
      b_.AppendPlain(auto_mode && g4.bler_only_mode_a ? kGprsMeasureRxBlerIfA : kGprsMeasureRxBler);
    }
  }

  // RxLEV and RxQual only on the first pass, and RxQual there only when that pass runs CS1.
  if (first_pass && (rxlev || g4.rxqual_chosen)) {
    const bool none_on_j = !ber_cs1 && !ber_cs4 && !bler_cs1 && !bler_cs4;
    // Measure where the results are logged: also hand off when the
    // connection was left on another channel.
    if ((none_on_j && !rxqual) || gprs_channel_ != j) GprsHandoff(j);
    if (rxqual && c == kCs1) b_.AppendPlain(kGprsMeasureRxQual);
    if (rxlev) {
      const auto& l = a_.gprs5;
      RxLevSweep(l.rxlev_first, l.rxlev_last, l.rxlev_increment, kGprsMeasureRxLev);
    }
  }
}

// Nothing is written, not even the test mode start, when neither GPRS Tx nor Rx is enabled.
void Generator::GprsSection() {
  const auto& g2 = a_.gprs2;
  const auto& g4 = a_.gprs4;
  if (!g2.enable_tx && !g4.enable_rx) return;

  if (g2.enable_tx) TxLimits(a_.gprs3);
  if (g4.enable_rx) {
    if (g4.rxlev_chosen || g4.rxqual_chosen) {
      b_.AppendIntPair(kSetRxLevLimits, a_.gprs5.rxlev_limit_lo, a_.gprs5.rxlev_limit_hi);
      b_.AppendInt(kSetRxQualLimit, a_.gprs5.rxqual_limit);
    }
    // The CS1 limits and then the CS4 limits go through the same step ids, whenever BER or BLER is
    // chosen.
    if (g4.ber_chosen || g4.bler_chosen) {
      const auto& g6 = a_.gprs6;
      b_.AppendReal(kGprsSetBerLimit, g6.cs1_ber_limit);
      b_.AppendInt(kGprsSetBerSamples, g6.cs1_ber_samples);
      b_.AppendReal(kGprsSetBlerLimit, g6.cs1_bler_limit);
      b_.AppendInt(kGprsSetBlerSamples, g6.cs1_bler_samples);
      b_.AppendReal(kGprsSetBerLimit, g6.cs4_ber_limit);
      b_.AppendInt(kGprsSetBerSamples, g6.cs4_ber_samples);
      b_.AppendReal(kGprsSetBlerLimit, g6.cs4_bler_limit);
      b_.AppendInt(kGprsSetBlerSamples, g6.cs4_bler_samples);
    }
  }

  // The test mode starts on channel 0 with the initial coding scheme; from here gprs_channel_
  // follows every handoff.
  const int initial = a_.gprs1.coding_scheme;
  b_.AppendCodingSchemeDedup(initial);
  b_.AppendInt(kGprsSetTestMode, a_.gprs1.test_mode);
  UsualPower();
  b_.AppendChannel(kGprsStartTestMode, Arfcn(0), Timeslot(0));
  gprs_channel_ = 0;

  if (g2.enable_tx) {
    const std::pair<const WizardMeasureSelection*, StepId> rows[] = {
        {&g2.power_level_sel, kGprsMeasurePower}, {&g2.power_profile_sel, kGprsMeasurePowerProfile},
        {&g2.timing_sel, kGprsMeasureTiming},     {&g2.freq_error_sel, kGprsMeasureTxFreq},
        {&g2.rms_phase_sel, kGprsMeasureRmsPhase}, {&g2.peak_phase_sel, kGprsMeasurePeakPhase}};
    // Each channel after the first is reached by handoff, then each power level gets the six GPRS
    // Tx rows.
    for (int j = 0; j < n_; ++j) {
      if (j > 0) {
        UsualPower();
        GprsHandoff(j);
      }
      for (int k = 0; k < m_; ++k) {
        b_.AppendMsPowerDedup(a_.page2.power_levels[k]);
        for (const auto& [sel, id] : rows) {
          if (TxSelected(*sel, LevelPos(k), ChannelPos(j))) b_.AppendPlain(id);
        }
      }
    }
  }

  if (g4.enable_rx) {
    // Any initial scheme other than CS4 makes CS4 the second pass.
    const int second = initial == kCs4 ? kCs1 : kCs4;
    for (int j = 0; j < n_; ++j) GprsRxBlock(j, initial, true);
    for (int j = 0; j < n_; ++j) GprsRxBlock(j, second, false);
  }
  b_.AppendPlain(kGprsStopTestMode);
}

// Starts from preset last values and an empty list, then writes the sections in a fixed order; the
// talk-back mode here uses the plain append, not the Dedup one.
ScriptStepList Generator::Build() {
  const auto& p2 = a_.page2;
  b_.PresetLastValues();
  b_.ClearStepList();
  WriteScriptHeader(b_, a_);
  b_.AppendPlain(kPrintHeader);
  Settings();
  b_.AppendTchMode(kTchTalkBack);
  // Registration with GPRS attach wins over plain registration.
  if (p2.gprs_attach) {
    b_.AppendPlain(kGprsRegistration);
  } else if (p2.registration) {
    b_.AppendPlain(kRegistration);
  }
  if (p2.sms_to_mobile) b_.AppendInt(kMobileTerminatedSms, 1);
  if (p2.sms_from_mobile) b_.AppendPlain(kMobileOriginatedSms);
  // The call section needs at least one traffic channel and a call set up either way; the GPRS
  // section needs attach and channels.
  if (n_ > 0 && (p2.place_call || p2.page_mobile)) CallSection();
  if (p2.gprs_attach && n_ > 0) GprsSection();
  b_.AppendPlain(kPrintSummary);
  return b_.TakeSteps();
}

}  // namespace

// Mid is count / 2 only with more than two channels: for 5 channels it is index 2; with 2 channels
// there is only First and Last.
int ChannelPosition(int index, int count) {
  return Position(index, count, count > 2 ? count / 2 : kNone);
}

// The first entry equal to the middle power level is Mid; failing that, m / 2 when there are more
// than two. A middle entry at the first or last index still counts as First or Last.
int PowerLevelPosition(int index, const std::vector<int>& levels) {
  const int m = static_cast<int>(levels.size());
  int mid = kNone;
  for (int k = 0; k < m; ++k) {
    if (levels[k] == kMsPowerMiddle) {
      mid = k;
      break;
    }
  }
  if (mid == kNone && m > 2) mid = m / 2;
  return Position(index, m, mid);
}

// Author and title each give one line, and only when not empty.
std::vector<HeaderComment> ScriptHeaderComments(const WizardAnswers::General& page1) {
  std::vector<HeaderComment> comments;
  if (!page1.author.empty()) comments.push_back({kHeaderAuthor, "\tAuthor:\t\t" + page1.author});
  if (!page1.title.empty()) comments.push_back({kHeaderTitle, "\tTitle:\t\t" + page1.title});
  // Lines end at CR LF or, from a multi-line edit, at a bare LF; a final
  // line end gives no extra line.
  std::string_view rest = page1.description;
  // Example: the description "a\r\nb\n" gives "\tDescription:\ta" and "\t\t\tb"; the final LF
  // empties rest and ends the loop. An empty line between two LFs still gives a line of tabs
  // alone.
  bool first = true;
  while (!rest.empty()) {
    const size_t lf = rest.find('\n');
    std::string_view line = rest.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    comments.push_back({kHeaderDescription, std::string(first ? "\tDescription:" : "\t\t") +
                                                "\t" + std::string(line)});
    first = false;
    if (lf == std::string_view::npos) break;
    rest.remove_prefix(lf + 1);
  }
  return comments;
}

// Each header text goes through the checked text append as a comment step.
void WriteScriptHeader(StepListBuilder& builder, const WizardAnswers& answers) {
  for (const HeaderComment& comment : ScriptHeaderComments(answers.page1)) {
    builder.AppendTextChecked(kComment, comment.text);
  }
}

// A fresh generator for each call, so gprs_channel_ and the builder start anew each time.
ScriptStepList BuildWizardSteps(const WizardAnswers& answers) {
  return Generator(answers).Build();
}

}  // namespace kestrova
