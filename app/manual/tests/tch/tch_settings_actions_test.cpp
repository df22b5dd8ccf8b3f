/*
 * Tests saving the ManualModeState as a named TCH configuration, enabling the stored-settings
 * buttons, and finding the selection again after the dialog. The fixture points a TchTestStore at
 * a fresh temporary directory and fills the state with distinct values. It then adds the group
 * "Bench" and looks it up so group_ holds its index. Save wraps SaveTchConfig for that group, and
 * Reread selects the group before looking a configuration up by name. MessageBoxRecorder keeps
 * each box raised and gives back the scripted answers.
 */
#include "manual/tch/tch_settings_actions.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/bridge/message_box.h"
#include "core/bridge/message_box_recorder.h"
#include "ktest/temp_dir.h"
#include "manual/tests/band_codes.h"

namespace kestrova {
namespace {

using testing::kGsm900;

class TchSettingsActionsTest : public ::testing::Test {
 protected:
  // tmp_ is declared before dir_, and dir_ before store_, so both exist when this list uses them.
  // The lambda captures this and reads dir_ on every call, not once.
  TchSettingsActionsTest() : dir_(tmp_.Join("store")), store_([this] { return dir_; }) {
    ::mkdir(dir_.c_str(), 0755);
    // Every field gets its own non-default value, some of them negative, so a field that the save
    // leaves out shows up as a difference in the record comparison.
    state_->tchArfcn = 62;
    state_->tchTimeslot = 3;
    state_->msPowerLevel = 5;
    state_->rfGenLevel = -805;
    state_->modulation = 1;
    state_->tchFreqOffset = -67710;
    state_->traceKind = 2;
    state_->includeGeneral = 1;
    state_->includeCable = 1;
    state_->includeExtApp = 0;
    state_->loBandTxOffset = -15;
    state_->loBandRxOffset = 20;
    state_->hiBandTxOffset = 5;
    state_->hiBandRxOffset = -25;
    state_->extAppAutoRun = 1;
    state_->extAppWait = 0;
    EXPECT_TRUE(store_.AddTchGroup(kGsm900, "Bench"));
    // The configuration name is empty because only group_ is needed here; the first test checks
    // that it came back nonzero.
    store_.FindTchSelection(kGsm900, "Bench", &group_, "", &config_);
  }

  std::string Get(const std::string& name) { return ktest::ReadFile(dir_ + "/" + name); }
  bool Save(const std::string& name) { return SaveTchConfig(store_, *state_, group_, "Bench", name); }
  // The group is selected first so that FindTchConfigByName searches Bench's list. The result is
  // nullptr when the name is not listed.
  const TchTestConfig* Reread(const std::string& name) {
    store_.SelectTchGroup(group_);
    int c = 0;
    return store_.FindTchConfigByName(name, &c) ? store_.GetTchConfig(c) : nullptr;
  }

  MessageBoxRecorder boxes_;
  ktest::TempDir tmp_;
  std::string dir_;
  TchTestStore store_;
  std::unique_ptr<ManualModeState> state_ = std::make_unique<ManualModeState>();
  int group_ = 0, config_ = 0;
};

TEST_F(TchSettingsActionsTest, Issue24_NewNameIsAddedAndSavedWithEveryField) {
  ASSERT_NE(group_, 0);
  // A new name gets number 001 in Bench's list 001.tgp, written with a CR LF line end, and exactly
  // one box reports the save.
  ASSERT_TRUE(Save("Loud"));
  EXPECT_EQ(Get("001.tgp"), "001\tLoud\r\n");
  ASSERT_EQ(boxes_.count(), 1u);
  EXPECT_EQ(boxes_.last().text, "Settings saved in Group \"Bench\", Configuration \"Loud\"");

  const TchTestConfig* saved = Reread("Loud");
  ASSERT_NE(saved, nullptr);
  // The expected record repeats each value set in the fixture, so the equality check covers every
  // field.
  TchTestConfigRecord expected;
  expected.tchArfcn = 62;
  expected.tchTimeslot = 3;
  expected.msPowerLevel = 5;
  expected.rfGenLevel = -805;
  expected.modulation = 1;
  expected.tchFreqOffset = -67710;
  expected.traceKind = 2;
  expected.includeGeneral = 1;
  expected.includeCable = 1;
  expected.includeExtApp = 0;
  expected.loBandTxOffset = -15;
  expected.loBandRxOffset = 20;
  expected.hiBandTxOffset = 5;
  expected.hiBandRxOffset = -25;
  expected.extAppAutoRun = 1;
  expected.extAppWait = 0;
  expected.commandLength = 1;  // an empty line keeps its NUL
  EXPECT_EQ(saved->record, expected);
}

TEST_F(TchSettingsActionsTest, CommandLineLengthCountsItsNul) {
  state_->extAppCommand.Set("/usr/bin/logger \"a b\"");
  ASSERT_TRUE(Save("Logged"));
  const TchTestConfig* saved = Reread("Logged");
  ASSERT_NE(saved, nullptr);
  // The command has 21 characters; the stored length counts the terminating NUL too, giving 22.
  EXPECT_EQ(saved->record.commandLength, 22);
  EXPECT_EQ(CommandFromBlock(saved->block), "/usr/bin/logger \"a b\"");
}

TEST_F(TchSettingsActionsTest, ExistingNameIsOverwrittenOnlyAfterYes) {
  ASSERT_TRUE(Save("Loud"));
  const std::string before = Get("001.001");
  boxes_.Clear();
  state_->tchArfcn = 1;

  // With No, Save returns false after raising only the question, and neither the configuration
  // file nor the list changes, even though tchArfcn differs.
  boxes_.Answer({kIdNo});
  EXPECT_FALSE(Save("Loud"));
  ASSERT_EQ(boxes_.count(), 1u) << "the question only";
  EXPECT_EQ(boxes_.last().text,
            "Group \"Bench\", Configuration \"Loud\" already exists - Are you sure you wish to "
            "overwrite it ?");
  // kMbDefButton2 makes No the default answer.
  EXPECT_EQ(boxes_.last().flags, kMbYesNo | kMbIconQuestion | kMbDefButton2);
  EXPECT_EQ(Get("001.001"), before);
  EXPECT_EQ(Get("001.tgp"), "001\tLoud\r\n");

  // With Yes the same numbered file is rewritten in place, so the list keeps its single entry.
  boxes_.Answer({kIdYes});
  EXPECT_TRUE(Save("Loud"));
  EXPECT_NE(Get("001.001"), before);
  EXPECT_EQ(Get("001.tgp"), "001\tLoud\r\n") << "no second entry";
  ASSERT_NE(Reread("Loud"), nullptr);
  EXPECT_EQ(Reread("Loud")->record.tchArfcn, 1);
}

TEST_F(TchSettingsActionsTest, NoGroupSavesNothing) {
  // Group index 0 means no group: the call fails without a box and without creating a list file.
  EXPECT_FALSE(SaveTchConfig(store_, *state_, 0, "", "Loud"));
  EXPECT_EQ(boxes_.count(), 0u);
  struct stat st;
  EXPECT_NE(::stat((dir_ + "/001.tgp").c_str(), &st), 0) << "no list written";
}

TEST_F(TchSettingsActionsTest, ButtonsFollowTheTwoTexts) {
  struct Row {
    const char* group;
    const char* config;
    bool selected;
    TchDialogButtons expected;
  };
  // With no group name nothing is enabled. With a group, the first two buttons are enabled, and
  // the last two also need either a configuration text or the selected flag.
  const Row rows[] = {
      {"", "", false, {false, false, false, false}},
      {"", "Loud", true, {false, false, false, false}},  // no group: nothing
      {"Bench", "", false, {true, true, false, false}},
      {"Bench", "", true, {true, true, true, true}},  // a selection made just now
      {"Bench", "Loud", false, {true, true, true, true}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.group << "/" << row.config << "/" << row.selected);
    EXPECT_EQ(TchButtonsFor(row.group, row.config, row.selected), row.expected);
  }
}

TEST_F(TchSettingsActionsTest, SelectionIsFoundAgainByNameAfterTheDialog) {
  ASSERT_TRUE(Save("Loud"));
  ASSERT_TRUE(Save("Quiet"));
  boxes_.Clear();
  int group = 0, config = 0;
  store_.FindTchSelection(kGsm900, "Bench", &group, "Quiet", &config);
  // Names are kept sorted and numbered from 1, so Quiet follows Loud as index 2.
  ASSERT_EQ(config, 2);

  // The dialog adds a name sorted before the selected one: its index moves.
  RunTchStoredSettingsDialog(store_, kGsm900, &group, &config, [&] { ASSERT_TRUE(Save("Alpha")); });
  // Once "Alpha" is added, Quiet sits at index 3; the dialog wrapper looked it up again by name,
  // so config names Quiet rather than the stale index 2.
  EXPECT_EQ(group, group_);
  ASSERT_NE(store_.GetTchConfigName(config), nullptr);
  EXPECT_EQ(*store_.GetTchConfigName(config), "Quiet");
  boxes_.Clear();

  // The dialog removes the selected configuration.
  RunTchStoredSettingsDialog(store_, kGsm900, &group, &config, [&] {
    ASSERT_TRUE(store_.RemoveTchConfig(kGsm900, "Bench", "Quiet"));
  });
  EXPECT_EQ(group, group_);
  // A selected configuration that no longer exists resets the index to 0 and raises a single "not
  // found" box.
  EXPECT_EQ(config, 0);
  ASSERT_EQ(boxes_.count(), 1u);
  EXPECT_EQ(boxes_.last().text, "Tch Test Mode: Configuration name not found:- Quiet");
}

}  // namespace
}  // namespace kestrova
