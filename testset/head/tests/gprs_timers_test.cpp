// The GPRS timers on the fake clock: the attach timer's routing-area bump
// that wraps, the GPRS registration timer's two ends, and one timer at a
// time.
#include "gprs_timers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "frame.h"
#include "kplatform/clock.h"
#include "ktest/eventually.h"
#include "store.h"

namespace cdlib::head {
namespace {

using std::chrono::milliseconds;

// Drives ProcedureTimers on a FakeClock and checks what its two callbacks report and which frame
// events it sets. Before each test the fixture resets the shared store and the four timer events;
// afterwards it stops any timer. Callback calls come from the timer thread, so they are recorded
// under a mutex. After() moves the clock only once the timer thread waits on it, and
// ktest::Eventually polls for results that thread produces after the clock moves.
class GprsTimersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetStore();
    for (FrameEvent e : {FrameEvent::kRegistrationTimerStop, FrameEvent::kRegistrationTimeout,
                         FrameEvent::kAttachTimerStop, FrameEvent::kAttachTimeout}) {
      // The events are shared between tests, so one left set by an earlier test would be seen as
      // set here.
      GetEvent(e).Reset();
    }
  }
  void TearDown() override {
    timers_.StopAny();
    ResetStore();
  }
  std::vector<std::string> Sent() {
    std::lock_guard<std::mutex> lock(mu_);
    return sent_;
  }
  void Note(std::string what) {
    std::lock_guard<std::mutex> lock(mu_);
    sent_.push_back(std::move(what));
  }
  // Moves the clock once the timer waits.
  void After(int ms) {
    ASSERT_TRUE(clock_.WaitForWaiters(1));
    clock_.Advance(milliseconds(ms));
  }
  static bool IsSet(FrameEvent e) { return GetEvent(e).IsSet(); }

  kplatform::FakeClock clock_;
  kplatform::ScopedClock use_clock_{&clock_};
  std::mutex mu_;
  std::vector<std::string> sent_;
  // The first callback reports a new LAC and BCC, the second a routing area code; both append a
  // line to sent_.
  ProcedureTimers timers_{{
      [this](int lac, int bcc) { Note("LAC " + std::to_string(lac) + " BCC " + std::to_string(bcc)); },
      [this](int code) { Note("RA " + std::to_string(code)); },
  }};
};

TEST_F(GprsTimersTest, AttachTimerWrapsTheRoutingAreaThenTimesOut) {
  // 255 is the top of the byte range, so the bump at 30 s wraps it to 0 and writes 0 back to the
  // store.
  UpdateStore([](Store& s) { s.gprs.routing_area_code = 255; });
  timers_.StartGprsAttach(30);
  EXPECT_EQ(timers_.Running(), ProcedureTimers::Kind::kGprsAttach);
  After(29999);
  EXPECT_TRUE(Sent().empty());
  After(1);
  ASSERT_TRUE(ktest::Eventually([&] { return Sent().size() == 1; }));
  EXPECT_EQ(Sent()[0], "RA 0") << "the timer wraps where the attach holds 255";
  EXPECT_EQ(ReadStore().gprs.routing_area_code, 0);
  EXPECT_FALSE(IsSet(FrameEvent::kAttachTimeout));
  // A further 30 s after the bump, the attach timer sets its time-out event.
  After(30000);
  EXPECT_TRUE(ktest::Eventually([&] { return IsSet(FrameEvent::kAttachTimeout); }));
}

TEST_F(GprsTimersTest, GprsRegistrationTimerEnds) {
  struct Case {
    const char* why;
    bool registered_in_time;
    std::vector<std::string> sent;
    FrameEvent timeout;
  };
  const Case kCases[] = {
      {"registered: then the attach is timed", true, {}, FrameEvent::kAttachTimeout},
      {"not registered: a new LAC and BCC, then the registration times out", false,
       {"LAC 8 BCC 0"}, FrameEvent::kRegistrationTimeout},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // SetUp runs again so that each case starts from a reset store and cleared events.
    SetUp();
    {
      std::lock_guard<std::mutex> lock(mu_);
      sent_.clear();
    }
    UpdateStore([](Store& s) {
      s.lac = 7;
      s.bcc = 7;
    });
    timers_.StartGprsRegistration(20, 40);
    if (c.registered_in_time) {
      ASSERT_TRUE(clock_.WaitForWaiters(1));
      // Setting the stop event while the timer waits counts as registering in time: no LAC/BCC
      // change follows.
      GetEvent(FrameEvent::kRegistrationTimerStop).Set();
      After(39999);
      EXPECT_FALSE(IsSet(c.timeout)) << "the attach has its own 40 s";
      After(40001);  // past it however late the thread began that wait
    } else {
      // Unregistered, the timer sends one LAC/BCC change at 20 s and sets the registration
      // time-out after another 20 s.
      After(20000);
      ASSERT_TRUE(ktest::Eventually([&] { return Sent().size() == 1; }));
      EXPECT_FALSE(IsSet(FrameEvent::kAttachTimeout));
      After(20000);
    }
    EXPECT_TRUE(ktest::Eventually([&] { return IsSet(c.timeout); }));
    EXPECT_EQ(Sent(), c.sent);
    timers_.StopAny();
  }
}

TEST_F(GprsTimersTest, OneTimerAtATime) {
  timers_.StartRegistration(30);
  EXPECT_EQ(timers_.Running(), ProcedureTimers::Kind::kRegistration);
  timers_.StartGprsAttach(30);
  EXPECT_EQ(timers_.Running(), ProcedureTimers::Kind::kGprsAttach);
  timers_.StartGprsRegistration(30, 30);
  EXPECT_EQ(timers_.Running(), ProcedureTimers::Kind::kGprsRegistration);
  timers_.StopAny();
  EXPECT_EQ(timers_.Running(), ProcedureTimers::Kind::kNone);
  EXPECT_TRUE(IsSet(FrameEvent::kRegistrationTimerStop));
  EXPECT_TRUE(IsSet(FrameEvent::kAttachTimerStop));
  // The clock moves without waiting for a waiter, since no timer should be running now, and none
  // may fire.
  clock_.Advance(milliseconds(120000));
  EXPECT_TRUE(Sent().empty()) << "no ended timer bumps anything";
}

}  // namespace
}  // namespace cdlib::head
