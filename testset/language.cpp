// Language modules: found by the library's own file name, loaded once, and
// never unloaded (texts handed out earlier stay valid).
#include "language.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

#include "kplatform/module.h"

namespace cdlib {
namespace {

// Used when the library cannot find its own file.
constexpr std::string_view kDefaultLibraryName = "libcdlib.so";
constexpr std::array<std::string_view, kLanguageCount> kSuffixes = {"", "_FR", "_GR", "_CH",
                                                                    "_CS"};

struct LanguageModule {
  std::unique_ptr<kplatform::Module> module;
  std::unique_ptr<TextTable> texts;
};

struct Languages {
  std::once_flag loaded;
  std::array<LanguageModule, kLanguageCount> modules;  // [0] stays empty
  std::atomic<const TextTable*> current{&EnglishTexts()};
  std::atomic<int> stored{0};
};

Languages& State() {
  static Languages* const state = new Languages;  // lives until the process ends
  return *state;
}

// The library's own handle as SetLanguage returns it.
const char kOwnModule = 0;
void* OwnHandle() { return const_cast<char*>(&kOwnModule); }

LanguageModule LoadLanguageModule(const std::string& path) {
  LanguageModule result;
  std::unique_ptr<kplatform::Module> module = kplatform::LoadModule(path);
  if (!module) return result;
  auto table = module->Function<CdlibStringTableFn>(CDLIB_STRING_TABLE_SYMBOL);
  if (table == nullptr) return result;  // not a language module
  int count = 0;
  const CdlibString* entries = table(&count);
  result.texts = std::make_unique<TextTable>(entries, count);
  result.module = std::move(module);
  return result;
}

void LoadModules(Languages& state) {
  std::string own = kplatform::ModulePathOf(reinterpret_cast<const void*>(&SelectLanguage));
  if (own.empty()) own = kDefaultLibraryName;
  for (int language = 1; language < kLanguageCount; ++language) {
    state.modules[language] = LoadLanguageModule(LanguageModulePath(own, kSuffixes[language]));
  }
}

bool IsModuleLanguage(int language) { return language >= 1 && language < kLanguageCount; }

}  // namespace

std::string LanguageModulePath(std::string_view library_path, std::string_view suffix) {
  constexpr std::string_view kExtension = ".so";
  std::string path(library_path);
  if (path.size() > kExtension.size() && path.ends_with(kExtension)) {
    path.resize(path.size() - kExtension.size());
  }
  path += suffix;
  path += kExtension;
  return path;
}

void* SelectLanguage(int language) {
  Languages& state = State();
  state.stored.store(language);
  std::call_once(state.loaded, [&state] { LoadModules(state); });
  if (!IsModuleLanguage(language)) {
    state.current.store(&EnglishTexts());
    return OwnHandle();
  }
  LanguageModule& chosen = state.modules[language];
  if (!chosen.module) return nullptr;  // the current module stays
  state.current.store(chosen.texts.get());
  return chosen.module.get();
}

int StoredLanguage() { return State().stored.load(); }

const TextTable& CurrentTexts() { return *State().current.load(); }

const TextTable& TextsOfLanguage(int language) {
  Languages& state = State();
  if (!IsModuleLanguage(language)) return EnglishTexts();
  // Before the first SetLanguage nothing is loaded: English. The flag of
  // once_flag cannot be read, so look at the module itself; it is written
  // only inside call_once, by the one caller thread.
  const LanguageModule& module = state.modules[language];
  return module.texts ? *module.texts : EnglishTexts();
}

}  // namespace cdlib
