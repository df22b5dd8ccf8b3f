// The built-in test settings: what the wizard's "Default settings" start
// from and what the settings sheets' Reset puts back. One constant set, so
// the two can never drift apart.
#pragma once

namespace kestrova {

struct DefaultTestSettingsValues {
  // Cell and mobile.
  int system_type = 0;  // GSM900
  int bcch = 62;
  const char* sms_text = "SMS Test Message";
  int use_efr = 0;
  int auth_enabled = 1;
  int mcc = 1;
  int display_imsi_mnc3 = 0;
  int broadcast_mnc3 = 0;
  int mnc = 1;
  int ncc = 1;
  int bcc = 1;
  int lac = 1;
  int tch_tsc = 5;  // traffic channel training sequence
  int gen_level = -800;             // tenths of dBm
  int power_level_dcs_pcs = 5;      // system types 1 and 2
  int power_level_other = 9;        // every other type
  int lo_band_tx_offset = 0;        // tenths of dB
  int lo_band_rx_offset = 0;
  int hi_band_tx_offset = 0;
  int hi_band_rx_offset = 0;
  int imsi_attach = 1;
  const char* imsi = "001010123456789";
  unsigned auth_challenge[4] = {0x01234567u, 0x89ABCDEFu, 0xFEDCBA98u, 0x76543210u};
  unsigned auth_response = 0x5A3C96E1u;
  int min_rx_level = -1100;         // tenths of dBm
  int protocol_timeout = 20;        // seconds
  int registration_timeout = 30;
  int timing_advance = 0;

  // Transmitter limits.
  int freq_bursts = 20;
  int peak_bursts = 20;
  int rms_bursts = 20;
  double freq_limit = 0.1;
  double top_power_lo = -2.0, top_power_hi = 2.0;
  double std_power_lo = -3.0, std_power_hi = 3.0;
  double mid_power_lo = -4.0, mid_power_hi = 4.0;
  double low_power_lo = -5.0, low_power_hi = 5.0;
  double peak_limit = 20.0;
  double rms_limit = 5.0;
  double timing_limit = 1.0;
  int meas_mode = 1;  // Average

  // Receiver limits.
  int ber1_samples = 45500;
  int ber2_samples = 8200;
  int rber1b_samples = 33000;
  int rber2_samples = 8200;
  int fer_samples = 500;
  double ber1_limit = 0.41;
  double ber2_limit = 2.439;
  double rber1b_limit = 0.41;
  double rber2_limit = 2.439;
  double fer_limit = 0.2;
  int rxlev_limit_lo = 4;
  int rxlev_limit_hi = 6;
  int rxqual_limit = 4;

  // GPRS.
  int gprs_attach_timeout = 30;
  int gprs_test_mode = 2;  // Auto
  int gprs_ra_code_index = 0;
  int gprs_ra_colour = 0;
  int gprs_coding_scheme = 0;  // CS1
  double gprs_ber_limit = 2.44;
  int gprs_ber_samples = 20000;
  double gprs_bler_limit = 10.0;
  int gprs_bler_samples = 400;

  int PowerLevelFor(int system_type_value) const {
    return system_type_value == 1 || system_type_value == 2 ? power_level_dcs_pcs
                                                            : power_level_other;
  }
};

inline constexpr DefaultTestSettingsValues kDefaultTestSettings{};
inline const DefaultTestSettingsValues& DefaultTestSettings() { return kDefaultTestSettings; }

}  // namespace kestrova
