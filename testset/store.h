// The settings store: the values the library keeps for the test set, shared
// by every back end and kept across closing, reopening and switching the
// simulation. Written by the caller's thread (one at a time); the library's
// threads read the working values.
//
// So far it holds what the GSM arithmetic reads: the system type with its
// per-type cell records and working values, the mobile's class data and the
// transmitter-power tolerance groups. The Set/Get operations add the rest.
#pragma once

#include <array>

namespace cdlib {

// GsmSystemType: 0 GSM 900, 1 DCS 1800, 2 PCS 1900, 3 900/1800, 4 900/1900,
// 5 GSM 850, 6 850/1900.
inline constexpr int kSystemTypeCount = 7;

struct CellSettings {
  int bcch_arfcn = 0;
  int tch_arfcn = 0;
  int tch_timeslot = 0;
  int ms_power_level = 0;
  int ms_rach_power_level = 0;
};

// What the last registration reported of the mobile (phase 2, class 2 until
// one reports otherwise).
struct MobileClass {
  int power_class = 2;
  int power_class_low = 2;
  int power_class_high = 2;
  int revision = 2;
};

struct ToleranceGroup {
  double upper = 0;  // dB
  double lower = 0;  // dB, negative
};
inline constexpr int kToleranceGroupCount = 4;

struct Store {
  int system_type = 0;
  std::array<CellSettings, kSystemTypeCount> cells;
  CellSettings working;  // the current record's values as the back ends use them
  MobileClass mobile;
  std::array<ToleranceGroup, kToleranceGroupCount> tx_power_tolerance;

  Store();
  CellSettings& current_cell() { return cells[system_type]; }
};

// The one store of the process.
Store& GetStore();

}  // namespace cdlib
