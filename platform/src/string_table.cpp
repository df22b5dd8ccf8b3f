// Texts by string id: the tables, the lookup with a language overlay, the
// language-module rule and the UTF-8-safe cut (string_table.h).
#include "kplatform/string_table.h"

#include <algorithm>
#include <cstring>

namespace kplatform {

// Adds the block all or nothing: each entry is checked against texts_ and against the block's
// earlier ids before anything is stored. A null text or a repeated id refuses the whole block and
// reports that id through refused_id. For example, ids {5, 7, 5} with 7 already present refuse at
// 7.
bool StringTable::Add(std::span<const StringEntry> block, int* refused_id) {
  std::unordered_map<int, const char*> added;
  for (const StringEntry& e : block) {
    if (e.text == nullptr || texts_.contains(e.id) || !added.emplace(e.id, e.text).second) {
      if (refused_id != nullptr) *refused_id = e.id;
      return false;
    }
  }
  // No key can collide here, since each was checked against texts_ above.
  texts_.merge(added);
  return true;
}

// Unlike Add, this keeps what it can: it skips null texts and present ids one by one and counts
// only the entries stored.
size_t StringTable::AddEach(std::span<const StringEntry> entries) {
  size_t added = 0;
  for (const StringEntry& e : entries) {
    if (e.text != nullptr && texts_.emplace(e.id, e.text).second) ++added;
  }
  return added;
}

const char* StringTable::Find(int id) const {
  auto it = texts_.find(id);
  return it == texts_.end() ? nullptr : it->second;
}

std::vector<int> StringTable::Ids() const {
  std::vector<int> ids;
  ids.reserve(texts_.size());
  for (const auto& entry : texts_) ids.push_back(entry.first);
  // Sorting gives callers a fixed order, which unordered_map iteration does not.
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Slot 0 is never an overlay, because IsOverlay rejects it, so language 0 reads English only. A
// count below 1 still makes one slot.
LanguageTexts::LanguageTexts(int language_count)
    : overlays_(static_cast<size_t>(std::max(language_count, 1))) {}

bool LanguageTexts::IsOverlay(int language) const {
  return language > 0 && static_cast<size_t>(language) < overlays_.size();
}

bool LanguageTexts::AddEnglish(std::span<const StringEntry> block, int* refused_id) {
  std::lock_guard lock(mutex_);
  return english_.Add(block, refused_id);
}

bool LanguageTexts::SetOverlay(int language, StringTable table) {
  if (!IsOverlay(language)) return false;
  std::lock_guard lock(mutex_);
  // The whole table is replaced, so an empty table makes HasOverlay report false again.
  overlays_[static_cast<size_t>(language)] = std::move(table);
  return true;
}

bool LanguageTexts::HasOverlay(int language) const {
  if (!IsOverlay(language)) return false;
  std::lock_guard lock(mutex_);
  return !overlays_[static_cast<size_t>(language)].empty();
}

// An id missing from the overlay falls back to English; the result is null only when English lacks
// it too.
const char* LanguageTexts::Find(int id, int language) const {
  std::lock_guard lock(mutex_);
  if (IsOverlay(language)) {
    if (const char* text = overlays_[static_cast<size_t>(language)].Find(id)) return text;
  }
  return english_.Find(id);
}

bool LanguageTexts::HasEnglish(int id) const {
  std::lock_guard lock(mutex_);
  return english_.Contains(id);
}

std::vector<int> LanguageTexts::EnglishIds() const {
  std::lock_guard lock(mutex_);
  return english_.Ids();
}

// Windows replaced the owner's four-character extension by suffix + ".DLL",
// or appended that to a name without one; ".so" takes the extension's place.
std::string LanguageModuleName(std::string_view owner, std::string_view suffix) {
  constexpr std::string_view kExtension = ".so";
  std::string name(owner);
  // For example, "mod.so" with suffix "de" gives "modde.so". A bare ".so" is not emptied, because
  // of the size check.
  if (name.size() > kExtension.size() && name.ends_with(kExtension)) {
    name.resize(name.size() - kExtension.size());
    return name.append(suffix).append(kExtension);
  }
  name.append(suffix);
  // "lib/mod" gives "lib/modde.so", but "mod" stays "modde", without the extension.
  if (owner.find_first_of("/.") != std::string_view::npos) name.append(kExtension);
  return name;
}

LanguageModule LoadLanguageModule(std::string_view owner, std::string_view suffix,
                                  const char* symbol) {
  LanguageModule result;
  std::unique_ptr<Module> module = LoadModule(LanguageModuleName(owner, suffix));
  if (!module) return result;
  auto table = module->Function<KpStringTableFn>(symbol);
  if (table == nullptr) return result;
  size_t count = 0;
  const StringEntry* entries = table(&count);
  // Null entries leave the span empty, but the module is still kept in the result.
  if (entries != nullptr) result.entries = std::span(entries, count);
  result.module = std::move(module);
  return result;
}

// Text "aé" (61 C3 A9) cut to 2 bytes: text[2] is a continuation byte, so end steps back to 1 and
// the result is "a".
std::string_view CutUtf8(std::string_view text, size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  size_t end = max_bytes;
  // Step back over continuation bytes to the start of the cut character.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

void CopyText(std::string_view text, char* out, size_t capacity) {
  if (out == nullptr || capacity == 0) return;
  // capacity - 1 leaves room for the terminator; a capacity of 1 writes only "\0".
  const std::string_view cut = CutUtf8(text, capacity - 1);
  std::memcpy(out, cut.data(), cut.size());
  out[cut.size()] = '\0';
}

}  // namespace kplatform
