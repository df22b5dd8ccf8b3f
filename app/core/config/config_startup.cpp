// The start-up load of the configuration, with the install check and the
// one-time copy from the old company key.
#include <filesystem>
#include <initializer_list>

#include "core/config/config.h"
#include "core/bridge/core_strings.h"
#include "core/config/language.h"
#include "core/bridge/message_box.h"
#include "core/config/services.h"
#include "core/config/station.h"
#include "core/bridge/string_table.h"
#include "kplatform/module.h"
#include "kplatform/paths.h"
#include "registry_values.h"

namespace kestrova {

// config_store.cpp
void ReadConfigTableInto(std::span<const ConfigValue> table, int reset, LoadReport* report);
void ReadDisplaySettingsInto(int reset, LoadReport* report);

namespace {

using kplatform::Hive;
using kplatform::RegKey;

// The old key's values are copied whole; a value the store cannot take ends
// the copy, as does a value that cannot be enumerated.
bool CopyValues(const RegKey& from, RegKey& to) {
  std::vector<kplatform::RegValue> values;
  if (from.Values(&values) != kplatform::kErrorSuccess) return false;
  for (const kplatform::RegValue& v : values) {
    if (!WriteRaw(to, v.name, v.type, v.data.data(), v.data.size())) {
      ReportSaveError();
      return false;
    }
  }
  return true;
}

// Copies the old "Install" sub-key when there is one; false only when one
// exists and could not be copied whole.
bool CopyInstallKey(const RegKey& old_key) {
  RegKey old_install;
  int error = old_key.OpenSubKey("Install", &old_install);
  if (error == kplatform::kErrorFileNotFound) return true;
  if (error != kplatform::kErrorSuccess) return false;
  RegKey new_install;
  if (RegKey::Create(Hive::kCurrentUser, kInstallKeyPath, &new_install) !=
      kplatform::kErrorSuccess) {
    ReportSaveError();
    return false;
  }
  return CopyValues(old_install, new_install);
}

int Ask(int text_id, int flags) {
  return ShowMessageBox(LoadStr(text_id).c_str(), LoadStr(kStrKestrova).c_str(), flags, 0);
}

bool IsDirectory(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

void SetInstallDefaults(const std::string& dir) {
  cfg::Configdir = kplatform::JoinPath(dir, "Config");
  cfg::ScriptDir = kplatform::JoinPath(dir, "Scripts");
  std::string log_dir = kplatform::JoinPath(dir, "Log");
  cfg::VDfile = IsDirectory(log_dir) ? kplatform::JoinPath(log_dir, "Kestrova-Manager.log") : "";
  cfg::TchTestDir = kplatform::JoinPath(dir, "TchTestMode");
  cfg::ControlScripts = DefaultControlScripts(dir);
  cfg::LookupScriptType = DefaultLookupScriptType();
}

// Offsets never stored separately take the band's single offset.
void SeedBandOffsets() {
  for (int32_t* offset : {&cfg::LoBandTxOffset, &cfg::LoBandRxOffset}) {
    if (*offset == kOffsetNotSet) *offset = cfg::LoBandOffset;
  }
  for (int32_t* offset : {&cfg::HiBandTxOffset, &cfg::HiBandRxOffset}) {
    if (*offset == kOffsetNotSet) *offset = cfg::HiBandOffset;
  }
}

void RestoreAddressBreaks() {
  std::string& text = cfg::Address;
  for (size_t pos = 0; (pos = text.find("\x01\x02", pos)) != std::string::npos; pos += 2) {
    text.replace(pos, 2, "\r\n");
  }
}

// Earlier releases stored MinRx as an RxLev value (0..63).
void ConvertOldMinRx() {
  int32_t n = cfg::MinRx;
  if (n < 0) return;
  cfg::MinRx = n == 63 ? -480 : (n - 110) * 10;
}

}  // namespace

std::string InstallDirectory() {
  const std::string& dir = TheStation().install_dir;
  return dir.empty() ? kplatform::ProgramDirectory() : dir;
}

void SetInstallDirectory(std::string_view dir) { TheStation().install_dir = dir; }

void LoadStartupConfig() {
  MigrateOldRegistryKey();
  ApplyTableDefaults(ConfigTable());
  ApplyTableDefaults(TestSettingsTable());
  cfg::SoftMode = 0;
  for (SavedWindowPos* pos : {&cfg::MainWindowPos, &cfg::GoNogoWindowSize, &cfg::TraceWindowPos,
                              &cfg::ManSetWindowPos}) {
    *pos = SavedWindowPos{};
  }
  cfg::ReportLang = ReportLanguageFor(TheLanguage().primary, TheLanguage().sub);
  int reset = CheckInstallKey();
  std::string dir = InstallDirectory();
  if (!dir.empty()) SetInstallDefaults(dir);

  LoadReport report;
  ReadConfigTableInto(TestSettingsTable(), reset, &report);
  ReadConfigTableInto(ConfigTable(), reset, &report);
  ReadDisplaySettingsInto(reset, &report);

  cfg::CurrentImsiMNC3 = cfg::DisplayImsiMNC3;
  cfg::CurrentSmsText = cfg::DefaultSMS;
  cfg::CurrentGprsTestMode = cfg::GPRS_TestMode;
  SeedBandOffsets();
  RestoreAddressBreaks();
  ConvertOldMinRx();
  // The value checks of scripts and settings sheets follow the configured
  // tester type, read at each check so that a changed configuration applies.
  TheStation().tester_type_source = [] { return static_cast<int>(cfg::TesterType); };
  ShowLoadReport(report);
}

int CheckInstallKey() {
  LoadReport report;  // an unreadable install key only loses the notices
  std::string machine_dir, user_dir;
  bool has_machine = false, has_user = false;
  RegKey machine_key;
  if (OpenForReading(Hive::kLocalMachine, kInstallKeyPath, &machine_key, &report)) {
    has_machine = ReadText(machine_key, "InstallDir", &machine_dir, &report);
  }
  RegKey user_key;
  bool user_open = OpenForReading(Hive::kCurrentUser, kInstallKeyPath, &user_key, &report);
  int32_t inhibit = 0;
  if (user_open) {
    has_user = ReadText(user_key, "InstallDir", &user_dir, &report);
    ReadNumber(user_key, "Inhibit", &inhibit, &report);
  }

  int reset = 0;
  if (has_machine && has_user) {
    if (kplatform::EqualNoCase(machine_dir, user_dir)) return 0;
    if (Ask(kStrReinstalled, kMbYesNo) == kIdYes) reset = 1;
    inhibit = 0;
  } else if (has_user) {
    if (inhibit == 0) Ask(kStrUninstalled, kMbOk);
    inhibit = 1;
  } else {
    inhibit = 0;
  }

  if (!user_open &&
      RegKey::Create(Hive::kCurrentUser, kInstallKeyPath, &user_key) != kplatform::kErrorSuccess) {
    return reset;
  }
  if (has_machine) (void)WriteText(user_key, "InstallDir", machine_dir);
  (void)WriteNumber(user_key, "Inhibit", inhibit);
  return reset;
}

// The copy is offered only once: after it the new key exists. It is reported
// as done, and the old key offered for deletion, only when every value of
// both keys arrived; otherwise the old key stays where it is.
void MigrateOldRegistryKey() {
  RegKey probe;
  if (RegKey::Open(Hive::kCurrentUser, kAppKeyPath, &probe) == kplatform::kErrorSuccess) return;
  RegKey old_key;
  if (RegKey::Open(Hive::kCurrentUser, kOldAppKeyPath, &old_key) != kplatform::kErrorSuccess) {
    return;
  }
  RegKey new_key;
  if (RegKey::Create(Hive::kCurrentUser, kAppKeyPath, &new_key) != kplatform::kErrorSuccess) {
    ReportSaveError();
    return;
  }
  if (!CopyValues(old_key, new_key) || !CopyInstallKey(old_key)) return;
  if (Ask(kStrOldKeyCopied, kMbYesNo | kMbIconQuestion) != kIdYes) return;
  // As the registry always did, a key that still has sub-keys (old
  // profiles) is not deleted.
  (void)old_key.DeleteSubKey("Install");
  (void)old_key.DeleteSubKey("");
}

std::string DefaultControlScripts(const std::string& dir) {
  static constexpr const char* kNames[] = {
      "GSM 900 Phase 2 Control.seq", "GSM 1800 Control.seq", "GSM 900 Phase 1 Control.seq",
      "GSM 1900 Control.seq"};
  std::string scripts = kplatform::JoinPath(dir, "Scripts");
  std::string out;
  for (const char* name : kNames) {
    if (!out.empty()) out += '|';
    out += kplatform::JoinPath(scripts, name);
  }
  return out;
}

CoreServices& Services() {
  static CoreServices services;
  return services;
}

}  // namespace kestrova
