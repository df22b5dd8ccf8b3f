// The deadline clock runs on the platform clock seam: a FakeClock moves it.
#include "deadline.h"
#include "gtest/gtest.h"
#include "kplatform/clock.h"

namespace cdlib {
namespace {

using kplatform::Millis;

// Each test gets its own FakeClock installed through ScopedClock, so deadline time moves only by
// Advance.
class DeadlineTest : public testing::Test {
 protected:
  kplatform::FakeClock clock_;
  kplatform::ScopedClock scoped_{&clock_};
};

TEST_F(DeadlineTest, CountsDownToZero) {
  // StartDeadline takes seconds and returns milliseconds: 5 gives 5000.
  EXPECT_EQ(StartDeadline(5), 5000u);
  EXPECT_EQ(DeadlineRemaining(), 5000u);
  clock_.Advance(Millis(1));
  EXPECT_EQ(DeadlineRemaining(), 4999u);
  clock_.Advance(Millis(4998));
  EXPECT_EQ(DeadlineRemaining(), 1u);
  clock_.Advance(Millis(1));
  EXPECT_EQ(DeadlineRemaining(), 0u);
  // The remainder is held at 0 and never wraps, even 60000 ms past the end.
  clock_.Advance(Millis(60000));
  EXPECT_EQ(DeadlineRemaining(), 0u);
}

TEST_F(DeadlineTest, StartingAgainReplacesTheDeadline) {
  StartDeadline(10);
  clock_.Advance(Millis(3000));
  EXPECT_EQ(StartDeadline(2), 2000u);
  EXPECT_EQ(DeadlineRemaining(), 2000u);
  clock_.Advance(Millis(2000));
  EXPECT_EQ(DeadlineRemaining(), 0u);
}

TEST_F(DeadlineTest, ZeroOrNegativeTimeHasPassedAtOnce) {
  // Both 0 and -1 seconds give a deadline that has already passed.
  EXPECT_EQ(StartDeadline(0), 0u);
  EXPECT_EQ(DeadlineRemaining(), 0u);
  EXPECT_EQ(StartDeadline(-1), 0u);
  EXPECT_EQ(DeadlineRemaining(), 0u);
}

TEST_F(DeadlineTest, OwnDeadlinesAreIndependentOfTheSharedOne) {
  const Deadline own = Deadline::AfterSeconds(3);
  const Deadline fine = Deadline::AfterMillis(250);
  StartDeadline(1);
  clock_.Advance(Millis(1000));
  EXPECT_EQ(DeadlineRemaining(), 0u);
  EXPECT_EQ(own.RemainingMs(), 2000u);
  EXPECT_TRUE(fine.Passed());
  // A default-constructed Deadline counts as passed.
  EXPECT_TRUE(Deadline().Passed());
}

}  // namespace
}  // namespace cdlib
