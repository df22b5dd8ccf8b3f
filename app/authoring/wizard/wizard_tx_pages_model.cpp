/*
 * Models the Tx measurement page 3 and the Tx limits page 3a without their windows. Page 3 works
 * out which grid boxes are enabled from Enable Tx, each row box and each All box. The limits page
 * fills its values from one of three sources and checks them in a fixed order before Next.
 */
#include "authoring/wizard/wizard_tx_pages_model.h"

#include "authoring/steps/authoring_strings.h"
#include "authoring/steps/default_test_settings.h"
#include "authoring/steps/validators.h"
#include "authoring/wizard/wizard_shared.h"
#include "cdlib.h"
#include "core/config/settings.h"
#include "core/connection/testset_calls.h"

namespace kestrova {

// The order of kTxGrid: power level, profile, RMS, peak, frequency error, timing.
std::array<WizardMeasureSelection*, 6> WizardPage3Model::Rows() {
  return {&values.power_level_sel, &values.power_profile_sel, &values.rms_phase_sel,
          &values.peak_phase_sel,  &values.freq_error_sel,    &values.timing_sel};
}

// With no Tx test possible, Enable Tx is cleared and its box greyed. Each row box follows Enable
// Tx, a row's All boxes follow the row, and First, Mid and Last follow the row but are greyed
// while their group's All is ticked. Ticks are kept.
WizardPage3Model::Enabling WizardPage3Model::UpdateControls(int no_tx_tests) {
  Enabling e;
  if (no_tx_tests) {
    values.enable_tx = 0;
    e.enable_box = false;
  }
  const bool on = values.enable_tx != 0;
  const std::array<WizardMeasureSelection*, 6> rows = Rows();
  for (size_t i = 0; i < rows.size(); ++i) {
    const WizardMeasureSelection& s = *rows[i];
    const bool row = on && s.row;
    e.rows[i] = {on, row && !s.levels[kColAll], row, row && !s.channels[kColAll], row};
  }
  return e;
}

// Fills every limit from the chosen source; any other source leaves the values as they are.
void WizardTxLimitsModel::TakeDefaults(int source) {
  WizardTxLimits& v = values;
  if (source == kWizardSourceDefault) {
    const DefaultTestSettingsValues& d = DefaultTestSettings();
    // The brace order is the field order of WizardTxLimits.
    v = {d.top_power_lo, d.top_power_hi, d.std_power_lo, d.std_power_hi, d.mid_power_lo,
         d.mid_power_hi, d.low_power_lo, d.low_power_hi, d.freq_limit,   d.freq_bursts,
         d.timing_limit, d.rms_limit,    d.rms_bursts,   d.peak_limit,   d.peak_bursts,
         d.meas_mode};
  } else if (source == kWizardSourceInitial) {
    v = {cfg::TopPowerLo, cfg::TopPowerHi, cfg::StdPowerLo, cfg::StdPowerHi, cfg::MidPowerLo,
         cfg::MidPowerHi, cfg::LowPowerLo, cfg::LowPowerHi, cfg::FreqLimit,  cfg::FreqBursts,
         cfg::TimingLimit, cfg::RMSLimit,  cfg::RMSBursts,  cfg::PeakLimit,  cfg::PeakBursts,
         cfg::Average};
  } else if (source == kWizardSourceCurrent) {
    using testset_calls::Call;
    // Each value is read from the test set. The power limit calls take the group, 0 top to 3 low,
    // and give high before low.
    Call("GetTxFreqBursts", ::GetTxFreqBursts, &v.freq_bursts);
    Call("GetTxPeakPhaseBursts", ::GetTxPeakPhaseBursts, &v.peak_bursts);
    Call("GetTxRmsPhaseBursts", ::GetTxRmsPhaseBursts, &v.rms_bursts);
    Call("GetTxFreqLimits", ::GetTxFreqLimits, &v.freq_limit);
    Call("GetTxPowerLimits", ::GetTxPowerLimits, 0, &v.top_power_hi, &v.top_power_lo);
    Call("GetTxPowerLimits", ::GetTxPowerLimits, 1, &v.std_power_hi, &v.std_power_lo);
    Call("GetTxPowerLimits", ::GetTxPowerLimits, 2, &v.mid_power_hi, &v.mid_power_lo);
    Call("GetTxPowerLimits", ::GetTxPowerLimits, 3, &v.low_power_hi, &v.low_power_lo);
    Call("GetPeakPhaseLimits", ::GetPeakPhaseLimits, &v.peak_limit);
    Call("GetRmsPhaseLimits", ::GetRmsPhaseLimits, &v.rms_limit);
    Call("GetTxTimingLimit", ::GetTxTimingLimit, &v.timing_limit);
    Call("GetTxMeasMode", ::GetTxMeasMode, &v.meas_mode);
  }
}

// `order` counts each check run and || stops at the first false, so the return is the failed
// check's number: with frequency bursts and peak bursts passing and RMS bursts failing, 3.
int WizardTxLimitsModel::Check() const {
  const WizardTxLimits& v = values;
  int order = 0;
  auto passes = [&order](bool ok) {
    ++order;
    return ok;
  };
  if (!passes(ValidateTxFreqBursts(v.freq_bursts, nullptr)) ||
      !passes(ValidatePeakPhaseBursts(v.peak_bursts, nullptr)) ||
      !passes(ValidateRmsPhaseBursts(v.rms_bursts, nullptr)) ||
      !passes(ValidateTxFreqLimit(v.freq_limit, nullptr)) ||
      !passes(ValidatePeakPhaseLimit(v.peak_limit, nullptr)) ||
      !passes(ValidateRmsPhaseLimit(v.rms_limit, nullptr)) ||
      !passes(ValidateTxTimingLimit(v.timing_limit, nullptr)) ||
      !passes(ValidateTxPowerLimitLow(v.low_power_lo, nullptr)) ||
      !passes(ValidateTxPowerLimitHigh(v.low_power_hi, nullptr)) ||
      !passes(ValidateTxPowerLimitLow(v.mid_power_lo, nullptr)) ||
      !passes(ValidateTxPowerLimitHigh(v.mid_power_hi, nullptr)) ||
      !passes(ValidateTxPowerLimitLow(v.std_power_lo, nullptr)) ||
      !passes(ValidateTxPowerLimitHigh(v.std_power_hi, nullptr)) ||
      !passes(ValidateTxPowerLimitLow(v.top_power_lo, nullptr)) ||
      !passes(ValidateTxPowerLimitHigh(v.top_power_hi, nullptr))) {
    return order;
  }
  // A mode the list does not hold would reach the script's MEAS word
  // table out of its range; the script then cannot be written or read.
  if (v.meas_mode != 0 && v.meas_mode != 1) {
    ReportSyntaxError(kMsgInvalidTxMeasMode, nullptr);
    return 16;
  }
  return 0;
}

// Everything is off when Tx is off. Otherwise each limit follows its measurement's row, and the
// mode box is on when frequency, RMS or peak phase error is measured.
WizardTxLimitsEnabling TxLimitsEnabling(int tx_on, int power_level, int freq_error, int rms_phase,
                                        int peak_phase, int timing) {
  WizardTxLimitsEnabling e;
  if (!tx_on) return e;
  e.freq = freq_error != 0;
  e.rms = rms_phase != 0;
  e.peak = peak_phase != 0;
  e.timing = timing != 0;
  e.mode = e.freq || e.rms || e.peak;
  e.power = power_level != 0;
  return e;
}

}  // namespace kestrova
