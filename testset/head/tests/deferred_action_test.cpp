// The deferred action on the fake clock: page and SMS repeats every 2 s,
// the 7-s watchdog, cancelling, and the end at unload.
#include "deferred_action.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "kplatform/clock.h"

namespace cdlib::head {
namespace {

using std::chrono::milliseconds;

class DeferredActionTest : public ::testing::Test {
 protected:
  // Stop has to succeed in every test, including the one that has already stopped the thread and
  // started another.
  void TearDown() override { EXPECT_TRUE(actions_.Stop()); }

  // Lets `seconds` pass and waits (in real time, bounded) until the thread
  // has counted them.
  void Pass(int seconds) {
    // The target is counted from the thread's current ticks, so the ASSERT below catches an extra
    // tick as well as a missing one.
    const uint64_t want = actions_.ticks() + static_cast<uint64_t>(seconds);
    clock_.Advance(milliseconds(1000 * seconds));
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (actions_.ticks() < want && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(milliseconds(1));
    }
    ASSERT_EQ(actions_.ticks(), want);
  }
  std::vector<Deferred> Fired() {
    std::lock_guard<std::mutex> lock(mu_);
    return fired_;
  }

  kplatform::FakeClock clock_;
  kplatform::ScopedClock use_clock_{&clock_};
  std::mutex mu_;
  std::vector<Deferred> fired_;
  // The action runs on the deferred thread, so fired_ is guarded by mu_ and read through Fired().
  DeferredActions actions_{[this](Deferred a) {
    std::lock_guard<std::mutex> lock(mu_);
    fired_.push_back(a);
  }};
};

TEST_F(DeferredActionTest, PageRepeatsEveryTwoSecondsUntilCancelled) {
  ASSERT_TRUE(actions_.Set(Deferred::kPageRepeat));
  // The first repeat comes 2 s after Set, not at Set: none after 1 s, one after 2 s and two after
  // 4 s.
  Pass(1);
  EXPECT_TRUE(Fired().empty());
  Pass(1);
  EXPECT_EQ(Fired(), std::vector<Deferred>{Deferred::kPageRepeat});
  Pass(2);
  EXPECT_EQ(Fired().size(), 2u);
  EXPECT_EQ(actions_.Running(), Deferred::kPageRepeat);
  actions_.Set(Deferred::kNone);
  EXPECT_EQ(actions_.Running(), Deferred::kNone);
  clock_.Advance(milliseconds(10000));
  EXPECT_EQ(Fired().size(), 2u);
}

TEST_F(DeferredActionTest, SmsRepeatsLikeAPage) {
  ASSERT_TRUE(actions_.Set(Deferred::kSmsRepeat));
  // Four seconds give two repeats, on the same 2-s rhythm as a page.
  Pass(4);
  EXPECT_EQ(Fired(), (std::vector<Deferred>{Deferred::kSmsRepeat, Deferred::kSmsRepeat}));
}

TEST_F(DeferredActionTest, WatchdogFiresOnceAfterSevenQuietSeconds) {
  ASSERT_TRUE(actions_.Set(Deferred::kWatchdog));
  Pass(5);
  actions_.Set(Deferred::kWatchdog);  // another report: counts from here
  // Six seconds after the second report, eleven after the first, nothing has fired; the next
  // second fires the watchdog once, and it then clears itself.
  Pass(6);
  EXPECT_TRUE(Fired().empty());
  Pass(1);
  EXPECT_EQ(Fired(), std::vector<Deferred>{Deferred::kWatchdog});
  EXPECT_EQ(actions_.Running(), Deferred::kNone);
  // Twenty more seconds bring no second firing: the watchdog fires only once.
  clock_.Advance(milliseconds(20000));
  EXPECT_EQ(Fired().size(), 1u);
}

TEST_F(DeferredActionTest, StopEndsTheThreadAndASetStartsAnother) {
  ASSERT_TRUE(actions_.Set(Deferred::kWatchdog));
  // After Stop nothing is running, and a later Set starts a new thread whose repeats follow the
  // same timing.
  EXPECT_TRUE(actions_.Stop());
  EXPECT_EQ(actions_.Running(), Deferred::kNone);
  ASSERT_TRUE(actions_.Set(Deferred::kPageRepeat));
  Pass(2);
  EXPECT_EQ(Fired(), std::vector<Deferred>{Deferred::kPageRepeat});
}

}  // namespace
}  // namespace cdlib::head
