// The Rx measurement page (4) and the Rx limits page (4a) of the script
// wizard without their windows.
#pragma once

#include <array>

#include "authoring/wizard/wizard_answers.h"
#include "authoring/wizard/wizard_tx_pages_model.h"

namespace kestrova {

// Page 4: the receiver grid over the channel list. When page 2 found no Rx
// test possible, Enable Rx is cleared and greyed; every other box follows
// Enable Rx, its row and its All box, keeping its tick.
struct WizardPage4Model {
  WizardAnswers::RxMeasurements values;  // the construction values

  // BER1, BER2, RBER1b, RBER2, FER, RxLEV, RxQUAL.
  std::array<WizardRxSelection*, 7> Rows();

  struct Enabling {
    bool enable_box = true;
    std::array<MeasureRowEnabling, 7> rows{};  // row, channels_fml, channels_all
  };
  Enabling UpdateControls(int no_rx_tests);
};

// Page 4a: the receiver limits, sample counts, generator levels and the
// RxLEV sweep.
struct WizardRxLimitsModel {
  WizardAnswers::RxLimits values;  // zero numbers and empty texts, as constructed

  // The first showing's values from `source`; the generator levels and the
  // sweep take their fixed texts whatever the source.
  void TakeDefaults(int source);

  // The twenty checks of Next in their order, every field whether enabled
  // or not. 0 when all pass, else the number of the failed check.
  int Check() const;
};

struct WizardRxLimitsEnabling {
  bool ber1 = false, ber2 = false, rber1b = false, rber2 = false, fer = false;
  bool rxlev = false;          // its two limits and the sweep
  bool rxqual = false;
  bool low_band_levels = false;   // GSM 850/900 Class 1-3 and 4-5
  bool high_band_levels = false;  // GSM 1800/1900 Class 1-2 and 3
};
WizardRxLimitsEnabling RxLimitsEnabling(const WizardAnswers::RxMeasurements& rx, int system_type);

}  // namespace kestrova
