// The OK and Reset sequences of the Initial and Current settings sheets,
// without windows. The pages come in tab order (Test Settings, Tx limits,
// Rx limits, Network, Mobile Parameters, GPRS), each with its window host.
#pragma once

#include <span>

#include "authoring/settings/settings_page_model.h"

namespace kestrova {

struct SheetPage {
  SettingsPageModel* model;
  SettingsPageHost* host;
};

enum class SettingsSheetKind { kInitial, kCurrent };

// OK: every page checked in order, the first refusal ends it (false: the
// sheet stays open, nothing applied); then every page applied in the same
// order, and the Initial sheet stores the settings. True: end the sheet.
bool SettingsSheetOk(std::span<const SheetPage> pages, SettingsSheetKind kind);

// Reset: after the operator's Yes, every page back to its defaults; nothing
// is checked, applied or sent. True when he said Yes.
bool SettingsSheetReset(std::span<const SheetPage> pages);

}  // namespace kestrova
