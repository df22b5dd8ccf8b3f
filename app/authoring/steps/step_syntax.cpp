// The keyword table of the step language, in lookup order.
#include "authoring/steps/step_syntax.h"

#include <array>

#include "authoring/steps/value_scan.h"

namespace kestrova {
namespace {

// clang-format off
constexpr std::array<StepSyntax, kStepSyntaxRowCount> kStepSyntax = {{
    {"Reset", kReset, nullptr, FormatKeywordOnly},
    {"System_Type", kSystemType, ParseSystemTypeArgs, FormatSystemTypeArg},
    {"Set_RF_Cable_Gain", kSetRfCableGain, ParseCableGainArgs, FormatTenthsPair},
    {"Registration", kRegistration, nullptr, FormatKeywordOnly},
    {"HandOff", kHandOff, ParseChannelArgs, FormatIntPair},
    {"Clear_From_MS", kClearFromMs, nullptr, FormatKeywordOnly},
    {"Clear_From_BS", kClearFromBs, nullptr, FormatKeywordOnly},
    {"Measure_All_Tx", kMeasureAllTx, nullptr, FormatKeywordOnly},
    {"Measure_All_BER", kMeasureAllBer, nullptr, FormatKeywordOnly},
    {"Measure_All_RBER", kMeasureAllRber, nullptr, FormatKeywordOnly},
    {"Measure_Power", kMeasurePower, nullptr, FormatKeywordOnly},
    {"Measure_Power_Profile", kMeasurePowerProfile, nullptr, FormatKeywordOnly},
    {"Measure_Timing", kMeasureTiming, nullptr, FormatKeywordOnly},
    {"Measure_RMS_Phase", kMeasureRmsPhase, nullptr, FormatKeywordOnly},
    {"Measure_Peak_Phase", kMeasurePeakPhase, nullptr, FormatKeywordOnly},
    {"Measure_Tx_Freq", kMeasureTxFreq, nullptr, FormatKeywordOnly},
    {"Measure_Rx_BER1", kMeasureRxBer1, nullptr, FormatKeywordOnly},
    {"Measure_Rx_BER2", kMeasureRxBer2, nullptr, FormatKeywordOnly},
    {"Measure_Rx_RBER1b", kMeasureRxRber1b, nullptr, FormatKeywordOnly},
    {"Measure_Rx_RBER2", kMeasureRxRber2, nullptr, FormatKeywordOnly},
    {"Measure_Rx_FER", kMeasureRxFer, nullptr, FormatKeywordOnly},
    {"Test_Speech_Quality", kTestSpeechQuality, nullptr, FormatKeywordOnly},
    {"Wait", kWait, ParseWaitArgs, FormatIntArg},
    {"Page_Mobile", kPageMobile, ParseChannelArgs, FormatIntPair},
    {"Place_Call", kPlaceCall, ParseChannelArgs, FormatIntPair},
    {"Set_MT_SMS_Message", kSetMtSmsMessage, ParseTextArgs, FormatTextArg},
    {"Mobile_Terminated_SMS", kMobileTerminatedSms, ParseMtSmsArgs, FormatMtSmsConfirmArg},
    {"Mobile_Originated_SMS", kMobileOriginatedSms, nullptr, FormatKeywordOnly},
    {"Prompt", kPrompt, ParseTextArgs, FormatTextArg},
    {"Application", kApplication, ParseTextArgs, FormatTextArg},
    {"Print_Header", kPrintHeader, nullptr, FormatKeywordOnly},
    {"Print_Summary", kPrintSummary, nullptr, FormatKeywordOnly},
    {"`", kComment, ParseTextArgs, FormatTextArg},
    {"Set_BCCH_Arfcn", kSetBcchArfcn, ParseBcchArfcnArgs, FormatIntArg},
    {"Set_TCH_Arfcn", kSetTchArfcn, ParseChannelArgs, FormatIntPair},
    {"Set_RF_Gen_Level", kSetRfGenLevel, ParseRfGenLevelArgs, FormatTenthsArg},
    {"Set_TCH_Mode", kSetTchMode, ParseTchModeArgs, FormatTchModeArg},
    {"Set_MS_Power", kSetMsPower, ParseMsPowerArgs, FormatMsPowerArg},
    {"Set_MS_Timing", kSetMsTiming, ParseMsTimingArgs, FormatIntArg},
    {"Set_RxBER1_Samples", kSetRxBer1Samples, ParseBer1SamplesArgs, FormatIntArg},
    {"Set_RxBER2_Samples", kSetRxBer2Samples, ParseBer2SamplesArgs, FormatIntArg},
    {"Set_RxRBER1b_Samples", kSetRxRber1bSamples, ParseRber1bSamplesArgs, FormatIntArg},
    {"Set_RxRBER2_Samples", kSetRxRber2Samples, ParseBer2SamplesArgs, FormatIntArg},
    {"Set_RxFER_Samples", kSetRxFerSamples, ParseFerSamplesArgs, FormatIntArg},
    {"Set_LAC", kSetLac, ParseLacArgs, FormatIntArg},
    {"Set_BCC", kSetBcc, ParseBccArgs, FormatIntArg},
    {"Set_NCC", kSetNcc, ParseNccArgs, FormatIntArg},
    {"Set_MNC", kSetMnc, ParseMncArgs, FormatIntArg},
    {"Set_MCC", kSetMcc, ParseMccArgs, FormatIntArg},
    {"Set_CallingPartyNumber", kSetCallingPartyNumber, ParseTextArgs, FormatTextArg},
    {"Set_IMSI_Attach", kSetImsiAttach, ParseImsiAttachArgs, FormatImsiAttachArg},
    {"Measure_RxLEV", kMeasureRxLev, nullptr, FormatKeywordOnly},
    {"Measure_RxQUAL", kMeasureRxQual, nullptr, FormatKeywordOnly},
    {"Set_TxPower_Limits", kSetTxPowerLimits, ParseTxPowerLimitsArgs, FormatTxPowerLimitsArgs},
    {"Set_TxTiming_Limit", kSetTxTimingLimit, ParseTxTimingLimitArgs, FormatRealArg},
    {"Set_RMSPhase_Limit", kSetRmsPhaseLimit, ParseRmsPhaseLimitArgs, FormatRealArg},
    {"Set_PeakPhase_Limit", kSetPeakPhaseLimit, ParsePeakPhaseLimitArgs, FormatRealArg},
    {"Set_TxFreq_Limit", kSetTxFreqLimit, ParseTxFreqLimitArgs, FormatRealArg},
    {"Set_RxLEV_Limits", kSetRxLevLimits, ParseRxLevLimitsArgs, FormatIntPair},
    {"Set_RxQUAL_Limit", kSetRxQualLimit, ParseRxQualLimitArgs, FormatIntArg},
    {"Set_FER_Limit", kSetFerLimit, ParseFerLimitArgs, FormatRealArg},
    {"Set_BER1_Limit", kSetBer1Limit, ParseBer1LimitArgs, FormatRealArg},
    {"Set_BER2_Limit", kSetBer2Limit, ParseBer2LimitArgs, FormatRealArg},
    {"Set_RBER1b_Limit", kSetRber1bLimit, ParseRber1bLimitArgs, FormatRealArg},
    {"Set_RBER2_Limit", kSetRber2Limit, ParseRber2LimitArgs, FormatRealArg},
    {"Set_TxFreq_Bursts", kSetTxFreqBursts, ParseTxFreqBurstsArgs, FormatIntArg},
    {"Set_RMSPhase_Bursts", kSetRmsPhaseBursts, ParseRmsPhaseBurstsArgs, FormatIntArg},
    {"Set_PeakPhase_Bursts", kSetPeakPhaseBursts, ParsePeakPhaseBurstsArgs, FormatIntArg},
    {"Set_TxMeasure_Mode", kSetTxMeasureMode, ParseTxMeasureModeArgs, FormatTxMeasModeArg},
    {"Set_Min_Level_for_Access", kSetMinLevelForAccess, ParseMinLevelForAccessArgs, FormatTenthsArg},
    {"Set_Authentication_Check", kSetAuthenticationCheck, ParseAuthCheckArgs, FormatOnOffArg},
    {"Set_Broadcast_MNC3", kSetBroadcastMnc3, ParseBroadcastMnc3Args, FormatOnOffArg},
    {"Set_Imsi_MNC3", kSetImsiMnc3, ParseImsiMnc3Args, FormatOnOffArg},
    {"Set_Enable_EFR_Codec", kSetEnableEfrCodec, ParseEfrCodecArgs, FormatOnOffArg},
    {"Set_Registration_TimeOut", kSetRegistrationTimeOut, ParseRegistrationTimeoutArgs, FormatIntArg},
    {"Set_Protocol_TimeOut", kSetProtocolTimeOut, ParseProtocolTimeoutArgs, FormatIntArg},
    {"Call_Script", kCallScript, ParseScriptNameArgs, FormatTextArg},
    {"Exec_Script", kExecScript, ParseScriptNameArgs, FormatTextArg},
    {"Set_Default_Imsi", kSetDefaultImsi, ParseDefaultImsiArgs, FormatTextArg},
    {"Set_TchTsc", kSetTchTsc, ParseTchTscArgs, FormatIntArg},
    {"Set_Authentication_Challenge", kSetAuthenticationChallenge, ParseAuthChallengeArgs, FormatHexWords},
    {"Set_Authentication_Response", kSetAuthenticationResponse, ParseAuthResponseArgs, FormatHexArg},
    {"Set_RF_Gen_Level_By_Class", kSetRfGenLevelByClass, ParseRfGenLevelByClassArgs, FormatTenthsPair},
    {"Disable_Register", kDisableRegister, nullptr, FormatKeywordOnly},
    {"Enable_Register", kEnableRegister, nullptr, FormatKeywordOnly},
    {"Disable_Header", kDisableHeader, nullptr, FormatKeywordOnly},
    {"Enable_Header", kEnableHeader, nullptr, FormatKeywordOnly},
    {"Set_Loband_Cable_Gain", kSetLobandCableGain, ParseCableGainArgs, FormatTenthsPair},
    {"Set_Hiband_Cable_Gain", kSetHibandCableGain, ParseCableGainArgs, FormatTenthsPair},
    {"Lookup_Cable_Gain", kLookupCableGain, ParseTextArgs, FormatTextArg},
    {"Enable_Auto_Cable_Gain", kEnableAutoCableGain, ParseTextArgs, FormatTextArg},
    {"Disable_Auto_Cable_Gain", kDisableAutoCableGain, ParseTextArgs, FormatTextArg},
    {"Lookup_Script", kLookupScript, ParseTextArgs, FormatTextArg},
    {"GPRS_Network", kGprsNetwork, ParseGprsNetworkArgs, FormatOnOffArg},
    {"GPRS_Registration", kGprsRegistration, nullptr, FormatKeywordOnly},
    {"GPRS_Attach", kGprsAttach, nullptr, FormatKeywordOnly},
    {"GPRS_Handoff", kGprsHandoff, ParseChannelArgs, FormatIntPair},
    {"GPRS_Measure_All_Tx", kGprsMeasureAllTx, nullptr, FormatKeywordOnly},
    {"GPRS_Measure_Power", kGprsMeasurePower, nullptr, FormatKeywordOnly},
    {"GPRS_Measure_Power_Profile", kGprsMeasurePowerProfile, nullptr, FormatKeywordOnly},
    {"GPRS_Measure_Timing", kGprsMeasureTiming, nullptr, FormatKeywordOnly},
    {"GPRS_Measure_RMS_Phase", kGprsMeasureRmsPhase, nullptr, FormatKeywordOnly},
    {"GPRS_Measure_Peak_Phase", kGprsMeasurePeakPhase, nullptr, FormatKeywordOnly},
    {"GPRS_Measure_Tx_Freq", kGprsMeasureTxFreq, nullptr, FormatKeywordOnly},
    {"GPRS_Measure_RxLev", kGprsMeasureRxLev, nullptr, FormatKeywordOnly},
    {"GPRS_Measure_RxQual", kGprsMeasureRxQual, nullptr, FormatKeywordOnly},
    {"GPRS_Measure_RxBER", kGprsMeasureRxBer, nullptr, FormatKeywordOnly},
    {"GPRS_Measure_RxBLER", kGprsMeasureRxBler, nullptr, FormatKeywordOnly},
    {"GPRS_Measure_RxBER_IF_B", kGprsMeasureRxBerIfB, nullptr, FormatKeywordOnly},
    {"GPRS_Measure_RxBLER_IF_A", kGprsMeasureRxBlerIfA, nullptr, FormatKeywordOnly},
    {"GPRS_Set_Test_Mode", kGprsSetTestMode, ParseGprsTestModeArgs, FormatGprsTestModeArg},
    {"GPRS_Set_RaCode", kGprsSetRaCode, ParseGprsRaCodeArgs, FormatIntArg},
    {"GPRS_Set_RaColour", kGprsSetRaColour, ParseGprsRaColourArgs, FormatIntArg},
    {"GPRS_Set_BER_Limit", kGprsSetBerLimit, ParseGprsBerLimitArgs, FormatRealArg},
    {"GPRS_Set_BLER_Limit", kGprsSetBlerLimit, ParseGprsBlerLimitArgs, FormatRealArg},
    {"GPRS_Set_Attach_Timeout", kGprsSetAttachTimeout, ParseGprsAttachTimeoutArgs, FormatIntArg},
    {"GPRS_Set_BER_Samples", kGprsSetBerSamples, ParseGprsBerSamplesArgs, FormatIntArg},
    {"GPRS_Set_BLER_Samples", kGprsSetBlerSamples, ParseGprsBlerSamplesArgs, FormatIntArg},
    {"GPRS_Start_Test_Mode", kGprsStartTestMode, ParseChannelArgs, FormatIntPair},
    {"GPRS_Stop_Test_Mode", kGprsStopTestMode, nullptr, FormatKeywordOnly},
    {"GPRS_Channel_Coding", kGprsChannelCoding, ParseGprsCodingArgs, FormatCodingSchemeArg},
    {"Set_MS_RACH_Power", kSetMsRachPower, ParseMsRachPowerArgs, FormatMsPowerArg},
}};
// clang-format on

}  // namespace

// The span covers all kStepSyntaxRowCount rows of the constexpr array in lookup order. The array
// has static storage, so the span and any row pointer taken from it stay valid for the whole run.
std::span<const StepSyntax> StepSyntaxTable() { return kStepSyntax; }

// A linear scan in table order with EqualsNoCase, so 'reset', 'RESET' and 'Reset' all find the
// same row, and when two rows could match, the earlier one wins. The comment step's keyword is a
// single backtick and is matched like any other keyword.
const StepSyntax* FindStepSyntax(std::string_view keyword) {
  for (const StepSyntax& row : kStepSyntax) {
    // The result is the address of the row inside kStepSyntax, so two lookups of the same keyword
    // give the same pointer and callers may compare rows by pointer.
    if (EqualsNoCase(row.keyword, keyword)) return &row;
  }
  return nullptr;
}

// The same scan, keyed by step id. Ids outside the enumeration, negative ones included, run
// through every row and yield nullptr, so the int parameter needs no range check before the loop.
const StepSyntax* FindStepSyntaxById(int step_id) {
  for (const StepSyntax& row : kStepSyntax) {
    if (row.step_id == step_id) return &row;
  }
  return nullptr;
}

bool ParseStepArgs(const StepSyntax& row, char* text, ScriptStepParams& params) {
  // A row without a parser accepts whatever follows the keyword, so 'Reset extra' reads as a plain
  // Reset and params is left untouched.
  if (row.parser == nullptr) return true;
  // Leading blanks are skipped before the row's parser sees the text, so the parser gets '5' from
  // 'Wait   5'. Rows share parsers: ParseCableGainArgs serves Set_RF_Cable_Gain,
  // Set_Loband_Cable_Gain and Set_Hiband_Cable_Gain alike, and FormatTenthsPair writes all three.
  return row.parser(SkipBlanks(text), params);
}

std::string FormatStep(const StepSyntax& row, const ScriptStepParams& params) {
  // Every row in the table has a formatter, so it is called without a null check. It receives the
  // row's own keyword, so a step read as 'set_ms_power' is written back as 'Set_MS_Power'.
  return row.formatter(row.keyword, params);
}

}  // namespace kestrova
