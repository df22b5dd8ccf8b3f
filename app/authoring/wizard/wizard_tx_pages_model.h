// The Tx measurement page (3) and the Tx limits page (3a) of the script
// wizard without their windows: the selection grid's enabling rule, the
// limits' starting values by source and the limits' checks.
#pragma once

#include <array>

#include "authoring/wizard/wizard_answers.h"

namespace kestrova {

// Which boxes of one grid row are enabled: the row box, and per group
// (levels, channels) the First/Mid/Last boxes and the All box.
struct MeasureRowEnabling {
  bool row = false;
  bool levels_fml = false, levels_all = false;
  bool channels_fml = false, channels_all = false;
};

// Page 3: when page 2 found no Tx test possible, Enable Tx is cleared and
// greyed; every other box follows Enable Tx, its row box and its group's
// All box. Disabling never changes a tick.
struct WizardPage3Model {
  WizardAnswers::TxMeasurements values;  // the construction values

  // The six rows in the grid's order: Power Level, Power Profile, Rms Phase
  // Error, Peak Phase Error, Freq. Error, Timing.
  std::array<WizardMeasureSelection*, 6> Rows();

  struct Enabling {
    bool enable_box = true;
    std::array<MeasureRowEnabling, 6> rows{};
  };
  // Applies the no-Tx rule to `values.enable_tx` and gives the enables.
  Enabling UpdateControls(int no_tx_tests);
};

// Page 3a: the limits and burst counts of the Tx tests.
struct WizardTxLimitsModel {
  WizardTxLimits values;  // zero limits and bursts, mode -1, as constructed

  // The first showing's values from `source` (0 built-in, 1 the stored
  // initial settings, 2 what the test-set library holds).
  void TakeDefaults(int source);

  // The checks of page 3a's Next in their order, each with its message
  // alone; every field whether enabled or not. 0 when all pass, else the
  // number of the failed check (16: no measurement mode chosen).
  int Check() const;
};

// Which of the limits page's controls are enabled, from the Tx page's
// Enable Tx and its row checks.
struct WizardTxLimitsEnabling {
  bool freq = false;    // 1046, 1179
  bool rms = false;     // 1163, 1223
  bool peak = false;    // 1203, 1180
  bool timing = false;  // 1044
  bool mode = false;    // 1062
  bool power = false;   // the eight power-limit edits
};
WizardTxLimitsEnabling TxLimitsEnabling(int tx_on, int power_level, int freq_error, int rms_phase,
                                        int peak_phase, int timing);

}  // namespace kestrova
