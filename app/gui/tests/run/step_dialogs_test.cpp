// The dialogs a run shows around its steps, reached through the request
// bridge from a worker as the run thread reaches them, the main window's
// commands on the link and the run control, and the start-up on the core's
// real connection to the simulated test set.
#include "gui/run/step_dialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <atomic>

#include "gui/run/cable_gain_dlg.h"
#include "cdlib.h"
#include "core/run/current_script.h"
#include "core/bridge/string_table.h"
#include "core/results/helpers.h"
#include "core/bridge/message_box.h"
#include "core/results/results_store.h"
#include "core/config/run_services.h"
#include "core/run/script_engine.h"
#include "core/run/script_step.h"
#include "core/config/settings.h"
#include "core/connection/testset_session.h"
#include "core/bridge/ui_requests.h"
#include "gui/tests/gui_fixture.h"
#include "kplatform/clock.h"
#include "kplatform/sync.h"
#include "gui/main/main_dlg.h"

namespace kestrova {
namespace {

using StepDialogs = testing::MainWindowTest;

// Returns true when the dialog has a control with this id and that control is not hidden; a
// control that does not exist counts as not shown.
bool Shown(kui::Dialog& dialog, int id) {
  QWidget* control = dialog.GetDlgItem(id);
  return control != nullptr && !control->isHidden();
}

TEST_F(StepDialogs, ExecutionWarningButtonsGiveTheirAnswers) {
  auto dlg = StartWindow();
  struct Case {
    const char* why;
    int button;
    int answer;
  };
  const Case kCases[] = {
      {"Abort", IDC_WARN_ABORT, kWarnAbort},
      {"Retry", IDC_WARN_RETRY, kWarnRetry},
      {"Continue", IDC_WARN_CONTINUE, kWarnContinue},
      {"Manual Mode", IDC_WARN_MANUAL, kWarnManualMode},
  };
  // Built from the same arguments as the request below, so the test checks that the dialog shows
  // this formatter's text.
  const std::string expected_text = ExecutionWarningMessage(28514, "[01234]", "Invalid LAC");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    QString text;
    bool still_open_after_esc = false;
    // This handler is registered before the request and acts on the dialog that the request opens.
    ui_.DriveDialog([&](kui::Dialog& d) {
      text = d.GetDlgItemText(IDC_WARN_TEXT);
      QTest::keyClick(&d, Qt::Key_Escape);  // the operator must choose
      still_open_after_esc = d.IsRunning();
      QTest::mouseClick(d.GetDlgItemAs<QPushButton>(c.button), Qt::LeftButton);
    });
    int answer = -1;
    // The request runs on a worker thread, as the run thread's would, and reaches the dialog
    // through the bridge.
    OnWorker([&] { answer = UiExecutionWarning(28514, "[01234]", "Invalid LAC", kFailMeasurement); });
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(text.toStdString(), expected_text);
    EXPECT_TRUE(still_open_after_esc);
  }
  // Each case opened one dialog, four in all.
  ASSERT_EQ(ui_.dialogs().size(), 4u);
  EXPECT_EQ(ui_.dialogs()[0].dialog_id, IDD_EXECUTION_WARNING);
}

TEST_F(StepDialogs, ExecutionWarningOffersTheButtonsOfKindAndMode) {
  struct Case {
    const char* why;
    int kind;
    int gonogo;
    bool retry, cont, manual;
  };
  // Go/NoGo mode removes Retry and Manual Mode; a measurement failure still offers Continue, and a
  // refused setting offers only Abort and Help.
  const Case kCases[] = {
      {"refused setting", kFailSetting, 0, false, false, false},
      {"failed procedure", kFailProcedure, 0, true, false, true},
      {"failed measurement", kFailMeasurement, 0, true, true, true},
      {"procedure in Go/NoGo mode", kFailProcedure, 1, false, false, false},
      {"measurement in Go/NoGo mode", kFailMeasurement, 1, false, true, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // The second argument selects Go/NoGo mode for this case.
    auto dlg = StartWindow(0, c.gonogo);
    // These start opposite to most expectations, so a handler that never ran fails the checks
    // below.
    bool abort = false, help = false, retry = true, cont = true, manual = true;
    ui_.DriveDialog([&](kui::Dialog& d) {
      abort = Shown(d, IDC_WARN_ABORT);
      help = Shown(d, IDC_WARN_HELP);
      retry = Shown(d, IDC_WARN_RETRY);
      cont = Shown(d, IDC_WARN_CONTINUE);
      manual = Shown(d, IDC_WARN_MANUAL);
      d.OnCommand(IDC_WARN_HELP);  // no action of its own
      EXPECT_TRUE(d.IsRunning());
    });
    int answer = -1;
    OnWorker([&] { answer = UiExecutionWarning(28100, nullptr, nullptr, c.kind); });
    EXPECT_TRUE(abort);
    EXPECT_TRUE(help);
    EXPECT_EQ(retry, c.retry);
    EXPECT_EQ(cont, c.cont);
    EXPECT_EQ(manual, c.manual);
    // Left without an answer (the test mode's cancel): the run is aborted,
    // never continued.
    EXPECT_EQ(answer, kWarnAbort);
  }
}

TEST_F(StepDialogs, OperatorPromptsReplaceEachOtherAndClose) {
  auto dlg = StartWindow();
  OnWorker([] { UiUserAction(180); });
  // A QPointer turns null when its widget is deleted, which lets the check after the next request
  // see that the first prompt is gone.
  QPointer<QWidget> first = dlg->user_action_dialog();
  ASSERT_FALSE(first.isNull());
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(first->windowTitle(), "User Action Required");
  QStringList texts;
  for (QLabel* label : first->findChildren<QLabel*>()) texts << label->text();
  EXPECT_EQ(texts, QStringList({"Registration Test", "Please Power Up Mobile"}));

  OnWorker([] { UiUserAction(311); });
  EXPECT_TRUE(first.isNull());  // one prompt at a time
  QPointer<QWidget> second = dlg->user_action_dialog();
  ASSERT_FALSE(second.isNull());
  EXPECT_EQ(second->findChildren<QLabel*>().front()->text(), "Registration\n& GPRS Attach Test");

  // Prompt 248 opens under the title "Information" instead of "User Action Required".
  OnWorker([] { UiUserAction(248); });
  ASSERT_NE(dlg->user_action_dialog(), nullptr);
  EXPECT_EQ(dlg->user_action_dialog()->windowTitle(), "Information");
  QTest::keyClick(dlg->user_action_dialog(), Qt::Key_Escape);  // only the request closes it
  EXPECT_NE(dlg->user_action_dialog(), nullptr);

  // A request with id -1 closes the open prompt.
  OnWorker([] { UiUserAction(-1); });
  EXPECT_EQ(dlg->user_action_dialog(), nullptr);
}

TEST_F(StepDialogs, HandoffListsTheSystemsChannelsAndChecksTheEntry) {
  QStringList items;
  QString preset;
  bool stayed_open = false;
  ui_.DriveDialog([&](kui::Dialog& d) {
    auto* channel = d.GetDlgItemAs<QComboBox>(IDC_HANDOFF_CHANNEL);
    for (int i = 0; i < channel->count(); ++i) items << channel->itemText(i);
    preset = d.GetDlgItemText(IDC_HANDOFF_CHANNEL);
    // This entry is refused: OK shows one message box and the dialog keeps running.
    d.SetDlgItemText(IDC_HANDOFF_CHANNEL, QStringLiteral("9999"));
    d.OnOK();
    stayed_open = d.IsRunning();
    d.SetDlgItemText(IDC_HANDOFF_CHANNEL, QStringLiteral("699"));
    d.SetDlgItemText(IDC_HANDOFF_TIMESLOT, QStringLiteral("5"));
    d.OnOK();
  });
  // The dialog opens with channel 600 preset, which the handler reads back from the combo box.
  CHandoffDlg handoff(600, 3, 1, nullptr);  // GSM 1800
  EXPECT_EQ(handoff.DoModal(), kui::IDOK);
  EXPECT_EQ(items, QStringList({"512", "699", "885"}));
  EXPECT_EQ(preset, "600");
  EXPECT_TRUE(stayed_open);
  EXPECT_EQ(ui_.boxes().size(), 1u);  // the parser's message
  EXPECT_EQ(handoff.channel(), 699);
  EXPECT_EQ(handoff.timeslot(), 5);
}

TEST_F(StepDialogs, HandoffThroughTheBridge) {
  auto dlg = StartWindow();
  int type = 0;
  // The suggestions depend on the configured system type; the assert reports the type if it offers
  // none.
  GetSystemType(&type);
  const std::vector<std::string> suggestions = HandoffChannelSuggestions(type);
  ASSERT_FALSE(suggestions.empty()) << "system type " << type;
  ui_.DriveDialog([&](kui::Dialog& d) {
    EXPECT_EQ(d.GetDlgItemText(IDC_HANDOFF_TIMESLOT), "2");
    d.SetDlgItemText(IDC_HANDOFF_CHANNEL, QString::fromStdString(suggestions.back()));
    d.SetDlgItemText(IDC_HANDOFF_TIMESLOT, QStringLiteral("6"));
    d.OnOK();
  });
  // The second handler cancels the second request.
  ui_.DriveDialog([](kui::Dialog& d) { d.OnCancel(); });
  int channel = std::stoi(suggestions.front()), timeslot = 2, ok = -1, cancelled = -1;
  OnWorker([&] { ok = UiHandoffPrompt(&channel, &timeslot); });
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(channel, std::stoi(suggestions.back()));
  EXPECT_EQ(timeslot, 6);
  // A cancel returns 0 and leaves the channel and timeslot as the accepted prompt set them.
  OnWorker([&] { cancelled = UiHandoffPrompt(&channel, &timeslot); });
  EXPECT_EQ(cancelled, 0);
  EXPECT_EQ(channel, std::stoi(suggestions.back()));
  EXPECT_EQ(timeslot, 6);
}

TEST_F(StepDialogs, CableGainDialogsLockFoundValuesAndNeedBoth) {
  auto dlg = StartWindow();  // installs the hooks
  // half carries a Tx value only and full carries both. The dialog locks the values it already has
  // and asks for the others.
  CableGainEntry half{"Cable A", 15, 0, true, false};
  CableGainEntry full{"Cable B", -20, -30, true, true};
  bool tx_locked = false, rx_open = false, empty_refused = false;
  QString tx_text;
  ui_.DriveDialog([&](kui::Dialog& d) {
    EXPECT_EQ(d.GetDialogId(), IDD_CABLE_GAIN);
    tx_text = d.GetDlgItemText(IDC_CABLE_TX);
    tx_locked = !d.IsControlEnabled(IDC_CABLE_TX) && !d.IsControlEnabled(IDC_CABLE_TX_LABEL);
    rx_open = d.IsControlEnabled(IDC_CABLE_RX) && d.GetDlgItemText(IDC_CABLE_RX).isEmpty();
    // OK with the Rx field empty is refused, and the dialog keeps running.
    d.OnOK();
    empty_refused = d.IsRunning();
    // The value is entered in dB and returned in tenths, so "-2.5" comes back as -25.
    d.SetDlgItemText(IDC_CABLE_RX, QStringLiteral("-2.5"));
    d.OnOK();
  });
  int tx = 0, rx = 0;
  EXPECT_EQ(LookupDialogHooks().cable_gain(half, &tx, &rx), 1);
  EXPECT_EQ(tx_text.toStdString(), FormatTenths(15));
  EXPECT_TRUE(tx_locked);
  EXPECT_TRUE(rx_open);
  EXPECT_TRUE(empty_refused);
  EXPECT_EQ(tx, 15);
  EXPECT_EQ(rx, -25);

  QStringList listed;
  bool prompt_for_half = false, prompt_for_full = true;
  ui_.DriveDialog([&](kui::Dialog& d) {
    EXPECT_EQ(d.GetDialogId(), IDD_CABLE_GAIN_SELECT);
    auto* tables = d.GetDlgItemAs<QComboBox>(IDC_CABLE_TABLES);
    for (int i = 0; i < tables->count(); ++i) listed << tables->itemText(i);
    prompt_for_half = d.IsControlEnabled(IDC_CABLE_PROMPT);
    // Choosing the entry that has both values disables the prompt option, as nothing is left to
    // enter.
    tables->setCurrentIndex(1);
    prompt_for_full = d.IsControlEnabled(IDC_CABLE_PROMPT);
    d.OnOK();
  });
  int chosen = -1;
  EXPECT_EQ(LookupDialogHooks().cable_gain_select({half, full}, &chosen, &tx, &rx), 1);
  ASSERT_EQ(listed.size(), 2);
  EXPECT_EQ(listed[1].toStdString(),
            "Cable B (Tx: " + FormatTenths(-20) + ", Rx: " + FormatTenths(-30) + ")");
  // The missing Rx value of half shows as an empty field in its line.
  EXPECT_EQ(listed[0].toStdString(), "Cable A (Tx: " + FormatTenths(15) + ", Rx: )");
  EXPECT_TRUE(prompt_for_half);
  EXPECT_FALSE(prompt_for_full);
  EXPECT_EQ(chosen, 1);
  EXPECT_EQ(tx, -20);
  EXPECT_EQ(rx, -30);

  // Cancel returns 0 from the cable gain hook.
  ui_.DriveDialog([](kui::Dialog& d) { d.OnCancel(); });  // Abort
  EXPECT_EQ(LookupDialogHooks().cable_gain(half, &tx, &rx), 0);
}

TEST_F(StepDialogs, TestTimeoutButtons) {
  auto dlg = StartWindow();
  QString message;
  ui_.DriveDialog([&](kui::Dialog& d) {
    message = d.GetDlgItemText(IDC_TIMEOUT_TEXT);
    // OK answers "faulty mobile" to the first timeout, and Cancel answers "execution error" to the
    // second.
    d.OnCommand(kui::IDOK);
  });
  ui_.DriveDialog([](kui::Dialog& d) { d.OnCommand(kui::IDCANCEL); });
  EXPECT_EQ(TestTimeoutDialogHook()("Page failed :- Timeout"), kTimeoutFaultyMobile);
  EXPECT_EQ(message, "Page failed :- Timeout");
  EXPECT_EQ(TestTimeoutDialogHook()("Page failed :- Timeout"), kTimeoutExecutionError);
  EXPECT_EQ(ui_.dialogs()[0].dialog_id, IDD_TEST_TIMEOUT);
  // Destroying the window removes the timeout hook it installed.
  dlg.reset();
  EXPECT_FALSE(TestTimeoutDialogHook());  // removed with the window
}

TEST_F(StepDialogs, HaltAndReinitialiseCloseAndOpenTheLink) {
  auto dlg = StartWindow();
  ASSERT_EQ(link_.opens, 1);
  EXPECT_TRUE(dlg->MenuAction(ID_HALT_COMMUNICATIONS)->isEnabled());
  dlg->OnMenuCommand(ID_HALT_COMMUNICATIONS);
  EXPECT_EQ(link_.closes, 1);
  EXPECT_FALSE(dlg->MenuAction(ID_HALT_COMMUNICATIONS)->isEnabled());
  // Halt is now disabled, so the command is ignored and the link is not closed again.
  dlg->OnMenuCommand(ID_HALT_COMMUNICATIONS);  // its rule no longer holds
  EXPECT_EQ(link_.closes, 1);
  // Reinitialise opens the link again, forced and with reporting, and enables Halt once more.
  dlg->OnMenuCommand(ID_INITIALISE_TEST_SET);
  EXPECT_EQ(link_.opens, 2);
  EXPECT_TRUE(link_.last_forced);
  EXPECT_TRUE(link_.last_report);
  EXPECT_TRUE(dlg->MenuAction(ID_HALT_COMMUNICATIONS)->isEnabled());

  int sheets = 0;
  // Counts sheet openings through the hook, which is cleared straight after so no other test sees
  // it.
  AppHooks().system_configuration_sheet = [&] { ++sheets; };
  dlg->OnMenuCommand(ID_SYSTEM_CONFIGURATION);
  AppHooks().system_configuration_sheet = nullptr;
  EXPECT_EQ(sheets, 1);
  // The window itself no longer sets the port up: an accepted sheet does
  // (system_config_route_test.cpp), and this one accepted nothing.
  EXPECT_EQ(link_.reconfigures, 0);
}

TEST_F(StepDialogs, FunctionKeysReachTheCommands) {
  auto dlg = StartWindow();
  QTest::keyClick(dlg.get(), Qt::Key_F10);
  EXPECT_EQ(dlg->SelectedTab(), kTabDetails);
  QTest::keyClick(dlg.get(), Qt::Key_F11);
  EXPECT_EQ(dlg->SelectedTab(), kTabAutoResults);
  QTest::keyClick(dlg.get(), Qt::Key_Escape);  // Abort, nothing running: the window stays
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_TRUE(ui_.boxes().empty());
}

TEST_F(StepDialogs, LoadScriptThenRunItThroughTheRunControl) {
  auto dlg = StartWindow();
  const std::string path = std::string(KESTROVA_DIST_DIR) + "/Scripts/GSM 900 Quick Test.seq";
  // Answers the open-file request without showing a dialog; the request must be an open, not a
  // save.
  ScriptServices().file_dialog = [&](const FileDialogRequest& request, std::string* chosen) {
    EXPECT_FALSE(request.save);
    *chosen = path;
    return true;
  };
  dlg->OnMenuCommand(ID_LOAD_SCRIPT);
  // On failure, the last message box text explains why the script did not load.
  ASSERT_FALSE(TheScript().steps.empty()) << (ui_.boxes().empty() ? "" : ui_.last_box().text.toStdString());
  EXPECT_EQ(dlg->GetDlgItemText(IDC_SCRIPT_NAME), "GSM 900 Quick Test.seq");

  // The run asks for the test set first; refused here, so it ends at once.
  const RunServices saved = RunHooks();
  std::atomic<int> opens{0};
  // Refusing to open the test set makes the run end at once, right after this one call.
  RunHooks().open_test_set = [&] {
    ++opens;
    return false;
  };
  QTest::keyClick(dlg.get(), Qt::Key_F5);
  // Waits up to 5 s for the run thread to ask once, finish, and set the idle event.
  EXPECT_TRUE(QTest::qWaitFor([&] { return opens.load() == 1 && !dlg->run_control().RunActive() &&
                                           dlg->run_control().idle_event().IsSet(); },
                              5000));
  EXPECT_EQ(dlg->GetDlgItemText(IDC_STATUS1), "Idle");
  EXPECT_EQ(dlg->GetDlgItemText(IDC_RUN_SCRIPT), QString::fromStdString(LoadStr(27103)));
  EXPECT_TRUE(dlg->MenuAction(ID_RUN_SCRIPT)->isEnabled());
  // The window is destroyed first, then the run hooks and the script it used are restored and
  // freed.
  dlg.reset();
  RunHooks() = saved;
  FreeCurrentScript();
}

TEST_F(StepDialogs, StartupOpensTheSimulatedTestSetThroughTheSession) {
  testing::SimulatedTestSet sim(testing::SimulatedTestSet::Time::kStill, "2.0");
  {
    // With no fake link, the window starts on the core's connection, here to the simulated test
    // set created above.
    auto dlg = StartWindowOn(nullptr);
    EXPECT_EQ(IsTestSetOpen(), 1);
    EXPECT_FALSE(TestSetSerialNumber().empty());
    EXPECT_TRUE(dlg->test_set_link().IsOpen());
    EXPECT_EQ(dlg->GetDlgItemText(IDC_STATUS1), "Idle");
    EXPECT_EQ(dlg->user_action_dialog(), nullptr);  // its prompts were closed
    EXPECT_TRUE(dlg->MenuAction(ID_HALT_COMMUNICATIONS)->isEnabled());
    EXPECT_TRUE(ui_.boxes().empty()) << ui_.last_box().text.toStdString();

    dlg->OnMenuCommand(ID_HALT_COMMUNICATIONS);
    EXPECT_EQ(IsTestSetOpen(), 0);
    dlg->OnMenuCommand(ID_INITIALISE_TEST_SET);
    EXPECT_EQ(IsTestSetOpen(), 1);
    EXPECT_TRUE(ui_.boxes().empty()) << ui_.last_box().text.toStdString();
  }
}

}  // namespace
}  // namespace kestrova

namespace kestrova {
namespace {

TEST_F(StepDialogs, SimulatedTestSetSwitchClosesTheLinkOrIsRefusedWithResults) {
  auto dlg = StartWindow();
  ASSERT_TRUE(link_.open);
  const int before = cfg::SoftMode;
  dlg->OnMenuCommand(ID_USE_SIMULATED_TESTSET);
  // The command toggles the simulation setting and closes the open link.
  EXPECT_EQ(cfg::SoftMode, before != 0 ? 0 : 1);
  EXPECT_EQ(link_.closes, 1);
  EXPECT_EQ(dlg->MenuAction(ID_USE_SIMULATED_TESTSET)->isChecked(), cfg::SoftMode != 0);

  // A run on the page: refused, nothing changes.
  TestRuns().StartRun("x.seq", RunIdentity{});
  TestRuns().EndRun(kStepGoOn, 0);
  const int now = cfg::SoftMode;
  dlg->OnMenuCommand(ID_USE_SIMULATED_TESTSET);
  EXPECT_EQ(cfg::SoftMode, now);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.last_box().text.toStdString(), LoadStr(27854));
  EXPECT_EQ(dlg->MenuAction(ID_USE_SIMULATED_TESTSET)->isChecked(), now != 0);
  // Clears the runs, the window, and the simulation state, so later tests start in hardware mode.
  TestRuns().DeleteAllRuns(nullptr, false);
  dlg.reset();
  SetSimulationMode(0);
  cfg::SoftMode = 0;
}

}  // namespace
}  // namespace kestrova

namespace kestrova {
namespace {

using testing::WaitForStop;

TEST_F(StepDialogs, EscAbortsARunningScript) {
  auto dlg = StartWindow();
  const std::string path = std::string(KESTROVA_DIST_DIR) + "/Scripts/GSM 900 Quick Test.seq";
  ASSERT_EQ(LoadScriptFile(path), 1);
  std::vector<StepExecutorEntry> overrides;
  // Every step waits until it is told to stop, so the run stays active until Escape aborts it.
  for (const ScriptStepDef& def : ScriptStepTable()) overrides.push_back({def.step_id, WaitForStop});
  SetStepExecutorOverrides(overrides);
  const RunServices saved = RunHooks();
  RunHooks().open_test_set = [] { return true; };

  dlg->OnCommand(IDC_RUN_SCRIPT);  // the Run Script button
  ASSERT_TRUE(QTest::qWaitFor([&] { return dlg->run_control().RunActive(); }, 5000));
  EXPECT_EQ(dlg->GetDlgItemText(IDC_RUN_SCRIPT), QString::fromStdString(LoadStr(27104)));
  EXPECT_TRUE(dlg->MenuAction(ID_ABORT_SCRIPT)->isEnabled());
  EXPECT_FALSE(dlg->MenuAction(ID_RUN_SCRIPT)->isEnabled());
  // A second start while the run is active has no effect.
  dlg->OnRunScript();  // F5 again while the run is active: ignored

  QTest::keyClick(dlg.get(), Qt::Key_Escape);
  // Escape stops the run thread; the wait ends once the run is inactive and idle is signalled.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg->run_control().RunActive() &&
                                           dlg->run_control().idle_event().IsSet(); },
                              5000));
  EXPECT_EQ(dlg->GetDlgItemText(IDC_RUN_SCRIPT), QString::fromStdString(LoadStr(27103)));
  EXPECT_EQ(dlg->GetDlgItemText(IDC_STATUS1), "Idle");
  EXPECT_TRUE(ui_.boxes().empty()) << ui_.last_box().text.toStdString();
  dlg.reset();
  SetStepExecutorOverrides({});
  RunHooks() = saved;
  TestRuns().DeleteAllRuns(nullptr, false);
  FreeCurrentScript();
}

}  // namespace
}  // namespace kestrova

namespace kestrova {
namespace {

TEST_F(StepDialogs, ClearAllResultsAsksThenDropsTheUnitAndItsRuns) {
  auto dlg = StartWindow();
  ASSERT_EQ(dlg->SetCurrentMobile("35209900176148", -1, 0), 1);
  TestRuns().StartRun("x.seq", RunIdentity{});
  TestRuns().EndRun(kStepGoOn, 0);
  ASSERT_NE(TestRuns().first_run(), nullptr);
  // The menu item becomes enabled only once the stored run is seen, so the test waits up to 5 s
  // for it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return dlg->MenuAction(ID_CLEAR_ALL_RESULTS)->isEnabled(); }, 5000));

  // The first confirmation is answered No and the second Yes.
  ui_.AnswerBoxes({kIdNo, kIdYes});
  dlg->OnMenuCommand(ID_CLEAR_ALL_RESULTS);
  // After No, the run and the unit's identity are both kept.
  EXPECT_NE(TestRuns().first_run(), nullptr);
  EXPECT_FALSE(dlg->GetDlgItemText(IDC_IMEI).isEmpty());
  dlg->OnMenuCommand(ID_CLEAR_ALL_RESULTS);
  EXPECT_EQ(TestRuns().first_run(), nullptr);
  EXPECT_TRUE(dlg->GetDlgItemText(IDC_IMEI).isEmpty());
  ASSERT_EQ(ui_.boxes().size(), 2u);
  EXPECT_EQ(ui_.last_box().text.toStdString(), LoadStr(27462));
  // The question uses Yes/No with an exclamation icon and No as the default button.
  EXPECT_EQ(ui_.last_box().flags, unsigned(kMbYesNo | kMbIconExclamation | kMbDefButton2));
}

}  // namespace
}  // namespace kestrova

namespace kestrova {
namespace {

// Atomic, because the steps may run on another thread than the test.
std::atomic<int> settings_steps_run{0};
StepResult CountStep(ScriptStep&) {
  ++settings_steps_run;
  return kStepGoOn;
}

TEST_F(StepDialogs, LoadSettingsFileRunsItsStepsAtOnce) {
  auto dlg = StartWindow();
  std::vector<StepExecutorEntry> overrides;
  for (const ScriptStepDef& def : ScriptStepTable()) overrides.push_back({def.step_id, CountStep});
  SetStepExecutorOverrides(overrides);
  std::string title;
  ScriptServices().file_dialog = [&](const FileDialogRequest& request, std::string* chosen) {
    title = request.title;
    *chosen = std::string(KESTROVA_DIST_DIR) + "/Scripts/Standard Settings.stg";
    return true;
  };
  settings_steps_run = 0;
  // The overrides are removed right after the command, so the steps must have run before it
  // returned.
  dlg->OnMenuCommand(ID_LOAD_SETTINGS_FILE);
  SetStepExecutorOverrides({});
  EXPECT_GT(settings_steps_run.load(), 0);
  EXPECT_FALSE(title.empty());
  // Loading a settings file runs its steps without replacing the loaded script.
  EXPECT_TRUE(TheScript().steps.empty());  // a settings file is not the script
  EXPECT_TRUE(ui_.boxes().empty()) << ui_.last_box().text.toStdString();
}

}  // namespace
}  // namespace kestrova
