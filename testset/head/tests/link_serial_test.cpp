// The serial link against the emulated head on a pseudo-terminal
// (link_fixture.h).
#include "link_serial.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <future>
#include <thread>

#include "head.h"
#include "head_codes.h"
#include "kplatform/clock.h"
#include "link_fixture.h"
#include "scenario.h"

namespace cdlib::head {
namespace {

using namespace std::chrono_literals;

class HeadLinkTest : public HeadLinkFixture {
 protected:
  // Lets the reply wait of received frame `index` run out: waits until the
  // emulator has logged it and the link waits, then moves the clock 5 s.
  void TimeOutFrame(size_t index) {
    ASSERT_TRUE(emulator_->WaitForFrames(index));
    ASSERT_TRUE(clock_.WaitForWaiters(1));
    clock_.Advance(5s);
  }

  std::vector<std::string> Actions() {
    std::vector<std::string> out;
    for (const auto& r : emulator_->Received()) {
      out.push_back(r.frame.Letters() + "@" + std::to_string(r.line_rate) + " " + r.action);
    }
    return out;
  }
};

TEST_F(HeadLinkTest, TransactionsOverThePty) {
  StartHead("firmware 2 5\nserial 00012345/0678\n");
  ASSERT_EQ(link_->OpenPort(pty_.device), kOk);
  EXPECT_TRUE(link_->IsOpen());
  EXPECT_EQ(link_->device(), pty_.device);
  ASSERT_EQ(link_->HuntHeadBaudRate(), kOk);
  EXPECT_EQ(link_->current_rate(), 0);

  HeadMessage reply;
  ASSERT_EQ(QueryHeadProcess(exchange_, &reply), kOk);
  EXPECT_EQ(reply.ParamByte(0), 1);
  uint8_t major = 0, minor = 0;
  ASSERT_EQ(ReadHeadVersion(exchange_, &major, &minor), kOk);
  EXPECT_EQ(major, 2);
  EXPECT_EQ(minor, 5);
  ASSERT_EQ(exchange_.HeadCommand(HeadMessage("VQ"), &reply), kOk);
  EXPECT_EQ(std::string(reply.params().begin(), reply.params().end()), "00012345/0678");
  EXPECT_EQ(exchange_.HeadCommand(HeadMessage("QQ")), kErrInvalidCommand);

  EXPECT_EQ(link_->CloseHeadComms(), kOk);
  EXPECT_FALSE(link_->IsOpen());
  EXPECT_EQ(link_->CloseHeadComms(), kErrPortNotSetUp);
  EXPECT_EQ(exchange_.HeadCommand(HeadMessage("ZI")), kErrPortNotSetUp);
}

TEST_F(HeadLinkTest, OpenRefusals) {
  StartHead("");
  EXPECT_EQ(link_->OpenPort("/dev/no-such-port"), kErrPortOpen);
  EXPECT_EQ(link_->OpenPort("COMX"), kErrPortOpen);
  ASSERT_EQ(link_->OpenPort(pty_.device), kOk);
  EXPECT_EQ(link_->OpenPort(pty_.device), kErrPortAlreadyOpen);
  ASSERT_EQ(link_->CloseHeadComms(), kOk);
  EXPECT_EQ(link_->OpenPort(pty_.device), kOk) << "the port can be opened again";
}

TEST_F(HeadLinkTest, HuntFindsA38400HeadOnTheFourthTry) {
  StartHead("rate 38400\n");
  ASSERT_EQ(link_->OpenPort(pty_.device), kOk);
  auto hunt = std::async(std::launch::async, [&] { return link_->HuntHeadBaudRate(); });
  for (size_t tried = 1; tried <= 3; ++tried) TimeOutFrame(tried);
  ASSERT_EQ(hunt.get(), kOk);
  EXPECT_EQ(link_->current_rate(), 5);
  EXPECT_EQ(Actions(), (std::vector<std::string>{
                           "ZI@2400 ignored: line at 2400, head at 38400",
                           "ZI@9600 ignored: line at 9600, head at 38400",
                           "ZI@19200 ignored: line at 19200, head at 38400",
                           "ZI@38400 answered",
                       }));

  // The next open starts with the rate found.
  ASSERT_EQ(link_->CloseHeadComms(), kOk);
  ASSERT_EQ(link_->OpenPort(pty_.device), kOk);
  ASSERT_EQ(link_->HuntHeadBaudRate(), kOk);
  EXPECT_EQ(Actions().back(), "ZI@38400 answered");
  EXPECT_EQ(Actions().size(), 5u);
}

TEST_F(HeadLinkTest, HuntGivesUpAfterEveryRate) {
  StartHead("only-rate 57600\n");
  ASSERT_EQ(link_->OpenPort(pty_.device), kOk);
  auto hunt = std::async(std::launch::async, [&] { return link_->HuntHeadBaudRate(); });
  for (size_t tried = 1; tried <= 7; ++tried) TimeOutFrame(tried);
  EXPECT_EQ(hunt.get(), kErrBaudDetect);
  std::vector<uint32_t> rates;
  for (const auto& r : emulator_->Received()) rates.push_back(r.line_rate);
  EXPECT_EQ(rates, (std::vector<uint32_t>{2400, 9600, 19200, 38400, 2400, 4800, 14400}));
}

TEST_F(HeadLinkTest, RateChangeSendsDzAndMovesThePort) {
  StartHead("");
  ASSERT_EQ(link_->OpenPort(pty_.device), kOk);
  ASSERT_EQ(link_->HuntHeadBaudRate(), kOk);
  ASSERT_EQ(link_->ChangeHeadBaudRate(2), kOk);
  EXPECT_EQ(link_->current_rate(), 2);
  EXPECT_EQ(link_->configured_rate(), 2);
  const auto frames = emulator_->Received();
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[1].frame.Letters(), "DZ");
  EXPECT_EQ(frames[1].frame.params, (std::vector<uint8_t>{0x25, 0x80}));
  EXPECT_EQ(frames[2].frame.Letters(), "ZI");
  EXPECT_EQ(frames[2].line_rate, 9600u);
  EXPECT_EQ(emulator_->head_rate(), 9600u);

  // 38400 does not fit 16 bits: it goes out as 0x9600.
  ASSERT_EQ(link_->ChangeHeadBaudRate(5), kOk);
  EXPECT_EQ(emulator_->Received()[3].frame.params, (std::vector<uint8_t>{0x96, 0x00}));
  EXPECT_EQ(emulator_->Received()[4].line_rate, 38400u);

  // The same rate again, or any rate on a closed link, only records it.
  ASSERT_EQ(link_->ChangeHeadBaudRate(5), kOk);
  EXPECT_EQ(emulator_->Received().size(), 5u);
  ASSERT_EQ(link_->CloseHeadComms(), kOk);
  EXPECT_EQ(link_->ChangeHeadBaudRate(1), kOk);
  EXPECT_EQ(link_->configured_rate(), 1);
}

TEST_F(HeadLinkTest, RateChangeRefusedByTheHead) {
  StartHead("error DZ 3\n");
  ASSERT_EQ(link_->OpenPort(pty_.device), kOk);
  ASSERT_EQ(link_->HuntHeadBaudRate(), kOk);
  EXPECT_EQ(link_->ChangeHeadBaudRate(4), kErrParameterRange);
  EXPECT_EQ(link_->current_rate(), 0);
  EXPECT_EQ(link_->configured_rate(), 4);
}

TEST_F(HeadLinkTest, DamagedReplyTimesOutAndTheLinkGoesOn) {
  StartHead("corrupt 2\n");
  ASSERT_EQ(link_->OpenPort(pty_.device), kOk);
  ASSERT_EQ(link_->HuntHeadBaudRate(), kOk);
  auto damaged =
      std::async(std::launch::async, [&] { return exchange_.HeadCommand(HeadMessage("VW")); });
  TimeOutFrame(2);
  EXPECT_EQ(damaged.get(), kErrResponseTimeout);
  EXPECT_EQ(exchange_.HeadCommand(HeadMessage("VW")), kOk);
}

TEST_F(HeadLinkTest, FrameBuiltDuringAFailedExchangeFollowsTheNextReply) {
  StartHead("drop 2\n");
  ASSERT_EQ(link_->OpenPort(pty_.device), kOk);
  ASSERT_EQ(link_->HuntHeadBaudRate(), kOk);
  auto dropped =
      std::async(std::launch::async, [&] { return exchange_.HeadCommand(HeadMessage("VW")); });
  ASSERT_TRUE(emulator_->WaitForFrames(2));
  EXPECT_EQ(exchange_.BuildHeadFrame(HeadMessage("DM").Byte(1)), kOk);
  EXPECT_EQ(exchange_.queued_frames(), 1u);
  TimeOutFrame(2);
  EXPECT_EQ(dropped.get(), kErrResponseTimeout);
  EXPECT_EQ(exchange_.HeadCommand(HeadMessage("ZI")), kOk);
  ASSERT_TRUE(emulator_->WaitForFrames(4));
  EXPECT_EQ(emulator_->LettersReceived(), (std::vector<std::string>{"ZI", "VW", "ZI", "DM"}));
}

TEST_F(HeadLinkTest, UnsolicitedReportsReachTheHandler) {
  StartHead("");
  std::promise<std::string> got;
  exchange_.SetUnsolicitedHandler([&](const HeadFrameView& f) {
    got.set_value(std::string{f.letter(0), f.letter(1)} + std::to_string(f.params()[0]));
  });
  ASSERT_EQ(link_->OpenPort(pty_.device), kOk);
  ASSERT_TRUE(emulator_->SendUnsolicited("PS", {7}));
  auto report = got.get_future();
  ASSERT_EQ(report.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(report.get(), "PS7");
  ASSERT_EQ(link_->CloseHeadComms(), kOk);
  exchange_.SetUnsolicitedHandler(nullptr);
}

TEST_F(HeadLinkTest, PauseParksTheReader) {
  StartHead("");
  EXPECT_FALSE(link_->PauseHeadReader()) << "no reader before the open";
  ASSERT_EQ(link_->OpenPort(pty_.device), kOk);
  ASSERT_TRUE(link_->PauseHeadReader());
  // A report sent now waits in the line until the reader resumes.
  std::promise<void> seen;
  exchange_.SetUnsolicitedHandler([&](const HeadFrameView&) { seen.set_value(); });
  ASSERT_TRUE(emulator_->SendUnsolicited("SR", {0}));
  auto f = seen.get_future();
  EXPECT_EQ(f.wait_for(50ms), std::future_status::timeout);
  link_->ResumeHeadReader();
  EXPECT_EQ(f.wait_for(5s), std::future_status::ready);
  ASSERT_EQ(link_->CloseHeadComms(), kOk);
  exchange_.SetUnsolicitedHandler(nullptr);
}

TEST_F(HeadLinkTest, FireAndForgetCommandsKeepTheirOrderOnTheWire) {
  StartHead("");
  ASSERT_EQ(link_->OpenPort(pty_.device), kOk);
  const char* kRetune[] = {"RN", "BH", "BI", "BQ", "BR", "RN", "CR"};
  const HeadMessage kMessages[] = {
      HeadMessage("RN").Byte(0),
      HeadMessage("BH").Word(62),
      HeadMessage("BI").Byte(3),
      HeadMessage("BQ").Long(935000000),
      HeadMessage("BR").Long(890000000),
      HeadMessage("RN").Byte(1),
      HeadMessage("CR"),
  };
  for (const HeadMessage& m : kMessages) ASSERT_EQ(exchange_.SendHeadCommandAsync(m), kOk);
  ASSERT_TRUE(emulator_->WaitForFrames(7));
  EXPECT_EQ(emulator_->LettersReceived(),
            std::vector<std::string>(std::begin(kRetune), std::end(kRetune)));
  for (const auto& r : emulator_->Received()) EXPECT_EQ(r.action, "answered") << r.frame.Letters();
}

TEST_F(HeadLinkTest, PauseWorksOnALineThatNeverFallsSilent) {
  StartHead("");
  emulator_->Stop();  // the line is all noise from here on
  ASSERT_EQ(link_->OpenPort(pty_.device), kOk);
  std::atomic<bool> stop{false};
  std::atomic<size_t> sent{0};
  std::thread noise([&] {
    const uint8_t junk[64] = {0xFF, 0x00, 0x13, 0x37};
    while (!stop) {
      if (write(pty_.master_fd, junk, sizeof junk) > 0) sent += sizeof junk;
      std::this_thread::sleep_for(1ms);
    }
  });
  // Every read returns bytes; the reader still parks when asked.
  for (int k = 0; k < 3; ++k) {
    ASSERT_TRUE(link_->PauseHeadReader()) << k;
    link_->ResumeHeadReader();
  }
  while (sent < 4 * SerialHeadLink::kReaderBufferBytes) std::this_thread::sleep_for(1ms);
  stop = true;
  noise.join();
  // After more junk than the reader's buffer holds, frames still get through.
  ASSERT_TRUE(emulator_->Start(pty_.master_fd));
  EXPECT_EQ(exchange_.HeadCommand(HeadMessage("ZI")), kOk);
}

// Issue 53: 8 noise bytes before each reply lost 4 replies in 40, each
// after the full 5-s wait, since a plausible false header in the noise held
// the reply back. With 0, 1, 8 and 32 noise bytes before every reply (seeded;
// a false header whose length reaches past the reply wherever 5 bytes give
// room), 40 exchanges lose none and no reply wait ever runs out: the fake
// clock is never moved past a time-out.
TEST_F(HeadLinkTest, Issue53_NoiseBeforeEveryReplyLosesNoReply) {
  constexpr int kExchanges = 40;
  for (int noise : {0, 1, 8, 32}) {
    SCOPED_TRACE(noise);
    const std::string scenario =
        "noise " + std::to_string(noise) + " 53\nfirmware 2 5\nserial 00012345/0678\n";
    StartHead(scenario.c_str());
    const auto start = clock_.Now();
    std::atomic<int> done{0};
    std::atomic<bool> give_up{false};
    auto run = std::async(std::launch::async, [&] {
      std::vector<std::string> wrong;
      if (link_->OpenPort(pty_.device) != kOk) return std::vector<std::string>{"open"};
      if (int e = link_->HuntHeadBaudRate(); e != kOk) wrong.push_back("hunt " + std::to_string(e));
      ++done;
      for (int k = 1; k < kExchanges && !give_up; ++k, ++done) {
        HeadMessage reply;
        uint8_t major = 0, minor = 0;
        if (k % 3 == 0) {
          const int e = QueryHeadProcess(exchange_, &reply);
          if (e != kOk || reply.ParamByte(0) != 1) wrong.push_back("ZI " + std::to_string(e));
        } else if (k % 3 == 1) {
          const int e = ReadHeadVersion(exchange_, &major, &minor);
          if (e != kOk || major != 2 || minor != 5) wrong.push_back("VW " + std::to_string(e));
        } else {
          const int e = exchange_.HeadCommand(HeadMessage("VQ"), &reply);
          const std::string text(reply.params().begin(), reply.params().end());
          if (e != kOk || text != "00012345/0678") wrong.push_back("VQ " + std::to_string(e));
        }
      }
      return wrong;
    });
    // A lost reply would wait on the fake clock for ever (an exchange takes
    // milliseconds): once nothing has moved for 2 s of real time, end the
    // run and let the waits run out, so the test fails instead of hanging.
    int timed_out = 0;
    for (int seen = done; run.wait_for(2s) != std::future_status::ready; seen = done) {
      if (done != seen) continue;
      give_up = true;
      clock_.Advance(5s);
      ++timed_out;
    }
    EXPECT_EQ(run.get(), std::vector<std::string>{});
    EXPECT_EQ(timed_out, 0);
    EXPECT_EQ(done, kExchanges);
    EXPECT_LT(clock_.Now() - start, 5s);
    const auto received = emulator_->Received();
    EXPECT_EQ(received.size(), static_cast<size_t>(kExchanges));
    if (noise > 0 && !received.empty()) {
      EXPECT_EQ(received.back().action,
                "answered behind " + std::to_string(noise) + " noise bytes");
    }
    ASSERT_EQ(link_->CloseHeadComms(), kOk);
    link_.reset();
    emulator_.reset();
  }
}

TEST_F(HeadLinkTest, LineThatTakesNothingEndsTheHuntWith42) {
  StartHead("");
  emulator_->Stop();  // nobody reads: the line fills up
  ASSERT_EQ(link_->OpenPort(pty_.device), kOk);
  HeadMessage big("DY");
  for (int k = 0; k < 250; ++k) big.Byte(0x55);
  // The kernel moves what was written to the other side's buffer in the
  // background, so a line that refused one write may take the next: it is
  // full once a whole write time-out passes without room for a frame.
  int result = kOk;
  for (int round = 0; round < 100; ++round) {
    int taken = 0;
    while (taken < 4096 && (result = exchange_.BuildHeadFrame(big)) == kOk) ++taken;
    if (result != kErrWrite || taken == 0) break;
  }
  ASSERT_EQ(result, kErrWrite);
  EXPECT_EQ(link_->HuntHeadBaudRate(), kErrWrite) << "at once, without trying other rates";
  EXPECT_TRUE(link_->IsOpen()) << "write errors leave the link open";
}

}  // namespace
}  // namespace cdlib::head
