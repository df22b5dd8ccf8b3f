/*
 * Tests the message script runner against a FakeLink that records the frames sent and replays
 * queued replies, using script files written to a temporary directory. A line that does not start
 * with a tab is a frame to send, and tab lines are compared with the reply; each case checks the
 * frames sent, the status reports, the number of lines read, and that the receiver task is removed
 * before the run and installed after it. Further tests cover the frame length limit of
 * SendScriptLine, frames drained before a send, the write actions bound to a link, and
 * SendUserMessage.
 */
#include "message_script.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "dictionary.h"
#include "ktest/temp_dir.h"
#include "status_capture.h"

namespace headdiag {
namespace {

using Bytes = std::vector<uint8_t>;

// A received frame as the frame layer stores it: N, the letters, the body
// and a final sum (never compared here, so any byte does).
Bytes Frame(const char* letters, Bytes body) {
  Bytes frame = {static_cast<uint8_t>(body.size() + 2), static_cast<uint8_t>(letters[0]),
                 static_cast<uint8_t>(letters[1])};
  for (uint8_t byte : body) frame.push_back(byte);
  frame.push_back(0x99);
  return frame;
}

struct Reply {
  int result;  // what WaitReply gives: 1 with `frame`, 0 or a receive error
  Bytes frame;
};

// Records what is sent and replays the replies given, one per WaitReply.
class FakeLink : public HeadLink {
 public:
  std::deque<Reply> replies;
  std::deque<Bytes> waiting;  // frames already on the line before a send
  std::vector<Bytes> sent;
  std::vector<std::string> events;
  int waits = 0;

  // Each send is kept as bytes and as an event, so its order against drains and task changes can
  // be checked.
  void SendFrame(std::span<const uint8_t> request) override {
    sent.emplace_back(request.begin(), request.end());
    events.push_back("send");
  }
  // Pops without checking, so it relies on ByteAvailable having reported a waiting frame.
  int ReceiveAndDispatch() override {
    last_ = waiting.front();
    waiting.pop_front();
    events.push_back("drain");
    return 1;
  }
  // Counts every wait. An empty queue gives 0, no reply, and only a result of 1 replaces the last
  // received frame, so after a failed wait the previous frame is still what LastReceivedFrame
  // shows.
  int WaitReply() override {
    ++waits;
    if (replies.empty()) return 0;
    Reply reply = replies.front();
    replies.pop_front();
    if (reply.result == 1) last_ = reply.frame;
    return reply.result;
  }
  // Only frames already waiting count as bytes on the line; queued replies do not.
  bool ByteAvailable() override { return !waiting.empty(); }
  void ReportReceiveError(int code) override {
    const char* kTexts[] = {"Timed out receiving message", "Zero length message received",
                            "Corrupt or invalid checksum", "Corrupt or invalid packet number",
                            "No Data received"};
    // Codes -4 to 0 index the texts by code + 4, so -4 is the timeout and 0 is no data; any other
    // code reports nothing.
    if (code >= -4 && code <= 0) ReportError(kTexts[code + 4]);
  }
  void RemoveReceiverTask() override { events.push_back("remove"); }
  void InstallReceiverTask() override { events.push_back("install"); }
  std::span<const uint8_t> LastReceivedFrame() override { return last_; }

 private:
  Bytes last_;
};

const ValueDescriptor& Value(const char* message, const char* value) {
  return *FindValue(FindMessage(message), value)->value;
}

void SetSetting(const char* name, int32_t v) {
  const ValueDescriptor& d = Value("Settings", name);
  d.type->set(d, v);
}

// Texts have no Set: they are written byte by byte, as scripts poke them.
void PokeText(const ValueDescriptor& d, const std::string& text) {
  // Pads with zero bytes up to the descriptor's count and drops text past it.
  for (int32_t i = 0; i < d.count; ++i)
    d.message->body[d.position + i] =
        i < static_cast<int32_t>(text.size()) ? static_cast<uint8_t>(text[i]) : 0;
}

class MessageScript : public ::testing::Test {
 protected:
  // The catalogue is reset on both sides so settings and received lengths changed by one test
  // never reach another.
  void SetUp() override { ResetCatalogue(); }
  void TearDown() override { ResetCatalogue(); }

  // Runs `script` as the file of ScriptExecute.
  void Run(const std::string& script) {
    // The path is written between two leading blanks and a trailing word, so the cases pass only
    // if the runner finds the path within such text.
    PokeText(Value("ScriptExecute", "RunScript"), "  " + dir_.Write("run.txt", script) + " x");
    RunMessageScript(link_, Value("ScriptExecute", "RunScript"));
  }
  // The runner stores the number of lines it read as ScriptExecute's received length.
  int LinesRead() { return FindMessage("ScriptExecute")->message->received_length; }

  ktest::TempDir dir_;
  FakeLink link_;
  StatusCapture status_;
};

std::string Fill(int bytes) {
  std::string out;
  // Each " 5A" is one body byte, so Fill(250) makes a 250-byte body.
  for (int i = 0; i < bytes; ++i) out += " 5A";
  return out;
}

TEST_F(MessageScript, FilesAgainstTheFakeHead) {
  struct Case {
    const char* why;
    std::string script;
    bool new_comms;
    std::vector<Reply> replies;
    std::vector<Bytes> want_sent;
    std::vector<std::string> want_reports;
    int want_lines;
  };
  // In the short form the length 04 counts the two letters and two body bytes, and the bytes sent
  // are exactly those typed.
  const Bytes kAA = {4, 'A', 'A', 0x12, 0x34};
  const Reply kReplyAA = {1, Frame("AA", {0x12, 0x34})};
  // "04 A A 12 34" is 12 characters and 1011 blanks bring it to 1023, so the cut lands just before
  // "05 B B 01 02 03", which is then read as a line of its own.
  const std::string long_line = "04 A A 12 34" + std::string(1011, ' ') + "05 B B 01 02 03\n";
  // The long form's sequence, header sum and final sum are dropped before sending, as the row with
  // arbitrary values shows; NewCommsProtocol says whether that form has a header sum. A receive
  // error from the one wait is reported again on each later reply line, and a non-hex byte such as
  // 1? is still sent as 0x10 after a report.
  const Case kCases[] = {
      {"a short pair that matches", "04 A A 12 34\n\t04 A A 12 34\n", true, {kReplyAA}, {kAA}, {},
       2},
      {"the log's long form", "07 01 A A 8A 12 34 5A\n\t07 01 A A 8A 12 34 5A\n", true,
       {kReplyAA}, {kAA}, {}, 2},
      {"sequence and sums are not compared", "07 09 A A 00 12 34 00\n\t07 1F A A FF 12 34 77\n",
       true, {kReplyAA}, {kAA}, {}, 2},
      {"the long form without the header sum", "06 01 A A 12 34 CF\n\t06 01 A A 12 34 CF\n",
       false, {kReplyAA}, {kAA}, {}, 2},
      {"a short reply after a long one",
       "04 A A 12 34\n\t07 01 A A 8A 12 34 5A\n04 B B 56 78\n\t04 B B 56 78\n", true,
       {kReplyAA, {1, Frame("BB", {0x56, 0x78})}}, {kAA, {4, 'B', 'B', 0x56, 0x78}}, {}, 4},
      {"AA is a long-form token", "04 AA 12 34\n", true, {}, {}, {"Invalid length on line 1"},
       1},
      {"a body byte differs", "04 A A 12 34\n\t04 A A 12 35\n02 C C\n", true,
       {kReplyAA, {1, Frame("CC", {})}}, {kAA, {2, 'C', 'C'}},
       {"Data byte 1 mismatch on line 2"}, 3},
      {"a second reply line waits for a further frame",
       "04 A A 12 34\n\t04 A A 12 34\n\t04 A A 12 34\n\t04 A A 12 34\n", true, {kReplyAA}, {kAA},
       {"No Data received", "No Data received"}, 4},
      {"a line short of data is not sent", "06 A A 01 02 03\n", true, {}, {},
       {"Insufficient data on line 1"}, 1},
      {"a reply line short of data", "04 A A 12 34\n\t04 A A 12\n", true, {kReplyAA}, {kAA},
       {"Insufficient data on line 2"}, 2},
      {"comments and blank lines count as lines", "# a comment\n\n04 A A 12 34\n  \t \n\t04 A A 12 34\n",
       true, {kReplyAA}, {kAA}, {}, 5},
      {"control characters are dropped", "04 A A 1\x01" "2 34\r\n\t04 A A 12 34\r\n", true,
       {kReplyAA}, {kAA}, {}, 2},
      {"a last line without a line end is not run", "04 A A 12 34\n02 C C", true, {kReplyAA},
       {kAA}, {}, 1},
      {"a long line is cut at 1023 characters", long_line, true,
       {kReplyAA, {1, Frame("BB", {1, 2, 3})}}, {kAA, {5, 'B', 'B', 1, 2, 3}}, {}, 2},
      {"send letters are upper-cased", "04 a a 12 34\n", true, {kReplyAA}, {kAA}, {}, 1},
      {"reply letters compare exactly", "04 A A 12 34\n\t04 a A 12 34\n\t04 A A 12 34\n", true,
       {kReplyAA}, {kAA}, {"First letter mismatch on line 2"}, 3},
      {"the second letter differs", "04 A A 12 34\n\t04 A B 12 34\n", true, {kReplyAA}, {kAA},
       {"Second letter mismatch on line 2"}, 2},
      {"the reply length differs", "04 A A 12 34\n\t05 A A 12 34 56\n", true, {kReplyAA}, {kAA},
       {"Response length mismatch on line 2"}, 2},
      {"a length that is not two digits", "?4 A A 12 34\n", true, {}, {},
       {"Invalid length on line 1 '?4'"}, 1},
      {"a length below 2", "01 A A\n", true, {}, {}, {"Invalid length on line 1"}, 1},
      {"a first letter that is a digit", "04 1 A 12 34\n", true, {}, {},
       {"First command letter invalid on line 1"}, 1},
      {"a second letter that is a digit", "04 A 1 12 34\n", true, {}, {},
       {"Second command letter invalid on line 1"}, 1},
      {"a data byte that is not hexadecimal is still sent", "04 A A 1? 34\n", true, {kReplyAA},
       {{4, 'A', 'A', 0x10, 0x34}}, {"Data byte 0 not two hex digits on line 1"}, 1},
      {"a receive error is reported on each reply line",
       "04 A A 12 34\n\t04 A A 12 34\n\t04 A A 12 34\n", true, {{-4, {}}}, {kAA},
       {"Timed out receiving message", "Timed out receiving message"}, 3},
      {"a reply line with nothing sent waits", "\t02 Z Z\n", true, {{1, Frame("ZZ", {})}}, {}, {},
       1},
      {"the largest body with the header sum", "FC A A" + Fill(250) + "\n", true, {}, {},
       {}, 1},
  };
  // Every case starts from a fresh catalogue, link and status capture, so counts and reports from
  // the previous case cannot mix in.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    ResetCatalogue();
    SetSetting("NewCommsProtocol", c.new_comms ? 1 : 0);
    link_ = FakeLink();
    link_.replies.assign(c.replies.begin(), c.replies.end());
    status_.Take();
    Run(c.script);
    std::vector<Bytes> want_sent = c.want_sent;
    // The largest-body case is built here: FC, the two letters and 250 bytes of 5A, 253 bytes in
    // all.
    if (c.script.starts_with("FC")) {
      Bytes big = {0xFC, 'A', 'A'};
      big.insert(big.end(), 250, 0x5A);
      want_sent = {big};
    }
    EXPECT_EQ(link_.sent, want_sent);
    EXPECT_EQ(status_.Take(), c.want_reports);
    EXPECT_EQ(LinesRead(), c.want_lines);
    // Every run is expected to remove the receiver task first and install it again last.
    ASSERT_FALSE(link_.events.empty());
    EXPECT_EQ(link_.events.front(), "remove");
    EXPECT_EQ(link_.events.back(), "install");
  }
}

// After the single reply, the second reply line waits once more and gets nothing; the third and
// fourth reuse that result without waiting, so only two waits happen.
TEST_F(MessageScript, SecondReplyLineWaitsOnceAndRepeatsTheResult) {
  link_.replies = {{1, Frame("AA", {0x12, 0x34})}};
  Run("04 A A 12 34\n\t04 A A 12 34\n\t04 A A 12 34\n\t04 A A 12 34\n");
  EXPECT_EQ(link_.waits, 2) << "one wait for the send, one for the second reply line";
}

// Two frames are sent, AA and then CC, and each send is followed by one paused report; the reply
// line between them adds none.
TEST_F(MessageScript, PauseOnSendIsReportedAfterEachSend) {
  SetSetting("PauseOnSend", 1);
  link_.replies = {{1, Frame("AA", {0x12, 0x34})}};
  Run("04 A A 12 34\n\t04 A A 12 34\n02 C C\n");
  EXPECT_EQ(status_.Take(), (std::vector<std::string>{"-- Paused --", "-- Paused --"}));
}

// A missing file ends the run before the receiver task is touched, yet the stale line count of 9
// is still reset to 0.
TEST_F(MessageScript, AMissingFileIsReportedAndNothingElseHappens) {
  PokeText(Value("ScriptExecute", "RunScript"), dir_.Join("absent.txt"));
  FindMessage("ScriptExecute")->message->received_length = 9;
  RunMessageScript(link_, Value("ScriptExecute", "RunScript"));
  EXPECT_EQ(status_.Take(), std::vector<std::string>{"Failed to open script file"});
  EXPECT_TRUE(link_.events.empty()) << "the receiver task is left as it was";
  EXPECT_EQ(LinesRead(), 0);
}

// Script B counts lines in its own message: one frame line and one comment make 2.
TEST_F(MessageScript, AnyScriptEntryRunsItsOwnFile) {
  const ValueDescriptor& entry = Value("ScriptBExecute", "RunScriptB");
  PokeText(entry, dir_.Write("b.txt", "02 Z Z\n# two\n"));
  RunMessageScript(link_, entry);
  EXPECT_EQ(link_.sent, (std::vector<Bytes>{{2, 'Z', 'Z'}}));
  EXPECT_EQ(FindMessage("ScriptBExecute")->message->received_length, 2);
}

// N is carried in the frame's one-byte L (N + 3, or N + 2 without the header
// sum): a body past 250 bytes (251) would wrap it and send a malformed frame.
TEST_F(MessageScript, Issue41_ALineLongerThanAFrameIsNotSent) {
  struct Case {
    const char* why;
    std::string line;
    bool new_comms;
    bool sent;
  };
  // The typed length N counts letters and body, so a body of 250 gives N = 0xFC = 252 and L = N +
  // 3 = 255 with the header sum, while 251 would need 256. Without the header sum L = N + 2,
  // moving the limit up one byte. The long form row's FF also counts sequence, header sum and
  // final sum, leaving 250 body bytes.
  const Case kCases[] = {
      {"250 body bytes with the header sum", "FC A A" + Fill(250), true, true},
      {"251 body bytes with the header sum", "FD A A" + Fill(251), true, false},
      {"251 body bytes without it", "FD A A" + Fill(251), false, true},
      {"252 body bytes without it", "FE A A" + Fill(252), false, false},
      {"the most a typed length can say", "FF A A" + Fill(253), true, false},
      {"the long form counts its header", "FF 01 A A 00" + Fill(250) + " 00", true, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    SetSetting("NewCommsProtocol", c.new_comms ? 1 : 0);
    link_ = FakeLink();
    status_.Take();
    // Takes the line number used in reports and a previous result, which comes back unchanged when
    // the line is not sent.
    int result = SendScriptLine(link_, 7, 42, c.line);
    EXPECT_EQ(link_.sent.size(), c.sent ? 1u : 0u);
    if (c.sent) {
      // A sent frame's first byte is its length N, one less than the frame's size.
      EXPECT_EQ(link_.sent[0][0] + 1u, link_.sent[0].size());
      EXPECT_TRUE(status_.Take().empty());
    } else {
      EXPECT_EQ(result, 42);
      EXPECT_EQ(status_.Take(), std::vector<std::string>{"Invalid length on line 7"});
    }
  }
}

TEST_F(MessageScript, FramesWaitingOnTheLineAreDrainedBeforeASend) {
  link_.waiting = {Frame("CT", {0}), Frame("CS", {3, 0, 0})};
  link_.replies = {{1, Frame("AA", {0x12, 0x34})}};
  // Both waiting frames are drained before the send, and the result 1 comes from the wait for the
  // reply.
  EXPECT_EQ(SendScriptLine(link_, 1, -10, "04 A A 12 34"), 1);
  EXPECT_EQ(link_.events, (std::vector<std::string>{"drain", "drain", "send"}));

  link_ = FakeLink();
  // A line short of data is not sent, so the result is the previous value unless a drained frame
  // gave a result first.
  EXPECT_EQ(SendScriptLine(link_, 1, 7, "04 A A 12"), 7) << "nothing drained: previous";
  link_.waiting = {Frame("CT", {0})};
  EXPECT_EQ(SendScriptLine(link_, 1, 7, "04 A A 12"), 1) << "the drained frame's result";
  EXPECT_TRUE(link_.sent.empty());
}

// While bound to the link, the write actions run a script entry's file and send a user message's
// text; after unbinding, the third action sends nothing.
TEST_F(MessageScript, TheWriteActionsRunOverTheBoundLink) {
  BindMessageScriptActions(&link_);
  PokeText(Value("Script4Execute", "RunScript4"), dir_.Write("four.txt", "02 Y Y\n"));
  PokeText(Value("UserMessage", "value"), "02 Z Z");
  RunWriteAction(Value("Script4Execute", "RunScript4"));
  RunWriteAction(Value("UserMessage", "value"));
  BindMessageScriptActions(nullptr);
  RunWriteAction(Value("UserMessage", "value"));
  EXPECT_EQ(link_.sent, (std::vector<Bytes>{{2, 'Y', 'Y'}, {2, 'Z', 'Z'}}));
}

// Sends the entry's whole text as one line, numbered 0 in reports. A wait that gives 0 is not
// reported but a receive error is, the received length is reset to 0 in each case, and leading
// blanks are read as part of the length, so " 0" is invalid.
TEST_F(MessageScript, UserMessageSendsItsWholeText) {
  struct Case {
    const char* why;
    const char* text;
    int reply;
    std::vector<Bytes> want_sent;
    std::vector<std::string> want_reports;
  };
  const Case kCases[] = {
      {"letters without body", "02 Z Z", 1, {{2, 'Z', 'Z'}}, {}},
      {"a reply that does not come is not reported", "02 Z Z", 0, {{2, 'Z', 'Z'}}, {}},
      {"a receive error is reported", "04 A A 12 34", -2, {{4, 'A', 'A', 0x12, 0x34}},
       {"Corrupt or invalid checksum"}},
      {"leading blanks are not skipped", " 02 Z Z", 1, {}, {"Invalid length on line 0 ' 0'"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    link_ = FakeLink();
    link_.replies = {{c.reply, Frame("ZZ", {})}};
    status_.Take();
    const ValueDescriptor& text = Value("UserMessage3", "value");
    PokeText(text, c.text);
    text.message->received_length = 5;
    SendUserMessage(link_, text);
    EXPECT_EQ(link_.sent, c.want_sent);
    EXPECT_EQ(status_.Take(), c.want_reports);
    EXPECT_EQ(text.message->received_length, 0);
    EXPECT_EQ(link_.events.front(), "remove");
    EXPECT_EQ(link_.events.back(), "install");
  }
}

}  // namespace
}  // namespace headdiag
