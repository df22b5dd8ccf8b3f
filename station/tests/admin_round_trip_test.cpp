// A station's configuration carried to another computer with KestrovaAdmin:
// the registry as a shop sets a station up (the test head's port, job
// details, histories and logging through the sample exchange script, the
// manager's port and spool, printers, a second profile) is exported through
// the program's window, imported into an empty registry and exported again.
// Both files must be the same bytes, and the program must read the same
// settings from either registry.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QtTest/QTest>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "admin_dlg.h"
#include "core/config/config.h"
#include "core/bridge/message_box_recorder.h"
#include "core/config/settings.h"
#include "kplatform/registry.h"
#include "ktest/scoped_env.h"
#include "ktest/temp_dir.h"
#include "kui/test_mode.h"
#include "kui/testkit/app_environment.h"

namespace kestrova::station {
namespace {

[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new kui::testing::AppEnvironment("station_admin_test"));

using kplatform::Hive;
using kplatform::RegKey;
using Value = std::variant<int32_t, double, std::string>;

constexpr const char* kProfile = "Bench 2";

// Every setting of both tables as the program reads it from the registry in
// force (each starts from its default, so a value that did not arrive shows).
std::vector<std::pair<std::string, Value>> ReadSettings() {
  std::vector<std::pair<std::string, Value>> values;
  for (auto table : {ConfigTable(), TestSettingsTable()}) {
    ApplyTableDefaults(table);
    ReadConfigTable(table, 0);
    for (const ConfigValue& row : table) {
      Value v;
      if (row.text) v = *row.text;
      if (row.number) v = *row.number;
      if (row.real) v = *row.real;
      values.emplace_back(row.name, v);
    }
  }
  return values;
}

// What else the program reads of a station: printer set-ups and the
// manager's port and wait.
struct Station {
  std::vector<std::pair<std::string, Value>> settings;
  std::vector<std::pair<std::string, Value>> profile_settings;
  std::optional<PrinterSetup> claim_printer, report_printer;
  int manager_port = -1, manager_wait = -1;
};

std::optional<PrinterSetup> ReadPrinter(int claim_forms) {
  PrinterSetup setup;
  if (LoadPrinterSetup(claim_forms, &setup) != 1) return std::nullopt;
  return setup;
}

Station ReadStation() {
  Station s;
  s.settings = ReadSettings();
  s.claim_printer = ReadPrinter(1);
  s.report_printer = ReadPrinter(0);
  s.manager_port = ReadTolvexPort();
  s.manager_wait = ReadTolvexServerWait();
  SetProfileName(kProfile);
  s.profile_settings = ReadSettings();
  SetProfileName("");
  return s;
}

Value SettingOf(const Station& s, const std::string& name) {
  for (const auto& [n, v] : s.settings) {
    if (n == name) return v;
  }
  ADD_FAILURE() << "no setting " << name;
  return Value{};
}

class AdminRoundTrip : public ::testing::Test {
 protected:
  ~AdminRoundTrip() override {
    SetProfileName("");
    ApplyTableDefaults(ConfigTable());
    ApplyTableDefaults(TestSettingsTable());
  }

  // The station of the end-to-end run, saved the way the program saves it.
  void ConfigureStation() {
    ApplyTableDefaults(ConfigTable());
    ApplyTableDefaults(TestSettingsTable());
    cfg::TesterType = 0;
    cfg::ComPort = 3;  // the emulated head's pty, named by KESTROVA_COM4
    cfg::BaudRate = 4;
    cfg::DbJob = 2;
    cfg::DbHistory = 2;
    cfg::LogODBC = 1;
    cfg::LogVardeni = 1;
    cfg::ODBCfile = KESTROVA_DIST_DIR "/Exchange/kestrova.odbc";
    cfg::VDfile = dir_.Join("Log/Kestrova-Manager.log");
    cfg::Configdir = KESTROVA_DIST_DIR "/Config";
    cfg::ScriptDir = KESTROVA_DIST_DIR "/Scripts";
    cfg::DefaultScript = "GSM 900 Quick Test.seq";
    cfg::Name = "Zorvik Repairs";
    cfg::Address = "1 High Street\r\nSometown";  // kept with its own line-break marks
    cfg::Telephone = "+44 1234 567890";
    cfg::PrintWarrantyFormPass = 1;
    cfg::LogResultsPass = 1;
    cfg::LogResultsFail = 1;
    cfg::TopPowerLo = -2.25;
    cfg::IMSIdefault = "001019876543210";
    SaveConfiguration();
    SaveTestSettings();
    const LogFont font{.height = -12, .weight = 700, .face_name = "DejaVu Sans"};
    SavePrinterFonts(font, font, font, font);

    PrinterSetup claims;
    claims.mode.device_name = "Claims PDF";
    claims.names = {"pdf", "Claims PDF", dir_.Join("claim.pdf")};
    claims.print_to_file = 1;
    SavePrinterSetup(1, claims);
    PrinterSetup reports;
    reports.mode = {.device_name = "Bench Laser", .orientation = 2, .paper_size = 1, .copies = 2};
    reports.names = {"ipp", "Bench Laser", "ipp://127.0.0.1/printers/bench"};
    SavePrinterSetup(0, reports);

    RegKey app;
    ASSERT_EQ(RegKey::Create(Hive::kCurrentUser, AppRegistryKey(), &app), 0);
    ASSERT_EQ(app.SetDword("TolvexPort", 47023), 0);
    ASSERT_EQ(app.SetDword("TolvexServerWait", 5), 0);
    // The installation's own key, which never travels.
    RegKey install;
    ASSERT_EQ(RegKey::Create(Hive::kCurrentUser, kInstallKeyPath, &install), 0);
    ASSERT_EQ(install.SetString("InstallDir", KESTROVA_DIST_DIR), 0);

    // A second bench on the same computer: its own profile sub-key.
    SetProfileName(kProfile);
    cfg::ComPort = 5;
    cfg::DbHistory = 1;
    SaveConfiguration();
    SetProfileName("");
  }

  // Export... or Import... through the window, the file dialog answered
  // with `path`; the box the command ended with.
  QString RunCommand(int button_id, const std::string& path) {
    kui::ScriptedUi ui;
    kadmin::CAdminDlg dialog;
    dialog.SetFileDialogHook([&](QWidget*, const kadmin::FileDialogRequest&) {
      return std::optional<QString>(QString::fromStdString(path));
    });
    auto* button = dialog.GetDlgItemAs<QPushButton>(button_id);
    if (button == nullptr) {
      ADD_FAILURE() << "no button " << button_id;
      return {};
    }
    QTest::mouseClick(button, Qt::LeftButton);
    const std::vector<kui::BoxRecord> boxes = ui.boxes();
    if (boxes.size() != 1) {
      ADD_FAILURE() << boxes.size() << " boxes";
      return {};
    }
    return boxes[0].text;
  }

  ktest::TempDir dir_;
  MessageBoxRecorder core_boxes_;
};

TEST_F(AdminRoundTrip, AStationCarriedToAnEmptyRegistryExportsTheSameBytesAndReadsTheSame) {
  const std::string first = dir_.Join("station.cfg");
  const std::string second = dir_.Join("again.cfg");
  Station before;
  {
    ktest::ScopedEnv registry("KESTROVA_REGISTRY", dir_.Join("station-registry").c_str());
    ConfigureStation();
    before = ReadStation();
    EXPECT_EQ(RunCommand(kadmin::IDC_EXPORT, first),
              QStringLiteral("Configuration sucessfully exported"));
  }
  {
    ktest::ScopedEnv registry("KESTROVA_REGISTRY", dir_.Join("empty-registry").c_str());
    EXPECT_EQ(RunCommand(kadmin::IDC_IMPORT, first),
              QStringLiteral("Configuration sucessfully imported"));
    EXPECT_EQ(RunCommand(kadmin::IDC_EXPORT, second),
              QStringLiteral("Configuration sucessfully exported"));

    const std::string a = ktest::ReadFile(first), b = ktest::ReadFile(second);
    EXPECT_GT(a.size(), 1000u) << "the station's settings are in the file";
    EXPECT_TRUE(a == b) << "exports differ: " << a.size() << " and " << b.size() << " bytes";
    EXPECT_EQ(a.find("InstallDir"), std::string::npos) << "the installation's key travelled";

    const Station after = ReadStation();
    EXPECT_EQ(after.settings, before.settings);
    EXPECT_EQ(after.profile_settings, before.profile_settings);
    ASSERT_TRUE(after.claim_printer && before.claim_printer);
    EXPECT_EQ(after.claim_printer->mode, before.claim_printer->mode);
    EXPECT_EQ(after.claim_printer->names, before.claim_printer->names);
    EXPECT_EQ(after.claim_printer->print_to_file, 1);
    ASSERT_TRUE(after.report_printer && before.report_printer);
    EXPECT_EQ(after.report_printer->mode, before.report_printer->mode);
    EXPECT_EQ(after.report_printer->names, before.report_printer->names);
    EXPECT_EQ(after.manager_port, 47023);
    EXPECT_EQ(after.manager_wait, 5);

    RegKey install;
    EXPECT_NE(RegKey::Open(Hive::kCurrentUser, kInstallKeyPath, &install), 0)
        << "the installation's key travelled";
  }
  // The readings compared above are the station's, not two sets of defaults.
  EXPECT_EQ(std::get<int32_t>(SettingOf(before, "ComPort")), 3);
  EXPECT_EQ(std::get<int32_t>(SettingOf(before, "DbJob")), 2);
  EXPECT_EQ(std::get<std::string>(SettingOf(before, "ODBCfile")),
            KESTROVA_DIST_DIR "/Exchange/kestrova.odbc");
  EXPECT_EQ(std::get<double>(SettingOf(before, "TopPowerLo")), -2.25);
  ASSERT_FALSE(before.profile_settings.empty());
  EXPECT_NE(before.profile_settings, before.settings);
  EXPECT_EQ(core_boxes_.count(), 0u) << core_boxes_.last().text;
}

}  // namespace
}  // namespace kestrova::station
