// "GprsMode.Ref": reading the two files and the lookup.
#include "core/unit/gprs_mode.h"

#include <cerrno>
#include <cstring>

#include "core/config/config_dirs.h"
#include "core/bridge/core_strings.h"
#include "core/bridge/message_box.h"
#include "core/config/services.h"
#include "core/bridge/string_table.h"
#include "kplatform/paths.h"
#include "kplatform/textfile.h"

namespace kestrova {
namespace {

// String table ids for the parse errors. 28159 and 28160 label the file path and the line number
// in the box.
inline constexpr int kStrExpectingParameter = 28101;
inline constexpr int kStrFile = 28159;
inline constexpr int kStrLine = 28160;
// Characters past the 511th on a line are ignored for headers, keys and modes alike.
inline constexpr size_t kMaxLineChars = 511;
inline constexpr const char* kFileName = "GprsMode.Ref";

enum class Section { kNone, kTac, kManufacturer };

// The six whitespace characters of the C locale.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Returns the run of non-blanks starting at *pos and leaves *pos on the blank after it, or at the
// end. Started on a blank, it returns an empty word and does not move.
std::string_view Word(std::string_view text, size_t* pos) {
  size_t start = *pos;
  while (*pos < text.size() && !IsBlank(text[*pos])) ++*pos;
  return text.substr(start, *pos - start);
}

}  // namespace

// The text is built in order: the file label and path when a path is given, the line label and
// number only for a positive number, the message, then ":- " and the detail.
void ShowSyntaxErrorBox(int caption_id, int text_id, const std::string* detail,
                        const std::string* path, int line_number) {
  std::string text;
  if (path != nullptr) text += LoadStr(kStrFile) + " " + *path + "\n\n";
  if (line_number > 0) text += LoadStr(kStrLine) + " " + std::to_string(line_number) + "\n\n";
  text += LoadStr(text_id);
  if (detail != nullptr) text += ":- " + *detail;
  ShowMessageText(text.c_str(), caption_id, kMbOk | kMbIconExclamation, 0);
}

void ShowFileSyntaxError(int caption_id, int text_id, const std::string& line,
                         const std::string& path, int line_number) {
  ShowSyntaxErrorBox(caption_id, text_id, &line, &path, line_number);
}

// A missing file is not an error: the list is left empty and true is returned. Any other read
// error shows a box and returns false. A NUL byte or a key without a mode also fails the whole
// file, and clears the entries read before it.
bool ReadGprsModeFile(const std::string& path, std::vector<GprsModeEntry>* entries) {
  entries->clear();
  std::string found, text;
  if (!kplatform::FindPathNoCase(path, &found)) return true;
  if (int rc = kplatform::ReadTextFile(found, &text); rc != 0) {
    if (rc == ENOENT) return true;
    ShowMessageDetail(kStrKestrova, rc == EFBIG ? kStrFileTooLarge : kStrNoSuchFile, found.c_str());
    return false;
  }
  Section section = Section::kNone;
  kplatform::TextLineSplitter lines(text);
  for (kplatform::TextLine raw; lines.Next(&raw);) {
    const int line_number = static_cast<int>(raw.number);
    if (raw.has_nul) {
      const std::string readable(raw.text.substr(0, raw.text.find('\0')));
      ShowFileSyntaxError(kStrSyntaxError, kStrLineHoldsNul, readable, found, line_number);
      entries->clear();
      return false;
    }
    const std::string_view line = raw.text.substr(0, kMaxLineChars);
    // Comment lines start with '#'. A line that starts with a blank is skipped whole, so entries
    // and headers must begin in the first column.
    if (line.empty() || line[0] == '#' || IsBlank(line[0])) continue;
    size_t pos = 0;
    // Headers are matched without regard to case, on their first word only. The default-mode
    // headers change default_mode for every later entry without a mode, but leave the section as
    // it was. Unknown headers keep the section too.
    if (line[0] == '[') {
      std::string_view header = Word(line, &pos);
      if (kplatform::EqualNoCase(header, "[DEFAULT_MODE_A]")) {
        TheGprsModes().default_mode = 0;
      } else if (kplatform::EqualNoCase(header, "[DEFAULT_MODE_B]")) {
        TheGprsModes().default_mode = 1;
      } else if (kplatform::EqualNoCase(header, "[MANUFACTURER]")) {
        section = Section::kManufacturer;
      } else if (kplatform::EqualNoCase(header, "[TAC]")) {
        section = Section::kTac;
      }
      continue;
    }
    // Entries that come before any [TAC] or [MANUFACTURER] header are skipped.
    if (section == Section::kNone) continue;
    GprsModeEntry entry;
    entry.mode = TheGprsModes().default_mode;
    std::string key(Word(line, &pos));
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (pos >= line.size()) {
      ShowFileSyntaxError(kStrSyntaxError, kStrExpectingParameter, std::string(line), found,
                          line_number);
      entries->clear();
      return false;
    }
    // A mode other than A or B keeps the default, and anything after the mode word is ignored.
    std::string_view mode = Word(line, &pos);
    if (kplatform::EqualNoCase(mode, "A")) {
      entry.mode = 0;
    } else if (kplatform::EqualNoCase(mode, "B")) {
      entry.mode = 1;
    }
    (section == Section::kTac ? entry.tac : entry.manufacturer) = std::move(key);
    entries->push_back(std::move(entry));
  }
  return true;
}

GprsModeTables& TheGprsModes() {
  static GprsModeTables tables;
  return tables;
}

// Standard is read before custom, and default_mode is shared, so a default header in the standard
// file also reaches custom entries that come before any default header of their own. Failures are
// shown, not returned; a failed file leaves its list empty, and loaded is set either way.
void LoadGprsModeRef() {
  GprsModeTables& tables = TheGprsModes();
  ReadGprsModeFile(kplatform::JoinPath(GetStandardConfigDir(1), kFileName), &tables.standard);
  ReadGprsModeFile(kplatform::JoinPath(GetCustomConfigDir(1), kFileName), &tables.custom);
  tables.loaded = true;
}

// default_mode keeps its value.
void FreeGprsModeRef() {
  GprsModeTables& tables = TheGprsModes();
  if (!tables.loaded) return;
  tables.standard.clear();
  tables.custom.clear();
  tables.loaded = false;
}

bool GprsModeRefLoaded() { return TheGprsModes().loaded; }

int GetDefaultGprsMode() { return TheGprsModes().default_mode; }

// Compares the IMEI's first six characters with the first six of each TAC key. Custom entries are
// searched before standard ones, and the first match in file order wins.
const GprsModeEntry* FindGprsModeByTac(std::string_view imei) {
  std::string_view tac = imei.substr(0, 6);
  for (const auto* list : {&TheGprsModes().custom, &TheGprsModes().standard}) {
    for (const GprsModeEntry& e : *list) {
      if (!e.tac.empty() && std::string_view(e.tac).substr(0, 6) == tac) return &e;
    }
  }
  return nullptr;
}

const GprsModeEntry* FindGprsModeByManufacturer(std::string_view manufacturer) {
  for (const auto* list : {&TheGprsModes().custom, &TheGprsModes().standard}) {
    for (const GprsModeEntry& e : *list) {
      if (!e.manufacturer.empty() && kplatform::EqualNoCase(e.manufacturer, manufacturer)) {
        return &e;
      }
    }
  }
  return nullptr;
}

// The TAC table wins. Only without a TAC entry is the manufacturer service asked and the
// manufacturer table tried. The returned texts point into the tables, so they hold only until the
// tables are cleared or reloaded.
GprsModeResult LookupGprsMode(std::string_view imei) {
  GprsModeResult result;
  if (const GprsModeEntry* e = FindGprsModeByTac(imei)) {
    result.tac = e->tac.c_str();
    result.mode = e->mode;
    return result;
  }
  const auto find = Services().find_manufacturer_by_tac;
  if (find == nullptr) return result;
  std::string manufacturer = find(std::string(imei));
  if (manufacturer.empty()) return result;
  if (const GprsModeEntry* e = FindGprsModeByManufacturer(manufacturer)) {
    result.manufacturer = e->manufacturer.c_str();
    result.mode = e->mode;
  }
  return result;
}

}  // namespace kestrova
