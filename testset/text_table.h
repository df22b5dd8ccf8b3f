// Message texts by string id: the library's own English table, the tables of
// the language modules, and the error texts built from them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lang/string_table.h"

namespace cdlib {

// Ids of texts used outside the error table.
inline constexpr int kUnknownErrorCodeId = 59;  // "Unknown Error Code: "
inline constexpr int kEmergencyCallId = 1000;
inline constexpr int kHeadTemperature70Id = 1001;
inline constexpr int kHeadTemperature105Id = 1002;

// Longest text copied into a caller's buffer (which holds one more byte).
inline constexpr size_t kMaxTextBytes = 100;

class TextTable {
 public:
  // Entries with a null text are left out.
  TextTable(const CdlibString* entries, int count);
  // nullptr when the table has no such id.
  const char* Find(int id) const;
  size_t size() const { return texts_.size(); }
  // The ids held, in ascending order.
  std::vector<int> Ids() const;

 private:
  std::unordered_map<int, const char*> texts_;
};

const TextTable& EnglishTexts();

// The text of `id` in `table`, the English one when the table lacks it,
// empty when neither has it.
std::string_view LoadText(const TextTable& table, int id);

// The string id of a TestSetError, or -1 for a code without an entry.
int ErrorStringId(int code);

// The message of `code` from `table`, at most kMaxTextBytes: the text of its
// id, or text 59 followed by the code in signed decimal. A long text 59 is
// shortened so that the code always fits.
std::string ErrorText(const TextTable& table, int code);

// `text` cut to at most `max_bytes` without splitting a UTF-8 sequence.
std::string_view CutText(std::string_view text, size_t max_bytes);

// Copies `text` (cut to `capacity - 1` bytes) and a NUL into `out`.
void CopyText(std::string_view text, char* out, size_t capacity);

}  // namespace cdlib
