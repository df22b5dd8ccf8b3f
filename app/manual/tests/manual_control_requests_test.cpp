/*
 * Tests WriteControlRequest, which turns a control id, with an optional index and title, into
 * request fields of a ManualModeState and returns false for ids it does not know. Buttons raise
 * one flag each, combos store their index (the trace also its title), and the GPRS class radios
 * fill a mode, an automatic flag and a request flag. ControlDisablesSettingsFirst says, for each
 * button and layout, whether the settings are disabled before the request goes out.
 */
#include "manual/manual_control_requests.h"

#include <gtest/gtest.h>

#include <string>

#include "manual/display/manual_layout_model.h"

namespace kestrova {
namespace {

using namespace manual_ctl;

struct FlagCase {
  int id;
  // A pointer to an atomic member lets one table name and check every flag.
  std::atomic<int> ManualModeState::*flag;
};

TEST(ManualControlRequests, EachButtonSetsItsFlag) {
  const FlagCase cases[] = {
      {kMode1, &ManualModeState::bcchHandoffRequest},
      {kMode2, &ManualModeState::registerClearRequest},
      {kMode3, &ManualModeState::pageEfrPacketRequest},
      {kTchTestMode, &ManualModeState::tchTestRequest},
      {kShortMessage, &ManualModeState::smsRequest},
      {kGprs, &ManualModeState::gprsRequest},
      {kUpdate, &ManualModeState::showSettingsRequest},
  };
  // A copy of the table, so each case can check all seven flags against the one it pressed.
  const FlagCase all[] = {cases[0], cases[1], cases[2], cases[3], cases[4], cases[5], cases[6]};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    ManualModeState state;
    EXPECT_TRUE(WriteControlRequest(state, c.id));
    for (const auto& other : all) {
      // Exactly the pressed button's flag is 1; every other stays 0.
      EXPECT_EQ((state.*other.flag).load(), other.flag == c.flag ? 1 : 0) << other.id;
    }
  }
}

TEST(ManualControlRequests, CombosSendTheirIndex) {
  ManualModeState state;
  // The -1 start values show which requests a call left untouched.
  state.traceRequest = -1;
  state.groupRequest = -1;
  state.configRequest = -1;
  EXPECT_TRUE(WriteControlRequest(state, kTraceCombo, 3, "Phase Profile"));
  EXPECT_EQ(state.traceRequest.load(), 3);
  EXPECT_EQ(state.traceTitle.Get(), "Phase Profile");
  EXPECT_EQ(state.groupRequest.load(), -1);
  // Index 0 is written as 0, so it is distinguishable from the -1 start value.
  EXPECT_TRUE(WriteControlRequest(state, kGroupCombo, 0));  // "None" is index 0
  EXPECT_EQ(state.groupRequest.load(), 0);
  EXPECT_TRUE(WriteControlRequest(state, kConfigCombo, 2));
  EXPECT_EQ(state.configRequest.load(), 2);
}

TEST(ManualControlRequests, LongTraceTitleIsCutTo63Characters) {
  ManualModeState state;
  // An 80-character title is cut to 63 characters, and the index is still written.
  EXPECT_TRUE(WriteControlRequest(state, kTraceCombo, 1, std::string(80, 'x')));
  EXPECT_EQ(state.traceTitle.Get(), std::string(63, 'x'));
  EXPECT_EQ(state.traceRequest.load(), 1);
}

struct RadioCase {
  int id;
  int modeInUse;
  int mode;
  int automatic;
};

TEST(ManualControlRequests, GprsTestModeRadios) {
  // A asks for mode 0 and B for mode 1, both manual; Auto keeps the mode in use (1 stays 1, 0
  // stays 0) and sets automatic. Every radio raises gprsClassRequest.
  const RadioCase cases[] = {
      {kRadioA, 1, 0, 0},
      {kRadioB, 0, 1, 0},
      {kRadioAuto, 1, 1, 1},
      {kRadioAuto, 0, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.id << " in mode " << c.modeInUse);
    ManualModeState state;
    state.gprsTestMode = c.modeInUse;
    state.gprsClassRequestMode = -1;
    state.gprsClassRequestAuto = -1;
    EXPECT_TRUE(WriteControlRequest(state, c.id));
    EXPECT_EQ(state.gprsClassRequestMode.load(), c.mode);
    EXPECT_EQ(state.gprsClassRequestAuto.load(), c.automatic);
    EXPECT_EQ(state.gprsClassRequest.load(), 1);
  }
}

TEST(ManualControlRequests, UnknownControlAsksNothing) {
  ManualModeState state;
  // An id outside the known controls changes nothing and returns false.
  EXPECT_FALSE(WriteControlRequest(state, 1234));
}

struct DisableCase {
  int id;
  bool normal;
  bool gprs;
};

TEST(ManualControlRequests, WhichButtonsDisableTheSettingsFirst) {
  // In the normal layout only the first mode button and the TCH test mode button disable the
  // settings first; in the GPRS layout the second and third mode buttons and TCH test mode do. The
  // remaining buttons never do.
  const DisableCase cases[] = {
      {kMode1, true, false},        {kMode2, false, true},  {kMode3, false, true},
      {kTchTestMode, true, true},   {kShortMessage, false, false},
      {kGprs, false, false},        {kUpdate, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(ControlDisablesSettingsFirst(c.id, false), c.normal);
    EXPECT_EQ(ControlDisablesSettingsFirst(c.id, true), c.gprs);
  }
}

}  // namespace
}  // namespace kestrova
