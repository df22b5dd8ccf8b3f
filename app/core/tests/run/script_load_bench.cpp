// Loading a script costs time in proportion to its length. Scripts of 1,000
// to 128,000 lines are read from a file and parsed; the benchmark library fits
// the complexity (BigO in N, with a small RMS). Run by hand:
//   script_load_bench --benchmark_filter=Load
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/run/script_file.h"
#include "kplatform/textfile.h"

namespace {

// A mix of the statements real scripts hold: settings with values, texts,
// keywords alone, comments and blank lines.
constexpr const char* kPattern[] = {
    "Set_RF_Gen_Level -80.5",
    "Set_TCH_Arfcn 62 2",
    "Set_MS_Power Highest",
    "Measure_All_Tx",
    "Set_TxPower_Limits NORMAL -3.0 3.0",
    "Prompt Connect the handset to the RF cable, switch it on and press OK.",
    "` ------------------------------------------------------------",
    "",
    "Set_BER1_Limit 0.410000",
    "HandOff 124 4",
};

std::string ScriptOfLines(int64_t lines) {
  std::string text;
  for (int64_t i = 0; i < lines; ++i) {
    text += kPattern[i % std::size(kPattern)];
    text += "\r\n";
  }
  return text;
}

void BM_LoadScript(benchmark::State& state) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("kcore-bench-" + std::to_string(state.range(0)) +
                                                 ".seq"))
          .string();
  std::ofstream(path, std::ios::binary) << ScriptOfLines(state.range(0));
  kestrova::ScriptStepList steps;
  for (auto _ : state) {
    std::string text;
    if (!kestrova::ReadScriptText(path, &text) || !kestrova::ParseScript(text, &steps)) {
      state.SkipWithError("the script did not load");
      break;
    }
    benchmark::DoNotOptimize(steps.head());
  }
  std::remove(path.c_str());
  state.SetComplexityN(state.range(0));
  state.counters["steps"] = static_cast<double>(steps.size());
}
BENCHMARK(BM_LoadScript)->RangeMultiplier(2)->Range(1 << 10, 1 << 17)->Complexity(benchmark::oN);

void BM_SaveScript(benchmark::State& state) {
  kestrova::ScriptStepList steps;
  if (!kestrova::ParseScript(ScriptOfLines(state.range(0)), &steps)) {
    state.SkipWithError("the script did not load");
    return;
  }
  const std::string path =
      (std::filesystem::temp_directory_path() / "kcore-bench-save.seq").string();
  for (auto _ : state) {
    if (!kestrova::WriteScriptFile(steps, path)) {
      state.SkipWithError("the script was not written");
      break;
    }
  }
  std::remove(path.c_str());
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SaveScript)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity(benchmark::oN);

// A file of empty lines just under the reader's limit, the worst a file that
// is read at all can cost: the lines are views into one buffer, so memory
// stays at the file's size. (One past the limit is refused unread.)
void BM_LoadBlankLinesAtTheLimit(benchmark::State& state) {
  const std::string path =
      (std::filesystem::temp_directory_path() / "kcore-bench-blank.seq").string();
  std::ofstream(path, std::ios::binary) << std::string(kplatform::kMaxTextFileBytes, '\n');
  kestrova::ScriptStepList steps;
  for (auto _ : state) {
    std::string text;
    if (!kestrova::ReadScriptText(path, &text) || !kestrova::ParseScript(text, &steps)) {
      state.SkipWithError("the file did not load");
      break;
    }
    benchmark::DoNotOptimize(steps.head());
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_LoadBlankLinesAtTheLimit)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
