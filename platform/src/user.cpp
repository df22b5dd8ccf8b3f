// The user's name and run-time directory.

#include "kplatform/user.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "kplatform/paths.h"

namespace kplatform {

// Takes the name from the password entry for the effective user id, then from USER, then LOGNAME;
// gives an empty string when none has a non-empty value.
std::string UserName() {
  long size_hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size_hint > 0 ? static_cast<size_t>(size_hint) : 4096);
  struct passwd pwd;
  struct passwd* result = nullptr;
  // getpwuid_r: the plain call's static buffer is not safe across threads.
  while (::getpwuid_r(::geteuid(), &pwd, buffer.data(), buffer.size(), &result) == ERANGE &&
         buffer.size() < (1u << 20)) {
    // On ERANGE the buffer doubles, for example from 4096 to 8192, and stops growing at 1 MiB.
    buffer.resize(buffer.size() * 2);
  }
  if (result != nullptr && result->pw_name != nullptr && result->pw_name[0] != '\0') {
    return result->pw_name;
  }
  for (const char* var : {"USER", "LOGNAME"}) {
    const char* value = std::getenv(var);
    if (value != nullptr && value[0] != '\0') return value;
  }
  return std::string();
}

// XDG_RUNTIME_DIR is used only when it is an absolute path naming an existing directory; otherwise
// the temporary directory is used.
std::string RuntimeDirectory() {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  struct stat st;
  if (dir != nullptr && dir[0] == '/' && ::stat(dir, &st) == 0 && S_ISDIR(st.st_mode)) {
    return NormalizePath(dir);
  }
  return TempDirectory();
}

}  // namespace kplatform
