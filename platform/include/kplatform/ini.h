// Private-profile (INI) files, read the way GetPrivateProfileString and
// GetPrivateProfileInt read them, defaults and truncation included, because
// the suite's index and layout files ("Script.index", "*.INFO") and the code
// that reads them rely on those rules:
//
//   [Section]          section names and keys compare without regard to case
//   key = value        blanks around key and value are dropped
//   key="quoted"       one pair of matching ' or " around a value is dropped
//   ; comment          lines without '=' and lines starting with ';' hold no key
//
// The first section of a name is the one searched, and its first key of a
// name wins. Files are read with ReadTextFile and split by its line splitter
// (LF, CR LF or a lone CR; a byte-order mark is dropped); an end-of-file 0x1A
// is blank. A line holding a NUL character holds nothing; nul_line() names
// the first one, for callers that report damaged files. Files are read
// afresh on every call (they are small; Win32 cached them).
// Writing is not offered: the suite only reads these files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kplatform/export.h"

namespace kplatform {

class KP_API IniFile {
 public:
  // Reads `path` ('\' separators allowed, found without regard to case).
  // False when it cannot be read; the file is then empty and read_error()
  // holds the reason as ReadTextFile gives it (ENOENT, EFBIG, ENODEV, ...).
  bool Load(std::string_view path);
  // Parses `text` as the content of a file.
  void Parse(std::string_view text);

  // The errno value of the last Load, 0 after a successful one.
  int read_error() const { return read_error_; }
  // The 1-based number of the first line that holds a NUL character, 0 when
  // none does.
  size_t nul_line() const { return nul_line_; }

  // The value of `key` in the first section named `section` (both compared
  // trimmed and without case), trimmed, with one pair of quotes stripped;
  // nullopt when there is no such section or key.
  std::optional<std::string> Value(std::string_view section, std::string_view key) const;
  // The named sections in file order (GetPrivateProfileSectionNames).
  std::vector<std::string> Sections() const;
  // The keys of the first section named `section`, in file order, as written.
  std::vector<std::string> Keys(std::string_view section) const;

 private:
  struct Entry {
    std::string key;
    std::string value;  // trimmed, quotes kept
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
  };
  const Section* FindSection(std::string_view section) const;

  std::vector<Section> sections_;
  int read_error_ = 0;
  size_t nul_line_ = 0;
};

// GetPrivateProfileString: with `section` and `key`, copies the value (or the
// default, less its trailing blanks; null counts as "") truncated to size - 1
// characters and returns its length. A null `key` lists the section's keys,
// a null `section` the section names, each followed by '\0' with a final
// '\0'; a list that does not fit is cut, ends in two '\0' and returns
// size - 2. A missing file gives the default. Size 0 returns 0.
KP_API uint32_t GetPrivateProfileString(const char* section, const char* key,
                                        const char* default_value, char* buffer, uint32_t size,
                                        const char* file);

// GetPrivateProfileString into a std::string, with the same truncation to
// size - 1 characters (for single values; `size` as the caller's buffer).
KP_API std::string GetPrivateProfileText(const char* section, const char* key,
                                         const char* default_value, uint32_t size,
                                         const char* file);

// GetPrivateProfileInt: the default when the key is missing or its value is
// empty; otherwise the leading number of the value's first 29 characters:
// blanks, a sign, "0x" hex / "0o" octal / "0b" binary or decimal digits up to
// the first other character ("55zz" -> 55, "zz" -> 0), wrapping modulo 2^32.
KP_API uint32_t GetPrivateProfileInt(const char* section, const char* key, int32_t default_value,
                                     const char* file);

}  // namespace kplatform
