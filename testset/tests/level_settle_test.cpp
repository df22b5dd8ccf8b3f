// The level-settling thread on a FakeClock, against a fake head back end.
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "cdlib.h"
#include "fake_backend.h"
#include "frame.h"
#include "gtest/gtest.h"
#include "kplatform/clock.h"
#include "ktest/eventually.h"
#include "level_settle.h"

namespace cdlib {
namespace {

using kplatform::Millis;
using ktest::Eventually;

class LevelSettleTest : public testing::Test {
 protected:
  void SetUp() override {
    SetSimulationMode(0);
    ASSERT_EQ(SetTestSetType(kTestSetHead), TS_OK);
    ASSERT_EQ(OpenComms("COM1", 0), TS_OK);
    ASSERT_TRUE(LevelSettleThreadRunning());
  }
  void TearDown() override {
    CloseComms();
    EXPECT_TRUE(Eventually([] { return !LevelSettleThreadAlive(); }));
  }

  kplatform::Event& settled() { return GetEvent(FrameEvent::kLevelSettled); }

  kplatform::FakeClock clock_;
  kplatform::ScopedClock scoped_{&clock_};
  FakeBackend head_{BackendKind::kHead};
  ScopedBackendOverride use_head_{BackendKind::kHead, &head_};
};

TEST_F(LevelSettleTest, OpenSetsTheEventAndStartsTheThread) {
  EXPECT_TRUE(settled().IsSet());
  EXPECT_EQ(head_.opens_, 1);
}

TEST_F(LevelSettleTest, SettlesAfterTheRequestedTime) {
  const auto start = clock_.Now();
  {
    std::lock_guard<kplatform::Mutex> hold(GetMutex(FrameMutex::kLevel));
    settled().Reset();
    RequestLevelSettle(300);  // a 30 dB step
  }
  ASSERT_TRUE(Eventually([&] { return settled().IsSet(); }));
  EXPECT_EQ(clock_.Now() - start, Millis(300));
  EXPECT_EQ(head_.restarts_.load(), 1);
}

// Two level changes within the first one's settling time: the event is set
// once, after the second change's own time.
TEST_F(LevelSettleTest, NewerChangeWins) {
  const auto start = clock_.Now();
  {
    // Back ends post while holding LevelMutex; the thread cannot finish the
    // first settling until both requests are in.
    std::lock_guard<kplatform::Mutex> hold(GetMutex(FrameMutex::kLevel));
    settled().Reset();
    RequestLevelSettle(1000);
    RequestLevelSettle(500);
  }
  ASSERT_TRUE(Eventually([&] { return head_.restarts_.load() > 0; }));
  EXPECT_TRUE(settled().IsSet());
  EXPECT_EQ(head_.restarts_.load(), 1);
  EXPECT_EQ(clock_.Now() - start, Millis(1500));
}

TEST_F(LevelSettleTest, SimulationDoesNotRestartHeadMeasurements) {
  CloseComms();
  ASSERT_TRUE(Eventually([] { return !LevelSettleThreadAlive(); }));
  SetSimulationMode(1);
  ASSERT_EQ(OpenComms("COM1", 0), TS_OK);
  {
    std::lock_guard<kplatform::Mutex> hold(GetMutex(FrameMutex::kLevel));
    settled().Reset();
    RequestLevelSettle(100);
  }
  ASSERT_TRUE(Eventually([&] { return settled().IsSet(); }));
  EXPECT_EQ(head_.restarts_.load(), 0);
  CloseComms();
  SetSimulationMode(0);
}

TEST_F(LevelSettleTest, CloseEndsTheThread) {
  EXPECT_EQ(CloseComms(), TS_OK);
  EXPECT_TRUE(head_.quit_asked_);
  EXPECT_TRUE(Eventually([] { return !LevelSettleThreadAlive(); }));
  // With no thread, nothing can settle later: the event is set at once.
  settled().Reset();
  RequestLevelSettle(1000);
  EXPECT_TRUE(settled().IsSet());
}

TEST_F(LevelSettleTest, ReopenAfterCloseStartsAFreshThread) {
  EXPECT_EQ(CloseComms(), TS_OK);
  ASSERT_TRUE(Eventually([] { return !LevelSettleThreadAlive(); }));
  settled().Reset();
  ASSERT_EQ(OpenComms("COM1", 0), TS_OK);
  EXPECT_TRUE(settled().IsSet());
  EXPECT_TRUE(LevelSettleThreadRunning());
}

}  // namespace
}  // namespace cdlib
