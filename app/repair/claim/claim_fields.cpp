// Field references of claim forms and their values.
#include "repair/claim/claim_fields.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <locale>
#include <sstream>
#include <iomanip>

#include "core/config/settings.h"
#include "kplatform/paths.h"

namespace kestrova {
namespace {

using kplatform::EqualNoCase;

// Local time, formatted in the C locale whatever the desktop's language.
std::string FormatTime(int64_t seconds, const char* format) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  // Converts the epoch seconds to local time. The classic locale makes "%b" give the C locale's
  // month abbreviation.
  localtime_r(&t, &local);
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << std::put_time(&local, format);
  return out.str();
}

// Names are matched regardless of case, in order: the configured shop texts and record strings,
// then the start and end times, then REPAIRTIME. An unknown name returns false and leaves `out`
// unchanged.
bool InfoField(const DatalogRecord& r, std::string_view name, std::string* out) {
  struct Text {
    const char* name;
    const std::string* value;
  };
  const Text kTexts[] = {
      {"NAME", &cfg::Name}, {"ADDRESS", &cfg::Address}, {"TELEPHONE", &cfg::Telephone},
      {"FAX", &cfg::Fax}, {"IMEI", &r.imei}, {"STATUS", &r.status_code},
      {"SUBSTATUS", &r.status_text}, {"OPERATOR", &r.operator_name},
      {"MANUFACTURER", &r.manufacturer}, {"TYPE", &r.type}, {"NEWIMEI", &r.replacement_imei},
      {"NOTES", &r.notes},
  };
  for (const Text& t : kTexts) {
    if (EqualNoCase(name, t.name)) {
      *out = *t.value;
      return true;
    }
  }
  struct Time {
    const char* name;
    int64_t DatalogRecord::* when;
    const char* format;
  };
  constexpr Time kTimes[] = {
      {"STARTTIME", &DatalogRecord::start_time, "%H:%M:%S"},
      {"STARTDATE", &DatalogRecord::start_time, "%d %b %Y"},
      {"STARTDATETIME", &DatalogRecord::start_time, "%d %b %Y  %H:%M:%S"},
      {"ENDTIME", &DatalogRecord::end_time, "%H:%M:%S"},
      {"ENDDATE", &DatalogRecord::end_time, "%d %b %Y"},
      {"ENDDATETIME", &DatalogRecord::end_time, "%d %b %Y  %H:%M:%S"},
  };
  for (const Time& t : kTimes) {
    if (EqualNoCase(name, t.name)) {
      *out = FormatTime(r.*t.when, t.format);
      return true;
    }
  }
  if (EqualNoCase(name, "REPAIRTIME")) {
    char text[32];
    // Whole minutes and zero-padded seconds. For example 125 seconds gives "2m 05s".
    std::snprintf(text, sizeof text, "%dm %02ds", r.repair_seconds / 60, r.repair_seconds % 60);
    *out = text;
    return true;
  }
  return false;
}

const RepairPart* PartOf(const RepairEntry* entry) {
  // The part of the first path element. The result is null for a null entry, an empty path or a
  // first element without a part.
  if (entry == nullptr || entry->path.empty() || !entry->path.front().part) return nullptr;
  return &*entry->path.front().part;
}

// The part field named `field`, or nullptr when it names none.
const std::string* PartField(const RepairPart& part, std::string_view field) {
  // Matches one of six part-field names regardless of case. Any other name gives null.
  struct Named {
    const char* name;
    const std::string* value;
  };
  const Named kFields[] = {
      {"ID", &part.id}, {"USERSTOCKCODE", &part.user_stock_code},
      {"MANSTOCKCODE", &part.man_stock_code}, {"TYPE", &part.type}, {"DESC", &part.desc},
      {"COST", &part.cost},
  };
  for (const Named& f : kFields) {
    if (EqualNoCase(field, f.name)) return f.value;
  }
  return nullptr;
}

// The value text without its leading ": ".
std::string ValueText(const RepairPathElement& element) {
  if (!element.value) return {};
  std::string_view v = *element.value;
  // Removes only one leading ": ". For example ": Cracked" gives "Cracked", and a missing value
  // gives empty text.
  if (v.substr(0, 2) == ": ") v.remove_prefix(2);
  return std::string(v);
}

// The kinds of section field: "*", n, "t*", "t"n, anything else.
struct PathField {
  bool is_path = false;  // "*" or n, or their "t" forms
  bool texts = false;    // the "t" forms
  bool all = false;      // "*"
  size_t index = 0;      // element for n (0 and 1 both the first)
};

// A leading 't' or 'T' counts only when '*' or a digit follows it. So "t3" selects the texts and
// index 2, "T*" all texts, and a bare "t" is a part-field name. std::atol stops at the first
// non-digit, so "3x" gives index 2, and "0" and "1" both give 0.
PathField ParsePathField(std::string_view field) {
  PathField f;
  if (!field.empty() && (field[0] == 't' || field[0] == 'T') && field.size() > 1 &&
      (field[1] == '*' || std::isdigit(static_cast<unsigned char>(field[1])))) {
    f.texts = true;
    field.remove_prefix(1);
  }
  if (field == "*") {
    f.is_path = f.all = true;
  } else if (!field.empty() && std::isdigit(static_cast<unsigned char>(field[0]))) {
    f.is_path = true;
    long n = std::atol(std::string(field).c_str());
    f.index = n > 1 ? static_cast<size_t>(n - 1) : 0;
  }
  return f;
}

std::string ElementText(const RepairPathElement& element, bool texts) {
  // The element's code, or with the "t" forms its value text.
  return texts ? ValueText(element) : element.code;
}

}  // namespace

std::string ExpandLineMarks(std::string_view text) {
  std::string out;
  // Matching runs left to right without overlap. For example "a+++++b" becomes "a", CR LF, "+b".
  for (size_t i = 0; i < text.size();) {
    if (text.substr(i, 4) == "++++") {
      out += "\r\n";
      i += 4;
    } else {
      out += text[i++];
    }
  }
  return out;
}

bool LookupFormField(const DatalogRecord& record, std::string_view reference, std::string* out) {
  if (reference.empty()) return false;
  std::string_view name = reference.substr(1);
  if (reference[0] == '%') {
    // The warranty status has no field name in a form.
    for (const JobRecordField& f : JobRecordFields()) {
      // A record without a job still counts a named job field as named, with empty text. The check
      // pass then accepts it only when that reference is listed as optional.
      if (f.text != nullptr && EqualNoCase(name, f.name)) {
        *out = record.job ? (*record.job).*f.text : std::string();
        return true;
      }
    }
    return false;
  }
  if (reference[0] != '#') return false;
  std::string value;
  if (!InfoField(record, name, &value)) return false;
  *out = ExpandLineMarks(value);
  return true;
}

std::string SectionFieldText(const RepairEntry* entry, std::string_view field) {
  if (entry == nullptr) return {};
  PathField f = ParsePathField(field);
  if (f.is_path) {
    if (f.all) {
      std::string text;
      // "*" joins every element with no separator between them.
      for (const RepairPathElement& e : entry->path) text += ElementText(e, f.texts);
      return text;
    }
    // An index past the path gives empty text, and so does an unknown part-field name or an entry
    // without a part.
    return f.index < entry->path.size() ? ElementText(entry->path[f.index], f.texts) : "";
  }
  const RepairPart* part = PartOf(entry);
  const std::string* value = part ? PartField(*part, field) : nullptr;
  return value ? *value : std::string();
}

bool SectionFieldHasValue(const RepairEntry* entry, std::string_view field) {
  if (entry == nullptr) return false;
  PathField f = ParsePathField(field);
  if (f.is_path) {
    // "*" counts as having a value when only its first element is non-empty.
    size_t index = f.all ? 0 : f.index;
    return index < entry->path.size() && !ElementText(entry->path[index], f.texts).empty();
  }
  const RepairPart* part = PartOf(entry);
  if (part == nullptr) return false;
  const std::string* value = PartField(*part, field);
  // An unknown part-field name counts as having a value, while an entry without a part never does.
  return value == nullptr || !value->empty();
}

bool SectionFieldMayBeOptional(const RepairEntry* entry, std::string_view field) {
  return ParsePathField(field).is_path || PartOf(entry) != nullptr;
}

}  // namespace kestrova
