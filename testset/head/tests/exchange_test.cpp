// Transactions, reply slots, the frame queue and the fire-and-forget sender,
// against a fake head that sits where the serial link would be.
#include "exchange.h"

#include <gtest/gtest.h>

#include <future>
#include <vector>

#include "fake_head.h"
#include "head_codes.h"
#include "kplatform/clock.h"

namespace cdlib::head {
namespace {

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

// Checks HeadExchange against FakeHead, which the exchange writes frames to and which feeds
// replies back through ParseHeadFrames. A transaction sends one frame with the next sequence
// number, then waits for a reply carrying that number, judges it and copies it out. BuildHeadFrame
// queues frames while an exchange waits and sends them after it, or before the next frame sent
// outside one. SendHeadCommandAsync hands commands to a bounded sender thread. Where a test
// controls the reply, FakeHead runs with auto_reply off and the exchange runs on another thread
// through std::async. Time-outs run on a FakeClock installed by ScopedClock.
TEST(HeadTransact, ReplyComesBackAsAMessage) {
  HeadExchange exchange;
  FakeHead head(exchange);
  HeadMessage reply;
  EXPECT_EQ(exchange.HeadCommand(HeadMessage("VQ"), &reply), kOk);
  EXPECT_TRUE(reply.Is("VQ"));
  ASSERT_EQ(reply.param_count(), 1u);
  // FakeHead's automatic answer echoes the letters with the frame's sequence as its one parameter,
  // so 1 here shows the first frame took sequence 1.
  EXPECT_EQ(reply.ParamByte(0), 1) << "the first frame carries sequence 1";
  EXPECT_EQ(exchange.HeadCommand(HeadMessage("ZI")), kOk) << "no reply buffer";
  EXPECT_EQ(head.frames().size(), 2u);
  // Byte 1 of each written frame is its sequence number, so the second transaction, sent without a
  // reply buffer, used 2.
  EXPECT_EQ(head.frames()[1][1], 2);
}

TEST(HeadTransact, JudgesTheReply) {
  struct Case {
    const char* why;
    HeadMessage reply;
    int want;
  };
  // Each case replies by hand to sequence 1: the letters match without regard to case, other
  // letters give an incorrect-response code, and an XC reply turns its parameter into an error
  // code.
  const Case kCases[] = {
      {"letters in lower case", HeadMessage("zi"), kOk},
      {"other letters", HeadMessage("VW"), kErrIncorrectResponse},
      {"XC 6", HeadMessage("XC").Byte(6), kErrUnrecognisedCommand},
      {"XC 3", HeadMessage("XC").Byte(3), kErrParameterRange},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    HeadExchange exchange;
    FakeHead head(exchange, /*auto_reply=*/false);
    // HeadCommand blocks until the reply, so it runs on its own thread; WaitFrames holds until the
    // frame is written, so the reply is delivered after the frame it answers.
    auto result =
        std::async(std::launch::async, [&] { return exchange.HeadCommand(HeadMessage("ZI")); });
    ASSERT_TRUE(head.WaitFrames(1));
    head.Reply(1, c.reply);
    EXPECT_EQ(result.get(), c.want);
  }
}

TEST(HeadTransact, WriterErrorsComeBackUnchanged) {
  // With auto_reply off no reply ever comes, so getting the writer's own code back shows the
  // exchange returned it at once instead of waiting into a time-out.
  for (int code : {kErrTransmission, kErrWrite}) {
    SCOPED_TRACE(code);
    HeadExchange exchange;
    FakeHead head(exchange, /*auto_reply=*/false);
    head.set_result(code);
    EXPECT_EQ(exchange.HeadCommand(HeadMessage("ZI")), code);
  }
  // No writer is set on this exchange, so nothing can be sent.
  HeadExchange closed;
  EXPECT_EQ(closed.HeadCommand(HeadMessage("ZI")), kErrPortNotSetUp) << "no link";
}

TEST(HeadTransact, FiveSecondReplyTimeOutOnTheFakeClock) {
  kplatform::FakeClock clock;
  kplatform::ScopedClock use(&clock);
  HeadExchange exchange;
  FakeHead head(exchange, /*auto_reply=*/false);
  auto result =
      std::async(std::launch::async, [&] { return exchange.HeadCommand(HeadMessage("ZI")); });
  ASSERT_TRUE(head.WaitFrames(1));
  // Advancing only once the exchange is blocked on the fake clock keeps the advance from landing
  // before the wait starts.
  ASSERT_TRUE(clock.WaitForWaiters(1));
  // 4999 ms leaves the exchange waiting; the following 1 ms brings it to 5000 ms, the reply limit.
  clock.Advance(4999ms);
  EXPECT_EQ(result.wait_for(50ms), std::future_status::timeout) << "still waiting at 4.999 s";
  clock.Advance(1ms);
  EXPECT_EQ(result.get(), kErrResponseTimeout);
}

TEST(HeadTransact, RepliesForOtherNumbersDoNotExtendTheWait) {
  kplatform::FakeClock clock;
  kplatform::ScopedClock use(&clock);
  HeadExchange exchange;
  FakeHead head(exchange, /*auto_reply=*/false);
  auto result =
      std::async(std::launch::async, [&] { return exchange.HeadCommand(HeadMessage("ZI")); });
  ASSERT_TRUE(head.WaitFrames(1));
  // Four rounds of 1200 ms, each followed by a reply for sequence 9, reach 4800 ms. If a stray
  // reply restarted the wait, the final 200 ms would not end it.
  for (int k = 0; k < 4; ++k) {
    ASSERT_TRUE(clock.WaitForWaiters(1));
    clock.Advance(1200ms);
    head.Reply(9, HeadMessage("ZI"));  // somebody else's late reply
  }
  ASSERT_TRUE(clock.WaitForWaiters(1));
  clock.Advance(200ms);  // 5.0 s after the start
  EXPECT_EQ(result.get(), kErrResponseTimeout);
}

TEST(HeadTransact, AbortEventEndsTheWait) {
  HeadExchange exchange;
  FakeHead head(exchange, /*auto_reply=*/false);
  auto abort = kplatform::Event::Create(true, false);
  auto result = std::async(std::launch::async, [&] {
    return exchange.HeadTransact(abort.get(), HeadMessage("VM").Byte(0), nullptr, 45);
  });
  ASSERT_TRUE(head.WaitFrames(1));
  // Setting the event wakes the waiting exchange with the user-abort code before any reply
  // arrives.
  abort->Set();
  EXPECT_EQ(result.get(), kErrUserAbort);
  // Already set before the exchange: nothing is sent.
  EXPECT_EQ(exchange.HeadTransact(abort.get(), HeadMessage("ZI"), nullptr, 5), kErrUserAbort);
  // Only the VM frame was written, because the second call saw the set event before it sent
  // anything.
  EXPECT_EQ(head.frames().size(), 1u);
}

TEST(HeadTransact, LateReplyStaysInItsSlot) {
  kplatform::FakeClock clock;
  kplatform::ScopedClock use(&clock);
  HeadExchange exchange;
  FakeHead head(exchange, /*auto_reply=*/false);
  auto first = std::async(std::launch::async,
                          [&] { return exchange.HeadCommand(HeadMessage("DV").Byte(17)); });
  ASSERT_TRUE(head.WaitFrames(1));
  ASSERT_TRUE(clock.WaitForWaiters(1));
  clock.Advance(5s);
  ASSERT_EQ(first.get(), kErrResponseTimeout);
  head.Reply(1, HeadMessage("DV").Byte(0xEE));  // arrives after its time-out

  // The second DV takes sequence 2, so only a reply in slot 2 completes it, and the 0xEE kept in
  // slot 1 is ignored.
  HeadMessage reply;
  auto second = std::async(
      std::launch::async, [&] { return exchange.HeadCommand(HeadMessage("DV").Byte(17), &reply); });
  ASSERT_TRUE(head.WaitFrames(2));
  head.Reply(2, HeadMessage("DV").Byte(0x01));
  EXPECT_EQ(second.get(), kOk);
  EXPECT_EQ(reply.ParamByte(0), 0x01) << "the late reply to frame 1 is not taken for frame 2";
}

TEST(BuildHeadFrame, FrameBuiltDuringAnotherExchangeFollowsItsReply) {
  HeadExchange exchange;
  FakeHead head(exchange, /*auto_reply=*/false);
  auto transaction =
      std::async(std::launch::async, [&] { return exchange.HeadCommand(HeadMessage("ZI")); });
  ASSERT_TRUE(head.WaitFrames(1));

  int sequence = 0;
  // While a transaction waits, BuildHeadFrame encodes and queues the frame and gives it the next
  // sequence at once: 2, after ZI's 1.
  EXPECT_EQ(exchange.BuildHeadFrame(HeadMessage("DM").Byte(1), &sequence), kOk);
  EXPECT_EQ(sequence, 2);
  EXPECT_EQ(exchange.queued_frames(), 1u);
  EXPECT_EQ(head.frames().size(), 1u) << "not sent while the exchange waits";

  head.Reply(1, HeadMessage("ZI").Byte(1));
  EXPECT_EQ(transaction.get(), kOk);
  // The queued DM is written once ZI's reply ends the exchange, and the queue is then empty.
  EXPECT_EQ(head.LettersSent(), "ZI DM ");
  EXPECT_EQ(exchange.queued_frames(), 0u);
}

TEST(BuildHeadFrame, QueuedFramesWaitForTheNextExchangeAfterATimeOut) {
  kplatform::FakeClock clock;
  kplatform::ScopedClock use(&clock);
  HeadExchange exchange;
  FakeHead head(exchange, /*auto_reply=*/false);
  auto failed =
      std::async(std::launch::async, [&] { return exchange.HeadCommand(HeadMessage("ZI")); });
  ASSERT_TRUE(head.WaitFrames(1));
  EXPECT_EQ(exchange.BuildHeadFrame(HeadMessage("DY").Byte(1).Byte(2).Byte(3)), kOk);
  ASSERT_TRUE(clock.WaitForWaiters(1));
  clock.Advance(5s);
  EXPECT_EQ(failed.get(), kErrResponseTimeout);
  EXPECT_EQ(exchange.queued_frames(), 1u) << "stays queued after a failed exchange";

  auto next =
      std::async(std::launch::async, [&] { return exchange.HeadCommand(HeadMessage("VW")); });
  ASSERT_TRUE(head.WaitFrames(2));
  head.Reply(3, HeadMessage("VW"));
  EXPECT_EQ(next.get(), kOk);
  // The queue is sent after the next successful exchange, so DY follows VW. VW took sequence 3
  // because DY already held 2.
  EXPECT_EQ(head.LettersSent(), "ZI VW DY ");
}

TEST(BuildHeadFrame, QueuedFramesGoBeforeALaterFrameSentOutsideAnExchange) {
  kplatform::FakeClock clock;
  kplatform::ScopedClock use(&clock);
  HeadExchange exchange;
  FakeHead head(exchange, /*auto_reply=*/false);
  auto failed =
      std::async(std::launch::async, [&] { return exchange.HeadCommand(HeadMessage("ZI")); });
  ASSERT_TRUE(head.WaitFrames(1));
  EXPECT_EQ(exchange.BuildHeadFrame(HeadMessage("DY").Byte(1).Byte(2).Byte(3)), kOk);
  ASSERT_TRUE(clock.WaitForWaiters(1));
  clock.Advance(5s);
  EXPECT_EQ(failed.get(), kErrResponseTimeout);
  // No exchange is waiting now, so DM is sent at once, but the DY still queued goes out ahead of
  // it.
  EXPECT_EQ(exchange.BuildHeadFrame(HeadMessage("DM").Byte(1)), kOk);
  EXPECT_EQ(head.LettersSent(), "ZI DY DM ");
  EXPECT_EQ(exchange.queued_frames(), 0u);
}

TEST(BuildHeadFrame, FullQueueRefusesAndKeepsWhatItHolds) {
  HeadExchange exchange;
  FakeHead head(exchange, /*auto_reply=*/false);
  auto transaction =
      std::async(std::launch::async, [&] { return exchange.HeadCommand(HeadMessage("ZI")); });
  ASSERT_TRUE(head.WaitFrames(1));
  HeadMessage big("DY");
  // Two letters and 250 parameter bytes make frames 256 bytes long, which the checks below
  // confirm.
  for (int k = 0; k < 250; ++k) big.Byte(static_cast<uint8_t>(k));  // 256-byte frames
  // kCapacity / 256 frames fill the queue exactly, and the check below expects that to be 32.
  for (size_t k = 0; k < FrameQueue::kCapacity / 256; ++k) {
    ASSERT_EQ(exchange.BuildHeadFrame(big), kOk) << k;
  }
  // A 33rd frame does not fit: it is refused with the transmission code, and the 32 frames held
  // stay queued.
  EXPECT_EQ(exchange.BuildHeadFrame(HeadMessage("DM").Byte(1)), kErrTransmission);
  EXPECT_EQ(exchange.queued_frames(), 32u);

  head.Reply(1, HeadMessage("ZI"));
  EXPECT_EQ(transaction.get(), kOk);
  const auto frames = head.frames();
  ASSERT_EQ(frames.size(), 33u);
  for (size_t k = 1; k < frames.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(frames[k].size(), 256u);
    // Sequence numbers run from 1 to 31 and then wrap to 1, never 0. Queued frame k carries k % 31
    // + 1: 2 for the first, 31 for the 30th, 1 for the 31st.
    EXPECT_EQ(frames[k][1], (k + 1 - 1) % 31 + 1) << "queue order kept";
    EXPECT_EQ(frames[k][5 + 249], 249);
  }
}

TEST(BuildHeadFrame, MalformedMessagesAreRefused) {
  HeadExchange exchange;
  FakeHead head(exchange);
  HeadMessage too_long("DD");
  // 251 parameter bytes, one more than the 250 in the largest frame accepted above, are refused.
  // So is a default-built message, both queued and async.
  for (int k = 0; k < 251; ++k) too_long.Byte(0);
  EXPECT_EQ(exchange.BuildHeadFrame(too_long), kErrInvalidRequest);
  EXPECT_EQ(exchange.BuildHeadFrame(HeadMessage()), kErrInvalidRequest);
  EXPECT_EQ(exchange.SendHeadCommandAsync(HeadMessage()), kErrInvalidRequest);
  EXPECT_TRUE(head.frames().empty());
}

TEST(SendHeadCommandAsync, CommandsGoOutInTheOrderIssued) {
  HeadExchange exchange;
  FakeHead head(exchange);
  const char* kRetune[] = {"RN", "BH", "BI", "BQ", "BR", "RN", "CR"};
  std::string want;
  for (int round = 0; round < 5; ++round) {
    for (const char* letters : kRetune) {
      ASSERT_EQ(exchange.SendHeadCommandAsync(HeadMessage(letters).Byte(1)), kOk);
      want += std::string(letters) + " ";
    }
  }
  // Seven commands over five rounds give 35 frames, and the single sender thread must keep the
  // order they were issued in, repeated RN included.
  ASSERT_TRUE(head.WaitFrames(35));
  EXPECT_EQ(head.LettersSent(), want);
}

TEST(SendHeadCommandAsync, BoundedQueueAndStop) {
  HeadExchange exchange;
  FakeHead head(exchange, /*auto_reply=*/false);
  // The first command is taken by the sender and waits for its reply.
  ASSERT_EQ(exchange.SendHeadCommandAsync(HeadMessage("CP")), kOk);
  ASSERT_TRUE(head.WaitFrames(1));
  // With the sender blocked on CP's reply, exactly kAsyncQueueLimit further commands fit; the next
  // one is refused with the transmission code.
  for (size_t k = 0; k < HeadExchange::kAsyncQueueLimit; ++k) {
    ASSERT_EQ(exchange.SendHeadCommandAsync(HeadMessage("SS").Byte(0)), kOk) << k;
  }
  EXPECT_EQ(exchange.SendHeadCommandAsync(HeadMessage("SS").Byte(0)), kErrTransmission);
  // Stop aborts the exchange in flight and drops the rest, without waiting
  // out the reply time.
  exchange.StopAsyncSender();
  // None of the queued SS commands was written before StopAsyncSender returned.
  EXPECT_EQ(head.frames().size(), 1u);
  // A later command starts a new sender.
  ASSERT_EQ(exchange.SendHeadCommandAsync(HeadMessage("BW").Byte(0)), kOk);
  ASSERT_TRUE(head.WaitFrames(2));
  // The reply takes the sequence actually written, read from byte 1 of the second frame, so the
  // new sender's exchange completes.
  head.Reply(head.frames()[1][1], HeadMessage("BW"));
}

// Records what ParseHeadFrames reports: each byte it skips over and each whole frame it accepts.
class RecordingObserver : public HeadLinkObserver {
 public:
  void ByteDiscarded(uint8_t b) override { discarded.push_back(b); }
  void FrameAccepted(std::span<const uint8_t> f) override {
    accepted.emplace_back(f.begin(), f.end());
  }
  Bytes discarded;
  std::vector<Bytes> accepted;
};

TEST(ParseHeadFrames, RepliesUnsolicitedFramesAndJunk) {
  HeadExchange exchange;
  RecordingObserver observer;
  exchange.SetObserver(&observer);
  std::vector<std::string> unsolicited;
  exchange.SetUnsolicitedHandler([&](const HeadFrameView& f) {
    unsolicited.push_back(std::string{f.letter(0), f.letter(1)});
  });

  // The report is encoded with sequence 0 and reaches the unsolicited handler; the reply, with
  // sequence 5, is stored in its slot.
  const Bytes report = Encode(HeadMessage("CS").Byte(4), 0);
  const Bytes reply = Encode(HeadMessage("VQ").Byte(0x41), 5);
  Bytes stream = {0xFE, 0x00, 0x07};
  stream.insert(stream.end(), report.begin(), report.end());
  stream.insert(stream.end(), reply.begin(), reply.end());

  size_t k = exchange.ParseHeadFrames(stream.data(), stream.size());
  EXPECT_EQ(k, 3 + report.size()) << "junk and one frame per call";
  EXPECT_EQ(observer.discarded, (Bytes{0xFE, 0x00, 0x07}));
  EXPECT_EQ(unsolicited, std::vector<std::string>{"CS"});
  EXPECT_EQ(exchange.ParseHeadFrames(stream.data() + k, stream.size() - k), reply.size());
  // Empty input consumes nothing; a zero return is what ends FakeHead::Deliver's loop.
  EXPECT_EQ(exchange.ParseHeadFrames(stream.data(), 0), 0u);
  ASSERT_EQ(observer.accepted.size(), 2u);
  EXPECT_EQ(observer.accepted[1], reply);

  HeadMessage got;
  // A null event and a time-out of 0 return at once: slot 5 holds the reply, slot 6 is empty, and
  // slot 0 is refused as a reply slot.
  EXPECT_EQ(exchange.WaitHeadReply(nullptr, 5, 0, &got), kOk) << "stored in slot 5";
  EXPECT_TRUE(got.Is("VQ"));
  EXPECT_EQ(got.ParamByte(0), 0x41);
  EXPECT_EQ(exchange.WaitHeadReply(nullptr, 6, 0, &got), kErrResponseTimeout);
  EXPECT_EQ(exchange.WaitHeadReply(nullptr, 0, 0, &got), kErrInvalidRequest);
  exchange.SetObserver(nullptr);
}

TEST(ParseHeadFrames, UnsolicitedFramesAreDroppedWithoutAHandler) {
  HeadExchange exchange;  // as the download tool uses it
  const Bytes report = Encode(HeadMessage("CS").Byte(4), 0);
  // With no handler the report is still consumed in full, so a reading loop moves on past it.
  EXPECT_EQ(exchange.ParseHeadFrames(report.data(), report.size()), report.size());
}

}  // namespace
}  // namespace cdlib::head
