// The script engine: walks a list of script steps on the run thread, calls
// each step's executor, tests the run's stop event after every step, and
// turns the step results into the outcome of the run (go on, pause into
// manual mode, restart with the script a step loaded, try the next control
// script, or end). It opens and closes the run record in the results store.
//
// Step results (what every executor returns, and RunStepList the first one
// that is not 1):
//
//   0 abort               the list ends; the run is closed as aborted
//   1 go on               the next step runs; at the end the run is closed
//                         as completed
//   2 pause               the list ends, the run stays open; Continue later
//                         resumes after this step
//   3 stop, keep open     the list ends, the run stays open
//   4 next control script in a control-script run the next one is tried;
//                         elsewhere the run is closed as aborted
//   5 restart             the run goes on from the first step of the current
//                         script, which the step has just replaced
//   6 failed and stopped  the list ends; closed as aborted and failed
//
// The engine state below is used by the run thread only (settings files run
// a list on the user-interface thread while no run is active). The engine
// takes no lock; the results store locks itself and window work goes through
// the request bridge.
//
// Choices where the walk could otherwise touch freed steps:
//  - A script called by a step (RunCalledScript) is freed when that step
//    ends, so a pause inside it resumes after the calling step.
//  - A control script's steps are freed after its trial; the cursor is then
//    cleared, so nothing can resume inside them.
//  - A step that replaces the current script (restart) returns 5 and the
//    walk never touches that step again.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/run/script_step.h"
#include "core/results/step_result.h"

namespace kplatform {
class Event;
}

namespace kestrova {

// The mutable state of the runs. One per program; Reset gives what a fresh
// program has (the test fixtures call it between tests).
struct RunState {
  // The stop event of the run in progress; every executor passes it to the
  // blocking test-set operations.
  kplatform::Event* stop_event = nullptr;
  // The step the walk started last; null when a walk ran to its end.
  ScriptStep* cursor = nullptr;
  // 1 while results are recorded; every walk sets it from its argument.
  int record_results = 1;
  int restart_count = 0;
  // 1 while a control script's steps run.
  int control_script_mode = 0;
  int disable_register = 0;
  int disable_header = 0;
  int auto_cable_gain = 0;
  std::string auto_cable_gain_text;
  // The text of the last Set_MT_SMS_Message step ("" until one ran).
  std::string mt_sms_text;
  // The page prompt was shown in this Page_Mobile attempt.
  int page_alerted = 0;
  // Called scripts active inside one another. Each level costs stack, and a
  // script that calls itself would nest until the thread overflows; no real
  // script nests more than a few levels (kMaxCallDepth).
  int call_depth = 0;
  std::vector<std::string> control_script_list;
  std::vector<int> control_script_order;
  int control_script_index = 0;
  ScriptStepList control_script_steps;
  // The last control script that ended with 1 or 5; kept for the life of the
  // program only.
  std::string last_good_control_script;

  void Reset() { *this = RunState(); }
};
RunState& TheRun();

// Walks the list: from `head` (from_start 1) or from the step after
// TheRun().cursor (0). Returns the first step result other than kStepGoOn,
// kStepAbort when the stop event was set after a step, kStepGoOn at the end.
StepResult RunStepList(kplatform::Event* stop, ScriptStep* head, int from_start, int record);
// A fresh run (Run Script) or Continue (fresh 0) of the current script.
StepResult RunScript(kplatform::Event* stop, int fresh);
StepResult RunScriptWithRestart(int from_start);
// The configured control scripts in their order of trial.
StepResult RunControlScripts(kplatform::Event* stop, int fresh, int always_one = 1);

// Closes the run in progress with a step result (EndRun with the library's
// system type).
void CloseCurrentRun(StepResult step_result);

// A settings file's walk (no stop event, from the first step, results not
// recorded), run by the user-interface thread. It leaves the engine's
// position alone: a paused run resumes where it paused, never inside the
// settings steps, which are freed after the walk.
StepResult RunSettingsSteps(ScriptStepList& steps);
// Plugs RunSettingsSteps into the script-file services (start-up).
void InstallScriptEngine();

// Executors that stand in for the real ones by step id, for tests
// (SetStepExecutorOverrides); empty: every step runs its own. One per
// program; Reset gives none, as a fresh program has (the fixtures call it).
struct StepStandIns {
  std::vector<StepExecutor> by_id;

  void Reset() { by_id.clear(); }
};
StepStandIns& TheStepStandIns();

// Called scripts that may be active inside one another; the next call
// ends the run.
inline constexpr int kMaxCallDepth = 32;

// The walk of a script that `call_step` runs (Call_Script): the outer walk's
// position stays on the calling step whatever the called walk returns. A
// call past kMaxCallDepth levels is refused with a message naming the
// script, and ends the run.
StepResult RunCalledScript(ScriptStep& call_step, ScriptStepList& called, int record);

// The non-empty pieces of the ControlScripts setting, split at "|".
std::vector<std::string> SplitControlScripts(std::string_view setting);
// The order of trial: 0..n-1, or with use_last the last position holding
// exactly `last_good` first and the others in order.
std::vector<int> ControlScriptOrder(const std::vector<std::string>& scripts, bool use_last,
                                    const std::string& last_good);

// Executors that stand in for the table's by step id, for tests and tools
// that drive the engine without a test set. Install while no walk runs; an
// empty span removes them. A step id without an entry keeps its executor.
void SetStepExecutorOverrides(std::span<const StepExecutorEntry> entries);

}  // namespace kestrova
