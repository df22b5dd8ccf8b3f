// The windows' views: a request for a window that registered no view gets
// that window's absent answer and a trace line, and the registry keeps the
// view of the window that is there.
#include "core/bridge/ui_views.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/bridge/message_box.h"
#include "core/bridge/message_box_recorder.h"
#include "core/bridge/test_window.h"
#include "core/bridge/ui_absent_views.h"
#include "core/bridge/ui_requests.h"
#include "core/bridge/ui_view_registry.h"
#include "kplatform/thread.h"

namespace kestrova {
namespace {

// The trace line of request `number` named `name` whose `window` is absent.
std::string Traced(int number, const char* name, const char* window) {
  return "request " + std::to_string(number) + " " + name + ": no " + window +
         " registered; answered as absent";
}

// Every wrapper whose window is not registered: its answer (and the values
// it hands back) as one text, and the one trace line it leaves.
TEST(UiViews, Issue59_RequestsOfAbsentWindowsGetTheirAbsentAnswerAndAreTraced) {
  struct Case {
    const char* why;
    std::function<std::string()> send;
    std::string want;
    std::string trace;
  };
  const Case kCases[] = {
      {"handoff: 0, values unchanged",
       [] {
         int channel = 62, timeslot = 3;
         const int r = UiHandoffPrompt(&channel, &timeslot);
         return std::to_string(r) + " " + std::to_string(channel) + " " + std::to_string(timeslot);
       },
       "0 62 3", Traced(74, "UIREQ_HANDOFF_PROMPT", "Handoff dialog")},
      {"execution warning: Abort",
       [] { return std::to_string(UiExecutionWarning(28100, "[1]", "line", 1)); }, "0",
       Traced(72, "UIREQ_EXECUTION_WARNING", "Test Execution Warning dialog")},
      {"manager backlog: Ignore", [] { return std::to_string(UiManagerBacklogPrompt()); }, "3",
       Traced(76, "UIREQ_MANAGER_BACKLOG", "manager backlog dialog")},
      {"manager log: Ignore, IMEI unchanged",
       [] {
         std::string imei = "35209900176148";
         return std::to_string(UiManagerLogPrompt(&imei)) + " " + imei;
       },
       "4 35209900176148", Traced(77, "UIREQ_MANAGER_LOG_PROMPT", "manager data-logging dialog")},
      {"import job details: Cancel, values unchanged",
       [] {
         int kind = 1;
         std::string key = "k", value = "v";
         const int r = UiImportJobDetails(&kind, &key, &value);
         return std::to_string(r) + " " + std::to_string(kind) + " " + key + " " + value;
       },
       "2 1 k v", Traced(93, "UIREQ_IMPORT_JOB_DETAILS", "Import Job Details dialog")},
      {"cable table: none selected", [] { return "[" + UiGetGoNogoCableTable() + "]"; }, "[]",
       Traced(107, "UIREQ_GONOGO_CABLE_TABLE", "Go/NoGo window")},
      {"Go/NoGo mode: advanced", [] { return std::to_string(UiIsGoNogoMode()); }, "0",
       Traced(102, "UIREQ_IS_GONOGO", "main window")},
      {"current IMEI: none",
       [] {
         char imei[kUiImeiBufferBytes] = "stale";
         return std::to_string(UiGetCurrentImei(imei)) + " [" + imei + "]";
       },
       "0 []", Traced(44, "UIREQ_GET_IMEI", "main window")},
      {"set mobile: not done",
       [] { return std::to_string(UiSetCurrentMobile("490154203237518", -1, 1)); }, "0",
       Traced(43, "UIREQ_SET_MOBILE", "main window")},
      {"stabilise wait: not cancelled", [] { return std::to_string(UiStabiliseWait(0)); }, "0",
       Traced(75, "UIREQ_STABILISE_WAIT", "main window")},
      {"history: still the sender's",
       [] {
         static int history = 0;
         return std::to_string(UiHistoryReceived(&history));
       },
       "0", Traced(80, "UIREQ_HISTORY_RECEIVED", "main window")},
      {"status text: carried out, nothing shown", [] { return std::to_string(UiStatusText(27304)); },
       "1", Traced(41, "UIREQ_STATUS_TEXT", "main window")},
      {"run started: no row", [] { return std::to_string(UiRunStarted(0)); }, "1",
       Traced(49, "UIREQ_RUN_STARTED", "Auto Results page")},
      {"done: the unit stays", [] { return std::to_string(UiDone()); }, "1",
       Traced(104, "UIREQ_DONE", "unit completion")},
      {"TCH settings: nothing chosen", [] { return std::to_string(UiTchSettingsDialog(2)); }, "1",
       Traced(91, "UIREQ_TCH_SETTINGS_DIALOG", "TCH stored settings dialog")},
      {"SMS", [] { return std::to_string(UiShowSmsReceived(1)); }, "1",
       Traced(67, "UIREQ_SMS_RECEIVED", "SMS window")},
  };
  TestWindowThread window;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    const size_t before = window.traced().size();
    std::string got;
    auto worker = kplatform::Thread::Start([&] { got = c.send(); });
    ASSERT_EQ(worker->Join(5000), kplatform::kWaitObject0);
    EXPECT_EQ(got, c.want);
    const std::vector<std::string> traced = window.traced();
    ASSERT_EQ(traced.size(), before + 1);
    EXPECT_EQ(traced.back(), c.trace);
  }
}

// A request that reaches several windows traces each one that is absent and
// still serves the one that is there.
TEST(UiViews, Issue59_EachAbsentWindowOfARequestIsTraced) {
  struct Main final : AbsentMainWindowView {
    void SetHistoryBusy(int value) override { busy = value; }
    int busy = -1;
  } main;
  ScopedUiView<MainWindowView> view(&main);
  TestWindowThread window;
  auto worker = kplatform::Thread::Start([] { UiSetHistoryBusy(1); });
  ASSERT_EQ(worker->Join(5000), kplatform::kWaitObject0);
  EXPECT_EQ(main.busy, 1);
  EXPECT_EQ(window.traced(),
            std::vector<std::string>{Traced(57, "UIREQ_SET_HISTORY_BUSY", "Auto Results page")});
}

// Without the window that shows boxes, a box is shown as with no window at
// all (the sink) rather than lost, and traced.
TEST(UiViews, Issue59_ABoxWithoutItsWindowGoesToTheSinkAndIsTraced) {
  MessageBoxRecorder boxes;
  boxes.Answer({kIdNo});
  TestWindowThread window;
  UnregisterUiView<MessageBoxView>(&window);
  int answer = 0;
  auto worker = kplatform::Thread::Start(
      [&] { answer = ShowMessageText("Question", 27422, kMbYesNo | kMbIconQuestion, 0); });
  ASSERT_EQ(worker->Join(5000), kplatform::kWaitObject0);
  EXPECT_EQ(answer, kIdNo);
  EXPECT_EQ(boxes.count(), 1u);
  EXPECT_EQ(window.traced(),
            std::vector<std::string>{Traced(71, "UIREQ_MESSAGE_BOX", "message box owner")});
}

// Two windows of one kind (an old page going while its successor comes):
// the newer serves, and the older one leaving does not take it away.
TEST(UiViews, Issue59_AWindowUnregistersOnlyItself) {
  AbsentSmsView older, newer;
  {
    ScopedUiView<SmsView> first(&older);
    ScopedUiView<SmsView> second(&newer);
    EXPECT_EQ(FindUiView<SmsView>(), &newer);
    UnregisterUiView<SmsView>(&older);
    EXPECT_EQ(FindUiView<SmsView>(), &newer);
  }
  EXPECT_EQ(FindUiView<SmsView>(), nullptr) << "gone with the window";
}

}  // namespace
}  // namespace kestrova
