/*
 * Turns the manual-mode state into the texts the settings pages show, and writes the operator's
 * entries back into it as pending texts and request words. The Read functions take each word
 * through GetWord and format it. The Write functions cut each text to the pending buffer's
 * capacity and store the list choices with PutWord. A table indexed by system type gives the TCH
 * channel list, the power-level list and the cable bands. ApplyButtonsFor works out the Apply and
 * Store enabling from the protocol state, the flag and the stored configuration. No window is
 * touched here.
 */
#include "manual/settings/manual_settings_model.h"

#include <cstdlib>

#include "core/results/helpers.h"
#include "core/bridge/string_table.h"

namespace kestrova {
namespace {

inline constexpr int kStrCableGain = 28344;
inline constexpr int kStrTx = 30060;
inline constexpr int kStrRx = 30061;

// The entry is cut to PendingText::kCapacity before Set, so Set never receives more than the
// buffer holds.
void SetPending(PendingText& text, const std::string& entry) {
  text.Set(std::string_view(entry).substr(0, PendingText::kCapacity));
}

// Reads the atomic word once through GetWord and gives it as plain decimal text.
std::string Number(const std::atomic<int>& word) { return std::to_string(GetWord(word)); }

}  // namespace

// The position of each name is the value it stands for, so ListEntry can look a state word up
// directly. Reordering the list would change what every stored index shows.
const std::vector<std::string>& TchModeNames() {
  static const std::vector<std::string> kNames = {"Talkback", "BER", "RBER", "Silence",
                                                  "TestTone"};
  return kNames;
}

const std::vector<std::string>& ModulationNames() {
  static const std::vector<std::string> kNames = {"Off", "On"};
  return kNames;
}

const std::vector<std::string>& CodingSchemeNames() {
  static const std::vector<std::string> kNames = {"CS1", "CS4"};
  return kNames;
}

// The range check covers both -1 ("none") and values past the end. An unknown state value
// therefore shows as an empty text instead of indexing out of bounds.
std::string ListEntry(const std::vector<std::string>& names, int index) {
  if (index < 0 || index >= static_cast<int>(names.size())) return {};
  return names[static_cast<size_t>(index)];
}

std::string LevelText(int tenths) {
  // The digits are split from the magnitude so both come out non-negative, and the sign is taken
  // from tenths itself. For -5 the magnitude gives 0 and 5, and the leading "-" still yields
  // "-0.5"; -15 gives "-1.5"; 7 gives "0.7".
  const long magnitude = std::labs(static_cast<long>(tenths));
  std::string text = tenths < 0 ? "-" : "";
  return text + std::to_string(magnitude / 10) + "." + std::to_string(magnitude % 10);
}

std::string GenLevelText(int tenths, int rx_offset) {
  // For example, tenths 123 with rx_offset 5 gives "12.3*"; with rx_offset 0 it gives "12.3".
  return LevelText(tenths) + (rx_offset != 0 ? "*" : "");
}

std::string GenLevelTooltip(int tx_offset, int rx_offset) {
  // Joins three string-table texts with the two offsets, both in tenths of dB, formatted by
  // FormatTenths.
  return LoadStr(kStrCableGain) + " = " + LoadStr(kStrTx) + " " + FormatTenths(tx_offset) +
         "dB, " + LoadStr(kStrRx) + " " + FormatTenths(rx_offset) + "dB";
}

// Each word is read once. A tchMode or modulation word outside its name list shows as "".
GeneralValues ReadGeneralValues(const ManualModeState& s) {
  GeneralValues v;
  v.bcch = Number(s.bcchArfcn);
  v.tch = Number(s.tchArfcn);
  v.timeslot = Number(s.tchTimeslot);
  v.power_level = Number(s.msPowerLevel);
  v.timing_advance = Number(s.timingAdvance);
  v.freq_offset = Number(s.tchFreqOffset);
  v.gen_level = GenLevelText(GetWord(s.rfGenLevel), GetWord(s.currentRxOffset));
  v.trace = TraceKindName(GetWord(s.traceKind));
  v.tch_mode = ListEntry(TchModeNames(), GetWord(s.tchMode));
  v.modulation = ListEntry(ModulationNames(), GetWord(s.modulation));
  v.include = GetWord(s.includeGeneral) != 0;
  return v;
}

// The brace order lo_tx, lo_rx, hi_tx, hi_rx, include must follow the member order of CableValues.
CableValues ReadCableValues(const ManualModeState& s) {
  return {LevelText(GetWord(s.loBandTxOffset)), LevelText(GetWord(s.loBandRxOffset)),
          LevelText(GetWord(s.hiBandTxOffset)), LevelText(GetWord(s.hiBandRxOffset)),
          GetWord(s.includeCable) != 0};
}

ExtAppEntries ReadExtAppEntries(const ManualModeState& s) {
  return {s.extAppCommand.Get(), GetWord(s.includeExtApp) != 0, GetWord(s.extAppAutoRun) != 0,
          GetWord(s.extAppWait) != 0};
}

// The inverse of WriteGeneralEntries: texts come back as they were stored, that is after
// truncation, with the list choices as request words.
GeneralEntries ReadGeneralPending(const ManualModeState& s) {
  GeneralEntries e;
  e.bcch = s.bcchText.Get();
  e.tch = s.tchText.Get();
  e.timeslot = s.timeslotText.Get();
  e.power_level = s.powerLevelText.Get();
  e.timing_advance = s.timingAdvanceText.Get();
  e.freq_offset = s.freqOffsetText.Get();
  e.gen_level = s.genLevelText.Get();
  e.modulation = GetWord(s.modulationRequest);
  e.tch_mode = GetWord(s.tchModeRequest);
  return e;
}

CableEntries ReadCablePending(const ManualModeState& s) {
  return {s.loBandTxText.Get(), s.loBandRxText.Get(), s.hiBandTxText.Get(), s.hiBandRxText.Get()};
}

// The list choices are written as given, so -1 (no choice) also reaches the request words.
void WriteGeneralEntries(ManualModeState& s, const GeneralEntries& e) {
  SetPending(s.bcchText, e.bcch);
  SetPending(s.tchText, e.tch);
  SetPending(s.timeslotText, e.timeslot);
  SetPending(s.powerLevelText, e.power_level);
  SetPending(s.timingAdvanceText, e.timing_advance);
  SetPending(s.freqOffsetText, e.freq_offset);
  SetPending(s.genLevelText, e.gen_level);
  PutWord(s.modulationRequest, e.modulation);
  PutWord(s.tchModeRequest, e.tch_mode);
}

// Each text is cut to the pending capacity, as on the General page.
void WriteCableEntries(ManualModeState& s, const CableEntries& e) {
  SetPending(s.loBandRxText, e.lo_rx);
  SetPending(s.hiBandRxText, e.hi_rx);
  SetPending(s.loBandTxText, e.lo_tx);
  SetPending(s.hiBandTxText, e.hi_tx);
}

// A line is refused when it is longer than extAppCommand's capacity or when it contains a NUL byte
// anywhere.
bool ExtAppCommandFits(const std::string& command) {
  return command.size() <= decltype(ManualModeState::extAppCommand)::kCapacity &&
         command.find('\0') == std::string::npos;
}

bool WriteExtAppEntries(ManualModeState& s, const ExtAppEntries& e) {
  // The three flags are written only after the command line has passed both checks. A refused line
  // returns false and leaves include, auto-run and wait as they were.
  if (!ExtAppCommandFits(e.command) || !s.extAppCommand.Set(e.command)) return false;
  PutWord(s.includeExtApp, e.include ? 1 : 0);
  PutWord(s.extAppAutoRun, e.auto_run ? 1 : 0);
  PutWord(s.extAppWait, e.wait ? 1 : 0);
  return true;
}

// Any non-empty text counts. A list choice counts only when it is not -1 and its list is shown.
// For example, all texts empty with modulation 1 but hidden gives false.
bool GeneralHasEntries(const GeneralEntries& e, bool modulation_shown, bool tch_mode_shown) {
  for (const std::string* text : {&e.bcch, &e.tch, &e.timeslot, &e.power_level,
                                  &e.timing_advance, &e.freq_offset, &e.gen_level}) {
    if (!text->empty()) return true;
  }
  return (modulation_shown && e.modulation >= 0) || (tch_mode_shown && e.tch_mode >= 0);
}

bool CableHasEntries(const CableEntries& e) {
  return !e.lo_tx.empty() || !e.lo_rx.empty() || !e.hi_tx.empty() || !e.hi_rx.empty();
}

namespace {

// One row per system type: the TCH channel texts, the power-level texts and which cable band
// fields apply.
struct SystemLists {
  std::vector<std::string> channels;
  std::vector<std::string> levels;
  CableBands bands;
};

const std::vector<SystemLists>& AllSystemLists() {
  static const std::vector<std::string> kLow = {"2", "5", "10", "15", "19"};
  static const std::vector<std::string> kHigh = {"0", "5", "10", "15"};
  static const std::vector<std::string> kDual = {"0", "5", "10", "15", "19"};
  // The row index is the system type, in the same order as kSystemTypeNames in tch_list_file.cpp.
  // Dual-band rows list the channels of both bands and enable both cable bands.
  static const std::vector<SystemLists> kLists = {
      {{"1", "63", "124"}, kLow, {true, false}},                           // GSM 900
      {{"512", "699", "885"}, kHigh, {false, true}},                       // GSM 1800
      {{"512", "661", "810"}, kHigh, {false, true}},                       // GSM 1900
      {{"1", "63", "124", "512", "699", "885"}, kDual, {true, true}},      // GSM 900/1800
      {{"1", "63", "124", "512", "661", "810"}, kDual, {true, true}},      // GSM 900/1900
      {{"128", "190", "251"}, kLow, {true, false}},                        // GSM 850
      {{"128", "190", "251", "512", "661", "810"}, kDual, {true, true}},  // GSM 850/1900
  };
  return kLists;
}

const SystemLists& ListsFor(int system_type) {
  // kNone has empty lists and both bands false, so an unknown type offers no choices and enables
  // no cable fields.
  static const SystemLists kNone;
  const auto& all = AllSystemLists();
  if (system_type < 0 || system_type >= static_cast<int>(all.size())) return kNone;
  return all[static_cast<size_t>(system_type)];
}

}  // namespace

const std::vector<std::string>& TchChannelList(int system_type) {
  return ListsFor(system_type).channels;
}

const std::vector<std::string>& PowerLevelList(int system_type) {
  return ListsFor(system_type).levels;
}

CableBands CableBandsFor(int system_type) { return ListsFor(system_type).bands; }

ApplyButtons ApplyButtonsFor(int protocol_state, int flag, int stored_config) {
  // Examples: state 9, flag 1, stored 0 gives {true, true}; state 9, flag 1, stored 3 gives
  // {false, false}; state 5, flag 1 gives {true, false}.
  if (protocol_state == kTchTestState) {
    const bool on = flag != 0 && stored_config == 0;
    return {on, on};
  }
  return {flag != 0, false};
}

}  // namespace kestrova
