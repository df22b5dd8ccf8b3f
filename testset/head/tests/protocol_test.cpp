// The head's frame format: framing, the scan, the error map, reply judgement.
#include "protocol.h"

#include <gtest/gtest.h>

#include <vector>

#include "head_codes.h"

namespace cdlib::head {
namespace {

using Bytes = std::vector<uint8_t>;

// Builds a frame with EncodeHeadFrame and returns just its bytes; a failed encode is reported as a
// test failure in the caller, not returned.
Bytes EncodeBytes(const HeadMessage& m, uint8_t sequence,
             FrameVariant variant = FrameVariant::kHeaderSum) {
  HeadFrame frame;
  EXPECT_TRUE(EncodeHeadFrame(m, sequence, &frame, variant));
  // Only the first frame.size bytes of frame.bytes form the frame, so only those are copied.
  return Bytes(frame.bytes.begin(), frame.bytes.begin() + frame.size);
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  // Appends the parts in the order given; an empty list gives an empty vector.
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Each frame is L, sequence, two letters, a header sum, the big-endian parameters and a total sum,
// and L is the frame size less one. For ZI as frame 1: 0x05+0x01+0x5A+0x49 = 0xA9 is the header
// sum, and 0x05+0x01+0x5A+0x49+0xA9 = 0x152 leaves its low byte 0x52 as the total sum.
TEST(HeadFrame, WorkedExamplesByteForByte) {
  struct Case {
    const char* why;
    HeadMessage message;
    uint8_t sequence;
    Bytes want;
  };
  // 9600 goes in as the word 0x25 0x80 and the address as 0x00 0x02 0x10 0x30, high byte first,
  // which raises L from 5 to 7 and to 9.
  const Case kCases[] = {
      {"ZI without parameters", HeadMessage("ZI"), 1, {0x05, 0x01, 0x5A, 0x49, 0xA9, 0x52}},
      {"DZ with 9600",
       HeadMessage("DZ").Word(9600),
       2,
       {0x07, 0x02, 0x44, 0x5A, 0xA7, 0x25, 0x80, 0xF3}},
      {"DJ with the loader start address",
       HeadMessage("DJ").Long(0x00021030),
       3,
       {0x09, 0x03, 0x44, 0x4A, 0x9A, 0x00, 0x02, 0x10, 0x30, 0x76}},
  };
  for (const Case& c : kCases) {
    // SCOPED_TRACE labels any failure with the case's reason.
    SCOPED_TRACE(c.why);
    EXPECT_EQ(EncodeBytes(c.message, c.sequence), c.want);
  }
}

// Without the header sum the frame is one byte shorter, so L drops from 7 to 6 and the total sum
// covers L, sequence, letters and parameters alone: 0x06+0x01+0x41+0x41+0x12+0x34 = 0xCF.
TEST(HeadFrame, OlderVariantWithoutHeaderSum) {
  // The diagnostic program's older frames: AccessCntrl 0x1234 as frame 1.
  EXPECT_EQ(EncodeBytes(HeadMessage("AA").Word(0x1234), 1, FrameVariant::kNoHeaderSum),
            (Bytes{0x06, 0x01, 0x41, 0x41, 0x12, 0x34, 0xCF}));
  // The default variant puts back the header sum 0x07+0x01+0x41+0x41 = 0x8A, which also moves the
  // total sum to 0x5A.
  EXPECT_EQ(EncodeBytes(HeadMessage("AA").Word(0x1234), 1),
            (Bytes{0x07, 0x01, 0x41, 0x41, 0x8A, 0x12, 0x34, 0x5A}));
}

TEST(HeadFrame, SizeLimits) {
  HeadMessage largest("DD");
  // Filling to kMaxParamBytes gives L = 255, the most one length byte holds: 1 sequence + 2
  // letters + 1 header sum + 250 parameter bytes + 1 total sum, a 256-byte frame.
  for (size_t k = 0; k < kMaxParamBytes; ++k) largest.Byte(static_cast<uint8_t>(k));
  EXPECT_TRUE(largest.Valid());
  HeadFrame frame;
  ASSERT_TRUE(EncodeHeadFrame(largest, 7, &frame));
  // The encoder's ceiling is L = 255, above the L = 199 that ScanHeadFrames takes on receive.
  EXPECT_EQ(frame.size, 256u);
  EXPECT_EQ(frame.bytes[0], 255);

  HeadMessage too_long = largest;
  // One byte past the limit sets overflowed(), and EncodeHeadFrame refuses such a message.
  too_long.Byte(0);
  EXPECT_TRUE(too_long.overflowed());
  EXPECT_FALSE(EncodeHeadFrame(too_long, 7, &frame));
  // A default HeadMessage has no letters and cannot be framed.
  EXPECT_FALSE(EncodeHeadFrame(HeadMessage(), 7, &frame)) << "no letters";
}

TEST(HeadMessage, ParametersAreBigEndianAndBounded) {
  HeadMessage m("VW");
  // Each builder appends high byte first after what is already there: the long takes offsets 0 to
  // 3, the word 4 and 5, the byte 6.
  m.Long(0x01020304).Word(0xA0B0).Byte(7);
  // count() is the two letters plus the seven parameter bytes.
  EXPECT_EQ(m.count(), 2 + 7);
  EXPECT_EQ(m.size(), 10u);
  EXPECT_EQ(m.ParamLong(0), 0x01020304u);
  EXPECT_EQ(m.ParamWord(4), 0xA0B0);
  EXPECT_EQ(m.ParamByte(6), 7);
  EXPECT_EQ(m.ParamByte(7), 0) << "past the end reads 0";
  // A word at the last offset takes its high byte 7 from offset 6 and 0 for the missing low byte,
  // so it reads 0x0700.
  EXPECT_EQ(m.ParamWord(6), 0x0700);
}

// Next() never yields 0; three rounds cover two wraps from 31 back to 1.
TEST(FrameSequence, RunsOneToThirtyOneThenOne) {
  FrameSequence sequence;
  for (int round = 0; round < 3; ++round) {
    for (int want = 1; want <= 31; ++want) {
      SCOPED_TRACE(want);
      EXPECT_EQ(sequence.Next(), want);
    }
  }
}

TEST(XcErrorMap, EveryHeadErrorByte) {
  // Only bytes 0 to 11 have their own codes, and several of them share 47 or 51.
  const int kWant[] = {47, 48, 49, 50, 47, 51, 51, 52, 53, 54, 55, 47};  // bytes 0..11
  // All 256 byte values are walked, so every byte from 12 up must give kErrCommand.
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const int want = b < 12 ? kWant[b] : kErrCommand;
    EXPECT_EQ(XcErrorMap(static_cast<uint8_t>(b)), want);
  }
}

// The reply is judged against the command sent, ZI here: its letters must match in either case and
// its parameters do not matter, while an XC reply in either case turns its first parameter byte
// into a code through XcErrorMap.
TEST(JudgeHeadReply, LettersAndErrorReplies) {
  struct Case {
    const char* why;
    HeadMessage reply;
    int want;
  };
  const Case kCases[] = {
      {"same letters", HeadMessage("ZI").Byte(1), kOk},
      {"letters in lower case", HeadMessage("zi"), kOk},
      {"other letters", HeadMessage("ZJ"), kErrIncorrectResponse},
      {"XC byte 6", HeadMessage("XC").Byte(6), 51},
      {"XC byte 4", HeadMessage("XC").Byte(4), 47},
      {"XC byte 10", HeadMessage("XC").Byte(10), 55},
      {"xc in lower case", HeadMessage("xc").Byte(1), 48},
      {"XC without its byte", HeadMessage("XC"), 47},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // An XC with no parameter gives 47, the same as XcErrorMap(0), in line with a missing
    // parameter byte reading 0.
    EXPECT_EQ(JudgeHeadReply(HeadMessage("ZI"), c.reply), c.want);
  }
}

// FrameToMessage is given the first L bytes, stopping before the total sum; for VW with a long L
// is 9, so it reads 9 of the 10 bytes.
TEST(FrameToMessage, ReplyFormIsLengthLettersParameters) {
  const Bytes frame = EncodeBytes(HeadMessage("VW").Long(0xDEADBEEF), 9);
  HeadMessage m;
  ASSERT_TRUE(FrameToMessage({frame.data(), frame[0]}, &m));
  // The message keeps the two letters and four parameter bytes, not the header fields.
  EXPECT_EQ(m.count(), 6);
  EXPECT_TRUE(m.Is("VW"));
  EXPECT_EQ(m.ParamLong(0), 0xDEADBEEFu);
  // Four bytes cannot hold the five-byte header; six hold it but fall short of the L = 9 it
  // declares.
  EXPECT_FALSE(FrameToMessage({frame.data(), 4}, &m)) << "shorter than a header";
  EXPECT_FALSE(FrameToMessage({frame.data(), 6}, &m)) << "shorter than its L";
}

// ---- The scan -------------------------------------------------------------------

TEST(ScanHeadFrames, JunkThenAFrameInOneCall) {
  // ZI with one parameter byte as frame 4 gives L = 6, a 7-byte frame.
  const Bytes frame = EncodeBytes(HeadMessage("ZI").Byte(1), 4);
  // Each junk byte is tried as a start and fails the frame tests, so all three are discarded
  // before the frame.
  const Bytes buffer = Concat({{0x00, 0xFF, 0x13}, frame});
  const HeadScan scan = ScanHeadFrames(buffer);
  EXPECT_TRUE(scan.has_frame);
  EXPECT_EQ(scan.discarded, 3u);
  // consumed covers the discarded bytes plus the whole frame of L + 1 bytes, so a caller drops
  // exactly that many from its buffer.
  EXPECT_EQ(scan.consumed, 3 + frame.size());
  EXPECT_EQ(scan.consumed, 3u + frame[0] + 1);
  const HeadFrameView view = scan.Frame(buffer);
  EXPECT_EQ(view.sequence(), 4);
  // Is() compares letters without regard to case.
  EXPECT_TRUE(view.Is("zi"));
  // params() spans only the bytes between the header sum and the total sum.
  ASSERT_EQ(view.params().size(), 1u);
  EXPECT_EQ(view.params()[0], 1);
}

// A start that passes every test it can be given so far is held: nothing is consumed until its L +
// 1 bytes have arrived.
TEST(ScanHeadFrames, PartialFramesAreKept) {
  HeadMessage twenty("DV");
  // Fifteen parameters plus sequence, letters and both sums make L = 20, a 21-byte frame.
  for (int k = 0; k < 15; ++k) twenty.Byte(static_cast<uint8_t>(k));  // L = 20
  const Bytes frame = EncodeBytes(twenty, 2);
  ASSERT_EQ(frame[0], 20);
  struct Case {
    const char* why;
    size_t have;
  };
  const Case kCases[] = {
      {"nothing", 0},
      {"first 4 bytes", 4},
      {"a valid header of L = 20 but only 15 bytes", 15},
      {"all but the total sum", 20},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // Each prefix stops short of the 21 bytes, even the 20-byte one that lacks only the total sum.
    const HeadScan scan = ScanHeadFrames({frame.data(), c.have});
    EXPECT_EQ(scan.consumed, 0u);
    EXPECT_FALSE(scan.has_frame);
  }
  // Junk before a partial frame goes; the partial frame stays.
  const Bytes junk_then_part = Concat({{0x01, 0x02}, Bytes(frame.begin(), frame.begin() + 10)});
  const HeadScan scan = ScanHeadFrames(junk_then_part);
  // Only the two junk bytes are consumed, and both count as discarded.
  EXPECT_EQ(scan.consumed, 2u);
  EXPECT_EQ(scan.discarded, 2u);
  EXPECT_FALSE(scan.has_frame);
}

// A header whose sum checks, with the given length and sequence bytes, then
// enough filler to complete it.
Bytes RawHeader(uint8_t length, uint8_t sequence, size_t total) {
  Bytes b = {length, sequence, 'Z', 'I'};
  // The sum is formed in int and cut to its low byte, the same header sum the encoder writes.
  b.push_back(static_cast<uint8_t>(length + sequence + 'Z' + 'I'));
  // The bytes after the header are zeros up to total, so the total sum is not made to check.
  b.resize(total, 0x00);
  return b;
}

// A first byte is dropped when its L is outside 5 to 199, its sequence is above 31, or either sum
// fails on a frame fully present.
TEST(ScanHeadFrames, BadCandidatesAreDiscardedByteByByte) {
  Bytes bad_total = EncodeBytes(HeadMessage("ZI"), 1);
  // Flipping the low bit of the last byte spoils only the total sum.
  bad_total.back() ^= 0x01;
  Bytes bad_header = EncodeBytes(HeadMessage("ZI"), 1);
  // Flipping the top bit of byte 4 spoils the header sum.
  bad_header[4] ^= 0x80;
  struct Case {
    const char* why;
    Bytes candidate;
  };
  const Case kCases[] = {
      {"L = 200", RawHeader(200, 1, 210)},    {"L = 255", RawHeader(255, 1, 260)},
      {"L below 5", RawHeader(4, 1, 10)},     {"sequence 32", RawHeader(5, 32, 6)},
      {"sequence 255", RawHeader(5, 255, 6)}, {"wrong total sum under a good header", bad_total},
      {"wrong header sum", bad_header},
  };
  const Bytes good = EncodeBytes(HeadMessage("VQ").Byte(0x33), 7);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // The first byte goes, and the scan moves on byte by byte to the good
    // frame behind (no byte of the candidate may start a frame by itself).
    const Bytes buffer = Concat({c.candidate, good});
    const HeadScan scan = ScanHeadFrames(buffer);
    ASSERT_TRUE(scan.has_frame);
    // The candidate's bytes are discarded one at a time, so discarded equals its length and the
    // good frame behind is found whole.
    EXPECT_EQ(scan.discarded, c.candidate.size());
    EXPECT_EQ(scan.Frame(buffer).sequence(), 7);
    // Alone, the candidate is all junk once fewer than 5 bytes remain.
    const HeadScan alone = ScanHeadFrames(c.candidate);
    EXPECT_FALSE(alone.has_frame);
    // With no frame behind, bytes go until four remain, too few for a header, and those four are
    // kept for the next call: a 210-byte candidate consumes 206.
    EXPECT_EQ(alone.consumed, c.candidate.size() - 4);
  }
}

// Issue 53: a few noise bytes before a reply could hold a plausible false
// header whose length reached far past the reply, so the reply waited for
// bytes that never came and timed out. A whole, valid frame behind a held
// start now ends the wait: the false start goes, the frame is taken. Without
// a whole valid frame behind it, a start is still held.
TEST(ScanHeadFrames, Issue53_WholeFrameBehindAFalseStartIsTaken) {
  // Five bytes that pass the header tests, with nothing behind them yet.
  auto false_start = [](uint8_t length, uint8_t sequence) {
    // Exactly the five header bytes, so the scan must hold the start and wait for the L + 1 bytes
    // it claims.
    return RawHeader(length, sequence, kFrameHeaderBytes);
  };
  const Bytes reply = EncodeBytes(HeadMessage("VQ").Byte(0x33), 7);
  const Bytes report = EncodeBytes(HeadMessage("CS").Byte(3), 0);
  Bytes bad_total = reply;
  bad_total.back() ^= 0x01;
  Bytes sequence_40 = RawHeader(6, 40, 6);
  sequence_40.push_back(0x5A);
  unsigned sum = 0;
  for (uint8_t b : sequence_40) sum += b;
  sequence_40.push_back(static_cast<uint8_t>(sum));
  HeadMessage twenty("DV");  // L = 20, its parameters start like a header
  // DV's parameters open with a five-byte header claiming L = 100 and sequence 1, followed by ten
  // bytes 0x40 to 0x49.
  twenty.Bytes(false_start(100, 1));
  for (int k = 0; k < 10; ++k) twenty.Byte(static_cast<uint8_t>(0x40 + k));
  const Bytes long_reply = EncodeBytes(twenty, 2);
  ASSERT_EQ(long_reply[0], 20);
  // The first 15 of 21 bytes hold the real header and the false one inside the parameters, but no
  // whole frame.
  const Bytes front_of_long_reply(long_reply.begin(), long_reply.begin() + 15);

  struct Case {
    const char* why;
    Bytes buffer;
    bool has_frame;
    size_t discarded;
    size_t consumed;
    uint8_t sequence;  // of the frame taken
  };
  // In the second case the two noise bytes fail as starts, the start of L = 199 is held, and 2 + 5
  // + 3 = 10 bytes go once the reply is whole; in the fourth only 0xFF goes, since no whole frame
  // lies behind the held start.
  const Case kCases[] = {
      {"a false header, then a whole reply", Concat({false_start(150, 3), reply}), true, 5,
       5 + reply.size(), 7},
      {"noise, a false header of the largest length, noise, then a whole reply",
       Concat({{0x00, 0xFF}, false_start(199, 1), {0x13, 0x37, 0x00}, reply}), true, 10,
       10 + reply.size(), 7},
      {"two false headers, then an unsolicited report",
       Concat({false_start(180, 2), false_start(100, 9), report}), true, 10, 10 + report.size(), 0},
      {"a false header, then only the front of a reply",
       Concat({{0xFF}, false_start(150, 3), front_of_long_reply}), false, 1, 1, 0},
      {"a false header, then a reply with a bad total sum",
       Concat({false_start(150, 3), bad_total}), false, 0, 0, 0},
      {"a false header, then a frame with sequence 40", Concat({false_start(150, 3), sequence_40}),
       false, 0, 0, 0},
      {"a real partial reply whose parameters look like a header", front_of_long_reply, false, 0, 0,
       0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    const HeadScan scan = ScanHeadFrames(c.buffer);
    EXPECT_EQ(scan.has_frame, c.has_frame);
    EXPECT_EQ(scan.discarded, c.discarded);
    EXPECT_EQ(scan.consumed, c.consumed);
    // Frame() is called only when a frame was both expected and found.
    if (c.has_frame && scan.has_frame) {
      EXPECT_EQ(scan.Frame(c.buffer).sequence(), c.sequence);
      // The frame taken spans L + 1 bytes right after the discarded ones.
      EXPECT_EQ(scan.consumed - scan.discarded, size_t{scan.Frame(c.buffer).length()} + 1);
    }
  }
}

// Sequence 0 is a frame, and 194 parameters give L = 199, the largest L the scan takes, in one
// 200-byte frame.
TEST(ScanHeadFrames, UnsolicitedAndLargestFramesAreFrames) {
  HeadMessage big("DY");
  for (int k = 0; k < 194; ++k) big.Byte(0xAA);  // L = 199, the largest accepted
  const Bytes frames = Concat({EncodeBytes(HeadMessage("CS").Byte(3), 0), EncodeBytes(big, 31)});
  HeadScan scan = ScanHeadFrames(frames);
  ASSERT_TRUE(scan.has_frame);
  EXPECT_EQ(scan.Frame(frames).sequence(), 0);
  // The second call gets the bytes after the first frame, as a caller would after dropping
  // consumed bytes.
  const std::span<const uint8_t> rest = std::span<const uint8_t>(frames).subspan(scan.consumed);
  scan = ScanHeadFrames(rest);
  ASSERT_TRUE(scan.has_frame);
  EXPECT_EQ(scan.discarded, 0u);
  EXPECT_EQ(scan.consumed, 200u);
}

TEST(ScanHeadFrames, NeverReadsPastTheBuffer) {
  // Every prefix of a noisy stream: the scan stays inside the bytes it got
  // (the sanitizer build checks the reads) and never consumes more.
  Bytes stream;
  // 37 is odd, so the low byte of k * 37 + 11 runs through all 256 values before repeating.
  for (int k = 0; k < 300; ++k) stream.push_back(static_cast<uint8_t>(k * 37 + 11));
  const Bytes tail = EncodeBytes(HeadMessage("ZI"), 3);
  stream.insert(stream.end(), tail.begin(), tail.end());
  // n runs from 0 to the full length, so every cut point, including those inside the final ZI
  // frame, is scanned.
  for (size_t n = 0; n <= stream.size(); ++n) {
    const Bytes prefix(stream.begin(), stream.begin() + n);
    const HeadScan scan = ScanHeadFrames(prefix);
    ASSERT_LE(scan.consumed, n);
    ASSERT_LE(scan.discarded, scan.consumed);
    if (scan.has_frame) {
      // L is at most 199, so a frame view never exceeds 200 bytes.
      ASSERT_LE(scan.Frame(prefix).bytes.size(), 200u);
    }
  }
}

}  // namespace
}  // namespace cdlib::head
