/*
 * Copies the Repair, General, Database and Job details settings into page members on construction
 * and writes them back in Store. The Database page also maps between stored data-source kinds and
 * the positions of the lists its window shows. It refuses OK when an existing intermediate file
 * would be left behind or the Exchange configuration file is missing or unreadable. The Job
 * details page asks before it passes with no automatic import.
 */
#include "authoring/sysconfig/sysconfig_repair_model.h"

#include <cstdio>

#include "authoring/sysconfig/sysconfig_strings.h"
#include "core/bridge/core_strings.h"
#include "core/config/settings.h"
#include "core/bridge/string_table.h"
#include "kplatform/paths.h"

namespace kestrova {

namespace {

bool FileExists(const std::string& path) {
  std::string found;
  // The path is matched without regard to case; the spelling found is not used.
  return kplatform::FindPathNoCase(path, &found);
}

bool FileReadable(const std::string& path) {
  // Opening the case-resolved path for binary reading is the readability test; the file is closed
  // at once.
  std::FILE* file = std::fopen(kplatform::ResolvePathNoCase(path).c_str(), "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

// The position `kind` takes in a list that shows `kinds`; -1 when it is
// not shown.
int PositionOf(const std::vector<int>& kinds, int kind) {
  // The first match wins.
  for (size_t i = 0; i < kinds.size(); ++i) {
    if (kinds[i] == kind) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

// --- Repair ------------------------------------------------------------------

RepairConfigPageModel::RepairConfigPageModel()
    : use_repair(cfg::UseRepair),
      use_alarm(cfg::UseAlarm),
      alarm_time(cfg::AlarmTime),
      no_pass_reqd(cfg::NoPassReqd),
      local_codes(cfg::LocalCodes),
      part_entry(cfg::PartEntry),
      config_dir(cfg::Configdir) {}

void RepairConfigPageModel::Store() {
  cfg::UseRepair = use_repair;
  cfg::UseAlarm = use_alarm;
  cfg::AlarmTime = alarm_time;
  cfg::NoPassReqd = no_pass_reqd;
  cfg::LocalCodes = local_codes;
  cfg::PartEntry = part_entry;
  cfg::Configdir = config_dir;
}

// --- General -----------------------------------------------------------------

std::string AddressForEdit(std::string_view stored) {
  std::string text;
  for (size_t i = 0; i < stored.size(); ++i) {
    // Only a CR directly before an LF is dropped: "a\r\nb" gives "a\nb", and a lone CR stays.
    if (stored[i] == '\r' && i + 1 < stored.size() && stored[i + 1] == '\n') continue;
    text += stored[i];
  }
  return text;
}

std::string AddressFromEdit(std::string_view edited) {
  std::string text;
  for (size_t i = 0; i < edited.size(); ++i) {
    // A CR goes before each LF that lacks one: "a\nb" gives "a\r\nb", while "a\r\nb" is left as it
    // is.
    if (edited[i] == '\n' && (i == 0 || edited[i - 1] != '\r')) text += '\r';
    text += edited[i];
  }
  return text;
}

InfoPageModel::InfoPageModel()
    : name(cfg::Name), address(cfg::Address), telephone(cfg::Telephone), fax(cfg::Fax) {}

void InfoPageModel::Store() {
  cfg::Name = name;
  cfg::Address = address;
  cfg::Telephone = telephone;
  cfg::Fax = fax;
}

// --- Database ----------------------------------------------------------------

DatabasePageModel::DatabasePageModel()
    : job(cfg::DbJob),
      history(cfg::DbHistory),
      log_vardeni(cfg::LogVardeni),
      log_odbc(cfg::LogODBC),
      log_custom(cfg::LogCustom),
      vd_remote(cfg::VDremote),
      vd_system(cfg::VDSystem),
      vd_file(cfg::VDfile),
      odbc_file(cfg::ODBCfile) {}

void DatabasePageModel::InitLists(bool customer_library_loaded) {
  history_kinds = {kSourceNone, kSourceManager, kSourceExchange};
  job_kinds = {kSourceNone, kSourceExchange};
  if (customer_library_loaded) {
    history_kinds.push_back(kSourceCustom);
    job_kinds.push_back(kSourceCustom);
  }
  custom_interface_shown = customer_library_loaded;
  // Stored kinds become positions, or -1 when not shown. Job kind 2 becomes position 1 of {0, 2},
  // while kind 1, or kind 3 without the library, becomes -1.
  job = PositionOf(job_kinds, job);
  history = PositionOf(history_kinds, history);
}

int DatabasePageModel::JobKind() const {
  // Before the window exists, job is read as the stored kind. Afterwards it is a position mapped
  // through job_kinds, with -1 when out of range.
  if (!created()) return job;
  return job >= 0 && job < static_cast<int>(job_kinds.size()) ? job_kinds[job] : -1;
}

bool DatabasePageModel::ExchangeInUse() const {
  // Custom, the last entry, is the only one that may be missing, so a
  // history position is its kind.
  return log_odbc != 0 || JobKind() == kSourceExchange || history == kSourceExchange;
}

bool DatabasePageModel::ConfirmLeavingIntermediateFile(const std::string& current_name) {
  if (current_name.empty() || !FileExists(current_name)) return true;
  return AskYesNo(kStrIntermediateFileExists, kStrKestrova, true);
}

bool DatabasePageModel::Check(ConfigPageHost& host) {
  RegisterSysConfigStrings();
  // The file asked about is the one named in the settings, and only when vd_file differs from it
  // and it exists; No keeps the sheet on this page.
  if (!cfg::VDfile.empty() && cfg::VDfile != vd_file && FileExists(cfg::VDfile) &&
      !AskYesNo(kStrIntermediateFileExists, kStrKestrova, true)) {
    host.FocusPage();
    return false;
  }
  // The Exchange file is needed only when ODBC logging is on or Exchange supplies jobs or history.
  if (!ExchangeInUse()) return true;
  int refusal = 0;
  if (odbc_file.empty()) {
    refusal = kStrExchangeFileMissing;
  } else if (!FileReadable(odbc_file)) {
    refusal = kStrExchangeFileUnreadable;
  }
  if (refusal == 0) return true;
  ShowExclamation(LoadStr(refusal));
  host.FocusPage();
  return false;
}

void DatabasePageModel::Store() {
  // Job positions skip the manager. For a created page, position 1 stores kind 2 and position 2
  // stores kind 3, while 0 and -1 stay as they are.
  cfg::DbJob = created() && job > 0 ? job + 1 : job;
  // History positions equal kinds, so they are stored directly.
  cfg::DbHistory = history;
  cfg::LogVardeni = log_vardeni;
  cfg::LogODBC = log_odbc;
  cfg::LogCustom = log_custom;
  cfg::VDremote = vd_remote;
  cfg::VDSystem = vd_system;
  cfg::VDfile = vd_file;
  cfg::ODBCfile = odbc_file;
}

// --- Job details -------------------------------------------------------------

DetailsPageModel::DetailsPageModel()
    : field1(cfg::Field1),
      field2(cfg::Field2),
      field3(cfg::Field3),
      field4(cfg::Field4),
      use_imei(cfg::UseImei),
      use_field(cfg::UseField),
      field(cfg::Field),
      user_key(cfg::UserKey) {}

bool DetailsPageModel::Check(ConfigPageHost& host) {
  // With either import on, nothing is asked. Otherwise Yes (No is the default) accepts the page
  // without automatic import.
  if (use_imei != 0 || use_field != 0) return true;
  if (AskYesNo(kStrNoAutoImport, kStrWarningCaption, true)) return true;
  host.FocusPage();
  return false;
}

void DetailsPageModel::Store() {
  cfg::Field1 = field1;
  cfg::Field2 = field2;
  cfg::Field3 = field3;
  cfg::Field4 = field4;
  cfg::UserKey = user_key;
  cfg::UseImei = use_imei;
  cfg::UseField = use_field;
  cfg::Field = field;
}

}  // namespace kestrova
