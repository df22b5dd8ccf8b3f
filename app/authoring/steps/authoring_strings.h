// String ids of the value parsers and validators. The English texts live in
// authoring_strings.cpp and are registered with the program's string table
// when the library is linked in; a language module may override them.
#pragma once

#include <span>

#include "core/bridge/core_strings.h"
#include "core/bridge/string_table.h"

namespace kestrova {

// The caption of every refusal. The loader of the core shows its own refusals
// under the same caption, and the core's string block carries the text.
inline constexpr int kMsgSyntaxErrorCaption = kStrSyntaxError;

inline constexpr int kMsgParameterMissing = 28113;
inline constexpr int kMsgInvalidSystemType = 28114;
inline constexpr int kMsgInvalidArfcn = 28116;
inline constexpr int kMsgInvalidTimeslot = 28117;
inline constexpr int kMsgInvalidWaitTime = 28118;
inline constexpr int kMsgMemoryAllocation = 28119;
inline constexpr int kMsgInvalidRfLevel = 28120;
inline constexpr int kMsgInvalidRfOffset = 28121;
inline constexpr int kMsgInvalidTchMode = 28122;
inline constexpr int kMsgInvalidMsPower = 28123;
inline constexpr int kMsgInvalidMsTiming = 28124;
inline constexpr int kMsgInvalidSamples = 28125;
inline constexpr int kMsgInvalidLac = 28126;
inline constexpr int kMsgInvalidMnc = 28128;
inline constexpr int kMsgInvalidMcc = 28129;
inline constexpr int kMsgInvalidImsiAttach = 28130;
inline constexpr int kMsgInvalidBcc = 28131;
inline constexpr int kMsgInvalidTxPowerLimit = 28132;
inline constexpr int kMsgInvalidTxTimingLimit = 28133;
inline constexpr int kMsgInvalidRmsPhaseLimit = 28134;
inline constexpr int kMsgInvalidPeakPhaseLimit = 28135;
inline constexpr int kMsgInvalidTxFreqLimit = 28136;
inline constexpr int kMsgInvalidRxLevLimit = 28137;
inline constexpr int kMsgInvalidFerLimit = 28138;
inline constexpr int kMsgInvalidBer1Limit = 28139;
inline constexpr int kMsgInvalidBer2Limit = 28140;
inline constexpr int kMsgInvalidRber1bLimit = 28141;
inline constexpr int kMsgInvalidRber2Limit = 28142;
inline constexpr int kMsgInvalidTxFreqBursts = 28143;
inline constexpr int kMsgInvalidNcc = 28144;
inline constexpr int kMsgInvalidRmsPhaseBursts = 28145;
inline constexpr int kMsgInvalidTchTsc = 28146;
inline constexpr int kMsgInvalidPeakPhaseBursts = 28147;
inline constexpr int kMsgInvalidTxMeasMode = 28148;
inline constexpr int kMsgInvalidMinAccessLevel = 28149;
inline constexpr int kMsgInvalidAuthCheck = 28150;
inline constexpr int kMsgInvalidAuthResponse = 28151;
inline constexpr int kMsgInvalidRegistrationTimeout = 28152;
inline constexpr int kMsgInvalidAuthChallenge = 28153;
inline constexpr int kMsgInvalidProtocolTimeout = 28154;
inline constexpr int kMsgInvalidRxQualLimit = 28155;
inline constexpr int kMsgInvalidTchForSystem = 28156;
inline constexpr int kMsgInvalidBcchForSystem = 28157;
inline constexpr int kMsgInvalidTxPowerRange = 28158;
inline constexpr int kMsgInvalidGenLevelIncrement = 28161;
inline constexpr int kMsgInvalidBroadcastMnc3 = 28171;
inline constexpr int kMsgInvalidImsiMnc3 = 28172;
inline constexpr int kMsgInvalidMtSmsConfirm = 28173;
inline constexpr int kMsgInvalidEfrCodec = 28174;
inline constexpr int kMsgTextHoldsLineEnd = 28175;  // ours: a CR or LF inside a text
inline constexpr int kMsgSettingNotRead = 28176;    // ours: a settings-file read failed
inline constexpr int kMsgInvalidGprsCodingScheme = 61219;
inline constexpr int kMsgInvalidGprsAttachTimeout = 61220;
inline constexpr int kMsgInvalidGprsTestMode = 61221;
inline constexpr int kMsgInvalidGprsBlerLimit = 61222;
inline constexpr int kMsgInvalidGprsBlerSamples = 61223;
inline constexpr int kMsgInvalidGprsBerLimit = 61224;
inline constexpr int kMsgInvalidGprsBerSamples = 61225;
inline constexpr int kMsgInvalidGprsRaCode = 61226;
inline constexpr int kMsgInvalidGprsRaColour = 61227;
inline constexpr int kMsgInvalidGprsNetwork = 61294;

// The block itself.
std::span<const StringEntry> AuthoringStrings();

// Makes sure the block is registered (it registers itself at start-up; this
// is for callers that must not depend on static initialisation order).
// True when the block is in the table.
bool RegisterAuthoringStrings();

// The refusal box of every parser and validator: caption "Syntax Error ...",
// the message, and ":- " with the detail unless the detail is null.
void ReportSyntaxError(int message_id, const char* detail);

}  // namespace kestrova
