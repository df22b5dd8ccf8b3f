// The core's step table, built once from the authoring syntax table and the
// executor table, and the step list.
#include "core/run/script_step.h"

#include <utility>
#include <vector>

#include "authoring/steps/step_syntax.h"
#include "authoring/steps/value_scan.h"

namespace kestrova {
namespace {

// The scan is linear and the first entry for the id wins. An id with no entry gets null, so steps
// of that kind run nothing.
StepExecutor ExecutorFor(StepId step_id) {
  for (const StepExecutorEntry& entry : StepExecutorTable()) {
    if (entry.step_id == step_id) return entry.executor;
  }
  return nullptr;
}

// There is one row per syntax row, in the same order, so the first-match lookups follow the syntax
// table's order.
std::vector<ScriptStepDef> BuildTable() {
  std::vector<ScriptStepDef> table;
  table.reserve(kStepSyntaxRowCount);
  for (const StepSyntax& row : StepSyntaxTable()) {
    // The comment stays in the script but never runs.
    StepExecutor executor = row.step_id == kComment ? nullptr : ExecutorFor(row.step_id);
    table.push_back({row.keyword, row.step_id, row.parser, row.formatter, executor});
  }
  return table;
}

}  // namespace

// The vector is built on the first call and lives for the program. Both the span and the
// ScriptStepDef pointers that steps hold stay valid.
std::span<const ScriptStepDef> ScriptStepTable() {
  static const std::vector<ScriptStepDef> table = BuildTable();
  return table;
}

// The lookup is linear. If two rows share a keyword, the earlier row is found.
const ScriptStepDef* FindScriptStepDef(std::string_view keyword) {
  for (const ScriptStepDef& def : ScriptStepTable()) {
    if (EqualsNoCase(def.keyword, keyword)) return &def;
  }
  return nullptr;
}

const ScriptStepDef* FindScriptStepDefById(int step_id) {
  for (const ScriptStepDef& def : ScriptStepTable()) {
    if (def.step_id == step_id) return &def;
  }
  return nullptr;
}

ScriptStepList::ScriptStepList(ScriptStepList&& other) noexcept
    : head_(std::exchange(other.head_, nullptr)),
      tail_(std::exchange(other.tail_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

// This list's own steps are freed before it takes the other's. The self check keeps a self-move
// from freeing the steps it would keep.
ScriptStepList& ScriptStepList::operator=(ScriptStepList&& other) noexcept {
  if (this != &other) {
    Clear();
    head_ = std::exchange(other.head_, nullptr);
    tail_ = std::exchange(other.tail_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

// The list takes ownership, and Clear deletes the step. The links are overwritten, so a step that
// still carries links from elsewhere cannot keep stale ones.
ScriptStep* ScriptStepList::Append(std::unique_ptr<ScriptStep> owned) {
  ScriptStep* step = owned.release();
  step->next = nullptr;
  step->previous = tail_;
  if (tail_ != nullptr) {
    tail_->next = step;
  } else {
    head_ = step;
  }
  tail_ = step;
  ++size_;
  return step;
}

ScriptStep* ScriptStepList::Append(const ScriptStepDef& def, const ScriptStepParams& params) {
  auto step = std::make_unique<ScriptStep>();
  step->def = &def;
  step->params = params;
  return Append(std::move(step));
}

void ScriptStepList::Clear() {
  // Iterative: a long script must not recurse once per step.
  ScriptStep* step = head_;
  while (step != nullptr) {
    ScriptStep* next = step->next;
    delete step;
    step = next;
  }
  head_ = tail_ = nullptr;
  size_ = 0;
}

// Rows are compared by pointer, which works because every def points into the one table. Lists of
// different lengths differ: the loop stops at the shorter one, leaving one pointer non-null.
bool SameSteps(const ScriptStepList& a, const ScriptStepList& b) {
  const ScriptStep* x = a.head();
  const ScriptStep* y = b.head();
  for (; x != nullptr && y != nullptr; x = x->next, y = y->next) {
    if (x->def != y->def || !(x->params == y->params)) return false;
  }
  return x == nullptr && y == nullptr;
}

}  // namespace kestrova
