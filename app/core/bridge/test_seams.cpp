/*
 * Keeps one process-wide seam state, built on first use; Reset turns every countdown, observer and
 * counter back off.
 */
#include "core/bridge/test_seams.h"

namespace kestrova {

TestSeamState& TestSeams() {
  static TestSeamState seams;
  return seams;
}

void TestSeamState::Reset() {
  registry_write_countdown = 0;
  spool_write_countdown = 0;
  tch_store_fault_countdown = 0;
  testset_call_observer = nullptr;
  manual_call_observer = nullptr;
  code_walk_steps = 0;
}

}  // namespace kestrova
