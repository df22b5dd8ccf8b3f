// Fixtures of the engine and run-thread tests: scripts written to a
// temporary directory and run by fake executors that stand in for the real
// ones by step id, so every step-result rule can be driven from script text.
//
//   Prompt <name> <result> [pass|fail] [stop]
//       records <name>; with pass or fail adds a measured result; with stop
//       sets the run's stop event (a stop asked for during the step); then
//       returns <result>.
//   Wait <n>
//       a long step: records "wait", tells the test it started, and blocks
//       until the stop event is set, then returns 0 as an executor does
//       when the test set answers "aborted".
//   Exec_Script <path>   makes <path> the current script and returns 5.
//   Call_Script <path>   runs <path> as a called script.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/run/script_engine.h"
#include "kplatform/sync.h"
#include "test_registry.h"

namespace kestrova::testing {

// The names the fake steps recorded, in order (any thread).
std::vector<std::string> Trace();
void ClearTrace();
// Set by the long step when it has started.
kplatform::Event& LongStepStarted();

class EngineTest : public CoreTest {
 protected:
  EngineTest();
  ~EngineTest() override;

  // Writes a script file and returns its path.
  std::string Script(const std::string& name, const std::string& text);
  // Writes and loads it as the current script.
  void LoadCurrent(const std::string& name, const std::string& text);

  TempDir scripts_;
  kplatform::Event stop_{true, false};
};

}  // namespace kestrova::testing
