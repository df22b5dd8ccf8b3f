// What the stored TCH settings dialog does to the store, with no window:
// saving the current manual settings as a named configuration, the enabling
// of its buttons, and the run around the dialog that finds the manual
// mode's selection again by name afterwards.
#pragma once

#include <functional>
#include <string>

#include "manual/manual_mode_state.h"
#include "manual/tch/tch_test_store.h"

namespace kestrova {

// The configuration record of the current manual settings (the command
// line's length counts its NUL).
TchTestConfigRecord RecordFromState(const ManualModeState& state);

// Saves the current settings under `config_name` in group `group_index`
// (named `group_name`): a new name is added to the group's list, an
// existing one is overwritten only after the operator said Yes. True when
// the file was written (and the operator told so).
bool SaveTchConfig(TchTestStore& store, const ManualModeState& state, int group_index,
                   const std::string& group_name, const std::string& config_name);

struct TchDialogButtons {
  bool config_combo = false;
  bool remove_group = false;
  bool remove_config = false;
  bool save = false;
  bool operator==(const TchDialogButtons&) const = default;
};
// `selected`: the configuration combo has a selection made just now.
TchDialogButtons TchButtonsFor(const std::string& group_text, const std::string& config_text,
                               bool selected);

// Request 91: `run_dialog` runs the dialog modally; afterwards the lists
// are reloaded for the system type and the two indexes point again at the
// group and configuration they named, or become 0 with a message when the
// dialog removed them.
void RunTchStoredSettingsDialog(TchTestStore& store, int system_type, int* group_index,
                                int* config_index, const std::function<void()>& run_dialog);

}  // namespace kestrova
