// The string table of the main program on the platform's tables: English
// blocks by id, plus one overlay per loaded language module. Lookups come
// from every thread (message boxes of the run thread), registration from
// static initialisers and the start-up; the platform's table locks. Texts
// are never copied: every block has static storage (ours, or a language
// module that stays loaded for the whole run).
#include <atomic>

#include "core/bridge/core_strings.h"
#include "core/bridge/string_table.h"

namespace kestrova {
namespace {

struct Tables {
  // The core's own blocks are put in on first use rather than by static
  // registration, which a static library would drop at link time.
  Tables() : texts(kTextLanguageCount) {
    texts.AddEnglish(WindowStrings());
    texts.AddEnglish(StepStrings());
    texts.AddEnglish(GoNogoStrings());
  }

  kplatform::LanguageTexts texts;
  std::atomic<TextLanguage> interface_language{TextLanguage::kEnglish};
};

Tables& GetTables() {
  static Tables* tables = new Tables;  // never destroyed: lookups may run during exit
  return *tables;
}

int Index(TextLanguage language) { return static_cast<int>(language); }

bool ValidLanguage(TextLanguage language) {
  return Index(language) >= 0 && Index(language) < kTextLanguageCount;
}

std::string Lookup(int id, TextLanguage language) {
  const char* text = GetTables().texts.Find(id, Index(language));
  return text ? text : std::string();
}

}  // namespace

bool RegisterStrings(std::span<const StringEntry> entries) {
  return GetTables().texts.AddEnglish(entries);
}

std::string LoadStr(int id) { return Lookup(id, InterfaceLanguage()); }

std::string LoadStrIn(int id, TextLanguage language) { return Lookup(id, language); }

bool HasLanguageTable(TextLanguage language) {
  if (language == TextLanguage::kEnglish) return true;
  return GetTables().texts.HasOverlay(Index(language));
}

bool HasString(int id) { return GetTables().texts.HasEnglish(id); }

bool SetLanguageTable(TextLanguage language, std::span<const StringEntry> entries) {
  if (!ValidLanguage(language) || language == TextLanguage::kEnglish) return false;
  // A module is outside input: a repeated or empty entry makes it unusable
  // rather than half-used.
  kplatform::StringTable table;
  if (!table.Add(entries)) return false;
  return GetTables().texts.SetOverlay(Index(language), std::move(table));
}

void SetInterfaceLanguage(TextLanguage language) {
  GetTables().interface_language.store(ValidLanguage(language) ? language
                                                               : TextLanguage::kEnglish);
}

TextLanguage InterfaceLanguage() { return GetTables().interface_language.load(); }

}  // namespace kestrova
