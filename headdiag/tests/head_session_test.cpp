// The head link against the emulated head on a pseudo-terminal. Time runs
// on a fake clock with long time-outs: a wait ends when the head's reply is
// read, and the link's pauses pass at once.
#include "link_actions.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "head.h"
#include "kplatform/clock.h"
#include "kplatform/serial.h"
#include "ktest/eventually.h"
#include "ktest/scoped_env.h"
#include "ktest/temp_dir.h"
#include "link_test_support.h"
#include "status_capture.h"

namespace headdiag {
namespace {

constexpr int32_t kLongWaitMs = 999999;  // the longest the settings hold

// Runs the r740 emulator on a fresh pseudo-terminal with the given scenario text, then sets the
// environment variable named by com to the pty's device path so the link opens that device for the
// port.
struct EmulatedHead {
  kplatform::PtyPair pty;
  std::unique_ptr<r740::R740Head> head;
  std::unique_ptr<ktest::ScopedEnv> port_name;

  void Start(const char* scenario, const char* com) {
    std::string error;
    // ASSERT in a void helper only returns from it, so callers wrap Start in
    // ASSERT_NO_FATAL_FAILURE to stop the test too.
    ASSERT_TRUE(r740::StartOnPty(scenario, &pty, &head, &error)) << error;
    port_name = std::make_unique<ktest::ScopedEnv>(com, pty.device.c_str());
  }
  // Keeps only the frame of each ReceivedFrame, in arrival order.
  std::vector<r740::Frame> Frames() const {
    std::vector<r740::Frame> frames;
    for (const r740::ReceivedFrame& r : head->Received()) frames.push_back(r.frame);
    return frames;
  }
};

// Most significant byte first: 0x01020304 gives {0x01, 0x02, 0x03, 0x04}; the calibration tests
// compare FA and FB bodies with it.
Bytes BigEndian(uint32_t v) {
  return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
          static_cast<uint8_t>(v)};
}

class HeadSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetCatalogue();
    SetSetting("SendReplyTimeOut", kLongWaitMs);
    SetSetting("CommsRxDataTimeOut", kLongWaitMs);
    session_.Bind();
  }
  void TearDown() override {
    session_.Unbind();
    ResetCatalogue();
  }

  void StartHead(const char* scenario) { ASSERT_NO_FATAL_FAILURE(head_.Start(scenario, "KESTROVA_COM1")); }
  // Opens the link as a script does: the port, then the rate.
  void OpenLink(int32_t port = 1) {
    ASSERT_TRUE(session_.AssignValue(Value("Settings", "SerialPort"), port));
    ASSERT_TRUE(session_.AssignValue(Value("Settings", "BaudRate"), 9600));
    // The port assignment alone does not open the link; the rate assignment after it does, which
    // this check confirms.
    ASSERT_TRUE(session_.link().is_open());
  }
  // The name must be in the catalogue, since FindMessage's result is dereferenced.
  void Send(const char* message) { ASSERT_TRUE(session_.SendStatement(*FindMessage(message))); }
  // Gives the background tasks turns until `done` or the real bound.
  bool RunTasksUntil(const std::function<bool()>& done) {
    // Each attempt runs one round of the installed tasks and then tests done; ktest::Eventually
    // repeats until done holds or its bound passes.
    return ktest::Eventually([&] {
      tasks_.RunTasks();
      return done();
    });
  }

  kplatform::FakeClock clock_;
  kplatform::ScopedClock use_clock_{&clock_};
  StatusCapture status_;
  TaskList tasks_;
  // tasks_ is built before session_ takes it; head_ is declared last and so destroyed first, after
  // TearDown has unbound the session.
  HeadSession session_{tasks_};
  EmulatedHead head_;
};

TEST_F(HeadSessionTest, AssigningTheRateOpensTheLinkAndASendStoresTheReply) {
  StartHead("reply AA 56 78\n");
  OpenLink();
  // Opening the link installs the frame layer's receiver task.
  EXPECT_TRUE(tasks_.Contains(session_.frames().receiver_task()));
  SetValue("AccessCntrl", "value", 0x1234);
  Send("AccessCntrl");
  const std::vector<r740::Frame> frames = head_.Frames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].sequence, 1);
  EXPECT_EQ(frames[0].Letters(), "AA");
  EXPECT_EQ(frames[0].params, (Bytes{0x12, 0x34}));
  EXPECT_EQ(Record("AccessCntrl").received_length, 2);
  // The reply bytes 56 78 read back as the big-endian value 0x5678.
  EXPECT_EQ(Get(Value("AccessCntrl", "value")), 0x5678);
  EXPECT_TRUE(status_.lines().empty());
}

TEST_F(HeadSessionTest, WithoutHeaderSumASendStoresTheReply) {
  StartHead("header-sum off\nreply AA 56 78\n");
  SetSetting("NewCommsProtocol", 0);
  OpenLink();
  SetValue("AccessCntrl", "value", 0x1234);
  Send("AccessCntrl");
  const std::vector<r740::Frame> frames = head_.Frames();
  // Both sides must agree: the scenario's header-sum off and the NewCommsProtocol setting of 0.
  ASSERT_EQ(frames.size(), 1u) << "the head reads the frame only in its own variant";
  EXPECT_EQ(frames[0].sequence, 1);
  EXPECT_EQ(frames[0].Letters(), "AA");
  EXPECT_EQ(frames[0].params, (Bytes{0x12, 0x34}));
  EXPECT_EQ(Record("AccessCntrl").received_length, 2);
  EXPECT_EQ(Get(Value("AccessCntrl", "value")), 0x5678);
  EXPECT_TRUE(status_.lines().empty());
}

// The bytes on the line itself, in both variants: the far end of the pty is
// read and written here, without the emulator.
TEST_F(HeadSessionTest, FramesOnTheLineInBothVariants) {
  kplatform::PtyPair pty;
  ASSERT_TRUE(kplatform::PtyPair::Open(&pty));
  // Non-blocking, so a read on an empty pty returns at once and Eventually can try again.
  ASSERT_EQ(::fcntl(pty.master_fd, F_SETFL, ::fcntl(pty.master_fd, F_GETFL) | O_NONBLOCK), 0);
  ktest::ScopedEnv port_name("KESTROVA_COM1", pty.device.c_str());
  OpenLink();
  // Gathers bytes from the far end until at least count have come, failing the expectation if the
  // bound passes first.
  auto read_line = [&](size_t count) {
    Bytes bytes;
    EXPECT_TRUE(ktest::Eventually([&] {
      uint8_t buffer[64];
      const ssize_t got = ::read(pty.master_fd, buffer, sizeof buffer);
      if (got > 0) bytes.insert(bytes.end(), buffer, buffer + got);
      return bytes.size() >= count;
    }));
    return bytes;
  };
  auto write_line = [&](const Bytes& bytes) {
    ASSERT_EQ(::write(pty.master_fd, bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
  };
  SetValue("AccessCntrl", "value", 0x1234);
  // Written before the Send so it waits in the pty; the 0x02 ahead of it is skipped, and its sum
  // 0xE2 is the low byte of 0x1E2.
  write_line({0x02, 0x07, 0x01, 0x41, 0x41, 0x8A, 0x56, 0x78, 0xE2});  // junk-led reply
  Send("AccessCntrl");
  // The line carries a 0x00 byte ahead of the eight-byte header-sum frame, so nine bytes are read.
  EXPECT_EQ(read_line(9), (Bytes{0x00, 0x07, 0x01, 0x41, 0x41, 0x8A, 0x12, 0x34, 0x5A}));
  EXPECT_EQ(Get(Value("AccessCntrl", "value")), 0x5678);

  SetSetting("NewCommsProtocol", 0);
  SetValue("AccessCntrl", "value", 0x1234);
  write_line(Framed(2, "AA", {0x9A, 0xBC}, false));
  Send("AccessCntrl");
  // The session's second frame has sequence 2, no header sum and no leading 0x00; its sum is
  // 0x06+0x02+0x41+0x41+0x12+0x34 = 0xD0.
  EXPECT_EQ(read_line(7), (Bytes{0x06, 0x02, 0x41, 0x41, 0x12, 0x34, 0xD0}));
  EXPECT_EQ(Get(Value("AccessCntrl", "value")), 0x9ABC);
  EXPECT_TRUE(status_.lines().empty());
}

TEST_F(HeadSessionTest, AReplyWithABadSumIsReportedAndReadingGoesOn) {
  StartHead("reply AA 56 78\ncorrupt 1\n");
  OpenLink();
  // Sent without waiting, so the corrupted reply is left for ReceiveAndDispatch to read and
  // report.
  session_.frames().SendHeadMessage(Value("AccessCntrl", "value"));
  ASSERT_TRUE(ktest::Eventually([&] { return session_.link().ByteAvailable(); }));
  EXPECT_EQ(session_.frames().ReceiveAndDispatch(), -2);
  EXPECT_EQ(Record("AccessCntrl").received_length, 0);
  EXPECT_EQ(status_.Take(), (std::vector<std::string>{"Corrupt or invalid checksum"}));
  // A full Send afterwards still stores a good reply, so reading goes on after the bad frame.
  Send("AccessCntrl");
  EXPECT_EQ(Record("AccessCntrl").received_length, 2);
  EXPECT_EQ(Get(Value("AccessCntrl", "value")), 0x5678);
}

// The receive cases of the frame layer's table, as the emulated head sends
// them: the reply to AccessCntrl, shaped by the row's scenario.
TEST_F(HeadSessionTest, RepliesTheHeadShapesAreReadOrReported) {
  // The two cut rows set a 50 ms byte wait so the unfinished frame times out instead of waiting
  // kLongWaitMs.
  const struct {
    const char* scenario;
    int header_sum;
    int result;
    const char* record;
    int32_t received_length;
    Bytes stored;
    std::vector<std::string> reports;
    int32_t byte_wait_ms = kLongWaitMs;  // short where the frame never ends
  } rows[] = {
      {"reply AA 12 34\nlead AA 02\n", 1, 1, "AccessCntrl", 2, {0x12, 0x34}, {}},
      {"reply AA 12 34\nlead AA 09\n", 1, 1, "AccessCntrl", 2, {0x12, 0x34}, {}},
      {"reply AA 12 34\nlead AA FF 41 00\n", 1, 1, "AccessCntrl", 2, {0x12, 0x34}, {}},
      {"reply AA\n", 1, 1, "AccessCntrl", -1, {}, {}},
      {"reply AA 01 02 03 04 05\nletters AA WS\n", 1, 1, "AA0WrEEPS", 5, {1},
       {"Insufficient space for the returned message"}},
      {"letters AA QQ\n", 1, 1, "AccessCntrl", 0, {},
       {"Don't know how to handle the returned message"}},
      {"reply AA 12 34\nbad-sum AA\n", 1, -2, "AccessCntrl", 0, {},
       {"Corrupt or invalid checksum"}},
      {"header-sum off\nreply AA 12 34\n", 0, 1, "AccessCntrl", 2, {0x12, 0x34}, {}},
      {"header-sum off\nreply AA 12 34\nletters AA aA\n", 0, 1, "AccessCntrl", 0, {},
       {"Invalid message letter pair", ""}},
      {"header-sum off\nreply AA 12 34\nbad-sum AA\n", 0, -2, "AccessCntrl", 0, {},
       {"Corrupt or invalid checksum"}},
      {"header-sum off\necho\n", 0, 1, "AccessCntrl", 2, {0x12, 0x34}, {}},
      {"header-sum off\nreply AA\n", 0, -3, "AccessCntrl", 0, {},
       {"Zero length message received"}},
      {"header-sum off\nreply AA 12 34\nsequence AA 32\n", 0, -1, "AccessCntrl", 0, {},
       {"Corrupt or invalid packet number"}},
      {"reply AA 12 34\ncut AA 6\n", 1, -4, "AccessCntrl", 0, {},
       {"Timed out receiving message"}, 50},
      {"header-sum off\nreply AA 12 34\ncut AA 5\n", 0, -4, "AccessCntrl", 0, {},
       {"Timed out receiving message"}, 50},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.scenario);
    EmulatedHead head;
    // Each row gets its own emulated head on a new pty, and OpenLink reopens the link onto it
    // through the same variable.
    ASSERT_NO_FATAL_FAILURE(head.Start(row.scenario, "KESTROVA_COM1"));
    SetSetting("NewCommsProtocol", row.header_sum);
    SetSetting("CommsRxDataTimeOut", row.byte_wait_ms);
    OpenLink();
    status_.Take();
    SetValue("AccessCntrl", "value", 0x1234);
    session_.frames().SendHeadMessage(Value("AccessCntrl", "value"));
    // Waits until the reply has started to arrive, so ReceiveAndDispatch reads it rather than
    // finding nothing.
    ASSERT_TRUE(ktest::Eventually([&] { return session_.link().ByteAvailable(); }));
    EXPECT_EQ(session_.frames().ReceiveAndDispatch(), row.result);
    EXPECT_EQ(status_.Take(), row.reports);
    const MessageRecord& record = Record(row.record);
    EXPECT_EQ(record.received_length, row.received_length);
    for (size_t i = 0; i < row.stored.size(); ++i) EXPECT_EQ(record.body[i], row.stored[i]);
    // Whatever the reply, the head must have received the command with its 12 34 body intact.
    ASSERT_TRUE(head.head->WaitForFrames(1));
    EXPECT_EQ(head.Frames()[0].params, (Bytes{0x12, 0x34})) << "the head read the command";
  }
}

TEST_F(HeadSessionTest, UnsolicitedFramesReachTheirMessageThroughTheReceiverTask) {
  StartHead("");
  OpenLink();
  ASSERT_TRUE(head_.head->SendUnsolicited("WS", {0x3C}));
  // Nothing here sends or waits: only the receiver task, run by RunTasksUntil, reads the
  // unsolicited frame and stores it.
  EXPECT_TRUE(RunTasksUntil([] { return Record("AA0WrEEPS").received_length == 1; }));
  EXPECT_EQ(Record("AA0WrEEPS").body[0], 0x3C);
}

TEST_F(HeadSessionTest, UnsolicitedFramesLedByJunkInBothVariants) {
  // With the header sum, junk ahead of the frame is passed over silently; without it the two junk
  // bytes give two zero-length reports before the frame is read.
  const struct {
    const char* scenario;
    int header_sum;
    Bytes junk;
    std::vector<std::string> reports;
  } rows[] = {
      {"", 1, {0x02}, {}},
      {"", 1, {0x09, 0xFF, 0x41}, {}},
      {"header-sum off\n", 0, {0x00, 0x01},
       {"Zero length message received", "Zero length message received"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.scenario);
    EmulatedHead head;
    ASSERT_NO_FATAL_FAILURE(head.Start(row.scenario, "KESTROVA_COM1"));
    SetSetting("NewCommsProtocol", row.header_sum);
    OpenLink();
    status_.Take();
    // Cleared so the check below waits for this row's frame, not one stored in an earlier row.
    Record("AA0WrEEPS").received_length = 0;
    ASSERT_TRUE(head.head->SendRaw(row.junk));
    ASSERT_TRUE(head.head->SendUnsolicited("WS", {0x3C}));
    EXPECT_TRUE(RunTasksUntil([] { return Record("AA0WrEEPS").received_length == 1; }));
    EXPECT_EQ(Record("AA0WrEEPS").body[0], 0x3C);
    EXPECT_EQ(status_.Take(), row.reports);
  }
}

TEST_F(HeadSessionTest, CalibrationFrequencyWithTrackingOffSendsWithoutWaiting) {
  StartHead("reply FA\n");
  OpenLink();
  SetValue("AA2CalFreq", "value", 2);
  Send("AA2CalFreq");
  // AA2CalFreq of 2 puts 1815000000 into AA2Freq, which goes out in FA as four big-endian bytes.
  EXPECT_EQ(Get(Value("AA2Freq", "value")), 1815000000);
  EXPECT_EQ(Record("AA2Freq").received_length, 0);  // not waited for
  ASSERT_TRUE(head_.head->WaitForFrames(1));
  EXPECT_EQ(head_.Frames()[0].Letters(), "FA");
  EXPECT_EQ(head_.Frames()[0].params, BigEndian(1815000000));
  // The receiver task takes the reply in later.
  EXPECT_TRUE(RunTasksUntil([] { return Record("AA2Freq").received_length == -1; }));
}

TEST_F(HeadSessionTest, CalibrationFrequencyWithTrackingOnWaitsAndSendsBoth) {
  StartHead("reply FA\nreply FB\n");
  OpenLink();
  SetSetting("TrackingMode", 1);
  SetValue("FreqOffs", "value", -95000000);
  SetValue("AA2CalFreq", "value", 0);
  Send("AA2CalFreq");
  // AA1Freq follows as AA2Freq plus FreqOffs: 900000000 - 95000000 = 805000000, sent in FB after
  // FA.
  EXPECT_EQ(Get(Value("AA2Freq", "value")), 900000000);
  EXPECT_EQ(Get(Value("AA1Freq", "value")), 805000000);
  EXPECT_EQ(Record("AA2Freq").received_length, -1);  // waited for
  ASSERT_TRUE(head_.head->WaitForFrames(2));
  const std::vector<r740::Frame> frames = head_.Frames();
  EXPECT_EQ(frames[0].Letters(), "FA");
  EXPECT_EQ(frames[1].Letters(), "FB");
  EXPECT_EQ(frames[1].params, BigEndian(805000000));
}

TEST_F(HeadSessionTest, TrackingKeepsTheOffsetWhenTheReceiverMovesAndClampsIt) {
  StartHead("reply FA\nreply FB\n");
  OpenLink();
  SetSetting("TrackingMode", 1);
  SetValue("AA2Freq", "value", 900000000);
  // The offset is AA1Freq minus AA2Freq, held within ±100000000: 950000000 gives 50000000,
  // 1900000000 would give 1000000000 and is clamped to 100000000, and 800000000 gives -100000000
  // at the lower limit.
  const struct {
    int32_t rx;
    int32_t offset;
  } rows[] = {{950000000, 50000000}, {1900000000, 100000000}, {800000000, -100000000}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.rx);
    SetValue("AA1Freq", "value", row.rx);
    session_.ApplyFrequencyTracking(Value("AA1Freq", "value"));
    EXPECT_EQ(Get(Value("FreqOffs", "value")), row.offset);
  }
  // The three tracking updates send six frames in all.
  EXPECT_TRUE(head_.head->WaitForFrames(6));
}

TEST_F(HeadSessionTest, AssigningTheTransmitFrequencyOnlyStoresItSendingWaits) {
  StartHead("reply FA\n");
  OpenLink();
  for (int tracking : {0, 1}) {
    SCOPED_TRACE(tracking);
    SetSetting("TrackingMode", tracking);
    const int32_t rx_before = Get(Value("AA1Freq", "value"));
    const size_t before = head_.head->Received().size();
    // The assignment only stores: the frame count after the Send shows it sent nothing, and
    // AA1Freq keeps its value whether tracking is on or off.
    ASSERT_TRUE(session_.AssignValue(Value("AA2Freq", "value"), 1000000000 + tracking));
    EXPECT_EQ(Get(Value("AA2Freq", "value")), 1000000000 + tracking);
    EXPECT_EQ(Get(Value("AA1Freq", "value")), rx_before);
    Send("AA2Freq");
    EXPECT_EQ(Record("AA2Freq").received_length, -1);
    const std::vector<r740::Frame> frames = head_.Frames();
    ASSERT_EQ(frames.size(), before + 1);  // FA alone, never FB
    EXPECT_EQ(frames.back().Letters(), "FA");
    EXPECT_EQ(Get(Value("AA1Freq", "value")), rx_before);
  }
}

TEST_F(HeadSessionTest, AutoSendQueriesTheLevelEveryPeriodUntilStopped) {
  StartHead("reply FD 01 02\n");
  OpenLink();
  ASSERT_TRUE(session_.AssignValue(Value("UpdateRxTime", "value"), 500));
  // Assigning the period alone leaves the task out; only sending UpdateRxTime installs it.
  EXPECT_FALSE(tasks_.Contains(session_.auto_send_task()));  // assignment alone
  Send("UpdateRxTime");
  ASSERT_TRUE(tasks_.Contains(session_.auto_send_task()));
  // Ten rounds with the fake clock unmoved send nothing, since the 500 ms period has not passed.
  for (int i = 0; i < 10; ++i) tasks_.RunTasks();
  EXPECT_TRUE(head_.head->Received().empty());
  // Moving the clock past the period makes the next round send FD with no body; its reply 01 02
  // reads as 0x0102.
  clock_.Advance(kplatform::Millis(501));
  EXPECT_TRUE(RunTasksUntil([&] { return Record("AA1RecLev").received_length == 2; }));
  ASSERT_EQ(head_.head->Received().size(), 1u);
  EXPECT_EQ(head_.Frames()[0].Letters(), "FD");
  EXPECT_TRUE(head_.Frames()[0].params.empty());
  EXPECT_EQ(Get(Value("AA1RecLev", "value")), 0x0102);

  clock_.Advance(kplatform::Millis(501));
  EXPECT_TRUE(RunTasksUntil([&] { return head_.head->Received().size() == 2; }));

  // A period of 0 sent through the message removes the task, and five more seconds bring no new
  // frame.
  SetValue("UpdateRxTime", "value", 0);
  Send("UpdateRxTime");
  EXPECT_FALSE(tasks_.Contains(session_.auto_send_task()));
  clock_.Advance(kplatform::Millis(5000));
  for (int i = 0; i < 10; ++i) tasks_.RunTasks();
  EXPECT_EQ(head_.head->Received().size(), 2u);
  EXPECT_TRUE(status_.lines().empty());
}

TEST_F(HeadSessionTest, AutoSendLeavesAWaitingByteToTheReceiver) {
  StartHead("reply FD 01 02\n");
  OpenLink();
  SetValue("UpdateRxTime", "value", 500);
  Send("UpdateRxTime");
  ASSERT_TRUE(head_.head->SendUnsolicited("WS", {0x01}));
  ASSERT_TRUE(ktest::Eventually([&] { return session_.link().ByteAvailable(); }));
  clock_.Advance(kplatform::Millis(501));
  // With a received byte waiting, the auto-send task sends nothing and leaves the line to the
  // receiver.
  session_.auto_send_task().run();
  EXPECT_TRUE(head_.head->Received().empty());
  // Once the receiver has read the waiting frame, the next auto-send run sends FD.
  session_.frames().PollReceiver();
  session_.auto_send_task().run();
  ASSERT_TRUE(head_.head->WaitForFrames(1));
  EXPECT_EQ(head_.Frames()[0].Letters(), "FD");
}

TEST_F(HeadSessionTest, CountOfTheFlashWriteSetsItsLength) {
  StartHead("reply WS 00\n");
  OpenLink();
  ASSERT_TRUE(session_.AssignValue(Value("AA0WrEEP", "Count"), 16));
  // A Count of 16 sets the body length to 19, the 16 counted bytes plus three more; the count
  // itself goes out as body byte 2.
  EXPECT_EQ(Record("AA0WrEEP").body_length, 19);
  Send("AA0WrEEP");
  ASSERT_EQ(head_.head->Received().size(), 1u);
  EXPECT_EQ(head_.Frames()[0].Letters(), "WS");
  EXPECT_EQ(head_.Frames()[0].params.size(), 19u);
  EXPECT_EQ(head_.Frames()[0].params[2], 16);
  EXPECT_EQ(Record("AA0WrEEPS").received_length, 1);
}

TEST_F(HeadSessionTest, HandshakeModesSetTheLinesLengthAndTheTask) {
  const struct {
    int32_t mode;
    int32_t length;
    bool installed;
  } rows[] = {{1, 2, true}, {2, 2, true}, {0, 0, false}, {2, 2, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.mode);
    ASSERT_TRUE(session_.AssignValue(Value("Settings", "HardHandMode"), row.mode));
    EXPECT_EQ(Record("ModemLines").body_length, row.length);
    EXPECT_EQ(tasks_.Contains(session_.modem_line_task()), row.installed);
  }
  EXPECT_TRUE(status_.lines().empty());  // installed once, removed once

  // Auto mode follows the port's status, which reads as DTR only.
  for (int i = 0; i < 3; ++i) tasks_.RunTasks();
  // In auto mode the task copies the port's status into Bits, here 1, and a script assignment to
  // DTR is refused with a report.
  EXPECT_EQ(Get(Value("ModemLines", "Bits")), 1);
  ASSERT_TRUE(session_.AssignValue(Value("ModemLines", "DTR"), 0));
  EXPECT_EQ(status_.Take(),
            (std::vector<std::string>{"Can only change modem lines in Manual mode"}));

  // Manual mode keeps the script's DTR and RTS and clears the input flags.
  ASSERT_TRUE(session_.AssignValue(Value("Settings", "HardHandMode"), 1));
  SetValue("ModemLines", "Bits", 0x00F2);
  // Three rounds of the line task in manual mode turn 0x00F2 into 0x0002: the 0xF0 bits are
  // cleared and the low bits stay as the script set them.
  for (int i = 0; i < 3; ++i) tasks_.RunTasks();
  EXPECT_EQ(Get(Value("ModemLines", "Bits")), 0x0002);  // its RTS; no DTR, no inputs
  EXPECT_TRUE(session_.AssignValue(Value("ModemLines", "RTS"), 1));
  EXPECT_TRUE(status_.lines().empty());
}

TEST_F(HeadSessionTest, SerialPortAloneDoesNotReopenTheRateDoes) {
  StartHead("reply AA 00 01\n");
  EmulatedHead second;
  ASSERT_NO_FATAL_FAILURE(second.Start("reply AA 00 02\n", "KESTROVA_COM2"));
  OpenLink(1);
  // Assigning port 2 alone leaves the link on COM1, so the next Send still reaches the first head
  // and reads 1.
  ASSERT_TRUE(session_.AssignValue(Value("Settings", "SerialPort"), 2));
  Send("AccessCntrl");
  EXPECT_EQ(Get(Value("AccessCntrl", "value")), 1);
  // The rate assignment reopens the link on the current port, 2, at 19200, which the second head
  // records as its line rate.
  ASSERT_TRUE(session_.AssignValue(Value("Settings", "BaudRate"), 19200));
  Send("AccessCntrl");
  EXPECT_EQ(Get(Value("AccessCntrl", "value")), 2);
  EXPECT_EQ(head_.head->Received().size(), 1u);
  ASSERT_EQ(second.head->Received().size(), 1u);
  EXPECT_EQ(second.head->Received()[0].line_rate, 19200u);
  EXPECT_TRUE(status_.lines().empty());
}

TEST_F(HeadSessionTest, AMessageScriptRunsEndToEnd) {
  StartHead("reply AA 56 78\nreply WS 00\n");
  OpenLink();
  ktest::TempDir dir;
  // Only the two unindented lines reach the head as frames; the indented lines match the
  // scenario's replies.
  const std::string path = dir.Write("run.txt",
                                     "# access control, then a flash write status\n"
                                     "04 A A 12 34\n"
                                     "\t04 A A 56 78\n"
                                     "03 W S 01\n"
                                     "\t03 W S 00\n");
  const ValueDescriptor& file = Value("ScriptExecute", "RunScript");
  // The path is copied byte by byte into the RunScript field and the rest of the field is
  // zero-filled; a path longer than count is cut at count bytes.
  for (int32_t i = 0; i < file.count; ++i)
    file.message->body[file.position + i] =
        i < static_cast<int32_t>(path.size()) ? static_cast<uint8_t>(path[i]) : 0;
  Send("ScriptExecute");
  EXPECT_TRUE(status_.lines().empty());
  ASSERT_EQ(head_.head->Received().size(), 2u);
  EXPECT_EQ(head_.Frames()[0].params, (Bytes{0x12, 0x34}));
  EXPECT_EQ(head_.Frames()[1].Letters(), "WS");
  EXPECT_TRUE(tasks_.Contains(session_.frames().receiver_task()));
}

TEST_F(HeadSessionTest, AValueThatActsOnEverySetSendsOnceOnAssignment) {
  StartHead("reply WM 01 23\n");
  OpenLink();
  // Assigning AA3Level sends WM with the body 01 23 at once, with no separate Send.
  ASSERT_TRUE(session_.AssignValue(Value("AA3Level", "value"), 0x123));
  ASSERT_EQ(head_.head->Received().size(), 1u);
  EXPECT_EQ(head_.Frames()[0].Letters(), "WM");
  EXPECT_EQ(head_.Frames()[0].params, (Bytes{0x01, 0x23}));
  EXPECT_EQ(Record("AA3Level").received_length, 2);  // waited for
}

TEST_F(HeadSessionTest, ALocalMessageWithoutActionCannotBeSent) {
  // SendStatement returns false for FreqIncr, while ShowMessID can still be assigned.
  EXPECT_FALSE(session_.SendStatement(*FindMessage("FreqIncr")));
  EXPECT_TRUE(session_.AssignValue(Value("Settings", "ShowMessID"), 0));
}

}  // namespace
}  // namespace headdiag
