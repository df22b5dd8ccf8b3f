// kestrova-dist-setup <tree> [<data directory>]: prepares the registry so
// that kestrova runs on the bundled installation tree with the simulated test
// set (run.sh).
// The machine's InstallDir and the user's Configdir, ControlScripts (the
// bundled quick test, so that Go/NoGo mode has a script to start) and the
// simulated handset's IMEI (SimTAC, SimRest) are written only when they are
// absent, so a configuration the user changed is kept; SoftMode is switched
// on every time.
//
// With a data directory the station also logs as a shop's would, on files
// of its own there: the sample exchange script (job details, unit histories
// and logging, DbJob 2, DbHistory 2, LogODBC) on the data source "kestrova"
// over the SQLite file kestrova.db, made from the sample schema with the
// sample job of the simulated handset; the service centre's details that
// the claim forms print; and the manager server on loopback port 2323
// (LogVardeni, TolvexPort; port 23 needs privilege) with its spool file
// there. The data source is written to
// the directory's odbc.ini, for ODBCINI to name. Reports and claim forms go
// to the always-installed PDF printer, into new files there named after
// Kestrova-Reports.pdf and Kestrova-Forms.pdf (one per print), so that Print
// and Go/NoGo mode find a printer.
// Files and values are again written only when absent: a second run keeps
// the logged units and any change the user made (a stored printer choice is
// kept whole).
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/config/config.h"
#include "core/config/printer_settings.h"
#include "kplatform/paths.h"
#include "kplatform/registry.h"
#include "repair/printing/printer_setup.h"

namespace {

using kplatform::Hive;
using kplatform::RegKey;

constexpr int kManagerPort = 2323;
constexpr const char* kSimTac = "490154";
constexpr const char* kSimRest = "203237518";

bool HasValue(const RegKey& key, const char* name) {
  std::vector<uint8_t> data;
  uint32_t type = 0;
  return key.QueryValue(name, &type, &data) == kplatform::kErrorSuccess;
}

bool Fail(const char* what) {
  std::fprintf(stderr, "kestrova-dist-setup: cannot write %s to the registry\n", what);
  return false;
}

bool SetTextIfAbsent(RegKey& key, const char* name, const std::string& value) {
  if (HasValue(key, name) || key.SetString(name, value) == 0) return true;
  return Fail(name);
}

bool SetNumberIfAbsent(RegKey& key, const char* name, int value) {
  if (HasValue(key, name) || key.SetDword(name, static_cast<uint32_t>(value)) == 0) return true;
  return Fail(name);
}

bool Setup(const std::string& tree) {
  RegKey install;
  if (RegKey::Create(Hive::kLocalMachine, kestrova::kInstallKeyPath, &install) != 0) {
    return Fail("the install key");
  }
  if (!SetTextIfAbsent(install, "InstallDir", tree)) return false;
  RegKey app;
  if (RegKey::Create(Hive::kCurrentUser, kestrova::kAppKeyPath, &app) != 0) {
    return Fail("the application key");
  }
  if (!SetTextIfAbsent(app, "Configdir", kplatform::JoinPath(tree, "Config"))) return false;
  const std::string quick_test = kplatform::JoinPath(tree, "Scripts/GSM 900 Quick Test.seq");
  if (!SetTextIfAbsent(app, "ControlScripts", quick_test)) return false;
  // The simulated handset is one the bundled Imei.Ref knows (a Telvaro
  // T-200 Classic), so a unit it registers has a maker, a type and their
  // code sets.
  if (!SetTextIfAbsent(app, "SimTAC", kSimTac) || !SetTextIfAbsent(app, "SimRest", kSimRest)) {
    return false;
  }
  if (app.SetDword("SoftMode", 1) != 0) return Fail("SoftMode");
  return true;
}

// The PDF printer for reports (Rep...) or claim forms (Wcf...), printing
// into `pdf_path`; a set-up already stored is kept.
bool SetPdfPrinterIfAbsent(RegKey& key, bool claim_forms, const std::string& pdf_path) {
  const std::string prefix = claim_forms ? "Wcf" : "Rep";
  if (HasValue(key, (prefix + "DevMode").c_str())) return true;
  kestrova::PrinterSetup setup;
  setup.mode.device_name = kestrova::kPdfPrinterName;
  setup.names = {"pdf", kestrova::kPdfPrinterName, pdf_path};
  setup.print_to_file = 1;
  // The mode goes last: a set-up is taken as stored once its mode is there.
  if (key.SetBinary(prefix + "DevNames", kestrova::EncodePrinterDevNames(setup.names)) != 0 ||
      key.SetDword(prefix + "PrintToFile", 1) != 0 ||
      key.SetBinary(prefix + "DevMode", kestrova::EncodePrinterDevMode(setup.mode)) != 0) {
    return Fail(claim_forms ? "the claim-form printer" : "the report printer");
  }
  return true;
}

bool ReadText(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  if (!in) {
    std::fprintf(stderr, "kestrova-dist-setup: cannot read %s\n", path.c_str());
    return false;
  }
  *text = bytes.str();
  return true;
}

// The sample schema and the sample job into a new database file; an
// existing file is kept.
bool MakeDatabase(const std::string& exchange_dir, const std::string& db_path) {
  if (std::filesystem::exists(db_path)) return true;
  std::string schema, jobs;
  if (!ReadText(kplatform::JoinPath(exchange_dir, "schema.sql"), &schema) ||
      !ReadText(kplatform::JoinPath(exchange_dir, "sample-jobs.sql"), &jobs)) {
    return false;
  }
  const std::string sql = "BEGIN;\n" + schema + "\n" + jobs + "\nCOMMIT;\n";
  sqlite3* db = nullptr;
  char* message = nullptr;
  bool ok = sqlite3_open(db_path.c_str(), &db) == SQLITE_OK &&
            sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK;
  if (!ok) {
    std::fprintf(stderr, "kestrova-dist-setup: cannot make %s: %s\n", db_path.c_str(),
                 message ? message : sqlite3_errmsg(db));
  }
  sqlite3_free(message);
  sqlite3_close(db);
  // A half-made file would be kept by the next run.
  if (!ok) std::filesystem::remove(db_path);
  return ok;
}

bool WriteDataSource(const std::string& ini_path, const std::string& db_path) {
  if (std::filesystem::exists(ini_path)) return true;
  std::ofstream out(ini_path, std::ios::binary);
  out << "; The data source of the sample exchange script (see dist/Exchange/odbc.ini).\n"
         "[kestrova]\n"
         "Description = Kestrova exchange, one station on a SQLite file\n"
         "Driver      = SQLite3\n"
         "Database    = " << db_path << "\n"
         "Timeout     = 2000\n";
  out.close();
  if (!out) {
    std::fprintf(stderr, "kestrova-dist-setup: cannot write %s\n", ini_path.c_str());
    return false;
  }
  return true;
}

bool SetupLogging(const std::string& tree, const std::string& data) {
  const std::string db_path = kplatform::JoinPath(data, "kestrova.db");
  if (!MakeDatabase(kplatform::JoinPath(tree, "Exchange"), db_path)) return false;
  if (!WriteDataSource(kplatform::JoinPath(data, "odbc.ini"), db_path)) return false;
  RegKey app;
  if (RegKey::Create(Hive::kCurrentUser, kestrova::kAppKeyPath, &app) != 0) {
    return Fail("the application key");
  }
  // The service centre's details, which the bundled claim forms print.
  if (!SetTextIfAbsent(app, "Name", "Kestrova Sample Repairs") ||
      !SetTextIfAbsent(app, "Address", "1 Bench Street, Testford") ||
      !SetTextIfAbsent(app, "Telephone", "01632 960000")) {
    return false;
  }
  if (!SetPdfPrinterIfAbsent(app, false, kplatform::JoinPath(data, "Kestrova-Reports.pdf")) ||
      !SetPdfPrinterIfAbsent(app, true, kplatform::JoinPath(data, "Kestrova-Forms.pdf"))) {
    return false;
  }
  return SetTextIfAbsent(app, "ODBCfile", kplatform::JoinPath(tree, "Exchange/kestrova.odbc")) &&
         SetNumberIfAbsent(app, "DbJob", 2) && SetNumberIfAbsent(app, "DbHistory", 2) &&
         SetNumberIfAbsent(app, "LogODBC", 1) && SetNumberIfAbsent(app, "LogVardeni", 1) &&
         SetNumberIfAbsent(app, "TolvexPort", kManagerPort) &&
         SetTextIfAbsent(app, "VDfile", kplatform::JoinPath(data, "Kestrova-Manager.log"));
}

bool ExistingDirectory(const char* arg, std::filesystem::path* out) {
  std::error_code ec;
  *out = std::filesystem::canonical(arg, ec);
  if (ec || !std::filesystem::is_directory(*out)) {
    std::fprintf(stderr, "kestrova-dist-setup: %s is no directory\n", arg);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: kestrova-dist-setup <installation tree> [<data directory>]\n");
    return 2;
  }
  std::filesystem::path tree, data;
  if (!ExistingDirectory(argv[1], &tree)) return 2;
  if (argc == 3 && !ExistingDirectory(argv[2], &data)) return 2;
  if (!Setup(tree.string())) return 1;
  if (argc == 3 && !SetupLogging(tree.string(), data.string())) return 1;
  return 0;
}
