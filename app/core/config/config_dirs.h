// The reference-file directories of the interface language: Configdir +
// "\" + the language's directory name, and below it "Standard" (as
// installed) and "Custom" (the site's own files, which win over the
// installed ones). The repair configuration, the lookup index files and the
// GPRS mode file are all read from there.
#pragma once

#include <string>

namespace kestrova {

// Configdir + "/" + LanguageDirName().
std::string GetLanguageConfigDir();
// The Standard and Custom directories. With warn, the first call of each
// that finds its directory missing shows "WARNING: Configuration Directory
// (%1) does not exist." once per run.
std::string GetStandardConfigDir(int warn);
std::string GetCustomConfigDir(int warn);
// Tests: the once-per-run warnings may be given again.
void ResetConfigDirWarnings();

}  // namespace kestrova
