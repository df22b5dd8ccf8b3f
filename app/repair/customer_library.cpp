/*
 * Bridges the program's unit records and the customer library's C records. ToCustomerRecord and
 * the ToC overloads build a calloc'd copy of a unit, with malloc'd texts, covering its runs,
 * results, repair sections and job, for LogData. FreeDatalogRecord and the other Free functions
 * release such trees with free, whichever side allocated them. FromCustomerList, FromCustomerJob
 * and the FromC overloads read the library's answers back into owned C++ records, reading null
 * texts as empty. CustomerLibrary looks each export cell up at every call, converts, calls through
 * it, then frees what it handed over or got back.
 */
#include "repair/customer_library.h"

#include <cstdlib>
#include <cstring>

namespace kestrova {
namespace {

// Null texts from the library read as empty strings.
std::string Text(const char* text) { return text ? text : std::string(); }

// Copies the text with its NUL into malloc'd memory, so it can be released with free; if
// allocation fails, the field stays null, which readers take as empty.
char* Dup(const std::string& text) {
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

// calloc leaves every pointer null and every number 0, so a record abandoned halfway can still go
// through the Free functions, since free of null does nothing.
template <typename T>
T* Zeroed() {
  return static_cast<T*>(std::calloc(1, sizeof(T)));
}

// The job's texts in the record's field order, for both directions.
template <typename Job, typename Fn>
void ForEachJobText(Job& c, JobRecord& j, Fn fn) {
  // These are all 18 texts; warranty_status is not a text, so each caller copies it itself. Fn
  // takes char*& and std::string&, so both records passed in must be non-const.
  fn(c.name, j.name);
  fn(c.address, j.address);
  fn(c.telephone, j.telephone);
  fn(c.imei, j.imei);
  fn(c.msn, j.msn);
  fn(c.purchase_date, j.purchase_date);
  fn(c.proof_of_purchase, j.proof_of_purchase);
  fn(c.problem, j.problem);
  fn(c.datecode, j.datecode);
  fn(c.job_number, j.job_number);
  fn(c.date_received, j.date_received);
  fn(c.warranty_ref, j.warranty_ref);
  fn(c.contract_ref, j.contract_ref);
  fn(c.centre_code, j.centre_code);
  fn(c.user_field1, j.user_field1);
  fn(c.user_field2, j.user_field2);
  fn(c.user_field3, j.user_field3);
  fn(c.user_field4, j.user_field4);
}

KcJobRecord* ToC(const JobRecord& job) {
  KcJobRecord* c = Zeroed<KcJobRecord>();
  if (!c) return nullptr;
  // A copy is needed because ForEachJobText hands out non-const strings and job is const; only its
  // texts are read.
  JobRecord copy = job;
  ForEachJobText(*c, copy, [](char*& to, std::string& from) { to = Dup(from); });
  c->warranty_status = job.warranty_status;
  return c;
}

// next stays null here; the run's loop links the results.
KcResultRecord* ToC(const ResultRecord& r) {
  KcResultRecord* c = Zeroed<KcResultRecord>();
  if (!c) return nullptr;
  c->kind = r.kind;
  c->failed = r.failed;
  c->error = r.error;
  c->value = r.value;
  c->lower = r.lower;
  c->upper = r.upper;
  c->int_value = r.int_value;
  c->int_lower = r.int_lower;
  c->int_upper = r.int_upper;
  c->arfcn = r.arfcn;
  c->timeslot = r.timeslot;
  c->timing_advance = r.timing_advance;
  c->ms_power = r.ms_power;
  c->rfgen_level = r.rfgen_level;
  c->count = r.count;
  c->coding_scheme = r.coding_scheme;
  c->dialled_digits = Dup(r.dialled_digits);
  c->sms_text = Dup(r.sms_text);
  const RegistrationFields& g = r.registration;
  c->imsi = Dup(g.imsi);
  c->imei = Dup(g.imei);
  c->power_class = g.power_class;
  c->low_band_class = g.low_band_class;
  c->class_1800 = g.class_1800;
  c->class_1900 = g.class_1900;
  c->revision = g.revision;
  c->a5_algorithms = g.a5_algorithms;
  c->auth_check = g.auth_check;
  c->auth_result = g.auth_result;
  c->auth_response = g.auth_response;
  c->manufacturer_type = Dup(g.manufacturer_type);
  c->band_mask = g.band_mask;
  c->gprs_ciphering = g.gprs_ciphering;
  for (int i = 0; i < 9; ++i) c->access_capability[i] = g.access_capability[i];
  return c;
}

// Allocated with new; the caller links it through next and owns it.
ResultRecord* FromC(const KcResultRecord& c) {
  auto* r = new ResultRecord;
  r->kind = c.kind;
  r->failed = c.failed;
  r->error = c.error;
  r->value = c.value;
  r->lower = c.lower;
  r->upper = c.upper;
  r->int_value = c.int_value;
  r->int_lower = c.int_lower;
  r->int_upper = c.int_upper;
  r->arfcn = c.arfcn;
  r->timeslot = c.timeslot;
  r->timing_advance = c.timing_advance;
  r->ms_power = c.ms_power;
  r->rfgen_level = c.rfgen_level;
  r->count = c.count;
  r->coding_scheme = c.coding_scheme;
  r->dialled_digits = Text(c.dialled_digits);
  r->sms_text = Text(c.sms_text);
  RegistrationFields& g = r->registration;
  g.imsi = Text(c.imsi);
  g.imei = Text(c.imei);
  g.power_class = c.power_class;
  g.low_band_class = c.low_band_class;
  g.class_1800 = c.class_1800;
  g.class_1900 = c.class_1900;
  g.revision = c.revision;
  g.a5_algorithms = c.a5_algorithms;
  g.auth_check = c.auth_check;
  g.auth_result = c.auth_result;
  g.auth_response = c.auth_response;
  g.manufacturer_type = Text(c.manufacturer_type);
  g.band_mask = c.band_mask;
  g.gprs_ciphering = c.gprs_ciphering;
  for (int i = 0; i < 9; ++i) g.access_capability[static_cast<size_t>(i)] = c.access_capability[i];
  return r;
}

KcRunRecord* ToC(const RunRecord& run) {
  KcRunRecord* c = Zeroed<KcRunRecord>();
  if (!c) return nullptr;
  c->company_name = Dup(run.company_name);
  c->company_address = Dup(run.company_address);
  c->company_telephone = Dup(run.company_telephone);
  c->tester_type = run.tester_type;
  c->operator_name = Dup(run.operator_name);
  c->start_time = run.start_time;
  // An absent script name stays null, the API's mark for untitled.
  c->script_name = run.script_name ? Dup(*run.script_name) : nullptr;
  c->passed = run.passed;
  c->failed = run.failed;
  c->aborted = run.aborted;
  c->failed_and_aborted = run.failed_and_aborted;
  c->serial_number = Dup(run.serial_number);
  c->system_type = run.system_type;
  c->enabled = run.enabled;
  // Results are appended through a pointer to the last next field, so they keep their order; if
  // one cannot be allocated, the list ends there.
  KcResultRecord** tail = &c->results;
  for (const ResultRecord* r = run.results; r; r = r->next) {
    *tail = ToC(*r);
    if (!*tail) break;
    tail = &(*tail)->next;
  }
  return c;
}

RunRecord* FromC(const KcRunRecord& c) {
  auto* run = new RunRecord;
  run->company_name = Text(c.company_name);
  run->company_address = Text(c.company_address);
  run->company_telephone = Text(c.company_telephone);
  run->tester_type = c.tester_type;
  run->operator_name = Text(c.operator_name);
  run->start_time = c.start_time;
  // A null script name leaves script_name unset, meaning untitled.
  if (c.script_name) run->script_name = c.script_name;
  run->passed = c.passed;
  run->failed = c.failed;
  run->aborted = c.aborted;
  run->failed_and_aborted = c.failed_and_aborted;
  run->serial_number = Text(c.serial_number);
  run->system_type = c.system_type;
  run->enabled = c.enabled;
  // Every run read from the library is marked complete.
  run->complete = 1;
  ResultRecord** tail = &run->results;
  for (const KcResultRecord* r = c.results; r; r = r->next) {
    *tail = FromC(*r);
    tail = &(*tail)->next;
  }
  return run;
}

// Declared ahead because entries and sections convert each other recursively.
KcRepairSection* ToC(const std::vector<RepairSection>& sections);

// One entry becomes a chain of path elements linked by next_element, and its children hang on the
// first element only. An empty path gives null, so the section skips that entry and its children
// are not passed on.
KcRepairEntry* ToC(const RepairEntry& entry) {
  KcRepairEntry* first = nullptr;
  KcRepairEntry** tail = &first;
  for (const RepairPathElement& el : entry.path) {
    KcRepairEntry* c = Zeroed<KcRepairEntry>();
    // If an element cannot be allocated, the path ends with the elements made so far.
    if (!c) break;
    // A code record is made when there is a code text, even an empty one, or a nonempty code; a
    // missing text goes over as empty.
    if (el.code_text || !el.code.empty()) {
      c->code = Zeroed<KcRepairCode>();
      if (c->code) {
        c->code->code = Dup(el.code);
        c->code->text = Dup(el.code_text.value_or(std::string()));
      }
    }
    if (el.part) {
      c->part = Zeroed<KcPartRecord>();
      if (c->part) {
        c->part->id = Dup(el.part->id);
        c->part->man_stock_code = Dup(el.part->man_stock_code);
        c->part->user_stock_code = Dup(el.part->user_stock_code);
        c->part->type = Dup(el.part->type);
        c->part->desc = Dup(el.part->desc);
        c->part->cost = Dup(el.part->cost);
      }
    }
    if (el.value) c->value = Dup(*el.value);
    *tail = c;
    tail = &c->next_element;
  }
  if (first) first->children = ToC(entry.children);
  return first;
}

KcRepairSection* ToC(const std::vector<RepairSection>& sections) {
  KcRepairSection* first = nullptr;
  KcRepairSection** tail = &first;
  for (const RepairSection& s : sections) {
    KcRepairSection* c = Zeroed<KcRepairSection>();
    if (!c) break;
    c->key = Dup(s.key);
    c->name = Dup(s.name);
    c->level = s.level;
    KcRepairEntry** entries = &c->entries;
    for (const RepairEntry& e : s.entries) {
      // Entries are linked through the next_entry of each one's first element; a null entry, from
      // an empty path, is skipped.
      if (KcRepairEntry* ce = ToC(e)) {
        *entries = ce;
        entries = &ce->next_entry;
      }
    }
    *tail = c;
    tail = &c->next;
  }
  return first;
}

// Each entry's path is read from the entry itself along next_element; children are read from the
// first element only, where ToC writes them.
std::vector<RepairSection> FromC(const KcRepairSection* list) {
  std::vector<RepairSection> out;
  for (const KcRepairSection* s = list; s; s = s->next) {
    RepairSection section;
    section.key = Text(s->key);
    section.name = Text(s->name);
    section.level = s->level;
    for (const KcRepairEntry* e = s->entries; e; e = e->next_entry) {
      RepairEntry entry;
      for (const KcRepairEntry* el = e; el; el = el->next_element) {
        RepairPathElement element;
        if (el->code) {
          element.code = Text(el->code->code);
          // A code record always sets code_text, so a null text comes back as an empty but present
          // text.
          element.code_text = Text(el->code->text);
        }
        if (el->part) {
          const KcPartRecord& p = *el->part;
          // RepairPart is filled by position in the order id, the two stock codes, cost, type,
          // desc, which differs from KcPartRecord's field order.
          element.part = RepairPart{Text(p.id),   Text(p.man_stock_code), Text(p.user_stock_code),
                                    Text(p.cost), Text(p.type),           Text(p.desc)};
        }
        if (el->value) element.value = el->value;
        entry.path.push_back(std::move(element));
      }
      entry.children = FromC(e->children);
      section.entries.push_back(std::move(entry));
    }
    out.push_back(std::move(section));
  }
  return out;
}

// Frees a result list and each result's texts; null texts are fine, as free of null does nothing.
void FreeResults(KcResultRecord* r) {
  while (r) {
    KcResultRecord* next = r->next;
    std::free(r->dialled_digits);
    std::free(r->sms_text);
    std::free(r->imsi);
    std::free(r->imei);
    std::free(r->manufacturer_type);
    std::free(r);
    r = next;
  }
}

// Frees a run list together with its results and texts.
void FreeRuns(KcRunRecord* run) {
  while (run) {
    KcRunRecord* next = run->next;
    FreeResults(run->results);
    for (char* text : {run->company_name, run->company_address, run->company_telephone,
                       run->operator_name, run->script_name, run->serial_number}) {
      std::free(text);
    }
    std::free(run);
    run = next;
  }
}

}  // namespace

// Frees only the texts and nulls them, leaving the record itself, so this also serves the stack
// record in GetJob; unused only fills ForEachJobText's second argument.
void FreeJobTexts(KcJobRecord* job) {
  if (!job) return;
  JobRecord unused;
  ForEachJobText(*job, unused, [](char*& text, std::string&) {
    std::free(text);
    text = nullptr;
  });
}

void FreeJobRecord(KcJobRecord* job) {
  FreeJobTexts(job);
  std::free(job);
}

// Frees one path element with its code, part and value, but not its children or the elements after
// it.
void FreeRepairEntry(KcRepairEntry* element) {
  if (!element) return;
  if (element->code) {
    std::free(element->code->code);
    std::free(element->code->text);
    std::free(element->code);
  }
  if (KcPartRecord* p = element->part) {
    for (char* text : {p->id, p->man_stock_code, p->user_stock_code, p->type, p->desc, p->cost}) {
      std::free(text);
    }
    std::free(p);
  }
  std::free(element->value);
  std::free(element);
}

// For each entry, frees the children of every element in its path, then the elements after the
// first, then the first element, and finally the section's texts.
void FreeRepairSectionList(KcRepairSection* list) {
  while (list) {
    KcRepairSection* next = list->next;
    KcRepairEntry* entry = list->entries;
    while (entry) {
      KcRepairEntry* next_entry = entry->next_entry;
      FreeRepairSectionList(entry->children);
      KcRepairEntry* element = entry->next_element;
      while (element) {
        KcRepairEntry* following = element->next_element;
        FreeRepairSectionList(element->children);
        FreeRepairEntry(element);
        element = following;
      }
      FreeRepairEntry(entry);
      entry = next_entry;
    }
    std::free(list->name);
    std::free(list->key);
    std::free(list);
    list = next;
  }
}

// Frees a whole visit list with its runs, sections and job; it serves both the record built for
// LogData and the list that GetHistory returns.
void FreeDatalogRecord(KcDatalogRecord* list) {
  while (list) {
    KcDatalogRecord* next = list->next;
    for (char* text : {list->imei, list->status, list->substatus, list->operator_name,
                       list->manufacturer, list->type, list->notes, list->replacement_imei}) {
      std::free(text);
    }
    FreeRuns(list->runs);
    FreeRepairSectionList(list->sections);
    FreeJobRecord(list->job);
    std::free(list);
    list = next;
  }
}

// copy is a shallow copy so that ForEachJobText can take char*&; the library's texts are only read
// here, and freeing them stays with the caller.
JobRecord FromCustomerJob(const KcJobRecord& job) {
  JobRecord out;
  KcJobRecord copy = job;
  ForEachJobText(copy, out, [](char*& from, std::string& to) { to = Text(from); });
  out.warranty_status = job.warranty_status;
  return out;
}

// status_code and status_text go to status and substatus. Runs stop at the first one that cannot
// be allocated, and the job is copied only when the unit has one. A null result means the top
// record could not be allocated.
KcDatalogRecord* ToCustomerRecord(const DatalogRecord& unit) {
  KcDatalogRecord* c = Zeroed<KcDatalogRecord>();
  if (!c) return nullptr;
  c->imei = Dup(unit.imei);
  c->status = Dup(unit.status_code);
  c->substatus = Dup(unit.status_text);
  c->start_time = unit.start_time;
  c->end_time = unit.end_time;
  c->repair_seconds = unit.repair_seconds;
  c->operator_name = Dup(unit.operator_name);
  c->manufacturer = Dup(unit.manufacturer);
  c->type = Dup(unit.type);
  KcRunRecord** tail = &c->runs;
  for (const RunRecord* run = unit.runs.get(); run; run = run->next) {
    *tail = ToC(*run);
    if (!*tail) break;
    tail = &(*tail)->next;
  }
  c->warranty_codes = unit.warranty_codes;
  c->notes = Dup(unit.notes);
  c->replacement_imei = Dup(unit.replacement_imei);
  c->sections = ToC(unit.repair);
  if (unit.job) c->job = ToC(*unit.job);
  return c;
}

// Each visit is rebuilt in list order; its runs are relinked and handed to visit.runs, which takes
// them over.
DatalogList FromCustomerList(const KcDatalogRecord* list) {
  DatalogList out;
  for (const KcDatalogRecord* v = list; v; v = v->next) {
    DatalogRecord visit;
    visit.imei = Text(v->imei);
    visit.status_code = Text(v->status);
    visit.status_text = Text(v->substatus);
    visit.start_time = v->start_time;
    visit.end_time = v->end_time;
    visit.repair_seconds = v->repair_seconds;
    visit.operator_name = Text(v->operator_name);
    visit.manufacturer = Text(v->manufacturer);
    visit.type = Text(v->type);
    RunRecord* first = nullptr;
    RunRecord** tail = &first;
    for (const KcRunRecord* run = v->runs; run; run = run->next) {
      *tail = FromC(*run);
      tail = &(*tail)->next;
    }
    visit.runs.reset(first);
    visit.warranty_codes = v->warranty_codes;
    visit.notes = Text(v->notes);
    visit.replacement_imei = Text(v->replacement_imei);
    visit.repair = FromC(v->sections);
    if (v->job) visit.job = FromCustomerJob(*v->job);
    out.push_back(std::move(visit));
  }
  return out;
}

// A module already loaded is kept; after a failed load, a later call tries again.
bool CustomerLibrary::Load(const std::string& name) {
  if (!module_) module_ = kplatform::LoadModule(name);
  return module_ != nullptr;
}

// Returns null when there is no module, no such export, or an empty cell, so callers treat all
// three as a missing export.
template <typename Fn>
Fn CustomerLibrary::Cell(const char* name) const {
  if (!module_) return nullptr;
  // The export is the cell; the function is what it holds.
  auto* cell = static_cast<Fn*>(module_->Symbol(name));
  return cell ? *cell : nullptr;
}

std::optional<JobRecord> CustomerLibrary::GetJob(JobKeyKind kind, const std::string& key_name,
                                                 const std::string& value) {
  auto fn = Cell<KcGetJobdataFn>("GetJobdata");
  if (!fn) return std::nullopt;
  // Zeroed so that any text the library leaves alone is null.
  KcJobRecord job{};
  const int filled = fn(static_cast<int>(kind), key_name.c_str(), value.c_str(), &job);
  std::optional<JobRecord> out;
  if (filled) out = FromCustomerJob(job);
  FreeJobTexts(&job);  // a library may fill texts and still answer 0
  return out;
}

void CustomerLibrary::LogData(const DatalogRecord& unit) {
  auto fn = Cell<KcLogDataFn>("LogData");
  if (!fn) return;
  // The record is built fresh for each call and freed right after it, so the library must copy
  // whatever it keeps.
  KcDatalogRecord* record = ToCustomerRecord(unit);
  if (!record) return;
  fn(record);
  FreeDatalogRecord(record);
}

std::optional<DatalogList> CustomerLibrary::GetHistory(const std::string& imei) {
  auto fn = Cell<KcGetHistoryFn>("GetHistory");
  if (!fn) return std::nullopt;
  // A null answer and a missing export both give nullopt.
  KcDatalogRecord* list = fn(imei.c_str());
  if (!list) return std::nullopt;
  DatalogList out = FromCustomerList(list);
  // The library allocated the list with malloc, so once converted it is released with free through
  // FreeDatalogRecord.
  FreeDatalogRecord(list);
  return out;
}

}  // namespace kestrova
