// kestrova-dist-setup as run.sh runs it: the registry it prepares for the
// bundled tree, and the station's own exchange database and data source
// that the sample exchange script connects to.
#include <dlfcn.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/bridge/message_box_recorder.h"
#include "core/config/config.h"
#include "core/config/printer_settings.h"
#include "core/config/settings.h"
#include "ktest/scoped_env.h"
#include "ktest/temp_dir.h"
#include "kplatform/registry.h"
#include "repair/printing/printer_setup.h"
#include "repair/tests/fake_print_device.h"

namespace {

using kplatform::Hive;
using kplatform::RegKey;

constexpr const char* kDist = KESTROVA_DIST_DIR;

std::string Canonical(const std::string& path) {
  return std::filesystem::canonical(path).string();
}

class DistSetupTest : public ::testing::Test {
 protected:
  DistSetupTest() : registry_("KESTROVA_REGISTRY", dir_.Join("registry").c_str()) {
    std::filesystem::create_directories(dir_.Join("registry"));
    std::filesystem::create_directories(data_);
  }

  // The program's exit code; its own environment is this process's.
  int Run(const std::vector<std::string>& args) {
    std::string cmd = KESTROVA_DIST_SETUP_PATH;
    for (const std::string& arg : args) cmd += " '" + arg + "'";
    cmd += " 2>" + dir_.Join("stderr.txt");
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  static std::string Text(Hive hive, const char* key_path, const char* name) {
    RegKey key;
    std::string text = "<absent>";
    if (RegKey::Open(hive, key_path, &key) == 0 && key.QueryString(name, &text) != 0) {
      text = "<absent>";
    }
    return text;
  }
  static std::string AppText(const char* name) {
    return Text(Hive::kCurrentUser, kestrova::kAppKeyPath, name);
  }
  static long AppNumber(const char* name) {
    RegKey key;
    uint32_t value = 0;
    if (RegKey::Open(Hive::kCurrentUser, kestrova::kAppKeyPath, &key) != 0 ||
        key.QueryDword(name, &value) != 0) {
      return -1;
    }
    return value;
  }

  // The one-line answer of `sql` on the exchange's SQLite file.
  std::string Query(const std::string& sql) const {
    sqlite3* db = nullptr;
    std::string answer = "<no database>";
    if (sqlite3_open_v2(db_path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      answer = "<no row>";
      sqlite3_exec(db, sql.c_str(), [](void* out, int, char** values, char**) {
        *static_cast<std::string*>(out) = values[0] ? values[0] : "<null>";
        return 0;
      }, &answer, nullptr);
    }
    sqlite3_close(db);
    return answer;
  }
  std::string db_path() const { return data_ + "/kestrova.db"; }

  ktest::TempDir dir_;
  ktest::ScopedEnv registry_;
  std::string data_ = dir_.Join("data");
};

TEST_F(DistSetupTest, WithADataDirectoryTheStationLogsToTheSampleExchangeAndTheManager) {
  ASSERT_EQ(Run({kDist, data_}), 0) << ktest::ReadFile(dir_.Join("stderr.txt"));
  const std::string tree = Canonical(kDist);
  const std::string data = Canonical(data_);

  EXPECT_EQ(Text(Hive::kLocalMachine, kestrova::kInstallKeyPath, "InstallDir"), tree);
  EXPECT_EQ(AppText("Configdir"), tree + "/Config");
  EXPECT_EQ(AppText("ControlScripts"), tree + "/Scripts/GSM 900 Quick Test.seq");
  EXPECT_EQ(AppNumber("SoftMode"), 1);
  // The simulated handset is in the bundled Imei.Ref.
  EXPECT_EQ(AppText("SimTAC") + AppText("SimRest"), "490154203237518");
  EXPECT_NE(ktest::ReadFile(tree + "/Config/English/Standard/Imei.Ref").find("\n490154\t"),
            std::string::npos);
  struct Number { const char* name; long want; };
  const Number kNumbers[] = {{"DbJob", 2},      {"DbHistory", 2},     {"LogODBC", 1},
                             {"LogVardeni", 1}, {"TolvexPort", 2323}, {"VDremote", -1}};
  for (const Number& n : kNumbers) {
    SCOPED_TRACE(n.name);
    EXPECT_EQ(AppNumber(n.name), n.want);
  }
  EXPECT_EQ(AppText("ODBCfile"), tree + "/Exchange/kestrova.odbc");
  EXPECT_TRUE(std::filesystem::is_regular_file(AppText("ODBCfile")));
  EXPECT_EQ(AppText("VDfile"), data + "/Kestrova-Manager.log");

  // Every table of the sample schema, empty but for the simulated handset's job.
  EXPECT_EQ(Query("SELECT IMEI || ' ' || JOBNUMBER FROM jobs"), "490154203237518 J1001");
  EXPECT_EQ(Query("SELECT count(*) FROM jobs"), "1");
  for (const char* table : {"sessions", "jobdata", "testruns", "testdata", "repairs"}) {
    SCOPED_TRACE(table);
    EXPECT_EQ(Query(std::string("SELECT count(*) FROM ") + table), "0");
  }
  const std::string ini = ktest::ReadFile(data_ + "/odbc.ini");
  EXPECT_NE(ini.find("[kestrova]\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("Database    = " + data + "/kestrova.db\n"), std::string::npos) << ini;
}

// The data source it writes is the one the sample script's connection line
// names, and it reaches the database it made.
TEST_F(DistSetupTest, TheSampleScriptsConnectionReachesTheNewDatabase) {
  ASSERT_EQ(Run({kDist, data_}), 0) << ktest::ReadFile(dir_.Join("stderr.txt"));
  const std::string script = ktest::ReadFile(std::string(kDist) + "/Exchange/kestrova.odbc");
  const size_t open = script.find('"');
  const size_t close = script.find('"', open + 1);
  ASSERT_NE(close, std::string::npos);
  std::string connection = script.substr(open + 1, close - open - 1);
  ASSERT_EQ(connection.rfind("DSN=kestrova;", 0), 0u) << connection;

  // The driver manager unloads the driver, and the driver its settings
  // library, at each disconnect; kept loaded, what they leak is named (and
  // suppressed) by their files.
  dlopen(KXODBC_SQLITE_DRIVER, RTLD_NOW | RTLD_NODELETE);
  dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NODELETE);
  ktest::ScopedEnv ini("ODBCINI", (data_ + "/odbc.ini").c_str());
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)));
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc)));
  const SQLRETURN connected =
      SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(connection.data()), SQL_NTS,
                       nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
  EXPECT_TRUE(SQL_SUCCEEDED(connected)) << "data source kestrova not reached";
  if (SQL_SUCCEEDED(connected)) {
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    char insert[] = "INSERT INTO sessions (IMEI, STATUS) VALUES ('490154203237518', 'P')";
    EXPECT_TRUE(SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(insert), SQL_NTS)));
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    SQLDisconnect(dbc);
  }
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  EXPECT_EQ(Query("SELECT IMEI FROM sessions"), "490154203237518");
}

// A second run keeps the units logged and every value the user changed;
// SoftMode alone is switched on again.
TEST_F(DistSetupTest, ASecondRunKeepsTheLoggedUnitsAndTheUsersChanges) {
  ASSERT_EQ(Run({kDist, data_}), 0);
  {
    RegKey app;
    ASSERT_EQ(RegKey::Open(Hive::kCurrentUser, kestrova::kAppKeyPath, &app), 0);
    ASSERT_EQ(app.SetDword("DbJob", 0), 0);
    ASSERT_EQ(app.SetDword("TolvexPort", 4000), 0);
    ASSERT_EQ(app.SetDword("SoftMode", 0), 0);
    ASSERT_EQ(app.SetString("ODBCfile", "/srv/shop.odbc"), 0);
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(db_path().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "INSERT INTO sessions (IMEI) VALUES ('490154203237518')", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  ktest::WriteFile(data_ + "/odbc.ini", "[kestrova]\nDriver = PostgreSQL Unicode\n");

  ASSERT_EQ(Run({kDist, data_}), 0) << ktest::ReadFile(dir_.Join("stderr.txt"));
  EXPECT_EQ(AppNumber("DbJob"), 0);
  EXPECT_EQ(AppNumber("TolvexPort"), 4000);
  EXPECT_EQ(AppText("ODBCfile"), "/srv/shop.odbc");
  EXPECT_EQ(AppNumber("SoftMode"), 1);
  EXPECT_EQ(Query("SELECT IMEI FROM sessions"), "490154203237518");
  EXPECT_EQ(ktest::ReadFile(data_ + "/odbc.ini"), "[kestrova]\nDriver = PostgreSQL Unicode\n");
}

// ux-1: on the bundled configuration Go/NoGo warned "Printer not defined"
// at every start and Print failed with "Error - Printer not defined for
// printing reports". Reports and forms now go to the PDF printer, into files
// of the data directory; a printer the user chose later is kept.
TEST_F(DistSetupTest, UX1_ReportsAndFormsPrintToPdfFilesOfTheDataDirectory) {
  ASSERT_EQ(Run({kDist, data_}), 0) << ktest::ReadFile(dir_.Join("stderr.txt"));
  const std::string data = Canonical(data_);
  kestrova::InstallPrinterServices();  // a stored printer must be installed to load
  struct Kind { const char* why; bool claim_forms; std::string pdf; };
  const Kind kKinds[] = {{"reports", false, data + "/Kestrova-Reports.pdf"},
                         {"claim forms", true, data + "/Kestrova-Forms.pdf"}};
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.why);
    kestrova::PrinterSetup setup;
    ASSERT_EQ(kestrova::LoadPrinterSetup(k.claim_forms, &setup), 1);
    EXPECT_EQ(setup.mode.device_name, kestrova::kPdfPrinterName);
    EXPECT_EQ(setup.names.output, k.pdf);
    EXPECT_EQ(setup.print_to_file, 1);
  }

  // Entering Go/NoGo mode with printing switched on finds both printers, and
  // a report prints into its file without a word.
  std::vector<std::string> printed_to;
  kestrova::testing::PrintLog log;
  kestrova::PrinterSystem system;
  system.make_device = [&](const kestrova::PrinterSetup& s) {
    printed_to.push_back(s.names.output);
    return std::make_unique<kestrova::testing::FakePrintDevice>(log);
  };
  system.gonogo_mode = [] { return true; };
  kestrova::SetPrinterSystem(system);
  kestrova::ForgetPrinterChoices();
  const int32_t saved_pass = kestrova::cfg::PrintResultsPass;
  const int32_t saved_form = kestrova::cfg::PrintWarrantyFormFail;
  kestrova::cfg::PrintResultsPass = 1;
  kestrova::cfg::PrintWarrantyFormFail = 1;
  {
    kestrova::MessageBoxRecorder boxes;
    kestrova::CheckGoNogoPrinters();
    EXPECT_NE(kestrova::OpenPrinterDC(false, false, std::nullopt), nullptr);
    EXPECT_EQ(boxes.count(), 0u) << boxes.last().text;
  }
  kestrova::cfg::PrintResultsPass = saved_pass;
  kestrova::cfg::PrintWarrantyFormFail = saved_form;
  kestrova::SetPrinterSystem({});
  kestrova::ForgetPrinterChoices();
  ASSERT_FALSE(printed_to.empty());
  // Each print makes a file of its own beside the set-up's (ux-2).
  const std::string beside = data + "/Kestrova-Reports-";
  EXPECT_EQ(printed_to.back().substr(0, beside.size()), beside) << printed_to.back();
  EXPECT_EQ(printed_to.back().substr(printed_to.back().size() - 4), ".pdf");

  // The user picks another report printer; a second run keeps it whole.
  kestrova::PrinterSetup office;
  office.mode.device_name = "Office";
  office.names = {"cups", "Office", ""};
  kestrova::SavePrinterSetup(0, office);
  ASSERT_EQ(Run({kDist, data_}), 0) << ktest::ReadFile(dir_.Join("stderr.txt"));
  RegKey app;
  ASSERT_EQ(RegKey::Open(Hive::kCurrentUser, kestrova::kAppKeyPath, &app), 0);
  std::vector<uint8_t> bytes;
  uint32_t type = 0;
  ASSERT_EQ(app.QueryValue("RepDevMode", &type, &bytes), 0);
  EXPECT_EQ(kestrova::DecodePrinterDevMode(bytes).value_or(kestrova::PrinterDevMode{}).device_name, "Office");
  ASSERT_EQ(app.QueryValue("RepDevNames", &type, &bytes), 0);
  EXPECT_EQ(kestrova::DecodePrinterDevNames(bytes).value_or(kestrova::PrinterDevNames{}).device, "Office");
  ASSERT_EQ(app.QueryValue("RepPrintToFile", &type, &bytes), 0);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 0, 0, 0}));
}

// Without a data directory nothing logs: a station of its own is the user's
// choice.
TEST_F(DistSetupTest, WithoutADataDirectoryNoTargetIsSwitchedOn) {
  ASSERT_EQ(Run({kDist}), 0) << ktest::ReadFile(dir_.Join("stderr.txt"));
  EXPECT_EQ(AppText("Configdir"), Canonical(kDist) + "/Config");
  for (const char* name : {"DbJob", "DbHistory", "LogODBC", "LogVardeni", "TolvexPort"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(AppNumber(name), -1);
  }
  EXPECT_EQ(AppText("ODBCfile"), "<absent>");
}

TEST_F(DistSetupTest, RefusesWhatItCannotUse) {
  // A tree without the sample schema: no database is left half made.
  ktest::TempDir bare;
  std::filesystem::create_directories(bare.Join("Config"));
  struct Case { const char* why; std::vector<std::string> args; int want; };
  const Case kCases[] = {
      {"no arguments", {}, 2},
      {"three arguments", {kDist, data_, data_}, 2},
      {"tree missing", {dir_.Join("nowhere")}, 2},
      {"data directory missing", {kDist, dir_.Join("nowhere")}, 2},
      {"no schema in the tree", {bare.path(), data_}, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(Run(c.args), c.want);
    EXPECT_FALSE(std::filesystem::exists(db_path()));
  }
}

}  // namespace
