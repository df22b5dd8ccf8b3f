// The request wrappers.
#include "core/ui_requests.h"

namespace kestrova {

int UiShowAutoResults() { return SendUiRequest(UIREQ_SELECT_VIEW, 2); }
int UiStatusText(int string_id) { return SendUiRequest(UIREQ_STATUS_TEXT, string_id); }

int UiRunCounts(int show, int tested, int passed, int failed) {
  UiRunCountsArgs args{show, tested, passed, failed};
  return SendUiRequest(UIREQ_RUN_COUNTS, UiArg(&args));
}

int UiRunsInserted(int count) { return SendUiRequest(UIREQ_RUNS_INSERTED, count); }
int UiRunStarted(int index) { return SendUiRequest(UIREQ_RUN_STARTED, index); }
int UiRunEnded(int index) { return SendUiRequest(UIREQ_RUN_ENDED, index); }

int UiResultAdded(RunRecord* run, ResultRecord* result) {
  UiResultAddedArgs args{run, result};
  return SendUiRequest(UIREQ_RESULT_ADDED, UiArg(&args));
}

int UiScriptRunning(int flag) { return SendUiRequest(UIREQ_SCRIPT_RUNNING, flag); }
int UiControlScriptRunning(int flag) { return SendUiRequest(UIREQ_CONTROL_RUNNING, flag); }
int UiManualModeRunning(int flag) { return SendUiRequest(UIREQ_MANUAL_RUNNING, flag); }
int UiEnableManualButton() { return SendUiRequest(UIREQ_ENABLE_MANUAL_BUTTON); }
int UiEnableImeiButton() { return SendUiRequest(UIREQ_ENABLE_IMEI_BUTTON); }
int UiSetHistoryBusy(int value) { return SendUiRequest(UIREQ_SET_HISTORY_BUSY, value); }
int UiRefreshView() { return SendUiRequest(UIREQ_REFRESH_VIEW); }

int UiHistoryReceived(void* history) {
  return SendUiRequest(UIREQ_HISTORY_RECEIVED, reinterpret_cast<intptr_t>(history));
}

int UiScriptName(const char* path) {
  return SendUiRequest(UIREQ_SCRIPT_NAME, reinterpret_cast<intptr_t>(path));
}

int UiRunDiscarded() { return SendUiRequest(UIREQ_RUN_DISCARDED); }
int UiSetGoNogoState(int state) { return SendUiRequest(UIREQ_GONOGO_STATE, state); }
int UiShowLastRunStatus() { return SendUiRequest(UIREQ_GONOGO_LAST_RUN); }
int UiRunRenamed(int index) { return SendUiRequest(UIREQ_RUN_RENAMED, index); }

}  // namespace kestrova
