// What each request answers when its window is absent: not open yet, or
// gone. Nobody saw the request, so nothing goes on as if an operator had
// answered: a question backs out (Abort, Cancel, Ignore, values unchanged),
// a query finds nothing, and a display change is left undone. The bridge
// traces every such answer (ui_view_registry.h).
//
// These are the Absent() objects of the interfaces of ui_views.h. A test
// window derives from them to answer only the requests it is about.
#pragma once

#include "core/bridge/ui_views.h"

namespace kestrova {

// The box is shown here, as when there is no window at all: through the
// installed sink, else on stderr with its first button.
class AbsentMessageBoxView : public MessageBoxView {
 public:
  void ShowBox(UiMessageBoxArgs& args) override;
};

// Nothing is shown; no unit (43 keeps none, 44 has none), the history is
// not taken (its sender frees it), the Notes command is not run, the
// stabilise wait is not cancelled, advanced mode.
class AbsentMainWindowView : public MainWindowView {
 public:
  void SelectView(int) override {}
  void MarkManualTabGprs() override {}
  void SetStatusText(int) override {}
  void SetRunCounts(int, int, int, int) override {}
  int SetCurrentMobile(const char*, int, int) override { return 0; }
  int GetCurrentImei(char* buffer, size_t size) override;
  void SetScriptRunning(int) override {}
  void SetControlRunning(int) override {}
  void SetManualRunning(int) override {}
  void EnableManualButton() override {}
  void EnableImeiButton() override {}
  void SetHistoryBusy(int) override {}
  void RefreshView() override {}
  void ShowProtocolState(const ProtocolStateReport&) override {}
  void ShowManualAction(int) override {}
  int RunNotesCommand() override { return 1; }
  void UserAction(int) override {}
  void SetLinkStatusText(int) override {}
  int StabiliseWait(int) override { return 0; }
  bool HistoryReceived(void*) override { return false; }
  void SetScriptName(const char*) override {}
  int IsGoNogoMode() override { return 0; }
};

// The unit stays current, with its runs and repair data.
class AbsentUnitCompletionView : public UnitCompletionView {
 public:
  void CompleteUnit(int) override {}
};

// No rows: a discarded run stays in the store, as every run does until the
// page that lists it exists.
class AbsentAutoResultsView : public AutoResultsView {
 public:
  void OnRunsInserted(int) override {}
  void OnRunStarted(int) override {}
  void OnRunEnded(int) override {}
  void OnResultAdded(const RunRecord*, const ResultRecord*) override {}
  void OnRunDiscarded() override {}
  void OnRunRenamed(int) override {}
  void SetHistoryBusy(bool) override {}
};

class AbsentTraceView : public TraceView {
 public:
  void SetTraceMode(int, const char*) override {}
  void CloseTrace() override {}
  void RefreshTrace(int) override {}
};

class AbsentManualDisplayView : public ManualDisplayView {
 public:
  void SelectTraceKind(int) override {}
  void RefreshTxValues() override {}
  void RefreshRxValues() override {}
  void RefreshSettings(int) override {}
  void SetGprsMode(int) override {}
  void SetGprsState(int) override {}
  void SetGprsClassMode(int, int) override {}
  void RefreshCodingScheme() override {}
  void SetStateWord(int) override {}
  void SetProtocolLayout(int, int) override {}
  void RefreshStoredSettingsLists(int) override {}
  void EnableStoredSettingsControls() override {}
};

class AbsentManualSettingsView : public ManualSettingsView {
 public:
  void RefreshValues(int) override {}
  void SetGprsMode(int) override {}
  void SetProtocolState(int, int) override {}
  void SetSystemType(int) override {}
  void EnableApply(int) override {}
  void ShowSettings() override {}
};

class AbsentMobileInfoView : public MobileInfoView {
 public:
  void ShowInfo(int, intptr_t) override {}
};

class AbsentSmsView : public SmsView {
 public:
  void ShowSms(int) override {}
};

// No cable offset table is selected.
class AbsentGoNogoView : public GoNogoView {
 public:
  void SetScriptName(const char*) override {}
  void SetGoNogoState(int) override {}
  void ShowLastRunStatus() override {}
  std::string SelectedCableTable() override { return {}; }
};

// Abort (kWarnAbort): the run never goes on past a failure nobody saw.
class AbsentExecutionWarningView : public ExecutionWarningView {
 public:
  int ExecutionWarning(int, const char*, const char*, int) override { return 0; }
};

// 0, both values unchanged.
class AbsentHandoffView : public HandoffView {
 public:
  int HandoffPrompt(int*, int*) override { return 0; }
};

// Ignore: the data stays in the spool to be logged later.
class AbsentManagerBacklogView : public ManagerBacklogView {
 public:
  int AskBacklogChoice() override { return 3; }
};
class AbsentManagerLogView : public ManagerLogView {
 public:
  int AskLogChoice(std::string&) override { return 4; }
};

// Nothing chosen: the stored indexes stay as they were.
class AbsentTchSettingsView : public TchSettingsView {
 public:
  void RunTchSettingsDialog(int) override {}
};

// Cancel, the values unchanged.
class AbsentImportJobView : public ImportJobView {
 public:
  int ImportJobDetails(int*, std::string*, std::string*) override { return kIdCancel; }
};

}  // namespace kestrova
