// Everything the script generator reads of the finished wizard, page by
// page, as plain data: the wizard's pages fill it on Finish and the tests
// fill it by hand. Each member starts at its page's construction value, so
// a page that was never shown is read as the page would hold it (zero
// limits, measurement mode -1, empty texts).
#pragma once

#include <array>
#include <string>
#include <vector>

namespace kestrova {

// The columns of a selection grid.
enum WizardColumn { kColFirst = 0, kColMid = 1, kColLast = 2, kColAll = 3 };
using WizardChecks = std::array<int, 4>;  // First, Mid, Last, All: 0 or 1

// A Tx measurement row: its check, then the power-level and channel checks.
struct WizardMeasureSelection {
  int row = 0;
  WizardChecks levels{};
  WizardChecks channels{};
};

// An Rx measurement row over the channels.
struct WizardRxSelection {
  int row = 0;
  WizardChecks channels{};
};

// A GPRS Rx row with one channel group per coding scheme.
struct WizardGprsRxSelection {
  int row = 0;
  WizardChecks cs1{};
  WizardChecks cs4{};
};

// The Tx limits pages (GSM and GPRS share the form).
struct WizardTxLimits {
  double top_power_lo = 0, top_power_hi = 0;
  double std_power_lo = 0, std_power_hi = 0;
  double mid_power_lo = 0, mid_power_hi = 0;
  double low_power_lo = 0, low_power_hi = 0;
  double freq_limit = 0;
  int freq_bursts = 0;
  double timing_limit = 0;
  double rms_limit = 0;
  int rms_bursts = 0;
  double peak_limit = 0;
  int peak_bursts = 0;
  int meas_mode = -1;  // 0 Worst, 1 Average, -1 none chosen
};

// Generator-level texts by band and power class.
struct WizardClassLevels {
  std::string low_band_class13;   // GSM 850/900 Class 1-3
  std::string low_band_class45;   // GSM 850/900 Class 4-5
  std::string high_band_class12;  // GSM 1800/1900 Class 1-2
  std::string high_band_class3;   // GSM 1800/1900 Class 3
};

struct WizardAnswers {
  struct General {
    std::string author;
    std::string title;
    std::string description;
  } page1;

  struct Protocol {
    int system_type = -1;
    std::string control_channel;
    int registration = 1;
    int gprs_attach = 0;
    int place_call = 0;
    int clear_from_mobile = 0;
    int page_mobile = 1;
    int clear_from_land = 1;
    int speech_quality = 1;
    int use_efr = 0;
    int sms_to_mobile = 0;
    std::string sms_text;
    int sms_from_mobile = 0;
    std::vector<int> channels;   // ARFCNs in list order
    std::vector<int> timeslots;  // the timeslot of the channel at the same index
    std::vector<int> power_levels;  // -300 Highest, -200 Middle, -100 Lowest or 0..31
    int no_tx_tests = 0;
    int no_rx_tests = 0;
  } page2;

  struct Settings {
    std::string gen_level;
    std::string power_level;
    std::string timing_advance;
    std::string min_rx_level;
    std::string mcc, mnc, ncc, bcc;
    std::string lo_band_tx_offset, lo_band_rx_offset;
    std::string hi_band_tx_offset, hi_band_rx_offset;
    int cable_gain = 0;
    int set_min_rx = 0;
    int set_mcc = 0, set_mnc = 0, set_ncc = 0, set_bcc = 0;
    int broadcast_mnc3 = 0;
    int display_mnc3 = 0;
    int authentication = 0;
    int imsi_attach = 0;
    int registration_timeout = 0;
    int protocol_timeout = 0;
  } page2a;

  struct TxMeasurements {
    int enable_tx = 1;
    WizardMeasureSelection power_level_sel{1, {1, 0, 0, 1}, {1, 0, 0, 1}};
    WizardMeasureSelection power_profile_sel{1, {1, 0, 0, 0}, {1, 0, 0, 1}};
    WizardMeasureSelection rms_phase_sel{1, {1, 0, 0, 0}, {1, 0, 0, 1}};
    WizardMeasureSelection peak_phase_sel{1, {1, 0, 0, 0}, {1, 0, 0, 1}};
    WizardMeasureSelection freq_error_sel{1, {1, 0, 0, 0}, {1, 0, 0, 1}};
    WizardMeasureSelection timing_sel{1, {1, 0, 0, 0}, {1, 0, 0, 0}};
  } page3;

  WizardTxLimits page3a;

  struct RxMeasurements {
    int enable_rx = 1;
    WizardRxSelection ber1_sel{0, {0, 0, 0, 1}};
    WizardRxSelection ber2_sel{0, {0, 0, 0, 1}};
    WizardRxSelection rber1b_sel{0, {0, 0, 0, 1}};
    WizardRxSelection rber2_sel{1, {0, 0, 0, 1}};
    WizardRxSelection fer_sel{0, {0, 0, 0, 1}};
    WizardRxSelection rxlev_sel{0, {0, 0, 0, 1}};
    WizardRxSelection rxqual_sel{0, {0, 0, 0, 1}};
  } page4;

  struct RxLimits {
    int ber1_samples = 0, ber2_samples = 0, rber1b_samples = 0, rber2_samples = 0;
    int fer_samples = 0;
    double ber1_limit = 0, ber2_limit = 0, rber1b_limit = 0, rber2_limit = 0, fer_limit = 0;
    int rxlev_limit_lo = 0, rxlev_limit_hi = 0;
    int rxqual_limit = 0;
    std::string rxlev_first, rxlev_last, rxlev_increment;
    WizardClassLevels rx_gen_levels;
  } page4a;

  struct GprsGeneral {
    int attach_timeout = 0;
    int test_mode = 2;       // 0 A, 1 B, 2 Auto
    int coding_scheme = -1;  // 0 CS1, 1 CS4: the scheme the Rx tests start with
    int ra_code_index = 0;
    int ra_colour = 0;
  } gprs1;

  struct GprsTx {
    int enable_tx = 1;
    WizardMeasureSelection power_level_sel;
    WizardMeasureSelection power_profile_sel;
    WizardMeasureSelection timing_sel;
    WizardMeasureSelection freq_error_sel;
    WizardMeasureSelection rms_phase_sel;
    WizardMeasureSelection peak_phase_sel;
  } gprs2;

  WizardTxLimits gprs3;

  struct GprsRx {
    int enable_rx = 1;
    WizardGprsRxSelection ber_sel;
    WizardGprsRxSelection bler_sel;
    WizardRxSelection rxlev_sel;
    WizardRxSelection rxqual_sel;
    int ber_only_mode_b = 1;
    int bler_only_mode_a = 0;
    // Worked out by the page's Next.
    int ber_chosen = 0, bler_chosen = 0, rxlev_chosen = 0, rxqual_chosen = 0;
  } gprs4;

  struct GprsRxLimits {
    int rxlev_limit_lo = 4, rxlev_limit_hi = 6;
    std::string rxlev_first = "-48.5", rxlev_last = "-108.5", rxlev_increment = "12.0";
    int rxqual_limit = 4;
  } gprs5;

  struct GprsRxSettings {
    WizardClassLevels cs1_gen_levels, cs4_gen_levels;
    double cs1_ber_limit = 0;
    int cs1_ber_samples = 0;
    double cs1_bler_limit = 0;
    int cs1_bler_samples = 0;
    double cs4_ber_limit = 0;
    int cs4_ber_samples = 0;
    double cs4_bler_limit = 0;
    int cs4_bler_samples = 0;
  } gprs6;
};

// The ticks GPRS pages 2 and 4 propose at their first activation, by
// whether the script sets up a call (page 2's Place Call or Page Mobile).
// GPRS page 2: every row; Mid of both groups with a call, else Power Level
// on All levels and channels and the others on the first level of every
// channel. GPRS page 4: RxLEV, BER CS4 and RxQUAL on Mid with their rows
// off, and BLER's row on with CS4 Mid with a call, else CS4 All.
void ProposeGprsTx(WizardAnswers::GprsTx* tx, bool call);
void ProposeGprsRx(WizardAnswers::GprsRx* rx, bool call);

// The answers of a wizard passed with Next on every page, defaults source
// "Default settings", on the built-in system type (GSM900: three traffic
// channels, Highest, Middle and Lowest). The GPRS pages' first-showing
// proposals follow page 2's call choice as they stand here.
WizardAnswers DefaultWizardAnswers();

}  // namespace kestrova
