// Waitable objects on one process-wide lock and wake-up channel.
//
// Invariants (all under WaitCore::Lock()):
//  1. An object's signalled state only changes under the lock, and every
//     change that can satisfy a waiter is followed by a notify_all.
//  2. A waiter checks and acquires all of its objects in one critical
//     section, so wait-any and wait-all never take half a set.
//  3. A mutex is in the owner table exactly while it has an owner, so a
//     thread's end can hand its mutexes on as abandoned.
#include "kplatform/sync.h"

#include <algorithm>
#include <atomic>
#include <unordered_map>
#include <vector>

namespace kplatform {

struct WaitCore {
  static std::mutex& Lock() {
    static std::mutex* mu = new std::mutex;  // never destroyed: used at thread exit
    return *mu;
  }
  static std::condition_variable& Changed() {
    static std::condition_variable* cv = new std::condition_variable;
    return *cv;
  }
  static std::unordered_map<uint64_t, std::vector<Mutex*>>& Owned() {
    static auto* owned = new std::unordered_map<uint64_t, std::vector<Mutex*>>;
    return *owned;
  }
  static bool Signalled(const Waitable& w, uint64_t tid) { return w.IsSignalledFor(tid); }
  static bool Acquire(Waitable& w, uint64_t tid) { return w.Acquire(tid); }

  static void Disown(Mutex* m) {
    auto it = Owned().find(m->owner_);
    if (it == Owned().end()) return;
    auto& list = it->second;
    list.erase(std::remove(list.begin(), list.end(), m), list.end());
    if (list.empty()) Owned().erase(it);
  }
  static void Own(Mutex* m, uint64_t tid) { Owned()[tid].push_back(m); }
  static bool TakeIfSet(Event& e) {
    if (!e.set_) return false;
    e.set_ = false;
    return true;
  }

  static void ThreadEnded(uint64_t tid) {
    std::lock_guard<std::mutex> g(Lock());
    auto it = Owned().find(tid);
    if (it == Owned().end()) return;
    for (Mutex* m : it->second) {
      m->owner_ = 0;
      m->count_ = 0;
      m->abandoned_ = true;
    }
    Owned().erase(it);
    Changed().notify_all();
  }
};

namespace {

std::atomic<uint64_t> g_next_thread_id{1};

// Notes the end of every thread that ever asked for its id, so mutexes it
// still owns are handed on as abandoned even if it was not started by us.
struct ThreadIdentity {
  uint64_t id = g_next_thread_id.fetch_add(1);
  ~ThreadIdentity() { WaitCore::ThreadEnded(id); }
};

}  // namespace

uint64_t CurrentThreadId() {
  thread_local ThreadIdentity identity;
  return identity.id;
}

void NoteThreadEnded(uint64_t thread_id) { WaitCore::ThreadEnded(thread_id); }

Waitable::~Waitable() = default;

void Waitable::ChangeState(const std::function<void()>& change) {
  std::lock_guard<std::mutex> g(WaitCore::Lock());
  change();
  WaitCore::Changed().notify_all();
}

bool Waitable::Query(const std::function<bool()>& read) {
  std::lock_guard<std::mutex> g(WaitCore::Lock());
  return read();
}

// ---- Event ------------------------------------------------------------------

std::shared_ptr<Event> Event::Create(bool manual_reset, bool initially_set) {
  return std::make_shared<Event>(manual_reset, initially_set);
}

Event::Event(bool manual_reset, bool initially_set)
    : manual_reset_(manual_reset), set_(initially_set) {}

void Event::Set() {
  std::lock_guard<std::mutex> g(WaitCore::Lock());
  set_ = true;
  WaitCore::Changed().notify_all();
}

void Event::Reset() {
  std::lock_guard<std::mutex> g(WaitCore::Lock());
  set_ = false;
}

bool Event::IsSet() const {
  std::lock_guard<std::mutex> g(WaitCore::Lock());
  return set_;
}

bool Event::IsSignalledFor(uint64_t) const { return set_; }

bool Event::Acquire(uint64_t) {
  if (!manual_reset_) set_ = false;
  return false;
}

// ---- Mutex ------------------------------------------------------------------

std::shared_ptr<Mutex> Mutex::Create(bool initially_owned) {
  return std::make_shared<Mutex>(initially_owned);
}

Mutex::Mutex(bool initially_owned) {
  if (initially_owned) {
    const uint64_t tid = CurrentThreadId();
    std::lock_guard<std::mutex> g(WaitCore::Lock());
    owner_ = tid;
    count_ = 1;
    WaitCore::Own(this, tid);
  }
}

Mutex::~Mutex() {
  std::lock_guard<std::mutex> g(WaitCore::Lock());
  if (owner_ != 0) WaitCore::Disown(this);
}

bool Mutex::Release() {
  const uint64_t tid = CurrentThreadId();
  std::lock_guard<std::mutex> g(WaitCore::Lock());
  if (owner_ != tid || count_ == 0) return false;
  if (--count_ == 0) {
    WaitCore::Disown(this);
    owner_ = 0;
    WaitCore::Changed().notify_all();
  }
  return true;
}

bool Mutex::TryLock() { return Lock(0) != kWaitTimeout; }

int Mutex::Lock(uint32_t ms) { return WaitForSingle(*this, ms); }

bool Mutex::IsSignalledFor(uint64_t thread_id) const {
  return owner_ == 0 || owner_ == thread_id;
}

bool Mutex::Acquire(uint64_t thread_id) {
  if (owner_ == thread_id) {
    ++count_;
    return false;
  }
  owner_ = thread_id;
  count_ = 1;
  WaitCore::Own(this, thread_id);
  const bool was_abandoned = abandoned_;
  abandoned_ = false;
  return was_abandoned;
}

// ---- Waits ------------------------------------------------------------------

namespace {

bool ValidWaitSet(std::span<Waitable* const> objects, bool wait_all) {
  if (objects.empty() || objects.size() > kMaxWaitObjects) return false;
  for (size_t i = 0; i < objects.size(); ++i) {
    if (objects[i] == nullptr) return false;
    if (wait_all) {
      for (size_t j = 0; j < i; ++j) {
        if (objects[j] == objects[i]) return false;  // Win32 refuses duplicates here
      }
    }
  }
  return true;
}

// Checks the set once and takes it when it is satisfied; -1 when it is not.
int TryTake(std::span<Waitable* const> objects, bool wait_all, uint64_t tid) {
  if (!wait_all) {
    for (size_t i = 0; i < objects.size(); ++i) {
      if (WaitCore::Signalled(*objects[i], tid)) {
        const bool abandoned = WaitCore::Acquire(*objects[i], tid);
        return static_cast<int>(i) + (abandoned ? kWaitAbandoned0 : kWaitObject0);
      }
    }
    return -1;
  }
  for (Waitable* w : objects) {
    if (!WaitCore::Signalled(*w, tid)) return -1;
  }
  int result = kWaitObject0;
  for (size_t i = 0; i < objects.size(); ++i) {
    if (WaitCore::Acquire(*objects[i], tid) && result == kWaitObject0) {
      result = kWaitAbandoned0 + static_cast<int>(i);
    }
  }
  return result;
}

}  // namespace

int WaitForMultiple(std::span<Waitable* const> objects, bool wait_all, uint32_t ms) {
  if (!ValidWaitSet(objects, wait_all)) return kWaitFailed;
  const uint64_t tid = CurrentThreadId();
  Clock& clock = GetClock();
  const TimePoint deadline = DeadlineAfter(ms);
  std::unique_lock<std::mutex> lock(WaitCore::Lock());
  for (;;) {
    const int taken = TryTake(objects, wait_all, tid);
    if (taken >= 0) return taken;
    if (ms == 0 || clock.Now() >= deadline) return kWaitTimeout;
    clock.WaitUntil(lock, WaitCore::Changed(), deadline);
  }
}

int WaitForSingle(Waitable& object, uint32_t ms) {
  Waitable* one[] = {&object};
  return WaitForMultiple(one, false, ms);
}

int WaitAndReset(Event& event, uint32_t ms) {
  Clock& clock = GetClock();
  const TimePoint deadline = DeadlineAfter(ms);
  std::unique_lock<std::mutex> lock(WaitCore::Lock());
  for (;;) {
    if (WaitCore::TakeIfSet(event)) return kWaitObject0;
    if (ms == 0 || clock.Now() >= deadline) return kWaitTimeout;
    clock.WaitUntil(lock, WaitCore::Changed(), deadline);
  }
}

}  // namespace kplatform
