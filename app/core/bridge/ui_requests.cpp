// The request wrappers: each sends its request's work to its window's view.
#include "core/bridge/ui_requests.h"

#include "core/bridge/ui_view_registry.h"
#include "core/bridge/ui_views.h"

namespace kestrova {
namespace {

// IDOK, as the dialogs end.
inline constexpr int kUiIdOk = 1;

}  // namespace

// Selects view 2 (Auto Results in SelectView's numbering) and sends the same 2 as the traced
// value, so the trace shows which view was asked for; a work without a result makes a delivered
// send return 1.
int UiShowAutoResults() {
  return SendToView<MainWindowView>(UIREQ_SELECT_VIEW, 2, [](MainWindowView& v) { v.SelectView(2); });
}

int UiSetTraceMode(int kind, const char* title) {
  const UiRequestCode code = UIREQ_TRACE_MODE;
  // Calls SendUiRequest directly because one request updates two views: each is looked up on its
  // own, so an absent trace window still lets the manual display take the new kind, and the work
  // returns 1 itself.
  return SendUiRequest(code, 0, [&] {
    UiViewFor<TraceView>(code).SetTraceMode(kind, title);
    UiViewFor<ManualDisplayView>(code).SelectTraceKind(kind);
    return 1;
  });
}

int UiCloseTrace() {
  return SendToView<TraceView>(UIREQ_TRACE_CLOSE, 0, [](TraceView& v) { v.CloseTrace(); });
}
int UiRefreshTrace(int command) {
  // `command` is both the traced value and the argument, so the trace line shows which refresh was
  // asked for.
  return SendToView<TraceView>(UIREQ_TRACE_REFRESH, command,
                               [&](TraceView& v) { v.RefreshTrace(command); });
}

int UiRefreshManualTx() {
  return SendToView<ManualDisplayView>(UIREQ_MANUAL_TX_VALUES, 0,
                                       [](ManualDisplayView& v) { v.RefreshTxValues(); });
}
int UiRefreshManualRx() {
  return SendToView<ManualDisplayView>(UIREQ_MANUAL_RX_VALUES, 0,
                                       [](ManualDisplayView& v) { v.RefreshRxValues(); });
}

int UiRefreshManualSettings(int flag) {
  const UiRequestCode code = UIREQ_MANUAL_SETTINGS_VALUES;
  // The display is refreshed before the settings window, with the same `flag`, which is also
  // traced.
  return SendUiRequest(code, flag, [&] {
    UiViewFor<ManualDisplayView>(code).RefreshSettings(flag);
    UiViewFor<ManualSettingsView>(code).RefreshValues(flag);
    return 1;
  });
}

int UiSetManualGprsMode(int flag) {
  const UiRequestCode code = UIREQ_MANUAL_GPRS_MODE;
  // Both windows get the same flag in one window-thread pass, so neither shows a GPRS mode the
  // other has not yet received.
  return SendUiRequest(code, flag, [&] {
    UiViewFor<ManualDisplayView>(code).SetGprsMode(flag);
    UiViewFor<ManualSettingsView>(code).SetGprsMode(flag);
    return 1;
  });
}

int UiSetManualGprsState(int word) {
  const UiRequestCode code = UIREQ_MANUAL_GPRS_STATE;
  // The state word is kept by the display; the main window then marks its Manual Display tab,
  // which needs no value.
  return SendUiRequest(code, word, [&] {
    UiViewFor<ManualDisplayView>(code).SetGprsState(word);
    UiViewFor<MainWindowView>(code).MarkManualTabGprs();
    return 1;
  });
}

int UiSetGprsClassMode(int auto_flag, int mode) {
  return SendToView<ManualDisplayView>(
      UIREQ_MANUAL_GPRS_CLASS, 0, [&](ManualDisplayView& v) { v.SetGprsClassMode(auto_flag, mode); });
}

int UiRefreshCodingScheme() {
  return SendToView<ManualDisplayView>(UIREQ_MANUAL_CODING_SCHEME, 0,
                                       [](ManualDisplayView& v) { v.RefreshCodingScheme(); });
}
int UiSetManualStateWord(int word) {
  return SendToView<ManualDisplayView>(UIREQ_MANUAL_STATE_WORD, word,
                                       [&](ManualDisplayView& v) { v.SetStateWord(word); });
}

int UiSetCurrentMobile(const char* imei, int imei_kind, int keep_last_run) {
  int result = 0;
  // `result` stays 0 when the send is refused, because the work never runs; the send's own value
  // is ignored since this work returns nothing and would give 1.
  SendToView<MainWindowView>(UIREQ_SET_MOBILE, 0, [&](MainWindowView& v) {
    result = v.SetCurrentMobile(imei, imei_kind, keep_last_run);
  });
  return result;
}

int UiGetCurrentImei(char* buffer) {
  int result = 0;
  SendToView<MainWindowView>(UIREQ_GET_IMEI, 0, [&](MainWindowView& v) {
    // The buffer size is fixed here, so every caller must hand over at least kUiImeiBufferBytes
    // bytes.
    result = v.GetCurrentImei(buffer, kUiImeiBufferBytes);
  });
  return result;
}

int UiShowProtocolState(int state, int event, int detail, int no_bursts, int registered,
                        const char* digits) {
  // A null `digits` becomes an empty string, so the report's std::string is never built from a
  // null pointer; the report lives on the sender's stack and is read by reference while the sender
  // waits.
  const ProtocolStateReport report{state, event, detail, no_bursts, registered,
                                   digits != nullptr ? digits : ""};
  return SendToView<MainWindowView>(UIREQ_PROTOCOL_STATE, 0,
                                    [&](MainWindowView& v) { v.ShowProtocolState(report); });
}

int UiSetManualProtocolLayout(int protocol_state, int modulation) {
  const UiRequestCode code = UIREQ_MANUAL_PROTOCOL_LAYOUT;
  return SendUiRequest(code, 0, [&] {
    UiViewFor<ManualDisplayView>(code).SetProtocolLayout(protocol_state, modulation);
    UiViewFor<ManualSettingsView>(code).SetProtocolState(protocol_state, modulation);
    return 1;
  });
}

int UiSetManualSystemType(int system_type) {
  return SendToView<ManualSettingsView>(UIREQ_MANUAL_SYSTEM_TYPE, system_type,
                                        [&](ManualSettingsView& v) { v.SetSystemType(system_type); });
}

int UiShowManualAction(int action) {
  return SendToView<MainWindowView>(UIREQ_MANUAL_ACTION, action,
                                    [&](MainWindowView& v) { v.ShowManualAction(action); });
}

int UiShowMobileInfo(int command, intptr_t data) {
  return SendToView<MobileInfoView>(UIREQ_MOBILE_INFO, 0,
                                    [&](MobileInfoView& v) { v.ShowInfo(command, data); });
}

int UiRunNotesCommand() {
  // This work returns an int, so SendToView passes RunNotesCommand's value straight back instead
  // of 1; a refused send still gives 0.
  return SendToView<MainWindowView>(UIREQ_RUN_NOTES_COMMAND, 0,
                                    [](MainWindowView& v) { return v.RunNotesCommand(); });
}

int UiShowSmsReceived(int command) {
  return SendToView<SmsView>(UIREQ_SMS_RECEIVED, command, [&](SmsView& v) { v.ShowSms(command); });
}

int UiUserAction(int dialog_id) {
  return SendToView<MainWindowView>(UIREQ_USER_ACTION, dialog_id,
                                    [&](MainWindowView& v) { v.UserAction(dialog_id); });
}

int UiExecutionWarning(int text_id, const char* detail, const char* second_line, int kind) {
  int result = 0;
  // A refused send leaves `result` at 0 and shows no dialog.
  SendToView<ExecutionWarningView>(UIREQ_EXECUTION_WARNING, 0, [&](ExecutionWarningView& v) {
    result = v.ExecutionWarning(text_id, detail, second_line, kind);
  });
  return result;
}

int UiLinkStatusText(int string_id) {
  return SendToView<MainWindowView>(UIREQ_LINK_STATUS, string_id,
                                    [&](MainWindowView& v) { v.SetLinkStatusText(string_id); });
}

int UiHandoffPrompt(int* channel, int* timeslot) {
  // The dialog edits copies, so the caller's values change only on a result of 1. For example,
  // with 62 and 3 asked: OK with 70 and 2 writes back 70 and 2; cancel, or a refused send (result
  // 0), leaves 62 and 3.
  int asked_channel = *channel, asked_timeslot = *timeslot;
  int result = 0;
  SendToView<HandoffView>(UIREQ_HANDOFF_PROMPT, 0, [&](HandoffView& v) {
    result = v.HandoffPrompt(&asked_channel, &asked_timeslot);
  });
  if (result == 1) {
    *channel = asked_channel;
    *timeslot = asked_timeslot;
  }
  return result;
}

int UiStabiliseWait(int command) {
  int cancelled = 0;
  // A refused send returns 0, which reads as "not cancelled".
  SendToView<MainWindowView>(UIREQ_STABILISE_WAIT, command,
                             [&](MainWindowView& v) { cancelled = v.StabiliseWait(command); });
  return cancelled;
}

int UiManagerBacklogPrompt() {
  int choice = 3;  // refused at shutdown: Ignore keeps the waiting units
  SendToView<ManagerBacklogView>(UIREQ_MANAGER_BACKLOG, 0,
                                 [&](ManagerBacklogView& v) { choice = v.AskBacklogChoice(); });
  return choice;
}

int UiManagerLogPrompt(std::string* imei) {
  int choice = 0;
  // `imei` must not be null: it is dereferenced on the window thread, and the dialog may rewrite
  // the sender's string in place; a refused send leaves the choice at 0.
  SendToView<ManagerLogView>(UIREQ_MANAGER_LOG_PROMPT, 0,
                             [&](ManagerLogView& v) { choice = v.AskLogChoice(*imei); });
  return choice;
}

int UiDoModal(UiModalDialog* dialog) {
  // The dialog is the work itself: it needs no window's view.
  int result = 0;
  // The send's own value is ignored: `result` carries the dialog's answer, and stays 0 when the
  // send is refused. A null dialog answers kIdCancel without showing anything.
  SendUiRequest(UIREQ_DO_MODAL, 0, [&] {
    result = dialog != nullptr ? dialog->DoModal() : kIdCancel;
    return result;
  });
  return result;
}

int UiRefreshStoredSettingsLists(int reload_groups) {
  // `reload_groups` is traced and passed unchanged to the display, which refreshes both of its
  // windows.
  return SendToView<ManualDisplayView>(
      UIREQ_MANUAL_STORED_LISTS, reload_groups,
      [&](ManualDisplayView& v) { v.RefreshStoredSettingsLists(reload_groups); });
}

int UiTchSettingsDialog(int system_type) {
  // The system type is traced and passed to the dialog, which writes the operator's choice into
  // the manual loop's stored indexes.
  return SendToView<TchSettingsView>(UIREQ_TCH_SETTINGS_DIALOG, system_type,
                                     [&](TchSettingsView& v) { v.RunTchSettingsDialog(system_type); });
}

int UiEnableManualControls() {
  const UiRequestCode code = UIREQ_MANUAL_ENABLE_CONTROLS;
  // Enables the display's stored-settings controls first, then the settings window's Apply with a
  // fixed 1.
  return SendUiRequest(code, 0, [&] {
    UiViewFor<ManualDisplayView>(code).EnableStoredSettingsControls();
    UiViewFor<ManualSettingsView>(code).EnableApply(1);
    return 1;
  });
}

int UiImportJobDetails(int* key_kind, std::string* key, std::string* value) {
  // Only the kind is copied; `key` and `value` go to the dialog directly, which by its interface
  // writes them back only on IDOK.
  int asked_kind = *key_kind;
  int result = 0;
  SendToView<ImportJobView>(UIREQ_IMPORT_JOB_DETAILS, 0, [&](ImportJobView& v) {
    result = v.ImportJobDetails(&asked_kind, key, value);
  });
  // A refused send gives 0, which is not kUiIdOk, so the kind then stays as the caller set it.
  if (result == kUiIdOk) *key_kind = asked_kind;
  return result;
}

int UiIsGoNogoMode() {
  // A refused send reads as "not in Go/NoGo mode".
  int gonogo = 0;
  SendToView<MainWindowView>(UIREQ_IS_GONOGO, 0,
                             [&](MainWindowView& v) { gonogo = v.IsGoNogoMode(); });
  return gonogo;
}

int UiDone() {
  // Passes 0, the completion without dialog.
  return SendToView<UnitCompletionView>(UIREQ_DONE, 0,
                                        [](UnitCompletionView& v) { v.CompleteUnit(0); });
}

std::string UiGetGoNogoCableTable() {
  std::string table;
  // Returns an empty table when the send is refused.
  SendToView<GoNogoView>(UIREQ_GONOGO_CABLE_TABLE, 0,
                         [&](GoNogoView& v) { table = v.SelectedCableTable(); });
  return table;
}

int UiShowManualSettings() {
  return SendToView<ManualSettingsView>(UIREQ_SHOW_MANUAL_SETTINGS, 0,
                                        [](ManualSettingsView& v) { v.ShowSettings(); });
}
int UiEnableManualSettings(int flag) {
  return SendToView<ManualSettingsView>(UIREQ_ENABLE_MANUAL_SETTINGS, flag,
                                        [&](ManualSettingsView& v) { v.EnableApply(flag); });
}

int UiStatusText(int string_id) {
  return SendToView<MainWindowView>(UIREQ_STATUS_TEXT, string_id,
                                    [&](MainWindowView& v) { v.SetStatusText(string_id); });
}

int UiRunCounts(int show, int tested, int passed, int failed) {
  // Four counts cannot fit in one traced value, so 0 is traced.
  return SendToView<MainWindowView>(UIREQ_RUN_COUNTS, 0, [&](MainWindowView& v) {
    v.SetRunCounts(show, tested, passed, failed);
  });
}

int UiRunsInserted(int count) {
  return SendToView<AutoResultsView>(UIREQ_RUNS_INSERTED, count,
                                     [&](AutoResultsView& v) { v.OnRunsInserted(count); });
}
int UiRunStarted(int index) {
  return SendToView<AutoResultsView>(UIREQ_RUN_STARTED, index,
                                     [&](AutoResultsView& v) { v.OnRunStarted(index); });
}
int UiRunEnded(int index) {
  return SendToView<AutoResultsView>(UIREQ_RUN_ENDED, index,
                                     [&](AutoResultsView& v) { v.OnRunEnded(index); });
}

int UiResultAdded(RunRecord* run, ResultRecord* result) {
  // The run and result pointers go to const pointer parameters: the page reads them while the
  // sender waits.
  return SendToView<AutoResultsView>(UIREQ_RESULT_ADDED, 0,
                                     [&](AutoResultsView& v) { v.OnResultAdded(run, result); });
}

int UiScriptRunning(int flag) {
  return SendToView<MainWindowView>(UIREQ_SCRIPT_RUNNING, flag,
                                    [&](MainWindowView& v) { v.SetScriptRunning(flag); });
}
int UiControlScriptRunning(int flag) {
  return SendToView<MainWindowView>(UIREQ_CONTROL_RUNNING, flag,
                                    [&](MainWindowView& v) { v.SetControlRunning(flag); });
}
int UiManualModeRunning(int flag) {
  return SendToView<MainWindowView>(UIREQ_MANUAL_RUNNING, flag,
                                    [&](MainWindowView& v) { v.SetManualRunning(flag); });
}
int UiEnableManualButton() {
  return SendToView<MainWindowView>(UIREQ_ENABLE_MANUAL_BUTTON, 0,
                                    [](MainWindowView& v) { v.EnableManualButton(); });
}
int UiEnableImeiButton() {
  return SendToView<MainWindowView>(UIREQ_ENABLE_IMEI_BUTTON, 0,
                                    [](MainWindowView& v) { v.EnableImeiButton(); });
}

int UiSetHistoryBusy(int value) {
  const UiRequestCode code = UIREQ_SET_HISTORY_BUSY;
  return SendUiRequest(code, value, [&] {
    // The page first: the main window's command update then sees its state.
    UiViewFor<AutoResultsView>(code).SetHistoryBusy(value != 0);
    // The page got `value != 0` as a bool; the main window gets the raw int.
    UiViewFor<MainWindowView>(code).SetHistoryBusy(value);
    return 1;
  });
}

int UiRefreshView() {
  return SendToView<MainWindowView>(UIREQ_REFRESH_VIEW, 0, [](MainWindowView& v) { v.RefreshView(); });
}

int UiHistoryReceived(void* history) {
  bool taken = false;
  // The history's address is the traced value.
  SendToView<MainWindowView>(UIREQ_HISTORY_RECEIVED, reinterpret_cast<intptr_t>(history),
                             [&](MainWindowView& v) { taken = v.HistoryReceived(history); });
  // Maps the view's bool to 1 or 0; on 0, whether refused or not taken, the caller still owns the
  // history.
  return taken ? 1 : 0;
}

int UiScriptName(const char* path) {
  const UiRequestCode code = UIREQ_SCRIPT_NAME;
  // The path's address is traced; a null path is passed to both views, where it names the current
  // script.
  return SendUiRequest(code, reinterpret_cast<intptr_t>(path), [&] {
    UiViewFor<MainWindowView>(code).SetScriptName(path);
    UiViewFor<GoNogoView>(code).SetScriptName(path);
    return 1;
  });
}

int UiRunDiscarded() {
  // The page drops the last run's row and the run is deleted from the store.
  return SendToView<AutoResultsView>(UIREQ_RUN_DISCARDED, 0,
                                     [](AutoResultsView& v) { v.OnRunDiscarded(); });
}
int UiSetGoNogoState(int state) {
  // The state is traced and passed unchanged; the view takes 0 to 4.
  return SendToView<GoNogoView>(UIREQ_GONOGO_STATE, state,
                                [&](GoNogoView& v) { v.SetGoNogoState(state); });
}
int UiShowLastRunStatus() {
  // No value: the Go/NoGo window shows the status of the last run.
  return SendToView<GoNogoView>(UIREQ_GONOGO_LAST_RUN, 0,
                                [](GoNogoView& v) { v.ShowLastRunStatus(); });
}
int UiRunRenamed(int index) {
  // `index` is both the traced value and the renamed run's row.
  return SendToView<AutoResultsView>(UIREQ_RUN_RENAMED, index,
                                     [&](AutoResultsView& v) { v.OnRunRenamed(index); });
}

}  // namespace kestrova
