/*
 * Builds datalog units for the tests. FullUnit fills one unit with every job field, an enabled
 * run, an inhibited run chained after it and a two-level repair tree. SmallUnit gives a minimal
 * unit with one passed run and one result. Results reach a run only through Add, so they keep the
 * order of the calls. Each run chain is handed to the unit's runs member with reset.
 */
#include "test_support.h"

#include "authoring/steps/step_id.h"

#include <string>

namespace kestrova::testing {
namespace {

// Copies r onto the heap and clears the copy's next link, so a reused local never brings a stale
// chain along. It links the copy as the first result or after LastResult, and returns it.
ResultRecord* Add(RunRecord* run, ResultRecord r) {
  auto* copy = new ResultRecord(r);
  copy->next = nullptr;
  if (run->results == nullptr) {
    run->results = copy;
  } else {
    run->LastResult()->next = copy;
  }
  return copy;
}

}  // namespace

// A unit with job details, an enabled run holding every special result
// kind and rows of each value format, an inhibited run, and nested repair.
DatalogRecord FullUnit() {
  // The unit is returned by value. Its runs are raw heap records owned by u.runs after reset,
  // while job and repair are plain members.
  DatalogRecord u;
  u.imei = "351234567890123";
  u.status_code = "P";
  u.status_text = "Repaired/Passed";
  u.start_time = 1110186245;  // 2005-03-07 09:04:05 UTC
  u.end_time = 1110186245 + 65;
  u.repair_seconds = 600;
  u.operator_name = "jo";
  u.manufacturer = "Maker";
  u.type = "T1";
  u.warranty_codes = 1;
  u.notes = "n";
  u.replacement_imei = "";
  JobRecord job;
  job.name = "Ann";
  job.address = "1 Road";
  job.telephone = "555";
  job.imei = "351234567890123";
  job.msn = "M9";
  job.datecode = "0501";
  job.purchase_date = "01/01/05";
  job.proof_of_purchase = "receipt";
  job.problem = "no audio";
  job.job_number = "J7";
  job.date_received = "02/03/05";
  job.warranty_status = 1;
  job.warranty_ref = "WR";
  job.contract_ref = "CR";
  job.centre_code = "CC";
  job.user_field1 = "u1";
  job.user_field2 = "u2";
  job.user_field3 = "u3";
  job.user_field4 = "u4";
  u.job = job;

  auto* run = new RunRecord;
  run->enabled = 1;
  run->passed = 7;
  run->failed = 1;
  run->operator_name = "jo";
  run->system_type = 1;
  run->tester_type = 1;
  run->serial_number = "123456/789";
  run->script_name = "auto.scr";
  run->start_time = 1110186245;
  run->company_name = "Co";
  run->company_address = "Street";
  run->company_telephone = "0123";

  ResultRecord r;
  r.kind = kSystemType;
  r.int_value = 1;
  Add(run, r);

  // Clearing r between results keeps fields of the previous kind off the next row. Without it, the
  // registration fields would also appear on the TX frequency result.
  r = {};
  r.kind = kPrintHeader;
  Add(run, r);

  r = {};
  r.kind = kRegistration;
  r.registration.imsi = "001-01-123";
  r.registration.imei = "35-1234";
  r.registration.power_class = 4;
  r.registration.low_band_class = 1;
  r.registration.class_1800 = 2;
  r.registration.class_1900 = 0;
  r.registration.revision = 3;
  r.registration.a5_algorithms = 5;  // A5/1/3
  r.registration.auth_check = 1;
  r.registration.auth_result = 1;
  r.registration.auth_response = 42;
  r.registration.manufacturer_type = "Maker (T1)";
  Add(run, r);

  // g starts as a copy of the registration result, so it keeps its IMSI, IMEI and classes and adds
  // only ciphering and access capability. Reusing r is possible because Add stored a copy of it.
  ResultRecord g = r;
  g.kind = kGprsRegistration;
  g.registration.gprs_ciphering = 1;  // GEA/1
  g.registration.access_capability = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  Add(run, g);

  r = {};
  r.kind = kMeasureTxFreq;  // hertz: "%-5.1lf", limits "%.1f"
  r.value = 12.5;
  r.lower = -90;
  r.upper = 90;
  r.arfcn = 62;
  r.timeslot = 3;
  r.timing_advance = 1;
  r.ms_power = 5;
  r.rfgen_level = -805;
  Add(run, r);

  r = {};
  r.kind = kMeasureRxBer1;  // percent: "%-6.3lf", high limit "%2.3f"
  r.value = 0.5;
  r.upper = 2.44;
  r.count = 100;
  Add(run, r);

  r = {};
  r.kind = kMeasureRxLev;  // integer: "%-2d", limits "%d"
  r.int_value = 5;
  r.int_lower = 3;
  r.int_upper = 63;
  Add(run, r);

  r = {};
  r.kind = kSetRfCableGain;  // limits only with the value 99999, no verdict
  r.int_value = 99999;
  r.int_lower = -15;
  r.int_upper = 20;
  Add(run, r);

  r = {};
  r.kind = kMeasurePower;  // an error: no value, limits still written
  r.failed = 1;
  r.error = 30;
  r.lower = 5;
  r.upper = 33;
  Add(run, r);

  r = {};
  r.kind = kPrintSummary;
  Add(run, r);

  // The inhibited run carries one empty RxLev result. It is linked after run before the reset, so
  // both runs reach the unit as a single chain.
  auto* inhibited = new RunRecord;
  inhibited->enabled = 0;
  r = {};
  r.kind = kMeasureRxLev;
  Add(inhibited, r);
  run->next = inhibited;
  u.runs.reset(run);

  // The child section is finished before it is pushed, because push_back stores a copy. Changes
  // made to child afterwards would not reach e1.
  RepairSection child;
  child.name = "Sub";
  child.key = "SB";
  RepairEntry child_entry;
  RepairPathElement c;
  c.code = "S1";
  c.code_text = "Dome";
  child_entry.path.push_back(c);
  child.entries.push_back(child_entry);

  RepairSection top;
  top.name = "Mechanical";
  top.key = "MECH";
  RepairEntry e1;
  RepairPathElement a, b;
  a.code = "K1";
  a.code_text = "Keypad";
  b.code = "R2";
  b.code_text = "Value ";
  b.value = "12";
  e1.path = {a, b};
  e1.children.push_back(child);
  RepairEntry e2;
  RepairPathElement p;
  p.part = RepairPart{"P1", "M1", "U1", "2.50", "KEY", "Keypad"};
  e2.path.push_back(p);
  top.entries = {e1, e2};
  u.repair.push_back(top);
  return u;
}


// Starts at the same time as FullUnit and ends 60 seconds later. It has one enabled run with
// passed 1 and a single RxLev result of 30, whose record becomes the run's whole result list.
DatalogRecord SmallUnit(const std::string& imei) {
  DatalogRecord unit;
  unit.imei = imei;
  unit.status_code = "P";
  unit.status_text = "Repaired/Passed";
  unit.start_time = 1110186245;  // 2005-03-07 09:04:05 UTC
  unit.end_time = unit.start_time + 60;
  unit.operator_name = "op";
  auto* run = new RunRecord;
  run->enabled = 1;
  run->passed = 1;
  run->start_time = unit.start_time;
  auto* r = new ResultRecord;
  r->kind = kMeasureRxLev;
  r->int_value = 30;
  run->results = r;
  unit.runs.reset(run);
  return unit;
}

}  // namespace kestrova::testing
