// The Initial and Current settings sheets offscreen: tabs and captions, the
// Reset button and its question, OK refused by a page never opened, OK
// storing the initial settings in the registry or sending the changed ones
// to the simulated test set, and the Test Settings page's lists and boxes.
// Boxes of the program's message helpers are recorded by the core's
// recorder; the modal run is driven by kui's scripted mode.
#include "authoring/settings/settings_sheet.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "authoring/steps/authoring_strings.h"
#include "authoring/steps/validators.h"
#include "authoring/steps/value_parsers.h"
#include "cdlib.h"
#include "core/config/config.h"
#include "core/bridge/core_strings.h"
#include "core/bridge/message_box.h"
#include "core/bridge/message_box_recorder.h"
#include "core/config/settings.h"
#include "core/bridge/string_table.h"
#include "core/testkit/sim_test_set.h"
#include "core/connection/testset_session.h"
#include "ktest/scoped_env.h"
#include "ktest/temp_dir.h"
#include "kui/strings.h"
#include "kui/test_mode.h"
#include "kui/testkit/app_environment.h"
#include "authoring/tests/settings_page_fakes.h"

namespace kestrova {
namespace {

// Runs the real Initial and Current settings sheets offscreen through kui's ScriptedUi. Each test
// hands a script to Drive, and the modal run started by RunInitialSettings or RunCurrentSettings
// calls that script with the sheet. The script clicks and types like a user and ends the sheet
// itself. The fixture routes kui's string lookups to the program's table, points the registry at a
// temporary directory, loads the table defaults and zeroes the band offsets. CurrentSheetTest also
// opens the simulated test set. This global environment is registered once for the whole test
// program.
[[maybe_unused]] const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new kui::testing::AppEnvironment("authoring_settings_test"));

using Strings = std::vector<std::string>;

class SettingsSheetTest : public ::testing::Test {
 protected:
  SettingsSheetTest() : registry_env_("KESTROVA_REGISTRY", registry_dir_.path().c_str()) {
    kui::SetStringLookup(&LoadStr);
    ApplyTableDefaults(TestSettingsTable());
    cfg::LoBandTxOffset = cfg::LoBandRxOffset = 0;
    cfg::HiBandTxOffset = cfg::HiBandRxOffset = 0;
    SetTester(0);
  }
  ~SettingsSheetTest() override {
    ApplyTableDefaults(TestSettingsTable());
    SetTester(0);
    SetTesterTypeSource(nullptr);
  }
  // The source reads cfg::TesterType at every call, so a later SetTester is seen without
  // installing the source again.
  static void SetTester(int type) {
    cfg::TesterType = type;
    // As the program reads it.
    SetTesterTypeSource([] { return static_cast<int>(cfg::TesterType); });
  }

  using Script = std::function<void(CSettingsSheetBase&)>;
  // Drive must run first, because the script has to be registered before the modal run that calls
  // it starts.
  int RunInitial(Script script, bool run_active = false) {
    Drive(std::move(script));
    return RunInitialSettings(nullptr, run_active);
  }
  int RunCurrent(Script script) {
    Drive(std::move(script));
    return RunCurrentSettings(nullptr);
  }
  void Drive(Script script) {
    ui_.DriveDialog([script](kui::Dialog& dialog) {
      // If the driven dialog is not a settings sheet, the test fails before the script runs.
      auto* sheet = dynamic_cast<CSettingsSheetBase*>(&dialog);
      ASSERT_NE(sheet, nullptr);
      script(*sheet);
    });
  }

  // Switches tabs as a user would, and a refused page change fails the test.
  static CSettingsPageBase& Show(CSettingsSheetBase& sheet, CSettingsSheetBase::Tab page) {
    EXPECT_TRUE(sheet.SetActivePage(sheet.Page(page)));
    return *sheet.Page(page);
  }
  static void Type(kui::ControlHost& host, int id, const QString& text) {
    QWidget* control = host.GetDlgItem(id);
    QLineEdit* edit = qobject_cast<QLineEdit*>(control);
    // An editable combo box is typed into through its line edit.
    if (auto* combo = qobject_cast<QComboBox*>(control)) edit = combo->lineEdit();
    ASSERT_NE(edit, nullptr) << id;
    // The old text is selected and deleted first, so the typed keys replace it instead of adding
    // to it.
    edit->selectAll();
    edit->del();
    QTest::keyClicks(edit, text);
  }
  static void Choose(kui::ControlHost& host, int id, int index) {
    auto* combo = host.GetDlgItemAs<QComboBox>(id);
    combo->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which is the signal for a user's choice, so it is
    // emitted by hand to reach the page's handler.
    Q_EMIT combo->activated(index);
  }
  static Strings Items(kui::ControlHost& host, int id) {
    Strings items;
    auto* combo = host.GetDlgItemAs<QComboBox>(id);
    // A missing combo gives an empty list.
    for (int i = 0; combo != nullptr && i < combo->count(); ++i) {
      items.push_back(combo->itemText(i).toStdString());
    }
    return items;
  }
  static std::string TextOf(kui::ControlHost& host, int id) {
    return host.GetDlgItemText(id).toStdString();
  }
  Strings BoxTexts() const {
    Strings out;
    // Each box becomes "caption: text", in the order the boxes were shown.
    for (const RecordedBox& b : boxes_.boxes()) out.push_back(b.caption + ": " + b.text);
    return out;
  }

  ktest::TempDir registry_dir_;
  ktest::ScopedEnv registry_env_;
  kui::ScriptedUi ui_;
  MessageBoxRecorder boxes_;
};

class CurrentSheetTest : public SettingsSheetTest {
 protected:
  CurrentSheetTest() { EXPECT_EQ(OpenTestSet(0, 1), 1); }
  testing::SimulatedTestSet sim_;
};

struct Tab {
  int dialog;
  const char* caption;
};

void ExpectTabs(CSettingsSheetBase& sheet, const std::vector<Tab>& want) {
  ASSERT_EQ(sheet.GetPageCount(), static_cast<int>(want.size()));
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i].caption);
    EXPECT_EQ(sheet.GetPage(static_cast<int>(i))->GetDialogId(), want[i].dialog);
    EXPECT_EQ(sheet.GetPage(static_cast<int>(i))->Caption().toStdString(), want[i].caption);
  }
  // Both sheets must hide Apply and show neither a close box nor a system menu.
  EXPECT_FALSE(sheet.Button(kui::ID_APPLY_NOW)->isVisible());
  EXPECT_FALSE(sheet.windowFlags().testFlag(Qt::WindowCloseButtonHint) ||
               sheet.windowFlags().testFlag(Qt::WindowSystemMenuHint));
}

// The six tabs shared by both sheets, given by dialog id and caption. The Initial sheet puts
// Information before them.
const std::vector<Tab> kSettingsTabs = {{106, "Test Settings"},    {155, "Test Limits (Tx)"},
                                        {107, "Test Limits (Rx)"}, {159, "Network Settings"},
                                        {109, "Mobile Parameters"}, {299, "GPRS Tests"}};

TEST_F(CurrentSheetTest, TabsInOrderUnderTheCaptionWithoutApplyOrCloseBox) {
  std::vector<Tab> initial_tabs = {{249, "Information"}};
  initial_tabs.insert(initial_tabs.end(), kSettingsTabs.begin(), kSettingsTabs.end());
  QString title;
  EXPECT_EQ(RunInitial([&](CSettingsSheetBase& sheet) {
              title = sheet.windowTitle();
              ExpectTabs(sheet, initial_tabs);
              EXPECT_FALSE(sheet.GetPage(0)->HasHelp()) << "the Information page has no Help";
              sheet.PressButton(kui::PSBTN_CANCEL);
            }),
            kui::IDCANCEL);
  EXPECT_EQ(title, "Kestrova Initial Settings");

  EXPECT_EQ(RunCurrent([&](CSettingsSheetBase& sheet) {
              title = sheet.windowTitle();
              ExpectTabs(sheet, kSettingsTabs);
              sheet.PressButton(kui::PSBTN_CANCEL);
            }),
            kui::IDCANCEL);
  EXPECT_EQ(title, "Kestrova Current Settings");
}

TEST_F(SettingsSheetTest, ResetIsMadeOnceLeftOfOkAndAsksFirst) {
  cfg::TN = 4;
  EXPECT_EQ(RunInitial([&](CSettingsSheetBase& sheet) {
              // Hiding and showing the sheet repeatedly checks that showing it again does not add
              // a second Reset button.
              for (int i = 0; i < 3; ++i) {
                sheet.hide();
                sheet.show();
              }
              int resets = 0;
              for (QPushButton* b : sheet.findChildren<QPushButton*>()) {
                if (b->text() == "Reset") ++resets;
              }
              EXPECT_EQ(resets, 1) << "one Reset button however often the sheet shows";
              QPushButton* reset = sheet.ResetButton();
              ASSERT_NE(reset, nullptr);
              EXPECT_EQ(sheet.GetDlgItem(kIdResetButton), reset);
              QPushButton* ok = sheet.Button(kui::IDOK);
              QPushButton* cancel = sheet.Button(kui::IDCANCEL);
              // Reset must lie left of OK, and OK left of Cancel.
              EXPECT_LT(reset->geometry().right(), ok->geometry().left());
              EXPECT_LT(ok->geometry().right(), cancel->geometry().left());

              CSettingsPageBase& page = Show(sheet, CSettingsSheetBase::kTestSettings);
              boxes_.Answer({kIdNo});
              reset->click();
              ASSERT_EQ(boxes_.count(), 1u);
              EXPECT_EQ(boxes_.last().text, LoadStr(27433));
              EXPECT_EQ(boxes_.last().caption, "Kestrova");
              // Edit 1076 shows cfg::TN, which was set to 4 above, and answering No leaves it at
              // 4.
              EXPECT_EQ(TextOf(page, 1076), "4") << "No resets nothing";

              boxes_.Answer({kIdYes});
              reset->click();
              // Yes returns the page to the table defaults at once, without OK.
              EXPECT_EQ(TextOf(page, 1076), "1");
              EXPECT_EQ(TextOf(page, 1060), "-80.0");
              EXPECT_EQ(Items(page, 1075), (Strings{"1", "63", "124"})) << "lists refilled";
              sheet.PressButton(kui::PSBTN_CANCEL);
            }),
            kui::IDCANCEL);
  EXPECT_EQ(cfg::TN, 4) << "Reset then Cancel stores nothing";
}

TEST_F(SettingsSheetTest, OkRefusedByANeverOpenedPageKeepsTheActiveTab) {
  cfg::TA = 99;  // outside 0..63
  int active = -1;
  bool running = false;
  EXPECT_EQ(RunInitial([&](CSettingsSheetBase& sheet) {
              // The Test Settings tab is never shown in this run.
              Show(sheet, CSettingsSheetBase::kGprs);
              const int before = sheet.GetActiveIndex();
              sheet.PressButton(kui::PSBTN_OK);
              // The difference between the active indices before and after OK must be zero, so a
              // refusal from an unopened page does not switch to that page.
              active = sheet.GetActiveIndex() - before;
              running = sheet.IsRunning();
              sheet.PressButton(kui::PSBTN_CANCEL);
            }),
            kui::IDCANCEL);
  EXPECT_TRUE(running) << "the sheet stays open";
  EXPECT_EQ(active, 0) << "the active tab does not change";
  ASSERT_EQ(boxes_.count(), 1u);
  // rfind with position 0 returns 0 only when the text starts with the message.
  EXPECT_EQ(boxes_.last().text.rfind(LoadStr(kMsgInvalidMsTiming), 0), 0u) << boxes_.last().text;
  EXPECT_EQ(cfg::TA, 99);
}

TEST_F(SettingsSheetTest, OkOnTheInitialSheetWritesTheRegistry) {
  cfg::FreqBursts = 33;
  // A stored power word must show back as that word, and OK must store it unchanged.
  cfg::PL = kMsPowerHighest;
  EXPECT_EQ(RunInitial([&](CSettingsSheetBase& sheet) {
              CSettingsPageBase& test = Show(sheet, CSettingsSheetBase::kTestSettings);
              EXPECT_EQ(TextOf(test, 1079), "Highest") << "a stored power word shows back";
              Type(test, 1076, "3");
              CSettingsPageBase& network = Show(sheet, CSettingsSheetBase::kNetwork);
              // A LAC typed with leading zeros is stored as 42.
              Type(network, 1159, "00042");
              sheet.PressButton(kui::PSBTN_OK);
            }),
            kui::IDOK);
  // The streamed text is evaluated only when the check fails, so front() is read only when a box
  // exists.
  EXPECT_EQ(boxes_.count(), 0u) << BoxTexts().front();
  ApplyTableDefaults(TestSettingsTable());
  ReadConfigTable(TestSettingsTable(), 0);
  EXPECT_EQ(cfg::TN, 3);
  EXPECT_EQ(cfg::LAC, 42);
  EXPECT_EQ(cfg::PL, kMsPowerHighest) << "the operator's word is kept";
  EXPECT_EQ(cfg::FreqBursts, 33) << "a page never opened stores what it was loaded with";
}

TEST_F(SettingsSheetTest, Gsm850WithTesterType1GivesTwoBoxesAndStaysOpen) {
  SetTester(1);
  bool running = false;
  EXPECT_EQ(RunInitial([&](CSettingsSheetBase& sheet) {
              CSettingsPageBase& test = Show(sheet, CSettingsSheetBase::kTestSettings);
              // On tester type 1, control 1737 is hidden from the page.
              EXPECT_FALSE(test.GetDlgItem(1737)->isVisibleTo(&test)) << "no RACH field";
              // Yes answers the question that the type change asks. The box list is then cleared
              // so that only OK's boxes are compared.
              boxes_.Answer({kIdYes});
              Choose(test, 1151, 5);
              boxes_.Clear();
              sheet.PressButton(kui::PSBTN_OK);
              running = sheet.IsRunning();
              sheet.PressButton(kui::PSBTN_CANCEL);
            }),
            kui::IDCANCEL);
  EXPECT_TRUE(running);
  // OK raises a syntax-error box and then a system-type error box, and the sheet stays open.
  EXPECT_EQ(BoxTexts(),
            (Strings{"Syntax Error ...: Invalid System type",
                     "Kestrova: Error setting system type - Option Not Available"}));
}

TEST_F(SettingsSheetTest, TestSettingsListsAndOffsetEditsFollowTheType) {
  // System type 0 gives the first set of lists. Choosing entry 1 asks with string 27426 and, on
  // Yes, refills the lists.
  cfg::SystemType = 0;
  EXPECT_EQ(RunInitial([&](CSettingsSheetBase& sheet) {
              CSettingsPageBase& test = Show(sheet, CSettingsSheetBase::kTestSettings);
              EXPECT_TRUE(test.GetDlgItem(1737)->isVisibleTo(&test));
              EXPECT_EQ(Items(test, 1075), (Strings{"1", "63", "124"}));
              EXPECT_EQ(Items(test, 1737), (Strings{"2", "3", "5", "7"}));
              EXPECT_EQ(Items(test, 1060),
                        (Strings{"-45", "-80", "-100", "-102", "-104", "-120"}));
              EXPECT_TRUE(test.IsControlEnabled(1573));
              EXPECT_FALSE(test.IsControlEnabled(1611));

              boxes_.Answer({kIdYes});
              Choose(test, 1151, 1);
              EXPECT_EQ(boxes_.last().text, LoadStr(27426));
              // After the type change the channel list is replaced, both channel edits take new
              // values, and the enabled control swaps from 1573 to 1611.
              EXPECT_EQ(Items(test, 1075), (Strings{"512", "699", "885"}));
              EXPECT_EQ(TextOf(test, 1075), "512");
              EXPECT_EQ(TextOf(test, 1073), "699");
              EXPECT_FALSE(test.IsControlEnabled(1573));
              EXPECT_TRUE(test.IsControlEnabled(1611));
              sheet.PressButton(kui::PSBTN_CANCEL);
            }),
            kui::IDCANCEL);
}

TEST_F(SettingsSheetTest, ImsiEditHoldsALaidOutImsiAndNoMore) {
  EXPECT_EQ(RunInitial([&](CSettingsSheetBase& sheet) {
              CSettingsPageBase& mobile = Show(sheet, CSettingsSheetBase::kMobile);
              Type(mobile, 1164, "001-01-01234567890123");
              // Typing stops at 17 characters, which is the length of a 3-2-10 laid-out IMSI.
              EXPECT_EQ(TextOf(mobile, 1164).size(), 17u);
              sheet.PressButton(kui::PSBTN_CANCEL);
            }),
            kui::IDCANCEL);
}

TEST_F(CurrentSheetTest, OkSendsOnlyWhatChangedAndSetsTheProgramsValues) {
  std::vector<std::string> sends;
  EXPECT_EQ(RunCurrent([&](CSettingsSheetBase& sheet) {
              CSettingsPageBase& test = Show(sheet, CSettingsSheetBase::kTestSettings);
              Type(test, 1076, "3");
              CSettingsPageBase& mobile = Show(sheet, CSettingsSheetBase::kMobile);
              Type(mobile, 1634, "Hello");
              // Recording starts just before OK, so the typing above sends nothing that is
              // counted.
              RecordedSends calls;
              sheet.PressButton(kui::PSBTN_OK);
              sends = calls.sends;
            }),
            kui::IDOK);
  EXPECT_EQ(boxes_.count(), 0u);
  // The expected send uses the channel the set reports for its current system type, together with
  // the new TN of 3 typed into edit 1076.
  int type = 0, tch = 0;
  GetSystemType(&type);
  GetTchArfcn(type, &tch);
  EXPECT_EQ(sends, (Strings{"SetTchArfcn(" + std::to_string(tch) + ",3)"}));
  // The SMS text reaches the program's own value without any send.
  EXPECT_EQ(cfg::CurrentSmsText, "Hello");
}

TEST_F(CurrentSheetTest, OnlyTheInitialTestSettingsPageChecksWhenLeft) {
  struct Case {
    const char* why;
    bool initial;
    bool leaves;
  };
  const Case kCases[] = {{"Initial: the tab change is refused", true, false},
                         {"Current: only OK checks the page", false, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    boxes_.Clear();
    bool left = false, running = false;
    Script script = [&](CSettingsSheetBase& sheet) {
      CSettingsPageBase& test = Show(sheet, CSettingsSheetBase::kTestSettings);
      // 99 in edit 1068 is refused with the timing-advance message.
      Type(test, 1068, "99");
      // On the Initial sheet, leaving the page runs its check and is refused with a box. The
      // Current sheet lets the page go, and only OK checks it.
      left = sheet.SetActivePage(sheet.Page(CSettingsSheetBase::kTxLimits));
      sheet.PressButton(kui::PSBTN_OK);
      running = sheet.IsRunning();
      sheet.PressButton(kui::PSBTN_CANCEL);
    };
    EXPECT_EQ(c.initial ? RunInitial(script) : RunCurrent(script), kui::IDCANCEL);
    EXPECT_EQ(left, c.leaves);
    EXPECT_TRUE(running) << "OK refuses the timing advance";
    ASSERT_EQ(boxes_.count(), c.leaves ? 1u : 2u) << "one box on leaving, one on OK";
    EXPECT_EQ(boxes_.last().text.rfind(LoadStr(kMsgInvalidMsTiming), 0), 0u);
  }
}

}  // namespace
}  // namespace kestrova
