// The state the rooms above the language keep per run (Runtime::room_state):
// one per run-time, made on first use, destroyed with the run-time, the
// last made first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/runtime.h"

namespace kmorv {
namespace {

std::vector<std::string> g_destroyed;

struct FirstState : RoomState {
  explicit FirstState(Runtime& rt) : made_by(&rt) {}
  ~FirstState() override { g_destroyed.push_back("first"); }
  Runtime* made_by;
  int uses = 0;
};

struct SecondState : RoomState {
  explicit SecondState(Runtime& /*rt*/) {}
  ~SecondState() override { g_destroyed.push_back("second"); }
};

TEST(RoomState, OnePerRunTimeMadeOnFirstUseAndDestroyedLastMadeFirst) {
  g_destroyed.clear();
  {
    Runtime one;
    Runtime two;
    // Made in the order second, first: destroyed first, second.
    one.room_state<SecondState>();
    one.room_state<FirstState>().uses++;
    one.room_state<FirstState>().uses++;
    EXPECT_EQ(one.room_state<FirstState>().uses, 2);
    EXPECT_EQ(one.room_state<FirstState>().made_by, &one);
    EXPECT_EQ(two.room_state<FirstState>().uses, 0);
    EXPECT_EQ(two.room_state<FirstState>().made_by, &two);
    EXPECT_TRUE(g_destroyed.empty());
  }
  // `two` goes first (declared last), then `one`.
  EXPECT_EQ(g_destroyed, (std::vector<std::string>{"first", "first", "second"}));
}

}  // namespace
}  // namespace kmorv
