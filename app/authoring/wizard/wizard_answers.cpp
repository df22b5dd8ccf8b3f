/*
 * Builds the answers a wizard would hold after Next on every page with the built-in defaults. The
 * GSM pages copy DefaultTestSettings, with numbers turned into the texts the pages show. The two
 * helpers turn numbers into those texts. The GPRS Tx and Rx proposals are shared with the GPRS
 * page models, so this result and a page's first activation tick the same boxes.
 */
#include "authoring/wizard/wizard_answers.h"

#include <cstdio>

#include "authoring/steps/default_test_settings.h"

namespace kestrova {

namespace {

// Formats a value held in tenths with one decimal. It works on the magnitude so that the sign
// stays when the whole part is zero: -5 gives "-0.5", -15 gives "-1.5" and 7 gives "0.7".
std::string Tenths(int tenths) {
  const int magnitude = tenths < 0 ? -tenths : tenths;
  return (tenths < 0 ? "-" : "") + std::to_string(magnitude / 10) + "." +
         std::to_string(magnitude % 10);
}

// Pads with leading zeros to the given width, so Digits(1, 2) gives "01". A value with more digits
// than the width is written in full.
std::string Digits(int value, int width) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*d", width, value);
  return text;
}

}  // namespace

// Each row is cleared first, so the construction ticks don't mix with the proposal. Every row is
// ticked. The power level row gets All levels and All channels when no call is set up. The other
// rows get the first level on All channels.
void ProposeGprsTx(WizardAnswers::GprsTx* tx, bool call) {
  for (WizardMeasureSelection* row : {&tx->power_level_sel, &tx->power_profile_sel,
                                      &tx->timing_sel, &tx->freq_error_sel, &tx->rms_phase_sel,
                                      &tx->peak_phase_sel}) {
    *row = {};
    row->row = 1;
    if (call) {
      row->levels[kColMid] = 1;
      row->channels[kColMid] = 1;
    } else if (row == &tx->power_level_sel) {
      row->levels[kColAll] = 1;
      row->channels[kColAll] = 1;
    } else {
      row->levels[kColFirst] = 1;
      row->channels[kColAll] = 1;
    }
  }
}

// Only the ticks named here are set, on top of what the structure already holds. Just the BLER row
// is switched on.
void ProposeGprsRx(WizardAnswers::GprsRx* rx, bool call) {
  rx->rxlev_sel.channels[kColMid] = 1;
  rx->ber_sel.cs4[kColMid] = 1;
  rx->rxqual_sel.channels[kColMid] = 1;
  rx->bler_sel.cs4[call ? kColMid : kColAll] = 1;
  rx->rxlev_sel.row = 0;
  rx->ber_sel.row = 0;
  rx->rxqual_sel.row = 0;
  rx->bler_sel.row = 1;
}

WizardAnswers DefaultWizardAnswers() {
  const DefaultTestSettingsValues& d = DefaultTestSettings();
  WizardAnswers a;

  auto& p2 = a.page2;
  p2.system_type = d.system_type;
  p2.control_channel = std::to_string(d.bcch);
  p2.sms_text = d.sms_text;
  p2.use_efr = d.use_efr;
  p2.channels = {1, 63, 124};
  p2.timeslots = {1, 1, 1};
  p2.power_levels = {-300, -200, -100};

  auto& p2a = a.page2a;
  p2a.authentication = d.auth_enabled;
  p2a.mcc = Digits(d.mcc, 3);
  p2a.display_mnc3 = d.display_imsi_mnc3;
  p2a.broadcast_mnc3 = d.broadcast_mnc3;
  // The MNC width follows broadcast_mnc3, so a value of 1 becomes "001" when that flag is set and
  // "01" when it isn't.
  p2a.mnc = Digits(d.mnc, d.broadcast_mnc3 ? 3 : 2);
  p2a.ncc = Digits(d.ncc, 1);
  p2a.bcc = Digits(d.bcc, 1);
  p2a.gen_level = Tenths(d.gen_level);
  p2a.power_level = std::to_string(d.PowerLevelFor(p2.system_type));
  p2a.lo_band_tx_offset = Tenths(d.lo_band_tx_offset);
  p2a.lo_band_rx_offset = Tenths(d.lo_band_rx_offset);
  p2a.hi_band_tx_offset = Tenths(d.hi_band_tx_offset);
  p2a.hi_band_rx_offset = Tenths(d.hi_band_rx_offset);
  p2a.imsi_attach = d.imsi_attach;
  p2a.min_rx_level = Tenths(d.min_rx_level);
  p2a.protocol_timeout = d.protocol_timeout;
  p2a.registration_timeout = d.registration_timeout;
  p2a.timing_advance = std::to_string(d.timing_advance);

  // The GSM and GPRS Tx limits pages share one form. This lambda fills both from the same
  // defaults.
  auto tx_limits = [&d](WizardTxLimits* l) {
    l->freq_bursts = d.freq_bursts;
    l->peak_bursts = d.peak_bursts;
    l->rms_bursts = d.rms_bursts;
    l->freq_limit = d.freq_limit;
    l->top_power_lo = d.top_power_lo;
    l->top_power_hi = d.top_power_hi;
    l->std_power_lo = d.std_power_lo;
    l->std_power_hi = d.std_power_hi;
    l->mid_power_lo = d.mid_power_lo;
    l->mid_power_hi = d.mid_power_hi;
    l->low_power_lo = d.low_power_lo;
    l->low_power_hi = d.low_power_hi;
    l->peak_limit = d.peak_limit;
    l->rms_limit = d.rms_limit;
    l->timing_limit = d.timing_limit;
    l->meas_mode = d.meas_mode;
  };
  tx_limits(&a.page3a);

  auto& p4a = a.page4a;
  p4a.ber1_samples = d.ber1_samples;
  p4a.ber2_samples = d.ber2_samples;
  p4a.rber1b_samples = d.rber1b_samples;
  p4a.rber2_samples = d.rber2_samples;
  p4a.fer_samples = d.fer_samples;
  p4a.ber1_limit = d.ber1_limit;
  p4a.ber2_limit = d.ber2_limit;
  p4a.rber1b_limit = d.rber1b_limit;
  p4a.rber2_limit = d.rber2_limit;
  p4a.fer_limit = d.fer_limit;
  p4a.rxlev_limit_lo = d.rxlev_limit_lo;
  p4a.rxlev_limit_hi = d.rxlev_limit_hi;
  p4a.rxqual_limit = d.rxqual_limit;
  p4a.rx_gen_levels = {"-104", "-102", "-100", "-102"};
  p4a.rxlev_first = "-48.5";
  p4a.rxlev_last = "-108.5";
  p4a.rxlev_increment = "12.0";

  auto& g1 = a.gprs1;
  g1.attach_timeout = d.gprs_attach_timeout;
  g1.test_mode = d.gprs_test_mode;
  g1.ra_code_index = d.gprs_ra_code_index;
  g1.ra_colour = d.gprs_ra_colour;
  g1.coding_scheme = d.gprs_coding_scheme;

  // page_mobile starts at 1 in Protocol, so call is true here. Both GPRS pages therefore get their
  // Mid proposals.
  const bool call = p2.place_call == 1 || p2.page_mobile == 1;
  ProposeGprsTx(&a.gprs2, call);
  tx_limits(&a.gprs3);

  // GPRS page 4's first activation, then its Next.
  ProposeGprsRx(&a.gprs4, call);
  // This mirrors what the page's Next works out. The BLER row is on with CS4 ticked, so
  // bler_chosen is 1. The BER, RxLEV and RxQUAL rows are off, so their chosen flags stay 0.
  a.gprs4.bler_chosen = 1;

  auto& g6 = a.gprs6;
  g6.cs1_gen_levels = {"-104", "-102", "-100", "-102"};
  // Only types 2, 4 and 6 count as pcs. For them the last CS4 level is "-101" instead of "-99".
  const bool pcs = p2.system_type == 2 || p2.system_type == 4 || p2.system_type == 6;
  g6.cs4_gen_levels = {"-101", "-99", "-99", pcs ? "-101" : "-99"};
  // The page proposes these with two decimals, which the built-in ones have.
  g6.cs1_ber_limit = g6.cs4_ber_limit = d.gprs_ber_limit;
  g6.cs1_ber_samples = g6.cs4_ber_samples = d.gprs_ber_samples;
  g6.cs1_bler_limit = g6.cs4_bler_limit = d.gprs_bler_limit;
  g6.cs1_bler_samples = g6.cs4_bler_samples = d.gprs_bler_samples;
  return a;
}

}  // namespace kestrova
