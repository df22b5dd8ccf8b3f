// Error texts: one table maps each TestSetError to its string id, and the
// id's text comes from the current text module.
#include "text_table.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>

namespace cdlib {
namespace {

// TestSetErrorTable: code -> string id; 73 has no entry (0).
constexpr int kErrorStringIds[] = {
    1,    2,    3,   4,   5,   7,   8,   9,   10,  11,   // 0-9
    12,   13,   60,  14,  15,  16,  17,  18,  19,  20,   // 10-19
    21,   22,   23,  27,  28,  29,  30,  49,  50,  53,   // 20-29
    54,   55,   56,  57,  58,  98,  99,  100, 61,  62,   // 30-39
    64,   66,   101, 102, 67,  103, 104, 105, 106, 107,  // 40-49
    108,  109,  110, 111, 112, 114, 113, 115, 116, 117,  // 50-59
    118,  119,  120, 40,  68,  69,  121, 122, 123, 124,  // 60-69
    125,  1003, 1004, 0,  1006,                          // 70-74
};

}  // namespace

// A null entries pointer or a count of zero or less gives an empty table, and entries without text
// are skipped. The pointers themselves are stored, so the strings must outlive the table.
TextTable::TextTable(const CdlibString* entries, int count) {
  for (int i = 0; entries != nullptr && i < count; ++i) {
    if (entries[i].text != nullptr) texts_.emplace(entries[i].id, entries[i].text);
  }
}

const char* TextTable::Find(int id) const {
  auto it = texts_.find(id);
  return it == texts_.end() ? nullptr : it->second;
}

std::vector<int> TextTable::Ids() const {
  std::vector<int> ids;
  ids.reserve(texts_.size());
  for (const auto& entry : texts_) ids.push_back(entry.first);
  // Sorting gives callers ascending ids whatever order texts_ iterates in.
  std::sort(ids.begin(), ids.end());
  return ids;
}

// The current table is tried first, then the English texts, then an empty view.
std::string_view LoadText(const TextTable& table, int id) {
  if (const char* text = table.Find(id)) return text;
  if (const char* text = EnglishTexts().Find(id)) return text;
  return {};
}

int ErrorStringId(int code) {
  // A code outside the table or with a 0 entry gives -1. For example, code 12 gives 60 and code 73
  // gives -1.
  if (code < 0 || code >= static_cast<int>(std::size(kErrorStringIds))) return -1;
  const int id = kErrorStringIds[code];
  return id == 0 ? -1 : id;
}

std::string_view CutText(std::string_view text, size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  size_t end = max_bytes;
  // Step back over continuation bytes to the start of the cut character.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

std::string ErrorText(const TextTable& table, int code) {
  const int id = ErrorStringId(code);
  // Known codes give their text cut to kMaxTextBytes on a character boundary.
  if (id >= 0) return std::string(CutText(LoadText(table, id), kMaxTextBytes));
  char number[16];
  auto [end, ec] = std::to_chars(number, number + sizeof number, code);
  const std::string_view digits(number, ec == std::errc() ? end - number : 0);
  // The unknown-code text is cut short enough that the appended digits still fit. For code 73 it
  // leaves kMaxTextBytes - 2 bytes, then "73" is added.
  std::string text(CutText(LoadText(table, kUnknownErrorCodeId), kMaxTextBytes - digits.size()));
  text += digits;
  return text;
}

void CopyText(std::string_view text, char* out, size_t capacity) {
  // A null buffer or zero capacity writes nothing.
  if (out == nullptr || capacity == 0) return;
  // One byte is kept for the terminator, so a capacity of 4 holds "abc" from "abcdef".
  const std::string_view cut = CutText(text, capacity - 1);
  std::memcpy(out, cut.data(), cut.size());
  out[cut.size()] = '\0';
}

}  // namespace cdlib
