// The request wrappers.
#include "core/ui_requests.h"

namespace kestrova {
namespace {

// IDOK, as the import dialog ends.
inline constexpr int kUiIdOk = 1;

}  // namespace

// Each wrapper that returns SendUiRequest gives 0 when the bridge is closed or the request is
// withdrawn, 1 when the request is done from another thread, and the handler's result on the UI
// thread.
int UiShowAutoResults() { return SendUiRequest(UIREQ_SELECT_VIEW, 2); }
// args lives on this stack. The pointer stays valid because SendUiRequest returns only once the
// window side has finished with it or never received it. title is read by the window side, so it
// must outlive the call.
int UiSetTraceMode(int kind, const char* title) {
  UiTraceModeArgs args{kind, title};
  return SendUiRequest(UIREQ_TRACE_MODE, UiArg(&args));
}
int UiCloseTrace() { return SendUiRequest(UIREQ_TRACE_CLOSE); }
int UiRefreshTrace(int command) { return SendUiRequest(UIREQ_TRACE_REFRESH, command); }
int UiRefreshManualTx() { return SendUiRequest(UIREQ_MANUAL_TX_VALUES); }
int UiRefreshManualRx() { return SendUiRequest(UIREQ_MANUAL_RX_VALUES); }
int UiRefreshManualSettings(int flag) { return SendUiRequest(UIREQ_MANUAL_SETTINGS_VALUES, flag); }
int UiSetManualGprsMode(int flag) { return SendUiRequest(UIREQ_MANUAL_GPRS_MODE, flag); }
int UiSetManualGprsState(int word) { return SendUiRequest(UIREQ_MANUAL_GPRS_STATE, word); }

int UiSetGprsClassMode(int auto_flag, int mode) {
  UiGprsClassArgs args{auto_flag, mode};
  return SendUiRequest(UIREQ_MANUAL_GPRS_CLASS, UiArg(&args));
}

int UiRefreshCodingScheme() { return SendUiRequest(UIREQ_MANUAL_CODING_SCHEME); }
int UiSetManualStateWord(int word) { return SendUiRequest(UIREQ_MANUAL_STATE_WORD, word); }

// The result field starts at 0, so a request that is not carried out returns 0; the return value
// of SendUiRequest is ignored.
int UiSetCurrentMobile(const char* imei, int imei_kind, int keep_last_run) {
  UiSetMobileArgs args{imei, imei_kind, keep_last_run, 0};
  SendUiRequest(UIREQ_SET_MOBILE, UiArg(&args));
  return args.result;
}

int UiGetCurrentImei(char* buffer) {
  UiGetImeiArgs args{buffer, 0};
  SendUiRequest(UIREQ_GET_IMEI, UiArg(&args));
  return args.result;
}

int UiShowProtocolState(int state, int event, int detail, int no_bursts, int registered,
                        const char* digits) {
  UiProtocolStateArgs args{state, event, detail, no_bursts, registered, digits};
  return SendUiRequest(UIREQ_PROTOCOL_STATE, UiArg(&args));
}

int UiSetManualProtocolLayout(int protocol_state, int modulation) {
  UiProtocolLayoutArgs args{protocol_state, modulation};
  return SendUiRequest(UIREQ_MANUAL_PROTOCOL_LAYOUT, UiArg(&args));
}

int UiSetManualSystemType(int system_type) {
  UiSystemTypeArgs args{system_type};
  return SendUiRequest(UIREQ_MANUAL_SYSTEM_TYPE, UiArg(&args));
}

int UiShowManualAction(int action) { return SendUiRequest(UIREQ_MANUAL_ACTION, action); }

int UiShowMobileInfo(int command, intptr_t data) {
  UiMobileInfoArgs args{command, data};
  return SendUiRequest(UIREQ_MOBILE_INFO, UiArg(&args));
}

int UiRunNotesCommand() { return SendUiRequest(UIREQ_RUN_NOTES_COMMAND); }
int UiShowSmsReceived(int command) { return SendUiRequest(UIREQ_SMS_RECEIVED, command); }
// The test-set download sends -1 here to close its initialising prompt.
int UiUserAction(int dialog_id) { return SendUiRequest(UIREQ_USER_ACTION, dialog_id); }

int UiExecutionWarning(int text_id, const char* detail, const char* second_line, int kind) {
  UiExecutionWarningArgs args{text_id, detail, second_line, kind, 0};
  SendUiRequest(UIREQ_EXECUTION_WARNING, UiArg(&args));
  return args.result;
}

int UiLinkStatusText(int string_id) { return SendUiRequest(UIREQ_LINK_STATUS, string_id); }

// channel and timeslot go in as the current values and are written back only when the result is 1.
// Otherwise the caller's values stay unchanged.
int UiHandoffPrompt(int* channel, int* timeslot) {
  UiHandoffArgs args{*channel, *timeslot, 0};
  SendUiRequest(UIREQ_HANDOFF_PROMPT, UiArg(&args));
  if (args.result == 1) {
    *channel = args.channel;
    *timeslot = args.timeslot;
  }
  return args.result;
}

// Returns the cancelled flag rather than the send result; the flag is 0 when the request is not
// carried out.
int UiStabiliseWait(int command) {
  UiStabiliseArgs args{command, 0};
  SendUiRequest(UIREQ_STABILISE_WAIT, UiArg(&args));
  return args.cancelled;
}

int UiManagerBacklogPrompt() {
  UiResultArgs args;
  SendUiRequest(UIREQ_MANAGER_BACKLOG, UiArg(&args));
  return args.result;
}

int UiManagerLogPrompt(std::string* imei) {
  UiManagerLogArgs args{imei, 0};
  SendUiRequest(UIREQ_MANAGER_LOG_PROMPT, UiArg(&args));
  return args.result;
}

// Uses the same request code as OnWindowThread, but passes an args pointer where OnWindowThread
// passes argument 0 and a work function.
int UiDoModal(UiModalDialog* dialog) {
  UiDoModalArgs args{dialog, 0};
  SendUiRequest(UIREQ_DO_MODAL, UiArg(&args));
  return args.result;
}

int UiRefreshStoredSettingsLists(int reload_groups) {
  return SendUiRequest(UIREQ_MANUAL_STORED_LISTS, reload_groups);
}
int UiTchSettingsDialog(int system_type) {
  return SendUiRequest(UIREQ_TCH_SETTINGS_DIALOG, system_type);
}
int UiEnableManualControls() { return SendUiRequest(UIREQ_MANUAL_ENABLE_CONTROLS); }

// key and value are handed over as pointers for the window side to write. key_kind changes only
// when the dialog ends with kUiIdOk: a result of 1 updates it, and any other result keeps the
// caller's value.
int UiImportJobDetails(int* key_kind, std::string* key, std::string* value) {
  UiImportJobArgs args{*key_kind, key, value, 0};
  SendUiRequest(UIREQ_IMPORT_JOB_DETAILS, UiArg(&args));
  if (args.result == kUiIdOk) *key_kind = args.key_kind;
  return args.result;
}

int UiIsGoNogoMode() {
  UiResultArgs args;
  SendUiRequest(UIREQ_IS_GONOGO, UiArg(&args));
  return args.result;
}

int UiDone() { return SendUiRequest(UIREQ_DONE); }

// The table starts empty and is written through the args pointer, so a request that is not carried
// out returns an empty string.
std::string UiGetGoNogoCableTable() {
  std::string table;
  UiCableTableArgs args{&table};
  SendUiRequest(UIREQ_GONOGO_CABLE_TABLE, UiArg(&args));
  return table;
}

int UiShowManualSettings() { return SendUiRequest(UIREQ_SHOW_MANUAL_SETTINGS); }
int UiEnableManualSettings(int flag) { return SendUiRequest(UIREQ_ENABLE_MANUAL_SETTINGS, flag); }

int UiStatusText(int string_id) { return SendUiRequest(UIREQ_STATUS_TEXT, string_id); }

int UiRunCounts(int show, int tested, int passed, int failed) {
  UiRunCountsArgs args{show, tested, passed, failed};
  return SendUiRequest(UIREQ_RUN_COUNTS, UiArg(&args));
}

int UiRunsInserted(int count) { return SendUiRequest(UIREQ_RUNS_INSERTED, count); }
int UiRunStarted(int index) { return SendUiRequest(UIREQ_RUN_STARTED, index); }
int UiRunEnded(int index) { return SendUiRequest(UIREQ_RUN_ENDED, index); }

// Both records are passed by pointer; this wrapper neither copies nor frees them.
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

// The pointer travels as the intptr_t argument and must stay valid until this call returns.
int UiHistoryReceived(void* history) {
  return SendUiRequest(UIREQ_HISTORY_RECEIVED, reinterpret_cast<intptr_t>(history));
}

// path is passed as a raw pointer, so the string must stay valid while this call waits for the
// window side.
int UiScriptName(const char* path) {
  return SendUiRequest(UIREQ_SCRIPT_NAME, reinterpret_cast<intptr_t>(path));
}

int UiRunDiscarded() { return SendUiRequest(UIREQ_RUN_DISCARDED); }
int UiSetGoNogoState(int state) { return SendUiRequest(UIREQ_GONOGO_STATE, state); }
int UiShowLastRunStatus() { return SendUiRequest(UIREQ_GONOGO_LAST_RUN); }
int UiRunRenamed(int index) { return SendUiRequest(UIREQ_RUN_RENAMED, index); }

}  // namespace kestrova
