/*
 * Finds a VISA shared library at run time and fills a VisaApi with its vi* functions, reporting
 * each failure as a trace note and TS_ERR_VISA_SESSION. FindLibrary picks the module: a non-empty
 * KESTROVA_VISA_LIBRARY is the only choice, otherwise libvisa.so, then libkvisa.so in the
 * program's directory and then in the directory of the module holding this code. LoadVisaLibrary
 * resolves every operation through Resolve and hands the module to the table only when all
 * resolve, so a filled table owns the module its pointers come from.
 */
#include "visa_loader.h"

#include <cstdlib>

#include "trace.h"

namespace cdlib {
namespace {

constexpr const char* kLibraryVariable = "KESTROVA_VISA_LIBRARY";

// Everything before the last '/', e.g. "/opt/app/bin/tool" gives "/opt/app/bin"; a name without
// '/' gives an empty string, which the search skips.
std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::unique_ptr<kplatform::Module> FindLibrary() {
  // An empty variable counts as unset; a set one is returned whether or not it loaded, so its
  // failure never falls through to the other names.
  if (const char* named = std::getenv(kLibraryVariable); named != nullptr && *named != '\0') {
    std::string error;
    auto module = kplatform::LoadModule(named, &error);
    if (!module) {
      TraceNote(std::string("VISA library ") + named + " (" + kLibraryVariable +
                ") not loaded: " + error);
    }
    return module;
  }
  if (auto vendor = kplatform::LoadModule("libvisa.so")) return vendor;
  // Program directory first, then the directory of the module containing LoadVisaLibrary, for when
  // this library is installed apart from the program.
  for (const std::string& dir :
       {kplatform::ProgramDirectory(), DirectoryOf(kplatform::ModulePathOf(reinterpret_cast<const void*>(&LoadVisaLibrary)))}) {
    if (dir.empty()) continue;
    if (auto ours = kplatform::LoadModule(dir + "/libkvisa.so")) return ours;
  }
  TraceNote("VISA library not found: neither libvisa.so nor libkvisa.so loads");
  return nullptr;
}

// On a missing name the trace gives the library path and the operation, and the out pointer is
// left null.
template <typename Fn>
bool Resolve(const kplatform::Module& module, const char* name, Fn* out) {
  *out = module.Function<Fn>(name);
  if (*out != nullptr) return true;
  TraceNote(std::string("VISA library ") + module.path() + " has no " + name);
  return false;
}

}  // namespace

int LoadVisaLibrary(VisaApi* api) {
  *api = VisaApi{};
  std::unique_ptr<kplatform::Module> module = FindLibrary();
  if (!module) return TS_ERR_VISA_SESSION;
  const kplatform::Module& m = *module;
  // The && chain stops at the first missing operation, so only that one is traced.
  const bool all = Resolve(m, "viOpenDefaultRM", &api->viOpenDefaultRM) &&
                   Resolve(m, "viOpen", &api->viOpen) && Resolve(m, "viClose", &api->viClose) &&
                   Resolve(m, "viLock", &api->viLock) && Resolve(m, "viUnlock", &api->viUnlock) &&
                   Resolve(m, "viSetAttribute", &api->viSetAttribute) &&
                   Resolve(m, "viGetAttribute", &api->viGetAttribute) &&
                   Resolve(m, "viFlush", &api->viFlush) && Resolve(m, "viWrite", &api->viWrite) &&
                   Resolve(m, "viReadAsync", &api->viReadAsync) &&
                   Resolve(m, "viInstallHandler", &api->viInstallHandler) &&
                   Resolve(m, "viUninstallHandler", &api->viUninstallHandler) &&
                   Resolve(m, "viEnableEvent", &api->viEnableEvent) &&
                   Resolve(m, "viDisableEvent", &api->viDisableEvent);
  // Clearing the table drops the pointers resolved so far, and the local module is released on
  // return.
  if (!all) {
    *api = VisaApi{};
    return TS_ERR_VISA_SESSION;
  }
  api->module = std::move(module);
  return TS_OK;
}

}  // namespace cdlib
