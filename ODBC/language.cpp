/*
 * Maps a Windows language id pair to a module name, loads that module once through the injected
 * loader, copies its exported string table and makes that table the active translations. Loaded
 * modules stay cached by name and are never removed.
 */
#include "language.h"

#include <cstdint>

#include "error_text.h"

namespace kxodbc {

std::string_view LanguageModuleFor(int primary, int sub) {
  switch (primary) {
    // Primary 4 with sub 1 or 3 gives KESTREX_CH; any other sub gives KESTREX_CS.
    case 4: return (sub == 1 || sub == 3) ? "KESTREX_CH" : "KESTREX_CS";
    case 7: return "KESTREX_GR";
    case 12: return "KESTREX_FR";
    default: return {};
  }
}

void* LanguageModules::Select(int primary, int sub) {
  const std::string_view name = LanguageModuleFor(primary, sub);
  // Translations are left unchanged; for example, primary 9 returns (void*)9.
  if (name.empty()) return reinterpret_cast<void*>(static_cast<intptr_t>(primary));
  auto found = loaded_.find(name);
  if (found == loaded_.end()) {
    std::unique_ptr<kplatform::Module> module = load_(name);
    // A failed load is not cached, so the next Select for this name tries loading again.
    if (!module) return nullptr;
    auto table_of = module->Function<KpStringTableFn>(KP_STRING_TABLE_NAME(KXODBC_TABLE_SYMBOL));
    if (table_of == nullptr) return nullptr;
    size_t count = 0;
    const KpStringEntry* entries = table_of(&count);
    Loaded loaded;
    // Outside input: what it carries twice or without text is left out.
    if (entries != nullptr) loaded.table.AddEach({entries, count});
    loaded.module = std::move(module);
    found = loaded_.emplace(std::string(name), std::move(loaded)).first;
  }
  // A cached entry reuses its table without reloading.
  UseTranslations(&found->second.table);
  return found->second.module.get();
}

LanguageModules& ProcessLanguages() {
  // Never destroyed: texts handed out from a module stay valid to the end.
  static LanguageModules* const modules = new LanguageModules(
      [](std::string_view name) { return kplatform::LoadModule(name); });
  return *modules;
}

}  // namespace kxodbc
