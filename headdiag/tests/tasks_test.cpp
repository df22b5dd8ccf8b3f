/*
 * Checks a task list that gives installed background tasks turns in a cycle, one task per RunTasks
 * call, and that does not re-enter a task already in its turn. Misuse is written to the Status
 * sink, where a StatusCapture member collects it so the tests can compare the exact lines. The
 * last test drives the message timers with a fake clock, covering a zero period, the two-tick
 * expiry of a period of one, and a restart.
 */
#include "tasks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kplatform/clock.h"
#include "status_capture.h"
#include "timers.h"

namespace headdiag {
namespace {

class TasksTest : public ::testing::Test {
 protected:
  // Each task appends its name to turns_; the lambda captures `this`, so a task must not run after
  // the fixture is gone.
  BackgroundTask Recording(const char* name) {
    return BackgroundTask([this, name] { turns_.push_back(name); });
  }

  StatusCapture status_;
  TaskList list_;
  std::vector<std::string> turns_;
};

TEST_F(TasksTest, ThreeTasksRunInTurnOnePerCall) {
  BackgroundTask a = Recording("a"), b = Recording("b"), c = Recording("c");
  list_.InstallTask(a);
  list_.InstallTask(b);
  list_.InstallTask(c);
  // Seven calls over three tasks give two full cycles and then one more turn for a.
  for (int i = 0; i < 7; ++i) list_.RunTasks();
  EXPECT_EQ(turns_, (std::vector<std::string>{"a", "b", "c", "a", "b", "c", "a"}));
  EXPECT_TRUE(status_.lines().empty());
}

TEST_F(TasksTest, ATaskIsNotEnteredAgainFromItsOwnTurn) {
  int outer = 0;
  BackgroundTask other = Recording("other");
  BackgroundTask nesting([&] {
    ++outer;
    // Calling RunTasks from inside its own turn gives `other` the turn and skips this task, so
    // `outer` stays 1 until the outer round has ended.
    list_.RunTasks();  // must skip this task and give `other` its turn
  });
  list_.InstallTask(nesting);
  list_.InstallTask(other);
  list_.RunTasks();
  EXPECT_EQ(outer, 1);
  EXPECT_EQ(turns_, (std::vector<std::string>{"other"}));
  // The flag is back: the next round enters it again.
  list_.RunTasks();
  EXPECT_EQ(outer, 2);
}

TEST_F(TasksTest, InstallingTwiceIsReportedAndKeepsOneEntry) {
  BackgroundTask a = Recording("a");
  list_.InstallTask(a);
  // The second install adds no second entry; its only effect is the status line.
  list_.InstallTask(a);
  EXPECT_EQ(status_.Take(), (std::vector<std::string>{"Attempt to install the same task twice !"}));
  for (int i = 0; i < 3; ++i) list_.RunTasks();
  // A second entry would make the list cycle; one entry turns once a call.
  EXPECT_EQ(turns_.size(), 3u);
}

TEST_F(TasksTest, RemovalMisuseIsReportedAndChangesNothing) {
  BackgroundTask a = Recording("a"), b = Recording("b");
  // Removing from an empty list and removing a task that is not installed give different status
  // lines, and neither changes the list.
  list_.RemoveTask(a);
  EXPECT_EQ(status_.Take(), (std::vector<std::string>{"No tasks !"}));
  list_.InstallTask(a);
  list_.RemoveTask(b);
  EXPECT_EQ(status_.Take(), (std::vector<std::string>{"Couldn't find task to delete !"}));
  EXPECT_TRUE(list_.Contains(a));
  list_.RemoveTask(a);
  EXPECT_FALSE(list_.Contains(a));
  list_.RunTasks();
  EXPECT_TRUE(turns_.empty());
  // Removed, it can be installed again.
  list_.InstallTask(a);
  list_.RunTasks();
  EXPECT_EQ(turns_, (std::vector<std::string>{"a"}));
  EXPECT_TRUE(status_.lines().empty());
}

TEST_F(TasksTest, RemovalSendsTheNextTurnToTheHead) {
  BackgroundTask a = Recording("a"), b = Recording("b"), c = Recording("c");
  list_.InstallTask(a);
  list_.InstallTask(b);
  list_.InstallTask(c);
  list_.RunTasks();  // a
  // After a's turn, b would come next; removing c sends the next turn back to the head, so a runs
  // again.
  list_.RemoveTask(c);
  list_.RunTasks();
  EXPECT_EQ(turns_, (std::vector<std::string>{"a", "a"}));
}

// A period of 0 never expires, and a period of 1 expires only after two 1 ms ticks; RestartTimer
// starts the same period over from the current time.
TEST(MessageTimer, ZeroNeverExpiresOneExpiresAfterTwoTicks) {
  kplatform::FakeClock clock;
  // Within this scope the timers read the fake clock, so time moves only when Advance is called.
  kplatform::ScopedClock use(&clock);
  MessageTimer never, one;
  StartTimer(never, 0);
  StartTimer(one, 1);
  clock.Advance(kplatform::Millis(1));
  EXPECT_FALSE(TimerExpired(one));
  clock.Advance(kplatform::Millis(1));
  EXPECT_TRUE(TimerExpired(one));
  clock.Advance(kplatform::Millis(1000000));
  EXPECT_FALSE(TimerExpired(never));

  RestartTimer(one);
  EXPECT_FALSE(TimerExpired(one));
  clock.Advance(kplatform::Millis(2));
  EXPECT_TRUE(TimerExpired(one));
}

}  // namespace
}  // namespace headdiag
