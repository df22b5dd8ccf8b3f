// The System Configuration sheet offscreen: its tabs and caption, OK with a
// refused page, OK storing to the registry, Cancel storing nothing, the IMEI
// check's messages and selection, and the pages' lists and enabling rules
// as the operator meets them. Boxes of the program's message helpers are
// recorded by the core's recorder; kui's own prompts and the modal run by
// kui's scripted mode.
#include "authoring/sysconfig/system_config_sheet.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <filesystem>

#include "authoring/sysconfig/sysconfig_strings.h"
#include "core/config/config.h"
#include "core/run/current_script.h"
#include "core/bridge/message_box_recorder.h"
#include "core/config/settings.h"
#include "core/bridge/string_table.h"
#include "kplatform/registry.h"
#include "ktest/scoped_env.h"
#include "ktest/temp_dir.h"
#include "kui/strings.h"
#include "kui/test_mode.h"
#include "kui/testkit/app_environment.h"

namespace kestrova {
namespace {

// Registers the app environment with gtest while statics are set up, and gtest owns the new
// environment from then on; the pointer is kept only so that the call runs.
[[maybe_unused]] const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new kui::testing::AppEnvironment("authoring_sysconfig_test"));

using Strings = std::vector<std::string>;

// Each test gets its own temporary registry folder and config folder, so values one test stores
// are never seen by the next.
class SystemConfigSheetTest : public ::testing::Test {
 protected:
  // The initializer list can use registry_dir_'s path because members are built in declaration
  // order, and registry_dir_ is declared before registry_env_.
  SystemConfigSheetTest() : registry_env_("KESTROVA_REGISTRY", registry_dir_.path().c_str()) {
    kui::SetStringLookup(&LoadStr);
    // Puts every cfg value back to its table default, so a value changed by one test does not leak
    // into the next; the destructor does the same.
    ApplyTableDefaults(ConfigTable());
    // The Lookup page reads its index files from English/Standard under Configdir, so these
    // folders must exist before the sheet opens.
    std::filesystem::create_directories(config_dir_.Join("English/Standard"));
    std::filesystem::create_directories(config_dir_.Join("English/Custom"));
    cfg::Configdir = config_dir_.path();
    // With these defaults OK passes the IMEI check; the wrong-check-digit case shows that the
    // remainder's last digit 8 is the one the check expects.
    cfg::SimTAC = "490154";
    cfg::SimRest = "203237518";
    // Records TAC and remainder joined and ignores the int, so an accepted sheet with the defaults
    // leaves "490154203237518".
    hooks_.set_simulation_tac = [this](const std::string& tac, int, const std::string& rest) {
      simulated_ = tac + rest;
    };
    // Only an accepted sheet calls this; Cancel and refused OKs leave the count at 0.
    hooks_.reconfigure_port = [this] { ++port_setups_; };
  }
  // Tests set these hooks to lambdas that capture their own locals by reference, so they are
  // cleared here before those locals go away.
  ~SystemConfigSheetTest() override {
    ScriptServices().file_dialog = nullptr;
    SysConfigFolderChooser() = nullptr;
    ApplyTableDefaults(ConfigTable());
  }

  // Runs the command with `script` driving the sheet.
  int Run(std::function<void(CKestrovaConfigProp&)> script, bool custom_loaded = false) {
    // The script runs once the sheet is up as a modal in kui's scripted mode; an ASSERT inside it
    // leaves only the lambda, so a sheet of the wrong type skips the script.
    ui_.DriveDialog([script](kui::Dialog& dialog) {
      auto* sheet = dynamic_cast<CKestrovaConfigProp*>(&dialog);
      ASSERT_NE(sheet, nullptr);
      script(*sheet);
    });
    // Gives back the modal's result, kui::IDOK or kui::IDCANCEL; custom_loaded decides whether the
    // customer library counts as loaded, which changes the Database page.
    return RunSystemConfiguration(nullptr, custom_loaded, hooks_);
  }

  // Casts the ConfigPage value straight to a tab index, so that enum must follow the tab order;
  // EXPECT rather than ASSERT still returns the page when the switch is refused.
  static CConfigPageBase& Show(CKestrovaConfigProp& sheet, ConfigPage page) {
    EXPECT_TRUE(sheet.SetActivePage(static_cast<int>(page)));
    return *sheet.Page(page);
  }
  // Types the text key by key so the control's own limits and validators see it as the operator
  // would give it.
  static void Type(kui::ControlHost& host, int id, const QString& text) {
    QWidget* control = host.GetDlgItem(id);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
      plain->clear();
      const QStringList lines = text.split('\n');
      for (int i = 0; i < lines.size(); ++i) {
        // For "1 High St\nTown" this types "1 High St", presses Return, then types "Town", so the
        // control holds two lines.
        if (i > 0) QTest::keyClick(plain, Qt::Key_Return);  // Enter starts a new line
        QTest::keyClicks(plain, lines[i]);
      }
      return;
    }
    auto* edit = qobject_cast<QLineEdit*>(control);
    ASSERT_NE(edit, nullptr) << id;
    // Fails when the control is greyed, so a test cannot fill a field the operator could not
    // reach.
    ASSERT_TRUE(edit->isEnabled()) << "typing into a greyed control " << id;
    edit->selectAll();
    edit->del();
    QTest::keyClicks(edit, text);
  }
  // setCurrentIndex alone does not emit activated; emitting it by hand runs the page's reaction to
  // a user's pick, such as its enabling rules.
  static void Choose(kui::ControlHost& host, int id, int index) {
    auto* combo = host.GetDlgItemAs<QComboBox>(id);
    combo->setCurrentIndex(index);
    Q_EMIT combo->activated(index);
  }
  // A greyed button is skipped without a failure, as a click on it would do nothing for the
  // operator.
  static void Click(kui::ControlHost& host, int id) {
    auto* button = qobject_cast<QAbstractButton*>(host.GetDlgItem(id));
    ASSERT_NE(button, nullptr) << id;
    if (button->isEnabled()) button->click();
  }
  // Reads a combo box or a list widget; any other control gives an empty vector.
  static Strings Items(kui::ControlHost& host, int id) {
    Strings items;
    if (auto* combo = host.GetDlgItemAs<QComboBox>(id)) {
      for (int i = 0; i < combo->count(); ++i) items.push_back(combo->itemText(i).toStdString());
    } else if (auto* list = host.GetDlgItemAs<QListWidget>(id)) {
      for (int i = 0; i < list->count(); ++i) items.push_back(list->item(i)->text().toStdString());
    }
    return items;
  }
  // The stored value's bytes; empty when absent.
  static std::vector<uint8_t> Stored(const char* name) {
    kplatform::RegKey key;
    std::vector<uint8_t> data;
    if (kplatform::RegKey::Open(kplatform::Hive::kCurrentUser, AppRegistryKey(), &key) != 0) {
      return data;
    }
    uint32_t type = 0;
    if (key.QueryValue(name, &type, &data) != 0) data.clear();
    return data;
  }
  static void PressOk(CKestrovaConfigProp& sheet) { sheet.PressButton(kui::PSBTN_OK); }

  ktest::TempDir registry_dir_;
  ktest::TempDir config_dir_;
  ktest::ScopedEnv registry_env_;
  // Answers kui's own prompts and records their boxes; the program's message helpers go to boxes_
  // instead.
  kui::ScriptedUi ui_;
  MessageBoxRecorder boxes_;
  TestSetApplyHooks hooks_;
  std::string simulated_;
  int port_setups_ = 0;
};

// Cancel is pressed so that the modal ends and Run returns IDCANCEL.
TEST_F(SystemConfigSheetTest, NinePagesInTabOrderUnderTheCaption) {
  struct Tab { int dialog; const char* caption; };
  const Tab kTabs[] = {{156, "Test Set Configuration"},     {110, "Autotest Configuration"},
                       {261, "Control Scripts"},            {262, "Lookup Files"},
                       {256, "Manual Test Configuration"},  {158, "Repair Configuration"},
                       {111, "General"},                    {108, "Database"},
                       {190, "Job Details"}};
  std::vector<Tab> seen;
  std::vector<std::string> captions;
  QString title;
  bool apply_visible = true, close_box = true;
  EXPECT_EQ(Run([&](CKestrovaConfigProp& sheet) {
              title = sheet.windowTitle();
              apply_visible = sheet.Button(kui::ID_APPLY_NOW)->isVisible();
              // Any close button or system menu counts as a close box, and the sheet must show
              // neither.
              close_box = sheet.windowFlags().testFlag(Qt::WindowCloseButtonHint) ||
                          sheet.windowFlags().testFlag(Qt::WindowSystemMenuHint);
              for (int i = 0; i < sheet.GetPageCount(); ++i) {
                seen.push_back({sheet.GetPage(i)->GetDialogId(), nullptr});
                captions.push_back(sheet.GetPage(i)->Caption().toStdString());
              }
              sheet.PressButton(kui::PSBTN_CANCEL);
            }),
            kui::IDCANCEL);
  EXPECT_EQ(title, "Kestrova System Configuration");
  EXPECT_FALSE(apply_visible);
  EXPECT_FALSE(close_box);
  ASSERT_EQ(seen.size(), std::size(kTabs));
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(kTabs[i].caption);
    EXPECT_EQ(seen[i].dialog, kTabs[i].dialog);
    EXPECT_EQ(captions[i], kTabs[i].caption);
  }
}

TEST_F(SystemConfigSheetTest, OkStoresEveryPageToTheRegistry) {
  // The empty entries are dropped: the list shows two scripts and OK writes them back joined by
  // single bars.
  cfg::ControlScripts = "/s/one.scr||/s/two.scr|";
  EXPECT_EQ(Run([&](CKestrovaConfigProp& sheet) {
              CConfigPageBase& testset = *sheet.Page(ConfigPage::kTestset);
              // Index 2 is COM3, stored as ComPort 2; the registry holds it as four little-endian
              // bytes {2,0,0,0}.
              Choose(testset, 1211, 2);  // COM3
              Choose(testset, 1208, 1);
              CConfigPageBase& info = Show(sheet, ConfigPage::kGeneral);
              Type(info, 1131, "Zorvik Repairs");
              Type(info, 1132, "1 High St\nTown");
              CConfigPageBase& scripts = Show(sheet, ConfigPage::kControlScripts);
              EXPECT_EQ(Items(scripts, 1534), (Strings{"/s/one.scr", "/s/two.scr"}));
              PressOk(sheet);
            }),
            kui::IDOK);
  EXPECT_EQ(boxes_.count(), 0u);
  EXPECT_EQ(cfg::ComPort, 2);
  EXPECT_EQ(cfg::TesterType, 1);
  EXPECT_EQ(cfg::Address, "1 High St\r\nTown");
  EXPECT_EQ(cfg::ControlScripts, "/s/one.scr|/s/two.scr");
  EXPECT_EQ(Stored("ComPort"), (std::vector<uint8_t>{2, 0, 0, 0}));
  const std::string name = "Zorvik Repairs";
  std::vector<uint8_t> stored_name = Stored("Name");
  // Comparing through c_str() stops at the first NUL, so a terminator stored with the string does
  // not affect the match.
  EXPECT_EQ(std::string(stored_name.begin(), stored_name.end()).c_str(), name);
  const std::string address = "1 High St\x01\x02Town";
  std::vector<uint8_t> stored_address = Stored("Address");
  EXPECT_EQ(std::string(stored_address.begin(), stored_address.end()).c_str(), address)
      << "line breaks stored as 01 02";
  // TAC and remainder were not touched, so the hook gets the fixture's defaults.
  EXPECT_EQ(simulated_, "490154203237518");
  EXPECT_EQ(port_setups_, 1) << "an accepted sheet sets the port up again";
}

// The config's CRLF comes back as a single line break in the multi-line edit.
TEST_F(SystemConfigSheetTest, StoredAddressShowsItsLineBreaks) {
  cfg::Address = "a\r\nb";
  std::string shown;
  Run([&](CKestrovaConfigProp& sheet) {
    CConfigPageBase& info = Show(sheet, ConfigPage::kGeneral);
    shown = info.GetDlgItemAs<QPlainTextEdit>(1132)->toPlainText().toStdString();
    sheet.PressButton(kui::PSBTN_CANCEL);
  });
  EXPECT_EQ(shown, "a\nb");
}

// A changed COM port, name and repair switch all stay at their starting values, and no hook runs.
TEST_F(SystemConfigSheetTest, CancelStoresNothing) {
  cfg::Name = "Before";
  EXPECT_EQ(Run([&](CKestrovaConfigProp& sheet) {
              Choose(*sheet.Page(ConfigPage::kTestset), 1211, 5);
              CConfigPageBase& info = Show(sheet, ConfigPage::kGeneral);
              Type(info, 1131, "After");
              CConfigPageBase& repair = Show(sheet, ConfigPage::kRepair);
              Click(repair, 1213);
              sheet.PressButton(kui::PSBTN_CANCEL);
            }),
            kui::IDCANCEL);
  EXPECT_EQ(cfg::Name, "Before");
  EXPECT_EQ(cfg::ComPort, 0);
  EXPECT_EQ(cfg::UseRepair, 1);
  EXPECT_TRUE(Stored("Name").empty());
  EXPECT_EQ(port_setups_, 0);
  EXPECT_TRUE(simulated_.empty());
}

// The Database page is checked before the Test Set page, so only its box appears and the bad IMEI
// never raises one.
TEST_F(SystemConfigSheetTest, FailingDatabaseCheckStopsOkBeforeTheTestSetPage) {
  cfg::LogODBC = 1;  // the exchange in use, no configuration file
  EXPECT_EQ(Run([&](CKestrovaConfigProp& sheet) {
              CConfigPageBase& testset = *sheet.Page(ConfigPage::kTestset);
              Type(testset, 1449, "1234");  // a bad IMEI as well, never reached
              CConfigPageBase& info = Show(sheet, ConfigPage::kGeneral);
              Type(info, 1131, "Changed");
              PressOk(sheet);
              // A refused OK leaves the modal running and brings up the page that refused it.
              EXPECT_TRUE(sheet.IsRunning());
              EXPECT_EQ(sheet.GetActivePage(), sheet.Page(ConfigPage::kDatabase));
              sheet.PressButton(kui::PSBTN_CANCEL);
            }),
            kui::IDCANCEL);
  ASSERT_EQ(boxes_.count(), 1u);
  EXPECT_EQ(boxes_.last().text, "Kestrova-Exchange configuration file must be specified");
  // Name is still its table default, the empty string, and it is not in the registry.
  EXPECT_EQ(cfg::Name, "");
  EXPECT_EQ(cfg::SimTAC, "490154");
  EXPECT_TRUE(Stored("Name").empty());
  EXPECT_EQ(port_setups_, 0);
}

// Each fault gives one box and leads back to the Test Set page, with the wrong part selected: only
// the last digit for a bad check digit, the whole field for a short part.
TEST_F(SystemConfigSheetTest, ImeiChecksKeepTheSheetAndMarkTheFault) {
  struct Case {
    const char* why;
    const char* tac;
    const char* rest;
    const char* message;
    int focus;
    const char* selected;
  };
  const Case kCases[] = {
      {"wrong check digit", "490154", "203237519", "Incorrect IMEI Check-Digit - Expected '8'",
       1464, "9"},
      {"short TAC", "4901", "54203237518", "Invalid Imei", 1449, "4901"},
      {"short remainder", "490154", "2032", "Invalid Imei", 1464, "2032"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // The fixture lives across all the cases, so the boxes of the last case are cleared first.
    boxes_.Clear();
    QString selected;
    bool running = false;
    Run([&](CKestrovaConfigProp& sheet) {
      CConfigPageBase& testset = *sheet.Page(ConfigPage::kTestset);
      Type(testset, 1449, c.tac);
      Type(testset, 1464, c.rest);
      // Another page is made active first, so the return to the Test Set page is seen after OK.
      Show(sheet, ConfigPage::kManualTest);
      PressOk(sheet);
      running = sheet.IsRunning();
      EXPECT_EQ(sheet.GetActivePage(), &testset);
      selected = testset.GetDlgItemAs<QLineEdit>(c.focus)->selectedText();
      sheet.PressButton(kui::PSBTN_CANCEL);
    });
    EXPECT_TRUE(running);
    ASSERT_EQ(boxes_.count(), 1u);
    EXPECT_EQ(boxes_.last().text, c.message);
    EXPECT_EQ(boxes_.last().caption, "Kestrova");
    EXPECT_EQ(selected.toStdString(), c.selected);
    // A refused sheet leaves the stored TAC as it was.
    EXPECT_EQ(cfg::SimTAC, "490154");
  }
}

// These refusals come from kui's field checks, so they show up in ui_'s boxes, not in boxes_.
TEST_F(SystemConfigSheetTest, BadEntriesGetKuisPromptAndKeepTheSheet) {
  struct Case {
    const char* why;
    const char* tac;
    const char* rest;
    const char* minutes;  // nullptr: not typed
    const char* prompt;
  };
  const Case kCases[] = {
      {"minutes not a number", "490154", "203237518", "ten", "Please enter an integer."},
      {"stored TAC too long", "4901542", "03237518", nullptr,
       "Please enter no more than 6 characters."},
      {"stored remainder too long", "490154", "203237518000", nullptr,
       "Please enter no more than 11 characters."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // The scripted UI is shared across cases, so its recorded prompts are cleared each time.
    ui_.Clear();
    // The alarm must be on, or the minutes field 1204 is greyed and Type would fail.
    cfg::UseAlarm = 1;
    // The stored parts are one character over the field limits, 7 against 6 and 12 against 11, so
    // the prompt comes from loading, not typing.
    cfg::SimTAC = c.tac;
    cfg::SimRest = c.rest;
    bool running = false;
    Run([&](CKestrovaConfigProp& sheet) {
      if (c.minutes != nullptr) Type(Show(sheet, ConfigPage::kRepair), 1204, c.minutes);
      PressOk(sheet);
      running = sheet.IsRunning();
      sheet.PressButton(kui::PSBTN_CANCEL);
    });
    EXPECT_TRUE(running);
    ASSERT_EQ(ui_.boxes().size(), 1u);
    EXPECT_EQ(ui_.boxes()[0].text.toStdString(), c.prompt);
    // AlarmTime stays at its table default of 20 because OK was refused.
    EXPECT_EQ(cfg::AlarmTime, 20);
    EXPECT_EQ(cfg::SimTAC, c.tac);
    EXPECT_EQ(port_setups_, 0);
  }
}

// A stored value with no list entry leaves the combo at index -1, and OK writes -1 back, not the
// old 9.
TEST_F(SystemConfigSheetTest, StoredIndexWithoutAnEntryIsStoredBackAsMinusOne) {
  cfg::ReportLang = 9;
  cfg::PartEntry = -1;
  int shown = 0;
  Run([&](CKestrovaConfigProp& sheet) {
    shown = Show(sheet, ConfigPage::kAutotest).GetDlgItemAs<QComboBox>(1447)->currentIndex();
    Show(sheet, ConfigPage::kRepair);
    PressOk(sheet);
  });
  EXPECT_EQ(shown, -1);
  EXPECT_EQ(cfg::ReportLang, -1);
  EXPECT_EQ(cfg::PartEntry, -1);
}

// Moves, adds and removes scripts with the buttons beside the list; each file dialog call takes
// the next answer in order.
TEST_F(SystemConfigSheetTest, ControlScriptListButtons) {
  cfg::ControlScripts = "a|b|c";
  std::vector<std::string> answers = {"/x/d.scr", "/x/odd|name.scr"};
  std::vector<FileDialogRequest> requests;
  ScriptServices().file_dialog = [&](const FileDialogRequest& request, std::string* path) {
    requests.push_back(request);
    *path = answers.front();
    answers.erase(answers.begin());
    return true;
  };
  Strings after_moves, after_add, after_remove;
  Run([&](CKestrovaConfigProp& sheet) {
    CConfigPageBase& page = Show(sheet, ConfigPage::kControlScripts);
    auto* list = page.GetDlgItemAs<QListWidget>(1534);
    auto* spin = page.GetDlgItem(1617);
    list->setCurrentRow(0);
    // Up on row 0 changes nothing; down then swaps "a" with "b", and the selection moves with it
    // to row 1.
    spin->findChild<QToolButton*>("up")->click();    // the first stays first
    spin->findChild<QToolButton*>("down")->click();  // a -> second place
    after_moves = Items(page, 1534);
    EXPECT_EQ(list->currentRow(), 1);
    Click(page, 1536);
    // "|" separates entries in ControlScripts, so this path is refused with one box even though
    // its dialog was shown.
    Click(page, 1536);  // a path with "|": refused
    after_add = Items(page, 1534);
    list->setCurrentRow(3);
    // Removing the last row (/x/d.scr) selects the row that is now last.
    Click(page, 1537);
    after_remove = Items(page, 1534);
    EXPECT_EQ(list->currentRow(), 2) << "the new last entry";
    PressOk(sheet);
  });
  EXPECT_EQ(after_moves, (Strings{"b", "a", "c"}));
  EXPECT_EQ(after_add, (Strings{"b", "a", "c", "/x/d.scr"}));
  EXPECT_EQ(after_remove, (Strings{"b", "a", "c"}));
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].title, "Add Control Script");
  EXPECT_TRUE(requests[0].must_exist);
  ASSERT_EQ(boxes_.count(), 1u);
  EXPECT_EQ(boxes_.last().text, LoadStr(kStrScriptPathHoldsBar));
  EXPECT_EQ(cfg::ControlScripts, "b|a|c");
}

// ux-3: with no script selected, Tab into the list and Down selected the
// second script, so the arrows beside the list moved that one. Down selects
// the script the focus marks, the first.
TEST_F(SystemConfigSheetTest, UX3_TheFirstDownSelectsTheFirstControlScript) {
  cfg::ControlScripts = "a|b|c";
  Run([&](CKestrovaConfigProp& sheet) {
    CConfigPageBase& page = Show(sheet, ConfigPage::kControlScripts);
    auto* list = page.GetDlgItemAs<QListWidget>(1534);
    // Keys reach the list only in an active window, so the test waits for activation before it
    // sends them.
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list, Qt::Key_Down);
    page.GetDlgItem(1617)->findChild<QToolButton*>("down")->click();
    PressOk(sheet);
  });
  EXPECT_EQ(cfg::ControlScripts, "b|a|c");
}

// The Custom Interface entry and the custom box 1142 appear only when the customer library is
// loaded; a stored job with no entry is shown as -1.
TEST_F(SystemConfigSheetTest, DatabaseListsFollowTheCustomerLibrary) {
  struct Case { bool loaded; int stored_job; Strings job_items; int job_shown; bool custom_box; };
  const Case kCases[] = {
      {false, 3, {"No database interface", "Extract using Kestrova-Exchange"}, -1, false},
      {true, 3,
       {"No database interface", "Extract using Kestrova-Exchange",
        "Extract using Custom Interface"},
       2, true},
      {true, 1,
       {"No database interface", "Extract using Kestrova-Exchange",
        "Extract using Custom Interface"},
       -1, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "loaded " << c.loaded << " job " << c.stored_job);
    cfg::DbJob = c.stored_job;
    Strings items;
    int shown = 0;
    bool custom_box = false;
    Run(
        [&](CKestrovaConfigProp& sheet) {
          CConfigPageBase& page = Show(sheet, ConfigPage::kDatabase);
          items = Items(page, 1136);
          shown = page.GetDlgItemAs<QComboBox>(1136)->currentIndex();
          custom_box = !page.GetDlgItem(1142)->isHidden();
          PressOk(sheet);
        },
        c.loaded);
    EXPECT_EQ(items, c.job_items);
    EXPECT_EQ(shown, c.job_shown);
    EXPECT_EQ(custom_box, c.custom_box);
    // When the stored job has an entry it is kept; otherwise OK writes -1.
    EXPECT_EQ(cfg::DbJob, c.job_shown > 0 ? c.stored_job : -1);
  }
}

// Toggles controls on each page and checks which others follow; no message box may appear.
TEST_F(SystemConfigSheetTest, EnablingRulesFollowTheControls) {
  Run([&](CKestrovaConfigProp& sheet) {
    CConfigPageBase& testset = *sheet.Page(ConfigPage::kTestset);
    // Tester type 0 is the table default; choosing type 1 enables parity.
    EXPECT_FALSE(testset.IsControlEnabled(1218)) << "parity means nothing to the R740";
    Choose(testset, 1208, 1);
    EXPECT_TRUE(testset.IsControlEnabled(1218));
    Click(testset, 1471);
    EXPECT_FALSE(testset.IsControlEnabled(1464));

    CConfigPageBase& autotest = Show(sheet, ConfigPage::kAutotest);
    EXPECT_FALSE(autotest.IsControlEnabled(1579));
    Click(autotest, 1578);
    EXPECT_TRUE(autotest.IsControlEnabled(1579));

    CConfigPageBase& repair = Show(sheet, ConfigPage::kRepair);
    EXPECT_TRUE(repair.IsControlEnabled(1205));
    EXPECT_FALSE(repair.IsControlEnabled(1204)) << "the alarm is off";
    Click(repair, 1213);
    // All of these hang on the repair switch 1213, which is on by default, so one click greys them
    // all.
    for (int id : {1214, 1204, 1172, 1177, 1225, 1238, 1205, 1192}) {
      EXPECT_FALSE(repair.IsControlEnabled(id)) << id;
    }

    CConfigPageBase& database = Show(sheet, ConfigPage::kDatabase);
    EXPECT_FALSE(database.IsControlEnabled(1145));
    Click(database, 1144);
    EXPECT_TRUE(database.IsControlEnabled(1145));

    CConfigPageBase& details = Show(sheet, ConfigPage::kDetails);
    // The box 1525 shows until 1523 is clicked.
    EXPECT_FALSE(details.GetDlgItem(1525)->isHidden());
    EXPECT_FALSE(details.IsControlEnabled(1527));
    Click(details, 1524);
    EXPECT_TRUE(details.IsControlEnabled(1527));
    EXPECT_FALSE(details.IsControlEnabled(1528));
    Choose(details, 1527, 4);
    EXPECT_TRUE(details.IsControlEnabled(1528));
    Click(details, 1523);
    EXPECT_TRUE(details.GetDlgItem(1525)->isHidden());
    sheet.PressButton(kui::PSBTN_CANCEL);
  });
  EXPECT_TRUE(boxes_.boxes().empty());
}

TEST_F(SystemConfigSheetTest, LookupListsFromTheIndexFiles) {
  // The Script types come from [TYPES] and the tables from [TABLES], one entry for each key in
  // file order, after a first "User may specify" entry.
  config_dir_.Write("English/Standard/Script.index", "[TYPES]\r\nGSM=1\r\nGPRS=2\r\n");
  config_dir_.Write("English/Standard/CableOffset.index", "[TABLES]\r\nBench A=a.tbl\r\n");
  // GPRS is the second key, and method 1 with "Bench A" matches the second Go/No-Go entry, so both
  // combos show index 1.
  cfg::LookupScriptType = "GPRS";
  cfg::CableLookupMethod1 = 1;
  cfg::CableTable1 = "Bench A";
  Strings types, go_nogo, advanced;
  Run([&](CKestrovaConfigProp& sheet) {
    CConfigPageBase& page = Show(sheet, ConfigPage::kLookup);
    types = Items(page, 1620);
    go_nogo = Items(page, 1562);
    advanced = Items(page, 1621);
    EXPECT_EQ(page.GetDlgItemAs<QComboBox>(1620)->currentIndex(), 1);
    EXPECT_EQ(page.GetDlgItemAs<QComboBox>(1562)->currentIndex(), 1);
    // Picking the "Bench A" entry on the advanced combo stores both its method (1) and its table
    // name.
    Choose(page, 1621, 1);
    PressOk(sheet);
  });
  EXPECT_EQ(types, (Strings{"GSM", "GPRS"}));
  EXPECT_EQ(go_nogo, (Strings{"User may specify table of values to use",
                              "Always use values from table \"Bench A\""}));
  EXPECT_EQ(advanced, (Strings{"User may specify table of values to use",
                               "Always use the values from table \"Bench A\""}));
  EXPECT_EQ(cfg::CableLookupMethod2, 1);
  EXPECT_EQ(cfg::CableTable2, "Bench A");
  EXPECT_EQ(cfg::LookupScriptType, "GPRS");
}

// The buttons 1436, 1117 and 1192 ask for folders and the others ask for files; each chosen path
// ends up in its cfg value on OK.
TEST_F(SystemConfigSheetTest, BrowseButtonsAskWithTheirTitles) {
  std::vector<std::string> folder_titles;
  SysConfigFolderChooser() = [&](const std::string& title, std::string* folder) {
    folder_titles.push_back(title);
    *folder = "/chosen";
    return true;
  };
  std::vector<FileDialogRequest> requests;
  ScriptServices().file_dialog = [&](const FileDialogRequest& request, std::string* path) {
    requests.push_back(request);
    *path = "/picked/file";
    return true;
  };
  Run([&](CKestrovaConfigProp& sheet) {
    CConfigPageBase& autotest = Show(sheet, ConfigPage::kAutotest);
    // The default-script dialog starts in the script folder that was just chosen, "/chosen".
    Click(autotest, 1436);
    Click(autotest, 1191);
    Click(Show(sheet, ConfigPage::kManualTest), 1117);
    // The repair-data folder button sets Configdir.
    Click(Show(sheet, ConfigPage::kRepair), 1192);
    CConfigPageBase& database = Show(sheet, ConfigPage::kDatabase);
    Click(database, 1414);
    Click(database, 1118);
    PressOk(sheet);
  });
  EXPECT_EQ(folder_titles,
            (Strings{"Select directory containing Kestrova scripts",
                     "Select directory containing Tch Test Mode settings files",
                     "Select directory containing supplied repair data configuration files"}));
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].title, "Select Default Script (loaded at startup)");
  EXPECT_EQ(requests[0].initial_dir, "/chosen");
  EXPECT_EQ(requests[1].title, "Select Kestrova-Exchange Configuration File");
  EXPECT_EQ(requests[2].title, "Specify Filename to store intermediate data for Kestrova-Manager");
  // Only the intermediate-data file is asked for as a save, with an overwrite prompt.
  EXPECT_TRUE(requests[2].save);
  EXPECT_TRUE(requests[2].overwrite_prompt);
  EXPECT_EQ(cfg::ScriptDir, "/chosen");
  EXPECT_EQ(cfg::DefaultScript, "/picked/file");
  EXPECT_EQ(cfg::TchTestDir, "/chosen");
  EXPECT_EQ(cfg::Configdir, "/chosen");
  EXPECT_EQ(cfg::ODBCfile, "/picked/file");
  EXPECT_EQ(cfg::VDfile, "/picked/file");
}

}  // namespace
}  // namespace kestrova
