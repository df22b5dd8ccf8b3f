/*
 * Builds the texts of the manual display's "Settings" row, keyed by control id, from a
 * SettingsRowInputs snapshot. It also hands out the name arrays behind those texts by list id, so
 * the lists and the shown texts come from one source.
 */
#include "manual/settings/manual_settings_row.h"

#include <array>
#include <span>

#include "core/results/helpers.h"
#include "kplatform/numbers.h"

namespace kestrova {
namespace {

// The layouts' hidden name lists.
constexpr std::array<const char*, 5> kTchModeNames = {"Talkback", "BER", "RBER", "Silence",
                                                      "TestTone"};
constexpr std::array<const char*, 2> kModulationNames = {"Off", "On"};
constexpr std::array<const char*, 2> kCodingSchemeNames = {"CS1", "CS4"};

// Out-of-range indexes, including negatives, give "". The span lets one helper serve arrays of any
// length.
std::string Entry(std::span<const char* const> names, int index) {
  if (index < 0 || static_cast<size_t>(index) >= names.size()) return {};
  return names[static_cast<size_t>(index)];
}

}  // namespace

std::map<int, std::string> SettingsRowTexts(const SettingsRowInputs& in) {
  using kplatform::FormatInt;
  std::map<int, std::string> t;
  t[1073] = FormatInt(in.bcchArfcn);
  t[1075] = FormatInt(in.tchArfcn);
  t[1076] = FormatInt(in.tchTimeslot);
  t[1079] = FormatInt(in.msPowerLevel);
  t[1068] = FormatInt(in.timingAdvance);
  t[1080] = FormatInt(in.tchFreqOffset);
  // The star appears only while rxOffset is non-zero; the Tx and Rx offsets are shown beside it
  // without a star.
  t[1060] = FormatTenths(in.rfGenLevel) + (in.rxOffset != 0 ? "*" : "");
  t[1618] = FormatTenths(in.txOffset);
  t[1608] = FormatTenths(in.rxOffset);
  t[1606] = Entry(kTchModeNames, in.tchMode);
  t[1607] = Entry(kModulationNames, in.modulation);
  t[1722] = Entry(kCodingSchemeNames, in.codingScheme);
  return t;
}

// Returns the same arrays Entry reads. A list filled from these names therefore holds exactly the
// names whose indexes produced the texts.
std::span<const char* const> SettingsRowNames(int list_id) {
  switch (list_id) {
    case 1083:
      return kTchModeNames;
    case 1496:
      return kModulationNames;
    case 1723:
      return kCodingSchemeNames;
    default:
      return {};
  }
}

}  // namespace kestrova
