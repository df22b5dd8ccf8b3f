/*
 * Moves the Tx and Rx limit values between the built-in defaults, the stored settings and the test
 * set. The Default functions fill a values struct from kDefaultTestSettings. The Initial
 * constructors copy the stored settings in, and their Store copies every field back. The Current
 * constructors read the test set into values and keep a copy in read_; their Store compares each
 * field with that copy, and sends each power row and the RxLev pair as one call when either half
 * has changed. Check runs the fields through their validators and stops at the first refusal.
 */
#include "authoring/settings/limits_pages_model.h"

#include "authoring/settings/send_changed.h"
#include "authoring/steps/default_test_settings.h"
#include "authoring/steps/validators.h"
#include "cdlib.h"
#include "core/bridge/core_strings.h"
#include "core/bridge/message_box.h"
#include "core/config/settings.h"
#include "core/connection/testset_calls.h"

namespace kestrova {
namespace {

using testset_calls::Call;

// The stored power limits, row by row in group order.
struct PowerRow {
  // Pointers into the stored settings, so that a single loop can both read and write a row.
  double* lo;
  double* hi;
};
// The array position is the TxPowerGroup value, so the rows must keep the enum's order: index 0
// (kTxPowerHigh) is the Top pair and index 3 (kTxPowerLow) is the Low pair.
std::array<PowerRow, kTxPowerGroups> StoredPowerRows() {
  return {{{&cfg::TopPowerLo, &cfg::TopPowerHi},
           {&cfg::StdPowerLo, &cfg::StdPowerHi},
           {&cfg::MidPowerLo, &cfg::MidPowerHi},
           {&cfg::LowPowerLo, &cfg::LowPowerHi}}};
}

}  // namespace

TxLimitsValues DefaultTxLimits() {
  const DefaultTestSettingsValues& d = kDefaultTestSettings;
  TxLimitsValues v;
  v.freq_bursts = d.freq_bursts;
  v.peak_bursts = d.peak_bursts;
  v.rms_bursts = d.rms_bursts;
  v.freq_limit = d.freq_limit;
  v.timing_limit = d.timing_limit;
  v.peak_limit = d.peak_limit;
  v.rms_limit = d.rms_limit;
  // Listed in TxPowerGroup order, from high to low, which matches StoredPowerRows.
  v.power_lo = {d.top_power_lo, d.std_power_lo, d.mid_power_lo, d.low_power_lo};
  v.power_hi = {d.top_power_hi, d.std_power_hi, d.mid_power_hi, d.low_power_hi};
  v.meas_mode = d.meas_mode;
  return v;
}

RxLimitsValues DefaultRxLimits() {
  const DefaultTestSettingsValues& d = kDefaultTestSettings;
  RxLimitsValues v;
  v.ber1_samples = d.ber1_samples;
  v.ber2_samples = d.ber2_samples;
  v.rber1b_samples = d.rber1b_samples;
  v.rber2_samples = d.rber2_samples;
  v.fer_samples = d.fer_samples;
  v.ber1_limit = d.ber1_limit;
  v.ber2_limit = d.ber2_limit;
  v.rber1b_limit = d.rber1b_limit;
  v.rber2_limit = d.rber2_limit;
  v.fer_limit = d.fer_limit;
  v.rxlev_lo = d.rxlev_limit_lo;
  v.rxlev_hi = d.rxlev_limit_hi;
  v.rxqual_limit = d.rxqual_limit;
  return v;
}

bool TxLimitsPageModel::Check() {
  const TxLimitsValues& v = values;
  // A refusal among the burst counts or scalar limits ends the check before any power row is
  // looked at.
  if (!ValidateTxFreqBursts(v.freq_bursts, nullptr) ||
      !ValidatePeakPhaseBursts(v.peak_bursts, nullptr) ||
      !ValidateRmsPhaseBursts(v.rms_bursts, nullptr) ||
      !ValidateTxFreqLimit(v.freq_limit, nullptr) ||
      !ValidatePeakPhaseLimit(v.peak_limit, nullptr) ||
      !ValidateRmsPhaseLimit(v.rms_limit, nullptr) ||
      !ValidateTxTimingLimit(v.timing_limit, nullptr)) {
    return false;
  }
  // The power rows from the bottom of the page up.
  for (int group = kTxPowerLow; group >= kTxPowerHigh; --group) {
    if (!ValidateTxPowerLimitLow(v.power_lo[group], nullptr) ||
        !ValidateTxPowerLimitHigh(v.power_hi[group], nullptr)) {
      return false;
    }
  }
  return true;
}

bool RxLimitsPageModel::Check() {
  const RxLimitsValues& v = values;
  // Both RxLev tolerances go through the same validator, the high one first.
  return ValidateBer1Samples(v.ber1_samples, nullptr) &&
         ValidateBer2Samples(v.ber2_samples, nullptr) &&
         ValidateRber1bSamples(v.rber1b_samples, nullptr) &&
         ValidateBer2Samples(v.rber2_samples, nullptr) &&  // RBER2 has BER2's ceiling
         ValidateFerSamples(v.fer_samples, nullptr) &&
         ValidateBer1Limit(v.ber1_limit, nullptr) &&
         ValidateBer2Limit(v.ber2_limit, nullptr) &&
         ValidateRber1bLimit(v.rber1b_limit, nullptr) &&
         ValidateRber2Limit(v.rber2_limit, nullptr) &&
         ValidateFerLimit(v.fer_limit, nullptr) &&
         ValidateRxLevLimit(v.rxlev_hi, nullptr) &&
         ValidateRxLevLimit(v.rxlev_lo, nullptr) &&
         ValidateRxQualLimit(v.rxqual_limit, nullptr);
}

InitialTxLimitsPage::InitialTxLimitsPage() {
  TxLimitsValues& v = values;
  v.freq_bursts = cfg::FreqBursts;
  v.peak_bursts = cfg::PeakBursts;
  v.rms_bursts = cfg::RMSBursts;
  v.freq_limit = cfg::FreqLimit;
  v.timing_limit = cfg::TimingLimit;
  v.peak_limit = cfg::PeakLimit;
  v.rms_limit = cfg::RMSLimit;
  // Going through the pointer table keeps the group order identical to the writes in Store.
  const auto rows = StoredPowerRows();
  for (int g = 0; g < kTxPowerGroups; ++g) {
    v.power_lo[g] = *rows[g].lo;
    v.power_hi[g] = *rows[g].hi;
  }
  v.meas_mode = cfg::Average;
}

// Every field is written back whether or not it changed; nothing is sent to the test set from
// here.
void InitialTxLimitsPage::Store() {
  const TxLimitsValues& v = values;
  cfg::FreqBursts = v.freq_bursts;
  cfg::PeakBursts = v.peak_bursts;
  cfg::RMSBursts = v.rms_bursts;
  cfg::FreqLimit = v.freq_limit;
  cfg::TimingLimit = v.timing_limit;
  cfg::PeakLimit = v.peak_limit;
  cfg::RMSLimit = v.rms_limit;
  const auto rows = StoredPowerRows();
  for (int g = 0; g < kTxPowerGroups; ++g) {
    *rows[g].lo = v.power_lo[g];
    *rows[g].hi = v.power_hi[g];
  }
  cfg::Average = v.meas_mode;
}

InitialRxLimitsPage::InitialRxLimitsPage() {
  RxLimitsValues& v = values;
  v.ber1_samples = cfg::Ber1Samples;
  v.ber2_samples = cfg::Ber2Samples;
  v.rber1b_samples = cfg::Rber1bSamples;
  v.rber2_samples = cfg::Rber2Samples;
  v.fer_samples = cfg::FerSamples;
  v.ber1_limit = cfg::Ber1Lim;
  v.ber2_limit = cfg::Ber2Lim;
  v.rber1b_limit = cfg::Rber1bLim;
  v.rber2_limit = cfg::Rber2Lim;
  v.fer_limit = cfg::FerLim;
  v.rxlev_lo = cfg::RxLevLo;
  v.rxlev_hi = cfg::RxLevHi;
  v.rxqual_limit = cfg::RxQualLim;
}

void InitialRxLimitsPage::Store() {
  const RxLimitsValues& v = values;
  cfg::Ber1Samples = v.ber1_samples;
  cfg::Ber2Samples = v.ber2_samples;
  cfg::Rber1bSamples = v.rber1b_samples;
  cfg::Rber2Samples = v.rber2_samples;
  cfg::FerSamples = v.fer_samples;
  cfg::Ber1Lim = v.ber1_limit;
  cfg::Ber2Lim = v.ber2_limit;
  cfg::Rber1bLim = v.rber1b_limit;
  cfg::Rber2Lim = v.rber2_limit;
  cfg::FerLim = v.fer_limit;
  cfg::RxLevLo = v.rxlev_lo;
  cfg::RxLevHi = v.rxlev_hi;
  cfg::RxQualLim = v.rxqual_limit;
}

CurrentTxLimitsPage::CurrentTxLimitsPage() {
  TxLimitsValues& v = values;
  // Each value is read straight into the page's fields; no read result is checked here, and the
  // reads run one after another.
  Call("GetTxFreqBursts", ::GetTxFreqBursts, &v.freq_bursts);
  Call("GetTxPeakPhaseBursts", ::GetTxPeakPhaseBursts, &v.peak_bursts);
  Call("GetTxRmsPhaseBursts", ::GetTxRmsPhaseBursts, &v.rms_bursts);
  Call("GetTxFreqLimits", ::GetTxFreqLimits, &v.freq_limit);
  Call("GetTxTimingLimit", ::GetTxTimingLimit, &v.timing_limit);
  Call("GetPeakPhaseLimits", ::GetPeakPhaseLimits, &v.peak_limit);
  Call("GetRmsPhaseLimits", ::GetRmsPhaseLimits, &v.rms_limit);
  for (int g = 0; g < kTxPowerGroups; ++g) {
    // The library returns the high limit before the low one, so the pointers are passed in that
    // order; g is the TxPowerGroup number, 0 to 3.
    Call("GetTxPowerLimits", ::GetTxPowerLimits, g, &v.power_hi[g], &v.power_lo[g]);
  }
  Call("GetTxMeasMode", ::GetTxMeasMode, &v.meas_mode);
  // The copy is taken only after every read, and Store compares against it.
  read_ = v;
}

void CurrentTxLimitsPage::Store() {
  const TxLimitsValues& v = values;
  const TxLimitsValues& was = read_;
  SendChanged("SetTxFreqBursts", ::SetTxFreqBursts, v.freq_bursts, was.freq_bursts,
              kStrTxFreqBurstsError);
  SendChanged("SetTxPeakPhaseBursts", ::SetTxPeakPhaseBursts, v.peak_bursts, was.peak_bursts,
              kStrTxPeakPhaseBurstsError);
  SendChanged("SetTxRmsPhaseBursts", ::SetTxRmsPhaseBursts, v.rms_bursts, was.rms_bursts,
              kStrTxRmsPhaseBurstsError);
  SendChanged("SetTxFreqLimits", ::SetTxFreqLimits, v.freq_limit, was.freq_limit,
              kStrTxFreqLimitsError);
  SendChanged("SetTxTimingLimit", ::SetTxTimingLimit, v.timing_limit, was.timing_limit,
              kStrTxTimingLimitError);
  SendChanged("SetPeakPhaseLimits", ::SetPeakPhaseLimits, v.peak_limit, was.peak_limit,
              kStrPeakPhaseLimitsError);
  SendChanged("SetRmsPhaseLimits", ::SetRmsPhaseLimits, v.rms_limit, was.rms_limit,
              kStrRmsPhaseLimitsError);
  for (int g = 0; g < kTxPowerGroups; ++g) {
    // A row is sent only when its low or high limit changed, and then as a pair: editing only
    // group 2's low limit sends both of group 2's limits again.
    if (v.power_lo[g] == was.power_lo[g] && v.power_hi[g] == was.power_hi[g]) continue;
    // Takes the high limit before the low, as the read does; a nonzero result is shown in an error
    // box, and the loop goes on to the next group.
    if (int error = Call("SetTxPowerLimits", ::SetTxPowerLimits, g, v.power_hi[g], v.power_lo[g])) {
      ShowTestSetError(kStrTxPowerLimitsError, error);
    }
  }
  SendChanged("SetTxMeasMode", ::SetTxMeasMode, v.meas_mode, was.meas_mode, kStrTxMeasModeError);
}

CurrentRxLimitsPage::CurrentRxLimitsPage() {
  RxLimitsValues& v = values;
  // Here the low value comes before the high one, the opposite of the Tx power pair.
  Call("GetRxLevLimits", ::GetRxLevLimits, &v.rxlev_lo, &v.rxlev_hi);
  Call("GetRxQualLimits", ::GetRxQualLimits, &v.rxqual_limit);
  Call("GetRxber1Limits", ::GetRxber1Limits, &v.ber1_limit);
  Call("GetRxber2Limits", ::GetRxber2Limits, &v.ber2_limit);
  Call("GetRxferLimits", ::GetRxferLimits, &v.fer_limit);
  Call("GetRxrber1bLimits", ::GetRxrber1bLimits, &v.rber1b_limit);
  Call("GetRxrber2Limits", ::GetRxrber2Limits, &v.rber2_limit);
  Call("GetRxber1Samples", ::GetRxber1Samples, &v.ber1_samples);
  Call("GetRxber2Samples", ::GetRxber2Samples, &v.ber2_samples);
  Call("GetRxferSamples", ::GetRxferSamples, &v.fer_samples);
  Call("GetRxrber1bSamples", ::GetRxrber1bSamples, &v.rber1b_samples);
  Call("GetRxrber2Samples", ::GetRxrber2Samples, &v.rber2_samples);
  read_ = v;
}

void CurrentRxLimitsPage::Store() {
  const RxLimitsValues& v = values;
  const RxLimitsValues& was = read_;
  // Both tolerances are sent together when either one has changed.
  if (v.rxlev_lo != was.rxlev_lo || v.rxlev_hi != was.rxlev_hi) {
    if (int error = Call("SetRxLevLimits", ::SetRxLevLimits, v.rxlev_lo, v.rxlev_hi)) {
      ShowTestSetError(kStrRxLevLimitsError, error);
    }
  }
  SendChanged("SetRxQualLimits", ::SetRxQualLimits, v.rxqual_limit, was.rxqual_limit,
              kStrRxQualLimitsError);
  SendChanged("SetRxber1Limits", ::SetRxber1Limits, v.ber1_limit, was.ber1_limit,
              kStrRxber1LimitsError);
  SendChanged("SetRxber2Limits", ::SetRxber2Limits, v.ber2_limit, was.ber2_limit,
              kStrRxber2LimitsError);
  SendChanged("SetRxferLimits", ::SetRxferLimits, v.fer_limit, was.fer_limit,
              kStrRxferLimitsError);
  SendChanged("SetRxrber1bLimits", ::SetRxrber1bLimits, v.rber1b_limit, was.rber1b_limit,
              kStrRxrber1bLimitsError);
  SendChanged("SetRxrber2Limits", ::SetRxrber2Limits, v.rber2_limit, was.rber2_limit,
              kStrRxrber2LimitsError);
  // The library takes the sample counts unsigned; the checks kept them positive.
  auto samples = [](const char* name, int (*fn)(unsigned), int value, int before, int id) {
    SendChanged(name, fn, static_cast<unsigned>(value), static_cast<unsigned>(before), id);
  };
  samples("SetRxber1Samples", ::SetRxber1Samples, v.ber1_samples, was.ber1_samples,
          kStrRxber1SamplesError);
  samples("SetRxber2Samples", ::SetRxber2Samples, v.ber2_samples, was.ber2_samples,
          kStrRxber2SamplesError);
  samples("SetRxferSamples", ::SetRxferSamples, v.fer_samples, was.fer_samples,
          kStrRxferSamplesError);
  samples("SetRxrber1bSamples", ::SetRxrber1bSamples, v.rber1b_samples, was.rber1b_samples,
          kStrRxrber1bSamplesError);
  samples("SetRxrber2Samples", ::SetRxrber2Samples, v.rber2_samples, was.rber2_samples,
          kStrRxrber2SamplesError);
}

}  // namespace kestrova
