// The Test Limits (Tx) and Test Limits (Rx) pages of the Initial and Current
// settings sheets without their windows. The Initial pages edit the stored
// settings; the Current pages read the limits the test set holds and send
// back only those that changed, one error box per refusal, the rest still
// sent. The twins share their members, checks and defaults.
#pragma once

#include <array>

#include "authoring/settings/settings_page_model.h"

namespace kestrova {

// Power-limit rows, in the test set's group numbering.
enum TxPowerGroup { kTxPowerHigh = 0, kTxPowerNormal, kTxPowerMid, kTxPowerLow, kTxPowerGroups };

struct TxLimitsValues {
  int freq_bursts = 0;
  int peak_bursts = 0;
  int rms_bursts = 0;
  double freq_limit = 0;    // ppm
  double timing_limit = 0;  // bits
  double peak_limit = 0;    // degrees
  double rms_limit = 0;     // degrees
  std::array<double, kTxPowerGroups> power_lo{};  // dB, indexed by TxPowerGroup
  std::array<double, kTxPowerGroups> power_hi{};
  int meas_mode = 0;  // list index: 0 Worst Case, 1 Average

  bool operator==(const TxLimitsValues&) const = default;
};

struct RxLimitsValues {
  int ber1_samples = 0;
  int ber2_samples = 0;
  int rber1b_samples = 0;
  int rber2_samples = 0;
  int fer_samples = 0;
  double ber1_limit = 0;  // percent
  double ber2_limit = 0;
  double rber1b_limit = 0;
  double rber2_limit = 0;
  double fer_limit = 0;
  int rxlev_lo = 0;  // RxLev tolerance (dB) below -70 dBm generator level
  int rxlev_hi = 0;  // ... at or above it
  int rxqual_limit = 0;

  bool operator==(const RxLimitsValues&) const = default;
};

TxLimitsValues DefaultTxLimits();
RxLimitsValues DefaultRxLimits();

class TxLimitsPageModel : public SettingsPageModel {
 public:
  TxLimitsValues values;

 protected:
  bool Check() override;
  void Defaults() override { values = DefaultTxLimits(); }
};

class RxLimitsPageModel : public SettingsPageModel {
 public:
  RxLimitsValues values;

 protected:
  bool Check() override;
  void Defaults() override { values = DefaultRxLimits(); }
};

class InitialTxLimitsPage : public TxLimitsPageModel {
 public:
  InitialTxLimitsPage();

 protected:
  void Store() override;
};

class InitialRxLimitsPage : public RxLimitsPageModel {
 public:
  InitialRxLimitsPage();

 protected:
  void Store() override;
};

class CurrentTxLimitsPage : public TxLimitsPageModel {
 public:
  CurrentTxLimitsPage();
  const TxLimitsValues& read() const { return read_; }

 protected:
  void Store() override;

 private:
  TxLimitsValues read_;
};

class CurrentRxLimitsPage : public RxLimitsPageModel {
 public:
  CurrentRxLimitsPage();
  const RxLimitsValues& read() const { return read_; }

 protected:
  void Store() override;

 private:
  RxLimitsValues read_;
};

}  // namespace kestrova
