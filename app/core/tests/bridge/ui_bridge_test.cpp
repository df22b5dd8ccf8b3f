// The request bridge with a test window thread: requests from workers run on
// the window thread while the worker waits, requests on the window thread run
// at once, and shutdown refuses and releases.
#include "core/bridge/ui_bridge.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/bridge/message_box.h"
#include "core/bridge/message_box_recorder.h"
#include "core/results/bridge_results_observer.h"
#include "core/results/results_store.h"
#include "core/bridge/test_window.h"
#include "core/bridge/ui_absent_views.h"
#include "core/bridge/ui_requests.h"
#include "core/bridge/ui_view_registry.h"
#include "kplatform/sync.h"
#include "kplatform/thread.h"

namespace kestrova {
namespace {

// Holds what the IMEI request produces: buffer gets the text and result gets the view's own return
// value, kept apart from the send's return.
struct ImeiBlock {
  char buffer[64] = {};
  int result = 0;
};

// Request 44 as its wrapper sends it, keeping the send's own result.
int SendGetImei(ImeiBlock* block) {
  // The lambda runs on the window thread and writes through block, so the caller's block must
  // outlive the send.
  return SendToView<MainWindowView>(UIREQ_GET_IMEI, 0, [block](MainWindowView& v) {
    block->result = v.GetCurrentImei(block->buffer, sizeof block->buffer);
  });
}

// A main window that answers UIREQ_GET_IMEI, optionally after a gate opens.
struct Window final : AbsentMainWindowView {
  // Signals entered, then waits on gate. A test that resets gate holds the window thread inside
  // the request until it sets gate again.
  int GetCurrentImei(char* buffer, size_t size) override {
    entered.Set();
    kplatform::WaitForSingle(gate, kplatform::kInfinite);
    std::snprintf(buffer, size, "%s", "490154203237518");
    return 1;
  }
  kplatform::Event gate{true, true};
  kplatform::Event entered{true, false};
  // Registers this object as the main window view for its lifetime. Members are destroyed in
  // reverse order, so the window thread stops before the view is unregistered.
  ScopedUiView<MainWindowView> view{this};
  TestWindowThread thread;
};

// sent stays -1 until SendGetImei returns. Seeing -1 after entered shows the worker is blocked
// while the handler runs, and the handled log shows the handler ran on the window thread.
TEST(UiBridge, WorkerRequestRunsOnTheWindowThreadWhileTheWorkerWaits) {
  Window window;
  window.gate.Reset();
  ImeiBlock block;
  std::atomic<int> sent{-1};
  auto worker = kplatform::Thread::Start([&] { sent = SendGetImei(&block); });
  // Each wait is limited to 5000 ms, so a broken bridge fails the test instead of hanging it.
  ASSERT_EQ(kplatform::WaitForSingle(window.entered, 5000), kplatform::kWaitObject0);
  EXPECT_EQ(sent.load(), -1) << "the worker waits while the window thread works";
  window.gate.Set();
  ASSERT_EQ(worker->Join(5000), kplatform::kWaitObject0);
  EXPECT_EQ(sent.load(), 1);
  EXPECT_EQ(block.result, 1);
  EXPECT_STREQ(block.buffer, "490154203237518");
  auto handled = window.thread.handled();
  ASSERT_EQ(handled.size(), 1u);
  EXPECT_EQ(handled[0].thread_id, window.thread.thread_id());
}

// The first worker is held at the gate inside its request, and the second worker sends while it is
// held. No status text may be handled until the gate opens, and codes() then lists the two
// requests in order.
TEST(UiBridge, WorkersSendOneAtATime) {
  Window window;
  window.gate.Reset();
  ImeiBlock first, second;
  auto a = kplatform::Thread::Start([&] { SendGetImei(&first); });
  ASSERT_EQ(kplatform::WaitForSingle(window.entered, 5000), kplatform::kWaitObject0);
  auto b = kplatform::Thread::Start([&] { SendUiRequest(UIREQ_STATUS_TEXT, 27304); });
  // The second request is not even posted while the first is carried out.
  window.thread.PostTask([] {});
  EXPECT_EQ(window.thread.count(UIREQ_STATUS_TEXT), 0u);
  window.gate.Set();
  ASSERT_EQ(a->Join(5000), kplatform::kWaitObject0);
  ASSERT_EQ(b->Join(5000), kplatform::kWaitObject0);
  EXPECT_EQ(window.thread.codes(), (std::vector<UiRequestCode>{UIREQ_GET_IMEI, UIREQ_STATUS_TEXT}));
  EXPECT_EQ(first.result, 1);
}

// The worker's box is carried to the window thread as UIREQ_MESSAGE_BOX. The recorder's scripted
// kIdNo comes back to the worker as its answer.
TEST(UiBridge, MessageBoxFromAWorkerIsShownOnTheWindowThread) {
  MessageBoxRecorder boxes;
  boxes.Answer({kIdNo});
  Window window;
  int answer = 0;
  auto worker = kplatform::Thread::Start(
      [&] { answer = ShowMessageText("Question", 27422, kMbYesNo | kMbIconQuestion, 0); });
  ASSERT_EQ(worker->Join(5000), kplatform::kWaitObject0);
  EXPECT_EQ(answer, kIdNo);
  EXPECT_EQ(boxes.last().text, "Question");
  EXPECT_EQ(boxes.last().caption, "Kestrova");
  auto handled = window.thread.handled();
  ASSERT_EQ(handled.size(), 1u);
  EXPECT_EQ(handled[0].code, UIREQ_MESSAGE_BOX);
  EXPECT_EQ(handled[0].thread_id, window.thread.thread_id());
}

// The notes handler shows its own box. Since the handler is already on the window thread, that box
// is handled inline, so both requests are logged before the outer send returns 1.
TEST(UiBridge, RequestOnTheWindowThreadRunsAtOnceAndNests) {
  MessageBoxRecorder boxes;
  boxes.Answer({kIdOk});
  // A handler that shows a box of its own: the nested request runs at once.
  TestWindowThread window([](const UiRequest& request) {
    if (request.code == UIREQ_RUN_NOTES_COMMAND) ShowMessageText("Notes failed", 27422, 0, 0);
  });
  int sent = 0;
  bool on_ui_thread = false;
  size_t handled_before_return = 0;
  window.RunOnWindowThread([&] {
    on_ui_thread = IsUiThread();
    sent = SendUiRequest(UIREQ_RUN_NOTES_COMMAND);
    handled_before_return = window.handled().size();
  });
  EXPECT_TRUE(on_ui_thread);
  // Back on the test's own thread after RunOnWindowThread, IsUiThread is false.
  EXPECT_FALSE(IsUiThread());
  EXPECT_EQ(sent, 1);
  EXPECT_EQ(handled_before_return, 2u) << "both ran before the send returned";
  EXPECT_EQ(window.codes(),
            (std::vector<UiRequestCode>{UIREQ_RUN_NOTES_COMMAND, UIREQ_MESSAGE_BOX}));
  EXPECT_EQ(boxes.last().text, "Notes failed");
}

// Shutdown is called from the window thread. Afterwards the IMEI send returns 0 and never reaches
// the view. The box answers with its back-out button, kIdNo for YesNo, without reaching the
// recorder.
TEST(UiBridge, ShutdownRefusesNewRequests) {
  MessageBoxRecorder boxes;
  Window window;
  window.thread.RunOnWindowThread([] { ShutdownUiBridge(); });
  EXPECT_FALSE(UiBridgeOpen());
  ImeiBlock block;
  int sent = -1;
  int answer = 0;
  auto worker = kplatform::Thread::Start([&] {
    sent = SendGetImei(&block);
    answer = ShowMessageText("Late", 27422, kMbYesNo, 0);
  });
  ASSERT_EQ(worker->Join(5000), kplatform::kWaitObject0);
  EXPECT_EQ(sent, 0);
  EXPECT_EQ(block.result, 0);
  EXPECT_EQ(answer, kIdNo) << "a refused box is backed out of";
  EXPECT_EQ(boxes.count(), 0u);
  EXPECT_TRUE(window.thread.handled().empty());
}

// A posted task keeps the window thread busy, so the worker's request queues behind it. Shutdown
// must still return 0 to the worker while the request is queued.
TEST(UiBridge, ShutdownReleasesAWorkerWhoseRequestHasNotStarted) {
  Window window;
  kplatform::Event busy(true, false);
  kplatform::Event release(true, false);
  window.thread.PostTask([&] {
    busy.Set();
    kplatform::WaitForSingle(release, kplatform::kInfinite);
  });
  ASSERT_EQ(kplatform::WaitForSingle(busy, 5000), kplatform::kWaitObject0);
  ImeiBlock block;
  std::atomic<int> sent{-1};
  auto worker = kplatform::Thread::Start([&] { sent = SendGetImei(&block); });
  // Once the request is posted behind the busy task, shutting down releases
  // the worker.
  while (window.thread.queued() == 0) std::this_thread::yield();
  EXPECT_EQ(sent.load(), -1);
  ShutdownUiBridge();
  ASSERT_EQ(worker->Join(5000), kplatform::kWaitObject0);
  EXPECT_EQ(sent.load(), 0);
  release.Set();
  // Releasing the busy task lets the stale queued request be processed. The empty
  // RunOnWindowThread call runs after it, so the log is checked only once the queue has drained.
  window.thread.RunOnWindowThread([] {});
  EXPECT_TRUE(window.thread.handled().empty()) << "the stale message did nothing";
  EXPECT_EQ(block.result, 0);
}

// With no window attached, SendUiRequest returns 0. A message box still goes straight to the sink
// and gets the scripted answer.
TEST(UiBridge, WithoutAWindowNothingIsSent) {
  EXPECT_FALSE(UiBridgeOpen());
  EXPECT_EQ(SendUiRequest(UIREQ_STATUS_TEXT, 27304), 0);
  MessageBoxRecorder boxes;
  boxes.Answer({kIdRetry});
  EXPECT_EQ(ShowMessageText("Direct", 27422, kMbRetryCancel, 0), kIdRetry)
      << "without a window the box goes straight to the sink";
}

// BackOutButton gives the answer for a box that cannot be shown: Cancel where the style has it,
// otherwise No, Abort for AbortRetryIgnore, and Ok for a lone OK. DefButton and icon bits do not
// change it.
TEST(UiBridge, BackOutButtons) {
  struct Case {
    int flags;
    int want;
  };
  const Case kCases[] = {
      {kMbOk, kIdOk},
      {kMbOkCancel | kMbIconQuestion, kIdCancel},
      {kMbAbortRetryIgnore, kIdAbort},
      {kMbYesNoCancel | kMbDefButton2, kIdCancel},
      {kMbYesNo | kMbIconExclamation, kIdNo},
      {kMbRetryCancel, kIdCancel},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.flags);
    EXPECT_EQ(BackOutButton(c.flags), c.want);
  }
}

}  // namespace
}  // namespace kestrova

namespace kestrova {
namespace {

// The results store's notifications reach the window as requests, and the
// window may read the records they point to while the run thread waits.
TEST(UiBridge, ResultsStoreNotificationsBecomeRequests) {
  // The observer turns each store notification into a request. StartRun, AddResult and EndRun on
  // the run thread show up as RUN_STARTED first, one RESULT_ADDED, and RUN_ENDED last.
  TestRunList store;
  BridgeResultsObserver observer;
  store.SetObserver(&observer);
  struct Page final : AbsentAutoResultsView {
    // Records the kind read from the record passed in, so the test can check that kind 23 reached
    // the view.
    void OnResultAdded(const RunRecord*, const ResultRecord* result) override {
      kinds_seen.push_back(result->kind);
    }
    std::vector<int> kinds_seen;
  } page;
  ScopedUiView<AutoResultsView> view(&page);
  std::vector<int>& kinds_seen = page.kinds_seen;
  TestWindowThread window;
  auto worker = kplatform::Thread::Start([&] {
    store.StartRun("c:\\scripts\\gsm.seq", RunIdentity{});
    ResultRecord record;
    record.kind = 23;
    store.AddResult(record);
    store.EndRun(kStepGoOn, 0);
  });
  ASSERT_EQ(worker->Join(5000), kplatform::kWaitObject0);
  const auto codes = window.codes();
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes.front(), UIREQ_RUN_STARTED);
  EXPECT_EQ(codes.back(), UIREQ_RUN_ENDED);
  EXPECT_EQ(window.count(UIREQ_RESULT_ADDED), 1u);
  EXPECT_EQ(kinds_seen, (std::vector<int>{23}));
  // Detaches the observer before the end of the scope. The observer is declared after the store,
  // so it is destroyed first.
  store.SetObserver(nullptr);
}

}  // namespace
}  // namespace kestrova

namespace kestrova {
namespace {

// A window that answers every request with a result as the real window
// would, so each wrapper's values and results can be checked from a worker.
struct WindowLikeViews final : AbsentMainWindowView,
                               AbsentExecutionWarningView,
                               AbsentHandoffView,
                               AbsentManagerBacklogView,
                               AbsentManagerLogView,
                               AbsentImportJobView,
                               AbsentGoNogoView {
  // Encodes its arguments in the result: length*100 + keep_last_run*10 + imei_kind. A 15-digit
  // IMEI, kind 2 and keep 1 give 1512.
  int SetCurrentMobile(const char* imei, int imei_kind, int keep_last_run) override {
    return static_cast<int>(std::string(imei).size()) * 100 + keep_last_run * 10 + imei_kind;
  }
  int GetCurrentImei(char* buffer, size_t size) override {
    std::snprintf(buffer, size, "%s", "356938035643809");
    return 1;
  }
  // Returns text_id + kind, plus 1000 for a detail and 2000 for a second line: 28000+1+1000 =
  // 29001 and 28000+0+2000 = 30000.
  int ExecutionWarning(int text_id, const char* detail, const char* second_line,
                       int kind) override {
    return text_id + kind + (detail ? 1000 : 0) + (second_line ? 2000 : 0);
  }
  // Returns 1 only for a channel below 1000 and always increments both values. The test expects
  // channel 1000 to stay unchanged, so the wrapper must copy the values back only on 1.
  int HandoffPrompt(int* channel, int* timeslot) override {
    const int result = *channel < 1000 ? 1 : 0;
    *channel += 1;
    *timeslot += 1;
    return result;
  }
  // Returns 1 for command 0 and 0 otherwise, so 0 and -1 give 1 and 0.
  int StabiliseWait(int command) override { return command == 0; }
  int AskBacklogChoice() override { return 2; }
  // Appends to the string it is given, so the test sees whether the wrapper returns the caller's
  // string with the change.
  int AskLogChoice(std::string& imei) override {
    imei += " seen";
    return 3;
  }
  int ImportJobDetails(int* key_kind, std::string* key, std::string* value) override {
    *key_kind = 5;
    *key = "JOBNUMBER";
    *value = "J42";
    return 1;
  }
  int IsGoNogoMode() override { return 1; }
  std::string SelectedCableTable() override { return "Cable A"; }

  ScopedUiView<MainWindowView> main{this};
  ScopedUiView<ExecutionWarningView> warning{this};
  ScopedUiView<HandoffView> handoff{this};
  ScopedUiView<ManagerBacklogView> backlog{this};
  ScopedUiView<ManagerLogView> log{this};
  ScopedUiView<ImportJobView> import{this};
  ScopedUiView<GoNogoView> gonogo{this};
};

// Its DoModal result is fixed at 7, so the test can check that UiDoModal passes it through.
struct FixedDialog final : UiModalDialog {
  int DoModal() override { return 7; }
};

// Every wrapper is called from the worker, so each one crosses to the window thread and gets its
// value from the view methods above.
TEST(UiBridge, WrappersWithResults) {
  WindowLikeViews views;
  TestWindowThread window;
  auto worker = kplatform::Thread::Start([] {
    EXPECT_EQ(UiSetCurrentMobile("490154203237518", 2, 1), 1512);
    char imei[kUiImeiBufferBytes] = {};
    EXPECT_EQ(UiGetCurrentImei(imei), 1);
    EXPECT_STREQ(imei, "356938035643809");
    EXPECT_EQ(UiExecutionWarning(28000, "[00042]", nullptr, 1), 29001);
    EXPECT_EQ(UiExecutionWarning(28000, nullptr, "second", 0), 30000);
    int channel = 62, timeslot = 2;
    EXPECT_EQ(UiHandoffPrompt(&channel, &timeslot), 1);
    EXPECT_EQ(channel, 63);
    EXPECT_EQ(timeslot, 3);
    channel = 1000;
    EXPECT_EQ(UiHandoffPrompt(&channel, &timeslot), 0);
    EXPECT_EQ(channel, 1000) << "unchanged unless OK";
    EXPECT_EQ(UiStabiliseWait(0), 1);
    EXPECT_EQ(UiStabiliseWait(-1), 0);
    EXPECT_EQ(UiManagerBacklogPrompt(), 2);
    std::string unit = "490154203237518";
    EXPECT_EQ(UiManagerLogPrompt(&unit), 3);
    EXPECT_EQ(unit, "490154203237518 seen");
    FixedDialog dialog;
    EXPECT_EQ(UiDoModal(&dialog), 7);
    int key_kind = 1;
    std::string key = "IMEI", value = "490154203237518";
    EXPECT_EQ(UiImportJobDetails(&key_kind, &key, &value), 1);
    EXPECT_EQ(key_kind, 5);
    EXPECT_EQ(key, "JOBNUMBER");
    EXPECT_EQ(value, "J42");
    EXPECT_EQ(UiIsGoNogoMode(), 1);
    EXPECT_EQ(UiGetGoNogoCableTable(), "Cable A");
  });
  ASSERT_EQ(worker->Join(5000), kplatform::kWaitObject0);
}

// For each wrapper, the send must return 1. The last handled request must carry its code and the
// value passed, with 0 for wrappers that take none and for UiScriptName(nullptr).
TEST(UiBridge, WrappersCarryTheirCodeAndValue) {
  struct Case {
    const char* why;
    std::function<int()> send;
    UiRequestCode code;
    intptr_t arg;  // for value requests
  };
  const Case kCases[] = {
      {"select view", UiShowAutoResults, UIREQ_SELECT_VIEW, 2},
      {"trace close", UiCloseTrace, UIREQ_TRACE_CLOSE, 0},
      {"trace refresh", [] { return UiRefreshTrace(4); }, UIREQ_TRACE_REFRESH, 4},
      {"manual tx", UiRefreshManualTx, UIREQ_MANUAL_TX_VALUES, 0},
      {"manual rx", UiRefreshManualRx, UIREQ_MANUAL_RX_VALUES, 0},
      {"manual settings", [] { return UiRefreshManualSettings(1); }, UIREQ_MANUAL_SETTINGS_VALUES,
       1},
      {"gprs mode", [] { return UiSetManualGprsMode(1); }, UIREQ_MANUAL_GPRS_MODE, 1},
      {"gprs state", [] { return UiSetManualGprsState(9); }, UIREQ_MANUAL_GPRS_STATE, 9},
      {"coding scheme", UiRefreshCodingScheme, UIREQ_MANUAL_CODING_SCHEME, 0},
      {"state word", [] { return UiSetManualStateWord(77); }, UIREQ_MANUAL_STATE_WORD, 77},
      {"status", [] { return UiStatusText(27304); }, UIREQ_STATUS_TEXT, 27304},
      {"manual action", [] { return UiShowManualAction(3); }, UIREQ_MANUAL_ACTION, 3},
      {"notes", UiRunNotesCommand, UIREQ_RUN_NOTES_COMMAND, 0},
      {"sms", [] { return UiShowSmsReceived(1); }, UIREQ_SMS_RECEIVED, 1},
      {"user action", [] { return UiUserAction(180); }, UIREQ_USER_ACTION, 180},
      {"user action closed", [] { return UiUserAction(-1); }, UIREQ_USER_ACTION, -1},
      {"link status", [] { return UiLinkStatusText(27307); }, UIREQ_LINK_STATUS, 27307},
      {"stored lists", [] { return UiRefreshStoredSettingsLists(1); }, UIREQ_MANUAL_STORED_LISTS,
       1},
      {"tch dialog", [] { return UiTchSettingsDialog(3); }, UIREQ_TCH_SETTINGS_DIALOG, 3},
      {"manual controls", UiEnableManualControls, UIREQ_MANUAL_ENABLE_CONTROLS, 0},
      {"run discarded", UiRunDiscarded, UIREQ_RUN_DISCARDED, 0},
      {"gonogo state", [] { return UiSetGoNogoState(4); }, UIREQ_GONOGO_STATE, 4},
      {"done", UiDone, UIREQ_DONE, 0},
      {"last run", UiShowLastRunStatus, UIREQ_GONOGO_LAST_RUN, 0},
      {"run renamed", [] { return UiRunRenamed(2); }, UIREQ_RUN_RENAMED, 2},
      {"show manual settings", UiShowManualSettings, UIREQ_SHOW_MANUAL_SETTINGS, 0},
      {"enable manual settings", [] { return UiEnableManualSettings(1); },
       UIREQ_ENABLE_MANUAL_SETTINGS, 1},
      {"script name cleared", [] { return UiScriptName(nullptr); }, UIREQ_SCRIPT_NAME, 0},
      {"history busy", [] { return UiSetHistoryBusy(1); }, UIREQ_SET_HISTORY_BUSY, 1},
  };
  TestWindowThread window;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    int sent = 0;
    // A fresh worker is started for each case and joined before handled() is read, so the request
    // is already logged.
    auto worker = kplatform::Thread::Start([&] { sent = c.send(); });
    ASSERT_EQ(worker->Join(5000), kplatform::kWaitObject0);
    EXPECT_EQ(sent, 1);
    const HandledRequest last = window.handled().back();
    EXPECT_EQ(last.code, c.code);
    EXPECT_EQ(last.arg, c.arg);
  }
}

// Each view copies what it receives, so every field can be checked after the worker joins.
// trace.title is compared as a pointer, so the same static array must arrive.
TEST(UiBridge, WrappersWithBlocksCarryTheirWords) {
  struct Views final : AbsentMainWindowView, AbsentTraceView, AbsentManualDisplayView {
    void ShowProtocolState(const ProtocolStateReport& report) override { protocol = report; }
    void SetTraceMode(int kind, const char* title) override { trace = {kind, title}; }
    void SetGprsClassMode(int auto_flag, int mode) override { gprs_class = {auto_flag, mode}; }
    ProtocolStateReport protocol;
    struct {
      int kind = 0;
      const char* title = nullptr;
    } trace;
    struct {
      int auto_flag = 0;
      int mode = 0;
    } gprs_class;
    ScopedUiView<MainWindowView> main{this};
    ScopedUiView<TraceView> trace_window{this};
    ScopedUiView<ManualDisplayView> manual{this};
  } views;
  const auto& protocol = views.protocol;
  const auto& trace = views.trace;
  const auto& gprs_class = views.gprs_class;
  TestWindowThread window;
  // These are static locals, so the capture-less worker lambda can use them, and they outlive it.
  static const char kDigits[] = "0123456";
  static const char kTitle[] = "Useful Part";
  auto worker = kplatform::Thread::Start([] {
    UiShowProtocolState(5, 6, 7, 1, 1, kDigits);
    UiSetTraceMode(2, kTitle);
    UiSetGprsClassMode(1, 2);
  });
  ASSERT_EQ(worker->Join(5000), kplatform::kWaitObject0);
  EXPECT_EQ(protocol.state, 5);
  EXPECT_EQ(protocol.event, 6);
  EXPECT_EQ(protocol.detail, 7);
  EXPECT_EQ(protocol.digits, kDigits);
  EXPECT_EQ(trace.kind, 2);
  EXPECT_EQ(trace.title, kTitle);
  EXPECT_EQ(gprs_class.auto_flag, 1);
  EXPECT_EQ(gprs_class.mode, 2);
}

}  // namespace
}  // namespace kestrova

namespace kestrova {
namespace {

// A typed request made on the window thread runs at once, and so does one
// its work makes in turn: each gives its own work's result, nothing is
// posted, and all of it runs on the window thread.
TEST(UiBridge, Issue59_TypedWorkNestsOnTheWindowThread) {
  // Both sends run inline and each returns its own work's result, 5 and 7. The codes are logged
  // outer first, and nothing stays queued.
  TestWindowThread window;
  int outer = 0, inner = 0;
  uint64_t inner_thread = 0;
  window.RunOnWindowThread([&] {
    outer = SendUiRequest(UIREQ_RUN_NOTES_COMMAND, 0, [&] {
      inner = SendUiRequest(UIREQ_STATUS_TEXT, 27304, [&] {
        inner_thread = kplatform::CurrentThreadId();
        return 7;
      });
      return 5;
    });
  });
  EXPECT_EQ(outer, 5);
  EXPECT_EQ(inner, 7);
  EXPECT_EQ(inner_thread, window.thread_id());
  EXPECT_EQ(window.codes(), (std::vector<UiRequestCode>{UIREQ_RUN_NOTES_COMMAND, UIREQ_STATUS_TEXT}));
  EXPECT_EQ(window.queued(), 0u);
}

// From a worker, the send answers 1 whatever the work returns; the work's
// own answer comes back through what it captured.
TEST(UiBridge, Issue59_WorkerSeesTheWorkDoneBeforeTheSendReturns) {
  // From a worker, the send returns 1 rather than the work's 42. The work's write to answer is
  // visible once the send has returned.
  TestWindowThread window;
  int answer = 0, sent = 0;
  uint64_t ran_on = 0;
  auto worker = kplatform::Thread::Start([&] {
    sent = SendUiRequest(UIREQ_IS_GONOGO, 0, [&] {
      ran_on = kplatform::CurrentThreadId();
      answer = 42;
      return 42;
    });
  });
  ASSERT_EQ(worker->Join(5000), kplatform::kWaitObject0);
  EXPECT_EQ(sent, 1);
  EXPECT_EQ(answer, 42);
  EXPECT_EQ(ran_on, window.thread_id());
}

// Refused at shutdown, the work never runs: it refers to the sender's stack,
// which the sender leaves at once.
TEST(UiBridge, Issue59_RefusedWorkNeverRuns) {
  // After shutdown, neither the worker's sends nor a send made on the window thread itself runs
  // its work. All return 0, ran stays 0, and nothing is logged.
  TestWindowThread window;
  window.RunOnWindowThread([] { ShutdownUiBridge(); });
  std::atomic<int> ran{0};
  int sent = -1, on_window = -1, here = -1;
  auto worker = kplatform::Thread::Start([&] {
    sent = SendUiRequest(UIREQ_STATUS_TEXT, 27304, [&] { return ++ran; });
    on_window = OnWindowThread([&] { return ++ran; });
  });
  ASSERT_EQ(worker->Join(5000), kplatform::kWaitObject0);
  window.RunOnWindowThread([&] { here = SendUiRequest(UIREQ_STATUS_TEXT, 0, [&] { return ++ran; }); });
  EXPECT_EQ(sent, 0);
  EXPECT_EQ(on_window, 0);
  EXPECT_EQ(here, 0) << "refused on the window thread too";
  EXPECT_EQ(ran.load(), 0);
  EXPECT_TRUE(window.handled().empty());
}

// The sender's own work (cable and timeout dialogs): on the window thread
// while a window is attached, labelled 78, with its result; without any
// window, on the calling thread.
TEST(UiBridge, Issue59_OnWindowThreadRunsTheSendersWork) {
  // Without a window, OnWindowThread runs the work on the caller and returns its result. With a
  // window, a worker's call runs on the window thread, is logged as UIREQ_DO_MODAL, and still
  // returns 3.
  uint64_t ran_on = 0;
  auto work = [&] {
    ran_on = kplatform::CurrentThreadId();
    return 3;
  };
  EXPECT_EQ(OnWindowThread(work), 3);
  EXPECT_EQ(ran_on, kplatform::CurrentThreadId()) << "no window: here";

  TestWindowThread window;
  int result = 0;
  auto worker = kplatform::Thread::Start([&] { result = OnWindowThread(work); });
  ASSERT_EQ(worker->Join(5000), kplatform::kWaitObject0);
  EXPECT_EQ(result, 3);
  EXPECT_EQ(ran_on, window.thread_id());
  EXPECT_EQ(window.codes(), (std::vector<UiRequestCode>{UIREQ_DO_MODAL}));
}

}  // namespace
}  // namespace kestrova
