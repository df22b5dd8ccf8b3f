// The script engine.
#include "core/run/script_engine.h"

#include <utility>

#include "cdlib.h"
#include "core/bridge/core_strings.h"
#include "core/run/current_script.h"
#include "core/bridge/message_box.h"
#include "core/results/results_store.h"
#include "core/config/run_services.h"
#include "core/run/script_file.h"
#include "core/config/settings.h"
#include "core/bridge/ui_requests.h"
#include "kplatform/sync.h"

namespace kestrova {

// Built on first use. Every engine function reads and writes this one instance, so its fields
// carry the run's position and flags between RunScript, a later Continue and the control-script
// loop.
RunState& TheRun() {
  static RunState state;
  return state;
}

// The table starts empty, so ExecutorOf falls back to each row's own executor until
// SetStepExecutorOverrides fills it.
StepStandIns& TheStepStandIns() {
  static StepStandIns stand_ins;
  return stand_ins;
}

namespace {

inline constexpr int kStrNoControlScripts = 30006;
inline constexpr int kStrFailsAllControlScripts = 30007;
inline constexpr int kStrMultipleExecScript = 30029;

StepExecutor ExecutorOf(const ScriptStep& step) {
  const ScriptStepDef* def = step.def;
  if (def == nullptr) return nullptr;
  const std::vector<StepExecutor>& overrides = TheStepStandIns().by_id;
  if (!overrides.empty()) {
    const auto id = static_cast<size_t>(def->step_id);
    if (id < overrides.size() && overrides[id] != nullptr) return overrides[id];
  }
  return def->executor;
}

void CloseRun(StepResult step_result) { CloseCurrentRun(step_result); }

void OpenRun(const std::string& script_path) {
  const auto& serial = RunHooks().test_set_serial;
  TestRuns().StartRun(script_path, CurrentRunIdentity(serial ? serial() : std::string()));
}

// Only these four flags are cleared; the texts, call depth and last good control script carry over
// from the previous run.
void ClearRunFlags() {
  TheRun().disable_register = 0;
  TheRun().disable_header = 0;
  TheRun().auto_cable_gain = 0;
  TheRun().restart_count = 0;
}

}  // namespace

// GetSystemType may write nothing, and then 0 goes to EndRun.
void CloseCurrentRun(StepResult step_result) {
  int system_type = 0;
  GetSystemType(&system_type);
  TestRuns().EndRun(step_result, system_type);
}

// RunStepList overwrites both the cursor and the recording flag, here with 0. Saving them first
// and putting them back, together with the store's recording state, keeps a paused run's position
// and recording as they were.
StepResult RunSettingsSteps(ScriptStepList& steps) {
  ScriptStep* const cursor = TheRun().cursor;
  const int record = TheRun().record_results;
  const StepResult result = RunStepList(nullptr, steps.head(), 1, 0);
  TheRun().cursor = cursor;
  TheRun().record_results = record;
  TestRuns().SetRecording(record != 0);
  return result;
}

void InstallScriptEngine() { ScriptServices().run_step_list = RunSettingsSteps; }

void SetStepExecutorOverrides(std::span<const StepExecutorEntry> entries) {
  std::vector<StepExecutor>& overrides = TheStepStandIns().by_id;
  overrides.clear();
  if (entries.empty()) return;
  overrides.assign(kStepIdCount, nullptr);
  for (const StepExecutorEntry& entry : entries) {
    if (entry.step_id >= 0 && entry.step_id < kStepIdCount) {
      overrides[static_cast<size_t>(entry.step_id)] = entry.executor;
    }
  }
}

// A step whose executor is null (the comment row) counts as go on. The stop event is tested only
// after a step that went on, so a step returning any other result ends the walk with its own
// result even when stop is set.
StepResult RunStepList(kplatform::Event* stop, ScriptStep* head, int from_start, int record) {
  TheRun().record_results = record;
  TestRuns().SetRecording(record != 0);
  ScriptStep* step = head;
  if (!from_start) {
    if (TheRun().cursor == nullptr) return kStepGoOn;
    step = TheRun().cursor->next;
  }
  for (;;) {
    TheRun().cursor = step;
    if (step == nullptr) return kStepGoOn;
    if (StepExecutor executor = ExecutorOf(*step)) {
      const StepResult result = executor(*step);
      // Any other result leaves the step alone: a restart has freed it.
      if (result != kStepGoOn) return result;
    }
    if (stop != nullptr && stop->IsSet()) return kStepAbort;
    step = step->next;
  }
}

// A refused call does not raise call_depth and leaves the cursor on the calling step. After the
// walk, the depth goes back down whatever the called walk returned.
StepResult RunCalledScript(ScriptStep& call_step, ScriptStepList& called, int record) {
  if (TheRun().call_depth >= kMaxCallDepth) {
    ShowMessageDetail(kStrKestrova, kStrCallsTooDeep, call_step.params.text.value_or("").c_str());
    TheRun().cursor = &call_step;
    return kStepAbort;
  }
  ++TheRun().call_depth;
  const StepResult result = RunStepList(TheRun().stop_event, called.head(), 1, record);
  --TheRun().call_depth;
  // The called steps are freed when the calling step ends: the position of
  // the outer walk (and of a later Continue) is the calling step.
  TheRun().cursor = result == kStepRestart ? nullptr : &call_step;
  TheRun().record_results = record;
  return result;
}

// With fresh 0 the open run record and the flags are kept, and the walk resumes after the cursor.
StepResult RunScript(kplatform::Event* stop, int fresh) {
  TheRun().stop_event = stop;
  if (fresh) {
    OpenRun(TheScript().path);
    ClearRunFlags();
  }
  return RunScriptWithRestart(fresh);
}

// Each pass renames the run to the current path, because a restart step may have loaded another
// script. One restart is allowed per run. With restart_count 0 the walk restarts from the first
// step; a second restart shows a message and closes the run as aborted. Pause and stop-keep-open
// leave the run open, and every other result closes it.
StepResult RunScriptWithRestart(int from_start) {
  TheRun().control_script_mode = 0;
  for (;;) {
    TestRuns().RenameRun(TheScript().path);
    const StepResult result = RunStepList(TheRun().stop_event, TheScript().steps.head(), from_start, 1);
    switch (result) {
      case kStepRestart:
        if (TheRun().restart_count >= 1) {
          ShowMessage(kStrMultipleExecScript, kStrKestrova, kMbIconExclamation, 0);
          CloseRun(kStepAbort);
          return kStepAbort;
        }
        ++TheRun().restart_count;
        from_start = 1;
        continue;
      case kStepPause:
        return kStepPause;
      case kStepStopKeepOpen:
        return kStepAbort;
      default:
        CloseRun(result);
        return result == kStepNextControlScript ? kStepAbort : result;
    }
  }
}

// Empty pieces are dropped, so "a||b|" gives "a" and "b", and an empty setting gives none. The
// loop runs while start <= size so that a last piece without a trailing bar is still taken.
std::vector<std::string> SplitControlScripts(std::string_view setting) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (start <= setting.size()) {
    size_t bar = setting.find('|', start);
    if (bar == std::string_view::npos) bar = setting.size();
    if (bar > start) pieces.emplace_back(setting.substr(start, bar - start));
    start = bar + 1;
  }
  return pieces;
}

// The search runs from the end, so with duplicates the last match goes first. For example, {A,B,A}
// with last_good A gives first=2 and the order {2,0,1}. With no match, or use_last false, the
// order is 0..n-1.
std::vector<int> ControlScriptOrder(const std::vector<std::string>& scripts, bool use_last,
                                    const std::string& last_good) {
  std::vector<int> order;
  const int n = static_cast<int>(scripts.size());
  int first = -1;
  if (use_last) {
    for (int k = n - 1; k >= 0; --k) {
      if (scripts[k] == last_good) {
        first = k;
        break;
      }
    }
  }
  if (first >= 0) order.push_back(first);
  for (int i = 0; i < n; ++i) {
    if (i != first) order.push_back(i);
  }
  return order;
}

// The loop index picks a position in control_script_order, which picks the path in
// control_script_list. Each trial opens its own run record.
StepResult RunControlScripts(kplatform::Event* stop, int fresh, int /*always_one*/) {
  (void)fresh;  // every control-script run is a fresh run
  TheRun().stop_event = stop;
  TheRun().control_script_list = SplitControlScripts(cfg::ControlScripts);
  if (TheRun().control_script_list.empty()) {
    ShowMessage(kStrNoControlScripts, kStrKestrova, kMbIconExclamation, 0);
    return kStepAbort;
  }
  TheRun().control_script_order =
      ControlScriptOrder(TheRun().control_script_list, cfg::UseLastScript != 0, TheRun().last_good_control_script);
  TheRun().control_script_mode = 1;
  TheRun().control_script_index = 0;
  ClearRunFlags();

  for (;;) {
    const std::string path = TheRun().control_script_list[TheRun().control_script_order[TheRun().control_script_index]];
    if (TheRun().control_script_index > 0) {
      // The page deletes the discarded run on the window thread, where runs
      // are deleted; with no window at all (tools, tests) the store does.
      if (UiWindowAttached()) {
        UiRunDiscarded();
      } else {
        TestRuns().DeleteLastRun();
      }
    }
    std::string text;
    // A file that cannot be read ends every remaining trial with abort. By this point the previous
    // trial's record has already been discarded, and no record is opened for this path.
    if (!LoadScriptText(path, &text)) return kStepAbort;
    OpenRun(path);
    UiScriptName(path.c_str());
    // A script that does not parse has not passed: it counts as a failed
    // trial, so the next script is tried (and it never becomes the last
    // good one).
    StepResult result = kStepNextControlScript;
    if (ParseScript(text, &TheRun().control_script_steps)) {
      result = RunStepList(stop, TheRun().control_script_steps.head(), 1, 1);
    }
    FreeScript(&TheRun().control_script_steps);
    TheRun().cursor = nullptr;  // it pointed into the steps just freed

    // Only go on and restart mark a passing script. A paused trial is not remembered.
    if (result == kStepGoOn || result == kStepRestart) TheRun().last_good_control_script = path;
    switch (result) {
      case kStepPause:
        return kStepPause;
      case kStepStopKeepOpen:
        return kStepAbort;
      case kStepNextControlScript:
        if (++TheRun().control_script_index < static_cast<int>(TheRun().control_script_order.size())) continue;
        ShowMessage(kStrFailsAllControlScripts, kStrKestrova, kMbIconExclamation, 0);
        // The last trial is closed as failed: left open, it would show as
        // a run without failures, and a unit that failed every script as
        // passed.
        CloseRun(kStepFailedStopped);
        return kStepAbort;
      case kStepRestart:
        // This restart counts as the one allowed, so a further restart in the loaded script ends
        // the run. The trial's open record is renamed to the new script's path.
        TheRun().restart_count = 1;
        return RunScriptWithRestart(1);
      // Abort, go on and failed-stopped close this trial's record and end the loop with that
      // result.
      default:
        CloseRun(result);
        return result;
    }
  }
}

}  // namespace kestrova
