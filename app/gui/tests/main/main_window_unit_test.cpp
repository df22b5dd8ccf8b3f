// The main window with its unit pages: F5 runs the bundled sample script on
// the simulated test set and the Auto Results page lists the run with its
// results; Abort during a run; unit histories reach the Details page only
// for the current unit; the unit commands obey their rules when they arrive.
#include <QComboBox>
#include <QListWidget>
#include <QLineEdit>
#include <QTextEdit>
#include <atomic>
#include <thread>

#include "gui/results/auto_results_page.h"
#include "cdlib.h"
#include "core/config/config.h"
#include "core/run/current_script.h"
#include "core/unit/current_unit.h"
#include "core/bridge/ui_requests.h"
#include "core/bridge/message_box.h"
#include "core/results/result_text.h"
#include "core/results/results_store.h"
#include "core/config/run_services.h"
#include "core/run/script_engine.h"
#include "core/run/script_step.h"
#include "core/config/settings.h"
#include "core/bridge/string_table.h"
#include "core/connection/testset_session.h"
#include "core/config/password.h"
#include "gui/results/details_page.h"
#include "gui/unit/entry_dlgs.h"
#include "gui/tests/gui_fixture.h"
#include "kplatform/sync.h"
#include "gui/main/main_dlg.h"
#include "gui/repair/manager_log_dlg.h"
#include "gui/unit/manufacturer_dlg.h"

namespace kestrova {
namespace {

const std::string kSampleScript = std::string(KESTROVA_DIST_DIR) + "/Scripts/GSM 900 Quick Test.seq";

// The main window on the core's own session with the simulated test set.
class SimulatedRun : public testing::MainWindowTest {
 protected:
  SimulatedRun() {
    saved_hooks_ = RunHooks();
    // As the application object does before the window comes up.
    InstallTestSetSession();
  }
  ~SimulatedRun() override {
    dlg_.reset();
    RunHooks() = saved_hooks_;
    SetStepExecutorOverrides({});
    TestRuns().DeleteAllRuns(nullptr, false);
    FreeCurrentScript();
  }

  void StartWithSample() {
    dlg_ = StartWindowOn(nullptr);
    ASSERT_EQ(IsTestSetOpen(), 1);
    ASSERT_EQ(LoadScriptFile(kSampleScript), 1);
    dlg_->SetScriptName(TheScript().path.c_str());
  }
  bool WaitForIdle() {
    return QTest::qWaitFor([&] { return !dlg_->run_control().RunActive() &&
                                        dlg_->run_control().idle_event().IsSet(); },
                           5000);
  }
  // The run's text as the page lays it out, result by result.
  std::string ExpectedText(const RunRecord& run) {
    std::string text, line;
    for (const ResultRecord* r = run.results; r != nullptr; r = r->next) {
      if (FormatResultLine(run, *r, &line, false, dlg_->auto_results_page().layout()) == 1) {
        text += line;
      }
    }
    return text;
  }

  testing::SimulatedTestSet sim_{testing::SimulatedTestSet::Time::kTicking};
  RunServices saved_hooks_;
  std::unique_ptr<CMainDlg> dlg_;
};

int CountResults(const RunRecord& run) {
  int n = 0;
  for (const ResultRecord* r = run.results; r != nullptr; r = r->next) ++n;
  return n;
}

TEST_F(SimulatedRun, F5RunsTheSampleScriptAndTheAutoResultsPageListsIt) {
  ASSERT_NO_FATAL_FAILURE(StartWithSample());
  CTestResultsDlg& page = dlg_->auto_results_page();
  // Keys pressed on the page reach the main window's function keys.
  QTest::keyClick(page.text_edit(), Qt::Key_F5);
  ASSERT_TRUE(QTest::qWaitFor([&] { return page.GetRowCount() == 1; }, 5000));
  ASSERT_TRUE(WaitForIdle());
  EXPECT_TRUE(ui_.boxes().empty()) << ui_.last_box().text.toStdString();
  EXPECT_TRUE(ui_.dialogs().empty());

  ASSERT_EQ(page.GetRowCount(), 1);
  const RunRecord* run = TestRuns().GetRun(0);
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->complete, 1);
  EXPECT_EQ(run->aborted, 0);
  // Every step of the script recorded its result (the verdicts are the
  // simulation's business).
  EXPECT_EQ(CountResults(*run), 10);
  EXPECT_EQ(page.model().rows()[0], StatusRow(0, *run));
  EXPECT_EQ(page.model().rows()[0].text, run->failed != 0 ? "#1" + LoadStr(27126) : "#1");
  // Every result of the run, in its order, on the page.
  EXPECT_EQ(page.model().text(), ExpectedText(*run));
  EXPECT_FALSE(page.text_edit()->toPlainText().isEmpty());
  EXPECT_TRUE(page.model().print_enabled());

  // The counts of the run on the status line, the unit the run registered.
  const QString counts = dlg_->GetDlgItemText(IDC_STATUS2);
  EXPECT_TRUE(counts.startsWith(QString::fromStdString(LoadStr(27300)))) << counts.toStdString();
  EXPECT_EQ(dlg_->GetDlgItemText(IDC_STATUS1), "Idle");
  EXPECT_EQ(dlg_->GetDlgItemText(IDC_RUN_SCRIPT), QString::fromStdString(LoadStr(27103)));
  EXPECT_FALSE(dlg_->GetDlgItemText(IDC_IMEI).isEmpty());
  EXPECT_EQ(dlg_->GetDlgItemText(IDC_IMEI).toStdString(), TheCurrentUnit().imei_text());
  ASSERT_TRUE(dlg_->details_page().model().tree().has_value());
}

// Blocks in the last step of the script until the run is stopped.
using testing::WaitForStop;

TEST_F(SimulatedRun, AbortDuringTheRunEndsItAsAbortedOnThePage) {
  ASSERT_NO_FATAL_FAILURE(StartWithSample());
  const ScriptStep* last = TheScript().steps.head();
  while (last->next != nullptr) last = last->next;
  const std::vector<StepExecutorEntry> overrides = {{last->def->step_id, WaitForStop}};
  SetStepExecutorOverrides(overrides);
  CTestResultsDlg& page = dlg_->auto_results_page();

  QTest::keyClick(dlg_.get(), Qt::Key_F5);
  // Results arrive while the run waits in its last step.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page.model().text().empty(); }, 5000));
  EXPECT_TRUE(dlg_->run_control().RunActive());
  EXPECT_EQ(page.model().rows()[0], InProgressRow(0));
  EXPECT_TRUE(dlg_->MenuAction(ID_ABORT_SCRIPT)->isEnabled());
  EXPECT_FALSE(dlg_->MenuAction(ID_ENTER_IMEI)->isEnabled());

  QTest::keyClick(page.run_list(), Qt::Key_Escape);
  ASSERT_TRUE(WaitForIdle());
  const RunRecord* run = TestRuns().GetRun(0);
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->aborted, 1);
  EXPECT_EQ(page.GetRowCount(), 1);
  EXPECT_EQ(page.model().rows()[0], StatusRow(0, *run));
  EXPECT_EQ(page.model().rows()[0].text, "#1" + LoadStr(27121));
  // The results recorded before the abort stay, with the aborted note.
  std::string note;
  FormatAbortedNote(&note, false, page.layout());
  EXPECT_EQ(page.model().text(), ExpectedText(*run) + note);
  EXPECT_EQ(dlg_->GetDlgItemText(IDC_RUN_SCRIPT), QString::fromStdString(LoadStr(27103)));
  EXPECT_TRUE(ui_.boxes().empty()) << ui_.last_box().text.toStdString();
}

}  // namespace
}  // namespace kestrova

namespace kestrova {
namespace {

class UnitHistory : public testing::MainWindowTest {
 protected:
  UnitHistory() : saved_hooks_(RunHooks()) {}
  ~UnitHistory() override {
    dlg_.reset();
    RunHooks() = saved_hooks_;
    TestRuns().DeleteAllRuns(nullptr, false);
  }

  static DatalogList* Visit(const std::string& imei, const char* status, int64_t start) {
    auto* list = new DatalogList(1);
    DatalogRecord& r = list->front();
    r.imei = imei;
    r.status_code = status;
    r.start_time = start;
    r.end_time = start + 600;
    r.manufacturer = "Orbis";
    r.type = "T10";
    return list;
  }
  bool WaitForHistoryDone() {
    return QTest::qWaitFor([&] { return dlg_->run_control().HistoryBusy() == 0; }, 5000);
  }

  RunServices saved_hooks_;
  std::unique_ptr<CMainDlg> dlg_;
};

constexpr char kImeiA[] = "352099001761481";
constexpr char kImeiB[] = "490154203237518";

TEST_F(UnitHistory, AHistoryFetchedForAnotherUnitIsNotShown) {
  dlg_ = StartWindow();
  kplatform::Event release_a(true, false);
  std::atomic<int> freed{0};
  RunHooks().fetch_history = [&](const std::string& imei) -> void* {
    if (imei == kImeiA) (void)kplatform::WaitForSingle(release_a, 5000);
    return Visit(imei, "C", 1000);
  };
  RunHooks().free_history = [&](void* history) {
    ++freed;
    delete static_cast<DatalogList*>(history);
  };

  ASSERT_EQ(dlg_->SetCurrentMobile(kImeiA, -1, 0), 1);  // A's fetch is slow
  ASSERT_EQ(dlg_->SetCurrentMobile(kImeiB, -1, 0), 1);  // nothing to lose: no question
  const DetailsModel& details = dlg_->details_page().model();
  ASSERT_TRUE(QTest::qWaitFor([&] { return details.history().size() == 1; }, 5000));
  EXPECT_EQ(details.history()[0].imei, kImeiB);

  release_a.Set();  // A's list arrives late, for a unit no longer current
  ASSERT_TRUE(QTest::qWaitFor([&] { return freed.load() == 1; }, 5000));
  ASSERT_EQ(details.history().size(), 1u);
  EXPECT_EQ(details.history()[0].imei, kImeiB);
  EXPECT_TRUE(ui_.boxes().empty());
  EXPECT_TRUE(WaitForHistoryDone());
}

TEST_F(UnitHistory, AnIncompleteVisitOfTheCurrentUnitIsTakenOverOnYes) {
  dlg_ = StartWindow();
  RunHooks().fetch_history = [](const std::string& imei) -> void* {
    DatalogList* list = Visit(imei, "U", 5000);
    list->front().runs = RunChain(new RunRecord);
    return list;
  };
  ui_.AnswerBoxes({kIdYes});
  ASSERT_EQ(dlg_->SetCurrentMobile(kImeiA, -1, 0), 1);
  ASSERT_TRUE(WaitForHistoryDone());
  ASSERT_TRUE(QTest::qWaitFor([&] { return dlg_->auto_results_page().GetRowCount() == 1; }, 5000));
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.last_box().flags, unsigned(kMbYesNo | kMbIconQuestion));
  // The visit's runs lead the page; its maker and type are the unit's now;
  // the history keeps what came before the visit (nothing here).
  EXPECT_EQ(dlg_->auto_results_page().model().rows()[0].text, "#1");
  EXPECT_EQ(dlg_->GetDlgItemText(IDC_MOBILE_TYPE), "Orbis (T10)");
  EXPECT_TRUE(dlg_->details_page().model().history().empty());
}

}  // namespace
}  // namespace kestrova

namespace kestrova {
namespace {

using UnitCommands = testing::MainWindowTest;

TEST_F(UnitCommands, EnterImeiMakesTheUnitCurrentAndIsRefusedDuringARun) {
  auto dlg = StartWindow();
  ui_.DriveDialog([](kui::Dialog& d) {
    auto* edit = d.findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->setText(QStringLiteral("35-209900-176148-1"));
    d.OnOK();
  });
  dlg->OnCommand(IDC_ENTER_IMEI);  // the button
  EXPECT_EQ(TheCurrentUnit().CurrentImeiDigits(), kImeiA);
  EXPECT_EQ(dlg->GetDlgItemText(IDC_IMEI).toStdString(), TheCurrentUnit().imei_text());
  EXPECT_EQ(dlg->GetDlgItemText(IDC_MOBILE_TYPE), QString::fromStdString(LoadStr(27424)));
  EXPECT_TRUE(dlg->windowTitle().endsWith(QString::fromStdString(TheCurrentUnit().imei_text())));
  ASSERT_TRUE(QTest::qWaitFor([&] { return dlg->run_control().HistoryBusy() == 0; }, 5000));

  // A run disables the button; a command that was on its way is dropped.
  dlg->DisableRunButtons();
  dlg->OnMenuCommand(ID_ENTER_IMEI);
  dlg->OnEnterImei();
  EXPECT_EQ(ui_.dialogs().size(), 1u);
  dlg->UpdateCommandStates();
  EXPECT_FALSE(dlg->MenuAction(ID_ENTER_IMEI)->isEnabled());
}

TEST_F(UnitCommands, SelectMobileTypeNeedsAUnitAndSetsTheTypeLine) {
  auto dlg = StartWindow();
  std::vector<std::string> appended;
  dlg->unit_services().is_imei_ref_writable = [] { return true; };
  dlg->unit_services().append_imei_ref = [&](const std::string& tac, const std::string& maker,
                                             const std::string& type) {
    appended.push_back(tac + "|" + maker + "|" + type);
  };
  dlg->OnMenuCommand(ID_SELECT_MOBILE_TYPE);  // no unit: refused
  EXPECT_TRUE(ui_.dialogs().empty());

  ASSERT_EQ(dlg->SetCurrentMobile(kImeiA, -1, 0), 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return dlg->MenuAction(ID_SELECT_MOBILE_TYPE)->isEnabled(); },
                              5000));
  QString code;
  ui_.DriveDialog([&](kui::Dialog& d) {
    code = d.GetDlgItemText(IDC_TYPE_APPROVAL_CODE);
    d.GetDlgItemAs<QComboBox>(IDC_MANUFACTURER)->setEditText("Orbis");
    d.GetDlgItemAs<QLineEdit>(IDC_TYPE_TEXT)->setText("T20");
    d.OnCommand(kui::IDOK);
  });
  dlg->OnMenuCommand(ID_SELECT_MOBILE_TYPE);
  ASSERT_EQ(ui_.dialogs().size(), 1u);
  EXPECT_EQ(code, "352099");
  EXPECT_EQ(TheCurrentUnit().manufacturer(), "Orbis");
  EXPECT_EQ(TheCurrentUnit().type(), "T20");
  EXPECT_EQ(dlg->GetDlgItemText(IDC_MOBILE_TYPE), "Orbis (T20)");
  // Offered (writable file, both texts) and ticked: the entry is added.
  EXPECT_EQ(appended, std::vector<std::string>{"352099|Orbis|T20"});
}

TEST_F(UnitCommands, SetAdvancedPasswordStoresTheNewPassword) {
  auto dlg = StartWindow();
  ui_.DriveDialog([](kui::Dialog& d) {
    d.GetDlgItemAs<QLineEdit>(IDC_NEW_PASSWORD)->setText("Kest-9");
    d.GetDlgItemAs<QLineEdit>(IDC_CONFIRM_PASSWORD)->setText("Kest-9");
    d.OnCommand(kui::IDOK);
  });
  dlg->OnMenuCommand(ID_SET_ADVANCED_PASSWORD);
  ASSERT_EQ(ui_.dialogs().size(), 1u);
  EXPECT_EQ(ui_.dialogs()[0].dialog_id, IDD_ADVANCED_PASSWORD);
  EXPECT_EQ(CheckUiPassword("Kest-9"), 1);
}

TEST_F(UnitCommands, TheManagerLogQuestionComesThroughTheBridge) {
  auto dlg = StartWindow();
  QString shown;
  ui_.DriveDialog([&](kui::Dialog& d) {
    shown = d.GetDlgItemText(IDC_LOG_IMEI);
    d.OnCommand(IDC_LOG_ALL);
  });
  int choice = -1;
  OnWorker([&] {
    std::string imei = kImeiB;
    choice = UiManagerLogPrompt(&imei);
  });
  EXPECT_EQ(choice, kLogAllUnits);
  EXPECT_EQ(shown, "490154-20-323751-8");
}

TEST_F(UnitHistory, TheJobImportedForANewUnitReachesTheDetailsPage) {
  cfg::DbJob = 1;
  cfg::UseImei = 1;
  dlg_ = StartWindow();
  std::vector<std::string> asked;
  dlg_->unit_services().import_job = [&](int kind, const std::string&, const std::string& value,
                                         JobRecord* job) {
    asked.push_back(std::to_string(kind) + ":" + value);
    job->name = "R. Amsel";
    job->imei = value;
    return true;
  };
  ASSERT_EQ(dlg_->SetCurrentMobile(kImeiA, -1, 0), 1);
  const DetailsModel& details = dlg_->details_page().model();
  ASSERT_TRUE(QTest::qWaitFor([&] { return details.job().has_value() && details.edit_enabled(); },
                              5000));
  EXPECT_EQ(details.job()->name, "R. Amsel");
  EXPECT_EQ(asked, std::vector<std::string>{"1:" + std::string(kImeiA)});
  EXPECT_TRUE(dlg_->details_page().IsControlEnabled(IDC_EDIT_DETAILS));
  cfg::DbJob = 0;
  cfg::UseImei = 0;
}

}  // namespace
}  // namespace kestrova
