// The views the bridge's requests reach: one small interface per window,
// which that window implements in its own file and registers for its life
// (ui_view_registry.h). The request numbers each member serves are noted
// beside it. Every member runs on the window thread; texts and records
// handed over belong to the sender, which waits meanwhile.
//
// Each interface names its window for the trace (kViewName) and has an
// answer for when that window is absent (Absent(), all stated in
// ui_absent_views.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/bridge/message_box.h"

namespace kestrova {

struct RunRecord;
struct ResultRecord;

// Request 60's words: those of GetProtocolStateGprs, then the digits.
struct ProtocolStateReport {
  int state = 0;
  int event = 0;
  int detail = 0;  // non-zero: the procedure timed out
  int no_bursts = 0;
  int registered = 0;
  std::string digits;  // the dialled digits
};

// The window that shows the program's message boxes (71).
class MessageBoxView {
 public:
  static constexpr char kViewName[] = "message box owner";
  static MessageBoxView& Absent();
  virtual ~MessageBoxView() = default;
  // Shows the box and stores the button pressed in args.result.
  virtual void ShowBox(UiMessageBoxArgs& args) = 0;
};

// The main window (CMainDlg): its tabs, status lines, unit, run state and
// the operator prompts it owns.
class MainWindowView {
 public:
  static constexpr char kViewName[] = "main window";
  static MainWindowView& Absent();
  virtual ~MainWindowView() = default;

  virtual void SelectView(int which) = 0;  // 0: 0 Rx layout, 1 Tx layout, 2 Auto Results
  virtual void MarkManualTabGprs() = 0;    // 24: the Manual Display tab's " [GPRS]"
  virtual void SetStatusText(int string_id) = 0;                           // 41
  virtual void SetRunCounts(int show, int tested, int passed, int failed) = 0;  // 42
  // 43: 1 when done, 0 when the operator kept the previous unit.
  virtual int SetCurrentMobile(const char* text, int imei_kind, int keep_last_run) = 0;
  // 44: the digits into `buffer` (`size` bytes); 1 when there is a unit.
  virtual int GetCurrentImei(char* buffer, size_t size) = 0;
  virtual void SetScriptRunning(int flag) = 0;                       // 52
  virtual void SetControlRunning(int flag) = 0;                      // 53
  virtual void SetManualRunning(int flag) = 0;                       // 54
  virtual void EnableManualButton() = 0;                             // 55
  virtual void EnableImeiButton() = 0;                               // 56
  virtual void SetHistoryBusy(int value) = 0;                        // 57
  virtual void RefreshView() = 0;                                    // 58
  virtual void ShowProtocolState(const ProtocolStateReport& report) = 0;  // 60
  virtual void ShowManualAction(int action) = 0;                     // 64
  virtual int RunNotesCommand() = 0;                                 // 66
  virtual void UserAction(int dialog_id) = 0;                        // 70: negative only closes
  virtual void SetLinkStatusText(int string_id) = 0;                 // 73
  virtual int StabiliseWait(int command) = 0;                        // 75: 1 when cancelled
  // 80: the unit history, whose ownership passes with the call; false when
  // it was not taken (the sender still owns it).
  virtual bool HistoryReceived(void* history) = 0;
  virtual void SetScriptName(const char* path) = 0;  // 100: nullptr names the current script
  virtual int IsGoNogoMode() = 0;                    // 102
};

// The unit completion of the main window (CMainDlg::CompleteUnit).
class UnitCompletionView {
 public:
  static constexpr char kViewName[] = "unit completion";
  static UnitCompletionView& Absent();
  virtual ~UnitCompletionView() = default;
  virtual void CompleteUnit(int with_dialog) = 0;  // 104 (0: the completion without dialog)
};

// The Auto Results page: one row per run of the current unit (48-51, 101,
// 106) and its Hints button while the history is fetched (57).
class AutoResultsView {
 public:
  static constexpr char kViewName[] = "Auto Results page";
  static AutoResultsView& Absent();
  virtual ~AutoResultsView() = default;

  virtual void OnRunsInserted(int count) = 0;                                       // 48
  virtual void OnRunStarted(int index) = 0;                                         // 49
  virtual void OnRunEnded(int index) = 0;                                           // 50
  virtual void OnResultAdded(const RunRecord* run, const ResultRecord* result) = 0;  // 51
  // 101: the last run's row goes and the run is deleted from the store.
  virtual void OnRunDiscarded() = 0;
  virtual void OnRunRenamed(int index) = 0;       // 106
  virtual void SetHistoryBusy(bool busy) = 0;     // 57
};

// The comms trace window (CTraceWnd).
class TraceView {
 public:
  static constexpr char kViewName[] = "trace window";
  static TraceView& Absent();
  virtual ~TraceView() = default;
  virtual void SetTraceMode(int kind, const char* title) = 0;  // 10
  virtual void CloseTrace() = 0;                               // 11
  virtual void RefreshTrace(int command) = 0;                  // 12
};

// The manual display windows (Tx-expanded 103 and Rx-expanded 104): the
// "current" one is that of the main window's layout, "both" are both.
class ManualDisplayView {
 public:
  static constexpr char kViewName[] = "manual display windows";
  static ManualDisplayView& Absent();
  virtual ~ManualDisplayView() = default;
  virtual void SelectTraceKind(int kind) = 0;                  // 10: current
  virtual void RefreshTxValues() = 0;                          // 20: current, forced
  virtual void RefreshRxValues() = 0;                          // 21: current, forced
  virtual void RefreshSettings(int flag) = 0;                  // 22: current
  virtual void SetGprsMode(int flag) = 0;                      // 23: both
  virtual void SetGprsState(int word) = 0;                     // 24: both keep it
  virtual void SetGprsClassMode(int auto_flag, int mode) = 0;  // 25: both
  virtual void RefreshCodingScheme() = 0;                      // 26: both
  virtual void SetStateWord(int word) = 0;                     // 27: both keep it
  virtual void SetProtocolLayout(int protocol_state, int modulation) = 0;  // 61: both
  virtual void RefreshStoredSettingsLists(int reload_groups) = 0;         // 90: both
  virtual void EnableStoredSettingsControls() = 0;                        // 92: both
};

// The Manual Mode Settings window (CManualSettingsDlg).
class ManualSettingsView {
 public:
  static constexpr char kViewName[] = "Manual Mode Settings window";
  static ManualSettingsView& Absent();
  virtual ~ManualSettingsView() = default;
  virtual void RefreshValues(int flag) = 0;                             // 22
  virtual void SetGprsMode(int flag) = 0;                               // 23
  virtual void SetProtocolState(int protocol_state, int modulation) = 0;  // 61
  virtual void SetSystemType(int system_type) = 0;                      // 62
  virtual void EnableApply(int flag) = 0;                               // 92 (1), 122
  virtual void ShowSettings() = 0;                                      // 121
};

// The mobile information window (CMobileInfoWnd).
class MobileInfoView {
 public:
  static constexpr char kViewName[] = "mobile information window";
  static MobileInfoView& Absent();
  virtual ~MobileInfoView() = default;
  virtual void ShowInfo(int command, intptr_t data) = 0;  // 65
};

// The SMS window (CSmsWnd).
class SmsView {
 public:
  static constexpr char kViewName[] = "SMS window";
  static SmsView& Absent();
  virtual ~SmsView() = default;
  virtual void ShowSms(int command) = 0;  // 67
};

// The Go/NoGo window.
class GoNogoView {
 public:
  static constexpr char kViewName[] = "Go/NoGo window";
  static GoNogoView& Absent();
  virtual ~GoNogoView() = default;
  virtual void SetScriptName(const char* path) = 0;  // 100: its script text
  virtual void SetGoNogoState(int state) = 0;        // 103: 0 to 4
  virtual void ShowLastRunStatus() = 0;              // 105
  // 107: the cable offset table selected in its table list.
  virtual std::string SelectedCableTable() = 0;
};

// The Test Execution Warning dialog (144): the dialog's result (kWarnAbort
// ...). `detail` and `second_line` may be null.
class ExecutionWarningView {
 public:
  static constexpr char kViewName[] = "Test Execution Warning dialog";
  static ExecutionWarningView& Absent();
  virtual ~ExecutionWarningView() = default;
  virtual int ExecutionWarning(int text_id, const char* detail, const char* second_line,
                               int kind) = 0;  // 72
};

// The Handoff dialog (160): 1 with both values read back on OK, else 0 and
// both unchanged.
class HandoffView {
 public:
  static constexpr char kViewName[] = "Handoff dialog";
  static HandoffView& Absent();
  virtual ~HandoffView() = default;
  virtual int HandoffPrompt(int* channel, int* timeslot) = 0;  // 74
};

// The Kestrova-Manager data-logging questions: the backlog (dialog 251:
// Log All 0, Prompt 1, Skip All 2, Ignore 3) and one unit (dialog 252:
// Log 0, Log All 1, Skip 2, Skip All 3, Ignore 4). The unit's IMEI text is
// the sender's string, which the dialog may rewrite.
class ManagerBacklogView {
 public:
  static constexpr char kViewName[] = "manager backlog dialog";
  static ManagerBacklogView& Absent();
  virtual ~ManagerBacklogView() = default;
  virtual int AskBacklogChoice() = 0;  // 76
};
class ManagerLogView {
 public:
  static constexpr char kViewName[] = "manager data-logging dialog";
  static ManagerLogView& Absent();
  virtual ~ManagerLogView() = default;
  virtual int AskLogChoice(std::string& imei) = 0;  // 77
};

// The TCH stored settings dialog over the manual loop's stored group and
// configuration indexes, which receive the operator's choice.
class TchSettingsView {
 public:
  static constexpr char kViewName[] = "TCH stored settings dialog";
  static TchSettingsView& Absent();
  virtual ~TchSettingsView() = default;
  virtual void RunTchSettingsDialog(int system_type) = 0;  // 91
};

// The Import Job Details dialog (175) preset with the three values:
// IDOK with the values the operator entered written back, or IDCANCEL with
// them unchanged.
class ImportJobView {
 public:
  static constexpr char kViewName[] = "Import Job Details dialog";
  static ImportJobView& Absent();
  virtual ~ImportJobView() = default;
  virtual int ImportJobDetails(int* key_kind, std::string* key, std::string* value) = 0;  // 93
};

}  // namespace kestrova
