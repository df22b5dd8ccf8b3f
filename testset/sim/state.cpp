#include "sim/state.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "gsm.h"
#include "kplatform/sync.h"
#include "kplatform/thread.h"

namespace cdlib::sim {
namespace {

constexpr uint32_t kCountdownStepMs = 1000;
// Unloading waits this long for the thread to end.
constexpr uint32_t kEndWaitMs = 4000;

struct Slot {
  std::atomic<int> delay_sec{0};
  std::atomic<int> state{kStateControlChannel};
  std::atomic<int> event{0};
  std::atomic<int> registered{0};
  std::atomic<int> attached{0};
};

struct Simulation {
  std::atomic<int> state{kStateControlChannel};
  std::atomic<int> event{0};
  std::atomic<int> registered{0};
  std::atomic<int> attached{0};
  std::array<Slot, kSlotCount> slots;
  // Messages posted and not yet handled.
  std::atomic<int> pending{0};

  std::mutex mu;  // guards thread and the mailbox
  std::shared_ptr<kplatform::Thread> thread;
  // The thread's messages (the slot to apply). Its idle wait is a plain
  // condition variable, not a wait on the clock: an idle thread holds no
  // deadline, and a test's fake clock may come and go meanwhile.
  std::condition_variable mail;
  std::deque<int> mailbox;
  bool quit = false;
  kplatform::Event stop{true, false};
};

Simulation& Sim() {
  static Simulation* const sim = new Simulation;
  return *sim;
}

// Counts the slot's delay down in 1-second steps; false when told to stop.
// The delay is re-read at every step: a newer procedure may have set it.
bool CountDown(Simulation& sim, Slot& slot) {
  for (;;) {
    int delay = slot.delay_sec.load();
    if (delay <= 0) return true;
    if (kplatform::WaitForSingle(sim.stop, kCountdownStepMs) == kplatform::kWaitObject0) {
      return false;
    }
    while (delay > 0 && !slot.delay_sec.compare_exchange_weak(delay, delay - 1)) {
    }
  }
}

void Apply(Simulation& sim, const Slot& slot) {
  const int state = slot.state.load();
  sim.state.store(state);
  sim.event.store(slot.event.load());
  sim.registered.store(slot.registered.load());
  sim.attached.store(slot.attached.load());
  UpdateStore([state](Store& s) { s.offsets_in_use = s.offsets(BandInUse(s, state)); });
}

// One message: slot 0 first in every case, then the slot it names.
bool Handle(Simulation& sim, int which) {
  if (!CountDown(sim, sim.slots[0])) return false;
  if (which == 0) {
    Apply(sim, sim.slots[0]);
  } else if (which > 0 && which < kSlotCount) {
    if (!CountDown(sim, sim.slots[which])) return false;
    Apply(sim, sim.slots[which]);
  }
  return true;
}

// Waits for the next message; false for the quit.
bool NextMessage(Simulation& sim, int* which) {
  std::unique_lock<std::mutex> hold(sim.mu);
  sim.mail.wait(hold, [&sim] { return sim.quit || !sim.mailbox.empty(); });
  if (sim.quit) return false;
  *which = sim.mailbox.front();
  sim.mailbox.pop_front();
  return true;
}

void Run(Simulation& sim) {
  int which = 0;
  while (NextMessage(sim, &which)) {
    const bool go_on = Handle(sim, which);
    sim.pending.fetch_sub(1);
    if (!go_on) break;
  }
}

bool StartLocked(Simulation& sim) {
  if (sim.thread && !sim.thread->Finished()) return true;
  if (sim.thread) sim.thread->Join(kEndWaitMs);
  sim.mailbox.clear();
  sim.pending.store(0);
  sim.quit = false;
  sim.stop.Reset();
  sim.thread = kplatform::Thread::Start([&sim] { Run(sim); });
  return sim.thread != nullptr;
}

}  // namespace

StateView CurrentState() {
  Simulation& sim = Sim();
  return {sim.state.load(), sim.event.load(), sim.registered.load(), sim.attached.load()};
}

int CurrentProtocolState() { return Sim().state.load(); }
void SetProtocolStateNow(int state) { Sim().state.store(state); }
void SetEventNow(int event) { Sim().event.store(event); }

void ResetSimulatedState() {
  Simulation& sim = Sim();
  for (Slot& slot : sim.slots) slot.delay_sec.store(0);
  sim.state.store(kStateControlChannel);
  sim.event.store(0);
  sim.registered.store(0);
  sim.attached.store(0);
}

void Schedule(int which, const Change& change) {
  Simulation& sim = Sim();
  Slot& slot = sim.slots[static_cast<size_t>(which)];
  slot.state.store(change.state);
  slot.event.store(change.event);
  slot.registered.store(change.registered);
  slot.attached.store(change.attached);
  slot.delay_sec.store(change.delay_sec);
  {
    std::lock_guard<std::mutex> hold(sim.mu);
    if (!StartLocked(sim)) return;
    sim.pending.fetch_add(1);
    sim.mailbox.push_back(which);
  }
  sim.mail.notify_one();
}

bool StartSimulationThread() {
  Simulation& sim = Sim();
  std::lock_guard<std::mutex> hold(sim.mu);
  return StartLocked(sim);
}

void StopSimulationThread() {
  Simulation& sim = Sim();
  std::shared_ptr<kplatform::Thread> thread;
  {
    std::lock_guard<std::mutex> hold(sim.mu);
    sim.quit = true;
    sim.stop.Set();
    thread = std::move(sim.thread);
  }
  sim.mail.notify_one();
  // A thread that does not end in time holds its own reference.
  if (thread) thread->Join(kEndWaitMs);
  std::lock_guard<std::mutex> hold(sim.mu);
  sim.mailbox.clear();
  sim.pending.store(0);
}

bool SimulationIdle() { return Sim().pending.load() == 0; }

int PendingDelaySeconds() { return Sim().slots[0].delay_sec.load(); }

RfBand BandOfArfcn(int arfcn) { return IsHighBandArfcn(arfcn) ? RfBand::kHigh : RfBand::kLow; }

RfBand BandInUse(const Store& store, int state) {
  return BandOfArfcn(state == kStateControlChannel ? store.working.bcch_arfcn
                                                   : store.working.tch_arfcn);
}

void TakeOffsetsOf(int arfcn) {
  UpdateStore([arfcn](Store& s) { s.offsets_in_use = s.offsets(BandOfArfcn(arfcn)); });
}

}  // namespace cdlib::sim
