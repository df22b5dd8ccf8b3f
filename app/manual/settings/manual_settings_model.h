// What the Manual Mode Settings window shows and writes, with no window:
// the value texts of its pages, the operator's entries copied into the
// manual-mode state, the lists and enabling rules that follow the system
// type and protocol state. The window (manual_settings_dlg.h) only moves
// these between its controls and the state.
#pragma once

#include <string>
#include <vector>

#include "manual/manual_mode_state.h"

namespace kestrova {

// The protocol state of TCH test mode, which arranges the pages its own way.
inline constexpr int kTchTestState = 9;

// The operator's entries of the General page: texts as typed, list choices
// as indexes (-1 none).
struct GeneralEntries {
  std::string bcch, tch, timeslot, power_level, timing_advance, freq_offset, gen_level;
  int modulation = -1;
  int tch_mode = -1;
  bool operator==(const GeneralEntries&) const = default;
};

// The Cable Gain/Loss page's four edit texts.
struct CableEntries {
  std::string lo_tx, lo_rx, hi_tx, hi_rx;
  bool operator==(const CableEntries&) const = default;
};

struct ExtAppEntries {
  std::string command;
  bool include = false;
  bool auto_run = false;
  bool wait = false;
  bool operator==(const ExtAppEntries&) const = default;
};

// The value texts of the General page.
struct GeneralValues {
  std::string bcch, tch, timeslot, power_level, timing_advance, freq_offset, gen_level;
  std::string trace, tch_mode, modulation;
  bool include = false;
};

struct CableValues {
  std::string lo_tx, lo_rx, hi_tx, hi_rx;
  bool include = false;
};

// List entries, indexed by the value they stand for.
const std::vector<std::string>& TchModeNames();    // Talkback .. TestTone
const std::vector<std::string>& ModulationNames();  // Off, On
const std::vector<std::string>& CodingSchemeNames();  // CS1, CS4
// The entry of `index` in `names`; "" outside it.
std::string ListEntry(const std::vector<std::string>& names, int index);

// Tenths as "%d.%d" of the magnitude with a leading "-" when negative.
std::string LevelText(int tenths);
// The generator level, marked "*" when an Rx cable offset is in force.
std::string GenLevelText(int tenths, int rx_offset);
// "RF CABLE GAIN/LOSS = Tx: -1.5dB, Rx: 0.0dB".
std::string GenLevelTooltip(int tx_offset, int rx_offset);

GeneralValues ReadGeneralValues(const ManualModeState& state);
CableValues ReadCableValues(const ManualModeState& state);
ExtAppEntries ReadExtAppEntries(const ManualModeState& state);
// The pending texts and request words, as a full refresh puts them back.
GeneralEntries ReadGeneralPending(const ManualModeState& state);
CableEntries ReadCablePending(const ManualModeState& state);

// Apply: the entries become pending texts (each cut to 31 characters) and
// request words.
void WriteGeneralEntries(ManualModeState& state, const GeneralEntries& entries);
void WriteCableEntries(ManualModeState& state, const CableEntries& entries);
// False, with nothing written, when the command line does not fit
// extAppCommand (259 bytes).
bool WriteExtAppEntries(ManualModeState& state, const ExtAppEntries& entries);
bool ExtAppCommandFits(const std::string& command);

// Entries that Store would leave unapplied. The two lists count only while
// they are visible (`lists_shown` per list: modulation, TCH mode).
bool GeneralHasEntries(const GeneralEntries& entries, bool modulation_shown, bool tch_mode_shown);
bool CableHasEntries(const CableEntries& entries);

// The TCH ARFCN and power-level lists of a system type; empty for an
// unknown type.
const std::vector<std::string>& TchChannelList(int system_type);
const std::vector<std::string>& PowerLevelList(int system_type);
struct CableBands {
  bool low = false;   // GSM 850/900 fields
  bool high = false;  // GSM 1800/1900 fields
  bool operator==(const CableBands&) const = default;
};
CableBands CableBandsFor(int system_type);

// Apply and Store for an EnableApply flag: in TCH test mode both follow the
// flag while no stored configuration is selected; elsewhere Apply follows
// the flag and Store stays off.
struct ApplyButtons {
  bool apply = false;
  bool store = false;
  bool operator==(const ApplyButtons&) const = default;
};
ApplyButtons ApplyButtonsFor(int protocol_state, int flag, int stored_config);

}  // namespace kestrova
