// Validators: one per settable quantity, the range the test set accepts.
// Each takes the value and a detail text (the text the value came from; may
// be null), shows the "Syntax Error ..." box with the quantity's message when
// the value is refused, and returns false. The same ranges and messages
// apply wherever a value is typed or read from a file.
//
// Some ranges depend on the configured tester type (0: the R740 test head,
// anything else: an R760A/R770 set), read at every call so that a changed
// configuration applies at once.
#pragma once

#include "core/config/station.h"

namespace kestrova {

// Where the validators read the configured tester type (the station's
// tester_type_source). The program installs a function that reads its system
// configuration; without one it is 0.
void SetTesterTypeSource(TesterTypeSource source);
int CurrentTesterType();

// Channels and identities.
bool ValidateArfcn(int arfcn, const char* detail);
bool ValidateBcchArfcn(int arfcn, const char* detail);
// With report false these refuse silently and the caller shows its own
// message. A system type outside 0..6 is always refused.
bool ValidateTchArfcnForSystem(int arfcn, int system_type, const char* detail, bool report);
bool ValidateBcchArfcnForSystem(int arfcn, int system_type, const char* detail, bool report);
bool ValidateMsPowerForSystem(int level, int system_type, const char* detail, bool report);
bool ValidateSystemTypeForTester(int system_type, const char* detail);

bool ValidateTimeslot(int value, const char* detail);
bool ValidateWaitTime(int seconds, const char* detail);
bool ValidateMsPower(int level, const char* detail);
bool ValidateMsTiming(int value, const char* detail);
bool ValidateBer1Samples(int count, const char* detail);
bool ValidateBer2Samples(int count, const char* detail);
bool ValidateRber1bSamples(int count, const char* detail);
bool ValidateFerSamples(int count, const char* detail);
bool ValidateLac(int value, const char* detail);
bool ValidateBcc(int value, const char* detail);
bool ValidateNcc(int value, const char* detail);
bool ValidateMnc(int value, const char* detail);
bool ValidateMnc2Digit(int value, const char* detail);
bool ValidateMcc(int value, const char* detail);
bool ValidateTchTsc(int value, const char* detail);
bool ValidateRxLevLimit(int value, const char* detail);
bool ValidateRxQualLimit(int value, const char* detail);
bool ValidateTxFreqBursts(int bursts, const char* detail);
bool ValidateRmsPhaseBursts(int bursts, const char* detail);
bool ValidatePeakPhaseBursts(int bursts, const char* detail);
bool ValidateRegistrationTimeout(int seconds, const char* detail);
bool ValidateProtocolTimeout(int seconds, const char* detail);
bool ValidateGprsRaCode(int code, const char* detail);
bool ValidateGprsRaColour(int colour, const char* detail);
bool ValidateGprsAttachTimeout(int seconds, const char* detail);
bool ValidateGprsBerSamples(int count, const char* detail);
bool ValidateGprsBlerSamples(int count, const char* detail);
bool ValidateGprsCodingScheme(int scheme, const char* detail);
// -1 (no test mode chosen) is accepted.
bool ValidateGprsTestMode(int mode, const char* detail);

// Values in tenths (of dB or dBm).
bool ValidateRfOffset(int tenths, const char* detail);
// The same range without a box.
bool RfOffsetInRange(int tenths);
bool ValidateRfLevel(int tenths, const char* detail);
bool ValidateRfLevelIncrement(int tenths, const char* detail);
bool ValidateMinAccessLevel(int tenths, const char* detail);

// Real-valued limits. A value that is not finite is refused as well.
bool ValidateTxPowerLimitLow(double db, const char* detail);
bool ValidateTxPowerLimitHigh(double db, const char* detail);
bool ValidateTxTimingLimit(double bits, const char* detail);
bool ValidateRmsPhaseLimit(double degrees, const char* detail);
bool ValidatePeakPhaseLimit(double degrees, const char* detail);
bool ValidateTxFreqLimit(double ppm, const char* detail);
bool ValidateFerLimit(double percent, const char* detail);
bool ValidateBer1Limit(double percent, const char* detail);
bool ValidateBer2Limit(double percent, const char* detail);
bool ValidateRber1bLimit(double percent, const char* detail);
bool ValidateRber2Limit(double percent, const char* detail);
bool ValidateGprsBerLimit(double percent, const char* detail);
bool ValidateGprsBlerLimit(double percent, const char* detail);

}  // namespace kestrova
