// The one-line wrapper of each bridge request, named after the request
// whose number it sends (noted beside it); the results store's observer that
// turns its notifications into requests is bridge_results_observer.h in the
// results room. Each wrapper sends its
// request to the view of its window (ui_views.h) with its parameters and
// results captured by the work; a window that is absent gives its absent
// answer (ui_absent_views.h). A wrapper without a result returns what
// SendUiRequest returned (0: refused, no window or shutting down), one with
// a result returns that result (left as preset when refused).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/bridge/ui_bridge.h"

namespace kestrova {

struct RunRecord;
struct ResultRecord;

inline constexpr size_t kUiImeiBufferBytes = 64;

// A dialog built by the sender and run modally by the window thread (78).
class UiModalDialog {
 public:
  virtual ~UiModalDialog() = default;
  virtual int DoModal() = 0;
};

int UiShowAutoResults();                          // 0 with argument 2
int UiSetTraceMode(int kind, const char* title);  // 10
int UiCloseTrace();                               // 11
int UiRefreshTrace(int command);                  // 12
int UiRefreshManualTx();                          // 20
int UiRefreshManualRx();                          // 21
int UiRefreshManualSettings(int flag);            // 22
int UiSetManualGprsMode(int flag);                // 23
int UiSetManualGprsState(int word);               // 24
int UiSetGprsClassMode(int auto_flag, int mode);  // 25
int UiRefreshCodingScheme();                      // 26
int UiSetManualStateWord(int word);               // 27
// 43: the result of SetCurrentMobile.
int UiSetCurrentMobile(const char* imei, int imei_kind, int keep_last_run);
// 44: `buffer` holds kUiImeiBufferBytes; the result of GetCurrentImei.
int UiGetCurrentImei(char* buffer);
int UiShowProtocolState(int state, int event, int detail, int no_bursts, int registered,
                        const char* digits);                        // 60
int UiSetManualProtocolLayout(int protocol_state, int modulation);  // 61
int UiSetManualSystemType(int system_type);                         // 62
int UiShowManualAction(int action);                                 // 64
int UiShowMobileInfo(int command, intptr_t data);                   // 65
int UiRunNotesCommand();                                            // 66
int UiShowSmsReceived(int command);                                 // 67
int UiUserAction(int dialog_id);                                    // 70: negative only closes
// 72: the dialog's result.
int UiExecutionWarning(int text_id, const char* detail, const char* second_line, int kind);
int UiLinkStatusText(int string_id);  // 73
// 74: 1 with both values read back on OK, else 0 and both unchanged.
int UiHandoffPrompt(int* channel, int* timeslot);
// 75: 1 when the operator cancelled the wait.
int UiStabiliseWait(int command);
int UiManagerBacklogPrompt();                         // 76: the choice
int UiManagerLogPrompt(std::string* imei);            // 77: the choice
int UiDoModal(UiModalDialog* dialog);                 // 78: the dialog's result
int UiRefreshStoredSettingsLists(int reload_groups);  // 90
int UiTchSettingsDialog(int system_type);             // 91
int UiEnableManualControls();                         // 92
// 93: IDOK or IDCANCEL; on IDOK the three values were written back.
int UiImportJobDetails(int* key_kind, std::string* key, std::string* value);
int UiIsGoNogoMode();  // 102: the flag
int UiDone();          // 104
// 107: the cable offset table selected in the Go/NoGo window.
std::string UiGetGoNogoCableTable();
int UiShowManualSettings();                                     // 121
int UiEnableManualSettings(int flag);                           // 122
int UiStatusText(int string_id);                                // 41
int UiRunCounts(int show, int tested, int passed, int failed);  // 42
int UiRunsInserted(int count);                                  // 48
int UiRunStarted(int index);                                    // 49
int UiRunEnded(int index);                                      // 50
int UiResultAdded(RunRecord* run, ResultRecord* result);        // 51
int UiScriptRunning(int flag);                                  // 52
int UiControlScriptRunning(int flag);                           // 53
int UiManualModeRunning(int flag);                              // 54
int UiEnableManualButton();                                     // 55
int UiEnableImeiButton();                                       // 56
int UiSetHistoryBusy(int value);                                // 57
int UiRefreshView();                                            // 58
// 80: the unit history; 1 when the window side took it over, else (refused,
// or no window to take it) it is still the sender's.
int UiHistoryReceived(void* history);
// 100: the file name part of the path; nullptr names the current script.
int UiScriptName(const char* path);
int UiRunDiscarded();             // 101
int UiSetGoNogoState(int state);  // 103
int UiShowLastRunStatus();        // 105
int UiRunRenamed(int index);      // 106

}  // namespace kestrova
