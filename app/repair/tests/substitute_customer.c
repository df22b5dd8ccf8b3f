/* A substitute customer extension library for the tests: answers the three
 * exports from fixed data, the way an installation's library would, and
 * remembers what it was asked to log. Plain C, so the records and the heap
 * are the C run-time's, as with any outside library. */
#include <stdlib.h>
#include <string.h>

#include "repair/customer_api.h"

#define EXPORT __attribute__((visibility("default")))

static char* dup_text(const char* text) { return text ? strdup(text) : NULL; }

/* --- GetJobdata --- */

static int get_jobdata(int key_kind, const char* key_name, const char* value, KcJobRecord* job) {
  if (key_kind == 1 && strcmp(value, "351234567890123") == 0) {
    job->name = dup_text("Ann");
    job->address = NULL; /* a text the library leaves out */
    job->imei = dup_text(value);
    job->job_number = dup_text("J7");
    job->user_field4 = dup_text("u4");
    job->warranty_status = 1;
    return 1;
  }
  if (key_kind == 4 && strcmp(key_name, "REF") == 0) {
    /* Fills texts and still answers "nothing": the program frees them. */
    job->name = dup_text("half");
    return 0;
  }
  return 0;
}

/* --- LogData --- */

static char last_imei[64];
static int logged_units;
static int last_runs;
static int last_results;
static int last_entries;

static int count_entries(const KcRepairSection* s) {
  int n = 0;
  for (; s; s = s->next) {
    const KcRepairEntry* e;
    for (e = s->entries; e; e = e->next_entry) n += 1 + count_entries(e->children);
  }
  return n;
}

static void log_data(const KcDatalogRecord* unit) {
  const KcRunRecord* run;
  ++logged_units;
  strncpy(last_imei, unit->imei ? unit->imei : "", sizeof last_imei - 1);
  last_runs = 0;
  last_results = 0;
  for (run = unit->runs; run; run = run->next) {
    const KcResultRecord* r;
    ++last_runs;
    for (r = run->results; r; r = r->next) ++last_results;
  }
  last_entries = count_entries(unit->sections);
}

/* Read by the tests: units logged, and the last one's IMEI and counts. */
EXPORT int SubstituteLogged(char* imei, int* runs, int* results, int* entries) {
  strcpy(imei, last_imei);
  *runs = last_runs;
  *results = last_results;
  *entries = last_entries;
  return logged_units;
}

/* --- GetHistory --- */

static KcRepairEntry* code_element(const char* code, const char* text, const char* value) {
  KcRepairEntry* e = calloc(1, sizeof *e);
  e->code = calloc(1, sizeof *e->code);
  e->code->code = dup_text(code);
  e->code->text = dup_text(text);
  e->value = dup_text(value);
  return e;
}

static KcRepairSection* section(const char* key, const char* name, int level,
                                KcRepairEntry* entries) {
  KcRepairSection* s = calloc(1, sizeof *s);
  s->key = dup_text(key);
  s->name = dup_text(name);
  s->level = level;
  s->entries = entries;
  return s;
}

static KcDatalogRecord* full_visit(const char* status, long long start) {
  KcDatalogRecord* v = calloc(1, sizeof *v);
  KcRunRecord* run = calloc(1, sizeof *run);
  KcResultRecord* r1 = calloc(1, sizeof *r1);
  KcResultRecord* r2 = calloc(1, sizeof *r2);
  KcRepairEntry* top = code_element("K1", "Keypad", NULL);
  KcPartRecord* part = calloc(1, sizeof *part);
  KcRepairEntry* part_entry = calloc(1, sizeof *part_entry);

  v->imei = dup_text("351234567890123");
  v->status = dup_text(status);
  v->substatus = dup_text("Repaired/Passed");
  v->start_time = start;
  v->end_time = start + 60;
  v->repair_seconds = 120;
  v->operator_name = dup_text("op");
  v->manufacturer = dup_text("Maker");
  v->type = dup_text("T1");
  v->notes = dup_text("note");
  v->replacement_imei = NULL;
  v->warranty_codes = 1;

  r1->kind = 17; /* RxLev */
  r1->int_value = 30;
  r2->kind = 28; /* an SMS result with its text */
  r2->sms_text = dup_text("hello");
  r1->next = r2;
  run->results = r1;
  run->operator_name = dup_text("op");
  run->script_name = dup_text("auto.scr");
  run->passed = 2;
  run->enabled = 1;
  run->start_time = start;
  v->runs = run;

  top->next_element = code_element("R2", "Value ", "12");
  top->children = section("SB", "Sub", 1, code_element("S1", "Dome", NULL));
  part->id = dup_text("P1");
  part->man_stock_code = dup_text("M1");
  part->user_stock_code = dup_text("U1");
  part->type = dup_text("KEY");
  part->desc = dup_text("Keypad");
  part->cost = dup_text("2.50");
  part_entry->part = part;
  top->next_entry = part_entry;
  v->sections = section("MECH", "Mechanical", 0, top);

  v->job = calloc(1, sizeof *v->job);
  v->job->name = dup_text("Ann");
  v->job->warranty_status = 1;
  return v;
}

static KcDatalogRecord* get_history(const char* imei) {
  if (strcmp(imei, "351234567890123") == 0) {
    KcDatalogRecord* first = full_visit("P", 1110186245);
    first->next = full_visit("U", 1110186245 + 86400);
    return first;
  }
  if (strcmp(imei, "null-texts") == 0) {
    KcDatalogRecord* v = calloc(1, sizeof *v); /* every text NULL */
    v->runs = calloc(1, sizeof *v->runs);
    v->sections = calloc(1, sizeof *v->sections);
    v->sections->entries = calloc(1, sizeof *v->sections->entries);
    v->job = calloc(1, sizeof *v->job);
    return v;
  }
  return NULL;
}

/* The exports: cells holding the functions. */
EXPORT KcGetJobdataFn GetJobdata = get_jobdata;
EXPORT KcLogDataFn LogData = log_data;
EXPORT KcGetHistoryFn GetHistory = get_history;
