#include "claim_test_support.h"

#include "repair/claim/claim_form.h"

namespace kestrova::testing {

RepairEntry CodeEntry(std::vector<std::pair<std::string, std::string>> codes_and_values) {
  RepairEntry entry;
  for (auto& [code, value] : codes_and_values) {
    RepairPathElement element;
    element.code = code;
    element.code_text = "text of " + code;
    if (!value.empty()) element.value = value;
    entry.path.push_back(element);
  }
  return entry;
}

RepairEntry PartEntry(const std::string& id, const std::string& desc) {
  RepairEntry entry;
  RepairPathElement element;
  element.part = RepairPart{id, "M-" + id, "U-" + id, "1.50", "LCD", desc};
  entry.path.push_back(element);
  return entry;
}

DatalogRecord ClaimUnit() {
  DatalogRecord unit;
  unit.imei = "350000000000001";
  unit.status_code = "C";
  unit.status_text = "Completed";
  unit.start_time = 1700000000;
  unit.end_time = 1700000125;
  unit.repair_seconds = 125;
  unit.operator_name = "Ann";
  unit.manufacturer = "Nokter";
  unit.type = "N100";
  unit.notes = "a++++b";
  JobRecord job;
  job.name = "J. Smith";
  job.address = "1 High St";
  job.job_number = "J42";
  unit.job = job;

  RepairSection fault{"Faults", {}, "Fault", 0};
  RepairEntry code = CodeEntry({{"A", ": 3"}, {"B2", ""}, {"C", ": x"}});
  RepairSection sub{"Sub faults", {CodeEntry({{"s1", ""}}), CodeEntry({{"s2", ""}})}, "Sub", 1};
  code.children.push_back(sub);
  fault.entries.push_back(code);
  RepairSection parts{"Parts fitted", {PartEntry("P1", "Display"), PartEntry("P2", "")},
                      "Parts", 0};
  RepairSection empty{"No entries", {}, "Empty", 0};
  unit.repair = {fault, parts, empty};
  return unit;
}

std::string WriteTemplate(const ktest::TempDir& dir, const std::string& text) {
  return dir.Write("form.wcf", text);
}

ClaimRun Validate(const std::string& path, const DatalogRecord& unit) {
  MessageBoxRecorder recorder;
  ClaimRun run;
  run.result = ValidateClaimForm(path, unit, true);
  run.boxes = recorder.boxes();
  return run;
}

ClaimRun Print(const std::string& path, const DatalogRecord& unit) {
  MessageBoxRecorder recorder;
  ClaimRun run;
  run.result = PrintClaimForm(path, unit);
  run.boxes = recorder.boxes();
  return run;
}

}  // namespace kestrova::testing
