/*
 * The stored-settings dialog, and the runner that serves request 91. The two combos show the
 * store's group and configuration lists: combo entry k is store index k+1, and store index 0 is
 * the placeholder. Every button calls the store at once, then reloads the lists and finds entries
 * by name, rebuilds both combos through FillCombos and calls UpdateButtons. The runner copies the
 * manual mode's stored indexes into locals, runs the dialog inside RunTchStoredSettingsDialog and
 * writes back the indexes it found again.
 */
#include "manual/tch/tch_stored_settings_dlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "core/bridge/core_strings.h"
#include "core/results/helpers.h"
#include "core/bridge/message_box.h"
#include "core/bridge/string_table.h"
#include "kui/strings.h"
#include "manual/tch/tch_settings_actions.h"

namespace kestrova {
namespace {

using kui::Q;

// Same substitution as the actions' helper, but for QString names: only the first %1 and the first
// %2 are replaced.
std::string NamedText(int text_id, const QString& group, const QString& config) {
  std::string text = LoadStr(text_id);
  if (size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, group.toStdString());
  if (size_t at = text.find("%2"); at != std::string::npos) {
    text.replace(at, 2, config.toStdString());
  }
  return text;
}

bool AskYes(const std::string& text) {
  // No is the default button, so Enter never confirms a removal.
  return ShowMessageText(text.c_str(), kStrKestrova,
                         kMbYesNo | kMbIconQuestion | kMbDefButton2, 0) == kIdYes;
}

}  // namespace

CTchStoredSettingsDlg::CTchStoredSettingsDlg(TchTestStore& store, const ManualModeState& state,
                                             int system_type, int initial_group,
                                             TchGroupNameAsker ask_name, QWidget* parent)
    : kui::Dialog(253, parent),
      store_(store),
      state_(state),
      system_type_(system_type),
      initial_group_(initial_group),
      ask_name_(std::move(ask_name)) {
  setWindowTitle(QStringLiteral("Tch Test Mode Settings"));
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("System:"), this), 0, 0);
  auto* system = new QLabel(this);
  RegisterControl(1519, system);
  grid->addWidget(system, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Group:"), this), 1, 0);
  groups_ = new QComboBox(this);
  RegisterControl(1511, groups_);
  grid->addWidget(groups_, 1, 1);
  QPushButton* new_group = MakeButton(1520, QStringLiteral("New..."));
  // As the default button, Enter reaches OnOK, which runs OnNewGroup.
  new_group->setDefault(true);
  grid->addWidget(new_group, 1, 2);
  grid->addWidget(MakeButton(1518, QStringLiteral("Remove Group")), 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("Configuration"), this), 2, 0);
  configs_ = new QComboBox(this);
  configs_->setEditable(true);
  // Typed text stays in the edit field and is not added as an entry; it is the name that Save
  // uses.
  configs_->setInsertPolicy(QComboBox::NoInsert);
  RegisterControl(1513, configs_);
  grid->addWidget(configs_, 2, 1);
  grid->addWidget(MakeButton(1516, QStringLiteral("Save Current Settings")), 2, 2);
  grid->addWidget(MakeButton(1517, QStringLiteral("Remove Configuration")), 2, 3);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(MakeButton(kui::IDCANCEL, QStringLiteral("Close")));
  layout->addLayout(row);

  SetCommandHandler(1520, [this] { OnNewGroup(); });
  SetCommandHandler(1516, [this] { OnSaveCurrentSettings(); });
  SetCommandHandler(1518, [this] { OnRemoveGroup(); });
  SetCommandHandler(1517, [this] { OnRemoveConfiguration(); });
  // activated fires only on a user's choice, so setting the index from code does not call these
  // handlers.
  QObject::connect(groups_, &QComboBox::activated, this,
                   [this](int entry) { OnGroupSelEndOk(entry); });
  QObject::connect(configs_, &QComboBox::activated, this, [this] { OnConfigSelEndOk(); });
  // Typing passes selected as false, so Save and Remove Configuration then depend only on whether
  // the text is empty.
  QObject::connect(configs_, &QComboBox::editTextChanged, this, [this] { OnConfigEditChange(); });
}

bool CTchStoredSettingsDlg::OnInitDialog() {
  SetDlgItemText(1519, QString::fromUtf8(BandName(system_type_)));
  kui::Dialog::OnInitDialog();
  // The lists may hold another system type's groups.
  store_.LoadTchGroupList(system_type_);
  // The starting group is selected before the combos are filled, and no configuration is chosen.
  store_.SelectTchGroup(initial_group_);
  FillCombos(initial_group_, 0);
  UpdateButtons(false);
  return true;
}

void CTchStoredSettingsDlg::FillCombos(int group_index, int config_index) {
  // Blocked signals stop clear, addItem and setCurrentIndex from calling the edit and selection
  // handlers halfway through the refill.
  const QSignalBlocker block_groups(groups_);
  const QSignalBlocker block_configs(configs_);
  groups_->clear();
  // Names run from store index 1 until GetTchGroupName returns nullptr, so the placeholder at 0 is
  // never shown.
  for (int i = 1; const std::string* name = store_.GetTchGroupName(i); ++i) {
    groups_->addItem(Q(*name));
  }
  // Store index 3 becomes combo entry 2; store index 0 becomes -1, which means no selection.
  groups_->setCurrentIndex(group_index - 1);
  configs_->clear();
  for (int i = 1; const std::string* name = store_.GetTchConfigName(i); ++i) {
    configs_->addItem(Q(*name));
  }
  configs_->setCurrentIndex(config_index - 1);
  // When no configuration is chosen, the edit text is emptied as well, which turns Save and Remove
  // Configuration off.
  if (config_index == 0) configs_->setEditText({});
}

void CTchStoredSettingsDlg::UpdateButtons(bool selection) {
  const TchDialogButtons b = TchButtonsFor(groups_->currentText().toStdString(),
                                           configs_->currentText().toStdString(), selection);
  EnableControl(1513, b.config_combo);
  EnableControl(1518, b.remove_group);
  EnableControl(1517, b.remove_config);
  EnableControl(1516, b.save);
}

void CTchStoredSettingsDlg::OnGroupSelEndOk(int entry) {
  // Combo entry 0 is store group 1.
  const int index = entry + 1;
  store_.SelectTchGroup(index);
  FillCombos(index, 0);
  UpdateButtons(false);
}

void CTchStoredSettingsDlg::OnConfigSelEndOk() { UpdateButtons(configs_->currentIndex() >= 0); }

void CTchStoredSettingsDlg::OnConfigEditChange() { UpdateButtons(false); }

void CTchStoredSettingsDlg::OnNewGroup() {
  // Without an asker, nothing is asked and no group is added.
  const std::optional<std::string> name = ask_name_ ? ask_name_(this) : std::nullopt;
  if (name.has_value() && !name->empty()) {
    store_.AddTchGroup(system_type_, *name);
    int group = 0, config = 0;
    // The lists are reloaded from the files and the new group is found by name; no configuration
    // is asked for.
    store_.FindTchSelection(system_type_, *name, &group, "", &config);
    FillCombos(group, config);
  }
  UpdateButtons(false);
}

void CTchStoredSettingsDlg::OnSaveCurrentSettings() {
  const QString group_text = groups_->currentText();
  const QString config_text = configs_->currentText();
  if (group_text.isEmpty() || config_text.isEmpty()) {
    UpdateButtons(false);
    return;
  }
  // The group index relies on the combo still matching the store's group list, which FillCombos
  // keeps true. The result is not checked, because the combos are rebuilt from the files either
  // way.
  SaveTchConfig(store_, state_, groups_->currentIndex() + 1, group_text.toStdString(),
                config_text.toStdString());
  int group = 0, config = 0;
  // Finding the pair by name again shows a newly added configuration at its sorted place.
  store_.FindTchSelection(system_type_, group_text.toStdString(), &group,
                          config_text.toStdString(), &config);
  FillCombos(group, config);
  UpdateButtons(false);
}

void CTchStoredSettingsDlg::OnRemoveConfiguration() {
  const QString group_text = groups_->currentText();
  const QString config_text = configs_->currentText();
  if (group_text.isEmpty() || config_text.isEmpty()) {
    UpdateButtons(false);
    return;
  }
  // A No leaves the store and the combos as they are.
  if (!AskYes(NamedText(kStrTchRemoveConfigAsk, group_text, config_text))) return;
  store_.RemoveTchConfig(system_type_, group_text.toStdString(), config_text.toStdString());
  int group = 0, config = 0;
  // The group stays chosen, with no configuration.
  store_.FindTchSelection(system_type_, group_text.toStdString(), &group, "", &config);
  FillCombos(group, config);
  UpdateButtons(false);
}

void CTchStoredSettingsDlg::OnRemoveGroup() {
  const QString group_text = groups_->currentText();
  if (group_text.isEmpty()) {
    UpdateButtons(false);
    return;
  }
  if (!AskYes(NamedText(kStrTchRemoveGroupAsk, group_text, {}))) return;
  store_.RemoveTchGroup(system_type_, group_text.toStdString());
  int group = 0, config = 0;
  // This reloads the group list without the removed group and selects none; the returned indexes
  // are not used, since both combos start with nothing chosen.
  store_.FindTchSelection(system_type_, "", &group, "", &config);
  FillCombos(0, 0);
  UpdateButtons(false);
}

TchSettingsDialogRunner::TchSettingsDialogRunner(std::function<QWidget*()> owner,
                                                 TchGroupNameAsker ask_name)
    : owner_(std::move(owner)), ask_name_(std::move(ask_name)) {}

void TchSettingsDialogRunner::RunTchSettingsDialog(int system_type) {
  ManualModeState& state = ManualState();
  // The manual state's stored indexes are the starting point, and they are written back after the
  // dialog.
  int group = GetWord(state.storedGroup);
  int config = GetWord(state.storedConfig);
  TchTestStore& store = TchStore();
  RunTchStoredSettingsDialog(store, system_type, &group, &config, [&] {
    // group is read when the lambda runs, which is before RunTchStoredSettingsDialog selects it
    // again.
    CTchStoredSettingsDlg dialog(store, state, system_type, group, ask_name_,
                                 owner_ ? owner_() : nullptr);
    dialog.DoModal();
  });
  PutWord(state.storedGroup, group);
  PutWord(state.storedConfig, config);
}

}  // namespace kestrova
