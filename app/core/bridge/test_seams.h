// The seams that tests reach into the program through: fault countdowns
// that fail the Nth write of a store, observers that see (and may answer)
// the calls made to the test-set library, and the work counter of the
// repair-code walk. The program never sets any of them; each module reads
// its own field. The stand-in step executors are the engine's own
// (TheStepStandIns in script_engine.h): their type lives above this room.
//
// NOTES: a countdown of 0 is off; a test sets it before the operation and
// the module counts it down (atomically where a worker thread writes). The
// observers are installed only while no call runs. Reset turns every seam off, as in a fresh program; the fixtures
// call it.
#pragma once

#include <atomic>
#include <cstdint>

namespace kestrova {

class TestSetCallObserver;
class ManualCallObserver;

struct TestSeamState {
  // Registry values: the Nth write fails (one thread loads and saves).
  int registry_write_countdown = 0;
  // Manager spool files: the Nth write lands half and fails as a full disk.
  std::atomic<int> spool_write_countdown{0};
  // Stored TCH tests: the Nth step of a replacement fails.
  std::atomic<int> tch_store_fault_countdown{0};
  // The test-set calls of the connection and of manual mode.
  TestSetCallObserver* testset_call_observer = nullptr;
  ManualCallObserver* manual_call_observer = nullptr;
  // Steps taken by the walks over repair-code sections; hostile-input tests
  // bound the work by it.
  std::atomic<uint64_t> code_walk_steps{0};

  void Reset();
};
TestSeamState& TestSeams();

}  // namespace kestrova
