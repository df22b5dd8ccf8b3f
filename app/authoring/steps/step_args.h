// Argument parsers of the script step language: one per kind of argument
// list, each a thin adapter over the value parsers that adds the order of the
// arguments, the slot layout (script_step_params.h) and the way one value's
// rest feeds the next.
//
// Each takes the rest of the line after the keyword, with its leading white
// space skipped and the line end removed (it may write NULs into it), and
// the step's parameter area as the loader preset it. True: the line is
// accepted. False: the refusal box has been shown; slots already filled stay
// as they are. Text after the last value is not examined.
#pragma once

#include "authoring/steps/script_step_params.h"

namespace kestrova {

using StepArgParser = bool (*)(char* text, ScriptStepParams& params);

bool ParseSystemTypeArgs(char* text, ScriptStepParams& params);
bool ParseCableGainArgs(char* text, ScriptStepParams& params);
bool ParseChannelArgs(char* text, ScriptStepParams& params);
bool ParseWaitArgs(char* text, ScriptStepParams& params);
bool ParseTextArgs(char* text, ScriptStepParams& params);
bool ParseMtSmsArgs(char* text, ScriptStepParams& params);
bool ParseBcchArfcnArgs(char* text, ScriptStepParams& params);
bool ParseRfGenLevelArgs(char* text, ScriptStepParams& params);
bool ParseRfGenLevelByClassArgs(char* text, ScriptStepParams& params);
bool ParseTchModeArgs(char* text, ScriptStepParams& params);
bool ParseMsPowerArgs(char* text, ScriptStepParams& params);
bool ParseMsRachPowerArgs(char* text, ScriptStepParams& params);
bool ParseMsTimingArgs(char* text, ScriptStepParams& params);
bool ParseBer1SamplesArgs(char* text, ScriptStepParams& params);
bool ParseBer2SamplesArgs(char* text, ScriptStepParams& params);
bool ParseRber1bSamplesArgs(char* text, ScriptStepParams& params);
bool ParseFerSamplesArgs(char* text, ScriptStepParams& params);
bool ParseLacArgs(char* text, ScriptStepParams& params);
bool ParseBccArgs(char* text, ScriptStepParams& params);
bool ParseNccArgs(char* text, ScriptStepParams& params);
bool ParseMncArgs(char* text, ScriptStepParams& params);
bool ParseMccArgs(char* text, ScriptStepParams& params);
bool ParseImsiAttachArgs(char* text, ScriptStepParams& params);
bool ParseTxPowerLimitsArgs(char* text, ScriptStepParams& params);
bool ParseTxTimingLimitArgs(char* text, ScriptStepParams& params);
bool ParseRmsPhaseLimitArgs(char* text, ScriptStepParams& params);
bool ParsePeakPhaseLimitArgs(char* text, ScriptStepParams& params);
bool ParseTxFreqLimitArgs(char* text, ScriptStepParams& params);
bool ParseRxLevLimitsArgs(char* text, ScriptStepParams& params);
bool ParseRxQualLimitArgs(char* text, ScriptStepParams& params);
bool ParseFerLimitArgs(char* text, ScriptStepParams& params);
bool ParseBer1LimitArgs(char* text, ScriptStepParams& params);
bool ParseBer2LimitArgs(char* text, ScriptStepParams& params);
bool ParseRber1bLimitArgs(char* text, ScriptStepParams& params);
bool ParseRber2LimitArgs(char* text, ScriptStepParams& params);
bool ParseTxFreqBurstsArgs(char* text, ScriptStepParams& params);
bool ParseRmsPhaseBurstsArgs(char* text, ScriptStepParams& params);
bool ParsePeakPhaseBurstsArgs(char* text, ScriptStepParams& params);
bool ParseTxMeasureModeArgs(char* text, ScriptStepParams& params);
bool ParseMinLevelForAccessArgs(char* text, ScriptStepParams& params);
bool ParseAuthCheckArgs(char* text, ScriptStepParams& params);
bool ParseBroadcastMnc3Args(char* text, ScriptStepParams& params);
bool ParseImsiMnc3Args(char* text, ScriptStepParams& params);
bool ParseEfrCodecArgs(char* text, ScriptStepParams& params);
bool ParseRegistrationTimeoutArgs(char* text, ScriptStepParams& params);
bool ParseProtocolTimeoutArgs(char* text, ScriptStepParams& params);
bool ParseScriptNameArgs(char* text, ScriptStepParams& params);
bool ParseDefaultImsiArgs(char* text, ScriptStepParams& params);
bool ParseTchTscArgs(char* text, ScriptStepParams& params);
bool ParseAuthChallengeArgs(char* text, ScriptStepParams& params);
bool ParseAuthResponseArgs(char* text, ScriptStepParams& params);
bool ParseGprsNetworkArgs(char* text, ScriptStepParams& params);
bool ParseGprsTestModeArgs(char* text, ScriptStepParams& params);
bool ParseGprsRaCodeArgs(char* text, ScriptStepParams& params);
bool ParseGprsRaColourArgs(char* text, ScriptStepParams& params);
bool ParseGprsBerLimitArgs(char* text, ScriptStepParams& params);
bool ParseGprsBlerLimitArgs(char* text, ScriptStepParams& params);
bool ParseGprsAttachTimeoutArgs(char* text, ScriptStepParams& params);
bool ParseGprsBerSamplesArgs(char* text, ScriptStepParams& params);
bool ParseGprsBlerSamplesArgs(char* text, ScriptStepParams& params);
bool ParseGprsCodingArgs(char* text, ScriptStepParams& params);

}  // namespace kestrova
