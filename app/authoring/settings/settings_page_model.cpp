#include "authoring/settings/settings_page_model.h"

namespace kestrova {

bool SettingsPageModel::Validate(SettingsPageHost& host) {
  if (created_ && !host.ReadControls()) return false;
  return Check();
}

void SettingsPageModel::Apply(SettingsPageHost& host) {
  // Validate has run before; a refused entry keeps the member it had.
  if (created_) (void)host.ReadControls();
  Store();
}

void SettingsPageModel::ResetToDefaults(SettingsPageHost& host) {
  if (created_ && !host.ReadControls()) return;
  Defaults();
  if (created_) host.WriteControls();
}

}  // namespace kestrova
