// Module loading by the suite's Windows module names; the rule is in
// module.h. The program's directory is searched without regard to case, as
// the Windows file system ignored it ("KESTROVA_FR" finds libkestrova_fr.so);
// dlopen's own search through the library path is exact, as ld.so is.
#include "kplatform/module.h"

#include <dirent.h>
#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <stdlib.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>

namespace kplatform {
namespace {

bool EndsWithNoCase(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() &&
         strncasecmp(s.data() + s.size() - suffix.size(), suffix.data(), suffix.size()) == 0;
}

// Already a shared-object file name: "libvisa.so", "libfoo.so.1".
bool IsSharedObjectName(std::string_view file) {
  return file.ends_with(".so") || file.find(".so.") != std::string_view::npos;
}

// The file names the rule tries for one name without a directory.
std::vector<std::string> FileForms(std::string_view file) {
  if (EndsWithNoCase(file, ".dll")) file.remove_suffix(4);
  if (file.empty()) return {};
  if (IsSharedObjectName(file)) return {std::string(file)};
  return {"lib" + std::string(file) + ".so", std::string(file) + ".so"};
}

// `dir`/`file` when it exists exactly, else the first entry of `dir` (in
// sorted order) that equals `file` without regard to case; empty when none.
std::string FindInDirectory(const std::string& dir, const std::string& file) {
  std::string exact = dir + "/" + file;
  if (access(exact.c_str(), F_OK) == 0) return exact;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return {};
  std::vector<std::string> matches;
  while (dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, file.c_str()) == 0) matches.emplace_back(e->d_name);
  }
  closedir(d);
  if (matches.empty()) return {};
  std::sort(matches.begin(), matches.end());
  return dir + "/" + matches.front();
}

std::string ReadSelfExe() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::string(buf, static_cast<size_t>(n));
}

}  // namespace

Module::Module(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}

// FreeLibrary.
Module::~Module() {
  if (handle_ != nullptr) dlclose(handle_);
}

// GetProcAddress: nullptr for a missing symbol, never an abort.
void* Module::Symbol(const char* name) const {
  if (handle_ == nullptr || name == nullptr) return nullptr;
  return dlsym(handle_, name);
}

// LoadLibrary's search order, in our form: beside the program, then the
// system's library path. A name with a directory is looked for there only.
std::vector<std::string> ModuleCandidates(std::string_view name) {
  std::string_view dir;
  std::string_view file = name;
  if (size_t slash = name.rfind('/'); slash != std::string_view::npos) {
    dir = name.substr(0, slash + 1);
    file = name.substr(slash + 1);
  }
  std::vector<std::string> forms = FileForms(file);
  std::vector<std::string> out;
  if (!dir.empty()) {
    for (const std::string& f : forms) out.push_back(std::string(dir) + f);
    return out;
  }
  if (std::string program_dir = ProgramDirectory(); !program_dir.empty()) {
    for (const std::string& f : forms) out.push_back(program_dir + "/" + f);
  }
  for (const std::string& f : forms) out.push_back(f);
  return out;
}

// LoadLibrary: imports are bound at load (RTLD_NOW), as Windows binds them,
// so a module with a missing dependency fails here and not at its first call.
std::unique_ptr<Module> LoadModule(std::string_view name, std::string* error) {
  std::string tried;
  for (const std::string& candidate : ModuleCandidates(name)) {
    std::string path = candidate;
    if (size_t slash = candidate.rfind('/'); slash != std::string::npos) {
      std::string dir = slash == 0 ? "/" : candidate.substr(0, slash);
      path = FindInDirectory(dir, candidate.substr(slash + 1));
      if (path.empty()) {
        tried += "\n  " + candidate + ": not found";
        continue;
      }
    }
    dlerror();
    if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      // A bare name was found by ld.so; its link map holds where.
      link_map* map = nullptr;
      if (path.find('/') == std::string::npos && dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 &&
          map != nullptr && map->l_name != nullptr && map->l_name[0] != '\0') {
        path = map->l_name;
      }
      return std::make_unique<Module>(handle, std::move(path));
    }
    const char* why = dlerror();
    tried += "\n  " + path + ": " + (why != nullptr ? why : "cannot be loaded");
  }
  if (error != nullptr) {
    *error = "module \"" + std::string(name) + "\" not loaded; tried:" +
             (tried.empty() ? std::string(" nothing (empty name)") : tried);
  }
  return nullptr;
}

// GetModuleFileName of the module holding `address`.
std::string ModulePathOf(const void* address) {
  if (address == nullptr) return {};
  Dl_info info;
  link_map* map = nullptr;
  if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 ||
      map == nullptr) {
    return {};
  }
  // The program itself has an empty name in the link map.
  if (map->l_name == nullptr || map->l_name[0] == '\0') return ReadSelfExe();
  if (map->l_name[0] == '/') return map->l_name;
  char resolved[PATH_MAX];
  if (realpath(map->l_name, resolved) != nullptr) return resolved;
  return map->l_name;
}

// GetModuleFileName(NULL) without the file name.
std::string ProgramDirectory() {
  static const std::string dir = [] {
    std::string exe = ReadSelfExe();
    size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
  }();
  return dir;
}

}  // namespace kplatform
