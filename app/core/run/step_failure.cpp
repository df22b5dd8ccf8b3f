// Step failure handling.
#include "core/run/step_failure.h"

#include "authoring/steps/value_parsers.h"
#include "cdlib.h"
#include "core/config/settings.h"
#include "core/bridge/string_table.h"
#include "core/bridge/ui_bridge.h"
#include "core/bridge/ui_requests.h"

namespace kestrova {
namespace {

// The library error code that, for a procedure failure in Go/NoGo mode, sends the operator to the
// Test Timeout dialog instead of the warning dialog.
inline constexpr int kErrSystemTimeout = 30;

}  // namespace

// The function-local static is built on first call, so every caller shares one hook and it does
// not depend on the order in which files are initialised.
std::function<int(const std::string&)>& TestTimeoutDialogHook() {
  static std::function<int(const std::string&)> hook;
  return hook;
}

// The rules add up. With gonogo set, a procedure failure loses retry, manual and continue, so only
// Abort and Help remain; a setting failure never offers anything but Abort and Help.
WarningButtons ExecutionWarningButtons(int kind, bool gonogo) {
  WarningButtons b;
  if (gonogo) b.retry = b.manual = false;
  if (kind == kFailSetting) b.retry = b.cont = b.manual = false;
  if (kind == kFailProcedure) b.cont = false;
  return b;
}

// With detail "x" and no second line, the result is the loaded text, " x" and CR LF; the CR LF is
// appended even when nothing follows it.
std::string ExecutionWarningMessage(int text_id, const char* detail, const char* second_line) {
  std::string text = LoadStr(text_id);
  if (detail != nullptr) {
    text += " ";
    text += detail;
  }
  text += "\r\n";
  if (second_line != nullptr) text += second_line;
  return text;
}

std::vector<std::string> HandoffChannelSuggestions(int system_type) {
  switch (system_type) {
    case 0: return {"1", "63", "124"};
    case 1: return {"512", "699", "885"};
    case 2: return {"512", "661", "810"};
    case 3: return {"1", "63", "124", "512", "699", "885"};
    case 4: return {"1", "63", "124", "512", "661", "810"};
    case 5: return {"128", "190", "251"};
    case 6: return {"128", "190", "251", "512", "661", "810"};
    default: return {};
  }
}

// The outputs are written only after both texts parse. A rejected OK leaves *channel and *timeslot
// untouched, and a bad channel returns before the timeslot parser runs.
bool AcceptHandoffTexts(const std::string& channel_text, const std::string& timeslot_text,
                        int system_type, int* channel, int* timeslot) {
  int c = 0, t = 0;
  if (!ParseTchArfcnForSystem(channel_text.c_str(), nullptr, system_type, &c, true)) return false;
  if (!ParseTimeslot(timeslot_text.c_str(), &t)) return false;
  *channel = c;
  *timeslot = t;
  return true;
}

int ReportStepError(int text_id, const char* detail, int error, const char* text2, int kind,
                    StepResult* out) {
  std::string second;
  // A nonzero library error takes precedence, and text2 is then ignored; the text is read before
  // any FailMode shortcut, although those shortcuts do not use it.
  if (error != 0) {
    char text[CDLIB_ERROR_TEXT_BYTES + 1] = {};
    GetErrorString(error, text);
    second = text;
  } else if (text2 != nullptr) {
    second = text2;
  }
  if (cfg::FailMode == 0 && kind == kFailMeasurement) {
    *out = kStepGoOn;
    return 0;
  }
  if (cfg::FailMode == 2 && (kind == kFailProcedure || kind == kFailMeasurement)) {
    *out = kStepFailedStopped;
    return 0;
  }
  // This check comes before the warning dialog, so a timed-out procedure in Go/NoGo mode never
  // reaches it.
  if (UiIsGoNogoMode() != 0 && kind == kFailProcedure && error == kErrSystemTimeout) {
    const std::string message = LoadStr(text_id) + " :- " + second;
    // The lambda captures the message by reference, which holds because the run thread waits here
    // for the answer.
    const int answer = OnWindowThread([&] {
      const auto& dialog = TestTimeoutDialogHook();
      return dialog ? dialog(message) : kTimeoutExecutionError;
    });
    *out = answer == kTimeoutFaultyMobile ? kStepFailedStopped : kStepAbort;
    return 0;
  }
  switch (UiExecutionWarning(text_id, detail, second.c_str(), kind)) {
    case kWarnAbort:
      *out = kind == kFailSetting ? kStepAbort : kStepFailedStopped;
      return 0;
    case kWarnContinue:
      *out = kStepGoOn;
      return 0;
    case kWarnManualMode:
      *out = kStepPause;
      return 0;
    case kWarnRetry:
      return 1;
    // An unknown answer returns 0 without writing *out, so the caller's value stands.
    default:
      return 0;
  }
}

}  // namespace kestrova
