/*
 * Gives every page its default Validate and Apply around the window's ReadControls, plus the two
 * message boxes the pages ask and warn with.
 */
#include "authoring/sysconfig/sysconfig_page.h"

#include "authoring/sysconfig/sysconfig_strings.h"
#include "core/bridge/core_strings.h"
#include "core/bridge/message_box.h"

namespace kestrova {

bool ConfigPageModel::Validate(ConfigPageHost& host) {
  if (created_ && !host.ReadControls()) return false;
  return Check(host);
}

void ConfigPageModel::Apply(ConfigPageHost& host) {
  // The result is not checked: in the OK sequence Validate has already read these controls and
  // passed.
  if (created_) (void)host.ReadControls();
  Store();
}

bool ConfigPageModel::Check(ConfigPageHost&) { return true; }

bool AskYesNo(int text_id, int caption_id, bool no_default) {
  RegisterSysConfigStrings();
  // kMbDefButton2 makes the second button, No, the default.
  int flags = kMbYesNo | kMbIconExclamation | (no_default ? kMbDefButton2 : 0);
  return ShowMessage(text_id, caption_id, flags, 0) == kIdYes;
}

void ShowExclamation(const std::string& text) {
  ShowMessageText(text.c_str(), kStrKestrova, kMbOk | kMbIconExclamation, 0);
}

}  // namespace kestrova
