// Language modules: found by the library's own file name, loaded once, and
// never unloaded (texts handed out earlier stay valid).
#include "language.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

#include "cdlib_strings.h"
#include "kplatform/module.h"

namespace cdlib {
namespace {

// Used when the library cannot find its own file.
constexpr std::string_view kDefaultLibraryName = "libcdlib.so";
constexpr std::array<std::string_view, kLanguageCount> kSuffixes = {"", "_FR", "_GR", "_CH",
                                                                    "_CS"};

struct Languages {
  Languages() : texts(kLanguageCount) { texts.AddEnglish(EnglishStrings()); }

  kplatform::LanguageTexts texts;
  std::once_flag loaded;
  // Written only inside call_once, by the one caller thread.
  std::array<std::unique_ptr<kplatform::Module>, kLanguageCount> modules;  // [0] stays empty
  std::atomic<int> current{0};
  std::atomic<int> stored{0};
};

Languages& State() {
  static Languages* const state = new Languages;  // lives until the process ends
  return *state;
}

// The library's own handle as SetLanguage returns it.
const char kOwnModule = 0;
void* OwnHandle() { return const_cast<char*>(&kOwnModule); }

void LoadModules(Languages& state) {
  std::string own = kplatform::ModulePathOf(reinterpret_cast<const void*>(&SelectLanguage));
  if (own.empty()) own = kDefaultLibraryName;
  for (int language = 1; language < kLanguageCount; ++language) {
    kplatform::LanguageModule found =
        kplatform::LoadLanguageModule(own, kSuffixes[language], kStringTableSymbol);
    if (!found.module) continue;
    // A module is outside input: what it carries twice or without text is
    // left out, the rest is used.
    kplatform::StringTable table;
    table.AddEach(found.entries);
    state.texts.SetOverlay(language, std::move(table));
    state.modules[language] = std::move(found.module);
  }
}

bool IsModuleLanguage(int language) { return language >= 1 && language < kLanguageCount; }

}  // namespace

void* SelectLanguage(int language) {
  Languages& state = State();
  state.stored.store(language);
  std::call_once(state.loaded, [&state] { LoadModules(state); });
  if (!IsModuleLanguage(language)) {
    state.current.store(0);
    return OwnHandle();
  }
  const std::unique_ptr<kplatform::Module>& chosen = state.modules[language];
  if (!chosen) return nullptr;  // the current module stays
  state.current.store(language);
  return chosen.get();
}

int StoredLanguage() { return State().stored.load(); }

const kplatform::LanguageTexts& Texts() { return State().texts; }

int CurrentTextLanguage() { return State().current.load(); }

std::string_view CurrentText(int id) {
  const char* text = Texts().Find(id, CurrentTextLanguage());
  return text != nullptr ? std::string_view(text) : std::string_view();
}

}  // namespace cdlib
