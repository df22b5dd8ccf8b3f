// What the unit dialogs and the two unit pages need from the repair,
// job-details and report subsystems: the operations they call (the job and
// history records they show are repair/repair_records.h). Until those
// subsystems are all built, the main window installs whatever it has into UnitServices, and an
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

#include "core/results/results_store.h"
#include "repair/repair_records.h"

namespace kestrova {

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
