// The GPRS Tests page of the settings sheets without its window: list
// positions stored and sent as they are, limit and count texts read the same
// on every desk, the checks in order, the test mode kept by the program
// (Auto never sent), and the Current twin's sends to the simulated test set.
#include "authoring/settings/gprs_page_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "authoring/steps/authoring_strings.h"
#include "cdlib.h"
#include "core/bridge/core_strings.h"
#include "core/bridge/message_box_recorder.h"
#include "core/config/settings.h"
#include "core/bridge/string_table.h"
#include "core/testkit/sim_test_set.h"
#include "core/connection/testset_session.h"
#include "authoring/tests/settings_page_fakes.h"
#include "ktest/comma_locale.h"

namespace kestrova {
namespace {

using Strings = std::vector<std::string>;


// The test set's setters as sent, "Name(args)" in order; names in `fail`
// answer error 1 and are not made.

class GprsPage : public ::testing::Test {
 protected:
  // Each test starts from the settings table's defaults, so stored values that an earlier test
  // wrote into the cfg globals do not carry over.
  GprsPage() { ApplyTableDefaults(TestSettingsTable()); }
  ~GprsPage() override {
    // CurrentGprsTestMode is set back from the stored mode after the defaults, because the tests
    // below set it directly to other modes.
    ApplyTableDefaults(TestSettingsTable());
    cfg::CurrentGprsTestMode = cfg::GPRS_TestMode;
  }

  // Records each message box shown; the checks below count the boxes and match the start of their
  // text.
  MessageBoxRecorder boxes_;
  // The page's window for Validate, Apply and ResetToDefaults; its writes counter shows whether a
  // reset pushed values into controls.
  FakeHost host_;
};

// Under a locale whose decimal mark is a comma, "2.44" must still read 2.44, while "2,44" reads
// 2.0 because the comma ends the number.
TEST(GprsPageTexts, LeadingNumbersReadTheSameWithACommaLocale) {
  ktest::CommaLocale comma;
  // Without such a locale the test would prove nothing, so it is skipped rather than failed.
  if (!comma.active()) GTEST_SKIP() << "no locale with a decimal comma installed";
  struct Case {
    const char* text;
    double real;
    int integer;
  };
  // Traced: "  10.5%" skips the blanks and stops at '%', giving 10.5 and 10; "+-2" has two signs
  // and gives 0; ".5" is 0.5 as a real but 0 as an integer, whose read stops at the dot.
  const Case kCases[] = {
      {"2.44", 2.44, 2},   {"2,44", 2.0, 2},   {"  10.5%", 10.5, 10}, {"+3", 3.0, 3},
      {"-1.5", -1.5, -1},  {"abc", 0.0, 0},    {"", 0.0, 0},          {"+-2", 0.0, 0},
      {"\t400x", 400, 400}, {".5", 0.5, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(LeadingReal(c.text), c.real);
    EXPECT_EQ(LeadingInt(c.text), c.integer);
  }
  // TwoDecimals always writes two places and rounds, so 2.439 shows as "2.44".
  EXPECT_EQ(TwoDecimals(2.44), "2.44");
  EXPECT_EQ(TwoDecimals(10.0), "10.00");
  EXPECT_EQ(TwoDecimals(2.439), "2.44");
}

TEST_F(GprsPage, InitialCopiesAsTextsAndStoresListPositions) {
  cfg::GPRS_BER_Limit = 3.5;
  cfg::GPRS_BLER_Samples = 600;
  // The routing area code is kept as a list position, here 8, not as the entry's own number.
  cfg::GPRS_RoutingAreaCode = 8;  // the entry "32"
  cfg::GPRS_TestMode = 0;
  InitialGprsPage page;
  EXPECT_EQ(page.values.ber_limit, "3.50");
  // 10.00 is the table default, since the BLER limit was not set above.
  EXPECT_EQ(page.values.bler_limit, "10.00");
  EXPECT_EQ(page.values.bler_samples, "600");
  EXPECT_EQ(page.values.ra_code, 8);
  EXPECT_EQ(page.values.test_mode, 0);

  page.values.ber_limit = "2,44";
  // The leading blank is skipped, so this stores 30000.
  page.values.ber_samples = " 30000";
  page.values.ra_code = 14;  // the entry "255"
  page.values.test_mode = 1;
  page.values.enable_network = 0;
  // Set before Apply to show that Apply leaves the current mode alone.
  cfg::CurrentGprsTestMode = 2;
  ASSERT_TRUE(page.Validate(host_));
  page.Apply(host_);
  EXPECT_EQ(cfg::GPRS_BER_Limit, 2.0) << "a comma ends the number";
  EXPECT_EQ(cfg::GPRS_BER_Samples, 30000);
  EXPECT_EQ(cfg::GPRS_RoutingAreaCode, 14);
  EXPECT_EQ(cfg::GPRS_TestMode, 1);
  EXPECT_EQ(cfg::GPRS_EnableNetwork, 0);
  // Unedited, the copied text "600" goes back as the same count.
  EXPECT_EQ(cfg::GPRS_BLER_Samples, 600);
  EXPECT_EQ(cfg::CurrentGprsTestMode, 2) << "the next download brings the mode in";
}

// Every row builds a fresh page; Validate stops at the first failed check and shows exactly one
// box whose text starts with that check's message.
TEST_F(GprsPage, ChecksRefuseInOrderAndTheFirstWins) {
  struct Case {
    const char* why;
    std::function<void(GprsPageValues&)> edit;
    int message;  // 0: passes
  };
  const Case kCases[] = {
      {"defaults pass", [](GprsPageValues&) {}, 0},
      {"a limit that is not a number passes as 0",
       [](GprsPageValues& v) { v.ber_limit = "abc"; }, 0},
      {"CS 2", [](GprsPageValues& v) { v.coding_scheme = 2; }, kMsgInvalidGprsCodingScheme},
      {"coding scheme before attach",
       [](GprsPageValues& v) {
         // Both values are edited, but the coding scheme's message is the one shown, as its check
         // runs first.
         v.attach_timeout = 0;
         v.coding_scheme = -1;
       },
       kMsgInvalidGprsCodingScheme},
      {"attach 1001", [](GprsPageValues& v) { v.attach_timeout = 1001; },
       kMsgInvalidGprsAttachTimeout},
      {"test mode 3", [](GprsPageValues& v) { v.test_mode = 3; }, kMsgInvalidGprsTestMode},
      {"BLER limit 100.5", [](GprsPageValues& v) { v.bler_limit = "100.5"; },
       kMsgInvalidGprsBlerLimit},
      {"BLER count 30001", [](GprsPageValues& v) { v.bler_samples = "30001"; },
       kMsgInvalidGprsBlerSamples},
      {"BLER count not a number", [](GprsPageValues& v) { v.bler_samples = "x"; },
       kMsgInvalidGprsBlerSamples},
      {"BLER before BER",
       [](GprsPageValues& v) {
         // The BLER count is refused before the BER limit is looked at.
         v.ber_limit = "-1";
         v.bler_samples = "0";
       },
       kMsgInvalidGprsBlerSamples},
      {"BER count 10000001", [](GprsPageValues& v) { v.ber_samples = "10000001"; },
       kMsgInvalidGprsBerSamples},
      {"no code entry chosen", [](GprsPageValues& v) { v.ra_code = -1; },
       kMsgInvalidGprsRaCode},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // Cleared per row so each row counts only its own box.
    boxes_.Clear();
    InitialGprsPage page;
    c.edit(page.values);
    EXPECT_EQ(page.Validate(host_), c.message == 0);
    if (c.message == 0) {
      EXPECT_EQ(boxes_.count(), 0u);
    } else {
      ASSERT_EQ(boxes_.count(), 1u);
      // Position 0: the box text begins with the message and may carry more after it.
      EXPECT_EQ(boxes_.last().text.find(LoadStr(c.message)), 0u) << boxes_.last().text;
    }
  }
}

TEST_F(GprsPage, ResetPutsBackTheBuiltInSettings) {
  cfg::GPRS_ChannelCodingScheme = 1;
  cfg::GPRS_BLER_Limit = 5.0;
  cfg::GPRS_RoutingAreaColour = 3;
  InitialGprsPage page;
  // Marks the page as opened, so the reset also writes its values to the controls, counted once in
  // host_.writes.
  page.SetCreated();
  page.ResetToDefaults(host_);
  // In GprsPageValues member order, with the limits and counts in the text forms the page shows.
  const GprsPageValues want{1, 0, 30, 2, "10.00", "400", "2.44", "20000", 0, 0};
  EXPECT_EQ(page.values, want);
  EXPECT_EQ(host_.writes, 1);
  EXPECT_EQ(cfg::GPRS_BLER_Limit, 5.0) << "nothing is stored before OK";
}

class CurrentGprs : public GprsPage {
 protected:
  // The Current twin needs an open session to read from and send to.
  CurrentGprs() { EXPECT_EQ(OpenTestSet(0, 1), 1); }

  // A member, so it is built before the constructor body runs OpenTestSet.
  testing::SimulatedTestSet sim_;
};

// Apply compares each value with what the test set holds and sends only the differences; mode 2
// (Auto) is kept in CurrentGprsTestMode but never sent.
TEST_F(CurrentGprs, SendsOnlyTheChangedValuesAndNeverAuto) {
  struct Case {
    const char* why;
    int mode_before;
    std::function<void(GprsPageValues&)> edit;
    Strings sends;
    int mode_after;
  };
  const Case kCases[] = {
      {"no changes", 0, [](GprsPageValues&) {}, {}, 0},
      {"A to Auto: kept, not sent", 0, [](GprsPageValues& v) { v.test_mode = 2; }, {}, 2},
      {"Auto to B", 2, [](GprsPageValues& v) { v.test_mode = 1; }, {"GPRS_SetTestMode(1)"}, 1},
      {"the entry \"32\" sends its position",
       2, [](GprsPageValues& v) { v.ra_code = 8; }, {"GPRS_SetRacode(8)"}, 2},
      {"a limit text that reads the same sends nothing",
       2, [](GprsPageValues& v) { v.ber_limit = "2.440"; }, {}, 2},
      {"everything, in the page's send order", 2,
       [](GprsPageValues& v) {
         // Edited in a different order from the expected sends, so the order comes from Apply, not
         // from the edits.
         v.ra_colour = 5;
         v.ra_code = 3;
         v.ber_samples = "10000";
         v.ber_limit = "3";
         v.bler_samples = "300";
         v.bler_limit = "12.5";
         v.test_mode = 0;
         v.attach_timeout = 40;
         v.coding_scheme = 1;
         v.enable_network = 0;
       },
       {"GPRS_SetEnableGprsNetwork(0)", "GPRS_SetCcs(1)", "GPRS_SetAttachTimeOut(40)",
        "GPRS_SetTestMode(0)", "GPRS_SetRxblerLimits(12.5)", "GPRS_SetRxblerSamples(300)",
        "GPRS_SetRxberLimits(3)", "GPRS_SetRxberSamples(10000)", "GPRS_SetRacode(3)",
        "GPRS_SetRacolour(5)"},
       0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // Without this, one row's sends would stay in the simulated set and the next row's page would
    // copy them.
    ASSERT_EQ(OpenTestSet(1, 1), 1);  // the stored settings again, as each row expects
    // Set before the page is built, because the page copies its test mode from
    // CurrentGprsTestMode.
    cfg::CurrentGprsTestMode = c.mode_before;
    CurrentGprsPage page;
    EXPECT_EQ(page.values.test_mode, c.mode_before);
    c.edit(page.values);
    // Made after the page is built, so only the setters that Apply sends are recorded.
    RecordedSends calls({}, RecordedSends::Match::kSetAnywhere);
    ASSERT_TRUE(page.Validate(host_));
    page.Apply(host_);
    EXPECT_EQ(calls.sends, c.sends);
    EXPECT_EQ(cfg::CurrentGprsTestMode, c.mode_after);
    EXPECT_EQ(boxes_.count(), 0u);
  }
}

// A code of 200, beyond the list's entries, is copied as it is, passes Validate, and is not sent
// while it is unchanged.
TEST_F(CurrentGprs, ACodeAboveTheListPassesUnsentWhileNeverShown) {
  ASSERT_EQ(GPRS_SetRacode(200), 0);  // as a script step may leave it
  CurrentGprsPage page;
  EXPECT_EQ(page.values.ra_code, 200);
  RecordedSends calls({}, RecordedSends::Match::kSetAnywhere);
  EXPECT_TRUE(page.Validate(host_));
  page.Apply(host_);
  EXPECT_EQ(calls.sends, Strings{});
}

// Apply runs without Validate; the setters named as failing still appear in the sends, each
// failure makes one box, and the BLER count between them is still sent.
TEST_F(CurrentGprs, EachRefusalIsOneBoxAndTheRestIsStillSent) {
  CurrentGprsPage page;
  page.values.coding_scheme = 1;
  page.values.ra_colour = 2;
  page.values.bler_samples = "500";
  RecordedSends calls({"GPRS_SetCcs", "GPRS_SetRacolour"}, RecordedSends::Match::kSetAnywhere);
  page.Apply(host_);
  EXPECT_EQ(calls.sends,
            (Strings{"GPRS_SetCcs(1)", "GPRS_SetRxblerSamples(500)", "GPRS_SetRacolour(2)"}));
  // Boxes come in send order, each starting with its setter's error text and " - ".
  const std::vector<RecordedBox> boxes = boxes_.boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text.find(LoadStr(kStrGprsCodingSchemeError) + " - "), 0u);
  EXPECT_EQ(boxes[1].text.find(LoadStr(kStrGprsRaColourError) + " - "), 0u);
}

}  // namespace
}  // namespace kestrova
