// The emulated R740 head: its codec, its scenario files, and its answers and
// faults over a real pseudo-terminal.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <random>

#include "codec.h"
#include "control.h"
#include "head.h"
#include "loader.h"
#include "kplatform/serial.h"
#include "noise.h"
#include "scenario.h"

namespace r740 {
namespace {

using Bytes = std::vector<uint8_t>;

// Copies only the first two characters of `letters`, so a two-letter literal is enough and nothing
// past them is read.
Frame Make(uint8_t sequence, const char* letters, Bytes params = {}) {
  Frame f;
  f.sequence = sequence;
  f.letters[0] = letters[0];
  f.letters[1] = letters[1];
  f.params = std::move(params);
  return f;
}

// L counts the five header bytes (L, sequence, two letters, header sum) plus the parameters, and
// the byte after them is the total sum. For ZI: 05+01+5A+49 = A9 is the header sum, and A9+A9 =
// 152 keeps 52 as the total sum.
TEST(R740Codec, WorkedFrames) {
  EXPECT_EQ(EncodeFrame(Make(1, "ZI")), (Bytes{0x05, 0x01, 0x5A, 0x49, 0xA9, 0x52}));
  // Two parameters raise L to 7. 07+02+44+5A = A7, and A7+A7+25+80 = 1F3 leaves F3.
  EXPECT_EQ(EncodeFrame(Make(2, "DZ", {0x25, 0x80})),
            (Bytes{0x07, 0x02, 0x44, 0x5A, 0xA7, 0x25, 0x80, 0xF3}));
  EXPECT_EQ(EncodeFrame(Make(3, "DJ", {0x00, 0x02, 0x10, 0x30})),
            (Bytes{0x09, 0x03, 0x44, 0x4A, 0x9A, 0x00, 0x02, 0x10, 0x30, 0x76}));
}

TEST(R740Codec, WorkedFramesWithoutHeaderSum) {
  // Without a header sum the header is four bytes, so two parameters give L = 6. 06+01+41+41+12+34
  // = CF, which is the only sum sent.
  EXPECT_EQ(EncodeFrame(Make(1, "AA", {0x12, 0x34}), false),
            (Bytes{0x06, 0x01, 0x41, 0x41, 0x12, 0x34, 0xCF}));
  EXPECT_EQ(EncodeFrame(Make(2, "AA"), false), (Bytes{0x04, 0x02, 0x41, 0x41, 0x88}));
  // 4 header bytes plus 251 parameters make L = 255, the most a byte holds, and the sum byte
  // brings the line to 256. The remaining 49 parameter bytes of the 300 are not sent.
  EXPECT_EQ(EncodeFrame(Make(3, "DD", Bytes(300, 0)), false).size(), 256u)
      << "L counts at most 251 parameter bytes";
}

TEST(R740Codec, DecoderWithoutHeaderSum) {
  // Without a header sum any L of 4 or more starts a frame: the junk here is
  // small, or the decoder would wait for the bytes a large L counts.
  Bytes stream = {0x03, 0x00, 0x04, 0x01, 0x02, 0x03, 0x00};  // the last: a wrong sum
  const Bytes good = EncodeFrame(Make(5, "AA", {0x12, 0x34}), false);
  const Bytes empty = EncodeFrame(Make(6, "VK"), false);
  // Appends the good frame and then the frame without parameters behind the junk, in that order.
  for (const Bytes* part : {&good, &empty}) stream.insert(stream.end(), part->begin(), part->end());

  FrameDecoder decoder(false);
  decoder.Feed(stream.data(), stream.size());
  Frame f;
  // 03 and 00 are below 4 and start nothing. The 04 starts a four-byte frame whose sum should be
  // 04+01+02+03 = 0A, so it is counted bad. Every byte after it up to the good frame is below 4.
  ASSERT_TRUE(decoder.Next(&f));
  EXPECT_EQ(f.sequence, 5);
  EXPECT_EQ(f.Letters(), "AA");
  EXPECT_EQ(f.params, (Bytes{0x12, 0x34}));
  ASSERT_TRUE(decoder.Next(&f));
  EXPECT_EQ(f.Letters(), "VK");
  EXPECT_TRUE(f.params.empty());
  EXPECT_FALSE(decoder.Next(&f));
  EXPECT_EQ(decoder.bad_frames(), 1u);

  // A decoder expecting header sums reads byte 4 of the good frame as the header sum. It would
  // need 06+01+41+41 = 89 there but finds 12, so it takes nothing.
  FrameDecoder with_sum;
  with_sum.Feed(good.data(), good.size());
  EXPECT_FALSE(with_sum.Next(&f)) << "a frame without header sum is no frame with one";
}

TEST(R740Codec, DecoderSkipsJunkAndBadFrames) {
  Bytes stream = {0xFF, 0x00};
  Bytes bad = EncodeFrame(Make(4, "VQ"));
  // Flipping the lowest bit of the total sum leaves the header intact, so this is counted as a bad
  // frame rather than skipped as junk.
  bad.back() ^= 1;
  const Bytes good = EncodeFrame(Make(5, "DD", Bytes(249, 0x11)));  // L = 254
  stream.insert(stream.end(), bad.begin(), bad.end());
  stream.insert(stream.end(), good.begin(), good.end());

  FrameDecoder decoder;
  Frame f;
  // Everything but the total sum of the good frame: the decoder must hold the 254 counted bytes
  // and wait rather than fail.
  decoder.Feed(stream.data(), stream.size() - 1);
  EXPECT_FALSE(decoder.Next(&f)) << "the last byte is missing";
  // The final byte completes the frame that was already buffered.
  decoder.Feed(&stream.back(), 1);
  ASSERT_TRUE(decoder.Next(&f));
  EXPECT_EQ(f.sequence, 5);
  EXPECT_EQ(f.Letters(), "DD");
  EXPECT_EQ(f.params.size(), 249u);
  EXPECT_EQ(decoder.bad_frames(), 1u);
  EXPECT_FALSE(decoder.Next(&f));
}

TEST(R740Scenario, ReadsEverySetting) {
  Scenario s;
  std::string error;
  // Mixes a full-line comment, a trailing comment, a CR before the LF, and hex in both cases. Each
  // of these must still parse.
  ASSERT_TRUE(
      ParseScenario("# a head\n"
                    "rate 38400\n"
                    "process 0   # loader\n"
                    "warm-up 2\n"
                    "firmware 1 5\n"
                    "job 99\r\n"
                    "serial 0000123/0045\n"
                    "startup-log 7 Fan failure\n"
                    "reply DV 00 1a FF\n"
                    "error AA 3\n"
                    "drop 3\n"
                    "corrupt 4\n"
                    "late 5 200\n"
                    "noise 8 42\n"
                    "header-sum off\n"
                    "echo\n"
                    "lead AA 02 09\n"
                    "letters AA aQ\n"
                    "bad-sum BH\n"
                    "sequence AA 32\n"
                    "cut AA 6\n",
                    &s, &error))
      << error;
  EXPECT_EQ(s.rate, 38400u);
  // Set by "rate"; the OnlyRateStaysPut test shows "only-rate" pinning the head's rate.
  EXPECT_FALSE(s.rate_fixed);
  EXPECT_EQ(s.process, 0);
  EXPECT_EQ(s.warm_up_queries, 2);
  EXPECT_EQ(s.firmware_major, 1);
  EXPECT_EQ(s.firmware_minor, 5);
  EXPECT_EQ(s.job, 99u);
  EXPECT_EQ(s.serial_text, "0000123/0045");
  ASSERT_EQ(s.startup_log.size(), 1u);
  EXPECT_EQ(s.startup_log[0].text, "Fan failure");
  EXPECT_EQ(s.replies["DV"], (Bytes{0x00, 0x1A, 0xFF}));
  EXPECT_EQ(s.errors["AA"], 3);
  EXPECT_EQ(s.drop.count(3), 1u);
  EXPECT_EQ(s.corrupt.count(4), 1u);
  EXPECT_EQ(s.late_ms[5], 200u);
  EXPECT_EQ(s.noise_bytes, 8u);
  EXPECT_EQ(s.noise_seed, 42u);
  EXPECT_FALSE(s.header_sum);
  EXPECT_TRUE(s.echo);
  EXPECT_EQ(s.lead["AA"], (Bytes{0x02, 0x09}));
  EXPECT_EQ(s.reply_letters["AA"], "aQ");
  EXPECT_EQ(s.bad_sum.count("BH"), 1u);
  EXPECT_EQ(s.reply_sequence["AA"], 32);
  EXPECT_EQ(s.cut["AA"], 6u);
  // A fresh Scenario with a one-argument noise line shows the defaults: seed 1, header sum on,
  // echo off.
  Scenario plain;
  ASSERT_TRUE(ParseScenario("noise 32\n", &plain, &error)) << error;
  EXPECT_EQ(plain.noise_bytes, 32u);
  EXPECT_EQ(plain.noise_seed, 1u) << "the default seed";
  EXPECT_TRUE(plain.header_sum);
  EXPECT_FALSE(plain.echo);
}

TEST(R740Scenario, RefusesWhatItCannotRead) {
  const char* kBad[] = {
      "rate fast", "rate 9600 9600", "firmware 2", "reply DVX 00", "reply DV 1G",
      "error AA",  "drop 0",         "late 5",     "volume 11",    "process 300",
      "noise",     "noise many",     "noise 8 x",  "noise 8 1 2",  "noise 1025",
      "header-sum", "header-sum no", "header-sum off on", "echo AA",
      "lead AA",    "lead AA 1G",    "letters AA", "letters AA a", "bad-sum", "bad-sum AA BH",
      "sequence AA", "sequence AA 256", "cut AA", "cut AA x",
  };
  for (const char* line : kBad) {
    SCOPED_TRACE(line);
    Scenario s;
    std::string error;
    EXPECT_FALSE(ParseScenario(std::string("job 1\n") + line + "\n", &s, &error));
    EXPECT_EQ(error.rfind("line 2: ", 0), 0u) << error;
  }
}

TEST(R740Scenario, ReadsReportsAfterAnswersAndSlowPairs) {
  Scenario s;
  std::string error;
  // "on" lines for one pair collect in file order, and a line without "after" waits 0 ms.
  ASSERT_TRUE(ParseScenario("slow FC 300\non ML send CS 05 00 00\n"
                            "on ML after 40 send MM 01 02\non CP send CT\n",
                            &s, &error))
      << error;
  EXPECT_EQ(s.slow_ms.at("FC"), 300u);
  const std::vector<FollowingReport>& ml = s.reports_after.at("ML");
  ASSERT_EQ(ml.size(), 2u);
  EXPECT_EQ(ml[0].after_ms, 0u);
  EXPECT_EQ(ml[0].letters, "CS");
  EXPECT_EQ(ml[0].params, (Bytes{5, 0, 0}));
  EXPECT_EQ(ml[1].after_ms, 40u);
  EXPECT_EQ(ml[1].params, (Bytes{1, 2}));
  EXPECT_TRUE(s.reports_after.at("CP")[0].params.empty());

  // Each form must be refused: a missing time, three letters, no "send", an unknown verb, "after"
  // without a number, a missing "send", or bad hex.
  for (const char* line : {"slow FC", "slow FCX 3", "on ML", "on ML send", "on ML emit CS 00",
                           "on ML after send CS", "on ML after 5 CS 00", "on ML send CS 1G"}) {
    SCOPED_TRACE(line);
    Scenario bad;
    EXPECT_FALSE(ParseScenario(std::string(line) + "\n", &bad, &error));
  }
}

TEST(R740Scenario, ReadsMeasurementLines) {
  Scenario s;
  std::string error;
  // "reads" lines for one pair append in order, each line one reading; "with" adds a condition on
  // the command's parameters.
  ASSERT_TRUE(ParseScenario("reads DV 01 02\nreads DV 03\non ML with 01 00 after 5 send CS 05\n"
                            "trace 100 -500 2 01 80 FE\n",
                            &s, &error))
      << error;
  EXPECT_EQ(s.read_sequences.at("DV"), (std::vector<Bytes>{{1, 2}, {3}}));
  const FollowingReport& ml = s.reports_after.at("ML")[0];
  EXPECT_EQ(ml.when_params, (Bytes{1, 0}));
  EXPECT_EQ(ml.after_ms, 5u);
  EXPECT_EQ(s.trace.top, 100);
  EXPECT_EQ(s.trace.bottom, -500);
  EXPECT_EQ(s.trace.chunk, 2u);
  EXPECT_EQ(s.trace.samples, (Bytes{0x01, 0x80, 0xFE}));
  // A top of 40000 is refused; the trace answer in TraceChunksEchoTheRequest carries top and
  // bottom as two-byte signed values, and 40000 does not fit one.
  for (const char* line : {"reads DVX 00", "reads DV 1G", "on ML with 1G send CS", "on ML with",
                           "trace 100 -500", "trace 100 -500 0 01", "trace 1 2 3 zz",
                           "trace 40000 0 1 01"}) {
    SCOPED_TRACE(line);
    Scenario bad;
    EXPECT_FALSE(ParseScenario(std::string(line) + "\n", &bad, &error));
  }
}

TEST(R740Scenario, EveryBundledScenarioLoads) {
  size_t files = 0;
  // R740_SCENARIO_DIR comes from the build, and only files ending in .scenario are loaded.
  for (const auto& entry : std::filesystem::directory_iterator(R740_SCENARIO_DIR)) {
    if (entry.path().extension() != ".scenario") continue;
    SCOPED_TRACE(entry.path().filename().string());
    Scenario s;
    std::string error;
    EXPECT_TRUE(LoadScenario(entry.path().string(), &s, &error)) << error;
    ++files;
  }
  // A floor on the count, so that an empty or wrong directory does not pass with no files checked.
  EXPECT_GE(files, 15u);
}

TEST(R740Scenario, ExampleFileLoads) {
  Scenario s;
  std::string error;
  ASSERT_TRUE(LoadScenario(R740_SCENARIO_DIR "/example.scenario", &s, &error)) << error;
  EXPECT_EQ(s.rate, 9600u);
  EXPECT_EQ(s.startup_log.size(), 2u);
  // A path that does not exist must fail, with "cannot open" in the error.
  EXPECT_FALSE(LoadScenario(R740_SCENARIO_DIR "/missing.scenario", &s, &error));
  EXPECT_NE(error.find("cannot open"), std::string::npos);
}

// Whether a frame with both sums right and all its bytes starts at `at`.
bool WholeFrameAt(const Bytes& b, size_t at) {
  // Needs at <= b.size(). Fewer than five bytes left cannot hold a header.
  if (b.size() - at < 5) return false;
  const size_t length = b[at];
  // The total sum sits at at+length, so the buffer needs more than `length` bytes from `at`. A ZI
  // frame with L = 5 needs six.
  if (length < 5 || static_cast<uint8_t>(b[at] + b[at + 1] + b[at + 2] + b[at + 3]) != b[at + 4] ||
      b.size() - at <= length) {
    return false;
  }
  unsigned sum = 0;
  // The total sum covers the L bytes before it, header sum included.
  for (size_t k = 0; k < length; ++k) sum += b[at + k];
  return static_cast<uint8_t>(sum) == b[at + length];
}

// A header a receiver takes (header sum right, 5 <= L <= 199) whose frame
// would end past the end of `line`.
bool HoldsAFalseStart(const Bytes& line, size_t noise) {
  // Only starts whose five header bytes all lie inside the noise are tried, so a header may begin
  // in the noise and run into the reply only through its L.
  for (size_t at = 0; at + 5 <= noise; ++at) {
    const size_t length = line[at];
    const bool header =
        static_cast<uint8_t>(line[at] + line[at + 1] + line[at + 2] + line[at + 3]) == line[at + 4];
    // Example: 8 noise bytes before the 7-byte ZI reply make a 15-byte line. A header at 0 with L
    // = 15 needs a sum at index 15, which lies past the end, so a receiver taking it would wait
    // for bytes that never come.
    if (header && length >= 5 && length <= 199 && at + length + 1 > line.size()) return true;
  }
  return false;
}

TEST(R740Noise, HoldsAFalseStartButNeverAFrame) {
  const Bytes kReplies[] = {EncodeFrame(Make(1, "ZI", {1})),
                            EncodeFrame(Make(31, "VW", Bytes(16, 0))),
                            EncodeFrame(Make(0, "CS", {4}))};
  // Each count restarts the generator at seed 7. The 500 rounds rotate through the three replies,
  // so noise is tried before replies of 6, 21 and 6 bytes.
  for (size_t count : {0u, 1u, 4u, 5u, 8u, 32u, 200u}) {
    SCOPED_TRACE(count);
    std::mt19937 rng(7);
    for (int round = 0; round < 500; ++round) {
      const Bytes& reply = kReplies[round % 3];
      const Bytes noise = NoiseBefore(reply, count, rng);
      ASSERT_EQ(noise.size(), count);
      Bytes line = noise;
      line.insert(line.end(), reply.begin(), reply.end());
      // No noise offset may start a complete, correctly summed frame, not even one that uses bytes
      // of the reply.
      for (size_t at = 0; at < count; ++at) ASSERT_FALSE(WholeFrameAt(line, at)) << at;
      // Room for a header whose length can reach past the reply.
      const bool room = count >= 5;
      // The noise must hold a false start exactly when it is long enough for a whole header, which
      // means 5 bytes or more.
      EXPECT_EQ(HoldsAFalseStart(line, count), room) << round;
    }
  }
  // The same seed gives the same noise.
  std::mt19937 a(3), b(3);
  EXPECT_EQ(NoiseBefore(kReplies[0], 32, a), NoiseBefore(kReplies[0], 32, b));
}

// A scenario that does not parse starts no head, and says why: a link test
// must not run against a head without its faults.
TEST(R740StartOnPty, RefusesAScenarioItCannotRead) {
  // Checks that no head object is kept and no pseudo-terminal stays open.
  kplatform::PtyPair pty;
  std::unique_ptr<R740Head> head;
  std::string error;
  EXPECT_FALSE(StartOnPty("job 1\nrate fast\n", &pty, &head, &error));
  EXPECT_EQ(error.rfind("scenario: line 2: ", 0), 0u) << error;
  EXPECT_EQ(head, nullptr);
  EXPECT_LT(pty.master_fd, 0);
}

// The library's side of the cable, raw.
class EmulatedHeadTest : public ::testing::Test {
 protected:
  void StartHead(const char* scenario_text) {
    std::string error;
    // StartOnPty parses the scenario, then opens the pseudo-terminal and the head on it. This end
    // opens the same device through the serial port class.
    ASSERT_TRUE(StartOnPty(scenario_text, &pty_, &head_, &error)) << error;
    port_ = kplatform::SerialPort::Open(pty_.device);
    ASSERT_NE(port_, nullptr);
    // The tests below are answered at 2400 without a rate line, and the log line in
    // LogsEveryFrameAndSendsReports shows rate 2400.
    SetRate(2400);
  }
  void SetRate(uint32_t baud) {
    kplatform::SerialSettings s;
    s.baud = baud;
    // Only the baud is set; every other serial setting keeps its default.
    ASSERT_EQ(port_->Configure(s), kplatform::SerialError::kOk);
  }
  // Both ends without header sum, before StartHead.
  void WithoutHeaderSum() {
    // Changes only how this side encodes and decodes. The scenario still needs "header-sum off"
    // for the head to match.
    header_sum_ = false;
    // Replaces the decoder, so it must run before any bytes arrive.
    decoder_ = FrameDecoder(false);
  }
  void Send(const Frame& f) {
    const Bytes b = EncodeFrame(f, header_sum_);
    ASSERT_EQ(port_->Write(b.data(), b.size(), 1000), kplatform::SerialError::kOk);
  }
  // The next reply, or nothing within 2 s of real time.
  std::optional<Frame> Receive() {
    // Frames already buffered from an earlier read are returned first, with no read. That lets the
    // reports that follow an answer be taken one by one.
    Frame f;
    while (!decoder_.Next(&f)) {
      uint8_t buffer[256];
      size_t got = 0;
      // Any result other than kOk ends the wait with no frame, and bytes still pending stay with
      // the port.
      if (port_->Read(buffer, sizeof buffer, &got, 2000) != kplatform::SerialError::kOk) {
        return std::nullopt;
      }
      decoder_.Feed(buffer, got);
    }
    return f;
  }
  // The next `count` bytes off the line, as they come.
  Bytes ReadBytes(size_t count) {
    Bytes got;
    while (got.size() < count) {
      uint8_t buffer[64];
      size_t n = 0;
      // Reads no more than what is still wanted, so bytes beyond `count` stay on the line for the
      // next read and are not dropped outside the decoder.
      if (port_->Read(buffer, std::min(sizeof buffer, count - got.size()), &n, 2000) !=
          kplatform::SerialError::kOk) {
        ADD_FAILURE() << "only " << got.size() << " of " << count << " bytes came";
        break;
      }
      got.insert(got.end(), buffer, buffer + n);
    }
    return got;
  }
  Frame Ask(const Frame& f) {
    Send(f);
    std::optional<Frame> reply = Receive();
    EXPECT_TRUE(reply.has_value()) << f.Letters();
    // On a timeout an empty Frame comes back, so the test goes on to fail its checks instead of
    // stopping on value().
    return reply.value_or(Frame{});
  }

  kplatform::PtyPair pty_;
  std::unique_ptr<R740Head> head_;
  std::unique_ptr<kplatform::SerialPort> port_;
  bool header_sum_ = true;
  // Starts with header sums expected, like the head's default.
  FrameDecoder decoder_;
};

TEST_F(EmulatedHeadTest, AnswersQueriesFromTheScenario) {
  StartHead(
      "firmware 2 7\njob 4660\nserial 0012/034\n"
      "startup-log 4 PLL unlocked\nstartup-log 9 Fan\n");
  Frame r = Ask(Make(1, "ZI"));
  EXPECT_EQ(r.sequence, 1);
  EXPECT_EQ(r.Letters(), "ZI");
  EXPECT_EQ(r.params, Bytes{1});

  r = Ask(Make(2, "VW"));
  ASSERT_EQ(r.params.size(), 16u);
  // Job 4660 is 0x1234 and arrives big-endian in bytes 2 and 3; firmware 2.7 is in bytes 6 and 7.
  EXPECT_EQ(r.params[2], 0x12);
  EXPECT_EQ(r.params[3], 0x34);
  EXPECT_EQ(r.params[6], 2);
  EXPECT_EQ(r.params[7], 7);

  r = Ask(Make(3, "VQ"));
  EXPECT_EQ(std::string(r.params.begin(), r.params.end()), "0012/034");

  // VK's first byte is the number of the first startup-log entry, 4. VL then gives the next entry,
  // whose text follows one leading byte, and a lone 0 once none are left.
  EXPECT_EQ(Ask(Make(4, "VK")).params[0], 4);
  r = Ask(Make(5, "VL"));
  EXPECT_EQ(std::string(r.params.begin() + 1, r.params.end()), "Fan");
  EXPECT_EQ(Ask(Make(6, "VL")).params, Bytes{0});

  EXPECT_EQ(Ask(Make(7, "BH", {0x00, 0x3E})).params, Bytes{}) << "a plain acknowledgement";
}

TEST_F(EmulatedHeadTest, RefusesWhatTheHeadWouldRefuse) {
  StartHead("error AA 9\nreply DS 01 02\n");
  struct Case {
    Frame frame;
    const char* letters;
    Bytes params;
  };
  // Refusals come back as XC carrying a code. An unknown pair gives 1, BH with three or with one
  // parameter byte gives 2 or 3, and "error AA 9" gives its 9. DS takes its bytes from the
  // scenario.
  const Case kCases[] = {
      {Make(1, "QQ"), "XC", {1}},      {Make(2, "BH", {1, 2, 3}), "XC", {2}},
      {Make(3, "BH", {1}), "XC", {3}}, {Make(4, "AA", {0, 0}), "XC", {9}},
      {Make(5, "DS"), "DS", {1, 2}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.frame.Letters());
    const Frame r = Ask(c.frame);
    EXPECT_EQ(r.Letters(), c.letters);
    EXPECT_EQ(r.params, c.params);
    // Every answer, refusal included, carries the command's sequence number.
    EXPECT_EQ(r.sequence, c.frame.sequence);
  }
}

TEST_F(EmulatedHeadTest, SpeaksTheVariantWithoutHeaderSumBothWays) {
  WithoutHeaderSum();
  StartHead("header-sum off\nreply AA 56 78\n");
  Send(Make(1, "AA", {0x12, 0x34}));
  Bytes got;
  // Reads raw bytes so the exact encoding can be checked: 06+01+41+41+56+78 = 157 leaves the sum
  // 57.
  while (got.size() < 7) {
    uint8_t buffer[16];
    size_t n = 0;
    ASSERT_EQ(port_->Read(buffer, sizeof buffer, &n, 2000), kplatform::SerialError::kOk);
    got.insert(got.end(), buffer, buffer + n);
  }
  EXPECT_EQ(got, (Bytes{0x06, 0x01, 0x41, 0x41, 0x56, 0x78, 0x57}));
  const auto log = head_->Received();
  ASSERT_EQ(log.size(), 1u);
  // The head's log keeps the parameters it decoded, which shows it read the frame without a header
  // sum.
  EXPECT_EQ(log[0].frame.params, (Bytes{0x12, 0x34}));

  // The unsolicited report is encoded without a header sum too, since decoder_ accepts only that
  // form here.
  ASSERT_TRUE(head_->SendUnsolicited("WS", {0x3C}));
  const std::optional<Frame> report = Receive();
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->Letters(), "WS");
  EXPECT_EQ(report->params, Bytes{0x3C});
}

TEST_F(EmulatedHeadTest, EchoAnswersAnyPairWithItsOwnLettersAndBody) {
  StartHead("echo\nreply DS 01 02\nerror AB 9\n");
  struct Case {
    Frame frame;
    const char* letters;
    Bytes params;
  };
  const Case kCases[] = {
      {Make(1, "AA", {0x12, 0x34}), "AA", {0x12, 0x34}},
      {Make(2, "QQ", {7}), "QQ", {7}},  // unknown to the head
      {Make(3, "BH", {1, 2, 3}), "BH", {1, 2, 3}},  // a count the head would refuse
      {Make(4, "ZI"), "ZI", {}},
      {Make(5, "DS"), "DS", {1, 2}},  // "reply" comes first
      {Make(6, "AB", {0}), "XC", {9}},  // and so does "error"
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.frame.Letters());
    const Frame r = Ask(c.frame);
    EXPECT_EQ(r.Letters(), c.letters);
    EXPECT_EQ(r.params, c.params);
    // Echo keeps the sequence as well as the letters and parameters.
    EXPECT_EQ(r.sequence, c.frame.sequence);
  }
}

TEST_F(EmulatedHeadTest, RepliesShapedPerPair) {
  StartHead(
      "reply AA 56 78\nlead AA 02 09\nreply DV\nbad-sum BH\nletters VQ qz\nserial 7\n"
      "letters ZI ??\nlead ZI FF 41 00\nsequence DW 32\ncut VW 3\ncut BB 99\nbad-sum BB\n"
      "lead BB 09\n");
  struct Case {
    Frame command;
    Bytes line;  // what the head sends back (BH's sum should be 24)
    const char* action;
  };
  // Each line is the lead bytes followed by the frame. For AA: 07+01+41+41 = 8A, and 8A+8A+56+78 =
  // 1E2 keeps E2. For VQ as qz with serial "7": 06+04+71+7A = F5, then F5+F5+37 = 221 leaves 21.
  // For DW with sequence 32 = 0x20: 05+20+44+57 = C0, and C0+C0 = 180 keeps 80.
  const Case kCases[] = {
      {Make(1, "AA", {0x12, 0x34}), {0x02, 0x09, 0x07, 0x01, 0x41, 0x41, 0x8A, 0x56, 0x78, 0xE2},
       "answered led by 2 bytes"},
      {Make(2, "DV", {0}), {0x05, 0x02, 0x44, 0x56, 0xA1, 0x42}, "answered"},
      {Make(3, "BH", {0, 0x3E}), {0x05, 0x03, 0x42, 0x48, 0x92, 0x7E},
       "answered with a wrong total sum"},
      {Make(4, "VQ"), {0x06, 0x04, 0x71, 0x7A, 0xF5, 0x37, 0x21}, "answered as qz"},
      {Make(5, "ZI"), {0xFF, 0x41, 0x00, 0x06, 0x05, 0x3F, 0x3F, 0x89, 0x01, 0x13},
       "answered as ?? led by 3 bytes"},
      {Make(6, "DW", {1}), {0x05, 0x20, 0x44, 0x57, 0xC0, 0x80}, "answered with sequence 32"},
      {Make(7, "VW"), {0x15, 0x07, 0x56}, "answered cut after 3 bytes"},
      // a cut longer than the reply leaves it whole; the sum should be 22
      {Make(8, "BB", {0, 0}), {0x09, 0x05, 0x08, 0x42, 0x42, 0x91, 0x78},
       "answered with a wrong total sum led by 1 bytes"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.command.Letters());
    Send(c.command);
    // Compared as Hex text, and ReadBytes takes exactly the expected count, so each case reads
    // only its own reply.
    EXPECT_EQ(Hex(ReadBytes(c.line.size())), Hex(c.line));
  }
  const auto log = head_->Received();
  ASSERT_EQ(log.size(), std::size(kCases));
  // The log's action text names each shaping applied, in the order the frames came.
  for (size_t k = 0; k < log.size(); ++k) EXPECT_EQ(log[k].action, kCases[k].action);
}

TEST_F(EmulatedHeadTest, FaultKnobs) {
  // Each knob names a frame by number. Here arrival order and sequence agree, so frame 2 is
  // dropped, 3 gets a bad sum, and 4 waits 30 ms.
  StartHead("drop 2\ncorrupt 3\nlate 4 30\n");
  Ask(Make(1, "ZI"));
  Send(Make(2, "ZI"));  // dropped
  Send(Make(3, "ZI"));  // answered with a wrong sum: the decoder skips it
  // Ask's decoder first meets frame 3's reply with its wrong sum, skips it as the one bad frame,
  // and then returns frame 4's answer.
  EXPECT_EQ(Ask(Make(4, "ZI")).sequence, 4);
  EXPECT_EQ(decoder_.bad_frames(), 1u);
  const auto log = head_->Received();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[1].action, "dropped");
  EXPECT_EQ(log[2].action, "answered with a wrong total sum");
  EXPECT_EQ(log[3].action, "answered after 30 ms");
}

TEST_F(EmulatedHeadTest, NoiseGoesBeforeEachReply) {
  StartHead("noise 8 42\n");
  // A generator seeded like the scenario's 42 and advanced reply by reply. The test passes only if
  // the head draws its noise from one stream in the same order.
  std::mt19937 rng(42);
  for (uint8_t sequence = 1; sequence <= 3; ++sequence) {
    SCOPED_TRACE(sequence);
    Send(Make(sequence, "ZI"));
    const Bytes reply = EncodeFrame(Make(sequence, "ZI", {1}));
    Bytes want = NoiseBefore(reply, 8, rng);
    want.insert(want.end(), reply.begin(), reply.end());
    Bytes got;
    while (got.size() < want.size()) {
      uint8_t buffer[64];
      size_t n = 0;
      ASSERT_EQ(port_->Read(buffer, sizeof buffer, &n, 2000), kplatform::SerialError::kOk);
      got.insert(got.end(), buffer, buffer + n);
    }
    EXPECT_EQ(got, want);
  }
  EXPECT_EQ(head_->Received()[0].action, "answered behind 8 noise bytes");
}

TEST_F(EmulatedHeadTest, AnswersOnlyAtItsRateAndFollowsDz) {
  StartHead("rate 38400\n");
  Send(Make(1, "ZI"));
  // The head sends nothing, so the test waits for the log entry instead of a reply.
  ASSERT_TRUE(head_->WaitForFrames(1));
  EXPECT_EQ(head_->Received()[0].action, "ignored: line at 2400, head at 38400");
  SetRate(38400);
  // 25 80 is 9600 big-endian. The head answers at 38400 and then moves to 9600.
  EXPECT_EQ(Ask(Make(2, "DZ", {0x25, 0x80})).Letters(), "DZ");
  EXPECT_EQ(head_->head_rate(), 9600u);
  SetRate(9600);
  EXPECT_EQ(Ask(Make(3, "ZI")).params, Bytes{1});
  // The third logged frame arrived while the line ran at 9600.
  EXPECT_EQ(head_->Received()[2].line_rate, 9600u);
}

TEST_F(EmulatedHeadTest, OnlyRateStaysPut) {
  StartHead("only-rate 19200\n");
  SetRate(19200);
  // 96 00 asks for 38400, but with "only-rate" the head keeps 19200.
  Ask(Make(1, "DZ", {0x96, 0x00}));
  EXPECT_EQ(head_->head_rate(), 19200u);
}

TEST_F(EmulatedHeadTest, LoaderAndApplication) {
  StartHead("process 0\nwarm-up 1\n");
  EXPECT_EQ(Ask(Make(1, "ZI")).params, Bytes{0}) << "the loader never warms up";
  Ask(Make(2, "DJ", {0x00, 0x02, 0x10, 0x30}));
  // After the first DJ the head reports 3 for one ZI (warm-up 1) and then 1. The second DJ takes
  // process back to 0.
  EXPECT_EQ(Ask(Make(3, "ZI")).params, Bytes{3}) << "awaiting PLL lock";
  EXPECT_EQ(Ask(Make(4, "ZI")).params, Bytes{1});
  Ask(Make(5, "DJ", {0x00, 0x00, 0x04, 0x30}));
  EXPECT_EQ(head_->process(), 0);
}

TEST_F(EmulatedHeadTest, LogsEveryFrameAndSendsReports) {
  StartHead("");
  char* text = nullptr;
  size_t size = 0;
  // open_memstream collects the log in memory; fclose flushes it and fixes `text`, which the test
  // must then free.
  std::FILE* log = open_memstream(&text, &size);
  head_->SetLogStream(log);
  Ask(Make(1, "DW", {192}));
  head_->SetLogStream(nullptr);
  std::fclose(log);
  // 192 shows up as C0 in the logged parameters.
  EXPECT_STREQ(text, "#1 rate 2400 seq 1 DW [C0] answered\n");
  std::free(text);

  ASSERT_TRUE(head_->SendUnsolicited("CS", {4}));
  const std::optional<Frame> report = Receive();
  ASSERT_TRUE(report.has_value());
  // Reports carry sequence 0 and are not tied to any command.
  EXPECT_EQ(report->sequence, 0);
  EXPECT_EQ(report->Letters(), "CS");
}

TEST_F(EmulatedHeadTest, ReportsFollowTheAnswerInOrder) {
  StartHead("on ML send CS 05 00 00\non ML after 20 send CT 00\n");
  const Frame answer = Ask(Make(1, "ML", {1, 0}));
  EXPECT_EQ(answer.Letters(), "ML");
  EXPECT_EQ(answer.sequence, 1);
  // Both reports follow the answer, the second after at least 20 ms. Receive waits up to 2 s for
  // each.
  const std::optional<Frame> first = Receive();
  const std::optional<Frame> second = Receive();
  ASSERT_TRUE(first.has_value() && second.has_value());
  EXPECT_EQ(first->sequence, 0);
  EXPECT_EQ(first->Letters(), "CS");
  EXPECT_EQ(first->params, (Bytes{5, 0, 0}));
  EXPECT_EQ(second->Letters(), "CT");
  EXPECT_EQ(head_->Received()[0].action, "answered, then CS, then CT");
}

TEST_F(EmulatedHeadTest, ReadingsCompleteAfterNReadsAndRestart) {
  StartHead("reads DV 0A\nreads DV 0B\nreads DV 0C\nreads DS 01\n");
  // Each DV steps to the next "reads" line, and the last one repeats once the list runs out.
  EXPECT_EQ(Ask(Make(1, "DV", {17})).params, Bytes{0x0A});
  EXPECT_EQ(Ask(Make(2, "DV", {17})).params, Bytes{0x0B});
  EXPECT_EQ(Ask(Make(3, "DV", {17})).params, Bytes{0x0C});
  EXPECT_EQ(Ask(Make(4, "DV", {17})).params, Bytes{0x0C}) << "the last reading repeats";
  EXPECT_EQ(Ask(Make(5, "ER", {3})).Letters(), "ER");
  EXPECT_EQ(Ask(Make(6, "DV", {17})).params, Bytes{0x0C}) << "ER restarts only DS";
  EXPECT_EQ(Ask(Make(7, "TR", {1})).Letters(), "TR");
  // After TR, DV starts again from its first reading.
  EXPECT_EQ(Ask(Make(8, "DV", {17})).params, Bytes{0x0A});
}

TEST_F(EmulatedHeadTest, ReportsOnlyAfterTheParametersGiven) {
  StartHead("on ML with 01 send CS 05 00 00\n");
  // The condition 01 is not met by 00 00, so only the second ML is followed by a report.
  Ask(Make(1, "ML", {0, 0}));
  Ask(Make(2, "ML", {1, 0}));
  const std::optional<Frame> report = Receive();
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->Letters(), "CS");
  EXPECT_EQ(head_->Received()[0].action, "answered");
  EXPECT_EQ(head_->Received()[1].action, "answered, then CS");
}

TEST_F(EmulatedHeadTest, TraceChunksEchoTheRequest) {
  StartHead("trace 100 -500 2 01 80 FE\n");
  EXPECT_EQ(Ask(Make(1, "DY", {7, 0, 1})).Letters(), "DY");
  const std::optional<Frame> first = Receive();
  const std::optional<Frame> second = Receive();
  ASSERT_TRUE(first.has_value() && second.has_value());
  // After the request's 7 come 00 64 and FE 0C, which are 100 and -500 as big-endian 16-bit
  // values, then 00 03 for the three samples. Next is the chunk's starting index, 00 00 here and
  // 00 02 in the second chunk, then its sample count of 2 or 1, then the samples.
  EXPECT_EQ(first->params, (Bytes{7, 0x00, 0x64, 0xFE, 0x0C, 0, 3, 0, 0, 2, 0x01, 0x80}));
  EXPECT_EQ(second->params, (Bytes{7, 0x00, 0x64, 0xFE, 0x0C, 0, 3, 0, 2, 1, 0xFE}));
}

TEST_F(EmulatedHeadTest, SlowPairIsAnsweredLate) {
  StartHead("slow FC 50\n");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Ask(Make(1, "FC", {0xFC, 0xE0})).Letters(), "FC");
  // Measured on the steady clock, so changes to wall time cannot shorten it.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
  // FG has no "slow" line and is answered at once.
  EXPECT_EQ(Ask(Make(2, "FG", {1, 0})).Letters(), "FG");
  EXPECT_EQ(head_->Received()[0].action, "answered after 50 ms");
}

TEST_F(EmulatedHeadTest, ControlLinesSendReplyAndList) {
  StartHead("");
  std::string output;
  ASSERT_TRUE(RunControlLine(*head_, "send CS 03 01 00", &output)) << output;
  const std::optional<Frame> report = Receive();
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->Letters(), "CS");
  EXPECT_EQ(report->params, (Bytes{3, 1, 0}));

  ASSERT_TRUE(RunControlLine(*head_, "raw 02 05 00 43 53 9b", &output)) << output;
  // "raw" bytes go out exactly as given, without framing or sums added.
  EXPECT_EQ(ReadBytes(6), (Bytes{0x02, 0x05, 0x00, 0x43, 0x53, 0x9B}));

  ASSERT_TRUE(RunControlLine(*head_, "reply DV 0a 0b", &output)) << output;
  // A "reply" given over the control line changes the answer of a head that is already running.
  EXPECT_EQ(Ask(Make(1, "DV", {0})).params, (Bytes{0x0A, 0x0B}));

  ASSERT_TRUE(RunControlLine(*head_, "list", &output));
  // Only frames received from the line are listed, not the report or raw bytes sent through the
  // control lines.
  EXPECT_EQ(output, "#1 seq 1 DV [00] answered\n");

  // Each malformed line is refused with a message in `output`.
  for (const char* bad : {"send", "send CSX 00", "send CS zz", "reply D", "list all", "jump", "raw",
                          "raw 1G", "raw 100"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(RunControlLine(*head_, bad, &output));
    EXPECT_FALSE(output.empty());
  }
}

}  // namespace
}  // namespace r740

namespace r740 {
namespace {

// The offset goes out big-endian in four bytes, followed by the count in one byte and `count`
// copies of `fill`.
std::vector<uint8_t> Piece(uint32_t offset, size_t count, uint8_t fill) {
  std::vector<uint8_t> p = {uint8_t(offset >> 24), uint8_t(offset >> 16), uint8_t(offset >> 8),
                            uint8_t(offset), uint8_t(count)};
  p.insert(p.end(), count, fill);
  return p;
}

TEST(R740Loader, StoresPiecesAndRefusesWhatDoesNotFit) {
  struct Row {
    const char* name;
    std::vector<uint8_t> params;
    uint8_t error;
  };
  // The sector is 32768 bytes, and at most 244 bytes fit one piece. A piece of 72 ending at 32768
  // fits, while one starting a byte later does not. Parameters too short to hold the count give 2,
  // and every other refusal here gives 3.
  const Row rows[] = {
      {"first piece", Piece(0, 244, 1), 0},
      {"last bytes of the sector", Piece(32768 - 72, 72, 2), 0},
      {"past the end", Piece(32768 - 71, 72, 3), 3},
      {"offset beyond", Piece(40000, 1, 3), 3},
      {"count 0", Piece(0, 0, 3), 3},
      {"count 245", Piece(0, 245, 3), 3},
      {"fewer bytes than counted", {0, 0, 0, 0, 10, 1}, 3},
      {"no count", {0, 0, 0, 0}, 2},
  };
  LoaderFlash loader;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(loader.StoreData(row.params), row.error);
  }
  // Sector 2 lands at 32768, one sector in, so sectors count from 1 and 0 is refused.
  EXPECT_EQ(loader.Program(0), 3) << "there is no sector 0";
  ASSERT_EQ(loader.Program(2), 0);
  const std::vector<uint8_t>& flash = loader.flash();
  ASSERT_EQ(flash.size(), 2u * 32768) << "up to the last byte written";
  EXPECT_EQ(flash[32768], 1);
  // The byte after the first piece is 0: unfilled buffer bytes are 0, while never-programmed flash
  // reads 0xFF.
  EXPECT_EQ(flash[32768 + 244], 0);
  // The fill-3 pieces were refused, so only fills 1 and 2 appear.
  EXPECT_EQ(flash.back(), 2);
  EXPECT_EQ(flash[0], 0xFF) << "sector 1 was never programmed";
  ASSERT_EQ(loader.Program(3), 0);
  EXPECT_EQ(loader.flash().size(), 2u * 32768) << "the buffer was cleared by the last programming";
  // Both programmings are recorded, the one with an empty buffer included.
  EXPECT_EQ(loader.programmed_sectors(), (std::vector<uint8_t>{2, 3}));
}

}  // namespace
}  // namespace r740
