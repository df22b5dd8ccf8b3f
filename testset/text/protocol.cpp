/*
 * Cuts received bytes into LF-ended reply lines and picks replies apart: header matching against
 * 0x01-separated alternatives, trimming of line ends, the text after the first blank,
 * comma-separated fields and their int, double and flag values.
 */
#include "protocol.h"

#include <algorithm>

#include "kplatform/numbers.h"

namespace cdlib::text {

void LineSplitter::Feed(const char* bytes, size_t count) {
  // Bytes beyond FreeBytes are dropped without notice.
  held_.append(bytes, std::min(count, FreeBytes()));
  for (;;) {
    const size_t lf = held_.find('\n');
    if (discarding_) {
      // The discarded count includes the ending LF; bytes with no LF yet are counted and thrown
      // away.
      discarded_ += lf == std::string::npos ? held_.size() : lf + 1;
      if (lf == std::string::npos) {
        held_.clear();
        return;
      }
      held_.erase(0, lf + 1);
      discarding_ = false;
      if (on_discard_) on_discard_(discarded_);
      discarded_ = 0;
      continue;
    }
    if (lf == std::string::npos) {
      // Only a buffer of kLineBytes or more without an LF switches to discarding; anything shorter
      // waits for more bytes.
      if (held_.size() < kLineBytes) return;
      // Full without an LF: the line cannot fit the reply slot.
      discarding_ = true;
      continue;
    }
    // The LF is removed, but a CR before it stays in the line.
    const std::string line = held_.substr(0, lf);
    held_.erase(0, lf + 1);
    if (on_line_) on_line_(line);
  }
}

bool HeaderMatches(std::string_view line, std::string_view headers) {
  size_t start = 0;
  for (;;) {
    const size_t end = headers.find(kHeaderSeparator, start);
    const std::string_view header = headers.substr(start, end - start);
    // A prefix test: an empty alternative matches every line. Example: "SYM:R" matches "SYM:RF
    // -400".
    if (line.substr(0, header.size()) == header) return true;
    if (end == std::string_view::npos) return false;
    start = end + 1;
  }
}

std::string_view TrimLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

std::optional<std::string_view> AfterFirstBlank(std::string_view line) {
  line = TrimLineEnd(line);
  const size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  return line.substr(blank + 1);
}

std::optional<std::vector<std::string_view>> SymFields(std::string_view values, size_t count) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  while (fields.size() < count) {
    if (!fields.empty()) {
      // The comma ending the previous field must lie within kFieldSearchChars of that field's
      // start, or the result is nullopt.
      const size_t comma = values.substr(start, kFieldSearchChars).find(',');
      if (comma == std::string_view::npos) return std::nullopt;
      start += comma + 1;
    }
    const size_t end = values.find(',', start);
    // The last field runs to the end of the text. Example: "1,2,3" with count 2 gives "1" and "2".
    fields.push_back(values.substr(start, end == std::string_view::npos ? end : end - start));
  }
  return fields;
}

int FieldInt(std::string_view field) { return static_cast<int>(kplatform::LeadingInt(field)); }

double FieldDouble(std::string_view field) { return kplatform::LeadingDouble(field); }

// Only a leading '1' counts: "10" is true, while " 1" and "" are false.
bool FieldFlag(std::string_view field) { return !field.empty() && field.front() == '1'; }

}  // namespace cdlib::text
