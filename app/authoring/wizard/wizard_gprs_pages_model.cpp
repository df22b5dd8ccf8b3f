/*
 * Holds the window-free state and checks of the five GPRS pages that have models. Each model owns
 * a values block from WizardAnswers. FirstActivation proposes ticks once, UpdateControls derives
 * what the page enables, and Next or Check runs when the user leaves. Check returns 0 when
 * everything passes. Otherwise it returns the 1-based position of the first failing field in the
 * model's fixed check order, which the page can use to choose where to report. The enabling
 * helpers take plain flags, so the page can call them with values from other pages.
 */
#include "authoring/wizard/wizard_gprs_pages_model.h"

#include "authoring/steps/default_test_settings.h"
#include "authoring/steps/validators.h"
#include "authoring/steps/value_parsers.h"
#include "authoring/wizard/wizard_shared.h"
#include "cdlib.h"
#include "core/config/settings.h"
#include "core/connection/testset_calls.h"
#include "kplatform/numbers.h"

namespace kestrova {

namespace {

// Counts the checks as they pass; the first that fails ends the chain.
class CheckOrder {
 public:
  // Used inside a chain of && so that evaluation stops at the first false. The count then holds
  // the position of that failing check.
  bool operator()(bool ok) {
    ++order_;
    return ok;
  }
  // If the third check fails, order_ is 3 and failed(false) returns 3. When every check passes it
  // returns 0, whatever the count.
  int failed(bool all_passed) const { return all_passed ? 0 : order_; }

 private:
  int order_ = 0;
};

bool AnyTicked(const WizardChecks& checks) {
  for (int c : checks) {
    if (c) return true;
  }
  return false;
}

// The first value turns off when the group's All is ticked. The second follows only on, so All
// itself stays available to untick.
WizardGprsRxModel::Group GroupEnabling(bool on, const WizardChecks& checks) {
  return {on && !checks[kColAll], on};
}

}  // namespace

// Gives the list position of a code the test set reports, or -1 when the code isn't in
// kGprsRaCodes.
int GprsRaCodeIndex(int code) {
  for (size_t i = 0; i < kGprsRaCodes.size(); ++i) {
    if (kGprsRaCodes[i] == code) return static_cast<int>(i);
  }
  return -1;
}

// --- GPRS page 1 -------------------------------------------------------------------

void WizardGprsGeneralModel::TakeDefaults(int source) {
  // Any other source leaves the values as they are. The three sources fill the same five fields
  // from the built-in defaults, the stored configuration and the connected test set respectively.
  WizardAnswers::GprsGeneral& v = values;
  if (source == kWizardSourceDefault) {
    const DefaultTestSettingsValues& d = DefaultTestSettings();
    v.attach_timeout = d.gprs_attach_timeout;
    v.test_mode = d.gprs_test_mode;
    v.ra_code_index = d.gprs_ra_code_index;
    v.ra_colour = d.gprs_ra_colour;
    v.coding_scheme = d.gprs_coding_scheme;
  } else if (source == kWizardSourceInitial) {
    v.attach_timeout = cfg::GPRS_AttachTimeout;
    v.test_mode = cfg::GPRS_TestMode;
    v.ra_code_index = cfg::GPRS_RoutingAreaCode;
    v.ra_colour = cfg::GPRS_RoutingAreaColour;
    v.coding_scheme = cfg::GPRS_ChannelCodingScheme;
  } else if (source == kWizardSourceCurrent) {
    using testset_calls::Call;
    Call("GPRS_GetAttachTimeOut", ::GPRS_GetAttachTimeOut, &v.attach_timeout);
    v.test_mode = cfg::CurrentGprsTestMode;
    // The test set holds the code; the list shows it at its own position.
    int code = 0;
    // The index is replaced only when the call returns 0. Otherwise the previous index stays. A
    // code not in the list gives -1.
    if (Call("GPRS_GetRacode", ::GPRS_GetRacode, &code) == 0) {
      v.ra_code_index = GprsRaCodeIndex(code);
    }
    Call("GPRS_GetRacolour", ::GPRS_GetRacolour, &v.ra_colour);
    Call("GPRS_GetCcs", ::GPRS_GetCcs, &v.coding_scheme);
  }
}

int WizardGprsGeneralModel::Check() const {
  // Only the attach timeout is checked, so a failure is always position 1.
  return ValidateGprsAttachTimeout(values.attach_timeout, nullptr) ? 0 : 1;
}

// --- GPRS page 2 -------------------------------------------------------------------

std::array<WizardMeasureSelection*, 6> WizardGprsTxModel::Rows() {
  // Fixes the order that UpdateControls uses to index its result. It differs from the order
  // ProposeGprsTx walks.
  return {&values.power_level_sel, &values.power_profile_sel, &values.rms_phase_sel,
          &values.peak_phase_sel,  &values.freq_error_sel,    &values.timing_sel};
}

void WizardGprsTxModel::FirstActivation(int place_call, int page_mobile) {
  // The initialised guard keeps the user's later ticks when the page is shown again.
  if (initialised) return;
  ProposeGprsTx(&values, place_call == 1 || page_mobile == 1);
  initialised = true;
}

std::array<MeasureRowEnabling, 6> WizardGprsTxModel::UpdateControls() {
  std::array<MeasureRowEnabling, 6> e{};
  const bool on = values.enable_tx != 0;
  const std::array<WizardMeasureSelection*, 6> rows = Rows();
  for (size_t i = 0; i < rows.size(); ++i) {
    const WizardMeasureSelection& s = *rows[i];
    const bool row = on && s.row;
    // Everything depends on enable_tx, and a row's groups also depend on its own tick. Within each
    // group the single columns grey out when that group's All is ticked, while All stays usable.
    e[i] = {on, row && !s.levels[kColAll], row, row && !s.channels[kColAll], row};
  }
  return e;
}

WizardTxLimitsEnabling GprsTxLimitsEnabling(const WizardAnswers::GprsTx& tx) {
  return TxLimitsEnabling(tx.enable_tx, tx.power_level_sel.row, tx.freq_error_sel.row,
                          tx.rms_phase_sel.row, tx.peak_phase_sel.row, tx.timing_sel.row);
}

// --- GPRS page 4 -------------------------------------------------------------------

void WizardGprsRxModel::FirstActivation(int place_call, int page_mobile) {
  if (initialised) return;
  ProposeGprsRx(&values, place_call == 1 || page_mobile == 1);
  initialised = true;
}

WizardGprsRxModel::Enabling WizardGprsRxModel::UpdateControls(int test_mode) const {
  const WizardAnswers::GprsRx& v = values;
  Enabling e;
  // The mode boxes appear only with test mode 2.
  e.mode_boxes_shown = test_mode == 2;
  const bool on = v.enable_rx != 0;
  e.rxlev_row = e.bler_row = e.rxqual_row = on;
  // Mode A has no BER test: the row is greyed and counts as off.
  bool ber = false;
  // In mode A (test_mode 0) the BER row stays greyed and ber stays false. Its groups and its
  // mode-B box are then disabled even if the row was ticked earlier.
  if (test_mode != 0) {
    e.ber_row = on;
    ber = v.ber_sel.row != 0;
  }
  const bool bler = v.bler_sel.row != 0;
  e.ber_only_mode_b = ber;
  e.bler_only_mode_a = bler;
  e.rxlev = GroupEnabling(on && v.rxlev_sel.row, v.rxlev_sel.channels);
  e.ber_cs1 = GroupEnabling(on && ber, v.ber_sel.cs1);
  e.ber_cs4 = GroupEnabling(on && ber, v.ber_sel.cs4);
  e.bler_cs1 = GroupEnabling(on && bler, v.bler_sel.cs1);
  e.bler_cs4 = GroupEnabling(on && bler, v.bler_sel.cs4);
  e.rxqual = GroupEnabling(on && v.rxqual_sel.row, v.rxqual_sel.channels);
  return e;
}

void WizardGprsRxModel::Next() {
  WizardAnswers::GprsRx& v = values;
  // A measurement counts as chosen only when its row is ticked and at least one column in its
  // groups is. The chosen flags ignore enable_rx, but any_rx doesn't, so Rx switched off gives
  // any_rx 0 even with ticks left in place.
  v.ber_chosen = v.ber_sel.row && (AnyTicked(v.ber_sel.cs1) || AnyTicked(v.ber_sel.cs4));
  v.bler_chosen = v.bler_sel.row && (AnyTicked(v.bler_sel.cs1) || AnyTicked(v.bler_sel.cs4));
  v.rxlev_chosen = v.rxlev_sel.row && AnyTicked(v.rxlev_sel.channels);
  v.rxqual_chosen = v.rxqual_sel.row && AnyTicked(v.rxqual_sel.channels);
  any_rx = v.enable_rx && (v.ber_chosen || v.bler_chosen || v.rxlev_chosen || v.rxqual_chosen);
}

// --- GPRS page 5 -------------------------------------------------------------------

int WizardGprsRxLimitsModel::Check() const {
  const WizardAnswers::GprsRxLimits& v = values;
  CheckOrder passes;
  int level = 0;
  // Checks run in this order: high RxLEV limit, low limit, RxQUAL limit, first level, last level,
  // then increment. A bad last level, for example, returns 5. level only receives the parsed
  // values and is not used afterwards.
  const bool ok = passes(ValidateRxLevLimit(v.rxlev_limit_hi, nullptr)) &&
                  passes(ValidateRxLevLimit(v.rxlev_limit_lo, nullptr)) &&
                  passes(ValidateRxQualLimit(v.rxqual_limit, nullptr)) &&
                  passes(ParseRfLevel(v.rxlev_first.c_str(), &level)) &&
                  passes(ParseRfLevel(v.rxlev_last.c_str(), &level)) &&
                  passes(ParseRfLevelIncrement(v.rxlev_increment.c_str(), &level));
  return passes.failed(ok);
}

WizardGprsRxLimitsEnabling GprsRxLimitsEnabling(int rx_on, int rxlev_row, int rxqual_row) {
  return {rx_on && rxlev_row, rx_on && rxqual_row};
}

// --- GPRS page 6 -------------------------------------------------------------------

std::array<std::string, 16> WizardGprsRxSchemesModel::Proposals(int system_type) {
  // Returns the sixteen texts the page proposes. First come the CS1 levels in WizardClassLevels
  // order, then the CS4 levels. After them come CS1 BER limit, BER samples, BLER limit and BLER
  // samples, then the same four for CS4. Limits are written with two decimals.
  const DefaultTestSettingsValues& d = DefaultTestSettings();
  const bool pcs = system_type == 2 || system_type == 4 || system_type == 6;
  const std::string ber_limit = kplatform::FormatFixed(d.gprs_ber_limit, 2);
  const std::string ber_samples = std::to_string(d.gprs_ber_samples);
  const std::string bler_limit = kplatform::FormatFixed(d.gprs_bler_limit, 2);
  const std::string bler_samples = std::to_string(d.gprs_bler_samples);
  return {"-104",      "-102",        "-100",     "-102",       "-101",    "-99",
          "-99",       pcs ? "-101" : "-99",     ber_limit,    ber_samples, bler_limit,
          bler_samples, ber_limit,    ber_samples, bler_limit, bler_samples};
}

int WizardGprsRxSchemesModel::Check() const {
  const WizardAnswers::GprsRxSettings& v = values;
  CheckOrder passes;
  bool ok = true;
  int level = 0;
  // The eight level texts are checked first, CS1 before CS4, so a bad CS4 high-band class 3 text
  // returns 8. Once ok is false, passes is no longer called, which keeps the count at the failing
  // position.
  for (const WizardClassLevels* levels : {&v.cs1_gen_levels, &v.cs4_gen_levels}) {
    for (const std::string* text : {&levels->low_band_class13, &levels->low_band_class45,
                                    &levels->high_band_class12, &levels->high_band_class3}) {
      ok = ok && passes(ParseRfLevel(text->c_str(), &level));
    }
  }
  ok = ok && passes(ValidateGprsBerLimit(v.cs1_ber_limit, nullptr)) &&
       passes(ValidateGprsBerSamples(v.cs1_ber_samples, nullptr)) &&
       passes(ValidateGprsBlerLimit(v.cs1_bler_limit, nullptr)) &&
       passes(ValidateGprsBlerSamples(v.cs1_bler_samples, nullptr)) &&
       passes(ValidateGprsBerLimit(v.cs4_ber_limit, nullptr)) &&
       passes(ValidateGprsBerSamples(v.cs4_ber_samples, nullptr)) &&
       passes(ValidateGprsBlerLimit(v.cs4_bler_limit, nullptr)) &&
       passes(ValidateGprsBlerSamples(v.cs4_bler_samples, nullptr));
  return passes.failed(ok);
}

WizardGprsRxSchemesEnabling GprsRxSchemesEnabling(int rx_on, int ber_row, int bler_row,
                                                  int rxqual_chosen, int system_type) {
  WizardGprsRxSchemesEnabling e;
  // With Rx off, every field keeps the enabling structure's defaults.
  if (!rx_on) return e;
  e.ber = ber_row != 0;
  e.bler = bler_row != 0;
  const bool levels_used = e.ber || e.bler || rxqual_chosen != 0;
  // Levels are needed by BER, BLER or a chosen RxQUAL. Type 5 gets only the low band, types 1 and
  // 2 only the high band, and types 3, 4 and 6 both. Type 0 gets only the low band.
  e.low_band_levels = levels_used && (system_type == 0 || (system_type >= 3 && system_type <= 6));
  e.high_band_levels = levels_used && system_type != 0 && system_type != 5;
  return e;
}

}  // namespace kestrova
