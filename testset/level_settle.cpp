// LevelSettleThread: one per open link. Each settling request sleeps its
// time; a newer request queued meanwhile wins, so after a burst of level
// changes LevelSettledEvent is set once, after the last change's own time.
#include "level_settle.h"

#include <memory>
#include <mutex>

#include "backend.h"
#include "frame.h"
#include "kplatform/clock.h"
#include "kplatform/thread.h"

namespace cdlib {
namespace {

// OpenComms waits this long for a started thread to report ready.
constexpr uint32_t kReadyWaitMs = 10000;
// Reopening and unloading wait this long for an ending thread.
constexpr uint32_t kEndWaitMs = 4000;

struct LevelThread {
  std::mutex mu;  // guards the two pointers
  std::shared_ptr<kplatform::Thread> thread;
  // The queue of the thread in service; dropped as soon as the quit message
  // is posted, so a new link never takes over a thread that is ending.
  std::shared_ptr<kplatform::MessageQueue> queue;
};

LevelThread& LevelState() {
  static LevelThread* const state = new LevelThread;
  return *state;
}

// One settling: sleep, then, unless a newer request waits, restart what the
// change disturbed and let the measurements go on.
void Settle(kplatform::MessageQueue& queue, uint32_t ms) {
  kplatform::SleepMs(ms);
  kplatform::Mutex& level = GetMutex(FrameMutex::kLevel);
  std::lock_guard<kplatform::Mutex> hold(level);
  if (queue.Size() > 0) return;  // the newer change settles on its own
  ActiveBackend().RestartErrorMeasurements();
  GetEvent(FrameEvent::kLevelSettled).Set();
}

void Run(const std::shared_ptr<kplatform::MessageQueue>& queue) {
  GetEvent(FrameEvent::kLevelThreadReady).Set();
  kplatform::ThreadMessage message;
  while (queue->Get(&message)) {
    if (message.message == kLevelSettleMessage && message.lparam >= 0) {
      Settle(*queue, static_cast<uint32_t>(message.lparam));
    }
  }
  queue->Close();
}

bool Running(const LevelThread& state) {
  return state.queue && state.thread && !state.thread->Finished();
}

}  // namespace

TestSetError StartLevelSettleThread() {
  LevelThread& state = LevelState();
  std::lock_guard<std::mutex> lock(state.mu);
  if (Running(state)) return TS_OK;  // a reopened simulated link keeps its thread
  if (state.thread) state.thread->Join(kEndWaitMs);
  state.thread.reset();
  state.queue = std::make_shared<kplatform::MessageQueue>();
  kplatform::Event& ready = GetEvent(FrameEvent::kLevelThreadReady);
  ready.Reset();
  state.thread = kplatform::Thread::Start([queue = state.queue] { Run(queue); });
  if (!state.thread) {
    state.queue.reset();
    return TS_ERR_LEVEL_THREAD;
  }
  if (kplatform::WaitForSingle(ready, kReadyWaitMs) != kplatform::kWaitObject0) {
    state.queue->PostQuit();
    state.thread.reset();
    state.queue.reset();
    return TS_ERR_LEVEL_THREAD;
  }
  return TS_OK;
}

void QuitLevelSettleThread() {
  LevelThread& state = LevelState();
  std::lock_guard<std::mutex> lock(state.mu);
  if (state.queue) state.queue->PostQuit();
  state.queue.reset();  // the thread keeps its own reference
}

void RequestLevelSettle(uint32_t ms) {
  LevelThread& state = LevelState();
  {
    std::lock_guard<std::mutex> lock(state.mu);
    if (Running(state) &&
        state.queue->Post(kLevelSettleMessage, 0, static_cast<intptr_t>(ms))) {
      return;
    }
  }
  GetEvent(FrameEvent::kLevelSettled).Set();
}

bool LevelSettleThreadRunning() {
  LevelThread& state = LevelState();
  std::lock_guard<std::mutex> lock(state.mu);
  return Running(state);
}

bool LevelSettleThreadAlive() {
  LevelThread& state = LevelState();
  std::lock_guard<std::mutex> lock(state.mu);
  return state.thread && !state.thread->Finished();
}

TestSetError WaitLevelSettled(kplatform::Event* abort) {
  kplatform::Event& settled = GetEvent(FrameEvent::kLevelSettled);
  int waited = 0;
  if (abort == nullptr) {
    waited = kplatform::WaitForSingle(settled, kplatform::kInfinite);
    return waited == kplatform::kWaitObject0 ? TS_OK : TS_ERR_LEVEL_EVENT;
  }
  kplatform::Waitable* const objects[] = {abort, &settled};
  waited = kplatform::WaitForMultiple(objects, /*wait_all=*/false, kplatform::kInfinite);
  if (waited == kplatform::kWaitObject0) return TS_ERR_USER_ABORT;
  return waited == kplatform::kWaitObject0 + 1 ? TS_OK : TS_ERR_LEVEL_EVENT;
}

void StopLevelSettleThreadForUnload() {
  LevelThread& state = LevelState();
  std::lock_guard<std::mutex> lock(state.mu);
  if (state.queue) state.queue->PostQuit();
  // A thread that does not end in time holds its own reference and detaches
  // itself when it ends.
  if (state.thread) state.thread->Join(kEndWaitMs);
  state.thread.reset();
  state.queue.reset();
}

}  // namespace cdlib
