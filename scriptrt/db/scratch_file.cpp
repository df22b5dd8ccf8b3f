// The scratch file of a run; see scratch_file.h.
#include "db/scratch_file.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace kmorv {

std::FILE* CreateScratchFile(std::string* name) {
  const char* tmp = std::getenv("TMP");
  std::error_code ec;
  // TMP wins over the platform default. If temp_directory_path fails, ec holds the error and dir
  // is empty, so the template becomes "/xpXXXXXX".
  const std::string dir = tmp != nullptr ? std::string(tmp) : std::filesystem::temp_directory_path(ec).string();
  *name = dir + "/xpXXXXXX";
  // mkstemp fills in the X's in place, so *name then holds the real path.
  const int fd = mkstemp(name->data());
  if (fd < 0) return nullptr;
  std::FILE* f = fdopen(fd, "wb+");
  if (f == nullptr) ::close(fd);
  return f;
}

}  // namespace kmorv
