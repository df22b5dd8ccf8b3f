// What the unit dialogs and the two unit pages need from the repair,
// job-details and report subsystems: the job and history records they show
// and the operations they call. Those subsystems are built later; until
// then the main window installs whatever it has into UnitServices, and an
// unset operation does what its contract leaves when there is nothing to
// act on (noted per member).
//
// Plain C++ without Qt, so the page models and their tests need no window.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/results_store.h"

namespace kestrova {

// The 19 fields of a job (customer, unit, warranty and the four user fields).
struct JobRecord {
  std::string name;
  std::string address;
  std::string telephone;
  std::string imei;
  std::string msn;
  std::string datecode;
  std::string purchase_date;
  std::string proof_of_purchase;
  std::string problem;
  std::string job_number;
  std::string date_received;
  int32_t warranty_status = 0;
  std::string warranty_ref;
  std::string contract_ref;
  std::string centre_code;
  std::string user_field1;
  std::string user_field2;
  std::string user_field3;
  std::string user_field4;
};

// A part fitted in a repair.
struct RepairPart {
  std::string id;
  std::string man_stock_code;
  std::string user_stock_code;
  std::string cost;
  std::string type;
  std::string desc;
};

// One element of a repair entry's chosen path: a repair code (its
// RepairCodeDef text) or a part, which ends the path.
struct RepairPathElement {
  std::optional<std::string> code_text;
  std::optional<RepairPart> part;
};

struct RepairSection;

struct RepairEntry {
  std::vector<RepairPathElement> path;  // in the order of the path's links
  std::vector<RepairSection> children;
};

struct RepairSection {
  std::string name;
  std::vector<RepairEntry> entries;
};

// One earlier visit (session) of a unit, as the data log recorded it.
struct DatalogRecord {
  std::string imei;
  std::string status_code;  // "C", "P", "S", "U" ...
  std::string status_text;
  int64_t start_time = 0;  // seconds since 1970 UTC
  int64_t end_time = 0;
  int32_t repair_seconds = 0;
  std::string operator_name;
  std::string manufacturer;  // of the unit, as the visit knew it
  std::string type;
  RunChain runs;  // complete runs of the visit
  std::string notes;
  std::string replacement_imei;
  std::vector<RepairSection> repair;
  std::optional<JobRecord> job;
};
// A unit history in the data log's order. Owned by whoever holds it; the
// vector frees every record (FreeDatalogRecord).
using DatalogList = std::vector<DatalogRecord>;

// Job keys: kind 1 looks up by IMEI.
inline constexpr int kJobKeyImei = 1;

struct UnitServices {
  // ImportJob: the job for the key (key kind, key name, value); false when
  // there is none or the source failed (the source reports its own
  // failure). Unset: no job can be imported.
  std::function<bool(int key_kind, const std::string& key_name, const std::string& value,
                     JobRecord* job)>
      import_job;
  // The Import Job Details dialog (175) preset with the three values; false
  // on Cancel, else true with the values the operator entered. Unset: as
  // Cancel.
  std::function<bool(int* key_kind, std::string* key_name, std::string* value)> ask_job_key;
  // The modal Job Details dialog over `job` (the current unit's, or none);
  // true on OK with `job` changed. Unset: nothing to edit.
  std::function<bool(std::optional<JobRecord>& job)> edit_job;
  // PrintRunReport(run, ask printer, progress window). Unset: nothing printed.
  std::function<void(const RunRecord& run, int ask_printer, int progress_window)> print_run_report;
  // FetchHints for the failures of a run, then the Repair Hints window over
  // them: false when there are no hints (the page tells the operator).
  // Unset: no hints.
  std::function<bool(const std::string& imei_digits, RunChain failures,
                     const std::string& imei_text, const std::string& row_text)>
      show_hints;
  // Hides the Repair Hints window (a new unit). Unset: nothing shown.
  std::function<void()> hide_hints;
  // ListManufacturerNames: every distinct maker of the IMEI reference data,
  // in its order. Unset: none.
  std::function<std::vector<std::string>()> list_manufacturer_names;
  // The Notes command (request 66 of the current unit). Unset: nothing runs.
  std::function<void()> run_notes_command;
  // IsImeiRefWritable: the local IMEI reference file can take a new entry.
  // Unset: it cannot (Add is never offered).
  std::function<bool()> is_imei_ref_writable;
  // AppendImeiRef(type approval code, manufacturer, type). Unset: nothing
  // is written.
  std::function<void(const std::string& tac, const std::string& manufacturer,
                     const std::string& type)>
      append_imei_ref;
};

// The unit history that request 80 hands to the window is a DatalogList
// made with new; the window owns it from then on.

}  // namespace kestrova
