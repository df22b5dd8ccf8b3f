// The GPRS pages of the script wizard (GPRS pages 1 to 6) without their
// windows: starting values by source, the grids' enabling, the checks of
// Next and the flags GPRS page 4's Next works out. GPRS page 3 is the Tx
// limits form of page 3a (WizardTxLimitsModel) with its enabling taken from
// GPRS page 2.
//
// Every page checks its values on Next as pages 3a and 4a do, each field
// whether its control is enabled or not: values no script line can hold
// would otherwise reach the new script as typed, and its own loader would
// refuse the saved file.
#pragma once

#include <array>
#include <string>

#include "authoring/wizard/wizard_answers.h"
#include "authoring/wizard/wizard_tx_pages_model.h"

namespace kestrova {

// The routing area codes the code list offers, in list order. The stored
// setting holds a list position; the test set holds the code itself.
inline constexpr std::array<int, 15> kGprsRaCodes = {0,  1,   2,   3,   4,   5,   6,  7,
                                                     32, 64, 128, 160, 192, 224, 255};
// The position of the entry that shows `code`, or -1 when none does.
int GprsRaCodeIndex(int code);

// GPRS page 1: attach time-out, test mode, initial coding scheme, routing
// area code and colour.
struct WizardGprsGeneralModel {
  WizardAnswers::GprsGeneral values;  // the construction values

  // The first showing's values from `source`. With the test set as source
  // a failed read leaves its value as constructed; the test mode is the one
  // last put in force, the test set is not asked.
  void TakeDefaults(int source);

  // Next's check: the attach time-out (1). 0 when it passes.
  int Check() const;
};

// GPRS page 2: the Tx grid in GPRS test mode. Unlike page 3 it has no no-Tx
// rule: these tests run without a call.
struct WizardGprsTxModel {
  WizardAnswers::GprsTx values;  // Enable Tx on, every other box off
  bool initialised = false;      // the first activation's ticks are put

  // Power Level, Power Profile, Rms Phase Error, Peak Phase Error, Freq.
  // Error, Timing: the grid's row order.
  std::array<WizardMeasureSelection*, 6> Rows();

  // The first activation after the page's window was made: every row on;
  // with a call Mid in both groups, else Power Level on All levels and all
  // channels and the others on the first level of all channels. Once per
  // window, so later call choices on page 2 leave the ticks alone.
  void FirstActivation(int place_call, int page_mobile);

  // The enables from the ticks; ticks are never changed.
  std::array<MeasureRowEnabling, 6> UpdateControls();
};

// GPRS page 3's enables: GPRS page 2's Enable Tx and row ticks.
WizardTxLimitsEnabling GprsTxLimitsEnabling(const WizardAnswers::GprsTx& tx);

// GPRS page 4: the GPRS Rx grid.
struct WizardGprsRxModel {
  WizardAnswers::GprsRx values;  // Enable Rx and "BER only if B" on, the rest off
  bool initialised = false;
  int any_rx = 0;  // worked out by Next with the four chosen flags

  // The first activation: RxLEV, BER CS4 and RxQUAL on Mid with their rows
  // off; BLER's row on with CS4 Mid when the script sets up a call, else
  // CS4 All.
  void FirstActivation(int place_call, int page_mobile);

  struct Group {
    bool fml = false;  // First, Mid, Last
    bool all = false;
  };
  struct Enabling {
    bool mode_boxes_shown = false;  // "only if Auto-mode" boxes: test mode Auto
    bool rxlev_row = false, ber_row = false, bler_row = false, rxqual_row = false;
    bool ber_only_mode_b = false, bler_only_mode_a = false;
    Group rxlev, ber_cs1, ber_cs4, bler_cs1, bler_cs4, rxqual;
  };
  // `test_mode` is GPRS page 1's (0 A, 1 B, 2 Auto). In mode A the BER row
  // is greyed and counts as off for its boxes; its tick stays.
  Enabling UpdateControls(int test_mode) const;

  // Works out the chosen flags and any_rx from the ticks whatever the
  // enabling (a BER row left ticked in mode A stays chosen).
  void Next();
};

// GPRS page 5: RxLEV limits, the RxLEV sweep and the RxQUAL limit. Its
// construction values are its only defaults.
struct WizardGprsRxLimitsModel {
  WizardAnswers::GprsRxLimits values;

  // Next's checks in order: RxLEV limit at and above -70 dBm (1), below
  // (2), RxQUAL limit (3), the sweep's first level (4), last level (5) and
  // increment (6). 0 when all pass.
  int Check() const;
};

struct WizardGprsRxLimitsEnabling {
  bool rxlev = false;   // the two limits and the sweep
  bool rxqual = false;
};
WizardGprsRxLimitsEnabling GprsRxLimitsEnabling(int rx_on, int rxlev_row, int rxqual_row);

// GPRS page 6: generator levels, BER and BLER limits and samples per coding
// scheme.
struct WizardGprsRxSchemesModel {
  WizardAnswers::GprsRxSettings values;  // empty texts and zeros

  // What the page's window puts into its controls when it is made, in the
  // controls' order: CS1 levels (4), CS4 levels (4), then CS1 BER limit,
  // BER samples, BLER limit, BLER samples, then the same for CS4. Built-in
  // values whatever the source; the CS4 GSM 1800/1900 Class 3 level follows
  // `system_type`.
  static std::array<std::string, 16> Proposals(int system_type);

  // Next's checks in the controls' order: the eight levels (1-8), then per
  // scheme BER limit, BER samples, BLER limit, BLER samples (9-16).
  int Check() const;
};

struct WizardGprsRxSchemesEnabling {
  bool ber = false;    // both schemes' BER limit and samples
  bool bler = false;   // both schemes' BLER limit and samples
  bool low_band_levels = false;   // GSM 850/900, both schemes
  bool high_band_levels = false;  // GSM 1800/1900, both schemes
};
WizardGprsRxSchemesEnabling GprsRxSchemesEnabling(int rx_on, int ber_row, int bler_row,
                                                  int rxqual_chosen, int system_type);

}  // namespace kestrova
