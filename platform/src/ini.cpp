// Private-profile reading with the Win32 defaults.

#include "kplatform/ini.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "kplatform/paths.h"
#include "kplatform/textfile.h"

namespace kplatform {
namespace {

// Win32 treats CR and the end-of-file mark as blanks in these files.
bool IsIniBlank(char c) {
  // The same six bytes that C's isspace accepts in the C locale, plus the end-of-file mark; bytes
  // above 127 are never blank.
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '\x1a';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsIniBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsIniBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Removes one matching pair only: "\"x\"" gives x and "''" gives an empty string, while "\"x'" or
// a lone quote stays as it is.
std::string_view StripQuotes(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// lstrcpyn into the caller's buffer; returns the characters copied.
uint32_t CopyTruncated(std::string_view text, char* buffer, uint32_t size) {
  // Needs size of at least 1, which GetPrivateProfileString ensures before any call; "hello" into
  // a 4-byte buffer copies "hel" and returns 3.
  size_t n = std::min<size_t>(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<uint32_t>(n);
}

// A list of names, each followed by '\0', with a final '\0'.
uint32_t CopyList(const std::vector<std::string>& names, char* buffer, uint32_t size) {
  std::string all;
  for (const std::string& name : names) {
    all += name;
    all += '\0';
  }
  // Every name's own '\0' plus the final one: {"a", "bc"} is "a\0bc\0" plus '\0', so it needs 6
  // bytes and returns 5.
  if (all.size() + 1 <= size) {
    std::memcpy(buffer, all.data(), all.size());
    buffer[all.size()] = '\0';
    return static_cast<uint32_t>(all.size());
  }
  if (size < 2) {
    buffer[0] = '\0';
    return 0;
  }
  // On truncation the last two bytes are both '\0', so a name cut mid-way still ends and the list
  // still ends. The same list in 4 bytes becomes "a\0\0\0" and returns 2.
  std::memcpy(buffer, all.data(), size - 2);
  buffer[size - 2] = '\0';
  buffer[size - 1] = '\0';
  return size - 2;
}

// The default less its trailing spaces (Win32 strips them, but never the
// first character).
std::string_view DefaultText(const char* default_value) {
  std::string_view text = default_value != nullptr ? default_value : "";
  while (text.size() > 1 && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// RtlUnicodeStringToInteger with base 0, as GetPrivateProfileInt uses it.
uint32_t LeadingProfileNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint32_t base = 10;
  // The prefixes are lower case only, and "0" alone stays decimal. "0X1F" reads as 0, because 'X'
  // is no decimal digit.
  if (i + 1 < text.size() && text[i] == '0') {
    switch (text[i + 1]) {
      case 'b':
        base = 2;
        i += 2;
        break;
      case 'o':
        base = 8;
        i += 2;
        break;
      case 'x':
        base = 16;
        i += 2;
        break;
      default:
        break;
    }
  }
  uint32_t total = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    uint32_t digit;
    if (c >= '0' && c <= '9')
      digit = static_cast<uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'z')
      digit = static_cast<uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'Z')
      digit = static_cast<uint32_t>(c - 'A' + 10);
    else
      break;
    // The first byte that is no digit of the base ends the number: "12abc" gives 12 and "0x1Fz"
    // gives 31.
    if (digit >= base) break;
    // Overflow wraps modulo 2^32.
    total = total * base + digit;
  }
  // "-5" gives 4294967291.
  return negative ? 0u - total : total;
}

}  // namespace

// State is reset first, so a failed load leaves an empty file. An empty path fails as ENOENT.
bool IniFile::Load(std::string_view path) {
  sections_.clear();
  nul_line_ = 0;
  std::string text;
  read_error_ = path.empty() ? ENOENT : ReadTextFile(ResolvePathNoCase(path), &text);
  if (read_error_ != 0) return false;
  Parse(text);
  return true;
}

void IniFile::Parse(std::string_view text) {
  sections_.clear();
  nul_line_ = 0;
  Section* current = nullptr;  // lines before the first section belong to none
  TextLineSplitter lines(text);
  for (TextLine raw; lines.Next(&raw);) {
    // Only the first such line is recorded, and the whole line is dropped.
    if (raw.has_nul) {
      // Cut at the NUL the line would name another key or section; it holds
      // nothing and the caller may name it.
      if (nul_line_ == 0) nul_line_ = raw.number;
      continue;
    }
    std::string_view line = Trim(raw.text);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      // The last ']' closes the header, so "[a]b]" names section "a]b", and text after it is
      // ignored.
      size_t close = line.rfind(']');
      if (close == std::string_view::npos) continue;  // "[name" without ']' is not a header
      // A repeated header makes a second section; lookups find only the first.
      sections_.push_back(Section{std::string(Trim(line.substr(1, close - 1))), {}});
      current = &sections_.back();
      continue;
    }
    size_t eq = line.find('=');
    // Entries before any header, or without '=', are dropped. The first '=' splits, so "a=b=c"
    // gives key a with value "b=c".
    if (current == nullptr || eq == std::string_view::npos) continue;
    current->entries.push_back(
        Entry{std::string(Trim(line.substr(0, eq))), std::string(Trim(line.substr(eq + 1)))});
  }
}

const IniFile::Section* IniFile::FindSection(std::string_view section) const {
  section = Trim(section);
  for (const Section& s : sections_) {
    if (EqualNoCase(s.name, section)) return &s;
  }
  return nullptr;
}

std::optional<std::string> IniFile::Value(std::string_view section, std::string_view key) const {
  const Section* s = FindSection(section);
  key = Trim(key);
  if (s == nullptr || key.empty()) return std::nullopt;
  for (const Entry& e : s->entries) {
    // The first matching entry wins. Quotes are stripped here, not when the file is parsed.
    if (EqualNoCase(e.key, key)) return std::string(StripQuotes(e.value));
  }
  return std::nullopt;
}

std::vector<std::string> IniFile::Sections() const {
  std::vector<std::string> names;
  for (const Section& s : sections_) {
    // A "[]" section is left out of the list, though FindSection still finds it by an empty name.
    if (!s.name.empty()) names.push_back(s.name);
  }
  return names;
}

std::vector<std::string> IniFile::Keys(std::string_view section) const {
  std::vector<std::string> keys;
  if (const Section* s = FindSection(section)) {
    for (const Entry& e : s->entries) {
      if (!e.key.empty()) keys.push_back(e.key);
    }
  }
  return keys;
}

uint32_t GetPrivateProfileString(const char* section, const char* key, const char* default_value,
                                 char* buffer, uint32_t size, const char* file) {
  if (buffer == nullptr || size == 0) return 0;
  std::string_view fallback = DefaultText(default_value);
  IniFile ini;
  // A missing or unreadable file gives the default, whatever was asked.
  if (file == nullptr || !ini.Load(file)) return CopyTruncated(fallback, buffer, size);
  if (section == nullptr) return CopyList(ini.Sections(), buffer, size);
  if (key == nullptr) {
    // An empty section name lists nothing: "\0" is written and 0 returned, not the default.
    if (section[0] == '\0') return CopyList({}, buffer, size);
    std::vector<std::string> keys = ini.Keys(section);
    // A missing section, or one without named keys, gives the default.
    if (keys.empty()) return CopyTruncated(fallback, buffer, size);
    return CopyList(keys, buffer, size);
  }
  std::optional<std::string> value = ini.Value(section, key);
  return CopyTruncated(value ? std::string_view(*value) : fallback, buffer, size);
}

std::string GetPrivateProfileText(const char* section, const char* key, const char* default_value,
                                  uint32_t size, const char* file) {
  if (size == 0) return std::string();
  std::string buffer(size, '\0');
  uint32_t n = GetPrivateProfileString(section, key, default_value, buffer.data(), size, file);
  // A list keeps its '\0' separators; only the unused tail is dropped.
  buffer.resize(n);
  return buffer;
}

uint32_t GetPrivateProfileInt(const char* section, const char* key, int32_t default_value,
                              const char* file) {
  // A value longer than 29 bytes is cut before it is parsed.
  char buffer[30];
  // The empty default makes a missing key and an empty value alike, and both return default_value;
  // -1 becomes 0xFFFFFFFF.
  if (GetPrivateProfileString(section, key, "", buffer, sizeof buffer, file) == 0 ||
      buffer[0] == '\0') {
    return static_cast<uint32_t>(default_value);
  }
  return LeadingProfileNumber(buffer);
}

}  // namespace kplatform
