// The "Settings" row of the manual display layouts: the current test-set
// settings from the manual-mode state as texts, by control id (request 22).
#pragma once

#include <map>
#include <span>
#include <string>

namespace kestrova {

struct SettingsRowInputs {
  int bcchArfcn = 0;
  int tchArfcn = 0;
  int tchTimeslot = 0;
  int msPowerLevel = 0;
  int timingAdvance = 0;
  int tchFreqOffset = 0;  // Hz
  int rfGenLevel = 0;     // tenths of dBm
  int txOffset = 0;       // tenths of dB
  int rxOffset = 0;
  int tchMode = 0;  // index into the TCH mode names
  int modulation = 0;
  int codingScheme = 0;
};

// Control id -> text. The generator level is starred while an Rx cable
// offset applies; a name index outside its list gives an empty text.
std::map<int, std::string> SettingsRowTexts(const SettingsRowInputs& in);

// The names of the hidden lists 1083 (TCH modes), 1496 (modulation) and
// 1723 (coding schemes) that the texts above come from; empty for any
// other id.
std::span<const char* const> SettingsRowNames(int list_id);

}  // namespace kestrova
