#include "module_fixture.h"

#include <stdlib.h>

#include <system_error>

namespace cdlib::testing_support {

std::unique_ptr<Library> Library::Open(const std::string& path, std::string* error) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    if (error != nullptr) *error = dlerror();
    return nullptr;
  }
  return std::unique_ptr<Library>(new Library(handle));
}

Library::~Library() { dlclose(handle_); }

std::string CdlibFile() { return CDLIB_FILE; }

std::string LanguageModuleFile(const std::string& suffix) {
  return std::string(CDLIB_LANGUAGE_DIR) + "/libcdlib" + suffix + ".so";
}

std::string LongTextsModuleFile() { return CDLIB_LONG_TEXTS_FILE; }

}  // namespace cdlib::testing_support

// libcdlib keeps its process-wide objects (events, tables, back ends) for
// the life of the process, since its threads may still run while the process
// exits. This program unloads it again and again, which leaves them behind
// on purpose; leaks of the library's code are checked by cdlib_test.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() { return "detect_leaks=0"; }
