// Win32-style waitable objects: events, owner-tracked recursive mutexes and
// thread handles, with the wait semantics the suite relies on (wait one, wait
// any with the lowest signalled index, wait all, time-outs, and taking a
// manual-reset event as one atomic wait-and-reset).
//
// All objects share one process-wide lock and wake-up channel, which makes
// wait-any and wait-all atomic without lock ordering; the suite has a handful
// of threads, so the shared channel costs nothing noticeable. Every timed wait
// goes through the clock seam (clock.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "kplatform/clock.h"
#include "kplatform/export.h"

namespace kplatform {

// Results of the wait functions, numbered as Win32 numbers them.
inline constexpr int kWaitObject0 = 0;      // + index of the object
inline constexpr int kWaitAbandoned0 = 0x80;  // + index: mutex whose owner ended
inline constexpr int kWaitTimeout = 258;
inline constexpr int kWaitFailed = -1;

// Most objects a single wait accepts (MAXIMUM_WAIT_OBJECTS).
inline constexpr size_t kMaxWaitObjects = 64;

class KP_API Waitable {
 public:
  virtual ~Waitable();
  Waitable(const Waitable&) = delete;
  Waitable& operator=(const Waitable&) = delete;

 protected:
  Waitable() = default;
  // For objects defined elsewhere: runs `change` under the shared wait lock
  // and wakes every waiter; Query only reads under it.
  static void ChangeState(const std::function<void()>& change);
  static bool Query(const std::function<bool()>& read);

 private:
  friend struct WaitCore;
  // Both are called with the shared lock held.
  virtual bool IsSignalledFor(uint64_t thread_id) const = 0;
  // Consumes the signal for `thread_id`: an auto-reset event resets, a mutex
  // is taken. Returns true when the object was abandoned (mutex only).
  virtual bool Acquire(uint64_t thread_id) = 0;
};

// CreateEvent: manual reset stays set until Reset; auto reset releases
// exactly one waiter per Set and resets itself.
class KP_API Event final : public Waitable {
 public:
  static std::shared_ptr<Event> Create(bool manual_reset, bool initially_set);
  Event(bool manual_reset, bool initially_set);

  void Set();    // SetEvent
  void Reset();  // ResetEvent
  bool IsSet() const;
  bool manual_reset() const { return manual_reset_; }

 private:
  bool IsSignalledFor(uint64_t thread_id) const override;
  bool Acquire(uint64_t thread_id) override;

  friend struct WaitCore;
  const bool manual_reset_;
  bool set_;
};

// CreateMutex: recursive and owner-tracked. A thread may take it again; only
// the owner may release it; a mutex whose owner ended is handed on as
// abandoned. Also a C++ Lockable for std::lock_guard and std::unique_lock.
class KP_API Mutex final : public Waitable {
 public:
  static std::shared_ptr<Mutex> Create(bool initially_owned = false);
  explicit Mutex(bool initially_owned = false);

  // ReleaseMutex: false when the calling thread does not own it.
  bool Release();
  bool TryLock();
  // Timed take (WaitForSingleObject on the mutex): kWaitObject0, kWaitAbandoned0
  // or kWaitTimeout.
  int Lock(uint32_t ms);

  void lock() { Lock(kInfinite); }
  bool try_lock() { return TryLock(); }
  void unlock() { Release(); }

 private:
  bool IsSignalledFor(uint64_t thread_id) const override;
  bool Acquire(uint64_t thread_id) override;
  friend struct WaitCore;

  uint64_t owner_ = 0;  // 0: free
  uint32_t count_ = 0;
  bool abandoned_ = false;

 public:
  ~Mutex() override;
};

// The id of the calling thread: never 0, never reused within the process.
KP_API uint64_t CurrentThreadId();
// Marks `thread_id` as ended: mutexes it still owns become abandoned.
// Threads started through thread.h call this themselves.
KP_API void NoteThreadEnded(uint64_t thread_id);

// WaitForSingleObject.
KP_API int WaitForSingle(Waitable& object, uint32_t ms);
// WaitForMultipleObjects. With wait_all false: kWaitObject0 + the lowest index
// signalled; with wait_all true: kWaitObject0 once all are signalled together
// (and all are then acquired at once). kWaitFailed for an empty list, a null
// object, the same object twice in wait-all, or more than kMaxWaitObjects.
KP_API int WaitForMultiple(std::span<Waitable* const> objects, bool wait_all, uint32_t ms);
// Waits for a manual-reset event to be set and resets it in the same atomic
// step, so only one of several waiters gets it (taking a run's idle event).
KP_API int WaitAndReset(Event& event, uint32_t ms);

}  // namespace kplatform
