// The step language as the core uses it: ScriptStepTable, one ScriptStepDef
// per keyword, and ScriptStep, one step of a loaded script in a doubly
// linked list.
//
// The keywords, step ids, argument parsers and formatters come from the
// authoring library's syntax table (authoring/step_syntax.h), row for row and
// in its order; this table adds what only the core has: the executor that
// carries a step out. Executors are paired with their rows by step id.
//
// A ScriptStepList owns its steps. The engine walks them by their next and
// previous pointers; nothing else frees a step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "authoring/steps/script_step_params.h"
#include "authoring/steps/step_args.h"
#include "authoring/steps/step_format.h"
#include "authoring/steps/step_id.h"
#include "core/results/step_result.h"

namespace kestrova {

struct ScriptStep;

// Carries a step out and tells what it leads to.
using StepExecutor = StepResult (*)(ScriptStep& step);

struct ScriptStepDef {
  const char* keyword;      // compared without case when read; written as it stands
  StepId step_id;           // the step kind everywhere else (result kinds too)
  StepArgParser parser;     // nullptr: the step takes no arguments
  StepFormatter formatter;  // every row has one
  StepExecutor executor;    // nullptr for the comment row (and until executors exist)
};

inline constexpr size_t kScriptStepRowCount = kStepIdCount;

// The 122 rows in lookup order (first match wins for keyword and step id).
std::span<const ScriptStepDef> ScriptStepTable();
// Keyword lookup without regard to ASCII case; nullptr when unknown.
const ScriptStepDef* FindScriptStepDef(std::string_view keyword);
// Step id lookup (the step-list builder); nullptr when unknown.
const ScriptStepDef* FindScriptStepDefById(int step_id);

// One executor per step id, as the executor module lists them.
struct StepExecutorEntry {
  StepId step_id;
  StepExecutor executor;
};
std::span<const StepExecutorEntry> StepExecutorTable();

struct ScriptStep {
  ScriptStep* next = nullptr;
  ScriptStep* previous = nullptr;  // null on the head
  const ScriptStepDef* def = nullptr;
  int32_t spare = 0;
  ScriptStepParams params;  // every slot -1 and no text until a parser fills it
};

// A script in memory: the steps in file order, owned by the list.
class ScriptStepList {
 public:
  ScriptStepList() = default;
  ~ScriptStepList() { Clear(); }
  ScriptStepList(ScriptStepList&& other) noexcept;
  ScriptStepList& operator=(ScriptStepList&& other) noexcept;
  ScriptStepList(const ScriptStepList&) = delete;
  ScriptStepList& operator=(const ScriptStepList&) = delete;

  ScriptStep* head() const { return head_; }
  ScriptStep* tail() const { return tail_; }
  size_t size() const { return size_; }
  bool empty() const { return head_ == nullptr; }

  // Links the step at the tail and returns it.
  ScriptStep* Append(std::unique_ptr<ScriptStep> step);
  ScriptStep* Append(const ScriptStepDef& def, const ScriptStepParams& params);
  // Frees every step with its text (FreeScript).
  void Clear();

 private:
  ScriptStep* head_ = nullptr;
  ScriptStep* tail_ = nullptr;
  size_t size_ = 0;
};

// Same row and same parameters, step by step.
bool SameSteps(const ScriptStepList& a, const ScriptStepList& b);

}  // namespace kestrova
