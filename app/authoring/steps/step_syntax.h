// The syntax of the step language: for each keyword, its step id, its
// argument parser (none for a step without arguments) and its formatter.
// The script engine pairs each row with an executor by step id; reading and
// writing a script needs only this table.
//
// The rows are in the order in which a keyword or a step id is looked up
// (first match wins); a step id is not the row's position.
#pragma once

#include <span>
#include <string_view>

#include "authoring/steps/step_args.h"
#include "authoring/steps/step_format.h"
#include "authoring/steps/step_id.h"

namespace kestrova {

struct StepSyntax {
  const char* keyword;
  StepId step_id;
  StepArgParser parser;  // nullptr: the step takes no arguments
  StepFormatter formatter;
};

// One row per step id.
inline constexpr int kStepSyntaxRowCount = kStepIdCount;

std::span<const StepSyntax> StepSyntaxTable();

// Keyword lookup without regard to case (ASCII); nullptr when unknown.
const StepSyntax* FindStepSyntax(std::string_view keyword);
// Step id lookup; nullptr when unknown. It takes any number, since ids also
// come from stored results.
const StepSyntax* FindStepSyntaxById(int step_id);

// The argument parser of the row on `text` (the rest of the line after the
// keyword, leading white space not yet skipped). A row without parser ignores
// the text and accepts. The text may be changed.
bool ParseStepArgs(const StepSyntax& row, char* text, ScriptStepParams& params);
// The step written back as one line, without line end.
std::string FormatStep(const StepSyntax& row, const ScriptStepParams& params);

}  // namespace kestrova
