/*
 * Splits the script into lines once, keeping its leading run of connection lines and, with their
 * offsets, every later line that starts with "{" or "<".
 */
#include "script_text.h"

#include <optional>

namespace kxodbc {
namespace {

// The line starting at `start` without its line end, and where the next
// one starts.
std::string_view LineAt(std::string_view text, size_t start, size_t* next) {
  size_t end = text.find('\n', start);
  *next = end == std::string_view::npos ? text.size() : end + 1;
  if (end == std::string_view::npos) end = text.size();
  // A CR is dropped only when an LF follows it, so a final "a\r" with no LF keeps its CR.
  if (end > start && end < text.size() && text[end - 1] == '\r') --end;
  return text.substr(start, end - start);
}

}  // namespace

ScriptText::ScriptText(std::string text) : text_(std::move(text)) {
  if (!text_.empty() && text_.back() == '\x1a') text_.pop_back();
  const std::string_view all = text_;
  bool at_top = true;
  int line = 1;
  for (size_t start = 0, next = 0; start < all.size(); start = next, ++line) {
    const std::string_view text_of_line = LineAt(all, start, &next);
    if (at_top) {
      if (std::optional<ConnectionLine> match = MatchConnectionLine(text_of_line)) {
        connections_.push_back({std::move(*match), line});
        after_connections_ = next;
        after_connections_line_ = line + 1;
        // Connection lines are never also listed as header lines.
        continue;
      }
      // After the first line that is not a connection line, no later line is tried as one.
      at_top = false;
    }
    if (!text_of_line.empty() && (text_of_line[0] == '{' || text_of_line[0] == '<'))
      headers_.push_back({text_of_line, line, start, next});
  }
}

}  // namespace kxodbc
