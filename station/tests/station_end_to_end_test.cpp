// One repair station end to end, as a shop runs it: the emulated R740 head
// with a handset scenario on a pty, kmorv serving the history manager on a
// loopback port, the bundled sample exchange script on a SQLite file, and
// the program's main window over them, configured through a registry of
// its own. A unit is registered by the shipped quick test, given repair
// codes and a part from the bundled configuration, and completed with its
// claim form printed to a PDF file; then it is looked for where each
// subsystem keeps it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPrintDialog>
#include <QTimer>
#include <QTreeWidgetItem>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gui/results/auto_results_page.h"
#include "cdlib.h"
#include "gui/unit/completed_phone_dlg.h"
#include "core/config/config.h"
#include "core/config/config_dirs.h"
#include "core/run/current_script.h"
#include "core/unit/current_unit.h"
#include "core/bridge/message_box.h"
#include "core/results/results_store.h"
#include "core/config/run_services.h"
#include "core/config/settings.h"
#include "core/testkit/sim_test_set.h"
#include "core/connection/testset_session.h"
#include "gui/results/details_model.h"
#include "gui/results/details_page.h"
#include "e2e_head_process.h"
#include "gui/tests/gui_fixture.h"
#include "kplatform/registry.h"
#include "ktest/clock_ticker.h"
#include "ktest/command_output.h"
#include "ktest/free_port.h"
#include "ktest/scoped_env.h"
#include "ktest/sqlite_file.h"
#include "ktest/temp_dir.h"
#include "gui/main/main_dlg.h"
#include "gui/repair/manager_backlog_dlg.h"
#include "manager_server.h"
#include "repair/claim/claim_form_config.h"
#include "repair/printing/printer_setup.h"
#include "repair/repair_config.h"
#include "gui/repair/repair_entry_dlgs.h"
#include "gui/main/repair_hooks.h"
#include "gui/repair/repair_tree_ctrl.h"

namespace kestrova::station {
namespace {

namespace fs = std::filesystem;

const std::string kDist = KESTROVA_DIST_DIR;

using ktest::SqliteExec;
using ktest::SqliteRows;

// The job the exchange holds for the handset (DbJob 2).
constexpr char kJob[] =
    "INSERT INTO jobs (NAME, ADDRESS, TELEPHONE, IMEI, PROBLEM, JOBNUMBER, DATERECEIVED, "
    "WARRANTYSTATUS, WARRANTYREF) VALUES ('R. Amsel', '1 High Street', '01632 960123', "
    "'351234567890124', 'Dead', 'J58', '14/12/2026', 1, 'W-58')";

// A claim form over the Mobrik code set's sections; the part is a section
// of the repair's entry, so its loop sits in the repair's.
constexpr char kShopClaimForm[] =
    "<head>\r\n<title name=\"Shop Warranty Claim\">\r\n</head>\r\n<body>\r\n"
    "<printer orientation=portrait>\r\nWARRANTY CLAIM<br>\r\n"
    "From #NAME#, #TELEPHONE#<br>\r\n"
    "Job: %JOBNUMBER% for %NAME%<br>\r\nIMEI: #IMEI#<br>\r\n"
    "Unit: #MANUFACTURER#\\ #TYPE#<br>\r\nSymptom: $FAULT:*$<br>\r\n"
    "<loop name=\"MREPAIR\">Repair: $MREPAIR:*$ value $MREPAIR:t*$<br>\r\n"
    "<loop name=\"PARTS\">Part: $PARTS:MANSTOCKCODE$ - $PARTS:DESC$<br></loop></loop>\r\n"
    "Notes: #NOTES#\r\n</body>\r\n";

// Bytes of the spool after its resume offset: the units still waiting. A
// pass that sent everything removes the file.
long WaitingBytes(const std::string& spool) {
  std::error_code ec;
  const auto size = fs::file_size(spool, ec);
  if (ec) return fs::exists(spool) ? -1 : 0;
  return static_cast<long>(size) - std::atol(ktest::ReadFile(spool).substr(0, 32).c_str());
}

// The data source "kestrova" on a SQLite file, the same for the whole
// program: the driver manager reads its ini files once per process.
const std::string& OdbcDatabase() {
  static const ktest::TempDir* const home = new ktest::TempDir;  // outlives every suite
  static const std::string db = [] {
    const std::string path = home->Join("kestrova.db");
    ktest::UseSqliteDataSource(*home, "kestrova", path, KXODBC_SQLITE_DRIVER);
    return path;
  }();
  return db;
}

// The shop the suite shares: the head and the manager server stay up for
// every test; each test brings up its own window on a registry of its own.
struct Shop {
  ktest::TempDir tree;         // configuration, spool, PDFs, logs
  ktest::TempDir server_home;  // the manager's KDBASE
  HeadProcess head;
  std::unique_ptr<ManagerServer> server;
  int port = -1;
  std::string db;      // the exchange's, emptied for each suite
  std::string config;  // the station's copy of the bundled configuration
  std::vector<std::unique_ptr<ktest::ScopedEnv>> env;
  std::string why_not;  // empty when everything came up
};
Shop* g_shop = nullptr;

class StationEndToEnd : public testing::MainWindowTest {
 protected:
  static void SetUpTestSuite() {
    g_shop = new Shop;
    Shop& s = *g_shop;
    s.db = OdbcDatabase();
    s.env.push_back(std::make_unique<ktest::ScopedEnv>("XDG_RUNTIME_DIR", s.tree.path().c_str()));
    std::error_code ec;
    fs::remove(s.db, ec);
    s.why_not = SqliteExec(s.db, ktest::ReadFile(kDist + "/Exchange/schema.sql"));
    if (!s.why_not.empty()) return;

    // The shop's claim form for the Mobrik code set, chosen as Select Forms
    // would write it.
    s.config = s.tree.Join("Config");
    fs::copy(kDist + "/Config", s.config, fs::copy_options::recursive);
    const std::string mobrik = s.config + "/English/Standard/WarrantyCodes/Mobrik";
    s.tree.Write("Config/English/Standard/WarrantyCodes/Mobrik/ShopClaim.wcf", kShopClaimForm);
    if (!WriteFormsList(mobrik + "/Forms", {"ShopClaim.wcf"})) {
      s.why_not = "cannot write the Forms list";
      return;
    }
    s.why_not = SqliteExec(s.db, kJob);
    if (!s.why_not.empty()) return;

    if (!s.head.Start(R740_SCENARIO_DIR "/handset.scenario", s.tree.Join("head.log"))) {
      s.why_not = "r740-head did not start";
      return;
    }
    s.env.push_back(std::make_unique<ktest::ScopedEnv>("KESTROVA_COM1", s.head.device().c_str()));

    s.port = ktest::FreeLoopbackPort();
    s.server = std::make_unique<ManagerServer>(s.server_home, ktest::ReadFile(HISTORY_MANAGER_KMV));
    if (!s.server->stored()) {
      s.why_not = "the manager function was not stored";
    } else if (s.port <= 0 || !s.server->Start(s.port)) {
      s.why_not = "kmorv did not listen: " + s.server->Errors();
    }
  }
  static void TearDownTestSuite() {
    delete g_shop;
    g_shop = nullptr;
  }

  StationEndToEnd() : saved_hooks_(RunHooks()) {}
  ~StationEndToEnd() override {
    dlg_.reset();
    RunHooks() = saved_hooks_;
    RemoveRepairConfigHooks();
    FreeRepairConfig();
    ForgetPrinterChoices();
    TestRuns().DeleteAllRuns(nullptr, false);
    FreeCurrentScript();
    CloseTestSet();
  }

  // The station's registry, as its settings sheets would leave it.
  void WriteRegistry(const std::string& spool, const std::string& pdf) {
    using kplatform::Hive;
    using kplatform::RegKey;
    RegKey machine;
    ASSERT_EQ(RegKey::Create(Hive::kLocalMachine, kInstallKeyPath, &machine), 0);
    ASSERT_EQ(machine.SetString("InstallDir", kDist), 0);
    RegKey app;
    ASSERT_EQ(RegKey::Create(Hive::kCurrentUser, kAppKeyPath, &app), 0);
    struct Text {
      const char* name;
      std::string value;
    };
    const Text texts[] = {
        {"Configdir", g_shop->config},
        {"ODBCfile", kDist + "/Exchange/kestrova.odbc"},
        {"VDfile", spool},
        {"Name", "Kestrova Repairs"},
        {"Address", "2 Mill Lane"},
        {"Telephone", "0113 4960000"},
    };
    for (const Text& t : texts) ASSERT_EQ(app.SetString(t.name, t.value), 0) << t.name;
    struct Number {
      const char* name;
      uint32_t value;
    };
    const Number numbers[] = {
        {"TesterType", 0},
        {"ComPort", 0},
        {"BaudRate", 2},
        {"SoftMode", 0},
        {"DbJob", 2},
        {"DbHistory", 2},
        {"LogVardeni", 1},
        {"LogODBC", 1},
        {"LocalCodes", 0},
        {"TolvexPort", static_cast<uint32_t>(g_shop->port)},
        // The link's reply wait runs on the fake clock, which the ticker
        // moves on fast while the server answers in real time: an hour of
        // it is a few real seconds.
        {"TolvexServerWait", 3600},
    };
    for (const Number& n : numbers) ASSERT_EQ(app.SetDword(n.name, n.value), 0) << n.name;
    PrinterSetup setup;
    setup.mode.device_name = kPdfPrinterName;
    setup.names = {"pdf", kPdfPrinterName, pdf};
    setup.print_to_file = 1;
    SavePrinterSetup(1, setup);
  }

  // The program's start: the configuration from the registry, the test
  // set on COM1 (the head's pty), the repair configuration, the window.
  void StartStation(const std::string& spool, const std::string& pdf) {
    ASSERT_TRUE(g_shop->why_not.empty()) << g_shop->why_not;
    ASSERT_NO_FATAL_FAILURE(WriteRegistry(spool, pdf));
    LoadStartupConfig();
    ASSERT_TRUE(ui_.boxes().empty()) << ui_.last_box().text.toStdString();
    ResetConfigDirWarnings();
    InstallTestSetSession();
    InstallRepairConfigHooks();
    dlg_ = StartWindowOn(nullptr);
    ASSERT_EQ(IsTestSetOpen(), 1) << ui_.last_box().text.toStdString();
  }

  void RunQuickTest() {
    ASSERT_EQ(LoadScriptFile(kDist + "/Scripts/GSM 900 Quick Test.seq"), 1);
    dlg_->SetScriptName(TheScript().path.c_str());
    const int runs = dlg_->auto_results_page().GetRowCount();
    dlg_->OnRunScript();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg_->auto_results_page().GetRowCount() == runs + 1; },
                                10000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return !dlg_->run_control().RunActive() && dlg_->run_control().idle_event().IsSet() &&
                 dlg_->run_control().HistoryBusy() == 0;
        },
        10000));
    const RunRecord* run = TestRuns().last_run();
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->complete, 1);
    EXPECT_EQ(run->failed, 0);
  }

  // Through the tree's menus, as the operator enters them: a symptom, a
  // repair that asks for a value, and a part of that repair's list.
  void EnterRepairData() {
    CRepairTreeCtrl& tree = dlg_->repair_tree();
    auto section = [&](int i) { return tree.topLevelItem(0)->child(i); };
    ASSERT_TRUE(tree.OpenMenu(section(0)).has_value());
    tree.OnMenuCommand(kFirstOptionCommand);  // No power
    ui_.DriveDialog([](kui::Dialog& d) {
      QTest::keyClicks(d.GetDlgItemAs<QLineEdit>(IDC_VALUE_TEXT), "BX-58");
      d.OnCommand(kui::IDOK);
    });
    ASSERT_TRUE(tree.OpenMenu(section(1)).has_value());
    tree.OnMenuCommand(kFirstOptionCommand);  // Board exchanged
    ui_.DriveDialog([](kui::Dialog& d) {
      QTest::keyClicks(d.GetDlgItemAs<QLineEdit>(IDC_PART_ENTRY), "l-200");
      d.OnCommand(kui::IDOK);
    });
    QTreeWidgetItem* repair = section(1)->child(0);
    ASSERT_NE(repair, nullptr);
    ASSERT_TRUE(tree.OpenMenu(repair->child(0)).has_value());  // its parts
    tree.OnMenuCommand(ID_ADD_PART_CODE);
    EXPECT_EQ(ui_.pending_dialog_scripts(), 0u);
    EXPECT_EQ(tree.data_item_count(), 3);
  }

  // Done, the first status (Repaired/Passed), the claim form ticked; with
  // `log_backlog`, the units waiting for the manager are logged too.
  void CompleteUnit(const std::string& notes, bool log_backlog = false) {
    bool form_ticked = false;
    ui_.DriveDialog([&](kui::Dialog& d) {
      form_ticked = d.IsDlgButtonChecked(IDC_COMPLETE_WARRANTY_FORM) != 0;
      d.SetDlgItemText(IDC_COMPLETE_NOTES, QString::fromStdString(notes));
      d.OnCommand(kui::IDOK);
    });
    if (log_backlog) {
      ui_.DriveDialog([](kui::Dialog& d) {
        EXPECT_EQ(d.GetDialogId(), IDD_MANAGER_BACKLOG);
        d.OnCommand(IDC_BACKLOG_LOG_ALL);
      });
    }
    // The stored claim-form printer is taken without asking; a print
    // dialog that came up anyway is counted and accepted as offered.
    QTimer accept_print;
    accept_print.callOnTimeout([&] {
      if (auto* print = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
        print_dialogs_.push_back(print->windowTitle().toStdString());
        print->accept();
      }
    });
    accept_print.start(10);
    dlg_->OnCommand(IDC_DONE);
    accept_print.stop();
    EXPECT_TRUE(form_ticked);
  }

  // The library's settling pauses pass on the process's fake clock; the
  // head, a process of its own, answers in real time, so the clock moves
  // on slowly enough (10 ms a tick) that the library's reply and protocol
  // time-outs outlast a busy machine's delays.
  kplatform::ScopedClock clock_{&testing::ProcessFakeClock()};
  ktest::ClockTicker ticker_{&testing::ProcessFakeClock(), kplatform::Millis(10)};
  RunServices saved_hooks_;
  std::unique_ptr<CMainDlg> dlg_;
  std::vector<std::string> print_dialogs_;
};

// The handset's IMEI, as the scenario's identity report gives it (the
// check digit is the program's).
constexpr char kImei[] = "351234567890124";

int CountResults(const RunRecord& run) {
  int n = 0;
  for (const ResultRecord* r = run.results; r != nullptr; r = r->next) ++n;
  return n;
}

// One section's entries: "KEY code=value [KEY part]".
std::string SectionText(const RepairSection& section) {
  std::string text;
  for (const RepairEntry& entry : section.entries) {
    text += " " + section.key;
    for (const RepairPathElement& e : entry.path) {
      text +=
          " " + (e.part ? e.part->man_stock_code : e.code + " (" + e.code_text.value_or("") + ")");
    }
    for (const RepairSection& child : entry.children) text += " [" + SectionText(child) + " ]";
  }
  return text;
}

// A visit as the Details page holds it, on one line.
std::string VisitText(const DatalogRecord& visit) {
  int runs = 0, results = 0;
  for (const RunRecord* run = visit.runs.get(); run != nullptr; run = run->next) {
    ++runs;
    results += CountResults(*run);
  }
  std::string text = visit.imei + " " + visit.status_code + " " + visit.status_text + ", " +
                     visit.manufacturer + " " + visit.type + ", notes \"" + visit.notes +
                     "\", job " + (visit.job ? visit.job->job_number : "none") + ", runs " +
                     std::to_string(runs) + ", results " + std::to_string(results) + ",";
  for (const RepairSection& section : visit.repair) text += SectionText(section);
  return text;
}

// The text, laid out, of the one PDF that printing made beside the
// set-up's file `pdf` for the unit `imei` (named after both and the time).
std::string PdfText(const std::string& pdf, const std::string& imei) {
  const std::filesystem::path setup(pdf);
  const std::string prefix = setup.stem().string() + "-" + imei + "-";
  std::vector<std::string> printed;
  for (const auto& e : std::filesystem::directory_iterator(setup.parent_path())) {
    if (e.path().filename().string().rfind(prefix, 0) == 0) printed.push_back(e.path().string());
  }
  if (printed.size() != 1) return "<" + std::to_string(printed.size()) + " files " + prefix + "*>";
  return ktest::CommandOutput("pdftotext -layout '" + printed[0] + "' -");
}

// How many units the manager keeps under the handset's IMEI.
int KeptUnits() {
  const std::string listing = KdbmUnits(g_shop->server_home.path());
  const size_t at = listing.find(std::string(kImei) + " [");
  return at == std::string::npos ? 0 : std::atoi(listing.c_str() + at + std::strlen(kImei) + 2);
}

TEST_F(StationEndToEnd, AUnitIsTestedCompletedLoggedAndReadBack) {
  const std::string pdf = g_shop->tree.Join("claim.pdf");
  ASSERT_NO_FATAL_FAILURE(StartStation(g_shop->tree.Join("kestrova.spl"), pdf));
  ASSERT_NO_FATAL_FAILURE(RunQuickTest());
  ASSERT_EQ(TheCurrentUnit().CurrentImeiDigits(), kImei) << "registered by the run";
  EXPECT_EQ(dlg_->GetDlgItemText(IDC_MOBILE_TYPE), "Mobrik (M5 GPRS)");
  const DetailsModel& details = dlg_->details_page().model();
  ASSERT_TRUE(details.job().has_value()) << "the exchange holds the handset's job";
  EXPECT_EQ(details.job()->job_number, "J58");
  EXPECT_TRUE(details.history().empty()) << "a first visit";
  const int results = CountResults(*TestRuns().last_run());
  EXPECT_GT(results, 5);
  // The run went over the head link: the registration, the page, the
  // transmitter and receiver reads, the network's clear.
  const std::string head_log = ktest::ReadFile(g_shop->tree.Join("head.log"));
  for (const char* pair : {" IL ", " CP ", " DV ", " DS ", " CC "}) {
    EXPECT_NE(head_log.find(pair), std::string::npos) << pair;
  }
  ASSERT_NO_FATAL_FAILURE(EnterRepairData());
  ASSERT_NO_FATAL_FAILURE(CompleteUnit("first visit"));
  EXPECT_TRUE(TheCurrentUnit().imei_text().empty()) << "completed units are cleared";
  EXPECT_TRUE(print_dialogs_.empty()) << print_dialogs_.front();
  EXPECT_TRUE(ui_.boxes().empty()) << ui_.last_box().text.toStdString();

  // The exchange's rows of the unit: its session, run, results, repair
  // data and job.
  const std::string& db = g_shop->db;
  EXPECT_EQ(SqliteRows(db, "SELECT IMEI, STATUS, SUBSTATUS, MANUFACTURER, TYPE, NOTES FROM sessions"),
            std::vector<std::string>{std::string(kImei) +
                                     "|P|Repaired/Passed|Mobrik|M5 GPRS|first visit"});
  EXPECT_EQ(SqliteRows(db, "SELECT count(*), sum(FAILED) FROM testruns WHERE IKEY = 1"),
            std::vector<std::string>{"1|0"});
  EXPECT_EQ(SqliteRows(db, "SELECT count(*) FROM testdata WHERE IKEY = 1"),
            std::vector<std::string>{std::to_string(results)});
  EXPECT_EQ(
      SqliteRows(db,
           "SELECT SECTION, CODE, TEXT, MANSTOCKCODE FROM repairs WHERE IKEY = 1 "
           "ORDER BY ENTRY, ELEMENT"),
      (std::vector<std::string>{"FAULT|S01|No power|", "MREPAIR|M01|Board exchanged: BX-58|",
                                "PARTS|||MB-KEY-05"}));
  EXPECT_EQ(SqliteRows(db, "SELECT IMEI, JOBNUMBER FROM jobdata WHERE IKEY = 1"),
            std::vector<std::string>{std::string(kImei) + "|J58"});

  // The manager kept it.
  const std::string listing = KdbmUnits(g_shop->server_home.path());
  EXPECT_NE(listing.find(std::string(kImei) + " [1]"), std::string::npos) << listing;

  // The claim form on paper: the job, the IMEI, the codes and the part.
  const std::string text = PdfText(pdf, kImei);
  for (const char* want :
       {"From Kestrova Repairs, 0113 4960000", "Job: J58 for R. Amsel", "IMEI: 351234567890124",
        "Unit: Mobrik M5 GPRS", "Symptom: S01", "Repair: M01 value BX-58",
        "Part: MB-KEY-05 - Keypad mat M5", "Notes: first visit"}) {
    EXPECT_NE(text.find(want), std::string::npos) << want << " in\n" << text;
  }

  // The handset comes back: each source's history shows the first visit
  // on the Details page, the same from both.
  const std::string first_visit =
      std::string(kImei) +
      " P Repaired/Passed, Mobrik M5 GPRS, notes \"first visit\", job J58, runs 1, "
      "results " +
      std::to_string(results) +
      ", FAULT S01 (No power) MREPAIR M01 (Board exchanged: BX-58) [ PARTS MB-KEY-05 ]";
  struct Source {
    const char* why;
    int db_history;
  };
  for (const Source& source : {Source{"exchange", 2}, Source{"manager", 1}}) {
    SCOPED_TRACE(source.why);
    cfg::DbHistory = source.db_history;  // as the Data Sources sheet sets it
    ui_.AnswerBoxes({kui::IDYES});       // the visit's run is dropped with it
    dlg_->ClearUnit();
    ASSERT_NO_FATAL_FAILURE(RunQuickTest());
    ASSERT_EQ(details.history().size(), 1u) << ui_.last_box().text.toStdString();
    EXPECT_EQ(VisitText(details.history()[0]), first_visit);
  }
}

// The manager is away: the unit waits in the spool while the exchange logs
// it at once; the next completion after the server is back sends both, in
// their order, and the manager's history shows them so.
TEST_F(StationEndToEnd, AUnitWaitsInTheSpoolWhileTheManagerIsAway) {
  const std::string spool = g_shop->tree.Join("away.spl");
  ASSERT_NO_FATAL_FAILURE(StartStation(spool, g_shop->tree.Join("away.pdf")));
  const int kept_before = KeptUnits();
  g_shop->server->Stop();
  // The operator gives up on the link (Cancel, No) rather than retrying.
  ui_.SetBoxAnswerer([](const kui::BoxRecord& box) {
    switch (box.flags & 0xF) {
      case kMbRetryCancel:
        return kIdCancel;
      case kMbYesNo:
        return kIdNo;
      default:
        return kIdOk;
    }
  });
  ASSERT_NO_FATAL_FAILURE(RunQuickTest());
  ASSERT_NO_FATAL_FAILURE(EnterRepairData());
  ASSERT_NO_FATAL_FAILURE(CompleteUnit("waited"));
  EXPECT_TRUE(TheCurrentUnit().imei_text().empty()) << "completed, if not yet sent";
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_TRUE(ui_.boxes()[0].text.startsWith("Error connecting to Kestrova-Manager server."))
      << ui_.boxes()[0].text.toStdString();
  EXPECT_GT(WaitingBytes(spool), 0);
  EXPECT_EQ(SqliteRows(g_shop->db, "SELECT count(*) FROM sessions WHERE NOTES = 'waited'"),
            std::vector<std::string>{"1"});

  ASSERT_TRUE(g_shop->server->Start(g_shop->port)) << g_shop->server->Errors();
  ui_.Clear();
  ASSERT_NO_FATAL_FAILURE(RunQuickTest());
  ASSERT_NO_FATAL_FAILURE(EnterRepairData());
  ASSERT_NO_FATAL_FAILURE(CompleteUnit("next", true));
  EXPECT_TRUE(ui_.boxes().empty()) << ui_.last_box().text.toStdString();
  EXPECT_EQ(ui_.pending_dialog_scripts(), 0u) << "the backlog was offered";
  EXPECT_EQ(WaitingBytes(spool), 0);
  EXPECT_EQ(KeptUnits(), kept_before + 2) << KdbmUnits(g_shop->server_home.path());
  EXPECT_EQ(SqliteRows(g_shop->db,
                 "SELECT NOTES FROM sessions WHERE NOTES IN ('waited', 'next') "
                 "ORDER BY IKEY"),
            (std::vector<std::string>{"waited", "next"}));

  // The handset's IMEI entered again: the manager's history holds both,
  // the one that waited first.
  cfg::DbHistory = 1;
  ASSERT_EQ(dlg_->SetCurrentMobile(kImei, -1, 0), 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return dlg_->run_control().HistoryBusy() == 0; }, 10000));
  const DatalogList& history = dlg_->details_page().model().history();
  ASSERT_GE(history.size(), 2u);
  EXPECT_EQ(history[history.size() - 2].notes, "waited");
  EXPECT_EQ(history[history.size() - 1].notes, "next");
}

}  // namespace
}  // namespace kestrova::station
