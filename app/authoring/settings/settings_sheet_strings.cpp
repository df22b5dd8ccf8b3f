#include "authoring/settings/settings_sheet_strings.h"

namespace kestrova {

namespace {

// Exactly as operators have always seen them (the blank before "?" included).
constexpr StringEntry kSettingsSheetStrings[] = {
    {27158, "Reset"},
    {27426,
     "Warning - Control Channel, Traffic Channel/Timeslot and Mobile Power will be reset. Are "
     "you sure you wish to change the mobile type ?"},
    {27433, "All settings (on all pages) will be reset to default values - are you sure ?"},
    {27804, "Property Sheet"},
};

}  // namespace

std::span<const StringEntry> SettingsSheetStrings() { return kSettingsSheetStrings; }

bool RegisterSettingsSheetStrings() {
  static const bool registered = RegisterStrings(kSettingsSheetStrings);
  return registered;
}

}  // namespace kestrova
