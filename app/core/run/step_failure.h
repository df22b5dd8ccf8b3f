// What a failed step leads to: the run goes on, stops, pauses into manual
// mode or tries the step again, decided by FailMode (0 Continue, 1 Pause,
// 2 Abort), by the Go/NoGo mode and by the operator's answer to the "Test
// Execution Warning" dialog (or, for a timed-out call procedure in Go/NoGo
// mode, the "Test Timeout" dialog). The dialogs are shown on the window
// thread through the request bridge; the run thread waits for the answer.
//
//   FailMode  kind 0 (setting)  kind 1 (procedure)  kind 2 (measurement)
//   0         ask               ask                 go on, no prompt
//   1         ask               ask                 ask
//   2         ask               stop (6), no prompt stop (6), no prompt
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/results/step_result.h"

namespace kestrova {

// Failure kinds.
inline constexpr int kFailSetting = 0;
inline constexpr int kFailProcedure = 1;
inline constexpr int kFailMeasurement = 2;

// Answers of the warning dialog.
inline constexpr int kWarnAbort = 0;
inline constexpr int kWarnContinue = 1;
inline constexpr int kWarnManualMode = 2;
inline constexpr int kWarnRetry = 3;

// Answers of the "Test Timeout" dialog.
inline constexpr int kTimeoutFaultyMobile = 1;
inline constexpr int kTimeoutExecutionError = 2;

// ReportStepError: 1 to retry the step (out unchanged), else 0 with *out the
// step result (kStepAbort, kStepGoOn, kStepPause into manual mode or
// kStepFailedStopped). `detail` and `text2` may be null.
int ReportStepError(int text_id, const char* detail, int error, const char* text2, int kind,
                    StepResult* out);

// The buttons the warning dialog offers (the Help button is always there).
struct WarningButtons {
  bool retry = true;
  bool cont = true;
  bool manual = true;
};
WarningButtons ExecutionWarningButtons(int kind, bool gonogo);
// The dialog's message: the text, " " and the detail when given, CR LF and
// the second line.
std::string ExecutionWarningMessage(int text_id, const char* detail, const char* second_line);

// The Test Timeout dialog (267), installed by the window: runs it modally
// over the message and returns its button (kTimeoutFaultyMobile or
// kTimeoutExecutionError). Unset: counted as an execution error.
std::function<int(const std::string& message)>& TestTimeoutDialogHook();

// The Handoff dialog (160) of manual mode: the channels its list suggests
// for a system type (none for an unknown type), and its OK rule: both texts
// must be accepted by the channel and timeslot parsers, which show their own
// message otherwise (false: the dialog stays open).
std::vector<std::string> HandoffChannelSuggestions(int system_type);
bool AcceptHandoffTexts(const std::string& channel_text, const std::string& timeslot_text,
                        int system_type, int* channel, int* timeslot);

}  // namespace kestrova
