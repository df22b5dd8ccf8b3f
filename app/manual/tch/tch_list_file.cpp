/*
 * Parses channel list files into one TchListLine per line piece, and formats numbers and names so
 * they parse back the same. A data line is a number, then a system type name when with_type is
 * set, then a name that runs to the end of the line. Lines longer than kMaxListLine are split into
 * pieces, and each piece is parsed as a line of its own. System types are indexes into a name
 * table, and names match without regard to case.
 */
#include "manual/tch/tch_list_file.h"

#include <cstdio>

#include "kplatform/paths.h"
#include "kplatform/textfile.h"

namespace kestrova {
namespace {

// The index is the system type, in the same order as AllSystemLists in manual_settings_model.cpp.
constexpr const char* kSystemTypeNames[] = {"GSM900",      "GSM1800", "GSM1900",    "GSM900/1800",
                                            "GSM900/1900", "GSM850",  "GSM850/1900"};
constexpr int kSystemTypeCount = 7;

// fscanf's white space.
bool IsBlank(char c) {
  // The six characters C treats as white space.
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The next blank-separated field from `at`; empty when the line ends first.
std::string_view NextField(std::string_view line, size_t* at) {
  while (*at < line.size() && IsBlank(line[*at])) ++*at;
  // *at is left just after the field, so the next call continues from there.
  const size_t start = *at;
  while (*at < line.size() && !IsBlank(line[*at])) ++*at;
  return line.substr(start, *at - start);
}

// The rest of the line after the blanks at `at`.
std::string_view RestField(std::string_view line, size_t at) {
  while (at < line.size() && IsBlank(line[at])) ++at;
  // Leading blanks are skipped; blanks inside and after the name stay part of it.
  return line.substr(at);
}

bool ParseNumber(std::string_view text, int* value) {
  // At most 9 digits, so the largest value, 999999999, fits an int and v cannot overflow. Signs
  // and other characters are refused.
  if (text.empty() || text.size() > 9) return false;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *value = v;
  return true;
}

TchListLine ParseLine(std::string_view text, bool has_nul, bool with_type) {
  TchListLine line;
  line.text = std::string(text);
  // An empty line or one starting with '#' is a comment; its text is still kept in line.text.
  if (text.empty() || text[0] == '#') {
    line.comment = true;
    return line;
  }
  // A piece holding a NUL is neither a comment nor valid.
  if (has_nul) return line;
  size_t at = 0;
  const std::string_view number = NextField(text, &at);
  // Each early return leaves valid false, with the fields parsed so far filled in.
  if (!ParseNumber(number, &line.value)) return line;
  line.number = std::string(number);
  if (with_type) {
    line.system_type = TchSystemTypeFromName(NextField(text, &at));
    // An unknown type name gives -1, which makes the line invalid.
    if (line.system_type < 0) return line;
  }
  const std::string_view name = RestField(text, at);
  if (name.empty()) return line;
  line.name = std::string(name);
  // For example, "012 GSM900 Home Cell" with with_type gives value 12, number "012", type 0 and
  // name "Home Cell".
  line.valid = true;
  return line;
}

}  // namespace

const char* TchSystemTypeName(int system_type) {
  return system_type >= 0 && system_type < kSystemTypeCount ? kSystemTypeNames[system_type]
                                                            : nullptr;
}

int TchSystemTypeFromName(std::string_view name) {
  for (int i = 0; i < kSystemTypeCount; ++i) {
    if (kplatform::EqualNoCase(name, kSystemTypeNames[i])) return i;
  }
  return -1;
}

std::vector<TchListLine> ParseTchList(std::string_view file, bool with_type) {
  std::vector<TchListLine> lines;
  kplatform::TextLineSplitter splitter(file);
  for (kplatform::TextLine line; splitter.Next(&line);) {
    std::string_view rest = line.text;
    do {
      // The do-while makes an empty line still produce one entry, which is then a comment.
      const std::string_view piece = rest.substr(0, kMaxListLine);
      rest.remove_prefix(piece.size());
      const bool has_nul = piece.find('\0') != std::string_view::npos;
      lines.push_back(ParseLine(piece, has_nul, with_type));
    } while (!rest.empty());
  }
  return lines;
}

std::string TchNumberText(int value) {
  char text[16];
  // "%03.3d" as the lists were always written; the precision alone pads.
  std::snprintf(text, sizeof text, "%.3d", value);
  return text;
}

bool NameReadsBack(std::string_view prefix, std::string_view name) {
  // A leading blank would be stripped by RestField on reading.
  if (name.empty() || IsBlank(name[0])) return false;
  // The explicit length 3 includes the NUL in the set. A CR or LF would end the line, and a NUL
  // makes the line unparseable.
  if (name.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) return false;
  // Anything longer would be split into separate pieces when read back.
  return prefix.size() + name.size() <= kMaxListLine;
}

}  // namespace kestrova
