// The configuration directories of the interface language.
#include "core/config/config_dirs.h"

#include <atomic>

#include "core/bridge/core_strings.h"
#include "core/config/language.h"
#include "core/bridge/message_box.h"
#include "core/config/settings.h"
#include "core/config/station.h"
#include "core/bridge/string_table.h"
#include "kplatform/paths.h"

namespace kestrova {
namespace {

inline constexpr int kStrConfigDirMissing = 27465;

// Returns the on-disk spelling found by the case-insensitive lookup, otherwise the joined path as
// it is. The flag's exchange returns its old value, so only the first missing-directory call with
// warn shows the message, and a call without warn leaves the flag unset. Only the first "%1" in
// the text is replaced.
std::string CheckedDir(const char* leaf, int warn, std::atomic<bool>* warned) {
  std::string dir = kplatform::JoinPath(GetLanguageConfigDir(), leaf);
  std::string found;
  if (kplatform::FindPathNoCase(dir, &found)) return found;
  if (warn && !warned->exchange(true)) {
    std::string text = LoadStr(kStrConfigDirMissing);
    if (size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, dir);
    ShowMessageText(text.c_str(), kStrKestrova, kMbOk | kMbIconExclamation, 0);
  }
  return dir;
}

}  // namespace

std::string GetLanguageConfigDir() {
  return kplatform::JoinPath(cfg::Configdir, LanguageDirName());
}

std::string GetStandardConfigDir(int warn) {
  return CheckedDir("Standard", warn, &TheStation().standard_dir_warned);
}

std::string GetCustomConfigDir(int warn) { return CheckedDir("Custom", warn, &TheStation().custom_dir_warned); }

// Clearing both flags lets the next missing-directory call with warn show its message again.
void ResetConfigDirWarnings() {
  TheStation().standard_dir_warned = false;
  TheStation().custom_dir_warned = false;
}

}  // namespace kestrova
