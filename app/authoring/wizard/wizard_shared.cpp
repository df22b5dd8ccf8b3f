/*
 * Holds the wizard state kept across runs, the wizard's string table and its one shared warning.
 * The defaults object is a function-local static made on first use. The strings are registered
 * once, during static initialisation, through a static whose initialiser calls
 * RegisterWizardStrings.
 */
#include "authoring/wizard/wizard_shared.h"

#include "core/bridge/core_strings.h"
#include "core/bridge/message_box.h"

namespace kestrova {

// One instance per program, built on the first call.
WizardDefaults& TheWizardDefaults() {
  static WizardDefaults state;
  return state;
}

namespace {

// Exactly as the program has always shown them (the double full stop of
// 27469 included): operators' documentation quotes them.
constexpr StringEntry kWizardStrings[] = {
    {27425,
     "Changes to Control and Traffic Channels will be lost. Are you sure you wish to change "
     "the Mobile Type ?"},
    {27431,
     "Warning: Pages which have already been displayed/modified will not be re-initialised "
     "using new default values."},
    {27466,
     "You have not selected either Place Call or Page Mobile tests.\n\nClear from Mobile, "
     "Clear from Land and Speech Quality cannot be tested.\n\nContinue ?"},
    {27467,
     "You have not selected either Registration with GPRS attach, Place Call, or Page Mobile "
     "tests.\n\nThe selected traffic channels/power levels cannot be tested.\n\nContinue ?"},
    {27468,
     "You have not selected any traffic channels.\n\nPage Mobile/Place Call cannot be "
     "tested.\n\nContinue ?"},
    {27469,
     "You have not selected any power levels..\n\nNo Tx measurements will be made.\n\n"
     "Continue ?"},
    {27470,
     "Clear from Mobile/Clear from Land not selected.\n\nClear from Land will be used.\n\n"
     "Continue ?"},
    {27501, "The text is too long for one line of the script and could not be saved"},
    {27805, "Wizard"},
};

}  // namespace

std::span<const StringEntry> WizardStrings() { return kWizardStrings; }

bool RegisterWizardStrings() {
  // The static makes registration run once however often this is called; later calls return the
  // first result.
  static const bool registered = RegisterStrings(kWizardStrings);
  return registered;
}

// Registers the strings during this file's static initialisation.
[[maybe_unused]] static const bool kWizardStringsRegistered = RegisterWizardStrings();

// OK only; the result of ShowMessage is not used.
void WarnPagesNotReinitialised() {
  ShowMessage(kStrWizardPagesNotReinitialised, kStrKestrova, kMbOk, 0);
}

}  // namespace kestrova
