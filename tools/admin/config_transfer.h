// Export and import of the main program's configuration: the registry tree
// below HKEY_CURRENT_USER "Software\Zorvik\Kestrova" to a configuration file
// (config_file.h) and back, without any window. The sub-key "Install" (the
// spelling exactly, at any depth) belongs to the installation: it is never
// exported, cleared or written.
//
// Import works in this order, so a bad file, a failing store or a kill at
// any moment never costs the configuration:
//   1. read the file and check it whole (sum, records, limits, nesting) --
//      nothing in the registry has changed up to here;
//   2. under the registry's write lock, take the present configuration,
//      clear it in memory (except "Install"), refuse the file when a "K"
//      record reaches an "Install" key (exact name; another case where
//      "Install" is kept at that place, since the store ignores case), and
//      add the file's tree;
//   3. the registry replaces its file with the result in one durable step
//      (written aside, synced, renamed): a kill leaves the old configuration
//      or the new one, and the cost grows with the file.
// Other programs keep using the registry meanwhile; only the base key's
// tree is replaced, every other key stays as they left it.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "config_file.h"
#include "kplatform/registry.h"

namespace kadmin {

inline constexpr std::string_view kBaseKeyPath = "Software\\Zorvik\\Kestrova";
inline constexpr std::string_view kInstallKeyName = "Install";
// How deep an imported file's keys may nest: the store bounds a key's whole
// path, and the base key's own names take part of it. A deeper file is
// refused before the configuration is cleared.
inline constexpr int kMaxImportDepth = static_cast<int>(
    kplatform::kMaxKeyPathDepth - 1 -
    static_cast<size_t>(std::count(kBaseKeyPath.begin(), kBaseKeyPath.end(), '\\')));

// What a command ends with; each is shown once in a box.
enum class AdminMessage {
  kNone = 0,  // nothing to show (a cancelled dialog)
  kNoDataToExport,
  kErrorOpeningExportFile,
  kErrorWritingExportFile,
  kErrorRetrievingData,
  kFailedToOpenSubkey,
  kExportDone,
  kErrorCreatingBaseKey,
  kErrorOpeningImportFile,
  kErrorReadingInputFile,
  kInvalidFormat,
  kErrorCreatingSubsidiaryKey,
  kErrorWritingValue,
  kImportDone,
};

// The box text of a message, exactly as the users have always read it.
const char* MessageText(AdminMessage message);

// The records of `key` by the export rules: values in the store's order,
// then sub-keys depth first, "Install" skipped at every depth. A value name
// past 1023 characters or data past 16384 bytes fails with
// kErrorRetrievingData, a sub-key that does not open with
// kFailedToOpenSubkey.
[[nodiscard]] bool ExportKey(const kplatform::RegKey& key, ConfigTree* tree, AdminMessage* failure);
// Adds `tree` to `key`: its values after the key's values, its sub-keys
// after the key's sub-keys. Names that differ only in case become one when
// the registry stores the result (RegKey::EditTree), as values set and keys
// created one by one would.
void ImportKey(const ConfigTree& tree, ConfigTree* key);
// Removes the values and sub-keys of `key` except every "Install" key; a
// sub-key that holds an "Install" further down is cleared and kept.
void ClearKey(ConfigTree* key);

// Step 1 of the Export... command: kNoDataToExport when the base key is
// missing or would give no records, else kNone.
AdminMessage CheckExportable();
// Export to `path`: the file is replaced only once it is complete, and not
// at all on a failure or when there is nothing to export.
AdminMessage ExportConfig(const std::string& path);
// Import from `path` by the steps above.
AdminMessage ImportConfig(const std::string& path);

}  // namespace kadmin
