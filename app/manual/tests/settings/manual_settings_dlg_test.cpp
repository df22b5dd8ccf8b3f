// The Manual Mode Settings window, offscreen.
#include "manual/settings/manual_settings_dlg.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <memory>

#include "core/bridge/message_box.h"
#include "core/bridge/message_box_recorder.h"
#include "core/config/settings.h"
#include "manual/tests/band_codes.h"

namespace kestrova {
namespace {

using testing::kGsm900;
using testing::kGsm1800;
// Control id of the Store button, checked beside kui::IDOK wherever the enabling of both buttons
// is compared with a table row.
constexpr int kStore = 1591;

// One settings dialog over a fresh ManualModeState per test; boxes_ captures every message box the
// dialog raises, so tests can count them and queue the answers.
class ManualSettingsDlgTest : public ::testing::Test {
 protected:
  // dlg_ takes a reference to *state_. This works only because state_ is declared before dlg_ and
  // is therefore initialized first; with the members swapped, the unique_ptr would still be empty
  // here.
  ManualSettingsDlgTest() : dlg_(*state_) {}

  // Returns the control with this id from the given page as a QComboBox, for the tests that change
  // or read list selections.
  QComboBox* Combo(kui::Dialog& page, int id) { return page.GetDlgItemAs<QComboBox>(id); }
  // Puts the text into the control as the operator would type it, converting from UTF-8 first.
  void Type(kui::Dialog& page, int id, const char* text) {
    page.SetDlgItemText(id, QString::fromUtf8(text));
  }
  // Collects every entry of a combo box in list order, so a whole list compares against one
  // expected vector.
  std::vector<std::string> Items(kui::Dialog& page, int id) {
    std::vector<std::string> items;
    QComboBox* combo = Combo(page, id);
    for (int i = 0; i < combo->count(); ++i) items.push_back(combo->itemText(i).toStdString());
    return items;
  }

  // Records each message box with its text and caption; Answer queues the replies that later boxes
  // return, and Clear resets the record between table rows.
  MessageBoxRecorder boxes_;
  std::unique_ptr<ManualModeState> state_ = std::make_unique<ManualModeState>();
  CManualSettingsDlg dlg_;
};

// Fills fields on all four pages, then one OnOK must copy each into the pending entries, raise the
// coding-scheme and apply requests, and show no message box.
TEST_F(ManualSettingsDlgTest, ApplyCopiesEveryField) {
  CManualGeneralTab& g = dlg_.general();
  Type(g, 1061, "20");
  Type(g, 1085, "62");
  Type(g, 1086, "3");
  Type(g, 1088, "7");
  Type(g, 1089, "63");
  Type(g, 1100, "-67710");
  Type(g, 1090, "-80.5");
  // These two list indexes come back as the last two GeneralEntries members, 1 and 2.
  Combo(g, 1496)->setCurrentIndex(1);
  Combo(g, 1083)->setCurrentIndex(2);
  CManualCableTab& c = dlg_.cable();
  Type(c, 1584, "1.5");
  Type(c, 1583, "-2.0");
  Type(c, 1586, "0.5");
  Type(c, 1585, "3");
  CManualExtAppTab& e = dlg_.ext_app();
  // The quotes and the space must reach the state unchanged, so the command line is not split or
  // unquoted on Apply.
  Type(e, 1587, "/usr/bin/logger \"a b\"");
  e.CheckDlgButton(1594, 1);
  e.CheckDlgButton(1588, 1);
  e.CheckDlgButton(1589, 0);
  // GPRS list index 1 is expected back as codingSchemeRequest 1.
  Combo(dlg_.gprs(), 1723)->setCurrentIndex(1);

  dlg_.OnOK();
  const ManualModeState& s = *state_;
  EXPECT_EQ(ReadGeneralPending(s),
            (GeneralEntries{"20", "62", "3", "7", "63", "-67710", "-80.5", 1, 2}));
  EXPECT_EQ(ReadCablePending(s), (CableEntries{"1.5", "-2.0", "0.5", "3"}));
  EXPECT_EQ(ReadExtAppEntries(s), (ExtAppEntries{"/usr/bin/logger \"a b\"", true, true, false}));
  EXPECT_EQ(GetWord(s.codingSchemeRequest), 1);
  EXPECT_EQ(GetWord(s.applyRequest), 1);
  EXPECT_EQ(boxes_.count(), 0u);
}

// Return in the editable timeslot combo applies at once and leaves the window open. The typed "5"
// must not be inserted as a new list item, so the count stays 8.
TEST_F(ManualSettingsDlgTest, EnterInAPageFieldApplies) {
  dlg_.show();
  QComboBox* timeslot = Combo(dlg_.general(), 1086);
  Type(dlg_.general(), 1086, "5");
  QTest::keyClick(timeslot->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(GetWord(state_->applyRequest), 1);
  EXPECT_EQ(state_->timeslotText.Get(), "5");
  EXPECT_EQ(timeslot->count(), 8) << "the typed value is no new list entry";
  EXPECT_TRUE(dlg_.isVisible()) << "Apply leaves the window open";
}

// With nothing typed, OnOK leaves every general entry empty and codingSchemeRequest at -1.
TEST_F(ManualSettingsDlgTest, EmptyApplyRequestsNothing) {
  dlg_.OnOK();
  EXPECT_EQ(ReadGeneralPending(*state_), GeneralEntries{});
  EXPECT_EQ(GetWord(state_->codingSchemeRequest), -1);
}

// Same rule as ApplyAndStoreEnabling in the model tests, here read back from the real buttons. For
// example, state 9 with flag 1 but stored configuration 3 disables both Apply and Store.
TEST_F(ManualSettingsDlgTest, EnableApplyFollowsStateAndStoredSelection) {
  struct Row {
    int state, flag, stored_config;
    bool apply, store;
  };
  const Row rows[] = {
      {9, 1, 0, true, true}, {9, 1, 3, false, false}, {9, 0, 0, false, false},
      {6, 1, 0, true, false}, {6, 0, 0, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.state << "/" << row.flag << "/" << row.stored_config);
    PutWord(state_->storedConfig, row.stored_config);
    dlg_.SetProtocolState(row.state, 1);
    dlg_.EnableApply(row.flag);
    EXPECT_EQ(dlg_.IsControlEnabled(kui::IDOK), row.apply);
    EXPECT_EQ(dlg_.IsControlEnabled(kStore), row.store);
  }
}

// While EnableApply(0) holds, even RefreshValues(1) keeps the page text: the TCH field stays "62"
// after the state changes to 1. Once re-enabled, RefreshValues(0) brings the new value in.
TEST_F(ManualSettingsDlgTest, DisabledWindowKeepsItsPagesOnRefresh) {
  PutWord(state_->tchArfcn, 62);
  dlg_.RefreshValues(1);
  EXPECT_EQ(dlg_.general().GetDlgItemText(1075), "62");
  dlg_.EnableApply(0);
  PutWord(state_->tchArfcn, 1);
  dlg_.RefreshValues(1);
  EXPECT_EQ(dlg_.general().GetDlgItemText(1075), "62");
  dlg_.EnableApply(1);
  dlg_.RefreshValues(0);
  EXPECT_EQ(dlg_.general().GetDlgItemText(1075), "1");
}

// Switching the system type rebuilds the general-page lists and the cable page's enabled fields.
// kGsm1800 enables 1586 and 1585 only, and switching back to kGsm900 re-enables 1584 and disables
// 1586.
TEST_F(ManualSettingsDlgTest, Gsm1800ListsAndCableFields) {
  dlg_.SetSystemType(kGsm1800);
  EXPECT_EQ(Items(dlg_.general(), 1088), (std::vector<std::string>{"0", "5", "10", "15"}));
  EXPECT_EQ(Items(dlg_.general(), 1085), (std::vector<std::string>{"512", "699", "885"}));
  for (int id : {1584, 1583}) EXPECT_FALSE(dlg_.cable().IsControlEnabled(id)) << id;
  for (int id : {1586, 1585}) EXPECT_TRUE(dlg_.cable().IsControlEnabled(id)) << id;
  dlg_.SetSystemType(kGsm900);
  EXPECT_EQ(Items(dlg_.general(), 1088), (std::vector<std::string>{"2", "5", "10", "15", "19"}));
  EXPECT_TRUE(dlg_.cable().IsControlEnabled(1584));
  EXPECT_FALSE(dlg_.cable().IsControlEnabled(1586));
}

// rfGenLevel -805 tenths shows as "-80.5*" because currentRxOffset is nonzero. The tooltip joins
// Tx -15 and Rx 20 tenths into -1.5 and 2.0 dB.
TEST_F(ManualSettingsDlgTest, GeneratorLevelMarkedAndItsTooltip) {
  PutWord(state_->rfGenLevel, -805);
  PutWord(state_->currentRxOffset, 20);
  PutWord(state_->currentTxOffset, -15);
  dlg_.RefreshValues(0);
  EXPECT_EQ(dlg_.general().GetDlgItemText(1060), "-80.5*");
  QWidget* value = dlg_.general().GetDlgItem(1060);
  // A ToolTip help event is delivered, as a hover would, before toolTip() is read.
  QHelpEvent help(QEvent::ToolTip, QPoint(1, 1), value->mapToGlobal(QPoint(1, 1)));
  QApplication::sendEvent(value, &help);
  EXPECT_EQ(value->toolTip(), "RF CABLE GAIN/LOSS = Tx: -1.5dB, Rx: 2.0dB");
}

// Protocol state 9 gives the TCH test arrangement and state 6 the other one. Each listed control
// on the general, cable and external application pages must be hidden in exactly one of the two
// arrangements.
TEST_F(ManualSettingsDlgTest, TchTestModeArrangement) {
  dlg_.show();
  struct Row {
    int state;
    bool tch_test;
  };
  for (const Row& row : {Row{9, true}, Row{6, false}}) {
    SCOPED_TRACE(row.state);
    dlg_.SetProtocolState(row.state, 1);
    CManualGeneralTab& g = dlg_.general();
    for (int id : {1482, 1061, 1483, 1089, 1597, 1083}) {
      EXPECT_EQ(g.GetDlgItem(id)->isHidden(), row.tch_test) << id;
    }
    for (int id : {1306, 1100, 1596, 1496, 1593}) {
      EXPECT_EQ(g.GetDlgItem(id)->isHidden(), !row.tch_test) << id;
    }
    EXPECT_EQ(dlg_.cable().GetDlgItem(1592)->isHidden(), !row.tch_test);
    EXPECT_EQ(dlg_.ext_app().GetDlgItem(1601)->isHidden(), row.tch_test);
    for (int id : {1587, 1599, 1590, 1588, 1589, 1594}) {
      EXPECT_EQ(dlg_.ext_app().GetDlgItem(id)->isHidden(), !row.tch_test) << id;
    }
  }
  // GPRS mode 1 swaps which of 1727 and 1726 is shown on the general page.
  dlg_.SetGprsMode(1);
  EXPECT_FALSE(dlg_.general().GetDlgItem(1727)->isHidden());
  EXPECT_TRUE(dlg_.general().GetDlgItem(1726)->isHidden());
}

// From the last page (3), Ctrl+Shift+Tab must leave the page unchanged, while Ctrl+Tab wraps to
// page 0. From a general-page field, Ctrl+Tab then moves on to page 1.
TEST_F(ManualSettingsDlgTest, CtrlTabCyclesAndCtrlShiftTabDoesNothing) {
  dlg_.show();
  dlg_.SelectTab(3);
  QWidget* gprs_list = dlg_.gprs().GetDlgItem(1723);
  QTest::keyClick(gprs_list, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(dlg_.CurrentTab(), 3);
  QTest::keyClick(gprs_list, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(dlg_.CurrentTab(), 0);
  QTest::keyClick(dlg_.general().GetDlgItem(1090), Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(dlg_.CurrentTab(), 1);
}

// F5 reaches the installed handler from pages 0, 2 and 3, which makes the count 3. F6, which the
// handler returns false for, must leave the count unchanged.
TEST_F(ManualSettingsDlgTest, FunctionKeysGoToTheMainWindowFromEveryPage) {
  dlg_.show();
  std::vector<int> keys;
  // Returning true claims the key; false lets it take its usual route through the window.
  dlg_.SetFunctionKeyHandler([&](QKeyEvent* key) {
    if (key->key() != Qt::Key_F5) return false;
    keys.push_back(key->key());
    return true;
  });
  QTest::keyClick(dlg_.general().GetDlgItem(1061), Qt::Key_F5);
  EXPECT_EQ(keys.size(), 1u);
  dlg_.SelectTab(2);
  QTest::keyClick(dlg_.ext_app().GetDlgItem(1587), Qt::Key_F5);
  EXPECT_EQ(keys.size(), 2u);
  dlg_.SelectTab(3);
  QTest::keyClick(dlg_.gprs().GetDlgItem(1723), Qt::Key_F5);
  EXPECT_EQ(keys.size(), 3u) << "the GPRS page passes its keys on to the window";
  QTest::keyClick(dlg_.general().GetDlgItem(1061), Qt::Key_F6);
  EXPECT_EQ(keys.size(), 3u) << "a key not used goes on as before";
  // Ctrl+Tab is the window's own.
  QTest::keyClick(dlg_.gprs().GetDlgItem(1723), Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(dlg_.CurrentTab(), 0);
}

// With an unapplied timeslot typed, OnStore asks one question under the caption "Kestrova".
// Answering No stores without applying; answering Yes applies first, so "8" reaches timeslotText.
// storeRequest is raised either way.
TEST_F(ManualSettingsDlgTest, StoreAsksToApplyFirst) {
  dlg_.SetProtocolState(9, 1);
  struct Row {
    const char* name;
    int answer;
    bool applied;
  };
  for (const Row& row : {Row{"No", kIdNo, false}, Row{"Yes", kIdYes, true}}) {
    SCOPED_TRACE(row.name);
    // Both request words, the timeslot buffer and the recorder are reset, so the second row's
    // checks do not see the first row's writes.
    state_->timeslotText.Clear();
    PutWord(state_->applyRequest, 0);
    PutWord(state_->storeRequest, 0);
    boxes_.Clear();
    Type(dlg_.general(), 1086, "8");
    // The answer is queued before OnStore so the recorder returns it to the question OnStore asks.
    boxes_.Answer({row.answer});
    dlg_.OnStore();
    ASSERT_EQ(boxes_.count(), 1u);
    EXPECT_EQ(boxes_.last().text, "Apply changes first?");
    EXPECT_EQ(boxes_.last().caption, "Kestrova");
    EXPECT_EQ(GetWord(state_->storeRequest), 1);
    EXPECT_EQ(GetWord(state_->applyRequest), row.applied ? 1 : 0);
    EXPECT_EQ(state_->timeslotText.Get(), row.applied ? "8" : "");
  }
}

// A refused timeslot still pending in the state is filled back into the page and counts as
// unapplied, so Store asks once more.
TEST_F(ManualSettingsDlgTest, RefusedEntryComesBackAndStoreAsksAgain) {
  dlg_.SetProtocolState(9, 1);
  // The loop kept the refused timeslot as its pending text.
  state_->timeslotText.Set("8");
  dlg_.RefreshValues(1);
  EXPECT_EQ(dlg_.general().GetDlgItemText(1086), "8");
  boxes_.Answer({kIdNo});
  dlg_.OnStore();
  EXPECT_EQ(boxes_.count(), 1u);
}

// With no unapplied entries, Store raises its request without any question.
TEST_F(ManualSettingsDlgTest, StoreWithoutEntriesAsksNothing) {
  dlg_.SetProtocolState(9, 1);
  dlg_.OnStore();
  EXPECT_EQ(boxes_.count(), 0u);
  EXPECT_EQ(GetWord(state_->storeRequest), 1);
}

// A 260-character command exceeds the 259-character limit. Apply, Store and Run now must each show
// one refusal, leave their request word at 0, write neither the command nor the typed timeslot,
// and switch to page 2.
TEST_F(ManualSettingsDlgTest, LongExternalApplicationLineIsRefused) {
  dlg_.SetProtocolState(9, 1);
  Type(dlg_.ext_app(), 1587, std::string(260, 'x').c_str());
  // A valid general entry is typed too, to show that the refusal also holds back the other pages'
  // entries.
  Type(dlg_.general(), 1086, "3");
  struct Row {
    const char* name;
    std::function<void()> act;
    // The request word the action would raise; every row expects it to stay 0.
    std::atomic<int>* flag;
  };
  const Row rows[] = {
      {"Apply", [&] { dlg_.OnOK(); }, &state_->applyRequest},
      {"Store", [&] { dlg_.OnStore(); }, &state_->storeRequest},
      {"Run now", [&] { dlg_.ext_app().RunNow(); }, &state_->runExtAppRequest},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    boxes_.Clear();
    row.act();
    ASSERT_EQ(boxes_.count(), 1u);
    EXPECT_EQ(boxes_.last().text,
              "The External Application command line is longer than 259 characters and cannot "
              "be used");
    EXPECT_EQ(GetWord(*row.flag), 0);
    EXPECT_EQ(state_->extAppCommand.Get(), "");
    EXPECT_EQ(state_->timeslotText.Get(), "");
    EXPECT_EQ(dlg_.CurrentTab(), 2);
  }
}

// The file chooser is replaced by a lambda that records its title and initial path. A nonempty
// answer replaces the field; an empty answer, as on cancel, leaves it. Only RunNow copies the
// command into the state, and it raises runExtAppRequest without applyRequest.
TEST_F(ManualSettingsDlgTest, BrowseFillsThePathAndRunNowCopiesIt) {
  dlg_.SetProtocolState(9, 1);
  QString seen_title, seen_initial;
  QString answer = "/usr/bin/true";
  dlg_.SetFileChooser([&](QWidget*, const QString& title, const QString& initial) {
    seen_title = title;
    seen_initial = initial;
    return answer;
  });
  Type(dlg_.ext_app(), 1587, "/bin/tr");
  dlg_.ext_app().Browse();
  EXPECT_EQ(seen_title, "Select External Application");
  EXPECT_EQ(seen_initial, "/bin/tr");
  EXPECT_EQ(dlg_.ext_app().GetDlgItemText(1587), "/usr/bin/true");
  EXPECT_EQ(state_->extAppCommand.Get(), "") << "nothing reaches the state before Run now";
  answer.clear();  // cancelled: the field stays
  dlg_.ext_app().Browse();
  EXPECT_EQ(dlg_.ext_app().GetDlgItemText(1587), "/usr/bin/true");

  dlg_.ext_app().RunNow();
  EXPECT_EQ(state_->extAppCommand.Get(), "/usr/bin/true");
  EXPECT_EQ(GetWord(state_->runExtAppRequest), 1);
  EXPECT_EQ(GetWord(state_->applyRequest), 0);
}

// Clicking an include check box writes its state word at once, without Apply: includeGeneral from
// page 0, includeCable from page 1.
TEST_F(ManualSettingsDlgTest, IncludeBoxesWriteAtOnce) {
  dlg_.SetProtocolState(9, 1);
  dlg_.show();
  qobject_cast<QAbstractButton*>(dlg_.general().GetDlgItem(1593))->click();
  EXPECT_EQ(GetWord(state_->includeGeneral), 1);
  dlg_.SelectTab(1);
  qobject_cast<QAbstractButton*>(dlg_.cable().GetDlgItem(1592))->click();
  EXPECT_EQ(GetWord(state_->includeCable), 1);
}

// The saved position is used only when its first field is set and the point lies on screen; x
// 90000 fails the second check. Hiding through OnCancel records the frame position with valid 1 in
// every row.
TEST(ManualSettingsPositionTest, SavedPositionUsedWhenOnScreenAndRecordedOnHide) {
  // cfg::ManSetWindowPos is global, so its value is kept here and put back at the end for the
  // tests that follow.
  const SavedWindowPos saved = cfg::ManSetWindowPos;
  struct Row {
    const char* name;
    SavedWindowPos pos;
    bool used;
  };
  const Row rows[] = {
      {"on screen", {1, 40, 30, 0, 0}, true},
      {"not saved", {0, 40, 30, 0, 0}, false},
      {"off screen", {1, 90000, 30, 0, 0}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto state = std::make_unique<ManualModeState>();
    cfg::ManSetWindowPos = row.pos;
    CManualSettingsDlg dlg(*state);
    dlg.ShowSettings();
    // Compares the shown position with the saved x and y; the two must match exactly in the rows
    // that use it.
    EXPECT_EQ(dlg.pos() == QPoint(row.pos.x, row.pos.y), row.used);
    dlg.move(70, 60);
    dlg.OnCancel();
    EXPECT_EQ(cfg::ManSetWindowPos.valid, 1);
    EXPECT_EQ(cfg::ManSetWindowPos.x, dlg.frameGeometry().x());
    EXPECT_EQ(cfg::ManSetWindowPos.y, dlg.frameGeometry().y());
  }
  cfg::ManSetWindowPos = saved;
}

// Hiding the window keeps it "open", so ReshowIfOpen shows it again. close() ends that, and before
// ShowSettings it was never open.
TEST_F(ManualSettingsDlgTest, CloseHidesAndReshowOnlyWhenOpen) {
  dlg_.ReshowIfOpen();
  EXPECT_FALSE(dlg_.isVisible());
  dlg_.ShowSettings();
  EXPECT_TRUE(dlg_.isVisible());
  dlg_.hide();  // another view selected
  dlg_.ReshowIfOpen();
  EXPECT_TRUE(dlg_.isVisible());
  dlg_.close();
  EXPECT_FALSE(dlg_.isVisible());
  dlg_.ReshowIfOpen();
  EXPECT_FALSE(dlg_.isVisible());
}

}  // namespace
}  // namespace kestrova
