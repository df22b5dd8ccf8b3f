// The script lookup and the cable-gain lookup over the index files, with
// the channel interpolation of cable tables and the remembered table.
//
// A cable table whose entry depends on the channel (%c) may have no value
// for the channel in use. The first lookup of a pass then gathers the other
// channels the table could answer for, and the nearest of them (or the line
// between the nearest below and above) gives the value.
#include <cmath>

#include "authoring/steps/value_parsers.h"
#include "core/bridge/core_strings.h"
#include "core/run/current_script.h"
#include "core/unit/lookup_files.h"
#include "core/bridge/message_box.h"
#include "core/config/settings.h"
#include "core/bridge/string_table.h"
#include "core/bridge/ui_bridge.h"
#include "core/bridge/ui_requests.h"
#include "core/unit/lookup_state.h"

namespace kestrova {
namespace {

inline constexpr int kStrNoIndexFile = 30045;
inline constexpr int kStrSelectScriptManually = 30046;
inline constexpr int kStrNoScriptMatch = 30047;
inline constexpr int kStrNoCableMatch = 30048;

int NoIndexFile(const char* name) {
  std::string message = LoadStr(kStrNoIndexFile);
  if (size_t at = message.find("%s"); at != std::string::npos) message.replace(at, 2, name);
  ShowMessageText(message.c_str(), kStrKestrova, kMbIconExclamation, 0);
  return 0;
}

int Distance(int channel) { return channel >= 955 ? channel - 1024 : channel; }

// One pass (transmit or receive) of one table: 1 with a value, 0 without,
// -1 on an error (shown).
int CablePass(const std::string& index, const PhoneBandInfo& unit, std::string_view argument,
              const std::string& table, int receive, int* value) {
  LookupState& s = Lookup();
  LookupScope scope;  // the gathered channels look up the same index file again
  SetLookupVariables(unit, receive, argument);
  s.gathering_armed = cfg::ChannelMatch != 2;
  s.gathering_done = false;
  s.channels.clear();
  s.channel_text = std::to_string(unit.arfcn);

  auto lookup = [&](int* out) {
    std::string text;
    int r = LookupIndexEntry(index, "TABLES", table, &text);
    if (r == kLookupError) return -1;
    if (r == kLookupNoMatch) return 0;
    return ParseRfOffset(text.c_str(), out) ? 1 : -1;
  };
  int found = lookup(value);
  if (found != 0 || !s.gathering_armed) return found;

  s.gathering_armed = false;  // the list is complete; re-evaluation gathers nothing
  std::vector<ChannelValue> values;
  const std::vector<ChannelOffsetEntry> entries = s.channels;
  for (const ChannelOffsetEntry& e : entries) {
    if (e.has_value) {
      values.push_back({e.channel, e.value});
      continue;
    }
    s.channel_text = std::to_string(e.channel);
    std::string text;
    int r = LookupIndexEntry(index, "TABLES", table, &text);
    if (r == kLookupError) return -1;
    int v = 0;
    if (r == kLookupFound && ParseRfOffset(text.c_str(), &v)) values.push_back({e.channel, v});
  }
  s.channel_text = std::to_string(unit.arfcn);
  return ChannelValueFor(values, unit.arfcn, cfg::ChannelMatch == 1, value) ? 1 : 0;
}

std::vector<std::string> TablesToTry(bool gonogo, int method, const std::string& configured,
                                     const PhoneBandInfo& unit, bool* unreadable) {
  *unreadable = false;
  if (method != 0) return {configured};
  if (gonogo) return {UiGetGoNogoCableTable()};
  const LookupState& s = Lookup();
  // The table chosen for this unit is used again. (Compared with the unit's
  // own TAC: the TAC of whatever was looked up last may be another unit's.)
  if (!s.remembered_table.empty() && s.remembered_tac == unit.imei.substr(0, 6)) {
    return {s.remembered_table};
  }
  return ListCableOffsetTables(unreadable);
}

void Remember(const PhoneBandInfo& unit, const std::string& table) {
  Lookup().remembered_tac = unit.imei.substr(0, 6);
  Lookup().remembered_table = table;
}

}  // namespace

LookupDialogs& LookupDialogHooks() {
  static LookupDialogs hooks;
  return hooks;
}

bool ChannelValueFor(const std::vector<ChannelValue>& channels, int v, bool interpolate,
                     int* value) {
  const int d = Distance(v);
  const ChannelValue* below = nullptr;
  const ChannelValue* above = nullptr;
  for (const ChannelValue& c : channels) {
    const int cd = Distance(c.channel);
    if (cd < d && (below == nullptr || cd > Distance(below->channel))) below = &c;
    if (cd > d && (above == nullptr || cd < Distance(above->channel))) above = &c;
  }
  if (below != nullptr && above != nullptr) {
    const int b = Distance(below->channel), a = Distance(above->channel);
    if (interpolate) {
      const double x = (static_cast<double>(d - b) * above->value +
                        static_cast<double>(a - d) * below->value) /
                       static_cast<double>(a - b);
      *value = static_cast<int>(std::round(x));
    } else {
      *value = (a - d) < (d - b) ? above->value : below->value;
    }
    return true;
  }
  if (below != nullptr || above != nullptr) {
    *value = (below != nullptr ? below : above)->value;
    return true;
  }
  return false;
}

void ForgetCableTableChoice() {
  Lookup().remembered_tac = "XXXXXX";
  Lookup().remembered_table.clear();
}

std::string RememberedCableTable() {
  const LookupState& s = Lookup();
  return s.remembered_tac == "XXXXXX" ? std::string() : s.remembered_table;
}

int ResolveScriptFromIndex(const PhoneBandInfo& unit, std::string_view argument,
                           std::string* path) {
  const std::string index = FindLookupFile("Script.index", 1);
  if (index.empty()) return NoIndexFile("Script.index");
  LookupState& s = Lookup();
  SetLookupVariables(unit, 0, argument);
  s.gathering_armed = false;
  s.channel_text = std::to_string(unit.arfcn);
  std::string out;
  int r = LookupIndexEntry(index, "SCRIPT", "SCRIPT", &out);
  if (r == kLookupFound) {
    *path = out;
    return 1;
  }
  if (r == kLookupError) return 0;
  if (cfg::LookupScriptNoMatch == 0) {
    ShowMessage(kStrNoScriptMatch, kStrKestrova, kMbIconExclamation, 0);
    return 0;
  }
  if (ShowMessage(kStrSelectScriptManually, kStrKestrova, kMbYesNo | kMbIconQuestion, 0) !=
      kIdYes) {
    return 0;
  }
  std::string chosen;
  int ok = OnWindowThread([&] { return ChooseScriptFile(&chosen); });
  if (ok == 1) *path = chosen;
  return ok == 1 ? 1 : 0;
}

int ResolveCableOffsetTable(const PhoneBandInfo& unit, std::string_view argument, int* tx,
                            int* rx) {
  const std::string index = FindLookupFile("CableOffset.index", 1);
  if (index.empty()) return NoIndexFile("CableOffset.index");
  const bool gonogo = UiIsGoNogoMode() != 0;
  const int method = gonogo ? cfg::CableLookupMethod1 : cfg::CableLookupMethod2;
  const std::string& configured = gonogo ? cfg::CableTable1 : cfg::CableTable2;
  const int no_match_action = gonogo ? cfg::CableNoMatch1 : 1;

  bool unreadable = false;
  const std::vector<std::string> tables = TablesToTry(gonogo, method, configured, unit, &unreadable);
  if (unreadable) return 0;  // shown; no table is better than a silently shorter list
  std::vector<CableGainEntry> entries;
  for (const std::string& table : tables) {
    CableGainEntry entry;
    entry.table = table;
    int r = CablePass(index, unit, argument, table, 0, &entry.tx);
    if (r < 0) return 0;
    entry.tx_found = r == 1;
    r = CablePass(index, unit, argument, table, 1, &entry.rx);
    if (r < 0) return 0;
    entry.rx_found = r == 1;
    entries.push_back(std::move(entry));
  }

  if (entries.size() <= 1) {
    // No table at all (nothing in [TABLES]) is treated as one table that
    // answered nothing: the operator may still type both values.
    CableGainEntry entry = entries.empty() ? CableGainEntry{} : entries.front();
    if (entry.tx_found && entry.rx_found) {
      *tx = entry.tx;
      *rx = entry.rx;
      Remember(unit, entry.table);
      return 1;
    }
    if (no_match_action == 0) {
      ShowMessage(kStrNoCableMatch, kStrKestrova, kMbIconExclamation, 0);
      return 0;
    }
    const auto& dialog = LookupDialogHooks().cable_gain;
    if (!dialog) return 0;
    return OnWindowThread([&] { return dialog(entry, tx, rx); }) == 1 ? 1 : 0;
  }
  const auto& dialog = LookupDialogHooks().cable_gain_select;
  if (!dialog) return 0;
  int chosen = -1;
  if (OnWindowThread([&] { return dialog(entries, &chosen, tx, rx); }) != 1) return 0;
  if (chosen >= 0 && static_cast<size_t>(chosen) < entries.size()) {
    Remember(unit, entries[static_cast<size_t>(chosen)].table);
  }
  return 1;
}

}  // namespace kestrova
