// The table of result kinds.
#include "core/result_types.h"

#include <array>

namespace kestrova {
namespace {

// Each row holds a step id, a text id, a log name, a second text id (0 where a row has none) and
// two masks. The rows for 106 and 119 share the text id and log name "GPRS_BER", and 107 and 120
// share "GPRS_BLER".
constexpr std::array<ResultTypeDef, kResultTypeRowCount> kResultTypes = {{
    {4, 28304, "HANDOFF", 0, 0x000B, 0x000F},
    {25, 28305, "SPEECH", 0, 0x000B, 0x000F},
    {16, 28306, "PLACECALL", 0, 0x040B, 0x040F},
    {15, 28307, "PAGEMOBILE", 0, 0x000B, 0x000F},
    {19, 28308, "CLEARBS", 0, 0x000B, 0x000F},
    {5, 28309, "CLEARMS", 0, 0x000B, 0x000F},
    {23, 28310, "TXPWR", 28338, 0x0113, 0x011F},
    {6, 28311, "PROFILE", 0, 0x0003, 0x000F},
    {9, 28312, "FREQ", 28339, 0x0113, 0x011F},
    {7, 28313, "TIMING", 28340, 0x0117, 0x011F},
    {24, 28314, "PEAKPHASE", 28341, 0x0123, 0x012F},
    {8, 28315, "RMSPHASE", 28341, 0x0123, 0x012F},
    {10, 28316, "BER1", 28342, 0x0129, 0x1012F},
    {11, 28317, "BER2", 28342, 0x0129, 0x1012F},
    {12, 28318, "RBER1B", 28342, 0x0129, 0x1012F},
    {13, 28319, "RBER2", 28342, 0x0129, 0x1012F},
    {14, 28320, "FER", 28342, 0x0129, 0x1012F},
    {17, 28321, "RXLEV", 0, 0x0219, 0x021F},
    {18, 28322, "RXQUAL", 0, 0x0229, 0x022F},
    {2, 28344, "RFOFFSET", 28338, 0x0200, 0x60210},
    {27, 29614, "MTSMS", 0, 0x000A, 0x000F},
    {28, 29617, "MOSMS", 0, 0x080A, 0x080F},
    {96, 61264, "GPRS_HANDOFF", 0, 0x000B, 0x000F},
    {98, 61265, "GPRS_TXPWR", 28338, 0x0113, 0x011F},
    {99, 61266, "GPRS_PROFILE", 0, 0x0003, 0x000F},
    {103, 61267, "GPRS_FREQ", 28339, 0x0113, 0x011F},
    {100, 61268, "GPRS_TIMING", 28340, 0x0117, 0x011F},
    {102, 61269, "GPRS_PEAKPHASE", 28341, 0x0123, 0x012F},
    {101, 61270, "GPRS_RMSPHASE", 28341, 0x0123, 0x012F},
    {104, 61273, "GPRS_RXLEV", 0, 0x0219, 0x021F},
    {105, 61274, "GPRS_RXQUAL", 0, 0x0229, 0x022F},
    {106, 61271, "GPRS_BER", 28342, 0x2129, 0x1212F},
    {107, 61272, "GPRS_BLER", 28342, 0x2129, 0x1212F},
    {119, 61271, "GPRS_BER", 28342, 0x2129, 0x1212F},
    {120, 61272, "GPRS_BLER", 28342, 0x2129, 0x1212F},
    {116, 61286, "GPRS_START_TESTMODE", 0, 0x100B, 0x100F},
    {117, 61287, "GPRS_STOP_TESTMODE", 0, 0x000B, 0x000F},
}};

}  // namespace

// The span covers every row in table order.
std::span<const ResultTypeDef> ResultTypeTable() { return kResultTypes; }

// This is a linear search that returns the first row with this step id. It returns null when no
// row matches, so callers must check before using the result.
const ResultTypeDef* FindResultType(int step_id) {
  for (const ResultTypeDef& row : kResultTypes) {
    if (row.step_id == step_id) return &row;
  }
  return nullptr;
}

// The comparison is exact and case-sensitive. Because rows are searched in order, "GPRS_BER"
// always finds the row for step id 106 and never the one for 119; the same holds for "GPRS_BLER"
// with 107 and 120.
const ResultTypeDef* FindResultTypeByLogName(std::string_view log_name) {
  for (const ResultTypeDef& row : kResultTypes) {
    if (log_name == row.log_name) return &row;
  }
  return nullptr;
}

}  // namespace kestrova
