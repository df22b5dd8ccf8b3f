// The registration timer on the fake clock: one retry with the next LAC and
// BCC, then the time-out; a stop ends it.
#include "registration_timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "frame.h"
#include "kplatform/clock.h"
#include "store.h"

namespace cdlib::head {
namespace {

using std::chrono::milliseconds;

// The store is shared state reached through ResetStore, UpdateStore and ReadStore, so it is reset
// before each test and again after the timer stops.
class RegistrationTimerTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetStore(); }
  void TearDown() override {
    timer_.Stop();
    ResetStore();
  }
  // The timer records sends from another thread, so reads copy sent_ under mu_.
  std::vector<std::pair<int, int>> Sent() {
    std::lock_guard<std::mutex> lock(mu_);
    return sent_;
  }
  // Real time, bounded: until the timer has sent `count` times.
  bool WaitForSends(size_t count) {
    // Fake time drives the timer but the send lands on another thread, so the wait polls in real
    // time and gives up after five seconds.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Sent().size() < count && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(milliseconds(1));
    }
    return Sent().size() >= count;
  }
  static bool TimeoutSet() { return GetEvent(FrameEvent::kRegistrationTimeout).IsSet(); }

  // Members are built in order, so use_clock_ installs clock_ before timer_ exists.
  kplatform::FakeClock clock_;
  kplatform::ScopedClock use_clock_{&clock_};
  std::mutex mu_;
  std::vector<std::pair<int, int>> sent_;
  // Records each LAC and BCC pair the timer sends.
  RegistrationTimer timer_{[this](int lac, int bcc) {
    std::lock_guard<std::mutex> lock(mu_);
    sent_.emplace_back(lac, bcc);
  }};
};

// At the first expiry the timer sends LAC + 1 and BCC + 1 and stores them, LAC wrapping after
// 65535 and BCC after 7; the second expiry sets the time-out event and sends nothing.
TEST_F(RegistrationTimerTest, RetriesOnceWithTheNextLacAndBccThenTimesOut) {
  struct Case {
    const char* why;
    int lac, bcc;
    std::pair<int, int> sent;
  };
  const Case kCases[] = {
      {"the next values", 10, 3, {11, 4}},
      {"LAC 65535 and BCC 7 wrap to 0", 0xFFFF, 7, {0, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    {
      std::lock_guard<std::mutex> lock(mu_);
      sent_.clear();
    }
    UpdateStore([&](Store& s) {
      s.lac = c.lac;
      s.bcc = c.bcc;
    });
    ASSERT_TRUE(timer_.Start(30));
    // Each advance waits until one waiter is on the fake clock, so time moves only while the timer
    // is waiting.
    ASSERT_TRUE(clock_.WaitForWaiters(1));
    clock_.Advance(milliseconds(29000));
    EXPECT_TRUE(Sent().empty());
    clock_.Advance(milliseconds(1000));
    ASSERT_TRUE(WaitForSends(1));
    EXPECT_EQ(Sent()[0], c.sent);
    EXPECT_EQ(ReadStore().lac, c.sent.first);
    EXPECT_EQ(ReadStore().bcc, c.sent.second);
    EXPECT_FALSE(TimeoutSet());
    ASSERT_TRUE(clock_.WaitForWaiters(1));
    clock_.Advance(milliseconds(30000));
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!TimeoutSet() && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(milliseconds(1));
    }
    EXPECT_TRUE(TimeoutSet());
    // Stopped before the next case restarts it.
    timer_.Stop();
    EXPECT_EQ(Sent().size(), 1u) << "the second time-out sends nothing";
  }
}

// After a stop, sixty seconds, two whole periods, pass with no send, no time-out event and the
// store's LAC at its default.
TEST_F(RegistrationTimerTest, StopBeforeTheTimeOutSendsNothing) {
  ASSERT_TRUE(timer_.Start(30));
  ASSERT_TRUE(clock_.WaitForWaiters(1));
  timer_.Stop();
  EXPECT_FALSE(timer_.Running());
  clock_.Advance(milliseconds(60000));
  EXPECT_TRUE(Sent().empty());
  EXPECT_FALSE(TimeoutSet());
  EXPECT_EQ(ReadStore().lac, Store().lac);
}

}  // namespace
}  // namespace cdlib::head
