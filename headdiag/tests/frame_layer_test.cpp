/*
 * Tests FrameLayer, which sends catalogue messages as length-prefixed, checksummed frames through
 * a FakePort and reads frames back into the message records. The NewCommsProtocol setting picks
 * between a variant with a header sum after the letters and one without, and most tests run both.
 * The fixture resets the catalogue around each test, installs an abort flag, runs time on a fake
 * clock and captures status reports, so each case checks the bytes sent, the return code, the
 * record stored and the text reported. Later tests cover time-outs read from settings, SendAndWait
 * handling unrelated frames, and aborting waits that have no time-out.
 */
#include "frame_layer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kplatform/clock.h"
#include "link_test_support.h"
#include "status_capture.h"

namespace headdiag {
namespace {

class FrameLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test starts from a reset catalogue so record lengths and values begin at their
    // defaults; the flag lets a test end a wait by setting abort_.
    ResetCatalogue();
    SetRunAbortFlag(&abort_);
  }
  void TearDown() override {
    // Unset before abort_ is destroyed with the fixture.
    SetRunAbortFlag(nullptr);
    ResetCatalogue();
  }

  // AccessCntrl (AA) with its value set to 0x1234.
  void SendAccessControl() {
    SetValue("AccessCntrl", "value", 0x1234);
    frames_.SendHeadMessage(Value("AccessCntrl", "value"));
  }

  kplatform::FakeClock clock_;
  kplatform::ScopedClock use_clock_{&clock_};
  std::atomic<bool> abort_{false};
  StatusCapture status_;
  FakePort port_;
  TaskList tasks_;
  // Members are built in declaration order, so the fake clock is in force and port_ and tasks_
  // exist before frames_ takes references to them.
  FrameLayer frames_{port_, tasks_};
};

TEST_F(FrameLayerTest, SendsTheWorkedFramesInBothVariants) {
  SendAccessControl();
  // L = 7 counts the bytes after it: sequence 1, letters 0x41 0x41, header sum 0x8A =
  // 0x07+0x01+0x41+0x41, body 12 34, and final sum 0x5A, the low byte of 0x15A, the sum of all
  // earlier bytes.
  EXPECT_EQ(port_.sent, (Bytes{0x07, 0x01, 0x41, 0x41, 0x8A, 0x12, 0x34, 0x5A}));

  // A new FrameLayer starts its own sequence at 1 again.
  FrameLayer fresh(port_, tasks_);
  port_.sent.clear();
  SetSetting("NewCommsProtocol", 0);
  SetValue("AccessCntrl", "value", 0x1234);
  fresh.SendHeadMessage(Value("AccessCntrl", "value"));
  // Without the header sum L drops to 6 and the final sum is 0x06+0x01+0x41+0x41+0x12+0x34 = 0xCF.
  EXPECT_EQ(port_.sent, (Bytes{0x06, 0x01, 0x41, 0x41, 0x12, 0x34, 0xCF}));
  EXPECT_TRUE(status_.lines().empty());
}

TEST_F(FrameLayerTest, SequenceRunsOneToThirtyOneAndAgain) {
  std::vector<uint8_t> sequences;
  for (int i = 0; i < 32; ++i) {
    port_.sent.clear();
    SendAccessControl();
    sequences.push_back(port_.sent.at(1));
  }
  EXPECT_EQ(sequences.front(), 1);
  EXPECT_EQ(sequences.at(30), 31);
  // The 32nd send wraps back to 1; 0 is never used.
  EXPECT_EQ(sequences.at(31), 1);
}

TEST_F(FrameLayerTest, SendingClearsTheReceivedLengthOfTheReplyRecord) {
  Record("AccessCntrl").received_length = 2;
  SendAccessControl();
  // A send clears the earlier reply's length to 0 before any new reply arrives.
  EXPECT_EQ(Record("AccessCntrl").received_length, 0);
}

// A body longer than one frame holds used to wrap L and go out malformed.
TEST_F(FrameLayerTest, Issue43_RefusesABodyTooLongForOneFrame) {
  struct Row {
    int header_sum;
    int body;
    bool sent;
    uint8_t length;
  };
  // A frame is L+1 bytes, L being sequence + two letters + header sum + body + final sum; with the
  // header sum a 250-byte body gives L = 1+2+1+250+1 = 255, the most a byte holds, so 251 is
  // refused with a "too long" report; without it the limit is one byte higher.
  const Row rows[] = {
      {1, 250, true, 255}, {1, 251, false, 0}, {0, 251, true, 255}, {0, 252, false, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE("header sum " + std::to_string(row.header_sum) + ", body " +
                 std::to_string(row.body));
    SetSetting("NewCommsProtocol", row.header_sum);
    port_.sent.clear();
    status_.Take();
    // The request's first byte counts the two letters and the body.
    Bytes request = {static_cast<uint8_t>(row.body + 2), 'W', 'S'};
    for (int i = 0; i < row.body; ++i) request.push_back(static_cast<uint8_t>(i));
    frames_.SendFrame(request);
    if (!row.sent) {
      EXPECT_TRUE(port_.sent.empty());
      ASSERT_EQ(status_.lines().size(), 1u);
      EXPECT_NE(status_.lines()[0].find("too long"), std::string::npos);
      continue;
    }
    ASSERT_EQ(port_.sent.size(), size_t{row.length} + 1);
    EXPECT_EQ(port_.sent[0], row.length);
    // Body bytes run 0 to body-1, so the byte before the final sum is body-1.
    EXPECT_EQ(port_.sent[port_.sent.size() - 2], static_cast<uint8_t>(row.body - 1));
    unsigned sum = 0;
    for (size_t i = 0; i + 1 < port_.sent.size(); ++i) sum += port_.sent[i];
    EXPECT_EQ(port_.sent.back(), static_cast<uint8_t>(sum));
    EXPECT_TRUE(status_.lines().empty());
  }
}

// One receive case: the bytes fed in, the expected return of ReceiveAndDispatch and status lines,
// and the state of one record afterwards.
struct ReceiveRow {
  const char* name;
  int header_sum;
  Bytes stream;
  int result;
  const char* record;  // whose received length is checked; nullptr: none
  int32_t received_length;
  Bytes stored;  // the record's first body bytes after the frame
  std::vector<std::string> reports;
};

TEST_F(FrameLayerTest, ReceivesAndDispatchesOrReports) {
  // A received_length of -1 marks a reply with no body; the five-byte WS reply fills only
  // AA0WrEEPS's one-byte buffer yet records 5; time-out, bad sum, bad sequence and zero length
  // return negative codes and leave the record at 0.
  const ReceiveRow rows[] = {
      {"leading 02 discarded", 1, {0x02, 0x07, 0x01, 0x41, 0x41, 0x8A, 0x12, 0x34, 0x5A}, 1,
       "AccessCntrl", 2, {0x12, 0x34}, {}},
      {"window slides past 09", 1, {0x09, 0x07, 0x01, 0x41, 0x41, 0x8A, 0x12, 0x34, 0x5A}, 1,
       "AccessCntrl", 2, {0x12, 0x34}, {}},
      {"junk before the frame", 1, {0xFF, 0x41, 0x00, 0x07, 0x01, 0x41, 0x41, 0x8A, 0x12, 0x34,
       0x5A}, 1, "AccessCntrl", 2, {0x12, 0x34}, {}},
      {"reply without body", 1, Framed(1, "AA", {}), 1, "AccessCntrl", -1, {},
       {}},
      {"5 bytes into a 1-byte buffer", 1,
       Framed(2, "WS", {1, 2, 3, 4, 5}), 1, "AA0WrEEPS", 5, {1},
       {"Insufficient space for the returned message"}},
      {"unknown letters", 1, Framed(1, "QQ", {}), 1, nullptr, 0, {},
       {"Don't know how to handle the returned message"}},
      {"time-out inside the body", 1, {0x07, 0x01, 0x41, 0x41, 0x8A, 0x12}, -4, "AccessCntrl", 0,
       {}, {"Timed out receiving message"}},
      {"bad sum", 1, {0x07, 0x01, 0x41, 0x41, 0x8A, 0x12, 0x34, 0x5B}, -2, "AccessCntrl", 0, {},
       {"Corrupt or invalid checksum"}},
      {"without header sum", 0, {0x06, 0x03, 0x41, 0x41, 0x12, 0x34, 0xD1}, 1, "AccessCntrl", 2,
       {0x12, 0x34}, {}},
      {"without header sum, lower-case letters", 0, {0x06, 0x03, 0x61, 0x41, 0x12, 0x34, 0xF1}, 1,
       "AccessCntrl", 0, {}, {"Invalid message letter pair", ""}},
      {"without header sum, L of 4", 0, {0x04}, -3, "AccessCntrl", 0, {},
       {"Zero length message received"}},
      {"without header sum, sequence 32", 0, {0x06, 0x20, 0x41, 0x41, 0x12, 0x34, 0xEE}, -1,
       "AccessCntrl", 0, {}, {"Corrupt or invalid packet number"}},
      {"without header sum, bad sum", 0, {0x06, 0x03, 0x41, 0x41, 0x12, 0x34, 0x00}, -2,
       "AccessCntrl", 0, {}, {"Corrupt or invalid checksum"}},
  };
  for (const ReceiveRow& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row resets the catalogue and empties the port so no earlier row's bytes or lengths
    // carry over.
    ResetCatalogue();
    SetSetting("NewCommsProtocol", row.header_sum);
    status_.Take();
    port_.incoming.clear();
    port_.Feed(row.stream);
    EXPECT_EQ(frames_.ReceiveAndDispatch(), row.result);
    EXPECT_EQ(status_.Take(), row.reports);
    if (row.record != nullptr) {
      MessageRecord& record = Record(row.record);
      EXPECT_EQ(record.received_length, row.received_length);
      for (size_t i = 0; i < row.stored.size(); ++i) EXPECT_EQ(record.body[i], row.stored[i]);
    }
  }
}

TEST_F(FrameLayerTest, TheReplyHandlerRunsAfterTheBodyIsStored) {
  SetValue("MAPAGCErrOut", "value", 2);
  port_.Feed(Framed(0, "DG", {1, 0x10, 0x20, 0x30, 0x40}));
  EXPECT_EQ(frames_.ReceiveAndDispatch(), 1);
  EXPECT_EQ(Record("MAPAGCErrIn").received_length, 5);
  EXPECT_EQ(Get(Value("MAPAGCErrIn", "Pwrl")), 0x40);
  EXPECT_EQ(Get(Value("MAPAGCErrOut", "value")), 0);
}

TEST_F(FrameLayerTest, ReceiveErrorTexts) {
  const struct {
    int code;
    std::vector<std::string> reports;
  } rows[] = {{0, {"No Data received"}},
              {-1, {"Corrupt or invalid packet number"}},
              {-2, {"Corrupt or invalid checksum"}},
              {-3, {"Zero length message received"}},
              {-4, {"Timed out receiving message"}},
              {1, {}},
              {-5, {}}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.code);
    // Codes 1 and -5 give no report; only 0 and -1 to -4 have texts.
    frames_.ReportReceiveError(row.code);
    EXPECT_EQ(status_.Take(), row.reports);
  }
}

TEST_F(FrameLayerTest, AfterABadSumTheNextFrameIsRead) {
  // The second frame's header sum 0x8B is 0x07+0x02+0x41+0x41, and its final sum 0xE4 is the low
  // byte of 0x1E4.
  port_.Feed({0x07, 0x01, 0x41, 0x41, 0x8A, 0x12, 0x34, 0x00,  // bad sum
              0x07, 0x02, 0x41, 0x41, 0x8B, 0x56, 0x78, 0xE4});
  EXPECT_EQ(frames_.ReceiveAndDispatch(), -2);
  EXPECT_EQ(Record("AccessCntrl").received_length, 0);
  // The bad frame's bytes were consumed without storing anything, so this call reads the good
  // frame.
  EXPECT_EQ(frames_.ReceiveAndDispatch(), 1);
  EXPECT_EQ(Record("AccessCntrl").received_length, 2);
  EXPECT_EQ(Record("AccessCntrl").body[0], 0x56);
  EXPECT_EQ(Record("AccessCntrl").body[1], 0x78);
}

TEST_F(FrameLayerTest, ByteTimeOutFollowsTheSettingReadAtEachByte) {
  SetSetting("CommsRxDataTimeOut", 50);
  port_.Feed({0x07, 0x01});
  const int64_t before = ClockTicks();
  EXPECT_EQ(frames_.ReceiveAndDispatch(), -4);
  const int64_t waited = ClockTicks() - before;
  // With only two bytes fed, the wait runs past the 50 set in CommsRxDataTimeOut but ends within
  // ten ticks of it.
  EXPECT_GT(waited, 50);
  EXPECT_LT(waited, 60);
}

TEST_F(FrameLayerTest, WaitReplyGivesZeroWhenNothingCame) {
  SetSetting("SendReplyTimeOut", 200);
  const int64_t before = ClockTicks();
  // Zero means no frame came; no status line is written for it.
  EXPECT_EQ(frames_.WaitReply(), 0);
  EXPECT_GT(ClockTicks() - before, 200);
  EXPECT_TRUE(status_.lines().empty());
}

TEST_F(FrameLayerTest, SendAndWaitEndsOnItsOwnReplyAndDispatchesOthers) {
  SetValue("AccessCntrl", "value", 0x1234);
  // A frame for another message first, then the reply.
  port_.Feed(Framed(1, "WS", {0x42}));
  port_.Feed({0x07, 0x01, 0x41, 0x41, 0x8A, 0x12, 0x34, 0x5A});
  tasks_.InstallTask(frames_.receiver_task());
  frames_.SendAndWait(Value("AccessCntrl", "value"));
  EXPECT_EQ(Record("AccessCntrl").received_length, 2);
  EXPECT_EQ(Record("AA0WrEEPS").received_length, 1);
  EXPECT_EQ(Record("AA0WrEEPS").body[0], 0x42);
  // The receiver task is still installed after the wait returns.
  EXPECT_TRUE(tasks_.Contains(frames_.receiver_task()));
  EXPECT_TRUE(status_.lines().empty());
}

TEST_F(FrameLayerTest, SendAndWaitTimesOutSilently) {
  SetSetting("SendReplyTimeOut", 300);
  tasks_.InstallTask(frames_.receiver_task());
  const int64_t before = ClockTicks();
  frames_.SendAndWait(Value("AccessCntrl", "value"));
  EXPECT_GT(ClockTicks() - before, 300);
  EXPECT_EQ(Record("AccessCntrl").received_length, 0);
  EXPECT_TRUE(status_.lines().empty());
}

// Waits without a time-out used to outlast an Abort.
TEST_F(FrameLayerTest, Issue43_AbortEndsWaitsWithoutTimeOut) {
  // The port reports each empty poll; on the 5000th this sets abort_, which the wait must notice
  // since no time-out can end it.
  port_.on_empty_poll = [this](int polls) {
    if (polls == 5000) abort_ = true;
  };
  // A value of 0 gives a wait without a time-out, so only the abort flag can end it.
  SetSetting("SendReplyTimeOut", 0);
  frames_.SendAndWait(Value("AccessCntrl", "value"));
  EXPECT_TRUE(abort_.load());
  EXPECT_EQ(Record("AccessCntrl").received_length, 0);

  abort_ = false;
  // The poll count restarts so the callback fires again during the receive wait.
  port_.polls = 0;
  SetSetting("CommsRxDataTimeOut", 0);
  port_.Feed({0x07, 0x01, 0x41});
  // Three bytes of a frame arrive and the rest never do; the abort ends the wait, which reports it
  // as a time-out, -4.
  EXPECT_EQ(frames_.ReceiveAndDispatch(), -4);
  EXPECT_TRUE(abort_.load());
}

}  // namespace
}  // namespace headdiag
