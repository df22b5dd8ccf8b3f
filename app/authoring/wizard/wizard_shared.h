// What the script wizard's pages share beyond the sheet: the two values that
// live on from one wizard run to the next, the texts of the wizard, and the
// warning that pages already shown keep their values.
#pragma once

#include <span>

#include "core/bridge/string_table.h"

namespace kestrova {

// The script wizard's defaults, kept across wizard runs. One per program;
// Reset gives what a fresh program has (the test fixtures call it).
struct WizardDefaults {
  // Where the pages take their starting values at their first showing:
  // 0 "Default settings", 1 "Initial settings", 2 "Current settings".
  // Written by page 1's Next. Zero at program start.
  int source = 0;
  // The GSM system type chosen on page 2 (the item order of its "Mobile
  // Type" list). Written by page 2's Next, and by its first showing when the
  // defaults come from the test set. Zero at program start.
  int system_type = 0;

  void Reset() { *this = WizardDefaults(); }
};
WizardDefaults& TheWizardDefaults();

inline constexpr int kWizardSourceDefault = 0;
inline constexpr int kWizardSourceInitial = 1;
inline constexpr int kWizardSourceCurrent = 2;

// Texts of the wizard.
inline constexpr int kStrWizardTypeChangeLosesChannels = 27425;
inline constexpr int kStrWizardPagesNotReinitialised = 27431;
inline constexpr int kStrWizardNoCallTests = 27466;
inline constexpr int kStrWizardNothingToTestChannels = 27467;
inline constexpr int kStrWizardNoTrafficChannels = 27468;
inline constexpr int kStrWizardNoPowerLevels = 27469;
inline constexpr int kStrWizardClearFromLandUsed = 27470;
inline constexpr int kStrWizardCaption = 27805;
// Ours: a page 1 text whose comment line the script could not hold.
inline constexpr int kStrWizardCommentTooLong = 27501;
// Shown by the core already: the caption of the questions and warnings.
inline constexpr int kStrWizardWarningCaption = 27423;  // "Warning"
// The localized power-level words.
inline constexpr int kStrPowerHighest = 28350;
inline constexpr int kStrPowerMiddle = 28351;
inline constexpr int kStrPowerLowest = 28352;

std::span<const StringEntry> WizardStrings();
bool RegisterWizardStrings();

// 27431 under "Kestrova" with OK: a page whose source of values changed
// after later pages were shown.
void WarnPagesNotReinitialised();

}  // namespace kestrova
