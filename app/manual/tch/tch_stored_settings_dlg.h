// The stored TCH settings dialog (253), run modally by request 91 while the
// manual mode loop waits: groups of stored configurations for the system
// type, saving the current manual settings under a name, removing groups
// and configurations. Every button works on the store at once.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "core/bridge/ui_view_registry.h"
#include "core/bridge/ui_views.h"
#include "kui/dialog.h"
#include "manual/manual_mode_state.h"
#include "manual/tch/tch_test_store.h"

class QComboBox;

namespace kestrova {

// Asks the name of a new group (dialog 255); nullopt when cancelled.
using TchGroupNameAsker = std::function<std::optional<std::string>(QWidget* owner)>;

class CTchStoredSettingsDlg final : public kui::Dialog {
 public:
  CTchStoredSettingsDlg(TchTestStore& store, const ManualModeState& state, int system_type,
                        int initial_group, TchGroupNameAsker ask_name, QWidget* parent = nullptr);

  bool OnInitDialog() override;
  void OnOK() override { OnNewGroup(); }  // "New..." is the default button

  void OnNewGroup();
  void OnSaveCurrentSettings();
  void OnRemoveGroup();
  void OnRemoveConfiguration();
  void OnGroupSelEndOk(int entry);
  void OnConfigSelEndOk();
  void OnConfigEditChange();

  QComboBox& group_combo() const { return *groups_; }
  QComboBox& config_combo() const { return *configs_; }

 private:
  void FillCombos(int group_index, int config_index);
  void UpdateButtons(bool selection);

  TchTestStore& store_;
  const ManualModeState& state_;
  int system_type_;
  int initial_group_;
  TchGroupNameAsker ask_name_;
  QComboBox* groups_;
  QComboBox* configs_;
};

// Serves request 91 on the window thread with the process's store and
// manual-mode state.
class TchSettingsDialogRunner final : public TchSettingsView {
 public:
  TchSettingsDialogRunner(std::function<QWidget*()> owner, TchGroupNameAsker ask_name);
  void RunTchSettingsDialog(int system_type) override;

 private:
  std::function<QWidget*()> owner_;
  TchGroupNameAsker ask_name_;
  ScopedUiView<TchSettingsView> view_{this};
};

}  // namespace kestrova
