/*
 * Encodes a repair unit as the manager's text message, and parses fields and records back from it.
 * A message is a series of records: each starts with its name, ESC starts each field, and SYN ends
 * the record, while EOT ends the whole unit. EncodeUnit writes a DATALOG record, an INFO record
 * when there is a job, a TESTRUN record with its TEST records for each enabled run, the REPAIR
 * records depth-first, and then END. AppendField escapes control bytes so they can't be taken for
 * separators, and ReadField undoes that escaping. FormatStamp and ParseStamp turn times into local
 * stamps with a two-digit year and back.
 */
#include "repair/manager/manager_record.h"

#include <cstdio>
#include <ctime>

#include "core/results/helpers.h"
#include "core/results/result_types.h"
#include "core/bridge/string_table.h"
#include "kplatform/numbers.h"
#include "cdlib.h"

namespace kestrova {
namespace {

// Compared with row.unit_text_id to pick the width and decimals of a real value in
// WriteValueAndLimits.
constexpr int kHertzUnitId = 28339;
constexpr int kPercentUnitId = 28342;

// The bytes AppendField writes behind a SUB. EOT is not among them because it is written as DC1,
// and DC1 itself is escaped so that it reads back as itself.
bool NeedsSub(char c) { return c == kMgrDc1 || c == kMgrSyn || c == kMgrSub || c == kMgrEsc; }

void BeginRecord(std::string* out, const char* name) { out->append(name); }
void EndRecord(std::string* out) { out->push_back(kMgrSyn); }
void EmptyField(std::string* out) { out->push_back(kMgrEsc); }

// printf's "%-*s" / "%*s" for a number already formatted.
std::string PadLeft(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}
// Pads on the left, so the text is right-aligned; "7" with width 2 becomes " 7".
std::string PadRight(std::string text, size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

std::string ErrorText(int code) { return ResultErrorText(code); }

void WriteRegistration(std::string* out, const ResultRecord& r) {
  const RegistrationFields& g = r.registration;
  // REGISTER field order: verdict, error text, error code, packed class, revision, cipher set,
  // validity, auth response, IMEI, IMSI, manufacturer type.
  AppendField(out, ResultVerdictCode(r));
  AppendField(out, ErrorText(r.error));
  AppendIntField(out, r.error);
  // Same byte order as PackBytes. The top byte is cast to uint32 before its shift so that a value
  // of 128 or more can't overflow a signed int.
  const uint32_t mobile_class = (g.power_class & 0xFF) | (g.low_band_class & 0xFF) << 8 |
                                (g.class_1800 & 0xFF) << 16 |
                                static_cast<uint32_t>(g.class_1900 & 0xFF) << 24;
  AppendIntField(out, static_cast<int32_t>(mobile_class));
  AppendIntField(out, g.revision);
  AppendField(out, CipherSetText(g.a5_algorithms));
  AppendField(out, ValidityText(g.auth_check, g.auth_result));
  AppendIntField(out, static_cast<int32_t>(g.auth_response));
  AppendField(out, g.imei);
  AppendField(out, g.imsi);
  AppendField(out, g.manufacturer_type);
}

uint32_t PackBytes(int a, int b, int c, int d) {
  return static_cast<uint32_t>(a & 0xFF) | static_cast<uint32_t>(b & 0xFF) << 8 |
         static_cast<uint32_t>(c & 0xFF) << 16 | static_cast<uint32_t>(d & 0xFF) << 24;
}

void WriteGprsRegistrationTail(std::string* out, const ResultRecord& r) {
  // Packs the capability bytes in the same order as the exchange columns: c1, c2, c4, c5, then c3,
  // c8, c6, c7, then c9 alone.
  const auto& c = r.registration.access_capability;  // c1..c9 at 0..8
  AppendField(out, GprsCipherSetText(r.registration.gprs_ciphering));
  AppendIntField(out, static_cast<int32_t>(PackBytes(c[0], c[1], c[3], c[4])));
  AppendIntField(out, static_cast<int32_t>(PackBytes(c[2], c[7], c[5], c[6])));
  AppendIntField(out, c[8]);
}

// Fields 5 to 7: value, low and high limit, by the row's flags.
void WriteValueAndLimits(std::string* out, const ResultRecord& r, const ResultTypeDef& row) {
  const int f = row.log_flags;
  const bool percent = row.unit_text_id == kPercentUnitId;
  std::string value;
  // A value is written only for a result without an error, and a real takes precedence over an
  // integer. Dialled digits or SMS text replace it even when there is an error.
  if (r.error == 0) {
    if (f & RTF_REAL_VALUE) {
      if (percent) {
        // Percent rows get 3 decimals padded to 6 characters, hertz rows 1 decimal padded to 5,
        // and other rows 1 decimal padded to 4.
        value = PadLeft(kplatform::FormatFixed(r.value, 3), 6);
      } else if (row.unit_text_id == kHertzUnitId) {
        value = PadLeft(kplatform::FormatFixed(r.value, 1), 5);
      } else {
        value = PadLeft(kplatform::FormatFixed(r.value, 1), 4);
      }
    } else if (f & (RTF_INT_VALUE | RTF_TEST_MODE)) {
      value = PadLeft(kplatform::FormatInt(r.int_value), 2);
    }
  }
  if (f & RTF_DIGITS) value = r.dialled_digits;
  if (f & RTF_MESSAGE) value = r.sms_text;
  AppendField(out, value);

  std::string low, high;
  const bool ints = (f & RTF_INT_VALUE) != 0;
  // RTF_RANGE_LIMITS alone gives both limits, as integers or with one decimal. With
  // RTF_SPLIT_OFFSETS both are written only for the cable-gain marker. Otherwise RTF_UPPER_LIMIT
  // gives the high limit alone. Empty limits are still written as empty fields, so the positions
  // stay fixed.
  if ((f & RTF_RANGE_LIMITS) && !(f & RTF_SPLIT_OFFSETS)) {
    low = ints ? kplatform::FormatInt(r.int_lower) : kplatform::FormatFixed(r.lower, 1);
    high = ints ? kplatform::FormatInt(r.int_upper) : kplatform::FormatFixed(r.upper, 1);
  } else if (f & RTF_RANGE_LIMITS) {
    if (r.int_value == kCableGainMarker) {
      low = kplatform::FormatInt(r.int_lower);
      high = kplatform::FormatInt(r.int_upper);
    }
  } else if (f & RTF_UPPER_LIMIT) {
    if (ints) {
      high = kplatform::FormatInt(r.int_upper);
    } else {
      high = PadRight(kplatform::FormatFixed(r.upper, percent ? 3 : 1), 2);
    }
  }
  AppendField(out, low);
  AppendField(out, high);
}

void WriteOrdinary(std::string* out, const ResultRecord& r, const ResultTypeDef& row) {
  const int f = row.log_flags;
  // After the test name come: verdict (empty under RTF_NO_VERDICT), error text, code, value, low,
  // high and unit text, then seven fields that are each a bare ESC when their flag is off, so
  // every field keeps its position.
  AppendField(out, (f & RTF_NO_VERDICT) ? "" : ResultVerdictCode(r));
  AppendField(out, ErrorText(r.error));
  AppendIntField(out, r.error);
  WriteValueAndLimits(out, r, row);
  AppendField(out, row.unit_text_id != 0 ? LoadStr(row.unit_text_id) : std::string());
  auto optional_int = [out](bool on, int64_t v) {
    if (on) {
      AppendIntField(out, v);
    } else {
      EmptyField(out);
    }
  };
  optional_int(f & RTF_CHANNEL, r.arfcn);
  optional_int(f & RTF_CHANNEL, r.timeslot);
  optional_int(f & RTF_TIMING_ADVANCE, r.timing_advance);
  if (f & RTF_GENERATOR_LEVEL) {
    AppendField(out, FormatTenths(r.rfgen_level));
  } else {
    EmptyField(out);
  }
  optional_int(f & RTF_POWER_LEVEL, r.ms_power);
  optional_int(f & RTF_SAMPLE_COUNT, r.count);
  optional_int(f & RTF_CODING_SCHEME, r.coding_scheme);
}

void WriteJob(std::string* out, const JobRecord& j) {
  BeginRecord(out, "INFO");
  // INFO layout: eight texts, the warranty flag as Y or N, then ten more texts. Changing this
  // order changes the message the server reads.
  for (const std::string* text : {&j.name, &j.address, &j.telephone, &j.problem,
                                  &j.proof_of_purchase, &j.datecode, &j.job_number,
                                  &j.date_received}) {
    AppendField(out, *text);
  }
  AppendField(out, j.warranty_status ? "Y" : "N");
  for (const std::string* text :
       {&j.warranty_ref, &j.contract_ref, &j.centre_code, &j.imei, &j.msn, &j.purchase_date,
        &j.user_field1, &j.user_field2, &j.user_field3, &j.user_field4}) {
    AppendField(out, *text);
  }
  EndRecord(out);
}

void WriteRun(std::string* out, const RunRecord& run) {
  BeginRecord(out, "TESTRUN");
  // A when aborted, else F when any result failed, else P; an aborted run with failures is still
  // A.
  AppendField(out, run.aborted ? "A" : run.failed > 0 ? "F" : "P");
  AppendField(out, FormatStamp(run.start_time));
  AppendIntField(out, run.passed);
  AppendIntField(out, run.failed);
  AppendField(out, run.operator_name);
  AppendField(out, BandName(run.system_type));
  AppendField(out, TestSetModelName(run.tester_type));
  AppendField(out, run.serial_number);
  AppendField(out, run.script_name.value_or(std::string()));
  EndRecord(out);
  for (const ResultRecord* r = run.results; r != nullptr; r = r->next) {
    WriteTestRecord(out, run, *r);
  }
}

bool IsPartEntry(const RepairEntry& entry) {
  // A part entry is one whose first path element carries a part.
  return !entry.path.empty() && entry.path.front().part.has_value();
}

void WriteRepairEntry(std::string* out, const RepairSection& section, const RepairEntry& entry,
                      int level) {
  const bool part = IsPartEntry(entry);
  BeginRecord(out, "REPAIR");
  AppendField(out, part ? "PART" : "CODE");
  AppendIntField(out, level);
  AppendField(out, section.name);
  AppendField(out, section.key);
  if (part) {
    const RepairPart& p = *entry.path.front().part;
    for (const std::string* text :
         {&p.id, &p.man_stock_code, &p.user_stock_code, &p.type, &p.desc, &p.cost}) {
      AppendField(out, *text);
    }
  } else {
    // A code entry writes a code field and a text field for each code element; the text joins
    // code_text and value, with a missing one counted as empty.
    for (const RepairPathElement& el : entry.path) {
      if (el.part.has_value()) continue;  // a part ends a code path; its own entry logs it
      AppendField(out, el.code);
      AppendField(out, el.code_text.value_or(std::string()) + el.value.value_or(std::string()));
    }
  }
  EndRecord(out);
}

// Depth-first: each entry is written before its children, which are one level deeper.
void WriteSections(std::string* out, const std::vector<RepairSection>& sections, int level) {
  for (const RepairSection& section : sections) {
    for (const RepairEntry& entry : section.entries) {
      WriteRepairEntry(out, section, entry, level);
      WriteSections(out, entry.children, level + 1);
    }
  }
}

}  // namespace

std::string ResultErrorText(int code) {
  // Code 0 means no error and gives an empty text. Otherwise the zero-filled buffer, one byte
  // longer than CDLIB_ERROR_TEXT_BYTES, keeps the text terminated.
  if (code == 0) return {};
  char text[CDLIB_ERROR_TEXT_BYTES + 1] = {};
  GetErrorString(code, text);
  return text;
}

void AppendField(std::string* out, std::string_view text) {
  out->push_back(kMgrEsc);
  // room counts bytes after escaping. A character that doesn't fit whole ends the field, so with 1
  // byte left a SYN, which needs 2, is dropped together with the rest of the text.
  size_t room = kMgrMaxFieldBytes - 1;
  for (char c : text) {
    const size_t need = NeedsSub(c) ? 2 : 1;
    if (need > room) break;  // long notes lose their tail, never half a pair
    room -= need;
    if (c == kMgrEot) {
      out->push_back(kMgrDc1);
    } else {
      if (need == 2) out->push_back(kMgrSub);
      out->push_back(c);
    }
  }
}

void AppendIntField(std::string* out, int64_t value) {
  AppendField(out, kplatform::FormatInt(value));
}

// Reads from *pos up to the next NUL, EOT, SYN or ESC, which goes to *separator (0 at the end of
// input) and is not consumed. SUB takes the next byte as it is, and DC1 reads back as EOT. Text
// past kMgrMaxFieldBytes is consumed but not kept.
std::string ReadField(std::string_view in, size_t* pos, char* separator) {
  std::string text;
  size_t i = *pos;
  *separator = 0;
  while (i < in.size()) {
    char c = in[i];
    if (c == 0 || c == kMgrEot || c == kMgrSyn || c == kMgrEsc) {
      *separator = c;
      break;
    }
    ++i;
    if (c == kMgrSub) {
      // A SUB that is the very last byte of the input is dropped.
      if (i >= in.size()) break;
      c = in[i++];
    } else if (c == kMgrDc1) {
      c = kMgrEot;
    }
    if (text.size() < kMgrMaxFieldBytes) text.push_back(c);
  }
  *pos = i;
  return text;
}

bool ReadRecord(std::string_view in, size_t* pos, ManagerRecord* record) {
  size_t at = *pos;
  char sep = 0;
  ManagerRecord r;
  r.name = ReadField(in, &at, &sep);
  // Each ESC starts another field after the name. The record must end at SYN and have a name or a
  // field; on failure *pos and *record are left unchanged, and on success *pos moves past the SYN.
  while (sep == kMgrEsc) {
    ++at;
    r.fields.push_back(ReadField(in, &at, &sep));
  }
  if (sep != kMgrSyn || (r.name.empty() && r.fields.empty())) return false;
  *pos = at + 1;
  *record = std::move(r);
  return true;
}

std::string FormatStamp(int64_t t) {
  const std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  char text[32];
  // Writes YYMMDDhhmm.ss: 13 characters, with tm_year % 100 keeping only two year digits.
  std::snprintf(text, sizeof text, "%02d%02d%02d%02d%02d.%02d", tm.tm_year % 100, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

int64_t ParseStamp(std::string_view stamp) {
  // Returns 0 unless the stamp has exactly 13 characters, a '.' at index 10 and six two-digit
  // pairs.
  if (stamp.size() != 13 || stamp[10] != '.') return 0;
  int parts[6];
  const size_t starts[6] = {0, 2, 4, 6, 8, 11};
  for (int k = 0; k < 6; ++k) {
    const char a = stamp[starts[k]], b = stamp[starts[k] + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return 0;
    parts[k] = (a - '0') * 10 + (b - '0');
  }
  std::tm tm{};
  // Two-digit years below 70 are placed a century later, since tm_year counts from 1900.
  tm.tm_year = parts[0] < 70 ? parts[0] + 100 : parts[0];
  tm.tm_mon = parts[1] - 1;
  tm.tm_mday = parts[2];
  tm.tm_hour = parts[3];
  tm.tm_min = parts[4];
  tm.tm_sec = parts[5];
  // The stamp's own date decides summer time; the current season would put
  // a winter stamp an hour off when read in summer.
  tm.tm_isdst = -1;
  // mktime normalizes parts out of range, so month 13 rolls into the next year rather than
  // failing; only a failed mktime gives 0.
  const std::time_t t = std::mktime(&tm);
  return t == static_cast<std::time_t>(-1) ? 0 : static_cast<int64_t>(t);
}

void WriteTestRecord(std::string* out, const RunRecord& run, const ResultRecord& result) {
  const ResultTypeDef* row = nullptr;
  const char* name = nullptr;
  // Special kinds have fixed names. The others are looked up, and an unknown kind writes nothing
  // at all, not even the TEST name.
  switch (result.kind) {
    case kResultSystemType: name = "SYSTYPE"; break;
    case kResultRegistration: name = "REGISTER"; break;
    case kResultGprsRegistration: name = "GPRS_REGISTER"; break;
    case kResultHeader: name = "HEADER"; break;
    case kResultSummary: name = "SUMMARY"; break;
    default:
      row = FindResultType(result.kind);
      if (row == nullptr) return;
      name = row->log_name;
  }
  BeginRecord(out, "TEST");
  AppendField(out, name);
  if (row != nullptr) {
    WriteOrdinary(out, result, *row);
  } else if (result.kind == kResultRegistration || result.kind == kResultGprsRegistration) {
    WriteRegistration(out, result);
    if (result.kind == kResultGprsRegistration) WriteGprsRegistrationTail(out, result);
  } else {
    // Header, summary and system-type records have an empty verdict and error text and error code
    // 0, followed by the band name or the three company texts.
    EmptyField(out);
    EmptyField(out);
    AppendIntField(out, 0);
    if (result.kind == kResultSystemType) AppendField(out, BandName(result.int_value));
    if (result.kind == kResultHeader) {
      AppendField(out, run.company_name);
      AppendField(out, run.company_address);
      AppendField(out, run.company_telephone);
    }
  }
  EndRecord(out);
}

void WriteRepairRecords(std::string* out, const std::vector<RepairSection>& sections) {
  WriteSections(out, sections, 0);
}

std::string EncodeUnit(const DatalogRecord& unit) {
  std::string out;
  BeginRecord(&out, "DATALOG");
  AppendField(&out, unit.imei);
  AppendField(&out, unit.status_code);
  AppendField(&out, unit.status_text);
  AppendField(&out, FormatStamp(unit.start_time));
  AppendField(&out, FormatStamp(unit.end_time));
  AppendIntField(&out, unit.repair_seconds);
  AppendField(&out, unit.operator_name);
  AppendField(&out, unit.manufacturer);
  AppendField(&out, unit.type);
  AppendIntField(&out, unit.warranty_codes);
  AppendField(&out, unit.notes);
  AppendField(&out, unit.replacement_imei);
  EndRecord(&out);
  // The job record is written only when a job is present.
  if (unit.job.has_value()) WriteJob(&out, *unit.job);
  for (const RunRecord* run = unit.runs.get(); run != nullptr; run = run->next) {
    // Runs that are not enabled are left out of the message.
    if (run->enabled) WriteRun(&out, *run);
  }
  WriteRepairRecords(&out, unit.repair);
  BeginRecord(&out, "END");
  EndRecord(&out);
  // Because AppendField writes any EOT inside a field as DC1, this is the only EOT in the message,
  // and SendUnit sends up to and including it.
  out.push_back(kMgrEot);
  return out;
}

}  // namespace kestrova
