// The request bridge with a test window thread: requests from workers run on
// the window thread while the worker waits, requests on the window thread run
// at once, and shutdown refuses and releases.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "core/message_box.h"
#include "core/message_box_recorder.h"
#include "core/results_store.h"
#include "core/test_window.h"
#include "core/ui_bridge.h"
#include "core/ui_requests.h"
#include "kplatform/sync.h"
#include "kplatform/thread.h"

namespace kestrova {
namespace {

// The block that a GET_IMEI request points to. The handler writes the digits and the result into
// it on the window thread, so it must outlive the sender's wait.
struct ImeiBlock {
  char buffer[64] = {};
  int result = 0;
};

// A handler that answers UIREQ_GET_IMEI, optionally after a gate opens.
struct Window {
  // A test that needs the handler to block calls gate.Reset() first. entered is set as each
  // GET_IMEI handler starts, which tells the test the request has reached the window thread.
  kplatform::Event gate{true, true};
  kplatform::Event entered{true, false};
  TestWindowThread thread{[this](const UiRequest& request) {
    // Other codes are only logged by the thread and never answered here.
    if (request.code != UIREQ_GET_IMEI) return;
    entered.Set();
    kplatform::WaitForSingle(gate, kplatform::kInfinite);
    auto* block = request.block<ImeiBlock>();
    std::snprintf(block->buffer, sizeof block->buffer, "%s", "490154203237518");
    block->result = 1;
  }};
};

TEST(UiBridge, WorkerRequestRunsOnTheWindowThreadWhileTheWorkerWaits) {
  Window window;
  window.gate.Reset();
  ImeiBlock block;
  // Starts at -1 so that "still waiting" can be told apart from the 0 or 1 that SendUiRequest
  // returns.
  std::atomic<int> sent{-1};
  auto worker = kplatform::Thread::Start(
      [&] { sent = SendUiRequest(UIREQ_GET_IMEI, UiArg(&block)); });
  ASSERT_EQ(kplatform::WaitForSingle(window.entered, 5000), kplatform::kWaitObject0);
  // entered is set before the handler blocks on the gate, so at this point the worker is inside
  // the send.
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

TEST(UiBridge, WorkersSendOneAtATime) {
  Window window;
  window.gate.Reset();
  ImeiBlock first, second;
  auto a = kplatform::Thread::Start([&] { SendUiRequest(UIREQ_GET_IMEI, UiArg(&first)); });
  ASSERT_EQ(kplatform::WaitForSingle(window.entered, 5000), kplatform::kWaitObject0);
  // The second worker sends while the first request is held on the gate; the order check below
  // shows it reached the window thread only after the first request.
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

TEST(UiBridge, MessageBoxFromAWorkerIsShownOnTheWindowThread) {
  MessageBoxRecorder boxes;
  // The gate stays open; the box request is answered by the recorder with No, and its caption is
  // the program's name.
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

// On the window thread SendUiRequest runs the handler directly. The handler's own box request also
// runs at once, nested inside it, so two requests have been handled before the outer send returns.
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
  EXPECT_FALSE(IsUiThread());
  EXPECT_EQ(sent, 1);
  EXPECT_EQ(handled_before_return, 2u) << "both ran before the send returned";
  EXPECT_EQ(window.codes(), (std::vector<UiRequestCode>{UIREQ_RUN_NOTES_COMMAND, UIREQ_MESSAGE_BOX}));
  EXPECT_EQ(boxes.last().text, "Notes failed");
}

TEST(UiBridge, ShutdownRefusesNewRequests) {
  MessageBoxRecorder boxes;
  Window window;
  // After shutdown, sends return 0 and leave the block untouched, and a box is not shown but
  // answered with its back-out button, which is No for Yes/No.
  window.thread.RunOnWindowThread([] { ShutdownUiBridge(); });
  EXPECT_FALSE(UiBridgeOpen());
  ImeiBlock block;
  int sent = -1;
  int answer = 0;
  auto worker = kplatform::Thread::Start([&] {
    sent = SendUiRequest(UIREQ_GET_IMEI, UiArg(&block));
    answer = ShowMessageText("Late", 27422, kMbYesNo, 0);
  });
  ASSERT_EQ(worker->Join(5000), kplatform::kWaitObject0);
  EXPECT_EQ(sent, 0);
  EXPECT_EQ(block.result, 0);
  EXPECT_EQ(answer, kIdNo) << "a refused box is backed out of";
  EXPECT_EQ(boxes.count(), 0u);
  EXPECT_TRUE(window.thread.handled().empty());
}

TEST(UiBridge, ShutdownReleasesAWorkerWhoseRequestHasNotStarted) {
  Window window;
  kplatform::Event busy(true, false);
  kplatform::Event release(true, false);
  // Keeps the window thread busy so that the worker's request waits in the queue rather than
  // running.
  window.thread.PostTask([&] {
    busy.Set();
    kplatform::WaitForSingle(release, kplatform::kInfinite);
  });
  ASSERT_EQ(kplatform::WaitForSingle(busy, 5000), kplatform::kWaitObject0);
  ImeiBlock block;
  std::atomic<int> sent{-1};
  auto worker = kplatform::Thread::Start(
      [&] { sent = SendUiRequest(UIREQ_GET_IMEI, UiArg(&block)); });
  // Once the request is posted behind the busy task, shutting down releases
  // the worker.
  while (window.thread.queued() == 0) std::this_thread::yield();
  EXPECT_EQ(sent.load(), -1);
  ShutdownUiBridge();
  ASSERT_EQ(worker->Join(5000), kplatform::kWaitObject0);
  EXPECT_EQ(sent.load(), 0);
  release.Set();
  // An empty task run on the window thread acts as a barrier: when it returns, the stale queued
  // message has been processed and has done nothing.
  window.thread.RunOnWindowThread([] {});
  EXPECT_TRUE(window.thread.handled().empty()) << "the stale message did nothing";
  EXPECT_EQ(block.result, 0);
}

TEST(UiBridge, WithoutAWindowNothingIsSent) {
  // No TestWindowThread exists here, so the bridge is closed, sends return 0, and boxes go
  // straight to the recorder.
  EXPECT_FALSE(UiBridgeOpen());
  EXPECT_EQ(SendUiRequest(UIREQ_STATUS_TEXT, 27304), 0);
  MessageBoxRecorder boxes;
  boxes.Answer({kIdRetry});
  EXPECT_EQ(ShowMessageText("Direct", 27422, kMbRetryCancel, 0), kIdRetry)
      << "without a window the box goes straight to the sink";
}

// The back-out answer is Cancel whenever it is offered, Abort for Abort/Retry/Ignore, No for
// Yes/No and Ok for Ok alone. The icon and default-button bits do not change it.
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
  // The bridge observer turns each store notification into a request. The store is driven from a
  // worker thread, so each request is sent and waited on while the handler reads the result
  // through the request's pointer.
  TestRunList store;
  BridgeResultsObserver observer;
  store.SetObserver(&observer);
  std::vector<int> kinds_seen;
  TestWindowThread window([&](const UiRequest& request) {
    if (request.code == UIREQ_RESULT_ADDED) {
      kinds_seen.push_back(request.block<UiResultAddedArgs>()->result->kind);
    }
  });
  auto worker = kplatform::Thread::Start([&] {
    store.StartRun("c:\\scripts\\gsm.seq", RunIdentity{});
    ResultRecord record;
    record.kind = 23;
    store.AddResult(record);
    store.EndRun(1, 0);
  });
  ASSERT_EQ(worker->Join(5000), kplatform::kWaitObject0);
  const auto codes = window.codes();
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes.front(), UIREQ_RUN_STARTED);
  EXPECT_EQ(codes.back(), UIREQ_RUN_ENDED);
  EXPECT_EQ(window.count(UIREQ_RESULT_ADDED), 1u);
  EXPECT_EQ(kinds_seen, (std::vector<int>{23}));
  // The observer is detached before the local observer and store go out of scope.
  store.SetObserver(nullptr);
}

}  // namespace
}  // namespace kestrova
