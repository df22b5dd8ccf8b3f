// Formatters of the step language: each writes one step back as the line a
// script or settings file holds, the keyword (with the table's own letters)
// and, for a step with arguments, one blank and the argument text. The
// formatter of a row reads the slots its argument parser filled, so that
// parsing a written line gives the same step again.
//
// Numbers are written without the locale ("2.500000" on every desk), and a
// real with more decimals than its format names where it needs them to read
// back the same (real_text.h). A word
// code outside its table (a setting that was never chosen) is written as its
// number; the loader then refuses the line with the quantity's message
// instead of reading a word that was never in the table.
#pragma once

#include <string>
#include <string_view>

#include "authoring/steps/script_step_params.h"

namespace kestrova {

using StepFormatter = std::string (*)(std::string_view keyword, const ScriptStepParams& params);

// "%s": the keyword alone.
std::string FormatKeywordOnly(std::string_view keyword, const ScriptStepParams& params);
// "%s %d": slot 0.
std::string FormatIntArg(std::string_view keyword, const ScriptStepParams& params);
// "%s %x": slot 0 in lower-case hexadecimal without prefix.
std::string FormatHexArg(std::string_view keyword, const ScriptStepParams& params);
// "%s %x %x %x %x": slots 0-3.
std::string FormatHexWords(std::string_view keyword, const ScriptStepParams& params);
// "%s %d %d": slots 0 and 1.
std::string FormatIntPair(std::string_view keyword, const ScriptStepParams& params);
// "%s %.1f": slot 0 in tenths.
std::string FormatTenthsArg(std::string_view keyword, const ScriptStepParams& params);
// "%s %.1f %.1f": slots 0 and 1 in tenths.
std::string FormatTenthsPair(std::string_view keyword, const ScriptStepParams& params);
// "%s %lf": the double in slots 0-1, six decimals or as many as it needs.
std::string FormatRealArg(std::string_view keyword, const ScriptStepParams& params);
// "%s %s": the step's text (empty when it holds none).
std::string FormatTextArg(std::string_view keyword, const ScriptStepParams& params);
// "%s %s" with the word of the code in slot 0.
std::string FormatSystemTypeArg(std::string_view keyword, const ScriptStepParams& params);
std::string FormatTchModeArg(std::string_view keyword, const ScriptStepParams& params);
std::string FormatImsiAttachArg(std::string_view keyword, const ScriptStepParams& params);
std::string FormatMtSmsConfirmArg(std::string_view keyword, const ScriptStepParams& params);
std::string FormatTxMeasModeArg(std::string_view keyword, const ScriptStepParams& params);
std::string FormatOnOffArg(std::string_view keyword, const ScriptStepParams& params);
std::string FormatGprsTestModeArg(std::string_view keyword, const ScriptStepParams& params);
std::string FormatCodingSchemeArg(std::string_view keyword, const ScriptStepParams& params);
// "%s %s %3.1lf %3.1lf": the range word, then the low and high limits (one
// decimal or as many as each needs).
std::string FormatTxPowerLimitsArgs(std::string_view keyword, const ScriptStepParams& params);
// The power level: a class word ("Highest", "Middle", "Lowest") with the
// offset from it, or an empty word and the plain level.
std::string FormatMsPowerArg(std::string_view keyword, const ScriptStepParams& params);

}  // namespace kestrova
