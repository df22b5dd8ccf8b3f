#include "authoring/settings/settings_sheet_model.h"

#include "authoring/settings/settings_sheet_strings.h"
#include "core/config/config.h"
#include "core/bridge/core_strings.h"
#include "core/bridge/message_box.h"

namespace kestrova {

bool SettingsSheetOk(std::span<const SheetPage> pages, SettingsSheetKind kind) {
  for (const SheetPage& p : pages) {
    if (!p.model->Validate(*p.host)) return false;
  }
  // A value the test set refuses has been reported by its page; the rest
  // still goes.
  for (const SheetPage& p : pages) p.model->Apply(*p.host);
  if (kind == SettingsSheetKind::kInitial) SaveTestSettings();
  return true;
}

bool SettingsSheetReset(std::span<const SheetPage> pages) {
  RegisterSettingsSheetStrings();
  const int answer =
      ShowMessage(kStrResetAllAsk, kStrKestrova, kMbYesNo | kMbIconQuestion | kMbDefButton2, 0);
  if (answer != kIdYes) return false;
  for (const SheetPage& p : pages) p.model->ResetToDefaults(*p.host);
  return true;
}

}  // namespace kestrova
