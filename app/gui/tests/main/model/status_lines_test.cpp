/*
 * Checks how StatusLineModel builds its two status lines from run counts, status texts,
 * protocol-state reports, manual actions and the TCH mode, and how ProductVersionFrom trims or
 * replaces a version string. Each case feeds its inputs in order and then reads only the final
 * line1 and line2.
 */
#include "gui/main/model/status_lines.h"

#include <gtest/gtest.h>

#include "gui/main/model/product_version.h"

namespace kestrova {
namespace {

// Fills the report fields in order, with the fifth field always 0; most cases give only a state
// and an event.
ProtocolStateReport Report(int state, int event, int detail = 0, int no_bursts = 0,
                           const char* digits = "") {
  return {state, event, detail, no_bursts, 0, digits};
}

TEST(StatusLines, RunCounts) {
  StatusLineModel m;
  // A nonzero first argument formats the three counts into line2, and 0 clears it whatever the
  // counts are.
  m.SetRunCounts(1, 3, 2, 1);
  EXPECT_EQ(m.line2(), "Tested: 3   Passed: 2   Failed: 1  ");
  m.SetRunCounts(0, 3, 2, 1);
  EXPECT_EQ(m.line2(), "");
  m.SetStatusText(27304);
  EXPECT_EQ(m.line1(), "Idle");
}

TEST(StatusLines, ProtocolStateSequences) {
  struct Case {
    const char* why;
    std::vector<ProtocolStateReport> reports;
    const char* line1;
    const char* line2;
  };
  // Later reports can change what earlier ones left. For example, Report(3, 3) followed by
  // Report(3, 14) yields "Paging Request Rejected", while Report(7, 0) followed by the same event
  // yields "Call Rejected". A repeated time-out detail report must not add its text twice. An
  // unknown state and event fall back to "BCCH" with an empty line2.
  const Case kCases[] = {
      {"registration completed", {Report(3, 1), Report(3, 0)}, "BCCH", "Registered"},
      {"registering", {Report(3, 1)}, "BCCH - Mobile Registering", ""},
      {"time-out built once",
       {Report(3, 3), Report(3, 0, 1), Report(3, 0, 1)},
       "BCCH",
       "Timed Out (Mobile Responding to Paging)"},
      {"no bursts in a call", {Report(5, 0, 0, 1)}, "TCH (BER)", " [No Bursts]"},
      {"dialled digits", {Report(3, 4), Report(4, 0, 0, 0, "12345")}, "TCH (Talkback)",
       "Digits: 12345"},
      {"call rejected after alerting", {Report(7, 0), Report(3, 14)},
       "BCCH - Mobile Rejecting/Aborting", "Call Rejected"},
      {"paging rejected", {Report(3, 3), Report(3, 14)}, "BCCH - Mobile Rejecting/Aborting",
       "Paging Request Rejected"},
      {"GPRS attached", {Report(10, 32), Report(3, 0)}, "BCCH", "GPRS Attached"},
      {"unknown state and event", {Report(42, 99)}, "BCCH", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    StatusLineModel m;
    for (const ProtocolStateReport& r : c.reports) m.ShowProtocolState(r);
    EXPECT_EQ(m.line1(), c.line1);
    EXPECT_EQ(m.line2(), c.line2);
  }
}

TEST(StatusLines, ManualActionNamesTheState) {
  StatusLineModel m;
  m.ShowProtocolState(Report(5, 0, 0, 1));
  m.ShowManualAction(1);
  EXPECT_EQ(m.line1(), "TCH (BER) - Paging Mobile");
  EXPECT_EQ(m.line2(), "");
  // The action text stays on line 1 until an event with a name replaces it.
  m.ShowProtocolState(Report(5, 0));
  EXPECT_EQ(m.line1(), "TCH (BER) - Paging Mobile");
  m.ShowProtocolState(Report(5, 6));
  EXPECT_EQ(m.line1(), "TCH (BER) - Mobile Clearing Down Call");
  m.ShowProtocolState(Report(3, 0));
  EXPECT_EQ(m.line1(), "BCCH");
  // The TCH mode changes the text state 4 shows: "TCH (Talkback)" in the digits case, "TCH
  // (Silence)" after mode 3.
  m.SetTchMode(3);
  m.ShowProtocolState(Report(4, 0));
  EXPECT_EQ(m.line1(), "TCH (Silence)");
}

TEST(ProductVersion, CutAndUnknown) {
  // Strings longer than 128 characters are cut to their first 128, an empty string becomes
  // "Unknown", and the real product version is never empty.
  EXPECT_EQ(ProductVersionFrom(std::string(200, '7')), std::string(128, '7'));
  EXPECT_EQ(ProductVersionFrom(""), "Unknown");
  EXPECT_FALSE(GetProductVersion().empty());
}

}  // namespace
}  // namespace kestrova
