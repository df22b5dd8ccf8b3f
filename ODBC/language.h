// The library's language modules: KESTREX_CH, KESTREX_CS, KESTREX_GR and
// KESTREX_FR, found by the platform's module rule (libKESTREX_GR.so ...),
// each exporting the error texts under the codes of the English table.
// A module once loaded stays loaded, so texts handed out stay valid.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "kplatform/module.h"
#include "kplatform/string_table.h"

// The exported function of a language module (KpStringTableFn).
#define KXODBC_TABLE_SYMBOL KxodbcStringTable

namespace kxodbc {

// The module for a Windows primary language id and sub-language id; empty
// for a language the library has no module for.
std::string_view LanguageModuleFor(int primary, int sub);

using ModuleLoader = std::function<std::unique_ptr<kplatform::Module>(std::string_view name)>;

class LanguageModules {
 public:
  explicit LanguageModules(ModuleLoader load) : load_(std::move(load)) {}

  // Makes the module of (primary, sub) the text source: its handle, or
  // nullptr when it does not load or holds no table (the texts in use
  // stay). A language without a module changes nothing and gives `primary`.
  void* Select(int primary, int sub);

 private:
  struct Loaded {
    std::unique_ptr<kplatform::Module> module;
    kplatform::StringTable table;
  };

  ModuleLoader load_;
  std::map<std::string, Loaded, std::less<>> loaded_;
};

// The process's modules, loaded by the platform's rule.
LanguageModules& ProcessLanguages();

}  // namespace kxodbc
