// The configuration between the registry and the file.
#include "config_transfer.h"

#include <cerrno>

#include "kplatform/paths.h"
#include "kplatform/textfile.h"

namespace kadmin {
namespace {

using kplatform::kErrorSuccess;
using kplatform::RegKey;
using kplatform::RegValue;

// A configuration file is a few KiB; anything past this is not one.
constexpr size_t kMaxConfigFileBytes = 64u << 20;

// Exact, case-sensitive comparison, so "install" is not taken for the installation's key by this
// test.
bool IsInstall(std::string_view name) { return name == kInstallKeyName; }

bool Fail(AdminMessage message, AdminMessage* failure) {
  if (failure != nullptr) *failure = message;
  return false;
}

// The tree below `key` by the export rules, "Install" left out.
bool ReadKey(const RegKey& key, ConfigTree* tree, AdminMessage* failure) {
  // Values are checked against the same limits the decoder applies, so an export never holds a
  // value its own import would refuse.
  std::vector<RegValue> values;
  if (key.Values(&values) != kErrorSuccess)
    return Fail(AdminMessage::kErrorRetrievingData, failure);
  for (RegValue& value : values) {
    if (value.name.size() > kMaxValueNameChars || value.data.size() > kMaxValueDataBytes) {
      return Fail(AdminMessage::kErrorRetrievingData, failure);
    }
    tree->values.push_back(std::move(value));
  }
  std::vector<std::string> names;
  if (key.SubKeyNames(&names) != kErrorSuccess)
    return Fail(AdminMessage::kErrorRetrievingData, failure);
  for (const std::string& name : names) {
    // Skipped at every depth, together with everything below it.
    if (IsInstall(name)) continue;
    RegKey sub;
    if (key.OpenSubKey(name, &sub) != kErrorSuccess)
      return Fail(AdminMessage::kFailedToOpenSubkey, failure);
    ConfigTree sub_tree;
    // A deeper failure has already set *failure, so it is passed up unchanged.
    if (!ReadKey(sub, &sub_tree, failure)) return false;
    tree->keys.emplace_back(name, std::move(sub_tree));
  }
  return true;
}

// ClearKey; true when an "Install" was kept below `key`.
bool ClearKeeping(ConfigTree* key) {
  // Values always go. A sub-key named "Install" is kept untouched, and a sub-key with something
  // kept below it is cleared but kept. For example, Install{..}, A{B{Install{}}, v}, C{} become
  // Install{..}, A{B{Install{}}}.
  key->values.clear();
  std::vector<std::pair<std::string, ConfigTree>> kept;
  for (auto& [name, sub] : key->keys) {
    if (IsInstall(name) || ClearKeeping(&sub)) kept.emplace_back(std::move(name), std::move(sub));
  }
  key->keys = std::move(kept);
  return !key->keys.empty();
}

// Whether a "K" record of `tree` would write into an "Install" key: by its
// exact name, or by another case where the cleared configuration `kept`
// still has "Install" at that place (the registry ignores case). `kept`
// holds only the "Install" keys and the keys above them, so a scan of its
// few sub-keys is cheap.
bool ReachesInstall(const ConfigTree& tree, const ConfigTree* kept) {
  // Walks the file's keys beside the matching kept keys. A file key "INSTALL" against a kept
  // "Install" is refused. So is "a\INSTALL" against a kept "A\Install", since "a" matches "A"
  // case-blind and the walk goes on inside A. Without a kept match, only the exact name counts.
  for (const auto& [name, sub_tree] : tree.keys) {
    if (IsInstall(name)) return true;
    const ConfigTree* same = nullptr;
    if (kept != nullptr) {
      for (const auto& [have, have_tree] : kept->keys) {
        if (!kplatform::EqualNoCase(have, name)) continue;
        if (IsInstall(have)) return true;
        // With several kept keys equal but for case, the last one is followed.
        same = &have_tree;
      }
    }
    if (ReachesInstall(sub_tree, same)) return true;
  }
  return false;
}

// Path and permission errors report the file as not opened; any other code, such as ENOSPC,
// reports the write as failed.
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
  // Reached only for a value outside the enumerators.
  return "";
}

bool ExportKey(const RegKey& key, ConfigTree* tree, AdminMessage* failure) {
  return ReadKey(key, tree, failure);
}

// Plain appending: names that clash are not merged here.
void ImportKey(const ConfigTree& tree, ConfigTree* key) {
  key->values.insert(key->values.end(), tree.values.begin(), tree.values.end());
  key->keys.insert(key->keys.end(), tree.keys.begin(), tree.keys.end());
}

void ClearKey(ConfigTree* key) { ClearKeeping(key); }

// Unlike ExportConfig, a listing failure gives kNone, so the export runs and reports the fault.
// Any sub-key other than "Install", even an empty one, counts as data because it yields a "K"
// record.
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
  // On failure nothing has been written, so an old file at path stays.
  if (!ExportKey(base, &tree, &failure)) return failure;
  // Four zero bytes alone import as "clear everything": never write them.
  if (tree.empty()) return AdminMessage::kNoDataToExport;
  // A nonzero result is an errno-style code that ExportWriteFailure sorts.
  if (int err = kplatform::AtomicWriteFile(path, EncodeConfigFile(tree)); err != 0) {
    return ExportWriteFailure(err);
  }
  return AdminMessage::kExportDone;
}

AdminMessage ImportConfig(const std::string& path) {
  std::string file;
  // EFBIG is shown as an invalid format; every other read error is shown as a file that did not
  // open.
  if (int err = kplatform::ReadWholeFile(path, &file, kMaxConfigFileBytes); err != 0) {
    return err == EFBIG ? AdminMessage::kInvalidFormat : AdminMessage::kErrorOpeningImportFile;
  }
  ConfigTree tree;
  // kMaxImportDepth is stricter than the default, so the nested keys also fit the store's path
  // limit below the base key.
  switch (DecodeConfigFile(file, &tree, nullptr, kMaxImportDepth)) {
    case DecodeError::kOk:
      break;
    case DecodeError::kCutShort:
      return AdminMessage::kErrorReadingInputFile;
    case DecodeError::kInvalid:
      return AdminMessage::kInvalidFormat;
  }
  RegKey present;
  // Only a real failure to open stops the import here; a missing base key is not an error.
  const int open_rc = RegKey::Open(kplatform::Hive::kCurrentUser, kBaseKeyPath, &present);
  if (open_rc != kErrorSuccess && open_rc != kplatform::kErrorFileNotFound) {
    return AdminMessage::kErrorCreatingBaseKey;
  }
  bool reaches_install = false;
  const int rc = RegKey::Root(kplatform::Hive::kCurrentUser)
                     .EditTree(kBaseKeyPath, [&](ConfigTree& configuration) {
                       // Clearing comes first, so ReachesInstall sees only the kept "Install" keys
                       // and the keys above them.
                       ClearKey(&configuration);
                       reaches_install = ReachesInstall(tree, &configuration);
                       // reaches_install, checked before rc, tells a refusal made here from a
                       // failure of the store.
                       if (reaches_install) return kplatform::kErrorAccessDenied;
                       ImportKey(tree, &configuration);
                       return kErrorSuccess;
                     });
  if (reaches_install) return AdminMessage::kInvalidFormat;
  if (rc != kErrorSuccess) return AdminMessage::kErrorWritingValue;
  return AdminMessage::kImportDone;
}

}  // namespace kadmin
