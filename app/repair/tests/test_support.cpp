#include "test_support.h"

#include "authoring/step_id.h"

namespace kestrova::testing {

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
