// The advanced-mode password and the operator's name.
//
// The password is never stored in clear: UIFPassword holds a ten-digit text
// computed from it by a keyed one-way transform. The key is the setting
// UIFPasswordKey, whose default is the key every earlier release had built
// in, so passwords stored by them still match; a site that sets its own key
// must store its password again.
#pragma once

#include <string>
#include <string_view>

#include "core/config/station.h"

namespace kestrova {

// The transform key's default and its value name.
inline constexpr const char* kDefaultPasswordKey = "QAZTEL";
inline constexpr const char* kPasswordKeyValue = "UIFPasswordKey";

// The keyed transform: always exactly ten decimal digits. "/" and "-" in
// either text are ignored.
std::string UiPasswordTransform(std::string_view text, std::string_view key);
// The transform key in force: the stored UIFPasswordKey, else the default.
std::string UiPasswordKey();
// "" for an empty password, else its transform under UiPasswordKey().
std::string UiPasswordText(std::string_view password);
// 1 when the entry's text equals the stored UIFPassword exactly.
int CheckUiPassword(std::string_view entry);
// UIFPassword := UiPasswordText(password), StartupPasswd := flag; each value
// that cannot be stored is reported.
void StoreUiPassword(std::string_view password, int startup_flag);

// TheStation().operator_name := the platform's user name; without one, the User
// Identification dialog (Services().ask_user_name) until a name is entered,
// with "User Name must be specified" after each empty entry. Returns false
// only when there is neither a user name nor a dialog to ask with.
bool GetOperatorName();
// The same with the platform's answer given (tests; "" when it had none).
bool GetOperatorNameFrom(const std::string& platform_name);

}  // namespace kestrova
