/*
 * Drives three things through the UnitPagesTest fixture: the Manager backlog prompt, the claim
 * form data dialog, and the RepairHooks wiring to job, history and hint sources. Each
 * ui_.DriveDialog callback is set up before the call that runs the dialog, then presses keys or
 * sends commands to it from inside. The backlog tests hold that only its four buttons give an
 * answer and that any other ending gives Ignore. The wiring tests set global cfg values and a
 * registry port, and put them back at the end.
 */
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTest>

#include "gui/repair/claim_form_data_dlg.h"
#include "repair/tests/fake_manager.h"
#include "core/config/config.h"
#include "core/config/run_services.h"
#include "core/config/settings.h"
#include "core/bridge/ui_bridge.h"
#include "core/bridge/ui_requests.h"
#include "core/results/results_store.h"
#include "gui/repair/manager_backlog_dlg.h"
#include "gui/main/repair_hooks.h"
#include "gui/main/model/startup_sequence.h"
#include "kplatform/registry.h"
#include "ktest/temp_dir.h"
#include "gui/tests/unit_pages_fixture.h"

namespace kestrova {
namespace {

using testing::UnitPagesTest;
using ManagerBacklog = UnitPagesTest;

// Each button ID maps to its answer, 0 to 3. Before that, Escape, Return, IDCANCEL and IDOK are
// all sent and must leave the dialog running.
TEST_F(ManagerBacklog, OnlyItsFourButtonsEndIt) {
  const std::pair<int, int> kButtons[] = {{IDC_BACKLOG_LOG_ALL, 0},
                                          {IDC_BACKLOG_PROMPT, 1},
                                          {IDC_BACKLOG_SKIP_ALL, 2},
                                          {IDC_BACKLOG_IGNORE, 3}};
  for (const auto& [id, want] : kButtons) {
    SCOPED_TRACE(id);
    bool open_after_keys = false;
    QString title;
    // The loop variable is copied into id because before C++20 a lambda cannot capture a
    // structured binding.
    ui_.DriveDialog([&, id = id](kui::Dialog& d) {
      title = d.windowTitle();
      QTest::keyClick(&d, Qt::Key_Escape);
      QTest::keyClick(&d, Qt::Key_Return);
      d.OnCommand(kui::IDCANCEL);
      d.OnCommand(kui::IDOK);
      // This is read before the button command, because that command ends the dialog.
      open_after_keys = d.IsRunning();
      d.OnCommand(id);
    });
    EXPECT_EQ(AskManagerBacklogChoice(nullptr), want);
    EXPECT_TRUE(open_after_keys);
    EXPECT_EQ(title, "Kestrova-Manager Data Logging");
  }
}

// Issue 30: ended by anything but its buttons (the owner going away at
// shutdown), the prompt answers Ignore, never Skip All, which would delete
// every waiting unit unasked.
TEST_F(ManagerBacklog, Issue30_EndedWithoutAButtonAnswersIgnore) {
  // IDCANCEL, 0 and 2 are ends that come from none of the four buttons. Each of them must fall
  // back to Ignore.
  for (int result : {kui::IDCANCEL, 0, 2}) {
    SCOPED_TRACE(result);
    ui_.DriveDialog([result](kui::Dialog& d) { d.EndDialog(result); });
    EXPECT_EQ(AskManagerBacklogChoice(nullptr), kBacklogAnswerIgnore);
  }
}

// A window whose thread is the test's: requests run at once.
class SameThreadWindow : public UiWindow {
 public:
  bool PostUiRequest(const UiRequest&) override { return false; }
};

TEST_F(ManagerBacklog, Request76ReachesTheDialogWhileThePromptIsRegistered) {
  SameThreadWindow window;
  // The window stays attached only for this test. It is detached at the end so that the next test
  // finds none attached.
  AttachUiWindow(&window);
  {
    // The prompt is registered only for this scope, and its owner callback gives no parent widget.
    ManagerBacklogPrompt prompt([]() -> QWidget* { return nullptr; });
    ui_.DriveDialog([](kui::Dialog& d) { d.OnCommand(IDC_BACKLOG_PROMPT); });
    EXPECT_EQ(UiManagerBacklogPrompt(), kBacklogAnswerPrompt);
  }
  // No dialog registered: the waiting units are left for later.
  EXPECT_EQ(UiManagerBacklogPrompt(), kBacklogAnswerIgnore);
  DetachUiWindow();
}

// Issue 30: a request refused because the window is gone (shutdown) keeps
// the waiting units too.
TEST_F(ManagerBacklog, Issue30_RefusedRequestAnswersIgnore) {
  // This depends on the previous test having detached its window. With none attached, the request
  // is refused.
  EXPECT_FALSE(UiWindowAttached());
  EXPECT_EQ(UiManagerBacklogPrompt(), kBacklogAnswerIgnore);
}

using ClaimFormData = UnitPagesTest;

TEST_F(ClaimFormData, TwoLinesComeBackAsOneTextAndEscapeGivesNone) {
  struct Case {
    const char* why;
    const char* prompt;  // nullptr: the dialog's own
    bool escape;
    const char* want_prompt;
    const char* want_text;
    int want_result;
  };
  const Case kCases[] = {
      {"two lines and OK", "Serial number:", false, "Serial number:", "first\r\nsecond",
       kui::IDOK},
      {"escape", nullptr, true, "Prompt:", "", kui::IDCANCEL},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    CClaimFormDataDlg dlg;
    // With a null prompt the field is left alone, and the dialog shows its default "Prompt:".
    if (c.prompt) dlg.prompt = c.prompt;
    QString shown_prompt;
    bool open_after_enter = false;
    ui_.DriveDialog([&](kui::Dialog& d) {
      shown_prompt = d.GetDlgItemText(IDC_CLAIM_PROMPT);
      auto* edit = d.GetDlgItemAs<QPlainTextEdit>(IDC_CLAIM_TEXT);
      ASSERT_NE(edit, nullptr);
      QTest::keyClicks(edit, "first");
      // Return inside the multi-line edit adds a line break instead of accepting the dialog. The
      // two lines come back joined by \r\n.
      QTest::keyClick(edit, Qt::Key_Return);
      QTest::keyClicks(edit, "second");
      open_after_enter = d.IsRunning();
      if (c.escape) {
        QTest::keyClick(&d, Qt::Key_Escape);
      } else {
        d.OnCommand(kui::IDOK);
      }
    });
    EXPECT_EQ(dlg.DoModal(), c.want_result);
    EXPECT_TRUE(open_after_enter);
    EXPECT_EQ(shown_prompt, c.want_prompt);
    EXPECT_EQ(dlg.text, c.want_text);
  }
}

}  // namespace
}  // namespace kestrova

namespace kestrova {
namespace {

using RepairWiring = testing::UnitPagesTest;

// The substitute customer library lives in a directory fixed at build time.
const std::string kSubstitute = std::string(KESTROVA_SUBSTITUTE_CUSTOMER_DIR) + "/KestrovaCust.Dll";

// The RepairHooks constructor fills AppHooks, RunHooks and services, and leaving the scope clears
// all three.
TEST_F(RepairWiring, HooksReachTheDataSourcesWhileInstalled) {
  UnitServices services;
  {
    RepairHooks hooks(services);
    ASSERT_TRUE(AppHooks().load_customer_library);
    EXPECT_EQ(AppHooks().load_customer_library(), 0);  // none beside the program
    ASSERT_TRUE(hooks.customer_library().Load(kSubstitute));

    // After the substitute library is loaded, with both set to 3, the known IMEI yields the job of
    // "Ann" and two history entries. Unknown numbers yield nothing.
    cfg::DbJob = 3;
    cfg::DbHistory = 3;
    JobRecord job;
    ASSERT_TRUE(services.import_job);
    EXPECT_TRUE(services.import_job(kJobKeyImei, "", "351234567890123", &job));
    EXPECT_EQ(job.name, "Ann");
    EXPECT_FALSE(services.import_job(kJobKeyImei, "", "000", &job));

    ASSERT_TRUE(RunHooks().fetch_history);
    std::unique_ptr<DatalogList> history(
        static_cast<DatalogList*>(RunHooks().fetch_history("351234567890123")));
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->size(), 2u);
    EXPECT_EQ(RunHooks().fetch_history("unknown"), nullptr);

    cfg::DbJob = 1;  // the manager gives no job details
    EXPECT_FALSE(services.import_job(kJobKeyImei, "", "351234567890123", &job));
    // These are process-wide globals, so they are reset here so later tests start from 0.
    cfg::DbJob = 0;
    cfg::DbHistory = 0;
  }
  EXPECT_FALSE(AppHooks().load_customer_library);
  EXPECT_FALSE(RunHooks().fetch_history);
  EXPECT_FALSE(services.import_job);
}

// With DbHistory 1 the history thread's hook and the Hints command ask
// the manager server.
TEST_F(RepairWiring, HistoryAndHintsComeFromTheManager) {
  // The fake server's port is written to the TolvexPort registry value, so the manager client
  // connects to it.
  testing::FakeManager server;
  kplatform::RegKey key;
  ASSERT_EQ(kplatform::RegKey::Create(kplatform::Hive::kCurrentUser, AppRegistryKey(), &key), 0);
  ASSERT_EQ(key.SetDword("TolvexPort", server.port()), 0);
  server.Answer(testing::FakeManager::kHistory,
                std::string("DATALOG\x1b" "351234567890123\x1bU\x16" "END\x16\x04"));
  server.Answer(testing::FakeManager::kHints, std::string("HINT\x1b" "1\x1b" "4\x16" "END\x16\x04"));
  cfg::DbHistory = 1;
  ktest::TempDir spool_dir;
  // The spool file points into a temporary directory that is removed with the test.
  cfg::VDfile = spool_dir.Join("Kestrova-Manager.log");
  UnitServices services;
  {
    RepairHooks hooks(services);
    std::unique_ptr<DatalogList> history(
        static_cast<DatalogList*>(RunHooks().fetch_history("351234567890123")));
    ASSERT_NE(history, nullptr);
    ASSERT_EQ(history->size(), 1u);
    EXPECT_EQ(history->front().status_code, "U");

    // Each call builds a new run chain holding one RxLev result, because every show_hints call
    // takes its own chain.
    auto failures = [] {
      RunChain run(new RunRecord);
      run->results = new ResultRecord;
      run->results->kind = kMeasureRxLev;
      return run;
    };
    ASSERT_TRUE(services.show_hints);
    // With no show_hints_window set, show_hints returns false even when the server sends hints.
    EXPECT_FALSE(services.show_hints("351234567890123", failures(), "35-1234", "Run 1"))
        << "no hints window yet";
    HintList shown;
    hooks.show_hints_window = [&](HintList hints, RunChain, const std::string&,
                                  const std::string&) {
      shown = std::move(hints);
      return true;
    };
    EXPECT_TRUE(services.show_hints("351234567890123", failures(), "35-1234", "Run 1"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].unit_count, 4);
  }
  EXPECT_FALSE(services.show_hints);
  EXPECT_TRUE(boxes_.boxes().empty());
  // The history query is the second connection the fake server recorded.
  const std::vector<std::string> seen = server.Connections();
  ASSERT_GE(seen.size(), 2u);
  EXPECT_TRUE(seen[1].starts_with("HISTORY\x1b" "351234567890123"));
  cfg::DbHistory = 0;
  cfg::VDfile.clear();
}

}  // namespace
}  // namespace kestrova
