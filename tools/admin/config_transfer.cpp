// The configuration between the registry and the file.
#include "config_transfer.h"

#include <cerrno>

#include "kplatform/textfile.h"

namespace kadmin {
namespace {

using kplatform::kErrorSuccess;
using kplatform::RegKey;
using kplatform::RegValue;

// A configuration file is a few KiB; anything past this is not one.
constexpr size_t kMaxConfigFileBytes = 64u << 20;

bool IsInstall(std::string_view name) { return name == kInstallKeyName; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool Fail(AdminMessage message, AdminMessage* failure) {
  if (failure != nullptr) *failure = message;
  return false;
}

// The tree below `key`, "Install" left out. With the export limits a value
// past them fails; without them (the copy kept for putting things back)
// every value is taken whole.
bool ReadKey(const RegKey& key, bool export_limits, ConfigTree* tree, AdminMessage* failure) {
  std::vector<RegValue> values;
  if (key.Values(&values) != kErrorSuccess)
    return Fail(AdminMessage::kErrorRetrievingData, failure);
  for (RegValue& value : values) {
    if (export_limits &&
        (value.name.size() > kMaxValueNameChars || value.data.size() > kMaxValueDataBytes)) {
      return Fail(AdminMessage::kErrorRetrievingData, failure);
    }
    tree->values.push_back(std::move(value));
  }
  std::vector<std::string> names;
  if (key.SubKeyNames(&names) != kErrorSuccess)
    return Fail(AdminMessage::kErrorRetrievingData, failure);
  for (const std::string& name : names) {
    if (IsInstall(name)) continue;
    RegKey sub;
    if (key.OpenSubKey(name, &sub) != kErrorSuccess)
      return Fail(AdminMessage::kFailedToOpenSubkey, failure);
    ConfigTree sub_tree;
    if (!ReadKey(sub, export_limits, &sub_tree, failure)) return false;
    tree->keys.emplace_back(name, std::move(sub_tree));
  }
  return true;
}

// True when an "Install" key lies anywhere below `key`; unreadable keys
// count as holding one, so that nothing is deleted on a guess.
bool HoldsInstall(const RegKey& key) {
  std::vector<std::string> names;
  if (key.SubKeyNames(&names) != kErrorSuccess) return true;
  for (const std::string& name : names) {
    if (IsInstall(name)) return true;
    RegKey sub;
    if (key.OpenSubKey(name, &sub) != kErrorSuccess || HoldsInstall(sub)) return true;
  }
  return false;
}

// Whether a "K" record of `tree` would write into an "Install" key: by its
// exact name, or by another case where the registry has "Install" at that
// place. `key` is that place in the registry (not open when it is missing).
bool ReachesInstall(const ConfigTree& tree, const RegKey& key) {
  std::vector<std::string> existing;
  if (key.is_open() && key.SubKeyNames(&existing) != kErrorSuccess) return true;
  for (const auto& [name, sub_tree] : tree.keys) {
    if (IsInstall(name)) return true;
    if (EqualsNoCase(name, kInstallKeyName)) {
      for (const std::string& have : existing) {
        if (IsInstall(have)) return true;
      }
    }
    RegKey sub;
    if (key.is_open()) {
      const int rc = key.OpenSubKey(name, &sub);
      if (rc != kErrorSuccess && rc != kplatform::kErrorFileNotFound) return true;
    }
    if (ReachesInstall(sub_tree, sub)) return true;
  }
  return false;
}

// Puts the configuration read before the clearing back. Best effort: the
// store has just failed once, and the first failure is what gets reported.
void PutBack(RegKey& base, const ConfigTree& kept) {
  AdminMessage ignored;
  if (!ClearKey(base, &ignored)) {
    // Go on: whatever could not be cleared is overwritten below.
  }
  if (!ImportKey(kept, base, &ignored)) {
    // Nothing more can be done than the caller's report of the failure.
  }
}

AdminMessage ExportWriteFailure(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
    case ENOENT:
    case ENOTDIR:
    case EISDIR:
    case EROFS:
    case ENAMETOOLONG:
    case ELOOP:
      return AdminMessage::kErrorOpeningExportFile;
    default:
      return AdminMessage::kErrorWritingExportFile;
  }
}

}  // namespace

const char* MessageText(AdminMessage message) {
  switch (message) {
    case AdminMessage::kNone:
      return "";
    case AdminMessage::kNoDataToExport:
      return "No data in registry to export";
    case AdminMessage::kErrorOpeningExportFile:
      return "Error Opening Export File";
    case AdminMessage::kErrorWritingExportFile:
      return "Error Writing to Export File";
    case AdminMessage::kErrorRetrievingData:
      return "Error retrieving data";
    case AdminMessage::kFailedToOpenSubkey:
      return "Failed to open subkey";
    case AdminMessage::kExportDone:
      return "Configuration sucessfully exported";
    case AdminMessage::kErrorCreatingBaseKey:
      return "Error Creating Base Key";
    case AdminMessage::kErrorOpeningImportFile:
      return "Error Opening Import File";
    case AdminMessage::kErrorReadingInputFile:
      return "Error reading input file";
    case AdminMessage::kInvalidFormat:
      return "Input file is in invalid format";
    case AdminMessage::kErrorCreatingSubsidiaryKey:
      return "Error Creating Subsidiary Key";
    case AdminMessage::kErrorWritingValue:
      return "Error Writing Value";
    case AdminMessage::kImportDone:
      return "Configuration sucessfully imported";
  }
  return "";
}

bool ExportKey(const RegKey& key, ConfigTree* tree, AdminMessage* failure) {
  return ReadKey(key, true, tree, failure);
}

bool ImportKey(const ConfigTree& tree, RegKey& key, AdminMessage* failure) {
  for (const RegValue& value : tree.values) {
    if (key.SetValue(value.name, value.type, value.data.data(), value.data.size()) !=
        kErrorSuccess) {
      return Fail(AdminMessage::kErrorWritingValue, failure);
    }
  }
  for (const auto& [name, sub_tree] : tree.keys) {
    RegKey sub;
    if (key.CreateSubKey(name, &sub) != kErrorSuccess) {
      return Fail(AdminMessage::kErrorCreatingSubsidiaryKey, failure);
    }
    if (!ImportKey(sub_tree, sub, failure)) return false;
  }
  return true;
}

// A key without "Install" below it goes in one write; one with it is
// emptied value by value and key by key around its "Install".
bool ClearKey(RegKey& key, AdminMessage* failure) {
  if (!HoldsInstall(key)) {
    if (key.DeleteTree("") != kErrorSuccess) return Fail(AdminMessage::kErrorWritingValue, failure);
    return true;
  }
  std::vector<RegValue> values;
  std::vector<std::string> names;
  if (key.Values(&values) != kErrorSuccess || key.SubKeyNames(&names) != kErrorSuccess) {
    return Fail(AdminMessage::kFailedToOpenSubkey, failure);
  }
  for (const RegValue& value : values) {
    if (key.DeleteValue(value.name) != kErrorSuccess)
      return Fail(AdminMessage::kErrorWritingValue, failure);
  }
  for (const std::string& name : names) {
    if (IsInstall(name)) continue;
    RegKey sub;
    if (key.OpenSubKey(name, &sub) != kErrorSuccess)
      return Fail(AdminMessage::kFailedToOpenSubkey, failure);
    if (HoldsInstall(sub)) {
      if (!ClearKey(sub, failure)) return false;  // kept for its "Install"
    } else if (key.DeleteTree(name) != kErrorSuccess) {
      return Fail(AdminMessage::kErrorWritingValue, failure);
    }
  }
  return true;
}

AdminMessage CheckExportable() {
  RegKey base;
  if (RegKey::Open(kplatform::Hive::kCurrentUser, kBaseKeyPath, &base) != kErrorSuccess) {
    return AdminMessage::kNoDataToExport;
  }
  std::vector<RegValue> values;
  std::vector<std::string> names;
  if (base.Values(&values) != kErrorSuccess || base.SubKeyNames(&names) != kErrorSuccess) {
    return AdminMessage::kNone;  // the export itself reports what is wrong
  }
  for (const std::string& name : names) {
    if (!IsInstall(name)) return AdminMessage::kNone;
  }
  return values.empty() ? AdminMessage::kNoDataToExport : AdminMessage::kNone;
}

AdminMessage ExportConfig(const std::string& path) {
  RegKey base;
  if (RegKey::Open(kplatform::Hive::kCurrentUser, kBaseKeyPath, &base) != kErrorSuccess) {
    return AdminMessage::kNoDataToExport;
  }
  ConfigTree tree;
  AdminMessage failure = AdminMessage::kNone;
  if (!ExportKey(base, &tree, &failure)) return failure;
  // Four zero bytes alone import as "clear everything": never write them.
  if (tree.empty()) return AdminMessage::kNoDataToExport;
  if (int err = kplatform::AtomicWriteFile(path, EncodeConfigFile(tree)); err != 0) {
    return ExportWriteFailure(err);
  }
  return AdminMessage::kExportDone;
}

AdminMessage ImportConfig(const std::string& path) {
  std::string file;
  if (int err = kplatform::ReadWholeFile(path, &file, kMaxConfigFileBytes); err != 0) {
    return err == EFBIG ? AdminMessage::kInvalidFormat : AdminMessage::kErrorOpeningImportFile;
  }
  ConfigTree tree;
  switch (DecodeConfigFile(file, &tree, nullptr, kMaxImportDepth)) {
    case DecodeError::kOk:
      break;
    case DecodeError::kCutShort:
      return AdminMessage::kErrorReadingInputFile;
    case DecodeError::kInvalid:
      return AdminMessage::kInvalidFormat;
  }
  RegKey present;  // stays not open when there is no configuration yet
  const int open_rc = RegKey::Open(kplatform::Hive::kCurrentUser, kBaseKeyPath, &present);
  if (open_rc != kErrorSuccess && open_rc != kplatform::kErrorFileNotFound) {
    return AdminMessage::kErrorCreatingBaseKey;
  }
  if (ReachesInstall(tree, present)) return AdminMessage::kInvalidFormat;

  RegKey base;
  if (RegKey::Create(kplatform::Hive::kCurrentUser, kBaseKeyPath, &base) != kErrorSuccess) {
    return AdminMessage::kErrorCreatingBaseKey;
  }
  ConfigTree kept;
  AdminMessage failure = AdminMessage::kNone;
  if (!ReadKey(base, false, &kept, &failure)) return failure;  // nothing changed yet
  if (!ClearKey(base, &failure) || !ImportKey(tree, base, &failure)) {
    PutBack(base, kept);
    return failure;
  }
  return AdminMessage::kImportDone;
}

}  // namespace kadmin
