/*
 * Each test drives a TextLink against the emulated set through TextLinkFixture and compares the
 * exact lines the set received with an expected sequence. The scenario text passed to StartSet
 * makes the set misbehave at a given count: it can drop, replace or lengthen a reply, or leave
 * SYSTEMS state. Reply waits end only when the test advances the fake clock. Because of that, a
 * blocking query runs on std::async while the test thread calls TimeOutOneWaitAfter. LineCount
 * taken after the open lets a comparison skip the open's own lines.
 */
#include "link.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <string>
#include <vector>

#include "link_fixture.h"

namespace cdlib::text {
namespace {

using Lines = std::vector<std::string>;

// The open's last checked command finds the state check due at once, so :TE? and :RFP? come again
// before :MEASC OFF and :SYS:VE OFF.
TEST_F(TextLinkFixture, OpenSendsTheStartSequenceLineByLine) {
  StartSet();
  ASSERT_EQ(Open(), TS_OK);
  EXPECT_TRUE(link_.IsOpen());
  const Lines want{
      ":US:REMOTEO SERIAL\n", ":US:RS OFF\n", "*Idn?\n",
      // EnterSystemsMode
      ":TE?\n", ":TE SYSTEMS\n", ":TE?\n",
      // the generator range
      ":RFP?\n",
      // the first checked command finds the check due at once
      ":TE?\n", ":RFP?\n", ":MEASC OFF\n", ":SYS:VE OFF\n"};
  // The set reads on its own thread, so all 11 lines must have arrived before they are compared.
  ASSERT_TRUE(set_->WaitForLines(want.size()));
  EXPECT_EQ(LinesFrom(0), want);
  // The open reads the generator range from its :RFP? reply, and with the default scenario the
  // highest level is -450.
  EXPECT_EQ(link_.generator_range().highest, -450);
}

TEST_F(TextLinkFixture, FirmwareCheck) {
  struct Case {
    const char* identity;
    bool check;
    TestSetError want;
  };
  // The required version depends on the model. An R760A passes at 8.10 and fails at 8.09, while an
  // R770 passes at 10.00 and fails at 9.50 unless the check is off.
  const Case kCases[] = {
      {"Zorvik,R770,04211234,10.00,0", true, TS_OK},
      {"ZQ,R760A,04211234,8.10,0", true, TS_OK},
      {"ZQ,R760A,04211234,8.09,0", true, TS_ERR_INCOMPATIBLE_VERSION},
      {"Zorvik,R770,04211234,9.50,0", true, TS_ERR_INCOMPATIBLE_VERSION},
      {"Zorvik,R770,04211234,9.50,0", false, TS_OK},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.identity) + (c.check ? "" : " without the check"));
    // Each case starts a fresh set on the same pty; the previous set is stopped at the end of the
    // loop body.
    StartSet(std::string("identity ") + c.identity);
    EXPECT_EQ(Open(c.check), c.want);
    // A failed open must leave the link closed, or the next case's Open would be refused.
    EXPECT_EQ(link_.IsOpen(), c.want == TS_OK) << "a failed open ends closed";
    if (link_.IsOpen()) {
      EXPECT_EQ(link_.Close(), TS_OK);
    }
    const Lines lines = LinesFrom(0);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "*Idn?\n"), lines.end())
        << "the identity is asked also without the check";
    set_->Stop();
  }
}

TEST_F(TextLinkFixture, StateCheckAfterSixCommandsWithoutAReply) {
  StartSet();
  ASSERT_EQ(Open(), TS_OK);
  std::string reply;
  // Taking a reply resets the count of commands sent without one, so the count starts fresh here.
  ASSERT_EQ(link_.Query(":SYM:CH:T?\n", &reply, "SYM:C:T"), TS_OK);  // a reply taken
  const size_t start = LineCount();
  // Seven sends make 9 lines: six plain ones, then :TE? and :RFP? before the seventh.
  for (int i = 0; i < 7; ++i) ASSERT_EQ(link_.Send(ModulationLine(true)), TS_OK);
  ASSERT_TRUE(set_->WaitForLines(start + 9));
  const Lines want{6, ":MODU ON\n"};
  Lines got = LinesFrom(start);
  EXPECT_EQ(Lines(got.begin(), got.begin() + 6), want);
  EXPECT_EQ(Lines(got.begin() + 6, got.end()), (Lines{":TE?\n", ":RFP?\n", ":MODU ON\n"}));
}

TEST_F(TextLinkFixture, StateCheckAfterFiveSeconds) {
  StartSet();
  ASSERT_EQ(Open(), TS_OK);
  const size_t start = LineCount();
  ASSERT_EQ(link_.Send(ModulationLine(true)), TS_OK);
  clock_.Advance(kplatform::Millis(5000));
  // The check is due only once strictly more than 5 s has passed since the last one, so 5000 ms
  // still sends plainly and 5001 ms does not.
  ASSERT_EQ(link_.Send(ModulationLine(true)), TS_OK) << "5 s exactly is not yet due";
  clock_.Advance(kplatform::Millis(1));
  ASSERT_EQ(link_.Send(ModulationLine(false)), TS_OK);
  ASSERT_TRUE(set_->WaitForLines(start + 5));
  EXPECT_EQ(LinesFrom(start),
            (Lines{":MODU ON\n", ":MODU ON\n", ":TE?\n", ":RFP?\n", ":MODU OFF\n"}));
}

TEST_F(TextLinkFixture, LostSystemsStateIsRestoredBeforeTheCommand) {
  // The open sends 11 lines; the set leaves SYSTEMS state after the 11th.
  StartSet("leave-systems 11");
  ASSERT_EQ(Open(), TS_OK);
  const size_t start = LineCount();
  // The forced check's :TE? finds the set out of SYSTEMS state. The link then repeats the enter
  // sequence (:TE?, :TE SYSTEMS, :TE?) and asks :SYM:MODE? before :RFP? and the command itself.
  ASSERT_EQ(link_.SendChecked(ModulationLine(true), /*force_check=*/true), TS_OK);
  ASSERT_TRUE(set_->WaitForLines(start + 7));
  EXPECT_EQ(LinesFrom(start), (Lines{":TE?\n", ":TE?\n", ":TE SYSTEMS\n", ":TE?\n",
                                     ":SYM:MODE?\n", ":RFP?\n", ":MODU ON\n"}));
  bool systems = false;
  // The set's state is read through WithSet after the lines arrived, to confirm the restore took
  // effect.
  set_->WithSet([&](r760::R760Set& set) { systems = set.in_systems_mode(); });
  EXPECT_TRUE(systems);
}

// Replies of the open: 1 *Idn?, 2-3 :TE?, 4 :RFP?, 5 :TE?, 6 :RFP?.
TEST_F(TextLinkFixture, AQueryWithoutReplyIsSentTwiceThenTimesOut) {
  StartSet("drop 7\ndrop 10");  // 8-9: the forced check's :TE? and :RFP?
  ASSERT_EQ(Open(), TS_OK);
  const size_t start = LineCount();
  // Query blocks on the fake clock, so it must run apart from the thread that advances the clock.
  auto query = std::async(std::launch::async, [&] {
    std::string reply;
    return link_.Query(":SYM:CH:C?\n", &reply, "SYM:C:C");
  });
  // The first wait ends after the query line. The second ends after the resend at start + 4, when
  // the query, :TE?, :RFP? and the query again have been sent.
  TimeOutOneWaitAfter(start + 1);
  TimeOutOneWaitAfter(start + 4);
  EXPECT_EQ(query.get(), TS_ERR_RESPONSE_TIMEOUT);
  // The query is sent exactly twice, with a state check between the two sendings.
  EXPECT_EQ(LinesFrom(start), (Lines{":SYM:CH:C?\n", ":TE?\n", ":RFP?\n", ":SYM:CH:C?\n"}));
}

// The generator's settling time lengthens the next header query's wait once.
TEST_F(TextLinkFixture, TheExtraReplyWaitLengthensOneHeaderQuery) {
  StartSet("drop 7");
  ASSERT_EQ(Open(), TS_OK);
  const size_t start = LineCount();
  // The extra 3 s is added to the next header query's 5 s reply wait.
  link_.AddExtraReplyWait(3);
  auto query = std::async(std::launch::async, [&] {
    std::string reply;
    return link_.QueryHeader(":SYS:TY?\n", &reply, "SYS:TY");
  });
  ASSERT_TRUE(set_->WaitForLines(start + 1));
  ASSERT_TRUE(clock_.WaitForWaiters(1));
  clock_.Advance(kplatform::Millis(TextLink::kReplyWaitSeconds * 1000 + 1));
  // A wait of 5 s alone would send again now; give it a moment to show.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(LineCount(), start + 1) << "still waiting: 5 s + 3 s";
  // The clock now stands at 8001 ms, past the 8 s wait; the resend's reply is not dropped.
  clock_.Advance(kplatform::Millis(3000));
  EXPECT_EQ(query.get(), TS_OK) << "sent again after 8 s and answered";
  EXPECT_EQ(LinesFrom(start), (Lines{":SYS:TY?\n", ":TE?\n", ":RFP?\n", ":SYS:TY?\n"}));
}

TEST_F(TextLinkFixture, AQueryAnsweredOnItsSecondSending) {
  StartSet("drop 7");
  ASSERT_EQ(Open(), TS_OK);
  const size_t start = LineCount();
  auto query = std::async(std::launch::async, [&] {
    std::string reply;
    const TestSetError e = link_.Query(":SYM:CH:C?\n", &reply, "SYM:C:C");
    return e == TS_OK ? reply : "error";
  });
  TimeOutOneWaitAfter(start + 1);
  // The reply comes back with its line feed still on.
  EXPECT_EQ(query.get(), "SYM:C:C 20\n");
}

TEST_F(TextLinkFixture, ALineWithAForeignHeaderIsSkipped) {
  StartSet("foreign 7");
  ASSERT_EQ(Open(), TS_OK);
  std::string reply;
  // The scenario sends a line with another header before the real reply; Query skips it because it
  // does not match "SYM:C:T".
  ASSERT_EQ(link_.Query(":SYM:CH:T?\n", &reply, "SYM:C:T"), TS_OK);
  EXPECT_EQ(reply, "SYM:C:T 30\n");
}

TEST_F(TextLinkFixture, Issue56_AnOverLongLineThenANormalQuery) {
  StartSet("long-line 7");
  ASSERT_EQ(Open(), TS_OK);
  std::string reply;
  // The over-long line sent first is dropped by the splitter, so this reply and the next query's
  // reply still arrive whole.
  ASSERT_EQ(link_.Query(":SYM:CH:T?\n", &reply, "SYM:C:T"), TS_OK);
  EXPECT_EQ(reply, "SYM:C:T 30\n");
  ASSERT_EQ(link_.Query(":SYM:CH:S?\n", &reply, "SYM:C:S"), TS_OK);
  EXPECT_EQ(reply, "SYM:C:S 2\n");
}

TEST_F(TextLinkFixture, Issue56_CloseJoinsTheReaderSoTheLinkReopens) {
  StartSet();
  // Three rounds on one TextLink show that Close leaves it able to open again.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(Open(), TS_OK);
    std::string reply;
    ASSERT_EQ(link_.Query(":SYM:CH:S?\n", &reply, "SYM:C:S"), TS_OK);
    EXPECT_EQ(reply, "SYM:C:S 2\n");
    ASSERT_EQ(link_.Close(), TS_OK);
    EXPECT_FALSE(link_.IsOpen());
  }
  // A Close or send on a closed link reports TS_ERR_PORT_NOT_SET_UP rather than acting.
  EXPECT_EQ(link_.Close(), TS_ERR_PORT_NOT_SET_UP);
  EXPECT_EQ(link_.SendLine(":MODU ON\n"), TS_ERR_PORT_NOT_SET_UP);
}

TEST_F(TextLinkFixture, OpenRefusesASecondOpenAndAMissingPort) {
  StartSet();
  ASSERT_EQ(Open(), TS_OK);
  // The fixture's Open waits on the set only on success, so this refused open returns at once.
  EXPECT_EQ(Open(), TS_ERR_PORT_ALREADY_OPEN);
  TextLink other;
  FirmwareText firmware;
  EXPECT_EQ(other.Open("/nonexistent/tty", true, &firmware), TS_ERR_PORT_OPEN);
}

}  // namespace
}  // namespace cdlib::text
