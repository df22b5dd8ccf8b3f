// Wizard button states and page order, without a window.
#include "kui/wizard_flow.h"

#include <gtest/gtest.h>

#include "kui/win_ids.h"

namespace kui {
namespace {

// Every case shows Back as visible and Next hidden whenever Finish appears. The last case shows
// that Finish replaces Next when both flags are set, and that Back stays greyed because
// PSWIZB_BACK is absent.
TEST(WizardButtonState, FromFlags) {
  struct Case {
    const char* why;
    unsigned flags;
    WizardButtonState want;
  };
  // Fields: back shown, back enabled, next shown, next enabled, finish
  // shown, finish enabled.
  const Case kCases[] = {
      {"none", 0, {true, false, true, false, false, false}},
      {"Next only (first page)", PSWIZB_NEXT, {true, false, true, true, false, false}},
      {"Back and Next", PSWIZB_BACK | PSWIZB_NEXT, {true, true, true, true, false, false}},
      {"Back and Finish (last page)", PSWIZB_BACK | PSWIZB_FINISH,
       {true, true, false, false, true, true}},
      {"Finish greyed", PSWIZB_BACK | PSWIZB_DISABLEDFINISH, {true, true, false, false, true, false}},
      {"Finish wins over Next", PSWIZB_NEXT | PSWIZB_FINISH, {true, false, false, false, true, true}},
  };
  // SCOPED_TRACE tags a failure with the case's description, so a failing row can be told apart
  // inside this one test.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(WizardButtonState::FromFlags(c.flags), c.want);
  }
}

TEST(WizardPageOrder, TargetOfAnAnswer) {
  // Positions are the indexes Target returns: 177 sits at index 0 and 117 at index 4.
  const WizardPageOrder order({177, 113, 114, 170, 117});
  struct Case {
    const char* why;
    int current;
    WizardStep step;
    int answer;
    std::optional<int> want;
  };
  // Answer 0 moves one page in the step's direction, and -1 stays. Any other answer is looked up
  // as a dialog id and gives that page's index in either direction: from index 4, Back with 113
  // gives 1, skipping indexes 2 and 3. An unknown id, or stepping past either end, gives nullopt.
  const Case kCases[] = {
      {"Next to the neighbour", 1, WizardStep::kNext, 0, 2},
      {"Back to the neighbour", 1, WizardStep::kBack, 0, 0},
      {"stay", 2, WizardStep::kNext, -1, std::nullopt},
      {"jump forward by dialog id", 1, WizardStep::kNext, 117, 4},
      {"Back by dialog id skips pages", 4, WizardStep::kBack, 113, 1},
      {"no page before the first", 0, WizardStep::kBack, 0, std::nullopt},
      {"no page after the last", 4, WizardStep::kNext, 0, std::nullopt},
      {"an id the wizard does not have", 1, WizardStep::kNext, 999, std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(order.Target(c.current, c.step, c.answer), c.want);
  }
}

// Built by Add instead of a list. IndexOf answers -1 for an absent id, and Beyond gives nullopt
// past the last of the three pages.
TEST(WizardPageOrder, IndexesAndBeyond) {
  WizardPageOrder order;
  order.Add(10);
  order.Add(20);
  order.Add(30);
  EXPECT_EQ(order.size(), 3);
  EXPECT_EQ(order.IndexOf(20), 1);
  EXPECT_EQ(order.IndexOf(40), -1);
  EXPECT_EQ(order.DialogId(2), 30);
  EXPECT_EQ(order.Beyond(1, WizardStep::kNext), 2);
  EXPECT_EQ(order.Beyond(1, WizardStep::kBack), 0);
  EXPECT_EQ(order.Beyond(2, WizardStep::kNext), std::nullopt);
}

}  // namespace
}  // namespace kui
