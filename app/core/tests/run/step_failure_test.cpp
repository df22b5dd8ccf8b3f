// Step failure handling: the FailMode table, the buttons of the warning
// dialog, its message, and the Test Timeout dialog of Go/NoGo mode. The
// dialogs are answered by a test window thread.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "cdlib.h"
#include "core/config/settings.h"
#include "core/run/step_failure.h"
#include "core/bridge/test_window.h"
#include "core/bridge/ui_absent_views.h"
#include "core/bridge/ui_requests.h"
#include "core/bridge/ui_view_registry.h"
#include "core/tests/test_registry.h"

namespace kestrova {
namespace {

inline constexpr int kNone = -1;  // no dialog was shown

// The fixture is itself the main window and the execution warning view, and ScopedUiView registers
// it as both for the test's lifetime. Its overrides give canned answers and record what
// ReportStepError asked, so each test sets the answers first, then calls, then reads the recorded
// kind, line and message.
class StepFailureTest : public testing::CoreTest,
                        public AbsentMainWindowView,
                        public AbsentExecutionWarningView {
 protected:
  StepFailureTest() {
    // The lambda captures this, which is why the destructor clears the hook: a later caller would
    // otherwise reach a destroyed fixture.
    TestTimeoutDialogHook() = [this](const std::string& message) {
      timeout_message_ = message;
      return timeout_answer_;
    };
  }
  ~StepFailureTest() override { TestTimeoutDialogHook() = nullptr; }

  // The window's answers; the Test Timeout dialog comes as work of its
  // sender (request 78), which the window thread runs as it is.
  int IsGoNogoMode() override { return gonogo_; }
  // A null second line is stored as "(null)", so a test can tell a null pointer from an empty
  // string; SecondLineIsTheLibraryTextElseTheCallersText expects "" and so proves that the caller
  // passed an empty string, not null.
  int ExecutionWarning(int, const char*, const char* second_line, int kind) override {
    warning_kind_ = kind;
    second_line_ = second_line ? second_line : "(null)";
    return warning_answer_;
  }

  // Window-thread state; the run thread (the test) waits while it is used.
  int gonogo_ = 0;
  int warning_answer_ = kWarnAbort;
  // kNone marks "not asked"; any call overwrites it with the failure kind, so comparing with kNone
  // tells whether the warning was shown.
  int warning_kind_ = kNone;
  std::string second_line_;
  int timeout_answer_ = kTimeoutExecutionError;
  std::string timeout_message_;
  ScopedUiView<MainWindowView> main_view_{this};
  ScopedUiView<ExecutionWarningView> warning_view_{this};
  // Members are destroyed in reverse order, so window_ goes first. Its thread ends before the
  // views unregister and before the answer fields it reads are destroyed.
  TestWindowThread window_;
};

// Each row sets FailMode, Go/NoGo and the warning answer, then checks the retry return, the result
// written to out, and whether the warning was asked. For example, row {0, kFailProcedure, 0, 4,
// kWarnRetry, 1, kUnchanged, true} shows a failed procedure under FailMode 0 being asked, answered
// Retry, returning 1 and leaving out at 99.
TEST_F(StepFailureTest, FailModeTable) {
  struct Case {
    int fail_mode, kind, gonogo, error, answer;
    int want_retry;
    StepResult want_out;
    bool asked;
  };
  // out preset to a value no step returns: unchanged on retry.
  constexpr StepResult kUnchanged = StepResult{99};
  const Case kCases[] = {
      // FailMode 0 (Continue): a failed measurement goes on without a prompt.
      {0, kFailMeasurement, 0, 0, kWarnAbort, 0, kStepGoOn, false},
      {0, kFailSetting, 0, 27, kWarnAbort, 0, kStepAbort, true},
      {0, kFailProcedure, 0, 4, kWarnAbort, 0, kStepFailedStopped, true},
      {0, kFailProcedure, 0, 4, kWarnRetry, 1, kUnchanged, true},
      {0, kFailProcedure, 0, 4, kWarnManualMode, 0, kStepPause, true},
      // FailMode 1 (Pause): always asks.
      {1, kFailMeasurement, 0, 0, kWarnContinue, 0, kStepGoOn, true},
      {1, kFailMeasurement, 0, 0, kWarnAbort, 0, kStepFailedStopped, true},
      {1, kFailMeasurement, 0, 0, kWarnManualMode, 0, kStepPause, true},
      {1, kFailMeasurement, 0, 0, kWarnRetry, 1, kUnchanged, true},
      {1, kFailSetting, 0, 27, kWarnAbort, 0, kStepAbort, true},
      // FailMode 2 (Abort): stops failed without a prompt, asks for settings.
      {2, kFailMeasurement, 0, 0, kWarnContinue, 0, kStepFailedStopped, false},
      {2, kFailProcedure, 0, 30, kWarnContinue, 0, kStepFailedStopped, false},
      {2, kFailSetting, 0, 27, kWarnAbort, 0, kStepAbort, true},
      // Go/NoGo: a timed-out procedure asks the Test Timeout question instead.
      {1, kFailProcedure, 1, 30, kWarnRetry, 0, kStepAbort, false},
      {1, kFailProcedure, 1, 4, kWarnAbort, 0, kStepFailedStopped, true},
      {0, kFailMeasurement, 1, 0, kWarnAbort, 0, kStepGoOn, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "FailMode " << c.fail_mode << " kind " << c.kind
                                      << " gonogo " << c.gonogo << " error " << c.error
                                      << " answer " << c.answer);
    cfg::FailMode = c.fail_mode;
    gonogo_ = c.gonogo;
    warning_answer_ = c.answer;
    // Resetting the kind each round keeps an unprompted case from being credited with the previous
    // case's prompt.
    warning_kind_ = kNone;
    StepResult out = kUnchanged;
    // Step id 28514 renders as "Error setting Location Area Code", as MessageLayout shows.
    EXPECT_EQ(ReportStepError(28514, "[01234]", c.error, nullptr, c.kind, &out), c.want_retry);
    EXPECT_EQ(out, c.want_out);
    EXPECT_EQ(warning_kind_ != kNone, c.asked);
    if (c.asked) {
      EXPECT_EQ(warning_kind_, c.kind);
    }
  }
}

// With FailMode 1, Go/NoGo and error 30 on a procedure, the Test Timeout dialog is asked instead
// of the warning. Faulty Mobile maps to kStepFailedStopped and Execution Error to kStepAbort, and
// neither retries. Its message is the step text and the library's text for error 30, joined by "
// :- ".
TEST_F(StepFailureTest, GoNogoTimeoutAsksFaultyMobileOrExecutionError) {
  cfg::FailMode = 1;
  gonogo_ = 1;
  struct Case {
    int answer;
    StepResult want_out;
  };
  for (const Case& c :
       {Case{kTimeoutFaultyMobile, kStepFailedStopped}, Case{kTimeoutExecutionError, kStepAbort}}) {
    SCOPED_TRACE(c.answer);
    timeout_answer_ = c.answer;
    StepResult out = StepResult{99};
    EXPECT_EQ(ReportStepError(28514, nullptr, 30, nullptr, kFailProcedure, &out), 0);
    EXPECT_EQ(out, c.want_out);
    char library_text[CDLIB_ERROR_TEXT_BYTES] = {};
    GetErrorString(30, library_text);
    EXPECT_EQ(timeout_message_, "Error setting Location Area Code :- " + std::string(library_text));
  }
}

// The caller's text is used only when the error is 0, and a null text gives an empty line. A
// nonzero error such as 27 replaces the caller's "ignored" with the library's text.
TEST_F(StepFailureTest, SecondLineIsTheLibraryTextElseTheCallersText) {
  cfg::FailMode = 1;
  StepResult out = kStepAbort;
  ReportStepError(28514, nullptr, 0, "Operator said no", kFailMeasurement, &out);
  EXPECT_EQ(second_line_, "Operator said no");
  ReportStepError(28514, nullptr, 0, nullptr, kFailMeasurement, &out);
  EXPECT_EQ(second_line_, "");
  ReportStepError(28514, nullptr, 27, "ignored", kFailMeasurement, &out);
  char library_text[CDLIB_ERROR_TEXT_BYTES] = {};
  GetErrorString(27, library_text);
  EXPECT_EQ(second_line_, library_text);
}

// Setting failures never get Retry, Continue or Manual. Go/NoGo removes Retry and Manual
// everywhere and keeps Continue only for measurements.
TEST(ExecutionWarning, ButtonsByKindAndMode) {
  struct Case {
    int kind;
    bool gonogo;
    bool retry, cont, manual;
  };
  const Case kCases[] = {
      {kFailSetting, false, false, false, false},   {kFailSetting, true, false, false, false},
      {kFailProcedure, false, true, false, true},   {kFailProcedure, true, false, false, false},
      {kFailMeasurement, false, true, true, true},  {kFailMeasurement, true, false, true, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " gonogo " << c.gonogo);
    WarningButtons b = ExecutionWarningButtons(c.kind, c.gonogo);
    EXPECT_EQ(b.retry, c.retry);
    EXPECT_EQ(b.cont, c.cont);
    EXPECT_EQ(b.manual, c.manual);
  }
}

// A null bracket text adds no trailing space, and an empty second line still leaves the "\r\n"
// separator.
TEST(ExecutionWarning, MessageLayout) {
  EXPECT_EQ(ExecutionWarningMessage(28514, "[01234]", "Value Out Of Range"),
            "Error setting Location Area Code [01234]\r\nValue Out Of Range");
  EXPECT_EQ(ExecutionWarningMessage(28514, nullptr, ""), "Error setting Location Area Code\r\n");
}

TEST(Handoff, ChannelSuggestionsBySystemType) {
  EXPECT_EQ(HandoffChannelSuggestions(1), (std::vector<std::string>{"512", "699", "885"}));
  EXPECT_EQ(HandoffChannelSuggestions(6),
            (std::vector<std::string>{"128", "190", "251", "512", "661", "810"}));
  EXPECT_TRUE(HandoffChannelSuggestions(7).empty());
}

// These cases run under system type 1: "600"/"3" is accepted, while channel "60", timeslot "8" and
// the non-number "x" are each refused with one message box. The outputs keep their -1 presets on
// refusal.
TEST_F(StepFailureTest, HandoffTextsMustParse) {
  struct Case {
    const char* channel;
    const char* timeslot;
    bool ok;
  };
  const Case kCases[] = {
      {"600", "3", true}, {"60", "3", false}, {"600", "8", false}, {"x", "3", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.channel << " / " << c.timeslot);
    // Clearing the boxes each round makes the count below belong to this case alone.
    boxes_.Clear();
    int channel = -1, timeslot = -1;
    EXPECT_EQ(AcceptHandoffTexts(c.channel, c.timeslot, 1, &channel, &timeslot), c.ok);
    EXPECT_EQ(boxes_.count(), c.ok ? 0u : 1u);  // a refused text is explained once
    if (c.ok) {
      EXPECT_EQ(channel, 600);
      EXPECT_EQ(timeslot, 3);
    } else {
      EXPECT_EQ(channel, -1);  // nothing taken over
    }
  }
}

}  // namespace
}  // namespace kestrova
