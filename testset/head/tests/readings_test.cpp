// The head's measurement replies decoded byte for byte: "DV" statuses by
// flag, "DS" slots, "PV"/"PW" rates, "VU" marker levels, the in-channel
// trace shift and the Test deadlines.
#include "readings.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "head_state.h"

namespace cdlib::head {
namespace {

using Bytes = std::vector<uint8_t>;

// A "DV" reply: burst type, power 0x0FA0 (40.00 dB), RMS 1.50, peak 6.00,
// frequency -12.34 Hz, timing 0.25 bit, profile, flags A and B.
Bytes TxReply(uint8_t burst, uint8_t profile, uint8_t a, uint8_t b) {
  // Each value is big-endian in hundredths: 0x0FA0 is 4000, 0x0096 is 150, 0x0258 is 600, the
  // 32-bit 0xFFFFFB2E is -1234 as signed, and 0x0019 is 25; sixteen bytes in all.
  return {burst, 0x0F, 0xA0, 0x00, 0x96, 0x02, 0x58, 0xFF, 0xFF, 0xFB, 0x2E, 0x00, 0x19,
          profile, a, b};
}

TEST(TxReply, ValuesTakeTheInputOffsetOffThePower) {
  AllTxReading r;
  // The offset 15 is in tenths of a dB and comes off the power alone: 40.00 - 1.5 = 38.5.
  ASSERT_TRUE(DecodeTxReply(TxReply(0, 0, 0, 0x1F), 15, &r));
  EXPECT_DOUBLE_EQ(r.dbm, 40.0 - 1.5);
  EXPECT_DOUBLE_EQ(r.rms_phase, 1.5);
  EXPECT_DOUBLE_EQ(r.peak_phase, 6.0);
  EXPECT_DOUBLE_EQ(r.freq_hz, -12.34);
  EXPECT_DOUBLE_EQ(r.timing, 0.25);
  EXPECT_EQ(r.profile_pass, 1);
  EXPECT_EQ(r.traffic_burst, 1);
  // Profile 0 passes and burst type 0 counts as a traffic burst; profile 1 and burst 2 give 0 for
  // both.
  ASSERT_TRUE(DecodeTxReply(TxReply(2, 1, 0, 0x1F), 0, &r));
  EXPECT_EQ(r.profile_pass, 0) << "a profile outside the mask fails";
  EXPECT_EQ(r.traffic_burst, 0);
}

// Statuses run 0 to 2; B 0x08 must be set for any to rise above 0, and A 0x10 or 0x20 keeps all at
// 0.
TEST(TxReply, StatusOfEachQuantityFollowsTheFlags) {
  struct Case {
    const char* why;
    uint8_t burst, a, b;
    // power, timing, rms, peak, freq, profile, not ready
    int want[7];
  };
  const Case kCases[] = {
      {"all complete", 0, 0x00, 0x1F, {2, 2, 2, 2, 2, 2, 0}},
      {"valid, phases not complete", 0, 0x00, 0x08, {2, 2, 1, 1, 1, 1, 0}},
      {"still running", 0, 0x80, 0x1F, {1, 0, 0, 0, 0, 0, 0}},
      {"A 0x10 invalid", 0, 0x10, 0x1F, {0, 0, 0, 0, 0, 0, 0}},
      {"A 0x20 invalid", 0, 0x20, 0x1F, {0, 0, 0, 0, 0, 0, 0}},
      {"B without 0x08 invalid", 0, 0x00, 0x17, {0, 0, 0, 0, 0, 0, 0}},
      {"only RMS and profile complete", 0, 0x00, 0x19, {2, 2, 2, 1, 1, 2, 0}},
      {"access burst not ready", 2, 0x40, 0x1F, {2, 2, 2, 2, 2, 2, 1}},
      {"normal burst ignores 0x40", 0, 0x40, 0x1F, {2, 2, 2, 2, 2, 2, 0}},
  };
  // B 0x19 completes RMS and profile but leaves peak and frequency at 1, and A 0x80 leaves power
  // at 1 and the rest at 0.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    AllTxReading r;
    // Each case decodes a fresh reading with profile 0 and no input offset.
    ASSERT_TRUE(DecodeTxReply(TxReply(c.burst, 0, c.a, c.b), 0, &r));
    const int got[7] = {r.power_status, r.timing_status,  r.rms_status,   r.peak_status,
                        r.freq_status,  r.profile_status, r.not_ready};
    for (int k = 0; k < 7; ++k) EXPECT_EQ(got[k], c.want[k]) << "field " << k;
    // TxReadingOf gives the same status as the field read directly.
    EXPECT_EQ(TxReadingOf(r, TxQuantity::kPeakPhase).status, c.want[3]);
  }
}

TEST(TxReply, AShortReplyIsNotJudged) {
  AllTxReading r;
  // 7 is a value no decode produces here, so it shows whether the reading was touched.
  r.power_status = 7;
  Bytes reply = TxReply(0, 0, 0, 0x1F);
  reply.pop_back();
  // One byte short of sixteen, the decode fails and leaves the reading as it was.
  EXPECT_FALSE(DecodeTxReply(reply, 0, &r));
  EXPECT_EQ(r.power_status, 7);
}

// A "DS" reply with the three slots given as rate and progress.
Bytes RxErrorReply(int32_t r1, uint16_t p1, int32_t r2, uint16_t p2, int32_t r3, uint16_t p3) {
  // One leading 0 byte, then three six-byte slots of a signed 32-bit rate and a 16-bit progress,
  // high byte first: 19 bytes.
  Bytes out{0};
  for (auto [r, p] : {std::pair{r1, p1}, {r2, p2}, {r3, p3}}) {
    // Going through uint32_t keeps a negative rate's two's-complement bytes, -1 becoming
    // 0xFFFFFFFF.
    const auto v = static_cast<uint32_t>(r);
    out.insert(out.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v),
                           uint8_t(p >> 8), uint8_t(p)});
  }
  return out;
}

// Rates are thousandths of a percent and progress hundredths cut to whole percent: 9999 gives 99
// with status 1, 10000 gives 100 with status 2, 12000 gives 120. RxErrorSlot picks slot 1 for
// Rxber1 and the RBER rate, 2 for Rxber2, 3 for Rxfer.
TEST(RxErrorReply, SlotsRatesAndStatuses) {
  struct Case {
    const char* why;
    ErrorRate rate;
    Bytes reply;
    double percent;
    int progress, status;
  };
  const Case kCases[] = {
      {"slot 1 complete", ErrorRate::kRxber1, RxErrorReply(410, 10000, 0, 0, 0, 0), 0.41, 100, 2},
      {"slot 2 at 99.99 %", ErrorRate::kRxber2, RxErrorReply(0, 0, 2439, 9999, 0, 0), 2.439, 99,
       1},
      {"slot 3 is Rxfer", ErrorRate::kRxfer, RxErrorReply(1, 1, 2, 2, 200, 12000), 0.2, 120, 2},
      {"RBER slot 1", ErrorRate::kRxrber1b, RxErrorReply(5, 5000, 0, 0, 0, 0), 0.005, 50, 1},
      {"a negative rate is no result, whatever the progress", ErrorRate::kRxber1,
       RxErrorReply(-1, 10000, 0, 0, 0, 0), -0.001, 100, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    ErrorRateReading r;
    ASSERT_TRUE(DecodeRxErrorSlot(c.reply, RxErrorSlot(c.rate), &r));
    EXPECT_DOUBLE_EQ(r.percent, c.percent);
    EXPECT_EQ(r.progress, c.progress);
    EXPECT_EQ(r.status, c.status);
  }
  ErrorRateReading r;
  Bytes short_reply = RxErrorReply(0, 0, 0, 0, 0, 0);
  short_reply.pop_back();
  // Slot 1's bytes are all present, yet one byte short of 19 the reply is refused.
  EXPECT_FALSE(DecodeRxErrorSlot(short_reply, 1, &r));
}

// A GPRS reply is one slot alone, 1000 giving 1.0 % and progress 5000 giving 50.
TEST(GprsErrorReply, ProgressAndStatus) {
  struct Case {
    const char* why;
    Bytes reply;
    double percent;
    int progress, status;
  };
  const Case kCases[] = {
      {"low rate, half way", {0, 0, 0x03, 0xE8, 0x13, 0x88}, 1.0, 50, 1},
      {"complete", {0, 0, 0, 20, 0x27, 0x10}, 0.02, 100, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    ErrorRateReading r;
    ASSERT_TRUE(DecodeGprsErrorReply(c.reply, &r));
    EXPECT_DOUBLE_EQ(r.percent, c.percent);
    EXPECT_EQ(r.progress, c.progress);
    EXPECT_EQ(r.status, c.status);
  }
  ErrorRateReading r;
  EXPECT_FALSE(DecodeGprsErrorReply(Bytes{0, 0, 0, 0, 0}, &r));
}

// Read from the low 16 bits alone, 70 % (70 000 = 0x11170) was 4.464 %.
TEST(GprsErrorReply, Issue55_SeventyPercentReadsAsSeventy) {
  ErrorRateReading r;
  // All four rate bytes count: 0x00011170 is 70000 thousandths, 70.0 %.
  ASSERT_TRUE(DecodeGprsErrorReply(Bytes{0x00, 0x01, 0x11, 0x70, 0x27, 0x10}, &r));
  EXPECT_DOUBLE_EQ(r.percent, 70.0);
  EXPECT_GT(r.percent, 10.0) << "the default BLER limit must fail it";
}

// Raw 1 to 65534 map in a straight line from 10 x bottom to 10 x top, with 0 and 65535 given as
// INT_MIN and INT_MAX; half way, -5000 + 6000 x 32766 / 65533 = -2000.05 rounds to -2000.
TEST(MarkerLevel, RawSamplesToHundredthsOfADb) {
  struct Case {
    const char* why;
    int top, bottom;
    uint16_t raw;
    int want;
  };
  const Case kCases[] = {
      {"0 is below the range", 100, -500, 0, INT_MIN},
      {"65535 is above it", 100, -500, 65535, INT_MAX},
      {"1 is 10 x bottom", 100, -500, 1, -5000},
      {"65534 is 10 x top", 100, -500, 65534, 1000},
      {"half way", 100, -500, 32767, -2000},
      // 10 x 16384 / 65533 = 2.50011: rounded, not cut to 2.
      {"rounded, not truncated", 1, 0, 16385, 3},
      // -10 + 10 x 15728 / 65533 = -7.59999: away from zero, not to -7.
      {"negative levels round away from zero", 0, -1, 15729, -8},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(MarkerLevel(c.top, c.bottom, c.raw), c.want);
  }
}

// A record with bottom, top and count as the "DY" handler stores them.
struct GuardedTrace {
  TraceBlockBytes block{};
  uint8_t guard[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
};
// Writes low byte first, unlike the big-endian message parameters.
void Put32(TraceBlockBytes* b, size_t at, int32_t v) {
  for (size_t k = 0; k < 4; ++k) (*b)[at + k] = static_cast<uint8_t>(uint32_t(v) >> (8 * k));
}
// Every sample byte to the block's end gets fill, so bytes past the count can be checked for
// change.
GuardedTrace Trace(int top, int bottom, uint32_t count, uint8_t fill) {
  GuardedTrace t;
  Put32(&t.block, 1, bottom);
  Put32(&t.block, 5, top);
  Put32(&t.block, 9, static_cast<int32_t>(count));
  for (size_t k = kTraceSampleOffset; k < t.block.size(); ++k) t.block[k] = fill;
  return t;
}

TEST(TraceShift, SamplesMoveByTheOffsetInSampleSteps) {
  // 253 dB over 253 steps: one step a dB; an offset of 2.4 dB is 2 steps,
  // 2.5 dB rounds to 3.
  struct Case {
    const char* why;
    int offset;
    uint8_t fill, want;
  };
  const Case kCases[] = {
      {"2.4 dB", 24, 100, 98},
      {"2.5 dB", 25, 100, 97},
      {"held at 0", 50, 3, 0},
      {"held at 255", -50, 253, 255},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    GuardedTrace t = Trace(253, 0, 4, c.fill);
    // Samples go down by the rounded step count and are held to 0 through 255: 3 - 5 gives 0, 253
    // + 5 gives 255.
    ShiftTraceSamples(&t.block, c.offset);
    for (size_t k = 0; k < 4; ++k) EXPECT_EQ(t.block[kTraceSampleOffset + k], c.want);
    EXPECT_EQ(t.block[kTraceSampleOffset + 4], c.fill) << "past the count nothing moves";
  }
}

TEST(TraceShift, Issue55_TopEqualToBottomShiftsNothing) {
  GuardedTrace t = Trace(-20, -20, 10, 128);
  // With top equal to bottom there is no span to divide into steps, so the samples keep 128.
  ShiftTraceSamples(&t.block, 30);
  EXPECT_EQ(t.block[kTraceSampleOffset], 128);
  EXPECT_EQ(t.block[kTraceSampleOffset + 9], 128);
}

TEST(TraceShift, Issue55_ACountOf255StaysInTheRecord) {
  GuardedTrace t = Trace(253, 0, 255, 100);
  ShiftTraceSamples(&t.block, 10);
  // 272 bytes less the sample offset leave 251 samples, and 10 tenths is one step, so the last
  // sample goes from 100 to 99.
  EXPECT_EQ(t.block[kTraceBlockBytes - 1], 99) << "the last of the 251 samples moves";
  for (uint8_t g : t.guard) EXPECT_EQ(g, 0xAA) << "nothing is written past the 272 bytes";
}

// Each deadline is whole seconds from integer arithmetic on the Store's counts; counts a case
// leaves alone keep the Store's defaults, which decide the All-BER and power cases.
TEST(TestDeadline, IntegerDivisionsPerQuantity) {
  struct Case {
    const char* why;
    Measurement what;
    void (*set)(Store*);
    int want;
  };
  const Case kCases[] = {
      {"Rxfer 500 samples", Measurement::kRxfer,
       [](Store* s) { s->rx_sample_count(RxQuantity::kRxfer) = 500; }, 16},
      {"Rxber1 32 760 000 samples", Measurement::kRxber1,
       [](Store* s) { s->rx_sample_count(RxQuantity::kRxber1) = 32760000; }, 3606},
      {"RMS phase 3 bursts", Measurement::kRmsPhase,
       [](Store* s) { s->tx_burst_count(TxBurstQuantity::kRmsPhase) = 3; }, 6},
      {"GPRS BLER 400 samples", Measurement::kGprsRxbler,
       [](Store* s) { s->gprs.bler_samples = 400; }, 38},
      {"GPRS BER 20 000 samples", Measurement::kGprsRxber,
       [](Store* s) { s->gprs.ber_samples = 20000; }, 376},
      {"Rxber2 8 200 samples: the product truncated", Measurement::kRxber2,
       [](Store* s) { s->rx_sample_count(RxQuantity::kRxber2) = 8200; }, 8},
      {"all BER: the larger", Measurement::kAllBer, [](Store*) {}, 11},
      {"profile: the largest burst count", Measurement::kTxProfile,
       [](Store* s) { s->tx_burst_count(TxBurstQuantity::kFreq) = 41; }, 25},
      {"power", Measurement::kTxPower, [](Store*) {}, 5},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // A fresh Store per case keeps one case's counts out of the next.
    Store s;
    c.set(&s);
    EXPECT_EQ(TestDeadlineSeconds(c.what, s), c.want);
  }
}

}  // namespace
}  // namespace cdlib::head
