// The script engine driven by fake executors: the step-result rules, stop,
// pause and continue, restarts, called scripts and the control scripts.
#include "core/run/script_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/run/current_script.h"
#include "core/results/results_store.h"
#include "core/run/script_file.h"
#include "core/config/settings.h"
#include "core/tests/engine_fixture.h"
#include "kplatform/thread.h"

namespace kestrova::testing {
namespace {

using Names = std::vector<std::string>;

// Holds the three end flags of the newest run record. The defaulted equality lets a case compare
// all three at once.
struct RunState {
  int complete;
  int aborted;
  int failed_and_aborted;
  friend bool operator==(const RunState&, const RunState&) = default;
};

// Lets gtest print a mismatched RunState with its fields by name.
std::ostream& operator<<(std::ostream& out, const RunState& s) {
  return out << "{complete " << s.complete << ", aborted " << s.aborted << ", failed+aborted "
             << s.failed_and_aborted << "}";
}

// When no run exists this gives {-1, -1, -1}, so a missing run shows up as a readable mismatch and
// the test does not dereference null.
RunState LastRunState() {
  const RunRecord* run = TestRuns().last_run();
  if (run == nullptr) return {-1, -1, -1};
  return {run->complete, run->aborted, run->failed_and_aborted};
}

// The count is the index of the last run plus one. An empty store reports index -1, which is the 0
// that NoScriptsConfigured and MissingScriptEndsTheSequence expect.
int RunCount() { return TestRuns().last_run_index() + 1; }

// Gives the text of the step the run's cursor rests on, for example "b 2" for the line "Prompt b
// 2". It gives "(none)" when the walk ran past the last step, and an empty string for a step
// without text.
std::string CursorText() {
  return TheRun().cursor != nullptr ? TheRun().cursor->params.text.value_or("") : "(none)";
}

using ScriptEngineTest = EngineTest;

TEST_F(ScriptEngineTest, StepResultRules) {
  struct Case {
    int result;           // what the middle step returns
    StepResult returned;  // what RunScript returns
    Names trace;
    RunState run;
    std::string cursor;  // the step the walk stopped on
    size_t boxes;
  };
  // Traced cases: 1 lets "c" run and leaves no cursor; 2 pauses on b and leaves the run open as
  // {0,0,0}; 3 aborts and also leaves the run unclosed; 0 and 4 abort and close it as complete and
  // aborted; 5 restarts the script once, repeats a and b, and has its second restart refused with
  // one box; 6 returns kStepFailedStopped and sets all three flags.
  const Case kCases[] = {
      {0, kStepAbort, {"a", "b"}, {1, 1, 0}, "b 0", 0},
      {1, kStepGoOn, {"a", "b", "c"}, {1, 0, 0}, "(none)", 0},
      {2, kStepPause, {"a", "b"}, {0, 0, 0}, "b 2", 0},
      {3, kStepAbort, {"a", "b"}, {0, 0, 0}, "b 3", 0},
      {4, kStepAbort, {"a", "b"}, {1, 1, 0}, "b 4", 0},
      // The step restarts the same script; the second restart is refused.
      {5, kStepAbort, {"a", "b", "a", "b"}, {1, 1, 0}, "b 5", 1},
      {6, kStepFailedStopped, {"a", "b"}, {1, 1, 1}, "b 6", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE("middle step returns " + std::to_string(c.result));
    // Each case starts with an empty run store, no boxes and an empty trace, so a run count of 1
    // and the box count refer to this case alone.
    TestRuns().DeleteAllRuns(nullptr, false);
    boxes_.Clear();
    ClearTrace();
    // The third step only shows in the trace when the middle step's result lets the walk go on.
    LoadCurrent("rules.seq", "Prompt a 1 pass\r\nPrompt b " + std::to_string(c.result) +
                                 "\r\nPrompt c 1 fail\r\n");
    // A second argument of 1 starts a fresh run. The pause tests pass 0 to continue a paused one.
    EXPECT_EQ(RunScript(&stop_, 1), c.returned);
    EXPECT_EQ(Trace(), c.trace);
    EXPECT_EQ(RunCount(), 1);
    EXPECT_EQ(LastRunState(), c.run);
    EXPECT_EQ(CursorText(), c.cursor);
    ASSERT_EQ(boxes_.count(), c.boxes);
    // Only the restart case shows a box, and it must be the exclamation box refusing the second
    // restart.
    if (c.boxes > 0) {
      EXPECT_EQ(boxes_.last().text, "Attempt to use multiple EXEC_SCRIPT statements.");
      EXPECT_EQ(boxes_.last().caption, "Kestrova");
      EXPECT_EQ(boxes_.last().flags, kMbIconExclamation);
    }
  }
}

// The closed run counts the steps marked pass (a and c, so 2) and fail (b, so 1). It keeps all
// three results and is named after the script file.
TEST_F(ScriptEngineTest, ClosedRunCarriesTheCountsAndTheScriptName) {
  LoadCurrent("counts.seq", "Prompt a 1 pass\r\nPrompt b 1 fail\r\nPrompt c 1 pass\r\n");
  EXPECT_EQ(RunScript(&stop_, 1), kStepGoOn);
  const RunRecord* run = TestRuns().last_run();
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->passed, 2);
  EXPECT_EQ(run->failed, 1);
  EXPECT_EQ(run->script_name.value_or(""), "counts.seq");
  EXPECT_EQ(run->ResultCount(), 3u);
}

// A blank line and a comment are all the script holds, yet a run is still opened and closed as
// complete with zero results.
TEST_F(ScriptEngineTest, EmptyScriptOpensAndClosesACompletedRun) {
  LoadCurrent("empty.seq", "\r\n` only a comment\r\n");
  EXPECT_EQ(RunScript(&stop_, 1), kStepGoOn);
  EXPECT_EQ(RunCount(), 1);
  EXPECT_EQ(LastRunState(), (RunState{1, 0, 0}));
  EXPECT_EQ(TestRuns().last_run()->ResultCount(), 0u);
}

// The word "stop" makes the fake step set the stop event while it runs. Stop is tested after each
// step, so the run is aborted even though no step is left.
TEST_F(ScriptEngineTest, StopAskedDuringTheLastStepAbortsTheRun) {
  LoadCurrent("stop.seq", "Prompt a 1 pass\r\nPrompt b 1 pass stop\r\n");
  EXPECT_EQ(RunScript(&stop_, 1), kStepAbort);
  EXPECT_EQ(Trace(), (Names{"a", "b"}));
  EXPECT_EQ(LastRunState(), (RunState{1, 1, 0}));
}

// With stop set before the walk, the first step still runs and the test after it ends the walk, so
// only "a" is traced.
TEST_F(ScriptEngineTest, StopIsTestedAfterEachStepNeverBeforeTheFirst) {
  LoadCurrent("stop.seq", "Prompt a 1\r\nPrompt b 1\r\n");
  stop_.Set();
  EXPECT_EQ(RunScript(&stop_, 1), kStepAbort);
  EXPECT_EQ(Trace(), (Names{"a"}));
  // Comment steps count as steps for the stop test too.
  ClearTrace();
  LoadCurrent("comment.seq", "` first\r\nPrompt a 1\r\n");
  // Here the comment is the first step, so the stop test after it ends the walk before the Prompt
  // runs, and the trace stays empty.
  EXPECT_EQ(RunScript(&stop_, 1), kStepAbort);
  EXPECT_TRUE(Trace().empty());
}

// RunStepList with a null stop event walks the whole list. Called this way it records nothing:
// record_results stays 0 and no run is opened for recording.
TEST_F(ScriptEngineTest, WithoutAStopEventTheWalkNeverStops) {
  ScriptStepList steps;
  std::string text = "Prompt a 1\r\nPrompt b 1\r\n";
  ASSERT_EQ(ParseScript(text, &steps), 1);
  EXPECT_EQ(RunStepList(nullptr, steps.head(), 1, 0), kStepGoOn);
  EXPECT_EQ(Trace(), (Names{"a", "b"}));
  EXPECT_EQ(TheRun().record_results, 0);
  EXPECT_FALSE(TestRuns().recording());
}

// The script runs on its own thread. The test waits up to 5 s for the 600 Wait step to signal that
// it started, then sets stop. The trace shows the Wait ending early, and "never" is not reached.
// The result starts at -1, so a thread that never stores a result fails the check.
TEST_F(ScriptEngineTest, AbortDuringALongStep) {
  LoadCurrent("long.seq", "Prompt a 1 pass\r\nWait 600\r\nPrompt never 1\r\n");
  StepResult result = StepResult{-1};
  auto run = kplatform::Thread::Start([&] { result = RunScript(&stop_, 1); });
  ASSERT_EQ(kplatform::WaitForSingle(LongStepStarted(), 5000), kplatform::kWaitObject0);
  stop_.Set();
  ASSERT_EQ(run->Join(5000), kplatform::kWaitObject0);
  EXPECT_EQ(result, kStepAbort);
  EXPECT_EQ(Trace(), (Names{"a", "wait", "waited 600"}));
  EXPECT_EQ(LastRunState(), (RunState{1, 1, 0}));
}

// Continuing with 0 runs c in the paused run, not a new one. The counts then combine to 2 passed
// (a, c) and 1 failed (b).
TEST_F(ScriptEngineTest, PauseThenContinueRunsTheRestInTheSameRun) {
  LoadCurrent("pause.seq", "Prompt a 1 pass\r\nPrompt b 2 fail\r\nPrompt c 1 pass\r\n");
  EXPECT_EQ(RunScript(&stop_, 1), kStepPause);
  EXPECT_EQ(LastRunState(), (RunState{0, 0, 0}));
  EXPECT_EQ(RunScript(&stop_, 0), kStepGoOn);
  EXPECT_EQ(Trace(), (Names{"a", "b", "c"}));
  EXPECT_EQ(RunCount(), 1);
  EXPECT_EQ(LastRunState(), (RunState{1, 0, 0}));
  EXPECT_EQ(TestRuns().last_run()->passed, 2);
  EXPECT_EQ(TestRuns().last_run()->failed, 1);
}

// The pause was on the last step, so continuing runs nothing and only closes the run as complete.
TEST_F(ScriptEngineTest, ContinueAfterAPauseOnTheLastStepClosesTheRunAsCompleted) {
  LoadCurrent("last.seq", "Prompt a 1\r\nPrompt b 2\r\n");
  EXPECT_EQ(RunScript(&stop_, 1), kStepPause);
  ClearTrace();
  EXPECT_EQ(RunScript(&stop_, 0), kStepGoOn);
  EXPECT_TRUE(Trace().empty());
  EXPECT_EQ(LastRunState(), (RunState{1, 0, 0}));
}

// Exec_Script names the next script with its own text, which loading frees
// along with the old script; the text is copied first.
TEST_F(ScriptEngineTest, Issue10_ExecScriptRestartsWithTheScriptItLoads) {
  // Script writes a file into the scripts folder and returns its path. Exec_Script then loads that
  // file, so the "never" step of the first script is not reached.
  const std::string next = Script("next.seq", "Prompt x 1 pass\r\n");
  LoadCurrent("first.seq", "Prompt a 1 pass\r\nExec_Script " + next + "\r\nPrompt never 1\r\n");
  // One run spans both scripts. It takes the loaded script's name, and its passed count of 2 comes
  // from "a" in the first script and "x" in the second.
  EXPECT_EQ(RunScript(&stop_, 1), kStepGoOn);
  EXPECT_EQ(Trace(), (Names{"a", "exec", "x"}));
  EXPECT_EQ(TheScript().path, next);
  EXPECT_EQ(RunCount(), 1);
  EXPECT_EQ(TestRuns().last_run()->script_name.value_or(""), "next.seq");
  EXPECT_EQ(TestRuns().last_run()->passed, 2);
  EXPECT_EQ(LastRunState(), (RunState{1, 0, 0}));
}

TEST_F(ScriptEngineTest, SecondExecScriptInOneRunIsRefused) {
  const std::string third = Script("third.seq", "Prompt never 1\r\n");
  const std::string second = Script("second.seq", "Prompt y 1\r\nExec_Script " + third + "\r\n");
  LoadCurrent("first.seq", "Exec_Script " + second + "\r\n");
  // Two Exec_Script steps are chained: second.seq loads and runs "y", then its own Exec_Script is
  // refused with the box and the run ends as aborted.
  EXPECT_EQ(RunScript(&stop_, 1), kStepAbort);
  EXPECT_EQ(Trace(), (Names{"exec", "y", "exec"}));
  EXPECT_EQ(boxes_.last().text, "Attempt to use multiple EXEC_SCRIPT statements.");
  EXPECT_EQ(LastRunState(), (RunState{1, 1, 0}));
}

// restart_count counts Exec_Script restarts within one run. A pause and Continue do not reset it,
// so the single restart here is allowed.
TEST_F(ScriptEngineTest, RestartAfterPauseAndContinueIsAllowed) {
  const std::string next = Script("next.seq", "Prompt x 1\r\n");
  LoadCurrent("first.seq", "Prompt a 2\r\nExec_Script " + next + "\r\n");
  EXPECT_EQ(RunScript(&stop_, 1), kStepPause);
  EXPECT_EQ(RunScript(&stop_, 0), kStepGoOn);
  EXPECT_EQ(Trace(), (Names{"a", "exec", "x"}));
  EXPECT_EQ(boxes_.count(), 0u);
  EXPECT_EQ(TheRun().restart_count, 1);
  // Starting a fresh run with 1 resets the count. This script's own Exec_Script then restarts it
  // again, and the fresh run still ends with a count of 0.
  EXPECT_EQ(RunScript(&stop_, 1), kStepGoOn) << "a fresh run starts the count again";
  EXPECT_EQ(TheRun().restart_count, 0);
}

// The called steps run in place of the Call_Script step, and the walk then goes on with the
// caller's next step, c.
TEST_F(ScriptEngineTest, CalledScriptKeepsTheCallersPosition) {
  const std::string called = Script("called.seq", "Prompt x 1\r\nPrompt y 1\r\n");
  LoadCurrent("main.seq", "Prompt a 1\r\nCall_Script " + called + "\r\nPrompt c 1\r\n");
  EXPECT_EQ(RunScript(&stop_, 1), kStepGoOn);
  EXPECT_EQ(Trace(), (Names{"a", "call", "x", "y", "c"}));
  EXPECT_EQ(LastRunState(), (RunState{1, 0, 0}));
}

// A script that calls itself ends the run as an endless Exec_Script does.
TEST_F(ScriptEngineTest, Issue53_SelfCallingScriptEndsTheRunAsAborted) {
  // scripts_.Join only builds the path. LoadCurrent writes the file at that path, so the script
  // calls itself.
  const std::string self = scripts_.Join("self.seq");
  LoadCurrent("self.seq", "Prompt a 1 pass\r\nCall_Script " + self + "\r\nPrompt after 1\r\n");
  EXPECT_EQ(RunScript(&stop_, 1), kStepAbort);
  const Names trace = Trace();
  // The outermost call and every nested call up to kMaxCallDepth are traced. The next one is
  // refused with the box, and the abort unwinds every level, so no "after" step runs.
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "call"), kMaxCallDepth + 1);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "after"), 0);
  ASSERT_EQ(boxes_.count(), 1u);
  EXPECT_EQ(boxes_.last().text,
            "Called scripts nested too deeply (a script calls itself) :- " + self);
  EXPECT_EQ(RunCount(), 1);
  EXPECT_EQ(LastRunState(), (RunState{1, 1, 0}));
  ASSERT_NE(TheRun().cursor, nullptr);
  // Step id 70 is the Call_Script step of the loaded script, so the cursor rests on the caller's
  // step and not on one inside the called copies.
  EXPECT_EQ(TheRun().cursor->def->step_id, 70) << "the walk stopped on the outermost call";
}

// The called steps are freed when Call_Script ends: Continue resumes after
// the calling step, never inside the freed steps.
TEST_F(ScriptEngineTest, Issue10_PauseInCalledScriptResumesAfterTheCall) {
  // The pause happens on y inside the called script. Continue picks up at c after the call, so z
  // is never traced.
  const std::string called = Script("called.seq", "Prompt x 1\r\nPrompt y 2\r\nPrompt z 1\r\n");
  LoadCurrent("main.seq", "Prompt a 1\r\nCall_Script " + called + "\r\nPrompt c 1\r\n");
  EXPECT_EQ(RunScript(&stop_, 1), kStepPause);
  ASSERT_NE(TheRun().cursor, nullptr);
  EXPECT_EQ(TheRun().cursor->def->step_id, 70) << "the cursor is on the Call_Script step";
  EXPECT_EQ(RunScript(&stop_, 0), kStepGoOn);
  EXPECT_EQ(Trace(), (Names{"a", "call", "x", "y", "c"}));
  EXPECT_EQ(LastRunState(), (RunState{1, 0, 0}));
}

// A settings file run while a run is paused must not move the paused run's
// position into its own steps, which are freed after it ran.
TEST_F(ScriptEngineTest, SettingsFileDuringAPauseKeepsThePausedPosition) {
  // The engine is installed so that LoadSettingsFile runs its steps. The services are reset to
  // their defaults at the end so later tests do not see it.
  InstallScriptEngine();
  LoadCurrent("pause.seq", "Prompt a 2\r\nPrompt b 1\r\n");
  EXPECT_EQ(RunScript(&stop_, 1), kStepPause);
  // The settings step runs between the pause and Continue, so it appears in the trace between a
  // and b.
  EXPECT_EQ(LoadSettingsFile(Script("s.stg", "Prompt setting 1\r\n")), 1);
  EXPECT_EQ(RunScript(&stop_, 0), kStepGoOn);
  EXPECT_EQ(Trace(), (Names{"a", "setting", "b"}));
  // After Continue the paused run is still recording results, so the settings file did not take
  // over the run's state.
  EXPECT_EQ(TheRun().record_results, 1);
  ScriptServices() = ScriptFileServices{};
}

// SplitControlScripts splits the setting at each '|' and drops empty pieces. Blanks inside a piece
// are kept as they are, so " a.seq " is not trimmed.
TEST(ControlScriptList, SplitKeepsOnlyNonEmptyPieces) {
  struct Case {
    const char* why;
    const char* setting;
    std::vector<std::string> want;
  };
  const Case kCases[] = {
      {"empty", "", {}},
      {"one", "a.seq", {"a.seq"}},
      {"empty piece and trailing bar", "a.seq||b.seq|", {"a.seq", "b.seq"}},
      {"leading bar", "|a.seq", {"a.seq"}},
      {"bars only", "|||", {}},
      {"blanks are kept", " a.seq |b.seq", {" a.seq ", "b.seq"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(SplitControlScripts(c.setting), c.want);
  }
}

// ControlScriptOrder returns indexes into the list. When use_last is on and last_good equals a
// path exactly, with case, that index moves to the front and the rest keep their order: "c" at
// index 2 gives {2,0,1,3}. When paths repeat, the last matching index is the one moved.
TEST(ControlScriptList, OrderOfTrial) {
  const std::vector<std::string> four = {"a", "b", "c", "d"};
  struct Case {
    const char* why;
    std::vector<std::string> scripts;
    bool use_last;
    const char* last_good;
    std::vector<int> want;
  };
  const Case kCases[] = {
      {"last good third of four", four, true, "c", {2, 0, 1, 3}},
      {"setting off", four, false, "c", {0, 1, 2, 3}},
      {"last good already first", four, true, "a", {0, 1, 2, 3}},
      {"last good last", four, true, "d", {3, 0, 1, 2}},
      {"none yet", four, true, "", {0, 1, 2, 3}},
      {"compared with case", four, true, "C", {0, 1, 2, 3}},
      {"the last of equal paths wins", {"a", "b", "a"}, true, "a", {2, 0, 1}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(ControlScriptOrder(c.scripts, c.use_last, c.last_good), c.want);
  }
}

// Ends every path with a bar. The split drops the empty piece after the last bar, so the list
// holds the paths alone.
class ControlScriptTest : public EngineTest {
 protected:
  // Builds the setting from the paths and stores it in cfg::ControlScripts.
  void Configure(const std::vector<std::string>& paths) {
    std::string setting;
    for (const std::string& path : paths) setting += path + "|";
    cfg::ControlScripts = setting;
  }
};

// A step returning 4 fails the trial: its run is discarded and the next script is tried. dcs
// passes and is stored as the last good script.
TEST_F(ControlScriptTest, NextScriptIsTriedAndTheFailedTrialDiscarded) {
  const std::string first = Script("gsm.seq", "Prompt gsm 4\r\n");
  const std::string second = Script("dcs.seq", "Prompt dcs 1 pass\r\n");
  Configure({first, second});
  EXPECT_EQ(RunControlScripts(&stop_, 1), kStepGoOn);
  EXPECT_EQ(Trace(), (Names{"gsm", "dcs"}));
  EXPECT_EQ(RunCount(), 1) << "the first trial's run was discarded";
  EXPECT_EQ(TestRuns().last_run()->script_name.value_or(""), "dcs.seq");
  EXPECT_EQ(LastRunState(), (RunState{1, 0, 0}));
  EXPECT_EQ(TheRun().last_good_control_script, second);
  EXPECT_EQ(boxes_.count(), 0u);

  // The last good script is tried first next time.
  ClearTrace();
  // With the last good script first, only dcs runs. A second run is added beside the first.
  EXPECT_EQ(RunControlScripts(&stop_, 1), kStepGoOn);
  EXPECT_EQ(Trace(), (Names{"dcs"}));
  EXPECT_EQ(RunCount(), 2);

  // With UseLastScript off, the configured order comes back and gsm is tried again before dcs.
  cfg::UseLastScript = 0;
  ClearTrace();
  EXPECT_EQ(RunControlScripts(&stop_, 1), kStepGoOn);
  EXPECT_EQ(Trace(), (Names{"gsm", "dcs"}));
}

// After the trial the engine is still in control-script mode. It keeps the parsed list, has freed
// the trial's steps and has no cursor left.
TEST_F(ControlScriptTest, StepsRunInControlScriptMode) {
  const std::string only = Script("gsm.seq", "Prompt gsm 1\r\n");
  Configure({only});
  EXPECT_EQ(RunControlScripts(&stop_, 1), kStepGoOn);
  EXPECT_EQ(TheRun().control_script_mode, 1);
  EXPECT_EQ(TheRun().control_script_list, (std::vector<std::string>{only}));
  EXPECT_TRUE(TheRun().control_script_steps.empty()) << "the trial's steps are freed";
  EXPECT_EQ(TheRun().cursor, nullptr);
}

TEST_F(ControlScriptTest, OutcomesOfATrial) {
  struct Case {
    int result;
    StepResult returned;
    RunState run;
    bool last_good;
  };
  // Each of these results ends the sequence after the first script, so never.seq is not tried and
  // no last good script is stored. Only 6 sets failed_and_aborted, and 2 leaves the run open.
  const Case kCases[] = {
      {0, kStepAbort, {1, 1, 0}, false},
      {2, kStepPause, {0, 0, 0}, false},
      {3, kStepAbort, {0, 0, 0}, false},
      {6, kStepFailedStopped, {1, 1, 1}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE("the control script returns " + std::to_string(c.result));
    TestRuns().DeleteAllRuns(nullptr, false);
    // The last good script is cleared so that every case tries c.seq first.
    TheRun().last_good_control_script.clear();
    Configure({Script("c.seq", "Prompt c " + std::to_string(c.result) + "\r\n"),
               Script("never.seq", "Prompt never 1\r\n")});
    ClearTrace();
    EXPECT_EQ(RunControlScripts(&stop_, 1), c.returned);
    EXPECT_EQ(Trace(), (Names{"c"}));
    EXPECT_EQ(RunCount(), 1);
    EXPECT_EQ(LastRunState(), c.run);
    EXPECT_EQ(!TheRun().last_good_control_script.empty(), c.last_good);
  }
}

// A unit that failed every control script used to keep an open run with no
// failures, which the Go/NoGo window showed as passed.
TEST_F(ControlScriptTest, Issue10_FailingEveryControlScriptClosesTheRunAsFailed) {
  // Both trials fail with 4. The run that is left is closed with all three flags set, and a box
  // reports the unit as failing.
  Configure({Script("gsm.seq", "Prompt gsm 4\r\n"), Script("dcs.seq", "Prompt dcs 4\r\n")});
  EXPECT_EQ(RunControlScripts(&stop_, 1), kStepAbort);
  EXPECT_EQ(Trace(), (Names{"gsm", "dcs"}));
  EXPECT_EQ(boxes_.last().text, "Mobile fails on all Control Scripts");
  EXPECT_EQ(boxes_.last().caption, "Kestrova");
  EXPECT_EQ(RunCount(), 1);
  EXPECT_EQ(LastRunState(), (RunState{1, 1, 1}));
  EXPECT_TRUE(TheRun().last_good_control_script.empty());
}

// A control script that does not parse used to count as completed on the
// first trial (and became the last good one).
TEST_F(ControlScriptTest, Issue10_UnparsableControlScriptIsNotCompleted) {
  // The script with an unknown statement is refused by the parser, so its "bad" step never runs.
  // Only the good script is traced and becomes the last good one.
  const std::string broken = Script("broken.seq", "Prompt bad 1\r\nNo_Such_Step\r\n");
  const std::string good = Script("good.seq", "Prompt good 1\r\n");
  Configure({broken, good});
  EXPECT_EQ(RunControlScripts(&stop_, 1), kStepGoOn);
  EXPECT_EQ(Trace(), (Names{"good"}));
  EXPECT_EQ(TheRun().last_good_control_script, good);
  // The first box is the parser's refusal of broken.seq.
  EXPECT_EQ(boxes_.boxes().front().caption, "Syntax Error ...");

  // Alone, it fails the unit.
  TestRuns().DeleteAllRuns(nullptr, false);
  TheRun().last_good_control_script.clear();
  // With the unparsable script alone, no trial can succeed, so the unit fails as it does when
  // every script fails.
  Configure({broken});
  EXPECT_EQ(RunControlScripts(&stop_, 1), kStepAbort);
  EXPECT_EQ(boxes_.last().text, "Mobile fails on all Control Scripts");
  EXPECT_EQ(LastRunState(), (RunState{1, 1, 1}));
  EXPECT_TRUE(TheRun().last_good_control_script.empty());
}

// Exec_Script in a control script loads main.seq and leaves control-script mode. The same run goes
// on under the main script's name, and the control script is stored as the last good one.
TEST_F(ControlScriptTest, RestartRunsTheLoadedScriptInTheSameRun) {
  const std::string main = Script("main.seq", "Prompt m 1 pass\r\n");
  const std::string control = Script("ctl.seq", "Prompt c 1\r\nExec_Script " + main + "\r\n");
  Configure({control});
  EXPECT_EQ(RunControlScripts(&stop_, 1), kStepGoOn);
  EXPECT_EQ(Trace(), (Names{"c", "exec", "m"}));
  EXPECT_EQ(TheRun().control_script_mode, 0);
  EXPECT_EQ(TheRun().last_good_control_script, control);
  EXPECT_EQ(RunCount(), 1);
  EXPECT_EQ(TestRuns().last_run()->script_name.value_or(""), "main.seq");
  EXPECT_EQ(LastRunState(), (RunState{1, 0, 0}));
}

TEST_F(ControlScriptTest, NoScriptsConfigured) {
  // Bars alone split to an empty list, so a box is shown and no run is opened.
  cfg::ControlScripts = "||";
  EXPECT_EQ(RunControlScripts(&stop_, 1), kStepAbort);
  EXPECT_EQ(boxes_.last().text, "No Control Scripts configured");
  EXPECT_EQ(RunCount(), 0);
}

TEST_F(ControlScriptTest, MissingScriptEndsTheSequence) {
  // The path is built but no file is written there. gsm fails and its run is discarded, then
  // loading the missing file shows a syntax box and ends the whole sequence, so no run is left.
  const std::string missing = scripts_.Join("missing.seq");
  Configure({Script("gsm.seq", "Prompt gsm 4\r\n"), missing});
  EXPECT_EQ(RunControlScripts(&stop_, 1), kStepAbort);
  EXPECT_EQ(boxes_.last().caption, "Syntax Error ...");
  EXPECT_EQ(boxes_.last().text, "No such file: :- " + missing);
  EXPECT_EQ(RunCount(), 0) << "the previous trial was discarded";
}

}  // namespace
}  // namespace kestrova::testing
