// Numeric value parsers: a token reader, then the quantity's validator. The
// validator's detail is the parser's own input text as it was received, so
// a range message shows the whole rest of the line (for a hand-off step the
// ARFCN, the blank and the timeslot).
#include "authoring/steps/value_parsers.h"

#include <cstddef>

#include "authoring/steps/authoring_strings.h"
#include "authoring/steps/real_text.h"

namespace kestrova {
namespace {

using IntValidator = bool (*)(int, const char*);
using RealValidator = bool (*)(double, const char*);

// The validator gets the caller's text as it arrived, leading blanks and any following values
// included, not just the token. The && stops at a syntax refusal, so the user sees at most one
// box. If the range check fails, *value still holds the refused number.
bool IntegerIn(const char* text, const char** rest, int* value, int message_id,
               IntValidator validate) {
  return ParseInteger(text, rest, value, message_id) && validate(*value, text);
}

bool TenthsIn(const char* text, const char** rest, int* value, int message_id,
              IntValidator validate) {
  // A typed value such as "-12.5" reaches the validator as -125 tenths. A syntax refusal's detail
  // starts after the minus sign, but a range refusal shows the whole text.
  return ParseTenthsToken(text, rest, value, message_id) && validate(*value, text);
}

// A value is taken only if a script can hold it: its written text must
// leave the line within what the loader reads (real_text.h). Six decimals
// are the most a format names; fewer never give a longer text.
bool FitsOnALine(double value, int message_id, const char* text) {
  // This runs after the range check, so a value in range whose six-decimal text would overflow a
  // script line is still refused, and with the quantity's own message rather than a separate one.
  if (RealText(value, 6).size() <= kMaxRealTextChars) return true;
  ReportSyntaxError(message_id, text);
  return false;
}

bool RealIn(const char* text, const char** rest, double* value, int message_id,
            RealValidator validate) {
  // The order is syntax, then range, then printable length. Each step runs only if the one before
  // it passed, so a bad token never reaches the validator.
  return ParseReal(text, rest, value, message_id) && validate(*value, text) &&
         FitsOnALine(*value, message_id, text);
}

// Shared by the MS and RACH power parsers, which are separate operations
// with the same rules and message.
bool PowerLevelForSystem(const char* text, int system_type, int* value) {
  struct ClassWord {
    const char* word;
    int code;
  };
  // A longer word that begins with one of these matches too, and a number
  // after the word is not read.
  static constexpr ClassWord kClassWords[] = {
      {"Highest", kMsPowerHighest}, {"Middle", kMsPowerMiddle}, {"Lowest", kMsPowerLowest}};
  // Leading blanks are skipped before the class words are compared, and the detail for every later
  // refusal starts at this point rather than at the caller's text.
  const char* start = SkipBlanks(text);
  for (const ClassWord& w : kClassWords) {
    // This is a prefix test: "lowest" gives kMsPowerLowest (-100), and so do "LowestX" and "Lowest
    // 7". "Mid" matches nothing because it is shorter than "Middle", so it falls through to the
    // number reader and is refused as a level.
    if (StartsWithNoCase(start, w.word)) {
      *value = w.code;
      return true;
    }
  }
  // With no rest, text after the blank that ends the number is never looked at, so "5 junk" is
  // taken as 5.
  if (!ParseInteger(start, nullptr, value, kMsgInvalidMsPower)) return false;
  // System type -1 means no system is given, so the plain 0..31 range applies. Otherwise the
  // system's own levels are checked, always with a box shown (report true).
  if (system_type == -1) return ValidateMsPower(*value, start);
  return ValidateMsPowerForSystem(*value, system_type, start, true);
}

}  // namespace

bool ParseArfcn(const char* text, const char** rest, int* value) {
  // The hand-off step reads the ARFCN here and the timeslot from *rest. A range refusal therefore
  // shows both, as the validator's detail is the whole input.
  return IntegerIn(text, rest, value, kMsgInvalidArfcn, ValidateArfcn);
}

bool ParseTchArfcnForSystem(const char* text, const char** rest, int system_type, int* value,
                            bool report) {
  // ParseInteger is called directly because the validator needs system_type and report. The report
  // flag reaches only the range check, so a malformed number still shows a box even when report is
  // false.
  return ParseInteger(text, rest, value, kMsgInvalidArfcn) &&
         ValidateTchArfcnForSystem(*value, system_type, text, report);
}

bool ParseBcchArfcn(const char* text, int* value) {
  return IntegerIn(text, nullptr, value, kMsgInvalidArfcn, ValidateBcchArfcn);
}

bool ParseBcchArfcnForSystem(const char* text, int system_type, int* value, bool report) {
  // No rest is handed back, so the BCCH ARFCN must be the last token the caller reads from this
  // text.
  return ParseInteger(text, nullptr, value, kMsgInvalidArfcn) &&
         ValidateBcchArfcnForSystem(*value, system_type, text, report);
}

bool ParseMsPowerForSystem(const char* text, int system_type, int* value) {
  return PowerLevelForSystem(text, system_type, value);
}
// This is a separate entry point from the MS power parser, but the words, ranges and message are
// identical because both go through PowerLevelForSystem.
bool ParseRachPowerForSystem(const char* text, int system_type, int* value) {
  return PowerLevelForSystem(text, system_type, value);
}
// Passing -1 selects the system-independent 0..31 check in PowerLevelForSystem.
bool ParseMsPower(const char* text, int* value) { return ParseMsPowerForSystem(text, -1, value); }
bool ParseRachPower(const char* text, int* value) {
  return ParseRachPowerForSystem(text, -1, value);
}

bool ParseTimeslot(const char* t, int* v) {
  return IntegerIn(t, nullptr, v, kMsgInvalidTimeslot, ValidateTimeslot);
}
bool ParseWaitTime(const char* t, int* v) {
  return IntegerIn(t, nullptr, v, kMsgInvalidWaitTime, ValidateWaitTime);
}
bool ParseMsTiming(const char* t, int* v) {
  return IntegerIn(t, nullptr, v, kMsgInvalidMsTiming, ValidateMsTiming);
}
// The four sample-count parsers share kMsgInvalidSamples; only their ranges differ.
bool ParseBer1Samples(const char* t, int* v) {
  return IntegerIn(t, nullptr, v, kMsgInvalidSamples, ValidateBer1Samples);
}
bool ParseBer2Samples(const char* t, int* v) {
  return IntegerIn(t, nullptr, v, kMsgInvalidSamples, ValidateBer2Samples);
}
bool ParseRber1bSamples(const char* t, int* v) {
  return IntegerIn(t, nullptr, v, kMsgInvalidSamples, ValidateRber1bSamples);
}
bool ParseFerSamples(const char* t, int* v) {
  return IntegerIn(t, nullptr, v, kMsgInvalidSamples, ValidateFerSamples);
}
bool ParseLac(const char* t, int* v) {
  return IntegerIn(t, nullptr, v, kMsgInvalidLac, ValidateLac);
}
bool ParseBcc(const char* t, int* v) {
  return IntegerIn(t, nullptr, v, kMsgInvalidBcc, ValidateBcc);
}
bool ParseNcc(const char* t, int* v) {
  return IntegerIn(t, nullptr, v, kMsgInvalidNcc, ValidateNcc);
}
bool ParseMnc(const char* t, int* v) {
  return IntegerIn(t, nullptr, v, kMsgInvalidMnc, ValidateMnc);
}
bool ParseMnc2Digit(const char* t, int* v) {
  return IntegerIn(t, nullptr, v, kMsgInvalidMnc, ValidateMnc2Digit);
}
bool ParseMcc(const char* t, int* v) {
  return IntegerIn(t, nullptr, v, kMsgInvalidMcc, ValidateMcc);
}
bool ParseTchTsc(const char* t, int* v) {
  return IntegerIn(t, nullptr, v, kMsgInvalidTchTsc, ValidateTchTsc);
}
// This parser hands back a rest so the caller can read the value that follows the limit.
bool ParseRxLevLimit(const char* t, const char** rest, int* v) {
  return IntegerIn(t, rest, v, kMsgInvalidRxLevLimit, ValidateRxLevLimit);
}
bool ParseRxQualLimit(const char* t, int* v) {
  return IntegerIn(t, nullptr, v, kMsgInvalidRxQualLimit, ValidateRxQualLimit);
}
bool ParseTxFreqBursts(const char* t, int* v) {
  return IntegerIn(t, nullptr, v, kMsgInvalidTxFreqBursts, ValidateTxFreqBursts);
}
bool ParseRmsPhaseBursts(const char* t, int* v) {
  return IntegerIn(t, nullptr, v, kMsgInvalidRmsPhaseBursts, ValidateRmsPhaseBursts);
}
bool ParsePeakPhaseBursts(const char* t, int* v) {
  return IntegerIn(t, nullptr, v, kMsgInvalidPeakPhaseBursts, ValidatePeakPhaseBursts);
}
bool ParseRegistrationTimeout(const char* t, int* v) {
  return IntegerIn(t, nullptr, v, kMsgInvalidRegistrationTimeout, ValidateRegistrationTimeout);
}
bool ParseProtocolTimeout(const char* t, int* v) {
  return IntegerIn(t, nullptr, v, kMsgInvalidProtocolTimeout, ValidateProtocolTimeout);
}
bool ParseGprsRaCode(const char* t, int* v) {
  return IntegerIn(t, nullptr, v, kMsgInvalidGprsRaCode, ValidateGprsRaCode);
}
bool ParseGprsRaColour(const char* t, int* v) {
  return IntegerIn(t, nullptr, v, kMsgInvalidGprsRaColour, ValidateGprsRaColour);
}
bool ParseGprsAttachTimeout(const char* t, int* v) {
  return IntegerIn(t, nullptr, v, kMsgInvalidGprsAttachTimeout, ValidateGprsAttachTimeout);
}
bool ParseGprsBerSamples(const char* t, int* v) {
  return IntegerIn(t, nullptr, v, kMsgInvalidGprsBerSamples, ValidateGprsBerSamples);
}
bool ParseGprsBlerSamples(const char* t, int* v) {
  return IntegerIn(t, nullptr, v, kMsgInvalidGprsBlerSamples, ValidateGprsBlerSamples);
}

bool ParseRfOffset(const char* t, int* v) {
  // Cable offsets are refused with the RF level message; no offset message of their own is used.
  return TenthsIn(t, nullptr, v, kMsgInvalidRfLevel, ValidateRfOffset);
}

bool ParseRfOffsetPair(const char* text, int* first, int* second) {
  const char* rest = nullptr;
  if (!TenthsIn(text, &rest, first, kMsgInvalidRfLevel, ValidateRfOffset)) return false;
  // A first offset at the very end of the text means one offset was given for both, e.g. "2.5"
  // gives 25 and 25.
  if (*rest == '\0') {
    *second = *first;
    return true;
  }
  // A first value followed only by blanks reads an empty token, which is 0.
  return ParseTenthsToken(rest, nullptr, second, kMsgInvalidRfLevel) &&
         ValidateRfOffset(*second, text);
}

bool ParseRfLevel(const char* t, int* v) {
  return TenthsIn(t, nullptr, v, kMsgInvalidRfLevel, ValidateRfLevel);
}
bool ParseRfLevelAndRest(const char* t, const char** rest, int* v) {
  // This is the same as ParseRfLevel, but it reports where the level ended so the caller can read
  // on.
  return TenthsIn(t, rest, v, kMsgInvalidRfLevel, ValidateRfLevel);
}
bool ParseRfLevelIncrement(const char* t, int* v) {
  return TenthsIn(t, nullptr, v, kMsgInvalidRfLevel, ValidateRfLevelIncrement);
}
bool ParseMinAccessLevel(const char* t, int* v) {
  return TenthsIn(t, nullptr, v, kMsgInvalidMinAccessLevel, ValidateMinAccessLevel);
}

bool ParseTxPowerLimitLow(const char* t, const char** rest, double* v) {
  // Only the low limit hands back a rest, so in a line holding both limits the low limit must come
  // first.
  return RealIn(t, rest, v, kMsgInvalidTxPowerLimit, ValidateTxPowerLimitLow);
}
bool ParseTxPowerLimitHigh(const char* t, double* v) {
  return RealIn(t, nullptr, v, kMsgInvalidTxPowerLimit, ValidateTxPowerLimitHigh);
}
bool ParseTxTimingLimit(const char* t, double* v) {
  return RealIn(t, nullptr, v, kMsgInvalidTxTimingLimit, ValidateTxTimingLimit);
}
bool ParseRmsPhaseLimit(const char* t, double* v) {
  return RealIn(t, nullptr, v, kMsgInvalidRmsPhaseLimit, ValidateRmsPhaseLimit);
}
bool ParsePeakPhaseLimit(const char* t, double* v) {
  return RealIn(t, nullptr, v, kMsgInvalidPeakPhaseLimit, ValidatePeakPhaseLimit);
}
bool ParseTxFreqLimit(const char* t, double* v) {
  return RealIn(t, nullptr, v, kMsgInvalidTxFreqLimit, ValidateTxFreqLimit);
}
bool ParseFerLimit(const char* t, double* v) {
  return RealIn(t, nullptr, v, kMsgInvalidFerLimit, ValidateFerLimit);
}
bool ParseBer1Limit(const char* t, double* v) {
  return RealIn(t, nullptr, v, kMsgInvalidBer1Limit, ValidateBer1Limit);
}
bool ParseBer2Limit(const char* t, double* v) {
  return RealIn(t, nullptr, v, kMsgInvalidBer2Limit, ValidateBer2Limit);
}
bool ParseRber1bLimit(const char* t, double* v) {
  return RealIn(t, nullptr, v, kMsgInvalidRber1bLimit, ValidateRber1bLimit);
}
bool ParseRber2Limit(const char* t, double* v) {
  return RealIn(t, nullptr, v, kMsgInvalidRber2Limit, ValidateRber2Limit);
}
bool ParseGprsBerLimit(const char* t, double* v) {
  return RealIn(t, nullptr, v, kMsgInvalidGprsBerLimit, ValidateGprsBerLimit);
}
bool ParseGprsBlerLimit(const char* t, double* v) {
  return RealIn(t, nullptr, v, kMsgInvalidGprsBlerLimit, ValidateGprsBlerLimit);
}

bool ParseAuthChallengeWord(const char* t, const char** rest, uint32_t* v) {
  // No validator follows because every 32-bit word is accepted. The 8-character cap counts the
  // "0x" prefix, so "1234ABCD" is read while "0x1234ABCD" is refused.
  return ParseHexToken(t, rest, v, kMsgInvalidAuthChallenge);
}
bool ParseAuthResponse(const char* t, uint32_t* v) {
  // Without a rest, the response must be the last token the caller reads from its text.
  return ParseHexToken(t, nullptr, v, kMsgInvalidAuthResponse);
}

}  // namespace kestrova
