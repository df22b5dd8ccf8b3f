// Loading modules by the names the suite uses ("visa32.dll", "KestrovaCust.Dll",
// "KESTROVA_FR", a library's language module). One rule for all of them:
// drop a ".dll" extension in any case, then look for lib<NAME>.so and then
// <NAME>.so in the program's own directory, then through the normal library
// path (dlopen's own search).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kplatform/export.h"

namespace kplatform {

class KP_API Module {
 public:
  ~Module();  // dlclose
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // GetProcAddress: nullptr when the symbol is missing.
  void* Symbol(const char* name) const;
  template <typename Fn>
  Fn Function(const char* name) const {
    return reinterpret_cast<Fn>(Symbol(name));
  }
  // The file the module was loaded from.
  const std::string& path() const { return path_; }

  explicit Module(void* handle, std::string path);  // use LoadModule

 private:
  void* handle_;
  std::string path_;
};

// LoadLibrary by the rule above: nullptr when no candidate loads; `error`
// (optional) then says which files were tried and why the last one failed.
KP_API std::unique_ptr<Module> LoadModule(std::string_view name, std::string* error = nullptr);
// The candidate file names the rule tries for `name`, in order (for messages
// and tests).
KP_API std::vector<std::string> ModuleCandidates(std::string_view name);
// The path of the loaded module (program or shared library) that contains
// `address` (GetModuleFileName): empty when unknown.
KP_API std::string ModulePathOf(const void* address);
// The directory of the running program (no trailing '/').
KP_API std::string ProgramDirectory();

}  // namespace kplatform
