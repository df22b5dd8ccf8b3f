#include "repair/manager/manager_replies.h"

#include <cstdint>
#include <utility>

#include "core/results/helpers.h"
#include "core/results/result_types.h"
#include "core/results/results_store.h"
#include "kplatform/numbers.h"
#include "repair/manager/manager_record.h"

namespace kestrova {
namespace {

// One reply being read: its fields, counted against the reply's bounds.
class Reply {
 public:
  explicit Reply(FieldSource& in) : in_(in) {}

  bool Read(std::string* text, char* separator) {
    if (++fields_ > kMaxReplyFields) return Refuse();
    return in_.Read(text, separator);
  }
  // The next record's name.
  bool Name(std::string* name, char* separator) {
    if (++records_ > kMaxReplyRecords) return Refuse();
    return Read(name, separator);
  }
  // Ends the reply as too large; false, as a failed read.
  bool Refuse() {
    too_large_ = true;
    return false;
  }
  ReplyEnd Failed() const { return too_large_ ? ReplyEnd::kTooLarge : ReplyEnd::kFailed; }

 private:
  FieldSource& in_;
  size_t records_ = 0;
  size_t fields_ = 0;
  bool too_large_ = false;
};

// The fields of one record after its name.
class Record {
 public:
  Record(Reply& in, char separator) : in_(in), separator_(separator) {}

  bool ended() const { return separator_ == kMgrSyn; }

  // The next field's text, "" once the record has ended. False on a read
  // failure or an EOT before the record's SYN.
  bool Text(std::string* text) {
    text->clear();
    if (separator_ == kMgrSyn) return true;
    if (separator_ == kMgrEot) return false;
    return in_.Read(text, &separator_) && separator_ != kMgrEot;
  }
  // A field that is not used.
  bool Skip() {
    std::string ignored;
    return Text(&ignored);
  }
  bool Int(int32_t* value) {
    std::string text;
    if (!Text(&text)) return false;
    *value = static_cast<int32_t>(kplatform::LeadingInt(text));
    return true;
  }
  bool Real(double* value) {
    std::string text;
    if (!Text(&text)) return false;
    *value = kplatform::LeadingDouble(text);
    return true;
  }
  bool Stamp(int64_t* value) {
    std::string text;
    if (!Text(&text)) return false;
    *value = ParseStamp(text);
    return true;
  }
  // Skips what is left, through the SYN.
  bool Finish() {
    while (!ended()) {
      if (!Skip()) return false;
    }
    return true;
  }

 private:
  Reply& in_;
  char separator_;
};

bool ReadName(Reply& in, std::string* name, char* separator) { return in.Name(name, separator); }

// The four bytes of a packed class word, lowest first.
void Unpack(int32_t word, int32_t* a, int32_t* b, int32_t* c, int32_t* d) {
  const uint32_t w = static_cast<uint32_t>(word);
  *a = static_cast<int32_t>(w & 0xFF);
  *b = static_cast<int32_t>((w >> 8) & 0xFF);
  *c = static_cast<int32_t>((w >> 16) & 0xFF);
  *d = static_cast<int32_t>(w >> 24);
}

// Verdict, error text (not kept) and error code: the head of every TEST.
bool ReadVerdict(Record& r, ResultRecord* result) {
  std::string verdict;
  if (!r.Text(&verdict) || !r.Skip() || !r.Int(&result->error)) return false;
  result->failed = IsFailVerdict(verdict.c_str()) ? 1 : 0;
  return true;
}

bool ReadRegistration(Record& r, ResultRecord* result) {
  RegistrationFields& g = result->registration;
  int32_t mobile_class = 0;
  int32_t auth_response = 0;
  std::string a5, auth;
  if (!ReadVerdict(r, result) || !r.Int(&mobile_class) || !r.Int(&g.revision) || !r.Text(&a5) ||
      !r.Text(&auth) || !r.Int(&auth_response) || !r.Text(&g.imei) || !r.Text(&g.imsi) ||
      !r.Text(&g.manufacturer_type)) {
    return false;
  }
  Unpack(mobile_class, &g.power_class, &g.low_band_class, &g.class_1800, &g.class_1900);
  g.a5_algorithms = ParseCipherSet(a5.c_str());
  ParseValidity(&g.auth_check, &g.auth_result, auth.c_str());
  g.auth_response = static_cast<uint32_t>(auth_response);
  if (result->kind != kResultGprsRegistration) return true;
  std::string gea;
  int32_t word1 = 0, word2 = 0;
  auto& c = g.access_capability;  // c1..c9 at 0..8
  if (!r.Text(&gea) || !r.Int(&word1) || !r.Int(&word2) || !r.Int(&c[8])) return false;
  g.gprs_ciphering = ParseGprsCipherSet(gea.c_str());
  Unpack(word1, &c[0], &c[1], &c[3], &c[4]);
  Unpack(word2, &c[2], &c[7], &c[5], &c[6]);
  return true;
}

// The fields after the verdict of a result of the result types.
bool ReadOrdinary(Record& r, const ResultTypeDef& row, ResultRecord* result) {
  const int f = row.log_flags;
  if (!ReadVerdict(r, result)) return false;
  bool ok = true;
  if (f & RTF_DIGITS) {
    ok = r.Text(&result->dialled_digits);
  } else if (f & RTF_MESSAGE) {
    ok = r.Text(&result->sms_text);
  } else if (f & RTF_REAL_VALUE) {
    ok = r.Real(&result->value);
  } else if (f & (RTF_INT_VALUE | RTF_TEST_MODE)) {
    ok = r.Int(&result->int_value);
  } else {
    ok = r.Skip();
  }
  if (!ok) return false;
  if (f & RTF_REAL_VALUE) {
    ok = r.Real(&result->lower) && r.Real(&result->upper);
  } else if (f & RTF_INT_VALUE) {
    ok = r.Int(&result->int_lower) && r.Int(&result->int_upper);
  } else {
    ok = r.Skip() && r.Skip();
  }
  std::string level;
  if (!ok || !r.Skip() || !r.Int(&result->arfcn) || !r.Int(&result->timeslot) ||
      !r.Int(&result->timing_advance) || !r.Text(&level) || !r.Int(&result->ms_power) ||
      !r.Int(&result->count)) {
    return false;
  }
  result->rfgen_level = ParseTenths(level.c_str());
  return !(f & RTF_CODING_SCHEME) || r.Int(&result->coding_scheme);
}

// One TEST record; a result is appended to `run` after `*last` (its last
// result, null for none) unless its test name matches nothing or no field
// follows the name.
bool ReadTest(Reply& in, char separator, RunRecord* run, ResultRecord** last) {
  Record r(in, separator);
  std::string name;
  if (!r.Text(&name)) return false;
  if (r.ended()) return true;
  auto result = std::make_unique<ResultRecord>();
  bool ok = true;
  bool keep = true;
  if (name == "SYSTYPE") {
    result->kind = kResultSystemType;
    std::string band;
    ok = ReadVerdict(r, result.get()) && r.Text(&band);
    result->int_value = BandCode(band.c_str());
  } else if (name == "REGISTER" || name == "GPRS_REGISTER") {
    result->kind = name == "REGISTER" ? kResultRegistration : kResultGprsRegistration;
    ok = ReadRegistration(r, result.get());
  } else if (name == "HEADER") {
    result->kind = kResultHeader;
    ok = ReadVerdict(r, result.get()) && r.Text(&run->company_name) &&
         r.Text(&run->company_address) && r.Text(&run->company_telephone);
  } else if (name == "SUMMARY") {
    result->kind = kResultSummary;
    ok = ReadVerdict(r, result.get());
  } else if (const ResultTypeDef* row = FindResultTypeByLogName(name)) {
    result->kind = row->step_id;
    ok = ReadOrdinary(r, *row, result.get());
  } else {
    keep = false;
  }
  if (!ok || !r.Finish()) return false;
  if (keep) {
    ResultRecord* added = result.release();
    (*last == nullptr ? run->results : (*last)->next) = added;
    *last = added;
  }
  return true;
}

// TESTRUN and the TEST records after it, the run appended after `*last`
// (the visit's last run, null for none); `name` is left holding the first
// record name that is not TEST.
bool ReadRun(Reply& in, char separator, DatalogRecord* visit, RunRecord** last, std::string* name,
             char* next_separator) {
  Record r(in, separator);
  auto run = std::make_unique<RunRecord>();
  std::string status, band, model, script;
  if (!r.Text(&status) || !r.Stamp(&run->start_time) || !r.Int(&run->passed) ||
      !r.Int(&run->failed) || !r.Text(&run->operator_name) || !r.Text(&band) ||
      !r.Text(&model) || !r.Text(&run->serial_number) || !r.Text(&script) || !r.Finish()) {
    return false;
  }
  run->aborted = status == "A" ? 1 : 0;
  run->system_type = BandCode(band.c_str());
  run->tester_type = IsR760ModelName(model.c_str()) ? 1 : 0;
  if (!script.empty()) run->script_name = script;
  run->enabled = 1;
  run->complete = 1;
  RunRecord* added = run.release();
  if (*last == nullptr) {
    visit->runs.reset(added);
  } else {
    (*last)->next = added;
  }
  *last = added;
  ResultRecord* last_result = nullptr;
  for (;;) {
    if (!ReadName(in, name, next_separator)) return false;
    if (*name != "TEST") return true;
    if (!ReadTest(in, *next_separator, added, &last_result)) return false;
  }
}

bool ReadInfo(Reply& in, char separator, DatalogRecord* visit) {
  Record r(in, separator);
  JobRecord j;
  std::string warranty;
  for (std::string* text : {&j.name, &j.address, &j.telephone, &j.problem, &j.proof_of_purchase,
                            &j.datecode, &j.job_number, &j.date_received, &warranty,
                            &j.warranty_ref, &j.contract_ref, &j.centre_code, &j.imei, &j.msn,
                            &j.purchase_date, &j.user_field1, &j.user_field2, &j.user_field3,
                            &j.user_field4}) {
    if (!r.Text(text)) return false;
  }
  if (!r.Finish()) return false;
  j.warranty_status = warranty == "Y" ? 1 : 0;
  visit->job = std::move(j);  // replaces any earlier one
  return true;
}

// One REPAIR record as one entry, added to `sections` under its section.
bool ReadRepair(Reply& in, char separator, std::vector<RepairSection>* sections) {
  Record r(in, separator);
  std::string kind, name, key;
  int32_t level = 0;
  if (!r.Text(&kind) || !r.Int(&level) || !r.Text(&name) || !r.Text(&key)) return false;
  // Each level nests one deeper below the last entry of the level above.
  if (level < 0 || level > kMaxRepairLevel) return in.Refuse();
  RepairEntry entry;
  while (!r.ended()) {
    RepairPathElement element;
    if (kind == "PART") {
      RepairPart p;
      for (std::string* text :
           {&p.id, &p.man_stock_code, &p.user_stock_code, &p.type, &p.desc, &p.cost}) {
        if (!r.Text(text)) return false;
      }
      element.part = std::move(p);
    } else {
      std::string text;
      if (!r.Text(&element.code) || !r.Text(&text)) return false;
      element.code_text = std::move(text);
    }
    entry.path.push_back(std::move(element));
  }
  AddRepairSection(*sections, std::move(entry), name, key, level);
  return true;
}

// DATALOG's twelve fields, then the visit's own records; `name` is left
// holding the first record name that is not the visit's.
bool ReadVisit(Reply& in, char separator, DatalogRecord* v, std::string* name,
               char* next_separator) {
  Record r(in, separator);
  if (!r.Text(&v->imei) || !r.Text(&v->status_code) || !r.Text(&v->status_text) ||
      !r.Stamp(&v->start_time) || !r.Stamp(&v->end_time) || !r.Int(&v->repair_seconds) ||
      !r.Text(&v->operator_name) || !r.Text(&v->manufacturer) || !r.Text(&v->type) ||
      !r.Int(&v->warranty_codes) || !r.Text(&v->notes) || !r.Text(&v->replacement_imei) ||
      !r.Finish()) {
    return false;
  }
  if (!ReadName(in, name, next_separator)) return false;
  RunRecord* last_run = nullptr;
  for (;;) {
    bool ok = true;
    if (*name == "INFO") {
      ok = ReadInfo(in, *next_separator, v) && ReadName(in, name, next_separator);
    } else if (*name == "TESTRUN") {
      ok = ReadRun(in, *next_separator, v, &last_run, name, next_separator);
    } else if (*name == "REPAIR") {
      ok = ReadRepair(in, *next_separator, &v->repair) && ReadName(in, name, next_separator);
    } else {
      return true;
    }
    if (!ok) return false;
  }
}

}  // namespace

ReplyEnd ReadHistoryReply(FieldSource& fields, DatalogList* visits, std::string* unknown) {
  Reply in(fields);
  std::string name;
  char separator = 0;
  if (!ReadName(in, &name, &separator)) return in.Failed();
  for (;;) {
    if (name == "END") return ReplyEnd::kEnd;
    if (name != "DATALOG") {
      *unknown = name;
      return ReplyEnd::kUnknownRecord;
    }
    visits->emplace_back();
    if (!ReadVisit(in, separator, &visits->back(), &name, &separator)) return in.Failed();
  }
}

ReplyEnd ReadHintsReply(FieldSource& fields, HintList* hints, std::string* unknown) {
  Reply in(fields);
  std::string name;
  char separator = 0;
  if (!ReadName(in, &name, &separator)) return in.Failed();
  for (;;) {
    if (name == "END") return ReplyEnd::kEnd;
    if (name != "HINT") {
      *unknown = name;
      return ReplyEnd::kUnknownRecord;
    }
    HintRecord& hint = hints->emplace_back();
    Record r(in, separator);
    if (!r.Int(&hint.failure_number) || !r.Int(&hint.unit_count) ||
        !r.Real(&hint.unit_percentage) || !r.Finish() || !ReadName(in, &name, &separator)) {
      return in.Failed();
    }
    while (name == "REPAIR") {
      // Each REPAIR record makes the hint's whole section list; the list
      // it replaces is destroyed with the assignment.
      std::vector<RepairSection> sections;
      if (!ReadRepair(in, separator, &sections) || !ReadName(in, &name, &separator)) {
        return in.Failed();
      }
      hint.sections = std::move(sections);
    }
  }
}

}  // namespace kestrova
