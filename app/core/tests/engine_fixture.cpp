// The fake executors and the engine fixture.
#include "engine_fixture.h"

#include <fstream>
#include <sstream>

#include "core/run/current_script.h"
#include "core/results/results_store.h"
#include "core/run/script_file.h"

namespace kestrova::testing {
namespace {

// What the fake steps recorded; the run thread writes, the test reads.
struct FakeTrace {
  std::mutex mu;
  std::vector<std::string> names;
};

FakeTrace& Traced() {
  static FakeTrace trace;
  return trace;
}

void Record(const std::string& name) {
  std::lock_guard lock(Traced().mu);
  Traced().names.push_back(name);
}

StepResult FakePrompt(ScriptStep& step) {
  std::istringstream in(step.params.text.value_or(""));
  std::string name;
  int result = 1;
  in >> name >> result;
  Record(name);
  for (std::string word; in >> word;) {
    if (word == "pass" || word == "fail") {
      ResultRecord record;
      record.kind = kMeasurePower;
      record.failed = word == "fail" ? 1 : 0;
      TestRuns().AddResult(record);
      TestRuns().CountResult(word == "fail");
    } else if (word == "stop" && TheRun().stop_event != nullptr) {
      TheRun().stop_event->Set();
    }
  }
  // Any number, so that every result rule is driven from the script text.
  return static_cast<StepResult>(result);
}

StepResult FakeWait(ScriptStep& step) {
  Record("wait");
  LongStepStarted().Set();
  if (TheRun().stop_event == nullptr) return kStepGoOn;
  kplatform::WaitForSingle(*TheRun().stop_event, kplatform::kInfinite);
  // Executors read their step again once the test set answers; the step
  // must still be there.
  Record("waited " + std::to_string(step.params.slots[0]));
  return kStepAbort;
}

StepResult FakeExecScript(ScriptStep& step) {
  Record("exec");
  // The path is the step's own text, which loading frees with the old script.
  return LoadScriptFile(step.params.text) ? kStepRestart : kStepAbort;
}

StepResult FakeCallScript(ScriptStep& step) {
  Record("call");
  std::string text;
  ScriptStepList called;
  if (!ReadScriptText(*step.params.text, &text) || !ParseScript(text, &called)) return kStepAbort;
  return RunCalledScript(step, called, TheRun().record_results);
}

constexpr StepExecutorEntry kFakes[] = {
    {kPrompt, FakePrompt},
    {kWait, FakeWait},
    {kExecScript, FakeExecScript},
    {kCallScript, FakeCallScript},
};

void ResetEngine() {
  TheScript().Reset();
  TheRun().Reset();
  TestRuns().SetObserver(nullptr);
  TestRuns().DeleteAllRuns(nullptr, false);
  ClearTrace();
}

}  // namespace

std::vector<std::string> Trace() {
  std::lock_guard lock(Traced().mu);
  return Traced().names;
}

void ClearTrace() {
  std::lock_guard lock(Traced().mu);
  Traced().names.clear();
}

kplatform::Event& LongStepStarted() {
  static kplatform::Event started(true, false);
  return started;
}

EngineTest::EngineTest() {
  ResetEngine();
  LongStepStarted().Reset();
  SetStepExecutorOverrides(kFakes);
}

EngineTest::~EngineTest() {
  TheStepStandIns().Reset();
  ResetEngine();
}

std::string EngineTest::Script(const std::string& name, const std::string& text) {
  const std::string path = scripts_.Join(name);
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

void EngineTest::LoadCurrent(const std::string& name, const std::string& text) {
  ASSERT_EQ(LoadScriptFile(Script(name, text)), 1);
}

}  // namespace kestrova::testing
