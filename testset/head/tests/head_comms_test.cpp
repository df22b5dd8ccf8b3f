// Opening and closing the head as the library does, against the emulated head
// on a pseudo-terminal, on a fake clock (the 5-s and 1-s pauses pass at once).
#include "head_comms.h"

#include <gtest/gtest.h>

#include <future>

#include "head.h"
#include "head_codes.h"
#include "kplatform/clock.h"
#include "link_fixture.h"
#include "scenario.h"

namespace cdlib::head {
namespace {

using namespace std::chrono_literals;

// What a successful open sends after the hunt's "ZI".
const std::vector<std::string> kOpenAfterHunt = {
    "ZI", "VW", "ZI", "DD", "DW", "GB", "GE", "GS", "GR", "GW", "GT", "GX", "AI", "II", "MB",
    "MS", "IO", "IQ", "IT", "AC", "AA", "BU", "BV", "DB", "DC", "DI", "DM", "MY", "BW", "BW",
};

// Checks HeadComms opening and closing the head against the r740 emulated head on a
// pseudo-terminal. Scenario text tells the emulator which firmware to report, which commands to
// refuse or drop, and how warm-up and process look. HeadLinkFixture supplies the pty, exchange,
// link, emulator and fake clock. HeadCommsTest builds a HeadComms on them each time a head starts,
// and reads back the letters and parameters the emulator received, in order. Tests with several
// cases reset comms, link and emulator before the next StartHead.
r740::Scenario Scenario(const char* text) {
  r740::Scenario s;
  EXPECT_TRUE(r740::ParseScenario(text, &s, nullptr));
  return s;
}

class HeadCommsTest : public HeadLinkFixture {
 protected:
  // ASSERT_NO_FATAL_FAILURE stops here if the fixture could not start the head, before HeadComms
  // is built over the link.
  void StartHead(const char* scenario_text, HeadCommsOptions options = {}) {
    ASSERT_NO_FATAL_FAILURE(HeadLinkFixture::StartHead(scenario_text));
    comms_ = std::make_unique<HeadComms>(exchange_, *link_, std::move(options));
  }
  std::vector<std::string> Sent() { return emulator_->LettersReceived(); }
  // Returns the letters from index first onward, or an empty list when fewer frames were sent.
  std::vector<std::string> SentFrom(size_t first) {
    const auto all = Sent();
    return first <= all.size() ? std::vector<std::string>(all.begin() + first, all.end())
                               : std::vector<std::string>{};
  }
  // Keeps the emulator's record in received_ so the returned reference stays valid after the call.
  const r740::Frame& FrameNo(size_t index) {
    received_ = emulator_->Received();
    return received_.at(index).frame;
  }

  std::unique_ptr<HeadComms> comms_;
  std::vector<r740::ReceivedFrame> received_;
};

TEST_F(HeadCommsTest, OpensChecksFirmwareAndSendsTheStartUpCommands) {
  StartHead("firmware 2 5\n");
  const auto start = clock_.Now();
  ASSERT_EQ(comms_->Open(pty_.device, /*check_version=*/true), kOk);
  EXPECT_TRUE(comms_->IsOpen());
  EXPECT_EQ(comms_->firmware().major, 2);
  EXPECT_EQ(comms_->firmware().minor, 5);
  // Frame 0 is the hunt's ZI; every frame after it must match kOpenAfterHunt exactly.
  EXPECT_EQ(SentFrom(1), kOpenAfterHunt);
  // Pauses: 5 s after "DD", 1 s after each "BW".
  EXPECT_GE(clock_.Now() - start, 7s);
  // Parameters as the start-up table gives them.
  EXPECT_EQ(FrameNo(5).params, std::vector<uint8_t>{192});            // DW
  // Indexes are one past kOpenAfterHunt's because frame 0 is the hunt's ZI: II sits at 13 there
  // and at 14 here.
  EXPECT_EQ(FrameNo(14).params, (std::vector<uint8_t>{0, 1}));        // II
  EXPECT_EQ(FrameNo(16).params, (std::vector<uint8_t>{0, 0, 7}));     // MS
  EXPECT_EQ(FrameNo(19).params, (std::vector<uint8_t>{0, 0, 0, 1}));  // IT
  EXPECT_EQ(FrameNo(29).params, std::vector<uint8_t>{1});             // BW 1
  EXPECT_EQ(FrameNo(30).params, std::vector<uint8_t>{0});             // BW 0
  // The emulator answered every frame it received; none was refused or dropped.
  for (const auto& r : emulator_->Received()) EXPECT_EQ(r.action, "answered") << r.frame.Letters();

  // Closing turns the reports off before the reader stops.
  bool quit_called = false;
  // Counted before Close, so only the frames Close sends are checked.
  const size_t before = Sent().size();
  EXPECT_EQ(comms_->Close([&] { quit_called = true; }), kOk);
  EXPECT_TRUE(quit_called);
  EXPECT_EQ(SentFrom(before), std::vector<std::string>{"DB"});
  EXPECT_EQ(FrameNo(before).params, std::vector<uint8_t>{0});
  EXPECT_FALSE(comms_->IsOpen());
  // A second Close finds the port already closed.
  EXPECT_EQ(comms_->Close(), kErrPortNotSetUp);
  EXPECT_EQ(comms_->Open(pty_.device, true), kOk) << "opens again after a close";
}

TEST_F(HeadCommsTest, FirmwareCheck) {
  struct Case {
    const char* why;
    const char* scenario;
    bool check;
    bool engineering;
    int want;
  };
  const Case kCases[] = {
      {"1.05 refused", "firmware 1 5\n", true, false, kErrIncompatibleVersion},
      {"1.05 accepted without the check (\"-+\")", "firmware 1 5\n", false, false, kOk},
      {"2.00 is the lowest accepted", "firmware 2 0\n", true, false, kOk},
      {"an engineering library takes 0.0", "firmware 0 0\n", true, true, kOk},
      {"an engineering library refuses 2.05", "firmware 2 5\n", true, true,
       kErrIncompatibleVersion},
      {"an engineering library refuses 0.01", "firmware 0 1\n", true, true,
       kErrIncompatibleVersion},
      {"a released library refuses 0.0", "firmware 0 0\n", true, false, kErrIncompatibleVersion},
      {"a failed version read", "error VW 1\n", true, false, kErrInvalidCommand},
      {"a failed version read without the check", "error VW 1\n", false, false, kOk},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // The first option field selects an engineering library; the second is left at its default.
    StartHead(c.scenario, {c.engineering, {}});
    EXPECT_EQ(comms_->Open(pty_.device, c.check), c.want);
    EXPECT_EQ(comms_->IsOpen(), c.want == kOk);
    if (c.want == kErrIncompatibleVersion) {
      // Three frames: the hunt's ZI, then start-up's ZI and VW.
      EXPECT_EQ(Sent().size(), 3u) << "nothing after the version";
      // The refused version stays recorded for the caller's message.
      const r740::Scenario head = Scenario(c.scenario);
      EXPECT_EQ(comms_->firmware().major, head.firmware_major);
      EXPECT_EQ(comms_->firmware().minor, head.firmware_minor);
    }
    // comms_ goes first because it was built on *link_.
    comms_.reset();
    link_.reset();
    emulator_.reset();
  }
}

TEST_F(HeadCommsTest, NotWarmedUpClosesAndTheNextOpenSucceeds) {
  // The hunt's "ZI" and the first check see 3 (not 0: no jump); the one after
  // the version check sees 3 as well.
  StartHead("warm-up 3\n");
  EXPECT_EQ(comms_->Open(pty_.device, true), kErrNotWarmedUp);
  EXPECT_FALSE(comms_->IsOpen());
  EXPECT_EQ(Sent(), (std::vector<std::string>{"ZI", "ZI", "VW", "ZI"}));
  // The same head opens on the next attempt.
  EXPECT_EQ(comms_->Open(pty_.device, true), kOk);
}

TEST_F(HeadCommsTest, LoaderIsToldToStartTheApplication) {
  StartHead("process 0\n");
  const auto start = clock_.Now();
  ASSERT_EQ(comms_->Open(pty_.device, true), kOk);
  const auto sent = Sent();
  ASSERT_GE(sent.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 4),
            (std::vector<std::string>{"ZI", "ZI", "DJ", "VW"}));
  // DJ's four parameter bytes as sent to the loader; afterwards the emulator reports process 1.
  EXPECT_EQ(FrameNo(2).params, (std::vector<uint8_t>{0x00, 0x02, 0x10, 0x30}));
  EXPECT_EQ(emulator_->process(), 1);
  EXPECT_GE(clock_.Now() - start, 12s) << "5 s after the jump, 7 s of start-up pauses";
}

TEST_F(HeadCommsTest, ConfiguredRateIsSetAfterTheHunt) {
  StartHead("");
  // Rate 2 is 9600, as the line rate below shows; DZ carries 0x25 0x80, which is 9600, and rate 4
  // gives 19200.
  EXPECT_EQ(comms_->SetBaudRate(2), kOk) << "closed: only recorded";
  ASSERT_EQ(comms_->Open(pty_.device, true), kOk);
  const auto sent = Sent();
  EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 4),
            (std::vector<std::string>{"ZI", "ZI", "DZ", "ZI"}));
  EXPECT_EQ(FrameNo(2).params, (std::vector<uint8_t>{0x25, 0x80}));
  EXPECT_EQ(emulator_->Received().back().line_rate, 9600u);
  // While open, a new rate moves the link at once.
  EXPECT_EQ(comms_->SetBaudRate(4), kOk);
  EXPECT_EQ(link_->current_rate(), 4);
  EXPECT_EQ(emulator_->Received().back().line_rate, 19200u);
}

TEST_F(HeadCommsTest, RateTheHeadRefusesGivesElevenAndCloses) {
  StartHead("error DZ 3\n");
  ASSERT_EQ(comms_->SetBaudRate(5), kOk);
  // The refused DZ makes Open fail with the comms set-up code and leaves the port closed.
  EXPECT_EQ(comms_->Open(pty_.device, true), kErrCommsSetup);
  EXPECT_FALSE(comms_->IsOpen());
}

TEST_F(HeadCommsTest, FailingStartUpCommand) {
  struct Case {
    const char* scenario;
    int want;
    bool reports_off_on_close;
  };
  const Case kCases[] = {
      {"error GT 3\n", kErrParameterRange, false},  // before "DB" 1
      {"error DB 3\n", kErrParameterRange, true},   // "DB" 1 itself
      {"error DC 10\n", kErrInsufficientHardware, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.scenario);
    StartHead(c.scenario);
    EXPECT_EQ(comms_->Open(pty_.device, true), c.want);
    EXPECT_FALSE(comms_->IsOpen());
    const auto sent = Sent();
    // Reports are turned off with DB 0 on the way out only when DB 1 had been sent. GT fails
    // before that point, so no DB 0 follows it.
    EXPECT_EQ(sent.back() == "DB" && FrameNo(sent.size() - 1).params[0] == 0,
              c.reports_off_on_close);
    comms_.reset();
    link_.reset();
    emulator_.reset();
  }
}

TEST_F(HeadCommsTest, OpenRefusals) {
  StartHead("");
  // A path that cannot be opened gives the port-open code, and opening a port that is already open
  // is refused.
  EXPECT_EQ(comms_->Open("/dev/nonexistent-head", true), kErrPortOpen);
  ASSERT_EQ(comms_->Open(pty_.device, true), kOk);
  EXPECT_EQ(comms_->Open(pty_.device, true), kErrPortAlreadyOpen);
}

TEST_F(HeadCommsTest, SilentHeadFailsTheHuntWith12) {
  StartHead("drop 1\ndrop 2\ndrop 3\ndrop 4\ndrop 5\ndrop 6\ndrop 7\n");
  auto open = std::async(std::launch::async, [&] { return comms_->Open(pty_.device, true); });
  // For each of the seven unanswered tries, wait for its frame and then its waiter before passing
  // its 5 s; after the last try Open fails with the baud-detect code.
  for (size_t k = 1; k <= 7; ++k) {
    ASSERT_TRUE(emulator_->WaitForFrames(k));
    ASSERT_TRUE(clock_.WaitForWaiters(1));
    clock_.Advance(5s);
  }
  EXPECT_EQ(open.get(), kErrBaudDetect);
  EXPECT_FALSE(comms_->IsOpen());
}

TEST(HeadInitSequence, OnlyDmGoesOutWithoutWaiting) {
  const auto steps = HeadInitSequence();
  // 27 steps, and every one waits for its reply except DM.
  ASSERT_EQ(steps.size(), 27u);
  for (const HeadInitStep& s : steps) {
    SCOPED_TRACE(std::string(s.message.letters()));
    EXPECT_EQ(s.waits, !s.message.Is("DM"));
  }
}

}  // namespace
}  // namespace cdlib::head
