// The tables keyed by step id agree with one another: the syntax table names
// every step id once, every step but the comment has exactly one executor,
// and the result types have a row for each kind a recording step records
// under its own id, and for no other.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "authoring/steps/step_id.h"
#include "authoring/steps/step_syntax.h"
#include "core/results/result_types.h"
#include "core/run/script_step.h"
#include "core/run/steps/step_exec.h"

namespace kestrova::testing {
namespace {

TEST(StepTables, Issue59_EachStepIdHasOneSyntaxRow) {
  std::map<int, int> rows;
  for (const StepSyntax& row : StepSyntaxTable()) ++rows[row.step_id];
  for (int id = 0; id < kStepIdCount; ++id) {
    SCOPED_TRACE(id);
    EXPECT_EQ(rows.count(id) ? rows[id] : 0, 1);
  }
  EXPECT_EQ(rows.size(), static_cast<size_t>(kStepIdCount)) << "a row outside the step ids";
}

TEST(StepTables, Issue59_EachStepButTheCommentHasOneExecutor) {
  std::map<int, int> entries;
  for (const StepExecutorEntry& entry : StepExecutorTable()) {
    SCOPED_TRACE(entry.step_id);
    EXPECT_NE(entry.executor, nullptr);
    EXPECT_NE(FindStepSyntaxById(entry.step_id), nullptr) << "an executor without a keyword";
    ++entries[entry.step_id];
  }
  for (const StepSyntax& row : StepSyntaxTable()) {
    SCOPED_TRACE(row.keyword);
    const int want = row.step_id == kComment ? 0 : 1;
    EXPECT_EQ(entries.count(row.step_id) ? entries[row.step_id] : 0, want);
  }
  for (const ScriptStepDef& def : ScriptStepTable()) {
    SCOPED_TRACE(def.keyword);
    EXPECT_EQ(def.executor == nullptr, def.step_id == kComment);
  }
}

TEST(StepTables, Issue59_ResultTypesCoverTheKindsThatStepsRecord) {
  // Recorded with formatters of their own; no row.
  const std::set<int> kOwnFormatter = {kSystemType, kRegistration, kPrintHeader, kPrintSummary,
                                       kGprsRegistration};
  // Recorded under the ids of the single measurements.
  const std::set<int> kCombined = {kMeasureAllTx, kMeasureAllBer, kMeasureAllRber,
                                   kGprsMeasureAllTx};
  std::set<int> recording;
  for (const StepExecutorEntry& entry : StepExecutorTable()) {
    if (entry.executor == exec::ExecMeasurement || entry.executor == exec::ExecProcedure) {
      recording.insert(entry.step_id);
    }
  }
  for (int id : recording) {
    SCOPED_TRACE(FindStepSyntaxById(id)->keyword);
    const bool has_row = FindResultType(id) != nullptr;
    EXPECT_EQ(has_row, !kOwnFormatter.contains(id) && !kCombined.contains(id));
  }
  for (int id : kOwnFormatter) EXPECT_EQ(FindResultType(id), nullptr) << id;

  for (const ResultTypeDef& row : ResultTypeTable()) {
    SCOPED_TRACE(row.log_name);
    EXPECT_NE(FindStepSyntaxById(row.step_id), nullptr);
    // The cable gain is the one setting that records a result of its own.
    EXPECT_TRUE(recording.contains(row.step_id) || row.step_id == kSetRfCableGain);
  }
}

}  // namespace
}  // namespace kestrova::testing
