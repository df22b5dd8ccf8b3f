// The main program's configuration in the registry: the key layout, the
// start-up load with its install check and one-time copy from the old
// company key, every read and write of the settings (settings.h), and their
// release at exit.
//
// Keys (HKEY_CURRENT_USER unless said):
//   Software\Zorvik\Kestrova[\<profile>]   the application key: both tables
//                                          and every single value
//   HKLM Software\Zorvik\Kestrova\Install  InstallDir, written by the installation
//   Software\Zorvik\Kestrova\Install       InstallDir seen at the last start,
//                                          Inhibit (never under a profile)
//   Software\Halbrecht Instruments\Kestrova[\Install]  only read by the one-time copy
//
// Savers report each value that cannot be written with "Error Saving to
// registry" and go on; readers keep a variable's current value when its
// value is absent, and report a value of the wrong type or size once per
// load before falling back to the default.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/config/printer_settings.h"
#include "core/config/settings.h"

namespace kestrova {

inline constexpr const char* kAppKeyPath = "Software\\Zorvik\\Kestrova";
inline constexpr const char* kInstallKeyPath = "Software\\Zorvik\\Kestrova\\Install";
inline constexpr const char* kOldAppKeyPath = "Software\\Halbrecht Instruments\\Kestrova";

// The application key path, with the profile appended when one is set.
std::string AppRegistryKey();
void SetProfileName(std::string_view name);

// The install directory the computed defaults are based on: the program
// file's directory, unless a caller (tests, a bundled tree) set another.
std::string InstallDirectory();
void SetInstallDirectory(std::string_view dir);  // "" goes back to the program's

// The start-up load, once, before the main window exists (see config.cpp for
// the order).
void LoadStartupConfig();
// Returns 1 when the operator asked to reset the configuration.
int CheckInstallKey();
void MigrateOldRegistryKey();

void ReadConfigTable(std::span<const ConfigValue> table, int reset);
void WriteConfigTable(std::span<const ConfigValue> table);
void SaveTestSettings();
void SaveConfiguration();  // ConfigTable, with the Address line-break rule

void ReadDisplaySettings(int reset);
void SavePrinterFonts(const LogFont& small, const LogFont& main, const LogFont& large,
                      const LogFont& huge);
void SaveSoftMode();
void SaveOpenState(int state);
void SaveWindowPositions();

// The on-screen rule: at least 10 pixels of a window of the given size stay
// on a screen of the given size at the saved position; false for an invalid
// record.
bool IsSavedPositionOnScreen(const SavedWindowPos& pos, int window_width, int window_height,
                             int screen_width, int screen_height);
// The record := the window's normal placement, valid.
void RecordWindowPosition(SavedWindowPos* pos, int x, int y, int width, int height);

// Single values written outside the program; -1 when absent.
int ReadLanguageSetting();
int ReadSubLangSetting();
int ReadTolvexPort();
int ReadTolvexServerWait();

struct PrinterSetup {
  PrinterDevMode mode;
  PrinterDevNames names;
  int print_to_file = 0;
};
// The stored claim-form (Wcf...) or report (Rep...) printer set-up: 1 with
// `out` filled, 0 when it is missing, damaged or its printer is gone.
int LoadPrinterSetup(int claim_forms, PrinterSetup* out);
// Stores it; reports nothing, as a printer set-up is asked for again anyway.
void SavePrinterSetup(int claim_forms, const PrinterSetup& setup);

// The stored password transform ("" when absent) and start-up flag (0).
std::string ReadUiPassword();
int ReadStartupPasswd();

// The default ControlScripts: the four standard control scripts of
// dir/Scripts, joined by "|".
std::string DefaultControlScripts(const std::string& dir);
// The first script type of "Script.index", "" when there is none (defined
// with the lookup files, lookup_files.cpp).
std::string DefaultLookupScriptType();

// At exit: every text of both tables and the operator's name released.
void FreeConfiguration();

}  // namespace kestrova
