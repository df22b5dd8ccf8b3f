// The keyword table of the step language, in lookup order.
#include "authoring/step_syntax.h"

#include <array>

#include "authoring/value_scan.h"

namespace kestrova {
namespace {

constexpr std::array<StepSyntax, kStepSyntaxRowCount> kStepSyntax = {{
    {"Reset", 0, nullptr, FormatKeywordOnly},
    {"System_Type", 1, ParseSystemTypeArgs, FormatSystemTypeArg},
    {"Set_RF_Cable_Gain", 2, ParseCableGainArgs, FormatTenthsPair},
    {"Registration", 3, nullptr, FormatKeywordOnly},
    {"HandOff", 4, ParseChannelArgs, FormatIntPair},
    {"Clear_From_MS", 5, nullptr, FormatKeywordOnly},
    {"Clear_From_BS", 19, nullptr, FormatKeywordOnly},
    {"Measure_All_Tx", 20, nullptr, FormatKeywordOnly},
    {"Measure_All_BER", 21, nullptr, FormatKeywordOnly},
    {"Measure_All_RBER", 22, nullptr, FormatKeywordOnly},
    {"Measure_Power", 23, nullptr, FormatKeywordOnly},
    {"Measure_Power_Profile", 6, nullptr, FormatKeywordOnly},
    {"Measure_Timing", 7, nullptr, FormatKeywordOnly},
    {"Measure_RMS_Phase", 8, nullptr, FormatKeywordOnly},
    {"Measure_Peak_Phase", 24, nullptr, FormatKeywordOnly},
    {"Measure_Tx_Freq", 9, nullptr, FormatKeywordOnly},
    {"Measure_Rx_BER1", 10, nullptr, FormatKeywordOnly},
    {"Measure_Rx_BER2", 11, nullptr, FormatKeywordOnly},
    {"Measure_Rx_RBER1b", 12, nullptr, FormatKeywordOnly},
    {"Measure_Rx_RBER2", 13, nullptr, FormatKeywordOnly},
    {"Measure_Rx_FER", 14, nullptr, FormatKeywordOnly},
    {"Test_Speech_Quality", 25, nullptr, FormatKeywordOnly},
    {"Wait", 26, ParseWaitArgs, FormatIntArg},
    {"Page_Mobile", 15, ParseChannelArgs, FormatIntPair},
    {"Place_Call", 16, ParseChannelArgs, FormatIntPair},
    {"Set_MT_SMS_Message", 90, ParseTextArgs, FormatTextArg},
    {"Mobile_Terminated_SMS", 27, ParseMtSmsArgs, FormatMtSmsConfirmArg},
    {"Mobile_Originated_SMS", 28, nullptr, FormatKeywordOnly},
    {"Prompt", 29, ParseTextArgs, FormatTextArg},
    {"Application", 30, ParseTextArgs, FormatTextArg},
    {"Print_Header", 31, nullptr, FormatKeywordOnly},
    {"Print_Summary", 32, nullptr, FormatKeywordOnly},
    {"`", 33, ParseTextArgs, FormatTextArg},
    {"Set_BCCH_Arfcn", 34, ParseBcchArfcnArgs, FormatIntArg},
    {"Set_TCH_Arfcn", 72, ParseChannelArgs, FormatIntPair},
    {"Set_RF_Gen_Level", 35, ParseRfGenLevelArgs, FormatTenthsArg},
    {"Set_TCH_Mode", 36, ParseTchModeArgs, FormatTchModeArg},
    {"Set_MS_Power", 37, ParseMsPowerArgs, FormatMsPowerArg},
    {"Set_MS_Timing", 38, ParseMsTimingArgs, FormatIntArg},
    {"Set_RxBER1_Samples", 39, ParseBer1SamplesArgs, FormatIntArg},
    {"Set_RxBER2_Samples", 40, ParseBer2SamplesArgs, FormatIntArg},
    {"Set_RxRBER1b_Samples", 41, ParseRber1bSamplesArgs, FormatIntArg},
    {"Set_RxRBER2_Samples", 42, ParseBer2SamplesArgs, FormatIntArg},
    {"Set_RxFER_Samples", 43, ParseFerSamplesArgs, FormatIntArg},
    {"Set_LAC", 44, ParseLacArgs, FormatIntArg},
    {"Set_BCC", 45, ParseBccArgs, FormatIntArg},
    {"Set_NCC", 46, ParseNccArgs, FormatIntArg},
    {"Set_MNC", 47, ParseMncArgs, FormatIntArg},
    {"Set_MCC", 48, ParseMccArgs, FormatIntArg},
    {"Set_CallingPartyNumber", 92, ParseTextArgs, FormatTextArg},
    {"Set_IMSI_Attach", 49, ParseImsiAttachArgs, FormatImsiAttachArg},
    {"Measure_RxLEV", 17, nullptr, FormatKeywordOnly},
    {"Measure_RxQUAL", 18, nullptr, FormatKeywordOnly},
    {"Set_TxPower_Limits", 50, ParseTxPowerLimitsArgs, FormatTxPowerLimitsArgs},
    {"Set_TxTiming_Limit", 51, ParseTxTimingLimitArgs, FormatRealArg},
    {"Set_RMSPhase_Limit", 52, ParseRmsPhaseLimitArgs, FormatRealArg},
    {"Set_PeakPhase_Limit", 53, ParsePeakPhaseLimitArgs, FormatRealArg},
    {"Set_TxFreq_Limit", 54, ParseTxFreqLimitArgs, FormatRealArg},
    {"Set_RxLEV_Limits", 55, ParseRxLevLimitsArgs, FormatIntPair},
    {"Set_RxQUAL_Limit", 56, ParseRxQualLimitArgs, FormatIntArg},
    {"Set_FER_Limit", 57, ParseFerLimitArgs, FormatRealArg},
    {"Set_BER1_Limit", 58, ParseBer1LimitArgs, FormatRealArg},
    {"Set_BER2_Limit", 59, ParseBer2LimitArgs, FormatRealArg},
    {"Set_RBER1b_Limit", 60, ParseRber1bLimitArgs, FormatRealArg},
    {"Set_RBER2_Limit", 61, ParseRber2LimitArgs, FormatRealArg},
    {"Set_TxFreq_Bursts", 62, ParseTxFreqBurstsArgs, FormatIntArg},
    {"Set_RMSPhase_Bursts", 63, ParseRmsPhaseBurstsArgs, FormatIntArg},
    {"Set_PeakPhase_Bursts", 64, ParsePeakPhaseBurstsArgs, FormatIntArg},
    {"Set_TxMeasure_Mode", 65, ParseTxMeasureModeArgs, FormatTxMeasModeArg},
    {"Set_Min_Level_for_Access", 66, ParseMinLevelForAccessArgs, FormatTenthsArg},
    {"Set_Authentication_Check", 67, ParseAuthCheckArgs, FormatOnOffArg},
    {"Set_Broadcast_MNC3", 88, ParseBroadcastMnc3Args, FormatOnOffArg},
    {"Set_Imsi_MNC3", 89, ParseImsiMnc3Args, FormatOnOffArg},
    {"Set_Enable_EFR_Codec", 91, ParseEfrCodecArgs, FormatOnOffArg},
    {"Set_Registration_TimeOut", 68, ParseRegistrationTimeoutArgs, FormatIntArg},
    {"Set_Protocol_TimeOut", 69, ParseProtocolTimeoutArgs, FormatIntArg},
    {"Call_Script", 70, ParseScriptNameArgs, FormatTextArg},
    {"Exec_Script", 71, ParseScriptNameArgs, FormatTextArg},
    {"Set_Default_Imsi", 73, ParseDefaultImsiArgs, FormatTextArg},
    {"Set_TchTsc", 74, ParseTchTscArgs, FormatIntArg},
    {"Set_Authentication_Challenge", 75, ParseAuthChallengeArgs, FormatHexWords},
    {"Set_Authentication_Response", 76, ParseAuthResponseArgs, FormatHexArg},
    {"Set_RF_Gen_Level_By_Class", 77, ParseRfGenLevelByClassArgs, FormatTenthsPair},
    {"Disable_Register", 78, nullptr, FormatKeywordOnly},
    {"Enable_Register", 79, nullptr, FormatKeywordOnly},
    {"Disable_Header", 80, nullptr, FormatKeywordOnly},
    {"Enable_Header", 81, nullptr, FormatKeywordOnly},
    {"Set_Loband_Cable_Gain", 82, ParseCableGainArgs, FormatTenthsPair},
    {"Set_Hiband_Cable_Gain", 83, ParseCableGainArgs, FormatTenthsPair},
    {"Lookup_Cable_Gain", 84, ParseTextArgs, FormatTextArg},
    {"Enable_Auto_Cable_Gain", 85, ParseTextArgs, FormatTextArg},
    {"Disable_Auto_Cable_Gain", 86, ParseTextArgs, FormatTextArg},
    {"Lookup_Script", 87, ParseTextArgs, FormatTextArg},
    {"GPRS_Network", 93, ParseGprsNetworkArgs, FormatOnOffArg},
    {"GPRS_Registration", 94, nullptr, FormatKeywordOnly},
    {"GPRS_Attach", 95, nullptr, FormatKeywordOnly},
    {"GPRS_Handoff", 96, ParseChannelArgs, FormatIntPair},
    {"GPRS_Measure_All_Tx", 97, nullptr, FormatKeywordOnly},
    {"GPRS_Measure_Power", 98, nullptr, FormatKeywordOnly},
    {"GPRS_Measure_Power_Profile", 99, nullptr, FormatKeywordOnly},
    {"GPRS_Measure_Timing", 100, nullptr, FormatKeywordOnly},
    {"GPRS_Measure_RMS_Phase", 101, nullptr, FormatKeywordOnly},
    {"GPRS_Measure_Peak_Phase", 102, nullptr, FormatKeywordOnly},
    {"GPRS_Measure_Tx_Freq", 103, nullptr, FormatKeywordOnly},
    {"GPRS_Measure_RxLev", 104, nullptr, FormatKeywordOnly},
    {"GPRS_Measure_RxQual", 105, nullptr, FormatKeywordOnly},
    {"GPRS_Measure_RxBER", 106, nullptr, FormatKeywordOnly},
    {"GPRS_Measure_RxBLER", 107, nullptr, FormatKeywordOnly},
    {"GPRS_Measure_RxBER_IF_B", 119, nullptr, FormatKeywordOnly},
    {"GPRS_Measure_RxBLER_IF_A", 120, nullptr, FormatKeywordOnly},
    {"GPRS_Set_Test_Mode", 108, ParseGprsTestModeArgs, FormatGprsTestModeArg},
    {"GPRS_Set_RaCode", 109, ParseGprsRaCodeArgs, FormatIntArg},
    {"GPRS_Set_RaColour", 110, ParseGprsRaColourArgs, FormatIntArg},
    {"GPRS_Set_BER_Limit", 111, ParseGprsBerLimitArgs, FormatRealArg},
    {"GPRS_Set_BLER_Limit", 112, ParseGprsBlerLimitArgs, FormatRealArg},
    {"GPRS_Set_Attach_Timeout", 113, ParseGprsAttachTimeoutArgs, FormatIntArg},
    {"GPRS_Set_BER_Samples", 114, ParseGprsBerSamplesArgs, FormatIntArg},
    {"GPRS_Set_BLER_Samples", 115, ParseGprsBlerSamplesArgs, FormatIntArg},
    {"GPRS_Start_Test_Mode", 116, ParseChannelArgs, FormatIntPair},
    {"GPRS_Stop_Test_Mode", 117, nullptr, FormatKeywordOnly},
    {"GPRS_Channel_Coding", 118, ParseGprsCodingArgs, FormatCodingSchemeArg},
    {"Set_MS_RACH_Power", 121, ParseMsRachPowerArgs, FormatMsPowerArg},
}};

}  // namespace

// Gives callers the whole table in lookup order, the same rows the two Find functions walk,
// without copying it.
std::span<const StepSyntax> StepSyntaxTable() { return kStepSyntax; }

// Linear search by keyword. The returned pointer points into the static table, so it stays valid
// for the life of the program and must not be freed.
const StepSyntax* FindStepSyntax(std::string_view keyword) {
  // Rows are tried in table order, so if two keywords ever matched the same text, the earlier row
  // would win.
  for (const StepSyntax& row : kStepSyntax) {
    // The match is decided by EqualsNoCase from value_scan, not by exact byte comparison. Callers
    // therefore get the table's own spelling through row.keyword, whatever spelling the script
    // used.
    if (EqualsNoCase(row.keyword, keyword)) return &row;
  }
  // An unknown keyword gives nullptr. The caller must check for it before calling ParseStepArgs or
  // FormatStep, which dereference the row.
  return nullptr;
}

// Reverse lookup from a stored step id to its row. It scans instead of indexing because ids are
// neither in row order nor contiguous with the row positions. For example, id 19 finds
// Clear_From_BS in the seventh row.
const StepSyntax* FindStepSyntaxById(int step_id) {
  // Same table-order walk as the keyword search, so the first row carrying the id is returned.
  for (const StepSyntax& row : kStepSyntax) {
    // Exact integer comparison; no range check is done, and an id outside the table simply falls
    // through to nullptr.
    if (row.step_id == step_id) return &row;
  }
  // Returning nullptr lets callers treat an unrecognised id as a step they cannot format, instead
  // of reading past the table.
  return nullptr;
}

// Fills params from the argument text that follows a keyword. The result is the parser's verdict,
// or true for keywords without a parser.
bool ParseStepArgs(const StepSyntax& row, char* text, ScriptStepParams& params) {
  // Keyword-only rows accept at once without looking at text. Anything written after such a
  // keyword is neither read nor refused here.
  if (row.parser == nullptr) return true;
  // Leading blanks are skipped before the parser sees the text, so each parser starts at the first
  // argument character. Any refusal message comes from the parser itself; this function only
  // passes its result on.
  return row.parser(SkipBlanks(text), params);
}

// Turns parsed params back into step text through the row's formatter. Every row shown has a
// formatter, and keyword-only steps use FormatKeywordOnly.
std::string FormatStep(const StepSyntax& row, const ScriptStepParams& params) {
  // The row's own keyword is passed in so that shared formatters such as FormatIntArg or
  // FormatTextArg write the right name. For example, Set_RxRBER2_Samples writes its own keyword
  // even though it shares its parser with Set_RxBER2_Samples.
  return row.formatter(row.keyword, params);
}

}  // namespace kestrova
