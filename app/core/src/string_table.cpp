// The string table of the main program: English blocks by id, plus one
// table per loaded language module. Lookups come from every thread (message
// boxes of the run thread), registration from static initialisers and the
// start-up, so one mutex guards the maps. Texts are never copied into the
// maps: every block has static storage (ours, or a language module that
// stays loaded for the whole run).
#include <array>
#include <mutex>
#include <unordered_map>

#include "core/core_strings.h"
#include "core/string_table.h"

namespace kestrova {
namespace {

using TextMap = std::unordered_map<int, const char*>;

struct Tables {
  std::mutex mutex;
  TextMap english;
  std::array<TextMap, kTextLanguageCount> languages;  // [0] stays empty
  TextLanguage interface_language = TextLanguage::kEnglish;
};

// All or nothing: a block with an id already known, or twice in itself,
// adds no entry.
bool AddBlock(TextMap& map, std::span<const StringEntry> entries) {
  TextMap added;
  for (const StringEntry& e : entries) {
    if (e.text == nullptr || map.contains(e.id) || !added.emplace(e.id, e.text).second) {
      return false;
    }
  }
  map.merge(added);
  return true;
}

// The core's own blocks are put in on first use rather than by static
// registration, which a static library would drop at link time.
Tables& GetTables() {
  static Tables* tables = [] {
    auto* t = new Tables;  // never destroyed: lookups may run during exit
    AddBlock(t->english, WindowStrings());
    AddBlock(t->english, StepStrings());
    AddBlock(t->english, GoNogoStrings());
    return t;
  }();
  return *tables;
}

const char* Find(const TextMap& map, int id) {
  auto it = map.find(id);
  return it == map.end() ? nullptr : it->second;
}

int Index(TextLanguage language) { return static_cast<int>(language); }

bool ValidLanguage(TextLanguage language) {
  return Index(language) >= 0 && Index(language) < kTextLanguageCount;
}

std::string Lookup(Tables& t, int id, TextLanguage language) {
  if (ValidLanguage(language) && language != TextLanguage::kEnglish) {
    if (const char* text = Find(t.languages[Index(language)], id)) return text;
  }
  const char* text = Find(t.english, id);
  return text ? text : std::string();
}

}  // namespace

bool RegisterStrings(std::span<const StringEntry> entries) {
  Tables& t = GetTables();
  std::lock_guard lock(t.mutex);
  return AddBlock(t.english, entries);
}

std::string LoadStr(int id) {
  Tables& t = GetTables();
  std::lock_guard lock(t.mutex);
  return Lookup(t, id, t.interface_language);
}

std::string LoadStrIn(int id, TextLanguage language) {
  Tables& t = GetTables();
  std::lock_guard lock(t.mutex);
  return Lookup(t, id, language);
}

bool HasLanguageTable(TextLanguage language) {
  if (language == TextLanguage::kEnglish) return true;
  if (!ValidLanguage(language)) return false;
  Tables& t = GetTables();
  std::lock_guard lock(t.mutex);
  return !t.languages[Index(language)].empty();
}

bool HasString(int id) {
  Tables& t = GetTables();
  std::lock_guard lock(t.mutex);
  return t.english.contains(id);
}

bool SetLanguageTable(TextLanguage language, std::span<const StringEntry> entries) {
  if (!ValidLanguage(language) || language == TextLanguage::kEnglish) return false;
  Tables& t = GetTables();
  std::lock_guard lock(t.mutex);
  TextMap map;
  // A module is outside input: a repeated or empty entry makes it unusable
  // rather than half-used.
  if (!AddBlock(map, entries)) return false;
  t.languages[Index(language)] = std::move(map);
  return true;
}

void SetInterfaceLanguage(TextLanguage language) {
  Tables& t = GetTables();
  std::lock_guard lock(t.mutex);
  t.interface_language = ValidLanguage(language) ? language : TextLanguage::kEnglish;
}

TextLanguage InterfaceLanguage() {
  Tables& t = GetTables();
  std::lock_guard lock(t.mutex);
  return t.interface_language;
}

}  // namespace kestrova
