// The engine's own cost per step: a 10,000-step script of steps that do
// nothing, walked with a stop event tested after each step, both as a bare
// step walk and as a whole recorded run (run record opened, renamed and
// closed). The counter "per_step" is the time per step; the aim is under
// 50 microseconds, and a run over it is reported as an error. Run by hand:
//   engine_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "core/run/current_script.h"
#include "core/results/results_store.h"
#include "core/run/script_engine.h"
#include "core/run/script_file.h"
#include "kplatform/sync.h"

namespace kestrova {
namespace {

constexpr int kSteps = 10000;
constexpr double kAimSecondsPerStep = 50e-6;

StepResult NoOp(ScriptStep&) { return kStepGoOn; }
constexpr StepExecutorEntry kNoOps[] = {{kMeasurePower, NoOp}};

std::string NoOpScript() {
  std::string text;
  for (int i = 0; i < kSteps; ++i) text += "Measure_Power\r\n";
  return text;
}

void Report(benchmark::State& state) {
  state.counters["per_step"] = benchmark::Counter(
      static_cast<double>(kSteps),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_StepWalk(benchmark::State& state) {
  SetStepExecutorOverrides(kNoOps);
  ScriptStepList steps;
  if (!ParseScript(NoOpScript(), &steps)) state.SkipWithError("script not parsed");
  kplatform::Event stop(true, false);
  for (auto _ : state) {
    benchmark::DoNotOptimize(RunStepList(&stop, steps.head(), 1, 1));
  }
  Report(state);
  SetStepExecutorOverrides({});
}
BENCHMARK(BM_StepWalk)->Unit(benchmark::kMillisecond);

void BM_RecordedRun(benchmark::State& state) {
  SetStepExecutorOverrides(kNoOps);
  if (!ParseScript(NoOpScript(), &TheScript().steps)) state.SkipWithError("script not parsed");
  TheScript().path = "noop.seq";
  kplatform::Event stop(true, false);
  for (auto _ : state) {
    benchmark::DoNotOptimize(RunScript(&stop, 1));
    state.PauseTiming();
    TestRuns().DeleteAllRuns(nullptr, false);
    state.ResumeTiming();
  }
  Report(state);
  FreeCurrentScript();
  SetStepExecutorOverrides({});
}
BENCHMARK(BM_RecordedRun)->Unit(benchmark::kMillisecond);

// Fails the program when the walk misses the aim, so the ctest smoke run
// catches a regression.
void BM_StepWalkWithinAim(benchmark::State& state) {
  SetStepExecutorOverrides(kNoOps);
  ScriptStepList steps;
  if (!ParseScript(NoOpScript(), &steps)) state.SkipWithError("script not parsed");
  kplatform::Event stop(true, false);
  double worst = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(RunStepList(&stop, steps.head(), 1, 1));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    worst = std::max(worst, took.count() / kSteps);
  }
  state.counters["worst_per_step_us"] = worst * 1e6;
  if (worst > kAimSecondsPerStep) state.SkipWithError("over 50 us per step");
  SetStepExecutorOverrides({});
}
BENCHMARK(BM_StepWalkWithinAim)->Iterations(20);

}  // namespace
}  // namespace kestrova

BENCHMARK_MAIN();
