// Who runs the suite and where per-user run-time files go.
#pragma once

#include <string>

#include "kplatform/export.h"

namespace kplatform {

// GetUserName: the login name of the effective user from the password
// database (getpwuid), else $USER, else $LOGNAME; "" when none is known.
KP_API std::string UserName();

// Where per-user run-time files (lock files of named mutexes) live:
// $XDG_RUNTIME_DIR when it names an existing directory, else TempDirectory().
KP_API std::string RuntimeDirectory();

}  // namespace kplatform
