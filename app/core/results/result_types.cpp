// The table of result kinds.
#include "core/results/result_types.h"

#include <array>

namespace kestrova {
namespace {

// The context of a result: traffic channel, MS power level, timing advance
// and generator level. Every ordinary kind logs all four; a result line
// shows the power level for the transmitter and the generator level for
// the receiver.
constexpr int kContext = RTF_CHANNEL | RTF_POWER_LEVEL | RTF_TIMING_ADVANCE | RTF_GENERATOR_LEVEL;
// Transmitter kinds show the channel and MS power level; the TIMING rows OR in RTF_TIMING_ADVANCE
// on top of this.
constexpr int kTx = RTF_CHANNEL | RTF_POWER_LEVEL;
constexpr int kRx = RTF_CHANNEL | RTF_GENERATOR_LEVEL;
// Call-style rows show both levels. The two SMS rows use the two levels without RTF_CHANNEL, so
// their result line shows no channel.
constexpr int kCall = RTF_CHANNEL | RTF_POWER_LEVEL | RTF_GENERATOR_LEVEL;

// Each pairs a limit style with a value type. A measuring row ORs the same one into both flag
// words, so display and log agree. IsIntegerResultKind reads RTF_INT_VALUE from the log flags
// only; the RFOFFSET row has RTF_INT_VALUE in both words but its limits in the log word alone.
constexpr int kRange = RTF_RANGE_LIMITS | RTF_REAL_VALUE;
constexpr int kUpper = RTF_UPPER_LIMIT | RTF_REAL_VALUE;
constexpr int kIntRange = RTF_RANGE_LIMITS | RTF_INT_VALUE;
constexpr int kIntUpper = RTF_UPPER_LIMIT | RTF_INT_VALUE;

// clang-format off
constexpr std::array<ResultTypeDef, kResultTypeRowCount> kResultTypes = {{
    // step id, display text, data-log name, unit, display flags, log flags, kind flags
    {kHandOff, 28304, "HANDOFF", 0, kCall, kContext, kKindChannelOfStep},
    {kTestSpeechQuality, 28305, "SPEECH", 0, kCall, kContext},
    {kPlaceCall, 28306, "PLACECALL", 0, kCall | RTF_DIGITS, kContext | RTF_DIGITS},
    {kPageMobile, 28307, "PAGEMOBILE", 0, kCall, kContext},
    {kClearFromBs, 28308, "CLEARBS", 0, kCall, kContext},
    {kClearFromMs, 28309, "CLEARMS", 0, kCall, kContext},
    {kMeasurePower, 28310, "TXPWR", 28338, kTx | kRange, kContext | kRange, kKindHighLowVerdict},
    {kMeasurePowerProfile, 28311, "PROFILE", 0, kTx, kContext},
    {kMeasureTxFreq, 28312, "FREQ", 28339, kTx | kRange, kContext | kRange},
    {kMeasureTiming, 28313, "TIMING", 28340, kTx | RTF_TIMING_ADVANCE | kRange, kContext | kRange},
    {kMeasurePeakPhase, 28314, "PEAKPHASE", 28341, kTx | kUpper, kContext | kUpper},
    {kMeasureRmsPhase, 28315, "RMSPHASE", 28341, kTx | kUpper, kContext | kUpper},
    {kMeasureRxBer1, 28316, "BER1", 28342, kRx | kUpper, kContext | kUpper | RTF_SAMPLE_COUNT},
    {kMeasureRxBer2, 28317, "BER2", 28342, kRx | kUpper, kContext | kUpper | RTF_SAMPLE_COUNT},
    {kMeasureRxRber1b, 28318, "RBER1B", 28342, kRx | kUpper, kContext | kUpper | RTF_SAMPLE_COUNT},
    {kMeasureRxRber2, 28319, "RBER2", 28342, kRx | kUpper, kContext | kUpper | RTF_SAMPLE_COUNT},
    {kMeasureRxFer, 28320, "FER", 28342, kRx | kUpper, kContext | kUpper | RTF_SAMPLE_COUNT},
    {kMeasureRxLev, 28321, "RXLEV", 0, kRx | kIntRange, kContext | kIntRange},
    {kMeasureRxQual, 28322, "RXQUAL", 0, kRx | kIntUpper, kContext | kIntUpper},
    {kSetRfCableGain, 28344, "RFOFFSET", 28338, RTF_INT_VALUE,
     kIntRange | RTF_NO_VERDICT | RTF_SPLIT_OFFSETS},
    {kMobileTerminatedSms, 29614, "MTSMS", 0, RTF_POWER_LEVEL | RTF_GENERATOR_LEVEL, kContext},
    {kMobileOriginatedSms, 29617, "MOSMS", 0, RTF_POWER_LEVEL | RTF_GENERATOR_LEVEL | RTF_MESSAGE,
     kContext | RTF_MESSAGE},
    {kGprsHandoff, 61264, "GPRS_HANDOFF", 0, kCall, kContext, kKindChannelOfStep},
    {kGprsMeasurePower, 61265, "GPRS_TXPWR", 28338, kTx | kRange, kContext | kRange},
    {kGprsMeasurePowerProfile, 61266, "GPRS_PROFILE", 0, kTx, kContext},
    {kGprsMeasureTxFreq, 61267, "GPRS_FREQ", 28339, kTx | kRange, kContext | kRange},
    {kGprsMeasureTiming, 61268, "GPRS_TIMING", 28340, kTx | RTF_TIMING_ADVANCE | kRange, kContext | kRange},
    {kGprsMeasurePeakPhase, 61269, "GPRS_PEAKPHASE", 28341, kTx | kUpper, kContext | kUpper},
    {kGprsMeasureRmsPhase, 61270, "GPRS_RMSPHASE", 28341, kTx | kUpper, kContext | kUpper},
    {kGprsMeasureRxLev, 61273, "GPRS_RXLEV", 0, kRx | kIntRange, kContext | kIntRange},
    {kGprsMeasureRxQual, 61274, "GPRS_RXQUAL", 0, kRx | kIntUpper, kContext | kIntUpper},
    {kGprsMeasureRxBer, 61271, "GPRS_BER", 28342, kRx | kUpper | RTF_CODING_SCHEME,
     kContext | kUpper | RTF_CODING_SCHEME | RTF_SAMPLE_COUNT},
    {kGprsMeasureRxBler, 61272, "GPRS_BLER", 28342, kRx | kUpper | RTF_CODING_SCHEME,
     kContext | kUpper | RTF_CODING_SCHEME | RTF_SAMPLE_COUNT},
    {kGprsMeasureRxBerIfB, 61271, "GPRS_BER", 28342, kRx | kUpper | RTF_CODING_SCHEME,
     kContext | kUpper | RTF_CODING_SCHEME | RTF_SAMPLE_COUNT},
    {kGprsMeasureRxBlerIfA, 61272, "GPRS_BLER", 28342, kRx | kUpper | RTF_CODING_SCHEME,
     kContext | kUpper | RTF_CODING_SCHEME | RTF_SAMPLE_COUNT},
    {kGprsStartTestMode, 61286, "GPRS_START_TESTMODE", 0, kCall | RTF_TEST_MODE, kContext | RTF_TEST_MODE},
    {kGprsStopTestMode, 61287, "GPRS_STOP_TESTMODE", 0, kCall, kContext},
}};
// clang-format on

}  // namespace

// The span views the static array, so it stays valid for the whole program. It lists rows in table
// order, including the two pairs that share a log name.
std::span<const ResultTypeDef> ResultTypeTable() { return kResultTypes; }

// Linear scan over every row, where the first match wins. Any later row with the same step id
// would never be returned. Ids with no row, and negative or unknown numbers, fall through to
// nullptr.
const ResultTypeDef* FindResultType(int step_id) {
  for (const ResultTypeDef& row : kResultTypes) {
    if (row.step_id == step_id) return &row;
  }
  return nullptr;
}

// The comparison needs equal length and equal bytes against the row's C string. Every row has a
// non-empty log_name, so an empty name matches nothing and gives nullptr.
const ResultTypeDef* FindResultTypeByLogName(std::string_view log_name) {
  for (const ResultTypeDef& row : kResultTypes) {
    if (log_name == row.log_name) return &row;
  }
  return nullptr;
}

// Example: for kMeasurePower the TXPWR row has kKindHighLowVerdict, so asking for that bit gives
// true. For kMeasureTxFreq, kind_flags keeps its default 0, so the answer is false. Passing
// several bits asks whether any one of them is set.
bool ResultKindHas(int kind, int kind_flags) {
  const ResultTypeDef* row = FindResultType(kind);
  return row != nullptr && (row->kind_flags & kind_flags) != 0;
}

}  // namespace kestrova
