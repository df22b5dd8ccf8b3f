// Texts by string id, kept the same way by every module that shows texts:
//
//   - the module's English texts are compiled in, as blocks of id/text pairs;
//   - a language module is a shared library beside its owner, named after it
//     with a language suffix ("_FR"), that exports one function giving its
//     table by the same ids (KP_EXPORT_STRING_TABLE);
//   - a lookup takes the text of the chosen language and falls back to
//     English, so a module may leave ids out;
//   - a text copied into a caller's buffer is cut without splitting a UTF-8
//     character.
//
// Texts are never copied: English blocks have static storage, and a language
// module stays loaded until the process ends. What a module's ids mean, which
// languages it numbers and which one is in force are the module's own.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kplatform/export.h"
#include "kplatform/module.h"

extern "C" {

typedef struct KpStringEntry {
  int id;
  const char* text;  // UTF-8
} KpStringEntry;

// The exported function of a language module: its entries and their number;
// the entries live as long as the module is loaded.
typedef const KpStringEntry* (*KpStringTableFn)(size_t* count);

}  // extern "C"

// Exports `table` (an array of KpStringEntry) from a language module as the
// function `symbol`, the name its owner looks up. Use it once, at file scope.
#define KP_EXPORT_STRING_TABLE(symbol, table)                                           \
  extern "C" __attribute__((visibility("default"))) const KpStringEntry* symbol(        \
      size_t* count) {                                                                  \
    if (count != nullptr) *count = sizeof(table) / sizeof((table)[0]);                  \
    return table;                                                                       \
  }

// The name of `symbol` as a string, after macro expansion, so that a module
// spells its exported name once: KP_STRING_TABLE_NAME(CDLIB_TABLE_SYMBOL).
#define KP_STRING_TABLE_NAME(symbol) KP_STRING_TABLE_NAME_(symbol)
#define KP_STRING_TABLE_NAME_(symbol) #symbol

namespace kplatform {

using StringEntry = KpStringEntry;

// One table of texts by id.
class KP_API StringTable {
 public:
  // All or nothing: a block with an entry without text, or with an id that
  // the table holds already or that repeats within the block, adds nothing
  // (false); `refused_id` (optional) then names the id.
  bool Add(std::span<const StringEntry> block, int* refused_id = nullptr);
  // Every entry that has a text and an id not held yet (of a repeated id the
  // first wins); returns how many were added. For outside input that is
  // taken as far as it goes.
  size_t AddEach(std::span<const StringEntry> entries);

  // nullptr when the table has no such id.
  const char* Find(int id) const;
  bool Contains(int id) const { return texts_.contains(id); }
  size_t size() const { return texts_.size(); }
  bool empty() const { return texts_.empty(); }
  // The ids held, ascending.
  std::vector<int> Ids() const;

 private:
  std::unordered_map<int, const char*> texts_;
};

// A module's texts in every language it numbers: language 0 is the English
// compiled in, each other one an overlay from a language module. Lookups may
// come from any thread while tables are installed.
class KP_API LanguageTexts {
 public:
  // Languages 0 .. language_count - 1.
  explicit LanguageTexts(int language_count);
  LanguageTexts(const LanguageTexts&) = delete;
  LanguageTexts& operator=(const LanguageTexts&) = delete;

  // StringTable::Add on the English table.
  bool AddEnglish(std::span<const StringEntry> block, int* refused_id = nullptr);
  // Installs the table of `language`, replacing the one before; an empty
  // table removes it. False (nothing changed) for English or a language out
  // of range.
  bool SetOverlay(int language, StringTable table);
  bool HasOverlay(int language) const;

  // The text of `id` in `language`, else the English one; nullptr when
  // English has none either. Any language number is accepted: one without
  // an overlay reads English.
  const char* Find(int id, int language) const;
  bool HasEnglish(int id) const;
  std::vector<int> EnglishIds() const;

 private:
  bool IsOverlay(int language) const;

  mutable std::mutex mutex_;
  StringTable english_;
  std::vector<StringTable> overlays_;  // [0] stays empty
};

// The name of the language module of `owner` for a language suffix ("_FR"):
//   - a shared-object file ("/opt/k/libcdlib.so") gets the suffix before its
//     ".so" ("/opt/k/libcdlib_FR.so"), in the same directory;
//   - any other file name (with a directory or a dot) gets suffix and ".so"
//     appended whole ("/x/cdlib" -> "/x/cdlib_FR.so");
//   - a module name ("KESTROVA") gets the suffix ("KESTROVA_FR"), which the
//     module rule of module.h then finds (libKESTROVA_FR.so ...).
KP_API std::string LanguageModuleName(std::string_view owner, std::string_view suffix);

struct LanguageModule {
  std::unique_ptr<Module> module;  // null: absent, or no table under the symbol
  std::span<const StringEntry> entries;
};

// Loads the language module of `owner` for `suffix` (LanguageModuleName,
// then LoadModule) and takes its table from the exported function `symbol`.
// A module that loads but exports no such function is no language module:
// it is unloaded and reported absent.
KP_API LanguageModule LoadLanguageModule(std::string_view owner, std::string_view suffix,
                                         const char* symbol);

// `text` cut to at most `max_bytes` without splitting a UTF-8 sequence.
KP_API std::string_view CutUtf8(std::string_view text, size_t max_bytes);

// Copies `text`, cut by CutUtf8 to `capacity - 1` bytes, and a NUL into the
// caller's buffer `out`; nothing for a null buffer or no capacity.
KP_API void CopyText(std::string_view text, char* out, size_t capacity);

}  // namespace kplatform
