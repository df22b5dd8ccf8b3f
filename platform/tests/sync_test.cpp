/*
 * Checks the waiting primitives: events with manual or automatic reset, waits on one or several
 * objects, a recursive mutex that tracks its owner, threads whose object becomes signalled when
 * they end, a message queue and the C handle interface. Most tests run on the real clock and sleep
 * briefly so waiters can block first. The FakeClock tests install a fake time source through
 * ScopedClock, so long time-outs pass in milliseconds. They call WaitForWaiters before each
 * Advance so the waiter has registered its deadline and the advance is not missed.
 */
#include "kplatform/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "kplatform/clock.h"
#include "kplatform/kplatform.h"
#include "kplatform/thread.h"

namespace kplatform {
namespace {

using namespace std::chrono_literals;

// Starts `n` threads that each wait on `event` (up to 2 s real time) and
// count how many got through.
struct Waiters {
  // Atomic because up to n waiter threads increment it at the same time.
  std::atomic<int> woken{0};
  std::vector<std::shared_ptr<Thread>> threads;
  Waiters(Event& event, int n) {
    for (int i = 0; i < n; ++i) {
      // The lambda captures event by reference, so the event must outlive these threads; both
      // tests that use Waiters join them before the event goes out of scope.
      threads.push_back(Thread::Start([&] {
        if (WaitForSingle(event, 2000) == kWaitObject0) ++woken;
      }));
    }
  }
  void JoinAll() {
    for (auto& t : threads) t->Join();
  }
};

// The 20 ms sleep lets all four waiters block before Set. The 50 ms after it gives any extra
// waiter time to get through, so a count of 1 shows exactly one was released and the event was
// consumed.
TEST(Event, AutoResetWakesExactlyOneWaiter) {
  Event event(false, false);
  Waiters waiters(event, 4);
  std::this_thread::sleep_for(20ms);
  event.Set();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(waiters.woken.load(), 1);
  EXPECT_FALSE(event.IsSet());  // consumed by the one waiter
  // Sets do not queue up: each further Set releases one more waiter.
  for (int expect = 2; expect <= 4; ++expect) {
    event.Set();
    // Polls for up to about 200 ms instead of one fixed sleep, so a slow machine still passes
    // while each Set is checked to release one waiter before the next.
    for (int spin = 0; spin < 200 && waiters.woken.load() < expect; ++spin) {
      std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(waiters.woken.load(), expect);
  }
  // The 2 s limit inside Waiters bounds this join even if a waiter were never released.
  waiters.JoinAll();
  EXPECT_EQ(waiters.woken.load(), 4);
}

// A manual-reset event releases every waiter and stays set until Reset; after that, a zero-time
// wait reports a time-out.
TEST(Event, ManualResetWakesAllAndStaysSet) {
  Event event(true, false);
  Waiters waiters(event, 4);
  std::this_thread::sleep_for(20ms);
  event.Set();
  waiters.JoinAll();
  EXPECT_EQ(waiters.woken.load(), 4);
  EXPECT_TRUE(event.IsSet());
  event.Reset();
  EXPECT_EQ(WaitForSingle(event, 0), kWaitTimeout);
}

// A time-out of 0 only polls. The initially set auto-reset event is taken by the first poll, so
// the second poll sees it unset.
TEST(Event, InitialStateAndZeroTimeout) {
  Event set(false, true), unset(false, false);
  EXPECT_EQ(WaitForSingle(set, 0), kWaitObject0);
  EXPECT_EQ(WaitForSingle(set, 0), kWaitTimeout);  // auto reset took it
  EXPECT_EQ(WaitForSingle(unset, 0), kWaitTimeout);
}

// Without wait-all, the result is kWaitObject0 plus the lowest signalled index. First it is b at
// 1; once a is set it is a at 0, even though b and c stay set.
TEST(WaitForMultiple, ReturnsLowestSignalledIndex) {
  Event a(true, false), b(true, true), c(true, true);
  Waitable* set[] = {&a, &b, &c};
  EXPECT_EQ(WaitForMultiple(set, false, 0), kWaitObject0 + 1);
  a.Set();
  EXPECT_EQ(WaitForMultiple(set, false, 0), kWaitObject0 + 0);
}

// Wait-all succeeds only when every object is signalled at once, and then takes them together.
// While automatic is unset nothing is consumed. Once it is set the wait succeeds and resets
// automatic, while the manual event stays set.
TEST(WaitForMultiple, WaitAllTakesTheWholeSetAtOnce) {
  Event manual(true, true), automatic(false, false);
  Waitable* set[] = {&manual, &automatic};
  EXPECT_EQ(WaitForMultiple(set, true, 0), kWaitTimeout);
  EXPECT_TRUE(manual.IsSet());  // nothing taken from a half-signalled set
  automatic.Set();
  EXPECT_EQ(WaitForMultiple(set, true, 0), kWaitObject0);
  EXPECT_FALSE(automatic.IsSet());
}

// Each malformed set fails at once with kWaitFailed instead of waiting: an empty list, a null
// entry, a duplicate in wait-all mode, or more than kMaxWaitObjects entries.
TEST(WaitForMultiple, RefusesBadSets) {
  Event a(true, true);
  struct Case {
    const char* why;
    std::vector<Waitable*> objects;
    bool all;
  };
  const Case cases[] = {
      {"empty", {}, false},
      {"null object", {&a, nullptr}, false},
      {"same object twice in wait-all", {&a, &a}, true},
      {"more than the maximum", std::vector<Waitable*>(kMaxWaitObjects + 1, &a), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(WaitForMultiple(c.objects, c.all, 0), kWaitFailed);
  }
}

// WaitAndReset resets the event as it returns. Of four threads released by one Set, only one gets
// kWaitObject0; the others reach their 300 ms time-out, and the event ends unset.
TEST(WaitAndReset, OnlyOneOfSeveralWaitersTakesTheEvent) {
  Event idle(true, false);
  std::atomic<int> taken{0};
  std::vector<std::shared_ptr<Thread>> threads;
  for (int i = 0; i < 4; ++i) {
    threads.push_back(Thread::Start([&] {
      if (WaitAndReset(idle, 300) == kWaitObject0) ++taken;
    }));
  }
  std::this_thread::sleep_for(20ms);
  idle.Set();
  for (auto& t : threads) t->Join();
  EXPECT_EQ(taken.load(), 1);
  EXPECT_FALSE(idle.IsSet());
}

// The owner locks twice with a zero time-out and must release twice. Another thread's Lock(0)
// times out, and its Release returns false because it is not the owner. A third Release by the
// owner returns false once the count is back to zero.
TEST(Mutex, RecursiveAndOwnerTracked) {
  Mutex m;
  EXPECT_EQ(m.Lock(0), kWaitObject0);
  EXPECT_EQ(m.Lock(0), kWaitObject0);  // recursive
  std::atomic<int> other{-2};
  auto t = Thread::Start([&] {
    other = m.Lock(0);
    EXPECT_FALSE(m.Release());  // not the owner
  });
  t->Join();
  EXPECT_EQ(other.load(), kWaitTimeout);
  EXPECT_TRUE(m.Release());
  EXPECT_TRUE(m.Release());
  EXPECT_FALSE(m.Release());  // no longer owned
  auto u = Thread::Start([&] { other = m.Lock(0); m.Release(); });
  u->Join();
  EXPECT_EQ(other.load(), kWaitObject0);
}

// The thread ends while holding the lock, so the next Lock returns kWaitAbandoned0 and still gains
// ownership. Only that first acquisition reports the abandonment.
TEST(Mutex, OwnerEndingHandsItOnAsAbandoned) {
  Mutex m;
  Thread::Start([&] { m.Lock(kInfinite); })->Join();
  EXPECT_EQ(m.Lock(0), kWaitAbandoned0);
  EXPECT_TRUE(m.Release());
  EXPECT_EQ(m.Lock(0), kWaitObject0);  // abandonment is reported once
  m.Release();
}

// Mutex works as the lockable for std::lock_guard. TryLock inside the guard succeeds by recursion
// and needs its own Release. After the guard ends, another thread can take the mutex.
TEST(Mutex, WorksWithStdLockGuard) {
  Mutex m;
  {
    std::lock_guard<Mutex> g(m);
    EXPECT_TRUE(m.TryLock());
    m.Release();
  }
  std::atomic<bool> got{false};
  Thread::Start([&] { got = m.TryLock(); if (got) m.Release(); })->Join();
  EXPECT_TRUE(got.load());
}

// On the real clock this wait would last 30 s. After 29999 ms of fake time plus a 10 ms real
// pause, the result is still unwritten, which shows only fake time can end the wait. The last
// check keeps the real time under one second.
TEST(FakeClock, DrivesAThirtySecondTimeoutInMilliseconds) {
  FakeClock fake;
  ScopedClock use(&fake);
  Event never(true, false);
  std::atomic<int> result{-2};
  const auto real_start = std::chrono::steady_clock::now();
  auto waiter = Thread::Start([&] { result = WaitForSingle(never, 30000); });
  ASSERT_TRUE(fake.WaitForWaiters(1));
  fake.Advance(29999ms);
  std::this_thread::sleep_for(10ms);
  EXPECT_EQ(result.load(), -2);  // one millisecond short
  fake.Advance(1ms);
  ASSERT_EQ(waiter->Join(2000), kWaitObject0);
  EXPECT_EQ(result.load(), kWaitTimeout);
  EXPECT_LT(std::chrono::steady_clock::now() - real_start, 1s);
}

// Under a fake clock SleepMs advances fake time instead of blocking. From 5000, a 1200 ms sleep
// leaves 3800, and a further 4000 ms overshoots the deadline, which MillisLeft reports as 0. A
// kInfinite deadline stays kInfinite.
TEST(FakeClock, SleepMovesTimeAndDeadlinesFollow) {
  FakeClock fake;
  ScopedClock use(&fake);
  const TimePoint deadline = DeadlineAfter(5000);
  EXPECT_EQ(MillisLeft(deadline), 5000u);
  SleepMs(1200);
  EXPECT_EQ(MillisLeft(deadline), 3800u);
  SleepMs(4000);
  EXPECT_EQ(MillisLeft(deadline), 0u);
  EXPECT_EQ(MillisLeft(DeadlineAfter(kInfinite)), kInfinite);
}

// A Thread is itself a Waitable. It is unsignalled while its body waits on go and signalled once
// the body returns, so it can join a wait-all set together with the still-set manual event.
TEST(Thread, HandleIsSignalledWhenTheBodyEnds) {
  Event go(true, false);
  auto t = Thread::Start([&] { WaitForSingle(go, kInfinite); });
  ASSERT_NE(t, nullptr);
  EXPECT_NE(t->id(), 0u);
  EXPECT_EQ(WaitForSingle(*t, 0), kWaitTimeout);
  EXPECT_FALSE(t->Finished());
  go.Set();
  EXPECT_EQ(t->Join(2000), kWaitObject0);
  EXPECT_TRUE(t->Finished());
  Waitable* set[] = {&go, t.get()};
  EXPECT_EQ(WaitForMultiple(set, true, 0), kWaitObject0);
}

// Dropping the only shared_ptr right after Start does not end the body early; it still runs to
// completion and sets done.
TEST(Thread, ObjectMayBeDroppedWhileRunning) {
  Event done(true, false);
  Thread::Start([&] { std::this_thread::sleep_for(10ms); done.Set(); }).reset();
  EXPECT_EQ(WaitForSingle(done, 2000), kWaitObject0);
}

// Get blocks until a message arrives and returns false after PostQuit, so the reader records both
// posts in order and then stops. After Close, Post reports failure.
TEST(MessageQueue, PostGetAndQuitInOrder) {
  MessageQueue q;
  std::vector<uint32_t> seen;
  auto t = Thread::Start([&] {
    ThreadMessage m;
    while (q.Get(&m)) seen.push_back(m.message);
  });
  q.Post(0x400, 1, 2);
  q.Post(0x401);
  q.PostQuit();
  t->Join();
  EXPECT_EQ(seen, (std::vector<uint32_t>{0x400, 0x401}));
  q.Close();
  EXPECT_FALSE(q.Post(0x402));
}

// got starts as true so the check shows the timed Get actually wrote an empty optional. The empty
// value marks the time-out after 1000 ms of fake time.
TEST(MessageQueue, TimedGetUsesTheClock) {
  FakeClock fake;
  ScopedClock use(&fake);
  MessageQueue q;
  std::optional<bool> got = true;
  auto t = Thread::Start([&] {
    ThreadMessage m;
    got = q.Get(&m, 1000);
  });
  ASSERT_TRUE(fake.WaitForWaiters(1));
  fake.Advance(1000ms);
  t->Join();
  EXPECT_FALSE(got.has_value());
}

// KpCreateEvent(1, 0) makes a manual-reset event that starts unset, as manual_reset() confirms.
// The C calls return 1 for success and 0 for failure.
TEST(KpHandles, EventsThroughTheCInterface) {
  KpHandle e = KpCreateEvent(1, 0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(KpWaitForSingleObject(e, 0), KP_WAIT_TIMEOUT);
  EXPECT_EQ(KpSetEvent(e), 1);
  EXPECT_EQ(KpWaitForSingleObject(e, 0), KP_WAIT_OBJECT_0);
  ASSERT_NE(EventFromHandle(e), nullptr);
  EXPECT_TRUE(EventFromHandle(e)->manual_reset());
  EXPECT_EQ(KpResetEvent(e), 1);
  EXPECT_EQ(KpWaitForSingleObject(e, 0), KP_WAIT_TIMEOUT);
  EXPECT_EQ(KpCloseHandle(e), 1);
  // A closed handle is refused, never dereferenced.
  EXPECT_EQ(KpWaitForSingleObject(e, 0), KP_WAIT_FAILED);
  EXPECT_EQ(KpSetEvent(e), 0);
  EXPECT_EQ(KpCloseHandle(e), 0);
  EXPECT_EQ(EventFromHandle(e), nullptr);
  EXPECT_EQ(KpWaitForSingleObject(nullptr, 0), KP_WAIT_FAILED);
}

// HandleForEvent wraps an existing shared Event, and EventFromHandle returns that same object.
// Closing the handle drops only the handle. A null event gets no handle.
TEST(KpHandles, AnEventOfTheCallerGetsAHandle) {
  auto event = Event::Create(true, false);
  KpHandle h = HandleForEvent(event);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(EventFromHandle(h), event);
  EXPECT_EQ(KpWaitForSingleObject(h, 0), KP_WAIT_TIMEOUT);
  event->Set();
  EXPECT_EQ(KpWaitForSingleObject(h, 0), KP_WAIT_OBJECT_0);
  EXPECT_EQ(KpCloseHandle(h), 1);
  EXPECT_TRUE(event->IsSet()) << "closing the handle leaves the caller's event alone";
  EXPECT_EQ(HandleForEvent(nullptr), nullptr);
}

// The test keeps a shared_ptr from EventFromHandle. Closing the handle while the thread waits must
// not end the object, and a later Set through that pointer still wakes the waiter with success.
TEST(KpHandles, CloseDuringAWaitKeepsTheObjectAlive) {
  KpHandle e = KpCreateEvent(0, 0);
  auto event = EventFromHandle(e);
  std::atomic<int> r{-2};
  auto t = Thread::Start([&] { r = KpWaitForSingleObject(e, 2000); });
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(KpCloseHandle(e), 1);
  event->Set();
  t->Join();
  EXPECT_EQ(r.load(), KP_WAIT_OBJECT_0);
}

}  // namespace
}  // namespace kplatform
