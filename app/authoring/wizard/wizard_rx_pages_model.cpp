/*
 * Holds the models behind pages 4 and 4a, plus the rule that links them. Page 4's model records
 * which Rx tests and channels are ticked and works out which boxes to enable from Enable Rx, page
 * 2's no-Rx answer and each row's ticks. Page 4a's model fills its limits from one of three
 * sources and validates them in a fixed order. RxLimitsEnabling turns page 4's stored answers and
 * the system type into page 4a's enables. Page 4 calls UpdateControls after reading its boxes.
 * Page 4a calls TakeDefaults before the base OnInitDialog, RxLimitsEnabling from OnSetActive and
 * Check on Next.
 */
#include "authoring/wizard/wizard_rx_pages_model.h"

#include "authoring/steps/default_test_settings.h"
#include "authoring/steps/validators.h"
#include "authoring/steps/value_parsers.h"
#include "authoring/wizard/wizard_shared.h"
#include "cdlib.h"
#include "core/config/settings.h"
#include "core/connection/testset_calls.h"

namespace kestrova {

// The pointers follow kRxGrid's row order, which the pages rely on to pair controls with
// selections.
std::array<WizardRxSelection*, 7> WizardPage4Model::Rows() {
  return {&values.ber1_sel, &values.ber2_sel,  &values.rber1b_sel, &values.rber2_sel,
          &values.fer_sel,  &values.rxlev_sel, &values.rxqual_sel};
}

// A nonzero no_rx_tests forces enable_rx to 0 and disables the box; otherwise enable_box keeps its
// default.
WizardPage4Model::Enabling WizardPage4Model::UpdateControls(int no_rx_tests) {
  Enabling e;
  if (no_rx_tests) {
    values.enable_rx = 0;
    e.enable_box = false;
  }
  const bool on = values.enable_rx != 0;
  const std::array<WizardRxSelection*, 7> rows = Rows();
  for (size_t i = 0; i < rows.size(); ++i) {
    // A row counts as on only when Enable Rx is on and its row box is ticked.
    const bool row = on && rows[i]->row;
    // The first value is the Enable Rx state. The fourth is true only for an on row whose All box
    // is unticked, and the fifth is the row's on state. For example, with Enable Rx on and FER
    // ticked with All, the fourth is false and the fifth true.
    e.rows[i] = {on, false, false, row && !rows[i]->channels[kColAll], row};
  }
  return e;
}

// The default source copies the shared default test settings, the initial source copies cfg
// values, and the current source reads them from the test set. Any other source leaves these
// fields unchanged.
void WizardRxLimitsModel::TakeDefaults(int source) {
  WizardAnswers::RxLimits& v = values;
  if (source == kWizardSourceDefault) {
    const DefaultTestSettingsValues& d = DefaultTestSettings();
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
    v.rxlev_limit_lo = d.rxlev_limit_lo;
    v.rxlev_limit_hi = d.rxlev_limit_hi;
    v.rxqual_limit = d.rxqual_limit;
  } else if (source == kWizardSourceInitial) {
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
    v.rxlev_limit_lo = cfg::RxLevLo;
    v.rxlev_limit_hi = cfg::RxLevHi;
    v.rxqual_limit = cfg::RxQualLim;
  } else if (source == kWizardSourceCurrent) {
    using testset_calls::Call;
    Call("GetRxber1Samples", ::GetRxber1Samples, &v.ber1_samples);
    Call("GetRxber2Samples", ::GetRxber2Samples, &v.ber2_samples);
    Call("GetRxrber1bSamples", ::GetRxrber1bSamples, &v.rber1b_samples);
    Call("GetRxrber2Samples", ::GetRxrber2Samples, &v.rber2_samples);
    Call("GetRxferSamples", ::GetRxferSamples, &v.fer_samples);
    Call("GetRxber1Limits", ::GetRxber1Limits, &v.ber1_limit);
    Call("GetRxber2Limits", ::GetRxber2Limits, &v.ber2_limit);
    Call("GetRxrber1bLimits", ::GetRxrber1bLimits, &v.rber1b_limit);
    Call("GetRxrber2Limits", ::GetRxrber2Limits, &v.rber2_limit);
    Call("GetRxferLimits", ::GetRxferLimits, &v.fer_limit);
    // The RxLEV call fills both the low and the high limit from one read.
    Call("GetRxLevLimits", ::GetRxLevLimits, &v.rxlev_limit_lo, &v.rxlev_limit_hi);
    Call("GetRxQualLimits", ::GetRxQualLimits, &v.rxqual_limit);
  }
  // These four levels and the sweep values are set for every source, since none of the branches
  // above sets them.
  v.rx_gen_levels = {"-104", "-102", "-100", "-102"};
  v.rxlev_first = "-48.5";
  v.rxlev_last = "-108.5";
  v.rxlev_increment = "12.0";
}

// Returns 0 when every value passes, otherwise the 1-based position of the first failure. Because
// && stops there, order counts only the checks that ran. For example, a failing RBER1b samples
// value with the two before it passing returns 3.
int WizardRxLimitsModel::Check() const {
  const WizardAnswers::RxLimits& v = values;
  int order = 0;
  auto passes = [&order](bool ok) {
    ++order;
    return ok;
  };
  // level only receives parsed values, which are discarded; each parse only reports success.
  int level = 0;
  const bool ok =
      passes(ValidateBer1Samples(v.ber1_samples, nullptr)) &&
      passes(ValidateBer2Samples(v.ber2_samples, nullptr)) &&
      passes(ValidateRber1bSamples(v.rber1b_samples, nullptr)) &&
      passes(ValidateBer2Samples(v.rber2_samples, nullptr)) &&  // RBER2 takes BER2's range
      passes(ValidateFerSamples(v.fer_samples, nullptr)) &&
      passes(ValidateBer1Limit(v.ber1_limit, nullptr)) &&
      passes(ValidateBer2Limit(v.ber2_limit, nullptr)) &&
      passes(ValidateRber1bLimit(v.rber1b_limit, nullptr)) &&
      passes(ValidateRber2Limit(v.rber2_limit, nullptr)) &&
      passes(ValidateFerLimit(v.fer_limit, nullptr)) &&
      passes(ValidateRxLevLimit(v.rxlev_limit_hi, nullptr)) &&
      passes(ValidateRxLevLimit(v.rxlev_limit_lo, nullptr)) &&
      passes(ValidateRxQualLimit(v.rxqual_limit, nullptr)) &&
      passes(ParseRfLevel(v.rx_gen_levels.low_band_class13.c_str(), &level)) &&
      passes(ParseRfLevel(v.rx_gen_levels.low_band_class45.c_str(), &level)) &&
      passes(ParseRfLevel(v.rx_gen_levels.high_band_class12.c_str(), &level)) &&
      passes(ParseRfLevel(v.rx_gen_levels.high_band_class3.c_str(), &level)) &&
      passes(ParseRfLevel(v.rxlev_first.c_str(), &level)) &&
      passes(ParseRfLevel(v.rxlev_last.c_str(), &level)) &&
      passes(ParseRfLevelIncrement(v.rxlev_increment.c_str(), &level));
  return ok ? 0 : order;
}

WizardRxLimitsEnabling RxLimitsEnabling(const WizardAnswers::RxMeasurements& rx, int system_type) {
  WizardRxLimitsEnabling e;
  // With Rx off, every flag keeps its default-constructed value.
  if (!rx.enable_rx) return e;
  e.ber1 = rx.ber1_sel.row != 0;
  e.ber2 = rx.ber2_sel.row != 0;
  e.rber1b = rx.rber1b_sel.row != 0;
  e.rber2 = rx.rber2_sel.row != 0;
  e.fer = rx.fer_sel.row != 0;
  e.rxlev = rx.rxlev_sel.row != 0;
  e.rxqual = rx.rxqual_sel.row != 0;
  // RxLEV is not in this list, so ticking RxLEV alone enables neither band's generator levels.
  const bool levels_used = e.ber1 || e.ber2 || e.rber1b || e.rber2 || e.fer || e.rxqual;
  // Low-band levels need system_type 0 or 3 to 6, and high-band levels need any type except 0 and
  // 5. So type 5 gives low only, type 4 gives both, type 0 gives low only and type 1 gives high
  // only.
  e.low_band_levels = levels_used && (system_type == 0 || (system_type >= 3 && system_type <= 6));
  e.high_band_levels = levels_used && system_type != 0 && system_type != 5;
  return e;
}

}  // namespace kestrova
