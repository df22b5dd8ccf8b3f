// Command-line splitting as the Microsoft C run-time reads argv, which is
// what every Windows program of the suite expects of its command line.
#include "kplatform/command_line.h"

namespace kplatform {
namespace {

// Only space and tab separate words; any other character, a newline included, belongs to a word.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// A run of backslashes is literal unless a quote follows it. Then 2n backslashes give n and the
// quote toggles quoting, while 2n+1 give n and a literal quote. For example, a\\\"b (three
// backslashes) becomes a\"b.
std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> words;
  size_t i = 0;
  const size_t n = line.size();
  while (i < n) {
    while (i < n && IsBlank(line[i])) ++i;
    if (i >= n) break;
    std::string word;
    bool quoted = false;
    // Inside quotes a blank stays in the word. A word is pushed even when empty, so "" alone
    // yields one empty word.
    while (i < n && (quoted || !IsBlank(line[i]))) {
      if (line[i] == '\\') {
        size_t slashes = 0;
        while (i < n && line[i] == '\\') ++slashes, ++i;
        if (i < n && line[i] == '"') {
          word.append(slashes / 2, '\\');
          if (slashes % 2 == 1) {
            word.push_back('"');
            ++i;
          }
        } else {
          word.append(slashes, '\\');
        }
      } else if (line[i] == '"') {
        quoted = !quoted;
        ++i;
      } else {
        word.push_back(line[i++]);
      }
    }
    words.push_back(std::move(word));
  }
  return words;
}

std::string JoinCommandLine(const std::vector<std::string>& argv) {
  std::string line;
  for (const std::string& word : argv) {
    if (!line.empty()) line.push_back(' ');
    // An empty word is quoted so splitting gives it back as a word instead of dropping it.
    const bool quote = word.empty() || word.find_first_of(" \t") != std::string::npos;
    if (quote) line.push_back('"');
    line += word;
    if (quote) line.push_back('"');
  }
  return line;
}

}  // namespace kplatform
