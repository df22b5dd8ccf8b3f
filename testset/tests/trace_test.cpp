/*
 * Checks how trace entries are formatted and where they go. The first tests call the pure
 * formatters with the fixed stamp: FormatTraceLine for text lines, FormatTraceDump for the hex
 * line and character line of a dump, and TraceDumpCount for how many bytes a dump shows.
 * TraceTargetTest then swaps in FixedClock through SetTraceClockForTesting and sends the Trace*
 * entry points to a callback window, a file, or both. It checks that both targets get identical
 * bytes and that nothing goes out with no target set. The last test races a writer thread against
 * targets being set and cleared.
 */
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "cdlib.h"
#include "gtest/gtest.h"
#include "trace.h"

namespace cdlib {
namespace {

// The same stamp prints two ways. Text lines and most dump headers pad it as "14:05:007", but the
// kFrame header prints it bare as "14:5:7".
constexpr TraceTime kStamp{14, 5, 7};  // 14:05.007 past the hour

// Each int is narrowed to uint8_t, so the tables can list bytes as plain hex literals.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  return std::vector<uint8_t>(values.begin(), values.end());
}

// The cases pin down the line-end rules. Sent text loses only its final LF, so "\r\n" keeps the
// CR. Received text loses at most one LF, so "A\n\n" keeps one. A reply loses a trailing "\r\n" or
// a lone CR. Received and reply text sit nine spaces after the stamp.
TEST(TraceFormat, LineEntries) {
  struct Case {
    const char* why;
    TraceLine kind;
    std::string text;
    std::string want;
  };
  const Case kCases[] = {
      {"sent", TraceLine::kSent, "*IDN?\n", "14:05:007 ==> *IDN?"},
      {"sent keeps a CR", TraceLine::kSent, "*IDN?\r\n", "14:05:007 ==> *IDN?\r"},
      {"received", TraceLine::kReceived, "ZQ,R760A\r\n", "14:05:007         <== ZQ,R760A"},
      {"received without line end", TraceLine::kReceived, "OK", "14:05:007         <== OK"},
      {"received drops one LF only", TraceLine::kReceived, "A\n\n", "14:05:007         <== A\n"},
      {"reply", TraceLine::kReply, "SYSTEMS\r\n", "14:05:007         *** SYSTEMS"},
      {"reply with a lone CR", TraceLine::kReply, "X\r", "14:05:007         *** X"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(FormatTraceLine(c.kind, kStamp, c.text), c.want);
  }
}

// Every dump header puts the stamp, a newline, then the marker and the hex bytes. Only kFrame puts
// its marker at the line start with five spaces after it.
TEST(TraceFormat, DumpHeaders) {
  const std::vector<uint8_t> frame = Bytes({0x01, 0x41});
  struct Case {
    TraceDump kind;
    const char* want;
  };
  const Case kCases[] = {
      {TraceDump::kFrame, "14:5:7\n===>     01 41"},
      {TraceDump::kBytesRead, "14:05:007\n    <=== 01 41"},
      {TraceDump::kDiscarded, "14:05:007\n    <!!! 01 41"},
      {TraceDump::kFrameReceived, "14:05:007\n    <*** 01 41"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(FormatTraceDump(c.kind, kStamp, frame).hex, c.want);
  }
}

// The character line starts with eight spaces and gives each byte three columns. A printable byte
// appears between spaces, a space byte is all blanks, and 0x0D, 0xE9 and 0x00 each show as " . ".
TEST(TraceFormat, CharacterLine) {
  const std::vector<uint8_t> bytes = Bytes({0x41, 0x20, 0x0D, 0x7A, 0x35, 0xE9, 0x00});
  const TraceDumpLines lines = FormatTraceDump(TraceDump::kBytesRead, kStamp, bytes);
  EXPECT_EQ(lines.hex, "14:05:007\n    <=== 41 20 0D 7A 35 E9 00");
  EXPECT_EQ(lines.chars, "        " " A " "   " " . " " z " " 5 " " . " " . ");
}

// The shown count is capped at 100 bytes. For frames it is also capped at the length byte plus one
// and at the bytes actually present. Example: L 98 in 99 bytes gives 99. L 120 in 121 bytes gives
// 100. L 50 in only 10 bytes gives 10.
TEST(TraceFormat, DumpCounts) {
  std::vector<uint8_t> long_frame(130, 0x11);
  struct Case {
    const char* why;
    TraceDump kind;
    std::vector<uint8_t> bytes;
    size_t count;
  };
  // The first byte is the frame's length byte. The rest is filler.
  auto frame_of = [&](int length_byte, size_t size) {
    std::vector<uint8_t> f(size, 0x22);
    f[0] = static_cast<uint8_t>(length_byte);
    return f;
  };
  const Case kCases[] = {
      {"frame L 5", TraceDump::kFrame, frame_of(5, 6), 6},
      {"frame L 98", TraceDump::kFrame, frame_of(98, 99), 99},
      {"frame L 99", TraceDump::kFrame, frame_of(99, 100), 100},
      {"frame L 120", TraceDump::kFrameReceived, frame_of(120, 121), 100},
      {"frame shorter than its L", TraceDump::kFrame, frame_of(50, 10), 10},
      {"empty frame", TraceDump::kFrame, {}, 0},
      {"bytes read", TraceDump::kBytesRead, std::vector<uint8_t>(42, 1), 42},
      {"bytes read over 100", TraceDump::kBytesRead, long_frame, 100},
      {"discarded", TraceDump::kDiscarded, Bytes({0xFF}), 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(TraceDumpCount(c.kind, c.bytes), c.count);
    const TraceDumpLines lines = FormatTraceDump(c.kind, kStamp, c.bytes);
    // The character line grows with the count shown, not with the input. The 130-byte read shows
    // 100 bytes, so its line is 8 + 300 = 308 characters.
    EXPECT_EQ(lines.chars.size(), 8 + 3 * c.count);
  }
}

// ---- Targets --------------------------------------------------------------

TraceTime FixedClock() { return kStamp; }

// The callback gets only a void* context, so the context carries the Sink. Each call becomes one
// entry, which lets tests compare whole entries.
struct Sink {
  std::vector<std::string> texts;
  static void Collect(void* context, const char* text) {
    static_cast<Sink*>(context)->texts.emplace_back(text);
  }
};

// SetUp fixes the stamp so the expected strings can name it. TearDown clears both targets and the
// clock, so no test inherits a target from the one before.
class TraceTargetTest : public testing::Test {
 protected:
  void SetUp() override { SetTraceClockForTesting(&FixedClock); }
  void TearDown() override {
    SetDebugWindow(nullptr, nullptr);
    SetDebugFile(nullptr);
    SetTraceClockForTesting(nullptr);
  }

  // The trace writes through the same FILE*, so it is flushed and rewound before the content is
  // read back from the start.
  static std::string ReadAll(FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string content;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, file)) > 0) content.append(buf, n);
    return content;
  }
};

TEST_F(TraceTargetTest, NothingWithoutTargets) {
  // Tracing counts as enabled only while a callback is set. Passing a context with a null callback
  // turns it off again.
  EXPECT_FALSE(TraceEnabled());
  TraceSent("x\n");  // must not crash or write anywhere
  Sink sink;
  SetDebugWindow(&Sink::Collect, &sink);
  EXPECT_TRUE(TraceEnabled());
  SetDebugWindow(nullptr, &sink);
  EXPECT_FALSE(TraceEnabled());
  TraceReceived("y\r\n");
  EXPECT_TRUE(sink.texts.empty());
}

// Each text entry reaches the sink once, ending in "\r\n". Each dump arrives as two entries: the
// hex line, then the character line followed by a blank line.
TEST_F(TraceTargetTest, SinkGetsCompleteEntries) {
  Sink sink;
  SetDebugWindow(&Sink::Collect, &sink);
  TraceSent(":SYS:BAND GSM\n");
  TraceReceived("ZQ\r\n");
  TraceReply("SYSTEMS\r\n");
  const uint8_t frame[] = {0x05, 0x01, 0x5A, 0x49, 0xA9, 0x52};
  TraceFrame(frame);
  // The discarded space byte shows in the character line as blanks only.
  TraceDiscardedByte(0x20);
  const std::vector<std::string> want = {
      "14:05:007 ==> :SYS:BAND GSM\r\n",
      "14:05:007         <== ZQ\r\n",
      "14:05:007         *** SYSTEMS\r\n",
      "14:5:7\n===>     05 01 5A 49 A9 52\r\n",
      "         . " " . " " Z " " I " " . " " R \r\n\r\n",
      "14:05:007\n    <!!! 20\r\n",
      "           \r\n\r\n",
  };
  EXPECT_EQ(sink.texts, want);
}

TEST_F(TraceTargetTest, FileGetsTheSameBytes) {
  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  Sink sink;
  SetDebugFile(file);
  SetDebugWindow(&Sink::Collect, &sink);
  TraceReceived("OK\r\n");
  const uint8_t bytes[] = {0x41, 0x20, 0x0D};
  TraceBytesRead(bytes);
  // The length byte 0x41 (65) is more than the one-byte span, so the dump shows just that byte.
  TraceFrameReceived(std::span<const uint8_t>(bytes, 1));  // L 0x41 > frame: whole span
  // The file is cleared before it is read, so no further entry can land in it while it is
  // compared.
  SetDebugFile(nullptr);
  std::string joined;
  for (const std::string& t : sink.texts) joined += t;
  EXPECT_EQ(ReadAll(file), joined);
  EXPECT_EQ(joined,
            "14:05:007         <== OK\r\n"
            "14:05:007\n    <=== 41 20 0D\r\n"
            "         A     . \r\n\r\n"
            "14:05:007\n    <*** 41\r\n"
            "         A \r\n\r\n");
  std::fclose(file);
}

// Issue 3: a writer on another thread never uses a stream (or a sink) after
// the caller has cleared it, so the caller may close it at once.
TEST_F(TraceTargetTest, Issue3ClearedTargetIsNeverUsedAgain) {
  // Here the stamps come from the library's own clock, since the test compares no text.
  SetTraceClockForTesting(nullptr);
  std::atomic<bool> stop{false};
  // The writer keeps tracing a line and a frame until stop is set. This keeps entries in flight
  // while the main thread swaps targets.
  std::thread writer([&] {
    const uint8_t frame[] = {0x03, 0x01, 0x44, 0x5A};
    while (!stop.load()) {
      TraceSent("DW\n");
      TraceFrame(frame);
    }
  });
  // Any call the callback gets after the main thread marks it cleared is counted as late.
  struct Guarded {
    std::atomic<bool> cleared{false};
    std::atomic<int> late_calls{0};
    static void Call(void* context, const char*) {
      auto* g = static_cast<Guarded*>(context);
      if (g->cleared.load()) g->late_calls.fetch_add(1);
    }
  };
  // 200 rounds give the writer many chances to be partway through an entry at the moment a target
  // is cleared.
  for (int round = 0; round < 200; ++round) {
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    Guarded guarded;
    SetDebugFile(file);
    SetDebugWindow(&Guarded::Call, &guarded);
    // The yield gives the writer a chance to trace into the new targets before they are cleared.
    std::this_thread::yield();
    SetDebugWindow(nullptr, nullptr);
    // This is set only after SetDebugWindow(nullptr, nullptr) has returned. A call counted from
    // here on means the cleared sink was still used.
    guarded.cleared.store(true);
    SetDebugFile(nullptr);
    std::fclose(file);  // a late write would now touch freed memory
    EXPECT_EQ(guarded.late_calls.load(), 0);
  }
  // The writer is stopped and joined before the test ends, so it cannot trace into the next test's
  // targets.
  stop.store(true);
  writer.join();
}

}  // namespace
}  // namespace cdlib
