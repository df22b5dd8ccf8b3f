// Argument parsers of the step language. Nothing is converted beyond what
// the value parsers produce: tenths stay tenths and the three power words
// stay -300, -200 and -100. No parser substitutes a default or skips a bad
// argument; a missing later value is read from an empty text and refused by
// its own reader (except the second cable offset, which copies the first).
#include "authoring/steps/step_args.h"

#include <string>
#include <utility>

#include "authoring/steps/value_parsers.h"

namespace kestrova {
namespace {

using IntParser = bool (*)(const char*, int*);
using WordParser = bool (*)(char*, int*);
using RealParser = bool (*)(const char*, double*);
using TextParser = bool (*)(char*, std::string*);

// Slot 0 is handed to the reader itself, not to a local, so what the slot holds after a refusal is
// left to that reader. Passing the address of an int32_t slot as int* compiles only where int32_t
// is int.
bool IntoSlot0(IntParser parse, const char* text, ScriptStepParams& params) {
  return parse(text, &params.slots[0]);
}

// Like IntoSlot0, but the word readers take the text as char*, since they may write into it. The
// code a word reader stores is what the matching formatter turns back into a word through its
// table. For example, measure mode code 1 is written as "Average".
bool WordIntoSlot0(WordParser parse, char* text, ScriptStepParams& params) {
  return parse(text, &params.slots[0]);
}

// The real is read into a local, and only an accepted value reaches the slots, so a refused line
// leaves slots 0 and 1 at -1. An accepted 0.41 is stored as the two 32-bit halves of its bit
// pattern, with the low half in slot 0.
bool DoubleIntoSlots0And1(RealParser parse, const char* text, ScriptStepParams& params) {
  double value = 0.0;
  if (!parse(text, &value)) return false;
  params.SetDouble(0, value);
  return true;
}

// Text follows the same rule: params.text gets a value only on success, so a refused line leaves
// the step without text, as preset.
bool IntoText(TextParser parse, char* text, ScriptStepParams& params) {
  std::string copy;
  if (!parse(text, &copy)) return false;
  params.text = std::move(copy);
  return true;
}

// Gives IntoText a function of exactly the TextParser type, which hands the whole rest of the line
// to ParseText.
bool CopyWholeText(char* text, std::string* out) { return ParseText(text, out); }

}  // namespace

bool ParseSystemTypeArgs(char* text, ScriptStepParams& params) {
  // The system type is the line's only value, so no rest pointer is asked for.
  return ParseSystemType(text, nullptr, &params.slots[0], false);
}

bool ParseCableGainArgs(char* text, ScriptStepParams& params) {
  // One reader fills both offsets, slot 0 and slot 1, in a single call.
  return ParseRfOffsetPair(text, &params.slots[0], &params.slots[1]);
}

bool ParseChannelArgs(char* text, ScriptStepParams& params) {
  const char* rest = nullptr;
  // The ARFCN reader hands back where it stopped, and the timeslot is read from there. Because of
  // the &&, a refused ARFCN skips the timeslot, and slot 1 stays -1.
  return ParseArfcn(text, &rest, &params.slots[0]) && ParseTimeslot(rest, &params.slots[1]);
}

bool ParseRfGenLevelByClassArgs(char* text, ScriptStepParams& params) {
  const char* rest = nullptr;
  // The first level goes through the reader that hands back the rest. The second goes through the
  // single-level reader that ParseRfGenLevelArgs also uses.
  return ParseRfLevelAndRest(text, &rest, &params.slots[0]) && ParseRfLevel(rest, &params.slots[1]);
}

bool ParseRxLevLimitsArgs(char* text, ScriptStepParams& params) {
  const char* rest = nullptr;
  // The second limit passes nullptr for the rest, since nothing after it is examined.
  return ParseRxLevLimit(text, &rest, &params.slots[0]) &&
         ParseRxLevLimit(rest, nullptr, &params.slots[1]);
}

bool ParseTxPowerLimitsArgs(char* text, ScriptStepParams& params) {
  // The range word's reader puts back the character it cut, so the limits
  // behind it are found.
  char* after_range = nullptr;
  // Slot 1 is never written and stays -1, as the layout gives it. Each limit is stored as soon as
  // it is read, so a refused high limit leaves the range and the low limit filled.
  if (!ParseTxPowerRange(text, &after_range, &params.slots[0])) return false;
  const char* after_low = nullptr;
  double low = 0.0;
  if (!ParseTxPowerLimitLow(after_range, &after_low, &low)) return false;
  params.SetDouble(2, low);
  double high = 0.0;
  if (!ParseTxPowerLimitHigh(after_low, &high)) return false;
  params.SetDouble(4, high);
  return true;
}

bool ParseAuthChallengeArgs(char* text, ScriptStepParams& params) {
  const char* next = text;
  // Each word is read from where the previous one stopped and is stored at once, so a refusal at
  // the third word leaves slots 0 and 1 filled. The cast keeps the bit pattern: fedcba98 becomes
  // -19088744, which Word() turns back into fedcba98. Likewise ffffffff becomes -1, the same
  // number as an unfilled slot.
  for (int slot = 0; slot < 4; ++slot) {
    uint32_t word = 0;
    if (!ParseAuthChallengeWord(next, &next, &word)) return false;
    params.slots[slot] = static_cast<int32_t>(word);
  }
  return true;
}

bool ParseAuthResponseArgs(char* text, ScriptStepParams& params) {
  // The word is read into a local, so slot 0 stays -1 on a refusal.
  uint32_t word = 0;
  if (!ParseAuthResponse(text, &word)) return false;
  params.slots[0] = static_cast<int32_t>(word);
  return true;
}

bool ParseTextArgs(char* text, ScriptStepParams& params) {
  // The text of the step is taken whole, through ParseText.
  return IntoText(CopyWholeText, text, params);
}
bool ParseScriptNameArgs(char* text, ScriptStepParams& params) {
  return IntoText(ParseTrimmedText, text, params);
}
bool ParseDefaultImsiArgs(char* text, ScriptStepParams& params) {
  // The IMSI is kept as text, because a 15-digit IMSI such as the default lies far above the
  // 2147483647 that a 32-bit slot holds.
  return IntoText(ParseImsi, text, params);
}

// Single-value steps keep the number in the reader's own units, with no default put in its place.
bool ParseWaitArgs(char* t, ScriptStepParams& p) { return IntoSlot0(ParseWaitTime, t, p); }
bool ParseBcchArfcnArgs(char* t, ScriptStepParams& p) { return IntoSlot0(ParseBcchArfcn, t, p); }
bool ParseRfGenLevelArgs(char* t, ScriptStepParams& p) { return IntoSlot0(ParseRfLevel, t, p); }
bool ParseMsPowerArgs(char* t, ScriptStepParams& p) { return IntoSlot0(ParseMsPower, t, p); }
bool ParseMsRachPowerArgs(char* t, ScriptStepParams& p) { return IntoSlot0(ParseRachPower, t, p); }
bool ParseMsTimingArgs(char* t, ScriptStepParams& p) { return IntoSlot0(ParseMsTiming, t, p); }
bool ParseBer1SamplesArgs(char* t, ScriptStepParams& p) {
  return IntoSlot0(ParseBer1Samples, t, p);
}
bool ParseBer2SamplesArgs(char* t, ScriptStepParams& p) {
  return IntoSlot0(ParseBer2Samples, t, p);
}
bool ParseRber1bSamplesArgs(char* t, ScriptStepParams& p) {
  return IntoSlot0(ParseRber1bSamples, t, p);
}
bool ParseFerSamplesArgs(char* t, ScriptStepParams& p) { return IntoSlot0(ParseFerSamples, t, p); }
bool ParseLacArgs(char* t, ScriptStepParams& p) { return IntoSlot0(ParseLac, t, p); }
bool ParseBccArgs(char* t, ScriptStepParams& p) { return IntoSlot0(ParseBcc, t, p); }
bool ParseNccArgs(char* t, ScriptStepParams& p) { return IntoSlot0(ParseNcc, t, p); }
bool ParseMncArgs(char* t, ScriptStepParams& p) { return IntoSlot0(ParseMnc, t, p); }
bool ParseMccArgs(char* t, ScriptStepParams& p) { return IntoSlot0(ParseMcc, t, p); }
bool ParseRxQualLimitArgs(char* t, ScriptStepParams& p) {
  return IntoSlot0(ParseRxQualLimit, t, p);
}
bool ParseTxFreqBurstsArgs(char* t, ScriptStepParams& p) {
  return IntoSlot0(ParseTxFreqBursts, t, p);
}
bool ParseRmsPhaseBurstsArgs(char* t, ScriptStepParams& p) {
  return IntoSlot0(ParseRmsPhaseBursts, t, p);
}
bool ParsePeakPhaseBurstsArgs(char* t, ScriptStepParams& p) {
  return IntoSlot0(ParsePeakPhaseBursts, t, p);
}
bool ParseMinLevelForAccessArgs(char* t, ScriptStepParams& p) {
  return IntoSlot0(ParseMinAccessLevel, t, p);
}
bool ParseRegistrationTimeoutArgs(char* t, ScriptStepParams& p) {
  return IntoSlot0(ParseRegistrationTimeout, t, p);
}
bool ParseProtocolTimeoutArgs(char* t, ScriptStepParams& p) {
  return IntoSlot0(ParseProtocolTimeout, t, p);
}
bool ParseTchTscArgs(char* t, ScriptStepParams& p) { return IntoSlot0(ParseTchTsc, t, p); }
bool ParseGprsRaCodeArgs(char* t, ScriptStepParams& p) { return IntoSlot0(ParseGprsRaCode, t, p); }
bool ParseGprsRaColourArgs(char* t, ScriptStepParams& p) {
  return IntoSlot0(ParseGprsRaColour, t, p);
}
bool ParseGprsAttachTimeoutArgs(char* t, ScriptStepParams& p) {
  return IntoSlot0(ParseGprsAttachTimeout, t, p);
}
bool ParseGprsBerSamplesArgs(char* t, ScriptStepParams& p) {
  return IntoSlot0(ParseGprsBerSamples, t, p);
}
bool ParseGprsBlerSamplesArgs(char* t, ScriptStepParams& p) {
  return IntoSlot0(ParseGprsBlerSamples, t, p);
}

// Word steps store a code in slot 0, which is read back through the formatters' tables. For
// example, code 4 of the TCH mode is written as "Test-Tone".
bool ParseMtSmsArgs(char* t, ScriptStepParams& p) { return WordIntoSlot0(ParseMtSmsConfirm, t, p); }
bool ParseTchModeArgs(char* t, ScriptStepParams& p) { return WordIntoSlot0(ParseTchMode, t, p); }
bool ParseImsiAttachArgs(char* t, ScriptStepParams& p) {
  return WordIntoSlot0(ParseImsiAttach, t, p);
}
bool ParseTxMeasureModeArgs(char* t, ScriptStepParams& p) {
  return WordIntoSlot0(ParseTxMeasMode, t, p);
}
bool ParseAuthCheckArgs(char* t, ScriptStepParams& p) {
  return WordIntoSlot0(ParseAuthCheck, t, p);
}
bool ParseBroadcastMnc3Args(char* t, ScriptStepParams& p) {
  return WordIntoSlot0(ParseBroadcastMnc3, t, p);
}
bool ParseImsiMnc3Args(char* t, ScriptStepParams& p) { return WordIntoSlot0(ParseImsiMnc3, t, p); }
bool ParseEfrCodecArgs(char* t, ScriptStepParams& p) { return WordIntoSlot0(ParseEfrCodec, t, p); }
bool ParseGprsNetworkArgs(char* t, ScriptStepParams& p) {
  return WordIntoSlot0(ParseGprsNetwork, t, p);
}
bool ParseGprsTestModeArgs(char* t, ScriptStepParams& p) {
  return WordIntoSlot0(ParseGprsTestMode, t, p);
}
bool ParseGprsCodingArgs(char* t, ScriptStepParams& p) {
  return WordIntoSlot0(ParseGprsCodingScheme, t, p);
}

// Each real limit fills slots 0 and 1, and FormatRealArg writes it back with six decimals, or more
// where it needs them.
bool ParseTxTimingLimitArgs(char* t, ScriptStepParams& p) {
  return DoubleIntoSlots0And1(ParseTxTimingLimit, t, p);
}
bool ParseRmsPhaseLimitArgs(char* t, ScriptStepParams& p) {
  return DoubleIntoSlots0And1(ParseRmsPhaseLimit, t, p);
}
bool ParsePeakPhaseLimitArgs(char* t, ScriptStepParams& p) {
  return DoubleIntoSlots0And1(ParsePeakPhaseLimit, t, p);
}
bool ParseTxFreqLimitArgs(char* t, ScriptStepParams& p) {
  return DoubleIntoSlots0And1(ParseTxFreqLimit, t, p);
}
bool ParseFerLimitArgs(char* t, ScriptStepParams& p) {
  return DoubleIntoSlots0And1(ParseFerLimit, t, p);
}
bool ParseBer1LimitArgs(char* t, ScriptStepParams& p) {
  return DoubleIntoSlots0And1(ParseBer1Limit, t, p);
}
bool ParseBer2LimitArgs(char* t, ScriptStepParams& p) {
  return DoubleIntoSlots0And1(ParseBer2Limit, t, p);
}
bool ParseRber1bLimitArgs(char* t, ScriptStepParams& p) {
  return DoubleIntoSlots0And1(ParseRber1bLimit, t, p);
}
bool ParseRber2LimitArgs(char* t, ScriptStepParams& p) {
  return DoubleIntoSlots0And1(ParseRber2Limit, t, p);
}
bool ParseGprsBerLimitArgs(char* t, ScriptStepParams& p) {
  return DoubleIntoSlots0And1(ParseGprsBerLimit, t, p);
}
bool ParseGprsBlerLimitArgs(char* t, ScriptStepParams& p) {
  return DoubleIntoSlots0And1(ParseGprsBlerLimit, t, p);
}

}  // namespace kestrova
