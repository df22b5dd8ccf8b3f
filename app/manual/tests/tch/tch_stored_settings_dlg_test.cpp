// The stored TCH settings dialog, offscreen.
#include "manual/tch/tch_stored_settings_dlg.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <memory>

#include "core/bridge/message_box.h"
#include "core/bridge/message_box_recorder.h"
#include "kui/test_mode.h"
#include "ktest/temp_dir.h"
#include "manual/tch/tch_settings_actions.h"
#include "manual/tests/band_codes.h"

namespace kestrova {
namespace {

using testing::kGsm900;
// Control identifiers passed to OnCommand and IsControlEnabled.
constexpr int kSave = 1516, kRemoveGroup = 1518, kRemoveConfig = 1517, kConfigCombo = 1513;

class TchStoredSettingsDlgTest : public ::testing::Test {
 protected:
  // tmp_ and dir_ are built before store_, whose lambda reads dir_ each time it is called.
  TchStoredSettingsDlgTest() : dir_(tmp_.Join("store")), store_([this] { return dir_; }) {
    ::mkdir(dir_.c_str(), 0755);
    state_->tchArfcn = 62;
  }

  // Runs OnInitDialog directly instead of a modal loop, so a test can set controls and send
  // commands itself. The name prompt returns next_name_, and std::nullopt stands for a cancelled
  // prompt.
  std::unique_ptr<CTchStoredSettingsDlg> Open(int group) {
    auto dlg = std::make_unique<CTchStoredSettingsDlg>(
        store_, *state_, kGsm900, group, [this](QWidget*) { return next_name_; });
    dlg->OnInitDialog();
    return dlg;
  }
  // Bench with the configurations Loud and Quiet; Bench stays selected.
  int MakeBench() {
    EXPECT_TRUE(store_.AddTchGroup(kGsm900, "Bench"));
    int group = 0, config = 0;
    // FindTchSelection fills group with Bench's index; SaveTchConfig needs that index.
    store_.FindTchSelection(kGsm900, "Bench", &group, "", &config);
    for (const char* name : {"Loud", "Quiet"}) {
      EXPECT_TRUE(SaveTchConfig(store_, *state_, group, "Bench", name));
    }
    // Clearing here keeps the two save confirmations out of every test's box count.
    boxes_.Clear();
    return group;
  }
  std::string Get(const std::string& name) { return ktest::ReadFile(dir_ + "/" + name); }

  MessageBoxRecorder boxes_;
  kui::ScriptedUi ui_;
  ktest::TempDir tmp_;
  std::string dir_;
  TchTestStore store_;
  std::unique_ptr<ManualModeState> state_ = std::make_unique<ManualModeState>();
  std::optional<std::string> next_name_;
};

TEST_F(TchStoredSettingsDlgTest, NoGroupSelectedDisablesEverythingButNew) {
  MakeBench();
  // With group 0 the group combo lists Bench but selects nothing, so every control that needs a
  // group stays disabled.
  auto dlg = Open(0);
  // This control shows the system type's display text for kGsm900.
  EXPECT_EQ(dlg->GetDlgItemText(1519), "GSM 900");
  EXPECT_EQ(dlg->group_combo().count(), 1);
  EXPECT_EQ(dlg->group_combo().currentIndex(), -1);
  for (int id : {kConfigCombo, kSave, kRemoveGroup, kRemoveConfig}) {
    EXPECT_FALSE(dlg->IsControlEnabled(id)) << id;
  }
  EXPECT_TRUE(dlg->IsControlEnabled(1520));
}

TEST_F(TchStoredSettingsDlgTest, TypedNameEnablesSaveAndRemove) {
  const int group = MakeBench();
  auto dlg = Open(group);
  EXPECT_TRUE(dlg->IsControlEnabled(kConfigCombo));
  EXPECT_TRUE(dlg->IsControlEnabled(kRemoveGroup));
  // The configuration combo lists both saved names but starts with empty text, so Save stays
  // disabled until something is typed.
  EXPECT_FALSE(dlg->IsControlEnabled(kSave));
  EXPECT_EQ(dlg->config_combo().count(), 2);
  EXPECT_EQ(dlg->config_combo().currentText(), "");
  // Editing the line edit on its own changes the enabled state, without any command being sent.
  dlg->config_combo().lineEdit()->setText("Soft");
  EXPECT_TRUE(dlg->IsControlEnabled(kSave));
  EXPECT_TRUE(dlg->IsControlEnabled(kRemoveConfig));
  dlg->config_combo().lineEdit()->clear();
  EXPECT_FALSE(dlg->IsControlEnabled(kSave));
  EXPECT_FALSE(dlg->IsControlEnabled(kRemoveConfig));
}

TEST_F(TchStoredSettingsDlgTest, SaveUnderANewNameTakesTheNextNumber) {
  const int group = MakeBench();
  auto dlg = Open(group);
  dlg->config_combo().lineEdit()->setText("Soft");
  dlg->OnCommand(kSave);
  // The list holds 001 and 002, so the new name takes 003 and is appended with CR LF.
  EXPECT_EQ(Get("001.tgp"), "001\tLoud\r\n002\tQuiet\r\n003\tSoft\r\n");
  ASSERT_EQ(boxes_.count(), 1u);
  EXPECT_EQ(boxes_.last().text, "Settings saved in Group \"Bench\", Configuration \"Soft\"");
  EXPECT_EQ(dlg->config_combo().currentText(), "Soft") << "the saved one stays selected";
  EXPECT_EQ(dlg->group_combo().currentText(), "Bench");
}

TEST_F(TchStoredSettingsDlgTest, OverwriteNoLeavesTheFileAlone) {
  const int group = MakeBench();
  const std::string before = Get("001.001");
  state_->tchArfcn = 1;
  auto dlg = Open(group);
  // Index 0 is the first name in sorted order.
  dlg->config_combo().setCurrentIndex(0);
  ASSERT_EQ(dlg->config_combo().currentText(), "Loud");
  boxes_.Answer({kIdNo});
  dlg->OnCommand(kSave);
  ASSERT_EQ(boxes_.count(), 1u);
  EXPECT_EQ(boxes_.last().text,
            "Group \"Bench\", Configuration \"Loud\" already exists - Are you sure you wish to "
            "overwrite it ?");
  // Answering No leaves the configuration file byte for byte as it was, although tchArfcn now
  // differs.
  EXPECT_EQ(Get("001.001"), before);
}

TEST_F(TchStoredSettingsDlgTest, RemovingTheSelectedConfigurationIsReportedAfterClose) {
  const int bench = MakeBench();
  int group = 0, config = 0;
  // Quiet is config 2, and this is the selection that the removal will invalidate.
  store_.FindTchSelection(kGsm900, "Bench", &group, "Quiet", &config);
  ASSERT_EQ(group, bench);
  ASSERT_EQ(config, 2);
  // Counted inside the script, before the dialog returns, to show that the "not found" box comes
  // only after it closes.
  size_t boxes_in_dialog = 0;
  // DriveDialog scripts the dialog when it runs modally. The script selects Quiet, answers Yes to
  // the removal, then cancels.
  ui_.DriveDialog([&](kui::Dialog& dialog) {
    auto& dlg = static_cast<CTchStoredSettingsDlg&>(dialog);
    dlg.config_combo().setCurrentIndex(1);
    boxes_.Answer({kIdYes});
    dlg.OnCommand(kRemoveConfig);
    boxes_in_dialog = boxes_.count();
    EXPECT_EQ(dlg.config_combo().count(), 1);
    EXPECT_EQ(dlg.group_combo().currentText(), "Bench") << "the group stays selected";
    dlg.OnCommand(kui::IDCANCEL);
  });
  // The body runs the dialog modally. RunTchStoredSettingsDialog then looks group and config up
  // again by name, finds Quiet gone, sets config to 0 and raises the second box.
  RunTchStoredSettingsDialog(store_, kGsm900, &group, &config, [&] {
    CTchStoredSettingsDlg dlg(store_, *state_, kGsm900, group, {});
    dlg.DoModal();
  });
  ASSERT_EQ(boxes_in_dialog, 1u);
  EXPECT_EQ(boxes_.boxes()[0].text,
            "Group \"Bench\", Configuration \"Quiet\" will be removed completely\n\nAre you sure ?");
  ASSERT_EQ(boxes_.count(), 2u);
  EXPECT_EQ(boxes_.last().text, "Tch Test Mode: Configuration name not found:- Quiet");
  EXPECT_EQ(group, bench);
  EXPECT_EQ(config, 0);
  // Only Loud is left in the list.
  EXPECT_EQ(Get("001.tgp"), "001\tLoud\r\n");
}

TEST_F(TchStoredSettingsDlgTest, RemoveGroupAskedNoKeepsIt) {
  const int group = MakeBench();
  auto dlg = Open(group);
  // The first answer No keeps the group; the second answer Yes removes it, which empties the group
  // combo and disables its remove button.
  boxes_.Answer({kIdNo});
  dlg->OnCommand(kRemoveGroup);
  EXPECT_EQ(boxes_.last().text, "Group \"Bench\" will be removed completely\n\nAre you sure ?");
  EXPECT_EQ(dlg->group_combo().currentText(), "Bench");
  boxes_.Answer({kIdYes});
  dlg->OnCommand(kRemoveGroup);
  EXPECT_EQ(dlg->group_combo().count(), 0);
  EXPECT_FALSE(dlg->IsControlEnabled(kRemoveGroup));
}

TEST_F(TchStoredSettingsDlgTest, NewGroupNeedsAName) {
  MakeBench();
  auto dlg = Open(0);
  struct Row {
    const char* name;
    std::optional<std::string> answer;
    int groups;
    const char* selected;
  };
  // All rows share one dialog, so counts add up. A cancelled or empty answer adds nothing. "Aisle"
  // is added and selected. "Bench" is already listed, so it is only selected and the count stays
  // at 2.
  const Row rows[] = {
      {"cancelled", std::nullopt, 1, ""},
      {"empty", std::string(), 1, ""},
      {"named", std::string("Aisle"), 2, "Aisle"},
      {"existing", std::string("Bench"), 2, "Bench"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    next_name_ = row.answer;
    dlg->OnCommand(1520);
    EXPECT_EQ(dlg->group_combo().count(), row.groups);
    EXPECT_EQ(dlg->group_combo().currentText().toStdString(), row.selected);
  }
  // No row raises a box, including the name that already exists.
  EXPECT_EQ(boxes_.count(), 0u);
}

}  // namespace
}  // namespace kestrova
