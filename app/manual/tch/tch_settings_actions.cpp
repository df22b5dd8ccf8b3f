/*
 * Carries out what the stored-settings dialog decides, without any window. SaveTchConfig finds the
 * configuration by name or adds its line to the group list, reloads that list so a new entry gets
 * an index, and then writes the record that RecordFromState builds. TchButtonsFor turns the two
 * combo texts into button states. RunTchStoredSettingsDialog reads the selected names before the
 * dialog runs and looks them up again afterwards, because the dialog can add or remove entries and
 * so shift every index.
 */
#include "manual/tch/tch_settings_actions.h"

#include "core/bridge/core_strings.h"
#include "core/bridge/message_box.h"
#include "core/bridge/string_table.h"

namespace kestrova {
namespace {

// The text of `text_id` with %1 and %2 replaced by the two names.
std::string NamedText(int text_id, const std::string& group, const std::string& config) {
  // Only the first %1 and the first %2 are replaced; a text without them is returned as it was
  // loaded.
  std::string text = LoadStr(text_id);
  if (size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, group);
  if (size_t at = text.find("%2"); at != std::string::npos) text.replace(at, 2, config);
  return text;
}

std::string NameOrEmpty(const std::string* name) { return name != nullptr ? *name : std::string(); }

}  // namespace

TchTestConfigRecord RecordFromState(const ManualModeState& s) {
  TchTestConfigRecord r;
  r.tchArfcn = GetWord(s.tchArfcn);
  r.tchTimeslot = GetWord(s.tchTimeslot);
  r.msPowerLevel = GetWord(s.msPowerLevel);
  r.rfGenLevel = GetWord(s.rfGenLevel);
  r.modulation = GetWord(s.modulation);
  r.tchFreqOffset = GetWord(s.tchFreqOffset);
  r.traceKind = GetWord(s.traceKind);
  r.includeGeneral = GetWord(s.includeGeneral);
  r.includeCable = GetWord(s.includeCable);
  r.includeExtApp = GetWord(s.includeExtApp);
  r.loBandTxOffset = GetWord(s.loBandTxOffset);
  r.loBandRxOffset = GetWord(s.loBandRxOffset);
  r.hiBandTxOffset = GetWord(s.hiBandTxOffset);
  r.hiBandRxOffset = GetWord(s.hiBandRxOffset);
  r.extAppAutoRun = GetWord(s.extAppAutoRun);
  r.extAppWait = GetWord(s.extAppWait);
  // The length counts the terminating NUL, so an empty command gives 1.
  r.commandLength = static_cast<int32_t>(s.extAppCommand.Get().size() + 1);
  return r;
}

bool SaveTchConfig(TchTestStore& store, const ManualModeState& state, int group_index,
                   const std::string& group_name, const std::string& config_name) {
  // Index 0 is the store's placeholder entry and never a real group.
  if (group_index == 0) return false;
  int config_index = 0;
  if (store.FindTchConfigByName(config_name, &config_index)) {
    // With button 2 as the default, Enter answers No, so an overwrite needs a deliberate Yes.
    const int answer =
        ShowMessageText(NamedText(kStrTchOverwriteAsk, group_name, config_name).c_str(),
                        kStrKestrova, kMbYesNo | kMbIconQuestion | kMbDefButton2, 0);
    if (answer != kIdYes) return false;
  } else {
    if (!store.UpdateTchGroupFile(group_index, config_name, TchListOp::kAdd, true)) return false;
    // The reload puts the added name at its sorted place; its index is not known before that, so
    // it is found by name.
    store.LoadTchConfigList(group_index, false);
    if (!store.FindTchConfigByName(config_name, &config_index)) return false;
  }
  const std::string command = state.extAppCommand.Get();
  if (!store.WriteTchConfigFile(group_index, config_index, RecordFromState(state), command)) {
    return false;
  }
  ShowMessageText(NamedText(kStrTchSaved, group_name, config_name).c_str(), kStrKestrova, kMbOk,
                  0);
  return true;
}

TchDialogButtons TchButtonsFor(const std::string& group_text, const std::string& config_text,
                               bool selected) {
  // With no group, every button and the configuration combo are off.
  if (group_text.empty()) return {};
  const bool config = !config_text.empty() || selected;
  return {true, true, config, config};
}

void RunTchStoredSettingsDialog(TchTestStore& store, int system_type, int* group_index,
                                int* config_index, const std::function<void()>& run_dialog) {
  // The names are taken before the dialog runs, because afterwards the same indexes may point at
  // other entries.
  const std::string group_name =
      *group_index != 0 ? NameOrEmpty(store.GetTchGroupName(*group_index)) : std::string();
  const std::string config_name =
      *config_index != 0 ? NameOrEmpty(store.GetTchConfigName(*config_index)) : std::string();
  run_dialog();
  store.ReselectTchByName(system_type, group_index, group_name, config_index, config_name);
}

}  // namespace kestrova
