// Value parsers: one per settable quantity, used by the script loader's step
// parsers, the step-list builder, the wizard, the settings sheets, the
// operator dialogs and the manual-mode loop, so the same words, ranges and
// messages apply wherever a value is typed or read from a file.
//
// Contract of every parser:
//  - true: the value was stored and is in range.
//  - false: the user has seen one "Syntax Error ..." box (the quantity's
//    message, ":- " and the offending text); the caller shows nothing more.
//    The value out may hold the refused number, so a caller that must keep
//    its old value parses into a scratch variable.
//  - Parsers with a rest out read a value that another follows; *rest (when
//    rest is not null) is where the token ended, a white space or the end.
//  - The range of a value is checked against the tester type in force at the
//    moment of the call.
//  - Word readers write a NUL into the caller's text behind the word (so the
//    text must be writable); only ParseSystemType and ParseTxPowerRange put
//    the character back, on success, so that the caller can read on.
#pragma once

#include <cstdint>
#include <string>

#include "authoring/steps/validators.h"
#include "authoring/steps/value_scan.h"

namespace kestrova {

// The power-level codes that stand for a level of the mobile's power class;
// the test-set library resolves them.
inline constexpr int kMsPowerHighest = -300;
inline constexpr int kMsPowerMiddle = -200;
inline constexpr int kMsPowerLowest = -100;

// Integers.
bool ParseArfcn(const char* text, const char** rest, int* value);
bool ParseTchArfcnForSystem(const char* text, const char** rest, int system_type, int* value,
                            bool report);
bool ParseBcchArfcn(const char* text, int* value);
bool ParseBcchArfcnForSystem(const char* text, int system_type, int* value, bool report);
bool ParseTimeslot(const char* text, int* value);
bool ParseWaitTime(const char* text, int* value);
// "Highest", "Middle" or "Lowest" (only the word's first letters are
// compared, and nothing after them is read), else a level. System type -1
// checks 0..31; any other checks the levels of that system type.
bool ParseMsPowerForSystem(const char* text, int system_type, int* value);
bool ParseRachPowerForSystem(const char* text, int system_type, int* value);
bool ParseMsPower(const char* text, int* value);
bool ParseRachPower(const char* text, int* value);
bool ParseMsTiming(const char* text, int* value);
bool ParseBer1Samples(const char* text, int* value);
bool ParseBer2Samples(const char* text, int* value);
bool ParseRber1bSamples(const char* text, int* value);
bool ParseFerSamples(const char* text, int* value);
bool ParseLac(const char* text, int* value);
bool ParseBcc(const char* text, int* value);
bool ParseNcc(const char* text, int* value);
bool ParseMnc(const char* text, int* value);
bool ParseMnc2Digit(const char* text, int* value);
bool ParseMcc(const char* text, int* value);
bool ParseTchTsc(const char* text, int* value);
bool ParseRxLevLimit(const char* text, const char** rest, int* value);
bool ParseRxQualLimit(const char* text, int* value);
bool ParseTxFreqBursts(const char* text, int* value);
bool ParseRmsPhaseBursts(const char* text, int* value);
bool ParsePeakPhaseBursts(const char* text, int* value);
bool ParseRegistrationTimeout(const char* text, int* value);
bool ParseProtocolTimeout(const char* text, int* value);
bool ParseGprsRaCode(const char* text, int* value);
bool ParseGprsRaColour(const char* text, int* value);
bool ParseGprsAttachTimeout(const char* text, int* value);
bool ParseGprsBerSamples(const char* text, int* value);
bool ParseGprsBlerSamples(const char* text, int* value);

// Tenths of dB or dBm, typed with at most one decimal.
bool ParseRfOffset(const char* text, int* value);
// One or two cable offsets; a text that ends right behind the first gives
// the second as a copy of it.
bool ParseRfOffsetPair(const char* text, int* first, int* second);
bool ParseRfLevel(const char* text, int* value);
bool ParseRfLevelAndRest(const char* text, const char** rest, int* value);
bool ParseRfLevelIncrement(const char* text, int* value);
bool ParseMinAccessLevel(const char* text, int* value);

// Real-valued limits. A value whose written text would be longer than
// kMaxRealTextChars (real_text.h) is refused too: no script line holds it.
bool ParseTxPowerLimitLow(const char* text, const char** rest, double* value);
bool ParseTxPowerLimitHigh(const char* text, double* value);
bool ParseTxTimingLimit(const char* text, double* value);
bool ParseRmsPhaseLimit(const char* text, double* value);
bool ParsePeakPhaseLimit(const char* text, double* value);
bool ParseTxFreqLimit(const char* text, double* value);
bool ParseFerLimit(const char* text, double* value);
bool ParseBer1Limit(const char* text, double* value);
bool ParseBer2Limit(const char* text, double* value);
bool ParseRber1bLimit(const char* text, double* value);
bool ParseRber2Limit(const char* text, double* value);
bool ParseGprsBerLimit(const char* text, double* value);
bool ParseGprsBlerLimit(const char* text, double* value);

// Hexadecimal 32-bit words.
bool ParseAuthChallengeWord(const char* text, const char** rest, uint32_t* value);
bool ParseAuthResponse(const char* text, uint32_t* value);

// Words, compared without regard to case.
// An empty text is accepted without storing anything when allow_empty is set.
bool ParseSystemType(char* text, char** rest, int* value, bool allow_empty);
bool ParseTchMode(char* text, int* value);
bool ParseTxPowerRange(char* text, char** rest, int* value);
bool ParseImsiAttach(char* text, int* value);
bool ParseMtSmsConfirm(char* text, int* value);
bool ParseTxMeasMode(char* text, int* value);
bool ParseAuthCheck(char* text, int* value);
bool ParseGprsNetwork(char* text, int* value);
bool ParseBroadcastMnc3(char* text, int* value);
bool ParseImsiMnc3(char* text, int* value);
bool ParseEfrCodec(char* text, int* value);
bool ParseGprsTestMode(char* text, int* value);
bool ParseGprsCodingScheme(char* text, int* value);

// Texts, copied into *out. A text that holds a line end (CR or LF) is
// refused, as it could not be written back as one line; otherwise only an
// exhausted heap refuses.
// The whole text, trailing blanks included.
bool ParseText(const char* text, std::string* out);
// Without leading and trailing white space; a NUL is written into the
// caller's text behind the last non-blank character.
bool ParseTrimmedText(char* text, std::string* out);
// The text up to its first white space (cut there with a NUL; leading
// blanks are not skipped), keeping only its decimal digits.
bool ParseImsi(char* text, std::string* out);

// The value of a text that `parse` has already accepted; 0 for one it refuses.
inline int ParsedValue(bool (*parse)(const char*, int*), const std::string& text) {
  int value = 0;
  (void)parse(text.c_str(), &value);
  return value;
}

}  // namespace kestrova
