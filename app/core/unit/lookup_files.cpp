// The template language of the lookup index files, the index lookup, the
// table lookup and the channel gathering that the cable lookup builds on.
#include "core/unit/lookup_files.h"

#include <algorithm>
#include <cerrno>

#include "authoring/steps/value_parsers.h"
#include "core/config/config.h"
#include "core/config/config_dirs.h"
#include "core/bridge/core_strings.h"
#include "core/bridge/message_box.h"
#include "core/config/settings.h"
#include "core/bridge/string_table.h"
#include "kplatform/ini.h"
#include "kplatform/paths.h"
#include "kplatform/textfile.h"
#include "lookup_state.h"

namespace kestrova {

// Every function here shares this one function-local state object; it lives for the whole program
// and is never locked, so all calls that touch it must come from one thread at a time.
LookupState& Lookup() {
  static LookupState state;
  return state;
}

// Parses each index path at most once: the first request inserts a default object, loads it and
// counts one index read, and later requests return that same object without reading the file
// again. A load that failed stays cached with its error, so CheckIndexFile reports it again on
// every later use.
const kplatform::IniFile& LookupIndexFile(const std::string& path) {
  LookupState& s = Lookup();
  auto [it, added] = s.index_files.try_emplace(path);
  if (added) {
    it->second.Load(path);
    ++s.work.index_reads;
  }
  return it->second;
}

LookupWork LookupWorkDone() { return Lookup().work; }

namespace {

inline constexpr int kStrArgumentMissing = 30041;
inline constexpr int kStrBadSpecifier = 30042;
inline constexpr int kStrMismatchedSection = 30043;
inline constexpr int kStrExpectingComma = 30044;
inline constexpr int kStrMismatchedTable = 30049;
inline constexpr int kStrFileNotFound = 30052;
inline constexpr int kStrTooFewFields = 30053;
inline constexpr int kStrTwoResultFields = 30054;
inline constexpr int kStrNoResultField = 30055;
inline constexpr int kStrMultipleMatches = 30056;
inline constexpr int kStrMultipleDefaults = 30057;
// Longest index value or table line that is used; anything beyond it is cut off before it is
// expanded or split into fields.
inline constexpr size_t kMaxValueChars = 32766;
// Channel text used to probe whether a template depends on %c: the template is expanded once with
// this text and once with the channel in use, and the results are compared. For example, "Cable%c"
// gives "Cable400" against "Cable62", so it depends on the channel; "Cable" gives the same text
// both times, so it does not.
inline constexpr const char* kProbeChannel = "400";

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// A name that, joined to a directory, stays below it: not absolute (a
// leading separator or a drive such as "c:") and no ".." component, with
// either separator.
bool StaysInDirectory(std::string_view name) {
  // An empty name counts as leaving the directory, and so does a leading separator, which makes
  // the name absolute.
  if (name.empty() || IsSeparator(name[0])) return false;
  if (name.size() >= 2 && name[1] == ':') return false;
  size_t start = 0;
  // Walks the components between separators, where '/' and '\' are alike; "<=" also visits the
  // empty last component of a name such as "a/". For example, "x/../y" gives "x", "..", "y" and is
  // refused, while "x/..y" is accepted.
  while (start <= name.size()) {
    size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

bool IsLookupBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Runs of blanks separate fields, and leading or trailing blanks give no empty field; for example,
// " a\t b\r" gives {"a","b"}.
std::vector<std::string> SplitFields(std::string_view line) {
  std::vector<std::string> fields;
  size_t pos = 0;
  while (true) {
    while (pos < line.size() && IsLookupBlank(line[pos])) ++pos;
    if (pos >= line.size()) break;
    size_t start = pos;
    while (pos < line.size() && !IsLookupBlank(line[pos])) ++pos;
    fields.emplace_back(line.substr(start, pos - start));
  }
  return fields;
}

// Indexes other than 0, 1, 2 and 5 give "", so %b then expands to nothing.
const char* BandOfIndex(int index) {
  switch (index) {
    case 0: return "900";
    case 1: return "1800";
    case 2: return "1900";
    case 5: return "850";
    default: return "";
  }
}

// Worked through the branches: bits 1|4|8 give "900+1800+1900", bits 16|8 give "850+1900", bits
// 16|4 give "850" because the 1800 bit is only added after 900, bits 8 alone give "1900", and 0
// gives "".
std::string HandsetBands(int bits) {
  std::string bands;
  bool first_cases = true;
  if (bits & (1 | 2 | 32)) {
    bands = "900";
    if (bits & 4) bands += "+1800";
  } else if (bits & 16) {
    bands = "850";
  } else if (bits & 4) {
    bands = "1800";
  } else {
    first_cases = false;
    if (bits & 8) bands = "1900";
  }
  if (first_cases && (bits & 8)) bands += "+1900";
  return bands;
}

// Reads the [..] or <..> reference starting at text[*pos] (the opening
// character); *pos ends behind the closing one.
int ExpandReference(const std::string& index_file, std::string_view text, size_t* pos,
                    std::string* out) {
  const char open = text[*pos];
  const char close = open == '[' ? ']' : '>';
  // The first closing character ends the reference, so brackets do not nest inside one reference:
  // "[a,[b,c]]" has the inner text "a,[b,c".
  size_t end = text.find(close, *pos + 1);
  if (end == std::string_view::npos) {
    ShowMessage(open == '[' ? kStrMismatchedSection : kStrMismatchedTable, kStrKestrova,
                kMbIconExclamation, 0);
    return kLookupError;
  }
  std::string_view inner = text.substr(*pos + 1, end - *pos - 1);
  *pos = end + 1;
  // Only the first comma splits a section reference, so for [s,k,x] the key template is "k,x".
  size_t comma = inner.find(',');
  if (comma == std::string_view::npos) {
    ShowMessage(kStrExpectingComma, kStrKestrova, kMbIconExclamation, 0);
    return kLookupError;
  }
  if (open == '[') {
    return LookupIndexEntry(index_file, inner.substr(0, comma), inner.substr(comma + 1), out);
  }
  // Table fields are split at every comma. An empty middle field stays as "", which matches any
  // line field; an empty last field is dropped. For example, "<t,a,,?>" gives {"a","","?"} and
  // "<t,a,?,>" gives {"a","?"}.
  std::vector<std::string> fields;
  std::string_view rest = inner.substr(comma + 1);
  while (true) {
    size_t next = rest.find(',');
    if (next == std::string_view::npos) {
      if (!rest.empty()) fields.emplace_back(rest);
      break;
    }
    fields.emplace_back(rest.substr(0, next));
    rest = rest.substr(next + 1);
  }
  return LookupTableFile(index_file, inner.substr(0, comma), fields, out);
}

// Expansion without references (section, key, table and field templates).
int ExpandVariables(std::string_view text, std::string* out, std::string_view channel) {
  // With references off, '[' and '<' are copied as plain characters, and no index file is needed.
  return ExpandLookupText(std::string(), text, out, false, channel);
}

// A lookup file that exists but cannot be used whole: shown, kLookupError.
// (A missing file keeps its own message.)
int Unreadable(const std::string& name, int error) {
  // Only EFBIG has its own text; every other errno, ENOENT included, gets the not-found message
  // with the first "%s" replaced by the name.
  if (error == EFBIG) {
    ShowMessageDetail(kStrKestrova, kStrFileTooLarge, name.c_str());
  } else {
    std::string message = LoadStr(kStrFileNotFound);
    if (size_t at = message.find("%s"); at != std::string::npos) message.replace(at, 2, name);
    ShowMessageText(message.c_str(), kStrKestrova, kMbIconExclamation, 0);
  }
  return kLookupError;
}

int LineHoldsNul(const std::string& name, size_t line) {
  const std::string where = name + ", line " + std::to_string(line);
  ShowMessageDetail(kStrKestrova, kStrLineHoldsNul, where.c_str());
  return kLookupError;
}

// An index file for a lookup. A missing one has no entries (its caller has
// looked for it); one that cannot be read whole is an error, since a lost
// entry would silently choose another script or cable table.
int CheckIndexFile(const std::string& path, const kplatform::IniFile& ini) {
  // ENOENT is let through, so a missing index file behaves as one without entries. A nul_line of 0
  // means no line holds a NUL.
  if (ini.read_error() != 0 && ini.read_error() != ENOENT) return Unreadable(path, ini.read_error());
  if (ini.nul_line() != 0) return LineHoldsNul(path, ini.nul_line());
  return kLookupFound;
}

int LoadIndexFile(const std::string& path, kplatform::IniFile* ini) {
  ini->Load(path);
  return CheckIndexFile(path, *ini);
}

// The result is always true, and the callers ignore it.
bool ReadSectionKeys(const kplatform::IniFile& ini, const std::string& section,
                     std::vector<std::string>* keys) {
  *keys = ini.Keys(section);
  return true;
}

// Gathering for an index entry (see the header of the cable lookup).
void GatherForIndexEntry(const kplatform::IniFile& ini, std::string_view section_template,
                         std::string_view key_template, const std::string& section,
                         const std::string& key, const std::vector<std::string>& keys) {
  // Gathering is needed only when the probe channel changes the expanded section or key. When it
  // does not, the call returns without setting gathering_done, so a later reference in the same
  // lookup can still gather.
  LookupState& s = Lookup();
  std::string probe_section, probe_key;
  if (ExpandVariables(section_template, &probe_section, kProbeChannel) != kLookupFound ||
      ExpandVariables(key_template, &probe_key, kProbeChannel) != kLookupFound) {
    return;
  }
  if (probe_section == section && probe_key == key) return;
  s.gathering_done = true;
  // Every other candidate channel whose own section holds its key, or a "*" key, is recorded with
  // value 0 and the flag false. Table scanning instead records the parsed value with the flag
  // true.
  for (int c : CandidateChannels(s.arfcn)) {
    const std::string text = std::to_string(c);
    std::string c_section, c_key;
    if (ExpandVariables(section_template, &c_section, text) != kLookupFound ||
        ExpandVariables(key_template, &c_key, text) != kLookupFound) {
      continue;
    }
    std::vector<std::string> c_keys;
    const std::vector<std::string>* list = &keys;
    // The keys already read are reused whenever the channel expands to the same section.
    if (c_section != section) {
      ReadSectionKeys(ini, c_section, &c_keys);
      list = &c_keys;
    }
    for (const std::string& k : *list) {
      if (kplatform::EqualNoCase(k, c_key) || k == "*") {
        s.channels.push_back({c, 0, false});
        break;
      }
    }
  }
}

// The outcome for one line: result is found only when every wanted field matched; default_used
// tells that a "*" in the line stood in for a value; fixed_match stays true unless a field that
// does not depend on the channel differed; value holds the line's field at the "?" position.
struct LineMatch {
  int result = kLookupNoMatch;
  bool default_used = false;
  bool fixed_match = true;
  std::string value;
};

// The caller guarantees line_fields has at least values.size() entries. An empty wanted value
// matches anything.
LineMatch MatchTableLine(const std::vector<std::string>& line_fields,
                         const std::vector<std::string>& values,
                         const std::vector<bool>& channel_dependent) {
  LineMatch m;
  bool all = true;
  for (size_t i = 0; i < values.size(); ++i) {
    const std::string& want = values[i];
    const std::string& have = line_fields[i];
    if (want.empty()) continue;
    if (want == "?") {
      m.value = have;
      continue;
    }
    if (have == "*") {
      m.default_used = true;
      continue;
    }
    if (kplatform::EqualNoCase(have, want)) continue;
    all = false;
    // A mismatch on a field that depends on the channel does not stop the scan, so fixed_match can
    // still say the line might hold a value for another channel. For example, with values
    // {"Nokia","62","?"}, field 1 depending on the channel and the line "Nokia 70 -5", the result
    // is no match but fixed_match is true.
    if (!channel_dependent[i]) {
      m.fixed_match = false;
      return m;
    }
  }
  if (all) m.result = kLookupFound;
  return m;
}

// The gathering of a table: which fields depend on the channel, or the
// channels whose table is another one.
struct TableGathering {
  bool fields = false;  // scan lines for other channels
  std::vector<bool> channel_dependent;
};

// If the probe expansion fails, nothing is gathered and gathering_done is left as it was.
TableGathering PrepareTableGathering(std::string_view table_template, const std::string& table,
                                     const std::vector<std::string>& field_templates,
                                     const std::vector<std::string>& values) {
  LookupState& s = Lookup();
  TableGathering g;
  g.channel_dependent.assign(values.size(), false);
  std::string probe;
  if (ExpandVariables(table_template, &probe, kProbeChannel) != kLookupFound) return g;
  // When the table name itself depends on the channel, channels whose name differs from the
  // current table are recorded (value 0, flag false) and no field is marked dependent.
  // gathering_done is set even if none differed.
  if (probe != table) {
    s.gathering_done = true;
    for (int c : CandidateChannels(s.arfcn)) {
      std::string name;
      if (ExpandVariables(table_template, &name, std::to_string(c)) != kLookupFound) continue;
      if (name != table) s.channels.push_back({c, 0, false});
    }
    return g;
  }
  // A field depends on the channel when its probe expansion differs from the value expanded with
  // the channel in use; gathering_done is set only when at least one field does.
  for (size_t i = 0; i < field_templates.size(); ++i) {
    std::string v;
    if (ExpandVariables(field_templates[i], &v, kProbeChannel) != kLookupFound) continue;
    if (v != values[i]) g.channel_dependent[i] = true;
  }
  for (bool b : g.channel_dependent) g.fields = g.fields || b;
  if (g.fields) s.gathering_done = true;
  return g;
}

// A line whose fixed fields matched: the channels it holds a value for.
int ScanLineForChannels(const std::vector<std::string>& line_fields,
                        const std::vector<std::string>& field_templates,
                        const std::vector<std::string>& values, const TableGathering& g) {
  LookupState& s = Lookup();
  // Channels already recorded, by this line or by an earlier one, are skipped, so the first
  // matching line wins for each channel. Only the fields that depend on the channel are expanded
  // again, with that channel's text.
  for (int c : CandidateChannels(s.arfcn)) {
    bool known = false;
    for (const ChannelOffsetEntry& e : s.channels) known = known || e.channel == c;
    if (known) continue;
    std::vector<std::string> c_values = values;
    const std::string text = std::to_string(c);
    for (size_t i = 0; i < values.size(); ++i) {
      if (!g.channel_dependent[i]) continue;
      c_values[i].clear();
      if (ExpandVariables(field_templates[i], &c_values[i], text) != kLookupFound) continue;
    }
    LineMatch m = MatchTableLine(line_fields, c_values, g.channel_dependent);
    if (m.result != kLookupFound) continue;
    int value = 0;
    // A "?" value that ParseRfOffset rejects ends the whole table lookup with an error.
    if (!ParseRfOffset(m.value.c_str(), &value)) return kLookupError;
    s.channels.push_back({c, value, true});
  }
  return kLookupFound;
}

}  // namespace

// Candidates come out in ascending order: 125 + 124 + 374 + 69 = 692 channels, or 691 when in_use
// falls in one of the ranges.
std::vector<int> CandidateChannels(int in_use) {
  std::vector<int> channels;
  auto add = [&](int from, int to) {
    for (int c = from; c <= to; ++c) {
      if (c != in_use) channels.push_back(c);
    }
  };
  add(0, 124);
  add(128, 251);
  add(512, 885);
  add(955, 1023);
  return channels;
}

void SetLookupVariables(const PhoneBandInfo& unit, int receive, std::string_view argument) {
  LookupState& s = Lookup();
  // An IMEI shorter than six characters gives all of it as the TAC.
  s.tac = unit.imei.substr(0, 6);
  s.manufacturer = unit.manufacturer;
  s.bands = HandsetBands(unit.band_bits);
  // "P" is the fallback when neither the E-GSM bit (2) nor the R-GSM bit (32) is set, even without
  // the P-GSM bit; E wins when both bits are set.
  s.band_letter = (unit.band_bits & 2) ? "E" : (unit.band_bits & 32) ? "R" : "P";
  s.band = BandOfIndex(unit.band_index);
  s.power_class = std::to_string(unit.power_class);
  s.revision = std::to_string(unit.revision);
  // Any nonzero receive gives "RX".
  s.direction = receive ? "RX" : "TX";
  s.arfcn = unit.arfcn;
  s.words.clear();
  // Words are split at spaces only, so tabs stay inside a word, and repeated spaces give no empty
  // words; for example, "  a b  c" gives {"a","b","c"}.
  size_t pos = 0;
  while (pos < argument.size() && argument[pos] == ' ') ++pos;
  while (pos < argument.size()) {
    size_t end = argument.find(' ', pos);
    if (end == std::string_view::npos) end = argument.size();
    s.words.emplace_back(argument.substr(pos, end - pos));
    pos = end;
    while (pos < argument.size() && argument[pos] == ' ') ++pos;
  }
}

int ExpandLookupText(const std::string& index_file, std::string_view text, std::string* out,
                     bool references, std::string_view channel) {
  LookupState& s = Lookup();
  LookupScope scope;
  // The reference count is reset only by the outermost expansion, so kMaxLookupReferences bounds a
  // whole expansion with all its nested ones; depth rises by one around each reference.
  if (references && s.depth == 0) s.references = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    const char ch = text[pos];
    if (references && (ch == '[' || ch == '<')) {
      if (s.depth >= kMaxLookupDepth || s.references >= kMaxLookupReferences) {
        ShowMessage(kStrLookupTooDeep, kStrKestrova, kMbIconExclamation, 0);
        return kLookupError;
      }
      ++s.references;
      ++s.work.references;
      ++s.depth;
      int r = ExpandReference(index_file, text, &pos, out);
      --s.depth;
      if (r != kLookupFound) return r;
      continue;
    }
    // A '%' that is the last character is copied as it is.
    if (ch != '%' || pos + 1 >= text.size()) {
      out->push_back(ch);
      ++pos;
      continue;
    }
    const char v = text[pos + 1];
    pos += 2;
    // Values that come from outside (the handset, the operator, the
    // script) must not steer a table name into another directory.
    auto put = [&](std::string_view value) {
      // Only values taken from outside are checked for separators; the fixed strings of %f, %e,
      // %b, %p, %r and %x are appended unchecked. LookupTableFile clears the flag just before it
      // expands a table name.
      if (std::any_of(value.begin(), value.end(), IsSeparator)) s.separator_from_variable = true;
      *out += value;
    };
    switch (v) {
      case 'i': put(s.tac); break;
      case 'm': put(s.manufacturer); break;
      case 'f': *out += s.bands; break;
      case 'e': *out += s.band_letter; break;
      case 'b': *out += s.band; break;
      case 'p': *out += s.power_class; break;
      case 'r': *out += s.revision; break;
      case 's': put(cfg::LookupScriptType); break;
      case 'x': *out += s.direction; break;
      case 'c': put(channel); break;
      case '%': out->push_back('%'); break;
      default:
        // %0..%9 pick a word of the argument. A missing word shows the message with the first "%d"
        // replaced by the digit character; for example, %3 with two words shows '3'.
        if (v >= '0' && v <= '9') {
          const size_t n = static_cast<size_t>(v - '0');
          if (n < s.words.size()) {
            put(s.words[n]);
            break;
          }
          std::string message = LoadStr(kStrArgumentMissing);
          if (size_t at = message.find("%d"); at != std::string::npos) {
            message.replace(at, 2, 1, v);
          }
          ShowMessageText(message.c_str(), kStrKestrova, kMbIconExclamation, 0);
          return kLookupError;
        }
        // Any other character after '%' is an error.
        ShowMessage(kStrBadSpecifier, kStrKestrova, kMbIconExclamation, 0);
        return kLookupError;
    }
  }
  return kLookupFound;
}

int LookupIndexEntry(const std::string& index_file, std::string_view section_template,
                     std::string_view key_template, std::string* out) {
  LookupState& s = Lookup();
  std::string key, section;
  // The key and section are expanded without references, with the text of the channel in use.
  if (int r = ExpandVariables(key_template, &key, s.channel_text); r != kLookupFound) return r;
  if (int r = ExpandVariables(section_template, &section, s.channel_text); r != kLookupFound) {
    return r;
  }
  LookupScope scope;
  const kplatform::IniFile& ini = LookupIndexFile(index_file);
  // The file is checked on every call, so an unreadable cached file fails each lookup that uses
  // it.
  if (int r = CheckIndexFile(index_file, ini); r != kLookupFound) return r;
  std::vector<std::string> keys;
  ReadSectionKeys(ini, section, &keys);
  // Gathering happens at most once per armed lookup: the first reference that depends on the
  // channel sets gathering_done.
  if (s.gathering_armed && !s.gathering_done) {
    GatherForIndexEntry(ini, section_template, key_template, section, key, keys);
  }
  const std::string* entry = nullptr;
  // A key equal to the wanted one, compared case-insensitively, is preferred over a "*" key, even
  // when the "*" key appears earlier in the section.
  for (const std::string& k : keys) {
    if (kplatform::EqualNoCase(k, key)) {
      entry = &k;
      break;
    }
  }
  if (entry == nullptr) {
    for (const std::string& k : keys) {
      if (k == "*") {
        entry = &k;
        break;
      }
    }
  }
  // No matching key and no "*" key gives no match, and nothing is shown.
  if (entry == nullptr) return kLookupNoMatch;
  std::string value = ini.Value(section, *entry).value_or(std::string());
  if (value.size() > kMaxValueChars) value.resize(kMaxValueChars);
  // The entry's value is expanded again with references against the same index file, which is how
  // references nest.
  return ExpandLookupText(index_file, value, out, true, s.channel_text);
}

int LookupTableFile(const std::string& /*index_file*/, std::string_view table_template,
                    const std::vector<std::string>& field_templates, std::string* out) {
  LookupState& s = Lookup();
  std::vector<std::string> values(field_templates.size());
  int result_fields = 0;
  for (size_t i = 0; i < field_templates.size(); ++i) {
    int r = ExpandVariables(field_templates[i], &values[i], s.channel_text);
    if (r != kLookupFound) return r;
    // A field counts as the result only when its whole expansion is "?"; exactly one such field is
    // required, so an empty field list is an error.
    if (values[i] == "?") ++result_fields;
  }
  if (result_fields != 1) {
    ShowMessage(result_fields == 0 ? kStrNoResultField : kStrTwoResultFields, kStrKestrova,
                kMbIconExclamation, 0);
    return kLookupError;
  }
  std::string table;
  s.separator_from_variable = false;
  if (int r = ExpandVariables(table_template, &table, s.channel_text); r != kLookupFound) return r;
  // Names from the index file and from variables alike stay inside the
  // lookup directory; a name outside it is not found. Nor is a name taken
  // as a path of its own: without absolute names that would only reach
  // whatever directory the program was started in.
  const bool inside = !s.separator_from_variable && StaysInDirectory(table);
  TableGathering gathering;
  // With gathering not armed, no field counts as depending on the channel, and MatchTableLine
  // stops at the first mismatch.
  gathering.channel_dependent.assign(values.size(), false);
  if (s.gathering_armed && !s.gathering_done) {
    gathering = PrepareTableGathering(table_template, table, field_templates, values);
  }

  std::string path, text;
  // A name outside the directory, or no lookup directory, gives ENOENT. A missing table is
  // therefore shown as not found and is an error, unlike a missing index file.
  const bool found = inside && !s.lookup_dir.empty() &&
                     kplatform::FindPathNoCase(kplatform::JoinPath(s.lookup_dir, table), &path);
  if (int error = found ? kplatform::ReadTextFile(path, &text) : ENOENT; error != 0) {
    return Unreadable(table, error);
  }

  int exact = 0, defaults = 0;
  std::string exact_value, default_value;
  kplatform::TextLineSplitter lines(text);
  for (kplatform::TextLine raw; lines.Next(&raw);) {
    if (raw.has_nul) return LineHoldsNul(table, raw.number);
    const std::string_view line = raw.text.substr(0, kMaxValueChars);
    std::vector<std::string> fields = SplitFields(line);
    // A line is skipped when it is blank or when its first field begins with ';', that is, after
    // any leading blanks. Fields beyond the wanted count are ignored.
    if (fields.empty() || fields[0][0] == ';') continue;
    if (fields.size() < values.size()) {
      std::string message = LoadStr(kStrTooFewFields);
      if (size_t at = message.find("%s"); at != std::string::npos) message.replace(at, 2, line);
      ShowMessageText(message.c_str(), kStrKestrova, kMbIconExclamation, 0);
      return kLookupError;
    }
    LineMatch m = MatchTableLine(fields, values, gathering.channel_dependent);
    if (m.result == kLookupFound) {
      if (m.default_used) {
        ++defaults;
        default_value = m.value;
      } else {
        ++exact;
        exact_value = m.value;
      }
    }
    // Lines are scanned for other channels whenever their fixed fields matched, even if the
    // channel in use did not match them.
    if (m.fixed_match && gathering.fields) {
      if (ScanLineForChannels(fields, field_templates, values, gathering) != kLookupFound) {
        return kLookupError;
      }
    }
  }
  // Exact lines win over "*" lines. For example, one exact line and two default lines give the
  // exact value; no exact line and two default lines are an error; two exact lines are an error
  // whatever the defaults are.
  if (exact == 1) {
    *out += exact_value;
    return kLookupFound;
  }
  if (exact > 1) {
    ShowMessage(kStrMultipleMatches, kStrKestrova, kMbIconExclamation, 0);
    return kLookupError;
  }
  if (defaults == 1) {
    *out += default_value;
    return kLookupFound;
  }
  if (defaults > 1) {
    ShowMessage(kStrMultipleDefaults, kStrKestrova, kMbIconExclamation, 0);
    return kLookupError;
  }
  return kLookupNoMatch;
}

// The lookup directory follows the file: it becomes the Custom directory when the file is found
// there, otherwise the Standard one, even when the file is in neither.
std::string FindLookupFile(std::string_view name, int warn) {
  LookupState& s = Lookup();
  const std::string custom = GetCustomConfigDir(warn);
  std::string path;
  if (kplatform::FindPathNoCase(kplatform::JoinPath(custom, name), &path)) {
    s.lookup_dir = custom;
    return path;
  }
  s.lookup_dir = GetStandardConfigDir(warn);
  if (kplatform::FindPathNoCase(kplatform::JoinPath(s.lookup_dir, name), &path)) return path;
  return {};
}

std::string LookupDirectory() { return Lookup().lookup_dir; }

// Declared with the configuration (config.h), which takes it as a default.
std::string DefaultLookupScriptType() {
  // The first type key is the default, with warn 0; no index, or no types, gives "".
  std::vector<std::string> types = ListScriptIndexTypes(0);
  return types.empty() ? std::string() : types.front();
}

std::vector<std::string> ListScriptIndexTypes(int warn) {
  std::string index = FindLookupFile("Script.index", warn);
  if (index.empty()) return {};
  kplatform::IniFile ini;
  // No check is made on the load here, so a damaged file simply yields whatever keys were read.
  ini.Load(index);
  return ini.Keys("TYPES");
}

std::vector<std::string> ListCableOffsetTables(bool* unreadable) {
  if (unreadable != nullptr) *unreadable = false;
  std::string index = FindLookupFile("CableOffset.index", 1);
  if (index.empty()) return {};
  kplatform::IniFile ini;
  // A file that exists but cannot be read whole is shown by the check and marked unreadable; it is
  // not reported as just having no tables.
  if (LoadIndexFile(index, &ini) != kLookupFound) {
    if (unreadable != nullptr) *unreadable = true;
    return {};
  }
  return ini.Keys("TABLES");
}

}  // namespace kestrova
